#include "comm/reg_sync_target.h"

CQvRegSyncTarget::~CQvRegSyncTarget() = default;

bool CQvRegSyncTarget::writes_registers(quint32 kind)
{
    return kind == QV_STEP_READ_REGS || kind == QV_STEP_WRITE_REGS || kind == QV_STEP_READ_LIST;
}

QList<quint32> CQvRegSyncTarget::step_addresses(const SQvCommStep &step, quint8 addr_stride, bool other_order)
{
    QList<quint32> addresses;
    if (step.kind == QV_STEP_READ_REGS || step.kind == QV_STEP_WRITE_REGS) {
        const quint32 count = step.count & 0xFFFFu;
        const quint32 first = reached_address(step.address, step.addr_bytes, other_order);
        addresses.reserve(int(count));
        for (quint32 k = 0; k < count; ++k)
            addresses.append(first + k * addr_stride);
    } else if (step.kind == QV_STEP_READ_LIST) {
        const int entries = qMin(int(step.entry_count), step.entries.size());
        for (int e = 0; e < entries; ++e) {
            const SQvRegListEntry &entry = step.entries.at(e);
            const quint32 first = reached_address(entry.addr, step.addr_bytes, other_order);
            for (quint32 k = 0; k < entry.num; ++k)
                addresses.append(first + k * addr_stride);
        }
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
