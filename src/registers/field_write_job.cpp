#include "registers/field_write_job.h"

#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

CQvFieldWriteJob::CQvFieldWriteJob(bool synchronise) : m_synchronise(synchronise) { }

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
        add_step(reg, field->put_into_register(i, reg->get_sent_value(), field->get_value()), field->register_bits(i));
    }
}

void CQvFieldWriteJob::add_step(CQvChipRegister *reg, quint32 value, quint32 bits)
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
    // The answer goes to this register, also where another one shares its
    // bus address.
    step.registers.append(reg);
    m_steps.append(step);
    m_writes.add(reg, value, bits);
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
    m_writes.attach(job, guard);
}
