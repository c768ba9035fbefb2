// Slider configuration C source: the file byte for byte, the widget blocks
// and their failures, the names taken from the path, and the generated
// source compiled against a header that declares the init structure.

#include "registers/chip_reg_field.h"
#include "sensor/c_file.h"
#include "touch_layout_rig.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "support/test_paths.h"

namespace {

using Widgets = QList<SQvSensorWidgetCfg>;

// Type codes as the rows below use them: 1 button, 2 one-dimensional slider, 3 two-dimensional
// slider, 4 ring, 5 in-ear. Only type 3 is given Y pins here, hence the empty default.
SQvSensorWidgetCfg widget(qint32 type, const QList<quint8> &x, const QList<quint8> &y = {})
{
    SQvSensorWidgetCfg cfg;
    cfg.name = QStringLiteral("SLD:");
    cfg.type = type;
    cfg.x_cs = x;
    cfg.y_cs = y;
    return cfg;
}

// One assignment as the writer prints it, leading tab and line feed included. Position 0 with
// "x_touch_TH = 100" gives "slider_init_structure.widget_cfg[0].x_touch_TH = 100;".
QString line(int position, const QString &text)
{
    return QStringLiteral("\tslider_init_structure.widget_cfg[%1].%2;\n").arg(position).arg(text);
}

QString type_line(int position, const char *name)
{
    return line(position, QStringLiteral("widget_type = ") + QLatin1String(name));
}

// The array index counts from 0 within the given member, while the QV_CS number is the pin itself:
// {2, 3, 11} ends in [2] = QV_CS11. An empty list gives no text, which the button without pins
// relies on.
QString pin_lines(int position, const char *member, const QList<int> &pins)
{
    QString text;
    for (int k = 0; k < pins.size(); ++k)
        text += line(position, QStringLiteral("%1[%2] = QV_CS%3").arg(QLatin1String(member)).arg(k).arg(pins.at(k)));
    return text;
}

// The threshold lines of a widget type with the rig's defaults of that
// slider position: (member, index in the rig's threshold list).
QString threshold_lines(int position, qint32 type)
{
    // The pairs stand in the order the writer prints them, not in index order: for a 1-D slider
    // x_Mini_distance_TH (5) comes before click_interval (4). Reordering them breaks the text
    // comparison even if the numbers stay right.
    static const QMap<qint32, QList<QPair<const char *, int>>> members = {{1,
                                                                           {{"x_touch_TH", 0},
                                                                            {"click_interval", 4},
                                                                            {"long_press_TH1", 7},
                                                                            {"long_press_TH2", 8},
                                                                            {"long_press_TH3", 9}}},
                                                                          {2,
                                                                           {{"x_touch_TH", 0},
                                                                            {"x_pos_calu_TH", 2},
                                                                            {"x_Mini_distance_TH", 5},
                                                                            {"click_interval", 4},
                                                                            {"long_press_TH1", 7},
                                                                            {"long_press_TH2", 8},
                                                                            {"long_press_TH3", 9}}},
                                                                          {3,
                                                                           {{"x_touch_TH", 0},
                                                                            {"y_touch_TH", 1},
                                                                            {"x_pos_calu_TH", 2},
                                                                            {"y_pos_calu_TH", 3},
                                                                            {"x_Mini_distance_TH", 5},
                                                                            {"y_Mini_distance_TH", 6},
                                                                            {"click_interval", 4},
                                                                            {"long_press_TH1", 7},
                                                                            {"long_press_TH2", 8},
                                                                            {"long_press_TH3", 9}}}};
    QString text;
    // A ring takes the members of a 1-D slider, so type 4 looks up entry 2. A type without an
    // entry yields an empty list and therefore no lines.
    for (const auto &member : members.value(type == 4 ? 2 : type)) {
        // The expected number comes from the rig, so it follows both the threshold and the slider
        // position. At position 0, index 5 gives 105, the x_Mini_distance_TH value spelled out in
        // one_d_example.
        text += line(position, QStringLiteral("%1 = %2")
                                   .arg(QLatin1String(member.first))
                                   .arg(CQvTouchLayoutRig::threshold_default(member.second, position)));
    }
    return text;
}

// The scan period with the rig's default value, plus the blank line that separates it from the
// first widget block. It stands alone as the body where no widget block is printed.
const QString k_scan_20 = QStringLiteral("\tslider_init_structure.scan_period = 20;\n\n");

// Wraps a body in the fixed start and end of the function. The qv_param_init call and closing
// brace belong to the expected text of failing rows too, because the writer closes the function
// even after it stops early.
QString function_text(const QString &body)
{
    return QStringLiteral("void qv_widget_cfg(void)\n{\n\tQV_PARRAM_INIT_CFG slider_init_structure = {0};\n\n") + body
           + QStringLiteral("\tqv_param_init(&slider_init_structure);\n}\n");
}

// A file that cannot be opened gives a marker instead of empty text, so a missing file shows up in
// a failed comparison and is not taken for an empty one.
QString read_text(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Drops the notice and the include line, so the saved file can be compared with function_text
// without the notice's year getting in the way.
QString from_function(const QString &text)
{
    return text.mid(text.indexOf(QStringLiteral("void qv_widget_cfg")));
}

}  // namespace

// Lets QVariant hold the widget type. Qt then handles a QList of it as well, which the "widgets"
// test column needs. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SQvSensorWidgetCfg)

class TestCFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test
    // itself: it runs before the slot it is named after and supplies its rows.
    void one_d_example();
    void blocks_data();
    void blocks();
    void values_read_while_writing();
    void names_from_path_data();
    void names_from_path();
    void save_failures_data();
    void save_failures();
    void compiles();
};

