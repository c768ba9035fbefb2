#ifndef QV_TESTS_WAIT_UNTIL_H
#define QV_TESTS_WAIT_UNTIL_H

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// Runs the event loop until the condition holds; false after the time.
template <typename F>
bool qv_wait_until(F condition, int timeout_ms = 15000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Waits for the condition without running this thread's events: what other
// threads post here (a job's end, say) stays queued, for a test that holds
// it back on purpose. False after the time.
template <typename F>
bool qv_wait_without_events(F condition, int timeout_ms = 15000)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

#endif
