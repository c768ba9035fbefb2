/*
 * Puts the questions and jobs of script statements to the communication queue behind a plain
 * QObject pointer. Each function casts that pointer first; when the cast gives null, jobs go
 * through the caller's post function and questions get a neutral answer. Otherwise the queue
 * itself, its job order or its register runs decide.
 */
#include "scripts/script_comm.h"

#include "comm/comm_operate.h"
#include "comm/request_fit.h"
#include "core/convert.h"

#include <QObject>

QString qv_script_job_refusal(QObject *comm, const SQvCommQueueParam &job)
{
    const auto *queue = qobject_cast<const CQvCommOperate *>(comm);
    if (queue == nullptr)
        return QString();
    const QString refusal = queue->refusal(job);
    if (!refusal.isEmpty())
        return refusal;
    // What one request of the link cannot carry the adapter would refuse
    // after the steps before it went out.
    const int comm_type = queue->get_comm_type();
    // Reached only when the queue has no objection, so its own reason wins over a step's size. The
    // first step that does not fit names the refusal; an addr_bytes of 2 asks for a 16-bit address
    // text.
    for (const SQvCommStep &step : job.steps) {
        if (!CQvRequestFit::fits(comm_type, step))
            return QStringLiteral("%1 registers from %2 are more than one request carries.")
                .arg(step.count)
                .arg(value_to_hex_text(int(step.addr_bytes) * 8, step.address, true));
    }
    return QString();
}

QString qv_script_start_job(QObject *comm, SQvCommQueueParam *job, const CQvJobOrder::FPost &post)
{
    auto *queue = qobject_cast<CQvCommOperate *>(comm);
    if (queue == nullptr) {
        post(job);
        return QString();
    }
    // What the queue judges a job by, kept: a refused job is gone.
    SQvCommQueueParam judged;
    // Copied before start_comm, since the job must not be touched after that call.
    judged.run_without_link = job->run_without_link;
    judged.run_without_chip = job->run_without_chip;
    judged.steps = job->steps;
    judged.asked_at = job->asked_at;
    if (queue->start_comm(job, true))
        return QString();
    // The queue's state is read anew here and may have changed since the refusal, so an empty
    // reason gets a general text: an empty return would count as taken.
    const QString reason = queue->refusal(judged);
    return reason.isEmpty() ? QStringLiteral("the communication queue refused the job.") : reason;
}

void qv_script_send_in_order(QObject *comm, SQvCommQueueParam *job, QObject *context, const CQvJobOrder::FPost &post)
{
    auto *queue = qobject_cast<CQvCommOperate *>(comm);
    CQvJobOrder *order = queue != nullptr ? queue->job_order() : nullptr;
    if (order == nullptr) {
        post(job);
        return;
    }
    order->send_in_order(job, context, post);
}

qint32 qv_script_word_interval(QObject *comm, const SQvCommStep &step, const QvAdapterParams &params,
                               qint32 interval)
{
    const auto *queue = qobject_cast<const CQvCommOperate *>(comm);
    if (queue == nullptr)
        return interval;
    SQvCommStep first = step;
    first.count = 1;
    const QList<bool> runs = queue->data_register_runs(first, params);
    // The emptiness test must come first, as first() needs an element.
    return !runs.isEmpty() && runs.first() ? 0 : interval;
}
