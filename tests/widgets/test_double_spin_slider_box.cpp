/*
 * Checks a control that pairs a slider with a spin box over one grid of raw values, where raw 0 is
 * the minimum and each further raw value adds one interval. A test builds a box, changes it
 * through the slider, the spin box or a setter, then compares the slider position, the shown
 * number, the control's raw value and the reports sent on m_value_changed. The spin box returns
 * its raw value from value(), so the shown number is read through QDoubleSpinBox::value() or
 * text(). Where setup could itself send a report, the spy is attached after it, so that the counts
 * cover only the action under test.
 */
#include "spin_box_test_support.h"
#include "widgets/double_spin_box.h"
#include "widgets/double_spin_slider_box.h"

#include <QBoxLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

class TestDoubleSpinSliderBox : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test through the slot with the same name plus _data, so the two
    // must be renamed together. It runs the tests in the order they are declared here.
    void tool_bar_box_ranges_data();
    void tool_bar_box_ranges();
    void register_box_starts_at_raw_value();
    void slider_moves_spin_box();
    void typed_number_moves_slider();
    void set_value_and_shown_value();
    void value_outside_the_range_data();
    void value_outside_the_range();
    void step_back_from_outside_onto_the_held_number();
    void return_keeps_a_raw_value_outside_the_range();
    void the_held_number_typed_over_a_raw_value_outside_is_reported_data();
    void the_held_number_typed_over_a_raw_value_outside_is_reported();
    void return_without_an_edit_reports_nothing_data();
    void return_without_an_edit_reports_nothing();
    void spin_box_steps_move_the_slider_to_its_raw_value_data();
    void spin_box_steps_move_the_slider_to_its_raw_value();
    void set_range_clamps_initial_value();
    void signal_flag_gates_reports();
    void slider_wheel_works_only_in_edit_mode();
    void interval_zero_acts_as_half();
    void layout_kinds_data();
    void layout_kinds();
    void decimals_from_step_data();
    void decimals_from_step();
    void the_slider_covers_a_grid_of_more_than_2_31_raw_values_data();
    void the_slider_covers_a_grid_of_more_than_2_31_raw_values();
    void a_context_menu_opened_mid_entry_commits_nothing();
};

void TestDoubleSpinSliderBox::tool_bar_box_ranges_data()
{
    // QFETCH looks a column up by this name and checks its type, so both must match the fetch in
    // the test. The second row starts at raw 2, which with steps of 0.5 from 0 is the number 1.0.
    QTest::addColumn<quint32>("start");
    QTest::addColumn<int>("slider_minimum");
    QTest::addColumn<double>("spin_minimum");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("start 0") << 0u << 0 << 0.0 << QStringLiteral("[0.0, 10.0]");
    QTest::newRow("start 2") << 2u << 2 << 1.0 << QStringLiteral("[1.0, 10.0]");
}

void TestDoubleSpinSliderBox::tool_bar_box_ranges()
{
    QFETCH(quint32, start);
    QFETCH(int, slider_minimum);
    QFETCH(double, spin_minimum);
    QFETCH(QString, tooltip);

    // start serves as the lower raw bound and also as the initial raw value, so the box begins at
    // its own lower end. The upper end is (10 - 0) / 0.5 = raw 20 in both rows.
    CQvDoubleSpinSliderBox box(0.5, 0, 10, start, start, QString(), true, QString(), nullptr);
    QCOMPARE(box.slider()->minimum(), slider_minimum);
    QCOMPARE(box.slider()->maximum(), 20);
    QCOMPARE(box.spin_box()->minimum(), spin_minimum);
    QCOMPARE(box.spin_box()->maximum(), 10.0);
    QCOMPARE(box.spin_box()->singleStep(), 0.5);
    QCOMPARE(box.spin_box()->decimals(), 1);
    QCOMPARE(box.toolTip(), tooltip);
    // Raw 1 lies in the range only when start is 0. With start 2 it is below the lower bound and
    // set_value answers false.
    QCOMPARE(box.set_value(1), start == 0);
}

