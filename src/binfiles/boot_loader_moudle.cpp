/*
 * Builds a horizontal splitter page that pairs controls generated from a layout file with a log
 * pane, and keeps the memory tables parsed from the same file. Construction runs in a fixed order:
 * plain settings, widgets, control maps and configuration, then signal connections, since each
 * stage uses what the one before left in the members. If the layout does not load, the maps stay
 * empty, and the page still opens with the reason in its log pane. Afterwards, address edits drive
 * the limits of their count boxes, and log lines that arrive while the pane is full are held until
 * the user has answered and the pane is cleared.
 */
#include "binfiles/boot_loader_moudle.h"

#include "binfiles/boot_config_reader.h"
#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/xml_operate.h"
#include "registers/module_generator.h"
#include "widgets/control_signal.h"
#include "widgets/dialog_seam.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"
#include "widgets/save_file_dialog.h"
#include "widgets/text_edit.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <limits>

// The template list is given its full size here, so it has QV_BOOT_TEMPLATE_COUNT entries even
// when no configuration is ever applied.
CQvBootLoaderMoudle::CQvBootLoaderMoudle(QWidget *parent, bool direct_write, bool check_code, quint8 addr_bytes,
                                         quint8 data_bytes, quint16 frame_limit, const QString &user_mode,
                                         const QString &ui_version, const QString &chip_model,
                                         const QString &layout_file, const QString &layout_digest,
                                         CQvGlobalFunction *global, CQvCommOperate *comm,
                                         QMap<QString, quint16> *adapter_params,
                                         const QList<SQvBootImageArea> &image_areas)
    : QSplitter(parent), m_templates(QV_BOOT_TEMPLATE_COUNT)
{
    // Queued connections copy their arguments through Qt's meta-type system, so the types must be
    // registered before init_connections sets up the queued m_comm_finished.
    qv_register_comm_meta_types();
    m_job_owner = CQvJobOwner::create(this);
    m_layout_digest = layout_digest;
    m_global = global;
    // Must run before create_layout: it nulls m_log_pane and resets m_generator, which
    // create_layout then fills.
    init_settings(direct_write, check_code, addr_bytes, data_bytes, frame_limit, user_mode, ui_version, chip_model,
                  layout_file, comm, adapter_params, image_areas);
    create_layout();
    if (m_generator->is_loaded()) {
        m_edits = m_generator->get_line_edits();
        m_spin_boxes = m_generator->get_int_spin_boxes();
        m_combo_boxes = m_generator->get_combo_boxes();
        m_check_boxes = m_generator->get_check_boxes();
        m_buttons = m_generator->get_push_buttons();
        m_blocks = m_generator->get_blocks();
        load_config();
    }
    init_connections();
}

CQvBootLoaderMoudle::~CQvBootLoaderMoudle()
{
    // From here on no callback of a job still in the queue reaches the page.
    m_job_owner->release();
    // A job still in the queue stays ahead of whatever another page posts.
    release_board();
    // The contexts are freed only after the owner is released above, because a callback arriving
    // later could otherwise use a deleted one. qDeleteAll leaves the dangling pointers in the
    // container, hence the clear.
    qDeleteAll(m_contexts);
    m_contexts.clear();
}

void CQvBootLoaderMoudle::init_settings(bool direct_write, bool check_code, quint8 addr_bytes, quint8 data_bytes,
                                        quint16 frame_limit, const QString &user_mode, const QString &ui_version,
                                        const QString &chip_model, const QString &layout_file, CQvCommOperate *comm,
                                        QMap<QString, quint16> *adapter_params,
                                        const QList<SQvBootImageArea> &image_areas)
{
    m_addr_bytes = addr_bytes;
    m_data_bytes = data_bytes;
    m_frame_limit = frame_limit;
    m_user_mode = user_mode;
    m_ui_version = ui_version;
    m_chip_model = chip_model;
    m_layout_file = layout_file;
    m_comm = comm;
    m_adapter_params = adapter_params;
    m_image_areas = image_areas;
    m_direct_write = direct_write;
    m_check_code = check_code;
    m_pending_log.clear();
    m_transform_save_path.clear();
    m_log_pane = nullptr;
    m_generator.reset();
    m_soc_command = 0;
    m_config_filter = user_mode.toUpper() == QLatin1String("DEBUG")
                          ? QStringLiteral("Hex file(*.hex);;Bin file(*.bin);;Txt file(*.txt)")
                          : QStringLiteral("Hex file(*.hex);;Bin file(*.bin)");
}

