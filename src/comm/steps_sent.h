#ifndef QV_COMM_STEPS_SENT_H
#define QV_COMM_STEPS_SENT_H

#include <QMutex>
#include <QVector>
#include <QtGlobal>

// How many times the queue sent each step of one job, shared by the job's
// copies: the queue counts in its thread, the registers read it in theirs
// once the job is freed. A step sent may have reached the chip whatever its
// answer; one never sent did not. Each answer names the sending it answers
// (SQvRegSyncRecord::sending), so that a reader can tell whether the last
// sending of a step was answered.
class CQvStepsSent
{
public:
    // The step (its index in the job) goes out once more: the number of
    // this sending, from 1.
    quint32 note_sent(int step);
    // The times each step was sent, by index (steps never sent may be
    // missing at the end).
    QVector<quint32> times() const;

private:
    mutable QMutex m_lock;
    QVector<quint32> m_times;
};

#endif
