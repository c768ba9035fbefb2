#include "control_recorder.h"
#include "spin_box_test_support.h"
#include "widgets/int_spin_box.h"

#include <QSignalSpy>
#include <QtTest>
#include <limits>
#include <memory>

namespace {

struct SGrid
{
    quint32 start;
    qint32 interval;
    qint32 minimum;
    qint32 maximum;
};

std::unique_ptr<CQvIntSpinBox> make_box(const SGrid &grid, quint32 raw, bool editable = true,
                                        bool no_double_click = false)
{
    return std::make_unique<CQvIntSpinBox>(nullptr, QStringLiteral("gain"), editable, QString(), QString(), 8, false,
                                           grid.start, grid.interval, grid.minimum, grid.maximum, raw, no_double_click);
}

}  // namespace

class TestIntSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void set_value_maps_raw_to_shown_data();
    void set_value_maps_raw_to_shown();
    void value_outside_the_range_until_the_next_change();
    void construction_emits_nothing_and_names_default();
    void tooltip_data();
    void tooltip();
    void typed_number_snaps_to_nearer_grid_value_data();
    void typed_number_snaps_to_nearer_grid_value();
    void formulas_map_both_ways();
    void formula_results_near_a_whole_number_are_that_number_data();
    void formula_results_near_a_whole_number_are_that_number();
    void complement_text_of_negative_numbers_data();
    void complement_text_of_negative_numbers();
    void unit_is_shown_but_not_recorded();
    void page_keys_stop_at_the_raw_ends();
    void read_only_box_still_steps();
    void wheel_works_only_in_edit_mode();
    void no_double_click_never_enters_edit_mode();
    void signal_flag_gates_reports();
    void set_value_reports_only_a_changed_number();
    void out_of_range_initial_raw_keeps_its_value();
    void steps_the_shown_number_cannot_tell_apart_keep_their_raw();
    void raw_maximum_stops_at_32_bits();
    void typed_number_past_the_last_raw_value_takes_it_data();
    void typed_number_past_the_last_raw_value_takes_it();
    void step_back_from_outside_onto_the_held_number();
    void return_keeps_a_raw_value_outside_the_range();
    void the_held_number_typed_over_a_raw_value_outside_is_reported_data();
    void the_held_number_typed_over_a_raw_value_outside_is_reported();
    void a_commit_without_an_edit_keeps_a_raw_value_outside_data();
    void a_commit_without_an_edit_keeps_a_raw_value_outside();
    void numbers_show_without_group_separators_data();
    void numbers_show_without_group_separators();
    void a_context_menu_opened_mid_entry_commits_nothing();
};

void TestIntSpinBox::set_value_maps_raw_to_shown_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<qint32>("interval");
    QTest::addColumn<qint32>("minimum");
    QTest::addColumn<qint32>("maximum");
    QTest::addColumn<quint32>("raw_maximum");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("text");

    // A refused raw value keeps the box's own number but shows (and
    // records) the number of the raw value, outside the range.
    QTest::newRow("step 5: raw 3") << 0u << 5 << 0 << 100 << 20u << 3u << true << 15 << "15";
    QTest::newRow("step 5: raw 20 is the top") << 0u << 5 << 0 << 100 << 20u << 20u << true << 100 << "100";
    QTest::newRow("step 5: raw 21 refused") << 0u << 5 << 0 << 100 << 20u << 21u << false << 0 << "105";
    QTest::newRow("start 10: raw 15") << 10u << 10 << -50 << 50 << 20u << 15u << true << 0 << "0";
    QTest::newRow("start 10: raw 9 refused") << 10u << 10 << -50 << 50 << 20u << 9u << false << -50 << "-60";
    QTest::newRow("start 10: raw 21 refused") << 10u << 10 << -50 << 50 << 20u << 21u << false << -50 << "60";
    QTest::newRow("interval 0 acts as 1") << 0u << 0 << 0 << 10 << 10u << 7u << true << 7 << "7";
    QTest::newRow("falling scale") << 0u << -2 << 10 << -10 << 10u << 3u << true << 4 << "4";
}