// Writes to the application's log, not to the page's pane. Without a global object the line is
// dropped, so callers need no check of their own.
void CQvBootLoaderMoudle::log(const QString &text, EQvLogType type) const
{
    if (m_global != nullptr)
        m_global->print_log(text, type, true);
}

// Creates the generator, places its blocks in the scroll area and adds the log group beside it. A
// failure text is collected on the way and shown at the end, as the pane to show it in does not
// exist until then.
void CQvBootLoaderMoudle::create_layout()
{
    m_scroll_area = new QScrollArea(nullptr);
    auto *form_widget = new QWidget;
    auto *form = new QFormLayout(form_widget);
    m_log_group = new QGroupBox(QStringLiteral("Log Info"));

    // The path may be written Windows-style (".\Layout\..."), like every
    // path of the launcher's tables.
    const QString local_file = qv_local_path(m_layout_file);
    // A file that is not there is not one of illegal format: only the page
    // says so, naming where it looked.
    const QFileInfo info(local_file);
    // Taken before the generator runs, because it decides whether the generator gets the global
    // object. For an absent file it gets null, which leaves the report to the branch below.
    const bool found = info.exists();
    m_generator =
        std::make_unique<CQvModuleGenerator>(nullptr, local_file, m_layout_digest, found ? m_global : nullptr);
    QString failure;
    if (m_generator->is_loaded()) {
        for (QFormLayout *block : m_generator->get_block_layouts())
            form->addRow(block);
        m_scroll_area->setWidget(form_widget);
        m_scroll_area->setBackgroundRole(QPalette::Base);
        m_scroll_area->setFrameShape(QFrame::NoFrame);
        m_scroll_area->setWidgetResizable(true);
    } else {
        // The form widget has no parent yet and was not handed to the scroll area, so it has to be
        // deleted by hand; its layout goes with it.
        delete form_widget;
        QFile file(local_file);
        if (!found) {
            failure = QStringLiteral("Missing configuration file in \"%1\": not found.").arg(info.absoluteFilePath());
            log(failure, EQvLogType::Error);
        } else if (!qv_open_regular_file(file)) {
            failure = QStringLiteral("Missing configuration file in \"%1\".").arg(info.absoluteFilePath());
            log(failure, EQvLogType::Error);
        } else {
            // The generator has logged why it refused the file.
            failure = m_generator->get_load_error();
        }
    }

    // Has to come before the print_log below, which writes into the pane made here. That call is
    // direct because m_sig_print_log is not connected until init_connections.
    create_log_pane(m_log_group);
    // The page is empty without its file: say why where the page is seen.
    if (!failure.isEmpty())
        print_log(failure, QStringLiteral("red"));

    setOrientation(Qt::Horizontal);
    addWidget(m_scroll_area);
    addWidget(m_log_group);
    setStretchFactor(0, 5);
    setStretchFactor(1, 5);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void CQvBootLoaderMoudle::create_log_pane(QGroupBox *group)
{
    auto *grid = new QGridLayout;
    auto *label = new QLabel;
    m_log_pane = new CQvTextEdit(nullptr, QString(), QStringLiteral("(*.txt)"),
                                 QStringLiteral(":/image/Resource/Image/clear.ico"),
                                 QStringLiteral(":/image/Resource/Image/save.ico"));
    m_log_pane->setReadOnly(true);
    // Once the limit is passed, Qt drops blocks from the top of the document, so memory stays
    // bounded. Setting a limit also turns off the document's undo history.
    m_log_pane->document()->setMaximumBlockCount(QV_BOOT_LOG_ROWS);
    m_log_pane->setMinimumWidth(400);

    label->setText(QStringLiteral("Note: The log information can display up to %1 lines.").arg(QV_BOOT_LOG_ROWS));
    label->setAlignment(Qt::AlignRight);
    QFont font(QStringLiteral("times"), 8);
    font.setBold(true);
    label->setFont(font);

    grid->addWidget(m_log_pane);
    grid->addWidget(label);
    group->setAlignment(Qt::AlignCenter);
    group->setLayout(grid);
}

// Parses the generator's XML into a local config and applies it only when the whole read succeeds,
// so a half-read file leaves the page's tables as they were. A parse failure goes to both the
// application log and the pane.
void CQvBootLoaderMoudle::load_config()
{
    CQvXmlOperate *xml = m_generator->get_xml();
    if (xml == nullptr)
        return;
    CQvBootConfigReader reader(callback_table());
    SQvBootConfig config;
    if (!reader.read(xml->get_root(), &config)) {
        const QString failure = QStringLiteral("Failed to parse the bootloader configuration in \"%1\": %2.")
                                    .arg(m_layout_file, reader.error());
        log(failure, EQvLogType::Error);
        print_log(failure, QStringLiteral("red"));
        return;
    }
    apply_config(config);
}

void CQvBootLoaderMoudle::apply_config(const SQvBootConfig &config)
{
    m_templates = config.templates;
    // Brings the list back to the fixed size whatever the file held: missing templates become
    // default entries and surplus ones are cut, so any index below QV_BOOT_TEMPLATE_COUNT stays
    // valid.
    m_templates.resize(QV_BOOT_TEMPLATE_COUNT);
    m_regions = config.regions;
    m_value_tables = config.value_tables;
    m_address_ranges = config.address_ranges;
    m_size_classes = config.size_classes;
    m_start_addresses = config.start_addresses;
    m_expected_addresses = config.expected_addresses;
    m_boot_check = config.boot_check;
    m_boot_check_base_set = config.boot_check_base_set;
    m_boot_check_base = config.boot_check_base;
}

void CQvBootLoaderMoudle::init_connections()
{
    if (m_comm != nullptr) {
        connect(this, &CQvBootLoaderMoudle::m_start_comm, m_comm, &CQvCommOperate::start_comm);
        // Queued: the slot reads its own copy of the answer, and the
        // communication thread never waits for the page.
        connect(m_comm, &CQvCommOperate::m_comm_finished, this, &CQvBootLoaderMoudle::comm_on_finished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    // Connected before change_max_num on purpose of order: Qt calls slots in the order they were
    // connected, so for an edit on both lists the address is already aligned when the maximum
    // count is worked out from it.
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it) {
        if (it.value() != nullptr && it.key().contains(QLatin1String("addr")))
            connect(it.value(), &CQvLineEdit::m_value_changed, this, &CQvBootLoaderMoudle::align_addr);
    }
    for (const QString &name : {QStringLiteral("txt_erase_addr"), QStringLiteral("txt_block_operation_addr")}) {
        CQvLineEdit *edit = m_edits.value(name);
        if (edit != nullptr)
            connect(edit, &CQvLineEdit::m_value_changed, this, &CQvBootLoaderMoudle::change_max_num);
    }
    // connectSlotsByName matches slots of the form on_<object name>_<signal> against the
    // children's object names, so the names must be set before it is called.
    for (CQvPushButton *button : findChildren<CQvPushButton *>())
        button->setObjectName(button->name());
    QMetaObject::connectSlotsByName(this);
    connect(this, &CQvBootLoaderMoudle::m_sig_print_log, this, &CQvBootLoaderMoudle::print_log);
}

// ---------------------------------------------------------------- log pane

void CQvBootLoaderMoudle::print_log(const QString &text, const QString &colour)
{
    add_log_text(text, colour, false);
}

// Goes through the signal instead of calling print_log, so a line emitted from another thread is
// queued to the page's own thread. Lines emitted before init_connections has run reach no slot.
void CQvBootLoaderMoudle::print_line(const QString &text)
{
    if (m_log_pane == nullptr)
        return;
    emit m_sig_print_log(text, QStringLiteral("black"));
}

// Offers to save the full log, then clears it and replays the lines held meanwhile. Every dialog
// is followed by a check of the guarded pointer, since members must not be touched once the page
// is gone.
void CQvBootLoaderMoudle::ask_log_rows()
{
    // The boxes run the event loop: jobs end meanwhile (their lines wait
    // for the clear), and a close of the window may take the page with it.
    const QPointer<CQvBootLoaderMoudle> page(this);
    const int answer = CQvDialogSeam::information(
        this, QStringLiteral("Tips"),
        QStringLiteral("The maximum number of log rows has been reached, all logs will be cleared."
                       "Would you want to save log information?"),
        QMessageBox::Yes | QMessageBox::No);
    if (page.isNull())
        return;
    if (answer == QMessageBox::Yes) {
        const QString path =
            get_save_file_name(this, QStringLiteral("Save log info"), QStringLiteral("Txt file(*.txt)"));
        if (page.isNull())
            return;
        // An empty path counts as a cancelled save. Neither that nor a failed write stops the
        // clear below.
        if (!path.isEmpty()) {
            QString failure;
            if (!m_log_pane->write_file(path, &failure)) {
                CQvDialogSeam::warning(nullptr, QStringLiteral("Write file error!"), failure);
                if (page.isNull())
                    return;
            }
        }
    }
    m_log_pane->clear();
    m_log_full = false;
    QList<SHeldLine> held;
    // The swap empties m_held_lines before the replay, so a line that add_log_text might hold
    // again lands in a fresh list and not in the one being walked. Lines are replayed in the order
    // they were held.
    held.swap(m_held_lines);
    for (const SHeldLine &line : qAsConst(held))
        add_log_text(line.text, line.colour, line.progress);
}

QString CQvBootLoaderMoudle::get_save_file_name(QWidget *parent, const QString &caption, const QString &filter)
{
    return qv_save_file_outside_system(parent, caption, filter);
}

// ---------------------------------------------------------------- address edits

void CQvBootLoaderMoudle::align_addr(SQvControlSignal *signal)
{
    auto *edit = qobject_cast<CQvLineEdit *>(sender());
    if (edit == nullptr || signal == nullptr)
        return;
    const quint32 aligned = signal->value & ~3u;
    // Signals are blocked while the value is written back, as the correction would otherwise raise
    // m_value_changed and enter this slot again.
    edit->blockSignals(true);
    edit->set_value(aligned);
    edit->blockSignals(false);
}

// Limits the count box to what fits between the address and the top of the edit's range. The
// signal argument is ignored because it may carry the address as typed, while edit->value() gives
// the one align_addr has corrected.
void CQvBootLoaderMoudle::change_max_num(SQvControlSignal *)
{
    auto *edit = qobject_cast<CQvLineEdit *>(sender());
    if (edit == nullptr)
        return;
    // The edit's name picks both the unit and the box: sectors for an erase, words for a block
    // operation.
    const bool erase = edit->name().contains(QLatin1String("erase"));
    CQvIntSpinBox *box =
        m_spin_boxes.value(erase ? QStringLiteral("spin_erase_num") : QStringLiteral("spin_block_operation_num"));
    if (box == nullptr)
        return;
    const qint64 unit = erase ? QV_BOOT_SECTOR_BYTES : QV_BOOT_WORD_BYTES;
    // Sectors or words from the address to the top of the edit's range,
    // rounded up; worked out wide, so that a range up to 0xFFFFFFFF neither
    // wraps nor gives a count the spin box cannot hold.
    const qint64 upper = qint64(quint32(edit->maximum()));
    // With a unit of 4, a maximum of 0x1FF and an address of 0x100, this gives (255 + 3) / 4 = 64.
    // An address equal to the maximum gives 0, and one above it is held at 0 instead of going
    // negative.
    const qint64 count =
        qBound<qint64>(0, (upper - qint64(edit->value()) + unit - 1) / unit, std::numeric_limits<int>::max());
    box->setMaximum(int(count));
    box->setToolTip(QStringLiteral("[1, %1]").arg(count));
}

// ---------------------------------------------------------------- memory map

bool CQvBootLoaderMoudle::find_region_by_size(int count, QString *kind) const
{
    // Widened before the multiplication, so a large word count cannot overflow int.
    const qint64 bytes = qint64(QV_BOOT_WORD_BYTES) * count;
    for (const SQvBootSizeClass &size_class : m_size_classes) {
        // The lower bound is excluded and the upper included, so classes that share a boundary do
        // not both match: for 64 to 128, 64 bytes fall outside and 128 inside. Where classes
        // overlap, the first in the list wins.
        if (size_class.lower < bytes && size_class.upper >= bytes) {
            if (kind != nullptr)
                *kind = size_class.kind;
            return true;
        }
    }
    // On no match, kind keeps the value the caller gave it, so the result has to be tested before
    // kind is used.
    return false;
}
