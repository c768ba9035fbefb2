// Chip choice, module loading with its progress, the end of loading and the
// module pages of the sensor launcher.

#include "binfiles/boot_loader_moudle.h"
#include "comm/comm_operate.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/dialog.h"
#include "registers/register_bar.h"
#include "scripts/quick_setting.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/label.h"
#include "widgets/push_button.h"
#include "widgets/switch_button.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

// The reference launcher with hooks a test can set.
class CHookedLaunch : public CQvSensorRefLaunch
{
public:
    // The want_custom_graph value is taken at construction, so a test sets it before the fixture
    // makes the launcher. The other hooks are plain members, set on the finished object between
    // make() and start_application().
    CHookedLaunch(const QString &name, const QString &user_mode_arg) : CQvSensorRefLaunch(name, user_mode_arg)
    {
        custom_graph_wanted = want_custom_graph;
    }

    // Static because start() constructs and starts the launcher in one call, which leaves a test
    // no object to set it on beforehand. It outlives the launcher, so cleanup() puts it back to
    // false after each test.
    static bool want_custom_graph;
    // Dialog values seen while the register layout loads.
    QList<int> register_progress;
    // These switches are the return values of the check hooks below. They must be set before the
    // chip is loaded: for a chip known by name that happens in start_application(), for a family
    // at the click on a chip button.
    bool boot_module = false;
    bool graph_module = false;
    bool refresh_box_wanted = false;
    // An empty prefix makes channel_status_check() answer false, so no channel labels are made.
    QString cap_prefix;
    int pages_created = 0;
    int graph_pages_created = 0;
    int dialog_handler_calls = 0;
    bool chosen_check = true;

    // The base handler runs first, so the value recorded is the one the dialog shows after this
    // progress step. Without a loading dialog there is nothing to record.
    void progress_handler(qlonglong progress) override
    {
        CQvSensorRefLaunch::progress_handler(progress);
        if (loading_dialog)
            register_progress << loading_dialog->value();
    }
    // The record is filled whatever the answer is; boot_module alone decides whether the module is
    // wanted. The file named here does not exist in the fixture's working folder, which
    // missing_bootloader_configuration() relies on.
    bool bootloader_module_check(SQvSensorModuleRecord &record) override
    {
        record.value = 1;
        record.file_name = QStringLiteral("Layout/qsr30_boot_cfg.xml");
        return boot_module;
    }
    bool graph_module_check(SQvSensorGraphSettings &settings, SQvSensorGraphConfig &) override
    {
        settings.panel_name = QStringLiteral("Sensor");
        return graph_module;
    }
    bool status_refresh_check(SQvSensorRefreshBox &box) override
    {
        box = {QStringLiteral("Status interval (ms):"), 10, 1000, 100, 10};
        return refresh_box_wanted;
    }
    // Only the first prefix varies. The second and the option prefix stay fixed, so their field
    // slots can be checked even when the first one names no field.
    bool channel_status_check(SQvSensorChannelStatus &texts) override
    {
        texts.label_text = QStringLiteral("C = 0 pF");
        texts.first_prefix = cap_prefix;
        texts.second_prefix = QStringLiteral("CAP2");
        texts.option_prefix = QStringLiteral("OPT");
        return !cap_prefix.isEmpty();
    }
    bool graph_page_created_handler() override
    {
        ++graph_pages_created;
        return true;
    }
    // Makes pages_created_handler() log a line while the pages are being placed, a line that
    // pages_placed_quietly() expects to be dropped.
    bool log_while_placing = false;
    bool pages_created_handler() override
    {
        if (log_while_placing)
            global_function->print_log(QStringLiteral("placing"), EQvLogType::Info, true);
        ++pages_created;
        return true;
    }
    bool chip_dialog_handler() override
    {
        ++dialog_handler_calls;
        return true;
    }
    // A false answer holds the loading back: the chip is still identified, but no register file is
    // chosen and no page is made.
    bool chip_chosen_check() override { return chosen_check; }
};

bool CHookedLaunch::want_custom_graph = false;

QStringList page_names(const QList<SQvTabPage> &pages)
{
    QStringList names;
    for (const SQvTabPage &page : pages)
        names << page.title;
    return names;
}

