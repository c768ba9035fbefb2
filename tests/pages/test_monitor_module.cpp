// The monitor page once built: raw values through formula, anti_formula and
// bits_width, the switch rules, table sizes, packing and unpacking the
// record, and Load and Save through the real monitor data file.

#include <QtTest>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>

#include "binfiles/formats/monitor_bin_file.h"
#include "pages/monitor_module.h"
#include "support/comm/log_recorder.h"
#include "support/default_locale.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/dialog_seam.h"
#include "support/test_paths.h"

// Found by argument lookup next to the record, so that list comparisons see it.
static bool operator==(const SQvMonitorTableEntry &a, const SQvMonitorTableEntry &b)
{
    // Compares all five columns of a row. The list comparison calls this for each pair of rows, so
    // a column left out here would let compare_records accept tables that differ in it.
    return a.mini == b.mini && a.max == b.max && a.ipeak == b.ipeak && a.volume == b.volume && a.vmax_pct == b.vmax_pct;
}

namespace {

// Used both for the pages and for the data files they load, because a file written for another
// chip is expected to fail the load. The load_failures rows spell the same name out as a literal
// and must follow a change here.
const QString k_chip = QStringLiteral("QV1234");
// The version a page packs into its records. file_record sets a different one, so a test that
// compares whole files byte for byte has to set this one first.
const QString k_version = QStringLiteral("v1.2.3");

// Builds one spin box item for a layout. The numbers go through arg(double), which writes about
// six significant digits: 500000000 becomes 5e+08, and a step of 0.00048828125 would become
// 0.000488281. Tests that need the exact step or limit therefore write their item by hand.
QString spin_item(const QString &object_name, const QString &name, double start, double end, double value, double step,
                  const QString &extra = QString())
{
    // The marker %7 takes ready-made attributes such as formula or bits_width. It is filled last,
    // after the numbers, and stays empty for a plain control.
    return QStringLiteral(R"(<Item name="%1" object_name="%2" start="%3" end="%4" default="%5" step="%6" %7/>)")
        .arg(name, object_name)
        .arg(start)
        .arg(end)
        .arg(value)
        .arg(step)
        .arg(extra);
}

// A complete layout. `replace` swaps the item of an object name for other
// text (an empty text leaves the item out).
QString full_layout(const QMap<QString, QString> &replace = {})
{
    // The test is for the key and not for an empty value: value() also returns an empty text for a
    // missing key, so the two cases "leave the item out" and "not replaced" could not be told
    // apart by the text alone.
    auto item = [&replace](const QString &object_name, const QString &text) {
        return replace.contains(object_name) ? replace.value(object_name) : text;
    };
    QString side;
    // The switches all default to 1, so a page from the plain layout starts with its controls
    // enabled and the tests can read the effect of one switch from the list of disabled controls.
    for (const char *flag : {"monitor_flag", "temp_flag", "vol_flag", "ipeak_flag", "volume_flag", "vmax_flag"}) {
        const QString name = QLatin1String(flag);
        side +=
            item(name, QStringLiteral(R"(<I control_type="Check" name="%1" object_name="%1" default="1"/>)").arg(name));
    }
    // Sizes 0 to 8, one for each possible count of the eight groups, 0 included, since a table
    // without rows is a case of its own in the tests.
    const QString sizes = QStringLiteral("0:0,1:1,2:2,3:3,4:4,5:5,6:6,7:7,8:8");
    side +=
        item(QStringLiteral("monitor_mode"),
             QStringLiteral(
                 R"(<I control_type="Combo" name="Mode" object_name="monitor_mode" default="0" start="0:Off,1:On"/>)"));
    for (const char *size : {"temp_table_num", "vol_table_num"}) {
        const QString name = QLatin1String(size);
        side +=
            item(name, QStringLiteral(R"(<I control_type="Combo" name="%1" object_name="%1" default="8" start="%2"/>)")
                           .arg(name, sizes));
    }
    QString header;
    // Each scalar starts at 100 in a range of 0 to 100000. load_failures takes the 100 as the sign
    // of an untouched page, and the load test for unfit values uses 200000 because it lies above
    // this range.
    for (const char *scalar : {"monitor_time", "monitor_count", "temp_alpha", "vol_alpha"}) {
        const QString name = QLatin1String(scalar);
        header += item(name, spin_item(name, name, 0, 100000, 100, 1));
    }
    QString tables[2];
    // Pass 0 builds the temp table and pass 1 the vol table. Both get the same ranges and
    // defaults, so an expectation for one column holds for either table.
    for (int t = 0; t < 2; ++t) {
        const QString prefix = t == 0 ? QStringLiteral("temp") : QStringLiteral("vol");
        const QString title = t == 0 ? QStringLiteral("Temp") : QStringLiteral("Vol");
        // The defaults depend on the row number: row 3 starts with min 3, max 13, ipeak 103,
        // volume -3 and vmax 3. A packed value thus tells which group it came from, which is how
        // packed_groups_follow_the_size sees that group 8 supplies the last entry.
        for (int n = 1; n <= 8; ++n) {
            // Gives object names such as temp_mini_3. The helpers column() and spin() build on the
            // same pattern, so prefix, column and number must keep this order.
            auto name = [&](const char *column) {
                return QStringLiteral("%1_%2_%3").arg(prefix, QLatin1String(column)).arg(n);
            };
            tables[t] += QStringLiteral("<Group name=\"%1_%2\">").arg(title).arg(n);
            tables[t] += item(name("mini"), spin_item(name("mini"), QStringLiteral("Min %1").arg(n), -100, 100, n, 1,
                                                      QStringLiteral("bits_width=\"16\"")));
            tables[t] += item(name("max"), spin_item(name("max"), QStringLiteral("Max %1").arg(n), -100, 100, 10 + n, 1,
                                                     QStringLiteral("bits_width=\"16\"")));
            tables[t] +=
                item(name("ipeak"), spin_item(name("ipeak"), QStringLiteral("Ipeak %1").arg(n), 0, 10000, 100 + n, 1));
            // The one column with both a formula and a width. Row 3 shows -3, the formula doubles
            // it to -6, and 16 bits store that as 65536 - 6 = 65530. With a step of 0.5 each step
            // of the box is one raw number.
            tables[t] += item(name("volume"),
                              spin_item(name("volume"), QStringLiteral("Volume %1").arg(n), -96, 0, -n, 0.5,
                                        QStringLiteral(R"(formula="val*2" anti_formula="val/2" bits_width="16")")));
            // Has neither formula nor width, and its step of 0.1 allows fractions. That makes it
            // the column for testing that a shown fraction is cut when the record is packed.
            tables[t] +=
                item(name("vmax_pct"), spin_item(name("vmax_pct"), QStringLiteral("Vmax %1").arg(n), 0, 100, n, 0.1));
            tables[t] += QStringLiteral("</Group>");
        }
    }
    // The four texts go in with a single arg call, which fills the markers in one pass, so nothing
    // inside an inserted text can be taken for a marker.
    return QStringLiteral("<Root><Monitor><SideBar><G>%1</G></SideBar><Header><G name=\"Header\">%2</G></Header>"
                          "<TempData>%3</TempData><VolData>%4</VolData></Monitor></Root>")
        .arg(side, header, tables[0], tables[1]);
}

// One request the page made to the dialog seam. The handler set in init() appends one for each
// dialog, so the order of the list is the order in which the user would have seen them.
struct SBox
{
    CQvDialogSeam::EKind kind;
    QString title;
    QString text;
    QString dir;
    QString filter;
};

// Compares scalars, switches, sizes and tables, but not chip_name and data_version: file_record
// carries a version of its own, while a page packs the one it was built with. A failed check
// returns from this helper only; the test is marked as failed, yet the calling function runs on.
void compare_records(const SQvMonitorParam &a, const SQvMonitorParam &b)
{
    QCOMPARE(a.monitor_time, b.monitor_time);
    QCOMPARE(a.monitor_count, b.monitor_count);
    QCOMPARE(a.temp_alpha, b.temp_alpha);
    QCOMPARE(a.vol_alpha, b.vol_alpha);
    QCOMPARE(a.monitor_flag, b.monitor_flag);
    QCOMPARE(a.monitor_mode, b.monitor_mode);
    QCOMPARE(a.ipeak_flag, b.ipeak_flag);
    QCOMPARE(a.volume_flag, b.volume_flag);
    QCOMPARE(a.vmax_flag, b.vmax_flag);
    QCOMPARE(a.temp_flag, b.temp_flag);
    QCOMPARE(a.vol_flag, b.vol_flag);
    QCOMPARE(a.temp_table_num, b.temp_table_num);
    QCOMPARE(a.vol_table_num, b.vol_table_num);
    QVERIFY(a.temp_table == b.temp_table);
    QVERIFY(a.vol_table == b.vol_table);
}

// An unreadable file gives a marker text instead of an empty array, so it cannot pass for a file
// that exists and is empty.
QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

// Makes the list type known to Qt's meta-type system, through which addColumn and QFETCH carry the
// ipeaks column of packed_groups_follow_the_size.
Q_DECLARE_METATYPE(QList<quint16>)

class TestMonitorModule : public QObject
{
    Q_OBJECT

private:
    // Shared by all test functions of the run and removed together with this object. Since it is
    // not emptied between tests, files need names that do not repeat.
    QTemporaryDir m_dir;
    // Counted up before each use and not reset by init(), which keeps the numbered file names
    // distinct over all tests and data rows.
    int m_files = 0;
    // Made anew for each test run by init(). Pages get the pointer from its global(), so they must
    // be gone before cleanup() frees it; they are, because each page is local to a test function.
    std::unique_ptr<CQvLogRecorder> m_log;
    // The dialogs of the current test, oldest first. Tests that act more than once clear the list
    // in between or look only at the last entry.
    QList<SBox> m_boxes;
    // The path the handler gives back for an open or save dialog. While it is empty, the page sees
    // a cancelled dialog, so a test must set it before it clicks a button.
    QString m_answer;

