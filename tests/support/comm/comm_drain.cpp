#include "support/comm/comm_drain.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>

#include "comm/comm_adapter.h"
#include "comm/comm_operate.h"

namespace {

// Runs work in the target's thread after the events posted there before,
// and waits for it with this thread's events running; false when the
// deadline passed first. The work may run later than that: it holds no
// reference to this frame.
template <typename F>
bool run_in_thread_of(QObject *target, F work, const QDeadlineTimer &deadline)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        target,
        [done, work]() {
            work();
            done->store(true);
        },
        Qt::QueuedConnection);
    while (!done->load()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done->load())
            QThread::msleep(1);
    }
    return true;
}

void deliver_posted_events()
{
    // What the other threads posted here before they came back.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Counts the queued calls this thread runs while it is installed: the ends,
// records and answers of other threads, and the work this thread queued
// for itself on the way.
class CQueuedCalls : public QObject
{
public:
    CQueuedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~CQueuedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }

    int take()
    {
        const int seen = m_count;
        m_count = 0;
        return seen;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++m_count;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

}  // namespace

bool qv_drain_comm(CQvCommOperate *comm, int timeout_ms)
{
    if (comm == nullptr)
        return false;
    const QDeadlineTimer deadline(timeout_ms);
    CQueuedCalls calls;
    int quiet_rounds = 0;
    while (quiet_rounds < 2) {
        calls.take();
        auto idle = std::make_shared<std::atomic<bool>>(false);
        if (!run_in_thread_of(
                comm, [] {}, deadline))
            return false;
        if (comm->adapter() != nullptr
            && !run_in_thread_of(
                comm->adapter(), [] {}, deadline))
            return false;
        if (!run_in_thread_of(
                comm, [comm, idle] { idle->store(comm->is_idle()); }, deadline))
            return false;
        deliver_posted_events();
        quiet_rounds = idle->load() && calls.take() == 0 ? quiet_rounds + 1 : 0;
        if (quiet_rounds < 2 && deadline.hasExpired())
            return false;
    }
    return true;
}

bool qv_drain_thread_of(QObject *target, int timeout_ms)
{
    if (target == nullptr
        || !run_in_thread_of(
            target, [] {}, QDeadlineTimer(timeout_ms)))
        return false;
    deliver_posted_events();
    return true;
}
