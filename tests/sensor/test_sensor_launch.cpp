// The sensor launcher's start-up, link items, work-mode combo, user guides,
// own tabs and sensor configuration file.

#include "core/xml_operate.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/bar_builder.h"
#include "widgets/tab.h"
#include "widgets/tool_bar.h"

#include <QAction>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

namespace {

// The reference launcher with the hooks this test watches.
class CWatchedLaunch : public CQvSensorRefLaunch
{
public:
    using CQvSensorRefLaunch::CQvSensorRefLaunch;
    // Both overrides only append to their list and do not call the base handlers, so a test reads
    // the exact arguments in call order. An unexpected extra call shows up as a longer list.
    QList<int> links;
    QList<int> tabs;
    void link_changed_handler(int link) override { links << link; }
    void tab_changed_handler(int index) override { tabs << index; }
};

// Finds the bar by its window title whether it is shown or hidden; the tests then ask it
// isHidden(). findChildren searches the whole tree, so the parent check leaves out bars nested
// inside other widgets. The result is null when no bar matches.
QToolBar *shown_bar(QMainWindow *window, const QString &title)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (bar->windowTitle() == title && bar->parent() == window)
            return bar;
    }
    return nullptr;
}

// Looks at the menu bar's top-level entries only, by exact text, and returns null when none
// matches.
QAction *menu_action(QMainWindow *window, const QString &text)
{
    for (QAction *action : window->menuBar()->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// An action of the bar layout's menus (the tool bars' own toggle actions
// carry the same texts).
QAction *named_action(QMainWindow *window, const QString &text)
{
    // Goes one level below the menu bar and does not enter submenus. A top entry without a menu is
    // skipped because its menu() is null.
    for (QAction *top : window->menuBar()->actions()) {
        if (!top->menu())
            continue;
        for (QAction *action : top->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
    }
    return nullptr;
}

// Replaces the whole content of the file. The QFile closes when it leaves scope, so the new bytes
// are written out before the caller lets the launcher read the path.
void rewrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

}  // namespace

// Qt Test runs a slot once for each row of the slot that has the same name plus "_data"; own_tabs
// and reload_child_elements have none and run once. Each run builds its own fixture, so no
// launcher state passes from one row to the next.
class TestSensorLaunch : public QObject
{
    Q_OBJECT

private slots:
    void user_level_data();
    void user_level();
    void start_up_data();
    void start_up();
    void link_items_data();
    void link_items();
    void work_mode_combo_data();
    void work_mode_combo();
    void guides_data();
    void guides();
    void own_tabs();
    void sensor_config_data();
    void sensor_config();
    void reload_child_elements();
};

// For the known modes the mask is 1 shifted left by the level: debug is level 2 and mask 4, user
// is 1 and 2, customer is 0 and 1. An unknown or empty mode also gives level 0 but mask 0, so only
// the mask tells it from customer. Letter case does not matter.
void TestSensorLaunch::user_level_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("level");
    QTest::addColumn<quint32>("mask");
    QTest::newRow("debug") << "debug" << 2 << 4u;
    QTest::newRow("DEBUG") << "DEBUG" << 2 << 4u;
    QTest::newRow("user") << "user" << 1 << 2u;
    QTest::newRow("User") << "User" << 1 << 2u;
    QTest::newRow("customer") << "customer" << 0 << 1u;
    QTest::newRow("other") << "other" << 0 << 0u;
    QTest::newRow("empty") << "" << 0 << 0u;
}

void TestSensorLaunch::user_level()
{
    QFETCH(QString, mode);
    QFETCH(int, level);
    QFETCH(quint32, mask);
    quint8 found_level = 0;
    quint32 found_mask = 0;
    find_user_level(mode, found_level, found_mask);
    // QCOMPARE needs both sides to be of one type, hence the cast from quint8 to the int of the
    // column.
    QCOMPARE(int(found_level), level);
    QCOMPARE(found_mask, mask);

    CQvSensorRefFixture fixture;
    // make() is used without start(), so the level and the mask must already be set before the
    // launcher starts up.
    CQvSensorRefLaunch *launch = fixture.make(CQvSensorRefLaunch::family, mode);
    QCOMPARE(int(launch->user_level), level);
    QCOMPARE(launch->user_mask, mask);
}

void TestSensorLaunch::start_up_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("tools_visible");
    QTest::newRow("user") << "User" << false;
    QTest::newRow("customer") << "Customer" << false;
    QTest::newRow("debug") << "Debug" << true;
}

