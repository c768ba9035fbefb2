#include "control_recorder.h"
#include "spin_box_test_support.h"
#include "widgets/double_spin_box.h"

#include "support/default_locale.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

std::unique_ptr<CQvDoubleSpinBox> make_box(double interval, double minimum, double maximum, quint32 raw,
                                           quint32 start = 0)
{
    return std::make_unique<CQvDoubleSpinBox>(nullptr, QStringLiteral("level"), true, QString(), QString(), start,
                                              interval, minimum, maximum, raw, false);
}

}  // namespace

class TestDoubleSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void range_and_decimals_data();
    void range_and_decimals();
    void set_value_refuses_raw_outside_the_range();
    void shown_number_maps_back_without_float_noise_data();
    void shown_number_maps_back_without_float_noise();
    void typed_number_snaps_to_nearer_grid_value_data();
    void typed_number_snaps_to_nearer_grid_value();
    void typing_changes_the_record_when_the_edit_ends();
    void formulas_map_both_ways();
    void formula_results_near_a_whole_number_are_that_number_data();
    void formula_results_near_a_whole_number_are_that_number();
    void real_fractions_are_cut_at_every_size_data();
    void real_fractions_are_cut_at_every_size();
    void unit_suffix_and_reconfigure();
    void wheel_works_only_in_edit_mode();
    void steps_stay_within_the_raw_range();
    void update_value_slot_sets_raw();
    void every_grid_value_reports_its_own_raw_data();
    void every_grid_value_reports_its_own_raw();
    void a_step_the_decimals_cannot_show_keeps_its_raw();
    void raw_maximum_stops_at_32_bits_data();
    void raw_maximum_stops_at_32_bits();
    void typed_number_past_the_last_raw_value_takes_it_data();
    void typed_number_past_the_last_raw_value_takes_it();
    void empty_text_committed_keeps_the_raw_value_data();
    void empty_text_committed_keeps_the_raw_value();
    void step_back_from_outside_onto_the_held_number();
    void return_or_focus_loss_keeps_the_raw_value_shown_data();
    void return_or_focus_loss_keeps_the_raw_value_shown();
    void return_keeps_a_raw_value_outside_the_range_data();
    void return_keeps_a_raw_value_outside_the_range();
    void a_number_typed_over_a_raw_value_outside_is_reported_data();
    void a_number_typed_over_a_raw_value_outside_is_reported();
    void every_commit_reports_the_raw_value_shown_data();
    void every_commit_reports_the_raw_value_shown();
    void a_raw_value_outside_shown_as_the_range_end_is_kept_data();
    void a_raw_value_outside_shown_as_the_range_end_is_kept();
    void a_number_typed_over_a_raw_value_outside_shows_as_typed_data();
    void a_number_typed_over_a_raw_value_outside_shows_as_typed();
    void a_space_typed_between_digits_leaves_their_places_data();
    void a_space_typed_between_digits_leaves_their_places();
};

void TestDoubleSpinBox::range_and_decimals_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<quint32>("raw_maximum");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");

    QTest::newRow("quarter steps") << 0.25 << 0.0 << 1.0 << 3u << 2 << 4u << "0.75"
                                   << "[0.00, 1.00]";
    QTest::newRow("whole steps show one decimal") << 1.0 << 0.0 << 10.0 << 3u << 1 << 10u << "3.0"
                                                  << "[0.0, 10.0]";
    QTest::newRow("interval 0 acts as 0.5") << 0.0 << 0.0 << 10.0 << 3u << 1 << 20u << "1.5"
                                            << "[0.0, 10.0]";
    QTest::newRow("raw maximum rounds") << 0.3 << 0.0 << 1.0 << 3u << 1 << 3u << "0.9"
                                        << "[0.0, 1.0]";
    // Every step shows: written 1.5e-05 the interval needs 6 decimals, and
    // 1e-05 (no point in its text) 5.
    QTest::newRow("exponent interval") << 1.5e-05 << 0.0 << 0.0003 << 2u << 6 << 20u << "0.000030"
                                       << "[0.000000, 0.000300]";
    QTest::newRow("exponent interval without a point") << 1e-05 << 0.0 << 0.0003 << 3u << 5 << 30u << "0.00003"
                                                       << "[0.00000, 0.00030]";
}

void TestDoubleSpinBox::range_and_decimals()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(quint32, raw);
    QFETCH(int, decimals);
    QFETCH(quint32, raw_maximum);
    QFETCH(QString, text);
    QFETCH(QString, tooltip);

    auto box = make_box(interval, minimum, maximum, raw);
    QCOMPARE(box->decimals(), decimals);
    QCOMPARE(box->raw_maximum(), raw_maximum);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->value_text(), text);
    QCOMPARE(box->value(), raw);
    QCOMPARE(box->toolTip(), tooltip);
}

