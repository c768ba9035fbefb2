// Start-up operations of the launcher base: log, layout files, central
// widget, style sheet and copy-right text.

#include "launcher/chip_launch.h"

#include "comm/comm_operate.h"
#include "core/global_function.h"
#include "core/log_operate.h"
#include "core/path_util.h"
#include "launcher/help_about.h"
#include "launcher/launcher_consts.h"
#include "launcher/launcher_paths.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/field_control_config.h"
#include "registers/register_bar.h"
#include "scripts/quick_setting.h"
#include "widgets/bar_builder.h"
#include "widgets/tool_bar.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QSplitter>

// Works from debug_mode, app_name and app_version, so these must hold their values before
// start_application is called. The global_function made here wraps the new log and is later passed
// to the register layout, so this step comes before init_register_layout. It has no failing path:
// it clears the error text and returns true.
bool CQvChipLaunch::init_log(QString *error)
{
    log = new CQvLogOperate(nullptr, debug_mode, app_name, app_version, g_launcher_log_folder);
    // The string form of connect is matched at run time only. If the arguments of m_append_log or
    // append_log change, this line still compiles, but log lines no longer reach append_log.
    connect(log, SIGNAL(m_append_log(QString, QString)), this, SLOT(append_log(QString, QString)));
    global_function = new CQvGlobalFunction(nullptr, log, debug_mode);
    if (error)
        error->clear();
    return true;
}

// Shared frame of the two layout loaders. The name is looked up in file_digests without regard to
// case, which yields the path and its digest, and the build callback makes the object and tells
// whether it loaded. When build returns false, whatever the cause, the error text names the path
// as a missing configuration file; on success error is left untouched.
bool CQvChipLaunch::load_layout_file(const QString &name, QString *error,
                                     const std::function<bool(const QString &, const QString &)> &build)
{
    QString path;
    QString digest;
    find_file_path(file_digests, name, &path, &digest, Qt::CaseInsensitive);
    // Debug mode uses the layout files as they are.
    if (debug_mode)
        digest.clear();
    if (build(qv_local_path(path), digest))
        return true;
    if (error)
        *error = QStringLiteral("missing configuration file in \"%1\".").arg(path);
    return false;
}

bool CQvChipLaunch::init_bar_layout(QString *error)
{
    return load_layout_file(g_bar_layout_name, error, [this](const QString &path, const QString &digest) {
        // The member is set before the load result is known, so a non-null bar_layout alone does
        // not prove that the layout was loaded. The return value does.
        bar_layout = new CQvBarLayout(this, path, digest);
        return bar_layout->is_loaded();
    });
}

bool CQvChipLaunch::init_control_layout(QString *error)
{
    return load_layout_file(g_control_layout_name, error, [this](const QString &path, const QString &digest) {
        tool_bar = new CQvToolBar(this, path, digest);
        if (!tool_bar->is_loaded())
            return false;
        tool_bar->set_controls_enabled(true);
        return true;
    });
}

// Needs central_tabs and log, and changes nothing when either is null. Adding the two tab widgets
// makes them children of the splitter, and setCentralWidget then hands the splitter to the main
// window, which deletes it.
bool CQvChipLaunch::init_splitter()
{
    if (!central_tabs || !log)
        return false;
    splitter = new QSplitter(Qt::Vertical);
    central_tabs->set_pages(central_pages);
    splitter->addWidget(central_tabs);
    splitter->addWidget(bottom_tabs);
    setCentralWidget(splitter);
    // Pane 0 is the central tabs, which take the extra height when the window grows. Without the
    // next line a user could drag the handle until one pane vanishes.
    splitter->setStretchFactor(0, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setAutoFillBackground(true);
    return true;
}

// Ties the slots registered by field name in field_slots to their fields. It needs auto_layout, so
// it can only work after init_register_layout; with no slots registered there is nothing to do and
// that counts as success. A second call would connect again, and each slot would then run twice
// per report.
bool CQvChipLaunch::connect_field_controls()
{
    if (!auto_layout)
        return false;
    if (field_slots.isEmpty())
        return true;
    // The register pages make a field's control when its page is first
    // shown; the field passes on every report of its control, whenever the
    // control was made, so the operation hears the control through it.
    static const QList<qint32> value_control_kinds = {QV_CONTROL_FLAG,   QV_CONTROL_COMBO, QV_CONTROL_LABEL,
                                                      QV_CONTROL_STATUS, QV_CONTROL_EDIT,  QV_CONTROL_SPIN};
    const QMap<QString, CQvChipRegField *> fields = auto_layout->get_flds_by_name(field_slots.keys());
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        CQvChipRegField *field = it.value();
        const field_slot slot = field_slots.value(it.key(), nullptr);
        // A name without a field, a null slot or a field of another control kind is passed over
        // silently, and the result is still true.
        if (!field || !slot || !value_control_kinds.contains(field->get_type()))
            continue;
        // The slot is captured by value because the loop variable is gone when the signal arrives.
        // Passing this as context ends the connection when the launcher is destroyed.
        connect(field, &CQvChipRegField::m_fld_changed, this,
                [this, slot](CQvChipRegField *, SQvControlSignal *signal) { (this->*slot)(signal); });
    }
    return true;
}

bool CQvChipLaunch::init_style_sheet(const QString &path)
{
    return apply_style_sheet(QString(path));
}

