// The sensor launcher: connect and reset sequences, control commands and
// work modes, linked field controls.

#include "sensor/sensor_base_launch.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/formula.h"
#include "core/global_function.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/dialog.h"
#include "registers/ordered_job.h"
#include "registers/register_bar.h"
#include "registers/register_writes.h"
#include "registers/register_writes.h"
#include "sensor/linked_number_text.h"
#include "widgets/combo_box.h"
#include "widgets/dialog_seam.h"
#include "widgets/label.h"
#include "widgets/switch_button.h"

#include <QComboBox>
#include <QPushButton>

namespace {

using FQvLaunchHandler = bool (CQvSensorBaseLaunch::*)(void *, SQvCommRxParam *);

// A handler of the launcher as the callback of a Connect, Reset or command
// job. The jobs name the launcher's guard, so the queue calls it on the
// launcher's thread with a copy of the answer, and not once the launcher is
// closing; it reaches the handler only while the job's end stands
// (CQvSensorBaseLaunch::SLifecycle::action).
template <FQvLaunchHandler handler, bool command = false>
bool standing_handler(void *owner, SQvCommRxParam *answer)
{
    auto *launch = static_cast<CQvSensorBaseLaunch *>(owner);
    return launch != nullptr && launch->ended_job_stands(command) && (launch->*handler)(launch, answer);
}

// The end of a good Reset: the chip holds its defaults now whether or not
// the end stands, and the page shows them while that chip is the one
// linked, as the synchronisation of the job's steps shows what they wrote;
// the rest only while it stands.
bool reset_end(void *owner, SQvCommRxParam *answer)
{
    auto *launch = static_cast<CQvSensorBaseLaunch *>(owner);
    if (launch == nullptr)
        return false;
    if (launch->ended_job_stands(false))
        return launch->sensor_base_reset_end_handler(launch, answer);
    // The chip holds its defaults now: the page shows them while that chip
    // is still the one linked.
    launch->reset_ended(launch->ended_job_on_current_link());
    return false;
}

// The end of a failed command: the chip keeps the mode it held, and the
// mode box shows it again whether or not the end stands; the rest only
// while it stands.
bool mode_error(void *owner, SQvCommRxParam *answer)
{
    auto *launch = static_cast<CQvSensorBaseLaunch *>(owner);
    if (launch == nullptr)
        return false;
    if (launch->ended_job_stands(true))
        return launch->sensor_base_mode_error_handler(launch, answer);
    launch->show_current_mode();
    return false;
}

// The end of a good command: the chip holds the mode whether or not the
// end stands, and it is recorded while that chip is the one linked; the
// rest only while it stands.
bool mode_end(void *owner, SQvCommRxParam *answer)
{
    auto *launch = static_cast<CQvSensorBaseLaunch *>(owner);
    if (launch == nullptr)
        return false;
    // The oldest name waiting is this job's (ended_job_stands takes it off).
    const QString command = launch->pending_commands.value(0);
    if (launch->ended_job_stands(true))
        return launch->sensor_base_mode_end_handler(launch, answer);
    if (!command.isEmpty() && launch->ended_job_on_current_link())
        launch->take_mode(command);
    return false;
}

// The engineer's action a job is started in, as the job carries it.
void *action_of(quintptr action)
{
    return reinterpret_cast<void *>(action);
}

// The combo box behind a field handler's sender: the field whose control
// reported, or the control itself.
CQvComboBox *sender_combo(QObject *sender)
{
    if (auto *field = qobject_cast<CQvChipRegField *>(sender))
        return qobject_cast<CQvComboBox *>(field->get_control());
    return qobject_cast<CQvComboBox *>(sender);
}

// Rebuilds the entries of a linked combo box. While the chip's values are
// shown the box goes on showing the value it held (the chip's), under its
// new name, and reports it once, as a rebuild does.
template <typename F>
void rebuild_entries(CQvComboBox *target, bool keep_value, F rebuild)
{
    if (!keep_value) {
        rebuild();
        return;
    }
    const quint32 held = target->value();
    const bool reporting = target->is_signal_enabled();
    target->set_signal_enabled(false);
    rebuild();
    target->set_value(held);
    target->set_signal_enabled(reporting);
    target->emit_value();
}

}  // namespace

