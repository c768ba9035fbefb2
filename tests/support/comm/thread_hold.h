#ifndef QV_TESTS_THREAD_HOLD_H
#define QV_TESTS_THREAD_HOLD_H

// Holds the thread of an object: a call posted to that thread waits there,
// once the thread reaches it, until the test lets it go (or its bound
// passes), so that what the test does meanwhile queues up behind it.

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>

#include <deque>
#include <memory>

class CQvThreadHold
{
public:
    explicit CQvThreadHold(int bound_ms) : m_bound_ms(bound_ms) {}
    CQvThreadHold(const CQvThreadHold &) = delete;
    CQvThreadHold &operator=(const CQvThreadHold &) = delete;
    // Every hold still held goes on.
    ~CQvThreadHold()
    {
        while (!m_held.empty())
            release();
    }

    // Posts a hold to the thread of target, after what is queued there.
    bool post(QObject *target)
    {
        // Shared with the held call, which may outlive this object.
        auto go_on = std::make_shared<QSemaphore>();
        auto entered = m_entered;
        const int bound_ms = m_bound_ms;
        if (!QMetaObject::invokeMethod(
                target,
                [entered, go_on, bound_ms]() {
                    entered->release();
                    go_on->tryAcquire(1, bound_ms);
                },
                Qt::QueuedConnection))
            return false;
        m_held.push_back(go_on);
        return true;
    }
    // The thread reached the next hold posted, within the bound.
    bool reached() { return m_entered->tryAcquire(1, m_bound_ms); }
    // Posts a hold and waits until the thread reached it.
    bool hold(QObject *target) { return post(target) && reached(); }
    // The oldest hold still held goes on.
    void release()
    {
        if (m_held.empty())
            return;
        m_held.front()->release();
        m_held.pop_front();
    }

private:
    const int m_bound_ms;
    std::shared_ptr<QSemaphore> m_entered = std::make_shared<QSemaphore>();
    std::deque<std::shared_ptr<QSemaphore>> m_held;
};

#endif
