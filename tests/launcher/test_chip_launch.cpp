/*
 * Exercises the launcher window CQvChipLaunch with Qt Test, mostly by calling its slots directly
 * and comparing what comes out: log records, dialog requests, hook calls and widget state. A small
 * subclass counts the hook calls, a recorder listens to the log signal, and a seam script stands
 * between the launcher and its dialogs. The recorder needs the services object that exists after
 * init_log, so a test starts the log before it attaches one. The tests set the started flag by
 * hand where a slot depends on it, and the last test runs the start-up steps together. The working
 * folder is a temporary one, because the launcher resolves icons, logs and the licence folder
 * against it.
 */
#include "core/file_check.h"
#include "core/global_function.h"
#include "launcher/chip_launch.h"
#include "launcher/help_about.h"
#include "support/seam_script.h"
#include "support/wait_until.h"
#include "widgets/bar_builder.h"
#include "widgets/dialog_seam.h"
#include "widgets/text_edit.h"
#include "widgets/tool_bar.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include "support/test_paths.h"

namespace {

// Must stay ahead of the two paths below, which are built from it: objects of one source file are
// initialised in the order they are written. This happens before main, so no application object
// exists yet.
const QString k_data_dir = qv_test_data_dir();
const QString k_bar_layout = k_data_dir + "/Layout/qv_bar_layout.XML";
const QString k_control_layout = k_data_dir + "/Layout/qv_control_layout.XML";

// A tool that records what the base asks of its hooks.
class CTestLaunch : public CQvChipLaunch
{
public:
    // The mode comes first because tests vary it most; the base takes it fifth, after the edition.
    // The closing 64 and 1 reappear as usb_report_size and usb_follow_up_wait in
    // frame_before_start_up.
    explicit CTestLaunch(const QString &user_mode_arg = "User", const QString &name = "VERBOLAN",
                         const QString &edition = "Normal", const QString &extra = QString())
        : CQvChipLaunch(nullptr, name, "0.1.0", edition, user_mode_arg, extra, 64, 1)
    {
    }

    // Set by a test before it closes the window. While this is false, close_handler accepts and
    // leaves the caller's reason untouched.
    bool refuse_close = false;
    QString refuse_reason;
    int close_asked = 0;
    int init_calls = 0;
    int reset_calls = 0;
    QList<int> tabs;
    // Keeps the result flag alone. The parameter pointer is not read, so tests may pass null.
    QList<bool> finished;

    bool close_handler(QString &reason) override
    {
        // Counted before the decision, so refused and accepted attempts both show.
        // exit_after_start_up relies on this to prove that one exit asks once.
        ++close_asked;
        if (!refuse_close)
            return true;
        reason = refuse_reason;
        return false;
    }
    void init_handler() override { ++init_calls; }
    void reset_handler() override { ++reset_calls; }
    void tab_changed_handler(int index) override { tabs << index; }
    void comm_finished_handler(bool ok, SQvCommRxParam *) override { finished << ok; }
};

// Every record that the launcher hands to its global services object.
struct SLogLines
{
    // Runs parallel to types: entry i of both lists comes from the same record.
    QStringList lines;
    QList<EQvLogType> types;