    // Puts bytes into a new numbered file and returns its path, or an empty string if opening or
    // writing fails. The QFile is closed when the function returns, so the content is complete
    // before a caller uses the path.
    QString write(const QByteArray &bytes, const QString &suffix = QStringLiteral(".XML"))
    {
        const QString path = m_dir.filePath(QStringLiteral("file_%1%2").arg(++m_files).arg(suffix));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return QString();
        }
        return path;
    }

    // Builds a page from layout text by way of a file, as the constructor takes a path. With
    // services false it gets a null services object, the case in which the page is expected to
    // report nothing and skip bit widths. The caller owns the page.
    std::unique_ptr<CQvMonitorModule> page(const QString &layout = full_layout(), bool services = true,
                                           const QString &chip = k_chip)
    {
        return std::make_unique<CQvMonitorModule>(write(layout.toUtf8()), QString(), nullptr,
                                                  services ? m_log->global() : nullptr, chip, k_version);
    }

    static QWidget *control(CQvMonitorModule &page, const QString &name) { return page.findChild<QWidget *>(name); }
    // Returns null when the name is missing or belongs to another kind of control.
    // values_a_file_cannot_hold_fail_the_save uses that to decide whether a control is a spin box.
    static QDoubleSpinBox *spin(CQvMonitorModule &page, const QString &name)
    {
        return page.findChild<QDoubleSpinBox *>(name);
    }
    static CQvCheckBox *check(CQvMonitorModule &page, const QString &name)
    {
        return page.findChild<CQvCheckBox *>(name);
    }
    // Reads a control's raw number, after formula and width, and not what the box shows. The start
    // value is NaN because a failed read leaves the variable alone; a comparison with a real
    // number then fails instead of passing on a leftover.
    static double value(CQvMonitorModule &page, const QString &name)
    {
        double v = std::nan("");
        page.get_control_value(name, v);
        return v;
    }
    // Object names of the page's controls that are disabled.
    static QStringList disabled(CQvMonitorModule &page)
    {
        // Collects by asking each control, so a control counts as disabled as well when a widget
        // around it is: isEnabled() takes the parents into account.
        QStringList names;
        for (const auto &section : page.controls()) {
            for (QWidget *widget : section) {
                if (!widget->isEnabled()) {
                    names << widget->objectName();
                }
            }
        }
        // Sorted, so the expected names do not depend on the order of the sections. Expected lists
        // made of two columns go through sorted() for the same reason.
        names.sort();
        return names;
    }
    // The eight object names of one table column, for example temp_ipeak_1 to temp_ipeak_8. Groups
    // hidden by the table size are included, because switches act on them too.
    static QStringList column(const QString &table, const QString &column)
    {
        QStringList names;
        for (int n = 1; n <= 8; ++n) {
            names << QStringLiteral("%1_%2_%3").arg(table, column).arg(n);
        }
        return names;
    }
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // A record whose scalars, and two of whose switches, differ from the defaults of full_layout,
    // so a load that changes nothing cannot pass for a good one. The table sizes come from the
    // caller, and the lists get exactly that many rows, as the counts and the lists belong
    // together.
    SQvMonitorParam file_record(const QString &chip, quint32 temp_size, quint32 vol_size) const
    {
        SQvMonitorParam record;
        record.chip_name = chip;
        // Deliberately not k_version: loading such a file is expected to work, so a differing data
        // version alone does not refuse a file.
        record.data_version = QStringLiteral("v9.9");
        record.monitor_time = 4321;
        record.monitor_count = 12;
        record.temp_alpha = 7;
        record.vol_alpha = 9;
        record.monitor_flag = 1;
        record.monitor_mode = 1;
        record.ipeak_flag = 1;
        record.volume_flag = 0;
        record.vmax_flag = 1;
        record.temp_flag = 1;
        record.vol_flag = 0;
        record.temp_table_num = temp_size;
        record.vol_table_num = vol_size;
        // Min and volume hold 16-bit negatives. Row 0 has min 65535, which shows as -1, and volume
        // 65530, which reads as -6 and shows as -3 after val/2. Row 1 has min 65534, shown as -2.
        for (quint32 i = 0; i < temp_size; ++i) {
            record.temp_table.append(
                {quint16(65535 - i), quint16(20 + i), quint16(300 + i), quint16(65530 - i), 40 + i});
        }
        // The volume is the same in each row: 65526 reads as -10 and shows as -5. The other
        // columns count up, so rows that trade places would be noticed.
        for (quint32 i = 0; i < vol_size; ++i) {
            record.vol_table.append({quint16(50 + i), quint16(60 + i), quint16(700 + i), quint16(65526), 80 + i});
        }
        return record;
    }

    // Writes a record with the real writer, so the load tests read a genuine file. An empty path
    // means the writer refused the record; used as m_answer it would look like a cancelled dialog,
    // which is why some callers check it first.
    QString data_file(const SQvMonitorParam &record)
    {
        const QString path = m_dir.filePath(QStringLiteral("data_%1.bin").arg(++m_files));
        CQvMonitorBinFile writer;
        return writer.save_file(path, record) ? path : QString();
    }

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and for a function with
    // data once for each row. No dialogs, answers or log lines carry over from one row to the
    // next.
    void init();
    void cleanup();

    // A slot with the ending _data fills the table for the slot of the same name without it, which
    // then runs once for each row. Both must stay private slots under matching names, or Qt Test
    // does not pair them.
    void eval_formula_data();
    void eval_formula();
    void bits_width_data();
    void bits_width();
    void formula_and_anti_formula_both_ways();
    void truncations_saturate_data();
    void truncations_saturate();
    void scaled_values_save_the_raw_number_they_show_data();
    void scaled_values_save_the_raw_number_they_show();
    void scaled_values_load_and_save_unchanged();
    void scaled_values_at_every_step_keep_their_raw_data();
    void scaled_values_at_every_step_keep_their_raw();
    void a_commit_without_an_edit_saves_what_was_loaded_data();
    void a_commit_without_an_edit_saves_what_was_loaded();
    void a_typed_number_is_saved_as_the_raw_number_it_shows_data();
    void a_typed_number_is_saved_as_the_raw_number_it_shows();
    void names_not_in_the_layout();

    void construction_applies_sizes_but_no_switches();
    void table_size_shows_hides_and_renumbers();
    void packed_groups_follow_the_size_data();
    void packed_groups_follow_the_size();
    void missing_table_entry_control_packs_zero();
    void monitor_flag_disables_all_but_itself();
    void column_flags_data();
    void column_flags();
    void temp_flag_on_with_ipeak_off();

    void save_and_load_round_trip_with_the_delivered_layout();
    void load_shows_the_file_and_follows_its_sizes();
    void every_table_size_saves_and_loads_unchanged();
    void load_failures_data();
    void load_failures();
    void values_the_page_cannot_hold_fail_the_load_data();
    void values_the_page_cannot_hold_fail_the_load();
    void save_refusals_keep_the_old_file_data();
    void save_refusals_keep_the_old_file();
    void table_size_beyond_any_table_fails_the_save();
    void values_a_file_cannot_hold_fail_the_save_data();
    void values_a_file_cannot_hold_fail_the_save();
    void cancelled_dialogs();
    void without_services_object_nothing_is_reported();
};

void TestMonitorModule::init()
{
    m_log = std::make_unique<CQvLogRecorder>();
    m_boxes.clear();
    m_answer.clear();
    // Takes the place of the real dialogs, which would block the test waiting for a user. Each
    // request is recorded first; a file dialog is then answered with the path in m_answer and any
    // other kind with Ok.
    CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &request) -> QVariant {
        m_boxes.append({request.kind, request.title, request.text, request.dir, request.filter});
        if (request.kind == CQvDialogSeam::EKind::OpenFile || request.kind == CQvDialogSeam::EKind::SaveFile) {
            return m_answer;
        }
        return int(QMessageBox::Ok);
    });
}

void TestMonitorModule::cleanup()
{
    // The handler holds a pointer to this object, so it is taken out after each test and does not
    // outlive the test that set it.
    CQvDialogSeam::set_handler(CQvDialogSeam::Handler());
    m_log.reset();
}

void TestMonitorModule::eval_formula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("result");

    QTest::newRow("scale") << "val*2" << 3.0 << 6.0;
    QTest::newRow("divide") << "val/4" << 1.0 << 0.25;
    // The value's own minus sign follows directly on an operator here: 10*val with -2 must be read
    // as 10 times -2 and give -20, not fail as two operators in a row.
    QTest::newRow("negative after an operator") << "10*val" << -2.0 << -20.0;
    QTest::newRow("negative twice") << "val*val" << -3.0 << 9.0;
    QTest::newRow("negative first") << "val+1" << -0.5 << 0.5;
    // The value enters the formula with eight decimals. 0.123456789 becomes 0.12345679, and times
    // 100000000 that is 12345679; at full precision the result would be 12345678.9.
    QTest::newRow("eight decimals") << "val*100000000" << 0.123456789 << 12345679.0;
    // A formula that cannot be evaluated gives 0 and not the input: the value 5 is not passed
    // through. The next row shows the same for a name that is not exactly val.
    QTest::newRow("empty formula") << "" << 5.0 << 0.0;
    QTest::newRow("val is case-sensitive") << "VAL*2" << 3.0 << 0.0;
}

void TestMonitorModule::eval_formula()
{
    QFETCH(QString, formula);
    QFETCH(double, x);
    QFETCH(double, result);
    // QCOMPARE allows doubles a relative difference of about 1e-12. That forgives rounding noise
    // but still tells 12345678.9 from 12345679.
    QCOMPARE(CQvMonitorModule::eval_formula(formula, x), result);
}

