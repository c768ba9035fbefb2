#ifndef QV_TESTS_SCRIPTS_JOB_CATCHER_H
#define QV_TESTS_SCRIPTS_JOB_CATCHER_H

#include "comm/comm_types.h"

#include <QList>
#include <QObject>
#include <QString>

// Takes the jobs that statements post (keeping copies) and lets a test send
// hand-made answers, of any requester kind and length, through the end-of-job
// signal. Lives on the test's thread, so posting and answering are direct.
class CQvJobCatcher : public QObject
{
    Q_OBJECT

public:
    QList<SQvCommQueueParam> jobs;  // posted jobs, oldest first

    // Sends an answer with the words (at most 256) as m_comm_finished.
    void answer(bool ok, EQvParentType requester, const QList<quint32> &words, const QString &message = QString())
    {
        SQvCommRxParam record;
        record.ok = ok;
        record.len = static_cast<quint16>(words.size());
        for (int i = 0; i < words.size() && i < QV_RX_DATA_WORDS; ++i)
            record.data[i] = words.at(i);
        record.message = message;
        emit m_comm_finished(ok, requester, &record, nullptr);
    }

    // Sends an answer whose length word says more than the record holds.
    void answer_claiming(quint16 length, EQvParentType requester)
    {
        SQvCommRxParam record;
        record.ok = true;
        record.len = length;
        for (int i = 0; i < QV_RX_DATA_WORDS; ++i)
            record.data[i] = static_cast<quint32>(i);
        emit m_comm_finished(true, requester, &record, nullptr);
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
};

#endif
