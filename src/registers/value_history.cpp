/*
 * Keeps the newest values and, in a parallel list, the job that appended each, so that a job's
 * samples can be withdrawn. Values a job pushes out of the front wait in m_pushed until take_back
 * restores them or settle drops them. Job 0 means no job and is never taken back.
 */
#include "registers/value_history.h"

void CQvValueHistory::append(quint32 v, quint64 job, int capacity)
{
    m_capacity = capacity;
    m_values.append(v);
    m_jobs.append(job);
    while (m_values.size() > capacity) {
        const quint32 value = m_values.takeFirst();
        const quint64 own = m_jobs.takeFirst();
        // Kept while the job may still fail; an entry of its own goes with
        // it anyway. A take_back fills at most a capacity from the newest.
        if (job != 0 && own != job) {
            m_pushed.append({value, own, job});
            if (m_pushed.size() > capacity) {
                m_pushed.removeFirst();
            }
        }
    }
}

void CQvValueHistory::clear()
{
    m_values.clear();
    m_jobs.clear();
    m_pushed.clear();
}

void CQvValueHistory::assign(const QList<quint32> &values)
{
    m_values = values;
    m_jobs = QList<quint64>();
    m_jobs.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        m_jobs.append(0);
    }
    m_pushed.clear();
}

bool CQvValueHistory::take_back(quint64 job)
{
    if (job == 0) {
        return false;
    }
    bool changed = false;
    QList<quint32> values;
    QList<quint64> jobs;
    QList<SPushed> pushed;
    // Pushed-out values are older than those still held, so they go first. With capacity 3 and 1,
    // 2, 3 held, job 7 appending 4 pushes out 1; taking 7 back gives 1, 2, 3 again.
    for (const SPushed &entry : qAsConst(m_pushed)) {
        if (entry.by == job) {
            values.append(entry.value);
            jobs.append(entry.job);
            changed = true;
        } else if (entry.job != job) {
            pushed.append(entry);
        }
    }
    for (int i = 0; i < m_values.size(); ++i) {
        if (m_jobs.at(i) != job) {
            values.append(m_values.at(i));
            jobs.append(m_jobs.at(i));
        } else {
            changed = true;
        }
    }
    if (!changed) {
        return false;
    }
    // Later appends may have pushed out the job's own samples, so the restored values can exceed
    // the capacity; the oldest go.
    while (values.size() > m_capacity) {
        values.removeFirst();
        jobs.removeFirst();
    }
    m_values = values;
    m_jobs = jobs;
    m_pushed = pushed;
    return true;
}

void CQvValueHistory::settle(quint64 job)
{
    if (job == 0 || m_pushed.isEmpty()) {
        return;
    }
    QList<SPushed> kept;
    for (const SPushed &entry : qAsConst(m_pushed)) {
        if (entry.by != job) {
            kept.append(entry);
        }
    }
    m_pushed = kept;
}
