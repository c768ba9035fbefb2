/*
 * Checks radio buttons in a group, a radio button on its own and the plain group box. A
 * CQvRadioGroupBox builds one button per entry, a pair of text and value, and keeps a current
 * value that clicks and set_value change; a CQvControlRecorder attached after construction
 * collects the reports. The helpers read the grid cells and checked states in the order of
 * buttons(), so expected lists follow the entry order. The group box test shows that settings are
 * stored first and take effect on a separate apply call.
 */
#include "widgets/group_box.h"
#include "widgets/radio_button.h"
#include "widgets/radio_group_box.h"

#include "control_recorder.h"

#include <QGridLayout>
#include <QtTest>

namespace {

using Entries = CQvRadioGroupBox::Entries;

// Here each value equals its position, so value 1 is the button B at index 1.
const Entries kAbc{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 1}, {QStringLiteral("C"), 2}};

// Builds entries A, B, C and so on with the values 0, 1, 2; count must stay within 26 for the
// texts to be letters.
Entries lettered(int count)
{
    Entries entries;
    for (int i = 0; i < count; ++i) {
        entries.append(qMakePair(QString(QLatin1Char(char('A' + i))), quint32(i)));
    }
    return entries;
}

QList<QPoint> cells(const CQvRadioGroupBox &group)
{
    auto *grid = qobject_cast<QGridLayout *>(group.layout());
    QList<QPoint> result;
    for (const auto &pair : group.buttons()) {
        int row = 0;
        int column = 0;
        int row_span = 0;
        int column_span = 0;
        // Qt returns row before column, while the result holds x = column and y = row.
        grid->getItemPosition(grid->indexOf(pair.first), &row, &column, &row_span, &column_span);
        result.append(QPoint(column, row));
    }
    return result;
}

QList<bool> checked_states(const CQvRadioGroupBox &group)
{
    QList<bool> states;
    for (const auto &pair : group.buttons()) {
        states.append(pair.first->isChecked());
    }
    return states;
}

}  // namespace

class TestRadioGroupBox : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void set_value();
    void click_reports_entry_value();
    void grid_data();
    void grid();
    void duplicate_values();
    void checkable_group_starts_unchecked();
    void set_entries();
    void signal_flag_and_emit_value();
    void empty_group();
    void stand_alone_button_data();
    void stand_alone_button();
    void group_box();
};

void TestRadioGroupBox::construction()
{
    // After the name come the checkable flag, the number of columns, the entries and the start
    // value. Start value 1 matches B, so B is checked.
    CQvRadioGroupBox group(nullptr, QStringLiteral("mode"), false, 1, kAbc, 1);
    QCOMPARE(group.buttons().size(), 3);
    QCOMPARE(checked_states(group), (QList<bool>{false, true, false}));
    QCOMPARE(group.value(), 1u);
    QCOMPARE(group.value_text(), QStringLiteral("1"));
    QCOMPARE(group.name(), QStringLiteral("mode"));
    QCOMPARE(group.buttons().at(2).first->text(), QStringLiteral("C"));
    QCOMPARE(group.buttons().at(2).first->toolTip(), QStringLiteral("C"));
    QCOMPARE(group.buttons().at(2).second, 2u);
    QCOMPARE(group.buttons().at(0).first->parentWidget(), &group);
    // Normal weight, where the CQvGroupBox in group_box() is bold.
    QCOMPARE(group.font().weight(), int(QFont::Normal));
}

void TestRadioGroupBox::set_value()
{
    CQvRadioGroupBox group(nullptr, QStringLiteral("mode"), false, 1, kAbc, 1);
    CQvControlRecorder recorder(&group);
    QVERIFY(group.set_value(2));
    QCOMPARE(checked_states(group), (QList<bool>{false, false, true}));
    // Setting the current value again succeeds but sends no second report; the recorder still
    // holds a single one further down.
    QVERIFY(group.set_value(2));
    // A value no entry has: no button stays checked, the value is recorded
    // and nothing reported.
    QVERIFY(!group.set_value(7));
    QCOMPARE(checked_states(group), (QList<bool>{false, false, false}));
    QCOMPARE(group.value(), 7u);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(2, "1")});
    // A click then reports its value, also the one checked before.
    group.buttons().at(2).first->click();
    QCOMPARE(checked_states(group), (QList<bool>{false, false, true}));
    QCOMPARE(recorder.seen.last(), seen(2, "1"));
    QVERIFY(group.set_value(0));
    QCOMPARE(checked_states(group), (QList<bool>{true, false, false}));
}