void TestDoubleSpinSliderBox::register_box_starts_at_raw_value()
{
    // The initial value is given as a raw number here, not as a shown one: raw 12 from -5 in steps
    // of 0.5 is -5 + 12 * 0.5 = 1.0.
    CQvDoubleSpinSliderBox box(0.5, -5, 5, 0, 12, QString(), true, QStringLiteral("dB"), nullptr);
    QCOMPARE(box.name(), QStringLiteral("QvDefault"));
    QCOMPARE(box.initial_value(), 1.0);
    QCOMPARE(box.initial_raw(), 12);
    QCOMPARE(box.slider()->value(), 12);
    QCOMPARE(box.spin_box()->text(), QStringLiteral("1.0"));
    QCOMPARE(box.value(), 12u);
    // value_text() drops trailing zeros, while the spin box keeps its fixed decimals: "1" here
    // against "1.0" above.
    QCOMPARE(box.value_text(), QStringLiteral("1"));
    QCOMPARE(box.unit(), QStringLiteral("dB"));
}

void TestDoubleSpinSliderBox::slider_moves_spin_box()
{
    CQvDoubleSpinSliderBox box(nullptr, 0.5, 0, 10, 0, QString(), true);
    QCOMPARE(box.name(), QString());
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    box.slider()->setValue(7);
    // The qualified call reads the shown number, 7 * 0.5 = 3.5. A plain value() on this spin box
    // would give the raw 7.
    QCOMPARE(box.spin_box()->QDoubleSpinBox::value(), 3.5);
    QCOMPARE(reports.count(), 1);
    // The signal carries a pointer, and the spy stores only that pointer. Reading it here, after
    // the signal has returned, relies on the record still being alive.
    const auto *record = reports.first().first().value<SQvControlSignal *>();
    QCOMPARE(record->value, 7u);
    QCOMPARE(record->text, QStringLiteral("3.5"));
}

void TestDoubleSpinSliderBox::typed_number_moves_slider()
{
    CQvDoubleSpinSliderBox box(nullptr, 0.5, 0, 10, 0, QString(), true);
    // A typed number goes to the nearest grid value: 3.7 / 0.5 = 7.4 rounds to raw 7, which shows
    // as 3.5.
    type_and_return(box.spin_box(), QStringLiteral("3.7"));
    QCOMPARE(box.spin_box()->QDoubleSpinBox::value(), 3.5);
    QCOMPARE(box.slider()->value(), 7);
    QCOMPARE(box.value(), 7u);
    QCOMPARE(box.value_text(), QStringLiteral("3.5"));

    // Return that reaches the box itself commits what the spin box holds.
    text_field(box.spin_box())->selectAll();
    QTest::keyClicks(box.spin_box(), QStringLiteral("6.2"));
    // The key goes to the box and not to the spin box, so the pending text must be committed by
    // the container: 6.2 / 0.5 = 12.4 gives raw 12, shown as 6.0.
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.spin_box()->QDoubleSpinBox::value(), 6.0);
    QCOMPARE(box.slider()->value(), 12);
}

void TestDoubleSpinSliderBox::set_value_and_shown_value()
{
    CQvDoubleSpinSliderBox box(nullptr, 0.5, 0, 10, 0, QString(), true);
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    QVERIFY(box.set_value(4));
    QCOMPARE(box.slider()->value(), 4);
    QCOMPARE(box.value_text(), QStringLiteral("2"));
    // Setting the value already held still succeeds but sends no second report, so the count stays
    // at 1.
    QVERIFY(box.set_value(4));
    QCOMPARE(reports.count(), 1);

    // 2.25 / 0.5 = 4.5 lies half way between two raw values and goes up to raw 5.
    QVERIFY(box.set_shown_value(2.25));
    QCOMPARE(box.slider()->value(), 5);
    // A number below the minimum would need a negative raw value, which the unsigned value cannot
    // hold, so it is refused and the slider stays at 5. Compare 11 below, which is also answered
    // with false but is taken over as raw 22.
    QVERIFY(!box.set_shown_value(-1));
    QCOMPARE(box.slider()->value(), 5);
    // Outside the range the box shows the number and parks the slider.
    QVERIFY(!box.set_shown_value(11));
    QCOMPARE(box.value(), 22u);
    QCOMPARE(box.slider()->value(), 20);
}

