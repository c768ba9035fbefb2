/*
 * Shows the DSP's configuration words in a grid of cells and, on request, a panel of buttons that
 * read, write, dump and load DSP memory. A transfer checks its range and burst size, then post_job
 * turns its records into one job and sends it. Answers return through static handlers that get the
 * page as owner: dsp_map_read_data gathers words in m_read_words, and the end handler stored in
 * m_end_handler shows them through a refresh signal or writes them to files. A failure drops the
 * words. With a queue, m_busy keeps a second job out from post_job until job_over.
 */
#include "pages/dsp_map_module.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>
#include <memory>

#include "comm/comm_operate.h"
#include "comm/job_order.h"
#include "comm/job_owner.h"
#include "comm/request_fit.h"
#include "core/convert.h"
#include "core/global_function.h"
#include "core/regular_file.h"
#include "core/whole_file.h"
#include "pages/dsp_panel_item.h"
#include "widgets/dialog_seam.h"
#include "widgets/dsp_line_edit.h"

namespace {

constexpr quint32 k_ram_start = CQvDspMemoryFile::k_ram_start;
// Used by the SRAM check when the register map has no cfg_addr.
constexpr quint32 k_default_cfg_addr = 0x9B00;

const QString k_success = QStringLiteral("Successfully communication operation.");
const QString k_dump_filters = QStringLiteral("bin files (*.bin);;form files (*.csv);;data files (*.bin&csv)");
const QString k_map_filter = QStringLiteral("bin file (*.bin)");
const QString k_write_error = QStringLiteral("An error was encountered while writing to %1");

// Saves a DSP file whole. Empty when it was saved; otherwise what the log
// says: cannot_open (with the path) for a file that cannot be replaced, the
// writer's text for one that cannot be written (no room).
QString save_dsp_file(const QString &path, const QByteArray &bytes, const QString &cannot_open)
{
    // Filled in by the writer and needed just for the text of the CannotWrite case.
    int error = 0;
    switch (qv_write_whole_file(path, bytes, &error)) {
    case EQvWholeFileResult::Saved:
        return QString();
    case EQvWholeFileResult::CannotWrite:
        return qv_whole_file_write_text(path, error);
    case EQvWholeFileResult::CannotReplace:
        break;
    }
    // cannot_open has to contain %1, where the path goes.
    return cannot_open.arg(path);
}

// A number typed in a test edit: hexadecimal; a text that is no number is 0.
quint32 hex_value(const QString &text)
{
    // "8000" gives 32768. A text of more than 32 bits fails to convert as well and gives 0.
    bool ok = false;
    const quint32 value = text.trimmed().toUInt(&ok, 16);
    return ok ? value : 0;
}

// Pads to eight digits, so 0x1A2B becomes "00001A2B", the same form as the "00000000" that the
// cells start with.
QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// The records of a transfer of count words in bursts: two per burst.
int record_count(quint32 count, quint32 burst)
{
    // Rounds up: 10 words in bursts of 4 make 3 bursts and 6 records. The sum is made in 64 bits
    // so that a count near the top of quint32 does not wrap. The result serves to reserve room for
    // the steps, so the cap of 1 << 28 limits no transfer; it keeps the number well inside int.
    const quint64 bursts = (quint64(count) + qMax<quint32>(burst, 1u) - 1) / qMax<quint32>(burst, 1u);
    return int(qMin<quint64>(2 * bursts, 1u << 28));
}

// The value the SRAM check reads: word i shifted left by 16 i (mod 32).
quint32 check_value_of(const SQvCommRxParam *answer)
{
    // The words 0x5678 and 0x1234 give 0x12345678. From the third word on the shifts start again
    // at 0 and the bits are ORed into the same value. The length is cut to QV_RX_DATA_WORDS so
    // that a larger len does not lead past the data words.
    quint32 value = 0;
    const int words = qMin(int(answer->len), QV_RX_DATA_WORDS);
    for (int i = 0; i < words; ++i)
        value |= answer->data[i] << ((16 * i) % 32);
    return value;
}

using FButtonSlot = void (CQvDspMapModule::*)();

// Buttons find their slots by object name, which build_test_panel takes from the panel item. A
// button whose name is not in this table is shown but gets no click handler.
const QMap<QString, FButtonSlot> &button_slots()
{
    static const QMap<QString, FButtonSlot> table = {
        {QStringLiteral("test_read"), &CQvDspMapModule::on_test_read_clicked},
        {QStringLiteral("test_write_all_ram"), &CQvDspMapModule::on_test_write_all_ram_clicked},
        {QStringLiteral("test_read_all_ram"), &CQvDspMapModule::on_test_read_all_ram_clicked},
        {QStringLiteral("test_read_all_rom"), &CQvDspMapModule::on_test_read_all_rom_clicked},
        {QStringLiteral("test_read_code_ram"), &CQvDspMapModule::on_test_read_code_ram_clicked},
        {QStringLiteral("test_read_data_ram"), &CQvDspMapModule::on_test_read_data_ram_clicked},
        {QStringLiteral("test_load_data_ram"), &CQvDspMapModule::on_test_load_data_ram_clicked},
        {QStringLiteral("test_save_map"), &CQvDspMapModule::on_test_save_map_clicked},
        {QStringLiteral("test_save_cfg"), &CQvDspMapModule::on_test_save_cfg_clicked},
        {QStringLiteral("test_load_cfg"), &CQvDspMapModule::on_test_load_cfg_clicked},
    };
    return table;
}

}  // namespace

// ------------------------------------------------------------- construction

CQvDspMapModule::CQvDspMapModule(QWidget *parent, CQvGlobalFunction *global, CQvCommOperate *comm,
                                 QvAdapterParams *adapter_params, bool show_test, quint32 cfg_start, int addr_bits,
                                 int cfg_words, int columns, const QvKeyMap &comm_params, const QvKeyMap &memory_map,
                                 const QvKeyMap &reg_map, const QvDspTrailerFn &trailer)
    : QScrollArea(parent)
{
    // Addresses and sizes have to be set before the four calls below, because build_page already
    // uses them for the cells and for the initial texts of the test edits. Those calls depend on
    // one another in turn: read_settings needs the pointers and maps from init_members, and
    // init_connections needs the buttons from build_page.
    m_cfg_start = cfg_start;
    m_addr_bits = addr_bits;
    m_cfg_words = qMax(cfg_words, 0);
    m_memory_map = memory_map;
    init_members(global, comm, adapter_params, show_test, columns, comm_params, reg_map, trailer);
    read_settings();
    build_page();
    init_connections();
}

