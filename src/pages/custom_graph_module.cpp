#include "pages/custom_graph_module.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/convert.h"
#include "core/global_consts.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "pages/data_graph_module.h"
#include "pages/record_appender.h"
#include "pages/record_text.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "registers/register_writes.h"
#include "widgets/check_button.h"
#include "widgets/dialog_seam.h"
#include "widgets/line_edit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

const QString k_record_root = QStringLiteral("./Record");
const QString k_record_word = QStringLiteral("custom_graph");
const QString k_record_part = QStringLiteral("_data_record_");
const QString k_record_suffix = QStringLiteral(".csv");
const QString k_chart_name = QStringLiteral("CustomData");
const QString k_line_time_format = QStringLiteral("hh:mm:ss:zzz");

// Width in bits of the raw values of the page that owns a chart.
int owner_data_bits(QObject *owner)
{
    const auto *page = qobject_cast<CQvCustomGraphModule *>(owner);
    return page == nullptr ? 0 : 8 * page->get_data_bytes();
}

qint64 owner_signed(QObject *owner, quint32 raw)
{
    return to_signed_value(static_cast<quint8>(qBound(0, owner_data_bits(owner), 255)), raw);
}

double value_as_unsigned(QObject *, quint32 raw)
{
    return static_cast<double>(raw);
}

double value_as_signed(QObject *owner, quint32 raw)
{
    return static_cast<double>(owner_signed(owner, raw));
}

double value_as_smart(QObject *owner, quint32 raw)
{
    return static_cast<double>((owner_signed(owner, raw) >> 15) + 32768);
}

double value_as_normal(QObject *owner, quint32 raw)
{
    return static_cast<double>(owner_signed(owner, raw) >> 10);
}

// A new tag for a reading, never 0 and never given twice in the process:
// every page on a communication object hears of every end of a custom
// graph reading and tells its own by the tag.
quintptr next_reading_tag()
{
    static std::atomic<quintptr> tag{0};
    return ++tag;
}

// Bits of an address of bytes bytes: addresses are 32-bit numbers, more
// than four bytes count as four.
int address_bits(int bytes)
{
    return qBound(0, 8 * bytes, 32);
}

// Highest value of a b-bit address; widths above 32 bits count as 32.
quint32 address_maximum(int bits)
{
    return bits >= 32 ? 0xFFFFFFFFu : static_cast<quint32>((quint64(1) << bits) - 1);
}

}  // namespace

const QList<SQvGraphConversion> &custom_graph_value_kinds()
{
    static const QList<SQvGraphConversion> kinds{
        {QStringLiteral("UNSIGNED"), &value_as_unsigned},
        {QStringLiteral("SIGNED"), &value_as_signed},
        {QStringLiteral("SMART"), &value_as_smart},
        {QStringLiteral("NORMAL"), &value_as_normal},
    };
    return kinds;
}

// What the record tasks share with the page; it outlives the page only for
// as long as a task still holds it.
struct CQvCustomGraphModule::SRecordShared
{
    CQvRecordAppender appender;
    std::atomic<quint32> rows_in_file{0};
    std::atomic<bool> file_busy{false};
};

// The inputs of one record task, prepared in the GUI thread.
struct CQvCustomGraphModule::SRecordJob
{
    QString file;
    QString folder;
    QString time;
    QByteArray header;
    QList<std::optional<quint32>> values;
    int data_bits = 0;
    int save_bit = 0;
    bool save_bit_shown = false;
};

