#include "launcher/chip_launch.h"

#include "binfiles/formats/bin_header_export.h"
#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "comm/job_owner.h"
#include "core/global_consts.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "launcher/help_about.h"
#include "launcher/launcher_consts.h"
#include "registers/auto_layout.h"
#include "registers/register_bar.h"
#include "scripts/quick_setting.h"
#include "widgets/bar_builder.h"
#include "widgets/text_edit.h"
#include "widgets/tool_bar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int k_log_view_max_blocks = 1000;

}  // namespace

const QMap<int, quint16> CQvChipLaunch::link_frame_sizes = {
    {0, 42},   // IIC
    {1, 42},   // SPI
    {2, 800},  // ADB
    {3, 42},   // MIPI
    {4, 800},  // UART
    {5, 800},  // WIN
};

const QMap<bool, QPair<QString, QString>> CQvChipLaunch::reg_toggle_texts = {
    {false, {QStringLiteral("<"), QStringLiteral("Hide register bar")}},
    {true, {QStringLiteral(">"), QStringLiteral("Show register bar")}},
};

CQvChipLaunch::CQvChipLaunch(QWidget *parent, const QString &name, const QString &version, const QString &edition,
                             const QString &user_mode_arg, const QString &extra, quint16 usb_report_size_arg,
                             quint16 usb_follow_up_wait_arg)
    : QMainWindow(parent),
      usb_report_size(usb_report_size_arg),
      usb_follow_up_wait(usb_follow_up_wait_arg),
      app_name(name),
      app_version(version),
      app_edition(edition),
      user_mode(user_mode_arg),
      app_extra(extra)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_DeleteOnClose);
    job_owner = CQvJobOwner::create(this);
    init_ui();
    update_title();
    update_icon();
    init_connections();
}

CQvChipLaunch::~CQvChipLaunch()
{
    // Nothing of the launcher's jobs reaches it any more, and plug events
    // stop.
    job_owner->release();
    delete plug_detect;
    plug_detect = nullptr;
    // The pages let go of the communication object before it goes: they
    // are freed first, each dropping what its jobs still had for it. The
    // register layout also frees the register bar and module tab it made,
    // wherever the window placed them; the quick-setting page may already
    // have gone with the central tabs that the tool placed it in. Widgets
    // may be children of one another (the log view is a page of the bottom
    // tabs, the toggle may sit on a tool's page), so each is deleted only
    // while it still exists.
    delete auto_layout;
    auto_layout = nullptr;
    delete quick_setting.data();
    quick_setting = nullptr;
    QList<QPointer<QWidget>> widgets = {central_tabs, register_page, reg_toggle, bottom_tabs, log_view};
    for (QPointer<QWidget> &widget : widgets)
        delete widget.data();
    central_tabs = nullptr;
    reg_toggle = nullptr;
    bottom_tabs = nullptr;
    log_view = nullptr;
    // The communication object ends its thread and the adapter's (after the
    // request in flight) before it is freed, so nothing of it runs while
    // the rest goes.
    delete comm;
    comm = nullptr;
    delete bar_layout;
    bar_layout = nullptr;
    // The tool-bar builder has no parent; the tool bars it made go with the
    // window.
    delete tool_bar;
    tool_bar = nullptr;
    // The log writer writes what is still queued and stops its thread.
    delete log;
    log = nullptr;
    delete header_exporter;
    header_exporter = nullptr;

    delete m_about;
    m_about = nullptr;
    // Pages that go with the window may still log while they are destroyed;
    // the global services object goes once control is back in the event loop.
    if (global_function)
        global_function->deleteLater();
    global_function = nullptr;
}