CQvDspMapModule::CQvDspMapModule(QWidget *parent, CQvGlobalFunction *global, CQvCommOperate *comm,
                                 QvAdapterParams *adapter_params, bool show_test, quint32 cfg_start_byte,
                                 quint32 code_addr, int addr_bits, quint32 cfg_bytes, quint32 ram_bytes,
                                 quint32 rom_bytes, int columns, const QvKeyMap &comm_params, const QvKeyMap &reg_map,
                                 const QvDspTrailerFn &trailer)
    : QScrollArea(parent)
{
    // Here addresses and sizes come in bytes and no memory map is given. cfg_base, start_addr,
    // exec_addr, ram_words and rom_words then take their second way and halve the byte values to
    // DSP words.
    m_cfg_start = cfg_start_byte;
    m_code_addr = code_addr;
    m_addr_bits = addr_bits;
    // One cell shows 4 bytes, which are two DSP words: 256 bytes make 64 cells and 128 words to
    // read.
    m_cfg_words = int(qMin<quint32>(cfg_bytes / 4, quint32(std::numeric_limits<int>::max())));
    m_ram_bytes = ram_bytes;
    m_rom_bytes = rom_bytes;
    init_members(global, comm, adapter_params, show_test, columns, comm_params, reg_map, trailer);
    read_settings();
    build_page();
    init_connections();
}

CQvDspMapModule::~CQvDspMapModule()
{
    // No answer check of a job still in the queue runs while the page goes.
    m_job_owner->release();
}

void CQvDspMapModule::init_members(CQvGlobalFunction *global, CQvCommOperate *comm, QvAdapterParams *adapter_params,
                                   bool show_test, int columns, const QvKeyMap &comm_params, const QvKeyMap &reg_map,
                                   const QvDspTrailerFn &trailer)
{
    m_global = global;
    m_comm = comm;
    m_adapter_params = adapter_params;
    m_show_test = show_test;
    // build_cfg_grid divides by the number of columns, so it may not be 0.
    m_columns = qMax(columns, 1);
    m_comm_params = comm_params;
    m_reg_map = reg_map;
    m_trailer_fn = trailer;
    // Goes with each job that has handlers as its owner_guard and is released by the destructor.
    m_job_owner = CQvJobOwner::create(this);
}

// Takes the burst sizes, the two port registers and the byte widths from the maps. Each of these
// pairs is taken when both of its keys are present; otherwise both members keep the values they
// had.
void CQvDspMapModule::read_settings()
{
    m_font = QFont(QStringLiteral("times"), 8, 75, false);
    m_cfg_cells.clear();
    m_cfg_order.clear();
    m_test_widgets.clear();
    m_dump_start = 0;
    m_cfg_box = nullptr;
    m_test_box = nullptr;

    if (m_comm != nullptr) {
        QString write_key;
        QString read_key;
        const int type = m_comm->get_comm_type();
        // The two link types handled here have burst settings of their own. For any other type the
        // bursts and the setting names stay as they were.
        if (type == 0) {
            write_key = QStringLiteral("iic_write_data_num");
            read_key = QStringLiteral("iic_read_data_num");
        } else if (type == 2) {
            write_key = QStringLiteral("adb_write_data_num");
            read_key = QStringLiteral("adb_read_data_num");
        }
        if (!write_key.isEmpty() && m_comm_params.contains(write_key) && m_comm_params.contains(read_key)) {
            // A transfer advances by one burst per request: at least 1 word.
            m_write_burst = qMax<quint32>(m_comm_params.value(write_key), 1u);
            m_read_burst = qMax<quint32>(m_comm_params.value(read_key), 1u);
            m_write_burst_key = write_key;
            m_read_burst_key = read_key;
        }
    }
    const QString addr_reg = QStringLiteral("addr_reg_addr");
    const QString data_reg = QStringLiteral("data_reg_addr");
    if (m_reg_map.contains(addr_reg) && m_reg_map.contains(data_reg)) {
        m_addr_reg = m_reg_map.value(addr_reg);
        m_data_reg = m_reg_map.value(data_reg);
        m_port_named = true;
        // The data register moves the DSP's word pointer with every word,
        // whoever reaches it, on whichever chip the launcher points at: the
        // queue never sends a step on it again alone. The queue learns the
        // pair from a job without steps, which names it and sends nothing.
        // Every job of the page names it too, whichever queue runs it.
        if (m_comm != nullptr) {
            // No owner and no handler are set on this job, so it brings no call back into a page
            // that is still being constructed.
            auto job = std::make_unique<SQvCommQueueParam>();
            job->parent = QV_PARENT_DSP_MAP;
            if (m_adapter_params != nullptr)
                job->adapter_params = *m_adapter_params;
            job->pointer_registers = pointer_registers();
            m_comm->start_comm(job.release(), true);
        }
    }
    const QString addr_size = QStringLiteral("addr_size_byte");
    const QString data_size = QStringLiteral("data_size_byte");
    if (m_comm_params.contains(addr_size) && m_comm_params.contains(data_size)) {
        // Both widths go into each step of the page. The data width also decides how far the
        // address register reaches, see address_limit().
        m_addr_bytes = quint8(m_comm_params.value(addr_size));
        m_data_bytes = quint8(m_comm_params.value(data_size));
    }
}

void CQvDspMapModule::build_page()
{
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    // The scroll area takes ownership of content, and both group boxes are created as its
    // children.
    setWidget(content);
    setBackgroundRole(QPalette::Base);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);

    m_cfg_box = new QGroupBox(QStringLiteral("DSP Configuration"), content);
    m_cfg_box->setFont(m_font);
    grid->addWidget(m_cfg_box, 0, 0, 1, 9);
    build_cfg_grid();

    if (m_show_test) {
        m_test_box = new QGroupBox(QStringLiteral("DSP Test"), content);
        m_test_box->setFont(m_font);
        grid->addWidget(m_test_box, 0, 10, 1, 1);
        build_test_panel();
    }
}

// Each cell stands for two consecutive DSP words, so the labels advance by 2: from base 0x8000 the
// cells carry the addresses 0x8000, 0x8002 and 0x8004. The label text is the key in m_cfg_cells,
// by which the refresh slot finds a cell again. m_cfg_order keeps the cells in address order,
// which a map sorted by text does not promise.
void CQvDspMapModule::build_cfg_grid()
{
    auto *grid = new QGridLayout(m_cfg_box);
    const quint32 base = cfg_base();
    for (int i = 0; i < m_cfg_words; ++i) {
        const QString text = cfg_label(base + 2u * quint32(i));
        auto *label = new QLabel(text);
        label->setFont(m_font);
        auto *edit = new CQvDspLineEdit(nullptr, QStringLiteral("00000000"));
        edit->setReadOnly(true);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setFont(m_font);
        auto *row = new QFormLayout;
        row->addRow(label, edit);
        // Cells fill the grid row by row: with 4 columns, cell 5 stands in row 1, column 1.
        grid->addLayout(row, i / m_columns, i % m_columns);
        m_cfg_cells.insert(text, qMakePair(label, edit));
        m_cfg_order.append(qMakePair(label, edit));
    }
}

