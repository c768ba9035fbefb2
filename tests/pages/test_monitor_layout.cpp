// Building the monitor page from its layout file: the digest rule, which
// sections and items are used, the controls and lookup tables the building
// fills, and the delivered layout file.

#include <QtTest>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "core/global_consts.h"
#include "pages/monitor_module.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/dsp_double_spin_box.h"
#include "support/test_paths.h"

namespace {

// Each page here gets the same chip name, so differences between pages come from the layout, the
// digest or the last string.
const QString k_chip = QStringLiteral("QV1234");

// Makes an item without a control_type, which a table section such as Header or TempData turns
// into a spin box with the range 0 to 100, value 1 and step 1. The object name comes first in the
// parameters but fills the second placeholder.
QString spin(const QString &object_name, const QString &name, const QString &extra = QString())
{
    return QStringLiteral(R"(<Item name="%1" object_name="%2" start="0" end="100" default="1" step="1" %3/>)")
        .arg(name, object_name, extra);
}

// Wraps sections in the Root and Monitor elements that the page looks for. The caller fills its
// own placeholders before the text gets here.
QString monitor(const QString &inner)
{
    return QStringLiteral("<Root><Monitor>%1</Monitor></Root>").arg(inner);
}

// Keeps the order of the labels, so a comparison also checks the order in which the page filed
// them.
QStringList texts(const QList<QLabel *> &labels)
{
    QStringList list;
    for (const QLabel *label : labels) {
        list << label->text();
    }
    return list;
}

// The widgets of a layout in order (stretches as null).
QList<QWidget *> layout_widgets(QLayout *layout)
{
    // A stretch has no widget and adds a null, so each index in the list is the item's position in
    // the layout.
    QList<QWidget *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        widgets << layout->itemAt(i)->widget();
    }
    return widgets;
}

}  // namespace

// A test writes a layout text to its own file with write(), constructs a page from it, mostly
// through build(), and then inspects the finished page. Results are read in two ways: through the
// page's lookup tables, such as controls(), attributes() and temp_groups(), and through findChild
// by object name, which shows whether the widget really exists on the page. The page does its
// building in the constructor, so a test can check it at once without showing it.
class TestMonitorLayout : public QObject
{
    Q_OBJECT

private:
    // Holds the layout files of the whole run and removes them when the test object is destroyed.
    QTemporaryDir m_dir;
    // Numbers the files, so no page can pick up the layout that an earlier test or row wrote.
    int m_files = 0;

    // Returns the path of the new file, or an empty string when it can't be written in full; a
    // test that expects a built page then fails at its first checks. The QFile is closed when the
    // function returns, so the bytes are on disk before a page opens the path.
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("layout_%1.XML").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return QString();
        }
        return path;
    }

    // Builds a page from layout text, by default without a digest. The text is stored as UTF-8,
    // and the two objects that the page takes as pointers are left null because building doesn't
    // need them.
    std::unique_ptr<CQvMonitorModule> build(const QString &text, const QString &digest = QString())
    {
        return std::make_unique<CQvMonitorModule>(write(text.toUtf8()), digest, nullptr, nullptr, k_chip,
                                                  QStringLiteral("v1.0"));
    }

private slots:
    void digest_data();
    void digest();
    void sections_and_items_are_found_by_tag();
    void two_side_bars_accumulate_check_boxes_first();
    void last_table_section_wins();
    void side_bar_item_needs_its_four_attributes();
    void table_items_without_a_control();
    void group_numbers_and_the_last_group_labels();
    void same_group_number_twice();
    void combo_entries_data();
    void combo_entries();
    void layout_without_monitor_builds_an_empty_frame();
    void delivered_layout_builds_a_full_page();
};

void TestMonitorLayout::digest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("built");

    // The four digest rows share these bytes, so only the digest string can change their result.
    const QByteArray good = monitor(QStringLiteral("<Header><G name=\"H\">%1</G></Header>")
                                        .arg(spin(QStringLiteral("monitor_time"), QStringLiteral("Time"))))
                                .toUtf8();
    // The digest is the MD5 of the file's bytes as hex text; toHex() gives lower-case letters.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(good, QCryptographicHash::Md5).toHex());
    QTest::newRow("no digest") << good << QString() << true;
    QTest::newRow("lower-case digest") << good << md5 << true;
    // The digest is compared as text with its case, so the right digest in capitals is still
    // refused.
    QTest::newRow("upper-case digest") << good << md5.toUpper() << false;
    // Swaps the first digit for one that surely differs: an "a" becomes "b", and anything else
    // becomes "a".
    QTest::newRow("other digest") << good << QString(md5).replace(0, 1, md5.at(0) == 'a' ? "b" : "a") << false;
    // The elements are never closed, so the parser fails even though no digest is asked for.
    QTest::newRow("not xml") << QByteArray("<Root><Monitor>") << QString() << false;
    // write() succeeds here, since 0 bytes written equals the size of 0. The page is thus given a
    // real but empty file, not a missing one.
    QTest::newRow("empty file") << QByteArray() << QString() << false;
}

