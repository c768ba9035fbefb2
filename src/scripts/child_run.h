#ifndef QV_SCRIPTS_CHILD_RUN_H
#define QV_SCRIPTS_CHILD_RUN_H

#include <QMetaObject>
#include <QObject>
#include <QtGlobal>

#include <functional>

// The running child of a script owner (an interpreter or a block statement)
// and the hand-over of its end report.
//
// A statement reports its end with m_execute_finished from inside its own
// execute or answer handling. The owner must not start the next statement
// from inside that emission: a long run of statements that end at once
// would nest one call per statement, and the owner could not destroy the
// statement that is still emitting. So the report of the running child is
// copied here and handed to the owner's handler from the owner's event loop,
// after the emitting call has returned. Reports of any other statement, and
// a report still on its way when the owner moves on (forget), are dropped.
template <class Statement, class Context>
class CQvChildRun
{
public:
    using Handler = std::function<void(Context *)>;

    CQvChildRun(QObject *owner, Handler handler) : m_owner(owner), m_handler(std::move(handler)) { }
    CQvChildRun(const CQvChildRun &) = delete;
    CQvChildRun &operator=(const CQvChildRun &) = delete;

    // Connects the child's end report to this run; once per child.
    void adopt(Statement *child)
    {
        QObject::connect(
            child, &Statement::m_execute_finished, m_owner, [this, child](Context *context) { report(child, context); },
            Qt::DirectConnection);
    }

    // Hands the context to the child and starts it. False when it cannot
    // start; then no child runs.
    bool start(Statement *child, const Context *context)
    {
        ++m_serial;
        m_running = child;
        child->take_context(context);
        if (child->run())
            return true;
        if (m_running == child)
            m_running = nullptr;
        ++m_serial;
        return false;
    }

    // The child whose end report is awaited, or null.
    Statement *running() const { return m_running; }

    // No child runs any more; a report on its way is dropped.
    void forget()
    {
        m_running = nullptr;
        ++m_serial;
    }

private:
    void report(Statement *child, const Context *context)
    {
        if (child != m_running || context == nullptr)
            return;
        m_running = nullptr;
        m_report = *context;
        const quint64 serial = ++m_serial;
        QMetaObject::invokeMethod(
            m_owner,
            [this, serial] {
                if (serial == m_serial)
                    m_handler(&m_report);
            },
            Qt::QueuedConnection);
    }

    QObject *m_owner;
    Handler m_handler;
    Statement *m_running = nullptr;
    Context m_report;
    quint64 m_serial = 0;
};

#endif