// Builds the panel from the table g_dsp_test_items: a "btn" item becomes a button, any other a
// label with its edits. The edits are entered in m_test_widgets under their object names, and the
// button handlers fetch the typed texts by those names, so a renamed item has to be renamed there
// too.
void CQvDspMapModule::build_test_panel()
{
    auto *column = new QVBoxLayout(m_test_box);
    // Four digits make an input acceptable, but a validator lets shorter input stand while it is
    // being typed. A handler may thus find fewer digits, which hex_value reads as well.
    static const QRegularExpression hex4(QStringLiteral("^[0-9a-fA-F]{4}$"));
    for (const SQvDspPanelItem &item : g_dsp_test_items) {
        if (item.kind == QLatin1String("btn")) {
            auto *button = new QPushButton(item.button_text);
            button->setFont(m_font);
            button->setObjectName(item.button_name);
            column->addWidget(button);
            m_test_buttons.append(button);
            continue;
        }
        auto *label = new QLabel(item.edit_label);
        label->setFont(m_font);
        QString initial;
        // The start text is hexadecimal without a prefix, the base in which hex_value reads it
        // back. Items with any other key start empty.
        if (item.address_key == QLatin1String("Code Addr"))
            initial = QString::number(exec_addr(), 16).toUpper();
        else if (item.address_key == QLatin1String("Data Addr"))
            initial = QString::number(start_addr(), 16).toUpper();
        QList<QLineEdit *> edits;
        for (int i = 0; i < item.edit_count; ++i) {
            auto *edit = new QLineEdit;
            edit->setFont(m_font);
            edit->setReadOnly(item.read_only);
            if (!item.read_only)
                edit->setValidator(new QRegularExpressionValidator(hex4, edit));
            QString name = item.edit_name;
            // A read-only item with several edits gets numbered names: x with three edits becomes
            // x_0, x_1 and x_2. These names, in this order, are the edits that the test read
            // fills, and their number decides how many words it asks for.
            if (item.read_only && item.edit_count > 1) {
                name = item.edit_name + QLatin1Char('_') + QString::number(i);
                m_read_edit_names.append(name);
            }
            edit->setObjectName(name);
            edit->setText(initial);
            m_test_widgets.insert(name, edit);
            edits.append(edit);
        }
        if (edits.size() == 1) {
            auto *row = new QHBoxLayout;
            row->addWidget(label);
            row->addWidget(edits.first());
            column->addLayout(row);
        } else {
            // Several edits are laid out two to a row, so edit 3 stands in row 1, column 1.
            column->addWidget(label);
            auto *cells = new QGridLayout;
            for (int i = 0; i < edits.size(); ++i)
                cells->addWidget(edits.at(i), i / 2, i % 2);
            column->addLayout(cells);
        }
    }
    column->addStretch();
}

// Handlers of a job emit signals and leave the widgets alone; the slots connected here change what
// is shown. The page's own start signal is also tied to the queue here, so before this call a job
// emitted through it would reach no queue.
void CQvDspMapModule::init_connections()
{
    if (m_show_test) {
        for (QPushButton *button : qAsConst(m_test_buttons)) {
            const auto slot = button_slots().constFind(button->objectName());
            if (slot != button_slots().constEnd())
                connect(button, &QPushButton::clicked, this, slot.value());
        }
        connect(this, &CQvDspMapModule::m_refresh_test_read_edit, this,
                &CQvDspMapModule::dsp_map_save_data_to_display_refresh_interface);
    }
    connect(this, &CQvDspMapModule::m_refresh_map_configuration, this,
            &CQvDspMapModule::dsp_map_save_data_to_map_display_refresh_interface);
    connect(this, &CQvDspMapModule::m_refresh_dsp_write_reg, this, &CQvDspMapModule::dsp_write_reg_refresh_interface);
    if (m_comm != nullptr) {
        // The queue takes the job in its own thread; a job it refuses calls
        // no handler, so the refusal comes back here and ends the job as a
        // failed one: no earlier words stay shown, the result is reported.
        QPointer<CQvDspMapModule> self(this);
        // A local copy lets the lambda, which has the queue object as its context, start the job
        // without touching the page. The page is reached through self, and that in the inner call,
        // which is posted to the application object's thread.
        CQvCommOperate *comm = m_comm;
        connect(this, &CQvDspMapModule::m_start_comm, comm, [comm, self](SQvCommQueueParam *job, bool start) {
            if (!comm->start_comm(job, start))
                QMetaObject::invokeMethod(
                    qApp,
                    [self]() {
                        // A lost link may already have ended the job through job_over. m_busy is
                        // false then and the refusal is not reported on top.
                        if (self && self->m_busy)
                            dsp_map_error_handler(self.data(), nullptr);
                    },
                    Qt::QueuedConnection);
        });
        // A reset of the link drops waiting jobs without calling them.
        connect(comm, &CQvCommOperate::m_dev_changed, this, [this](bool linked, ushort) {
            if (!linked)
                job_over();
        });
    }
}

// --------------------------------------------------------------- the maps

quint32 CQvDspMapModule::start_addr() const
{
    // An address from the memory map is taken as it stands. Otherwise the byte address is halved
    // to a word address and moved into RAM by the OR: a start of byte 0x200 gives 0x100 and then
    // 0x8100.
    const auto it = m_memory_map.constFind(QStringLiteral("start_addr"));
    return it != m_memory_map.constEnd() ? it.value() : ((m_cfg_start / 2) | k_ram_start);
}

quint32 CQvDspMapModule::exec_addr() const
{
    // Same rule as in start_addr(), applied to the code address.
    const auto it = m_memory_map.constFind(QStringLiteral("exec_addr"));
    return it != m_memory_map.constEnd() ? it.value() : ((m_code_addr / 2) | k_ram_start);
}

quint32 CQvDspMapModule::ram_words() const
{
    // ram_end_addr is the last RAM word, itself included: 0xFFFF gives 0xFFFF - 0x7FFF = 0x8000
    // words. Without the entry the size comes from the byte count, two bytes to a word.
    const auto it = m_memory_map.constFind(QStringLiteral("ram_end_addr"));
    if (it == m_memory_map.constEnd())
        return m_ram_bytes / 2;
    // An end below the first RAM word leaves no RAM.
    return it.value() < k_ram_start ? 0 : it.value() - (k_ram_start - 1);
}

quint32 CQvDspMapModule::rom_words() const
{
    // ROM begins at word 0, so its last address plus 1 is the number of words: 0x3FFF gives
    // 0x4000.
    const auto it = m_memory_map.constFind(QStringLiteral("rom_end_addr"));
    return it != m_memory_map.constEnd() ? it.value() + 1 : m_rom_bytes / 2;
}

// The first address that the register can't hold: 2 data bytes give 0x10000, 4 or more give 2 to
// the power of 32. That last value is the reason for the 64 bit result.
quint64 CQvDspMapModule::address_limit() const
{
    // The address register is written with the data width.
    return m_data_bytes >= 4 ? (quint64(1) << 32) : (quint64(1) << (8 * m_data_bytes));
}

// Address on the first cell's label. With a memory map m_cfg_start is taken as a word address,
// without one as a byte address that has to be halved. The words shown in the cells are read from
// start_addr().
quint32 CQvDspMapModule::cfg_base() const
{
    return m_memory_map.isEmpty() ? m_cfg_start / 2 : m_cfg_start;
}

// The text is also the key of m_cfg_cells. Building the grid and refreshing it both have to make
// it here, or a cell would not be found again.
QString CQvDspMapModule::cfg_label(quint32 address) const
{
    return value_to_hex_text(qMax(m_addr_bits, 0), address, true);
}