// --- sequences

QList<QDomElement> CQvSensorBaseLaunch::get_sequence_elements(CQvXmlOperate *file, const QString &tag)
{
    return CQvSensorSequence::get_sequence_elements(file, tag);
}

QList<SQvCommStep> CQvSensorBaseLaunch::sequence_steps(const QString &tag, bool *refused)
{
    CQvSensorSequence::SContext context;
    context.keywords = comm_keywords;
    context.rx_handlers = rx_handlers;
    context.addr_bytes = reg_addr_bytes;
    context.data_bytes = reg_data_bytes;
    context.addr_step = reg_addr_step;
    context.comm_type = comm != nullptr ? comm->get_comm_type() : -1;
    QString error;
    const QList<SQvCommStep> steps =
        CQvSensorSequence::build_steps(get_sequence_elements(sensor_config, tag), context, &error);
    // A value the chip would get cut short is not sent at all.
    if (!error.isEmpty())
        log_line(QStringLiteral("Refused the \"%1\" sequence: %2.").arg(tag, error), EQvLogType::Error);
    if (refused != nullptr)
        *refused = !error.isEmpty();
    return steps;
}

void CQvSensorBaseLaunch::hand_job_to_queue(SQvCommQueueParam *job, const std::function<void(bool, quint64)> &then,
                                            CQvChipRegister::ERead reads)
{
    if (comm == nullptr) {
        delete job;
        if (then)
            then(false, 0);
        return;
    }
    job->owner = this;
    job->owner_guard = job_owner;
    // The queue's state decides at once, in this thread.
    const auto hand = [this, then](SQvCommQueueParam *ready) {
        const quint64 number = CQvRegisterWrites::number_of(*ready);
        const bool taken = comm->start_comm(ready, true);
        if (then)
            then(taken, number);
    };
    // Its register writes and reads are on their way until the job is
    // gone.
    if (auto_layout != nullptr)
        auto_layout->send_in_turn(job, this, hand, reads);
    else
        hand(job);
}

bool CQvSensorBaseLaunch::ended_job_stands(bool command)
{
    const SQvJobEnd *end = CQvCommOperate::ended_job();
    // A handler called by other code than the queue's end of the job.
    if (end == nullptr)
        return true;
    if (reinterpret_cast<quintptr>(end->user) == lifecycle.action && ended_job_on_current_link())
        return true;
    // Jobs end in the order they were handed over: the oldest name waiting
    // is this job's.
    if (command && !pending_commands.isEmpty())
        pending_commands.removeFirst();
    return false;
}

void CQvSensorBaseLaunch::connect_handler(bool connect)
{
    // Every Connect and Disconnect: the ends of those before no longer
    // stand.
    ++lifecycle.action;
    if (!connect) {
        if (comm != nullptr)
            comm->set_chip_connected(false);
        return;
    }
    if (comm == nullptr)
        return;
    bool refused = sensor_config == nullptr;
    if (refused)
        log_line(QStringLiteral("Failed to connect: no register configuration file is loaded."), EQvLogType::Error);
    const QList<SQvCommStep> steps = refused ? QList<SQvCommStep>() : sequence_steps(QStringLiteral("Connect"), &refused);
    SQvCommQueueParam *job = nullptr;
    if (!refused) {
        job = new SQvCommQueueParam;
        job->run_without_chip = true;
        // What the sequence writes (and reads) reaches the registers.
        job->sync_regs = true;
        job->parent = QV_PARENT_LAUNCHER;
        job->by_signal = 0;
        job->owner = this;
        job->user = action_of(lifecycle.action);
        job->adapter_params = adapter_params;
        job->error_handler = &standing_handler<&CQvSensorBaseLaunch::sensor_base_connect_error_handler>;
        job->end_handler = &standing_handler<&CQvSensorBaseLaunch::sensor_base_connect_end_handler>;
        job->steps = steps;
    }
    const auto refused_connect = [this]() {
        if (switch_connect != nullptr)
            switch_connect->set_on(false);
        if (lbl_mode_status != nullptr)
            lbl_mode_status->clear();
    };
    if (job == nullptr) {
        refused_connect();
        return;
    }
    hand_job_to_queue(job, [refused_connect](bool taken, quint64) {
        if (!taken)
            refused_connect();
    });
}