void TestMonitorLayout::digest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, digest);
    QFETCH(bool, built);

    // Constructed directly because the rows hold raw bytes, while build() takes text.
    CQvMonitorModule page(write(bytes), digest, nullptr, nullptr, k_chip, QString());
    // One flag decides all the checks below: a refused file leaves no buttons, no controls and no
    // layout, never a half-built page.
    QCOMPARE(page.is_built(), built);
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("load_btn")) != nullptr, built);
    QCOMPARE(page.findChild<QPushButton *>(QStringLiteral("save_btn")) != nullptr, built);
    QCOMPARE(page.controls().value(QStringLiteral("Header")).contains(QStringLiteral("monitor_time")), built);
    QCOMPARE(page.layout() != nullptr, built);

    double value = 0;
    // The lookup reports an unknown name through its return value, so it is false for a page that
    // was not built.
    QCOMPARE(page.get_control_value(QStringLiteral("monitor_time"), value), built);
}

void TestMonitorLayout::sections_and_items_are_found_by_tag()
{
    // The first Monitor element counts; other tags under the root and under
    // Monitor are ignored; group and item tags are free.
    auto page = build(QStringLiteral("<Root><Other><Header><G name=\"X\">%1</G></Header></Other>"
                                     "<Monitor><Header><Anything name=\"H\">%2</Anything></Header>"
                                     "<Footer><G name=\"F\">%3</G></Footer></Monitor>"
                                     "<Monitor><Header><G name=\"H2\">%4</G></Header></Monitor></Root>")
                          .arg(spin(QStringLiteral("other_1"), QStringLiteral("o1")),
                               spin(QStringLiteral("monitor_time"), QStringLiteral("Time")),
                               spin(QStringLiteral("footer_1"), QStringLiteral("f1")),
                               spin(QStringLiteral("second_1"), QStringLiteral("s1"))));
    QVERIFY(page->is_built());
    // Of the four spin boxes in the text just one is used. Those under Other, Footer and the
    // second Monitor must leave no trace in either table.
    QCOMPARE(page->controls().keys(), QStringList{QStringLiteral("Header")});
    QCOMPARE(page->controls().value(QStringLiteral("Header")).keys(), QStringList{QStringLiteral("monitor_time")});
    QCOMPARE(page->attributes().keys(), QStringList{QStringLiteral("monitor_time")});

    auto *box = qobject_cast<CQvDspDoubleSpinBox *>(page->findChild<QWidget *>(QStringLiteral("monitor_time")));
    // The cast gives null if the widget is missing or of another type, so this has to come before
    // the box is used.
    QVERIFY(box);
    // The four numbers are those that spin() writes: start, end, default and step.
    QCOMPARE(box->minimum(), 0.0);
    QCOMPARE(box->maximum(), 100.0);
    QCOMPARE(box->value(), 1.0);
    QCOMPARE(box->singleStep(), 1.0);
}