void CQvChipLaunch::init_ui()
{
    bridge_library_path = g_bridge_library_path;
    load_bin_types = {0};
    save_bin_types = {0};
    txt_symbol_pattern = QStringLiteral("0x[0-9a-fA-F]+|0b[0-1]+|-?[0-9]+/.[0-9]+|-?[0-9]+|,| |") + QLatin1Char('\n')
                         + QLatin1Char('|') + QLatin1Char('\t');
    txt_number_pattern = QStringLiteral("(0x[0-9a-fA-F]+)|(0b[0-1]+)|(-?[0-9]+(/.[0-9]+)?)");
    debug_mode = user_mode.toUpper() == QLatin1String("DEBUG");

    reg_toggle = new QToolButton();
    reg_toggle->setText(reg_toggle_texts.value(false).first);
    reg_toggle->setToolTip(reg_toggle_texts.value(false).second);
    reg_toggle->setFixedWidth(10);
    // A background alone leaves the frame to the platform style, which
    // fills the 10-pixel button: no frame, no padding, only the glyph.
    reg_toggle->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 0px; }"
                                             "QToolButton:hover { background-color: #EAF2FB; }"));

    central_tabs = new CQvTab(nullptr, QString(), 35, 35, QStringLiteral("North"), QStringLiteral("TRIANGULAR"),
                              QString(), QList<SQvTabPage>(), false, nullptr);
    central_tabs->setMovable(false);

    bottom_tabs = new CQvTab(nullptr, QString(), 25, 25, QStringLiteral("North"), QStringLiteral("TRIANGULAR"),
                             QString(), QList<SQvTabPage>(), false, nullptr);

    log_view = new CQvTextEdit(nullptr, QString(), g_filter_txt, qv_local_path(g_launcher_clear_icon),
                               qv_local_path(g_launcher_save_icon));
    log_view->setReadOnly(true);
    log_view->document()->setMaximumBlockCount(k_log_view_max_blocks);
    bottom_tabs->set_pages({SQvTabPage{log_view, QStringLiteral("Log"), QString()}});

    m_about_name = app_name;

    control_slots.insert(QStringLiteral("menu_file_open"), &CQvChipLaunch::menu_load_on_clicked);
    control_slots.insert(QStringLiteral("menu_file_save"), &CQvChipLaunch::menu_save_on_clicked);
    control_slots.insert(QStringLiteral("menu_file_exit"), &CQvChipLaunch::menu_exit_on_clicked);
    control_slots.insert(QStringLiteral("menu_help_about"), &CQvChipLaunch::menu_about_on_clicked);
    control_slots.insert(QStringLiteral("menu_help_instruction"), &CQvChipLaunch::menu_instruction_on_clicked);
    control_slots.insert(QStringLiteral("menu_help_oss_licenses"), &CQvChipLaunch::menu_oss_licenses_on_clicked);
    control_slots.insert(QStringLiteral("menu_tool_txt2bin"), &CQvChipLaunch::menu_txt2bin_on_clicked);
    control_slots.insert(QStringLiteral("menu_tool_bin2h"), &CQvChipLaunch::menu_bin_to_h_on_clicked);
    control_slots.insert(QStringLiteral("menu_view"), &CQvChipLaunch::menu_view_on_clicked);
    control_slots.insert(QStringLiteral("switch_connect"), &CQvChipLaunch::connect_on_clicked);
    control_slots.insert(QStringLiteral("cmb_comm_mode"), &CQvChipLaunch::comm_mode_on_changed);
    control_slots.insert(QStringLiteral("cmb_device_addr"), &CQvChipLaunch::device_addr_on_changed);
    control_slots.insert(QStringLiteral("txt_drv_path"), &CQvChipLaunch::drv_path_on_changed);
    control_slots.insert(QStringLiteral("txt_chip_path"), &CQvChipLaunch::chip_path_on_changed);
    control_slots.insert(QStringLiteral("btn_wifi"), &CQvChipLaunch::wifi_on_clicked);
    control_slots.insert(QStringLiteral("btn_init"), &CQvChipLaunch::init_on_clicked);
    control_slots.insert(QStringLiteral("btn_reset"), &CQvChipLaunch::reset_on_clicked);
}

