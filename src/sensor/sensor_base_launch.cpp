// The sensor launcher: construction, start-up, link items, work-mode combo,
// user guides, the launcher's own tabs and the sensor configuration XML.

#include "sensor/sensor_base_launch.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/file_check.h"
#include "core/global_function.h"
#include "core/global_names.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/xml_operate.h"
#include "launcher/launcher_consts.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "launcher/launcher_paths.h"
#include "registers/dialog.h"
#include "widgets/bar_builder.h"
#include "widgets/dialog_seam.h"
#include "widgets/label.h"
#include "widgets/tool_bar.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

// Weights are relative and become percentages of their sum in loading_step_percents. These four
// sum to 10 and give 70, 10, 10 and 10. With the custom graph step appended the sum is 11 and
// truncation gives 63 and four times 9, so the shares add up to 99, not 100. The order here is the
// order of loading.
const QList<CQvSensorBaseLaunch::SLoadingStep> CQvSensorBaseLaunch::module_handlers = {
    {7, &CQvSensorBaseLaunch::init_register_module_handler},
    {1, &CQvSensorBaseLaunch::init_quick_setting_module_handler},
    {1, &CQvSensorBaseLaunch::init_bootloader_module_handler},
    {1, &CQvSensorBaseLaunch::init_graph_module_handler},
};

// The casts turn pointers to this class's members into the base's slot type, so the entries can
// share one map with the base's own. Such a pointer may only be called on an object that really is
// a CQvSensorBaseLaunch.
const QMap<QString, CQvChipLaunch::control_slot> CQvSensorBaseLaunch::help_menu_slots = {
    {QStringLiteral("menu_help_chinese_instruction"),
     static_cast<CQvChipLaunch::control_slot>(&CQvSensorBaseLaunch::chinese_instruction_on_clicked)},
    {QStringLiteral("menu_help_english_instruction"),
     static_cast<CQvChipLaunch::control_slot>(&CQvSensorBaseLaunch::english_instruction_on_clicked)},
};

// The texts must stay in lower case: the look-up lowers only the mode it is given, not these
// entries. The levels give the masks 4, 2 and 1.
const QList<SQvSensorUserLevel> CQvSensorBaseLaunch::user_levels = {
    {QStringLiteral("debug"), 2},
    {QStringLiteral("user"), 1},
    {QStringLiteral("customer"), 0},
};

namespace {

const QString start_failed = QStringLiteral("Failed to start the application: ");
const QString work_mode_combo = QStringLiteral("cmb_work_mode");
// Each of these two names stands for both a bar-layout action and a tool bar, so
// comm_switched_handler switches the two together with one string.
const QString iic_items = QStringLiteral("IICCfg");
const QString adb_items = QStringLiteral("ADBCfg");
const QString quick_setting_page = QStringLiteral("QuickSetting");

}  // namespace

// Leaves level and mask untouched when no entry matches, so the caller sets its fallback values
// first. "Debug" is lowered to "debug" and gives level 2 and mask 1 << 2 = 4.
void find_user_level(const QString &user_mode, quint8 &level, quint32 &mask)
{
    const QString mode = user_mode.toLower();
    for (const SQvSensorUserLevel &entry : CQvSensorBaseLaunch::user_levels) {
        if (entry.text == mode) {
            level = entry.level;
            mask = 1u << entry.level;
            return;
        }
    }
}

// The base is built first because reset_state reads user_mode, and connect_signals adds to
// control_slots, both of which come from it.
CQvSensorBaseLaunch::CQvSensorBaseLaunch(QWidget *parent, const QString &name, const QString &version,
                                         const QString &release, const QString &user_mode_arg, const QString &extra,
                                         quint16 usb_report_size_arg, quint16 usb_follow_up_wait_arg)
    : CQvChipLaunch(parent, name, version, release, user_mode_arg, extra, usb_report_size_arg, usb_follow_up_wait_arg)
{
    // A default future counts as started, finished and canceled: waiting
    // for the record task returns at once until one runs.
    reset_state();
    connect_signals();
}