    // Call after init_log, since global_function is null until then. The connection is direct, so
    // a record emitted during a call is in the lists when that call returns. It lasts as long as
    // the services object and captures this recorder, which therefore has to be alive while the
    // launcher still logs.
    void attach(CQvChipLaunch *launch)
    {
        QObject::connect(launch->global_function, &CQvGlobalFunction::m_print_log,
                         [this](const QString &message, EQvLogType type, bool) {
                             lines << message;
                             types << type;
                         });
    }
};

// Answers the dialog seam from a script and records what was asked.
// A launcher whose log has started (in the test's temporary working
// folder), or none when the log did not start.
CTestLaunch *started_launch(const QString &user_mode = "User")
{
    // Only the log is started here; the launcher's started flag is left for the test to set. The
    // caller owns the result and holds it in a QScopedPointer, or in a QPointer when the window
    // may delete itself by closing.
    auto *launch = new CTestLaunch(user_mode);
    // A non-empty text beforehand proves that a successful init_log clears the error rather than
    // leaving it as it was.
    QString error = "stale";
    if (!launch->init_log(&error) || !error.isEmpty()) {
        delete launch;
        return nullptr;
    }
    return launch;
}

QString current_year()
{
    return QString::number(QDate::currentDate().year());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name, which then runs once per row. initTestCase and
// cleanupTestCase frame the whole run, and cleanup follows each test and row.
class TestChipLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void title_and_icon_data();
    void title_and_icon();
    void icon_follows_first_frame();
    void frame_before_start_up();
    void control_map_binds_by_name();
    void log_view_keeps_1000_blocks();
    void central_tab_change();
    void close_refused_by_hook_data();
    void close_refused_by_hook();
    void close_accepted();
    void actions_refused_before_start_up();
    void exit_after_start_up();
    void init_and_reset_log_and_call_hooks();
    void instruction_data();
    void instruction();
    void licence_folder_opens();
    void copy_right_data();
    void copy_right();
    void splitter_needs_log();
    void style_sheet();
    void save_dialog_refuses_system_folders_data();
    void save_dialog_refuses_system_folders();
    void chip_configuration_refused_before_start_up();
    void comm_finished_only_for_launcher_jobs();
    void layout_files_data();
    void layout_files();
    void window_starts_with_menus_from_layout();

private:
    // Deletes its folder when the test object is destroyed, by which time cleanupTestCase has
    // moved the process back out of it.
    QTemporaryDir m_work_dir;
    QString m_start_dir;
};

// The launchers write their log folders under the working folder: a
// temporary one.
void TestChipLaunch::initTestCase()
{
    // Has to be read before the switch below, or the way back would be lost.
    m_start_dir = QDir::currentPath();
    QVERIFY(m_work_dir.isValid());
    QVERIFY(QDir::setCurrent(m_work_dir.path()));
}

void TestChipLaunch::cleanupTestCase()
{
    // Some platforms refuse to remove a folder that is a process's working folder, so it is left
    // before m_work_dir goes.
    QDir::setCurrent(m_start_dir);
}

void TestChipLaunch::cleanup()
{
    // The handler is shared by the whole process, while scripts live on the stack of one test.
    // Clearing it here also covers a test that stopped at a failed check.
    CQvDialogSeam::set_handler(nullptr);
}

void TestChipLaunch::title_and_icon_data()
{
    // The expected title joins name, mode, extra, edition and version with single blanks, leaving
    // out empty parts and the edition "Normal". For example VERBOLAN, User, Lab, Pro and 0.1.0
    // give "VERBOLAN User Lab Pro 0.1.0".
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("user_mode");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("debug");

    QTest::newRow("data-fitting tool") << "VERBOLAN"
                                       << "Normal"
                                       << "User"
                                       << ""
                                       << "VERBOLAN User 0.1.0" << false;
    // The edition is compared without regard to case, so "nORMAL" is dropped as well.
    QTest::newRow("normal in any case") << "VERBOLAN"
                                        << "nORMAL"
                                        << "User"
                                        << ""
                                        << "VERBOLAN User 0.1.0" << false;
    QTest::newRow("other edition stays") << "VERBOLAN"
                                         << "Pro"
                                         << "User"
                                         << "Lab"
                                         << "VERBOLAN User Lab Pro 0.1.0" << false;
    // Empty parts leave no blanks behind: the title starts directly with the edition.
    QTest::newRow("empty name and mode") << ""
                                         << "Pro"
                                         << ""
                                         << ""
                                         << "Pro 0.1.0" << false;
    // The edition alone is dropped. A name that happens to be "Normal" stays, so the word must not
    // simply be cut out of the finished title.
    QTest::newRow("name reads like the edition") << "Normal"
                                                 << "Normal"
                                                 << "User"
                                                 << ""
                                                 << "Normal User 0.1.0" << false;
    // Debug mode is recognised in any case, while the title keeps the spelling that was passed in.
    QTest::newRow("debug lower case") << "VERBOLAN"
                                      << "Normal"
                                      << "debug"
                                      << ""
                                      << "VERBOLAN debug 0.1.0" << true;
    QTest::newRow("debug upper case") << "VERBOLAN"
                                      << "Normal"
                                      << "DEBUG"
                                      << ""
                                      << "VERBOLAN DEBUG 0.1.0" << true;
    // The mode is not trimmed. Its own blank plus the separator give two blanks before the
    // version, and "Debug " does not switch debug mode on.
    QTest::newRow("trailing blank is no debug") << "VERBOLAN"
                                                << "Normal"
                                                << "Debug "
                                                << ""
                                                << "VERBOLAN Debug  0.1.0" << false;
}

void TestChipLaunch::title_and_icon()
{
    QFETCH(QString, name);
    QFETCH(QString, edition);
    QFETCH(QString, user_mode);
    QFETCH(QString, extra);
    QFETCH(QString, title);
    QFETCH(bool, debug);

    // The constructor alone has to produce title, debug flag and icon path; no init step is called
    // before the checks.
    CTestLaunch launch(user_mode, name, edition, extra);
    QCOMPARE(launch.title, title);
    QCOMPARE(launch.windowTitle(), title);
    QCOMPARE(launch.debug_mode, debug);
    QCOMPARE(launch.icon_path, debug ? QString(".\\Resource\\debug.ico") : QString(".\\Resource\\launch.ico"));

    // A tool that changes its identity afterwards refreshes the title.
    launch.app_edition = "Trial";
    launch.update_title_and_icon();
    // Only the end is compared, because the parts in front of the edition differ from row to row.
    QVERIFY(launch.windowTitle().endsWith("Trial 0.1.0"));
}

void TestChipLaunch::icon_follows_first_frame()
{
    // The icon path is relative, so the picture goes into a Resource folder below the temporary
    // working folder. Only launch.ico is written; the last check depends on debug.ico being
    // absent.
    QDir resources(QDir::current().filePath("Resource"));
    QVERIFY(QDir().mkpath(resources.path()));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(resources.filePath("launch.ico"), "ICO"));

    // The icon's pictures are read once the window has painted: a window
    // that is shown gets them, and a change later takes effect at once.
    CTestLaunch launch;
    launch.show();
    // Polled, because the picture arrives only after the event loop has let the window paint.
    // Directly after show the list of sizes may still be empty.
    QVERIFY(qv_wait_until([&launch] { return !launch.windowIcon().availableSizes().isEmpty(); }, 10000));
    QCOMPARE(launch.windowIcon().availableSizes(), QList<QSize>({QSize(16, 16)}));
    launch.debug_mode = true;
    // Works without another wait, since the window has already painted. The debug icon names a
    // file that does not exist here, so the icon ends up with no sizes.
    launch.update_icon();
    QVERIFY(launch.windowIcon().availableSizes().isEmpty());  // no debug icon here
    // Keeps the icon from turning up in the launchers of later tests, which share this working
    // folder.
    QVERIFY(resources.removeRecursively());
}