CQvDspMapModule::QvKeyMap CQvDspMapModule::memory_map() const
{
    return m_memory_map;
}

QMap<QString, CQvDspMapModule::QvCell> CQvDspMapModule::cfg_cells() const
{
    return m_cfg_cells;
}

// cell may be null when a caller just wants to know whether the label exists. On false it is left
// untouched.
bool CQvDspMapModule::find_cfg_cell(const QString &label, QvCell *cell) const
{
    const auto it = m_cfg_cells.constFind(label);
    if (it == m_cfg_cells.constEnd())
        return false;
    if (cell != nullptr)
        *cell = it.value();
    return true;
}

bool CQvDspMapModule::is_busy() const
{
    return m_busy;
}

// The words gathered so far by a read. Whoever uses them up, a refresh slot or the file writer,
// clears the list, and so does a failed job, so it is normally empty again once a read has been
// shown.
QList<quint32> CQvDspMapModule::received_words() const
{
    return m_read_words;
}

QStringList CQvDspMapModule::out_paths() const
{
    return m_out_paths;
}

// An unknown name, which includes each name while the test panel is not built, gives an empty
// text. The button handlers treat that like an edit left blank.
QString CQvDspMapModule::test_text(const QString &name) const
{
    QLineEdit *edit = m_test_widgets.value(name);
    return edit != nullptr ? edit->text() : QString();
}

void CQvDspMapModule::warn(const QString &text) const
{
    CQvDialogSeam::warning(nullptr, QStringLiteral("warning"), text, QMessageBox::Ok);
}

void CQvDspMapModule::log(const QString &text, EQvLogType type) const
{
    if (m_global != nullptr)
        m_global->print_log(text, type, true);
}

void CQvDspMapModule::save_test_cfg() { }

void CQvDspMapModule::load_test_cfg() { }

// ---------------------------------------------------------------- jobs

SQvCommStep CQvDspMapModule::step_of(const SQvDspAccess &access) const
{
    // Combines what varies from record to record with what is the same for the whole page: the
    // byte widths, word mode and the link parameters at the end.
    SQvCommStep step;
    step.word_mode = true;
    step.addr_bytes = m_addr_bytes;
    step.data_bytes = m_data_bytes;
    step.delay = 0;
    step.kind = access.kind;
    step.address = access.address;
    step.count = access.count;
    step.hold = access.hold;
    // A record without a check leaves the step's own initial handler in place.
    if (access.check_answer != nullptr)
        step.check_answer = access.check_answer;
    if (!access.data.isEmpty()) {
        // The number of words replaces the record's count, so the two can't disagree in a write. A
        // read carries no data and keeps the count it was given.
        step.data = access.data;
        step.count = quint32(access.data.size());
    }
    if (!access.expected.isEmpty())
        step.expected = access.expected;
    step.global_param.ui_protocol = 3;
    step.global_param.timeout = 500;
    return step;
}

// Without both port registers in the register map the result is empty and the page's jobs name no
// pair.
QList<SQvPointerRegister> CQvDspMapModule::pointer_registers() const
{
    if (!m_port_named)
        return {};
    // The page's jobs reach the port in its own address order, on the chip
    // the launcher points at when they go out.
    const quint16 order =
        m_adapter_params != nullptr ? m_adapter_params->value(QStringLiteral("addr_endian"), 0) : quint16(0);
    SQvPointerRegister pair;
    pair.data_register = m_data_reg;
    pair.address_register = m_addr_reg;
    pair.addr_endian = order;
    pair.every_device = true;
    return {pair};
}

// A page without a queue reaches one through whoever connects to m_start_comm, so the register
// pair is announced when that happens. The signal goes to each listener connected by then, not
// just the new one. A page with a queue has already done this in read_settings.
void CQvDspMapModule::connectNotify(const QMetaMethod &signal)
{
    QScrollArea::connectNotify(signal);
    if (m_comm != nullptr || signal != QMetaMethod::fromSignal(&CQvDspMapModule::m_start_comm))
        return;
    const QList<SQvPointerRegister> pairs = pointer_registers();
    if (pairs.isEmpty())
        return;
    // The queue learns the pair from a job it is handed, taken or not; one
    // without steps names it and sends nothing.
    auto job = std::make_unique<SQvCommQueueParam>();
    job->parent = QV_PARENT_DSP_MAP;
    if (m_adapter_params != nullptr)
        job->adapter_params = *m_adapter_params;
    job->pointer_registers = pairs;
    emit m_start_comm(job.release(), true);
}

// Builds the job completely before it changes any state of the page. A false return therefore
// means that nothing was sent and that a running job, its handler and its check flags are as they
// were. record_count is a hint for reserving memory and does not have to be exact.
bool CQvDspMapModule::post_job(const FRecordSource &records, int record_count, FQvCommHandler end_handler, bool check)
{
    if (m_busy)
        return false;
    auto job = std::make_unique<SQvCommQueueParam>();
    job->parent = QV_PARENT_DSP_MAP;
    job->by_signal = 0;
    job->error_handler = &CQvDspMapModule::dsp_map_error_handler;
    // The queue gets this wrapper and not end_handler itself. The wrapper reports the SRAM check,
    // calls the handler kept in m_end_handler and then has the busy state ended.
    job->end_handler = &CQvDspMapModule::job_end_handler;
    if (m_adapter_params != nullptr)
        job->adapter_params = *m_adapter_params;
    job->pointer_registers = pointer_registers();
    // The queue hands owner back as the first argument of the static handlers, which cast it to
    // the page.
    job->owner = this;
    job->owner_guard = m_job_owner;
    job->user = nullptr;
    // The 6 extra places are for the steps of the SRAM check.
    job->steps.reserve(record_count + 6);

    const QString write_value = QStringLiteral("write_value");
    const QString check_value2 = QStringLiteral("check_value2");
    const QString start_key = QStringLiteral("start_addr");
    // If one of these three entries is missing, the job goes out without the check and no check
    // result is reported.
    const bool checking = check && m_reg_map.contains(write_value) && m_reg_map.contains(check_value2)
                          && m_memory_map.contains(start_key);
    if (checking) {
        // The check is three pairs of steps in front of the transfer. The first sets write_value
        // as address and compares a read with check_value1. The second writes check_value2 to the
        // memory map's start address. The third sets cfg_addr and compares a read with
        // check_value2.
        SQvDspAccess access;
        access.address = m_addr_reg;
        access.data = {m_reg_map.value(write_value)};
        job->steps.append(step_of(access));

        // Each data register access goes with the address write before it.
        SQvDspAccess first_read;
        first_read.kind = QV_STEP_READ_REGS;
        first_read.address = m_data_reg;
        first_read.check_answer = &CQvDspMapModule::dsp_map_sram_value1_check_handler;
        job->steps.append(step_of(first_read));

        // access is used again with its kind and register unchanged; just the address word in it
        // is new.
        access.data = {m_memory_map.value(start_key)};
        job->steps.append(step_of(access));

        SQvDspAccess value;
        value.address = m_data_reg;
        value.data = {m_reg_map.value(check_value2)};
        job->steps.append(step_of(value));

        access.data = {m_reg_map.value(QStringLiteral("cfg_addr"), k_default_cfg_addr)};
        job->steps.append(step_of(access));

        SQvDspAccess second_read = first_read;
        second_read.check_answer = &CQvDspMapModule::dsp_map_sram_value2_check_handler;
        job->steps.append(step_of(second_read));
    }
    // Straight into the job: a transfer of the whole DSP space has some
    // hundred thousand records.
    QList<SQvCommStep> &steps = job->steps;
    // The records are produced inside this call, so the callers' lambdas may refer to their local
    // variables.
    records([this, &steps](const SQvDspAccess &record) { steps.append(step_of(record)); });
    // A write with an empty word list gives no records, and without the check in front there is
    // nothing to send.
    if (job->steps.isEmpty())
        return false;
    // Without a queue and without anyone else listening the job would only
    // be lost.
    if (m_comm == nullptr && !isSignalConnected(QMetaMethod::fromSignal(&CQvDspMapModule::m_start_comm)))
        return false;
    // Set before the job leaves, because its handlers read all three.
    m_end_handler = end_handler;
    m_sram_checking = checking;
    m_sram_checks_passed = 0;
    // Without a queue of its own the page hears of no refusal and no lost link, so a busy state
    // might not end. It is not entered in that case, and the buttons stay enabled.
    if (m_comm != nullptr) {
        m_busy = true;
        update_test_buttons();
    }
    CQvJobOrder *order = m_comm != nullptr ? m_comm->job_order() : nullptr;
    // Without an order to wait in, the job goes out at once.
    if (order == nullptr) {
        emit m_start_comm(job.release(), true);
        return true;
    }
    // Its steps reach the address and data registers that the register
    // pages, the scripts and the other pages act on: it takes its turn there
    // (after the jobs clicked before it, before those clicked after it), and
    // the registers take what it writes and reads. While it waits it is the
    // page's running job; it is dropped, unsent, with its link (job_over)
    // or the page.
    m_waiting = new QObject(this);
    order->send_in_order(job.release(), m_waiting, [this](SQvCommQueueParam *ready) { emit m_start_comm(ready, true); });
    return true;
}

