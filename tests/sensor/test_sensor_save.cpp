// Saving a sensor chip's configuration in every form and taking the layout
// editor's field values into the register page.

#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "sensor/sensor_graphic_module.h"
#include "support/file_size_limit.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/int_spin_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// Runs the launcher's saving and field update paths against a fixture that supplies a launcher and
// a work folder. Most tests save under a chosen name, then compare the sorted folder listing, the
// file contents or the exact error text, so a stray file fails them as surely as a missing one.
// The later tests call the field update directly, or click in the layout editor and wait for the
// value to arrive at the fixture's board. Each test function builds its own fixture, so no
// launcher state passes from one row or test to the next.
const QString k_no_editor_data =
    QStringLiteral("Failed to get configuration information, please set parameters in the Graphic module");

// Looks up one field through the by-name query. A name that is absent from the result gives a null
// pointer, and launch->auto_layout must already exist.
CQvChipRegField *field_of(CQvSensorBaseLaunch *launch, const QString &name)
{
    return launch->auto_layout->get_flds_by_name({name}).value(name);
}

// The QSR301 launcher with a layout editor holding one button.
CQvSensorRefLaunch *start_with_button(CQvSensorRefFixture &fixture)
{
    // Null covers both a launcher that did not start and one without a register page, so callers
    // need only one check. The click gives the editor something to save; with an empty editor the
    // C source step fails with k_no_editor_data.
    auto *launch = fixture.start(QStringLiteral("QSR301"));
    if (!launch || !launch->auto_layout)
        return nullptr;
    CQvSensorGraphicModule *editor = launch->create_layout_editor();
    editor->findChild<QPushButton *>(QStringLiteral("button_btn"))->click();
    return launch;
}

// Folders are listed as well as files, and the order is by name, so callers can compare the result
// with a fixed list as long as they write that list in name order.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs first and fills the table
// for the slot of the same name, which is then called once per row with a fresh fixture.
class TestSensorSave : public QObject
{
    Q_OBJECT

private slots:
    void save_all_data();
    void save_all();
    void save_by_suffix_data();
    void save_by_suffix();
    void full_disk_keeps_the_old_file_data();
    void full_disk_keeps_the_old_file();
    void registers_sharing_an_address_data();
    void registers_sharing_an_address();
    void failing_step_stops_the_rest_data();
    void failing_step_stops_the_rest();
    void c_source_without_editor();
    void dialog_gives_filter_suffix();
    void update_fld_data();
    void update_fld();
    void editor_change_reaches_board();
};

void TestSensorSave::save_all_data()
{
    QTest::addColumn<bool>("module_tabs");
    QTest::newRow("module tabs") << true;
    QTest::newRow("no module tabs") << false;
}