void TestChipLaunch::frame_before_start_up()
{
    CTestLaunch launch;
    // These objects come from later init steps. Code that runs on a freshly built launcher has to
    // cope with all of them being null.
    QVERIFY(!launch.started);
    QVERIFY(!launch.log);
    QVERIFY(!launch.global_function);
    QVERIFY(!launch.comm);
    QVERIFY(!launch.auto_layout);
    QCOMPARE(launch.bridge_library_path, QString(".\\regio_relay.dll"));
    QCOMPARE(launch.comm_limit, quint16(42));
    QCOMPARE(launch.usb_report_size, quint16(64));
    QCOMPARE(launch.usb_follow_up_wait, quint16(1));
    QCOMPARE(launch.txt_symbol_pattern, QString("0x[0-9a-fA-F]+|0b[0-1]+|-?[0-9]+/.[0-9]+|-?[0-9]+|,| |\n|\t"));
    QCOMPARE(launch.contextMenuPolicy(), Qt::NoContextMenu);
    // Qt deletes the window once a close is accepted. Tests that close a launcher therefore create
    // it with new, while the ones on the stack are never closed.
    QVERIFY(launch.testAttribute(Qt::WA_DeleteOnClose));

    QCOMPARE(launch.bottom_tabs->count(), 1);
    QCOMPARE(launch.bottom_tabs->tabText(0), QString("Log"));
    QCOMPARE(launch.bottom_tabs->widget(0), static_cast<QWidget *>(launch.log_view));
    QVERIFY(launch.log_view->isReadOnly());
    QVERIFY(!launch.central_tabs->isMovable());
    QCOMPARE(launch.central_tabs->iconSize(), QSize(35, 35));
    QCOMPARE(launch.about_window()->version(), QString("GUI User 0.1.0"));
    // The about pictures are compiled in.
    QCOMPARE(launch.about_window()->width_of_header(), quint16(520));
    // Stays empty until init_copy_right fills it.
    QVERIFY(launch.about_window()->copy_right()->text().isEmpty());

    // The register-bar toggle flips its text and tip; no register bar exists.
    QCOMPARE(launch.reg_toggle->text(), QString("<"));
    // The first click hides and the second shows again, so text and tip always name the next
    // action: ">" with "Show register bar" while hidden.
    launch.reg_toggle->click();
    QVERIFY(launch.reg_hidden);
    QCOMPARE(launch.reg_toggle->text(), QString(">"));
    QCOMPARE(launch.reg_toggle->toolTip(), QString("Show register bar"));
    launch.reg_toggle->click();
    QCOMPARE(launch.reg_toggle->toolTip(), QString("Hide register bar"));
}

void TestChipLaunch::control_map_binds_by_name()
{
    CTestLaunch launch;
    // The full set of names that a layout file can bind to. The comparison is exact, so adding or
    // removing a slot in the launcher means changing this list too.
    const QStringList names = {"menu_file_open",
                               "menu_file_save",
                               "menu_file_exit",
                               "menu_help_about",
                               "menu_help_instruction",
                               "menu_help_oss_licenses",
                               "menu_tool_txt2bin",
                               "menu_tool_bin2h",
                               "menu_view",
                               "switch_connect",
                               "cmb_comm_mode",
                               "cmb_device_addr",
                               "txt_drv_path",
                               "txt_chip_path",
                               "btn_wifi",
                               "btn_init",
                               "btn_reset"};
    // The map yields its keys in sorted order, so the names are sorted before the comparison and
    // may stand in any order above.
    QCOMPARE(launch.control_slots.keys(), [&] {
        QStringList sorted = names;
        sorted.sort();
        return sorted;
    }());
    // From here on the calls go through the host interface, where a slot is known only by its
    // name.
    CQvControlHost *host = &launch;
    QVERIFY(host->has_control_slot("btn_reset"));
    QVERIFY(!host->has_control_slot("btn_unknown"));

    // The button slots do nothing before start-up. No log exists in this test, and the hooks still
    // have to be called.
    launch.started = true;
    host->invoke_control_slot("btn_init", QVariant(false));
    host->invoke_control_slot("btn_reset", QVariant(false));
    // An unknown name is ignored: it neither fails nor reaches a hook, so both counts stay at 1.
    host->invoke_control_slot("btn_unknown", QVariant(false));
    QCOMPARE(launch.init_calls, 1);
    QCOMPARE(launch.reset_calls, 1);
    // Without a tool bar there is nothing to show or hide.
    host->set_toolbar_visible("Board", false);
}