// Compares the complete saved file for one slider on pins 2 to 4. The expected text is written out
// by hand instead of built with the helpers above, so a mistake in a helper cannot hide here.
void TestCFile::one_d_example()
{
    CQvTouchLayoutRig rig;
    QVERIFY2(rig.loaded, qPrintable(rig.message));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("touch_cfg.c"));
    CQvCFile writer(nullptr, rig.layout.get(), {widget(2, {2, 3, 4})});
    QVERIFY(writer.save(path));
    QVERIFY(writer.get_error_text().isEmpty());

    // The two NOTICE lines are placeholders. The real lines contain the current year, so they are
    // checked by pattern and then overwritten before the full comparison.
    const QString expected =
        QStringLiteral("/************************************************************************\n"
                       "NOTICE\n"
                       "NOTICE\n"
                       " *\n"
                       " *     \\file   touch_cfg.c\n"
                       " *\n"
                       " *     \\brief  This file is init param of touch ic.\n"
                       " *             This file is generated automatically, please do not modify it.\n"
                       " *\n"
                       "*************************************************************************/\n"
                       "#include \"touch_cfg.h\"\n"
                       "\n"
                       "void qv_widget_cfg(void)\n"
                       "{\n"
                       "\tQV_PARRAM_INIT_CFG slider_init_structure = {0};\n"
                       "\n"
                       "\tslider_init_structure.scan_period = 20;\n"
                       "\n"
                       "\tslider_init_structure.widget_cfg[0].widget_type = ONE_D_SLIDER;\n"
                       "\tslider_init_structure.widget_cfg[0].x_pad_cs_sel[0] = QV_CS2;\n"
                       "\tslider_init_structure.widget_cfg[0].x_pad_cs_sel[1] = QV_CS3;\n"
                       "\tslider_init_structure.widget_cfg[0].x_pad_cs_sel[2] = QV_CS4;\n"
                       "\tslider_init_structure.widget_cfg[0].x_touch_TH = 100;\n"
                       "\tslider_init_structure.widget_cfg[0].x_pos_calu_TH = 102;\n"
                       "\tslider_init_structure.widget_cfg[0].x_Mini_distance_TH = 105;\n"
                       "\tslider_init_structure.widget_cfg[0].click_interval = 104;\n"
                       "\tslider_init_structure.widget_cfg[0].long_press_TH1 = 107;\n"
                       "\tslider_init_structure.widget_cfg[0].long_press_TH2 = 108;\n"
                       "\tslider_init_structure.widget_cfg[0].long_press_TH3 = 109;\n"
                       "\n"
                       "\tqv_param_init(&slider_init_structure);\n"
                       "}\n");
    const QStringList want = expected.split(QLatin1Char('\n'));
    QStringList got = read_text(path).split(QLatin1Char('\n'));
    QCOMPARE(got.size(), want.size());
    // The two notice lines: comment lines, the first ending in a year range
    // up to this year.
    const QString year = QString::number(QDate::currentDate().year());
    // The pattern wants the comment prefix, some text, four digits, a hyphen and then this year at
    // the very end of the line. The first year of the range is left open.
    QVERIFY2(QRegularExpression(QStringLiteral("^ \\*  \\S.*\\b\\d{4}-") + year + QLatin1Char('$'))
                 .match(got.at(1))
                 .hasMatch(),
             qPrintable(got.at(1)));
    // The prefix is four characters long, so a size above 4 means that some text follows it.
    QVERIFY2(got.at(2).startsWith(QStringLiteral(" *  ")) && got.at(2).size() > 4, qPrintable(got.at(2)));
    // With both notice lines back to the placeholder, the list comparison covers the remaining
    // lines exactly, blank ones included.
    got[1] = got[2] = QStringLiteral("NOTICE");
    QCOMPARE(got, want);
}

