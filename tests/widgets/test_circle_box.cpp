// Circle box: gauge and spin box set up from minimum, maximum, step and
// value; changes on the gauge move the number by whole steps; the font
// follows the size; reset_parameters replaces the pair.

#include "widgets/circle_box.h"
#include "widgets/dsp_double_spin_box.h"
#include "widgets/gauge_progress.h"

#include <QSignalSpy>
#include <QtTest>

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row and builds a new box each time.
class TestCircleBox : public QObject
{
    Q_OBJECT

private slots:
    void construction_sets_both_children();
    void gauge_change_moves_by_whole_steps_data();
    void gauge_change_moves_by_whole_steps();
    void spin_change_moves_the_gauge();
    void user_turns_the_gauge();
    void font_follows_the_side_data();
    void font_follows_the_side();
    void setters_reconfigure_the_same_pair();
    void set_editable_and_text_colour();
    void reset_parameters_leaves_one_pair();
};

void TestCircleBox::construction_sets_both_children()
{
    // The step sets the number of decimals everywhere: 0.5 needs one, so the gauge precision is 1,
    // the number reads 20.0 and the tooltip shows both limits with one decimal.
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    QCOMPARE(box.findChildren<CQvGaugeProgress *>().size(), 1);
    QCOMPARE(box.findChildren<CQvDspDoubleSpinBox *>().size(), 1);
    CQvGaugeProgress *gauge = box.gauge();
    CQvDspDoubleSpinBox *spin = box.spin_box();
    QCOMPARE(gauge->getValue(), 20.0);
    QCOMPARE(gauge->getPrecision(), 1);
    QCOMPARE(gauge->getMinValue(), 0.0);
    QCOMPARE(gauge->getMaxValue(), 100.0);
    QCOMPARE(spin->value(), 20.0);
    QCOMPARE(spin->decimals(), 1);
    QCOMPARE(spin->text(), QStringLiteral("20.0"));
    QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QCOMPARE(box.toolTip(), QStringLiteral("[0.0, 100.0]"));
    QCOMPARE(box.value(), 20.0);
}

void TestCircleBox::gauge_change_moves_by_whole_steps_data()
{
    QTest::addColumn<double>("gauge_value");
    QTest::addColumn<double>("expected");
    // Steps are counted from the current value 20, not from the minimum: (23.3 - 20) / 0.5 = 6.6,
    // rounded to 7, gives 20 + 7 * 0.5 = 23.5.
    QTest::newRow("6.6 steps round to 7") << 23.3 << 23.5;
    // 1.25 above 20 is 2.5 steps, which rounds to 3 and gives 21.5.
    QTest::newRow("a half rounds up") << 21.25 << 21.5;
    // 1.25 below 20 is -2.5 steps, which rounds up to -2 and gives 19.0. Rounding halves away from
    // zero would give -3 steps and 18.5.
    QTest::newRow("a half below rounds up toward the value") << 18.75 << 19.0;
    QTest::newRow("less than half a step stays") << 20.2 << 20.0;
}

void TestCircleBox::gauge_change_moves_by_whole_steps()
{
    QFETCH(double, gauge_value);
    QFETCH(double, expected);
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    QSignalSpy reports(&box, &CQvCircleBox::sig_value_changed);
    box.gauge()->setValue(gauge_value);
    // The signal carries 0 in each row, so the expected number can only come from the value stored
    // in the gauge, not from the argument.
    emit box.gauge()->valueChanged(0);
    QCOMPARE(box.spin_box()->value(), expected);
    // 20.2 is 0.4 of a step away, so the number does not change and nothing is reported.
    if (expected == 20.0) {
        QCOMPARE(reports.count(), 0);
    } else {
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.at(0).at(0).toDouble(), expected);
        // The gauge follows the number it caused.
        QCOMPARE(box.gauge()->getValue(), expected);
    }
}

void TestCircleBox::spin_change_moves_the_gauge()
{
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    QSignalSpy reports(&box, &CQvCircleBox::sig_value_changed);
    // The change passes from the number to the gauge. Exactly one report shows that the gauge
    // following along does not set off a second one.
    box.set_spin_value(42.5);
    QCOMPARE(box.gauge()->getValue(), 42.5);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(box.value(), 42.5);
}

void TestCircleBox::user_turns_the_gauge()
{
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    box.resize(160, 160);
    box.show();
    // The click below is placed from the gauge's width, so the window has to be on screen with its
    // final geometry first.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy reports(&box, &CQvCircleBox::sig_value_changed);
    CQvGaugeProgress *gauge = box.gauge();
    // The top of the ring is the middle of the range.
    QTest::mouseClick(gauge, Qt::LeftButton, Qt::NoModifier, QPoint(gauge->width() / 2, 3));
    // From 20 to 50 is exactly 60 steps of 0.5, so no rounding shows here.
    QCOMPARE(box.value(), 50.0);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toDouble(), 50.0);
}

void TestCircleBox::font_follows_the_side_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("points");
    // The rows fit a point size of the smaller side divided by 8 in whole numbers, but at least 1:
    // 160 / 8 = 20, 88 / 8 = 11, and 7 / 8 = 0 is raised to 1.
    QTest::newRow("160 square") << QSize(160, 160) << 20;
    QTest::newRow("the smaller side counts") << QSize(300, 88) << 11;
    QTest::newRow("7 pixels still get 1 point") << QSize(7, 7) << 1;
}