void TestIntSpinBox::set_value_maps_raw_to_shown()
{
    QFETCH(quint32, start);
    QFETCH(qint32, interval);
    QFETCH(qint32, minimum);
    QFETCH(qint32, maximum);
    QFETCH(quint32, raw_maximum);
    QFETCH(quint32, raw);
    QFETCH(bool, accepted);
    QFETCH(int, shown);
    QFETCH(QString, text);

    auto box = make_box({start, interval, minimum, maximum}, start);
    QCOMPARE(box->raw_maximum(), raw_maximum);
    CQvControlRecorder recorder(box.get());
    QCOMPARE(box->set_value(raw), accepted);
    QCOMPARE(box->QSpinBox::value(), shown);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->value(), raw);
    QCOMPARE(box->value_text(), text);
    QCOMPARE(box->is_outside_range(), !accepted);
    if (!accepted) {
        QVERIFY(recorder.seen.isEmpty());
    }
}

void TestIntSpinBox::value_outside_the_range_until_the_next_change()
{
    // 0 to 100 on an 8-bit field that holds 200.
    auto box = make_box({0, 1, 0, 100}, 40);
    box->configure({{QStringLiteral("%"), QStringLiteral("unit")}});
    CQvControlRecorder recorder(box.get());
    QVERIFY(!box->set_value(200));
    QCOMPARE(box->text(), QStringLiteral("200%"));
    // Finishing an edit without a change keeps it.
    emit box->editingFinished();
    QCOMPARE(box->text(), QStringLiteral("200%"));
    QCOMPARE(box->value(), 200u);
    QVERIFY(recorder.seen.isEmpty());
    // A step goes to the range's end and reports it.
    box->stepBy(-1);
    QCOMPARE(box->text(), QStringLiteral("100%"));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{qMakePair(100u, QStringLiteral("100"))});
    QVERIFY(!box->set_value(200));
    QVERIFY(box->set_value(40));
    QCOMPARE(box->text(), QStringLiteral("40%"));
    QVERIFY(!box->is_outside_range());
}

void TestIntSpinBox::construction_emits_nothing_and_names_default()
{
    CQvIntSpinBox box(nullptr, QString(), true, QString(), QString(), 8, false, 0, 5, 0, 100, 3, false);
    QCOMPARE(box.name(), QStringLiteral("QvDefault"));
    QCOMPARE(box.value(), 3u);
    QCOMPARE(box.value_text(), QStringLiteral("15"));
    QVERIFY(!box.is_edit_mode());
    QVERIFY(box.is_signal_enabled());
}

void TestIntSpinBox::tooltip_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("no unit") << QString() << QStringLiteral("[-50, 50]");
    QTest::newRow("mV") << QStringLiteral("mV") << QStringLiteral("[-50mV, 50mV]");
}

void TestIntSpinBox::tooltip()
{
    QFETCH(QString, unit);
    QFETCH(QString, tooltip);
    auto box = make_box({10, 10, -50, 50}, 15);
    if (!unit.isEmpty()) {
        box->configure({{unit, QStringLiteral("unit")}});
    }
    QCOMPARE(box->toolTip(), tooltip);
}