void TestMonitorModule::bits_width_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("shown_back");

    // Negative values are stored as two's complement of the given width: -2 in 16 bits is 65536 -
    // 2 = 65534, and in 8 bits 256 - 2 = 254. Reading the raw number back must give -2 again.
    QTest::newRow("16 bits") << "16" << -2.0 << 65534.0 << -2.0;
    QTest::newRow("8 bits") << "8" << -2.0 << 254.0 << -2.0;
    QTest::newRow("positive stays") << "16" << 300.0 << 300.0 << 300.0;
    // The largest width accepted. 2^63 - 1 has no exact double and becomes 2^63, so the way back
    // to -1 has to cope with a raw number that has been rounded up.
    QTest::newRow("63 bits") << "63" << -1.0 << 9223372036854775807.0 << -1.0;
    // Widths outside 1..63 are ignored: the value stays signed.
    QTest::newRow("0 bits ignored") << "0" << -2.0 << -2.0 << -2.0;
    QTest::newRow("64 bits ignored") << "64" << -2.0 << -2.0 << -2.0;
    QTest::newRow("negative width ignored") << "-3" << -2.0 << -2.0 << -2.0;
    QTest::newRow("text width ignored") << "wide" << -2.0 << -2.0 << -2.0;
}

void TestMonitorModule::bits_width()
{
    QFETCH(QString, width);
    QFETCH(double, shown);
    QFETCH(double, raw);
    QFETCH(double, shown_back);

    // The width under test goes on a scalar with a range of -100000 to 100000, wide enough that
    // the box does not limit any shown value of the rows.
    auto p = page(full_layout(
        {{QStringLiteral("monitor_time"), spin_item(QStringLiteral("monitor_time"), QStringLiteral("Time"), -100000,
                                                    100000, 0, 1, QStringLiteral("bits_width=\"%1\"").arg(width))}}));
    spin(*p, QStringLiteral("monitor_time"))->setValue(shown);
    QCOMPARE(value(*p, QStringLiteral("monitor_time")), raw);

    // Moves the box to another value first. Otherwise it would still show the expected number, and
    // a set_control_value that did nothing would pass.
    spin(*p, QStringLiteral("monitor_time"))->setValue(12);
    QVERIFY(p->set_control_value(QStringLiteral("monitor_time"), raw));
    QCOMPARE(spin(*p, QStringLiteral("monitor_time"))->value(), shown_back);

    // A table entry keeps the low 16 bits: -2 in 16 bits is stored as 65534
    // and shown as -2 again.
    spin(*p, QStringLiteral("temp_mini_1"))->setValue(-2);
    QCOMPARE(p->pack_config().temp_table.first().mini, quint16(65534));
    SQvMonitorParam record = p->pack_config();
    // The same precaution as above: the box must leave -2 before the record is unpacked, or the
    // last check would prove nothing.
    spin(*p, QStringLiteral("temp_mini_1"))->setValue(50);
    QVERIFY(p->unpack_config(record));
    QCOMPARE(spin(*p, QStringLiteral("temp_mini_1"))->value(), -2.0);
}

void TestMonitorModule::formula_and_anti_formula_both_ways()
{
    auto p = page();
    // formula first, two's complement second: -2.5 dB -> -5 -> 65531.
    spin(*p, QStringLiteral("temp_volume_3"))->setValue(-2.5);
    QCOMPARE(value(*p, QStringLiteral("temp_volume_3")), 65531.0);
    // Group 3 is at index 2, since with the full size of 8 the groups are packed in order from the
    // first.
    QCOMPARE(p->pack_config().temp_table.at(2).volume, quint16(65531));
    // signed reading first, anti_formula second.
    QVERIFY(p->set_control_value(QStringLiteral("temp_volume_3"), 65520));
    // 65520 in 16 bits reads as -16, and val/2 makes that -8. With the two steps swapped, 65520/2
    // = 32760 would be read as a positive number.
    QCOMPARE(spin(*p, QStringLiteral("temp_volume_3"))->value(), -8.0);

    // Neither: the shown value is the raw value, truncated when packed.
    spin(*p, QStringLiteral("vol_vmax_pct_2"))->setValue(2.7);
    // get_control_value still gives the fraction. Only packing cuts it to a whole number, so the
    // two results differ on purpose.
    QCOMPARE(value(*p, QStringLiteral("vol_vmax_pct_2")), 2.7);
    QCOMPARE(p->pack_config().vol_table.at(1).vmax_pct, 2u);
}

void TestMonitorModule::truncations_saturate_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<quint32>("packed");

    // The control shows 3, so the formula gives 3e21, more than 64 bits hold. The expected result
    // is the largest 32-bit number, and for the negative twin in the next row 0.
    QTest::newRow("far above 64 bits") << "val*1000000000000000000000" << quint32(0xFFFFFFFF);
    QTest::newRow("far below 64 bits") << "val*(0-1000000000000000000000)" << quint32(0);
    // 3 * 4294967296 + 3 = 12884901891 still fits in 64 bits, so it is not limited but reduced to
    // its low 32 bits, which are 3. Saving such a value is a separate case and is expected to
    // fail.
    QTest::newRow("low 32 bits") << "val*4294967296+val" << quint32(3);
}

void TestMonitorModule::truncations_saturate()
{
    QFETCH(QString, formula);
    QFETCH(quint32, packed);

    auto p = page(full_layout({{QStringLiteral("monitor_count"),
                                spin_item(QStringLiteral("monitor_count"), QStringLiteral("Count"), 0, 10, 3, 1,
                                          QStringLiteral("formula=\"%1\" bits_width=\"16\"").arg(formula))}}));
    QCOMPARE(p->pack_config().monitor_count, packed);

    // Shown values from raw numbers beyond every integer range.
    QVERIFY(p->set_control_value(QStringLiteral("monitor_mode"), std::nan("")));
    // A combo box has no range that could limit a raw number, so the conversion has to: NaN
    // becomes 0, and 1e30 becomes 4294967295, the largest 32-bit number.
    QCOMPARE(value(*p, QStringLiteral("monitor_mode")), 0.0);
    QVERIFY(p->set_control_value(QStringLiteral("monitor_mode"), 1e30));
    QCOMPARE(value(*p, QStringLiteral("monitor_mode")), 4294967295.0);
    QVERIFY(p->set_control_value(QStringLiteral("temp_mini_1"), 1e30));
    // A spin box limits the value itself: whatever the conversion makes of 1e30, the box stops at
    // its maximum of 100.
    QCOMPARE(spin(*p, QStringLiteral("temp_mini_1"))->value(), 100.0);
}

void TestMonitorModule::scaled_values_save_the_raw_number_they_show_data()
{
    QTest::addColumn<QString>("formulas");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("raw");

    const QString hundred = QStringLiteral(R"(formula="val*100" anti_formula="val/100")");
    const QString thousand = QStringLiteral(R"(formula="val*1000" anti_formula="val/1000")");
    // The formula gives 28.999999999999996, 56.99999999999999, 1000.9999999999999.
    QTest::newRow("0.29 times 100") << hundred << 0.01 << 0.29 << 29.0;
    QTest::newRow("0.57 times 100") << hundred << 0.01 << 0.57 << 57.0;
    QTest::newRow("1.001 times 1000") << thousand << 0.001 << 1.001 << 1001.0;
    // Rounding noise is removed before the width is applied: -0.29 gives -29, stored as 65536 - 29
    // = 65507. Cutting the noisy result would give -28 and 65508.
    QTest::newRow("-0.29 in 16 bits") << hundred + QStringLiteral(R"( bits_width="16")") << 0.01 << -0.29 << 65507.0;
    // Dividing by 0.01 brings the same noise as multiplying by 100: 0.29/0.01 comes out just under
    // 29.
    QTest::newRow("divided by a step") << QStringLiteral(R"(formula="val/0.01" anti_formula="val*0.01")") << 0.01
                                       << 0.29 << 29.0;
    // A real fraction is cut toward zero as before.
    QTest::newRow("a real fraction is cut") << hundred << 0.001 << 0.295 << 29.0;
    // Cutting goes toward zero for negative values too: -29.5 becomes -29, not -30, and is stored
    // as 65507.
    QTest::newRow("a negative real fraction is cut")
        << hundred + QStringLiteral(R"( bits_width="16")") << 0.001 << -0.295 << 65507.0;
    // The counterpart to the noise rows: 0.28999 * 100 is 28.999. That is short by a thousandth,
    // far more than rounding can cause, so it is a real fraction and is cut to 28.
    QTest::newRow("just below a whole number is cut") << hundred << 0.00001 << 0.28999 << 28.0;
    // The same rule at every size, up to the top of a 32-bit field.
    const QString ten = QStringLiteral(R"(formula="val*10" anti_formula="val/10")");
    // 600000000.7 must be cut to 600000000. A tolerance that grew too quickly with the size of the
    // number would mistake the .7 for noise.
    QTest::newRow("a real fraction above 5e8 is cut") << ten << 0.01 << 60000000.07 << 600000000.0;
    // 429496729.55 * 10 is 4294967295.5. Rounding up would leave the 32-bit range, while cutting
    // gives the largest number that fits.
    QTest::newRow("a half below the top of the field is cut") << ten << 0.01 << 429496729.55 << 4294967295.0;
    QTest::newRow("the top of the field with noise") << thousand << 0.001 << 4294967.295 << 4294967295.0;
    // -2147483647.5 is cut to -2147483647, which 32 bits store as 4294967296 - 2147483647 =
    // 2147483649.
    QTest::newRow("a negative half in 32 bits is cut")
        << ten + QStringLiteral(R"( bits_width="32")") << 0.01 << -214748364.75 << 2147483649.0;
}

