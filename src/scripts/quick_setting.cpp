/*
 * Builds the page's controls from the item tables, keeps what is chosen in them as plain members
 * and adapter parameters, and arranges the left pane. Construction has a fixed order: controls
 * first, then fill_state, which reads them, then the interpreter, which is made from that state,
 * then layout and connections. From then on a control reports a change, its slot finds the control
 * through sender() and stores the value, and widths and interval are also handed to the
 * interpreter. The adapter parameters need no such step, as the interpreter was given a pointer to
 * them.
 */
#include "scripts/quick_setting.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/convert.h"
#include "core/global_consts.h"
#include "scripts/interpreter.h"
#include "scripts/quick_setting_items.h"
#include "widgets/combo_box.h"
#include "widgets/line_edit.h"
#include "widgets/tab.h"
#include "widgets/text_edit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Lines the log view keeps: a job's last 65535 register lines and its
// closing line.
constexpr int k_log_lines = 65535;

// These strings are looked up in maps filled from the item tables, so each has to match its table
// key letter for letter, unusual spellings included. A key that does not match yields a null
// control, and several lookups below use the result without a test.
const QString k_key_usb_protocol = QStringLiteral("usb_protocol");
const QString k_key_chip_protocol = QStringLiteral("chip_protocol");
const QString k_key_device_addr = QStringLiteral("device_addr");
const QString k_key_iic_speed = QStringLiteral("iic_speend");
const QString k_key_addr_bytes = QStringLiteral("reg_addr_bytes");
const QString k_key_addr_endian = QStringLiteral("reg_addr_endian");
const QString k_key_data_bytes = QStringLiteral("reg_data_bytes");
const QString k_key_data_endian = QStringLiteral("reg_data_endian");

const QString k_key_interval = QStringLiteral("addr_interval");
const QString k_key_time_out = QStringLiteral("time_out");
const QString k_key_reg_addr = QStringLiteral("reg_addr");
const QString k_key_reg_data = QStringLiteral("reg_data");
const QString k_key_compare = QStringLiteral("compare");
const QString k_key_continue = QStringLiteral("coutinue");
const QString k_key_repeat = QStringLiteral("repeat");

const QString k_key_lock_protocol = QStringLiteral("lock_protocol");
const QString k_key_lock_device = QStringLiteral("lock_device");
const QString k_key_lock_addr = QStringLiteral("lock_reg_addr");
const QString k_key_lock_data = QStringLiteral("lock_reg_data");
const QString k_key_active_continue = QStringLiteral("active_coutinue");
const QString k_key_active_repeat = QStringLiteral("active_repeat");
const QString k_key_active_compare = QStringLiteral("active_compare");

// Names of the adapter parameters. fill_state enters all seven, and the control slots later
// replace single ones under the same names.
const QString k_param_ui_protocol = QStringLiteral("ui_protocol");
const QString k_param_dev_protocol = QStringLiteral("dev_protocol");
const QString k_param_dev_comm = QStringLiteral("dev_comm");
const QString k_param_dev_addr = QStringLiteral("dev_addr");
const QString k_param_addr_endian = QStringLiteral("addr_endian");
const QString k_param_data_endian = QStringLiteral("data_endian");
const QString k_param_timeout = QStringLiteral("timeout");

const QString k_font_family = QStringLiteral("times");

// The weight is on the 0 to 99 scale of this setWeight overload, where 50 is normal and 75 is
// bold.
QFont page_font(int points, int weight)
{
    QFont font(k_font_family, points);
    font.setWeight(weight);
    return font;
}

// The label has no parent here; the grid it is added to gives it one, and with it an owner. The
// fixed width keeps the first column of the settings rows aligned.
QLabel *row_label(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(page_font(9, 75));
    label->setFixedWidth(100);
    return label;
}

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

}  // namespace

CQvQuickSetting::CQvQuickSetting(QWidget *parent, CQvCommOperate *comm, quint16 frame_size_bytes,
                                 quint16 frame_overhead)
    : QSplitter(parent), frame_size(frame_size_bytes), m_comm(comm), m_frame_overhead(frame_overhead)
{
    // The guard and the state have to be ready before the interpreter is made: it takes both
    // widths and the interval by value, but m_params and the log view by pointer.
    m_job_owner = CQvJobOwner::create(this);
    create_controls();
    fill_state();
    m_interpreter =
        new CQvInterpreter(nullptr, m_comm, m_addr_bytes, m_data_bytes, address_interval(), &m_params, m_log_view);
    create_layout();
    create_connections();
}