void TestIntSpinBox::typed_number_snaps_to_nearer_grid_value_data()
{
    QTest::addColumn<qint32>("minimum");
    QTest::addColumn<qint32>("maximum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("after_step_up");
    QTest::addColumn<bool>("by_focus_loss");

    // Grid 0, 5, ... 100.
    QTest::newRow("17 goes down") << 0 << 100 << "17" << 15 << 20 << false;
    QTest::newRow("18 goes up") << 0 << 100 << "18" << 20 << 25 << false;
    QTest::newRow("18 goes up on focus loss") << 0 << 100 << "18" << 20 << 25 << true;
    QTest::newRow("on the grid") << 0 << 100 << "35" << 35 << 40 << false;
    QTest::newRow("beyond the last step") << 0 << 98 << "98" << 95 << 95 << false;
    // Grid -8, -3, 2, 7 ...: -1 lies nearer to -3 than to 2 on the line,
    // although 2 is nearer in magnitude.
    QTest::newRow("across zero, below") << -8 << 12 << "-1" << -3 << 2 << false;
    QTest::newRow("across zero, below, on focus loss") << -8 << 12 << "-1" << -3 << 2 << true;
    QTest::newRow("across zero, above") << -8 << 12 << "1" << 2 << 7 << false;
    // A full-width digit is no digit in the C locale: 4 and a full-width 7
    // is no number, and the value held before the typing stays.
    QTest::newRow("full-width digit refused") << 0 << 100 << QString::fromUtf16(u"4\uFF17") << 0 << 5 << false;
}

void TestIntSpinBox::typed_number_snaps_to_nearer_grid_value()
{
    QFETCH(qint32, minimum);
    QFETCH(qint32, maximum);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(int, after_step_up);
    QFETCH(bool, by_focus_loss);

    auto box = make_box({0, 5, minimum, maximum}, 0);
    QSignalSpy reports(box.get(), &CQvIntSpinBox::m_value_changed);
    if (by_focus_loss) {
        text_field(box.get())->selectAll();
        type_like_a_user(box.get(), typed);
        QFocusEvent focus_out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box.get(), &focus_out);
    } else {
        type_and_return(box.get(), typed);
    }
    QCOMPARE(box->QSpinBox::value(), shown);
    QCOMPARE(box->value(), box->raw_from_shown(shown));
    QCOMPARE(box->value_text(), QString::number(shown));
    // Reported when the commit changed the value held (raw 0).
    QCOMPARE(!reports.isEmpty(), box->value() != 0u);

    // Stepping goes on from the grid value shown.
    QTest::keyClick(box.get(), Qt::Key_Up);
    QCOMPARE(box->QSpinBox::value(), after_step_up);
}

void TestIntSpinBox::formulas_map_both_ways()
{
    CQvIntSpinBox box(nullptr, QStringLiteral("f"), true, QStringLiteral("val*2"), QStringLiteral("val/2"), 8, false, 0,
                      1, 0, 100, 10, false);
    QCOMPARE(box.raw_maximum(), 50u);
    QCOMPARE(box.QSpinBox::value(), 20);
    QVERIFY(box.set_value(30));
    QCOMPARE(box.QSpinBox::value(), 60);
    QVERIFY(!box.set_value(51));

    // 21 maps back to raw 10; 20 and 22 are equally near, the lower stays.
    type_and_return(&box, QStringLiteral("21"));
    QCOMPARE(box.QSpinBox::value(), 20);
    QCOMPARE(box.value(), 10u);
}

void TestIntSpinBox::formula_results_near_a_whole_number_are_that_number_data()
{
    QTest::addColumn<QString>("forward");
    QTest::addColumn<QString>("reverse");
    QTest::addColumn<qint32>("maximum");
    QTest::addColumn<quint32>("raw_maximum");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<qint32>("shown");

    // 90 * 0.7 gives 62.99999999999999 and 33 / 1.1 29.999999999999996:
    // each stands for the whole number, both ways.
    QTest::newRow("times 0.7") << "val/0.7"
                               << "val*0.7" << 90 << 63u << 63u << 90;
    QTest::newRow("divided by 1.1") << "val*1.1"
                                    << "val/1.1" << 33 << 30u << 30u << 33;
    QTest::newRow("shown through times 0.7") << "val*0.7"
                                             << "val/0.7" << 63 << 90u << 90u << 63;
    // A real half is cut at the largest numbers too (1073741823.5).
    QTest::newRow("half of the largest number") << "val*2"
                                                << "val/2" << 2147483647 << 1073741823u << 1073741823u << 2147483646;
}

void TestIntSpinBox::formula_results_near_a_whole_number_are_that_number()
{
    QFETCH(QString, forward);
    QFETCH(QString, reverse);
    QFETCH(qint32, maximum);
    QFETCH(quint32, raw_maximum);
    QFETCH(quint32, raw);
    QFETCH(qint32, shown);

    CQvIntSpinBox box(nullptr, QStringLiteral("f"), true, forward, reverse, 8, false, 0, 1, 0, maximum, 0, false);
    QCOMPARE(box.raw_maximum(), raw_maximum);
    QVERIFY(box.set_value(raw));
    QCOMPARE(box.QSpinBox::value(), shown);
    QCOMPARE(box.raw_from_shown(shown), raw);

    QVERIFY(box.set_value(0));
    type_and_return(&box, QString::number(shown));
    QCOMPARE(box.QSpinBox::value(), shown);
    QCOMPARE(box.value(), raw);
}

