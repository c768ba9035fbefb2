#include "comm/pointer_registers.h"

#include <QMutexLocker>

namespace {

// The place of register in the run of count registers from address,
// stride apart; -1 when the run does not reach it.
qint64 place_in_run(quint32 address, quint64 count, quint32 stride, quint32 reg)
{
    if (reg < address)
        return -1;
    const quint64 distance = quint64(reg - address);
    if (distance % stride != 0 || distance / stride >= count)
        return -1;
    return qint64(distance / stride);
}

// Whether a register step of a job on device reaches the registers of the
// pair's device: the two numbers agree in the bits the link carries.
bool on_device(const SQvPointerRegister &pair, SQvDeviceReach device)
{
    return (pair.device & device.bits) == (device.number & device.bits);
}

}  // namespace

void CQvPointerRegisters::add(const SQvPointerRegister &pair)
{
    QMutexLocker locker(&m_lock);
    if (!m_pairs.contains(pair))
        m_pairs.append(pair);
}

void CQvPointerRegisters::add(const QList<SQvPointerRegister> &pairs)
{
    for (const SQvPointerRegister &pair : pairs)
        add(pair);
}

bool CQvPointerRegisters::is_empty() const
{
    QMutexLocker locker(&m_lock);
    return m_pairs.isEmpty();
}

bool CQvPointerRegisters::moves_unset(const SQvCommStep &step, const SQvPointerRegister &pair, quint32 stride,
                                      SQvDeviceReach device)
{
    if (step.kind == QV_STEP_READ_LIST) {
        if (!on_device(pair, device))
            return false;
        const int entries = qMin(int(step.entry_count), step.entries.size());
        for (int e = 0; e < entries; ++e) {
            const SQvRegListEntry &entry = step.entries.at(e);
            if (place_in_run(entry.addr, entry.num, stride, pair.data_register) >= 0)
                return true;
        }
        return false;
    }
    if (step.kind == QV_STEP_CONTROL_GLOBAL) {
        // A pass-through access (a reduced script's frame) reaches the
        // registers it names; what it does to them the queue cannot tell,
        // so it never counts as setting a pointer.
        return step.count > 0 && place_in_run(step.address, step.count, stride, pair.data_register) >= 0;
    }
    if (!on_device(pair, device))
        return false;
    if (step.kind != QV_STEP_READ_REGS && step.kind != QV_STEP_WRITE_REGS)
        return false;
    const qint64 data = place_in_run(step.address, step.count, stride, pair.data_register);
    if (data < 0)
        return false;
    // A write that passes the address register first sets the pointer it
    // then moves: sent again, it sets it again.
    if (step.kind == QV_STEP_WRITE_REGS) {
        const qint64 address = place_in_run(step.address, step.count, stride, pair.address_register);
        if (address >= 0 && address < data)
            return false;
    }
    return true;
}

bool CQvPointerRegisters::sets(const SQvCommStep &step, const SQvPointerRegister &pair, quint32 stride,
                               SQvDeviceReach device)
{
    return step.kind == QV_STEP_WRITE_REGS && on_device(pair, device) && place_in_run(step.address, step.count, stride, pair.address_register) >= 0;
}

qint64 CQvPointerRegisters::resend_start(const QList<SQvCommStep> &steps, quint32 failed, quint8 addr_stride,
                                         SQvDeviceReach device, SQvPointerRegister *refused) const
{
    QList<SQvPointerRegister> pairs;
    {
        QMutexLocker locker(&m_lock);
        pairs = m_pairs;
    }
    if (pairs.isEmpty() || failed >= quint32(steps.size()))
        return failed;
    const quint32 stride = qMax<quint32>(addr_stride, 1u);
    // Every step sent again from the start on that moves a pointer must find
    // the step that sets it at or after the start.
    qint64 start = failed;
    for (qint64 j = start; j <= qint64(failed); ++j) {
        const SQvCommStep &step = steps.at(int(j));
        for (const SQvPointerRegister &pair : qAsConst(pairs)) {
            if (!moves_unset(step, pair, stride, device))
                continue;
            qint64 setting = j - 1;
            while (setting >= 0 && !sets(steps.at(int(setting)), pair, stride, device))
                --setting;
            if (setting < 0) {
                if (refused != nullptr)
                    *refused = pair;
                return -1;
            }
            if (setting < start) {
                // The steps from the new start on are looked at again.
                start = setting;
                j = start - 1;
                break;
            }
        }
    }
    return start;
}