CQvSensorBaseLaunch::~CQvSensorBaseLaunch()
{
    // No answer check or handler of the launcher's jobs runs while its
    // members go.
    job_owner->release();
    // The record task reads the launcher's members and calls its line hooks, so it has to end
    // before anything below is deleted.
    record_future.waitForFinished();
    delete sensor_config;
    sensor_config = nullptr;
    // The QPointer is null when the dialog has already been destroyed, and deleting null does
    // nothing.
    delete chip_dialog.data();
    // The channel labels that found no form row belong to the launcher;
    // those placed in a page went with it.
    for (const QPointer<CQvLabel> &label : qAsConst(channel_status_labels)) {
        // A label destroyed with its page reads as null here, and one that still has a parent is
        // left to that parent. Deleting it as well would free it twice.
        if (label && !label->parent())
            delete label.data();
    }
    channel_status_labels.clear();
}

void CQvSensorBaseLaunch::closeEvent(QCloseEvent *event)
{
    // The base decides first whether the window closes. After a refused close nothing here has
    // changed and recording can go on.
    CQvChipLaunch::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Set before the wait, so that no new record task counts as allowed once the running one has
    // ended.
    window_closed = true;
    record_future.waitForFinished();
}

// Puts the members at their starting values without freeing anything: pointers are only dropped.
// It therefore fits a launcher that owns no document, dialog or labels yet, as in the constructor.
void CQvSensorBaseLaunch::reset_state()
{
    chip_identified = false;
    module_tabs = false;
    custom_graph_wanted = false;
    refresh_running = false;
    refresh_requested = false;
    refresh_all_groups = false;
    global_reading = false;
    range_reading_off = false;
    status_reading = false;
    cache_clear_pending = false;
    first_record_pending = false;
    reset_to_defaults = false;
    sequence_flag = false;
    current_mode.clear();
    recorder.clear_record_path();
    record_buffer.clear();
    chip_dialog.clear();
    sensor_config = nullptr;
    data_graph_page.clear();
    custom_graph_page = nullptr;
    loading_dialog.clear();
    lbl_chip_name.clear();
    btn_reset.clear();
    btn_wifi.clear();
    refresh_interval_box.clear();
    own_tabs.clear();
    chip_choices.clear();
    candidate_chips.clear();
    chip_records.clear();
    control_commands.clear();
    pending_commands.clear();
    mode_fields.clear();
    linkage_source_fields.clear();
    channel_status_labels.clear();
    loading_percents.clear();
    lifecycle = SLifecycle();
    loading_bar.clear();
    record_snapshot.clear();
    record_empty_cells.clear();
    record_line_empty_cells.clear();
    rx_handlers.clear();
    snapshot_extra_key = 255;
    comm_keywords = CQvSensorSequence::keyword_map();
    // A copy for this launcher, so start_application can append a step without touching the shared
    // static list.
    loading_steps = module_handlers;
    reg_addr_bytes = 0;
    reg_data_bytes = 0;
    reg_cfg_option = true;
    find_user_level();
}

void CQvSensorBaseLaunch::find_user_level()
{
    // Cleared first because the free function writes nothing for an unknown mode; level 0 with
    // mask 0 then marks "no match", while "customer" has level 0 with mask 1. The leading :: on
    // the call is needed, since this member hides the free function of the same name.
    user_level = 0;
    user_mask = 0;
    ::find_user_level(user_mode, user_level, user_mask);
}

// The progress goes through a signal with the default connection type: an emit from the launcher's
// own thread runs the slot directly, one from another thread is queued to the launcher's thread.
void CQvSensorBaseLaunch::connect_signals()
{
    connect(this, &CQvSensorBaseLaunch::sig_loading_progress, this, &CQvSensorBaseLaunch::slot_loading_progress);
    for (auto it = help_menu_slots.cbegin(); it != help_menu_slots.cend(); ++it)
        control_slots.insert(it.key(), it.value());
}

// Without a global_function object the line is dropped silently.
void CQvSensorBaseLaunch::log_line(const QString &text, EQvLogType type)
{
    if (global_function)
        global_function->print_log(text, type, true);
}

