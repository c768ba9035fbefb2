#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <sys/resource.h>

#include "bunched_lines.h"
#include "datafit/fit/formula_text.h"
#include "datafit/fit/polyfit_algo.h"

Q_DECLARE_METATYPE(EBunchedShape)

// Fit coefficients and the formula text the fitting tool writes from them.
class TestPolyfitAlgo : public QObject
{
    Q_OBJECT

private slots:
    void fits_small_cases_data();
    void fits_small_cases();
    void refuses_lists_of_different_length();
    void two_x_one_step_apart_below_the_normal_doubles_are_fitted_data();
    void two_x_one_step_apart_below_the_normal_doubles_are_fitted();
    void refuses_results_that_are_no_numbers_data();
    void refuses_results_that_are_no_numbers();
    void fresh_fit_keeps_nothing_of_the_previous_one();
    void many_points_keep_the_shown_digits_data();
    void many_points_keep_the_shown_digits();
    void exact_polynomial_gives_exact_formula_text_data();
    void exact_polynomial_gives_exact_formula_text();
    void exact_polynomial_far_from_zero_is_fitted_data();
    void exact_polynomial_far_from_zero_is_fitted();
    void spread_sets_are_fitted_in_one_pass_data();
    void spread_sets_are_fitted_in_one_pass();
    void bunched_lines_are_not_factorised_data();
    void bunched_lines_are_not_factorised();
    void sets_too_steep_to_hold_are_refused_unfactorised_data();
    void sets_too_steep_to_hold_are_refused_unfactorised();
    void steep_least_squares_with_a_fit_near_it_is_fitted_data();
    void steep_least_squares_with_a_fit_near_it_is_fitted();
    void factorised_sets_are_rotated_once_data();
    void factorised_sets_are_rotated_once();
    void a_factorised_set_is_fitted_without_a_large_block_of_memory_data();
    void a_factorised_set_is_fitted_without_a_large_block_of_memory();
    void a_factorisation_has_the_same_bits_on_any_number_of_threads_data();
    void a_factorisation_has_the_same_bits_on_any_number_of_threads();
    void a_factorisation_without_room_for_its_rotations_has_the_same_bits_data();
    void a_factorisation_without_room_for_its_rotations_has_the_same_bits();
};

using Coefficients = QList<double>;

void TestPolyfitAlgo::fits_small_cases_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<int>("n");
    QTest::addColumn<Coefficients>("expected");

    QTest::newRow("y = 2x + 1") << QList<double>{0, 1, 2} << QList<double>{1, 3, 5} << 2 << Coefficients{1, 2};
    QTest::newRow("y = x^2") << QList<double>{-1, 0, 1} << QList<double>{1, 0, 1} << 3 << Coefficients{0, 0, 1};
    QTest::newRow("no points") << QList<double>{} << QList<double>{} << 2 << Coefficients{0, 0};
    QTest::newRow("one point, three unknowns") << QList<double>{2} << QList<double>{4} << 3 << Coefficients{4, 0, 0};
    // Rounding residue in the eliminated rows must not turn into coefficients.
    QTest::newRow("one point, odd value")
        << QList<double>{0.3} << QList<double>{1.7} << 6 << Coefficients{1.7, 0, 0, 0, 0, 0};
    QTest::newRow("repeated x, one distinct")
        << QList<double>{0.7, 0.7, 0.7} << QList<double>{1, 2, 3} << 4 << Coefficients{2, 0, 0, 0};
    QTest::newRow("two distinct x, degree 3")
        << QList<double>{0.1, 0.3, 0.1, 0.3} << QList<double>{1, 2, 1, 2} << 4 << Coefficients{0.5, 5, 0, 0};
    QTest::newRow("three distinct x, degree 5")
        << QList<double>{1.1, 2.2, 3.3} << QList<double>{1.21, 4.84, 10.89} << 6 << Coefficients{0, 0, 1, 0, 0, 0};
    // Far from x = 0 the rounding residue of the higher powers of the
    // centred fit became terms of x^2 and x^3 that are no doubles at the
    // ends: the constant was refused.
    QTest::newRow("constant near 3.5e164, degree 3")
        << QList<double>{3.538399046300167e+164, 3.538399046309589e+164, 3.5383990463190105e+164,
                         3.538399046328432e+164, 3.538399046337854e+164, 3.5383990463472757e+164}
        << QVector<double>(6, 118602024.4).toList() << 4 << Coefficients{118602024.4, 0, 0, 0};
}

void TestPolyfitAlgo::fits_small_cases()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(int, n);
    QFETCH(Coefficients, expected);

    CQvPolyfitAlgo fit;
    double coefficients[8];
    std::fill(std::begin(coefficients), std::end(coefficients), 99.0);
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, static_cast<qint8>(n), error));
    QVERIFY(error.isEmpty());
    for (int k = 1; k <= n; ++k) {
        QVERIFY2(std::fabs(coefficients[k] - expected.at(k - 1)) < 1e-9,
                 qPrintable(QStringLiteral("coefficient %1 is %2").arg(k).arg(coefficients[k], 0, 'g', 17)));
    }
    QCOMPARE(coefficients[0], 0.0);
}

