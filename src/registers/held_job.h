#ifndef QV_REGISTERS_HELD_JOB_H
#define QV_REGISTERS_HELD_JOB_H

#include "registers/ordered_job.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <memory>

class CQvChipRegister;
class CQvJobOwner;

// A job that waits for its turn on its registers (CQvOrderedJob): each of
// them lists it (CQvChipRegister::add_waiting_job) and wakes it when it is
// the oldest waiting there and may go. Once it may go on every one of them
// it is built, on what the registers hold then, and handed to its poster.
// Each register records the bits the engineer changes meanwhile, which
// stand through the job's answers where the job did not take them from the
// page.
//
// Made by CQvOrderedJob::send; a child of the object that posts the job,
// and gone with it (the job unsent, the jobs behind it free to go). GUI
// thread only.
class CQvHeldJob : public QObject
{
    Q_OBJECT

public:
    // turn: the operation the job is one of, which waits in its place
    // (CQvChipRegister::add_waiting_job).
    CQvHeldJob(QObject *context, const QVector<CQvOrderedJob::SNeed> &needs, SQvCommQueueParam *job,
               std::shared_ptr<CQvJobOwner> guard, CQvOrderedJob::FBuild build, CQvOrderedJob::FPost post,
               const QObject *turn = nullptr);
    ~CQvHeldJob() override;

public slots:
    // Builds and posts the job when it may go on every register of it.
    void try_send();

private:
    SQvCommQueueParam *m_job;
    std::shared_ptr<CQvJobOwner> m_guard;
    CQvOrderedJob::FBuild m_build;
    CQvOrderedJob::FPost m_post;
    QList<QPointer<CQvChipRegister>> m_registers;
    QPointer<const QObject> m_turn;
};

#endif