// The splitter is tried only after the log was created. Either failure is shown in a box rather
// than logged, as there may be no log to write to.
bool CQvSensorBaseLaunch::start_log()
{
    QString error;
    if (init_log(&error) && init_splitter())
        return true;
    CQvDialogSeam::warning(this, QStringLiteral("warning"),
                           start_failed + QStringLiteral("failed to create log operation."), QMessageBox::Ok);
    quit_application();
    return false;
}

// Routes each command by its control name: "btn" is tested first, so a name holding both parts
// goes to the button handler, and a name with neither gets no slot. The match is case-sensitive.
// The constructor empties control_commands, so they have to be filled after construction and
// before start_application.
void CQvSensorBaseLaunch::register_work_mode_controls()
{
    for (const SQvSensorControlCommand &command : qAsConst(control_commands)) {
        if (command.control_name.contains(QStringLiteral("btn")))
            control_slots.insert(command.control_name,
                                 static_cast<control_slot>(&CQvSensorBaseLaunch::control_button_on_clicked));
        else if (command.control_name.contains(QStringLiteral("cmb")))
            control_slots.insert(command.control_name,
                                 static_cast<control_slot>(&CQvSensorBaseLaunch::work_mode_on_changed));
    }
}

bool CQvSensorBaseLaunch::start_application()
{
    register_work_mode_controls();

    QString error;
    // The steps run in this order and the first failure skips the rest, so error holds the text of
    // the step that failed.
    if (!init_comm(&error) || !init_control_layout(&error) || !init_bar_layout(&error)
        || !init_style_sheet(g_launcher_style_sheet)) {
        // A style sheet that cannot be applied says nothing itself.
        if (error.isEmpty())
            error = QStringLiteral("set QSS style failed!");
        log_line(start_failed + error, EQvLogType::Error);
        return false;
    }

    // Appended last, so the custom graph page loads after the other modules. The flag has to be
    // set before start_application to have this effect.
    if (custom_graph_wanted)
        loading_steps.append({1, &CQvSensorBaseLaunch::init_custom_graph_module_handler});

    if (bar_layout && tool_bar) {
        init_copy_right();
        bar_layout->add_view_actions(tool_bar->bar_names());
        // The item shown at start becomes the mode to fall back to, should the first work-mode
        // command be refused.
        if (auto *combo = qobject_cast<QComboBox *>(tool_bar->control(work_mode_combo)))
            current_mode = combo->currentText();
    }

    if (!debug_mode) {
        for (QAction *action : menuBar()->actions()) {
            if (action->text() == QStringLiteral("Tools"))
                action->setVisible(false);
        }
    }

    if (!init_status_bar()) {
        log_line(start_failed + QStringLiteral("faild to check comm control."), EQvLogType::Error);
        return false;
    }

    // No switch has happened yet, so the handler is called by hand to make the actions and tool
    // bars match the link selected at start.
    if (cmb_comm_mode && g_protocol_types.contains(cmb_comm_mode->currentText()))
        comm_switched_handler(g_protocol_types.value(cmb_comm_mode->currentText()));

    init_status_widgets();

    log_line(QStringLiteral("Welcome to start the application: Name-%1 Version-%2 Release-%3.")
                 .arg(app_name, app_version, user_mode),
             EQvLogType::Info);
    // Reached only when every step above succeeded; until then open_instruction refuses to open a
    // guide.
    started = true;

    // A chip that is already known, with no candidates to pick from, is chosen at once. The result
    // of choose_chip does not change the result of the start-up.
    if (candidate_chips.isEmpty() && chip_identified)
        choose_chip();
    return true;
}

// Needs the layouts built before it. A name that is absent, or that belongs to another widget
// type, leaves its pointer null, so users of these pointers check them.
void CQvSensorBaseLaunch::init_status_widgets()
{
    if (bar_layout)
        lbl_chip_name = qobject_cast<QLabel *>(bar_layout->status_widgets.value(QStringLiteral("lbl_chip_name")));
    if (tool_bar) {
        btn_reset = qobject_cast<QPushButton *>(tool_bar->control(QStringLiteral("btn_reset")));
        btn_wifi = qobject_cast<QPushButton *>(tool_bar->control(QStringLiteral("btn_wifi")));
    }
}

