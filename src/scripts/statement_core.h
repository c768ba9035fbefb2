#ifndef QV_SCRIPTS_STATEMENT_CORE_H
#define QV_SCRIPTS_STATEMENT_CORE_H

#include "comm/comm_types.h"
#include "comm/job_owner.h"
#include "core/convert.h"
#include "core/log_operate.h"
#include "scripts/script_comm.h"
#include "scripts/script_language.h"
#include "scripts/script_log.h"
#include "scripts/script_meta_types.h"

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>

class QTextEdit;

// What every statement of both script languages holds and does besides its
// own statement: the construction values its creator hands it, its outcome
// record, the operations through which parse and run reach it, the posting
// of one communication job at a time and the taking of its answer, and the
// log line. Derived is the statement base class (a QWidget with the signals
// m_start_comm and m_execute_finished and the slot comm_on_finished);
// Context its outcome record.
//
// A statement's jobs name the statement's guard (CQvJobOwner) and end
// through its two handlers, which the queue runs on the statement's thread:
// a statement gets the answers of its own jobs and no other, however many
// interpreters and pages share the queue, and none once it is gone.
template <class Derived, class Context>
class CQvStatementCore
{
public:
    CQvStatementCore(const CQvStatementCore &) = delete;
    CQvStatementCore &operator=(const CQvStatementCore &) = delete;

    // Validates and converts what set_params took; false makes the line a
    // syntax error.
    virtual bool check_params() { return true; }
    // Takes captured texts by parameter name, or a body line under a block
    // key; false for a null map.
    virtual bool set_params(QMap<QString, QString> *params)
    {
        Q_UNUSED(params);
        return true;
    }
    // Handles the answer to the statement's own job.
    virtual void on_comm_result(bool ok, SQvCommRxParam *answer)
    {
        Q_UNUSED(ok);
        Q_UNUSED(answer);
    }
    // Performs the statement; false when it cannot start.
    virtual bool execute() { return true; }
    // Whether this statement, or the statement running inside it, waits
    // for a job that still waits for its turn on the chip registers: not
    // handed to the queue yet, so nothing of it reaches the chip when the
    // statement goes (the register order drops it unsent with it). A job
    // the queue has taken answers through the statement's handlers (it runs,
    // or ends as failed), and its answer makes the statement's log line.
    virtual bool waits_in_order() const { return m_waiting && !m_handed; }

    // Starts the statement: false without a communication object, otherwise
    // what execute returns.
    bool run()
    {
        if (m_comm == nullptr)
            return false;
        return self()->execute();
    }

    // Copies ok, delay and type of the given outcome into the own one.
    void take_context(const Context *context)
    {
        if (context != nullptr)
            m_context = *context;
    }

    // One time-stamped line in the log view (red for Error).
    void log_line(const QString &text, EQvLogType level) { qv_script_log_line(m_log_view, text, level); }

    // Not waiting, outcome {1, 0, 0}.
    void reset_state()
    {
        m_waiting = false;
        m_handed = false;
        m_context = Context();
    }

    // Where the statement says why it cannot go out as written, when its
    // check refuses it for that reason (the first reason of a line stays);
    // null: nowhere. Not owned; handed on to the children of a block.
    void set_refusal_slot(QString *slot) { m_refusal = slot; }
    QString *refusal_slot() const { return m_refusal; }

    bool is_waiting() const { return m_waiting; }
    const Context &context() const { return m_context; }
    quint8 addr_bytes() const { return m_addr_bytes; }
    quint8 data_bytes() const { return m_data_bytes; }

protected:
    CQvStatementCore(QObject *comm, quint8 addr_bytes, quint8 data_bytes, QvAdapterParams *adapter_params,
                     QTextEdit *log_view)
        : m_addr_bytes(addr_bytes),
          m_data_bytes(data_bytes),
          m_adapter_params(adapter_params),
          m_comm(comm),
          m_log_view(log_view)
    {
    }
    virtual ~CQvStatementCore()
    {
        if (m_guard != nullptr)
            m_guard->release();
    }

    // Registers the script meta-types, makes the statement's guard and
    // connects the statement's m_start_comm to the communication object's
    // start_comm (queued, as the object lives in the communication thread).
    // Called by the statement base's constructor, once the widget is built.
    void connect_poster()
    {
        qv_register_script_meta_types();
        m_guard = CQvJobOwner::create(self());
        if (m_comm != nullptr)
            QObject::connect(self(), SIGNAL(m_start_comm(SQvCommQueueParam *, bool)), m_comm,
                             SLOT(start_comm(SQvCommQueueParam *, bool)));
    }

    // Posts the job to the communication object, which owns it from then on,
    // and waits for its answer. The job takes its turn on the chip registers
    // it reaches, after the jobs of the pages and scripts before it there
    // (qv_script_send_in_order). A job the queue would refuse when it goes
    // out (no link, no chip connection) is not posted, as it would never be
    // answered: the statement ends as after a failed answer carrying the
    // queue's reason.
    void post_job(SQvCommQueueParam *job)
    {
        m_waiting = true;
        m_handed = false;
        qv_script_send_in_order(m_comm, job, self(), [this](SQvCommQueueParam *ready) { go_out(ready); });
    }