void TestDoubleSpinSliderBox::value_outside_the_range_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("text");
    // Each row leaves the range by another end, and the slider column is the end it must wait at:
    // 200 parks it at 100, and 5 with a start of 10 parks it at 10.
    QTest::newRow("above the maximum") << 0u << 200u << 100 << QStringLiteral("200");
    QTest::newRow("below start") << 10u << 5u << 10 << QStringLiteral("5");
}

void TestDoubleSpinSliderBox::value_outside_the_range()
{
    // A field of range 0 to 100 whose chip holds 40, then a value outside
    // the range: the control's value is the chip's, the slider waits at its
    // nearer end, and nothing is reported.
    QFETCH(quint32, start);
    QFETCH(quint32, value);
    QFETCH(int, slider);
    QFETCH(QString, text);
    CQvDoubleSpinSliderBox box(1, 0, 100, start, 40, QString(), true, QString(), nullptr);
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    // False means that the value is outside the range, not that it was ignored: the checks below
    // find it in value() and in the spin box text.
    QVERIFY(!box.set_value(value));
    QCOMPARE(box.value(), value);
    QCOMPARE(box.value_text(), text);
    QCOMPARE(box.spin_box()->text(), text + QStringLiteral(".0"));
    QCOMPARE(box.slider()->value(), slider);
    QCOMPARE(reports.count(), 0);
    // What the control reports is the chip's value.
    QVERIFY(box.emit_value());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.last().first().value<SQvControlSignal *>()->value, value);

    // Back to the number the spin box held before: the parts follow, still
    // without a report; another number is reported as always.
    QVERIFY(box.set_value(40));
    QCOMPARE(box.value(), 40u);
    QCOMPARE(box.slider()->value(), 40);
    QCOMPARE(box.spin_box()->text(), QStringLiteral("40.0"));
    QCOMPARE(reports.count(), 1);
    QVERIFY(box.set_value(60));
    QCOMPARE(box.slider()->value(), 60);
    QCOMPARE(reports.count(), 2);
    QCOMPARE(box.value(), 60u);
}

// At its top, then a value above the range: a step down on the spin box
// goes to the top, whose number the spin box still held; the slider and
// the control's value follow and it is reported.
void TestDoubleSpinSliderBox::step_back_from_outside_onto_the_held_number()
{
    CQvDoubleSpinSliderBox box(0.5, 0, 10, 0, 20, QString(), true, QString(), nullptr);
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    QVERIFY(!box.set_value(25));
    QCOMPARE(box.spin_box()->text(), QStringLiteral("12.5"));
    // Raw 25 shows as 12.5. One step down lands on the nearest end, 10.0 or raw 20, and not on
    // 12.0, which would still be outside the range.
    QTest::keyClick(box.spin_box(), Qt::Key_Down);
    QCOMPARE(box.spin_box()->text(), QStringLiteral("10.0"));
    QCOMPARE(box.value(), 20u);
    QCOMPARE(box.value_text(), QStringLiteral("10"));
    QCOMPARE(box.slider()->value(), 20);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.last().first().value<SQvControlSignal *>()->value, 20u);
}

void TestDoubleSpinSliderBox::spin_box_steps_move_the_slider_to_its_raw_value_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // Grid values half way between two shown numbers: 0.15 shows as 0.1 or
    // 0.2, which lies as near the next position.
    QTest::newRow("0.1 from 0.05") << 0.1 << 0.05 << 10.05;
    QTest::newRow("0.01 from 0.005") << 0.01 << 0.005 << 1.005;
    QTest::newRow("1/2048") << 0.00048828125 << 0.0 << 0.1;
}

