// Field writes and register synchronisation of a chip launcher: the
// instant write of a field whose control changed, write jobs built from
// the register segments of a list of fields, and the application of the
// communication object's synchronisation records to the registers.

#include "launcher/chip_launch.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/global_function.h"
#include "core/quiet_log_scope.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/field_write_job.h"


void CQvChipLaunch::instant_writing_operation(CQvChipRegField *field, SQvControlSignal *value)
{
    write_field(field, value);
}

void CQvChipLaunch::write_field(CQvChipRegField *field, SQvControlSignal *value)
{
    if (!started || !comm || !comm->is_link_established() || !field || !field->is_instant_write() || !value
        || !global_function)
        return;
    // A control that reports while the registers take a finished step shows
    // what the chip answered: writing that back would send the chip its own
    // value, and after an edit whose write is still queued behind a read it
    // would overwrite the edit with the value read before it.
    if (auto_layout && auto_layout->is_synchronizing())
        return;
    QList<CQvChipRegister *> registers = field->get_registers();
    // A segment whose register the map does not describe has nothing to
    // write (the loader said so); a register that went away still counts.
    // Two runs of bits in one register write it once.
    for (int i = registers.size() - 1; i >= 0; --i) {
        if (field->is_register_missing(i) || (registers.at(i) && registers.indexOf(registers.at(i)) < i))
            registers.removeAt(i);
    }
    // A field that spans no register has nothing to write.
    if (registers.isEmpty())
        return;
    QList<SQvCommStep> steps;
    for (CQvChipRegister *reg : registers) {
        SQvCommStep step;
        if (reg && make_write_step(step, QV_STEP_WRITE_REGS, reg->get_bus_addr(), reg->get_value())) {
            // The register's own widths: modules differ.
            step.addr_bytes = reg->get_addr_bytes();
            step.data_bytes = reg->get_data_bytes();
            // The answer goes to this register, also where another one
            // shares its bus address.
            step.registers.append(reg);
            steps.append(step);
        }
    }
    if (steps.size() != registers.size()) {
        print_log(QStringLiteral("Communication failure, number of registers does not match."), EQvLogType::Error);
        return;
    }
    SQvCommQueueParam *job = make_job(steps, true);
    // The controls already show the values being written.
    job->mute_field_signals = true;
    if (!auto_layout) {
        emit m_start_comm(job, true);
        return;
    }
    // In its turn on its registers, with what the page holds now; outside
    // the field's bits and the engineer's other changes the chip has not
    // taken, what a write before it on the way, or a Reset that reads the
    // chip back, left there by the time it goes out (CQvPageValues). Only
    // the field's bits and those changes are what it means to change.
    const QPointer<CQvChipRegField> written(field);
    const auto field_bits = [written](const CQvChipRegister *reg) {
        quint32 bits = 0;
        const int count = written.isNull() ? 0 : qMin(written->register_count(), written->segment_count());
        for (int i = 0; i < count; ++i) {
            if (written->register_at(i) == reg)
                bits |= written->register_bits(i);
        }
        return bits;
    };
    auto_layout->send_in_turn(
        job, this, [this](SQvCommQueueParam *ready) { emit m_start_comm(ready, true); }, CQvChipRegister::ERead::plain,
        true, nullptr, nullptr, field_bits);
}

SQvCommQueueParam *CQvChipLaunch::make_job(const QList<SQvCommStep> &steps, bool synchronise)
{
    auto *job = new SQvCommQueueParam;
    job->parent = QV_PARENT_LAUNCHER;
    job->sync_regs = synchronise;
    job->owner = this;
    job->owner_guard = job_owner;
    job->adapter_params = adapter_params;
    job->steps = steps;
    return job;
}

bool CQvChipLaunch::make_write_step(SQvCommStep &step, quint32 kind, quint32 address, quint32 value)
{
    if (!auto_layout)
        return false;
    step.addr_bytes = auto_layout->get_addr_bytes();
    step.data_bytes = auto_layout->get_data_bytes();
    step.delay = 0;
    step.kind = kind;
    step.count = 1;
    step.address = address;
    if (kind == QV_STEP_WRITE_REGS)
        step.data.append(value);
    return true;
}

bool CQvChipLaunch::build_field_write_job(const QList<CQvChipRegField *> &fields, bool by_signal, bool synchronise,
                                          FQvCommHandler on_error, FQvCommHandler on_end)
{
    // Without a communication object nobody would take the job.
    if (fields.isEmpty() || !comm)
        return false;
    // Each step builds on what the chip holds of its register once the
    // steps before it in this job are written; the job goes out in its
    // turn on its registers, once what may change them answered
    // (CQvFieldWriteJob::send). With synchronisation a register's
    // committed value stays until the chip took the step (the
    // synchronisation commits it): a job that is refused or fails leaves
    // nothing recorded as written, and the next write of the register starts
    // from the bits the chip holds.
    CQvFieldWriteJob writes(synchronise);
    for (CQvChipRegField *field : fields)
        writes.add_field(field);
    if (writes.is_empty())
        return false;
    SQvCommQueueParam *job = make_job({}, synchronise);
    job->error_handler = on_error;
    job->end_handler = on_end;
    // Sent once the writes on its way to its registers have ended.
    CQvCommOperate *target = comm;
    writes.send(job, job_owner, this, [this, by_signal, target](SQvCommQueueParam *ready) {
        if (by_signal)
            emit m_start_comm(ready, true);
        else
            QMetaObject::invokeMethod(
                target, [target, ready]() { target->start_comm(ready, true); }, Qt::QueuedConnection);
    });
    return true;
}

void CQvChipLaunch::synchronize_regs_status()
{
    SQvRegSyncRecord record;
    if (!comm || !comm->take_sync_record(&record))
        return;
    // The register layout owns the registers and writes a step into them
    // the same way for every job; without a layout there are none. What a
    // quiet job's answers change is not logged.
    const CQvQuietLogScope quiet(global_function, record.quiet);
    if (auto_layout) {
        hold_window_paint();
        auto_layout->synchronize_registers(record, reg_addr_step);
    }
    regs_synchronized_handler(&record.step, &record.answer);
}

void CQvChipLaunch::hold_window_paint()
{
    // A long job brings its records in a burst. The window repaints once
    // for all of them, when the records already waiting are applied,
    // instead of after every record: the register bar alone shows a value
    // box for every register of its module.
    if (m_paint_held || !isVisible() || !updatesEnabled())
        return;
    m_paint_held = true;
    setUpdatesEnabled(false);
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_paint_held = false;
            setUpdatesEnabled(true);
        },
        Qt::QueuedConnection);
}

void CQvChipLaunch::register_bar_on_finished(bool ok)
{
    register_bar_ok = ok;
    register_bar_handler();
}