// Gives an empty list when no dialog is open, so a caller can ask for the buttons without checking
// first. An index into the list is safe only once the dialog is known to offer chips.
QList<CQvPushButton *> chip_buttons(CQvSensorBaseLaunch *launch)
{
    return launch->chip_dialog ? launch->chip_dialog->findChildren<CQvPushButton *>() : QList<CQvPushButton *>();
}

// The texts come in the order findChildren() returns the buttons, the same order the tests use for
// at(0) and at(1).
QStringList button_texts(CQvSensorBaseLaunch *launch)
{
    QStringList texts;
    for (CQvPushButton *button : chip_buttons(launch))
        texts << button->text();
    return texts;
}

// Reduces each recorded emission to its first argument, so a whole run of progress signals
// compares against one list of numbers.
QList<qlonglong> values(const QSignalSpy &spy)
{
    QList<qlonglong> list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).toLongLong();
    return list;
}

}  // namespace

// Tests that need a hook set before loading use make() and then call start_log(),
// show_chip_dialog(true) and start_application() themselves, in an order that suits the case.
// Tests content with the defaults use start(), which returns a launcher already started, or null.
class TestSensorLoading : public QObject
{
    Q_OBJECT

private slots:
    void step_percents_data();
    void step_percents();
    void register_progress_data();
    void register_progress();
    void register_files_data();
    void register_files();
    void family_offers_its_chips();
    void chip_name_is_identified_data();
    void chip_name_is_identified();
    void listed_files_keep_the_dialog_shut();
    void unmatched_choice_still_loads_data();
    void unmatched_choice_still_loads();
    void failed_loading_offers_restart_data();
    void failed_loading_offers_restart();
    void custom_graph_share();
    void plug_and_message_hooks();
    void default_pages_data();
    void default_pages();
    void bootloader_page();
    void missing_bootloader_configuration();
    void data_graph_page();
    void channel_labels_data();
    void channel_labels();
    void pages_placed_quietly();
    void progress_runs_nothing_posted_meanwhile();
    // Qt Test calls this after each test function and data row, also when a check failed and
    // returned early, so a failing custom_graph_share() cannot leave the flag on for the tests
    // after it.
    void cleanup() { CHookedLaunch::want_custom_graph = false; }
};

// A share is weight * 100 / total, rounded down: 7 of 10 gives 70, 7 of 11 gives 63 and 1 of 11
// gives 9, so the shares may add up to 99. A total of zero gives zeros instead of a division by
// zero. The last row's total does not fit 32 bits, so the sum has to be formed in a wider type to
// give 50 and 50.
void TestSensorLoading::step_percents_data()
{
    QTest::addColumn<QList<quint32>>("weights");
    QTest::addColumn<QList<quint8>>("percents");
    QTest::newRow("modules") << QList<quint32>{7, 1, 1, 1} << QList<quint8>{70, 10, 10, 10};
    QTest::newRow("with custom graph") << QList<quint32>{7, 1, 1, 1, 1} << QList<quint8>{63, 9, 9, 9, 9};
    QTest::newRow("none") << QList<quint32>{} << QList<quint8>{};
    QTest::newRow("all weightless") << QList<quint32>{0, 0} << QList<quint8>{0, 0};
    QTest::newRow("large weights") << QList<quint32>{0xFFFFFFFFu, 0xFFFFFFFFu} << QList<quint8>{50, 50};
}

void TestSensorLoading::step_percents()
{
    QFETCH(QList<quint32>, weights);
    QFETCH(QList<quint8>, percents);
    QCOMPARE(loading_step_percents(weights), percents);
}

// The value is the sum of the shares before the register step plus that step's share * progress /
// 100. For the third step at half way: 10 + 10 + 70 * 50 / 100 = 55. An index of -1, no register
// step, gives 100. The last row pins that the shares before the step are summed in 8 bits: 200 +
// 100 = 300, which wraps to 44.
void TestSensorLoading::register_progress_data()
{
    QTest::addColumn<QList<quint8>>("percents");
    QTest::addColumn<int>("index");
    QTest::addColumn<qlonglong>("progress");
    QTest::addColumn<qlonglong>("value");
    const QList<quint8> first{70, 10, 10, 10};
    QTest::newRow("start") << first << 0 << 0ll << 0ll;
    QTest::newRow("half") << first << 0 << 50ll << 35ll;
    QTest::newRow("done") << first << 0 << 100ll << 70ll;
    QTest::newRow("third, half") << QList<quint8>{10, 10, 70} << 2 << 50ll << 55ll;
    QTest::newRow("no register step") << first << -1 << 50ll << 100ll;
    QTest::newRow("8-bit sum") << QList<quint8>{200, 100, 10} << 2 << 0ll << 44ll;
}