void CQvSensorBaseLaunch::comm_switched_handler(int link)
{
    const QString *shown = nullptr;
    const QString *hidden = nullptr;
    // The second arguments, 0 here and 2 below, serve when the table lacks the name. A link that
    // is neither of the two leaves the bars as they are, but link_changed_handler still hears of
    // it.
    if (link == g_protocol_types.value(QStringLiteral("IIC"), 0)) {
        shown = &iic_items;
        hidden = &adb_items;
    } else if (link == g_protocol_types.value(QStringLiteral("ADB"), 2)) {
        shown = &adb_items;
        hidden = &iic_items;
    }
    if (shown && hidden) {
        if (bar_layout) {
            bar_layout->set_action_checked(*shown, true);
            bar_layout->set_action_enabled(*shown, true);
            bar_layout->set_action_checked(*hidden, false);
            bar_layout->set_action_enabled(*hidden, false);
        }
        if (tool_bar) {
            tool_bar->set_toolbar_visible(*shown, true);
            tool_bar->set_toolbar_visible(*hidden, false);
        }
    }
    link_changed_handler(link);
}

bool CQvSensorBaseLaunch::comm_switch_check(int link, QString &reason)
{
    Q_UNUSED(link)
    Q_UNUSED(reason)
    return true;
}

// Only hides the chip dialog; whether that worked has no influence, and this launcher never
// refuses the close.
bool CQvSensorBaseLaunch::close_handler(QString &reason)
{
    Q_UNUSED(reason)
    show_chip_dialog(false);
    return true;
}

QComboBox *CQvSensorBaseLaunch::work_mode_box() const
{
    return tool_bar ? qobject_cast<QComboBox *>(tool_bar->control(work_mode_combo)) : nullptr;
}

void CQvSensorBaseLaunch::set_work_mode_combo(const QString &text)
{
    QComboBox *combo = work_mode_box();
    if (!combo)
        return;
    // The combo's report reaches the work-mode command through the control
    // map; it stays silent while the mode is only shown.
    const QSignalBlocker blocker(combo);
    // Finds the item regardless of case, which setCurrentText does not do: with an item "Normal"
    // and the text "NORMAL" it is this loop that selects the item. current_mode keeps the text as
    // it was passed.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            combo->setCurrentIndex(i);
    }
    combo->setCurrentText(text);
    current_mode = text;
}

bool CQvSensorBaseLaunch::is_work_mode(const QString &name) const
{
    const QComboBox *combo = work_mode_box();
    if (!combo)
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// pending_commands also holds commands of buttons, so only names that are items of the combo
// count. Without a combo the answer is false.
bool CQvSensorBaseLaunch::work_mode_pending() const
{
    for (const QString &name : pending_commands) {
        if (is_work_mode(name))
            return true;
    }
    return false;
}

void CQvSensorBaseLaunch::chinese_instruction_on_clicked(QVariant value)
{
    Q_UNUSED(value)
    open_instruction(QStringLiteral("chinese"), cn_guide_path, cn_guide_md5);
}

void CQvSensorBaseLaunch::english_instruction_on_clicked(QVariant value)
{
    Q_UNUSED(value)
    open_instruction(QStringLiteral("english"), en_guide_path, en_guide_md5);
}

void CQvSensorBaseLaunch::open_instruction(const QString &language, const QString &path, const QString &md5)
{
    const QString failed = QStringLiteral("Failed to open the %1 instruction: ").arg(language);
    // A guide opens only after a complete start-up, and only when register files are listed or the
    // chip is identified.
    if (!started || (reg_cfg_files.isEmpty() && !chip_identified)) {
        log_line(failed + QStringLiteral("UI layout is not initialized."), EQvLogType::Warning);
        return;
    }
    // The check below takes the path as configured, while the viewer gets this local path made
    // absolute, because a file URL needs a full path.
    const QString local = qv_local_path(path);
    const QString reason = guide_file_problem(path, md5);
    if (!reason.isEmpty()) {
        log_line(failed + reason, EQvLogType::Error);
        return;
    }
    // The desktop may have no viewer for the file.
    if (!CQvDialogSeam::open_url(QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath())))
        log_line(failed + QStringLiteral("No viewer can open the file."), EQvLogType::Error);
}