void TestSensorLaunch::start_up()
{
    QFETCH(QString, mode);
    QFETCH(bool, tools_visible);
    CQvSensorRefFixture fixture;
    // The watching type is handed to start() so that its overrides are in place while start-up
    // runs; the link reported at start would otherwise be missed.
    CWatchedLaunch *launch = fixture.start<CWatchedLaunch>(CQvSensorRefLaunch::family, mode);
    QVERIFY(launch);

    QVERIFY(launch->started);
    // Log lines are compared with a leading digit and a space before the text. The mode appears in
    // the letter case it was given, for example "Release-Debug".
    QVERIFY(fixture.log.has(
        QStringLiteral("0 Welcome to start the application: Name-QSR30 Version-1.0.0 Release-%1.").arg(mode)));
    // The menu entry exists in every mode; only its visibility depends on the mode.
    QAction *tools = menu_action(launch, QStringLiteral("Tools"));
    QVERIFY(tools);
    QCOMPARE(tools->isVisible(), tools_visible);

    // IIC is the link at start: its configuration items are on.
    QCOMPARE(launch->links, QList<int>{0});
    QAction *iic = named_action(launch, QStringLiteral("IICCfg"));
    QAction *adb = named_action(launch, QStringLiteral("ADBCfg"));
    QVERIFY(iic && adb);
    QVERIFY(iic->isChecked() && iic->isEnabled());
    QVERIFY(!adb->isChecked() && !adb->isEnabled());
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false while
    // the main window is not on screen, so it could not tell the two bars apart.
    QVERIFY(shown_bar(launch, QStringLiteral("ADBCfg"))->isHidden());
    QVERIFY(!shown_bar(launch, QStringLiteral("IICCfg"))->isHidden());

    QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
    QVERIFY(launch->lbl_chip_name);
    QVERIFY(launch->btn_reset);
    QVERIFY(launch->btn_wifi);
    QCOMPARE(launch->btn_reset->text(), QStringLiteral("Reset"));
    // No chip yet.
    QVERIFY(launch->reg_cfg_files.isEmpty());
    QVERIFY(launch->central_pages.isEmpty());
}

// Link 0 turns the IIC items on and the ADB items off, and link 2 does the reverse. Links 1, 5 and
// the unknown 42 leave both as they were.
void TestSensorLaunch::link_items_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("iic");  // -1 unchanged, 0 off, 1 on
    QTest::newRow("IIC") << 0 << 1;
    QTest::newRow("ADB") << 2 << 0;
    QTest::newRow("SPI") << 1 << -1;
    QTest::newRow("WIN") << 5 << -1;
    QTest::newRow("unknown") << 42 << -1;
}

void TestSensorLaunch::link_items()
{
    QFETCH(int, link);
    QFETCH(int, iic);
    CQvSensorRefFixture fixture;
    CWatchedLaunch *launch = fixture.start<CWatchedLaunch>();
    QVERIFY(launch);
    // From the ADB state, so that an unchanged IIC state shows.
    launch->comm_switched_handler(2);
    // Drops the 0 recorded at start-up and the 2 from the switch just made, so that the list holds
    // only the link under test.
    launch->links.clear();

    launch->comm_switched_handler(link);
    // The hook is called once for every link of the rows, even for 42, which changes no item.
    QCOMPARE(launch->links, QList<int>{link});
    QAction *iic_action = named_action(launch, QStringLiteral("IICCfg"));
    QAction *adb_action = named_action(launch, QStringLiteral("ADBCfg"));
    const bool iic_on = iic == 1;
    // The items must still stand as link 2 left them, with IIC off and ADB on. The return keeps
    // these rows from the checks below, where iic_on would be false for -1 as well.
    if (iic < 0) {
        QVERIFY(!iic_action->isChecked() && adb_action->isChecked());
        QVERIFY(shown_bar(launch, QStringLiteral("IICCfg"))->isHidden());
        return;
    }
    QCOMPARE(iic_action->isChecked(), iic_on);
    QCOMPARE(iic_action->isEnabled(), iic_on);
    QCOMPARE(adb_action->isChecked(), !iic_on);
    QCOMPARE(adb_action->isEnabled(), !iic_on);
    // The expected values are inverted here because isHidden() is true for the bar that is off.
    QCOMPARE(shown_bar(launch, QStringLiteral("IICCfg"))->isHidden(), !iic_on);
    QCOMPARE(shown_bar(launch, QStringLiteral("ADBCfg"))->isHidden(), iic_on);
}

