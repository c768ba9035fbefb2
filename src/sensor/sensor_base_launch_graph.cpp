// The sensor launcher: register groups of the data graph page, its reading
// loop, the status lamps and the recording of values.

#include "sensor/sensor_base_launch.h"

#include "comm/comm_operate.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "widgets/dialog_seam.h"

#include <QDateTime>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Milliseconds between the disk syncs of the record files.
constexpr int k_record_sync_ms = 1000;

}  // namespace

void CQvSensorBaseLaunch::build_graph_lists(const SQvSensorGraphConfig &config, QList<SQvGraphChartInfo> &charts,
                                            QList<SQvGraphStatusInfo> &statuses)
{
    charts.clear();
    statuses.clear();
    if (auto_layout == nullptr)
        return;
    // The record task reads the groups: none may run while they change.
    record_future.waitForFinished();
    switched_regs.clear();
    CQvRegisterBar *bar = auto_layout->get_register_bar();
    record_data_bits = quint16(8 * (bar != nullptr ? bar->get_data_bytes() : auto_layout->get_data_bytes()));

    CQvSensorGraphGroups::SInputs inputs;
    inputs.channel_count = channel_count;
    inputs.debug = debug_mode;
    inputs.level = user_level;
    inputs.level_mask = user_mask;
    inputs.range_reading_off = range_reading_off;
    CQvAutoLayout *layout = auto_layout;
    graph_groups.build(
        config, inputs, [layout](const QList<quint32> &addresses) { return layout->get_regs_by_addr(addresses); },
        [layout](const QStringList &names) { return layout->get_flds_by_name(names); }, &charts, &statuses);

    for (QTimer *timer : qAsConst(status_timers))
        delete timer;
    status_timers.clear();
    for (auto it = graph_groups.timed_fields.constBegin(); it != graph_groups.timed_fields.constEnd(); ++it) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        status_timers.insert(it.key(), timer);
    }
    graph_groups.build_record_plan(&record_plan, CQvSensorRecordPlan::widen_key(qint8(snapshot_extra_key)));
}

void CQvSensorBaseLaunch::update_graph_regs(QVariant)
{
    regs_to_read.clear();
    planned_reading = SReadingPlan();
    if (!data_graph_page || auto_layout == nullptr)
        return;
    const QList<quint16> shown = data_graph_page->get_shown_charts();
    if (shown.isEmpty()) {
        // Nothing to read (Start with no chart shown, the last chart
        // hidden while running): the loop ends as Stop ends it, the page
        // showing Start and Reset free, rather than stay marked running
        // while it reads nothing. The end of a reading still held gives the
        // flags back, as after Stop.
        end_refresh_loop();
        return;
    }
    if (btn_wifi)
        btn_wifi->setEnabled(false);
    if (btn_reset)
        btn_reset->setEnabled(false);
    regs_to_read = graph_groups.registers_to_read(link_kind, range_reading_off, data_graph_page->is_status_shown(),
                                                  shown, refresh_all_groups);
    // The charts and lamps those registers stand for: what a reading of
    // them records.
    planned_reading.shown_charts = shown;
    planned_reading.status_shown = data_graph_page->is_status_shown();
    refresh_requested = true;
    // Running before the first reading goes out: a reading the queue
    // refuses at once ends the loop again.
    const bool was_running = refresh_running;
    refresh_running = true;
    if (!was_running) {
        ++refresh_loop;
        first_record_pending = true;
        if (refresh_all_groups)
            refresh_state_handler(true);
        refresh_regs();
    }
}

bool CQvSensorBaseLaunch::close_graph_module(QVariant)
{
    if (btn_wifi)
        btn_wifi->setEnabled(true);
    if (btn_reset)
        btn_reset->setEnabled(true);
    if (!refresh_running)
        return false;
    refresh_running = false;
    if (refresh_all_groups)
        refresh_state_handler(false);
    // No reading held (one refused, say, after a Disconnect): no end will
    // give the flags back.
    if (lifecycle.reading == 0)
        restore_graph_flags();
    return true;
}

void CQvSensorBaseLaunch::clear_cache(QVariant)
{
    // A reading the queue holds may have extended some histories and not
    // yet the others: its end clears, so that the curves stay in step.
    // Another job (a command, the register bar's) has no end here to clear
    // at, and reads no charts.
    if (lifecycle.reading != 0) {
        cache_clear_pending = true;
        return;
    }
    cache_clear_pending = false;
    clear_graph_histories();
}

