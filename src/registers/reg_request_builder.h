#ifndef QV_REGISTERS_REG_REQUEST_BUILDER_H
#define QV_REGISTERS_REG_REQUEST_BUILDER_H

#include "comm/comm_types.h"
#include "comm/request_fit.h"
#include "registers/reg_block.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class CQvChipRegister;

// Turns a list of registers into the steps of one communication job: runs
// of consecutive continuable registers become one burst as long as the
// burst stays within the link's largest transfer (and 255 registers, the
// count a step carries), every other eligible register a step of its own,
// with fixed prefix and suffix blocks around them. A pure function of its
// arguments; the register bar and the recording pages call it.
//
// Every address a step puts on the wire is a register's own: a register
// whose bus address its address width cannot carry gets no step, and a
// burst never runs past the last address of that width (nor past 2^32),
// where the chip would go on from address 0.
class CQvRegRequestBuilder
{
public:
    // registers: in the order walked (callers sort them by bus address);
    //   of the objects at one bus address only the first that passes goes
    //   out (the answer reaches the others).
    // addr_bytes, data_bytes: widths of the steps of fixed blocks that name
    //   no registers. A step of registers carries their own widths (bits
    //   rounded up to whole bytes), and a burst joins only registers of
    //   equal widths; each register adds its data bytes to the burst.
    // overhead_bytes: counted once per burst; max_burst_bytes: its limit.
    // filter: regular expression searched in the "0x"-prefixed address
    //   text in the register's own address width (module base left out);
    //   empty for none.
    // addr_step: address distance of neighbours in one burst.
    // read: read steps (kind 0), else write steps (kind 1, the registers'
    //   cached values as data).
    // skip_list: bus addresses left out, one register per entry.
    // prefix_blocks, suffix_blocks: fixed blocks put before and after the
    //   register blocks (null for none); copied, never changed.
    // moves_pointer: whether the register is a data register that moves a
    //   pointer (null: none is). The chip takes every word of a burst from
    //   such a register as that register's, so its word ends its burst: the
    //   register after it goes in the next one.
    static QList<SQvCommStep> build_steps(QList<CQvChipRegister *> registers, quint16 addr_bytes, quint16 data_bytes,
                                          quint16 overhead_bytes, quint16 max_burst_bytes, const QString &filter,
                                          quint16 addr_step, bool read, const QList<quint32> &skip_list,
                                          const QList<SQvRegBlock *> *prefix_blocks,
                                          const QList<SQvRegBlock *> *suffix_blocks,
                                          const std::function<bool(const CQvChipRegister *reg)> &moves_pointer = {});

    // Most registers one step carries: as many as one request of any link.
    static constexpr int k_max_block_registers = int(CQvRequestFit::max_registers);

    // Whether an address of addr_bits bits can name the bus address
    // (base address plus address, before any cut to 32 bits): it is below
    // 2^addr_bits, and within 32 bits, as every address is.
    static bool address_fits(quint64 bus_address, int addr_bits);
    // The same for a register's bus address and address width.
    static bool address_fits(const CQvChipRegister *reg);
};

#endif
