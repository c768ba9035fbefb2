/*
 * Builds a tool's main window and opens its user guides. The constructor looks up both guides in a
 * digest table, adds their menu handlers to the inherited slot table, then starts the log, the
 * bars and the central page. Each guide's path and MD5 wait in members until its Help entry is
 * clicked, when one shared routine checks the file and hands it to the desktop.
 */
#include "datafit/k58340_launch.h"

#include "core/file_check.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "datafit/document_digests.h"
#include "datafit/k58340_main_widget.h"
#include "launcher/launcher_paths.h"
#include "widgets/dialog_seam.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

const QString g_first_release_year = QStringLiteral("2023");

// The casts store derived-class handlers as base-class member pointers, so an entry may be called
// only on an object that really is a CQvK58340Launch.
const QMap<QString, CQvChipLaunch::control_slot> g_help_menu_slots = {
    {QStringLiteral("menu_help_chinese_instruction"),
     static_cast<CQvChipLaunch::control_slot>(&CQvK58340Launch::chinese_instruction_on_clicked)},
    {QStringLiteral("menu_help_english_instruction"),
     static_cast<CQvChipLaunch::control_slot>(&CQvK58340Launch::english_instruction_on_clicked)},
};

namespace {

const QString cn_guide_name = QStringLiteral("UG_Verbolan_GUI_User's_Guide_CN_V0.1");
const QString en_guide_name = QStringLiteral("UG_Verbolan_GUI_User's_Guide_EN_V0.1");
const QString central_page_title = QStringLiteral("Verbolan");
const QString start_failed = QStringLiteral("Failed to start the application: ");

}  // namespace

CQvK58340Launch *create_launcher()
{
    return new CQvK58340Launch(nullptr, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), QStringLiteral("Normal"),
                               QStringLiteral("User"), QString());
}

CQvK58340Launch::CQvK58340Launch(QWidget *parent, const QString &name, const QString &version, const QString &edition,
                                 const QString &user_mode_arg, const QString &extra)
    : CQvChipLaunch(parent, name, version, edition, user_mode_arg, extra, 64, 1)
{
    // The order matters: init_window runs the whole start-up, so the release year and the help
    // handlers must be in the inherited members before the bars and the copy-right label are made.
    init_instructions();
    merge_menu_slots();
    init_window();
}

CQvK58340Launch::~CQvK58340Launch() = default;

void CQvK58340Launch::init_instructions()
{
    first_release_year = g_first_release_year;
    file_digests = g_document_digests;
    find_file_path(file_digests, cn_guide_name, &m_cn_guide_path, &m_cn_guide_md5, Qt::CaseInsensitive);
    find_file_path(file_digests, en_guide_name, &m_en_guide_path, &m_en_guide_md5, Qt::CaseInsensitive);
}

void CQvK58340Launch::merge_menu_slots()
{
    for (auto it = g_help_menu_slots.cbegin(); it != g_help_menu_slots.cend(); ++it)
        control_slots.insert(it.key(), it.value());
}

void CQvK58340Launch::init_window()
{
    resize(1150, 555);
    // The result is dropped: after a failed start-up the window is still built and centred.
    start_application();
    move_to_screen_center();
}

bool CQvK58340Launch::start_application()
{
    QString error;
    // A log failure skips the bar layout, so the error text comes from the one step that failed.
    // Past this block global_function is used unchecked.
    if (!init_log(&error) || !init_bar_layout(&error)) {
        if (global_function)
            global_function->print_log(start_failed + error, EQvLogType::Error, true);
        return false;
    }

    started = true;
    init_copy_right();

    m_main_widget = new CQvK58340MainWidget(this, global_function);
    // The page is listed before init_splitter builds the central layout. If that fails,
    // main_widget() still returns the page; after a log or bar failure it returns null.
    central_pages.append(SQvTabPage{m_main_widget, central_page_title, QString()});

    if (!init_splitter()) {
        global_function->print_log(start_failed + QStringLiteral("failed to create central layout"), EQvLogType::Error,
                                   true);
        return false;
    }
    // The three-argument arg fills the markers in one pass, so a "%1" inside the name stays as it
    // is. Release shows the user mode, not the edition.
    global_function->print_log(QStringLiteral("Welcome to start the application: Name-%0 Version-%1 Release-%2.")
                                   .arg(app_name, app_version, user_mode),
                               EQvLogType::Info, true);
    return true;
}

CQvK58340MainWidget *CQvK58340Launch::main_widget() const
{
    return m_main_widget;
}

QString CQvK58340Launch::cn_guide_path() const
{
    return m_cn_guide_path;
}

QString CQvK58340Launch::en_guide_path() const
{
    return m_en_guide_path;
}

// The unused parameter keeps the signature that control_slot requires.
void CQvK58340Launch::chinese_instruction_on_clicked(QVariant value)
{
    Q_UNUSED(value)
    open_instruction(m_cn_guide_path, m_cn_guide_md5, QStringLiteral("chinese"));
}

void CQvK58340Launch::english_instruction_on_clicked(QVariant value)
{
    Q_UNUSED(value)
    open_instruction(m_en_guide_path, m_en_guide_md5, QStringLiteral("english"));
}

void CQvK58340Launch::open_instruction(const QString &path, const QString &md5, const QString &language)
{
    const QString failed = QStringLiteral("Failed to open the %1 instruction: ").arg(language);
    // Checked at each click rather than once at start-up, so a guide changed or deleted meanwhile
    // is refused. An empty reason means it passed.
    const QString reason = guide_file_problem(path, md5);
    const QString local = qv_local_path(path);
    if (!reason.isEmpty()) {
        if (global_function)
            global_function->print_log(failed + reason, EQvLogType::Error, true);
        return;
    }
    // The desktop may have no viewer for the file.
    if (!CQvDialogSeam::open_url(QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath())) && global_function)
        global_function->print_log(failed + QStringLiteral("No viewer can open the file."), EQvLogType::Error, true);
}

// The launcher's meta-object lives in this object file, so that only
// programs which use the launcher need the generated digest table.
#include "moc_k58340_launch.cpp"
