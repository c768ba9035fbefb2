#include <QtTest>

#include "datafit/fit/calc_points.h"
#include "datafit/fit/number_text.h"
#include "datafit/fit/polyfit_algo.h"
#include "far_fit_fixture.h"

#include <cmath>

Q_DECLARE_METATYPE(long double)

// Points computed from a fitted polynomial text at the values of a range.
class TestCalcPoints : public QObject
{
    Q_OBJECT

private slots:
    void points_data();
    void points();
    void decimals_of_a_line_data();
    void decimals_of_a_line();
    void fit_points_are_the_fits_values_data();
    void fit_points_are_the_fits_values();
    void fit_points_round_as_their_text_data();
    void fit_points_round_as_their_text();
};

void TestCalcPoints::points_data()
{
    QTest::addColumn<QString>("polynomial");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("value");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("decimals");

    QTest::newRow("ordinary") << "1.5 * x^2-2 * x + 3" << false << 2.0 << QPointF(2, 5) << 2;
    QTest::newRow("rounded to 2 decimals") << "0.333333 * x" << false << 1.0 << QPointF(1, 0.33) << 2;
    QTest::newRow("negative value") << "1 * x^3 + 1" << false << -2.0 << QPointF(-2, -7) << 2;
    QTest::newRow("one million") << "2 * x + 1" << false << 1e6 << QPointF(1e6, 2000001) << 2;
    QTest::newRow("large value keeps its digits")
        << "1 * x" << false << 1234567.25 << QPointF(1234567.25, 1234567.25) << 2;
    QTest::newRow("small value") << "1000000 * x" << false << 1.5e-5 << QPointF(1.5e-5, 15) << 2;
    QTest::newRow("tiny value") << "100000000 * x^2" << false << 3e-4 << QPointF(3e-4, 9) << 2;
    QTest::newRow("reverse") << "0.5 * y^2-1 * y" << true << 6.0 << QPointF(12, 6) << 2;
    QTest::newRow("reverse, large value") << "0.001 * y" << true << 2.5e6 << QPointF(2500, 2.5e6) << 2;
    QTest::newRow("leading plus") << "+5 * x + 1" << false << 2.0 << QPointF(2, 11) << 2;
    // As many decimals as the data show: values of 1e-4 keep their digits.
    QTest::newRow("9 decimals") << "0.0001 * x^2 + 0.000012345678" << false << 1.0 << QPointF(1, 0.000112346) << 9;
}

void TestCalcPoints::points()
{
    QFETCH(QString, polynomial);
    QFETCH(bool, reverse);
    QFETCH(double, value);
    QFETCH(QPointF, point);
    QFETCH(int, decimals);

    const QList<QPointF> points = calc_formula_points(polynomial, {value}, reverse, decimals);
    QCOMPARE(points.size(), 1);
    QCOMPARE(points.first(), point);
}

// The calculated values of a line keep the decimals its data show, 2 at
// the least: the dependent values count (y, or x with Reverse).
void TestCalcPoints::decimals_of_a_line_data()
{
    QTest::addColumn<QList<QPointF>>("line");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("decimals");
    const QList<QPointF> small{{1, 4e-5}, {2, 0.000123}, {3, 1.5e-3}};
    QTest::newRow("ordinary data") << QList<QPointF>{{200, 1.86}, {300, 2.58}} << false << 2;
    QTest::newRow("integers") << QList<QPointF>{{1, 100}, {2, 200}} << false << 2;
    QTest::newRow("Pontius") << QList<QPointF>{{150000, 0.11019}, {300000, 0.21956}} << false << 5;
    QTest::newRow("y near 1e-4") << small << false << 6;
    QTest::newRow("reverse takes x") << small << true << 2;
    QTest::newRow("no points") << QList<QPointF>() << false << 2;
}

void TestCalcPoints::decimals_of_a_line()
{
    QFETCH(QList<QPointF>, line);
    QFETCH(bool, reverse);
    QFETCH(int, decimals);
    QCOMPARE(calc_decimals(line, reverse), decimals);
}

