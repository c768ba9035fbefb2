/*
 * Counts sendings per step under a lock: a first note_sent(3) grows the list to four, returning 1.
 */
#include "comm/steps_sent.h"

#include <QMutexLocker>

quint32 CQvStepsSent::note_sent(int step)
{
    if (step < 0) {
        return 0;
    }
    QMutexLocker locker(&m_lock);
    if (m_times.size() <= step) {
        m_times.resize(step + 1);
    }
    return ++m_times[step];
}

QVector<quint32> CQvStepsSent::times() const
{
    QMutexLocker locker(&m_lock);
    return m_times;
}