// Two x values one step of the smallest subnormal apart have a line
// through them whose coefficients are doubles: the x differ by the range's
// whole width, far more than its 2^-1074. Where half of the span rounds to
// 0 (an odd count of steps at the low end), the fit was refused.
void TestPolyfitAlgo::two_x_one_step_apart_below_the_normal_doubles_are_fitted_data()
{
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");

    const double step = std::numeric_limits<double>::denorm_min();
    QTest::newRow("0 and one step") << 0.0 << step;
    QTest::newRow("minus one step and 0") << -step << 0.0;
    QTest::newRow("three and four steps") << 3 * step << 4 * step;
    QTest::newRow("0 and two steps") << 0.0 << 2 * step;
    QTest::newRow("two and three steps") << 2 * step << 3 * step;
}

void TestPolyfitAlgo::two_x_one_step_apart_below_the_normal_doubles_are_fitted()
{
    QFETCH(double, x1);
    QFETCH(double, x2);

    const double y1 = 1e-300;
    const double y2 = 2e-300;
    // The line through both points, its slope a double near 1e23.
    const long double slope = (static_cast<long double>(y2) - y1) / (static_cast<long double>(x2) - x1);
    const long double constant = y1 - slope * x1;
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY2(fit.polyfit({x1, x2}, {y1, y2}, coefficients, 2, error), qPrintable(error));
    QVERIFY2(std::fabs(coefficients[2] - slope) <= 1e-12L * std::fabs(slope),
             qPrintable(QStringLiteral("slope %1").arg(coefficients[2], 0, 'g', 17)));
    QVERIFY2(std::fabs(coefficients[1] - constant) <= 1e-12L * std::fabs(y1),
             qPrintable(QStringLiteral("constant %1").arg(coefficients[1], 0, 'g', 17)));
}

void TestPolyfitAlgo::refuses_lists_of_different_length()
{
    CQvPolyfitAlgo fit;
    double coefficients[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    QString error;
    QVERIFY(!fit.polyfit({1, 2, 3}, {1, 2}, coefficients, 2, error));
    QCOMPARE(error, QStringLiteral("Input data is error."));
    QCOMPARE(coefficients[1], 5.0);
}

void TestPolyfitAlgo::refuses_results_that_are_no_numbers_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<int>("n");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite y") << QList<double>{0, 1, 2} << QList<double>{1, inf, 5} << 2;
    QTest::newRow("nan x") << QList<double>{0, nan, 2} << QList<double>{1, 3, 5} << 2;
    QTest::newRow("huge y") << QList<double>{0, 1} << QList<double>{1e308, -1e308} << 2;
}

void TestPolyfitAlgo::refuses_results_that_are_no_numbers()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(int, n);
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY(!fit.polyfit(x, y, coefficients, static_cast<qint8>(n), error));
    QCOMPARE(error, QStringLiteral("Input data is error."));
}

void TestPolyfitAlgo::fresh_fit_keeps_nothing_of_the_previous_one()
{
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY(fit.polyfit({-1, 0, 1}, {1, 0, 1}, coefficients, 3, error));
    QVERIFY(fit.polyfit({2}, {4}, coefficients, 3, error));
    QCOMPARE(coefficients[1], 4.0);
    QCOMPARE(coefficients[2], 0.0);
    QCOMPARE(coefficients[3], 0.0);
}

void TestPolyfitAlgo::many_points_keep_the_shown_digits_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("shown");  // 6 significant digits, constant first
    // A long logged curve fitted at degree 5: the digits a least-squares
    // fit by orthogonal factorisation gives. Sums over many points that
    // drop their rounding errors lose the sixth digit of the x^5 term.
    QTest::newRow("1000 points") << 1000 << QStringList{"7.10045",     "0.0372585",    "-2.66447e-05",
                                                        "1.47748e-08", "-4.49066e-12", "5.20814e-16"};
    QTest::newRow("1000000 points") << 1000000 << QStringList{"7.02549",    "0.0375115",    "-2.69617e-05",
                                                              "1.4961e-08", "-4.54242e-12", "5.26312e-16"};
}

void TestPolyfitAlgo::many_points_keep_the_shown_digits()
{
    QFETCH(int, count);
    QFETCH(QStringList, shown);
    QList<double> x;
    QList<double> y;
    x.reserve(count);
    y.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double v = 500.0 + 2500.0 * i / count;
        x << v;
        y << 12.0 + 0.02 * v - 3.5e-6 * v * v + 0.3 * std::sin(v / 150.0);
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, 6, error));
    QStringList texts;
    for (int k = 1; k <= 6; ++k)
        texts << QString::number(coefficients[k], 'g', 6);
    QCOMPARE(texts, shown);
}