// Side bar sections add up, unlike table sections, where a later one replaces the earlier. The
// items are mixed on purpose: a combo box comes before the first check box, so the expected layout
// can't be reached by simply following the file.
void TestMonitorLayout::two_side_bars_accumulate_check_boxes_first()
{
    auto page = build(monitor(QStringLiteral(
        "<SideBar><G><I control_type=\"Combo\" name=\"Mode\" object_name=\"monitor_mode\" default=\"1\" "
        "start=\"0:A,1:B\"/>"
        "<I control_type=\"Check\" name=\"Monitor\" object_name=\"monitor_flag\" default=\"1\"/></G></SideBar>"
        "<Header/>"
        "<SideBar><G><I control_type=\"Check\" name=\"Temp\" object_name=\"temp_flag\" default=\"0\"/></G>"
        "<G><I control_type=\"Combo\" name=\"Temp Num\" object_name=\"temp_table_num\" default=\"2\" "
        "start=\"1:1,2:2\"/>"
        "<I control_type=\"Spin\" name=\"Other\" object_name=\"other\" default=\"2\" extra=\"x\"/></G></SideBar>")));
    QVERIFY(page->is_built());

    QCOMPARE(page->check_boxes().size(), 2);
    // Each list keeps file order within its own type and runs on across both sections, so
    // monitor_flag from the first section comes before temp_flag from the second.
    QCOMPARE(page->check_boxes().at(0)->objectName(), QStringLiteral("monitor_flag"));
    QCOMPARE(page->check_boxes().at(1)->objectName(), QStringLiteral("temp_flag"));
    QCOMPARE(page->check_boxes().at(0)->text(), QStringLiteral("Monitor"));
    QCOMPARE(page->check_boxes().at(0)->name(), QStringLiteral("Monitor"));
    QCOMPARE(page->check_boxes().at(0)->value(), 1u);
    QVERIFY(page->check_boxes().at(0)->isChecked());
    QVERIFY(!page->check_boxes().at(1)->isChecked());
    QCOMPARE(page->combo_boxes().size(), 2);
    QCOMPARE(page->combo_boxes().at(0)->objectName(), QStringLiteral("monitor_mode"));
    QCOMPARE(page->combo_boxes().at(1)->objectName(), QStringLiteral("temp_table_num"));
    // The default of 1 selects the entry whose value is 1, here "1:B".
    QCOMPARE(page->combo_boxes().at(0)->value(), 1u);
    // Two check boxes and two combo boxes out of five items; the item of type Spin adds no control
    // in a side bar.
    QCOMPARE(page->controls().value(QStringLiteral("SideBar")).size(), 4);
    // An unknown control type makes no control but keeps its attributes.
    QVERIFY(!page->controls().value(QStringLiteral("SideBar")).contains(QStringLiteral("other")));
    QCOMPARE(page->attributes().value(QStringLiteral("other")).value(QStringLiteral("extra")), QStringLiteral("x"));

    // Load, Save, stretch, the check boxes, then each combo box under a
    // label with its name.
    auto *load = page->findChild<QPushButton *>(QStringLiteral("load_btn"));
    QVERIFY(load);
    QCOMPARE(load->text(), QStringLiteral("Load"));
    // Laying the buttons out puts them into the side bar, the page's first
    // item.
    auto *side_bar = qobject_cast<QGroupBox *>(load->parentWidget());
    QVERIFY(side_bar);
    QCOMPARE(page->layout()->itemAt(0)->widget(), side_bar);
    // Equal minimum and maximum widths pin the side bar at 150 pixels, however wide the page gets.
    QCOMPARE(side_bar->minimumWidth(), 150);
    QCOMPARE(side_bar->maximumWidth(), 150);
    const QList<QWidget *> widgets = layout_widgets(side_bar->layout());
    // Nine items: two buttons, one stretch, two check boxes, and a label and a combo box for each
    // of the two combo items.
    QCOMPARE(widgets.size(), 9);
    QCOMPARE(widgets.at(0), load);
    QCOMPARE(widgets.at(1)->objectName(), QStringLiteral("save_btn"));
    QCOMPARE(widgets.at(2), nullptr);
    QCOMPARE(widgets.at(3)->objectName(), QStringLiteral("monitor_flag"));
    QCOMPARE(widgets.at(4)->objectName(), QStringLiteral("temp_flag"));
    QCOMPARE(qobject_cast<QLabel *>(widgets.at(5))->text(), QStringLiteral("Mode"));
    QCOMPARE(widgets.at(6)->objectName(), QStringLiteral("monitor_mode"));
    QCOMPARE(qobject_cast<QLabel *>(widgets.at(7))->text(), QStringLiteral("Temp Num"));
    QCOMPARE(widgets.at(8)->objectName(), QStringLiteral("temp_table_num"));
}

