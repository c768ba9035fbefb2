#include "scripts/script_comm.h"

#include "comm/comm_operate.h"

#include <QObject>

#include <atomic>

QString qv_script_job_refusal(QObject *comm, const SQvCommQueueParam &job)
{
    const auto *queue = qobject_cast<const CQvCommOperate *>(comm);
    return queue != nullptr ? queue->refusal(job) : QString();
}

bool qv_script_can_ask_idle(QObject *comm)
{
    return qobject_cast<CQvCommOperate *>(comm) != nullptr;
}

bool qv_script_queue_idle(QObject *comm)
{
    const auto *queue = qobject_cast<const CQvCommOperate *>(comm);
    return queue != nullptr && queue->is_idle();
}

quint64 qv_script_next_job_serial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}