void TestDoubleSpinBox::set_value_refuses_raw_outside_the_range()
{
    auto box = make_box(0.5, 0, 10, 2, 2);
    // Refused, but shown and recorded as what the chip holds.
    QVERIFY(!box->set_value(1));
    QCOMPARE(box->text(), QStringLiteral("-0.5"));
    QVERIFY(!box->set_value(23));
    QCOMPARE(box->text(), QStringLiteral("10.5"));
    QCOMPARE(box->value(), 23u);
    QCOMPARE(box->QDoubleSpinBox::value(), 0.0);
    QVERIFY(box->set_value(22));
    QCOMPARE(box->QDoubleSpinBox::value(), 10.0);
    QCOMPARE(box->text(), QStringLiteral("10.0"));
}

void TestDoubleSpinBox::shown_number_maps_back_without_float_noise_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("shown");
    QTest::addColumn<quint32>("raw");
    QTest::newRow("0.3 / 0.1") << 0.1 << 0.3 << 3u;
    QTest::newRow("0.7 / 0.1") << 0.1 << 0.7 << 7u;
    QTest::newRow("below the minimum gives start") << 0.1 << -0.5 << 5u;
    // Only the noise goes: a wide field keeps every raw value.
    QTest::newRow("24-bit field in half steps") << 0.5 << 617283.5 << 1234567u;
    QTest::newRow("just below a step is the step below") << 0.5 << 617283.49 << 1234566u;
    QTest::newRow("0.00003 / 0.00001") << 1e-05 << 3e-05 << 3u;
}

void TestDoubleSpinBox::shown_number_maps_back_without_float_noise()
{
    QFETCH(double, interval);
    QFETCH(double, shown);
    QFETCH(quint32, raw);
    // start 5 only shows in the last row (a negative quotient).
    auto box = make_box(interval, 0, 1e7, raw == 5u ? 5 : 0, raw == 5u ? 5 : 0);
    QCOMPARE(box->raw_from_shown(shown), raw);
}

void TestDoubleSpinBox::typed_number_snaps_to_nearer_grid_value_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("shown");

    QTest::newRow("2.7 goes down") << 0.5 << 0.0 << "2.7" << 2.5;
    QTest::newRow("2.8 goes up") << 0.5 << 0.0 << "2.8" << 3.0;
    // Grid -2.0, 0.5, 3.0: -1.0 lies nearer to -2.0 on the line, although
    // 0.5 is nearer in magnitude.
    QTest::newRow("across zero, below") << 2.5 << -2.0 << "-1.0" << -2.0;
    QTest::newRow("across zero, above") << 2.5 << -2.0 << "-0.5" << 0.5;
}

void TestDoubleSpinBox::typed_number_snaps_to_nearer_grid_value()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(QString, typed);
    QFETCH(double, shown);

    auto box = make_box(interval, minimum, 10, 0);
    type_and_return(box.get(), typed);
    QCOMPARE(box->QDoubleSpinBox::value(), shown);
    QCOMPARE(box->value(), box->raw_from_shown(shown));
}

void TestDoubleSpinBox::typing_changes_the_record_when_the_edit_ends()
{
    auto box = make_box(0.5, 0, 10, 0);
    QSignalSpy reports(box.get(), &CQvDoubleSpinBox::m_value_changed);
    text_field(box.get())->selectAll();
    QTest::keyClicks(box.get(), QStringLiteral("2.7"));
    // A number being typed is no value yet ("2" on the way to "2.7").
    QCOMPARE(box->value(), 0u);
    QVERIFY(reports.isEmpty());
    QTest::keyClick(box.get(), Qt::Key_Return);
    QCOMPARE(box->value(), 5u);
    QCOMPARE(reports.size(), 1);
}

void TestDoubleSpinBox::formulas_map_both_ways()
{
    CQvDoubleSpinBox box(nullptr, QStringLiteral("f"), true, QStringLiteral("val*0.5"), QStringLiteral("val*2"), 0, 0.5,
                         0, 10, 3, false);
    QCOMPARE(box.raw_maximum(), 20u);
    QCOMPARE(box.QDoubleSpinBox::value(), 1.5);
    QVERIFY(box.set_value(20));
    QCOMPARE(box.QDoubleSpinBox::value(), 10.0);
    QVERIFY(!box.set_value(21));
}