void TestPolyfitAlgo::exact_polynomial_gives_exact_formula_text_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("degree");
    QTest::addColumn<Coefficients>("polynomial");
    QTest::addColumn<QString>("text");

    // Each coefficient matters over its range, as in measured data.
    const Coefficients near_zero{3.5, -2.25, 0.125, -0.0375, 0.0025, -4.5e-05};
    const QStringList near_zero_texts{
        QStringLiteral("-2.25 * x + 3.5"), QStringLiteral("0.125 * x^2-2.25 * x + 3.5"),
        QStringLiteral("-0.0375 * x^3+0.125 * x^2-2.25 * x + 3.5"),
        QStringLiteral("0.0025 * x^4-0.0375 * x^3+0.125 * x^2-2.25 * x + 3.5"),
        QStringLiteral("-0.000045 * x^5+0.0025 * x^4-0.0375 * x^3+0.125 * x^2-2.25 * x + 3.5")};
    const Coefficients far{-1250, 4.5, -0.0035, 1.5e-06, -2.75e-10, 1.5e-14};
    const QStringList far_texts{
        QStringLiteral("4.5 * x-1250"), QStringLiteral("-0.0035 * x^2+4.5 * x-1250"),
        QStringLiteral("0.0000015 * x^3-0.0035 * x^2+4.5 * x-1250"),
        QStringLiteral("-0.000000000275 * x^4+0.0000015 * x^3-0.0035 * x^2+4.5 * x-1250"),
        QStringLiteral("0.000000000000015 * x^5-0.000000000275 * x^4+0.0000015 * x^3-0.0035 * x^2+4.5 * x-1250")};
    for (int degree = 1; degree <= 5; ++degree) {
        QTest::addRow("x = 0..20, degree %d", degree)
            << 0.0 << 20.0 << 1.0 << degree << near_zero << near_zero_texts.at(degree - 1);
        QTest::addRow("x = 500..3000, degree %d", degree)
            << 500.0 << 3000.0 << 10.0 << degree << far << far_texts.at(degree - 1);
    }
}

void TestPolyfitAlgo::exact_polynomial_gives_exact_formula_text()
{
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, step);
    QFETCH(int, degree);
    QFETCH(Coefficients, polynomial);
    QFETCH(QString, text);

    QList<double> x;
    QList<double> y;
    for (double v = first; v <= last; v += step) {
        double sum = 0.0;
        for (int k = 0; k <= degree; ++k) {
            sum += polynomial.at(k) * std::pow(v, k);
        }
        x << v;
        y << sum;
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error));
    QCOMPARE(polynomial_text(degree, coefficients, false), text);
}

void TestPolyfitAlgo::exact_polynomial_far_from_zero_is_fitted_data()
{
    QTest::addColumn<double>("first");  // of 17 points evenly apart
    QTest::addColumn<double>("last");
    QTest::addColumn<int>("degree");
    QTest::addColumn<double>("coefficient");  // of x^degree, the only term

    // x^degree is beyond the double range there, the term is not.
    QTest::newRow("degree 5, 1e62 .. 2e62") << 1e62 << 2e62 << 5 << 1e-300;
    QTest::newRow("degree 5, 1e100 .. 2e100") << 1e100 << 2e100 << 5 << 1e-300;
    QTest::newRow("degree 3, 1e104 .. 2e104") << 1e104 << 2e104 << 3 << 1e-300;
    QTest::newRow("degree 3, 1e150 .. 2e150") << 1e150 << 2e150 << 3 << 1e-300;
    QTest::newRow("degree 2, 1.3e154 .. 2.6e154") << 1.3e154 << 2.6e154 << 2 << 1e-300;
    QTest::newRow("degree 2, 0 .. 2e154") << 0.0 << 2e154 << 2 << 1e-307;
    QTest::newRow("degree 2, 1e250 .. 2e250") << 1e250 << 2e250 << 2 << 1e-300;
}

// Every term of the polynomial is a double at every point, as are its
// values: the fit is held, whatever x^degree alone is (the fit's points are
// its values in its own centred form, never a power of x alone).
void TestPolyfitAlgo::exact_polynomial_far_from_zero_is_fitted()
{
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(int, degree);
    QFETCH(double, coefficient);

    QList<double> x;
    QList<double> y;
    for (int i = 0; i <= 16; ++i) {
        x << first + (last - first) * (i / 16.0);
        long double term = coefficient;
        for (int k = 0; k < degree; ++k)
            term *= x.last();
        y << static_cast<double>(term);
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY2(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error), qPrintable(error));
    const SQvFittedPolynomial fitted = fit.fitted();
    for (int i = 0; i < x.size(); ++i)
        QVERIFY(std::fabs(fitted.value(x.at(i)) - y.at(i)) <= 1e-12 * std::fabs(y.last()));
}