void TestSensorLaunch::work_mode_combo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("item") << "Sleep"
                          << "Sleep";
    QTest::newRow("other case") << "scan"
                                << "Scan";
    QTest::newRow("no such item") << "Turbo"
                                  << "Normal";
}

// Checks that showing a mode and keeping a mode are separate steps, and that the two operations
// run around a mode command use the kept one.
void TestSensorLaunch::work_mode_combo()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start();
    QVERIFY(launch);
    auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
    QVERIFY(combo);
    // The spy is attached after start-up and before the call under test, so it counts only changes
    // made from here on.
    QSignalSpy changes(combo, &QComboBox::currentTextChanged);

    launch->set_work_mode_combo(text);
    QCOMPARE(combo->currentText(), shown);
    // The mode is kept exactly as passed, even when the combo shows something else: "scan" is kept
    // while "Scan" is shown, and "Turbo" is kept while the combo stays on "Normal".
    QCOMPARE(launch->current_mode, text);
    // Showing a mode runs no command.
    QCOMPARE(changes.size(), 0);
    // The combo still reports the user's choices afterwards.
    combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
    // The index chosen always differs from the current one, 1 from 0 and 0 from the rest, because
    // Qt emits no signal when the index stays the same. One signal shows that the combo was not
    // left silenced.
    QCOMPARE(changes.size(), 1);

    // The failure default of a mode command puts the kept mode back.
    launch->current_mode = QStringLiteral("Sleep");
    QString error;
    // The operation receives "Scan", the mode that failed, yet the combo must show current_mode,
    // "Sleep". The end operation is the one that stores its argument, so current_mode becomes
    // "Scan" only there.
    QVERIFY(launch->mode_error_operation(launch, nullptr, QStringLiteral("Scan"), error));
    QCOMPARE(combo->currentText(), QStringLiteral("Sleep"));
    QVERIFY(launch->mode_end_operation(launch, nullptr, QStringLiteral("Scan"), error));
    QCOMPARE(launch->current_mode, QStringLiteral("Scan"));
}

void TestSensorLaunch::guides_data()
{
    QTest::addColumn<QString>("chip");  // launcher name
    QTest::addColumn<bool>("start");
    QTest::addColumn<QString>("path");  // "" empty, "!" missing, "*" modified, else kept
    QTest::addColumn<QString>("line");  // expected log line, empty when opened
    const QString head = QStringLiteral("Failed to open the english instruction: ");
    QTest::newRow("before start-up") << "QSR301" << false << ""
                                     << QString("1 " + head + "UI layout is not initialized.");
    // The path is empty in this row too, yet the layout message is expected, so the layout is
    // checked before the path. Layout failures are logged with 1, file failures with 2.
    QTest::newRow("no chip yet") << "QSR30" << true << "" << QString("1 " + head + "UI layout is not initialized.");
    QTest::newRow("empty path") << "QSR301" << true << "" << QString("2 " + head + "File path is empty.");
    QTest::newRow("missing") << "QSR301" << true << "!" << QString("2 " + head + "File is not exist.");
    QTest::newRow("modified") << "QSR301" << true << "*" << QString("2 " + head + "File has been modified.");
    QTest::newRow("opened") << "QSR301" << true << "=" << QString();
}