void TestDoubleSpinBox::formula_results_near_a_whole_number_are_that_number_data()
{
    QTest::addColumn<QString>("forward");
    QTest::addColumn<QString>("reverse");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("raw_maximum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("typed_raw");

    // 0.29 * 100 gives 28.999999999999996, 0.57 * 100 56.99999999999999,
    // 1.001 * 1000 1000.9999999999999: each stands for the whole number.
    QTest::newRow("hundredths") << "val/100"
                                << "val*100" << 0.01 << 1.0 << 100u << "0.29" << 29u;
    QTest::newRow("thousandths") << "val/1000"
                                 << "val*1000" << 0.001 << 2.0 << 2000u << "1.001" << 1001u;
    QTest::newRow("a maximum of 0.57") << "val/100"
                                       << "val*100" << 0.01 << 0.57 << 57u << "0.57" << 57u;
}

// Every raw value of the range shows as a number that maps back to it, and a
// typed number keeps the raw value it stands for.
void TestDoubleSpinBox::formula_results_near_a_whole_number_are_that_number()
{
    QFETCH(QString, forward);
    QFETCH(QString, reverse);
    QFETCH(double, interval);
    QFETCH(double, maximum);
    QFETCH(quint32, raw_maximum);
    QFETCH(QString, typed);
    QFETCH(quint32, typed_raw);

    CQvDoubleSpinBox box(nullptr, QStringLiteral("f"), true, forward, reverse, 0, interval, 0, maximum, 0, false);
    QCOMPARE(box.raw_maximum(), raw_maximum);
    QStringList changed;
    for (quint32 raw = 0; raw <= raw_maximum; ++raw) {
        if (!box.set_value(raw) || box.raw_from_shown(box.QDoubleSpinBox::value()) != raw)
            changed << QString::number(raw);
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char(' '))));

    box.set_value(0);
    type_and_return(&box, typed);
    QCOMPARE(box.value_text(), typed);
    QCOMPARE(box.value(), typed_raw);
}

void TestDoubleSpinBox::real_fractions_are_cut_at_every_size_data()
{
    QTest::addColumn<QString>("forward");
    QTest::addColumn<QString>("reverse");
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("raw_maximum");
    QTest::addColumn<double>("shown");
    QTest::addColumn<quint32>("raw");

    // 2147483647.5 and 600000000.7: real fractions, cut; 2147483646.9999998
    // is the noise of 21474836.47 / 0.01.
    QTest::newRow("a half at the top of the range") << "val/10"
                                                    << "val*10" << 0.01 << 214748364.75 << 2147483647u
                                                    << 214748364.75 << 2147483647u;
    QTest::newRow("a fraction above 5e8") << "val/10"
                                          << "val*10" << 0.01 << 214748364.75 << 2147483647u << 60000000.07
                                          << 600000000u;
    QTest::newRow("noise at the top of a grid") << ""
                                                << "" << 0.01 << 21474836.47 << 2147483647u << 21474836.47
                                                << 2147483647u;
    QTest::newRow("a fraction of a grid step above 5e8") << ""
                                                         << "" << 0.5 << 1000000000.0 << 2000000000u
                                                         << 500000000.3 << 1000000000u;
}

// The raw number of a shown one is cut where a real fraction is left, at
// every size the box takes: the raw maximum and what the box records.
void TestDoubleSpinBox::real_fractions_are_cut_at_every_size()
{
    QFETCH(QString, forward);
    QFETCH(QString, reverse);
    QFETCH(double, interval);
    QFETCH(double, maximum);
    QFETCH(quint32, raw_maximum);
    QFETCH(double, shown);
    QFETCH(quint32, raw);

    CQvDoubleSpinBox box(nullptr, QStringLiteral("f"), true, forward, reverse, 0, interval, 0, maximum, 0, false);
    QCOMPARE(box.raw_maximum(), raw_maximum);
    QCOMPARE(box.raw_from_shown(shown), raw);
}

void TestDoubleSpinBox::unit_suffix_and_reconfigure()
{
    auto box = make_box(0.5, 0, 10, 4);
    box->configure({{QStringLiteral("V"), QStringLiteral("unit")}, {QStringLiteral("0"), QStringLiteral("single")}});
    QCOMPARE(box->text(), QStringLiteral("2.0V"));
    QCOMPARE(box->value_text(), QStringLiteral("2.0"));
    QCOMPARE(box->toolTip(), QStringLiteral("[0.0V, 10.0V]"));

    box->set_signal_enabled(false);
    box->reconfigure(QString(), QString(), QString(), 0, 0.25, 0, 5, 8, false);
    QCOMPARE(box->name(), QStringLiteral("QvDefault"));
    QVERIFY(box->is_signal_enabled());
    QCOMPARE(box->text(), QStringLiteral("2.00"));
    QCOMPARE(box->raw_maximum(), 20u);
    QCOMPARE(box->toolTip(), QStringLiteral("[0.00, 5.00]"));
}