void TestIntSpinBox::complement_text_of_negative_numbers_data()
{
    QTest::addColumn<qint32>("shown");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<QString>("text");
    QTest::newRow("-1") << -1 << 127u << QStringLiteral("255");
    QTest::newRow("-128") << -128 << 0u << QStringLiteral("128");
    QTest::newRow("5") << 5 << 133u << QStringLiteral("5");
}

void TestIntSpinBox::complement_text_of_negative_numbers()
{
    QFETCH(qint32, shown);
    QFETCH(quint32, raw);
    QFETCH(QString, text);
    CQvIntSpinBox box(nullptr, QStringLiteral("c"), true, QString(), QString(), 8, true, 0, 1, -128, 127, 200, false);
    box.setValue(shown == 0 ? 1 : 0);
    QVERIFY(box.set_shown_value(shown));
    QCOMPARE(box.value(), raw);
    QCOMPARE(box.value_text(), text);
}

void TestIntSpinBox::unit_is_shown_but_not_recorded()
{
    auto box = make_box({0, 1, 0, 100}, 12);
    box->configure({{QStringLiteral("mV"), QStringLiteral("unit")}});
    QCOMPARE(box->text(), QStringLiteral("12mV"));
    QCOMPARE(box->value_text(), QStringLiteral("12"));

    box->set_value(3);
    type_and_return(box.get(), QStringLiteral("12mV"));
    QCOMPARE(box->QSpinBox::value(), 12);
    QCOMPARE(box->value(), 12u);
    QCOMPARE(box->value_text(), QStringLiteral("12"));
}

void TestIntSpinBox::page_keys_stop_at_the_raw_ends()
{
    auto box = make_box({0, 5, 0, 100}, 18);
    QCOMPARE(box->QSpinBox::value(), 90);
    QTest::keyClick(box.get(), Qt::Key_PageUp);
    QCOMPARE(box->QSpinBox::value(), 100);
    QCOMPARE(box->value(), 20u);
    QTest::keyClick(box.get(), Qt::Key_Down);
    QCOMPARE(box->QSpinBox::value(), 95);
    QTest::keyClick(box.get(), Qt::Key_PageDown);
    QCOMPARE(box->QSpinBox::value(), 45);
    QTest::keyClick(box.get(), Qt::Key_PageDown);
    QCOMPARE(box->QSpinBox::value(), 0);
    QCOMPARE(box->value(), 0u);
}

void TestIntSpinBox::read_only_box_still_steps()
{
    auto box = make_box({0, 5, 0, 100}, 2, false);
    QVERIFY(text_field(box.get())->isReadOnly());
    QSignalSpy reports(box.get(), &CQvIntSpinBox::m_value_changed);
    QTest::keyClick(box.get(), Qt::Key_Up);
    QCOMPARE(box->QSpinBox::value(), 15);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.first().first().value<SQvControlSignal *>()->value, 3u);
}

void TestIntSpinBox::wheel_works_only_in_edit_mode()
{
    auto box = make_box({0, 5, 0, 100}, 2);
    QSignalSpy modes(box.get(), &CQvIntSpinBox::m_double_clicked);

    turn_wheel(box.get(), 1);
    QCOMPARE(box->QSpinBox::value(), 10);

    double_click_text(box.get());
    QVERIFY(box->is_edit_mode());
    QCOMPARE(text_field(box.get())->styleSheet(), QStringLiteral("background-color: Yellow"));
    turn_wheel(box.get(), 1);
    QCOMPARE(box->QSpinBox::value(), 15);

    QTest::keyClick(box.get(), Qt::Key_Return);
    QVERIFY(!box->is_edit_mode());
    QCOMPARE(text_field(box.get())->styleSheet(), QStringLiteral("background-color: white"));
    turn_wheel(box.get(), 1);
    QCOMPARE(box->QSpinBox::value(), 15);

    double_click_text(box.get());
    double_click_text(box.get());
    QVERIFY(!box->is_edit_mode());
    QCOMPARE(modes.count(), 4);
    QCOMPARE(modes.at(0).first().toBool(), true);
    QCOMPARE(modes.at(1).first().toBool(), false);
}

