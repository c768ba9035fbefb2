#include "registers/register_writes.h"

#include "comm/job_owner.h"
#include "comm/reg_sync_target.h"
#include "comm/steps_sent.h"
#include "registers/chip_register.h"
#include "registers/page_values.h"

#include <atomic>
#include <climits>

namespace {

quint64 next_job_number()
{
    static std::atomic<quint64> number{0};
    return ++number;
}

void forget(quint64 job, const QVector<QPointer<CQvChipRegister>> &registers, const QVector<quint32> &times_sent)
{
    for (const QPointer<CQvChipRegister> &reg : registers) {
        if (!reg.isNull()) {
            reg->forget_sent_values(job, times_sent);
        }
    }
}

}  // namespace

CQvRegisterWrites::CQvRegisterWrites() : m_job(next_job_number()) { }

quint32 CQvRegisterWrites::waited(CQvChipRegister *reg) const
{
    const quint32 touched = m_waited.value(reg).touched;
    return m_turn != nullptr ? touched | reg->touched_in_turn(m_turn) : touched;
}

void CQvRegisterWrites::add(CQvChipRegister *reg, quint32 v, quint32 bits, EWord word, int step)
{
    if (reg == nullptr) {
        return;
    }
    const bool from_page = word != EWord::own;
    reg->for_each_at_address(
        [&](CQvChipRegister *at) {
            quint32 kept = at->get_page_changes() | waited(at);
            if (reg->shares_page_with(at)) {
                // Each object's own record of the edits made while the job
                // waited. A word built on the page leaves what the object's
                // page holds and the word does not carry (its value at the
                // address may have parted from reg's: a read of one width
                // does not reach the other).
                kept = waited(at);
                if (from_page) {
                    kept |= at->get_page_changes() & at->fit_value(at->get_value() ^ v);
                }
            }
            if (at->add_sent_value(m_job, v, bits, kept, from_page, step)) {
                m_registers.append(at);
            }
        },
        CQvChipRegister::EAt::write_answer);
}

void CQvRegisterWrites::add_blind(CQvChipRegister *reg)
{
    if (reg == nullptr) {
        return;
    }
    reg->for_each_at_address(
        [&](CQvChipRegister *at) {
            if (at->add_blind_write(m_job)) {
                m_registers.append(at);
            }
        },
        CQvChipRegister::EAt::write_answer);
}

void CQvRegisterWrites::add_read(CQvChipRegister *reg, CQvChipRegister::ERead kind, int step, const void *loop)
{
    if (reg == nullptr) {
        return;
    }
    reg->for_each_at_address(
        [&](CQvChipRegister *at) {
            if (at->add_pending_read(m_job, waited(at), kind, m_waited.value(at).histories_cleared, step, loop)) {
                m_registers.append(at);
            }
        },
        CQvChipRegister::EAt::read_answer);
}

void CQvRegisterWrites::add_steps(const QList<SQvCommStep> &steps, quint8 stride, const SReach &reach,
                                  CQvChipRegister::ERead reads, const CQvPageValues *page, int first_step,
                                  const void *loop)
{
    visit_steps(steps, stride, reach, [&](const SQvCommStep &step, int index, CQvChipRegister *reg, int k) {
        if (CQvRegSyncTarget::passes_through(step)) {
            // What a pass-through frame does to the register its answer
            // does not tell: a write of unknown content.
            add_blind(reg);
            return;
        }
        if (step.kind != QV_STEP_WRITE_REGS) {
            add_read(reg, reads, first_step + index, loop);
            return;
        }
        if (page != nullptr && !step.registers.isEmpty()) {
            add(reg, step.data.at(k), page->carried(reg), EWord::built, first_step + index);
        } else {
            add(reg, step.data.at(k), 0xFFFFFFFFu, EWord::own, first_step + index);
        }
    });
}

void CQvRegisterWrites::visit_steps(const QList<SQvCommStep> &steps, quint8 stride, const SReach &reach,
                                    const FVisit &visit)
{
    const FLookup &lookup = reach.lookup;
    for (int index = 0; index < steps.size(); ++index) {
        const SQvCommStep &step = steps.at(index);
        const bool write = step.kind == QV_STEP_WRITE_REGS;
        if (CQvRegSyncTarget::passes_through(step)) {
            // A pass-through access (a reduced script's frame) reaches the
            // count registers it names from address on.
            for (quint32 k = 0; lookup && k < (step.count & 0xFFFFu); ++k) {
                visit(step, index, lookup(step.address + k * stride), int(k));
            }
            continue;
        }
        if (!write && step.kind != QV_STEP_READ_REGS && step.kind != QV_STEP_READ_LIST) {
            continue;
        }
        // A write pairs its registers with its data words, a read with the
        // answer's words, one per register.
        const int words = write ? step.data.size() : INT_MAX;
        if (!step.registers.isEmpty()) {
            const int n = qMin(step.registers.size(), words);
            for (int k = 0; k < n; ++k) {
                visit(step, index, step.registers.at(k), k);
            }
            continue;
        }
        if (!lookup) {
            continue;
        }
        // The addresses the chip reaches, as the synchronisation takes
        // them; a list read's runs one after another, as the answer's words
        // come.
        const QList<qint64> addresses = CQvRegSyncTarget::word_addresses(
            step, stride, reach.other_order, reach.data_runs ? reach.data_runs(step) : QList<bool>());
        const int n = qMin(addresses.size(), words);
        for (int k = 0; k < n; ++k) {
            if (addresses.at(k) >= 0) {
                visit(step, index, lookup(quint32(addresses.at(k))), k);
            }
        }
    }
}

void CQvRegisterWrites::attach(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard) const
{
    if (job == nullptr || m_registers.isEmpty()) {
        return;
    }
    if (guard == nullptr) {
        // Nobody to hear of the job's end: nothing stays known as sent.
        forget(m_job, m_registers, {});
        return;
    }
    // Each answer names the writes and reads it settles.
    for (SQvCommStep &step : job->steps) {
        if (CQvRegSyncTarget::writes_registers(step.kind) || CQvRegSyncTarget::passes_through(step)) {
            step.register_record = m_job;
        }
    }
    // The queue copies the job record and frees its copies once the job was
    // refused or has ended; the last copy of this guard goes with them.
    struct SSent
    {
        quint64 job = 0;
        QVector<QPointer<CQvChipRegister>> registers;
        std::shared_ptr<CQvStepsSent> steps_sent;
    };
    if (job->steps_sent == nullptr) {
        job->steps_sent = std::make_shared<CQvStepsSent>();
    }
    auto sent = std::make_shared<SSent>();
    sent->job = m_job;
    sent->registers = m_registers;
    sent->steps_sent = job->steps_sent;
    job->owner_guard = std::shared_ptr<CQvJobOwner>(guard.get(), [guard, sent](CQvJobOwner *) {
        guard->post([sent]() { forget(sent->job, sent->registers, sent->steps_sent->times()); });
    });
}

quint64 CQvRegisterWrites::number_of(const SQvCommQueueParam &job)
{
    for (const SQvCommStep &step : job.steps) {
        if (step.register_record != 0) {
            return step.register_record;
        }
    }
    return 0;
}
