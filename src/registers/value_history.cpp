#include "registers/value_history.h"

void CQvValueHistory::append(quint32 v, quint64 job, int capacity)
{
    m_values.append(v);
    m_jobs.append(job);
    while (m_values.size() > capacity) {
        m_values.removeFirst();
        m_jobs.removeFirst();
    }
}

void CQvValueHistory::clear()
{
    m_values.clear();
    m_jobs.clear();
}

void CQvValueHistory::assign(const QList<quint32> &values)
{
    m_values = values;
    m_jobs = QList<quint64>();
    m_jobs.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        m_jobs.append(0);
    }
}

bool CQvValueHistory::take_back(quint64 job)
{
    if (job == 0 || !m_jobs.contains(job)) {
        return false;
    }
    QList<quint32> values;
    QList<quint64> jobs;
    for (int i = 0; i < m_values.size(); ++i) {
        if (m_jobs.at(i) != job) {
            values.append(m_values.at(i));
            jobs.append(m_jobs.at(i));
        }
    }
    m_values = values;
    m_jobs = jobs;
    return true;
}
