#include "comm/job_owner.h"

#include <QMetaObject>
#include <QMutexLocker>

CQvJobOwner::CQvJobOwner(QObject *object) : m_object(object), m_guard(object)
{
    if (object == nullptr)
        m_released.store(true);
}

CQvJobOwner::~CQvJobOwner() = default;

std::shared_ptr<CQvJobOwner> CQvJobOwner::create(QObject *object)
{
    std::shared_ptr<CQvJobOwner> guard(new CQvJobOwner(object));
    if (object != nullptr) {
        // The QObject part is destroyed last: the guard lets go at the
        // latest there, while the object can still take posted calls (they
        // go with it).
        std::weak_ptr<CQvJobOwner> weak = guard;
        QObject::connect(object, &QObject::destroyed, [weak]() {
            if (std::shared_ptr<CQvJobOwner> owner = weak.lock())
                owner->release();
        });
    }
    return guard;
}

QObject *CQvJobOwner::object() const
{
    return is_released() ? nullptr : m_guard.data();
}

void CQvJobOwner::release()
{
    QMutexLocker locker(&m_lock);
    m_released.store(true);
}

bool CQvJobOwner::post(std::function<void()> call)
{
    QMutexLocker locker(&m_lock);
    if (m_released.load())
        return false;
    // The object cannot let go (and so cannot be destroyed) while the call
    // is posted; a posted call that it does not take goes with it.
    std::shared_ptr<CQvJobOwner> self = shared_from_this();
    QMetaObject::invokeMethod(
        m_object,
        [self, call = std::move(call)]() {
            if (!self->is_released())
                call();
        },
        Qt::QueuedConnection);
    return true;
}

bool CQvJobOwner::run_if_alive(const std::function<void()> &call)
{
    QMutexLocker locker(&m_lock);
    if (m_released.load())
        return false;
    call();
    return true;
}
