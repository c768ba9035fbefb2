#ifndef QV_REGISTERS_FIELD_WRITE_JOB_H
#define QV_REGISTERS_FIELD_WRITE_JOB_H

#include "comm/comm_types.h"
#include "registers/ordered_job.h"
#include "registers/register_writes.h"

#include <QList>
#include <QPointer>
#include <QtGlobal>

#include <functional>
#include <memory>

class CQvChipRegField;
class CQvChipRegister;
class CQvJobOwner;
class QObject;

// One job that writes the bits of a list of fields: one write step per
// register, in the order the fields first reach it, carrying every segment
// of the fields on it with the value each field had when it was added (a
// later field's bits over an earlier one's). Each step starts from what its
// register holds (CQvChipRegister::get_sent_value): the chip's committed
// value, after the jobs sent before it. Only the segments' bits of the
// register change, and only they are what the step means to change
// (CQvRegisterWrites records the values sent).
//
// Bits of a register the page cannot tell (CQvChipRegister::
// refuses_built_write) give nothing to build on: a step that would carry
// them (outside its segment's bits and those the steps before it in the job
// set on the register) fails the job whole; it says why and sends nothing.
//
// The job goes out in its turn on its registers (CQvOrderedJob): once the
// jobs before it went out and what may change its registers (a write, a
// Reset's read-back) answered, so that it changes only its fields' bits of
// what the chip holds, whether the jobs before it succeed or fail.
//
// With synchronise the registers' committed values move only when the chip
// took a step (the synchronisation commits it); without it they are
// committed as the steps are built. Either way each register knows the
// values sent to it until the chip committed them or the job is gone.
//
// GUI thread only.
class CQvFieldWriteJob
{
public:
    using FPost = CQvOrderedJob::FPost;

    explicit CQvFieldWriteJob(bool synchronise);

    // Adds a field with the value it has now; a field without segments or
    // registers adds nothing.
    void add_field(CQvChipRegField *field);
    // No field added has a register to write.
    bool is_empty() const { return m_parts.isEmpty(); }
    // The registers the job writes, each once (null once gone).
    QList<CQvChipRegister *> registers() const;

    // Builds the steps on what the registers hold now and gives them to
    // the job, naming them in writes (with the bits the engineer changed on
    // each register while the job waited, writes.waited).
    void build(SQvCommQueueParam *job, CQvRegisterWrites &writes);
    // The steps build made.
    const QList<SQvCommStep> &steps() const { return m_steps; }

    // Builds and hands the job to post in its turn on its registers
    // (CQvOrderedJob::send): at once, or, while it waits, as a child of
    // context. guard: the job owner's (the job's handlers run on that
    // object's thread).
    void send(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, QObject *context,
              const FPost &post);

private:
    void add_step(CQvChipRegister *reg, quint32 value, quint32 bits, CQvRegisterWrites &writes);

    // One register segment of a field, and the field's value when added.
    struct SPart
    {
        QPointer<CQvChipRegField> field;
        int segment = 0;
        QPointer<CQvChipRegister> reg;
        quint32 value = 0;
    };

    bool m_synchronise;
    QList<SPart> m_parts;
    QList<SQvCommStep> m_steps;
};

#endif