// Stepped up and down on its spin box, the control reports the position
// that is the spin box's raw value, and the slider stands there.
void TestDoubleSpinSliderBox::spin_box_steps_move_the_slider_to_its_raw_value()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    CQvDoubleSpinSliderBox box(interval, minimum, maximum, 0, 0, QString(), true, QString(), nullptr);
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    QStringList wrong;
    // Compares three views of one position after a key press: the control's value, the last report
    // and the slider, each against the spin box's raw value. Mismatches are collected and not
    // asserted at once, so a failure shows how many steps went wrong and which came first.
    const auto check = [&](const QString &action) {
        const quint32 raw = box.spin_box()->value();
        // Without a report the last known position is raw 0, where the box was built. A first step
        // that moves the spin box but reports nothing is therefore still caught.
        const quint32 reported = reports.isEmpty() ? 0 : reports.last().first().value<SQvControlSignal *>()->value;
        if (box.value() != raw || reported != raw || box.slider()->value() != int(raw))
            wrong << QStringLiteral("%1 to %2 (%3): value %4, reported %5, slider %6")
                         .arg(action)
                         .arg(raw)
                         .arg(box.spin_box()->text())
                         .arg(box.value())
                         .arg(reported)
                         .arg(box.slider()->value());
    };
    for (int n = 0; n < 60; ++n) {
        QTest::keyClick(box.spin_box(), Qt::Key_Up);
        check(QStringLiteral("up"));
    }
    for (int n = 0; n < 60; ++n) {
        QTest::keyClick(box.spin_box(), Qt::Key_Down);
        check(QStringLiteral("down"));
    }
    // value(0) gives an empty string on an empty list, where first() would not be allowed, so the
    // message can be built even when nothing went wrong.
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, first: %2").arg(wrong.size()).arg(wrong.value(0))));
}

// At raw 4, then the chip holds raw 25, above the range: Return on the spin
// box without an edit keeps it and reports no other.
void TestDoubleSpinSliderBox::return_keeps_a_raw_value_outside_the_range()
{
    CQvDoubleSpinSliderBox box(0.5, 0, 10, 0, 4, QString(), true, QString(), nullptr);
    QVERIFY(!box.set_value(25));
    // Attached after the value is set, so the count covers only what Return does. Committing the
    // old number again would bring back raw 4, and clamping would give raw 20; the checks rule out
    // both.
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    QTest::keyClick(box.spin_box(), Qt::Key_Return);
    QCOMPARE(box.value(), 25u);
    QCOMPARE(box.spin_box()->text(), QStringLiteral("12.5"));
    QCOMPARE(box.slider()->value(), 20);
    QCOMPARE(reports.count(), 0);
}

void TestDoubleSpinSliderBox::the_held_number_typed_over_a_raw_value_outside_is_reported_data()
{
    QTest::addColumn<bool>("focus_out");
    QTest::newRow("Return") << false;
    QTest::newRow("focus out") << true;
}

// At raw 4 (2.0), then the chip holds raw 25: the engineer types 2, the
// number the spin box held before, into it and commits it. The control
// takes raw 4 with its slider and reports it, for the chip still holds 25.
void TestDoubleSpinSliderBox::the_held_number_typed_over_a_raw_value_outside_is_reported()
{
    QFETCH(bool, focus_out);
    CQvDoubleSpinSliderBox box(0.5, 0, 10, 0, 4, QString(), true, QString(), nullptr);
    QVERIFY(!box.set_value(25));
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    // Selects the shown 12.5 so that the typed 2 replaces it and is not added to it.
    text_field(box.spin_box())->selectAll();
    type_like_a_user(box.spin_box(), QStringLiteral("2"));
    finish_edit(box.spin_box(), focus_out);
    QCOMPARE(box.spin_box()->text(), QStringLiteral("2.0"));
    QCOMPARE(box.value(), 4u);
    QCOMPARE(box.slider()->value(), 4);
    QVERIFY(!reports.isEmpty());
    // Only the last report is checked, since the test allows more than one as long as the final
    // one carries raw 4.
    QCOMPARE(reports.last().first().value<SQvControlSignal *>()->value, 4u);
}