// The raw number packed is the one the shown value stands for: a formula
// result within rounding of a whole number is that number.
void TestMonitorModule::scaled_values_save_the_raw_number_they_show()
{
    QFETCH(QString, formulas);
    QFETCH(double, step);
    QFETCH(double, shown);
    QFETCH(double, raw);

    auto p = page(full_layout({{QStringLiteral("monitor_time"),
                                spin_item(QStringLiteral("monitor_time"), QStringLiteral("Time"), -500000000,
                                          500000000, 0, step, formulas)}}));
    spin(*p, QStringLiteral("monitor_time"))->setValue(shown);
    // Makes sure that the box holds the value exactly as given. If the step left it too few
    // decimals, a wrong raw number below would be the box's doing and not that of the packing.
    QCOMPARE(spin(*p, QStringLiteral("monitor_time"))->value(), shown);
    // pack_config reports through these two whether it found what it needed and which value does
    // not fit. A fraction that is cut counts as neither, so both must stay at their good state.
    bool complete = false;
    QString unfit;
    QCOMPARE(p->pack_config(&complete, &unfit).monitor_time, quint32(raw));
    QVERIFY(complete);
    QCOMPARE(unfit, QString());
}

// Every raw number of a scaled control shows and packs as itself, so a load
// and a save keep it; a file holding such numbers loads.
void TestMonitorModule::scaled_values_load_and_save_unchanged()
{
    const QString formulas = QStringLiteral(R"(formula="val*100" anti_formula="val/100" bits_width="16")");
    auto p = page(full_layout({{QStringLiteral("monitor_time"),
                                spin_item(QStringLiteral("monitor_time"), QStringLiteral("Time"), -300, 300, 0, 0.01,
                                          formulas)}}));
    QStringList changed;
    // Converting to quint16 turns the negative half into its stored form: -1 becomes 65535 and
    // shows as -0.01. The comparison below is exact, without the tolerance of QCOMPARE, and the
    // start value -1 cannot equal any of these raw numbers.
    for (qint32 n = -30000; n <= 30000; ++n) {
        const double raw = double(quint16(n));
        double back = -1;
        if (!p->set_control_value(QStringLiteral("monitor_time"), raw)
            || !p->get_control_value(QStringLiteral("monitor_time"), back) || back != raw) {
            changed << QStringLiteral("%1 -> %2").arg(raw).arg(back);
        }
    }
    // The mismatches are gathered over the whole range and judged once, so a failure tells how
    // many numbers changed and not just that one did.
    QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("%1 changed, first: %2")
                                               .arg(changed.size())
                                               .arg(changed.isEmpty() ? QString() : changed.first())));

    SQvMonitorParam record = file_record(k_chip, 3, 2);
    // 29 shows as 0.29, the value whose formula result falls just short of 29. It is the case in
    // which a load followed by a save would lose 1 if the result were simply cut.
    record.monitor_time = 29;
    m_answer = data_file(record);
    // Discards the lines logged so far, so the next take() holds only what the click writes.
    m_log->take();
    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    QCOMPARE(m_log->take(),
             QStringList{QStringLiteral("0|1|Load monitor configuration bin file %1 success!").arg(m_answer)});
    QCOMPARE(spin(*p, QStringLiteral("monitor_time"))->value(), 0.29);
    const QString saved = m_dir.filePath(QStringLiteral("saved_again.bin"));
    m_answer = saved;
    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
    SQvMonitorParam read;
    read.chip_name = k_chip;
    CQvMonitorBinFile reader;
    // Reads the saved file with the reader itself and not through the page, so an error that the
    // page made the same way in both directions cannot hide.
    QVERIFY(reader.load_file(saved, read));
    QCOMPARE(read.monitor_time, 29u);
    compare_records(read, record);
}

void TestMonitorModule::scaled_values_at_every_step_keep_their_raw_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("formulas");
    QTest::addColumn<int>("bits");
    // The columns first and last are signed raw numbers, before they are folded into the width.
    // The test turns them into the stored form itself.
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");

    const auto scaled = [](const QString &formula, const QString &anti_formula) {
        return QStringLiteral(R"(formula="%1" anti_formula="%2")").arg(formula, anti_formula);
    };
    // Steps with more digits than the box shows: 1/2048 shows as
    // 0.000488281, which val*2048 takes below raw 1.
    QTest::newRow("1/2048") << 0.00048828125 << 0.0 << 1.0 << scaled("val*2048", "val/2048") << 0 << qint64(0)
                            << qint64(2000);
    // The upper limit is 32767/4096, the largest signed 16-bit number divided by the scale, and
    // raw -2000 shows as -2000/4096 = -0.48828125. The range begins at -1, so the steps do not
    // count from 0.
    QTest::newRow("1/4096 from -1, signed 16 bits")
        << 0.000244140625 << -1.0 << 7.999755859375 << scaled("val*4096", "val/4096") << 16 << qint64(-2000)
        << qint64(0);
    QTest::newRow("0.1234567") << 0.1234567 << 0.0 << 300.0 << scaled("val/0.1234567", "val*0.1234567") << 0
                               << qint64(0) << qint64(2000);
    // A formula with an offset: raw 0 shows -1, raw 3 shows 3 * 0.333333333 - 1, which is
    // -0.000000001. Near such small results a relative tolerance on the shown value alone is of
    // little use.
    QTest::newRow("0.333333333 from -1") << 0.333333333 << -1.0 << 700.0
                                         << scaled("(val+1)/0.333333333", "val*0.333333333-1") << 0 << qint64(0)
                                         << qint64(2000);
    // Goes through all 256 numbers of the width. The limits are -128/128 = -1 and 127/128 =
    // 0.9921875.
    QTest::newRow("1/128, signed 8 bits") << 0.0078125 << -1.0 << 0.9921875 << scaled("val*128", "val/128") << 8
                                          << qint64(-128) << qint64(127);
    // 65535.999969482421875 * 32768 is 2147483647, the largest signed 32-bit number. The row after
    // the next one covers no more: it is the bottom end, where -65536 * 32768 is -2147483648.
    QTest::newRow("1/32768 at the top of 32 bits")
        << 0.000030517578125 << -65536.0 << 65535.999969482421875 << scaled("val*32768", "val/32768") << 32
        << qint64(2147481647) << qint64(2147483647);
    QTest::newRow("1/32768 at the bottom of 32 bits")
        << 0.000030517578125 << -65536.0 << 65535.999969482421875 << scaled("val*32768", "val/32768") << 32
        << qint64(-2147483648LL) << qint64(-2147481648LL);
}

