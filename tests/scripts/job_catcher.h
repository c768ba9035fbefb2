#ifndef QV_TESTS_SCRIPTS_JOB_CATCHER_H
#define QV_TESTS_SCRIPTS_JOB_CATCHER_H

#include "comm/comm_types.h"
#include "comm/job_owner.h"

#include <QList>
#include <QObject>
#include <QString>

// Takes the jobs that statements post (keeping copies) and lets a test send
// hand-made answers, of any length, as the queue would end the last job of
// the given requester kind: through its handlers when it has them (on the
// test's thread, unless its owner is gone), else through the end-of-job
// signal. An answer for a kind that posted nothing goes nowhere. Lives on
// the test's thread, so posting and answering are direct.
class CQvJobCatcher : public QObject
{
    Q_OBJECT

public:
    QList<SQvCommQueueParam> jobs;  // posted jobs, oldest first

    // Ends that job with the words (at most 256).
    void answer(bool ok, EQvParentType requester, const QList<quint32> &words, const QString &message = QString())
    {
        SQvCommRxParam record;
        record.ok = ok;
        record.len = static_cast<quint16>(words.size());
        for (int i = 0; i < words.size() && i < QV_RX_DATA_WORDS; ++i)
            record.data[i] = words.at(i);
        record.message = message;
        end(ok, requester, &record);
    }

    // Ends it with an answer whose length word says more than the record
    // holds.
    void answer_claiming(quint16 length, EQvParentType requester)
    {
        SQvCommRxParam record;
        record.ok = true;
        record.len = length;
        for (int i = 0; i < QV_RX_DATA_WORDS; ++i)
            record.data[i] = static_cast<quint32>(i);
        end(true, requester, &record);
    }

public slots:
    void start_comm(SQvCommQueueParam *job, bool start)
    {
        Q_UNUSED(start);
        jobs.append(*job);
        delete job;
    }

signals:
    void m_comm_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user);

private:
    void end(bool ok, EQvParentType requester, SQvCommRxParam *record)
    {
        for (int i = jobs.size() - 1; i >= 0; --i) {
            const SQvCommQueueParam &job = jobs.at(i);
            if (job.parent != requester)
                continue;
            if (job.by_signal != 0) {
                emit m_comm_finished(ok, requester, record, job.user);
                return;
            }
            const FQvCommHandler handler = ok ? job.end_handler : job.error_handler;
            if (handler != nullptr && (job.owner_guard == nullptr || !job.owner_guard->is_released()))
                handler(job.owner, record);
            return;
        }
    }
};

#endif
