#include "registers/reg_request_builder.h"

#include "core/convert.h"
#include "registers/chip_register.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

quint32 bus_addr(const CQvChipRegister *reg)
{
    return reg->get_base_addr() + reg->get_addr();
}

// The burst being gathered while the registers are walked.
class COpenBlock
{
public:
    COpenBlock(QList<SQvRegBlock> &blocks, quint16 overhead_bytes) : m_blocks(blocks), m_overhead(overhead_bytes) { }

    bool is_open() const { return m_open; }
    quint32 bytes() const { return m_bytes; }
    int count() const { return m_count; }
    // A burst carries one address width and one data width: those of the
    // register that opened it.
    bool same_widths(const CQvChipRegister *reg) const
    {
        return reg->get_addr_bytes() == m_addr_bytes && reg->get_data_bytes() == m_data_bytes;
    }

    void open(CQvChipRegister *reg)
    {
        m_open = true;
        m_addr_bytes = reg->get_addr_bytes();
        m_data_bytes = reg->get_data_bytes();
        m_bytes = quint8((m_overhead + m_data_bytes) & 0xFFu);
        m_count = 1;
        m_first_addr = reg->get_addr();
        m_first_base = reg->get_base_addr();
        m_regs.clear();
        m_regs.append(reg);
    }

    void add(CQvChipRegister *reg)
    {
        m_bytes += m_data_bytes;
        ++m_count;
        m_regs.append(reg);
    }

    void close()
    {
        if (!m_open) {
            return;
        }
        SQvRegBlock block;
        block.reg_count = quint8(m_count);
        block.start_addr = m_first_base + m_first_addr;
        block.module_base = m_first_base;
        block.regs = m_regs;
        m_blocks.append(block);
        m_open = false;
        m_regs.clear();
    }

private:
    QList<SQvRegBlock> &m_blocks;
    const quint16 m_overhead;
    bool m_open = false;
    quint8 m_addr_bytes = 1;
    quint8 m_data_bytes = 1;
    quint32 m_bytes = 0;
    int m_count = 0;
    quint32 m_first_addr = 0;
    quint32 m_first_base = 0;
    QList<CQvChipRegister *> m_regs;
};

// Leaves out, for each address of the list, the first register at that bus
// address that the list has not taken yet.
QList<CQvChipRegister *> without_skipped(const QList<CQvChipRegister *> &registers, const QList<quint32> &skip_list)
{
    if (skip_list.isEmpty()) {
        return registers;
    }
    QHash<quint32, int> pending;
    for (quint32 address : skip_list) {
        ++pending[address];
    }
    QList<CQvChipRegister *> kept;
    kept.reserve(registers.size());
    for (CQvChipRegister *reg : registers) {
        auto found = pending.find(bus_addr(reg));
        if (found != pending.end() && found.value() > 0) {
            --found.value();
            continue;
        }
        kept.append(reg);
    }
    return kept;
}

}  // namespace

bool CQvRegRequestBuilder::address_fits(quint64 bus_address, int addr_bits)
{
    const int bits = qBound(0, addr_bits, 32);
    return bus_address < (quint64(1) << bits);
}

bool CQvRegRequestBuilder::address_fits(const CQvChipRegister *reg)
{
    return address_fits(quint64(reg->get_base_addr()) + reg->get_addr(), reg->get_addr_bits());
}