void TestDoubleSpinBox::wheel_works_only_in_edit_mode()
{
    auto box = make_box(0.5, 0, 10, 2);
    turn_wheel(box.get(), 1);
    QCOMPARE(box->QDoubleSpinBox::value(), 1.0);
    double_click_text(box.get());
    QVERIFY(box->is_edit_mode());
    turn_wheel(box.get(), 1);
    QCOMPARE(box->QDoubleSpinBox::value(), 1.5);
    QTest::keyClick(box.get(), Qt::Key_Return);
    QVERIFY(!box->is_edit_mode());
    turn_wheel(box.get(), -1);
    QCOMPARE(box->QDoubleSpinBox::value(), 1.5);
}

void TestDoubleSpinBox::steps_stay_within_the_raw_range()
{
    auto box = make_box(0.5, 0, 10, 18);
    QSignalSpy reports(box.get(), &CQvDoubleSpinBox::m_value_changed);
    box->set_signal_enabled(false);
    QTest::keyClick(box.get(), Qt::Key_PageUp);
    QCOMPARE(box->QDoubleSpinBox::value(), 10.0);
    QCOMPARE(box->value(), 20u);
    QTest::keyClick(box.get(), Qt::Key_Down);
    QCOMPARE(box->QDoubleSpinBox::value(), 9.5);
    QCOMPARE(reports.count(), 0);
}

void TestDoubleSpinBox::update_value_slot_sets_raw()
{
    auto box = make_box(0.5, 0, 10, 0);
    box->updateValue(7);
    QCOMPARE(box->QDoubleSpinBox::value(), 3.5);
    box->updateValue(-1);
    QCOMPARE(box->QDoubleSpinBox::value(), 3.5);
}

void TestDoubleSpinBox::every_grid_value_reports_its_own_raw_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");

    // Steps with more digits than the box shows: 1/2048 (a Q11 field) shows
    // as 0.000488281, below its grid value.
    QTest::newRow("1/2048") << 0.00048828125 << 0.0;
    QTest::newRow("1/4096") << 0.000244140625 << 0.0;
    QTest::newRow("0.1234567") << 0.1234567 << 0.0;
    QTest::newRow("0.333333333") << 0.333333333 << 0.0;
    QTest::newRow("0.333333333 from -1") << 0.333333333 << -1.0;
    QTest::newRow("1/2048 from -1") << 0.00048828125 << -1.0;
}

// Stepped up and down and typed back as shown, the box reports the raw
// value whose grid value it shows.
void TestDoubleSpinBox::every_grid_value_reports_its_own_raw()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);

    const quint32 steps = 80;
    auto box = make_box(interval, minimum, minimum + 100 * interval, 0);
    QCOMPARE(box->raw_maximum(), 100u);
    quint32 reported = 0;
    connect(box.get(), &CQvDoubleSpinBox::m_value_changed, this,
            [&reported](SQvControlSignal *signal) { reported = signal->value; });
    QStringList wrong;
    auto check = [&](const QString &action, quint32 raw) {
        if (box->value() != raw || reported != raw || box->value_text() != box->text())
            wrong << QStringLiteral("%1 %2: shows %3, record %4, reported %5")
                         .arg(action)
                         .arg(raw)
                         .arg(box->text())
                         .arg(box->value())
                         .arg(reported);
    };

    for (quint32 raw = 1; raw <= steps; ++raw) {
        QTest::keyClick(box.get(), Qt::Key_Up);
        check(QStringLiteral("Up to"), raw);
    }
    for (quint32 raw = steps; raw-- > 0;) {
        QTest::keyClick(box.get(), Qt::Key_Down);
        check(QStringLiteral("Down to"), raw);
    }
    for (quint32 raw = 0; raw <= steps; ++raw) {
        QVERIFY(box->set_value(raw));
        const QString shown = box->text();
        QVERIFY(box->set_value((raw + steps / 2) % (steps + 1)));
        type_and_return(box.get(), shown);
        check(QStringLiteral("typed ") + shown + QStringLiteral(" for"), raw);
        if (box->text() != shown)
            wrong << QStringLiteral("typed %1 shows %2").arg(shown, box->text());
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, first: %2").arg(wrong.size()).arg(wrong.value(0))));
}

