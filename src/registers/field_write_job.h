#ifndef QV_REGISTERS_FIELD_WRITE_JOB_H
#define QV_REGISTERS_FIELD_WRITE_JOB_H

#include "comm/comm_types.h"
#include "registers/register_writes.h"

#include <QList>
#include <QtGlobal>

#include <memory>

class CQvChipRegField;
class CQvChipRegister;
class CQvJobOwner;

// The steps of one job that writes the bits of a list of fields: one write
// step per register segment of each field, in order. Each step starts from
// what its register will hold once the writes already on their way are done
// (CQvChipRegister::get_sent_value): the steps before it in this job and the
// steps of earlier jobs that the chip has not committed yet. Only the
// segment's bits of the register change, and only they are what the step
// means to change (CQvRegisterWrites records the values sent).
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
    explicit CQvFieldWriteJob(bool synchronise);

    // Adds the steps of a field; a field without segments or registers
    // adds none.
    void add_field(CQvChipRegField *field);
    const QList<SQvCommStep> &steps() const { return m_steps; }

    // Gives the job its steps and, when they sent anything, the guard that
    // ends the registers' knowledge of them. guard: the job owner's (the
    // job's handlers run on that object's thread).
    void attach(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard) const;

private:
    void add_step(CQvChipRegister *reg, quint32 value, quint32 bits);

    bool m_synchronise;
    QList<SQvCommStep> m_steps;
    CQvRegisterWrites m_writes;
};

#endif