// True means that the job was taken on, not that the words have been written. A running job is
// tested before the range and the burst, so a click during a transfer is refused without an error
// in the log. If words is shorter than count, the range check and the record count use the shorter
// length, as for_each_access does.
bool CQvDspMapModule::write_words(quint32 count, quint32 start, const QList<quint32> &words, FQvCommHandler end_handler,
                                  bool check)
{
    if (count == 0 || m_busy
        || !words_fit_address_register(qMin<quint32>(count, quint32(words.size())), start, QStringLiteral("Write"))
        || !burst_fits_link(true))
        return false;
    const auto records = [&](const FRecordVisit &visit) {
        SQvDspAccess::for_each_access(true, count, start, words, m_write_burst, m_addr_reg, m_data_reg, nullptr, visit);
    };
    if (!post_job(records, record_count(qMin<quint32>(count, quint32(words.size())), m_write_burst), end_handler,
                  check))
        return false;
    log(QStringLiteral("dsp write communication operation add to queue."), EQvLogType::Info);
    return true;
}

// A null list is refused here before it would be dereferenced.
bool CQvDspMapModule::write_words(quint32 count, quint32 start, const QList<quint32> *words, FQvCommHandler end_handler,
                                  bool check)
{
    return words != nullptr && write_words(count, start, *words, end_handler, check);
}

// With 2 data bytes the limit is 0x10000: 16 words from 0xFFF0 end exactly there and fit, 17 do
// not. The sum is made in 64 bits, since a start near the top of quint32 would otherwise wrap to a
// small number and pass.
bool CQvDspMapModule::words_fit_address_register(quint32 count, quint32 start, const QString &what) const
{
    // Every burst names its first word in the address register, and the DSP
    // steps on from there: past the register's last address the words would
    // wrap to 0 and go on as other memory.
    if (quint64(start) + quint64(count) <= address_limit())
        return true;
    log(QStringLiteral("%1 dsp memory error: %2 words from 0x%3 pass the last address 0x%4 of the address register.")
            .arg(what)
            .arg(count)
            .arg(QString::number(start, 16).toUpper(), QString::number(address_limit() - 1, 16).toUpper()),
        EQvLogType::Error);
    return false;
}

// Asked before each transfer and not once at construction, because the protocol is read through
// the pointer to the adapter parameters, whose content can change in between. A burst of one word
// passes unasked, and without a queue there is no link to ask about. An oversized burst is refused
// and not cut down.
bool CQvDspMapModule::burst_fits_link(bool write) const
{
    const quint32 burst = write ? m_write_burst : m_read_burst;
    if (m_comm == nullptr || burst <= 1)
        return true;
    const int ui_protocol = m_adapter_params != nullptr ? m_adapter_params->value(QStringLiteral("ui_protocol"), 3) : 3;
    const quint32 most = CQvRequestFit::most_registers(m_comm->get_comm_type(), ui_protocol, m_data_bytes);
    if (burst <= most)
        return true;
    log(QStringLiteral("%1 dsp memory error: the setting %2 asks for bursts of %3 words, more than the %4 words of %5 "
                       "bytes that one request carries on this link; nothing was sent.")
            .arg(write ? QStringLiteral("Write") : QStringLiteral("Read"), write ? m_write_burst_key : m_read_burst_key)
            .arg(burst)
            .arg(most)
            .arg(m_data_bytes),
        EQvLogType::Error);
    return false;
}

// Callers have to clear m_read_words first, because the answers are appended to it. Unlike a
// write, a read that can't be sent also updates the display, so that the page does not go on
// showing earlier words as the result of this request.
bool CQvDspMapModule::read_words(quint32 count, quint32 start, FQvCommHandler end_handler)
{
    // The running job ends with its own words.
    if (m_busy)
        return false;
    const auto records = [&](const FRecordVisit &visit) {
        SQvDspAccess::for_each_access(false, count, start, QList<quint32>(), m_read_burst, m_addr_reg, m_data_reg,
                                      &CQvDspMapModule::dsp_map_read_data, visit);
    };
    // post_job stands last, so an invalid range or burst is logged before any steps are built.
    if (count == 0 || !words_fit_address_register(count, start, QStringLiteral("Read")) || !burst_fits_link(false)
        || !post_job(records, record_count(count, m_read_burst), end_handler, false)) {
        show_read_failed(end_handler);
        return false;
    }
    log(QStringLiteral("dsp read communication operation add to queue."), EQvLogType::Info);
    return true;
}

// Asks for two words per cell: 64 cells need 128 words, and the refresh slot accepts exactly that
// number. With no cells the count is 0, and read_words treats that as a failed read.
bool CQvDspMapModule::read_configuration()
{
    // Tested before the list is cleared, because a running read may still be gathering its words
    // there.
    if (m_busy)
        return false;
    m_read_words.clear();
    return read_words(2u * quint32(m_cfg_words), start_addr(), &CQvDspMapModule::dsp_map_save_data_to_map_display);
}