void TestSensorLoading::register_progress()
{
    QFETCH(QList<quint8>, percents);
    QFETCH(int, index);
    QFETCH(qlonglong, progress);
    QFETCH(qlonglong, value);
    QCOMPARE(register_progress_value(percents, index, progress), value);
}

// Chip and mode match their folders whatever the letter case, and the paths come back in lower
// case. The chip must match a whole folder name: "QSR30" begins "qsr301" but selects nothing. An
// empty chip name or a mode without a matching folder gives an empty list, not an error.
void TestSensorLoading::register_files_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("user") << "QSR301"
                          << "User" << QStringList{"Config/qsr301/user/qsr301_regs.xml"};
    QTest::newRow("debug") << "qsr302"
                           << "DEBUG" << QStringList{"Config/qsr302/debug/qsr302_regs.xml"};
    QTest::newRow("family is no folder") << "QSR30"
                                         << "User" << QStringList{};
    QTest::newRow("no chip") << ""
                             << "User" << QStringList{};
    QTest::newRow("other mode") << "QSR303"
                                << "Customer" << QStringList{};
}

void TestSensorLoading::register_files()
{
    QFETCH(QString, chip);
    QFETCH(QString, mode);
    QFETCH(QStringList, files);
    QCOMPARE(select_register_files(g_sensor_ref_digests, chip, mode), files);
}

// Started with the family name, the launcher cannot tell which chip is meant and offers all three.
// The click then takes the whole way from choice to finished pages.
void TestSensorLoading::family_offers_its_chips()
{
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.start<CHookedLaunch>();
    QVERIFY(launch);
    QVERIFY(!launch->chip_identified);
    QCOMPARE(launch->candidate_chips, (QStringList{"QSR301", "QSR302", "QSR303"}));
    QCOMPARE(button_texts(launch), (QStringList{"QSR301", "QSR302", "QSR303"}));
    QVERIFY(launch->chip_dialog->isVisible());
    // Nothing composites offscreen: the dialog is opaque, not black.
    QVERIFY(!launch->chip_dialog->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!launch->chip_dialog->testAttribute(Qt::WA_NoSystemBackground));
    QCOMPARE(launch->dialog_handler_calls, 1);
    QVERIFY(launch->reg_cfg_files.isEmpty());

    // The spy has to be in place before the click, because the loading runs inside click() and its
    // signals are over when the call returns. The checks below therefore need no event loop.
    QSignalSpy progress(launch, &CQvSensorBaseLaunch::sig_loading_progress);
    chip_buttons(launch).at(1)->click();

    QVERIFY(!launch->chip_dialog);
    // The choice replaces the family name the launcher was started with; the log tag, the chip's
    // id, its channel count and its register file all follow from the chosen entry.
    QCOMPARE(launch->app_name, QStringLiteral("QSR302"));
    QCOMPARE(launch->chip_name, QStringLiteral("QSR302"));
    QCOMPARE(launch->chip_family, QStringLiteral("QSR30"));
    QCOMPARE(launch->selected_chip_id, 0x3002u);
    QCOMPARE(int(launch->channel_count), 8);
    QCOMPARE(launch->tag_prefix, QStringLiteral("[QSR302_GUI_TAG]"));
    QCOMPARE(launch->reg_cfg_files, QStringList{"Config/qsr302/user/qsr302_regs.xml"});
    // Each signal carries the running sum of the shares: 70, then 70 + 10, and so on up to 100.
    QCOMPARE(values(progress), (QList<qlonglong>{70, 80, 90, 100}));
    QCOMPARE(launch->loading_percents, (QList<quint8>{70, 10, 10, 10}));
    // The register layout's own progress moves the dialog inside the first
    // share, up to its end.
    QVERIFY(!launch->register_progress.isEmpty());
    QCOMPARE(launch->register_progress.last(), 70);
    // The range check catches a register step that runs over into the shares of the modules after
    // it. qAsConst keeps the loop from detaching the shared list.
    for (int value : qAsConst(launch->register_progress))
        QVERIFY(value >= 0 && value <= 70);
    QVERIFY(!launch->loading_dialog);

    // Four steps were loaded but one page results: the boot loader and graph hooks answer false
    // here, and the quick setting page belongs to the debug mode.
    QCOMPARE(page_names(launch->central_tabs->pages()), QStringList{"Registers"});
    QCOMPARE(launch->pages_created, 1);
    QCOMPARE(launch->lbl_chip_name->text(), QStringLiteral("QSR302"));
    QVERIFY(launch->repaint_timer && launch->repaint_timer->isActive());
    QCOMPARE(launch->repaint_timer->interval(), 1000);
    QCOMPARE(fixture.quits, 0);
}