CQvCustomGraphModule::CQvCustomGraphModule(quint8 addr_bytes, quint8 data_bytes,
                                           const QMap<QString, quint16> *adapter_params, CQvCommOperate *comm,
                                           CQvAutoLayout *layout, CQvGlobalFunction *global,
                                           CQvRegisterBar *register_bar, QWidget *locked_first, QWidget *locked_second,
                                           QWidget *parent)
    : QWidget(parent),
      m_addr_bytes(addr_bytes),
      m_data_bytes(data_bytes),
      m_data_bits(static_cast<quint16>(8 * data_bytes)),
      m_adapter_params(adapter_params),
      m_comm(comm),
      m_layout(layout),
      m_global(global),
      m_register_bar(register_bar),
      m_locked_first(locked_first),
      m_locked_second(locked_second),
      m_shared(std::make_shared<SRecordShared>())
{
    m_job_owner = CQvJobOwner::create(this);
    if (m_comm != nullptr) {
        // The queue takes the job in its own thread. A job it refuses ends
        // nothing, so the refusal comes back here with the job's tag.
        QPointer<CQvCustomGraphModule> self(this);
        CQvCommOperate *queue = m_comm;
        connect(
            this, &CQvCustomGraphModule::m_start_comm, m_comm,
            [queue, self](SQvCommQueueParam *job, bool start) {
                const quintptr tag = job != nullptr ? reinterpret_cast<quintptr>(job->user) : 0;
                if (queue->start_comm(job, start))
                    return;
                QMetaObject::invokeMethod(
                    qApp,
                    [self, tag]() {
                        if (self != nullptr)
                            self->reading_refused(tag);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        // Queued by member pointer: the slot reads its own copy of the answer.
        connect(m_comm, &CQvCommOperate::m_comm_finished, this, &CQvCustomGraphModule::comm_on_finished,
                Qt::QueuedConnection);
    }
    m_sync_timer = new QTimer(this);
    m_sync_timer->setInterval(1000);
    connect(m_sync_timer, &QTimer::timeout, this, &CQvCustomGraphModule::sync_timer_on_timeout);
    m_redraw_timer = new QTimer(this);
    m_redraw_timer->setSingleShot(true);
    connect(m_redraw_timer, &QTimer::timeout, this, &CQvCustomGraphModule::redraw_timer_on_timeout);

    build_chart();
    build_panel();
    build_address_rows();

    // The chart is shown from the start, without a "Show" line.
    m_chart_entry = m_panel->get_chart_entries().first();
    m_panel->set_log_chart_toggles(false);
    m_chart_entry.button->click();
    m_panel->set_log_chart_toggles(true);
    m_panel->get_left_column()->setMaximumWidth(0);
    const QList<QCheckBox *> boxes = m_chart_entry.group->channel_check_boxes();
    for (int i = 8; i < boxes.size(); ++i) {
        boxes.at(i)->setChecked(false);
        boxes.at(i)->hide();
    }
}

CQvCustomGraphModule::~CQvCustomGraphModule()
{
    m_sync_timer->stop();
    m_record_task.waitForFinished();
    m_shared->appender.sync();
}

void CQvCustomGraphModule::build_chart()
{
    m_chart.name = k_chart_name;
    m_chart.count = k_rows;
    m_chart.initial_mode = QStringLiteral("NORMAL");
    m_chart.current_mode = m_chart.initial_mode;
    m_chart.y_axis = SQvChartAxisCfg{false, -1500000.0, 1500000.0, QStringLiteral("%g"), QString(), true, 0, true};
    m_chart.mode_names = QStringList{QStringLiteral("NORMAL"), QStringLiteral("SMART"), QStringLiteral("SIGNED"),
                                     QStringLiteral("UNSIGNED")};
    for (int i = 0; i < k_rows; ++i) {
        SQvGraphCurveInfo curve;
        curve.plot_item.name = QStringLiteral("Addr%1").arg(i);
        curve.conversions = custom_graph_value_kinds();
        m_chart.curves << curve;
    }
}

void CQvCustomGraphModule::build_panel()
{
    const SQvChartAxisCfg x_axis{false, -200.0, 0.0, QStringLiteral("%g"), QString(), true, 0, true};
    m_panel = new CQvDataGraphModule(this, m_global, QString(), {m_chart}, {}, x_axis, 32, false, true, 2, true, true,
                                     32, false, true, 0x06060606, 0x0606, g_icon_show, g_icon_hide,
                                     QStringLiteral("background-color:cyan"),
                                     QStringLiteral("background-color:lightgray"), false, false, false);
    connect(m_panel, &CQvDataGraphModule::m_emit_update_graph_regs, this, [this](bool on) { update_graph_regs(on); });
    connect(m_panel, &CQvDataGraphModule::m_emit_clear_cache, this, [this](bool on) { clear_cache(on); });
    connect(m_panel, &CQvDataGraphModule::m_emit_close_graph_module, this, [this](bool) { stop_loop(true); });
    connect(m_panel, &CQvDataGraphModule::m_emit_record_clicked, this, &CQvCustomGraphModule::record_switched);
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_panel, 1);
}

void CQvCustomGraphModule::build_address_rows()
{
    QGroupBox *extra = m_panel->get_extra_box();
    auto *rows = new QHBoxLayout(extra);

    auto *line_row = new QHBoxLayout;
    line_row->addWidget(new QLabel(QStringLiteral("Line Num:"), extra));
    m_line_num = new QSpinBox(extra);
    m_line_num->setFixedWidth(60);
    m_line_num->setRange(1, k_rows);
    m_line_num->setValue(8);
    connect(m_line_num, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CQvCustomGraphModule::slot_line_num_spinbox_value_changed);
    line_row->addWidget(m_line_num);
    line_row->addStretch();
    rows->addLayout(line_row);

    auto *grid = new QGridLayout;
    // Every address of the page's width.
    const int bits = address_bits(m_addr_bytes);
    for (int i = 0; i < k_rows; ++i) {
        auto *label = new QLabel(QStringLiteral("Addr%1").arg(i), extra);
        auto *edit = new CQvLineEdit(extra, QString(), QString(), 0, 3, static_cast<quint8>(bits), false, false, true,
                                     true, 0, address_maximum(bits));
        grid->addWidget(label, i / 8, 2 * (i % 8));
        grid->addWidget(edit, i / 8, 2 * (i % 8) + 1);
        if (i >= 8) {
            label->hide();
            edit->hide();
        }
        m_labels << label;
        m_edits << edit;
    }
    rows->addLayout(grid);
    rows->addStretch();
    extra->show();
}

// --- address rows

void CQvCustomGraphModule::slot_line_num_spinbox_value_changed(int lines)
{
    if (m_panel->get_record_box()->isChecked()) {
        m_panel->get_record_box()->click();
    }
    if (m_labels.size() != k_rows || m_edits.size() != k_rows) {
        log(QStringLiteral("The number of controls created is wrong. Addr name num:%1. Addr value num:%2.")
                .arg(m_labels.size())
                .arg(m_edits.size()));
        return;
    }
    if (lines > k_rows) {
        log(QStringLiteral("The value exceeds the maximum limit. Curret value is:%1. The maximum value is:%2.")
                .arg(lines)
                .arg(k_rows));
        return;
    }
    const QList<QCheckBox *> boxes = m_chart_entry.group->channel_check_boxes();
    for (int i = 0; i < k_rows; ++i) {
        QCheckBox *box = i < boxes.size() ? boxes.at(i) : nullptr;
        if (i < lines) {
            m_labels.at(i)->show();
            m_edits.at(i)->show();
            if (box != nullptr) {
                box->show();
            }
        } else {
            m_edits.at(i)->set_value(0);
            m_labels.at(i)->hide();
            m_edits.at(i)->hide();
            if (box != nullptr) {
                box->setChecked(false);
                box->hide();
            }
        }
    }
}

void CQvCustomGraphModule::modify_bits_of_addr(uchar bytes)
{
    m_addr_bytes = bytes;
    const int bits = address_bits(bytes);
    const quint32 maximum = address_maximum(bits);
    for (CQvLineEdit *edit : qAsConst(m_edits)) {
        const quint32 value = qMin(edit->value(), maximum);
        edit->reset_format(edit->name(), edit->unit(), value, 3, static_cast<quint8>(bits), false, false, true, true, 0,
                           maximum);
    }
}

void CQvCustomGraphModule::set_addr_bytes(const quint8 *bytes)
{
    if (bytes != nullptr) {
        m_addr_bytes = *bytes;
    }
}

void CQvCustomGraphModule::set_data_bytes(const quint8 *bytes)
{
    if (bytes != nullptr) {
        m_data_bytes = *bytes;
        m_data_bits = static_cast<quint16>(8 * m_data_bytes);
    }
}

// --- read loop

void CQvCustomGraphModule::update_graph_regs(QVariant)
{
    if (m_locked_first != nullptr) {
        m_locked_first->setEnabled(false);
    }
    if (m_locked_second != nullptr) {
        m_locked_second->setEnabled(false);
    }
    QGroupBox *extra = m_panel->get_extra_box();
    if (extra->isEnabled()) {
        extra->setEnabled(false);
        CQvChipRegister::clear_value_histories(unique_registers(), this);
        for (CQvChipRegister *reg : unique_registers()) {
            if (!m_left_registers.contains(reg)) {
                m_left_registers << reg;
            }
        }
        // One register per shown row, looked up by its own address; hidden
        // rows read nothing.
        QList<quint32> addresses;
        for (CQvLineEdit *edit : qAsConst(m_edits)) {
            if (!edit->isHidden()) {
                addresses << text_to_value(edit->text());
            }
        }
        const QList<CQvChipRegister *> found =
            m_layout != nullptr ? m_layout->get_regs_by_addr(addresses) : QList<CQvChipRegister *>();
        m_row_addresses = addresses;
        m_row_registers.clear();
        m_chart_entry.histories.clear();
        for (CQvLineEdit *edit : qAsConst(m_edits)) {
            CQvChipRegister *row_register = nullptr;
            if (!edit->isHidden()) {
                const quint32 address = text_to_value(edit->text());
                for (CQvChipRegister *reg : found) {
                    if (reg->get_bus_addr() == address) {
                        row_register = reg;
                        break;
                    }
                }
            }
            m_row_registers << row_register;
            // The page draws the history its loop keeps apart: another
            // page's loop neither fills nor empties it, nor this one theirs.
            m_chart_entry.histories << (row_register != nullptr ? row_register->get_loop_history(this) : nullptr);
        }
        m_panel->get_chart_entries() = QList<SQvGraphChartEntry>{m_chart_entry};
        // The rows started with, as one Clear: a reading of the loop before
        // lands in all of them or in none, and the new curves stay in step.
        // (The rows left were emptied above, as one Clear of their own: a
        // reading of theirs still lands in them, and in their file.)
        CQvChipRegister::clear_value_histories(unique_registers(), this);
        release_left_registers();
    }
    if (m_panel->get_shown_charts().isEmpty()) {
        // Nothing to read (Start with the chart hidden, or hidden while
        // running): the loop ends as Stop ends it, controls free.
        end_loop();
        return;
    }
    m_hold_registers = true;
    if (!m_refresh_running) {
        m_refresh_running = true;
        m_first_record = true;
        ++m_loop_tag;
        refresh_regs();
    }
}

QList<CQvChipRegister *> CQvCustomGraphModule::unique_registers() const
{
    QList<CQvChipRegister *> registers;
    for (CQvChipRegister *reg : m_row_registers) {
        if (reg != nullptr && !registers.contains(reg)) {
            registers << reg;
        }
    }
    return registers;
}

void CQvCustomGraphModule::hold_registers(bool held)
{
    for (CQvChipRegister *reg : unique_registers()) {
        if (held) {
            reg->hold_for_loop(this, true, true);
        } else {
            let_go(reg);
        }
    }
}

void CQvCustomGraphModule::let_go(CQvChipRegister *reg)
{
    // The row stood still while the loop read: it shows the value read,
    // unless another loop (the data graph's) still reads the register.
    if (reg->let_go_for_loop(this)) {
        reg->update_value_display(true);
    }
}

void CQvCustomGraphModule::release_left_registers()
{
    QList<CQvChipRegister *> kept;
    for (CQvChipRegister *reg : qAsConst(m_left_registers)) {
        bool in_use = m_row_registers.contains(reg);
        for (auto it = m_readings.cbegin(); it != m_readings.cend() && !in_use; ++it) {
            in_use = it->registers.contains(reg);
        }
        if (in_use) {
            // Still a row: its flags are the loop's. Still being read: the
            // answer on its way lands in its history.
            if (!m_row_registers.contains(reg)) {
                kept << reg;
            }
            continue;
        }
        let_go(reg);
    }
    m_left_registers = kept;
}

void CQvCustomGraphModule::refresh_regs()
{
    if (m_hold_registers) {
        m_hold_registers = false;
        hold_registers(true);
    }
    auto *job = new SQvCommQueueParam;
    job->sync_regs = true;
    job->quiet = true;
    job->no_progress = true;
    job->no_status = true;
    job->parent = QV_PARENT_CUSTOM_GRAPH;
    job->by_signal = 1;
    if (m_adapter_params != nullptr) {
        job->adapter_params = *m_adapter_params;
    }
    job->owner = this;
    if (m_register_bar != nullptr) {
        job->steps = m_register_bar->build_read_steps(unique_registers());
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&CQvCustomGraphModule::m_start_comm))) {
        // Nobody takes the job: nothing will be read.
        delete job;
        end_loop();
        return;
    }
    // The reading's tag comes back with the answer.
    SReading reading;
    reading.loop = m_loop_tag;
    reading.addresses = m_row_addresses;
    reading.registers = m_row_registers;
    reading.addr_bits = 8 * m_addr_bytes;
    reading.record_stamp = m_panel->get_record_time();
    const quintptr tag = next_reading_tag();
    m_readings.insert(tag, reading);
    job->user = reinterpret_cast<void *>(tag);
    if (m_layout == nullptr) {
        hand_over(tag, job);
        return;
    }
    // In its turn on the registers it reads. Its answers show what the
    // chip holds and keep every change of the page the chip has not taken:
    // an edit stays a change until a write carries it.
    job->owner_guard = m_job_owner;
    m_layout->send_in_turn(
        job, this, [this, tag](SQvCommQueueParam *ready) { hand_over(tag, ready); },
        CQvChipRegister::ERead::background, false, this);
}

void CQvCustomGraphModule::hand_over(quintptr tag, SQvCommQueueParam *job)
{
    const auto found = m_readings.find(tag);
    if (found != m_readings.end()) {
        found->job = CQvRegisterWrites::number_of(*job);
    }
    emit m_start_comm(job, true);
}

void CQvCustomGraphModule::comm_on_finished(bool ok, EQvParentType parent, SQvCommRxParam *, void *user)
{
    // Another page's reading (pages share the communication object).
    const quintptr tag = reinterpret_cast<quintptr>(user);
    if (parent != QV_PARENT_CUSTOM_GRAPH || !m_readings.contains(tag)) {
        return;
    }
    if (m_shared->file_busy.exchange(false)) {
        show_busy_file();
    }
    // The readings end in the order they were handed over: one left behind
    // was dropped unreported.
    std::optional<SReading> reading;
    for (auto it = m_readings.begin(); it != m_readings.end() && it.key() <= tag;) {
        if (it.key() == tag) {
            reading = it.value();
        }
        it = m_readings.erase(it);
    }
    if (ok) {
        record_and_redraw(reading ? &*reading : nullptr);
    } else if (reading && m_layout != nullptr) {
        // The steps that succeeded have extended their histories already:
        // a failed reading takes back what they added and is still there
        // (not what a Clear emptied, nor another reading's entries).
        m_layout->take_back_answers(reading->job);
    }
    release_left_registers();
    apply_pending_clear();
    if (m_refresh_running && reading && reading->loop == m_loop_tag) {
        // A reading that failed because the device is gone ends the loop
        // whole; other failures read again.
        if (!ok && m_comm != nullptr && m_comm->is_device_absent()) {
            end_loop();
        } else {
            refresh_regs();
        }
    }
}

void CQvCustomGraphModule::reading_refused(quintptr tag)
{
    // Whatever the queue refused it for (no link, the chip disconnected or
    // not yet connected again after the board was out, no steps), no end
    // will come to go on from: the loop ends rather than stay marked
    // running while it reads nothing.
    const auto found = m_readings.constFind(tag);
    const bool current = found != m_readings.constEnd() && found->loop == m_loop_tag;
    m_readings.remove(tag);
    release_left_registers();
    apply_pending_clear();
    if (m_refresh_running && current) {
        end_loop();
    }
}

void CQvCustomGraphModule::apply_pending_clear()
{
    // Every way a reading ends (its end, good or failed; refused; left
    // behind by the queue, found at a later end) does the Clear that
    // waited for it, once.
    if (m_clear_pending) {
        m_clear_pending = false;
        clear_histories();
    }
}

void CQvCustomGraphModule::end_loop()
{
    // The panel's Start goes back to its start state, and its Stop signal
    // ends the loop as the user's Stop does.
    if (m_panel->is_refreshing()) {
        m_panel->set_refreshing(false);
    }
    if (m_refresh_running) {
        stop_loop(true);
    }
}

// One box at a time, shown from the event loop, so the read loop goes on
// while the user reads it.
void CQvCustomGraphModule::show_busy_file()
{
    if (m_busy_box_open) {
        return;
    }
    m_busy_box_open = true;
    const QString text = QStringLiteral("Failed to save data because the file was opened \"%1\".").arg(m_record_file);
    QPointer<CQvCustomGraphModule> page(this);
    QTimer::singleShot(0, this, [page, text]() {
        CQvDialogSeam::critical(page, QStringLiteral("Error"), text, QMessageBox::Ok);
        if (page != nullptr) {
            page->m_busy_box_open = false;
        }
    });
}

void CQvCustomGraphModule::clear_cache(QVariant)
{
    // While the loop runs the histories are emptied at its next answer;
    // otherwise now, and once more when an answer still on its way here
    // has landed (it would bring its values back). A queue busy with other
    // pages' readings brings none of this page's.
    if (!m_refresh_running && (m_comm == nullptr || m_comm->is_idle() || m_readings.isEmpty())) {
        clear_histories();
        m_clear_pending = !m_readings.isEmpty();
    } else {
        m_clear_pending = true;
    }
}

void CQvCustomGraphModule::clear_histories()
{
    CQvChipRegister::clear_value_histories(unique_registers(), this);
    // A redraw still due would bring the values back.
    m_redraw_timer->stop();
    m_panel->clear_charts();
}

void CQvCustomGraphModule::close_graph_module(QVariant)
{
    stop_loop(sender() != nullptr);
}

void CQvCustomGraphModule::stop_loop(bool from_signal)
{
    QGroupBox *extra = m_panel->get_extra_box();
    if (from_signal && !extra->isEnabled()) {
        extra->setEnabled(true);
    }
    if (m_locked_first != nullptr) {
        m_locked_first->setEnabled(true);
    }
    if (m_locked_second != nullptr) {
        m_locked_second->setEnabled(true);
    }
    m_refresh_running = false;
    // The last answer is drawn now, not when a redraw due would have come.
    if (m_redraw_timer->isActive()) {
        redraw_timer_on_timeout();
    }
    // What was appended reaches the disk.
    m_sync_timer->stop();
    m_record_task.waitForFinished();
    m_shared->appender.sync();
}

void CQvCustomGraphModule::tab_on_left()
{
    hold_registers(false);
    stop_loop(false);
}

void CQvCustomGraphModule::tab_on_entered()
{
    hold_registers(true);
    if (m_panel == nullptr) {
        return;
    }
    if (m_panel->is_refreshing()) {
        stop_loop(false);
        update_graph_regs(true);
    }
    m_panel->resume_refresh();
}

bool CQvCustomGraphModule::is_graph_refreshing() const
{
    return m_panel != nullptr && m_panel->is_refreshing();
}

// --- recording

void CQvCustomGraphModule::record_and_redraw(const SReading *reading)
{
    const QString stamp = m_panel->get_record_time();
    // A reading of an earlier loop (Stop and Start while it was with the
    // board) belongs to the recording it was made for. A line is a sample
    // the histories took: none where the reading landed nowhere (a Clear
    // since, or asked for when its registers kept no history).
    bool recorded = reading != nullptr && (reading->record_stamp == stamp || reading->loop == m_loop_tag);
    if (recorded) {
        for (const CQvChipRegister *reg : reading->registers) {
            recorded = recorded && (reg == nullptr || reg->holds_sample_of(reading->job));
        }
    }
    if (stamp.isEmpty()) {
        // The file keeps its count: a recording switched on again within
        // its second goes on in it.
        if (!m_record_folder.isEmpty()) {
            m_record_task.waitForFinished();
            m_record_folder.clear();
        }
    } else if (recorded) {
        // One cell per row read: the newest value of the row's register.
        QList<std::optional<quint32>> values;
        for (int i = 0; i < reading->addresses.size(); ++i) {
            CQvChipRegister *reg = i < reading->registers.size() ? reading->registers.at(i) : nullptr;
            const QList<quint32> *history = reg != nullptr ? reg->get_loop_history(this) : nullptr;
            if (history != nullptr && !history->isEmpty()) {
                values << history->last();
            } else {
                values << std::nullopt;
            }
        }
        bool start = true;
        if (m_first_record) {
            m_first_record = false;
            m_record_task.waitForFinished();
        } else {
            m_record_task.waitForFinished();
            start = m_record_task.resultCount() == 0 || m_record_task.result();
        }
        if (start) {
            const QByteArray header = address_record_header(reading->addresses, reading->addr_bits);
            update_record_path(header);
            start_record_task(header, values);
        }
    }
    redraw();
}

void CQvCustomGraphModule::redraw()
{
    // The answer in flight at Stop is the last one: drawn at once.
    if (m_refresh_running && m_redraw_clock.isValid() && m_redraw_clock.elapsed() < k_redraw_ms) {
        if (!m_redraw_timer->isActive()) {
            m_redraw_timer->start(static_cast<int>(k_redraw_ms - m_redraw_clock.elapsed()));
        }
        return;
    }
    redraw_timer_on_timeout();
}

void CQvCustomGraphModule::redraw_timer_on_timeout()
{
    m_redraw_timer->stop();
    m_redraw_clock.start();
    m_panel->update_charts();
}

void CQvCustomGraphModule::update_record_path(const QByteArray &header)
{
    const QString root = qv_local_path(k_record_root);
    if (!QDir(root).exists() && !QDir().mkpath(root)) {
        return;
    }
    const QString stamp = m_panel->get_record_time();
    if (m_record_folder.isEmpty() || !m_record_folder.contains(stamp)) {
        m_record_folder = record_folder_path(k_record_root, k_record_word, k_record_part, stamp);
        m_panel->set_record_label(m_record_folder, QStringLiteral("Black"));
    }
    // A recording's first file is named after its stamp. It goes on in the
    // files the page made for it (also when Record was switched off and on
    // within the stamp's second); other rows (or another address width)
    // than a file was begun with, a full file, or a file that is no longer
    // the page's (another took its name) start the next one.
    const bool other_rows = !m_file_header.isEmpty() && m_file_header != header;
    if (m_file_stamp != stamp) {
        make_record_file(stamp, stamp);
    } else if (other_rows || m_shared->rows_in_file > k_rows_per_file - 1
               || !m_shared->appender.owns(m_record_file)) {
        make_record_file(stamp, m_panel->get_current_time_text());
    }
    m_file_header = header;
}

void CQvCustomGraphModule::make_record_file(const QString &stamp, const QString &time)
{
    const auto name = [this, &time](int n) {
        return record_file_path(m_record_folder, k_record_word, k_record_part,
                                n == 1 ? time : time + QStringLiteral("_%1").arg(n), k_record_suffix);
    };
    if (!QDir(m_record_folder).exists())
        QDir().mkpath(m_record_folder);
    const QString made = m_shared->appender.create(name);
    // A file that cannot be made (no access, no room): the line is lost as
    // for a file that cannot be opened, and the next one tries again.
    m_record_file = made.isEmpty() ? name(1) : made;
    if (!made.isEmpty())
        m_file_stamp = stamp;
    m_shared->rows_in_file = 0;
    m_file_header.clear();
}

void CQvCustomGraphModule::start_record_task(const QByteArray &header, const QList<std::optional<quint32>> &values)
{
    SRecordJob job;
    job.file = m_record_file;
    job.folder = m_record_folder;
    job.time = current_time_text(k_line_time_format);
    job.header = header;
    job.values = values;
    job.data_bits = m_data_bits;
    job.save_bit = m_panel->get_save_bit();
    job.save_bit_shown = m_panel->is_save_bit_shown();
    m_record_task = QtConcurrent::run(&CQvCustomGraphModule::record_task, m_shared, job);
    if (!m_sync_timer->isActive()) {
        m_sync_timer->start();
    }
}

bool CQvCustomGraphModule::record_task(std::shared_ptr<SRecordShared> shared, SRecordJob job)
{
    if (!job.folder.isEmpty() && !QDir(job.folder).exists()) {
        QDir().mkpath(job.folder);
    }
    const QByteArray line = address_record_line(job.time, job.values, job.data_bits, job.save_bit, job.save_bit_shown);
    bool new_file = false;
    if (shared->appender.append(job.file, job.header, line, &new_file) == CQvRecordAppender::EResult::Appended) {
        // A file begun anew (its folder vanished) counts from its first line.
        if (new_file) {
            shared->rows_in_file = 1;
        } else {
            ++shared->rows_in_file;
        }
    } else {
        shared->file_busy = true;
    }
    return true;
}

void CQvCustomGraphModule::record_switched(bool on)
{
    if (!on) {
        m_sync_timer->stop();
        m_record_task.waitForFinished();
        m_shared->appender.sync();
    }
}

void CQvCustomGraphModule::sync_timer_on_timeout()
{
    if (!m_record_task.isFinished()) {
        return;
    }
    if (!m_shared->appender.has_unsynced()) {
        if (m_panel->get_record_time().isEmpty() || !m_refresh_running) {
            m_sync_timer->stop();
        }
        return;
    }
    std::shared_ptr<SRecordShared> shared = m_shared;
    m_record_task = QtConcurrent::run([shared]() {
        shared->appender.sync_due();
        return true;
    });
}

quint32 CQvCustomGraphModule::get_rows_in_file()
{
    m_record_task.waitForFinished();
    return m_shared->rows_in_file;
}

void CQvCustomGraphModule::set_rows_in_file(quint32 rows)
{
    m_record_task.waitForFinished();
    m_shared->rows_in_file = rows;
}

void CQvCustomGraphModule::wait_for_record()
{
    m_record_task.waitForFinished();
}

void CQvCustomGraphModule::log(const QString &text) const
{
    if (m_global != nullptr) {
        m_global->print_log(text, EQvLogType::Info, true);
    }
}
