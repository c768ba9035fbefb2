#ifndef QV_SCRIPTS_QUEUE_PROBE_H
#define QV_SCRIPTS_QUEUE_PROBE_H

#include <QObject>
#include <QtGlobal>

#include <memory>

class CQvJobOwner;

// Asks the communication queue, on its own thread, whether it is idle, and
// brings the answer back to the thread of this object.
//
// The question travels as a queued call to the communication object, so it
// is answered after every job posted to it before: when the queue is idle
// then and a job posted earlier has not been answered (an answer is posted
// back before the probe's answer), that job is gone. The answer comes back
// through the probe's guard (CQvJobOwner), so a probe destroyed while its
// question is on its way is never touched.
class CQvQueueProbe : public QObject
{
    Q_OBJECT

public:
    explicit CQvQueueProbe(QObject *parent = nullptr);
    ~CQvQueueProbe() override;

    // Sends the question with the token, which comes back with the answer.
    // False, sending nothing, when the object is not a queue that can be
    // asked.
    bool ask(QObject *comm, quint64 token);

signals:
    void m_answered(quint64 token, bool idle);

private:
    std::shared_ptr<CQvJobOwner> m_guard;
};

#endif