void TestChipLaunch::log_view_keeps_1000_blocks()
{
    CTestLaunch launch;
    // Another tab is put in front, so that the check after the loop shows append_log bringing the
    // log view back.
    auto *other = new QWidget;
    launch.bottom_tabs->addTab(other, "Other");
    launch.bottom_tabs->setCurrentWidget(other);

    for (int i = 0; i < 1001; ++i)
        launch.append_log(i % 2 ? QString() : QString("red"), QString("line %1").arg(i));
    QCOMPARE(launch.bottom_tabs->currentWidget(), static_cast<QWidget *>(launch.log_view));
    QTextDocument *document = launch.log_view->document();
    QTRY_COMPARE(document->blockCount(), 1000);
    QCOMPARE(document->firstBlock().text(), QString("line 1"));
    QCOMPARE(document->lastBlock().text(), QString("line 1000"));
}

void TestChipLaunch::central_tab_change()
{
    CTestLaunch launch;
    auto *data = new QWidget;
    auto *fit = new QWidget;
    launch.central_pages = {{data, "Data", QString()}, {fit, "Fit", QString()}};
    launch.central_tabs->set_pages(launch.central_pages);
    // Filling the tab widget can already report a change to its first page. Clearing makes the
    // counts below start from nothing.
    launch.tabs.clear();

    // Before the log exists the hook still runs; no line can be logged.
    launch.central_tab_on_changed(1);
    QCOMPARE(launch.tabs, QList<int>{1});

    QString error;
    launch.init_log(&error);
    SLogLines log;
    log.attach(&launch);
    // With two pages the valid indexes are 0 and 1. An index of -1, which Qt reports when no tab
    // is left, and the index 2 just past the end are both dropped before the hook and the log.
    launch.central_tab_on_changed(-1);
    launch.central_tab_on_changed(2);
    QCOMPARE(launch.tabs, QList<int>{1});
    QVERIFY(log.lines.isEmpty());

    // The tab widget's own change reaches the slot.
    launch.central_tabs->setCurrentIndex(1);
    QCOMPARE(launch.tabs, (QList<int>{1, 1}));
    QCOMPARE(log.lines, QStringList{"Switched to \"Fit\" tab."});
    QCOMPARE(log.types.first(), EQvLogType::Info);
    // Displayed records come back from the log writer into the "Log" view.
    QTRY_VERIFY(launch.log_view->toPlainText().contains("[Info] Switched to \"Fit\" tab."));
}

void TestChipLaunch::close_refused_by_hook_data()
{
    // The logged line is the fixed text, the reason and a full stop. An empty reason is not
    // treated specially, so it leaves ": ." at the end.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("line");
    QTest::newRow("with a reason") << "a job is running"
                                   << "Failed to close the application: a job is running.";
    QTest::newRow("empty reason") << ""
                                  << "Failed to close the application: .";
}

void TestChipLaunch::close_refused_by_hook()
{
    QFETCH(QString, reason);
    QFETCH(QString, line);

    // The QPointer turns null as soon as the window is deleted, which is how the tests tell a
    // surviving launcher from one that closed.
    QPointer<CTestLaunch> launch = started_launch();
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch);
    // Needed for the menu exit, which is ignored before start-up; closing by the frame asks the
    // hook either way.
    launch->started = true;
    launch->refuse_close = true;
    launch->refuse_reason = reason;
    launch->show();

    // Two ways out are tried: the frame's close event and the Exit menu entry. Both must ask the
    // hook and log one warning each, which makes two equal lines.
    QVERIFY(!launch->close());
    launch->menu_exit_on_clicked(QVariant(false));
    QVERIFY(launch);
    QVERIFY(launch->isVisible());
    QCOMPARE(log.lines, QStringList({line, line}));
    QCOMPARE(log.types, QList<EQvLogType>({EQvLogType::Warning, EQvLogType::Warning}));
    // The refused close left the window alive, so the test has to delete it.
    delete launch.data();
}

void TestChipLaunch::close_accepted()
{
    QPointer<CTestLaunch> launch = started_launch();
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch);
    launch->show();
    // Closing by the frame asks the hook even before the start-up finished.
    QVERIFY(launch->close());
    QCOMPARE(log.lines, QStringList{"Closed the application."});
    // Deletion on close is deferred to the event loop. The log is compared first and the pointer
    // polled afterwards.
    QTRY_VERIFY(!launch);
}

void TestChipLaunch::actions_refused_before_start_up()
{
    QPointer<CTestLaunch> launch = started_launch();
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch);
    // Installed without answers, as nothing may be asked here; a dialog that opened after all
    // would show up in seam.asked.
    SQvSeamScript seam;
    seam.install();
    launch->show();

    // Before start-up these four slots return silently: no window, no hook call and no log line.
    launch->menu_about_on_clicked(QVariant(false));
    launch->menu_exit_on_clicked(QVariant(false));
    launch->init_on_clicked(QVariant(false));
    launch->reset_on_clicked(QVariant(false));
    QVERIFY(!launch->about_window()->isVisible());
    QVERIFY(launch->isVisible());
    QCOMPARE(launch->close_asked, 0);
    QCOMPARE(launch->init_calls + launch->reset_calls, 0);
    QVERIFY(log.lines.isEmpty());
    QVERIFY(seam.asked.isEmpty());

    // Unlike the four above, this slot reports its refusal. The launcher has no register files
    // yet.
    launch->menu_instruction_on_clicked(QVariant(false));
    QCOMPARE(log.lines, QStringList{"Failed to open the instruction for UI: UI layout is not initialized."});
    QCOMPARE(log.types.first(), EQvLogType::Warning);
    delete launch.data();
}