void CQvSensorBaseLaunch::reset_handler()
{
    if (!started)
        return;
    QList<SQvCommStep> reads;
    CQvRegisterBar *bar = auto_layout != nullptr ? auto_layout->get_register_bar() : nullptr;
    if (bar != nullptr)
        reads = bar->build_read_steps(auto_layout->get_registers());
    if (comm == nullptr)
        return;
    if (sensor_config == nullptr) {
        log_line(QStringLiteral("Failed to reset: no register configuration file is loaded."), EQvLogType::Error);
        return;
    }
    bool refused = false;
    const QList<SQvCommStep> steps = sequence_steps(QStringLiteral("Reset"), &refused);
    if (refused)
        return;
    auto *job = new SQvCommQueueParam;
    job->sync_regs = true;
    job->parent = QV_PARENT_LAUNCHER;
    job->by_signal = 0;
    job->owner = this;
    job->user = action_of(lifecycle.action);
    job->adapter_params = adapter_params;
    job->owner_guard = job_owner;
    job->error_handler = &standing_handler<&CQvSensorBaseLaunch::sensor_base_reset_error_handler>;
    job->end_handler = &reset_end;
    job->steps = steps;
    if (!reset_to_defaults)
        job->steps += reads;
    if (auto_layout == nullptr) {
        record_reset(job, 0);
        emit m_start_comm(job, true);
        return;
    }
    // In its turn on every register it writes, reads back or resets. What
    // the sequence writes, what the read-back reads and, with
    // reset_to_defaults, the defaults the chip holds once the job ended well
    // may change the registers until the chip answered: a write built on a
    // register waits for that, and builds on what the chip holds then. The
    // registers take the defaults at a good end (restore_default_regs),
    // keeping what the engineer changed since the Reset was asked for.
    const quint8 stride = quint8(reg_addr_step);
    const CQvRegisterWrites::SReach reach = auto_layout->register_reach(job->adapter_params);
    QList<QPointer<CQvChipRegister>> defaults;
    CQvOrderedJob order;
    order.add_steps(job->steps, stride, reach, false);
    if (reset_to_defaults && bar != nullptr) {
        for (CQvChipRegister *reg : bar->get_all_regs()) {
            order.add_turn(reg);
            defaults << reg;
        }
    }
    const int sequence = steps.size();
    auto defaults_job = std::make_shared<quint64>(0);
    order.send(
        job, job_owner, this,
        [stride, reach, sequence, defaults, defaults_job](SQvCommQueueParam *ready, CQvRegisterWrites &writes) {
            writes.add_steps(ready->steps.mid(0, sequence), stride, reach);
            writes.add_steps(ready->steps.mid(sequence), stride, reach, CQvChipRegister::ERead::after_change, nullptr,
                             sequence);
            for (const QPointer<CQvChipRegister> &reg : defaults) {
                if (!reg.isNull())
                    writes.add(reg.data(), reg->get_default(), 0xFFFFFFFFu, CQvRegisterWrites::EWord::own, -1);
            }
            if (!defaults.isEmpty() && !writes.is_empty())
                *defaults_job = writes.job();
        },
        [this, defaults_job](SQvCommQueueParam *ready) {
            record_reset(ready, *defaults_job);
            emit m_start_comm(ready, true);
        });
}