void TestRadioGroupBox::click_reports_entry_value()
{
    CQvRadioGroupBox group(nullptr, QStringLiteral("mode"), false, 1, kAbc, 1);
    CQvControlRecorder recorder(&group);
    group.buttons().at(0).first->click();
    // The report carries the entry's value, but its text is "1" for whichever button was checked:
    // A gives 0 and "1", C gives 2 and "1".
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(0, "1")});
    // A click on the checked button changes nothing.
    group.buttons().at(0).first->click();
    QCOMPARE(recorder.seen.size(), 1);
    group.buttons().at(2).first->click();
    QCOMPARE(recorder.seen.last(), seen(2, "1"));
    // Both reports come with the same address although two different buttons were clicked, so a
    // receiver has to tell them apart by value. Index 1 is the click on C, as the repeated click
    // on A added nothing.
    QCOMPARE(recorder.addresses.at(0), recorder.addresses.at(1));
}

void TestRadioGroupBox::grid_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QPoint>>("positions");  // (column, row)
    QTest::newRow("one column") << 4 << 1 << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    // The expected cells fit count / columns rounded down as the number of rows, filled from top
    // to bottom. Here 5 / 2 gives 2 rows, so the fifth entry opens a third column although two
    // were asked for.
    QTest::newRow("two columns") << 5 << 2 << QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}};
    // 3 / 5 rounds down to 0, yet one row is still used, and the three entries stand side by side.
    QTest::newRow("more columns than entries") << 3 << 5 << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}};
    // No columns at all: laid out as one column.
    QTest::newRow("zero columns") << 3 << 0 << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}};
}

void TestRadioGroupBox::grid()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(QList<QPoint>, positions);
    CQvRadioGroupBox group(nullptr, QStringLiteral("g"), false, columns, lettered(count), 0);
    QCOMPARE(cells(group), positions);
    QCOMPARE(checked_states(group).first(), true);
}

void TestRadioGroupBox::duplicate_values()
{
    // B and C share the value 5. Both are reported when it is set, and the later one, C, stays
    // checked.
    const Entries entries{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 5}, {QStringLiteral("C"), 5}};
    CQvRadioGroupBox group(nullptr, QStringLiteral("g"), false, 1, entries, 0);
    CQvControlRecorder recorder(&group);
    QVERIFY(group.set_value(5));
    QCOMPARE(checked_states(group), (QList<bool>{false, false, true}));
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(5, "1"), seen(5, "1")}));
}

void TestRadioGroupBox::checkable_group_starts_unchecked()
{
    // The group box itself starts unchecked, and Qt disables the children of an unchecked
    // checkable group box. Checking it makes the buttons usable.
    CQvRadioGroupBox group(nullptr, QStringLiteral("g"), true, 1, kAbc, 0);
    QVERIFY(group.isCheckable());
    QVERIFY(!group.isChecked());
    QVERIFY(!group.buttons().first().first->isEnabled());
    group.setChecked(true);
    QVERIFY(group.buttons().first().first->isEnabled());
}

void TestRadioGroupBox::set_entries()
{
    CQvRadioGroupBox group(nullptr, QStringLiteral("g"), false, 1, kAbc, 1);
    // One entry for three buttons is too few: the whole call is ignored and A keeps its text.
    group.set_entries(Entries{{QStringLiteral("X"), 9}});
    QCOMPARE(group.buttons().at(0).first->text(), QStringLiteral("A"));

    // With more entries than buttons the first three are used and W is dropped. Text and value of
    // each button change, but the tool tip stays as built, and so do the current value 1 and the
    // checked button, although no entry has the value 1 any more.
    group.set_entries(Entries{
        {QStringLiteral("X"), 7}, {QStringLiteral("Y"), 8}, {QStringLiteral("Z"), 9}, {QStringLiteral("W"), 10}});
    QCOMPARE(group.buttons().size(), 3);
    QCOMPARE(group.buttons().at(2).first->text(), QStringLiteral("Z"));
    QCOMPARE(group.buttons().at(2).first->toolTip(), QStringLiteral("C"));
    QCOMPARE(group.buttons().at(2).second, 9u);
    QCOMPARE(group.value(), 1u);
    QCOMPARE(checked_states(group), (QList<bool>{false, true, false}));

    group.set_vertical_spacing(4);
    QCOMPARE(qobject_cast<QGridLayout *>(group.layout())->verticalSpacing(), 4);
}