void TestPolyfitAlgo::spread_sets_are_fitted_in_one_pass_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<bool>("logarithmic");  // x spaced by equal ratios, else by equal steps
    // 0: a ripple of 1.1 periods over the range, 1: the values of the curve
    // of x = 500..3000 in point order, 2: log10 x
    QTest::addColumn<int>("curve");
    QTest::addColumn<bool>("one_pass");

    // A half-span just over a power of two leaves t within [-0.5, 0.5]:
    // the sums were trusted only over |t| <= 1, and these went to the
    // factorisation, some 50 times slower.
    QTest::newRow("0..1025, ripple") << 0.0 << 1025.0 << false << 0 << true;
    QTest::newRow("1e9..1e9 + 1025, ripple") << 1e9 << 1e9 + 1025.0 << false << 0 << true;
    QTest::newRow("millisecond stamps over 4.1 s") << 1.7e12 << 1.7e12 + 4097.0 << false << 0 << true;
    QTest::newRow("sweep 20 Hz..20 kHz, curve") << 20.0 << 20000.0 << true << 1 << true;
    QTest::newRow("sweep 20 Hz..20 kHz, log10") << 20.0 << 20000.0 << true << 2 << true;
    QTest::newRow("sweep 1 Hz..1 GHz, log10") << 1.0 << 1e9 << true << 2 << true;
    QTest::newRow("0..2^40 + 1, ripple") << 0.0 << 0x1p40 + 1.0 << false << 0 << true;
    // All but one point within 1e-5 of 0: the sums cannot tell the powers
    // apart.
    QTest::newRow("bunched at 0, one point at 1") << 0.0 << 1.0 << false << -1 << false;
}

// Sets whose x values are not bunched are fitted from the sums of one pass,
// whatever their span, and the fit is the one of the same set with its x
// values scaled to a span of 1024 (t filling [-1, 1]): at the points their
// values agree to 1e-12 of the span of the values.
void TestPolyfitAlgo::spread_sets_are_fitted_in_one_pass()
{
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(bool, logarithmic);
    QFETCH(int, curve);
    QFETCH(bool, one_pass);

    constexpr int count = 3000;
    QList<double> x;
    QList<double> scaled;
    QList<double> y;
    for (int i = 0; i < count; ++i) {
        const double step = static_cast<double>(i) / (count - 1);
        double v = logarithmic ? first * std::pow(last / first, step) : first + (last - first) * step;
        if (curve < 0)
            v = i + 1 == count ? 1.0 : 1e-5 * step;
        x << v;
        scaled << 1024.0 * (v - first) / (last - first);
        const double u = 500.0 + 2500.0 * step;
        y << (curve == 0   ? 0.3 * std::sin(1025.0 / 150.0 * (v - first) / (last - first))
              : curve == 2 ? std::log10(v)
                           : 12.0 + 0.02 * u - 3.5e-6 * u * u + 0.3 * std::sin(u / 150.0));
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, 6, error));
    QCOMPARE(fit.solved_by_sums(), one_pass);
    if (!one_pass)
        return;
    const SQvFittedPolynomial fitted = fit.fitted();
    QVERIFY(fit.polyfit(scaled, y, coefficients, 6, error));
    QVERIFY(fit.solved_by_sums());
    const SQvFittedPolynomial reference = fit.fitted();
    const auto [least, most] = std::minmax_element(y.cbegin(), y.cend());
    for (int i = 0; i < count; ++i) {
        const long double miss = std::fabs(fitted.value(x.at(i)) - reference.value(scaled.at(i)));
        QVERIFY2(miss <= 1e-12L * (*most - *least),
                 qPrintable(QStringLiteral("at %1: %2 off").arg(x.at(i), 0, 'g', 17).arg(static_cast<double>(miss))));
    }
}

void TestPolyfitAlgo::bunched_lines_are_not_factorised_data()
{
    QTest::addColumn<EBunchedShape>("shape");
    QTest::newRow("calibration at x 0..1 and 100..101") << EBunchedShape::two_places;
    QTest::newRow("sweep with five far points") << EBunchedShape::few_far;
    QTest::newRow("two narrow clusters") << EBunchedShape::narrow_clusters;
    QTest::newRow("a cluster within 1e-5 and one far point") << EBunchedShape::tight_and_one;
}

// The benchmark's bunched lines of 1,000,000 points at degree 5: the sums
// of the powers of t cannot give their fit, and factorising the points one
// at a time took 2.4 to 3.6 s, 4 to 10 times the fit from the sums in a
// basis of the points (bench_datafit, bm_polyfit_degree5_bunched_line).
// Their exactness is tested at 20,000 points against exact fits
// (test_polyfit_accuracy).
void TestPolyfitAlgo::bunched_lines_are_not_factorised()
{
    QFETCH(EBunchedShape, shape);
    const SBunchedLine line = bunched_line(shape, 1000000);
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY(fit.polyfit(line.x, line.y, coefficients, 6, error));
    QVERIFY(!fit.solved_by_sums());
    QVERIFY(!fit.factorised());
}