void TestCFile::blocks_data()
{
    // A row holds the widgets to write, the number of slider positions the rig's layout covers,
    // the fields to leave out of that layout, the expected function body, and whether the write
    // succeeds.
    QTest::addColumn<Widgets>("widgets");
    QTest::addColumn<int>("sliders");
    QTest::addColumn<QStringList>("omit");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("ok");

    // The in-ear widget prints nothing but still uses up its position, so the button after it
    // lands in widget_cfg[2], with the thresholds of position 2, and not in widget_cfg[1].
    QTest::newRow("1-D, in-ear, button: positions 0 and 2")
        << Widgets{widget(2, {0, 1}), widget(5, {5}), widget(1, {7})} << 3 << QStringList()
        << k_scan_20 + type_line(0, "ONE_D_SLIDER") + pin_lines(0, "x_pad_cs_sel", {0, 1}) + threshold_lines(0, 2)
               + "\n" + type_line(2, "BUTTON") + pin_lines(2, "x_pad_cs_sel", {7}) + threshold_lines(2, 1) + "\n"
        << true;
    QTest::newRow("2-D: X then Y pins, each from 0")
        << Widgets{widget(3, {0, 1}, {2, 3, 11})} << 1 << QStringList()
        << k_scan_20 + type_line(0, "TWO_D_SLIDER") + pin_lines(0, "x_pad_cs_sel", {0, 1})
               + pin_lines(0, "y_pad_cs_sel", {2, 3, 11}) + threshold_lines(0, 3) + "\n"
        << true;
    QTest::newRow("ring") << Widgets{widget(4, {4, 5, 6, 7})} << 1 << QStringList()
                          << k_scan_20 + type_line(0, "CIRCLE_SLIDER") + pin_lines(0, "x_pad_cs_sel", {4, 5, 6, 7})
                                 + threshold_lines(0, 4) + "\n"
                          << true;
    // An empty pin list is not an error: the type line is followed directly by the thresholds.
    QTest::newRow("button without pins") << Widgets{widget(1, {})} << 1 << QStringList()
                                         << k_scan_20 + type_line(0, "BUTTON") + threshold_lines(0, 1) + "\n"
                                         << true;
    // A list with just an in-ear widget succeeds although its body holds only the scan period. The
    // empty widget list further down gives the same body but counts as a failure.
    QTest::newRow("in-ear alone") << Widgets{widget(5, {0})} << 1 << QStringList() << k_scan_20 << true;

    // A button's thresholds start with x_touch_TH, then click_interval. With the second field
    // missing, the first is already printed, a blank line still ends the block, and the slider at
    // position 1 is not started.
    QTest::newRow("field missing for a button's second member")
        << Widgets{widget(1, {0}), widget(2, {1, 2})} << 2 << QStringList{QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0")}
        << k_scan_20 + type_line(0, "BUTTON") + pin_lines(0, "x_pad_cs_sel", {0}) + line(0, "x_touch_TH = 100") + "\n"
        << false;
    // The layout covers position 0 only. The second button still gets its type and pin lines,
    // since those come from the widget itself; the write fails at its first threshold.
    QTest::newRow("fields missing for a later position")
        << Widgets{widget(1, {0}), widget(1, {1})} << 1 << QStringList()
        << k_scan_20 + type_line(0, "BUTTON") + pin_lines(0, "x_pad_cs_sel", {0}) + threshold_lines(0, 1) + "\n"
               + type_line(1, "BUTTON") + pin_lines(1, "x_pad_cs_sel", {1}) + "\n"
        << false;
    QTest::newRow("empty widget list") << Widgets{} << 1 << QStringList() << k_scan_20 << false;
    // Pins run from 0 to 11, so 12 is the first one refused. Output stops after pin 2: pin 3, the
    // thresholds, the blank line and the following button are all absent.
    QTest::newRow("pin 12 in a 1-D slider")
        << Widgets{widget(2, {2, 12, 3}), widget(1, {0})} << 2 << QStringList()
        << k_scan_20 + type_line(0, "ONE_D_SLIDER") + pin_lines(0, "x_pad_cs_sel", {2}) << false;
    // A bad X pin ends the X list but not the Y list. The thresholds are still left out, and the
    // write as a whole fails.
    QTest::newRow("pin 12 among a 2-D slider's X pins: Y pins still written")
        << Widgets{widget(3, {12}, {1, 2})} << 1 << QStringList()
        << k_scan_20 + type_line(0, "TWO_D_SLIDER") + pin_lines(0, "y_pad_cs_sel", {1, 2}) << false;
    QTest::newRow("pin 200 among a 2-D slider's Y pins")
        << Widgets{widget(3, {0}, {1, 200, 2})} << 1 << QStringList()
        << k_scan_20 + type_line(0, "TWO_D_SLIDER") + pin_lines(0, "x_pad_cs_sel", {0})
               + pin_lines(0, "y_pad_cs_sel", {1})
        << false;
    // Type 0 prints nothing for its position and ends the loop, so the valid button after it is
    // missing too. The block before it stays complete.
    QTest::newRow("unknown widget type") << Widgets{widget(1, {0}), widget(0, {1}), widget(1, {2})} << 3
                                         << QStringList()
                                         << k_scan_20 + type_line(0, "BUTTON") + pin_lines(0, "x_pad_cs_sel", {0})
                                                + threshold_lines(0, 1) + "\n"
                                         << false;
    // Without the scan period field nothing is assigned, not even the widget blocks that could be
    // written. The body is empty between the declaration and the qv_param_init call.
    QTest::newRow("no SCANPERIOD field: no assignment at all")
        << Widgets{widget(1, {0})} << 1 << QStringList{QStringLiteral("SCANPERIOD")} << QString() << false;
}

// Runs each row twice through the same writer: first into a buffer, where partial output can be
// inspected, then through save, which must not let partial output reach the file.
void TestCFile::blocks()
{
    QFETCH(Widgets, widgets);
    QFETCH(int, sliders);
    QFETCH(QStringList, omit);
    QFETCH(QString, body);
    QFETCH(bool, ok);

    CQvTouchLayoutRig rig(sliders, QSet<QString>(omit.cbegin(), omit.cend()));
    QVERIFY2(rig.loaded, qPrintable(rig.message));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("touch_cfg.c"));
    // The function is written up to the failure, and closed.
    CQvCFile writer(nullptr, rig.layout.get(), widgets);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // The result is compared with the flag from the row, and the text is checked in both cases,
    // because a failed write still has a defined output.
    QCOMPARE(writer.write_function(&buffer), ok);
    QCOMPARE(QString::fromUtf8(buffer.data()), function_text(body));
    // A good source saved before stays in place of one that lacks part of
    // the configuration.
    const QString earlier = QStringLiteral("/* a good configuration */\n");
    // The earlier file is closed before the save, so its text is on disk and no open handle stands
    // in the way of replacing it.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier.toUtf8()) == earlier.size());
    old.close();
    QCOMPARE(writer.save(path), ok);
    // Whatever stopped the function, save reports the same text. After a success the error text is
    // empty.
    QCOMPARE(writer.get_error_text(), ok ? QString() : QStringLiteral("Write function info error"));
    if (ok)
        QCOMPARE(from_function(read_text(path)), function_text(body));
    else
        QCOMPARE(read_text(path), earlier);
    // The folder must hold nothing but the target, so a save that uses a helper file may not leave
    // it behind, on success or on failure.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("touch_cfg.c")});
}

