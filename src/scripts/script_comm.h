#ifndef QV_SCRIPTS_SCRIPT_COMM_H
#define QV_SCRIPTS_SCRIPT_COMM_H

#include "comm/comm_operate.h"
#include "comm/comm_types.h"
#include "comm/job_order.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtGlobal>

// What the script statements need to know of the communication object
// beyond posting jobs and taking answers: whether its queue would take a
// job now, and where a job waits for its turn. The queue's state is read
// from its thread-safe flags (CQvCommOperate). Other objects offering
// start_comm and m_comm_finished cannot be asked: every job counts as
// taken.

// The reason the communication queue would refuse the job now ("communication
// link not established.", "chip connection not established." or "invalid
// communication.", as the queue says it), or that a step is more than one
// request of the link carries (CQvRequestFit: "300 registers from 0x0100
// are more than one request carries."), or an empty text when it would
// take it. Called on the statement's thread; reads the queue's thread-safe
// state.
QString qv_script_job_refusal(QObject *comm, const SQvCommQueueParam &job);

// Hands the job to post in its turn on the chip registers its steps reach,
// in the order the queue's register model keeps for them
// (CQvCommOperate::job_order): at once when no job waits before it there,
// else when its turn comes (a waiting job goes unsent with context). A
// queue without a register model, or another object, takes it at once.
// Called on the GUI thread.
void qv_script_send_in_order(QObject *comm, SQvCommQueueParam *job, QObject *context, const CQvJobOrder::FPost &post);

// Gives the job to the queue from the caller's thread, where the queue
// decides at once whether it takes it (CQvCommOperate::start_comm): a job
// taken answers through its handlers or its end signal, also when a reset
// comes before it runs; a job refused is deleted and never answers, and the
// queue's reason is returned ("chip connection not established.", ...).
// Another object gets the job by post and counts as taken (empty text).
QString qv_script_start_job(QObject *comm, SQvCommQueueParam *job, const CQvJobOrder::FPost &post);

// The address distance between the registers the words of a step reach,
// as its lines name them: interval, or 0 for a step that starts at a data
// register that moves a pointer (CQvCommOperate::data_register_runs): every
// word of it goes through that one register. Another object than the queue
// knows of no data register. Any thread.
qint32 qv_script_word_interval(QObject *comm, const SQvCommStep &step, const QvAdapterParams &params,
                               qint32 interval);

#endif