void CQvSensorBaseLaunch::record_reset(SQvCommQueueParam *job, quint64 defaults)
{
    const std::shared_ptr<CQvJobOwner> guard = job->owner_guard;
    if (guard == nullptr)
        return;
    const quint64 id = ++lifecycle.reset_count;
    lifecycle.resets.append({id, defaults});
    // Gone once the queue freed the job (ended, or refused), after its
    // handlers.
    job->owner_guard = std::shared_ptr<CQvJobOwner>(guard.get(), [this, guard, id](CQvJobOwner *) {
        guard->post([this, id]() {
            for (int i = 0; i < lifecycle.resets.size(); ++i) {
                if (lifecycle.resets.at(i).id == id) {
                    lifecycle.resets.removeAt(i);
                    break;
                }
            }
        });
    });
}

void CQvSensorBaseLaunch::reset_ended(bool show)
{
    // Inside the end of a Reset job: the oldest on its way is the one that
    // ended, and what it recorded decides.
    if (CQvCommOperate::ended_job() != nullptr && !lifecycle.resets.isEmpty()) {
        const SLifecycle::SReset reset = lifecycle.resets.takeFirst();
        if (show && reset.defaults != 0)
            restore_default_regs(reset.defaults);
        return;
    }
    if (show && reset_to_defaults)
        restore_default_regs();
}

bool CQvSensorBaseLaunch::sensor_base_connect_error_handler(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr)
        return false;
    log_line(chip_dialog && chip_dialog->isVisible()
                 ? QStringLiteral("Failed to connect: UI layout is not initialized.")
                 : QStringLiteral("Failed to connect: chip verification failed."),
             EQvLogType::Error);
    if (switch_connect != nullptr)
        switch_connect->set_on(false);
    if (lbl_mode_status != nullptr)
        lbl_mode_status->clear();
    return operation_done(&CQvSensorBaseLaunch::connect_error_operation, owner, answer,
                          QStringLiteral("connect error"));
}

bool CQvSensorBaseLaunch::sensor_base_connect_end_handler(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr)
        return false;
    // The board went since (an unplug came after the Connect): there is no
    // connection to report, count or load pages for.
    if (comm == nullptr || !comm->is_link_established())
        return false;
    // Connected on the link the Connect ran on, unless that link has gone
    // by now (decided against the queue's own record of the change).
    const SQvJobEnd *end = CQvCommOperate::ended_job();
    if (end == nullptr)
        comm->set_chip_connected(true);
    else if (!comm->set_chip_connected(true, end->link_generation))
        return false;
    log_line(QStringLiteral("Connected successfully."), EQvLogType::Info);
    // The switch shows the Connect that stands, also where news of a device
    // gone and back before it came later.
    if (switch_connect != nullptr)
        switch_connect->set_on(true);
    // The first good Connect loads the chosen chip's pages, unless a
    // loading ran or runs already (at the choice, say). Without a chip
    // chosen there are none: the choice loads them.
    if (lifecycle.loading == ELoadingPhase::not_started && lifecycle.chip_chosen)
        load_connected_chip();
    if (current_page != nullptr && current_page == data_graph_page.data() && data_graph_page->is_refreshing())
        refresh_regs();
    else if (current_page != nullptr && current_page == custom_graph_page.data()
             && custom_graph_page->is_graph_refreshing())
        custom_graph_page->refresh_regs();
    return operation_done(&CQvSensorBaseLaunch::connect_end_operation, owner, answer, QStringLiteral("connect end"));
}

bool CQvSensorBaseLaunch::operation_done(FOperation operation, void *owner, SQvCommRxParam *answer, const QString &what)
{
    QString error;
    if ((this->*operation)(owner, answer, error))
        return true;
    log_line(QStringLiteral("Failed to execute operation of %1: %2.").arg(what, error), EQvLogType::Error);
    return false;
}

void CQvSensorBaseLaunch::load_connected_chip()
{
    bool found = false;
    for (const SQvSensorChipRecord &record : qAsConst(chip_records)) {
        if (record.chip_id == selected_chip_id) {
            found = true;
            run_loading_process(record);
            break;
        }
    }
    if (!found)
        load_modules();
    update_comm_limit();
}

