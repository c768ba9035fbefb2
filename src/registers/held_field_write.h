#ifndef QV_REGISTERS_HELD_FIELD_WRITE_H
#define QV_REGISTERS_HELD_FIELD_WRITE_H

#include "registers/field_write_job.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class CQvChipRegister;
class CQvJobOwner;

// A field write job that waits until nothing is on its way to its
// registers and no field write that waited before it still waits
// (CQvChipRegister::add_waiting_write): then it is built on what the chip
// holds, with the field values it was given, and handed to its poster.
// Each register records the bits the engineer changes meanwhile, which the
// page keeps through the write's answer as it keeps those changed after a
// write was built.
//
// Made by CQvFieldWriteJob::send; a child of the object that posts the job,
// and gone with it (the job unsent). GUI thread only.
class CQvHeldFieldWrite : public QObject
{
    Q_OBJECT

public:
    CQvHeldFieldWrite(QObject *context, const CQvFieldWriteJob &writes, SQvCommQueueParam *job,
                      std::shared_ptr<CQvJobOwner> guard, CQvFieldWriteJob::FPost post);
    ~CQvHeldFieldWrite() override;

public slots:
    // Builds and posts the job when every register of it is free for it.
    void try_send();

private:
    CQvFieldWriteJob m_writes;
    SQvCommQueueParam *m_job;
    std::shared_ptr<CQvJobOwner> m_guard;
    CQvFieldWriteJob::FPost m_post;
    QList<QPointer<CQvChipRegister>> m_registers;
};

#endif