CQvQuickSetting::~CQvQuickSetting()
{
    // No answer check of a job still in the queue writes into a record
    // while the records go.
    m_job_owner->release();
    // The interpreter has no parent and points to m_params and the log view, so it is deleted by
    // hand while both still exist. The members go after this body, and the child widgets later
    // still, in the base class.
    delete m_interpreter;
    m_interpreter = nullptr;
    for (SQvScriptFile *file : qAsConst(m_files)) {
        // Deleting an editor also takes its page out of the tab widget, so no tab is left showing
        // a script whose record is gone.
        delete file->editor;
        delete file;
    }
    m_files.clear();
    // These are the records of jobs that had not ended. The set orders bare pointers and never
    // looks into them, so it may hold deleted ones until it is cleared just below.
    for (SAccessLines *lines : m_access_jobs)
        delete lines;
    m_access_jobs.clear();
}

void CQvQuickSetting::create_controls()
{
    m_tabs = new CQvTab(nullptr, QString(), 25, 25, QStringLiteral("North"), QStringLiteral("TRIANGULAR"));
    m_tabs->setTabsClosable(true);

    m_log_view = new CQvTextEdit(nullptr, QString(), g_filter_txt, g_icon_clear, g_icon_save);
    m_log_view->setReadOnly(true);
    m_log_view->setFont(page_font(9, 75));
    // The one line more than the lines a job logs is its closing line.
    m_log_view->document()->setMaximumBlockCount(k_log_lines + 1);
    m_log_view->setUndoRedoEnabled(false);

    // The combo boxes have to exist before the check boxes are made, because checking a lock box
    // runs chk_on_clicked, which disables two of them without a null test. Each box gets its
    // default value in the constructor, before the connection, so the default does not reach
    // cmb_on_changed.
    for (const SQvComboItem &item : quick_setting_combo_items) {
        QvEntryList entries;
        for (const auto &entry : item.entries)
            entries.append(qMakePair(quint32(entry.first), entry.second));
        auto *combo = new CQvComboBox(nullptr, QString(), QString(), false, false, false, quint32(item.value), entries);
        combo->setToolTip(item.tooltip);
        combo->setFont(page_font(8, 50));
        m_combos.insert(item.key, combo);
        connect(combo, &CQvComboBox::m_value_changed, this, &CQvQuickSetting::cmb_on_changed);
    }

    for (const SQvEditItem &item : quick_setting_edit_items) {
        auto *edit = new CQvLineEdit(nullptr, QString(), QString(), 0, item.format, item.bits, false, false, true,
                                     item.range_check != 0, item.minimum, item.maximum);
        edit->setFont(page_font(8, 50));
        edit->setToolTip(item.tooltip);
        edit->setMinimumWidth(item.min_width);
        m_edits.insert(item.key, edit);
        // Shown before the connection: the default is not reported.
        edit->set_value(quint32(item.value));
        connect(edit, &CQvLineEdit::m_value_changed, this, &CQvQuickSetting::txt_on_changed);
    }

    for (const SQvButtonItem &item : quick_setting_button_items) {
        auto *button = new QPushButton(item.text);
        m_buttons.insert(item.key, button);
        connect(button, &QPushButton::clicked, this, &CQvQuickSetting::btn_on_clicked);
    }

    for (const SQvCheckItem &item : quick_setting_check_items) {
        auto *check = new QCheckBox(item.text);
        check->setToolTip(item.tooltip);
        // Entered in the map before the connection, since chk_on_clicked identifies the sender by
        // comparing it with the map's entries. setChecked emits toggled only on a change, so a box
        // left unchecked runs no slot here.
        m_checks.insert(item.key, check);
        connect(check, &QCheckBox::toggled, this, &CQvQuickSetting::chk_on_clicked);
        // Checked after the connection: the lock boxes lock their lists now.
        check->setChecked(item.checked != 0);
    }

    for (const SQvLabelItem &item : quick_setting_label_items) {
        auto *label = new QLabel(item.text);
        label->setToolTip(item.tooltip);
        label->setFixedWidth(item.width);
        m_labels.insert(item.key, label);
    }

    // Device addresses 0x01 to 0x7F; the list reports its new value.
    CQvComboBox *device = m_combos.value(k_key_device_addr);
    // Replaces whatever entries the table gave this list. The connection already exists, so
    // cmb_on_changed may run here while m_interpreter is still null; fill_state reads the final
    // value again afterwards.
    QvEntryList addresses;
    for (quint32 i = 1; i <= 127; ++i)
        addresses.append(qMakePair(i, value_to_hex_text(8, i, true)));
    device->set_items(addresses);
    device->setToolTip(QStringLiteral("IIC device address [0x01, 0x7F]"));
    device->set_value(1);
}