bool CQvSensorBaseLaunch::sensor_base_reset_error_handler(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr)
        return false;
    log_line(QStringLiteral("Failed to reset."), EQvLogType::Error);
    return operation_done(&CQvSensorBaseLaunch::reset_error_operation, owner, answer, QStringLiteral("reset error"));
}

bool CQvSensorBaseLaunch::sensor_base_reset_end_handler(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr)
        return false;
    reset_ended();
    log_line(QStringLiteral("Reseted successfully."), EQvLogType::Info);
    return operation_done(&CQvSensorBaseLaunch::reset_end_operation, owner, answer, QStringLiteral("reset end"));
}

void CQvSensorBaseLaunch::restore_default_regs(quint64 reset)
{
    if ((reset == 0 && !reset_to_defaults) || auto_layout == nullptr)
        return;
    CQvRegisterBar *bar = auto_layout->get_register_bar();
    if (bar == nullptr)
        return;
    const QList<CQvChipRegister *> regs = bar->get_all_regs();
    // The chip holds its defaults now: so does the page, except where the
    // engineer changed it since the Reset was sent (shown as changed).
    ++chip_values_shown;
    for (CQvChipRegister *reg : regs) {
        if (reg != nullptr)
            reg->take_written_value(reg->get_default(), reset);
    }
    --chip_values_shown;
}

void CQvSensorBaseLaunch::show_register_values(const QList<CQvChipRegister *> &registers)
{
    ++chip_values_shown;
    for (CQvChipRegister *reg : CQvSensorGraphGroups::unique_registers(registers))
        reg->show_values();
    --chip_values_shown;
}

void CQvSensorBaseLaunch::write_field(CQvChipRegField *field, SQvControlSignal *value)
{
    if (chip_values_shown > 0)
        return;
    CQvChipLaunch::write_field(field, value);
}

bool CQvSensorBaseLaunch::run_loading_process(const SQvSensorChipRecord &record)
{
    // One loading per chip, as load_modules.
    if (lifecycle.loading != ELoadingPhase::not_started)
        return lifecycle.loading == ELoadingPhase::running || lifecycle.loading_ok;
    lifecycle.loading = ELoadingPhase::running;
    show_loading_dialog(true);
    loading_steps.clear();
    QString error;
    bool ok = create_loading_process(record.chip_id, record.chip_text);
    if (!ok) {
        error = QStringLiteral("Create abnormal loading process error.");
    } else {
        double sum = 0;
        for (const SLoadingStep &step : qAsConst(loading_steps))
            sum += step.weight;
        quint8 total = 0;
        const QList<SLoadingStep> steps = loading_steps;
        for (const SLoadingStep &step : steps) {
            const quint8 share = sum > 0 ? quint8(saturate_to_int(saturate_to_int64(step.weight * 100.0 / sum))) : 0;
            loading_percents.append(share);
            total = quint8(total + share);
            if (step.handler == nullptr || !(this->*step.handler)(error)) {
                ok = false;
                break;
            }
            emit sig_loading_progress(total);
        }
    }
    lifecycle.loading_ok = ok;
    lifecycle.loading = ELoadingPhase::ended;
    show_loading_dialog(false);
    finish_loading(ok, error);
    const QString problem =
        comm != nullptr ? CQvSensorSequence::link_problem(record.initial_steps, comm->get_comm_type()) : QString();
    if (ok && !problem.isEmpty()) {
        // A step the link cannot carry would fail them half-way: none is
        // sent.
        log_line(QStringLiteral("Refused the initial steps of \"%1\": %2.").arg(chip_name, problem),
                 EQvLogType::Error);
    } else if (ok && !record.initial_steps.isEmpty() && comm != nullptr) {
        auto *job = new SQvCommQueueParam;
        job->sync_regs = true;
        job->parent = QV_PARENT_LAUNCHER;
        job->owner = this;
        job->owner_guard = job_owner;
        job->adapter_params = adapter_params;
        job->steps = record.initial_steps;
        const auto post = [this](SQvCommQueueParam *ready) { emit m_start_comm(ready, true); };
        if (auto_layout != nullptr)
            auto_layout->send_in_turn(job, this, post);
        else
            post(job);
    }
    return ok;
}

