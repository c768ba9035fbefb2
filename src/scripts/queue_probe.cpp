/*
 * Queues an idle check to another object's thread and posts the result back through a shared
 * guard, which the last step asks for the probe before emitting.
 */
#include "scripts/queue_probe.h"

#include "comm/job_owner.h"
#include "scripts/script_comm.h"

#include <QMetaObject>
#include <QPointer>

CQvQueueProbe::CQvQueueProbe(QObject *parent) : QObject(parent), m_guard(CQvJobOwner::create(this)) { }

CQvQueueProbe::~CQvQueueProbe() = default;

bool CQvQueueProbe::ask(QObject *comm, quint64 token)
{
    if (comm == nullptr || !qv_script_can_ask_idle(comm))
        return false;
    // The closures hold this copy; using m_guard inside them would capture the probe itself, which
    // may be gone by then.
    const std::shared_ptr<CQvJobOwner> guard = m_guard;
    QMetaObject::invokeMethod(
        comm,
        [comm, guard, token] {
            const bool idle = qv_script_queue_idle(comm);
            guard->post([guard, token, idle] {
                if (auto *probe = qobject_cast<CQvQueueProbe *>(guard->object()))
                    emit probe->m_answered(token, idle);
            });
        },
        Qt::QueuedConnection);
    return true;
}