QList<SQvCommStep> CQvRegRequestBuilder::build_steps(QList<CQvChipRegister *> registers, quint16 addr_bytes,
                                                     quint16 data_bytes, quint16 overhead_bytes,
                                                     quint16 max_burst_bytes, const QString &filter, quint16 addr_step,
                                                     bool read, const QList<quint32> &skip_list,
                                                     const QList<SQvRegBlock *> *prefix_blocks,
                                                     const QList<SQvRegBlock *> *suffix_blocks,
                                                     const std::function<bool(const CQvChipRegister *reg)> &moves_pointer)
{
    registers.removeAll(nullptr);
    registers = without_skipped(registers, skip_list);

    QList<SQvRegBlock> blocks;
    COpenBlock open_block(blocks, overhead_bytes);
    const bool filtered = !filter.isEmpty();
    // Compiled only when there is a filter: the read loops of the graph
    // pages build their steps for every job.
    QRegularExpression pattern;
    bool pattern_valid = true;
    if (filtered) {
        pattern.setPattern(filter);
        // A filter that is no valid expression lets no register through.
        pattern_valid = pattern.isValid();
    }

    // One step per chip register, however many objects of the list name
    // its bus address (modules that share it, or one named twice): the
    // first that goes out stands for all, and the answer reaches every
    // object at the address (the synchronisation). Reached twice, a data
    // register that moves a pointer would move it twice.
    QSet<quint32> taken;
    for (int i = 0; i < registers.size(); ++i) {
        CQvChipRegister *reg = registers.at(i);
        // A register whose address its width cannot carry would reach
        // another register of the chip.
        if ((read ? !reg->is_readable() : !reg->is_writable()) || !address_fits(reg)) {
            open_block.close();
            continue;
        }
        if (filtered
            && (!pattern_valid
                || !pattern.match(value_to_hex_text(reg->get_addr_bytes() * 8, reg->get_addr(), true)).hasMatch())) {
            open_block.close();
            continue;
        }
        if (taken.contains(bus_addr(reg))) {
            continue;
        }
        taken.insert(bus_addr(reg));
        // A burst from a data register that moves a pointer never reaches
        // the register after it: the chip takes all its words as the data
        // register's.
        const bool ends_burst = moves_pointer && moves_pointer(reg);
        if (!open_block.is_open()) {
            open_block.open(reg);
            if (!reg->is_continuable() || ends_burst) {
                open_block.close();
            }
            continue;
        }
        if (!reg->is_continuable()) {
            open_block.close();
            open_block.open(reg);
            open_block.close();
            continue;
        }
        // The chip finds the registers of a burst by counting on from its
        // first address: the next one must be this register's own address,
        // not one that the count reaches only by going on from address 0.
        const CQvChipRegister *previous = registers.at(i - 1);
        const bool next_address = quint64(bus_addr(reg)) == quint64(bus_addr(previous)) + addr_step;
        const bool fits = open_block.bytes() + reg->get_data_bytes() <= max_burst_bytes;
        if (next_address && fits && open_block.same_widths(reg) && open_block.count() < k_max_block_registers) {
            open_block.add(reg);
        } else {
            open_block.close();
            open_block.open(reg);
        }
        if (ends_burst) {
            open_block.close();
        }
    }
    open_block.close();

    if (prefix_blocks != nullptr) {
        QList<SQvRegBlock> prefix;
        for (const SQvRegBlock *block : *prefix_blocks) {
            if (block != nullptr) {
                prefix.append(*block);
            }
        }
        // Each block goes to the place the first equal block has in the
        // prefix list: in front of the register blocks, in the given order.
        for (const SQvRegBlock &block : qAsConst(prefix)) {
            blocks.insert(prefix.indexOf(block), block);
        }
    }
    if (suffix_blocks != nullptr) {
        for (const SQvRegBlock *block : *suffix_blocks) {
            if (block != nullptr) {
                blocks.append(*block);
            }
        }
    }

    QList<SQvCommStep> steps;
    steps.reserve(blocks.size());
    for (const SQvRegBlock &block : qAsConst(blocks)) {
        SQvCommStep step;
        // A block of registers goes out with their own widths (every module
        // has its own); a fixed block that names none with the given ones.
        const CQvChipRegister *first = block.regs.isEmpty() ? nullptr : block.regs.first();
        step.addr_bytes = first != nullptr ? first->get_addr_bytes() : quint8(addr_bytes & 0xFFu);
        step.data_bytes = first != nullptr ? first->get_data_bytes() : quint8(data_bytes & 0xFFu);
        step.count = block.reg_count;
        step.address = block.start_addr;
        step.registers = block.regs;
        if (read) {
            step.kind = QV_STEP_READ_REGS;
        } else {
            step.kind = QV_STEP_WRITE_REGS;
            step.data.reserve(block.regs.size() + block.data.size());
            for (const CQvChipRegister *reg : block.regs) {
                step.data.append(reg != nullptr ? reg->get_value() : 0u);
            }
        }
        if (!block.data.isEmpty()) {
            step.kind = QV_STEP_WRITE_REGS;
            step.data.append(block.data);
        }
        steps.append(step);
    }
    return steps;
}