// --- control commands and work modes

void CQvSensorBaseLaunch::run_control_command(const QString &text, bool from_button)
{
    const SQvSensorControlCommand *command = nullptr;
    for (const SQvSensorControlCommand &record : qAsConst(control_commands)) {
        if (record.name.toLower() == text.toLower()) {
            command = &record;
            break;
        }
    }
    if (command == nullptr || global_function == nullptr || comm == nullptr)
        return;
    const QString head = from_button ? QStringLiteral("Clicked the \"%1\" button").arg(command->name)
                                     : QStringLiteral("Switch to \"%1\" mode").arg(command->name);
    log_line(command->description.isEmpty() ? head + QStringLiteral(".")
                                            : head + QStringLiteral(": %1.").arg(command->description),
             EQvLogType::Info);
    // A step the link cannot carry would fail the command half-way: none
    // is sent.
    const QString problem = CQvSensorSequence::link_problem(command->steps, comm->get_comm_type());
    if (!problem.isEmpty()) {
        log_line(QStringLiteral("Refused the \"%1\" command: %2.").arg(command->name, problem), EQvLogType::Error);
        if (!from_button)
            set_work_mode_combo(current_mode);
        return;
    }
    auto *job = new SQvCommQueueParam;
    // What the command writes (and reads) reaches the registers.
    job->sync_regs = true;
    job->parent = QV_PARENT_LAUNCHER;
    job->by_signal = 0;
    job->owner = this;
    job->user = action_of(lifecycle.action);
    job->adapter_params = adapter_params;
    job->steps = command->steps;
    job->error_handler = &mode_error;
    job->end_handler = &mode_end;
    const QString name = command->name;
    hand_job_to_queue(job, [this, name, from_button](bool taken, quint64) {
        // Only a job the queue took has an end to wait for; they end in the
        // order they were handed over.
        if (taken) {
            pending_commands.append(name);
        } else if (!from_button) {
            // The chip stays in the mode it was in: so does the combo box,
            // as after a failed job (restoring it runs no command).
            set_work_mode_combo(current_mode);
        }
    });
}

void CQvSensorBaseLaunch::control_button_on_clicked(QVariant)
{
    if (!started || !control_command_check())
        return;
    auto *button = qobject_cast<QPushButton *>(sender());
    if (button == nullptr)
        return;
    run_control_command(button->text(), true);
}

void CQvSensorBaseLaunch::work_mode_on_changed(QVariant)
{
    if (!started || !control_command_check())
        return;
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (combo == nullptr)
        return;
    run_control_command(combo->currentText(), false);
}

bool CQvSensorBaseLaunch::sensor_base_mode_end_handler(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr || pending_commands.isEmpty())
        return false;
    const QString name = pending_commands.takeFirst();
    log_line(QStringLiteral("Switched to \"%1\" mode successfully.").arg(name), EQvLogType::Info);
    QString error;
    if (!mode_end_operation(owner, answer, name, error)) {
        log_line(QStringLiteral("Failed to execute \"%1\" mode end operation:%2.").arg(name, error), EQvLogType::Error);
        return false;
    }
    return true;
}

bool CQvSensorBaseLaunch::sensor_base_mode_error_handler(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr || pending_commands.isEmpty())
        return false;
    const QString name = pending_commands.takeFirst();
    log_line(QStringLiteral("Failed to switch to \"%1\" mode.").arg(name), EQvLogType::Error);
    QString error;
    if (!mode_error_operation(owner, answer, name, error)) {
        log_line(QStringLiteral("Failed to execute \"%1\" mode error operation:%2.").arg(name, error),
                 EQvLogType::Error);
        return false;
    }
    return true;
}

void CQvSensorBaseLaunch::slot_wire_enter_in_wireless_mode()
{
    if (refresh_running) {
        CQvDialogSeam::warning(this, QStringLiteral("warning"),
                               QStringLiteral("Please stop refresh of graph to switch to wire ADB"));
        return;
    }
    CQvChipLaunch::slot_wire_enter_in_wireless_mode();
}