void CQvChipLaunch::update_title()
{
    QStringList parts = {app_name, user_mode, app_extra, app_edition, app_version};
    // The edition is dropped from its own place in the list, so that a name
    // or mode that happens to read like the edition stays.
    if (app_edition.toUpper() == QLatin1String("NORMAL"))
        parts[3].clear();
    parts.removeAll(QString());
    title = parts.join(QLatin1Char(' '));
    setWindowTitle(title);
}

void CQvChipLaunch::update_icon()
{
    icon_path = debug_mode ? g_launcher_debug_icon : g_launcher_icon;
    // The icon file holds pictures up to 256 x 256, and the window system
    // is handed all of them: reading them takes as long as building the
    // rest of the window. The first frame does not show the icon, so a
    // window that has not painted yet gets it right after its first frame.
    if (m_first_frame_painted)
        apply_icon();
    else
        m_icon_pending = true;
}

void CQvChipLaunch::apply_icon()
{
    m_icon_pending = false;
    setWindowIcon(QIcon(qv_local_path(icon_path)));
}

bool CQvChipLaunch::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_first_frame_painted) {
        m_first_frame_painted = true;
        // After the children have painted and the frame is on the screen.
        QTimer::singleShot(0, this, [this]() {
            if (m_icon_pending)
                apply_icon();
        });
    }
    return handled;
}

CQvHelpAbout *CQvChipLaunch::about_window()
{
    if (m_about == nullptr)
        m_about = new CQvHelpAbout(nullptr, m_about_name, user_mode, app_version, g_image_help_head, g_image_help_logo,
                                   g_image_help_people, g_about_motto, g_image_help_copy, g_image_help_web,
                                   copy_right_text, g_about_web_link);
    return m_about;
}

void CQvChipLaunch::update_title_and_icon()
{
    update_title();
    update_icon();
}

void CQvChipLaunch::init_connections()
{
    connect(reg_toggle, SIGNAL(clicked(bool)), this, SLOT(hide_reg_on_clicked(bool)));
    connect(central_tabs, SIGNAL(m_value_changed(int)), this, SLOT(central_tab_on_changed(qint32)));
}

void CQvChipLaunch::move_to_screen_center()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty() || !screens.first())
        return;
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screens.first()->geometry()));
}

bool CQvChipLaunch::has_control_slot(const QString &name) const
{
    return control_slots.contains(name);
}

void CQvChipLaunch::invoke_control_slot(const QString &name, const QVariant &value)
{
    const control_slot slot = control_slots.value(name, nullptr);
    if (slot)
        (this->*slot)(value);
}

void CQvChipLaunch::set_toolbar_visible(const QString &title_arg, bool visible)
{
    if (tool_bar)
        tool_bar->set_toolbar_visible(title_arg, visible);
}

void CQvChipLaunch::print_log(const QString &text, EQvLogType type, bool display)
{
    if (global_function)
        global_function->print_log(text, type, display);
}

void CQvChipLaunch::hide_reg_on_clicked(bool)
{
    reg_hidden = !reg_hidden;
    if (auto_layout) {
        if (CQvRegisterBar *bar = auto_layout->get_register_bar())
            bar->setVisible(!reg_hidden);
    }
    reg_toggle->setText(reg_toggle_texts.value(reg_hidden).first);
    reg_toggle->setToolTip(reg_toggle_texts.value(reg_hidden).second);
}

void CQvChipLaunch::central_tab_on_changed(int index)
{
    // Negative while the tabs are rebuilt; an index without a page entry
    // belongs to no page of the tool.
    if (index < 0 || index >= central_pages.size())
        return;
    const QString &page_title = central_pages.at(index).title;
    print_log(QStringLiteral("Switched to \"%1\" tab.").arg(page_title), EQvLogType::Info);
    if (bar_layout)
        bar_layout->set_shortcuts_enabled(page_title != QLatin1String("QuickSetting"));
    tab_changed_handler(index);
}