// The writer is built before the register fields change, so the new numbers can only appear if
// values are read at write time and not copied at construction.
void TestCFile::values_read_while_writing()
{
    CQvTouchLayoutRig rig(1);
    QVERIFY2(rig.loaded, qPrintable(rig.message));
    CQvCFile writer(nullptr, rig.layout.get(), {widget(1, {})});
    // For one slider position the map holds 11 fields, which matches the scan period plus the ten
    // thresholds with indices 0 to 9.
    QCOMPARE(writer.get_field_map().size(), 11);
    // The largest 16-bit value must come out as plain decimal, neither cut nor shown as negative.
    QVERIFY(rig.field(QStringLiteral("SCANPERIOD"))->set_value(65535));
    QVERIFY(rig.field(QStringLiteral("LONG_PRESS_TH_SLD0"))->set_value(4000));

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(writer.write_function(&buffer));
    const QString text = QString::fromUtf8(buffer.data());
    QVERIFY2(text.contains(QStringLiteral("\tslider_init_structure.scan_period = 65535;\n")), qPrintable(text));
    QVERIFY2(text.contains(line(0, QStringLiteral("long_press_TH1 = 4000"))), qPrintable(text));
}

void TestCFile::names_from_path_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("header");

    QTest::newRow("Windows-form folder") << "D:/work/touch_cfg.c"
                                         << "touch_cfg.c"
                                         << "touch_cfg.h";
    QTest::newRow("no folder") << "touch_cfg.c"
                               << "touch_cfg.c"
                               << "touch_cfg.h";
    // The header name is the file name less its last two characters, plus ".h", whatever the
    // suffix is. From "touch_cfg.src" this leaves "touch_cfg.s", hence "touch_cfg.s.h".
    QTest::newRow("other suffix loses two characters too") << "/tmp/touch_cfg.src"
                                                           << "touch_cfg.src"
                                                           << "touch_cfg.s.h";
    // Removing two characters from a one-character name leaves nothing, so only ".h" remains.
    QTest::newRow("one-character name") << "/tmp/c"
                                        << "c"
                                        << ".h";
}