// Shown with two decimals, raw 0 to 40 of val/4096 all read 0.00: a step
// still moves the raw value and reports it, and the text typed back keeps
// the raw value the box holds.
void TestDoubleSpinBox::a_step_the_decimals_cannot_show_keeps_its_raw()
{
    CQvDoubleSpinBox box(nullptr, QStringLiteral("f"), true, QStringLiteral("val/4096"), QStringLiteral("val*4096"), 0,
                         0.01, 0, 1, 0, false);
    QList<quint32> reported;
    connect(&box, &CQvDoubleSpinBox::m_value_changed, this,
            [&reported](SQvControlSignal *signal) { reported << signal->value; });
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.text(), QStringLiteral("0.00"));
    QCOMPARE(box.value(), 1u);
    QCOMPARE(reported, QList<quint32>{1u});
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(box.value(), 2u);
    type_and_return(&box, QStringLiteral("0.00"));
    QCOMPARE(box.value(), 2u);
    QCOMPARE(reported.last(), 2u);
    // The shown number is the minimum, the raw value is not.
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(box.value(), 1u);
    QCOMPARE(reported.last(), 1u);
}

void TestDoubleSpinBox::raw_maximum_stops_at_32_bits_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("start");

    // A 32-bit field with the register pages' default maximum, 2^32 - 1
    // shown: the grid runs past the field's last raw value.
    QTest::newRow("steps of 0.3") << 0.3 << 0.0 << 4294967295.0 << 0u;
    QTest::newRow("quarter steps") << 0.25 << 0.0 << 4294967295.0 << 0u;
    QTest::newRow("a start near the top") << 0.00048828125 << -0.0625 << 0.0625 << 4294967040u;
}

// Every raw value of a 32-bit field up to the last is in the range when the
// shown range reaches beyond it.
void TestDoubleSpinBox::raw_maximum_stops_at_32_bits()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(quint32, start);

    auto box = make_box(interval, minimum, maximum, start, start);
    QCOMPARE(box->raw_maximum(), 4294967295u);
    QVERIFY(box->set_value(4294967294u));
    QVERIFY(!box->is_outside_range());
    QTest::keyClick(box.get(), Qt::Key_Up);
    QCOMPARE(box->value(), 4294967295u);
    QVERIFY(!box->is_outside_range());
}

void TestDoubleSpinBox::typed_number_past_the_last_raw_value_takes_it_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // A 32-bit field in half steps with the register pages' default
    // maximum: the shown range reaches twice as far as the raw values.
    QTest::newRow("half steps of a 32-bit field")
        << 0.5 << 0.0 << 4294967295.0 << 0u << QStringLiteral("3000000000") << QStringLiteral("2147483647.5");
    QTest::newRow("the shown maximum") << 0.5 << 0.0 << 4294967295.0 << 0u << QStringLiteral("4294967295")
                                       << QStringLiteral("2147483647.5");
    QTest::newRow("a start near the top") << 0.00048828125 << -0.0625 << 0.0625 << 4294967040u
                                          << QStringLiteral("0.0625") << QStringLiteral("0.062011719");
}

// A typed number beyond the grid's last 32-bit raw value shows that value
// and reports it; its raw value does not wrap round to a small one.
void TestDoubleSpinBox::typed_number_past_the_last_raw_value_takes_it()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(quint32, start);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    auto box = make_box(interval, minimum, maximum, start, start);
    check_typed_number(box.get(), typed, shown, 4294967295u);
}

void TestDoubleSpinBox::empty_text_committed_keeps_the_raw_value_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("focus_out");

    // Numbers with more than six significant digits.
    QTest::newRow("1/2048 steps, Return") << 0.00048828125 << -1024.0 << 1024.0 << 4145153u
                                          << QStringLiteral("1000.000488281") << false;
    QTest::newRow("1/2048 steps, focus out") << 0.00048828125 << -1024.0 << 1024.0 << 4145153u
                                             << QStringLiteral("1000.000488281") << true;
    QTest::newRow("half steps of a 32-bit field") << 0.5 << 0.0 << 4294967295.0 << 2000001u
                                                  << QStringLiteral("1000000.5") << false;
    QTest::newRow("0.1234567 steps") << 0.1234567 << 0.0 << 1000000.0 << 8100001u << QStringLiteral("999999.393457")
                                     << true;
}

// Clearing the text field and committing keeps the raw value the box
// holds, with the text shown; nothing is reported.
void TestDoubleSpinBox::empty_text_committed_keeps_the_raw_value()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(quint32, raw);
    QFETCH(QString, shown);
    QFETCH(bool, focus_out);

    auto box = make_box(interval, minimum, maximum, raw);
    QCOMPARE(box->text(), shown);
    CQvControlRecorder recorder(box.get());
    text_field(box.get())->selectAll();
    QTest::keyClick(text_field(box.get()), Qt::Key_Delete);
    QCOMPARE(text_field(box.get())->text(), QString());
    if (focus_out) {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box.get(), &event);
    } else {
        QTest::keyClick(box.get(), Qt::Key_Return);
    }
    QCOMPARE(box->value(), raw);
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value_text(), shown);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen());
}