void TestPolyfitAlgo::sets_too_steep_to_hold_are_refused_unfactorised_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("width");  // of the cluster, from x = 0
    QTest::addColumn<double>("far");    // the x of the last point
    QTest::addColumn<int>("degree");
    QTest::addColumn<bool>("held");

    QTest::newRow("0..10 and 1e6, degree 5") << 100000 << 10.0 << 1e6 << 5 << true;
    QTest::newRow("0..10 and 1e7, degree 5") << 100000 << 10.0 << 1e7 << 5 << false;
    QTest::newRow("0..10 and 1e9, degree 5") << 100000 << 10.0 << 1e9 << 5 << false;
    QTest::newRow("0..10 and 1e9, degree 4") << 100000 << 10.0 << 1e9 << 4 << false;
    QTest::newRow("0..10 and 1e9, degree 3") << 100000 << 10.0 << 1e9 << 3 << true;
    QTest::newRow("1,000,000 points within 1e-7 and 1") << 1000000 << 1e-7 << 1.0 << 5 << false;
}

// A cluster of points and one far from it, y a measured-like curve in
// point order: the farther that point, the steeper the least squares, until
// no fit can carry its values and the set is refused. The sums in a basis
// of the points show that, and the points are not factorised one at a
// time to find it (some ten times slower than a fit of the same size: 0.7
// s against 0.06 s at 100,000 points, 35 s at 1,000,000).
void TestPolyfitAlgo::sets_too_steep_to_hold_are_refused_unfactorised()
{
    QFETCH(int, count);
    QFETCH(double, width);
    QFETCH(double, far);
    QFETCH(int, degree);
    QFETCH(bool, held);

    QList<double> x;
    QList<double> y;
    x.reserve(count);
    y.reserve(count);
    for (int i = 0; i < count; ++i) {
        x << (i + 1 == count ? far : width * i / (count - 1));
        const double u = 500.0 + 2500.0 * i / count;
        y << 12.0 + 0.02 * u - 3.5e-6 * u * u + 0.3 * std::sin(u / 150.0);
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    QString error;
    QCOMPARE(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error), held);
    QVERIFY(!fit.factorised());
    if (held)
        return;
    QCOMPARE(error, QStringLiteral("Input data is error."));
    QCOMPARE(coefficients[1], 5.0);
}

void TestPolyfitAlgo::steep_least_squares_with_a_fit_near_it_is_fitted_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("far");  // the x of the last point
    QTest::addColumn<int>("degree");

    QTest::newRow("100 points and 1e11, degree 5") << 100 << 1e11 << 5;
    QTest::newRow("1000 points and 1e11, degree 5") << 1000 << 1e11 << 5;
    QTest::newRow("1000 points and 1e13, degree 5") << 1000 << 1e13 << 5;
    QTest::newRow("1000 points and 3.16e12, degree 4") << 1000 << 3.1622776601683795e12 << 4;
}

// A cluster over x 0..10 whose values carry a noise of +-0.48 about a line,
// and one point far away on that line: the span of the values is that of
// the line, and a fit may miss the least-squares values by 2^-32 of it
// (about 1 to 100 here). The least squares itself is up to 1e15 times
// steeper than a fit may be, but fits near it are not, and the
// factorisation holds one: such a set is fitted, not refused by the sums.
void TestPolyfitAlgo::steep_least_squares_with_a_fit_near_it_is_fitted()
{
    QFETCH(int, count);
    QFETCH(double, far);
    QFETCH(int, degree);

    QList<double> x;
    QList<double> y;
    for (int i = 0; i + 1 < count; ++i) {
        x << 10.0 * i / (count - 2);
        y << 1.0 + 0.05 * x.last() + 0.96 * ((i * 7919) % 1009 / 1009.0 - 0.5);
    }
    x << far;
    y << 1.0 + 0.05 * far;
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    QVERIFY2(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error), qPrintable(error));
    // The fit gives the far point's value, far beyond the noise.
    const SQvFittedPolynomial fitted = fit.fitted();
    QVERIFY(std::fabs(fitted.value(far) - y.last()) <= 1e-6 * y.last());
}

// Sets only the factorisation decides, 20,000 points at degree 5: a
// cluster over x 0..10 (or time stamps to the millisecond from 1.7e9) and
// points far from it, the values a noisy line or a measured-like curve.
enum class EFactorisedShape {
    noisy_line_far,       // one point far away on the line
    noisy_stamps_far,     // the same with time stamps
    curve_far_1e17,       // one point at x = 1e17
    curve_on_both_sides,  // one point on each side, 1.6e8 and 3.2e8 away
    huge_curve_far_1e4,   // the curve times 2^984, one point at 1e4
    // A noisy line over x -10..10 and a point on it on each side, `widths`
    // cluster widths (of 10) away, with points 4,096 .. 8,191 (the second
    // chunk of a factorisation) at x = 0 with y = 0 (their rows rotate by
    // no plain step) or within 1e-200 of it (their powers of t under
    // 2^-400, too small for the fused multiply-add).
    noisy_line_zero_chunk,
    noisy_line_tiny_chunk,
};
Q_DECLARE_METATYPE(EFactorisedShape)
static void factorised_set(EFactorisedShape shape, int count, double widths, QList<double> *x, QList<double> *y);

