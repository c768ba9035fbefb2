#include "registers/field_write_job.h"

#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

#include <QHash>
#include <QPair>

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
        if (reg != nullptr) {
            m_parts.append({field, i, reg, field->get_value()});
        }
    }
}

QList<CQvChipRegister *> CQvFieldWriteJob::registers() const
{
    QList<CQvChipRegister *> list;
    for (const SPart &part : m_parts) {
        if (!list.contains(part.reg.data())) {
            list.append(part.reg.data());
        }
    }
    return list;
}

void CQvFieldWriteJob::build(SQvCommQueueParam *job, CQvRegisterWrites &writes)
{
    if (job == nullptr) {
        return;
    }
    m_steps.clear();
    // Built on what a register holds where the page knows it: a job with a
    // field on a register it does not know fails whole, and sends nothing.
    // Each field's part is built on the parts before it on the same
    // register: the bits the earlier parts set are known to it.
    QHash<const CQvChipRegister *, quint32> set_before;
    for (const SPart &part : qAsConst(m_parts)) {
        if (part.reg.isNull() || part.field.isNull()) {
            continue;
        }
        quint32 &known = set_before[part.reg.data()];
        known |= part.field->register_bits(part.segment);
        if (part.reg->refuses_built_write(QStringLiteral("field \"%1\"").arg(part.field->get_name()), false, known)) {
            job->steps.clear();
            writes.refuse();
            return;
        }
    }
    // One write per register, carrying every part the job sets on it: each
    // write of a register is one access of the chip's (a data register
    // takes one word per write and moves its pointer on), so a register
    // written once per field would first take a half-built word.
    QList<CQvChipRegister *> order;
    QHash<CQvChipRegister *, QPair<quint32, quint32>> words;  // value, bits
    for (const SPart &part : qAsConst(m_parts)) {
        CQvChipRegister *reg = part.reg.data();
        if (reg == nullptr || part.field.isNull()) {
            continue;
        }
        if (!words.contains(reg)) {
            order.append(reg);
            words.insert(reg, {reg->get_sent_value(), 0});
        }
        QPair<quint32, quint32> &word = words[reg];
        word.first = part.field->put_into_register(part.segment, word.first, part.value);
        word.second |= part.field->register_bits(part.segment);
    }
    for (CQvChipRegister *reg : qAsConst(order)) {
        const QPair<quint32, quint32> &word = words.value(reg);
        add_step(reg, word.first, word.second, writes);
    }
    job->steps = m_steps;
}

void CQvFieldWriteJob::add_step(CQvChipRegister *reg, quint32 value, quint32 bits, CQvRegisterWrites &writes)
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
    writes.add(reg, value, bits, CQvRegisterWrites::EWord::built, m_steps.size());
    m_steps.append(step);
    if (!m_synchronise) {
        reg->set_last_value(value);
    }
}

void CQvFieldWriteJob::send(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, QObject *context,
                            const FPost &post)
{
    CQvOrderedJob order;
    for (const SPart &part : qAsConst(m_parts)) {
        order.add_built(part.reg.data());
    }
    // The job builds on what the registers hold when it goes out.
    CQvFieldWriteJob parts = *this;
    order.send(
        job, guard, context,
        [parts](SQvCommQueueParam *ready, CQvRegisterWrites &writes) mutable { parts.build(ready, writes); }, post);
}