void TestIntSpinBox::no_double_click_never_enters_edit_mode()
{
    auto box = make_box({0, 5, 0, 100}, 2, true, true);
    double_click_text(box.get());
    QVERIFY(!box->is_edit_mode());
    turn_wheel(box.get(), 1);
    QCOMPARE(box->QSpinBox::value(), 10);
}

void TestIntSpinBox::signal_flag_gates_reports()
{
    auto box = make_box({0, 5, 0, 100}, 2);
    QSignalSpy reports(box.get(), &CQvIntSpinBox::m_value_changed);
    box->set_signal_enabled(false);
    QTest::keyClick(box.get(), Qt::Key_Up);
    type_and_return(box.get(), QStringLiteral("40"));
    QCOMPARE(box->value(), 8u);
    QCOMPARE(box->value_text(), QStringLiteral("40"));
    QVERIFY(!box->emit_value());
    QCOMPARE(reports.count(), 0);

    box->set_signal_enabled(true);
    QVERIFY(box->emit_value());
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.first().first().value<SQvControlSignal *>()->value, 8u);
}

void TestIntSpinBox::set_value_reports_only_a_changed_number()
{
    auto box = make_box({0, 5, 0, 100}, 2);
    QSignalSpy reports(box.get(), &CQvIntSpinBox::m_value_changed);
    QVERIFY(box->set_value(2));
    QCOMPARE(reports.count(), 0);
    QVERIFY(box->set_value(4));
    QCOMPARE(reports.count(), 1);
    QCOMPARE(box->value(), 4u);
    QCOMPARE(box->value_text(), QStringLiteral("20"));
}

void TestIntSpinBox::out_of_range_initial_raw_keeps_its_value()
{
    // Shown by its own number, as set_value shows it: Return without an edit
    // keeps it (the number the box held behind it, 0, is raw 10's).
    auto box = make_box({10, 1, 0, 10}, 3);
    QCOMPARE(box->text(), QStringLiteral("-7"));
    QVERIFY(box->is_outside_range());
    QCOMPARE(box->value(), 3u);
    QCOMPARE(box->value_text(), QStringLiteral("-7"));
    CQvControlRecorder recorder(box.get());
    QTest::keyClick(box.get(), Qt::Key_Return);
    QCOMPARE(box->value(), 3u);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen());
}

// forward val/2 shows raw 2k and 2k + 1 as the same number k: every step
// still moves the raw value and reports it, and the number typed back keeps
// the raw value the box holds.
void TestIntSpinBox::steps_the_shown_number_cannot_tell_apart_keep_their_raw()
{
    CQvIntSpinBox box(nullptr, QStringLiteral("f"), true, QStringLiteral("val/2"), QStringLiteral("val*2"), 8, false, 0,
                      1, 0, 10, 0, false);
    QCOMPARE(box.raw_maximum(), 20u);
    quint32 reported = 0;
    connect(&box, &CQvIntSpinBox::m_value_changed, this, [&reported](SQvControlSignal *signal) {
        reported = signal->value;
    });
    QStringList wrong;
    auto check = [&](quint32 raw) {
        if (box.value() != raw || reported != raw || box.QSpinBox::value() != qint32(raw / 2))
            wrong << QStringLiteral("raw %1: shows %2, record %3, reported %4")
                         .arg(raw)
                         .arg(box.text())
                         .arg(box.value())
                         .arg(reported);
    };
    for (quint32 raw = 1; raw <= 20; ++raw) {
        QTest::keyClick(&box, Qt::Key_Up);
        check(raw);
    }
    for (quint32 raw = 20; raw-- > 0;) {
        QTest::keyClick(&box, Qt::Key_Down);
        check(raw);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

    QVERIFY(box.set_value(7));
    type_and_return(&box, QStringLiteral("3"));
    QCOMPARE(box.value(), 7u);
    QCOMPARE(reported, 7u);
}

// From start 1 the whole 32-bit shown range would need raw 2^32: the raw
// values stop at the last one a field holds instead of wrapping to 0.
void TestIntSpinBox::raw_maximum_stops_at_32_bits()
{
    auto box = make_box({1, 1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}, 1);
    QCOMPARE(box->raw_maximum(), 4294967295u);
    QVERIFY(box->set_value(4294967295u));
    QCOMPARE(box->QSpinBox::value(), std::numeric_limits<qint32>::max() - 1);
    QCOMPARE(box->value(), 4294967295u);
}

void TestIntSpinBox::typed_number_past_the_last_raw_value_takes_it_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // The whole 32-bit shown range from start 1 or 10 would need raw values
    // past 2^32 - 1.
    QTest::newRow("start 1, the maximum") << 1u << QStringLiteral("2147483647") << QStringLiteral("2147483646");
    QTest::newRow("start 10, the maximum") << 10u << QStringLiteral("2147483647") << QStringLiteral("2147483637");
    QTest::newRow("start 10, past the last raw value")
        << 10u << QStringLiteral("2147483640") << QStringLiteral("2147483637");
}