void CQvSensorBaseLaunch::tab_changed_handler(int)
{
    if (current_page != nullptr && current_page == data_graph_page.data())
        close_graph_module(false);
    else if (current_page != nullptr && current_page == custom_graph_page.data())
        custom_graph_page->tab_on_left();
    if (module_tabs && own_tabs)
        current_page = own_tabs->currentWidget();
    else if (central_tabs != nullptr)
        current_page = central_tabs->currentWidget();
    if (current_page != nullptr && current_page == data_graph_page.data())
        data_graph_page->resume_refresh();
    else if (current_page != nullptr && current_page == custom_graph_page.data())
        custom_graph_page->tab_on_entered();
}

void CQvSensorBaseLaunch::comm_finished_handler(bool ok, SQvCommRxParam *answer)
{
    // The end of the reading the queue held, or of another job of the
    // launcher. Only the reading's end starts the next reading while one is
    // held, so that Stop and Start (or a tab left and entered) while a
    // reading runs never start a second loop.
    const quintptr ended = reinterpret_cast<quintptr>(finished_job_user);
    const bool reading_end = lifecycle.reading != 0 && ended == lifecycle.reading;
    ended_reading.reset();
    if (reading_end) {
        lifecycle.reading = 0;
        ended_reading = reading_plan;
        // The steps that succeeded have extended their histories already:
        // a failed reading takes back what they added and is still there
        // (not what a Clear emptied, nor another page's entries).
        if (!ok && auto_layout != nullptr)
            auto_layout->take_back_answers(reading_job);
        reading_job = 0;
    }
    const bool may_read_again = reading_end || lifecycle.reading == 0;
    // A record file that could not be written: one box at a time, also when
    // readings end while it is open.
    if (recorder.take_busy() && !record_box_open) {
        record_box_open = true;
        CQvDialogSeam::critical(this, QStringLiteral("Error"),
                                QStringLiteral("Failed to save data because the file was opened."));
        record_box_open = false;
    }
    if (answer != nullptr && answer->len > 0) {
        reading_finished_handler(answer);
        if (ok)
            process_reading();
    }
    ended_reading.reset();
    apply_pending_clear();
    // A reading that failed because the device is gone ends the loop whole:
    // the page shows it stopped, and its Start starts a new one.
    if (refresh_running && may_read_again && !ok && comm != nullptr && comm->is_device_absent())
        end_refresh_loop();
    if (!refresh_running) {
        restore_graph_flags();
        return;
    }
    if (may_read_again)
        refresh_regs();
}

void CQvSensorBaseLaunch::end_refresh_loop()
{
    // The page's Stop reaches close_graph_module through its signal.
    if (data_graph_page && data_graph_page->is_refreshing())
        data_graph_page->set_refreshing(false);
    if (refresh_running)
        close_graph_module(false);
}

void CQvSensorBaseLaunch::process_reading()
{
    if (!data_graph_page)
        return;
    const QString stamp = data_graph_page->get_record_time();
    if (stamp.isEmpty()) {
        stop_recording();
    } else if (ended_reading
               && (ended_reading->record_stamp == stamp || ended_reading->loop == refresh_loop)) {
        // A reading of an earlier loop (Stop and Start while it was with
        // the board) belongs to the recording it was made for: when
        // another recording has begun since, it is written nowhere.
        record_reading(*ended_reading);
    }
    if (status_reading && !graph_groups.timed_fields.isEmpty())
        read_status();
    redraw_charts();
    reading_processed_handler();
}

void CQvSensorBaseLaunch::redraw_charts()
{
    // Redrawing every curve at every answer would cost more than the whole
    // reading loop; the histories still take every value.
    if (!chart_clock.isValid() || chart_clock.elapsed() >= k_chart_redraw_ms) {
        chart_clock.start();
        if (chart_timer)
            chart_timer->stop();
        data_graph_page->update_charts();
        return;
    }
    if (!chart_timer) {
        chart_timer = new QTimer(this);
        chart_timer->setSingleShot(true);
        connect(chart_timer, &QTimer::timeout, this, [this]() {
            chart_clock.start();
            if (data_graph_page)
                data_graph_page->update_charts();
        });
    }
    if (!chart_timer->isActive())
        chart_timer->start(int(qMax<qint64>(1, k_chart_redraw_ms - chart_clock.elapsed())));
}