void CQvSensorBaseLaunch::tab_on_changed(int index)
{
    // Qt reports index -1 when the last tab is removed.
    if (index < 0 || !own_tabs)
        return;
    const QList<SQvTabPage> pages = own_tabs->pages();
    // The page list may be shorter than the tab bar; a tab beyond its end is named by its own
    // text.
    const QString name = index < pages.size() ? pages.at(index).title : own_tabs->tabText(index);
    log_line(QStringLiteral("Switched to \"%1\" tab.").arg(name), EQvLogType::Info);
    // Shortcuts are off while the quick-setting page is in front and on again for any other tab.
    if (bar_layout)
        bar_layout->set_shortcuts_enabled(name != quick_setting_page);
    tab_changed_handler(index);
}

// Works in stages: look the name up in the digest table, read the file, compare its digest, parse
// the bytes. An unknown name returns false without a log line and keeps the document loaded
// before; each later failure is logged and leaves sensor_config null.
bool CQvSensorBaseLaunch::load_register_config(const QString &name)
{
    QString path;
    QString digest;
    if (!find_file_path(file_digests, name, &path, &digest, Qt::CaseInsensitive))
        return false;
    // The earlier document goes before the new one is read, so a failed load cannot leave another
    // file's configuration in use. Pointers to the old document are invalid from here on.
    delete sensor_config;
    sensor_config = nullptr;

    const QString failed = QStringLiteral("Failed to parse the register configuration file in ");
    const QString local = qv_local_path(path);
    // Read once: the bytes whose digest was checked are the ones parsed and
    // kept, for every Connect and Reset after.
    QByteArray bytes;
    SQvFileReadFailure failure;
    const EQvFileRead read = qv_read_regular_file(local, g_text_file_max_bytes, &bytes, &failure);
    if (read == EQvFileRead::Missing) {
        log_line(failed + QStringLiteral("%1: File is not exist!").arg(path), EQvLogType::Error);
        return false;
    }
    if (read != EQvFileRead::Read) {
        log_line(failed + qv_file_read_text(path, failure, QStringLiteral("%1: cannot be opened.").arg(path)),
                 EQvLogType::Error);
        return false;
    }
    // The comparison is exact, including case, so the digests in the table must be written the way
    // get_bytes_md5 writes them.
    if (get_bytes_md5(bytes) != digest) {
        log_line(failed + QStringLiteral("%1: checksum mismatch.").arg(path), EQvLogType::Error);
        return false;
    }
    auto *document = new CQvXmlOperate(local);
    if (!document->load_bytes(bytes)) {
        delete document;
        log_line(failed + QStringLiteral("\"%1\": illegal format.").arg(path), EQvLogType::Error);
        return false;
    }
    // Assigned only after the digest and the parse succeeded, so a non-null sensor_config is
    // always a fully loaded document.
    sensor_config = document;
    return true;
}

QList<QDomElement> CQvSensorBaseLaunch::reload_child_elements(CQvXmlOperate *document, const QDomElement &element)
{
    // A null root means that nothing was loaded, and the caller gets an empty list instead of an
    // error.
    if (!document || document->get_root().isNull())
        return {};
    return document->get_child_elements(element);
}

// Defaults of the hooks.

bool CQvSensorBaseLaunch::create_loading_process(quint32, const QString &)
{
    // By default a chip has no loading process of its own, and its pages come from the module
    // handlers.
    return false;
}

bool CQvSensorBaseLaunch::register_module_check(SQvSensorRegisterModule &)
{
    return true;
}

bool CQvSensorBaseLaunch::quick_setting_module_check()
{
    return true;
}

