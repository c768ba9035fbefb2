/*
 * Collects the log signals of a CQvGlobalFunction object in a mutex-guarded list that a test can
 * search, count and clear while other threads go on logging.
 */
#ifndef QV_TESTS_LAUNCH_LOG_H
#define QV_TESTS_LAUNCH_LOG_H

#include "core/global_function.h"

#include <QObject>
#include <QStringList>

#include <mutex>

// Every record of the launcher's global services object, from whatever
// thread, as "level text".
class CQvLaunchLog
{
public:
    void attach(CQvGlobalFunction *global)
    {
        // The direct connection runs the lambda in the emitting thread, so a record is listed once
        // the emit returns, without an event loop.
        QObject::connect(
            global, &CQvGlobalFunction::m_print_log, &m_context,
            [this](const QString &message, EQvLogType type, bool) {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The message goes in last, so a "%1" in its text stays as it is.
                m_lines << QStringLiteral("%1 %2").arg(int(type)).arg(message);
            },
            Qt::DirectConnection);
    }
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool has(const QString &line) const { return lines().contains(line); }
    int count(const QString &line) const { return lines().count(line); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    QObject m_context;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

#endif