void TestPolyfitAlgo::factorised_sets_are_rotated_once_data()
{
    QTest::addColumn<EFactorisedShape>("shape");
    QTest::addColumn<bool>("held");
    QTest::addColumn<double>("widths");  // cluster widths from the cluster to the far point

    QTest::newRow("noisy line, a point 1e8 widths away") << EFactorisedShape::noisy_line_far << false << 1e8;
    QTest::newRow("noisy line, a point 1e10 widths away") << EFactorisedShape::noisy_line_far << true << 1e10;
    // What its solution in the powers of t misses the least squares by is
    // rounding at the edge of what may be held (2^-32 of the reference):
    // just beyond it from one factor of all the points (refused), just
    // within it from the factors of chunks of points merged (held; its
    // values are the exact least squares' to 2^-37 of the span of y).
    QTest::newRow("noisy line in time stamps, a point 1e8 widths away")
        << EFactorisedShape::noisy_stamps_far << true << 1e8;
    QTest::newRow("curve, a point at 1e17") << EFactorisedShape::curve_far_1e17 << false << 0.0;
    QTest::newRow("curve, a point on each side") << EFactorisedShape::curve_on_both_sides << false << 0.0;
    QTest::newRow("curve times 2^984, a point at 1e4") << EFactorisedShape::huge_curve_far_1e4 << false << 0.0;
}

// The factorisation solves the least squares in the powers of t and
// measures every solution it tries (the least squares, its correction, the
// least squares of the values themselves, once more where the first is
// not held) by the least squares of its residuals in a basis of the
// points. Each of those rotated every point into a factor of its own,
// some five or six passes of square roots and divisions at every point: a
// refused set of 100,000 points took 0.6 s where a fit of its size takes
// 0.05 s. The rotations are fixed by the points alone: they are made once,
// in one pass, and every residual after it is rotated along those.
void TestPolyfitAlgo::factorised_sets_are_rotated_once()
{
    QFETCH(EFactorisedShape, shape);
    QFETCH(bool, held);
    QFETCH(double, widths);

    QList<double> x;
    QList<double> y;
    factorised_set(shape, 20000, widths, &x, &y);
    CQvPolyfitAlgo fit;
    double coefficients[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    QString error;
    QCOMPARE(fit.polyfit(x, y, coefficients, 6, error), held);
    QVERIFY(fit.factorised());
    QCOMPARE(fit.factorising_passes(), 1);
    if (!held)
        QCOMPARE(coefficients[1], 5.0);
}

// `count` points of the shape, the far point `widths` cluster widths away.
static void factorised_set(EFactorisedShape shape, int count, double widths, QList<double> *x, QList<double> *y)
{
    const bool stamps = shape == EFactorisedShape::noisy_stamps_far;
    const double start = stamps ? 1.7e9 : 0.0;
    const double width = stamps ? 0.001 * (count - 2) : 10.0;
    x->clear();
    y->clear();
    x->reserve(count);
    y->reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        const double u = 500.0 + 2500.0 * i / count;
        double xi = start + width * i / (count - 2);
        double yi = 12.0 + 0.02 * u - 3.5e-6 * u * u + 0.3 * std::sin(u / 150.0);
        switch (shape) {
        case EFactorisedShape::noisy_line_far:
        case EFactorisedShape::noisy_stamps_far:
            xi = last ? start + widths * width : xi;
            yi = 1.0 + 0.05 * (xi - start) + (last ? 0.0 : 0.96 * ((i * 7919) % 1009 / 1009.0 - 0.5));
            break;
        case EFactorisedShape::curve_far_1e17: xi = last ? 1e17 : xi; break;
        case EFactorisedShape::curve_on_both_sides:
            xi = last ? 316227776.0168379 : i + 2 == count ? -158113883.00841895 : 10.0 * i / (count - 3);
            break;
        case EFactorisedShape::huge_curve_far_1e4:
            xi = last ? 1e4 : xi;
            yi = std::ldexp(yi, 984);
            break;
        case EFactorisedShape::noisy_line_zero_chunk:
        case EFactorisedShape::noisy_line_tiny_chunk:
            xi = last ? widths * width : i + 2 == count ? -widths * width : -10.0 + 20.0 * i / (count - 3);
            yi = 1.0 + 0.05 * xi + (i + 2 >= count ? 0.0 : 0.96 * ((i * 7919) % 1009 / 1009.0 - 0.5));
            if (i >= 4096 && i < 8192) {
                const bool zero = shape == EFactorisedShape::noisy_line_zero_chunk;
                xi = zero ? 0.0 : 1e-200 * (i % 7 - 3);
                yi = zero ? 0.0 : yi;
            }
            break;
        }
        *x << xi;
        *y << yi;
    }
}

void TestPolyfitAlgo::a_factorised_set_is_fitted_without_a_large_block_of_memory_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("degree");
    QTest::addColumn<double>("widths");  // cluster widths from the cluster to the far point

    QTest::newRow("degree 5, 1,355,734 points") << 1355734 << 5 << 1e10;
    QTest::newRow("degree 2, 2,711,469 points") << 2711469 << 2 << 1e20;
}