// 0 to 10 in half steps at its top, raw 20, then a raw value above the
// range: a step down goes to raw 20, whose number the box still held, and
// is reported with the text the box shows.
void TestDoubleSpinBox::step_back_from_outside_onto_the_held_number()
{
    auto box = make_box(0.5, 0, 10, 20);
    CQvControlRecorder recorder(box.get());
    QVERIFY(!box->set_value(25));
    QCOMPARE(box->text(), QStringLiteral("12.5"));
    QTest::keyClick(box.get(), Qt::Key_Down);
    QCOMPARE(box->text(), QStringLiteral("10.0"));
    QCOMPARE(box->value(), 20u);
    QCOMPARE(box->value_text(), QStringLiteral("10.0"));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(20u, QStringLiteral("10.0"))});
}

void TestDoubleSpinBox::return_or_focus_loss_keeps_the_raw_value_shown_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");

    // Grid values half way between two shown numbers: neighbours show
    // alike, and the number shown lies as near the next grid value.
    QTest::newRow("0.01 from 0.005") << 0.01 << 0.005 << 1.005;
    QTest::newRow("0.001 from -0.0005") << 0.001 << -0.0005 << 0.0995;
    // The last grid value lies past the maximum (255 / 0.4 rounds up to
    // raw 638, 255.2), so the box shows it as 255.0.
    QTest::newRow("0.4 up to 255") << 0.4 << 0.0 << 255.0;
    QTest::newRow("0.2 from -0.1 up to 1") << 0.2 << -0.1 << 1.0;
}

// Return or leaving the box without an edit keeps every raw value the box
// holds and reports nothing (Qt reports the number it holds again).
void TestDoubleSpinBox::return_or_focus_loss_keeps_the_raw_value_shown()
{
    QFETCH(double, interval);
    QFETCH(double, minimum);
    QFETCH(double, maximum);

    auto box = make_box(interval, minimum, maximum, 0);
    QStringList wrong;
    for (const bool focus_out : {false, true}) {
        for (quint32 raw = 0; raw <= box->raw_maximum(); ++raw) {
            QVERIFY(box->set_value(raw));
            const QString shown = box->text();
            CQvControlRecorder recorder(box.get());
            finish_edit(box.get(), focus_out);
            if (box->value() != raw || box->text() != shown || !recorder.seen.isEmpty())
                wrong << QStringLiteral("%1 on raw %2 (%3): holds %4 (%5)")
                             .arg(focus_out ? QStringLiteral("focus out") : QStringLiteral("Return"))
                             .arg(raw)
                             .arg(shown)
                             .arg(box->value())
                             .arg(box->text());
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, first: %2").arg(wrong.size()).arg(wrong.value(0))));
}

void TestDoubleSpinBox::return_keeps_a_raw_value_outside_the_range_data()
{
    QTest::addColumn<quint32>("outside");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("focus_out");

    QTest::newRow("above, Return") << 25u << QStringLiteral("12.5") << false;
    QTest::newRow("above, focus out") << 25u << QStringLiteral("12.5") << true;
    QTest::newRow("far above, Return") << 5000u << QStringLiteral("2500.0") << false;
}

// 0 to 10 in half steps at raw 4, then the chip holds a raw value above the
// range: Return or leaving the box without an edit keeps that raw value and
// reports no other (the box held 2.0 before).
void TestDoubleSpinBox::return_keeps_a_raw_value_outside_the_range()
{
    QFETCH(quint32, outside);
    QFETCH(QString, shown);
    QFETCH(bool, focus_out);

    auto box = make_box(0.5, 0, 10, 4);
    QVERIFY(!box->set_value(outside));
    CQvControlRecorder recorder(box.get());
    finish_edit(box.get(), focus_out);
    QCOMPARE(box->value(), outside);
    QCOMPARE(box->text(), shown);
    QVERIFY(box->is_outside_range());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen());
}

void TestDoubleSpinBox::a_number_typed_over_a_raw_value_outside_is_reported_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("outside");
    QTest::addColumn<QString>("shown_outside");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("focus_out");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<QString>("shown");

    // 2.0 is the number the box held behind the raw value outside.
    const QString system;  // the locale of the machine
    QTest::newRow("held number, Return") << system << 0u << 25u << QStringLiteral("12.5") << QStringLiteral("2")
                                         << false << 4u << QStringLiteral("2.0");
    QTest::newRow("held number, focus out") << system << 0u << 25u << QStringLiteral("12.5") << QStringLiteral("2")
                                            << true << 4u << QStringLiteral("2.0");
    QTest::newRow("other number, focus out") << system << 0u << 25u << QStringLiteral("12.5") << QStringLiteral("3")
                                             << true << 6u << QStringLiteral("3.0");
    // Numbers typed as the locale writes them.
    QTest::newRow("decimal comma, held number") << QStringLiteral("de_DE") << 0u << 25u << QStringLiteral("12,5")
                                                << QStringLiteral("2,0") << false << 4u << QStringLiteral("2,0");
    QTest::newRow("decimal comma, focus out") << QStringLiteral("de_DE") << 0u << 25u << QStringLiteral("12,5")
                                              << QStringLiteral("2,0") << true << 4u << QStringLiteral("2,0");
    QTest::newRow("decimal comma, other number") << QStringLiteral("de_DE") << 0u << 25u << QStringLiteral("12,5")
                                                 << QStringLiteral("3,5") << false << 7u << QStringLiteral("3,5");
    QTest::newRow("decimal comma, far above") << QStringLiteral("fr_FR") << 0u << 2500u << QStringLiteral("1250,0")
                                              << QStringLiteral("2,0") << true << 4u << QStringLiteral("2,0");
    // A minus sign of its own (U+2212) and a space between groups.
    QTest::newRow("minus sign of the locale")
        << QStringLiteral("sv_SE") << 2u << 1u << QString::fromUtf16(u"\u22120,5") << QStringLiteral("2,0") << false
        << 6u << QStringLiteral("2,0");
    QTest::newRow("point, other group separator") << QStringLiteral("de_CH") << 0u << 25u << QStringLiteral("12.5")
                                                  << QStringLiteral("2.0") << false << 4u << QStringLiteral("2.0");
}