// A typed number beyond the grid's last 32-bit raw value shows that value
// and reports it; its raw value does not wrap round below start.
void TestIntSpinBox::typed_number_past_the_last_raw_value_takes_it()
{
    QFETCH(quint32, start);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    auto box = make_box({start, 1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}, start);
    QCOMPARE(box->raw_maximum(), 4294967295u);
    check_typed_number(box.get(), typed, shown, 4294967295u);
}

// 0 to 10 from start 5 at its bottom, then a raw value below start: a step
// up goes to start, whose number the box still held, and is reported with
// the text the box shows.
void TestIntSpinBox::step_back_from_outside_onto_the_held_number()
{
    auto box = make_box({5, 1, 0, 10}, 5);
    CQvControlRecorder recorder(box.get());
    QVERIFY(!box->set_value(2));
    QCOMPARE(box->text(), QStringLiteral("-3"));
    QTest::keyClick(box.get(), Qt::Key_Up);
    QCOMPARE(box->text(), QStringLiteral("0"));
    QCOMPARE(box->value(), 5u);
    QCOMPARE(box->value_text(), QStringLiteral("0"));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(5u, QStringLiteral("0"))});
}

// Raw 7 of start 5, then the chip holds raw 2, below the range: Return
// without an edit keeps it and reports no other.
void TestIntSpinBox::return_keeps_a_raw_value_outside_the_range()
{
    auto box = make_box({5, 1, 0, 10}, 7);
    QVERIFY(!box->set_value(2));
    CQvControlRecorder recorder(box.get());
    QTest::keyClick(box.get(), Qt::Key_Return);
    QCOMPARE(box->value(), 2u);
    QCOMPARE(box->text(), QStringLiteral("-3"));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen());
}

void TestIntSpinBox::the_held_number_typed_over_a_raw_value_outside_is_reported_data()
{
    QTest::addColumn<bool>("focus_out");
    QTest::newRow("Return") << false;
    QTest::newRow("focus out") << true;
}

// Raw 7 of start 5 (2), then the chip holds raw 2, below the range: the
// engineer types 2, the number the box held before, and commits it; it is
// reported with raw 7, for the chip still holds 2.
void TestIntSpinBox::the_held_number_typed_over_a_raw_value_outside_is_reported()
{
    QFETCH(bool, focus_out);
    auto box = make_box({5, 1, 0, 10}, 7);
    QVERIFY(!box->set_value(2));
    CQvControlRecorder recorder(box.get());
    text_field(box.get())->selectAll();
    type_like_a_user(box.get(), QStringLiteral("2"));
    finish_edit(box.get(), focus_out);
    QCOMPARE(box->text(), QStringLiteral("2"));
    QCOMPARE(box->value(), 7u);
    QVERIFY(!recorder.seen.isEmpty());
    QCOMPARE(recorder.seen.last(), seen(7u, QStringLiteral("2")));
}