void TestChipLaunch::exit_after_start_up()
{
    QPointer<CTestLaunch> launch = started_launch();
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch);
    launch->started = true;
    launch->show();
    // The about window stays open, so that the exit is tried while a second window is visible.
    launch->menu_about_on_clicked(QVariant(false));
    QVERIFY(launch->about_window()->isVisible());

    launch->menu_exit_on_clicked(QVariant(false));
    // Exit asks the hook and logs the close; the close event that follows
    // asks no more (it logged the close twice).
    QCOMPARE(log.lines, QStringList({"Closed the application."}));
    QCOMPARE(launch->close_asked, 1);
    QTRY_VERIFY(!launch);
}

void TestChipLaunch::init_and_reset_log_and_call_hooks()
{
    // Nothing closes the window in this test, so a scoped pointer can own it without the risk of a
    // second deletion.
    QScopedPointer<CTestLaunch> launch(started_launch());
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch.data());
    launch->started = true;
    launch->init_on_clicked(QVariant(false));
    // The argument is the button's checked state. It is true here and false above, and both calls
    // have to act the same.
    launch->reset_on_clicked(QVariant(true));
    QCOMPARE(log.lines, QStringList({"Clicked the \"Init\" button.", "Clicked the \"Reset\" button."}));
    QCOMPARE(log.types, QList<EQvLogType>({EQvLogType::Info, EQvLogType::Info}));
    QCOMPARE(launch->init_calls, 1);
    QCOMPARE(launch->reset_calls, 1);

    // A tool that overrides nothing: the buttons only log.
    CQvChipLaunch plain(nullptr, "VERBOLAN", "0.1.0", "Normal", "User", QString(), 64, 1);
    // Passing null for the error text is allowed when the caller does not want it.
    plain.init_log(nullptr);
    SLogLines plain_log;
    plain_log.attach(&plain);
    plain.started = true;
    plain.init_on_clicked(QVariant(false));
    QCOMPARE(plain_log.lines, QStringList{"Clicked the \"Init\" button."});
}

void TestChipLaunch::instruction_data()
{
    QTest::addColumn<bool>("with_reg_files");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("right_digest");
    QTest::addColumn<QString>("user_mode");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("opened");

    // Except for the last row, which passes, each row breaks one condition: register files, path,
    // existence of the file or its digest. The column "opened" tells whether the guide may reach
    // the dialog seam.
    const QString guide = k_data_dir + "/guide.txt";
    QTest::newRow("no register files") << false << guide << true << "User"
                                       << "Failed to open the instruction for UI: UI layout is not initialized."
                                       << false;
    // Having no guide configured is not an error, so this row ends without a log line and without
    // a dialog.
    QTest::newRow("no guide path") << true << "" << true << "User"
                                   << "" << false;
    // The test asks for a digest of a file that is not there. The absence must be reported, not a
    // difference in digest.
    QTest::newRow("missing guide") << true << k_data_dir + "/no_such_guide.pdf" << true << "User"
                                   << "Failed to open the instruction for UI: File is not exist!" << false;
    QTest::newRow("modified guide") << true << guide << false << "User"
                                    << "Failed to open the instruction for UI: File has been modified!" << false;
    // Debug mode does not lift the digest check for the guide, whereas it does for the layout
    // files in layout_files_data.
    QTest::newRow("modified guide in debug mode")
        << true << guide << false << "DEBUG"
        << "Failed to open the instruction for UI: File has been modified!" << false;
    QTest::newRow("guide opens") << true << guide << true << "User"
                                 << "" << true;
}

void TestChipLaunch::instruction()
{
    QFETCH(bool, with_reg_files);
    QFETCH(QString, path);
    QFETCH(bool, right_digest);
    QFETCH(QString, user_mode);
    QFETCH(QString, line);
    QFETCH(bool, opened);

    QScopedPointer<CTestLaunch> launch(started_launch(user_mode));
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch.data());
    SQvSeamScript seam;
    // One answer is queued for the single request to open the guide. In the refused rows it stays
    // unused.
    seam.answers << true;
    seam.install();
    launch->started = true;
    if (with_reg_files)
        launch->reg_cfg_files = QStringList{"chip_regs.xml"};
    launch->instruction_path = path;
    // The fixed value does not match the guide's digest, so an untouched guide counts as modified.
    launch->instruction_md5 = right_digest ? get_file_md5(path) : QString("0123456789abcdef0123456789abcdef");

    launch->menu_instruction_on_clicked(QVariant(false));
    QCOMPARE(log.lines, line.isEmpty() ? QStringList() : QStringList{line});
    QCOMPARE(seam.asked.size(), opened ? 1 : 0);
    if (opened) {
        QCOMPARE(seam.asked.first().kind, CQvDialogSeam::EKind::OpenUrl);
        // The request carries a file URL with an absolute path, so it is turned back into a local
        // path before comparing.
        QCOMPARE(QUrl(seam.asked.first().text).toLocalFile(), QFileInfo(path).absoluteFilePath());
    }
}

void TestChipLaunch::licence_folder_opens()
{
    CTestLaunch launch;
    SQvSeamScript seam;
    seam.install();
    // No start-up needed.
    launch.menu_oss_licenses_on_clicked(QVariant(false));
    QCOMPARE(seam.asked.size(), 1);
    QCOMPARE(seam.asked.first().kind, CQvDialogSeam::EKind::OpenUrl);
    // Resolved against the working folder. The test does not create the folder, so the request is
    // made without it being there.
    QCOMPARE(QUrl(seam.asked.first().text).toLocalFile(),
             QDir::current().absoluteFilePath("OpenSourceSoftwareLicenses"));
}