// 0 to 10 in half steps at 2.0, then the chip holds a raw value outside the
// range: a number the engineer types and commits is reported with its raw
// value, also the one the box held before (the chip still holds the value
// outside).
void TestDoubleSpinBox::a_number_typed_over_a_raw_value_outside_is_reported()
{
    QFETCH(QString, locale);
    QFETCH(quint32, start);
    QFETCH(quint32, outside);
    QFETCH(QString, shown_outside);
    QFETCH(QString, typed);
    QFETCH(bool, focus_out);
    QFETCH(quint32, raw);
    QFETCH(QString, shown);

    std::unique_ptr<CQvDefaultLocale> in;
    if (!locale.isEmpty()) {
        in = std::make_unique<CQvDefaultLocale>(locale);
    }
    auto box = make_box(0.5, 0, 10, start + 4, start);
    QVERIFY(!box->set_value(outside));
    QCOMPARE(box->text(), shown_outside);
    CQvControlRecorder recorder(box.get());
    text_field(box.get())->selectAll();
    type_like_a_user(box.get(), typed);
    finish_edit(box.get(), focus_out);
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value(), raw);
    QVERIFY(!box->is_outside_range());
    QVERIFY(!recorder.seen.isEmpty());
    QCOMPARE(recorder.seen.last(), seen(raw, shown));
}

void TestDoubleSpinBox::every_commit_reports_the_raw_value_shown_data()
{
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("empty_it");
    QTest::addColumn<bool>("focus_out");
    QTest::addColumn<quint32>("committed");
    QTest::addColumn<QString>("shown");

    // 1000.00048828 (the text before the last digit typed) and the number
    // of raw 2048001 differ in the 13th significant digit, below what Qt
    // tells apart when it compares an old and a new number.
    QTest::newRow("typed, focus out") << 2048000u << QStringLiteral("1000.000488281") << false << true << 2048001u
                                      << QStringLiteral("1000.000488281");
    QTest::newRow("typed, Return") << 2048000u << QStringLiteral("1000.000488281") << false << false << 2048001u
                                   << QStringLiteral("1000.000488281");
    // 1000.00048828 typed (raw 2048000 is reported), then the field emptied:
    // the box shows the raw value it held, 2048001, whose number Qt takes
    // for the one typed.
    QTest::newRow("emptied field, Return") << 2048001u << QStringLiteral("1000.00048828") << true << false << 2048001u
                                           << QStringLiteral("1000.000488281");
    QTest::newRow("emptied field, focus out") << 2048001u << QStringLiteral("1000.00048828") << true << true
                                              << 2048001u << QStringLiteral("1000.000488281");
}