void TestRadioGroupBox::signal_flag_and_emit_value()
{
    CQvRadioGroupBox group(nullptr, QStringLiteral("g"), false, 1, kAbc, 0);
    CQvControlRecorder recorder(&group);
    group.set_signal_enabled(false);
    QVERIFY(!group.is_signal_enabled());
    // With reports off a click still updates the value; emit_value refuses with false. Once they
    // are on again, emit_value reports the current value 1.
    group.buttons().at(1).first->click();
    QCOMPARE(group.value(), 1u);
    QVERIFY(!group.emit_value());
    QVERIFY(recorder.seen.isEmpty());
    group.set_signal_enabled(true);
    QVERIFY(group.emit_value());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, "1")});
}

void TestRadioGroupBox::empty_group()
{
    CQvRadioGroupBox group(nullptr, QStringLiteral("g"), false, 1, Entries(), 3);
    QVERIFY(group.buttons().isEmpty());
    // True without any entry, because 3 is already the current value. The new value 4 finds no
    // entry and gives false, but is recorded.
    QVERIFY(group.set_value(3));
    QVERIFY(!group.set_value(4));
    QCOMPARE(group.value(), 4u);
}

void TestRadioGroupBox::stand_alone_button_data()
{
    QTest::addColumn<bool>("with_parent");
    QTest::newRow("no parent") << false;
    QTest::newRow("in a widget") << true;
}

void TestRadioGroupBox::stand_alone_button()
{
    QFETCH(bool, with_parent);
    // Declared before the button so that it is destroyed after it; a parent destroyed first would
    // try to delete a button that lives on the stack.
    QWidget parent;
    // The numbers are the on value 5 and the current value 0. They differ, so the button starts
    // unchecked; without a text it takes QvDefault as text, name and tool tip.
    CQvRadioButton button(with_parent ? &parent : nullptr, QString(), 5, 0);
    QCOMPARE(button.text(), QStringLiteral("QvDefault"));
    QCOMPARE(button.name(), QStringLiteral("QvDefault"));
    QVERIFY(!button.isChecked());
    QCOMPARE(button.value(), 0u);
    QCOMPARE(button.value_text(), QStringLiteral("0"));

    CQvControlRecorder recorder(&button);
    button.click();
    QVERIFY(button.isChecked());
    // A button on its own reports its value as text too, unlike the "1" of a group.
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(5, "5")});

    // The current value is 5 after the click, so an on value of 0 no longer matches and the button
    // is released. This sends a second report, still with the value 5.
    button.set_on_value(0);
    QVERIFY(!button.isChecked());
    QCOMPARE(recorder.seen.last(), seen(5, "5"));
    QCOMPARE(recorder.seen.size(), 2);

    button.set_text(QStringLiteral("Fast"));
    QCOMPARE(button.text(), QStringLiteral("Fast"));
    QCOMPARE(button.toolTip(), QStringLiteral("QvDefault"));

    button.set_signal_enabled(false);
    // 0 now equals the on value, so the button is checked, but silently: the count of reports
    // stays at 2.
    button.set_value(0);
    QVERIFY(button.isChecked());
    QCOMPARE(recorder.seen.size(), 2);
}

void TestRadioGroupBox::group_box()
{
    CQvGroupBox box(nullptr, QStringLiteral("n"), QStringLiteral("Title"), true, false);
    QCOMPARE(box.QGroupBox::title(), QStringLiteral("Title"));
    QVERIFY(box.isCheckable());
    QVERIFY(!box.isChecked());
    QCOMPARE(box.font().family(), QStringLiteral("times"));
    QCOMPARE(box.font().weight(), int(QFont::Bold));

    // This call changes the stored settings and leaves the widget alone: is_checkable() is already
    // false while Qt's isCheckable() stays true until apply_settings().
    box.set_settings(QStringLiteral("m"), QString(), false, true);
    QCOMPARE(box.name(), QStringLiteral("m"));
    QVERIFY(box.title().isEmpty());
    QVERIFY(!box.is_checkable());
    QVERIFY(box.is_checked());
    QVERIFY(box.isCheckable());
    box.apply_settings();
    QVERIFY(!box.isCheckable());
    // An empty title leaves the shown one.
    QCOMPARE(box.QGroupBox::title(), QStringLiteral("Title"));
}

QTEST_MAIN(TestRadioGroupBox)
#include "test_radio_group_box.moc"