// A scaled value keeps its raw number when it is loaded, stepped up and
// down, or typed back as shown, and a file loaded and saved unchanged keeps
// its bytes.
void TestMonitorModule::scaled_values_at_every_step_keep_their_raw()
{
    QFETCH(double, step);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, formulas);
    QFETCH(int, bits);
    QFETCH(qint64, first);
    QFETCH(qint64, last);

    const QString name = QStringLiteral("monitor_time");
    // A width of 0 in the data rows stands for no bits_width attribute at all.
    const QString extra = bits == 0 ? formulas : formulas + QStringLiteral(" bits_width=\"%1\"").arg(bits);
    // 17 significant digits are enough for a double to come back from text unchanged. Fewer digits
    // would alter step and limits, and the raw numbers would drift away from the steps of the box.
    auto p = page(full_layout({{name, QStringLiteral(R"(<Item name="Time" object_name="%1" start="%2" end="%3" )"
                                                     R"(default="0" step="%4" %5/>)")
                                          .arg(name, QString::number(minimum, 'g', 17),
                                               QString::number(maximum, 'g', 17), QString::number(step, 'g', 17),
                                               extra)}}));
    QDoubleSpinBox *box = spin(*p, name);
    QVERIFY(box);
    // Keeps the low bits of the number's two's complement form, so with 8 bits -1 becomes 255 and
    // -128 becomes 128. Without a width the number stays as it is.
    const auto stored = [bits](qint64 n) { return bits == 0 ? double(n) : double(quint64(n) & ((quint64(1) << bits) - 1)); };
    QStringList wrong;
    const auto check = [&](const QString &action, qint64 n) {
        // Saved as its whole part.
        double back = std::nan("");
        // Compares whole parts, since packing cuts the fraction: a raw 5.0000001 saves as 5 and is
        // right, while 4.9999999 would save as 4 and is reported.
        if (!p->get_control_value(name, back) || std::trunc(back) != stored(n)) {
            wrong << QStringLiteral("%1 %2 (shows %3) gives %4").arg(action).arg(n).arg(box->text()).arg(back, 0, 'g', 17);
        }
    };

    for (qint64 n = first; n <= last; ++n) {
        QVERIFY(p->set_control_value(name, stored(n)));
        check(QStringLiteral("loaded"), n);
    }
    // Stepping and typing send key events for each number, so they cover at most 80 steps. The
    // loading loop above goes through the full range.
    const qint64 steps = qMin<qint64>(80, last - first);
    QVERIFY(p->set_control_value(name, stored(first)));
    for (qint64 n = first + 1; n <= first + steps; ++n) {
        QTest::keyClick(box, Qt::Key_Up);
        check(QStringLiteral("stepped up to"), n);
    }
    // The condition compares and then counts down, so the body starts one below the value reached
    // by stepping up and ends with first itself. For first 0 and 80 steps it sees 79 down to 0.
    for (qint64 n = first + steps; n-- > first;) {
        QTest::keyClick(box, Qt::Key_Down);
        check(QStringLiteral("stepped down to"), n);
    }
    for (qint64 n = first; n <= first + steps; ++n) {
        QVERIFY(p->set_control_value(name, stored(n)));
        const QString shown = box->text();
        // Leaves the number under test before its text is typed, since otherwise the box would
        // already hold it. The first number is the usual other value, and last serves when n is
        // the first.
        QVERIFY(p->set_control_value(name, stored(n == first ? last : first)));
        // With the old text selected, the first key replaces it and does not add to it. Return
        // then commits the typed text.
        box->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(box, shown);
        QTest::keyClick(box, Qt::Key_Return);
        check(QStringLiteral("typed ") + shown + QStringLiteral(" for"), n);
    }
    // value(0) gives an empty text for an empty list, so the message can be built even when
    // nothing went wrong.
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, first: %2").arg(wrong.size()).arg(wrong.value(0))));

    // Five samples over the range, because each one costs a load and a save through files: both
    // ends, two numbers near the start and the middle.
    for (const qint64 n : {first, first + 1, first + 3, (first + last) / 2, last}) {
        SQvMonitorParam record = file_record(k_chip, 3, 2);
        // A save writes the page's own version, so the loaded file must carry the same one for the
        // bytes to match.
        record.data_version = k_version;
        record.monitor_time = quint32(stored(n));
        m_answer = data_file(record);
        // m_answer is about to be replaced by the path for the save, and the loaded path is still
        // needed for the comparison.
        const QString loaded = m_answer;
        p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
        m_answer = m_dir.filePath(QStringLiteral("saved_%1.bin").arg(++m_files));
        p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
        if (file_bytes(m_answer) != file_bytes(loaded)) {
            wrong << QStringLiteral("saved back %1 (shows %2)").arg(n).arg(box->text());
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestMonitorModule::a_commit_without_an_edit_saves_what_was_loaded_data()
{
    QTest::addColumn<bool>("focus_out");
    QTest::newRow("Return") << false;
    QTest::newRow("focus out") << true;
}

// In steps of 0.5 with formulas val*4 and val/4, a loaded raw number 1 shows
// off the grid (0.3): Return or leaving the control without an edit keeps
// it for the save.
void TestMonitorModule::a_commit_without_an_edit_saves_what_was_loaded()
{
    QFETCH(bool, focus_out);
    const QString name = QStringLiteral("monitor_time");
    auto p = page(full_layout({{name, spin_item(name, QStringLiteral("Time"), 0, 100, 0, 0.5,
                                                QStringLiteral(R"(formula="val*4" anti_formula="val/4")"))}}));
    QVERIFY(p->set_control_value(name, 1));
    QDoubleSpinBox *box = spin(*p, name);
    if (focus_out) {
        // The event is sent to the box directly. The page is never shown, so there is no real
        // focus that could move away.
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &event);
    } else {
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The box shows 0.3 for a true 0.25. Taking the text back would give 0.3 * 4 = 1.2, and moving
    // to the nearest step of 0.5 would give 2, so only a kept raw number passes.
    QCOMPARE(value(*p, name), 1.0);
}

void TestMonitorModule::a_typed_number_is_saved_as_the_raw_number_it_shows_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("focus_out");
    QTest::addColumn<double>("saved");

    // The typed text is the rounded form of the next step: 1000.000488281 * 2048 is about
    // 2048000.9999995, which must be saved as 2048001 and not cut back to the loaded 2048000.
    QTest::newRow("next raw number, Return") << QStringLiteral("C") << 2048000.0 << QStringLiteral("1000.000488281")
                                             << false << 2048001.0;
    QTest::newRow("decimal comma, Return") << QStringLiteral("de_DE") << 2048000.0
                                           << QStringLiteral("1000,000488281") << false << 2048001.0;
    QTest::newRow("decimal comma, focus out") << QStringLiteral("de_DE") << 2048000.0
                                              << QStringLiteral("1000,000488281") << true << 2048001.0;
    // 0.7 lies between two steps, as 0.7 * 2048 = 1433.6. The expected result is the nearest step,
    // 1434, and not the cut 1433: the box settles on its grid before the raw number is taken.
    QTest::newRow("decimal comma, off the grid") << QStringLiteral("de_DE") << 0.0 << QStringLiteral("0,7") << true
                                                 << 1434.0;
}

// A control in steps of 1/2048 with formulas loaded with a raw number: the
// number the engineer types over it, as the locale writes numbers, is saved
// as the raw number it shows.
void TestMonitorModule::a_typed_number_is_saved_as_the_raw_number_it_shows()
{
    QFETCH(QString, locale);
    QFETCH(double, loaded);
    QFETCH(QString, typed);
    QFETCH(bool, focus_out);
    QFETCH(double, saved);

    // Set before the page is built, so its spin box is created under this locale. Declared ahead
    // of the page, it also outlives it.
    const CQvDefaultLocale in(locale);
    const QString name = QStringLiteral("monitor_time");
    // Written by hand because the limit and the step need more digits than spin_item keeps. The
    // limit times 2048 is 4294967295, the largest 32-bit raw number.
    auto p = page(full_layout({{name, QStringLiteral(R"(<Item name="Time" object_name="%1" start="0" )"
                                                     R"(end="2097151.99951171875" default="0" step="0.00048828125" )"
                                                     R"(formula="val*2048" anti_formula="val/2048"/>)")
                                          .arg(name)}}));
    QVERIFY(p->set_control_value(name, loaded));
    QDoubleSpinBox *box = spin(*p, name);
    box->findChild<QLineEdit *>()->selectAll();
    // Typed one character at a time, as a user would, so the box checks each intermediate text.
    // Digits, point and comma all have a Latin-1 code, which keyClick needs.
    for (const QChar c : typed) {
        QTest::keyClick(box, c.toLatin1());
    }
    if (focus_out) {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &event);
    } else {
        QTest::keyClick(box, Qt::Key_Return);
    }
    QCOMPARE(value(*p, name), saved);
}

void TestMonitorModule::names_not_in_the_layout()
{
    auto p = page();
    double v = 5;
    QVERIFY(!p->get_control_value(QStringLiteral("nothing"), v));
    // A failed read must leave the caller's variable alone; value() relies on this for its NaN.
    QCOMPARE(v, 5.0);
    QVERIFY(!p->set_control_value(QStringLiteral("nothing"), 1));
    QVERIFY(!p->set_control_enabled(QStringLiteral("nothing"), false));
    QVERIFY(!p->set_controls_enabled({}, QStringLiteral("NoSection"), false));
    // One unknown name makes the result false, but the known names in the list are still handled,
    // as the next check shows.
    QVERIFY(p->set_controls_enabled({QStringLiteral("monitor_time"), QStringLiteral("nothing")}, QString(), false)
            == false);
    QVERIFY(!spin(*p, QStringLiteral("monitor_time"))->isEnabled());
    // An empty list of names with a section name stands for all controls of that section.
    QVERIFY(p->set_controls_enabled({}, QStringLiteral("Header"), true));
    QVERIFY(spin(*p, QStringLiteral("monitor_time"))->isEnabled());
}

void TestMonitorModule::construction_applies_sizes_but_no_switches()
{
    QMap<QString, QString> replace;
    replace.insert(QStringLiteral("temp_flag"),
                   QStringLiteral(R"(<I control_type="Check" name="t" object_name="temp_flag" default="0"/>)"));
    replace.insert(
        QStringLiteral("vol_table_num"),
        QStringLiteral(
            R"(<I control_type="Combo" name="v" object_name="vol_table_num" default="2" start="2:2,8:8"/>)"));
    auto p = page(full_layout(replace));
    // temp_flag is off in this layout, yet nothing is disabled: building the page does not run the
    // switches. Only a later change of a switch does.
    QVERIFY(disabled(*p).isEmpty());
    // Size 2 keeps group 1 and group 8 visible. Group 8 stays in place as the last entry of the
    // table and takes the number of the size, so its title is Vol_2.
    QVERIFY(!p->vol_groups().value(1)->isHidden());
    QVERIFY(p->vol_groups().value(2)->isHidden());
    QCOMPARE(p->vol_groups().value(8)->title(), QStringLiteral("Vol_2"));
    QCOMPARE(p->temp_groups().value(8)->title(), QStringLiteral("Temp_8"));
}

void TestMonitorModule::table_size_shows_hides_and_renumbers()
{
    auto p = page();
    // Asks isHidden() and not isVisible(): the page is never shown, so isVisible() would be false
    // for each group, whether the table size hides it or not.
    auto hidden = [&p](const QMap<qint32, QGroupBox *> &groups) {
        QList<qint32> numbers;
        for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
            if (it.value()->isHidden()) {
                numbers << it.key();
            }
        }
        return numbers;
    };
    auto label_texts = [](const QList<QLabel *> &labels) {
        QStringList list;
        for (const QLabel *label : labels) {
            list << label->text();
        }
        return list;
    };
    QVERIFY(hidden(p->temp_groups()).isEmpty());

    QVERIFY(p->set_control_value(QStringLiteral("temp_table_num"), 5));
    // With size N the groups 1 to N-1 and group 8 stay, so size 5 hides 5, 6 and 7. The labels in
    // group 8 change their number together with its title.
    QCOMPARE(hidden(p->temp_groups()), (QList<qint32>{5, 6, 7}));
    QCOMPARE(p->temp_groups().value(8)->title(), QStringLiteral("Temp_5"));
    QCOMPARE(label_texts(p->temp_last_labels()), (QStringList{"Min 5", "Max 5", "Ipeak 5", "Volume 5", "Vmax 5"}));
    // The two tables are independent: a new temp size must leave the vol groups and their titles
    // alone.
    QVERIFY(hidden(p->vol_groups()).isEmpty());
    QCOMPARE(p->vol_groups().value(8)->title(), QStringLiteral("Vol_8"));

    // A second change directly from 5 to 3. The number in the titles has to be replaced again
    // although it is no longer the 8 of the layout.
    QVERIFY(p->set_control_value(QStringLiteral("temp_table_num"), 3));
    QCOMPARE(hidden(p->temp_groups()), (QList<qint32>{3, 4, 5, 6, 7}));
    QCOMPARE(p->temp_groups().value(8)->title(), QStringLiteral("Temp_3"));
    QCOMPARE(p->temp_last_labels().first()->text(), QStringLiteral("Min 3"));

    QVERIFY(p->set_control_value(QStringLiteral("temp_table_num"), 8));
    QVERIFY(hidden(p->temp_groups()).isEmpty());
    QCOMPARE(p->temp_groups().value(8)->title(), QStringLiteral("Temp_8"));

    QVERIFY(p->set_control_value(QStringLiteral("vol_table_num"), 0));
    // At size 0 group 8 is still not hidden and is called Vol_0, although such a table packs no
    // entry at all.
    QCOMPARE(hidden(p->vol_groups()), (QList<qint32>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(p->vol_groups().value(8)->title(), QStringLiteral("Vol_0"));
}

void TestMonitorModule::packed_groups_follow_the_size_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<quint16>>("ipeaks");

    // ipeak n holds 100 + n: the table packs groups 1 .. N-1, then group 8.
    QTest::newRow("8") << 8 << QList<quint16>{101, 102, 103, 104, 105, 106, 107, 108};
    QTest::newRow("3") << 3 << QList<quint16>{101, 102, 108};
    QTest::newRow("1") << 1 << QList<quint16>{108};
    QTest::newRow("0") << 0 << QList<quint16>{};
}

