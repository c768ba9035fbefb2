#ifndef QV_REGISTERS_VALUE_HISTORY_H
#define QV_REGISTERS_VALUE_HISTORY_H

#include <QList>
#include <QtGlobal>

// The values the chip answered of a register or a field, oldest first, at
// most a capacity of them; the charts draw them and the records take their
// newest. Each entry knows the job whose answer brought it (the number its
// register steps carry, SQvCommStep::register_record; 0 where none is
// known), so that a reading that fails part way takes back the entries it
// brought that are still there, and only those: a Clear, the entries of
// other jobs (another page's reading that landed meanwhile) and what a full
// history pushed out stay as they are. GUI thread only.
class CQvValueHistory
{
public:
    const QList<quint32> &values() const { return m_values; }
    // Appends v, brought by the job, and drops the oldest entries beyond
    // capacity.
    void append(quint32 v, quint64 job, int capacity);
    void clear();
    // Entries of no job, oldest first.
    void assign(const QList<quint32> &values);
    // Takes out every entry the job brought (none for job 0); whether any.
    bool take_back(quint64 job);

private:
    QList<quint32> m_values;
    // The job of each entry of m_values.
    QList<quint64> m_jobs;
};

#endif