// Sets the starting state from the combo boxes and from constants. The edit fields are not read,
// and their defaults were shown without being reported, so a new default in the edit table needs
// the same change here; otherwise the field would show one number while the page works with
// another until it is edited.
void CQvQuickSetting::fill_state()
{
    m_continue = false;
    m_compare = false;
    m_repeat = false;
    m_addr_bytes = quint8(m_combos.value(k_key_addr_bytes)->value());
    m_data_bytes = quint8(m_combos.value(k_key_data_bytes)->value());
    m_block_count = 0;
    m_repeat_count = 0;
    m_start_addr = 0;
    m_write_data = 0;
    m_compare_value = 0;
    // Neighbouring registers start out one data width apart, so 2-byte registers are 2 addresses
    // apart. A later change of the data width leaves the interval as it is.
    m_addr_interval = m_data_bytes;
    m_params.insert(k_param_ui_protocol, 3);
    m_params.insert(k_param_dev_protocol, quint16(m_combos.value(k_key_chip_protocol)->value()));
    m_params.insert(k_param_dev_comm, 1);
    m_params.insert(k_param_dev_addr, quint16(m_combos.value(k_key_device_addr)->value()));
    m_params.insert(k_param_addr_endian, quint16(m_combos.value(k_key_addr_endian)->value()));
    m_params.insert(k_param_data_endian, quint16(m_combos.value(k_key_data_endian)->value()));
    m_params.insert(k_param_timeout, 500);
}

void CQvQuickSetting::create_layout()
{
    setOrientation(Qt::Horizontal);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The splitter numbers its panes in the order they are added, and the stretch factors below
    // rely on that: pane 0 is the settings, pane 1 the editor. Extra width is shared between them
    // 1 to 9.
    addWidget(create_settings_pane());
    addWidget(create_editor_pane());
    setStretchFactor(0, 1);
    setStretchFactor(1, 9);
}

QWidget *CQvQuickSetting::create_settings_pane()
{
    auto *pane = new QWidget;
    auto *grid = new QGridLayout(pane);

    // Kept in a member so that set_comm_setting_visible can hide the connection settings as a
    // whole. Hiding them changes no value.
    m_settings_group = new QGroupBox;
    auto *settings = new QGridLayout(m_settings_group);
    settings->setVerticalSpacing(2);
    for (int r = 0; r < quick_setting_rows.size(); ++r) {
        const SQvRowItem &row = quick_setting_rows.at(r);
        settings->addWidget(row_label(row.label), r, 0);
        settings->setColumnStretch(0, 1);
        // Column 0 holds the row's label. The column moves on only when a control is placed, so a
        // key without a control leaves no gap: one combo box and one check box take columns 1 and
        // 2, even with an unknown key between them.
        int column = 1;
        for (const QString &key : row.a) {
            if (CQvComboBox *combo = m_combos.value(key)) {
                settings->addWidget(combo, r, column);
                // Stretch belongs to the column of the whole grid, not to this row, so the last
                // row that places a control in a column decides its share.
                settings->setColumnStretch(column++, 3);
            }
        }
        for (const QString &key : row.b) {
            if (CQvLineEdit *edit = m_edits.value(key)) {
                settings->addWidget(edit, r, column);
                settings->setColumnStretch(column++, 3);
            }
        }
        for (const QString &key : row.c) {
            if (QCheckBox *check = m_checks.value(key)) {
                settings->addWidget(check, r, column);
                settings->setColumnStretch(column++, 1);
            }
        }
    }

    auto *log_group = new QGroupBox(QStringLiteral("Log"));
    log_group->setAlignment(Qt::AlignCenter);
    auto *log_grid = new QGridLayout(log_group);
    log_grid->setVerticalSpacing(2);
    log_grid->addWidget(m_log_view, 0, 0);
    // The number is written out in the text, so it has to be changed together with k_log_lines.
    auto *note = new QLabel(QStringLiteral("Note: The log information can display up to 65535 lines."));
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note->setFont(page_font(8, 75));
    log_grid->addWidget(note, 1, 0);

    grid->addWidget(m_settings_group, 0, 0);
    grid->addWidget(separator(), 1, 0);
    grid->addWidget(create_access_group(), 2, 0);
    grid->addWidget(separator(), 3, 0);
    grid->addWidget(log_group, 4, 0);
    return pane;
}