void TestSensorSave::save_all()
{
    QFETCH(bool, module_tabs);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = start_with_button(fixture);
    QVERIFY(launch);
    // This flag decides whether the combined save also produces the C source; the other outputs
    // are expected either way.
    launch->module_tabs = module_tabs;
    const QString folder = fixture.work_path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    QString error;
    QVERIFY2(launch->save_file(folder + QStringLiteral("/cfg.all"), error), qPrintable(error));

    QStringList expected{"cfg", "cfg.bin", "cfg.tag.txt", "cfg.txt"};
    // Position 2 keeps the name order of the listing: cfg, cfg.bin, cfg.c, cfg.tag.txt, cfg.txt.
    if (module_tabs)
        expected.insert(2, QStringLiteral("cfg.c"));
    QCOMPARE(entries(folder), expected);
    // The register files go into the folder named after the JSON path.
    const QStringList json = entries(folder + QStringLiteral("/cfg"));
    // Checked before first(), which must not be called on an empty list.
    QVERIFY(!json.isEmpty());
    QCOMPARE(json.first(), QStringLiteral("xxx_sx_0_sar_register_a.json"));
    for (const QString &name : json) {
        QFile file(folder + QStringLiteral("/cfg/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Text that does not parse gives a null document, for which isObject() is false, so this
        // one check rejects broken JSON as well as a top-level array.
        QVERIFY2(QJsonDocument::fromJson(file.readAll()).isObject(), qPrintable(name));
    }
    QFile text(folder + QStringLiteral("/cfg.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QVERIFY(text.readAll().contains("0x"));
    if (module_tabs) {
        QFile source(folder + QStringLiteral("/cfg.c"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray c = source.readAll();
        QVERIFY(c.contains("#include \"cfg.h\""));
        QVERIFY(c.contains("x_touch_TH"));
    }
}

void TestSensorSave::save_by_suffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QByteArray>("start");
    // "ALL" is not the combined save: text lines under that very name.
    QTest::newRow("ALL") << "cfg.ALL" << QStringList{"cfg.ALL"} << QByteArray("0x");
    QTest::newRow("text") << "cfg.dat" << QStringList{"cfg.dat"} << QByteArray("0x");
    QTest::newRow("json") << "cfg.json" << QStringList{"cfg"} << QByteArray();
    QTest::newRow("c") << "touch.c" << QStringList{"touch.c"} << QByteArray("/*");
    QTest::newRow("bin") << "cfg.bin" << QStringList{"cfg.bin"} << QByteArray();
}

void TestSensorSave::save_by_suffix()
{
    QFETCH(QString, name);
    QFETCH(QStringList, written);
    QFETCH(QByteArray, start);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = start_with_button(fixture);
    QVERIFY(launch);
    const QString folder = fixture.work_path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    QString error;
    QVERIFY2(launch->save_file(folder + QLatin1Char('/') + name, error), qPrintable(error));
    QCOMPARE(entries(folder), written);
    if (!start.isEmpty()) {
        QFile file(folder + QLatin1Char('/') + written.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith(start));
    }
}

// The file column differs from the name only for json, where the save of cfg.json replaces a
// register file inside the cfg folder. %1 in an error stands for the output folder.
void TestSensorSave::full_disk_keeps_the_old_file_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");  // what the save would replace
    QTest::addColumn<QString>("error");  // for a file that cannot be replaced
    QTest::newRow("bin") << "cfg.bin"
                         << "cfg.bin"
                         << "Write bin file %1/cfg.bin error!";
    QTest::newRow("text") << "cfg.txt"
                          << "cfg.txt"
                          << "An error was encountered while writing to %1/cfg.txt";
    QTest::newRow("tagged text") << "cfg.tag.txt"
                                 << "cfg.tag.txt"
                                 << "An error was encountered while writing to %1/cfg.tag.txt";
    QTest::newRow("json") << "cfg.json"
                          << "cfg/xxx_sx_0_sar_register_a.json"
                          << "Save json file failed";
    QTest::newRow("c") << "cfg.c"
                       << "cfg.c"
                       << "Open c file %1/cfg.c error!";
}

// A disk that fills up in the middle of a save: the save fails, says it
// could not write, and the file saved before stays whole beside no
// half-written one. A file that cannot be replaced (a folder in its place)
// is told by the form's own text.
void TestSensorSave::full_disk_keeps_the_old_file()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(QString, error);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = start_with_button(fixture);
    QVERIFY(launch);
    const QString folder = fixture.work_path() + QStringLiteral("/out");
    const QString target = folder + QLatin1Char('/') + file;
    // Makes a folder at the very path the save has to write, which blocks the replacement. For
    // json this also creates the parent folder cfg.
    QVERIFY(QDir().mkpath(target));
    QString text;
    QVERIFY(!launch->save_file(folder + QLatin1Char('/') + name, text));
    // Only texts holding %1 go through arg(), since arg() on a string without a place marker
    // prints a warning. The json text has none.
    QCOMPARE(text, error.contains(QLatin1String("%1")) ? error.arg(folder) : error);
    QVERIFY(QFileInfo(target).isDir());
    // rmdir removes only an empty folder, so its success also shows that the failed save left
    // nothing inside. The parent stays and takes the earlier file below.
    QVERIFY(QDir().rmdir(target));

    const QByteArray old("an earlier save\n");
    QFile earlier(target);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(old) == old.size());
    // Closing flushes the 16 bytes to disk, so the old content is complete before the limited save
    // starts.
    earlier.close();
    // The listing is of the target's own folder, which is out/cfg for json and out for the other
    // rows. It is taken after the earlier file exists, so that file is part of the expected
    // result.
    const QStringList before = entries(QFileInfo(target).absolutePath());

    bool saved = true;
    {
        // The limiter lives only inside this block, so the checks that follow run after it is
        // gone. The 48 is above the 16 bytes of the earlier file, which therefore fits by itself.
        CQvFileSizeLimit full(48);
        QVERIFY(full.ok());
        saved = launch->save_file(folder + QLatin1Char('/') + name, text);
    }
    QVERIFY(!saved);
    // The message names the file that could not be written, not the name passed in: for json that
    // is the register file under cfg, not cfg.json.
    QCOMPARE(text, QStringLiteral("Cannot write %1: File too large.").arg(target));
    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), old);
    QCOMPARE(entries(QFileInfo(target).absolutePath()), before);
}