void TestChipLaunch::copy_right_data()
{
    QTest::addColumn<QString>("first_year");
    QTest::addColumn<QString>("text");

    // An empty text marks a year that must be refused. The current year stands alone, and an
    // earlier one becomes a range: if this is 2030, "2019" gives "2019-2030".
    const QString year = current_year();
    const QString holder = " Qelvan. All rights reserved.";
    QTest::newRow("released this year") << year << QString::fromUtf8("\u00a9") + year + holder;
    QTest::newRow("released earlier") << "2019" << QString::fromUtf8("\u00a9") + "2019-" + year + holder;
    // The current year is the upper limit, so the next one is already refused.
    QTest::newRow("year to come") << QString::number(year.toInt() + 1) << "";
    QTest::newRow("no year") << ""
                             << "";
    QTest::newRow("not a number") << "20x9"
                                  << "";
}

void TestChipLaunch::copy_right()
{
    QFETCH(QString, first_year);
    QFETCH(QString, text);

    QScopedPointer<CTestLaunch> launch(started_launch());
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch.data());
    // A known text beforehand shows whether a refused year leaves the old one in place.
    launch->copy_right_text = "previous";
    launch->first_release_year = first_year;
    launch->init_copy_right();

    if (text.isEmpty()) {
        QCOMPARE(log.lines, QStringList{"Failed to set copyright: the first release time is wrong."});
        QCOMPARE(log.types.first(), EQvLogType::Error);
        // After a refusal the old text must survive. The about window's label shows it as well,
        // although the test set just the field, so the label is filled even when the year is
        // wrong.
        text = "previous";
    } else {
        QVERIFY(log.lines.isEmpty());
    }
    QCOMPARE(launch->copy_right_text, text);
    QCOMPARE(launch->about_window()->copy_right()->text(), text);
}

void TestChipLaunch::splitter_needs_log()
{
    CTestLaunch launch;
    auto *page = new QWidget;
    launch.central_pages = {{page, "Verbolan", QString()}};
    // Without a log the step fails as a whole: no splitter is left behind and no central widget is
    // set, so it can be repeated after init_log.
    QVERIFY(!launch.init_splitter());
    QVERIFY(!launch.splitter);
    QVERIFY(!launch.centralWidget());

    launch.init_log(nullptr);
    QVERIFY(launch.init_splitter());
    QCOMPARE(launch.centralWidget(), static_cast<QWidget *>(launch.splitter));
    QCOMPARE(launch.splitter->orientation(), Qt::Vertical);
    // The order fixes the layout of the vertical splitter: central tabs on top, the tabs with the
    // log below.
    QCOMPARE(launch.splitter->widget(0), static_cast<QWidget *>(launch.central_tabs));
    QCOMPARE(launch.splitter->widget(1), static_cast<QWidget *>(launch.bottom_tabs));
    QVERIFY(!launch.splitter->childrenCollapsible());
    // The test never fills the tab widget itself; init_splitter takes the pages from
    // central_pages.
    QCOMPARE(launch.central_tabs->count(), 1);
    QCOMPARE(launch.central_tabs->tabText(0), QString("Verbolan"));
}

void TestChipLaunch::style_sheet()
{
    CTestLaunch launch;
    // The style sheet belongs to the whole application, so it is saved here and put back at the
    // end for the tests that follow.
    const QString before = qApp->styleSheet();
    // A file that cannot be found makes the call return false and leaves the current style in
    // place.
    QVERIFY(!launch.init_style_sheet(k_data_dir + "/no_such_style.qss"));
    QCOMPARE(qApp->styleSheet(), before);

    QVERIFY(launch.init_style_sheet(k_data_dir + "/style.qss"));
    QCOMPARE(qApp->styleSheet(), QString("QLabel { color: rgb(1, 2, 3); }\n"));
    qApp->setStyleSheet(before);
}

void TestChipLaunch::save_dialog_refuses_system_folders_data()
{
    // The answers are used in the order the dialogs appear: a picked path, then Yes or No to the
    // question if that path was refused, then the next path. "refused" names the path expected in
    // the question, or is empty when none is asked.
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("result");

    const QVariant yes = int(QMessageBox::Yes);
    const QVariant no = int(QMessageBox::No);
    QTest::newRow("free folder") << QVariantList{"/tmp/chip.txt"} << ""
                                 << "/tmp/chip.txt";
    QTest::newRow("cancelled") << QVariantList{QString()} << ""
                               << "";
    // /etc/chip.txt is refused, Yes opens the file dialog again, and /tmp/chip.txt is then
    // returned.
    QTest::newRow("system folder, choose again")
        << QVariantList{"/etc/chip.txt", yes, "/tmp/chip.txt"} << "/etc/chip.txt"
        << "/tmp/chip.txt";
    QTest::newRow("root folder, give up") << QVariantList{"/chip.txt", no} << "/chip.txt"
                                          << "";
    // The check covers folders further down, not just files directly inside /usr.
    QTest::newRow("below usr, give up") << QVariantList{"/usr/share/chip.txt", no} << "/usr/share/chip.txt"
                                        << "";
    // Windows paths are refused as well, whatever platform the test runs on.
    QTest::newRow("windows folder") << QVariantList{"C:/Windows/log.txt", no} << "C:/Windows/log.txt"
                                    << "";
}