void TestIntSpinBox::a_commit_without_an_edit_keeps_a_raw_value_outside_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<qint32>("interval");
    QTest::addColumn<qint32>("minimum");
    QTest::addColumn<qint32>("maximum");
    QTest::addColumn<quint32>("outside");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("finish");

    enum { kReturn, kFocusOut, kEmptied };
    // Step 1000 up to 2147483647: raw 5000000 stands for 5,000,000,000,
    // which no 32-bit number holds (wrapped it reads 705032704, in range).
    QTest::newRow("step 1000, Return") << 0u << 1000 << 0 << 2147483647 << 5000000u << QStringLiteral("5000000000")
                                       << int(kReturn);
    QTest::newRow("step 1000, focus out") << 0u << 1000 << 0 << 2147483647 << 5000000u
                                          << QStringLiteral("5000000000") << int(kFocusOut);
    QTest::newRow("step 1000, emptied field") << 0u << 1000 << 0 << 2147483647 << 5000000u
                                              << QStringLiteral("5000000000") << int(kEmptied);
    QTest::newRow("falling scale, far below") << 0u << -1000 << 2147483647 << 0 << 4294967295u
                                              << QStringLiteral("-4292819811353") << int(kReturn);
    QTest::newRow("below start, emptied field") << 5u << 1 << 0 << 10 << 2u << QStringLiteral("-3") << int(kEmptied);
}

// The chip holds a raw value outside the range: the box shows its whole
// number, and Return, focus loss or an emptied field without an edit keep
// that raw value and report nothing.
void TestIntSpinBox::a_commit_without_an_edit_keeps_a_raw_value_outside()
{
    QFETCH(quint32, start);
    QFETCH(qint32, interval);
    QFETCH(qint32, minimum);
    QFETCH(qint32, maximum);
    QFETCH(quint32, outside);
    QFETCH(QString, shown);
    QFETCH(int, finish);

    auto box = make_box({start, interval, minimum, maximum}, start);
    QVERIFY(!box->set_value(outside));
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value_text(), shown);
    CQvControlRecorder recorder(box.get());
    if (finish == 2) {  // emptied, then Return
        empty_text_field(box.get());
    }
    finish_edit(box.get(), finish == 1);
    QCOMPARE(box->value(), outside);
    QCOMPARE(box->text(), shown);
    QVERIFY(box->is_outside_range());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen());
}

void TestIntSpinBox::numbers_show_without_group_separators_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("lowest");
    QTest::newRow("comma groups") << QStringLiteral("en_US") << QStringLiteral("-2147483648");
    QTest::newRow("point groups") << QStringLiteral("de_DE") << QStringLiteral("-2147483648");
    QTest::newRow("minus sign and space groups") << QStringLiteral("sv_SE") << QString::fromUtf16(u"\u22122147483648");
}

// The whole 32-bit range from raw 0: a step down onto -2147483648 shows
// and reports it as every other number, without group separators, and the
// text typed back commits it and is shown and reported so.
void TestIntSpinBox::numbers_show_without_group_separators()
{
    QFETCH(QString, locale);
    QFETCH(QString, lowest);

    const CQvDefaultLocale in(locale);
    auto box = make_box({0, 1, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}, 1);
    CQvControlRecorder recorder(box.get());
    QTest::keyClick(box.get(), Qt::Key_Down);
    QCOMPARE(box->text(), lowest);
    QCOMPARE(box->value(), 0u);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(0u, lowest)});

    // Typed back as shown, and as the locale writes it with its groups.
    QVERIFY(box->set_value(5));
    check_typed_number(box.get(), lowest, lowest, 0u);
    QVERIFY(box->set_value(5));
    check_typed_number(box.get(), QLocale().toString(std::numeric_limits<qint32>::min()), lowest, 0u);
}

// The engineer has typed the first digit of 150 and right-clicks the box to
// paste the rest: the menu taking the focus ends no entry (a half-typed 1
// must not reach the chip); the entry is committed whole on Return.
void TestIntSpinBox::a_context_menu_opened_mid_entry_commits_nothing()
{
    auto box = make_box({0, 1, 0, 255}, 50);
    CQvControlRecorder reports(box.get());
    text_field(box.get())->selectAll();
    type_like_a_user(box.get(), QStringLiteral("1"));
    QFocusEvent to_menu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(box.get(), &to_menu);
    QCOMPARE(reports.seen, CQvControlRecorder::Seen());
    QCOMPARE(box->value(), 50u);
    text_field(box.get())->end(false);
    type_like_a_user(box.get(), QStringLiteral("50"));
    QTest::keyClick(box.get(), Qt::Key_Return);
    QCOMPARE(box->value(), 150u);
}

QTEST_MAIN(TestIntSpinBox)
#include "test_int_spin_box.moc"