void TestSensorSave::registers_sharing_an_address_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("json") << "cfg.json";
    QTest::newRow("text") << "cfg.txt";
    QTest::newRow("bin") << "cfg.bin";
}

// A file keyed by addresses cannot tell two registers at one address apart:
// every form refuses with the reason and writes nothing.
void TestSensorSave::registers_sharing_an_address()
{
    QFETCH(QString, name);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start(QStringLiteral("QSR301"));
    QVERIFY(launch && launch->auto_layout);
    QList<CQvChipRegister *> writable;
    for (CQvChipRegister *reg : launch->auto_layout->get_registers()) {
        if (reg->is_writable())
            writable << reg;
    }
    // Guards the at(0) and at(1) calls below.
    QVERIFY(writable.size() >= 2);
    // Base address and address are both copied, so the two registers agree in each part while
    // keeping their own names.
    writable.at(1)->set_base_addr(writable.at(0)->get_base_addr());
    writable.at(1)->set_addr(writable.at(0)->get_addr());
    const QString folder = fixture.work_path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    QString error;
    QVERIFY(!launch->save_file(folder + QLatin1Char('/') + name, error));
    // Only the start of the message is compared, leaving the address itself open. The names are
    // expected in the order in which the page lists the registers.
    QVERIFY2(error.startsWith(QStringLiteral("The registers \"%1\", \"%2\" share the address ")
                                  .arg(writable.at(0)->get_name(), writable.at(1)->get_name())),
             qPrintable(error));
    // An empty listing shows that the refusal comes before any output is created, including the
    // folder that the json form would make.
    QCOMPARE(entries(folder), QStringList());
}

// The rows together fix the order of the combined save: bin, txt, tag.txt, json, c. A blocking
// folder appears in written too, because the listing includes folders. In the tag.txt row, for
// example, cfg.bin and cfg.txt are real files, cfg.tag.txt is the blocker, and neither cfg nor
// cfg.c appears.
void TestSensorSave::failing_step_stops_the_rest_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("empty_editor");
    QTest::addColumn<quint32>("regs_per_file");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("error");
    // A folder in the place of a file makes that step fail.
    QTest::newRow("bin") << "cfg.bin" << false << 2u << QStringList{"cfg.bin"} << "Write bin file %1/cfg.bin error!";
    QTest::newRow("txt") << "cfg.txt" << false << 2u << QStringList{"cfg.bin", "cfg.txt"}
                         << "An error was encountered while writing to %1/cfg.txt";
    QTest::newRow("tag.txt") << "cfg.tag.txt" << false << 2u << QStringList{"cfg.bin", "cfg.tag.txt", "cfg.txt"}
                             << "An error was encountered while writing to %1/cfg.tag.txt";
    // Nothing is blocked here; zero registers per file is what makes the json step fail, and the
    // cfg folder is not created.
    QTest::newRow("json") << QString() << false << 0u << QStringList{"cfg.bin", "cfg.tag.txt", "cfg.txt"}
                          << "Save json file failed";
    // The last step fails because the editor exists but holds nothing, so the output of the four
    // earlier steps is all present.
    QTest::newRow("c") << QString() << true << 2u << QStringList{"cfg", "cfg.bin", "cfg.tag.txt", "cfg.txt"}
                       << k_no_editor_data;
}