void TestDoubleSpinSliderBox::return_without_an_edit_reports_nothing_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<bool>("set");

    QTest::newRow("half steps") << 0.5 << 0.0 << 4u << true;
    // 0.05 shows as 0.1 with one decimal.
    QTest::newRow("0.1 from 0.05, set") << 0.1 << 0.05 << 0u << true;
    // The set column chooses how the box comes to its raw value: through set_value, or directly
    // from the constructor. Reading the shown 0.1 back as a number would give (0.1 - 0.05) / 0.1,
    // about half a step, which could round to raw 1 instead of 0.
    QTest::newRow("0.1 from 0.05, built") << 0.1 << 0.05 << 0u << false;
}

// Return on the spin box or leaving it without an edit reports nothing and
// keeps the position (Qt reports the number it holds again).
void TestDoubleSpinSliderBox::return_without_an_edit_reports_nothing()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(quint32, raw);
    QFETCH(bool, set);

    // With set, the box starts at raw 7, which no row uses as its target, so that set_value below
    // makes a real change. The maximum of 100 intervals keeps both raw 7 and the targets inside
    // the range.
    CQvDoubleSpinSliderBox box(interval, minimum, minimum + 100 * interval, 0, set ? 7 : raw, QString(), true,
                               QString(), nullptr);
    if (set) {
        box.set_signal_enabled(false);
        QVERIFY(box.set_value(raw));
        box.set_signal_enabled(true);
    }
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    // The second pass runs on the same box, so leaving the field is tested after a Return that
    // must have changed nothing.
    for (const bool focus_out : {false, true}) {
        finish_edit(box.spin_box(), focus_out);
        QCOMPARE(box.value(), raw);
        QCOMPARE(box.slider()->value(), int(raw));
    }
    QCOMPARE(reports.count(), 0);
}

void TestDoubleSpinSliderBox::set_range_clamps_initial_value()
{
    CQvDoubleSpinSliderBox box(nullptr, 0.5, 0, 10, 0, QString(), true);
    // The last argument is a shown number, not a raw one: 12 is clamped to the maximum 10.0, which
    // is raw 20.
    box.set_range(0.5, 0, 10, 12);
    QCOMPARE(box.initial_value(), 10.0);
    QCOMPARE(box.slider()->value(), 20);
    QCOMPARE(box.spin_box()->QDoubleSpinBox::value(), 10.0);
    box.set_range(0.5, 2, 10, 0);
    QCOMPARE(box.spin_box()->QDoubleSpinBox::value(), 2.0);
    // Raw values count from the new minimum, so 2.0 is slider position 0 and not 4.
    QCOMPARE(box.slider()->value(), 0);
}

void TestDoubleSpinSliderBox::signal_flag_gates_reports()
{
    CQvDoubleSpinSliderBox box(nullptr, 0.5, 0, 10, 0, QString(), true);
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    box.set_signal_enabled(false);
    // The flag stops only the reports. The slider move still updates the value and its text, and
    // emit_value() answers false while the flag is off.
    box.slider()->setValue(9);
    QCOMPARE(box.value(), 9u);
    QCOMPARE(box.value_text(), QStringLiteral("4.5"));
    QVERIFY(!box.emit_value());
    QCOMPARE(reports.count(), 0);
    box.set_signal_enabled(true);
    QVERIFY(box.emit_value());
    QCOMPARE(reports.count(), 1);
}

void TestDoubleSpinSliderBox::slider_wheel_works_only_in_edit_mode()
{
    CQvDoubleSpinSliderBox box(nullptr, 0.5, 0, 10, 0, QString(), true);
    box.set_layout_kind(2);
    // Outside edit mode the wheel must leave the value alone. The double click on the spin box's
    // text below turns edit mode on.
    turn_wheel(box.slider(), 1);
    QCOMPARE(box.slider()->value(), 0);

    double_click_text(box.spin_box());
    turn_wheel(box.slider(), 1);
    // How far one wheel notch goes depends on the scroll setting of the platform, so the test asks
    // only for a move upwards and for a spin box that agrees with it.
    QVERIFY(box.slider()->value() > 0);
    QCOMPARE(box.spin_box()->QDoubleSpinBox::value(), box.slider()->value() * 0.5);
}

