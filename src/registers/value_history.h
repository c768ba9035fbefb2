#ifndef QV_REGISTERS_VALUE_HISTORY_H
#define QV_REGISTERS_VALUE_HISTORY_H

#include <QList>
#include <QtGlobal>

// The values the chip answered of a register or a field, oldest first, at
// most a capacity of them; the charts draw them and the records take their
// newest. Each entry knows the job whose answer brought it (the number its
// register steps carry, SQvCommStep::register_record; 0 where none is
// known), so that a reading that fails part way takes back what it did and
// only that: the entries it brought that are still there go, and the
// entries its appends pushed out of a full history come back at the front
// (kept, at most a capacity of them, until the job ended well, settle). A
// Clear, and the entries of other jobs (another page's reading that landed
// meanwhile), stay as they are. GUI thread only.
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
    // Takes out every entry the job brought and puts back what its appends
    // pushed out (nothing for job 0); whether anything changed.
    bool take_back(quint64 job);
    // The job ended well: what its appends pushed out is gone for good.
    void settle(quint64 job);
    // Whether an entry the job brought is there (never for job 0).
    bool holds(quint64 job) const { return job != 0 && m_jobs.contains(job); }

private:
    QList<quint32> m_values;
    // The job of each entry of m_values.
    QList<quint64> m_jobs;
    // Entries a job's append pushed out, oldest first.
    struct SPushed
    {
        quint32 value = 0;
        quint64 job = 0;  // the job that brought it
        quint64 by = 0;   // the job whose append pushed it out
    };
    QList<SPushed> m_pushed;
    int m_capacity = 0;
};

#endif