void TestCircleBox::font_follows_the_side()
{
    QFETCH(QSize, size);
    QFETCH(int, points);
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    // An explicit minimum of 1 by 1 lets the resize go down to 7 by 7; a larger minimum would hold
    // the box above it. The size check below confirms that the row's size was really reached.
    box.setMinimumSize(1, 1);
    box.resize(size);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.size(), size);
    CQvDspDoubleSpinBox *spin = box.spin_box();
    QCOMPARE(spin->font().pointSize(), points);
    QCOMPARE(spin->font().family(), QStringLiteral("times"));
    // Centred, halves toward zero.
    QCOMPARE(spin->pos(), QPoint((size.width() - spin->width()) / 2, (size.height() - spin->height()) / 2));
}

void TestCircleBox::setters_reconfigure_the_same_pair()
{
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    CQvGaugeProgress *gauge = box.gauge();
    CQvDspDoubleSpinBox *spin = box.spin_box();

    // A step of 0.01 needs two decimals. The pointers taken before must still match, because the
    // setters change the existing children and do not make new ones.
    box.set_step(0.01);
    QCOMPARE(box.gauge(), gauge);
    QCOMPARE(box.spin_box(), spin);
    QCOMPARE(gauge->getPrecision(), 2);
    QCOMPARE(spin->decimals(), 2);
    QCOMPARE(box.toolTip(), QStringLiteral("[0.00, 100.00]"));

    QSignalSpy reports(&box, &CQvCircleBox::sig_value_changed);
    // A step of 1 needs no decimals, so the tooltip limits lose their point.
    box.set_parameters(-10, 10, 1, 3);
    QCOMPARE(spin->value(), 3.0);
    QCOMPARE(gauge->getValue(), 3.0);
    QCOMPARE(gauge->getMinValue(), -10.0);
    QCOMPARE(box.toolTip(), QStringLiteral("[-10, 10]"));
    // The new range may clamp the old number on the way: the last report
    // is the new value.
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.last().at(0).toDouble(), 3.0);

    box.set_range(0, 5);
    QCOMPARE(spin->maximum(), 5.0);
    QCOMPARE(gauge->getMaxValue(), 5.0);
    box.set_value(4);
    QCOMPARE(box.value(), 4.0);
    box.set_minimum(2);
    // The value 4 lies above the new maximum 3 and is pulled down to it.
    box.set_maximum(3);
    QCOMPARE(box.value(), 3.0);
    QCOMPARE(box.findChildren<CQvGaugeProgress *>().size(), 1);
    QCOMPARE(box.findChildren<CQvDspDoubleSpinBox *>().size(), 1);
}

void TestCircleBox::set_editable_and_text_colour()
{
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    box.set_editable(false);
    QVERIFY(box.spin_box()->isReadOnly());
    box.set_editable(true);
    QVERIFY(!box.spin_box()->isReadOnly());

    box.set_text_color(QColor(10, 20, 30));
    QCOMPARE(box.spin_box()->styleSheet(),
             QStringLiteral("background-color: transparent; border: 0px; color: rgb(10, 20, 30)"));
    // Hue 0 at full saturation and value is red. The style sheet has to spell out RGB parts even
    // for a colour given as HSV.
    box.set_text_color(QColor::fromHsv(0, 255, 255));
    QCOMPARE(box.spin_box()->styleSheet(),
             QStringLiteral("background-color: transparent; border: 0px; color: rgb(255, 0, 0)"));
}

void TestCircleBox::reset_parameters_leaves_one_pair()
{
    CQvCircleBox box(nullptr, 0, 100, 0.5, 20);
    box.resize(160, 160);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // A QPointer turns null when its object is destroyed. The checks follow the call directly, so
    // the old pair must be gone by the time reset_parameters returns.
    QPointer<CQvGaugeProgress> old_gauge = box.gauge();
    QPointer<CQvDspDoubleSpinBox> old_spin = box.spin_box();

    box.reset_parameters(0, 10, 0.1, 5);
    QVERIFY(old_gauge.isNull());
    QVERIFY(old_spin.isNull());
    // The box answers with the new value 5 before build_controls has run, so the number does not
    // depend on the old spin box.
    QCOMPARE(box.value(), 5.0);
    box.set_bg_color(Qt::red);  // nothing to colour: no crash

    box.build_controls();
    QCOMPARE(box.findChildren<CQvGaugeProgress *>().size(), 1);
    QCOMPARE(box.findChildren<CQvDspDoubleSpinBox *>().size(), 1);
    QCOMPARE(box.spin_box()->value(), 5.0);
    QCOMPARE(box.gauge()->getPrecision(), 1);
    // The box was already on screen when the pair was built. Qt keeps a child added to a visible
    // parent hidden until it is shown, so build_controls has to see to that.
    QVERIFY(box.spin_box()->isVisible());
    // No resize came after the build, yet the font already fits the side: 160 / 8 = 20.
    QCOMPARE(box.spin_box()->font().pointSize(), 20);

    // The new pair is wired like the first.
    QSignalSpy reports(&box, &CQvCircleBox::sig_value_changed);
    box.set_spin_value(7);
    QCOMPARE(box.gauge()->getValue(), 7.0);
    QCOMPARE(reports.count(), 1);
    // With a step of 0.1, 8.04 is 10.4 steps above 7. That rounds to 10 steps and gives 8.0.
    box.gauge()->setValue(8.04);
    emit box.gauge()->valueChanged(8);
    QCOMPARE(box.value(), 8.0);
}

QTEST_MAIN(TestCircleBox)
#include "test_circle_box.moc"