// --- linked field controls

void CQvSensorBaseLaunch::linked_control_on_changed(SQvControlSignal *value)
{
    CQvComboBox *combo = sender_combo(sender());
    if (combo == nullptr || value == nullptr)
        return;
    const quint32 raw = value->value;
    for (auto it = linkage_source_fields.constBegin(); it != linkage_source_fields.constEnd(); ++it) {
        if (it.value() == nullptr || it.value()->get_control() != combo)
            continue;
        for (const SQvSensorLinkage &linkage : qAsConst(mode_fields)) {
            if (linkage.source_field != it.key())
                continue;
            // A table that leads back to a field being applied ends there.
            if (linkage_in_progress.contains(linkage.source_field))
                break;
            linkage_in_progress.insert(linkage.source_field);
            const QList<SQvSensorLinkEntry> entries = linkage.entries;
            for (const SQvSensorLinkEntry &entry : entries)
                apply_linkage_entry(raw, entry);
            linkage_in_progress.remove(linkage.source_field);
            break;
        }
    }
}

bool CQvSensorBaseLaunch::apply_linkage_entry(quint32 value, const SQvSensorLinkEntry &entry)
{
    if (auto_layout == nullptr)
        return true;
    const QMap<QString, CQvChipRegField *> found = auto_layout->get_flds_by_name({entry.target_field});
    CQvChipRegField *field = found.value(entry.target_field, nullptr);
    if (field == nullptr || entry.control_type != QLatin1String("combo"))
        return true;
    if (auto *combo = qobject_cast<CQvComboBox *>(field->get_control()))
        apply_linked_combo(value, entry, combo);
    return true;
}

bool CQvSensorBaseLaunch::showing_chip_values() const
{
    return chip_values_shown > 0 || (auto_layout != nullptr && auto_layout->is_synchronizing());
}

bool CQvSensorBaseLaunch::apply_linked_combo(quint32 value, const SQvSensorLinkEntry &entry, CQvComboBox *target)
{
    if (target == nullptr)
        return true;
    // A read shows what the chip holds: a value read is no choice of the
    // engineer, and choosing an entry for it would show (and later write)
    // a value the chip does not hold.
    const bool chip_values = showing_chip_values();
    for (const SQvSensorLinkOption *option : entry.options) {
        if (option == nullptr || !linked_range_holds(option->range, value))
            continue;
        switch (entry.kind) {
        case QV_LINK_REBUILD:
            rebuild_entries(target, chip_values, [&]() {
                if (!option->formula.isEmpty()) {
                    QString formula = option->formula;
                    formula.replace(QLatin1String("DRIVE"), QString::number(value));
                    const SQvLinkedRange range = linked_range(option->formula_range);
                    target->update_formula(formula, quint16(range.low), quint16(range.high));
                } else {
                    QvEntryList items;
                    for (int i = 0; i < option->items.size(); ++i)
                        items.append({quint32(i), option->items.at(i)});
                    target->set_items(items);
                }
            });
            break;
        case QV_LINK_SELECT:
            // The index counts entries of the whole list: a long list shows
            // only a window of it.
            if (!chip_values)
                target->select_entry(linked_number_index(option->index, value));
            break;
        case QV_LINK_ENABLE: target->setEnabled(option->enable); break;
        default: break;
        }
    }
    return true;
}

void CQvSensorBaseLaunch::capacitance_on_changed(SQvControlSignal *)
{
    CQvComboBox *combo = sender_combo(sender());
    if (combo == nullptr || auto_layout == nullptr)
        return;
    const int channel = combo->name().split(QStringLiteral("_CH")).last().toInt();
    const QString first = QStringLiteral("%1_CH%2").arg(channel_status.first_prefix).arg(channel);
    const QString second = QStringLiteral("%1_CH%2").arg(channel_status.second_prefix).arg(channel);
    const QMap<QString, CQvChipRegField *> fields = auto_layout->get_flds_by_name({first, second});
    const auto text_of = [&fields](const QString &name) {
        CQvChipRegField *field = fields.value(name, nullptr);
        auto *box = field != nullptr ? qobject_cast<QComboBox *>(field->get_control()) : nullptr;
        return box != nullptr ? box->currentText().toDouble() : 0.0;
    };
    const double sum = text_of(first) + text_of(second);
    if (channel < 0 || channel >= channel_status_labels.size() || !channel_status_labels.at(channel))
        return;
    channel_status_labels.at(channel)->setText(QStringLiteral("Capacitance: %1pF").arg(sum));
}