void TestMonitorModule::packed_groups_follow_the_size()
{
    QFETCH(int, size);
    QFETCH(QList<quint16>, ipeaks);

    auto p = page();
    QVERIFY(p->set_control_value(QStringLiteral("vol_table_num"), size));
    const SQvMonitorParam record = p->pack_config();
    QCOMPARE(record.chip_name, k_chip);
    QCOMPARE(record.data_version, k_version);
    QCOMPARE(record.vol_table_num, quint32(size));
    QList<quint16> packed;
    for (const SQvMonitorTableEntry &entry : record.vol_table) {
        packed << entry.ipeak;
    }
    QCOMPARE(packed, ipeaks);
    QCOMPARE(record.temp_table.size(), 8);

    // Unpacking a record of that size puts entry N back into group 8.
    SQvMonitorParam changed = record;
    // Adds 1000 to each ipeak, 101 becoming 1101, so that the record differs from what the page
    // shows. The sums stay below the control's maximum of 10000, since unpacking refuses values
    // the control cannot hold.
    for (SQvMonitorTableEntry &entry : changed.vol_table) {
        entry.ipeak = quint16(entry.ipeak + 1000);
    }
    QVERIFY(p->unpack_config(changed));
    compare_records(p->pack_config(), changed);
}

void TestMonitorModule::missing_table_entry_control_packs_zero()
{
    auto p = page(full_layout({{QStringLiteral("temp_max_2"), QString()}}));
    const SQvMonitorParam record = p->pack_config();
    QCOMPARE(record.temp_table.size(), 8);
    QCOMPARE(record.temp_table.at(0).max, quint16(11));
    // A missing table control gives 0 for its field alone; the rest of the row is still packed. A
    // missing scalar is treated more strictly and makes a save fail.
    QCOMPARE(record.temp_table.at(1).max, quint16(0));
    QCOMPARE(record.temp_table.at(1).mini, quint16(2));
}

void TestMonitorModule::monitor_flag_disables_all_but_itself()
{
    auto p = page();
    // Counts the controls on the page itself, so the check below holds for whatever number of
    // controls the layout has.
    int all = 0;
    for (const auto &section : p->controls()) {
        all += section.size();
    }
    check(*p, QStringLiteral("monitor_flag"))->setChecked(false);
    QCOMPARE(disabled(*p).size(), all - 1);
    QVERIFY(check(*p, QStringLiteral("monitor_flag"))->isEnabled());
    // The two buttons are not among controls(), and they must stay usable so that a configuration
    // can still be loaded while monitoring is switched off.
    QVERIFY(p->findChild<QPushButton *>(QStringLiteral("load_btn"))->isEnabled());
    QVERIFY(p->findChild<QPushButton *>(QStringLiteral("save_btn"))->isEnabled());

    // Switched on again, everything is enabled and the column switches are
    // applied once more.
    check(*p, QStringLiteral("ipeak_flag"))->set_value(0);
    check(*p, QStringLiteral("monitor_flag"))->setChecked(true);
    QCOMPARE(disabled(*p), sorted(column(QStringLiteral("temp"), QStringLiteral("ipeak"))
                                  + column(QStringLiteral("vol"), QStringLiteral("ipeak"))));

    // The slot acts for a check box only.
    p->on_monitor_flag_m_value_changed();
    // Still the eight ipeak controls of each table: the direct call, which did not come from a
    // check box, changed nothing.
    QCOMPARE(disabled(*p).size(), 16);
}

void TestMonitorModule::column_flags_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("column");
    QTest::newRow("ipeak") << "ipeak_flag"
                           << "ipeak";
    QTest::newRow("volume") << "volume_flag"
                            << "volume";
    // The flag is called vmax but its column vmax_pct, which is why the rows name both and do not
    // derive one from the other.
    QTest::newRow("vmax") << "vmax_flag"
                          << "vmax_pct";
}

void TestMonitorModule::column_flags()
{
    QFETCH(QString, flag);
    QFETCH(QString, column);

    auto p = page();
    check(*p, flag)->setChecked(false);
    // The fetched text called column hides the helper of the same name, so the helper has to be
    // called through this.
    QCOMPARE(disabled(*p),
             sorted(this->column(QStringLiteral("temp"), column) + this->column(QStringLiteral("vol"), column)));

    // With its table switched off the whole table is disabled; switched on
    // again the column switch still holds.
    check(*p, QStringLiteral("vol_flag"))->setChecked(false);
    // The vol table has 5 columns of 8 controls, 40 in all, and its part of the switched column is
    // among them. The other 8 are that column in the temp table.
    QCOMPARE(disabled(*p).size(), 8 + 40);
    check(*p, QStringLiteral("vol_flag"))->setChecked(true);
    check(*p, flag)->setChecked(true);
    QVERIFY(disabled(*p).isEmpty());
}

void TestMonitorModule::temp_flag_on_with_ipeak_off()
{
    auto p = page();
    check(*p, QStringLiteral("temp_flag"))->setChecked(false);
    check(*p, QStringLiteral("ipeak_flag"))->setChecked(false);
    // All 40 temp controls and the 8 ipeak controls of the vol table. The temp ipeak controls are
    // disabled for two reasons at once but count once.
    QCOMPARE(disabled(*p).size(), 40 + 8);

    check(*p, QStringLiteral("temp_flag"))->setChecked(true);
    // Switching the table on must not simply enable all of it: the ipeak column has to stay
    // disabled, because its own switch is still off.
    QCOMPARE(disabled(*p), sorted(column(QStringLiteral("temp"), QStringLiteral("ipeak"))
                                  + column(QStringLiteral("vol"), QStringLiteral("ipeak"))));
}

void TestMonitorModule::save_and_load_round_trip_with_the_delivered_layout()
{
    // Reads the layout the program ships from the source tree, so a change to that file can break
    // this test without any change in the code.
    const QString layout = qv_source_dir() + QStringLiteral("/resources/program/Layout/qv_monitor_cfg.XML");
    CQvMonitorModule first(layout, QString(), nullptr, m_log->global(), k_chip, k_version);
    QVERIFY(first.is_built());
    spin(first, QStringLiteral("monitor_time"))->setValue(250);
    spin(first, QStringLiteral("temp_alpha"))->setValue(17);
    spin(first, QStringLiteral("temp_mini_3"))->setValue(-15);
    spin(first, QStringLiteral("temp_volume_8"))->setValue(-10.5);
    spin(first, QStringLiteral("vol_vmax_pct_2"))->setValue(50);
    QVERIFY(first.set_control_value(QStringLiteral("temp_table_num"), 5));
    QVERIFY(first.set_control_value(QStringLiteral("vol_table_num"), 3));
    QVERIFY(first.set_control_value(QStringLiteral("monitor_mode"), 1));
    check(first, QStringLiteral("volume_flag"))->setChecked(false);
    const SQvMonitorParam saved = first.pack_config();
    QCOMPARE(saved.temp_table.size(), 5);
    // -15 is stored as 65536 - 15 = 65521. Group 3 is still at index 2, since size 5 packs groups
    // 1 to 4 ahead of group 8.
    QCOMPARE(saved.temp_table.at(2).mini, quint16(65521));
    // Group 8 is the last of the five entries, index 4. Its -10.5 is doubled to -21 and stored as
    // 65536 - 21 = 65515.
    QCOMPARE(saved.temp_table.at(4).volume, quint16(65515));

    m_answer = m_dir.filePath(QStringLiteral("round.bin"));
    m_log->take();
    first.findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
    const QString saved_text = QStringLiteral("save monitor configuration bin file %1 success!").arg(m_answer);
    QCOMPARE(m_log->take(), QStringList{QStringLiteral("0|1|") + saved_text});
    // First the file dialog, then the report. The dialogs are answered by the handler within the
    // click, so both are recorded by the time click() returns.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(0).kind, CQvDialogSeam::EKind::SaveFile);
    QCOMPARE(m_boxes.at(0).title, QStringLiteral("Save monitor configuration"));
    QCOMPARE(m_boxes.at(1).kind, CQvDialogSeam::EKind::Information);
    QCOMPARE(m_boxes.at(1).title, QStringLiteral("Save monitor configuration"));
    QCOMPARE(m_boxes.at(1).text, saved_text);

    // What the writer stored reads back the same.
    SQvMonitorParam read;
    read.chip_name = k_chip;
    CQvMonitorBinFile reader;
    QVERIFY(reader.load_file(m_answer, read));
    compare_records(read, saved);

    // A fresh page shows the file and packs the same record again.
    CQvMonitorModule second(layout, QString(), nullptr, m_log->global(), k_chip, k_version);
    m_boxes.clear();
    second.findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    QCOMPARE(m_log->take(),
             QStringList{QStringLiteral("0|1|Load monitor configuration bin file %1 success!").arg(m_answer)});
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(0).kind, CQvDialogSeam::EKind::OpenFile);
    QCOMPARE(m_boxes.at(0).title, QStringLiteral("Load monitor configuration"));
    QCOMPARE(m_boxes.at(1).kind, CQvDialogSeam::EKind::Information);
    QCOMPARE(m_boxes.at(1).title, QStringLiteral("Load monitor configuration"));
    // The text in the box begins with a small letter, the log line for the same load with a
    // capital one. Both are compared literally, so they cannot be built from one string here.
    QCOMPARE(m_boxes.at(1).text, QStringLiteral("load monitor configuration bin file %1 success!").arg(m_answer));
    compare_records(second.pack_config(), saved);
    QCOMPARE(spin(second, QStringLiteral("temp_volume_8"))->value(), -10.5);
    QCOMPARE(second.temp_groups().value(8)->title(), QStringLiteral("Temp_5"));
    QVERIFY(second.temp_groups().value(5)->isHidden());
    // The file switches the volume column off, and loading it must apply the switch on the fresh
    // page: volume is disabled, ipeak is not.
    QVERIFY(!spin(second, QStringLiteral("temp_volume_1"))->isEnabled());
    QVERIFY(spin(second, QStringLiteral("temp_ipeak_1"))->isEnabled());
}