void CQvSensorBaseLaunch::read_status()
{
    const int interval = refresh_interval_box ? refresh_interval_box->value() : 0;
    bool posted = false;
    for (auto it = graph_groups.timed_fields.constBegin(); it != graph_groups.timed_fields.constEnd(); ++it) {
        if (it.value() == nullptr || it.value()->get_value() == 0)
            continue;
        if (!posted && comm != nullptr) {
            posted = true;
            auto *job = new SQvCommQueueParam;
            job->parent = QV_PARENT_LAUNCHER;
            job->sync_regs = false;
            job->owner = this;
            job->adapter_params = adapter_params;
            job->steps = status_read_steps;
            emit m_start_comm(job, true);
        }
        QTimer *timer = status_timers.value(it.key(), nullptr);
        if (timer != nullptr && !timer->isActive())
            timer->start(interval);
    }
    // A lamp stays lit while its timer runs: the page holds it lit, the
    // history the charts draw and the record take keeps what the chip said.
    QSet<const QList<quint32> *> held;
    for (auto it = status_timers.constBegin(); it != status_timers.constEnd(); ++it) {
        if (it.value() == nullptr || !it.value()->isActive())
            continue;
        CQvChipRegField *field = graph_groups.timed_fields.value(it.key(), nullptr);
        if (field != nullptr)
            held.insert(field->get_value_history());
    }
    if (data_graph_page)
        data_graph_page->set_held_lamps(held);
}

bool CQvSensorBaseLaunch::post_global_command(SQvCommQueueParam *job)
{
    if (job == nullptr)
        return false;
    if (comm == nullptr) {
        delete job;
        return false;
    }
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_GLOBAL;
    step.delay = 0;
    step.global_param.module = 0x10;
    step.global_param.event = 0x70;
    step.global_param.ack = 0;
    step.global_param.timeout = 100;
    job->steps.append(step);
    job->parent = QV_PARENT_LAUNCHER;
    job->owner = this;
    job->by_signal = 1;
    job->quiet = true;
    job->no_progress = true;
    job->no_status = true;
    // The command goes over the launcher's link like every reading.
    job->adapter_params = adapter_params;
    // Whether the queue took it, decided at once: the command reaches no
    // register, so it is handed over at once.
    bool taken = false;
    hand_job_to_queue(job, [&taken](bool accepted, quint64) { taken = accepted; });
    return taken;
}

void CQvSensorBaseLaunch::refresh_regs()
{
    if (comm == nullptr)
        return;
    // One reading at a time: the end of the one the queue holds starts the
    // next. One the queue dropped unreported is found by asking its thread;
    // one that waits for its turn is handed over later.
    if (lifecycle.reading != 0) {
        if (!reading_waits)
            check_dropped_reading();
        return;
    }
    reading_job = 0;
    auto *job = new SQvCommQueueParam;
    job->user = reinterpret_cast<void *>(++reading_tag);
    reading_plan = planned_reading;
    reading_plan.loop = refresh_loop;
    reading_plan.record_stamp = data_graph_page ? data_graph_page->get_record_time() : QString();
    if (refresh_requested) {
        refresh_requested = false;
        // The status registers lead the registers to read, as many as
        // there are registers at the status addresses.
        const int status_count =
            (data_graph_page && data_graph_page->is_status_shown()) ? graph_groups.status_regs.size() : 0;
        // Registers read no more (their chart hidden) show new values on
        // the register pages again.
        QList<CQvChipRegister *> leaving;
        for (CQvChipRegister *reg : qAsConst(switched_regs)) {
            if (!regs_to_read.contains(reg))
                leaving << reg;
        }
        if (!leaving.isEmpty()) {
            graph_groups.restore_flags(leaving);
            show_register_values(leaving);
        }
        graph_groups.switch_refresh_flags(regs_to_read, status_count);
        switched_regs = regs_to_read;
    }
    const QList<CQvChipRegister *> registers = CQvSensorGraphGroups::unique_registers(regs_to_read);
    if (refresh_all_groups || global_reading) {
        if (post_global_command(job))
            lifecycle.reading = reading_tag;
        else
            reading_refused();
        return;
    }
    if (link_kind == CQvSensorGraphGroups::k_link_adb && range_reading_off) {
        SQvCommStep step;
        step.addr_bytes = reg_addr_bytes;
        step.data_bytes = reg_data_bytes;
        step.kind = QV_STEP_READ_LIST;
        step.delay = 0;
        step.entry_count = quint8(list_read_entries.size());
        step.entries = list_read_entries;
        job->steps.append(step);
    } else {
        CQvRegisterBar *bar = auto_layout != nullptr ? auto_layout->get_register_bar() : nullptr;
        // Each register once per reading, however many places list it.
        if (bar != nullptr)
            last_read_steps = bar->build_read_steps(registers);
        job->steps = last_read_steps;
    }
    job->sync_regs = true;
    job->quiet = true;
    job->no_progress = true;
    job->no_status = true;
    job->parent = QV_PARENT_LAUNCHER;
    job->by_signal = 1;
    job->owner = this;
    job->adapter_params = adapter_params;
    // The loop's reading, also while it waits for its turn behind a write
    // on its registers.
    lifecycle.reading = reading_tag;
    reading_waits = true;
    hand_job_to_queue(job, [this](bool taken, quint64 number) {
        reading_waits = false;
        if (taken) {
            reading_job = number;
            return;
        }
        lifecycle.reading = 0;
        reading_refused();
    }, CQvChipRegister::ERead::background);
}

