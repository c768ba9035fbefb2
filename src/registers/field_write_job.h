#ifndef QV_REGISTERS_FIELD_WRITE_JOB_H
#define QV_REGISTERS_FIELD_WRITE_JOB_H

#include "comm/comm_types.h"
#include "registers/register_writes.h"

#include <QHash>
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
// register segment of each field, in order, carrying the value each field
// had when it was added. Each step starts from what its register holds
// (CQvChipRegister::get_sent_value): the chip's committed value, after the
// steps before it in this job. Only the segment's bits of the register
// change, and only they are what the step means to change
// (CQvRegisterWrites records the values sent).
//
// A value another job sends is not the chip's before the chip took it: a
// field write whose registers have writes on their way, or field writes
// waiting for them, waits until they ended (taken or gone) and is built
// then (send, CQvHeldFieldWrite), so that it changes only its fields' bits
// of what the chip holds, whether the jobs before it succeed or fail.
//
// With synchronise the registers' committed values move only when the chip
// took a step (the synchronisation commits it); without it they are
// committed as the steps are built. Either way each register knows the
// values sent to it until the chip committed them or the job is gone:
// attach hands the job a guard that, once the queue freed the job, has the
// registers forget what the job sent and the chip did not take. The guard
// goes through the job's owner, on whose thread the queue reports the job's
// steps and end, so that the registers forget only after the records of the
// steps the chip took were applied.
//
// GUI thread only.
class CQvFieldWriteJob
{
public:
    using FPost = std::function<void(SQvCommQueueParam *job)>;

    explicit CQvFieldWriteJob(bool synchronise);

    // Adds a field with the value it has now; a field without segments or
    // registers adds nothing.
    void add_field(CQvChipRegField *field);
    // No field added has a register to write.
    bool is_empty() const { return m_parts.isEmpty(); }
    // The registers the job writes, each once (null once gone).
    QList<CQvChipRegister *> registers() const;
    // A write on its way to one of its registers, or a field write waiting
    // for one: built now, the job would start from what the chip may never
    // take.
    bool must_wait() const;

    // Builds the steps and gives them to the job, with, when they send
    // anything, the guard that ends the registers' knowledge of them.
    // guard: the job owner's (the job's handlers run on that object's
    // thread). touched: per register, the bits the engineer changed while
    // the job waited.
    void attach(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard,
                const QHash<CQvChipRegister *, quint32> &touched = {});
    // The steps attach built.
    const QList<SQvCommStep> &steps() const { return m_steps; }

    // Attaches the job and hands it to post at once when nothing is on its
    // way to its registers; otherwise the job (owned from here on) waits,
    // as a child of context, and is attached and posted once they ended
    // (or dropped with context).
    void send(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, QObject *context,
              const FPost &post);

private:
    void add_step(CQvChipRegister *reg, quint32 value, quint32 bits, quint32 touched);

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
    CQvRegisterWrites m_writes;
};

#endif
