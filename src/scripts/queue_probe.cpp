#include "scripts/queue_probe.h"

#include "scripts/script_comm.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

QMutex &registry_lock()
{
    static QMutex lock;
    return lock;
}

QHash<quint64, CQvQueueProbe *> &registry()
{
    static QHash<quint64, CQvQueueProbe *> probes;
    return probes;
}

quint64 next_probe_id()
{
    static std::atomic<quint64> id{0};
    return ++id;
}

}  // namespace

CQvQueueProbe::CQvQueueProbe(QObject *parent) : QObject(parent), m_id(next_probe_id())
{
    QMutexLocker locker(&registry_lock());
    registry().insert(m_id, this);
}

CQvQueueProbe::~CQvQueueProbe()
{
    QMutexLocker locker(&registry_lock());
    registry().remove(m_id);
}

bool CQvQueueProbe::ask(QObject *comm, quint64 token)
{
    if (comm == nullptr || !qv_script_can_ask_idle(comm))
        return false;
    const quint64 id = m_id;
    QMetaObject::invokeMethod(
        comm,
        [comm, id, token] {
            const bool idle = qv_script_queue_idle(comm);
            // Posted while the registry is locked: a probe found here is not
            // destroyed before the call is queued, and its destruction drops
            // the queued call.
            QMutexLocker locker(&registry_lock());
            CQvQueueProbe *probe = registry().value(id, nullptr);
            if (probe == nullptr)
                return;
            QMetaObject::invokeMethod(
                probe, [probe, token, idle] { emit probe->m_answered(token, idle); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}