// A noisy line over x 0..10 and one point on it far away, which only the
// factorisation of the points fits: it needs a few bytes a point beyond
// the points themselves. Where the process may not map a further 128 MiB
// (an address-space limit), it is fitted still, as it was before, not
// given up with std::bad_alloc (on the page: "Failed to generate
// formula" for every range).
void TestPolyfitAlgo::a_factorised_set_is_fitted_without_a_large_block_of_memory()
{
    QFETCH(int, count);
    QFETCH(int, degree);
    QFETCH(double, widths);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("an address-space limit leaves no room for the sanitizer's own memory");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("an address-space limit leaves no room for the sanitizer's own memory");
#endif
#endif

    QList<double> x;
    QList<double> y;
    x.reserve(count);
    y.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        const double xi = last ? 10.0 * widths : 10.0 * i / (count - 2);
        x << xi;
        // The noise's index in 64 bits: i * 7919 passes 2^31 from point
        // 271,181 on, where an int would overflow (each build would make
        // other noise of it, or none a fit could hold).
        const qint64 noise = (qint64(i) * 7919) % 1009;
        y << 1.0 + 0.05 * xi + (last ? 0.0 : 0.96 * (double(noise) / 1009.0 - 0.5));
    }
    // The address space in use now, and a limit 128 MiB above it.
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    qint64 in_use = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            in_use = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    QVERIFY(in_use > 0);
    rlimit before {};
    QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(in_use + (qint64(128) << 20));
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < limited.rlim_cur)
        QSKIP("the address space is limited already");
    QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);

    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    bool held = false;
    bool out_of_memory = false;
    try {
        held = fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error);
    } catch (const std::bad_alloc &) {
        out_of_memory = true;
    }
    setrlimit(RLIMIT_AS, &before);
    QVERIFY2(!out_of_memory, "the fit gave up with std::bad_alloc");
    QVERIFY(held);
    QVERIFY(fit.factorised());
    QVERIFY(std::fabs(coefficients[2] - 0.05) <= 1e-3);
}

void TestPolyfitAlgo::a_factorisation_has_the_same_bits_on_any_number_of_threads_data()
{
    QTest::addColumn<EFactorisedShape>("shape");
    QTest::addColumn<double>("widths");
    QTest::addColumn<int>("count");

    // One chunk of points (4,096), a chunk and one point, many chunks with
    // the rotations kept, and more than their room holds (about 170,000
    // points at degree 5: every pass rotates the points afresh).
    for (const int count : {4096, 4097, 100000, 180000}) {
        const QByteArray points = QByteArray::number(count) + " points";
        QTest::newRow("noisy line, refused, " + points) << EFactorisedShape::noisy_line_far << 1e8 << count;
        QTest::newRow("noisy line, fitted, " + points) << EFactorisedShape::noisy_line_far << 1e10 << count;
    }
    QTest::newRow("noisy time stamps, 100000 points") << EFactorisedShape::noisy_stamps_far << 1e8 << 100000;
    QTest::newRow("curve, a point at 1e17, 50000 points") << EFactorisedShape::curve_far_1e17 << 0.0 << 50000;
    QTest::newRow("curve times 2^984, 50000 points") << EFactorisedShape::huge_curve_far_1e4 << 0.0 << 50000;
    // Five full chunks and a short one: chunks side by side in twos and
    // fours leave a full chunk and the short one to go alone.
    QTest::newRow("noisy line, refused, 20481 points") << EFactorisedShape::noisy_line_far << 1e8 << 20481;
    // A chunk whose rows rotate by no plain step (or by steps on entries
    // far below 1) beside chunks that do.
    QTest::newRow("noisy line, a chunk at x = 0, 36865 points")
        << EFactorisedShape::noisy_line_zero_chunk << 1e11 << 36865;
    QTest::newRow("noisy line, a chunk within 1e-200 of x = 0, 36865 points")
        << EFactorisedShape::noisy_line_tiny_chunk << 1e11 << 36865;
}