// A full chip name needs no choice by the user, in either letter case. In the last row the chip is
// identified just the same, but chip_chosen_check() keeps it from being loaded.
void TestSensorLoading::chip_name_is_identified_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("chosen_check");
    QTest::newRow("lower case") << "qsr301" << true;
    QTest::newRow("upper case") << "QSR303" << true;
    QTest::newRow("loading held back") << "QSR301" << false;
}

void TestSensorLoading::chip_name_is_identified()
{
    QFETCH(QString, name);
    QFETCH(bool, chosen_check);
    CQvSensorRefFixture fixture;
    // make() instead of start(), since chosen_check must be set before start_application() would
    // load the chip.
    CHookedLaunch *launch = fixture.make<CHookedLaunch>(name);
    launch->chosen_check = chosen_check;
    QVERIFY(launch->start_log());
    // The call succeeds although nothing becomes visible: the dialog object exists, without
    // buttons, and serves to carry the identified chip to start_application().
    QVERIFY(launch->show_chip_dialog(true));
    QVERIFY(launch->chip_identified);
    QVERIFY(launch->candidate_chips.isEmpty());
    QVERIFY(chip_buttons(launch).isEmpty());
    QVERIFY(!launch->chip_dialog->isVisible());

    // Chosen at start-up.
    QVERIFY(launch->start_application());
    QVERIFY(!launch->chip_dialog);
    // The chip name is the table's upper-case spelling, while the application name keeps the
    // spelling it was started with.
    QCOMPARE(launch->chip_name, name.toUpper());
    QCOMPARE(launch->app_name, name);
    QCOMPARE(launch->reg_cfg_files.size(), chosen_check ? 1 : 0);
    QCOMPARE(launch->central_pages.isEmpty(), !chosen_check);
}

// Once register files are chosen, the chip is settled: asking for the dialog is refused and none
// is created, and closing one that is not there reports false as well.
void TestSensorLoading::listed_files_keep_the_dialog_shut()
{
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.start<CHookedLaunch>(QStringLiteral("QSR301"));
    QVERIFY(launch);
    QVERIFY(!launch->reg_cfg_files.isEmpty());
    QVERIFY(!launch->show_chip_dialog(true));
    QVERIFY(!launch->chip_dialog);
    QVERIFY(!launch->show_chip_dialog(false));
}

// Neither button text names a chip of the table. "Yes" leaves the family name as the application
// name, whereas "QSR399" is taken over as the new name even though no chip carries it.
void TestSensorLoading::unmatched_choice_still_loads_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("Yes keeps the name") << "Yes"
                                        << "QSR30";
    QTest::newRow("no such chip") << "QSR399"
                                  << "QSR399";
}

void TestSensorLoading::unmatched_choice_still_loads()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.start<CHookedLaunch>();
    QVERIFY(launch);
    // An additional button wired to the same slot as the dialog's own ones reaches choose_chip()
    // with a text the dialog would not offer. The dialog is its parent and deletes it.
    auto *extra = new CQvPushButton(launch->chip_dialog, QString(), button, QString(), QStringLiteral("TRUE"));
    QObject::connect(extra, &QPushButton::clicked, launch, &CQvSensorBaseLaunch::choose_chip);
    // Without a register map the loading fails and asks the user what to do; the queued answer
    // replies in the user's place.
    fixture.seam.answers = {0};
    extra->click();

    QCOMPARE(launch->app_name, name);
    QCOMPARE(launch->tag_prefix, QStringLiteral("[%1_GUI_TAG]").arg(name));
    // The current chip stays as it was: no register file is chosen and the
    // register page cannot be made.
    QVERIFY(launch->chip_name.isEmpty());
    QCOMPARE(launch->selected_chip_id, 0u);
    QVERIFY(launch->reg_cfg_files.isEmpty());
    QVERIFY(launch->auto_layout == nullptr || launch->central_pages.isEmpty());
    // The failed loading ends the application once, as in failed_loading_offers_restart().
    QCOMPARE(fixture.quits, 1);
}