// A second TempData section replaces the first one whole. The groups carry the same name, but
// their items differ, so a merge of the two would show up as a second control.
void TestMonitorLayout::last_table_section_wins()
{
    auto page = build(monitor(QStringLiteral("<TempData><G name=\"Temp_1\">%1</G></TempData>"
                                             "<TempData><G name=\"Temp_1\">%2</G></TempData>")
                                  .arg(spin(QStringLiteral("temp_mini_1"), QStringLiteral("first")),
                                       spin(QStringLiteral("temp_max_1"), QStringLiteral("second")))));
    const auto temp = page->controls().value(QStringLiteral("TempData"));
    QCOMPARE(temp.keys(), QStringList{QStringLiteral("temp_max_1")});
    // The first section's spin box must not exist on the page at all; being absent from the table
    // is not enough.
    QVERIFY(!page->findChild<QWidget *>(QStringLiteral("temp_mini_1")));
    QCOMPARE(page->temp_groups().size(), 1);
    QCOMPARE(page->temp_groups().value(1)->title(), QStringLiteral("Temp_1"));
}

// The needed attributes are control_type, name, object_name and default. Each of the first four
// items lacks a different one and is dropped together with its attributes, whereas the last two
// have all four and fail, or pass, for other reasons.
void TestMonitorLayout::side_bar_item_needs_its_four_attributes()
{
    auto page = build(monitor(
        QStringLiteral("<SideBar><G>"
                       "<I control_type=\"Check\" name=\"No default\" object_name=\"temp_flag\"/>"
                       "<I name=\"No type\" object_name=\"vol_flag\" default=\"1\"/>"
                       "<I control_type=\"Check\" object_name=\"ipeak_flag\" default=\"1\"/>"
                       "<I control_type=\"Check\" name=\"No object\" default=\"1\"/>"
                       "<I control_type=\"Combo\" name=\"No start\" object_name=\"monitor_mode\" default=\"1\"/>"
                       "<I control_type=\"Check\" name=\"Text\" object_name=\"vmax_flag\" default=\"text\"/>"
                       "</G></SideBar>")));
    QVERIFY(page->is_built());
    // The item without an object name can't be looked up here. It is covered by the count below,
    // which allows one check box in all.
    for (const char *name : {"temp_flag", "vol_flag", "ipeak_flag"}) {
        QVERIFY2(!page->findChild<QCheckBox *>(QLatin1String(name)), name);
        QVERIFY2(!page->attributes().contains(QLatin1String(name)), name);
    }
    // A combo box without entries: attributes kept, no control.
    QVERIFY(page->attributes().contains(QStringLiteral("monitor_mode")));
    // Without a start attribute there are no entries to choose from, so the page leaves the combo
    // box out instead of showing an empty one.
    QVERIFY(page->combo_boxes().isEmpty());
    // A default that is no number counts as 0.
    QCOMPARE(page->check_boxes().size(), 1);
    QCOMPARE(page->check_boxes().first()->objectName(), QStringLiteral("vmax_flag"));
    // The text "text" can't be read as a number, yet the check box is still made, with the value
    // 0.
    QCOMPARE(page->check_boxes().first()->value(), 0u);
}

// In a table section an item can fail to get a control and still leave its label and its
// attributes behind. Only an item without a name or an object name is dropped entirely, which is
// stricter in effect than the loss of a step or of the entries.
void TestMonitorLayout::table_items_without_a_control()
{
    auto page = build(monitor(QStringLiteral(
        "<Header><G name=\"H\">"
        "<I control_type=\"Check\" name=\"Checked\" object_name=\"monitor_count\" default=\"1\"/>"
        "<I name=\"No step\" object_name=\"temp_alpha\" start=\"0\" end=\"10\" default=\"1\"/>"
        "<I control_type=\"Combo\" name=\"No entries\" object_name=\"vol_alpha\" default=\"1\"/>"
        "<I name=\"No object name\" start=\"0\" end=\"10\" default=\"1\" step=\"1\"/>"
        "<I object_name=\"no_name\" start=\"0\" end=\"10\" default=\"1\" step=\"1\"/>"
        "<I name=\"Odd\" object_name=\"monitor_time\" start=\"low\" end=\"nan\" default=\"7\" step=\"0.25\"/>"
        "</G></Header>")));
    QVERIFY(page->is_built());
    // Only the last of the six items has what a spin box needs: a name, an object name, a start,
    // an end, a default and a step.
    QCOMPARE(page->controls().value(QStringLiteral("Header")).keys(), QStringList{QStringLiteral("monitor_time")});
    // A check box has no place in a table, a spin box needs its step and a combo box needs its
    // entries; these three keep their attributes but get no widget.
    for (const char *name : {"monitor_count", "temp_alpha", "vol_alpha"}) {
        QVERIFY2(page->attributes().contains(QLatin1String(name)), name);
        QVERIFY2(!page->findChild<QWidget *>(QLatin1String(name)), name);
    }
    // An item without a name is dropped before its attributes are stored, even though its range is
    // complete.
    QVERIFY(!page->attributes().contains(QStringLiteral("no_name")));

    QStringList labels;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        labels << label->text();
    }
    // The label is made even where the control is not, so the name still shows in the table.
    for (const char *text : {"Checked", "No step", "No entries", "Odd"}) {
        QVERIFY2(labels.contains(QLatin1String(text)), text);
    }
    QVERIFY(!labels.contains(QStringLiteral("No object name")));

    // Numbers that are no numbers count as 0: the range is 0 .. 0.
    auto *box = page->findChild<QDoubleSpinBox *>(QStringLiteral("monitor_time"));
    QVERIFY(box);
    QCOMPARE(box->minimum(), 0.0);
    QCOMPARE(box->maximum(), 0.0);
    QCOMPARE(box->decimals(), 2);
}