// With the delivered layout, every pair of table sizes and values in every
// column (formulas and widths included) comes back from a save and a load.
void TestMonitorModule::every_table_size_saves_and_loads_unchanged()
{
    const QString layout = qv_source_dir() + QStringLiteral("/resources/program/Layout/qv_monitor_cfg.XML");
    CQvMonitorModule first(layout, QString(), nullptr, m_log->global(), k_chip, k_version);
    CQvMonitorModule second(layout, QString(), nullptr, m_log->global(), k_chip, k_version);
    QVERIFY(first.is_built());
    int n = 0;
    for (QDoubleSpinBox *box : first.findChildren<QDoubleSpinBox *>()) {
        // Values across each range, on its step.
        const double steps = std::floor((box->maximum() - box->minimum()) / box->singleStep());
        // Spreads the values over the ranges in a repeatable way. For a range of 0 to 100 in steps
        // of 1, the first three boxes would get 37, 74 and 10, as 111 modulo 101 is 10. Whole
        // steps keep the values on the grid of the box.
        box->setValue(box->minimum() + std::fmod(37.0 * ++n, steps + 1) * box->singleStep());
    }
    // Both pages are kept for all 64 pairs of sizes, so each load also has to bring the second
    // page from the sizes of the pair before to the new ones.
    for (quint32 temp = 1; temp <= 8; ++temp) {
        for (quint32 vol = 1; vol <= 8; ++vol) {
            QVERIFY(first.set_control_value(QStringLiteral("temp_table_num"), temp));
            QVERIFY(first.set_control_value(QStringLiteral("vol_table_num"), vol));
            QString unfit;
            const SQvMonitorParam saved = first.pack_config(nullptr, &unfit);
            // Checked before the save, so a value that does not fit is reported by its own text
            // and not as a failed save.
            QVERIFY2(unfit.isEmpty(), qPrintable(unfit));
            m_answer = m_dir.filePath(QStringLiteral("sizes_%1_%2.bin").arg(temp).arg(vol));
            first.findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
            second.findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
            QCOMPARE(m_boxes.last().kind, CQvDialogSeam::EKind::Information);
            // An empty text means that the two records agree; otherwise the returned text appears
            // in the failure message.
            QCOMPARE(CQvMonitorBinFile::first_difference(saved, second.pack_config()), QString());
        }
    }
}

void TestMonitorModule::load_shows_the_file_and_follows_its_sizes()
{
    auto p = page();
    const SQvMonitorParam record = file_record(k_chip, 2, 1);
    m_answer = data_file(record);
    QVERIFY(!m_answer.isEmpty());
    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    QCOMPARE(m_boxes.last().kind, CQvDialogSeam::EKind::Information);

    compare_records(p->pack_config(), record);
    QCOMPARE(spin(*p, QStringLiteral("temp_mini_1"))->value(), -1.0);
    // With size 2 the second entry belongs to group 8, not to group 2. Its 65534 shows as -2.
    QCOMPARE(spin(*p, QStringLiteral("temp_mini_8"))->value(), -2.0);
    // The vol table has a single entry, which goes straight to group 8: 65526 reads as -10, and
    // val/2 gives -5.
    QCOMPARE(spin(*p, QStringLiteral("vol_volume_8"))->value(), -5.0);
    QCOMPARE(p->temp_groups().value(8)->title(), QStringLiteral("Temp_2"));
    QVERIFY(p->temp_groups().value(2)->isHidden());
    // Switches that changed ran their slots: vol_flag 0 disables VolData,
    // volume_flag 0 the Temp volume column.
    QVERIFY(!spin(*p, QStringLiteral("vol_mini_1"))->isEnabled());
    QVERIFY(!spin(*p, QStringLiteral("temp_volume_1"))->isEnabled());
    // The temp table as a whole stays enabled; only its volume column is switched off by the file.
    QVERIFY(spin(*p, QStringLiteral("temp_mini_1"))->isEnabled());
}

void TestMonitorModule::load_failures_data()
{
    QTest::addColumn<QString>("file_chip");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("partly_shown");

    QTest::newRow("another chip") << "QV9999"
                                  << "" << true << false;
    QTest::newRow("no such file") << ""
                                  << "" << false << false;
    // Unpacking stops at the first scalar without a control; the ones
    // before it keep the file's values.
    QTest::newRow("scalar control missing") << "QV1234"
                                            << "vol_flag" << true << true;
}

void TestMonitorModule::load_failures()
{
    QFETCH(QString, file_chip);
    QFETCH(QString, missing);
    QFETCH(bool, exists);
    QFETCH(bool, partly_shown);

    QMap<QString, QString> replace;
    if (!missing.isEmpty()) {
        replace.insert(missing, QString());
    }
    auto p = page(full_layout(replace));
    const SQvMonitorParam before = p->pack_config();
    // For a file that must not exist the path is still non-empty, since an empty one would count
    // as a cancelled dialog and not as a failed load.
    m_answer = exists ? data_file(file_record(file_chip, 3, 3)) : m_dir.filePath(QStringLiteral("none.bin"));
    QVERIFY(!m_answer.isEmpty());
    m_log->take();

    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    QCOMPARE(m_log->take(),
             QStringList{QStringLiteral("2|1|Load monitor configuration bin file %1 error!").arg(m_answer)});
    // The open dialog and one error box. A failed load is reported once, whatever the cause.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(1).kind, CQvDialogSeam::EKind::Critical);
    QCOMPARE(m_boxes.at(1).title, QStringLiteral("Load monitor configuration"));
    QCOMPARE(m_boxes.at(1).text, QStringLiteral("load monitor configuration bin file %1 error!").arg(m_answer));

    // 4321 comes from the file and 100 is the default of the layout. monitor_time is unpacked
    // ahead of the missing vol_flag, so in that row it already holds the file's value when the
    // load fails.
    QCOMPARE(value(*p, QStringLiteral("monitor_time")), partly_shown ? 4321.0 : 100.0);
    if (!partly_shown) {
        compare_records(p->pack_config(), before);
    }
}

void TestMonitorModule::values_the_page_cannot_hold_fail_the_load_data()
{
    QTest::addColumn<quint32>("temp_size");
    QTest::addColumn<QString>("field");  // set to the value in the file
    QTest::addColumn<quint32>("value");

    QTest::newRow("scalar above its control") << 3u << "monitor_time" << 200000u;
    // 65536 - 200 = 65336 is a valid 16-bit number for the file, but the control reads it as -200,
    // below its minimum of -100.
    QTest::newRow("table entry below its control") << 3u << "temp_mini" << quint32(quint16(-200));
    QTest::newRow("table entry above its control") << 3u << "temp_ipeak" << 20000u;
    // The page has eight groups for a table, so a ninth entry could not be shown and would be
    // missing from the next save.
    QTest::newRow("more table entries than groups") << 9u << "" << 0u;
}

// A file value the page would show and save as another value fails the
// load, and the page shows what it showed before.
void TestMonitorModule::values_the_page_cannot_hold_fail_the_load()
{
    QFETCH(quint32, temp_size);
    QFETCH(QString, field);
    QFETCH(quint32, value);

    auto p = page();
    // Brings the page into a state that differs from the defaults in values, size and switches. A
    // page that was merely reset after the failed load would then be noticed.
    spin(*p, QStringLiteral("monitor_time"))->setValue(250);
    spin(*p, QStringLiteral("temp_mini_8"))->setValue(-7);
    QVERIFY(p->set_control_value(QStringLiteral("temp_table_num"), 2));
    check(*p, QStringLiteral("vol_flag"))->setChecked(false);
    const SQvMonitorParam before = p->pack_config();
    const QStringList disabled_before = disabled(*p);

    SQvMonitorParam record = file_record(k_chip, temp_size, 2);
    if (field == QLatin1String("monitor_time")) {
        record.monitor_time = value;
    } else if (field == QLatin1String("temp_mini")) {
        // Rows 1 and 2 are changed and not the first, so a row ahead of the unfit one is
        // acceptable and a load that stops halfway would leave its traces. The rows that name
        // these fields ask for a table of 3 entries, so the indexes exist.
        record.temp_table[1].mini = quint16(value);
    } else if (field == QLatin1String("temp_ipeak")) {
        record.temp_table[2].ipeak = quint16(value);
    }
    m_answer = data_file(record);
    QVERIFY(!m_answer.isEmpty());
    m_log->take();
    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();

    // The reason comes first and the general error second. The error box carries only the general
    // text.
    QCOMPARE(m_log->take(),
             (QStringList{QStringLiteral("2|1|The monitor configuration bin file %1 holds values the page cannot show.")
                              .arg(m_answer),
                          QStringLiteral("2|1|Load monitor configuration bin file %1 error!").arg(m_answer)}));
    QCOMPARE(m_boxes.last().kind, CQvDialogSeam::EKind::Critical);
    QCOMPARE(m_boxes.last().text, QStringLiteral("load monitor configuration bin file %1 error!").arg(m_answer));
    compare_records(p->pack_config(), before);
    // At size 2 group 3 is hidden and not part of the packed record, so compare_records cannot see
    // it. It is checked on its own and must still show its default of 3.
    QCOMPARE(spin(*p, QStringLiteral("temp_mini_3"))->value(), 3.0);
    QCOMPARE(disabled(*p), disabled_before);
}