// The order is part of the contract: the SRAM result is reported first, then the caller's handler
// emits its signals, and job_over is posted last. A job without a handler counts as successful.
// The handler's own result is passed back to the queue.
bool CQvDspMapModule::job_end_handler(void *owner, SQvCommRxParam *answer)
{
    auto *page = static_cast<CQvDspMapModule *>(owner);
    if (!page)
        return false;
    const FQvCommHandler handler = page->m_end_handler;
    page->report_sram_check();
    const bool result = handler != nullptr ? handler(owner, answer) : true;
    page->post_job_over();
    return result;
}

void CQvDspMapModule::post_job_over()
{
    // After the handler's own signals, so that the refresh slots run first.
    QMetaObject::invokeMethod(this, &CQvDspMapModule::job_over, Qt::QueuedConnection);
}

// Reached through post_job_over after success, failure or refusal, and directly when the link is
// lost. It can therefore come twice for one job; the second call finds m_busy false and leaves the
// buttons alone.
void CQvDspMapModule::job_over()
{
    // The job is over: one still waiting for its turn (its link went) is
    // dropped unsent.
    delete m_waiting;
    if (!m_busy)
        return;
    m_busy = false;
    update_test_buttons();
}

// The whole panel is locked while a job runs, including buttons that start no transfer, such as
// saving the map.
void CQvDspMapModule::update_test_buttons()
{
    for (QPushButton *button : qAsConst(m_test_buttons))
        button->setEnabled(!m_busy);
}

// ------------------------------------------------------------ job handlers

bool CQvDspMapModule::dsp_map_error_handler(void *owner, SQvCommRxParam *)
{
    auto *page = static_cast<CQvDspMapModule *>(owner);
    if (!page)
        return false;
    // The answer is not used, so a refused job can call this handler with null. The SRAM result
    // comes first, as at a normal end.
    page->report_sram_check();
    // Part of a read may have arrived before the failure. It is dropped so that it can't be taken
    // for a complete result.
    page->m_read_words.clear();
    page->show_read_failed(page->m_end_handler);
    page->log(QStringLiteral("Failed communication operation"), EQvLogType::Error);
    emit page->sig_dsp_rw_result(false);
    page->post_job_over();
    return true;
}

// The end handler tells what the read was meant to fill. Through the slots a failed test read
// clears its edits and a failed configuration read marks the cells. Dumps and writes have nothing
// on the page to take back.
void CQvDspMapModule::show_read_failed(FQvCommHandler end_handler)
{
    // Whatever the Read was to show would otherwise go on showing an earlier
    // read's words as the chip's.
    if (end_handler == &CQvDspMapModule::dsp_map_save_data_to_display)
        emit m_refresh_test_read_edit(false);
    else if (end_handler == &CQvDspMapModule::dsp_map_save_data_to_map_display)
        emit m_refresh_map_configuration(false);
}

void CQvDspMapModule::report_sram_check()
{
    // Once for the job, at its end: a check read may be sent again (its
    // value read wrong, its answer lost) before it passes or the job fails.
    if (!m_sram_checking)
        return;
    // Cleared before anything is reported, so a second call for the same job stays silent.
    m_sram_checking = false;
    // The first read sets bit 1 and the second bit 2, so 3 means that both passed.
    const bool passed = m_sram_checks_passed == 3;
    if (!passed)
        log(QStringLiteral("Failed to check dsp sram."), EQvLogType::Error);
    emit sig_sram_check_end(passed);
}

// Common end of the handlers below. refresh names the signal to emit with true, or is null when
// nothing on the page changes. It goes out before the result signal and the log line.
bool CQvDspMapModule::report_end(void *owner, FRefreshSignal refresh, bool report_result)
{
    auto *page = static_cast<CQvDspMapModule *>(owner);
    if (!page)
        return false;
    if (refresh != nullptr)
        emit(page->*refresh)(true);
    // Success is reported this way for the configuration read and for dsp_write_reg. A failure is
    // reported by the error handler, whatever the job was.
    if (report_result)
        emit page->sig_dsp_rw_result(true);
    page->log(k_success, EQvLogType::Info);
    return true;
}

bool CQvDspMapModule::dsp_map_end_handler(void *owner, SQvCommRxParam *)
{
    return report_end(owner, nullptr, false);
}

bool CQvDspMapModule::dsp_map_save_data_to_display(void *owner, SQvCommRxParam *)
{
    return report_end(owner, &CQvDspMapModule::m_refresh_test_read_edit, false);
}

bool CQvDspMapModule::dsp_map_save_data_to_map_display(void *owner, SQvCommRxParam *)
{
    return report_end(owner, &CQvDspMapModule::m_refresh_map_configuration, true);
}

bool CQvDspMapModule::dsp_write_reg(void *owner, SQvCommRxParam *)
{
    return report_end(owner, &CQvDspMapModule::m_refresh_dsp_write_reg, true);
}

// Answer check of each data read of a transfer. The words are appended as they come, so they lie
// in address order as long as the bursts are answered in the order of the job's steps.
bool CQvDspMapModule::dsp_map_read_data(void *owner, SQvCommRxParam *answer)
{
    auto *page = static_cast<CQvDspMapModule *>(owner);
    if (!page || answer == nullptr)
        return false;
    // Cut to the number of words an answer can hold. A shorter answer is accepted here; the
    // refresh slots notice it when they compare the total.
    const int words = qMin(int(answer->len), QV_RX_DATA_WORDS);
    for (int i = 0; i < words; ++i)
        page->m_read_words.append(answer->data[i]);
    return true;
}

bool CQvDspMapModule::dsp_map_sram_value1_check_handler(void *owner, SQvCommRxParam *answer)
{
    return check_sram(owner, answer, QStringLiteral("check_value1"), 1);
}

bool CQvDspMapModule::dsp_map_sram_value2_check_handler(void *owner, SQvCommRxParam *answer)
{
    return check_sram(owner, answer, QStringLiteral("check_value2"), 2);
}

// Fails for a missing answer, a missing expected value or a wrong one. The bit is set with OR, so
// a read that passes twice changes nothing the second time.
bool CQvDspMapModule::check_sram(void *owner, SQvCommRxParam *answer, const QString &expected_key, int check_bit)
{
    auto *page = static_cast<CQvDspMapModule *>(owner);
    if (!page || answer == nullptr)
        return false;
    const auto expected = page->m_reg_map.constFind(expected_key);
    if (expected == page->m_reg_map.constEnd())
        return false;
    if (check_value_of(answer) != expected.value())
        return false;  // told at the job's end
    page->m_sram_checks_passed |= check_bit;
    return true;
}