void TestDoubleSpinSliderBox::interval_zero_acts_as_half()
{
    // A grid cannot be divided by an interval of 0, so 0.5 takes its place: the maximum is 10 /
    // 0.5 = 20 and the initial 3 becomes raw 6. The same replacement is checked for set_interval
    // and set_config.
    CQvDoubleSpinSliderBox box(nullptr, 0, 0, 10, 3, QString(), true);
    QCOMPARE(box.interval(), 0.5);
    QCOMPARE(box.slider()->maximum(), 20);
    QCOMPARE(box.slider()->value(), 6);
    box.set_interval(0);
    QCOMPARE(box.interval(), 0.5);
    box.set_config(0, 0, 5, 1, QString(), true);
    QCOMPARE(box.slider()->maximum(), 10);
    QCOMPARE(box.initial_raw(), 2);
    box.set_initial_raw(4);
    QCOMPARE(box.initial_value(), 2.0);
}

void TestDoubleSpinSliderBox::layout_kinds_data()
{
    QTest::addColumn<quint32>("kind");
    QTest::addColumn<bool>("vertical_box");
    QTest::addColumn<bool>("slider_first");
    QTest::addColumn<int>("orientation");
    QTest::newRow("0 slider over spin box") << 0u << true << true << int(Qt::Horizontal);
    QTest::newRow("1 spin box, slider") << 1u << false << false << int(Qt::Horizontal);
    QTest::newRow("2 slider, spin box") << 2u << false << true << int(Qt::Horizontal);
    QTest::newRow("3 upright slider") << 3u << true << true << int(Qt::Vertical);
}

void TestDoubleSpinSliderBox::layout_kinds()
{
    QFETCH(quint32, kind);
    QFETCH(bool, vertical_box);
    QFETCH(bool, slider_first);
    QFETCH(int, orientation);

    // The register box lays out kind 0 first: a second kind replaces it.
    CQvDoubleSpinSliderBox box(0.5, 0, 10, 0, 0, QStringLiteral("b"), true, QString(), nullptr);
    box.set_layout_kind(kind);
    QCOMPARE(box.layout_kind(), kind);
    auto *layout = qobject_cast<QBoxLayout *>(box.layout());
    QVERIFY(layout);
    QCOMPARE(layout->direction() == QBoxLayout::TopToBottom, vertical_box);
    QCOMPARE(layout->contentsMargins(), QMargins());
    QCOMPARE(int(box.slider()->orientation()), orientation);
    QCOMPARE(layout->count(), 2);
    const int slider_at = slider_first ? 0 : 1;
    QLayoutItem *item = layout->itemAt(slider_at);
    // The slider may sit directly in the box layout or as the first item of a nested layout, so
    // both arrangements are accepted.
    const bool holds_slider =
        item->widget() == box.slider() || (item->layout() && item->layout()->itemAt(0)->widget() == box.slider());
    QVERIFY(holds_slider);
    QCOMPARE(layout->itemAt(1 - slider_at)->widget(), box.spin_box());

    // An unknown kind is stored and returned as given, but the layout object in place is kept.
    box.set_layout_kind(7);
    QCOMPARE(box.layout_kind(), 7u);
    QCOMPARE(box.layout(), layout);
}

void TestDoubleSpinSliderBox::decimals_from_step_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<int>("decimals");
    // The decimals must be enough to show one step exactly: 0.25 needs two and 1e-07 needs seven,
    // while whole steps such as 1 or 100000 need none.
    QTest::newRow("0.25") << 0.25 << 2;
    QTest::newRow("1e-07") << 1e-07 << 7;
    QTest::newRow("1") << 1.0 << 0;
    QTest::newRow("100000") << 100000.0 << 0;
    QTest::newRow("2.5e+06") << 2.5e+06 << 5;
    QTest::newRow("1e+06") << 1e+06 << 0;
}

