#include "registers/field_write_job.h"

#include "comm/job_owner.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

#include <atomic>

namespace {

quint64 next_job_number()
{
    static std::atomic<quint64> number{0};
    return ++number;
}

}  // namespace

CQvFieldWriteJob::CQvFieldWriteJob(bool synchronise) : m_synchronise(synchronise), m_number(next_job_number()) { }

void CQvFieldWriteJob::add_field(CQvChipRegField *field)
{
    // A field without segments says nowhere where its bits go.
    if (field == nullptr || field->segment_count() == 0) {
        return;
    }
    const int count = field->register_count() == 1 ? 1 : qMin(field->register_count(), field->segment_count());
    for (int i = 0; i < count; ++i) {
        CQvChipRegister *reg = field->register_at(i);
        if (reg == nullptr) {
            continue;
        }
        add_step(reg, field->put_into_register(i, reg->get_sent_value(), field->get_value()));
    }
}

void CQvFieldWriteJob::add_step(CQvChipRegister *reg, quint32 value)
{
    SQvCommStep step;
    step.kind = QV_STEP_WRITE_REGS;
    // The register's own widths: a register wider than a byte, or of a
    // module with longer addresses, goes out whole.
    step.addr_bytes = reg->get_addr_bytes();
    step.data_bytes = reg->get_data_bytes();
    step.delay = 0;
    step.count = 1;
    step.address = reg->get_bus_addr();
    step.data.append(value);
    m_steps.append(step);
    reg->add_sent_value(m_number, value);
    if (!m_registers.contains(reg)) {
        m_registers.append(reg);
    }
    if (!m_synchronise) {
        reg->set_last_value(value);
    }
}

void CQvFieldWriteJob::attach(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard) const
{
    if (job == nullptr) {
        return;
    }
    job->steps = m_steps;
    if (m_registers.isEmpty()) {
        return;
    }
    if (guard == nullptr) {
        // Nobody to hear of the job's end: nothing stays known as sent.
        for (const QPointer<CQvChipRegister> &reg : m_registers) {
            if (!reg.isNull()) {
                reg->forget_sent_values(m_number);
            }
        }
        return;
    }
    // The queue copies the job record and frees its copies once the job was
    // refused or has ended; the last copy of this guard goes with them. It
    // stands for the owner's own guard in every other respect.
    struct SSent
    {
        quint64 number = 0;
        QList<QPointer<CQvChipRegister>> registers;
    };
    auto sent = std::make_shared<SSent>();
    sent->number = m_number;
    sent->registers = m_registers;
    job->owner_guard = std::shared_ptr<CQvJobOwner>(guard.get(), [guard, sent](CQvJobOwner *) {
        guard->post([sent]() {
            for (const QPointer<CQvChipRegister> &reg : qAsConst(sent->registers)) {
                if (!reg.isNull()) {
                    reg->forget_sent_values(sent->number);
                }
            }
        });
    });
}