bool CQvDspMapModule::dsp_map_save_data_to_file(void *owner, SQvCommRxParam *)
{
    auto *page = static_cast<CQvDspMapModule *>(owner);
    if (!page)
        return false;
    // Without words or without a path no file is opened, and the job's end counts as failed.
    if (page->m_out_paths.isEmpty() || page->m_read_words.isEmpty())
        return false;
    // Done only when every file asked for is written.
    int asked = 0;
    bool written = true;
    // One dump can go to several files, all written from the same words. That is why the list is
    // cleared after the loop and not after the first file, and why a failed file does not keep the
    // next from being tried.
    for (const QString &path : qAsConst(page->m_out_paths)) {
        QString failure;
        if (CQvDspMemoryFile::is_csv_name(path)) {
            failure = save_dsp_file(path, CQvDspMemoryFile::dump_csv(page->m_read_words, page->m_dump_start),
                                    k_write_error);
        } else if (CQvDspMemoryFile::is_bin_name(path)) {
            failure = save_dsp_file(path, CQvDspMemoryFile::dump_bin(page->m_read_words),
                                    QStringLiteral("Write dsp bin file %1 error!"));
        } else {
            // A path of neither kind is skipped and not counted. If that happens to all of them,
            // asked stays 0 and the dump is reported as not written.
            continue;
        }
        ++asked;
        if (!failure.isEmpty()) {
            written = false;
            page->log(failure, EQvLogType::Error);
        }
    }
    // Cleared after a failed save too, so another attempt has to read the memory again.
    page->m_read_words.clear();
    written = written && asked > 0;
    if (written)
        page->log(k_success, EQvLogType::Info);
    return written;
}

// ------------------------------------------------------------ refresh slots

bool CQvDspMapModule::dsp_map_save_data_to_display_refresh_interface(bool ok)
{
    // Each numbered edit is blanked, so none shows a value from before the failed read.
    if (!ok) {
        for (const QString &name : qAsConst(m_read_edit_names)) {
            if (QLineEdit *edit = m_test_widgets.value(name))
                edit->clear();
        }
        return false;
    }
    // Each edit takes two words, and a list of any other length is not shown.
    if (m_read_words.isEmpty() || m_read_words.size() != 2 * m_read_edit_names.size())
        return false;
    for (int i = 0; i < m_read_edit_names.size(); ++i) {
        // The low word comes first: 0x5678 followed by 0x1234 is shown as 12345678.
        const quint32 value = m_read_words.at(2 * i + 1) * 65536u + m_read_words.at(2 * i);
        if (QLineEdit *edit = m_test_widgets.value(m_read_edit_names.at(i)))
            edit->setText(hex8(value));
    }
    m_read_words.clear();
    log(QStringLiteral("Successfully refresh dsp map test read edit interface."), EQvLogType::Info);
    return true;
}

bool CQvDspMapModule::dsp_map_save_data_to_map_display_refresh_interface(bool ok)
{
    // On a failed Read, or one whose words are not the cells', the cells
    // keep their texts, none of them known to be the chip's.
    const auto mark_cells = [this]() {
        for (const QvCell &cell : qAsConst(m_cfg_order)) {
            if (cell.second != nullptr)
                cell.second->set_marked(true);
        }
    };
    if (!ok) {
        mark_cells();
        return false;
    }
    // The number has to match exactly. With a word missing the pairs behind the gap would combine
    // halves of different values and land in the wrong cells.
    if (m_read_words.isEmpty() || m_read_words.size() != 2 * m_cfg_words) {
        log(QStringLiteral("DSP Map Read : The planned number of read data is inconsistent with the actual number."),
            EQvLogType::Error);
        mark_cells();
        return false;
    }
    const quint32 base = cfg_base();
    for (int i = 0; i + 1 < m_read_words.size(); i += 2) {
        // i counts DSP words, not cells, so base + i is the address from which the label was made:
        // cell 3 is reached at i = 6 and carries base + 6.
        const QvCell cell = m_cfg_cells.value(cfg_label(base + quint32(i)));
        if (cell.second != nullptr)
            cell.second->set_text_unmarked(hex8(m_read_words.at(i + 1) * 65536u + m_read_words.at(i)));
    }
    m_read_words.clear();
    log(QStringLiteral("Successfully refresh dsp map configuration interface."), EQvLogType::Info);
    return true;
}

// Makes the text that each cell shows its reference text. This waits for a successful write; after
// a failed one the references stay as they are.
bool CQvDspMapModule::dsp_write_reg_refresh_interface(bool ok)
{
    if (!ok)
        return false;
    for (const QvCell &cell : qAsConst(m_cfg_cells)) {
        if (cell.second != nullptr)
            cell.second->set_reference_text(cell.second->text());
    }
    return true;
}

// The first value goes to the first cell in address order. A list longer than the grid is refused
// as a whole, while a shorter one leaves the remaining cells untouched.
void CQvDspMapModule::show_cfg_values(const QList<quint32> &values, bool reference)
{
    if (values.isEmpty() || values.size() > m_cfg_words || values.size() > m_cfg_order.size())
        return;
    for (int i = 0; i < values.size(); ++i) {
        CQvDspLineEdit *edit = m_cfg_order.at(i).second;
        const QString text = hex8(values.at(i));
        // With reference set, the value becomes the cell's reference before it is shown. Otherwise
        // the cell keeps the reference it has and just shows the text.
        if (reference)
            edit->set_reference_text(text);
        edit->show_text(text);
    }
}

// ------------------------------------------------------------ test buttons

void CQvDspMapModule::on_test_read_clicked()
{
    const QString address = test_text(QStringLiteral("edit_test_addr"));
    if (address.isEmpty()) {
        // Done before the dialog opens, so that no earlier words stand in the edits behind it.
        show_read_failed(&CQvDspMapModule::dsp_map_save_data_to_display);
        warn(QStringLiteral("Please enter the address that you want to read!"));
        return;
    }
    // The words of a running read are in the list that is cleared next.
    if (m_busy)
        return;
    m_read_words.clear();
    read_words(2u * quint32(m_read_edit_names.size()), hex_value(address),
               &CQvDspMapModule::dsp_map_save_data_to_display);
}

// Fills RAM from its first word to its last with the one value typed in the edit. The size follows
// from ram_words(); if that is 0, write_words sends nothing.
void CQvDspMapModule::on_test_write_all_ram_clicked()
{
    const quint32 count = ram_words();
    const QString value = test_text(QStringLiteral("edit_test_write_ram_data"));
    if (value.isEmpty()) {
        warn(QStringLiteral("Please enter the value that you want to write to ram!"));
        return;
    }
    QList<quint32> words;
    // The cap concerns the memory reserved in advance. The list itself still grows to count words.
    words.reserve(int(qMin<quint32>(count, 1u << 20)));
    const quint32 word = hex_value(value);
    for (quint32 i = 0; i < count; ++i)
        words.append(word);
    write_words(count, k_ram_start, words, &CQvDspMapModule::dsp_map_end_handler, false);
}

void CQvDspMapModule::on_test_save_cfg_clicked()
{
    emit sig_test_save_cfg(QVariant());
    save_test_cfg();
}

void CQvDspMapModule::on_test_load_cfg_clicked()
{
    emit sig_test_load_cfg(QVariant());
    load_test_cfg();
}

// ------------------------------------------------------------ memory files

