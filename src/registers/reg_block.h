#ifndef QV_REGISTERS_REG_BLOCK_H
#define QV_REGISTERS_REG_BLOCK_H

#include <QList>
#include <QtGlobal>

class CQvChipRegister;

// One burst of a register request: a run of registers read or written by
// one step, or a fixed prefix or suffix block of the caller's. Copies share
// the two lists. A block that carries data words becomes a write step.
struct SQvRegBlock
{
    quint8 reg_count = 0;           // registers the step covers
    quint32 start_addr = 0;         // bus address of the first register
    quint32 module_base = 0;        // module base address of the first register
    QList<CQvChipRegister *> regs;  // the run, in order; not owned
    QList<quint32> data;            // extra data words

    bool operator==(const SQvRegBlock &other) const
    {
        return reg_count == other.reg_count && start_addr == other.start_addr && module_base == other.module_base
               && regs == other.regs && data == other.data;
    }
    bool operator!=(const SQvRegBlock &other) const { return !(*this == other); }
};

#endif