void TestSensorLaunch::guides()
{
    QFETCH(QString, chip);
    QFETCH(bool, start);
    QFETCH(QString, path);
    QFETCH(QString, line);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = nullptr;
    if (start) {
        launch = fixture.start(chip);
    } else {
        // This row skips start(), so the log is started and attached to the fixture by hand;
        // without that the expected line could not be read back.
        launch = fixture.make(chip);
        QVERIFY(launch->start_log());
        fixture.log.attach(launch->global_function);
    }
    QVERIFY(launch);
    if (path.isEmpty())
        launch->en_guide_path.clear();
    else if (path == QStringLiteral("!"))
        QVERIFY(QFile::remove(launch->en_guide_path));
    else if (path == QStringLiteral("*"))
        rewrite(launch->en_guide_path, "changed");
    // Puts a path back after the empty marker cleared it, so the row before start-up cannot fail
    // for an empty path.
    if (!start)
        launch->en_guide_path = QStringLiteral("Document/UG_QSR30_EN.pdf");
    // Forgets whatever was asked during start-up, so that the count below covers this click alone.
    fixture.seam.asked.clear();
    fixture.seam.answers = {true};

    launch->english_instruction_on_clicked();
    // An empty expected line means the guide opens: exactly one request to open a URL, ending in
    // the guide's relative path, and no log line containing "instruction", a word every failure
    // line here carries.
    if (line.isEmpty()) {
        QCOMPARE(fixture.seam.asked.size(), 1);
        QCOMPARE(fixture.seam.asked.at(0).kind, CQvDialogSeam::EKind::OpenUrl);
        QVERIFY(fixture.seam.asked.at(0).text.endsWith(QStringLiteral("/Document/UG_QSR30_EN.pdf")));
        QVERIFY(!fixture.log.lines().join('\n').contains(QStringLiteral("instruction")));
    } else {
        QVERIFY2(fixture.log.has(line), qPrintable(fixture.log.lines().join('\n')));
        // A failed check must stop before anything is asked to open.
        QVERIFY(fixture.seam.asked.isEmpty());
    }
}

void TestSensorLaunch::own_tabs()
{
    CQvSensorRefFixture fixture;
    CWatchedLaunch *launch = fixture.start<CWatchedLaunch>();
    QVERIFY(launch);
    // Nothing without the launcher's own tab widget, nor for no tab.
    launch->tab_on_changed(0);
    QVERIFY(launch->tabs.isEmpty());

    // The launcher is the parent and so deletes the tab widget with itself; the fixture needs no
    // extra clean-up.
    auto *tabs = new CQvTab(launch, QStringLiteral("own"), 16, 16, QStringLiteral("NORTH"), QStringLiteral("Rounded"));
    tabs->set_pages({{new QWidget, QStringLiteral("Registers"), QString()},
                     {new QWidget, QStringLiteral("QuickSetting"), QString()}});
    launch->own_tabs = tabs;
    // With the widget now set, the index -1 alone must keep the hook from being called.
    launch->tab_on_changed(-1);
    QVERIFY(launch->tabs.isEmpty());

    QAction *exit = named_action(launch, QStringLiteral("Exit"));
    // Exit serves as an action that has a shortcut. It must be disabled on tab 1 and enabled again
    // on tab 0.
    QVERIFY(exit && !exit->shortcut().isEmpty());
    launch->tab_on_changed(1);
    QVERIFY(fixture.log.has(QStringLiteral("0 Switched to \"QuickSetting\" tab.")));
    QVERIFY(!exit->isEnabled());
    // The handler is called directly with an index, and the hook receives that same index once for
    // each call.
    QCOMPARE(launch->tabs, QList<int>{1});
    launch->tab_on_changed(0);
    QVERIFY(fixture.log.has(QStringLiteral("0 Switched to \"Registers\" tab.")));
    QVERIFY(exit->isEnabled());
    QCOMPARE(launch->tabs, (QList<int>{1, 0}));
}