void TestChipLaunch::save_dialog_refuses_system_folders()
{
    QFETCH(QVariantList, answers);
    QFETCH(QString, refused);
    QFETCH(QString, result);

    CTestLaunch launch;
    SQvSeamScript seam;
    seam.answers = answers;
    seam.install();

    const QString path = launch.get_save_file_path("Save chip configuration", "Text (*.txt)");
    QCOMPARE(path, result);
    // Cancelling and giving up both return a null string, not merely an empty one.
    QCOMPARE(path.isNull(), result.isEmpty());
    // A launcher that stopped asking too early would leave an answer in the queue.
    QVERIFY(seam.answers.isEmpty());
    QCOMPARE(seam.asked.first().kind, CQvDialogSeam::EKind::SaveFile);
    QCOMPARE(seam.asked.first().title, QString("Save chip configuration"));
    QCOMPARE(seam.asked.first().filter, QString("Text (*.txt)"));
    if (refused.isEmpty())
        return;
    // The question follows directly after the first file dialog, so it is the second request.
    const CQvDialogSeam::SRequest &box = seam.asked.at(1);
    QCOMPARE(box.kind, CQvDialogSeam::EKind::Question);
    QCOMPARE(box.title, QString("Tips"));
    QCOMPARE(box.text, QString("Can not save to system path %1.\nPlease select the path again.").arg(refused));
    QCOMPARE(box.buttons, int(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(box.default_button, int(QMessageBox::NoButton));
}

void TestChipLaunch::chip_configuration_refused_before_start_up()
{
    QScopedPointer<CTestLaunch> launch(started_launch());
    QVERIFY(launch);
    SLogLines log;
    log.attach(launch.data());
    SQvSeamScript seam;
    seam.install();
    // Both filters are set, and the calls before start-up still report "no file filter specified".
    // Once started is true, the same calls get past that check and stop at the missing UI layout.
    launch->load_filter = "Text (*.txt)";
    launch->save_filter = "Text (*.txt)";
    launch->menu_load_on_clicked(QVariant(false));
    launch->menu_save_on_clicked(QVariant(false));
    launch->started = true;
    launch->menu_load_on_clicked(QVariant(false));
    launch->menu_save_on_clicked(QVariant(false));
    QCOMPARE(log.lines, QStringList({"Failed to load chip configuration file: no file filter specified.",
                                     "Failed to save chip configuration file: no file filter specified.",
                                     "Failed to load chip configuration file: UI layout is not initialized.",
                                     "Failed to save chip configuration file: UI layout is not initialized."}));
    // All four refusals come before a file dialog is opened.
    QVERIFY(seam.asked.isEmpty());
}

void TestChipLaunch::comm_finished_only_for_launcher_jobs()
{
    CTestLaunch launch;
    // Walks the enum by number between these two bounds, with ok true for even kinds and false for
    // odd ones. The expected list holds a single false, so exactly one kind, an odd one, reaches
    // the hook, and with its own result. Both pointers are null throughout.
    for (int kind = QV_PARENT_COMM; kind <= QV_PARENT_PD_SCRIPT; ++kind)
        launch.comm_on_finished(kind % 2 == 0, static_cast<EQvParentType>(kind), nullptr, nullptr);
    QCOMPARE(launch.finished, QList<bool>{false});
}

void TestChipLaunch::layout_files_data()
{
    QTest::addColumn<bool>("control_layout");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("right_digest");
    QTest::addColumn<QString>("user_mode");
    QTest::addColumn<QString>("error");

    // The same four cases run for both layouts, since each has its own init method but follows the
    // same rules.
    for (bool control : {false, true}) {
        const QString file = control ? k_control_layout : k_bar_layout;
        const QString which = control ? "control layout, " : "bar layout, ";
        const QString missing = QString("missing configuration file in \"%1\".").arg(file);
        QTest::newRow(qPrintable(which + "digest matches")) << control << file << true << "User"
                                                            << "";
        // A differing digest gives the same message as a missing file, including the file's path.
        QTest::newRow(qPrintable(which + "digest differs")) << control << file << false << "User" << missing;
        QTest::newRow(qPrintable(which + "debug mode skips the digest")) << control << file << false << "Debug"
                                                                         << "";
        // The launcher takes the layout's path from the digest table. Without a matching key there
        // is no path, so the message names an empty one.
        QTest::newRow(qPrintable(which + "not in the table"))
            << control << k_data_dir + "/Layout/other.XML" << true << "User"
            << "missing configuration file in \"\".";
    }
}

void TestChipLaunch::layout_files()
{
    QFETCH(bool, control_layout);
    QFETCH(QString, key);
    QFETCH(bool, right_digest);
    QFETCH(QString, user_mode);
    QFETCH(QString, error);

    CTestLaunch launch(user_mode);
    // The table maps a file path to its expected digest. It has to be filled before the init call,
    // which looks the layout up in it.
    launch.file_digests.insert(key, right_digest ? get_file_md5(key) : QString("0123456789abcdef0123456789abcdef"));
    // A key that sorts after the real one and also names the file is not taken.
    launch.file_digests.insert(key + "~", QString());

    QString message = "stale";
    const bool loaded = control_layout ? launch.init_control_layout(&message) : launch.init_bar_layout(&message);
    QCOMPARE(loaded, error.isEmpty());
    if (!loaded)
        QCOMPARE(message, error);
    if (control_layout) {
        // The object exists even after a failed load, so code that uses it has to ask is_loaded
        // rather than test the pointer.
        QVERIFY(launch.tool_bar);
        QCOMPARE(launch.tool_bar->is_loaded(), loaded);
    } else {
        QVERIFY(launch.bar_layout);
        QCOMPARE(launch.bar_layout->is_loaded(), loaded);
        // The layout file defines three menus. After a failure the menu bar stays empty instead of
        // being half filled.
        QCOMPARE(launch.menuBar()->actions().size(), loaded ? 3 : 0);
    }
}

void TestChipLaunch::window_starts_with_menus_from_layout()
{
    // Allocated with new, because the Exit action at the end makes the window delete itself.
    QPointer<CTestLaunch> launch = new CTestLaunch;
    // The launcher runs in "User" mode, where a layout with no matching digest is not loaded.
    launch->file_digests.insert(k_bar_layout, get_file_md5(k_bar_layout));
    launch->file_digests.insert(k_control_layout, get_file_md5(k_control_layout));
    // The order matters further down: index 1 is the quick-setting page that switches the
    // shortcuts off.
    launch->central_pages = {{new QWidget, "Verbolan", QString()}, {new QWidget, "QuickSetting", QString()}};
    launch->first_release_year = current_year();

    QString error;
    // Comes first among the init steps, because the recorder needs the services object and
    // init_splitter refuses to work without a log.
    QVERIFY(launch->init_log(&error));
    SLogLines log;
    log.attach(launch);
    QVERIFY2(launch->init_bar_layout(&error), qPrintable(error));
    QVERIFY2(launch->init_control_layout(&error), qPrintable(error));
    QVERIFY(launch->init_splitter());
    launch->init_copy_right();
    launch->started = true;
    launch->move_to_screen_center();
    launch->show();
    // A child widget counts as visible only while its window is shown, so the tool bar checks
    // below need the window to be up.
    QVERIFY(QTest::qWaitForWindowExposed(launch));

    QStringList menus;
    for (QAction *action : launch->menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, QStringList({"File", "View", "Help"}));
    // An unknown name gives a null widget and the cast of null stays null, so the next check
    // catches a missing label as well as one of the wrong type.
    auto *label = qobject_cast<QLabel *>(launch->bar_layout->status_widgets.value("lbl_copy_right"));
    QVERIFY(label);
    QCOMPARE(label->text(), launch->copy_right_text);
    QVERIFY(!label->text().isEmpty());

    // Returns the first action with exactly this text anywhere below the window, or null if there
    // is none; the callers check before using it.
    auto find_action = [&](const QString &text) -> QAction * {
        for (QAction *action : launch->findChildren<QAction *>())
            if (action->text() == text)
                return action;
        return nullptr;
    };

    // Help > About shows the about window.
    QAction *about = find_action("About");
    QVERIFY(about);
    // Goes through the wiring made by the layout file, unlike the earlier tests, which call the
    // slot directly.
    about->trigger();
    QVERIFY(launch->about_window()->isVisible());
    launch->about_window()->close();

    // The tool bar's buttons reach the launcher's operations.
    auto *init = qobject_cast<QPushButton *>(launch->tool_bar->control("btn_init"));
    QVERIFY(init);
    init->click();
    QCOMPARE(launch->init_calls, 1);

    // The View entries show and hide the tool bar of the same title.
    launch->bar_layout->add_view_actions(QStringList{"Board"});
    QToolBar *board = nullptr;
    for (QToolBar *bar : launch->findChildren<QToolBar *>())
        if (bar->windowTitle() == "Board")
            board = bar;
    QVERIFY(board);
    QVERIFY(board->isVisible());
    QAction *view = nullptr;
    // Takes the first entry of the View menu. An empty menu is skipped, so the null check below
    // fails instead of first() being called on an empty list.
    for (QAction *menu : launch->menuBar()->actions())
        if (menu->text() == "View" && menu->menu() && !menu->menu()->actions().isEmpty())
            view = menu->menu()->actions().first();
    QVERIFY(view);
    QCOMPARE(view->text(), QString("Board"));
    // One entry works as a toggle: the first trigger hides the bar and the second brings it back.
    view->trigger();
    QVERIFY(!board->isVisible());
    view->trigger();
    QVERIFY(board->isVisible());

    // Shortcuts are off while the quick-setting tab is current.
    QAction *exit = find_action("Exit");
    QVERIFY(exit);
    launch->central_tabs->setCurrentIndex(1);
    QVERIFY(!exit->isEnabled());
    launch->central_tabs->setCurrentIndex(0);
    QVERIFY(exit->isEnabled());
    // Searched for rather than compared as a whole list, because the clicks and tab changes above
    // leave other lines in the log too.
    QVERIFY(log.lines.contains("Switched to \"QuickSetting\" tab."));

    exit->trigger();
    QTRY_VERIFY(!launch);
}

// Creates the QApplication that widgets and qApp need, then runs the test class. The moc output is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestChipLaunch)
#include "test_chip_launch.moc"