void TestCalcPoints::fit_points_are_the_fits_values_data()
{
    add_far_fit_rows(true);
}

// Each point computed from a fit is the fit's value (computed offline in
// 600-bit arithmetic) rounded to the decimals the data show, however far
// from 0 its values lie and however small they are; with Reverse the two
// coordinates trade places. The power form evaluated in double gave
// -9961472 for 1.69 at degree 5 near x = 1e6.
void TestCalcPoints::fit_points_are_the_fits_values()
{
    QFETCH(int, set);
    QFETCH(bool, reverse);
    const SFarFitSet data = far_fit_sets().at(set);
    const QList<double> x = data.xs();
    CQvPolyfitAlgo fit;
    QVERIFY(fit_far_set(data, &fit));

    const int decimals = std::max(2, shown_decimals(data.y));
    const QList<QPointF> points = calc_fit_points(fit.fitted(), x, reverse, decimals);
    QCOMPARE(points.size(), x.size());
    const long double half_unit = 0.5L * std::pow(10.0L, -decimals);
    for (int i = 0; i < x.size(); ++i) {
        const double value = reverse ? points.at(i).y() : points.at(i).x();
        const double result = reverse ? points.at(i).x() : points.at(i).y();
        QCOMPARE(value, x.at(i));
        // Rounded once: within half a unit of the last decimal, and the
        // double nearest to a number of that many decimals.
        const long double miss = std::fabs(static_cast<long double>(result) - data.fitted.at(i));
        QVERIFY2(miss <= half_unit * (1 + 1e-9L),
                 qPrintable(QStringLiteral("at %1: %2, fit %3")
                                .arg(x.at(i), 0, 'g', 17)
                                .arg(result, 0, 'g', 17)
                                .arg(static_cast<double>(data.fitted.at(i)), 0, 'g', 17)));
        QCOMPARE(decimals_text_value(result, decimals), result);
    }
}

void TestCalcPoints::fit_points_round_as_their_text_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<int>("decimals");

    QTest::newRow("a tie goes to the even digit") << 0.125L << 2;
    QTest::newRow("just below a tie") << 2.675L << 2;  // 2.67499999..
    QTest::newRow("a tie in extended precision") << 1.0L + 0x1p-60L << 0;
    QTest::newRow("next to a tie") << 0.5L - 0x1p-64L << 0;
    QTest::newRow("negative, rounds to -0") << -0.004L << 2;
    QTest::newRow("ordinary") << 1.68982999794L << 9;
    QTest::newRow("17 decimals") << 0.12345678901234567891L << 17;
    QTest::newRow("22 decimals") << 3.14159265358979323846L << 22;
    QTest::newRow("more decimals than a double holds") << 1e-30L / 3 << 40;
    QTest::newRow("beyond 2^52 when scaled") << 123456789.123456789L << 9;
    QTest::newRow("all the digits of a double") << 12.345678901234567891L << 15;
    QTest::newRow("largest whole number below 2^52") << 4503599627370495.4L << 0;
    QTest::newRow("beyond the double range") << 1e400L << 2;
}

// A calculated value is the fit's value rounded to the decimals as a text
// of them reads back, also where it is computed without the text.
void TestCalcPoints::fit_points_round_as_their_text()
{
    QFETCH(long double, value);
    QFETCH(int, decimals);

    SQvFittedPolynomial constant;
    constant.terms = 1;
    std::frexp(value, &constant.exponent);
    constant.basis[0] = SQvDoubleDouble(std::ldexp(value, -constant.exponent));
    QCOMPARE(constant.value(0.0), value);
    const double expected = decimals_text_value(value, decimals);
    const double result = calc_fit_points(constant, {0.0}, false, decimals).first().y();
    QVERIFY2(result == expected && std::signbit(result) == std::signbit(expected),
             qPrintable(QStringLiteral("%1 for %2").arg(result, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

QTEST_GUILESS_MAIN(TestCalcPoints)
#include "test_calc_points.moc"