void TestSensorSave::failing_step_stops_the_rest()
{
    QFETCH(QString, blocked);
    QFETCH(bool, empty_editor);
    QFETCH(quint32, regs_per_file);
    QFETCH(QStringList, written);
    QFETCH(QString, error);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start(QStringLiteral("QSR301"));
    QVERIFY(launch && launch->auto_layout);
    CQvSensorGraphicModule *editor = launch->create_layout_editor();
    if (!empty_editor)
        editor->findChild<QPushButton *>(QStringLiteral("button_btn"))->click();
    // Needed for the C source step to take part at all; without it the last row would have nothing
    // to fail on.
    launch->module_tabs = true;
    launch->json_regs_per_file = regs_per_file;
    const QString folder = fixture.work_path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    if (!blocked.isEmpty())
        QVERIFY(QDir(folder).mkdir(blocked));
    QString text;
    QVERIFY(!launch->save_file(folder + QStringLiteral("/cfg.all"), text));
    QCOMPARE(text, error.contains(QLatin1String("%1")) ? error.arg(folder) : error);
    QCOMPARE(entries(folder), written);
}

// With no editor created, the save returns false and leaves the error empty. This differs from an
// editor that exists but is empty, which the combined save reports with k_no_editor_data.
void TestSensorSave::c_source_without_editor()
{
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start(QStringLiteral("QSR301"));
    QVERIFY(launch);
    const QString path = fixture.work_path() + QStringLiteral("/touch.c");
    QString error;
    QVERIFY(!launch->save_file(path, error));
    QVERIFY(error.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

void TestSensorSave::dialog_gives_filter_suffix()
{
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = start_with_button(fixture);
    QVERIFY(launch);
    // Two filters are offered, so the result shows that the suffix comes from the filter chosen in
    // the answer and not from the first in the list.
    launch->save_filter = QStringLiteral("Text file(*.txt);;C file(*.c)");
    const QString folder = fixture.work_path() + QStringLiteral("/out");
    QVERIFY(QDir().mkpath(folder));
    // A name typed without a suffix under the second filter.
    fixture.seam.answers = {QStringList{folder + QStringLiteral("/touch"), QStringLiteral("C file(*.c)")}};
    launch->menu_save_on_clicked(QVariant());
    QCOMPARE(entries(folder), QStringList{"touch.c"});
}

// Touch time ignores a non-zero value passed in and takes the scan period: 5 with a scan period of
// 20 gives 20. With a maximum of 100 and a shown 200 it still gives 200, so the value is not cut
// to the range. Passing 0 selects the field's default instead, 7 here even though the scan period
// is 20. A plain field keeps 33 as given and turns 0 into its default, 107.
void TestSensorSave::update_fld_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("expected");
    // The chip's value that SCANPERIOD shows (0 to 100 in the rows that give
    // it a maximum of 100); TOUCH_TIME_PERIOD's default is 7.
    QTest::addColumn<quint32>("scan");
    QTest::addColumn<bool>("scan_to_100");
    QTest::newRow("touch time follows the scan period") << "TOUCH_TIME_PERIOD" << 5u << 20u << 20u << false;
    QTest::newRow("touch time follows a scan period shown outside its range")
        << "TOUCH_TIME_PERIOD" << 5u << 200u << 200u << true;
    QTest::newRow("touch time 0 takes the default") << "TOUCH_TIME_PERIOD" << 0u << 7u << 20u << false;
    QTest::newRow("plain field") << "LONG_PRESS_TH_SLD0" << 33u << 33u << 20u << false;
    QTest::newRow("plain field 0 takes the default") << "LONG_PRESS_TH_SLD0" << 0u << 107u << 20u << false;
}

void TestSensorSave::update_fld()
{
    QFETCH(QString, name);
    QFETCH(quint32, value);
    QFETCH(quint32, expected);
    QFETCH(quint32, scan);
    QFETCH(bool, scan_to_100);
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start(QStringLiteral("QSR301"));
    QVERIFY(launch && launch->auto_layout);
    CQvChipRegField *scan_field = field_of(launch, QStringLiteral("SCANPERIOD"));
    // Called before get_control(), because the test needs the field's spin box; the check after
    // the cast stops the test if there is none or it has another type.
    CQvSensorBaseLaunch::field_form(launch->auto_layout, scan_field);
    auto *scan_box = qobject_cast<CQvIntSpinBox *>(scan_field->get_control());
    QVERIFY(scan_box);
    // The range is narrowed before the value is set, so the 200 row tests a value arriving above
    // an existing maximum of 100.
    if (scan_to_100)
        scan_box->configure({{QStringLiteral("100"), QStringLiteral("max_val")}});
    // Shown as a value read from the chip.
    scan_box->set_value(scan);
    // Confirms the precondition of the rows: the box really displays the scan value, even when it
    // lies outside the range.
    QCOMPARE(scan_box->text(), QString::number(scan));
    CQvChipRegField *field = field_of(launch, name);
    QVERIFY(field);
    CQvChipRegField *other = field_of(launch, QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0"));
    // Remembered before the update, so that a change to an unrelated field can be noticed
    // afterwards.
    const quint32 other_before = other->get_value();

    launch->update_fld({{name, value}, {QStringLiteral("NO_SUCH_FIELD"), 9u}});
    QCOMPARE(field->get_value(), expected);
    auto *control = qobject_cast<CQvIntSpinBox *>(field->get_control());
    QVERIFY(control);
    // The field and its control must agree after the update, otherwise the page would show a
    // different number from the one stored.
    QCOMPARE(control->value(), expected);
    // An unknown name changes nothing else.
    QCOMPARE(other->get_value(), other_before);
}

void TestSensorSave::editor_change_reaches_board()
{
    CQvSensorRefFixture fixture;
    CQvSensorRefLaunch *launch = fixture.start(QStringLiteral("QSR301"));
    QVERIFY(launch && launch->auto_layout);
    QVERIFY(fixture.link());
    launch->comm->set_chip_connected(true);
    CQvChipRegField *count = field_of(launch, QStringLiteral("S0_NUM"));
    CQvChipRegField *taken = field_of(launch, QStringLiteral("C0_A"));
    QVERIFY(count && taken);
    // Instant writing is switched on for both fields before the editor is used, since the test
    // makes no separate write call and expects the click alone to reach the board.
    count->set_instant_write(true);
    taken->set_instant_write(true);
    CQvSensorGraphicModule *editor = launch->create_layout_editor();
    // A one-dimensional slider takes slot 0 and the first channels.
    editor->findChild<QPushButton *>(QStringLiteral("linear_sld_btn"))->click();
    QVERIFY(count->get_value() > 0);
    QCOMPARE(taken->get_value(), 1u);
    // The whole register value is taken, not the field's, because the board is compared by
    // register and a register may hold more than one field.
    const quint32 expected = count->get_registers().first()->get_value();
    // The write may still be under way when the click returns, so the test polls. Both conditions
    // must hold in the same poll: the board has the value and the link has no work left.
    QVERIFY(CQvSensorRefFixture::wait([&] {
        return fixture.board()->register_value(CQvSensorRefFixture::k_dev_addr, 0x05) == expected
               && launch->comm->is_idle();
    }));
}

// Supplies main() for the test class. The moc file is included below because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestSensorSave)
#include "test_sensor_save.moc"