// The empty text matches no button, so nothing is clicked, as when the user closes the box. That
// must count as Close: the application quits and is not started again.
void TestSensorLoading::failed_loading_offers_restart_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("restarted");
    QTest::newRow("Restart") << "Restart" << true;
    QTest::newRow("Close") << "Close" << false;
    QTest::newRow("box closed") << "" << false;
}

void TestSensorLoading::failed_loading_offers_restart()
{
    QFETCH(QString, button);
    QFETCH(bool, restarted);
    CQvSensorRefFixture fixture;
    // A register map that does not parse fails the register module.
    QFile map(QStringLiteral("Config/qsr301/user/qsr301_regs.xml"));
    // The path is relative to the working folder, where the fixture's configuration lies. The file
    // is overwritten before the launcher exists, so the loading can find nothing but the broken
    // map.
    QVERIFY(map.open(QIODevice::WriteOnly | QIODevice::Truncate));
    map.write("broken");
    // Closing writes out what QFile still buffers; otherwise the launcher might read an empty
    // file.
    map.close();
    QString box_title;
    QString box_text;
    QStringList box_buttons;
    // Stands in for the user at the message box: it records what the box shows and clicks the
    // button the row names. It returns the same 0 in all rows, so the launcher can tell Restart
    // from Close only by the button clicked.
    fixture.seam.answer = [&](const CQvDialogSeam::SRequest &request) -> QVariant {
        auto *box = qobject_cast<QMessageBox *>(request.dialog);
        // A dialog that is not a message box gets an invalid QVariant and leaves the recorded
        // texts untouched.
        if (!box)
            return QVariant();
        box_title = box->windowTitle();
        box_text = box->text();
        for (QAbstractButton *candidate : box->buttons()) {
            box_buttons << candidate->text();
            if (candidate->text() == button)
                candidate->click();
        }
        return QVariant(0);
    };
    CHookedLaunch *launch = fixture.make<CHookedLaunch>(QStringLiteral("QSR30"));
    QVERIFY(launch->start_log());
    // The log is attached after start_log() and before the chip is chosen, so the error line of
    // the loading is caught.
    fixture.log.attach(launch->global_function);
    QVERIFY(launch->start_application());
    // The window is made to look connected first. Otherwise the checks that the failure turns the
    // switch off and clears the mode text would pass without the failure doing anything.
    launch->switch_connect->set_on(true);
    launch->lbl_mode_status->setText(QStringLiteral("Connected"));
    QVERIFY(launch->show_chip_dialog(true));
    chip_buttons(launch).at(0)->click();

    QVERIFY2(fixture.log.has(QStringLiteral("2 Failed to start the application: missing configuration file in "
                                            "\"Config/qsr301/user/qsr301_regs.xml\".")),
             qPrintable(fixture.log.lines().join('\n')));
    QCOMPARE(box_title, QStringLiteral("Tips"));
    QCOMPARE(box_text, QStringLiteral("Create layout error.Please check and restart!"));
    QCOMPARE(box_buttons, (QStringList{"Restart", "Close"}));
    QVERIFY(!launch->switch_connect->is_on());
    QVERIFY(launch->lbl_mode_status->text().isEmpty());
    QCOMPARE(fixture.quits, 1);
    // The application quits in all three rows; Restart additionally starts the same executable
    // again, with no arguments.
    if (restarted)
        QCOMPARE(fixture.started_programs, QList<QStringList>{{QCoreApplication::applicationFilePath()}});
    else
        QVERIFY(fixture.started_programs.isEmpty());
    // Loading stopped at the register module.
    QCOMPARE(launch->loading_percents, QList<quint8>{70});
    QVERIFY(!launch->loading_dialog);
    QCOMPARE(launch->pages_created, 0);
}