void CQvQuickSetting::create_connections()
{
    if (m_comm != nullptr) {
        // Connections by SIGNAL and SLOT text are matched at run time, so a renamed type or
        // argument still compiles and merely leaves the connection unmade, with a warning. If the
        // two objects live in different threads the calls are queued, and then the argument types
        // must be known to Qt's meta-type system.
        connect(this, SIGNAL(m_start_comm(SQvCommQueueParam *, bool)), m_comm,
                SLOT(start_comm(SQvCommQueueParam *, bool)));
        connect(m_comm, SIGNAL(m_comm_finished(bool, EQvParentType, SQvCommRxParam *, void *)), this,
                SLOT(comm_on_finished(bool, EQvParentType, SQvCommRxParam *, void *)));
    }
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &CQvQuickSetting::file_on_closed);
    // Passes the interpreter's signal on as the page's own, so a listener needs to know the page
    // alone. This needs the interpreter to exist already.
    connect(m_interpreter, &CQvInterpreter::m_emit_read_grammer_signal, this,
            &CQvQuickSetting::m_emit_read_grammar_signal);
}

// ---------------------------------------------------------------- selectors

void CQvQuickSetting::set_device_addr(quint8 address)
{
    // Nothing is stored here or in the four setters below. The combo box reports the change, and
    // cmb_on_changed updates the state, so a call and a user's choice take the same path.
    m_combos.value(k_key_device_addr)->set_value(address);
}

void CQvQuickSetting::set_reg_addr_bytes(quint8 bytes)
{
    m_combos.value(k_key_addr_bytes)->set_value(bytes);
}

void CQvQuickSetting::set_reg_addr_endian(quint16 order)
{
    m_combos.value(k_key_addr_endian)->set_value(order);
}

void CQvQuickSetting::set_reg_data_bytes(quint8 bytes)
{
    m_combos.value(k_key_data_bytes)->set_value(bytes);
}

void CQvQuickSetting::set_reg_data_endian(quint16 order)
{
    m_combos.value(k_key_data_endian)->set_value(order);
}

void CQvQuickSetting::set_comm_setting_visible(bool visible)
{
    m_settings_group->setVisible(visible);
}

void CQvQuickSetting::set_addr_interval(qint32 interval)
{
    // The test covers calls made before the constructor has created the interpreter. The page and
    // the interpreter each hold a copy of the interval, so both are set here together.
    m_addr_interval = interval;
    if (m_interpreter != nullptr)
        m_interpreter->set_addr_interval(interval);
}

qint32 CQvQuickSetting::address_interval() const
{
    return m_addr_interval;
}

// ---------------------------------------------------------------- control slots