// A factorisation takes the points in chunks of a fixed size, on as many
// threads as the processor runs, each thread rotating one chunk or several
// side by side in the lanes of the processor's vectors: the fit, or the
// refusal, is the same to the last bit on one thread and on several, with
// the fused multiply-add or without it, one chunk at a time or two or four
// side by side (where the processor has them).
void TestPolyfitAlgo::a_factorisation_has_the_same_bits_on_any_number_of_threads()
{
    QFETCH(EFactorisedShape, shape);
    QFETCH(double, widths);
    QFETCH(int, count);

    QList<double> x;
    QList<double> y;
    factorised_set(shape, count, widths, &x, &y);
    struct SResult
    {
        bool held = false;
        QString error;
        double coefficients[8] = {};
        SQvFittedPolynomial fitted;
        int passes = 0;
    };
    const auto fit_with = [&](int workers, bool fused, int side) {
        CQvPolyfitAlgo fit;
        fit.set_workers(workers);
        fit.set_fused_products(fused);
        fit.set_chunks_side_by_side(side);
        SResult result;
        result.held = fit.polyfit(x, y, result.coefficients, 6, result.error);
        result.fitted = fit.fitted();
        result.passes = fit.factorising_passes();
        [&] { QVERIFY(fit.factorised()); }();
        return result;
    };
    const SResult one = fit_with(1, false, 1);
    QVERIFY(!QTest::currentTestFailed());
    const struct
    {
        int workers;
        bool fused;
        int side;  // chunks side by side at most
    } settings[] = {{1, true, 1}, {2, false, 1}, {3, true, 1}, {8, true, 1}, {1, false, 2}, {1, true, 2},
                    {2, true, 2}, {1, false, 4}, {1, true, 4}, {2, true, 4}, {3, false, 0}, {8, true, 0}};
    for (const auto &setting : settings) {
        const SResult other = fit_with(setting.workers, setting.fused, setting.side);
        const QString with = QStringLiteral("%1 workers%2, %3 side by side")
                                 .arg(setting.workers)
                                 .arg(setting.fused ? ", fused" : "")
                                 .arg(setting.side);
        QVERIFY2(other.held == one.held && other.error == one.error && other.passes == one.passes, qPrintable(with));
        QVERIFY2(std::memcmp(other.coefficients, one.coefficients, sizeof one.coefficients) == 0, qPrintable(with));
        QVERIFY2(other.fitted.terms == one.fitted.terms && other.fitted.centre == one.fitted.centre &&
                     other.fitted.scale == one.fitted.scale && other.fitted.exponent == one.fitted.exponent,
                 qPrintable(with));
        for (int k = 0; k < one.fitted.terms; ++k) {
            QVERIFY2(std::memcmp(&other.fitted.basis[k], &one.fitted.basis[k], sizeof one.fitted.basis[k]) == 0,
                     qPrintable(with + QStringLiteral(": coefficient %1").arg(k)));
        }
    }
}

void TestPolyfitAlgo::a_factorisation_without_room_for_its_rotations_has_the_same_bits_data()
{
    QTest::addColumn<EFactorisedShape>("shape");
    QTest::addColumn<double>("widths");
    QTest::addColumn<int>("side");  // chunks side by side at most in the pass that keeps its rotations

    for (const int side : {1, 2, 4}) {
        const QByteArray lanes = ", " + QByteArray::number(side) + " side by side";
        QTest::newRow("noisy line, refused" + lanes) << EFactorisedShape::noisy_line_far << 1e8 << side;
        QTest::newRow("noisy line, fitted" + lanes) << EFactorisedShape::noisy_line_far << 1e10 << side;
        QTest::newRow("noisy time stamps" + lanes) << EFactorisedShape::noisy_stamps_far << 1e8 << side;
        QTest::newRow("curve times 2^984, a point at 1e4" + lanes)
            << EFactorisedShape::huge_curve_far_1e4 << 0.0 << side;
        QTest::newRow("noisy line, a chunk at x = 0" + lanes)
            << EFactorisedShape::noisy_line_zero_chunk << 1e11 << side;
        QTest::newRow("noisy line, a chunk within 1e-200 of x = 0" + lanes)
            << EFactorisedShape::noisy_line_tiny_chunk << 1e11 << side;
    }
}

// A factorisation of 100,000 points keeps the rotations of its first pass
// (some 20 MB), per chunk of points and per merge of the chunks' factors,
// and rotates later residuals along them, one chunk at a time or several
// side by side; where they are not kept (sets beyond their room, or no
// room to be had), every pass rotates the points afresh. Both give the
// same bits.
void TestPolyfitAlgo::a_factorisation_without_room_for_its_rotations_has_the_same_bits()
{
    QFETCH(EFactorisedShape, shape);
    QFETCH(double, widths);
    QFETCH(int, side);

    QList<double> x;
    QList<double> y;
    factorised_set(shape, 100000, widths, &x, &y);
    CQvPolyfitAlgo kept;
    kept.set_chunks_side_by_side(side);
    double kept_coefficients[8] = {};
    QString kept_error;
    const bool kept_held = kept.polyfit(x, y, kept_coefficients, 6, kept_error);
    QVERIFY(kept.factorised());
    QCOMPARE(kept.factorising_passes(), 1);

    CQvPolyfitAlgo afresh;
    afresh.set_rotations_kept(false);
    double coefficients[8] = {};
    QString error;
    const bool held = afresh.polyfit(x, y, coefficients, 6, error);
    QVERIFY(afresh.factorising_passes() > 1);
    QCOMPARE(held, kept_held);
    QCOMPARE(error, kept_error);
    QVERIFY(std::memcmp(coefficients, kept_coefficients, sizeof coefficients) == 0);
    const SQvFittedPolynomial a = afresh.fitted();
    const SQvFittedPolynomial b = kept.fitted();
    QCOMPARE(a.terms, b.terms);
    for (int k = 0; k < a.terms; ++k)
        QVERIFY2(std::memcmp(&a.basis[k], &b.basis[k], sizeof a.basis[k]) == 0, qPrintable(QString::number(k)));
}

QTEST_GUILESS_MAIN(TestPolyfitAlgo)
#include "test_polyfit_algo.moc"