// A double box in steps of 1/2048 up to 2097151.99951171875: every commit
// reports the raw value the box then shows when it differs from the last
// one reported.
void TestDoubleSpinBox::every_commit_reports_the_raw_value_shown()
{
    QFETCH(quint32, raw);
    QFETCH(QString, typed);
    QFETCH(bool, empty_it);
    QFETCH(bool, focus_out);
    QFETCH(quint32, committed);
    QFETCH(QString, shown);

    auto box = make_box(0.00048828125, 0, 2097151.99951171875, raw);
    CQvControlRecorder recorder(box.get());
    text_field(box.get())->selectAll();
    type_like_a_user(box.get(), typed);
    if (empty_it) {
        empty_text_field(box.get());
    }
    finish_edit(box.get(), focus_out);
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value(), committed);
    // Reported when the commit changed the raw value held.
    QCOMPARE(!recorder.seen.isEmpty(), committed != raw);
    if (!recorder.seen.isEmpty())
        QCOMPARE(recorder.seen.last(), seen(committed, shown));
}

void TestDoubleSpinBox::a_raw_value_outside_shown_as_the_range_end_is_kept_data()
{
    QTest::addColumn<bool>("focus_out");
    QTest::newRow("Return") << false;
    QTest::newRow("focus out") << true;
}

// val/4096 from 0 to 1 shown with two decimals: raw 4097, above the range,
// shows as 1.00, a number of the range. A commit without an edit keeps it
// and reports nothing.
void TestDoubleSpinBox::a_raw_value_outside_shown_as_the_range_end_is_kept()
{
    QFETCH(bool, focus_out);
    CQvDoubleSpinBox box(nullptr, QStringLiteral("f"), true, QStringLiteral("val/4096"), QStringLiteral("val*4096"), 0,
                         0.01, 0, 1, 2048, false);
    QVERIFY(!box.set_value(4097));
    QCOMPARE(box.text(), QStringLiteral("1.00"));
    CQvControlRecorder recorder(&box);
    finish_edit(&box, focus_out);
    QCOMPARE(box.value(), 4097u);
    QVERIFY(box.is_outside_range());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen());
}

void TestDoubleSpinBox::a_number_typed_over_a_raw_value_outside_shows_as_typed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("3.5") << QStringLiteral("3.5") << 7u << QStringLiteral("3.5");
    QTest::newRow("10") << QStringLiteral("10") << 20u << QStringLiteral("10.0");
}

// 0 to 10 in half steps, the chip holding raw 25 (12.5): each key typed
// over it stays as typed (the number of the value outside is not put back
// under the caret), and the number typed is committed.
void TestDoubleSpinBox::a_number_typed_over_a_raw_value_outside_shows_as_typed()
{
    QFETCH(QString, typed);
    QFETCH(quint32, raw);
    QFETCH(QString, shown);

    auto box = make_box(0.5, 0, 10, 4);
    QVERIFY(!box->set_value(25));
    text_field(box.get())->selectAll();
    type_like_a_user(box.get(), typed);
    QCOMPARE(text_field(box.get())->text(), typed);
    QTest::keyClick(box.get(), Qt::Key_Return);
    QCOMPARE(box->text(), shown);
    QCOMPARE(box->value(), raw);
}

void TestDoubleSpinBox::a_space_typed_between_digits_leaves_their_places_data()
{
    QTest::addColumn<QString>("locale");
    // In the C form (a space of its own kind where it stands); typed in the
    // locale's digits.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("focus_out");

    const QChar no_break(0x00A0);
    const QChar narrow(0x202F);
    for (const char *locale : {"C", "de_DE", "fr_FR", "ar_EG"}) {
        for (const bool focus_out : {false, true}) {
            auto row = [locale, focus_out](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s, %s", locale, name, focus_out ? "focus out" : "Return");
            };
            row("5 000") << locale << "5 000" << focus_out;
            row("5 000 with a no-break space") << locale << QStringLiteral("5%1000").arg(no_break) << focus_out;
            row("5 000 with a narrow no-break space") << locale << QStringLiteral("5%1000").arg(narrow) << focus_out;
        }
    }
}

// 0 to 10000 in half steps, holding 3.5: 5 000 typed, a space between the
// thousands as French writes them (and as the integer box takes them). The
// box commits 5000 or, where it takes the text for no number, keeps 3.5;
// the digits after the space never become decimals (5.0).
void TestDoubleSpinBox::a_space_typed_between_digits_leaves_their_places()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, focus_out);
    const CQvDefaultLocale in(locale);
    auto box = make_box(0.5, 0, 10000, 7);
    text_field(box.get())->selectAll();
    type_like_a_user(box.get(), in_locale_form(typed, QLocale()));
    const QString before = text_field(box.get())->text();
    finish_edit(box.get(), focus_out);
    QVERIFY2(box->value() == 10000u || box->value() == 7u,
             qPrintable(QStringLiteral("the field showed \"%1\" before the commit, then \"%2\" (raw %3)")
                            .arg(before, box->text())
                            .arg(box->value())));
}

QTEST_MAIN(TestDoubleSpinBox)
#include "test_double_spin_box.moc"