void CQvChipLaunch::append_log(const QString &colour, const QString &text)
{
    bottom_tabs->setCurrentWidget(log_view);
    // Records come in bursts (a synchronisation logs every register it
    // changes). They reach the view together, once the records already
    // waiting have arrived: one layout of the view per burst instead of one
    // per record, and of a burst longer than the view keeps only what stays.
    m_pending_log.append(qMakePair(colour, text));
    if (m_pending_log.size() > k_log_view_max_blocks)
        m_pending_log.removeFirst();
    if (!m_log_flush_posted) {
        m_log_flush_posted = true;
        QMetaObject::invokeMethod(this, &CQvChipLaunch::flush_log_view, Qt::QueuedConnection);
    }
}

void CQvChipLaunch::flush_log_view()
{
    m_log_flush_posted = false;
    if (m_pending_log.isEmpty())
        return;
    QTextDocument *document = log_view->document();
    // An empty colour name keeps the view's current colour.
    const QColor current = log_view->textColor();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    bool first = document->isEmpty();
    for (const QPair<QString, QString> &record : qAsConst(m_pending_log)) {
        QColor colour = current;
        if (!record.first.isEmpty())
            colour.setNamedColor(record.first);
        QTextCharFormat format;
        format.setForeground(colour);
        if (!first)
            cursor.insertBlock();
        first = false;
        // The records are plain text: a message that happens to look like
        // markup is shown as it stands.
        cursor.insertText(record.second, format);
    }
    cursor.endEditBlock();
    m_pending_log.clear();
    QTextCursor end = log_view->textCursor();
    end.movePosition(QTextCursor::End);
    log_view->setTextCursor(end);
    log_view->setTextColor(current);
}

bool CQvChipLaunch::ask_close()
{
    QString reason;
    if (!close_handler(reason)) {
        print_log(QStringLiteral("Failed to close the application: %1.").arg(reason), EQvLogType::Warning);
        return false;
    }
    print_log(QStringLiteral("Closed the application."), EQvLogType::Info);
    return true;
}

void CQvChipLaunch::closeEvent(QCloseEvent *event)
{
    if (m_close_granted) {
        event->accept();
        return;
    }
    if (!ask_close()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CQvChipLaunch::menu_exit_on_clicked(QVariant)
{
    if (!started)
        return;
    if (!ask_close())
        return;
    m_close_granted = true;
    close();
    m_close_granted = false;
}

// Hooks: the base answers yes to every check and does nothing otherwise.

void CQvChipLaunch::tab_changed_handler(int) { }

bool CQvChipLaunch::close_handler(QString &)
{
    return true;
}

void CQvChipLaunch::connect_handler(bool) { }

bool CQvChipLaunch::comm_switch_check(int, QString &)
{
    return true;
}

void CQvChipLaunch::comm_switched_handler(int) { }

bool CQvChipLaunch::spare_check(int, QString &)
{
    return true;
}

bool CQvChipLaunch::device_addr_check(quint8, QString &)
{
    return true;
}

void CQvChipLaunch::device_changed_handler(bool, quint16) { }
void CQvChipLaunch::init_handler() { }
void CQvChipLaunch::reset_handler() { }
void CQvChipLaunch::comm_finished_handler(bool, SQvCommRxParam *) { }
void CQvChipLaunch::message_begin_handler(EQvMessageType) { }
void CQvChipLaunch::message_end_handler(EQvMessageType, EQvMessageValue) { }
void CQvChipLaunch::booting_handler() { }
void CQvChipLaunch::register_bar_handler() { }
void CQvChipLaunch::progress_handler(qlonglong) { }
void CQvChipLaunch::file_loaded_handler() { }
void CQvChipLaunch::regs_synchronized_handler(SQvCommStep *, SQvCommRxParam *) { }

bool CQvChipLaunch::save_json_handler(const QString &, QString &)
{
    return true;
}

void CQvChipLaunch::device_addr_switched_handler() { }

void CQvChipLaunch::progress_on_changed(qlonglong progress)
{
    progress_handler(progress);
}
