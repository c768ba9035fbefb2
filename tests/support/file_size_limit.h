#ifndef QV_TESTS_FILE_SIZE_LIMIT_H
#define QV_TESTS_FILE_SIZE_LIMIT_H

#include <csignal>
#include <sys/resource.h>

// A full disk for this process: while the object lives, no file it writes
// grows beyond the given size. A write across the limit is cut short by the
// system, the next one fails (EFBIG); the signal that would end the process
// is ignored meanwhile. The limit goes when the object does, as room comes
// back on a disk that was full. The limit is the process's, so every thread
// of the test meets it.
class CQvFileSizeLimit
{
public:
    explicit CQvFileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~CQvFileSizeLimit() { lift(); }

    CQvFileSizeLimit(const CQvFileSizeLimit &) = delete;
    CQvFileSizeLimit &operator=(const CQvFileSizeLimit &) = delete;

    bool ok() const { return m_ok; }

    // Room again, before the object goes.
    void lift()
    {
        if (m_lifted)
            return;
        m_lifted = true;
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
    bool m_lifted = false;
};

// Lowers this process's file-size limit for good, and nothing else (the
// signal keeps its disposition): for a child process that plays a program
// under the limit.
inline bool qv_lower_file_size_limit(rlim_t bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

#endif