void CQvSensorBaseLaunch::channel_mode_on_changed(SQvControlSignal *value)
{
    CQvComboBox *combo = sender_combo(sender());
    if (combo == nullptr || value == nullptr || auto_layout == nullptr)
        return;
    const QString suffix = combo->name().split(QLatin1Char('_')).last();
    QStringList names;
    for (const SQvSensorChannelOption &option : qAsConst(channel_modes.options))
        names << QStringLiteral("%1_%2").arg(option.field_prefix, suffix);
    const QMap<QString, CQvChipRegField *> fields = auto_layout->get_flds_by_name(names);
    // A read shows what the chip holds: the lists follow the mode read, the
    // values stay the chip's.
    const bool chip_values = showing_chip_values();
    for (CQvChipRegField *field : fields) {
        auto *target = field != nullptr ? qobject_cast<CQvComboBox *>(field->get_control()) : nullptr;
        if (target == nullptr)
            continue;
        for (const SQvSensorChannelOption &option : qAsConst(channel_modes.options)) {
            if (QStringLiteral("%1_%2").arg(option.field_prefix, suffix) != target->name())
                continue;
            if (!option.formula.isEmpty()) {
                QString formula = option.formula;
                if (!option.placeholder.isEmpty())
                    formula.replace(option.placeholder, QString::number(value->value));
                rebuild_entries(target, chip_values, [&]() {
                    target->update_formula(formula, quint16(linked_number_value(option.low, value->value)),
                                           quint16(linked_number_value(option.high, value->value)));
                });
            }
            if (chip_values)
                break;
            for (const SQvSensorChannelIndex &index : option.indexes) {
                if (index.low <= value->value && value->value <= index.high) {
                    target->select_entry(linked_number_index(index.index, value->value));
                    break;
                }
            }
            break;
        }
    }
}

void CQvSensorBaseLaunch::channel_option_on_changed(SQvControlSignal *value)
{
    CQvComboBox *combo = sender_combo(sender());
    if (combo == nullptr || value == nullptr || auto_layout == nullptr)
        return;
    const QString suffix = combo->name().split(QLatin1Char('_')).last();
    const QString first = QStringLiteral("%1_%2").arg(channel_status.first_prefix, suffix);
    const QString second = QStringLiteral("%1_%2").arg(channel_status.second_prefix, suffix);
    const QMap<QString, CQvChipRegField *> fields = auto_layout->get_flds_by_name({first, second});
    const SQvSensorCapacitanceRange *range = nullptr;
    for (const SQvSensorCapacitanceRange &record : qAsConst(channel_status.ranges)) {
        if (quint32(record.option_value) == value->value) {
            range = &record;
            break;
        }
    }
    if (range == nullptr)
        return;
    const auto target_of = [&fields](const QString &name) {
        CQvChipRegField *field = fields.value(name, nullptr);
        return field != nullptr ? qobject_cast<CQvComboBox *>(field->get_control()) : nullptr;
    };
    // A read shows what the chip holds: the lists follow the option read,
    // the values stay the chip's.
    const bool chip_values = showing_chip_values();
    if (CQvComboBox *target = target_of(first)) {
        rebuild_entries(target, chip_values, [&]() {
            target->update_formula(range->first_formula, quint16(range->first_low), quint16(range->first_high));
        });
    }
    if (CQvComboBox *target = target_of(second)) {
        rebuild_entries(target, chip_values, [&]() {
            target->update_formula(range->second_formula, quint16(range->second_low), quint16(range->second_high));
        });
    }
}