void TestDoubleSpinSliderBox::decimals_from_step()
{
    QFETCH(double, interval);
    QFETCH(int, decimals);
    QCOMPARE(CQvDoubleSpinSliderBox::decimals_from_step(interval), decimals);
}

enum class ESliderMove { Home, End, Up, Down, PageDown, Drag, Wheel };

// The enum travels through the test table inside a QVariant, so it has to be declared as a
// metatype before addColumn and QFETCH use it.
Q_DECLARE_METATYPE(ESliderMove)

void TestDoubleSpinSliderBox::the_slider_covers_a_grid_of_more_than_2_31_raw_values_data()
{
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("held");
    QTest::addColumn<ESliderMove>("move");
    // Drag: the slider position dragged to.
    QTest::addColumn<int>("to");
    QTest::addColumn<quint32>("raw");

    // 1/2048 over 32 bits up to raw 3e9, and up to the last 32-bit raw value:
    // each slider position stands for two raw values.
    const double to_3e9 = 3e9 / 2048;
    const double to_top = 2097151.99951171875;
    QTest::newRow("3e9, End") << to_3e9 << 1000000000u << ESliderMove::End << 0 << 3000000000u;
    QTest::newRow("3e9, Home") << to_3e9 << 1000000000u << ESliderMove::Home << 0 << 0u;
    // Raw 1000000000 is position 500000000. One position up adds 2 raw values, a page of 10
    // positions takes off 20, and a wheel notch of 3 positions adds 6.
    QTest::newRow("3e9, Up") << to_3e9 << 1000000000u << ESliderMove::Up << 0 << 1000000002u;
    QTest::newRow("3e9, Page Down") << to_3e9 << 1000000000u << ESliderMove::PageDown << 0 << 999999980u;
    QTest::newRow("3e9, drag") << to_3e9 << 1000000000u << ESliderMove::Drag << 1234567 << 2469134u;
    QTest::newRow("3e9, wheel") << to_3e9 << 1000000000u << ESliderMove::Wheel << 0 << 1000000006u;
    QTest::newRow("2^32 - 1, End") << to_top << 7u << ESliderMove::End << 0 << 4294967295u;
    // Doubling the last position gives 2 * 2147483647 = 4294967294, one short of the maximum. The
    // end of the slider must therefore stand for the maximum itself, or the top raw value could
    // not be reached.
    QTest::newRow("2^32 - 1, drag to the end") << to_top << 7u << ESliderMove::Drag << 2147483647 << 4294967295u;
    QTest::newRow("2^32 - 1, Up from the top") << to_top << 4294967295u << ESliderMove::Up << 0 << 4294967295u;
    // A grid that fits the slider: one raw value per position.
    QTest::newRow("2^31 - 1, End") << 1048575.99951171875 << 7u << ESliderMove::End << 0 << 2147483647u;
    // 1048575.99951171875 * 2048 is 2147483647, the largest int, so no scaling is needed and a key
    // moves by exactly one raw value. Starting from both 7 and 8 shows that odd and even values
    // step alike.
    QTest::newRow("2^31 - 1, Up") << 1048575.99951171875 << 7u << ESliderMove::Up << 0 << 8u;
    QTest::newRow("2^31 - 1, Down") << 1048575.99951171875 << 7u << ESliderMove::Down << 0 << 6u;
    QTest::newRow("2^31 - 1, Up from 8") << 1048575.99951171875 << 8u << ESliderMove::Up << 0 << 9u;
    QTest::newRow("2^31 - 1, drag") << 1048575.99951171875 << 7u << ESliderMove::Drag << 1234567 << 1234567u;
}