bool CQvDspMapModule::choose_save_files(const QString &title)
{
    // The running dump's writer reads the output files.
    if (m_busy)
        return false;
    QString filter;
    const QString name = CQvDialogSeam::save_file_name(this, title, QString(), k_dump_filters, &filter);
    if (name.isEmpty()) {
        log(QStringLiteral("Cancel save dsp file"), EQvLogType::Info);
        return false;
    }
    // One chosen name can lead to several files, which dsp_map_save_data_to_file then writes from
    // one read.
    const QStringList paths = CQvDspMemoryFile::output_paths(name);
    bool writable = false;
    // A single path that the writer knows is enough; it skips the others.
    for (const QString &path : paths)
        writable = writable || CQvDspMemoryFile::is_bin_name(path) || CQvDspMemoryFile::is_csv_name(path);
    if (!writable) {
        // The dump writer would skip the file after the whole read.
        log(k_write_error.arg(name), EQvLogType::Error);
        return false;
    }
    // Changed at the very end, so a cancelled or refused choice leaves the former paths in place.
    m_out_paths = paths;
    return true;
}

// start_text is hexadecimal; a text that is no number starts the dump at 0.
bool CQvDspMapModule::read_to_file(const QString &title, const QString &start_text, quint32 count)
{
    return dump_to_file(title, hex_value(start_text), count);
}

bool CQvDspMapModule::dump_to_file(const QString &title, quint32 start, quint32 count)
{
    // Said before a file is asked for.
    if (m_busy || !words_fit_address_register(count, start, QStringLiteral("Read")) || !choose_save_files(title))
        return false;
    // Kept until the job ends, because the CSV writer needs the first address then.
    m_dump_start = start;
    m_read_words.clear();
    return read_words(count, m_dump_start, &CQvDspMapModule::dsp_map_save_data_to_file);
}

// Both texts are hexadecimal, so a size of "100" asks for 256 words. The edits are checked before
// a file is asked for. A size that is no number becomes 0 and gets zero_warning, like a typed 0.
void CQvDspMapModule::dump_typed_area(const QString &size_edit, const QString &start_edit, const QString &zero_warning,
                                      const QString &title)
{
    const QString size = test_text(size_edit);
    const QString start = test_text(start_edit);
    if (size.isEmpty() || start.isEmpty()) {
        warn(QStringLiteral("Please enter the data size and start address that you want to read!"));
        return;
    }
    const quint32 count = hex_value(size);
    if (count == 0) {
        warn(zero_warning);
        return;
    }
    read_to_file(title, start, count);
}

void CQvDspMapModule::on_test_read_all_ram_clicked()
{
    dump_to_file(QStringLiteral("Save all RAM data"), k_ram_start, ram_words());
}

void CQvDspMapModule::on_test_read_all_rom_clicked()
{
    dump_to_file(QStringLiteral("Save all ROM data"), 0, rom_words());
}

void CQvDspMapModule::on_test_read_code_ram_clicked()
{
    dump_typed_area(QStringLiteral("edit_test_read_code_size"), QStringLiteral("edit_test_read_code_start_addr"),
                    QStringLiteral("The Read Code size cannot be \"0\"!"), QStringLiteral("Save code RAM data"));
}

// The start address comes from the edit that loading a file uses too, so a dump and a load refer
// to the same place in RAM.
void CQvDspMapModule::on_test_read_data_ram_clicked()
{
    dump_typed_area(QStringLiteral("edit_test_read_data_ram_size"), QStringLiteral("edit_test_load_data_ram_addr"),
                    QStringLiteral("The Read Data RAM Size cannot be \"0\"!"), QStringLiteral("Save date RAM data"));
}

void CQvDspMapModule::on_test_save_map_clicked()
{
    QString filter;
    const QString name =
        CQvDialogSeam::save_file_name(this, QStringLiteral("Save Map"), QString(), k_map_filter, &filter);
    if (name.isEmpty()) {
        log(QStringLiteral("Cancel save dsp map"), EQvLogType::Info);
        return;
    }
    // The cells as they show now, in address order: a load writes the file's
    // words to consecutive addresses.
    QStringList texts;
    // m_cfg_order is used because m_cfg_cells is sorted by label text. A cell without an edit
    // still adds an empty text, which keeps the later ones at their positions.
    for (const QvCell &cell : qAsConst(m_cfg_order))
        texts.append(cell.second != nullptr ? cell.second->text() : QString());
    const QString failure = save_dsp_file(name, CQvDspMemoryFile::map_bytes(texts),
                                          QStringLiteral("Write dsp map bin file %1 error!"));
    if (!failure.isEmpty())
        log(failure, EQvLogType::Error);
}

// Reads the whole file, turns it into words and checks that they fit before anything is sent, so a
// file that is refused leaves the chip's memory as it was. Each refusal ends the method on the
// spot.
void CQvDspMapModule::on_test_load_data_ram_clicked()
{
    const QString start_text = test_text(QStringLiteral("edit_test_load_data_ram_addr"));
    if (start_text.isEmpty()) {
        warn(QStringLiteral("Please enter the start address that you want to load!"));
        return;
    }
    const quint32 start = hex_value(start_text);
    const QString name =
        CQvDialogSeam::open_file_name(this, QStringLiteral("Load dsp Map bin file"), QString(), k_map_filter);
    if (name.isEmpty()) {
        log(QStringLiteral("Cancel load dsp map"), EQvLogType::Info);
        return;
    }
    QByteArray bytes;
    SQvFileReadFailure failure;
    // The size limit bounds what is taken into memory when a wrong file was chosen.
    if (qv_read_regular_file(name, CQvDspMemoryFile::k_max_map_file_bytes, &bytes, &failure) != EQvFileRead::Read) {
        log(qv_file_read_text(name, failure, QStringLiteral("Read dsp map bin file %1 error!").arg(name)),
            EQvLogType::Error);
        return;
    }
    QList<quint32> words;
    // An empty file ends the load quietly; a length that is no multiple of 4 is logged.
    switch (CQvDspMemoryFile::load_words(bytes, m_trailer_fn, &words)) {
    case CQvDspMemoryFile::ELoad::Empty: return;
    case CQvDspMemoryFile::ELoad::NotMultiple:
        log(QStringLiteral("The bytes of the bin file are not a multiple of 4."), EQvLogType::Error);
        return;
    case CQvDspMemoryFile::ELoad::Words: break;
    }
    // Every word lands in RAM, or none is sent: past its end the words
    // would overwrite other memory, past the address register's width they
    // would wrap into ROM.
    const quint64 ram_end = qMin<quint64>(quint64(k_ram_start) + ram_words(), address_limit());
    if (start < k_ram_start || quint64(start) + quint64(words.size()) > ram_end) {
        // qMax in the last argument keeps the difference from wrapping when the address limit lies
        // below the start of RAM; the message then says 0 words.
        log(QStringLiteral("Load dsp map bin file %1 error: %2 words from 0x%3 do not fit in the %4 RAM words from "
                           "0x8000.")
                .arg(name)
                .arg(words.size())
                .arg(QString::number(start, 16).toUpper())
                .arg(qMax<quint64>(ram_end, k_ram_start) - k_ram_start),
            EQvLogType::Error);
        return;
    }
    // Sent without the SRAM check. The end handler logs the success and leaves the configuration
    // cells as they are.
    write_words(quint32(words.size()), start, words, &CQvDspMapModule::dsp_map_end_handler, false);
}
