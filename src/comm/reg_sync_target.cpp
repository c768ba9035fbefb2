/*
 * Works out which registers a finished step touched and which values belong to them, without
 * accessing a register itself. Addresses and values come as two separate lists in the same order,
 * so an implementer pairs them by index. The counts of list entries and answer words are capped by
 * what the record really holds.
 */
#include "comm/reg_sync_target.h"

CQvRegSyncTarget::~CQvRegSyncTarget() = default;

bool CQvRegSyncTarget::writes_registers(quint32 kind)
{
    return kind == QV_STEP_READ_REGS || kind == QV_STEP_WRITE_REGS || kind == QV_STEP_READ_LIST;
}

QList<quint32> CQvRegSyncTarget::step_addresses(const SQvCommStep &step, quint8 addr_stride, bool other_order)
{
    QList<quint32> addresses;
    // With no run flagged, word_addresses() yields no -1, so the narrowing cast loses nothing.
    for (qint64 address : word_addresses(step, addr_stride, other_order, {}))
        addresses.append(quint32(address));
    return addresses;
}

QList<qint64> CQvRegSyncTarget::word_addresses(const SQvCommStep &step, quint8 addr_stride, bool other_order,
                                              const QList<bool> &data_runs)
{
    QList<qint64> addresses;
    const auto add_run = [&](int run, quint32 address, quint32 count) {
        // Only the run's first address is reordered; the stride is added afterwards. Sent as 0x105
        // and reached as 0x501, a run with stride 1 goes on at 0x502.
        const quint32 first = reached_address(address, step.addr_bytes, other_order);
        const bool through_one = run < data_runs.size() && data_runs.at(run);
        // Three words from 0x100 with stride 4 give 0x100, 0x104, 0x108; in a flagged run they
        // give 0x100, -1, -1. The -1 entries keep later runs lined up with their values.
        for (quint32 k = 0; k < count; ++k)
            addresses.append(through_one && k > 0 ? qint64(-1) : qint64(first + k * addr_stride));
    };
    if (step.kind == QV_STEP_READ_REGS || step.kind == QV_STEP_WRITE_REGS) {
        add_run(0, step.address, step.count & 0xFFFFu);
    } else if (step.kind == QV_STEP_READ_LIST) {
        const int entries = qMin(int(step.entry_count), step.entries.size());
        for (int e = 0; e < entries; ++e)
            add_run(e, step.entries.at(e).addr, step.entries.at(e).num);
    }
    return addresses;
}

quint32 CQvRegSyncTarget::reached_address(quint32 address, quint8 addr_bytes, bool other_order)
{
    if (!other_order || addr_bytes < 2 || addr_bytes > 4)
        return address;
    // The bytes as they go out, read back from the other end; bytes beyond
    // the width are not sent.
    quint32 reached = 0;
    // Takes the lowest byte first and shifts it upwards: 0x012345 in three bytes builds 0x45,
    // 0x4523, then 0x452301.
    for (quint8 b = 0; b < addr_bytes; ++b)
        reached = (reached << 8) | ((address >> (8 * b)) & 0xFFu);
    return reached;
}

QList<quint32> CQvRegSyncTarget::step_values(const SQvRegSyncRecord &record)
{
    QList<quint32> values;
    if (record.step.kind == QV_STEP_WRITE_REGS)
        return record.step.data;
    if (record.step.kind == QV_STEP_READ_REGS || record.step.kind == QV_STEP_READ_LIST) {
        // Only the words the answer carries: the words after len are left
        // over from earlier answers.
        const int count = qMin(int(record.answer.len), QV_RX_DATA_WORDS);
        values.reserve(count);
        for (int k = 0; k < count; ++k)
            values.append(record.answer.data[k]);
    }
    return values;
}