// The custom graph adds a fifth step of weight 1, which shrinks the register share from 70 to 63
// and the others from 10 to 9.
void TestSensorLoading::custom_graph_share()
{
    CHookedLaunch::want_custom_graph = true;
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.start<CHookedLaunch>();
    QVERIFY(launch);
    QCOMPARE(launch->loading_steps.size(), 5);
    QSignalSpy progress(launch, &CQvSensorBaseLaunch::sig_loading_progress);
    chip_buttons(launch).at(0)->click();
    // The rounded-down shares add up to 63 + 4 * 9 = 99, so a complete loading ends at 99 here and
    // not at 100. Code that waits for the end must not wait for the value 100.
    QCOMPARE(values(progress), (QList<qlonglong>{63, 72, 81, 90, 99}));
    QCOMPARE(launch->loading_percents, (QList<quint8>{63, 9, 9, 9, 9}));
    QCOMPARE(launch->register_progress.last(), 63);
    QCOMPARE(page_names(launch->central_tabs->pages()), (QStringList{"Registers", "CustomGraph"}));
    QVERIFY(launch->custom_graph_page);
    QCOMPARE(launch->custom_graph_page->parentWidget() != nullptr, true);
    // The window with its pages fits a 1366x768 screen (title bar and task
    // bar taken off): the page's sixteen channel boxes scroll in their
    // column instead of setting the window's least height.
    launch->show();
    QVERIFY2(launch->minimumSizeHint().height() <= 700,
             qPrintable(QString::number(launch->minimumSizeHint().height())));
    QVERIFY2(launch->minimumSizeHint().width() <= 1366, qPrintable(QString::number(launch->minimumSizeHint().width())));
    // A resize is held to the window's minimum size, so reading back 700 shows that no page forces
    // the window higher.
    launch->resize(1366, 700);
    QCOMPARE(launch->height(), 700);
    CHookedLaunch::want_custom_graph = false;
}

void TestSensorLoading::plug_and_message_hooks()
{
    // One fixture at a time: each installs its board as the process's HID
    // devices.
    {
        CQvSensorRefFixture fixture;
        // "Customer" stands for a mode other than the user mode, and the family name leaves the
        // chip unknown, so the dialog has a reason to come back.
        CHookedLaunch *launch = fixture.start<CHookedLaunch>(QStringLiteral("QSR30"), QStringLiteral("Customer"));
        QVERIFY(launch);
        QVERIFY(launch->chip_dialog);

        // A message box of the communication object closes the dialog; a
        // declined one brings it back while no chip is known.
        launch->message_begin_handler(QV_MESSAGE_QUESTION);
        QVERIFY(!launch->chip_dialog);
        // Accepting the question must not reopen the dialog; declining it, just below, must.
        launch->message_end_handler(QV_MESSAGE_QUESTION, QV_MESSAGE_ACCEPTED);
        QVERIFY(!launch->chip_dialog);
        launch->message_end_handler(QV_MESSAGE_QUESTION, QV_MESSAGE_DECLINED);
        QVERIFY(launch->chip_dialog && launch->chip_dialog->isVisible());

        // A device that comes closes it outside the user mode.
        launch->device_changed_handler(true, 0);
        QVERIFY(!launch->chip_dialog);
        // A device that goes brings it back.
        launch->device_changed_handler(false, 0);
        QVERIFY(launch->chip_dialog);
        // The dialog that comes back is filled anew from the candidates: three buttons, neither
        // none nor doubled ones.
        QCOMPARE(button_texts(launch).size(), 3);
    }

    // In the user mode a device that comes shows it too.
    CQvSensorRefFixture user_fixture;
    CHookedLaunch *user = user_fixture.start<CHookedLaunch>();
    QVERIFY(user);
    // The dialog is closed first, so that finding it open afterwards can be due to nothing but the
    // device that came.
    user->show_chip_dialog(false);
    user->device_changed_handler(true, 0);
    QVERIFY(user->chip_dialog && user->chip_dialog->isVisible());

    // Closing the window closes the dialog.
    QString reason;
    QVERIFY(user->close_handler(reason));
    QVERIFY(!user->chip_dialog);
}

void TestSensorLoading::default_pages_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("user") << "User" << QStringList{"Registers"};
    QTest::newRow("debug") << "Debug" << QStringList{"Registers", "QuickSetting"};
}