// The first row asks in upper case for a file whose path is lower case, so the name is matched
// without regard to case. The row not in the table expects no log line at all.
void TestSensorLaunch::sensor_config_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("change");  // "" none, "!" removed, "*" modified, "#" not XML (digest updated)
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("line");
    const QString head = QStringLiteral("2 Failed to parse the register configuration file in ");
    const QString path = QStringLiteral("Config/qsr301/qsr301_sensor_cfg.xml");
    QTest::newRow("found") << "QSR301_SENSOR_CFG"
                           << "" << true << QString();
    QTest::newRow("not in the table") << "qsr399_sensor_cfg"
                                      << "" << false << QString();
    QTest::newRow("missing") << "qsr301_sensor_cfg"
                             << "!" << false << QString(head + path + ": File is not exist!");
    QTest::newRow("modified") << "qsr301_sensor_cfg"
                              << "*" << false << QString(head + path + ": checksum mismatch.");
    QTest::newRow("not XML") << "qsr301_sensor_cfg"
                             << "#" << false << QString(head + "\"" + path + "\": illegal format.");
}

void TestSensorLaunch::sensor_config()
{
    QFETCH(QString, name);
    QFETCH(QString, change);
    QFETCH(bool, loaded);
    QFETCH(QString, line);
    // Checked in every mode, debug mode too.
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start(QStringLiteral("QSR30"), QStringLiteral("Debug"));
    QVERIFY(launch);
    // A document loaded before is replaced, or dropped on a failure.
    QVERIFY(launch->load_register_config(QStringLiteral("qsr302_sensor_cfg")));
    // A document must be present before the call under test, or the checks could not tell a
    // dropped document from one that was never loaded.
    QVERIFY(launch->sensor_config);

    const QString path = QStringLiteral("Config/qsr301/qsr301_sensor_cfg.xml");
    if (change == QStringLiteral("!")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QStringLiteral("*")) {
        // The new content is well-formed XML, so only the checksum can reject it.
        rewrite(path, "<SensorCfg/>");
    } else if (change == QStringLiteral("#")) {
        const QByteArray bytes = "not < xml";
        rewrite(path, bytes);
        // Records the digest of the broken bytes under the same relative path, so the checksum
        // passes and the load gets as far as the XML parser.
        launch->file_digests.insert(path, QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    // Removes the lines of start-up and of the first load; the unknown name is checked against an
    // empty log.
    fixture.log.clear();

    const bool found = launch->load_register_config(name);
    QCOMPARE(found, loaded);
    // A name that is not in the table returns false but keeps the qsr302 document loaded, unlike
    // the file failures below, which leave sensor_config null.
    if (name.startsWith(QStringLiteral("qsr399"))) {
        QVERIFY(fixture.log.lines().isEmpty());
        QVERIFY(launch->sensor_config);
        return;
    }
    QCOMPARE(launch->sensor_config != nullptr, loaded);
    if (loaded)
        QCOMPARE(launch->sensor_config->get_elements_by_tag(QStringLiteral("Connect")).size(), 1);
    else
        QVERIFY2(fixture.log.has(line), qPrintable(fixture.log.lines().join('\n')));
}

void TestSensorLaunch::reload_child_elements()
{
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(launch->load_register_config(QStringLiteral("qsr301_sensor_cfg")));
    // value(0) gives a null element rather than failing when the document has no Reset.
    const QDomElement reset = launch->sensor_config->get_elements_by_tag(QStringLiteral("Reset")).value(0);
    const QList<QDomElement> items = launch->reload_child_elements(launch->sensor_config, reset);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.at(0).attribute(QStringLiteral("comm_type")), QStringLiteral("WRITE_REGS"));
    // A null document gives an empty list even though the element passed with it is valid; so does
    // one opened on a file that does not exist, just below.
    QVERIFY(launch->reload_child_elements(nullptr, reset).isEmpty());
    CQvXmlOperate gone(QStringLiteral("no_such_file.xml"));
    QVERIFY(launch->reload_child_elements(&gone, reset).isEmpty());
}

// Builds the application object that the widgets need and runs the slots. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSensorLaunch)
#include "test_sensor_launch.moc"