// The number of a group is taken from its name and decides where its box is filed and whether its
// labels count as those of the last group. The eight items cover a number out of order, a missing
// name, a name without a number and a name that is only a number.
void TestMonitorLayout::group_numbers_and_the_last_group_labels()
{
    auto page = build(monitor(QStringLiteral("<Header><G name=\"Temp_8\">%1</G></Header>"
                                             "<TempData><G name=\"Temp_7\">%2</G><G "
                                             "name=\"Temp_8\">%3%4</G><G>%5</G><G name=\"Temp_x\">%6</G></TempData>"
                                             "<VolData><G name=\"8\">%7</G><G name=\"Vol_9\">%8</G></VolData>")
                                  .arg(spin(QStringLiteral("monitor_time"), QStringLiteral("Header 8")),
                                       spin(QStringLiteral("temp_mini_7"), QStringLiteral("Min 7")),
                                       spin(QStringLiteral("temp_mini_8"), QStringLiteral("Min 8")),
                                       spin(QStringLiteral("temp_max_8"), QStringLiteral("Max 8")),
                                       spin(QStringLiteral("temp_ipeak_8"), QStringLiteral("Nameless 8")),
                                       spin(QStringLiteral("temp_volume_0"), QStringLiteral("Zero")),
                                       spin(QStringLiteral("vol_mini_8"), QStringLiteral("Vol 8")),
                                       spin(QStringLiteral("vol_mini_9"), QStringLiteral("Vol 9")))));
    // A nameless group counts under the group before it; a name without a
    // number is group 0; a name without "_" is read whole.
    QCOMPARE(texts(page->temp_last_labels()),
             (QStringList{QStringLiteral("Min 8"), QStringLiteral("Max 8"), QStringLiteral("Nameless 8")}));
    // Temp_7 and Temp_8 give 7 and 8, and Temp_x gives 0. The nameless group adds no key of its
    // own.
    QCOMPARE(page->temp_groups().keys(), (QList<qint32>{0, 7, 8}));
    QCOMPARE(page->temp_groups().value(0)->title(), QStringLiteral("Temp_x"));
    // Group 8 supplies the last labels, not the group with the highest number or the one that
    // comes last: Vol_9 follows it and its label is left out.
    QCOMPARE(texts(page->vol_last_labels()), QStringList{QStringLiteral("Vol 8")});
    // Group 9 is still built and filed like the others, though its labels are not collected.
    QCOMPARE(page->vol_groups().keys(), (QList<qint32>{8, 9}));
    // Header groups are filed nowhere.
    for (QGroupBox *box : page->temp_groups()) {
        QVERIFY(!box->findChild<QWidget *>(QStringLiteral("monitor_time")));
    }
}