void TestSensorLoading::default_pages()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, pages);
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.start<CHookedLaunch>(QStringLiteral("QSR301"), mode);
    QVERIFY(launch);
    QCOMPARE(page_names(launch->central_tabs->pages()), pages);
    QVERIFY(launch->auto_layout);
    // A register bar with a parent has been placed in the window and was not just created.
    QVERIFY(launch->auto_layout->get_register_bar()->parent());
    // The widths come from the register map: 8-bit addresses, 16-bit values.
    QCOMPARE(int(launch->reg_addr_bytes), 1);
    QCOMPARE(int(launch->reg_data_bytes), 2);
    // With the check hooks at their default answer of false, the optional modules leave nothing
    // behind: no graph page, no boot loader object and no channel labels.
    QVERIFY(!launch->data_graph_page);
    QVERIFY(launch->findChildren<CQvBootLoaderMoudle *>().isEmpty());
    QVERIFY(launch->channel_status_labels.isEmpty());
    // The interval update succeeds only where there is a quick setting page to update; without one
    // it reports false and must not reach for the missing page.
    if (launch->debug_mode) {
        QVERIFY(launch->quick_setting);
        QVERIFY(launch->update_quick_setting_interval());
    } else {
        QVERIFY(!launch->update_quick_setting_interval());
    }
}

void TestSensorLoading::bootloader_page()
{
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.make<CHookedLaunch>(QStringLiteral("QSR301"));
    // The hook is asked while the chip loads, which start_application() does here, so the switch
    // is set before that.
    launch->boot_module = true;
    QVERIFY(launch->start_log());
    QVERIFY(launch->show_chip_dialog(true));
    QVERIFY(launch->start_application());
    QCOMPARE(page_names(launch->central_tabs->pages()), (QStringList{"Registers", "BootLoader"}));
    // Its configuration file is not in the digest table: the page is made
    // all the same, with no digest to check.
    QCOMPARE(launch->findChildren<CQvBootLoaderMoudle *>().size(), 1);
}

void TestSensorLoading::missing_bootloader_configuration()
{
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.make<CHookedLaunch>(QStringLiteral("QSR301"));
    launch->boot_module = true;
    QVERIFY(launch->start_log());
    fixture.log.attach(launch->global_function);
    QVERIFY(launch->show_chip_dialog(true));
    QVERIFY(launch->start_application());
    QCOMPARE(launch->findChildren<CQvBootLoaderMoudle *>().size(), 1);
    // The record names it relative to the working folder: the line says
    // where it was looked for, and that it is not there.
    const QString full = QDir::current().absoluteFilePath(QStringLiteral("Layout/qsr30_boot_cfg.xml"));
    // A precondition of the test: if the file did exist, the expected line would be missing for
    // the wrong reason.
    QVERIFY(!QFileInfo::exists(full));
    const QString lines = fixture.log.lines().join('\n');
    QVERIFY2(fixture.log.has(QStringLiteral("2 Missing configuration file in \"%1\": not found.").arg(full)),
             qPrintable(lines));
    // A file that is absent must not be reported as one with bad contents, which would send the
    // user looking in the wrong place.
    QVERIFY2(!lines.contains(QStringLiteral("illegal format")), qPrintable(lines));
}

void TestSensorLoading::data_graph_page()
{
    for (bool refresh_box : {false, true}) {
        // The fixture lives inside the loop, so one board is gone before the next is installed.
        CQvSensorRefFixture fixture;
        CHookedLaunch *launch = fixture.make<CHookedLaunch>(QStringLiteral("QSR301"));
        launch->graph_module = true;
        launch->refresh_box_wanted = refresh_box;
        QVERIFY(launch->start_log());
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        QCOMPARE(page_names(launch->central_tabs->pages()), (QStringList{"Registers", "DataGraph"}));
        QVERIFY(launch->data_graph_page);
        QCOMPARE(launch->graph_pages_created, 1);
        // Status reading follows the answer of status_refresh_check(), even though the interval
        // box itself finds no place on this page.
        QCOMPARE(launch->status_reading, refresh_box);
        // Without charts the page has no extra box to take the interval box.
        QVERIFY(!launch->data_graph_page->get_extra_box());
        QVERIFY(!launch->refresh_interval_box);
    }
}

// "labels" counts the labels made, one per channel, and "placed" those that found a place on a
// page. A prefix that names no field still gives four labels, but none of them is placed; an empty
// prefix gives no labels at all.
void TestSensorLoading::channel_labels_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("placed");
    QTest::newRow("four channels") << "QSR301"
                                   << "CAP1" << 4 << 4;
    QTest::newRow("no such field") << "QSR301"
                                   << "NOPE" << 4 << 0;
    QTest::newRow("not wanted") << "QSR303"
                                << "" << 0 << 0;
}