void TestMonitorModule::save_refusals_keep_the_old_file_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("chip");

    QTest::newRow("scalar control missing") << "vol_alpha" << k_chip;
    // The name has 20 characters. The page packs it without complaint, and it is the writer that
    // refuses, so this row covers a failure that comes after packing.
    QTest::newRow("writer refuses the chip name") << ""
                                                  << "A_CHIP_NAME_OF_20_CH";
}

void TestMonitorModule::save_refusals_keep_the_old_file()
{
    QFETCH(QString, missing);
    QFETCH(QString, chip);

    QMap<QString, QString> replace;
    if (!missing.isEmpty()) {
        replace.insert(missing, QString());
    }
    auto p = page(full_layout(replace), true, chip);
    // Gives the chosen path some content, so that the byte comparison below shows whether a
    // refused save has touched the file.
    const QByteArray old = "an earlier file";
    m_answer = write(old, QStringLiteral(".bin"));
    m_log->take();

    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
    const QString text = QStringLiteral("save monitor configuration bin file %1 error!").arg(m_answer);
    QCOMPARE(m_log->take(), QStringList{QStringLiteral("2|1|") + text});
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(1).kind, CQvDialogSeam::EKind::Critical);
    QCOMPARE(m_boxes.at(1).title, QStringLiteral("Save monitor configuration"));
    QCOMPARE(m_boxes.at(1).text, text);
    QCOMPARE(file_bytes(m_answer), old);

    // A new file is not created either.
    m_answer = m_dir.filePath(QStringLiteral("never.bin"));
    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
    QVERIFY(!QFile::exists(m_answer));
}

void TestMonitorModule::table_size_beyond_any_table_fails_the_save()
{
    auto p = page(full_layout({{QStringLiteral("temp_table_num"),
                                QStringLiteral(R"(<I control_type="Combo" name="n" object_name="temp_table_num" )"
                                               R"(default="4000000000" start="4000000000:4000000000"/>)")}}));
    const SQvMonitorParam record = p->pack_config();
    QCOMPARE(record.temp_table_num, 4000000000u);
    // The record keeps the size as chosen, but the table is built with no more than 256 rows, so a
    // size of four billion does not fill the memory. Count and list then disagree, and the save is
    // expected to fail.
    QCOMPARE(record.temp_table.size(), 256);
    QCOMPARE(record.temp_table.at(0).ipeak, quint16(101));
    // Rows beyond the eight groups have no controls and are packed as zeros.
    QCOMPARE(record.temp_table.at(255).ipeak, quint16(0));

    m_answer = m_dir.filePath(QStringLiteral("huge.bin"));
    m_log->take();
    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
    QCOMPARE(m_log->take(),
             QStringList{QStringLiteral("2|1|save monitor configuration bin file %1 error!").arg(m_answer)});
    QVERIFY(!QFile::exists(m_answer));
}

void TestMonitorModule::values_a_file_cannot_hold_fail_the_save_data()
{
    QTest::addColumn<QString>("object_name");
    QTest::addColumn<QString>("item");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QString>("reason");

    // The number fills %1 and the name then %2. The name has to match the object name and not the
    // label shown on the page.
    const QString value_line = QStringLiteral("The value %1 of \"%2\" does not fit in the monitor configuration bin file.");
    // The file keeps 16 bits of a table entry: 70000 would read back as 4464.
    QTest::newRow("table entry beyond 16 bits")
        << "temp_ipeak_1" << spin_item(QStringLiteral("temp_ipeak_1"), QStringLiteral("Ipeak"), 0, 100000, 1, 1)
        << 70000.0 << value_line.arg(70000).arg(QStringLiteral("temp_ipeak_1"));
    // Without a two's complement width a negative value has no raw number.
    QTest::newRow("negative without a width")
        << "temp_ipeak_1" << spin_item(QStringLiteral("temp_ipeak_1"), QStringLiteral("Ipeak"), -10, 10, 1, 1) << -5.0
        << value_line.arg(-5).arg(QStringLiteral("temp_ipeak_1"));
    // 3 * 4294967296 + 3 = 12884901891. Packing alone would keep the low 32 bits and store 3, so
    // the message has to name the full value.
    QTest::newRow("scalar beyond 32 bits")
        << "monitor_count"
        << spin_item(QStringLiteral("monitor_count"), QStringLiteral("Count"), 0, 10, 1, 1,
                     QStringLiteral(R"(formula="val*4294967296+val")"))
        << 3.0 << value_line.arg(12884901891LL).arg(QStringLiteral("monitor_count"));
    // A two's complement width of 8 bits holds -128 to 127: -200 would be
    // stored as 56, 200 would load as -56.
    for (const int shown : {-200, 200}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 beyond a width of 8 bits").arg(shown)))
            << "temp_mini_1"
            << spin_item(QStringLiteral("temp_mini_1"), QStringLiteral("Min"), -300, 300, 1, 1,
                         QStringLiteral(R"(bits_width="8")"))
            << double(shown) << value_line.arg(shown).arg(QStringLiteral("temp_mini_1"));
    }
    // A flag is one bit of the file: the writer refuses 2 (its reason is
    // the writer's own and is not shown).
    QTest::newRow("flag that is no bit")
        << "monitor_mode"
        << QStringLiteral(R"(<I control_type="Combo" name="Mode" object_name="monitor_mode" default="0" )"
                          R"(start="0:Off,1:On,2:Auto"/>)")
        << 2.0 << QString();
}

// A save whose file would not hold what the page shows fails and keeps the
// file that was there.
void TestMonitorModule::values_a_file_cannot_hold_fail_the_save()
{
    QFETCH(QString, object_name);
    QFETCH(QString, item);
    QFETCH(double, shown);
    QFETCH(QString, reason);

    auto p = page(full_layout({{object_name, item}}));
    // A spin box gets the value as the user would enter it, so formula and width still apply on
    // the way to the file. A combo box has no such value and is set by its raw number.
    if (auto *box = spin(*p, object_name)) {
        box->setValue(shown);
    } else {
        QVERIFY(p->set_control_value(object_name, shown));
    }
    const QByteArray old = "an earlier file";
    m_answer = write(old, QStringLiteral(".bin"));
    m_log->take();
    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();

    const QString text = QStringLiteral("save monitor configuration bin file %1 error!").arg(m_answer);
    QStringList expected{QStringLiteral("2|1|") + text};
    // When the page finds the value itself, its reason is logged ahead of the general error. A
    // refusal by the writer leaves the general line alone.
    if (!reason.isEmpty()) {
        expected.prepend(QStringLiteral("2|1|") + reason);
    }
    QCOMPARE(m_log->take(), expected);
    QCOMPARE(m_boxes.last().kind, CQvDialogSeam::EKind::Critical);
    QCOMPARE(m_boxes.last().text, text);
    QCOMPARE(file_bytes(m_answer), old);
}

void TestMonitorModule::cancelled_dialogs()
{
    auto p = page();
    m_log->take();
    // m_answer is still empty from init(), so both dialogs count as cancelled.
    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
    QCOMPARE(m_log->take(), (QStringList{QStringLiteral("0|1|Cancel load monitor configuration"),
                                         QStringLiteral("0|1|Cancel save monitor configuration")}));
    // Only the two file dialogs: cancelling is logged but opens no message box.
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes.at(0).kind, CQvDialogSeam::EKind::OpenFile);
    QCOMPARE(m_boxes.at(1).kind, CQvDialogSeam::EKind::SaveFile);
    for (const SBox &box : qAsConst(m_boxes)) {
        QCOMPARE(box.filter, QStringLiteral("Bin file (*.bin)"));
        QVERIFY(box.dir.isEmpty());
    }
}

void TestMonitorModule::without_services_object_nothing_is_reported()
{
    auto p = page(full_layout(), false);
    m_log->take();

    // Load of a good file, then of a bad one, save, cancelled dialogs: only
    // the file dialogs are asked. Without the services object the page
    // reads no bit widths: the file's table values are ones it shows as
    // they stand.
    SQvMonitorParam record = file_record(k_chip, 4, 2);
    for (QList<SQvMonitorTableEntry> *table : {&record.temp_table, &record.vol_table}) {
        for (SQvMonitorTableEntry &entry : *table) {
            // Without bit widths the 65535 that file_record puts into min would be read as that
            // number, far above the control's maximum of 100, and the load would fail.
            entry.mini = 1;
            entry.max = 2;
            entry.volume = 0;
        }
    }
    m_answer = data_file(record);
    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    QCOMPARE(value(*p, QStringLiteral("monitor_time")), 4321.0);
    m_answer = m_dir.filePath(QStringLiteral("none.bin"));
    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    m_answer = m_dir.filePath(QStringLiteral("silent.bin"));
    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();
    // With no message and no log line to go by, the file on disk is the only sign that the save
    // worked.
    QVERIFY(QFile::exists(m_answer));
    m_answer.clear();
    p->findChild<QPushButton *>(QStringLiteral("load_btn"))->click();
    p->findChild<QPushButton *>(QStringLiteral("save_btn"))->click();

    // Load, failed load, save, cancelled load and cancelled save: one file dialog each and not a
    // single message box.
    QCOMPARE(m_boxes.size(), 5);
    for (const SBox &box : m_boxes) {
        QVERIFY(box.kind == CQvDialogSeam::EKind::OpenFile || box.kind == CQvDialogSeam::EKind::SaveFile);
    }
    QVERIFY(m_log->take().isEmpty());

    // Without the services object the two's complement steps are skipped:
    // -2 stays -2 in the spin box's raw value.
    spin(*p, QStringLiteral("temp_mini_1"))->setValue(-2);
    // The same control gives 65534 on a page that has the services object, as the bits_width test
    // shows.
    QCOMPARE(value(*p, QStringLiteral("temp_mini_1")), -2.0);
}

// Provides main() with an application object, which the widgets need. The .moc file is included at
// the end because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMonitorModule)
#include "test_monitor_module.moc"