// A field of 1/2048 over 32 bits has more raw values than the slider has
// int positions: the slider covers the whole range, scaled, and every
// key, drag and wheel move reports the raw value its position stands for,
// shown by the spin box.
void TestDoubleSpinSliderBox::the_slider_covers_a_grid_of_more_than_2_31_raw_values()
{
    QFETCH(double, maximum);
    QFETCH(quint32, held);
    QFETCH(ESliderMove, move);
    QFETCH(int, to);
    QFETCH(quint32, raw);

    CQvDoubleSpinSliderBox box(0.00048828125, 0, maximum, 0, held, QStringLiteral("SpinSlide"), true, QString(),
                               nullptr);
    QCOMPARE(box.value(), held);
    QSlider *slider = box.slider();
    // A maximum that wrapped to a negative int would collapse the range, since QSlider raises a
    // maximum below the minimum up to it.
    QVERIFY(slider->minimum() < slider->maximum());
    // Created after the box and before the move, so it sees whatever the move causes, including
    // anything the double click of the wheel case might send.
    CQvControlRecorder recorder(&box);
    switch (move) {
    case ESliderMove::Home: QTest::keyClick(slider, Qt::Key_Home); break;
    case ESliderMove::End: QTest::keyClick(slider, Qt::Key_End); break;
    case ESliderMove::Up: QTest::keyClick(slider, Qt::Key_Up); break;
    case ESliderMove::Down: QTest::keyClick(slider, Qt::Key_Down); break;
    case ESliderMove::PageDown: QTest::keyClick(slider, Qt::Key_PageDown); break;
    case ESliderMove::Drag:
        // Marking the slider as held makes the new position count as a drag. Releasing it
        // afterwards must not add a second report, as the size check below shows.
        slider->setSliderDown(true);
        slider->setSliderPosition(to);
        slider->setSliderDown(false);
        break;
    case ESliderMove::Wheel:
        double_click_text(box.spin_box());
        turn_wheel(slider, 1);
        break;
    }
    QCOMPARE(box.value(), raw);
    QCOMPARE(box.spin_box()->value(), raw);
    // A move that ends where it began, such as Up at the top, must send nothing. Any other move
    // sends exactly one report.
    if (raw != held) {
        QCOMPARE(recorder.seen.size(), 1);
        QCOMPARE(recorder.seen.last().first, raw);
    } else {
        QVERIFY(recorder.seen.isEmpty());
    }
}

// At raw 4 (2.0), the engineer has typed the first digit of 3.5 and
// right-clicks the spin box: the menu taking the focus ends no entry (the
// slider stays, a half-typed 3 is not reported); Return commits 3.5 whole.
void TestDoubleSpinSliderBox::a_context_menu_opened_mid_entry_commits_nothing()
{
    CQvDoubleSpinSliderBox box(0.5, 0, 10, 0, 4, QString(), true, QString(), nullptr);
    QSignalSpy reports(&box, &CQvDoubleSpinSliderBox::m_value_changed);
    text_field(box.spin_box())->selectAll();
    type_like_a_user(box.spin_box(), QStringLiteral("3"));
    // The focus events are sent by hand with the popup reason, which is what Qt gives a widget
    // when a menu opens over it. No real menu is needed, and sendEvent returns only after the
    // event has been handled.
    QFocusEvent to_menu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(box.spin_box(), &to_menu);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(box.value(), 4u);
    QCOMPARE(box.slider()->value(), 4);
    QFocusEvent from_menu(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(box.spin_box(), &from_menu);
    QCOMPARE(text_field(box.spin_box())->text(), QStringLiteral("3"));
    // Puts the cursor at the end without selecting, so that ".5" is added to the 3 and does not
    // replace it. The finished 3.5 is raw 3.5 / 0.5 = 7.
    text_field(box.spin_box())->end(false);
    type_like_a_user(box.spin_box(), QStringLiteral(".5"));
    QTest::keyClick(box.spin_box(), Qt::Key_Return);
    QCOMPARE(box.value(), 7u);
    QCOMPARE(box.slider()->value(), 7);
}

// Supplies main() with a QApplication, which the widgets need. The moc include below is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDoubleSpinSliderBox)
#include "test_double_spin_slider_box.moc"