// Sets the sheet for the whole application, replacing the previous one. It returns false when
// there is no QApplication (a plain QCoreApplication gives null in the cast) or the file cannot be
// opened. An empty file succeeds and clears the sheet.
bool CQvChipLaunch::apply_style_sheet(const QString &path)
{
    QFile file(qv_local_path(path));
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // Only the text before the first zero byte is style sheet: of ten bytes with a zero at index
    // 6, the first six are kept.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    application->setStyleSheet(QString::fromUtf8(bytes));
    file.close();
    return true;
}

// With a first release year of 2021, the text is "©2021 " plus the holder during 2021 and
// "©2021-2024 " plus the holder in 2024. A later year, or text that toInt turns into 0, is logged
// as an error and leaves copy_right_text as it was.
void CQvChipLaunch::init_copy_right()
{
    const QString year = QDateTime::currentDateTime().toString(QStringLiteral("yyyy"));
    const int first = first_release_year.toInt();
    if (first_release_year == year) {
        copy_right_text = QStringLiteral("\u00a9%1 %2").arg(year, g_copy_right_holder);
    } else if (first != 0 && first < year.toInt()) {
        copy_right_text = QStringLiteral("\u00a9%1-%2 %3").arg(first_release_year, year, g_copy_right_holder);
    } else {
        print_log(QStringLiteral("Failed to set copyright: the first release time is wrong."), EQvLogType::Error);
    }

    // The text goes to the about window only if that window exists already, and to the status bar
    // only if the bar layout has a QLabel under this name.
    if (m_about)
        m_about->set_copy_right_text(copy_right_text);
    if (!bar_layout)
        return;
    if (auto *label = qobject_cast<QLabel *>(bar_layout->status_widgets.value(QStringLiteral("lbl_copy_right"))))
        label->setText(copy_right_text);
}

// Start-up operations of a chip launcher.

bool CQvChipLaunch::init_register_layout(QString *error)
{
    // Takes comm and global_function as they are now, so init_log and init_comm have to run before
    // it.
    auto_layout = new CQvAutoLayout(nullptr, comm, &adapter_params, comm_limit, frame_overhead, reg_addr_step,
                                    reg_addr_bytes, reg_data_bytes, debug_mode ? 1 : 0, global_function,
                                    g_launcher_fold_icon, g_launcher_unfold_icon, g_launcher_set_icon,
                                    g_launcher_download_icon, g_launcher_upload_icon, 1, 1);
    connect(auto_layout, &CQvAutoLayout::m_emit_progress, this, &CQvChipLaunch::progress_on_changed);
    // Debug mode uses the register files as they are.
    const QMap<QString, QString> digests = debug_mode ? QMap<QString, QString>() : file_digests;
    auto_layout->set_all_regs(&all_regs);
    QString message;
    // On failure message holds the text that goes between the quotes of the error. The connections
    // below are then not made, and comm is not given the layout.
    if (!auto_layout->load_reg_cfg(reg_cfg_files, digests, message, true, reg_cfg_option)) {
        if (error)
            *error = QStringLiteral("missing configuration file in \"%1\".").arg(message);
        return false;
    }
    connect(auto_layout->get_register_bar(), &CQvRegisterBar::m_value_changed, this,
            &CQvChipLaunch::register_bar_on_finished);
    // Has to follow load_reg_cfg, since it walks the fields found in the layout at this moment.
    connect_field_writes();
    if (comm)
        comm->set_auto_layout(auto_layout);
    return true;
}

// Every non-null field of every module reports to instant_writing_operation, whatever its control
// kind, unlike connect_field_controls, which picks by name and kind. Fields added later are not
// covered.
void CQvChipLaunch::connect_field_writes()
{
    if (!auto_layout)
        return;
    const QMap<QString, SQvAutoLayoutData *> modules = auto_layout->get_fld_map();
    for (const SQvAutoLayoutData *module : modules) {
        if (!module)
            continue;
        for (CQvChipRegField *field : module->fields) {
            if (field)
                connect(field, &CQvChipRegField::m_fld_changed, this, &CQvChipLaunch::instant_writing_operation);
        }
    }
}

// The object is made in debug mode only and at most once; otherwise quick_setting stays as it was.
// The step does not fail, and it leaves the error text empty for the style sheet step that
// follows.
bool CQvChipLaunch::init_quick_setting(QString *error)
{
    if (debug_mode && !quick_setting)
        quick_setting = new CQvQuickSetting(nullptr, comm, comm_limit, frame_overhead);
    if (error)
        error->clear();
    return true;
}

bool CQvChipLaunch::start_application()
{
    // The chain stops at the first step that returns false, so later steps can rely on what
    // earlier ones made, and error still holds the text of the step that failed.
    QString error;
    const bool ok = init_log(&error) && init_comm(&error) && init_control_layout(&error) && init_bar_layout(&error)
                    && init_register_layout(&error) && init_quick_setting(&error)
                    && init_style_sheet(g_launcher_style_sheet);
    if (!ok) {
        // A style sheet that cannot be applied says nothing itself.
        if (error.isEmpty())
            error = QStringLiteral("set QSS style failed!");
        print_log(QStringLiteral("Failed to start the application: ") + error, EQvLogType::Error);
        return false;
    }
    init_copy_right();
    init_status_bar();
    // The three texts are filled in by one arg call, so a "%1" inside a name or version is not
    // taken for a place marker.
    print_log(QStringLiteral("Welcome to start the application: Name-%1 Version-%2 Release-%3.")
                  .arg(app_name, app_version, user_mode),
              EQvLogType::Info);
    // The menus and controls act from here on.
    started = true;
    return true;
}