void CQvQuickSetting::cmb_on_changed(SQvControlSignal *signal)
{
    if (signal == nullptr)
        return;
    // sender() names the control only while one of its signals is being delivered, so this slot
    // has to be reached through a connection, not called directly.
    const QObject *from = sender();
    // Parameters keep the low 16 bits and widths the low 8. Both are worked out in advance, and
    // each branch uses the one it needs.
    const quint16 value = quint16(signal->value);
    const quint8 width = quint8(signal->value);
    if (from == m_combos.value(k_key_usb_protocol)) {
        m_params.insert(k_param_ui_protocol, value);
    } else if (from == m_combos.value(k_key_chip_protocol)) {
        m_params.insert(k_param_dev_protocol, value);
    } else if (from == m_combos.value(k_key_device_addr)) {
        m_params.insert(k_param_dev_addr, value);
        emit m_sig_device_addr_changed(signal);
    } else if (from == m_combos.value(k_key_iic_speed)) {
        // The bridge's bus speed is not one of the job's parameters.
    } else if (from == m_combos.value(k_key_addr_bytes)) {
        // The interpreter holds its own copy of the width, unlike the parameters, and has to be
        // told. The signal goes out last, so a receiver that asks address_width() already gets the
        // new value.
        m_addr_bytes = width;
        if (m_interpreter != nullptr)
            m_interpreter->set_addr_bytes(width);
        emit m_sig_reg_bytes_changed(signal);
    } else if (from == m_combos.value(k_key_addr_endian)) {
        m_params.insert(k_param_addr_endian, value);
    } else if (from == m_combos.value(k_key_data_bytes)) {
        m_data_bytes = width;
        if (m_interpreter != nullptr)
            m_interpreter->set_data_bytes(width);
        emit m_sig_data_bytes_changed(signal);
    } else if (from == m_combos.value(k_key_data_endian)) {
        m_params.insert(k_param_data_endian, value);
    }
}

void CQvQuickSetting::txt_on_changed(SQvControlSignal *signal)
{
    if (signal == nullptr)
        return;
    const QObject *from = sender();
    const quint32 value = signal->value;
    if (from == m_edits.value(k_key_time_out)) {
        // The parameter is 16 bits wide, so the field's range has to end at 65535 or below; 70000
        // would arrive as 4464.
        m_params.insert(k_param_timeout, quint16(value));
    } else if (from == m_edits.value(k_key_reg_addr)) {
        m_start_addr = value;
    } else if (from == m_edits.value(k_key_reg_data)) {
        m_write_data = value;
    } else if (from == m_edits.value(k_key_compare)) {
        m_compare_value = value;
    } else if (from == m_edits.value(k_key_continue)) {
        m_block_count = qint32(value);
    } else if (from == m_edits.value(k_key_repeat)) {
        m_repeat_count = qint32(value);
    } else if (from == m_edits.value(k_key_interval)) {
        // The field reports an unsigned number, read here as signed: 0xFFFFFFFC becomes -4, and
        // each register then lies 4 addresses below the one before.
        set_addr_interval(qint32(value));
        emit m_sig_addr_interval_changed(signal);
    }
}

void CQvQuickSetting::chk_on_clicked(bool checked)
{
    const QObject *from = sender();
    // A checked lock box means locked, hence the inverted value. Each lock box covers the pair of
    // lists it is called with: lock_device disables device_addr and iic_speend.
    const auto enable = [this, checked](const QString &first, const QString &second) {
        m_combos.value(first)->setEnabled(!checked);
        m_combos.value(second)->setEnabled(!checked);
    };
    if (from == m_checks.value(k_key_lock_protocol)) {
        enable(k_key_usb_protocol, k_key_chip_protocol);
    } else if (from == m_checks.value(k_key_lock_device)) {
        enable(k_key_device_addr, k_key_iic_speed);
    } else if (from == m_checks.value(k_key_lock_addr)) {
        enable(k_key_addr_bytes, k_key_addr_endian);
    } else if (from == m_checks.value(k_key_lock_data)) {
        enable(k_key_data_bytes, k_key_data_endian);
    } else if (from == m_checks.value(k_key_active_continue)) {
        // Block access and comparison exclude each other: turning one on disables the other's box,
        // so a user cannot switch on both. The null test is needed because this can run while the
        // check boxes are still being made, before the other box exists.
        m_continue = checked;
        if (QCheckBox *compare = m_checks.value(k_key_active_compare))
            compare->setEnabled(!checked);
    } else if (from == m_checks.value(k_key_active_repeat)) {
        // Repeat goes with either mode, so it disables no other box.
        m_repeat = checked;
    } else if (from == m_checks.value(k_key_active_compare)) {
        m_compare = checked;
        if (QCheckBox *block = m_checks.value(k_key_active_continue))
            block->setEnabled(!checked);
    }
}