// The number is read after the underscore whatever stands before it, so Temp_2 and Part_2 both
// claim group 2. The table keeps the later box, while the earlier one stays on the page, reachable
// only as a child widget.
void TestMonitorLayout::same_group_number_twice()
{
    auto page = build(monitor(QStringLiteral("<TempData><G name=\"Temp_2\">%1</G><G name=\"Part_2\">%2</G></TempData>")
                                  .arg(spin(QStringLiteral("temp_mini_2"), QStringLiteral("a")),
                                       spin(QStringLiteral("temp_max_2"), QStringLiteral("b")))));
    // One key for two boxes: the second entry overwrote the first.
    QCOMPARE(page->temp_groups().size(), 1);
    QCOMPARE(page->temp_groups().value(2)->title(), QStringLiteral("Part_2"));
    const QList<QGroupBox *> boxes = page->findChildren<QGroupBox *>();
    int shown = 0;
    for (QGroupBox *box : boxes) {
        if (box->title() == QLatin1String("Temp_2") || box->title() == QLatin1String("Part_2")) {
            // isHidden() is used because the page is never shown: isVisible() would be false for
            // both boxes, while isHidden() is true only if a child box was hidden explicitly.
            QVERIFY(!box->isHidden());
            ++shown;
        }
    }
    // Without this count the loop would also pass if one of the boxes were missing.
    QCOMPARE(shown, 2);
}

// The start text is split at commas into entries and each entry at colons into value and text. The
// two lists give the expected values and texts in the same order, so they must be equally long.
void TestMonitorLayout::combo_entries_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QList<quint32>>("values");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("value and text") << "0:Off,1:On" << QList<quint32>{0, 1} << QStringList{"Off", "On"};
    QTest::newRow("numbers") << "1:1,2:2,3:3" << QList<quint32>{1, 2, 3} << QStringList{"1", "2", "3"};
    // The part splits into "4", "four" and "4", and only the first two pieces are used.
    QTest::newRow("second colon ends the text") << "4:four:4" << QList<quint32>{4} << QStringList{"four"};
    // "5" serves as both value and text. "x" does too, but as a number it counts as 0, so the
    // entry is 0 with the text "x".
    QTest::newRow("no colon: the part is value and text") << "5,x" << QList<quint32>{5, 0} << QStringList{"5", "x"};
    // The empty part between the commas becomes an entry with value 0 and no text, so "2:b" stays
    // at index 2.
    QTest::newRow("empty parts stay") << "1:a,,2:b" << QList<quint32>{1, 0, 2} << QStringList{"a", "", "b"};
    QTest::newRow("value that is no number") << "v:text" << QList<quint32>{0} << QStringList{"text"};
}

void TestMonitorLayout::combo_entries()
{
    QFETCH(QString, start);
    QFETCH(QList<quint32>, values);
    QFETCH(QStringList, names);

    // The last value is set as the default, so the selection has to be found by value and not by
    // index. For "5,x" the default is 0, which selects "x" at index 1; taken as an index it would
    // select the entry with the value 5.
    auto page = build(monitor(
        QStringLiteral("<Header><G name=\"H\"><I control_type=\"Combo\" name=\"Mode\" object_name=\"monitor_mode\" "
                       "default=\"%1\" start=\"%2\"/></G></Header>")
            .arg(values.last())
            .arg(start)));
    auto *combo = qobject_cast<CQvComboBox *>(page->findChild<QWidget *>(QStringLiteral("monitor_mode")));
    QVERIFY(combo);
    QCOMPARE(combo->name(), QStringLiteral("Mode"));
    QCOMPARE(combo->count(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(combo->itemText(i), names.at(i));
        // The number is kept as the item's data, apart from the text that the user sees.
        QCOMPARE(combo->itemData(i).toUInt(), values.at(i));
    }
    // The values within each row are distinct, so this value belongs to exactly one entry.
    QCOMPARE(combo->value(), values.last());
}

// The Header sits directly under Root, where the page doesn't look for sections. A layout without
// a Monitor element still counts as built: the buttons and the three section titles are there, but
// no controls.
void TestMonitorLayout::layout_without_monitor_builds_an_empty_frame()
{
    auto page = build(QStringLiteral("<Root><Header><G name=\"H\">%1</G></Header></Root>")
                          .arg(spin(QStringLiteral("monitor_time"), QStringLiteral("Time"))));
    QVERIFY(page->is_built());
    QVERIFY(page->controls().isEmpty());
    QVERIFY(page->attributes().isEmpty());
    QVERIFY(page->findChild<QPushButton *>(QStringLiteral("load_btn")));
    // The titles are the only labels on this page, since no item adds one; that lets the whole
    // list be compared.
    QStringList titles;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        titles << label->text();
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("Header"), QStringLiteral("TempData"), QStringLiteral("VolData")}));
    QCOMPARE(page->findChildren<QLabel *>().first()->height(), 20);
    // Nothing to pack or show.
    bool complete = true;
    // The flag starts as true, so the false checked next can only have been set by pack_config().
    page->pack_config(&complete);
    QVERIFY(!complete);
    // With no controls to fill, unpacking reports failure instead of passing over the missing
    // ones.
    QVERIFY(!page->unpack_config(SQvMonitorParam()));
}

