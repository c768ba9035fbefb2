#ifndef QV_COMM_JOB_OWNER_H
#define QV_COMM_JOB_OWNER_H

#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>

#include <atomic>
#include <functional>
#include <memory>

// The object a communication job belongs to, as other threads reach it: a
// guarded pointer to the object and the one way to run work for it.
//
// The object makes its guard once, on its own thread (create), keeps it and
// names it in every job it posts (SQvCommQueueParam::owner_guard). The
// queue then
// - runs the job's end and error handlers on the object's thread, each with
//   its own copy of the answer, and drops them once the object is gone;
// - runs the answer checks of the job's steps on the communication thread
//   only while the object cannot go (run_if_alive), and ends the job
//   without a handler once it has gone.
// Anything else that must reach the object from another thread goes the
// same way: post for work on the object's thread, run_if_alive for work
// done at once in the calling thread.
//
// The guard lets go when the object's QObject part is destroyed. An object
// whose answer checks (or other work run through run_if_alive) touch its
// own members calls release() first in its destructor, so that none of that
// work runs while the members go.
class CQvJobOwner : public std::enable_shared_from_this<CQvJobOwner>
{
public:
    // On the object's thread. A null object gives a guard that has let go.
    static std::shared_ptr<CQvJobOwner> create(QObject *object);
    ~CQvJobOwner();
    CQvJobOwner(const CQvJobOwner &) = delete;
    CQvJobOwner &operator=(const CQvJobOwner &) = delete;

    // The object; null once it let go or is gone. On the object's thread.
    QObject *object() const;
    // Any thread: whether the object let go.
    bool is_released() const { return m_released.load(); }
    // On the object's thread: after this returns no work of this guard
    // reaches the object. Waits while work of run_if_alive runs on another
    // thread (that work never waits for the object's thread). Calling it
    // again does nothing.
    void release();

    // Any thread: the call runs on the object's thread once control is back
    // in its event loop, unless the object has let go by then; calls posted
    // from one thread run in the order posted. False, dropping the call,
    // when the object has let go already.
    bool post(std::function<void()> call);
    // Any thread: runs the call at once in the calling thread while the
    // object cannot let go. False, not calling it, when it has. The call
    // must not wait for the object's thread.
    bool run_if_alive(const std::function<void()> &call);

private:
    explicit CQvJobOwner(QObject *object);

    mutable QRecursiveMutex m_lock;
    QObject *m_object;
    QPointer<QObject> m_guard;
    std::atomic<bool> m_released{false};
};

#endif
