#include "scripts/script_comm.h"

#include <QObject>

#include <atomic>

QString qv_script_job_refusal(QObject *comm, const SQvCommQueueParam &job)
{
    Q_UNUSED(comm);
    Q_UNUSED(job);
    return QString();
}

bool qv_script_can_ask_idle(QObject *comm)
{
    Q_UNUSED(comm);
    return false;
}

bool qv_script_queue_idle(QObject *comm)
{
    Q_UNUSED(comm);
    return false;
}

quint64 qv_script_next_job_serial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}