void CQvSensorBaseLaunch::reading_refused()
{
    // Refused, whatever for (the device gone, the chip disconnected or not
    // connected again after the board was out, no link): no end will come
    // to go on from, and the loop ends as Stop ends it rather than stay
    // marked running while it reads nothing. Stopped already (Stop, the
    // tab left, while it waited for its turn), the loop left the flags to
    // the reading's end: this is its end, and they come back as at Stop.
    apply_pending_clear();
    if (refresh_running)
        end_refresh_loop();
    restore_graph_flags();
}

void CQvSensorBaseLaunch::apply_pending_clear()
{
    // Every way the held reading ends (its end, good or failed; refused;
    // dropped by the queue) does the Clear that waited for it, once.
    if (!cache_clear_pending || lifecycle.reading != 0)
        return;
    cache_clear_pending = false;
    clear_graph_histories();
}

void CQvSensorBaseLaunch::check_dropped_reading()
{
    if (drop_check_posted || comm == nullptr)
        return;
    drop_check_posted = true;
    const quintptr tag = lifecycle.reading;
    CQvCommOperate *target = comm;
    // The queue's idle flag read here cannot tell a reading handed to it
    // but not yet taken, or one whose end is on its way here, from one it
    // dropped (a reset while it waited). In the communication thread,
    // after the events posted there before (the reading was taken), an
    // idle queue means the reading ended or was dropped; an end was posted
    // here before this answer, so a reading still held when the answer
    // comes was dropped. The launcher outlives the communication thread.
    QMetaObject::invokeMethod(
        target,
        [this, target, tag]() {
            const bool idle = target->is_idle();
            QMetaObject::invokeMethod(
                this,
                [this, tag, idle]() {
                    drop_check_posted = false;
                    if (!idle || lifecycle.reading != tag || reading_waits)
                        return;
                    lifecycle.reading = 0;
                    reading_job = 0;
                    apply_pending_clear();
                    // As at the end of a reading.
                    if (refresh_running)
                        refresh_regs();
                    else
                        restore_graph_flags();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void CQvSensorBaseLaunch::restore_graph_flags()
{
    // Those switched for readings of charts shown earlier in the loop, and
    // those of the charts shown now.
    const QList<CQvChipRegister *> read = switched_regs;
    QList<CQvChipRegister *> registers = read;
    registers += regs_to_read;
    graph_groups.restore_flags(CQvSensorGraphGroups::unique_registers(registers));
    switched_regs.clear();
    // The boxes and fields of the registers the loop read stood still
    // meanwhile: they show the values read, and the edits made meanwhile
    // as changes (what a Write sends), from now on. Once per loop. Those
    // another loop still reads stand still on.
    if (read.isEmpty())
        return;
    QList<CQvChipRegister *> freed;
    for (CQvChipRegister *reg : read + graph_groups.split_regs) {
        if (reg != nullptr && !reg->is_held_by_loop())
            freed << reg;
    }
    show_register_values(freed);
}

void CQvSensorBaseLaunch::clear_graph_histories()
{
    graph_groups.clear_histories();
    clear_cache_operation();
    if (data_graph_page)
        data_graph_page->clear_charts();
}

bool CQvSensorBaseLaunch::take_group_snapshot(const QList<CQvChipRegister *> &registers, quint16 index)
{
    QSet<int> empty;
    const QList<quint32> values = CQvSensorRecordPlan::take_values(
        CQvSensorRecordPlan::group_columns(registers, graph_groups.split_set(), graph_groups.group_fields.value(index)),
        &empty);
    if (values.isEmpty())
        return false;
    record_snapshot.insert(index, values);
    record_empty_cells.insert(index, empty);
    return true;
}

bool CQvSensorBaseLaunch::take_status_snapshot(const QMap<QString, CQvChipRegField *> &fields, quint16 key)
{
    QSet<int> empty;
    const QList<quint32> values = CQvSensorRecordPlan::take_values(CQvSensorRecordPlan::status_columns(fields), &empty);
    if (values.isEmpty())
        return false;
    record_snapshot.insert(key, values);
    record_empty_cells.insert(key, empty);
    return true;
}

void CQvSensorBaseLaunch::record_reading(const SReadingPlan &plan)
{
    if (window_closed)
        return;
    const QString time = QDateTime::currentDateTime().toString(record_time_format);
    record_snapshot.clear();
    record_empty_cells.clear();
    // The groups and lamps the reading read, whatever the page shows now.
    for (quint16 index : plan.shown_charts)
        take_group_snapshot(graph_groups.group_regs.value(index), index);
    const quint16 status_key = CQvSensorRecordPlan::widen_key(qint8(snapshot_extra_key));
    if (plan.status_shown)
        take_status_snapshot(graph_groups.status_fields, status_key);

    // The previous task ends first (one append at most).
    record_future.waitForFinished();
    if (first_record_pending)
        first_record_pending = false;
    else if (record_future.resultCount() > 0 && !record_future.result())
        return;

    const bool save_bit_shown = data_graph_page->is_save_bit_shown();
    record_save_bit = save_bit_shown ? data_graph_page->get_save_bit() : record_data_bits;
    update_record_path();
    record_format.value_bits = graph_groups.record_value_bits();
    record_format.data_bits = record_data_bits;
    record_format.save_bit = record_save_bit;
    record_format.save_bit_shown = save_bit_shown;
    record_status_shown = plan.status_shown;
    record_line_empty_cells = record_empty_cells;
    const QvSensorSnapshot snapshot = record_snapshot;
    record_future = QtConcurrent::run([this, snapshot, time]() { return record_task(snapshot, time); });

    if (!record_sync_timer) {
        record_sync_timer = new QTimer(this);
        record_sync_timer->setInterval(k_record_sync_ms);
        connect(record_sync_timer, &QTimer::timeout, this, &CQvSensorBaseLaunch::sync_record_files);
    }
    if (!record_sync_timer->isActive())
        record_sync_timer->start();
}

void CQvSensorBaseLaunch::stop_recording()
{
    record_future.waitForFinished();
    if (record_sync_timer)
        record_sync_timer->stop();
    if (recorder.has_unsynced())
        recorder.sync();
    recorder.clear_record_path();
}

void CQvSensorBaseLaunch::sync_record_files()
{
    if (!record_future.isFinished())
        return;
    if (!recorder.has_unsynced()) {
        if (!refresh_running || !data_graph_page || data_graph_page->get_record_time().isEmpty())
            record_sync_timer->stop();
        return;
    }
    CQvSensorRecorder *files = &recorder;
    record_future = QtConcurrent::run([files]() {
        files->sync_due();
        return true;
    });
}

void CQvSensorBaseLaunch::update_record_path()
{
    recorder.set_names(record_folder, app_name.toLower(), record_name_part, record_suffix);
    if (!data_graph_page)
        return;
    if (recorder.update_record_path(data_graph_page->get_record_time(), data_graph_page->get_current_time_text()))
        data_graph_page->set_record_label(recorder.get_folder_path(), QStringLiteral("Black"));
}

bool CQvSensorBaseLaunch::record_task(const QvSensorSnapshot &snapshot, const QString &time)
{
    record_buffer.clear();
    write_record_header();
    record_buffer += build_record_line(snapshot, time);
    write_record_file();
    return true;
}

void CQvSensorBaseLaunch::write_record_header()
{
    if (recorder.header_needed())
        record_buffer = QString::fromUtf8(record_plan.header());
}

QString CQvSensorBaseLaunch::build_record_line(const QMap<quint16, QList<quint32>> &snapshot, const QString &time)
{
    return QString::fromUtf8(
        record_plan.line(snapshot, time, record_format, record_status_shown, record_line_empty_cells));
}

QString CQvSensorBaseLaunch::format_record_value(quint32 raw, int width) const
{
    CQvSensorRecordPlan::SFormat format = record_format;
    format.value_bits = width;
    return CQvSensorRecordPlan::format_record_value(raw, format);
}

bool CQvSensorBaseLaunch::write_record_file()
{
    return recorder.write_record_file(record_buffer.toUtf8());
}