    // Takes an answer of the own requester kind (the slot comm_on_finished
    // hands it on): see take_own_answer.
    void take_answer(bool ok, EQvParentType requester, SQvCommRxParam *answer, EQvParentType own)
    {
        if (requester == own)
            take_own_answer(ok, answer);
    }

    // Takes the answer to the own job while waiting for it. The answer is
    // read at once and not kept.
    void take_own_answer(bool ok, SQvCommRxParam *answer)
    {
        if (!m_waiting)
            return;
        m_waiting = false;
        m_handed = false;
        self()->on_comm_result(ok, answer);
    }

    // The handlers of the statement's jobs, run on its thread.
    static bool job_ended(void *owner, SQvCommRxParam *answer) { return job_over(owner, true, answer); }
    static bool job_failed(void *owner, SQvCommRxParam *answer) { return job_over(owner, false, answer); }

    // A new job record as the statements post it: every option flag false,
    // end reported through the statement's handlers, this statement as owner
    // with its guard, no user pointer, a copy of the owner's adapter
    // parameters, the one step.
    SQvCommQueueParam *make_job(EQvParentType requester, const SQvCommStep &step) const
    {
        auto *job = new SQvCommQueueParam;
        job->parent = requester;
        job->by_signal = 0;
        job->end_handler = &CQvStatementCore::job_ended;
        job->error_handler = &CQvStatementCore::job_failed;
        job->owner = const_cast<Derived *>(self());
        job->owner_guard = m_guard;
        if (m_adapter_params != nullptr)
            job->adapter_params = *m_adapter_params;
        job->steps.append(step);
        return job;
    }

    // Takes "delay_time" (its low 16 bits) when the map holds it; false for
    // a null map. *fits becomes false for a number beyond 32 bits.
    static bool take_delay_param(const QMap<QString, QString> *params, quint16 *delay, bool *fits)
    {
        if (params == nullptr)
            return false;
        const auto it = params->constFind(QStringLiteral("delay_time"));
        if (it != params->constEnd())
            *delay = static_cast<quint16>(qv_script_number_or_flag(it.value(), fits) & 0xFFFF);
        return true;
    }

    // Ends a delay statement: ok, delay pending with the delay.
    template <class Type>
    void end_with_delay(quint16 delay, Type delay_pending)
    {
        m_context.ok = 1;
        m_context.type = delay_pending;
        m_context.delay = delay;
        emit self()->m_execute_finished(&m_context);
    }

    // True when why is empty; otherwise puts why into the refusal slot
    // (unless it holds a reason already) and returns false.
    bool fits(const QString &why)
    {
        if (why.isEmpty())
            return true;
        if (m_refusal != nullptr && m_refusal->isEmpty())
            *m_refusal = why;
        return false;
    }

    // The step delay of the next register access: the pending delay,
    // announced with "Delay: %0ms", or 0.
    template <class Type>
    quint16 take_pending_delay(Type delay_pending)
    {
        if (m_context.type != delay_pending)
            return 0;
        log_line(QStringLiteral("Delay: %1ms").arg(m_context.delay), EQvLogType::Info);
        return m_context.delay;
    }

    bool m_waiting = false;
    quint8 m_addr_bytes = 0;
    quint8 m_data_bytes = 0;
    QvAdapterParams *m_adapter_params = nullptr;
    Context m_context;
    QObject *m_comm = nullptr;
    QTextEdit *m_log_view = nullptr;
    QString *m_refusal = nullptr;

private:
    Derived *self() { return static_cast<Derived *>(this); }
    const Derived *self() const { return static_cast<const Derived *>(this); }

    // The job's turn came: to the queue, unless it would refuse it.
    void go_out(SQvCommQueueParam *job)
    {
        const QString refusal = qv_script_job_refusal(m_comm, *job);
        if (!refusal.isEmpty()) {
            delete job;
            SQvCommRxParam answer;
            answer.ok = false;
            answer.message = refusal;
            take_own_answer(false, &answer);
            return;
        }
        // The queue judges it again as it takes it (the chip may have gone
        // since): a job refused then never answers, so its refusal is the
        // statement's answer. From here on a job taken may reach the chip.
        m_handed = true;
        const QString refused =
            qv_script_start_job(m_comm, job, [this](SQvCommQueueParam *ready) { emit self()->m_start_comm(ready, true); });
        if (!refused.isEmpty()) {
            m_handed = false;
            SQvCommRxParam answer;
            answer.ok = false;
            answer.message = refused;
            take_own_answer(false, &answer);
        }
    }

    static bool job_over(void *owner, bool ok, SQvCommRxParam *answer)
    {
        CQvStatementCore *statement = static_cast<Derived *>(owner);
        if (statement == nullptr)
            return false;
        statement->take_own_answer(ok, answer);
        return true;
    }

    std::shared_ptr<CQvJobOwner> m_guard;
    // The job waited for was handed to the queue (go_out took it there).
    bool m_handed = false;
};

#endif