// Checks that the delivered layout and the names the code relies on still fit together. A control
// that is renamed, moved to another group or removed in the layout file fails here.
void TestMonitorLayout::delivered_layout_builds_a_full_page()
{
    // The path as the program names it, read from the program folder.
    const QString start = QDir::currentPath();
    // The layout path is resolved against the current folder, so the folder has to change before
    // the page is constructed.
    QVERIFY(QDir::setCurrent(qv_source_dir() + QStringLiteral("/resources/program")));
    CQvMonitorModule page(g_monitor_layout_path, QString(), nullptr, nullptr, k_chip, QStringLiteral("v0.1"));
    // The page has read its file by now. Going back before the other checks keeps a later failure
    // from leaving the process in the wrong folder, since QVERIFY returns from the function at
    // once.
    QVERIFY(QDir::setCurrent(start));
    QVERIFY(page.is_built());

    QStringList side;
    // Check boxes and combo boxes go into one list, in that order, so a single comparison covers
    // the names, the kinds and the order within each kind.
    for (const CQvCheckBox *box : page.check_boxes()) {
        side << box->objectName();
    }
    for (const CQvComboBox *box : page.combo_boxes()) {
        side << box->objectName();
    }
    QCOMPARE(side, (QStringList{"monitor_flag", "temp_flag", "vol_flag", "ipeak_flag", "volume_flag", "vmax_flag",
                                "monitor_mode", "temp_table_num", "vol_table_num"}));
    // Compared in sorted order, which is how the table returns its keys and not necessarily how
    // the items stand in the file.
    QCOMPARE(page.controls().value(QStringLiteral("Header")).keys(),
             (QStringList{"monitor_count", "monitor_time", "temp_alpha", "vol_alpha"}));
    // Both tables have the same shape, so one loop checks them, with the prefix choosing the
    // section, the groups and the labels.
    for (const QString &table : {QStringLiteral("temp"), QStringLiteral("vol")}) {
        const QString section = table == QLatin1String("temp") ? QStringLiteral("TempData") : QStringLiteral("VolData");
        const auto &groups = table == QLatin1String("temp") ? page.temp_groups() : page.vol_groups();
        QCOMPARE(groups.keys(), (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8}));
        // Eight groups of five columns make 40 controls, so any extra item in the section fails
        // here even if the names below are all present.
        QCOMPARE(page.controls().value(section).size(), 40);
        for (int n = 1; n <= 8; ++n) {
            for (const char *column : {"mini", "max", "ipeak", "volume", "vmax_pct"}) {
                // Builds names such as temp_mini_1 and vol_vmax_pct_8 from table, column and group
                // number.
                const QString name = QStringLiteral("%1_%2_%3").arg(table, QLatin1String(column)).arg(n);
                QVERIFY2(qobject_cast<QDoubleSpinBox *>(page.controls().value(section).value(name)), qPrintable(name));
                // The control must also sit inside the box of its own number: temp_max_3 placed in
                // group 4 would pass the lookup above but fail here.
                QVERIFY2(groups.value(n)->isAncestorOf(page.controls().value(section).value(name)), qPrintable(name));
            }
        }
        const auto &labels = table == QLatin1String("temp") ? page.temp_last_labels() : page.vol_last_labels();
        // One label for each column of group 8.
        QCOMPARE(labels.size(), 5);
        for (const QLabel *label : labels) {
            // The label texts end in the group number, so labels collected from another group
            // would show a different last digit.
            QVERIFY(label->text().endsWith(QLatin1Char('8')));
        }
    }
    // Every scalar is there, so the page packs a whole record.
    bool complete = false;
    const SQvMonitorParam config = page.pack_config(&complete);
    QVERIFY(complete);
    QCOMPARE(config.temp_table.size(), 8);
    QCOMPARE(config.vol_table.size(), 8);
    // Nothing was unpacked into the page before, so this 1 is the state in which the check box was
    // built.
    QCOMPARE(config.monitor_flag, 1u);
}

// The tests create widgets, so the main function made here has to set up a QApplication, which
// QTEST_MAIN does when the test is built with Qt Widgets.
QTEST_MAIN(TestMonitorLayout)
#include "test_monitor_layout.moc"