void TestSensorLoading::channel_labels()
{
    QFETCH(QString, chip);
    QFETCH(QString, prefix);
    QFETCH(int, labels);
    QFETCH(int, placed);
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.make<CHookedLaunch>(chip);
    launch->cap_prefix = prefix;
    QVERIFY(launch->start_log());
    launch->show_chip_dialog(true);
    QVERIFY(launch->start_application());
    QCOMPARE(launch->channel_status_labels.size(), labels);
    int in_pages = 0;
    // The list holds guarded pointers, so a label deleted along with a page shows up as null and
    // fails the check instead of being read after its end.
    for (const QPointer<CQvLabel> &label : qAsConst(launch->channel_status_labels)) {
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("C = 0 pF"));
        QCOMPARE(label->height(), 25);
        // A label gets its parent when it is put on a page, so having one is what counts as
        // placed.
        if (label->parent())
            ++in_pages;
    }
    QCOMPARE(in_pages, placed);
    if (labels > 0) {
        // Slots are entered for channels 0 to 3, one per channel of the chip; a slot for channel 4
        // would mean the count ran one too far. They are entered by name alone, also for a prefix
        // such as "NOPE" that matches no field.
        QVERIFY(launch->field_slots.contains(QStringLiteral("%1_CH3").arg(prefix)));
        QVERIFY(launch->field_slots.contains(QStringLiteral("CAP2_CH0")));
        QVERIFY(launch->field_slots.contains(QStringLiteral("OPT_CH3")));
        QVERIFY(!launch->field_slots.contains(QStringLiteral("OPT_CH4")));
    } else {
        QVERIFY(launch->field_slots.isEmpty());
    }
}

void TestSensorLoading::pages_placed_quietly()
{
    // Placing the pages leaves the shared logging switch as it was, drops
    // what the GUI thread logs meanwhile and nothing after.
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.start<CHookedLaunch>(QStringLiteral("QSR301"));
    QVERIFY(launch);
    // Set after the start, so the first placing logs nothing and the line can come only from the
    // finish_loading() calls below.
    launch->log_while_placing = true;
    // Both states are tried, since a loading that simply turned logging on at its end would pass
    // with true alone. The order matters too: the loop leaves logging enabled, which the "after"
    // line needs.
    for (bool enabled : {false, true}) {
        launch->global_function->log_enabled = enabled;
        launch->finish_loading(true, QString());
        QCOMPARE(bool(launch->global_function->log_enabled), enabled);
    }
    launch->global_function->print_log(QStringLiteral("after"), EQvLogType::Info, true);
    QVERIFY(fixture.log.has(QStringLiteral("0 after")));
    QVERIFY(!fixture.log.lines().join('\n').contains(QStringLiteral("placing")));
}

// The loading dialog shows the progress while the GUI thread loads, and
// nothing posted meanwhile (the end of a job, a click) runs in the middle of
// the loading.
void TestSensorLoading::progress_runs_nothing_posted_meanwhile()
{
    CQvSensorRefFixture fixture;
    CHookedLaunch *launch = fixture.start<CHookedLaunch>();
    QVERIFY(launch);
    QVERIFY(launch->show_loading_dialog(true));
    bool ran = false;
    // A queued call waits in the GUI thread's event queue until events are processed, so it stands
    // for anything posted during the loading. It writes to a local through a reference and must
    // therefore have run before the test returns, which the wait at the end sees to.
    QMetaObject::invokeMethod(
        launch, [&ran]() { ran = true; }, Qt::QueuedConnection);
    // The dialog must show each value as soon as the signal returns, without the event loop
    // running in between.
    for (qlonglong value : {10, 70, 100}) {
        emit launch->sig_loading_progress(value);
        QCOMPARE(qlonglong(launch->loading_dialog->value()), value);
    }
    // A modal QProgressDialog processes events inside setValue(), which would already have run the
    // queued call here. In a real loading, that would let a click or the end of a job meet
    // half-built pages.
    QVERIFY(!ran);
    QVERIFY(launch->show_loading_dialog(false));
    // The call was held back and not lost: it runs once events are processed again.
    QVERIFY(fixture.wait([&ran] { return ran; }));
}

QTEST_MAIN(TestSensorLoading)
#include "test_sensor_loading.moc"
