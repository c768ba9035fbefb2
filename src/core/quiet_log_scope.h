#ifndef QV_CORE_QUIET_LOG_SCOPE_H
#define QV_CORE_QUIET_LOG_SCOPE_H

#include "core/global_function.h"

// A quiet scope of the calling thread for as long as the object lives
// (CQvGlobalFunction::begin_thread_quiet): the records this thread logs
// meanwhile are dropped, forced ones aside; other threads log as before.
// Opens nothing for a null services object or when quiet is false.
//
//     CQvQuietLogScope quiet(global, job->quiet);
class CQvQuietLogScope
{
public:
    CQvQuietLogScope(CQvGlobalFunction *global, bool quiet) : m_global(quiet ? global : nullptr)
    {
        if (m_global != nullptr)
            m_global->begin_thread_quiet();
    }
    ~CQvQuietLogScope()
    {
        if (m_global != nullptr)
            m_global->end_thread_quiet();
    }
    CQvQuietLogScope(const CQvQuietLogScope &) = delete;
    CQvQuietLogScope &operator=(const CQvQuietLogScope &) = delete;

private:
    CQvGlobalFunction *m_global;
};

#endif