void TestCFile::names_from_path()
{
    QFETCH(QString, path);
    QFETCH(QString, file);
    QFETCH(QString, header);

    // The note depends on the path alone, so neither a register layout nor widgets are needed
    // here.
    CQvCFile writer(nullptr, nullptr, {});
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(writer.write_note(&buffer, path));
    const QStringList lines = QString::fromUtf8(buffer.data()).split(QLatin1Char('\n'));
    // Ten comment lines, the include line and a blank line each end in a line feed. Splitting adds
    // an empty piece after the last one, which makes 13.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.at(4), QStringLiteral(" *     \\file   ") + file);
    QCOMPARE(lines.at(10), QStringLiteral("#include \"%1\"").arg(header));
    QCOMPARE(lines.at(11), QString());
}

void TestCFile::save_failures_data()
{
    // The error column uses %0 where the message shows the full path, which is known only once the
    // temporary folder exists.
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty path") << QString() << "The input name of the saved c file is empty!";
    QTest::newRow("missing folder") << "missing/touch_cfg.c"
                                    << "Open c file %0 error!";
    QTest::newRow("path of a folder") << "folder"
                                      << "Open c file %0 error!";
    // The include line names the header after the file: a name that would
    // end it early, break it or leave it to the compiler is refused.
    const QString bad_name = QStringLiteral("The name of the c file %0 cannot stand in its include line!");
    QTest::newRow("double quote") << "touch\"cfg.c" << bad_name;
    QTest::newRow("backslash") << "touch\\cfg.c" << bad_name;
    QTest::newRow("apostrophe") << "touch'cfg.c" << bad_name;
    QTest::newRow("line feed") << "touch\ncfg.c" << bad_name;
    QTest::newRow("tab") << "touch\tcfg.c" << bad_name;
}

