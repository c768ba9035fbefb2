#include "comm/pointer_registers.h"

#include "comm/reg_sync_target.h"

#include <QMutexLocker>

namespace {

// A run of registers as its frame carries it: the frame carries the low
// addr_bytes bytes of each address (every bit when the step names no width
// or four bytes), so two addresses that agree in those bits reach the same
// register.
struct SRun
{
    quint32 address = 0;
    quint64 count = 0;
    quint32 stride = 1;
    quint8 addr_bytes = 0;
};

// The place of register in the run, compared in the bits the frame carries;
// -1 when the run does not reach it. A run that passes the top of those bits
// reaches the register there only when the device counts on from 0, which
// the queue cannot tell: *past_top (when not null) says so, and the caller
// takes the access as possible but never as sure.
qint64 place_in_run(const SRun &run, quint32 reg, bool *past_top = nullptr)
{
    const quint64 span = run.addr_bytes >= 1 && run.addr_bytes < 4 ? (quint64(1) << (8 * run.addr_bytes))
                                                                     : (quint64(1) << 32);
    const quint64 first = run.address & (span - 1);
    const quint64 target = reg & (span - 1);
    const quint64 distance = target >= first ? target - first : target + span - first;
    if (distance % run.stride != 0 || distance / run.stride >= run.count)
        return -1;
    if (past_top != nullptr)
        *past_top = target < first;
    return qint64(distance / run.stride);
}

// The place where the run surely reaches register; -1 when it may not.
qint64 sure_place_in_run(const SRun &run, quint32 reg)
{
    bool past_top = false;
    const qint64 place = place_in_run(run, reg, &past_top);
    return past_top ? -1 : place;
}

// The run of count registers a step names from address on, from the
// register the chip reads that address as (other_order: the job sends its
// addresses in the other byte order than the chip reads them).
SRun reached_run(const SQvCommStep &step, quint32 address, quint64 count, quint32 stride, bool other_order)
{
    return SRun{CQvRegSyncTarget::reached_address(address, step.addr_bytes, other_order), count, stride,
                step.addr_bytes};
}

// Whether a register step of a job on device reaches the registers of the
// pair's device: the two numbers agree in the bits the link carries, or the
// pair is on every device.
bool on_device(const SQvPointerRegister &pair, SQvDeviceReach device)
{
    return pair.every_device || (pair.device & device.bits) == (device.number & device.bits);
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

bool CQvPointerRegisters::moves_unset(const SQvCommStep &step, const SQvPointerRegister &pair, const SReach &reach)
{
    if (CQvRegSyncTarget::passes_through(step)) {
        // A pass-through frame names its registers in a layout of its own
        // (not in the job's address order); what it does to them the queue
        // cannot tell, so it never counts as setting a pointer.
        const SRun run{step.address, step.count & 0xFFFFu, reach.stride, step.addr_bytes};
        return place_in_run(run, pair.data_register) >= 0;
    }
    if (!on_device(pair, reach.device))
        return false;
    if (step.kind == QV_STEP_READ_LIST) {
        const int entries = qMin(int(step.entry_count), step.entries.size());
        for (int e = 0; e < entries; ++e) {
            const SQvRegListEntry &entry = step.entries.at(e);
            if (place_in_run(reached_run(step, entry.addr, entry.num, reach.stride, reach.other_order),
                             pair.data_register)
                >= 0)
                return true;
        }
        return false;
    }
    if (step.kind != QV_STEP_READ_REGS && step.kind != QV_STEP_WRITE_REGS)
        return false;
    const SRun run = reached_run(step, step.address, step.count, reach.stride, reach.other_order);
    const qint64 data = place_in_run(run, pair.data_register);
    if (data < 0)
        return false;
    // A write that passes the address register first sets the pointer it
    // then moves: sent again, it sets it again.
    if (step.kind == QV_STEP_WRITE_REGS) {
        const qint64 address = sure_place_in_run(run, pair.address_register);
        if (address >= 0 && address < data)
            return false;
    }
    return true;
}

bool CQvPointerRegisters::sets(const SQvCommStep &step, const SQvPointerRegister &pair, const SReach &reach)
{
    return step.kind == QV_STEP_WRITE_REGS && on_device(pair, reach.device)
           && sure_place_in_run(reached_run(step, step.address, step.count, reach.stride, reach.other_order),
                                pair.address_register)
                  >= 0;
}

qint64 CQvPointerRegisters::resend_start(const QList<SQvCommStep> &steps, quint32 failed, quint8 addr_stride,
                                         SQvDeviceReach device, std::optional<quint16> addr_endian,
                                         SQvPointerRegister *refused) const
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
            const bool other_order =
                addr_endian && CQvRegSyncTarget::other_address_order(*addr_endian, pair.addr_endian);
            const SReach reach{stride, device, other_order};
            if (!moves_unset(step, pair, reach))
                continue;
            qint64 setting = j - 1;
            while (setting >= 0 && !sets(steps.at(int(setting)), pair, reach))
                --setting;
            if (setting < 0) {
                if (refused != nullptr) {
                    *refused = pair;
                    // The register of the device the job reached.
                    if (pair.every_device)
                        refused->device = device.number;
                }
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

QList<bool> CQvPointerRegisters::data_register_runs(const SQvCommStep &step, SQvDeviceReach device,
                                                   std::optional<quint16> addr_endian) const
{
    QList<quint32> starts;
    if (step.kind == QV_STEP_READ_REGS || step.kind == QV_STEP_WRITE_REGS) {
        starts.append(step.address);
    } else if (step.kind == QV_STEP_READ_LIST) {
        const int entries = qMin(int(step.entry_count), step.entries.size());
        for (int e = 0; e < entries; ++e)
            starts.append(step.entries.at(e).addr);
    }
    QList<bool> runs;
    runs.reserve(starts.size());
    QMutexLocker locker(&m_lock);
    for (quint32 start : qAsConst(starts)) {
        bool on_data = false;
        for (const SQvPointerRegister &pair : qAsConst(m_pairs)) {
            if (!on_device(pair, device))
                continue;
            const bool other_order =
                addr_endian && CQvRegSyncTarget::other_address_order(*addr_endian, pair.addr_endian);
            if (place_in_run(reached_run(step, start, 1, 1, other_order), pair.data_register) == 0) {
                on_data = true;
                break;
            }
        }
        runs.append(on_data);
    }
    return runs;
}