// Unlike the register and quick-setting checks, this one and the graph check default to false:
// their pages need particulars that only a chip launcher can fill in.
bool CQvSensorBaseLaunch::bootloader_module_check(SQvSensorModuleRecord &)
{
    return false;
}

bool CQvSensorBaseLaunch::graph_module_check(SQvSensorGraphSettings &, SQvSensorGraphConfig &)
{
    return false;
}

bool CQvSensorBaseLaunch::mode_fields_check(QList<SQvSensorLinkage> &)
{
    return false;
}

bool CQvSensorBaseLaunch::channel_fields_check(SQvSensorChannelModes &)
{
    return false;
}

bool CQvSensorBaseLaunch::channel_status_check(SQvSensorChannelStatus &)
{
    return false;
}

bool CQvSensorBaseLaunch::status_refresh_check(SQvSensorRefreshBox &)
{
    return false;
}

// True with error untouched means that nothing failed, so no failure is logged for the default.
// The other Connect and Reset operations below behave the same way.
bool CQvSensorBaseLaunch::connect_error_operation(void *, SQvCommRxParam *, QString &)
{
    return true;
}

bool CQvSensorBaseLaunch::connect_end_operation(void *, SQvCommRxParam *, QString &)
{
    return true;
}

bool CQvSensorBaseLaunch::reset_error_operation(void *, SQvCommRxParam *, QString &)
{
    return true;
}

bool CQvSensorBaseLaunch::reset_end_operation(void *, SQvCommRxParam *, QString &)
{
    return true;
}

// The refused command never reached current_mode, so showing that mode puts the combo back to the
// last one the chip took. An override that skips this leaves the combo as it is.
bool CQvSensorBaseLaunch::mode_error_operation(void *, SQvCommRxParam *, const QString &, QString &)
{
    show_current_mode();
    return true;
}

void CQvSensorBaseLaunch::show_current_mode()
{
    // A later work mode still on its way shows until its own end.
    if (!work_mode_pending())
        set_work_mode_combo(current_mode);
}

bool CQvSensorBaseLaunch::mode_end_operation(void *, SQvCommRxParam *, const QString &command, QString &)
{
    take_mode(command);
    return true;
}

void CQvSensorBaseLaunch::take_mode(const QString &command)
{
    // A command that is no work mode (a button's calibration, say) leaves
    // the work mode as it was: the stored mode, which a refused mode puts
    // the combo back to, stays one the combo shows.
    if (!is_work_mode(command)) {
        // Without a combo there is no list to tell work modes from other commands, so each command
        // taken is recorded as the current mode.
        if (!work_mode_box())
            current_mode = command;
        return;
    }
    // Recorded even while a later mode is pending. If B is taken while C is on its way, the combo
    // stays on C; should C then be refused, show_current_mode puts it back to B.
    current_mode = command;
    // The combo shows the mode the chip took, also after an earlier
    // command's failure put it back.
    if (!work_mode_pending())
        set_work_mode_combo(command);
}

// This hook and those after it have no effect by default, and those with a result report success,
// so a chip launcher overrides only the ones it needs.
bool CQvSensorBaseLaunch::reading_finished_handler(SQvCommRxParam *)
{
    return true;
}

bool CQvSensorBaseLaunch::clear_cache_operation()
{
    return true;
}

bool CQvSensorBaseLaunch::refresh_state_handler(bool)
{
    return true;
}

// Called at the end of comm_switched_handler, once the bars already match the new link.
void CQvSensorBaseLaunch::link_changed_handler(int) { }

bool CQvSensorBaseLaunch::control_command_check()
{
    return true;
}

bool CQvSensorBaseLaunch::graph_page_created_handler()
{
    return true;
}

bool CQvSensorBaseLaunch::chip_chosen_check()
{
    return true;
}

bool CQvSensorBaseLaunch::reading_processed_handler()
{
    return true;
}

bool CQvSensorBaseLaunch::chip_dialog_handler()
{
    return true;
}

bool CQvSensorBaseLaunch::pages_created_handler()
{
    return true;
}