// A refused save must leave the disk as it was: no file under the requested name, no missing
// folder created and nothing put into the existing one.
void TestCFile::save_failures()
{
    QFETCH(QString, relative);
    QFETCH(QString, error);

    CQvTouchLayoutRig rig(1);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // An empty row must stay an empty path. Passed through filePath it would name the temporary
    // folder and test a different failure.
    const QString path = relative.isEmpty() ? QString() : dir.filePath(relative);
    CQvCFile writer(nullptr, rig.layout.get(), {widget(1, {0})});
    QVERIFY(!writer.save(path));
    QCOMPARE(writer.get_error_text(), QString(error).replace(QStringLiteral("%0"), path));
    // The listing includes folders, so this also catches a save that creates the "missing" folder
    // before failing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("folder")});
    QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
}

// Checks that the generated source is valid C against the declared structure. The text comparisons
// cannot show that, as they would accept a misspelled member if the expected text had the same
// mistake.
void TestCFile::compiles()
{
    CQvTouchLayoutRig rig(5);
    QVERIFY2(rig.loaded, qPrintable(rig.message));
    QTemporaryDir dir;
    // The source includes its header by plain name in quotes, which is looked up next to the
    // source first, so a copy in the same folder is enough and no include path is passed.
    QVERIFY(
        QFile::copy(qv_test_data_dir() + QStringLiteral("/touch_cfg.h"), dir.filePath(QStringLiteral("touch_cfg.h"))));
    const QString source = dir.filePath(QStringLiteral("touch_cfg.c"));
    // One widget of each type, together using pins 0 to 11. The in-ear widget at position 3 leaves
    // a gap before the ring at position 4, which is why the rig covers five positions.
    CQvCFile writer(
        nullptr, rig.layout.get(),
        {widget(1, {0}), widget(2, {1, 2, 3}), widget(3, {4, 5}, {6, 7}), widget(5, {8}), widget(4, {9, 10, 11})});
    QVERIFY2(writer.save(source), qPrintable(writer.get_error_text()));

    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::MergedChannels);
    // Compiling with -c stops before linking, so qv_param_init needs only its declaration. With
    // -Werror, a mere warning in the generated code fails the test.
    compiler.start(QStringLiteral(QV_C_COMPILER),
                   {QStringLiteral("-std=c99"), QStringLiteral("-pedantic"), QStringLiteral("-Wall"),
                    QStringLiteral("-Wextra"), QStringLiteral("-Werror"), QStringLiteral("-c"), source,
                    QStringLiteral("-o"), dir.filePath(QStringLiteral("touch_cfg.o"))});
    // The wait is in milliseconds, so a compiler that hangs fails the test after one minute.
    QVERIFY2(compiler.waitForFinished(60000), "the C compiler did not finish");
    // The exit code means something only after a normal exit, so both are checked. A failure
    // prints the compiler's messages, with errors merged into standard output, followed by the
    // source they refer to.
    QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(compiler.readAll()) + read_text(source)));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("touch_cfg.o"))).size() > 0);
}

QTEST_MAIN(TestCFile)
#include "test_c_file.moc"
