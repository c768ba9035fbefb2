// Accuracy of the least-squares fit on reference data sets with certified
// coefficients (the Pontius and Wampler sets of the NIST statistical
// reference data, in tests/datafit/data), on exact polynomials, and against
// exact least-squares fits.

#include "datafit/fit/polyfit_algo.h"

#include "datafit/fit/formula_text.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "close_fit_fixture.h"
#include "far_fit_fixture.h"
#include "support/test_paths.h"

namespace {

struct SReferenceSet
{
    QList<double> x;
    QList<double> y;
    QList<double> certified;  // B0, B1, ...: constant first
};

bool read_reference_set(const QString &path, SReferenceSet *set)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        if (line.startsWith(QLatin1Char('B'))) {
            if (fields.size() < 2)
                return false;
            set->certified << fields.at(1).toDouble(&ok);
        } else {
            if (fields.size() != 2)
                return false;
            set->x << fields.at(0).toDouble(&ok);
            if (ok)
                set->y << fields.at(1).toDouble(&ok);
        }
        if (!ok)
            return false;
    }
    return !set->certified.isEmpty() && !set->x.isEmpty() && set->x.size() == set->y.size();
}

// Correct significant digits of an estimate (log relative error), at most
// 15; for a certified 0 the absolute error counts.
double correct_digits(double estimate, double certified)
{
    const double error = std::fabs(estimate - certified);
    if (error == 0.0)
        return 15.0;
    const double relative = certified == 0.0 ? error : error / std::fabs(certified);
    return std::min(15.0, -std::log10(relative));
}

// What the fit misses `reference` by at x: in its centred form (the
// calculated values), in its powers of x taken exactly, and in the formula
// texts written from them (`texts`, constant first, read exactly).
struct SMisses
{
    long double centred = 0;
    long double expanded = 0;
    long double written = 0;
};

SMisses misses_at(const CQvPolyfitAlgo &fit, int degree, const QStringList &texts, double x, long double reference)
{
    CQvExactDecimal expanded;
    CQvExactDecimal written;
    CQvExactDecimal power(1.0L);
    for (int k = 0; k <= degree; ++k) {
        expanded = expanded + fit.exact_power_coefficient(k) * power;
        written = written + CQvExactDecimal::from_text(texts.at(k)) * power;
        power = power * CQvExactDecimal(x);
    }
    const CQvExactDecimal exact_reference(reference);
    SMisses misses;
    misses.centred = std::fabs(fit.fitted().value(x) - reference);
    misses.expanded = std::fabs((expanded - exact_reference).to_long_double());
    misses.written = std::fabs((written - exact_reference).to_long_double());
    return misses;
}

}  // namespace

class TestPolyfitAccuracy : public QObject
{
    Q_OBJECT

private slots:
    void certified_coefficients_data();
    void certified_coefficients();
    void exact_polynomials_come_back_data();
    void exact_polynomials_come_back();
    void the_fit_and_its_powers_far_from_0_data();
    void the_fit_and_its_powers_far_from_0();
    void values_close_to_an_end_are_met_or_refused_data();
    void values_close_to_an_end_are_met_or_refused();
    void bunched_and_wide_sets_against_exact_fits_data();
    void bunched_and_wide_sets_against_exact_fits();
    void bunched_lines_against_exact_fits_data();
    void bunched_lines_against_exact_fits();
    void few_bunched_points_against_exact_fits_data();
    void few_bunched_points_against_exact_fits();
    void texts_of_steep_fits_say_what_they_miss_data();
    void texts_of_steep_fits_say_what_they_miss();
};

void TestPolyfitAccuracy::certified_coefficients_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("digits");  // at least, on every coefficient

    // A least-squares solver by orthogonal factorisation with scaled
    // columns in double reaches 12.1 (Pontius), 9.2 (Wampler1) and 12.9
    // (Wampler2) digits on its worst coefficient; the normal equations
    // reached 11.3, 6.6 and 9.3. This fit keeps 13 on each.
    QTest::newRow("Pontius, degree 2") << "Pontius.txt" << 13.0;
    QTest::newRow("Wampler1, degree 5") << "Wampler1.txt" << 13.0;
    QTest::newRow("Wampler2, degree 5") << "Wampler2.txt" << 13.0;
}

void TestPolyfitAccuracy::certified_coefficients()
{
    QFETCH(QString, file);
    QFETCH(double, digits);

    SReferenceSet set;
    QVERIFY2(read_reference_set(qv_test_data_dir() + QStringLiteral("/") + file, &set), qPrintable(file));

    const int unknowns = set.certified.size();
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QVERIFY(fit.polyfit(set.x, set.y, coefficients, static_cast<qint8>(unknowns), error));

    for (int k = 0; k < unknowns; ++k) {
        const double estimate = coefficients[k + 1];
        const double reached = correct_digits(estimate, set.certified.at(k));
        QVERIFY2(reached >= digits, qPrintable(QStringLiteral("B%1 = %2 has %3 correct digits, expected at least %4")
                                                   .arg(k)
                                                   .arg(estimate, 0, 'g', 17)
                                                   .arg(reached, 0, 'f', 2)
                                                   .arg(digits)));
    }
}

void TestPolyfitAccuracy::exact_polynomials_come_back_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("polynomial");  // constant first
    QTest::addColumn<int>("degree");                // fitted
    QTest::addColumn<double>("digits");             // of the coefficients

    const QList<double> cubic{3, 1, -2, 0.5};
    // Once 0.499999, -1.99999, 0.999981, 3.00002.
    QTest::newRow("cubic through its four points") << QList<double>{2.7, 3.1, 3.5, 3.9} << cubic << 3 << 12.0;
    // Once off its own points by up to 5.7e-5. The values' own rounding
    // (4e-16) reaches the coefficients of x^k magnified some 5000 times by
    // the expansion of the powers of (x - 3.3) / 0.6: 11 digits are what
    // the data hold.
    QList<double> thirteen;
    for (int i = 0; i <= 12; ++i)
        thirteen << 2.7 + 0.1 * i;
    QTest::newRow("cubic fitted at degree 5") << thirteen << cubic << 5 << 11.0;
    QList<double> wide;
    for (int i = 0; i <= 40; ++i)
        wide << -20 + i;
    QTest::newRow("quintic on -20..20") << wide << QList<double>{-7, 0.25, 3, -0.125, 0.01, -0.0005} << 5 << 12.0;
}

// The fitted coefficients give the polynomial back to the digits asked, each
// coefficient itself or its term to those digits of the largest term over
// the points (a coefficient near 0, or the constant far off at x = 0), and
// the points to 1e-12 of the values' span.
void TestPolyfitAccuracy::exact_polynomials_come_back()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, polynomial);
    QFETCH(int, degree);
    QFETCH(double, digits);

    const auto value_at = [](const QList<double> &coefficients, double v) {
        double sum = 0;
        for (int k = coefficients.size() - 1; k >= 0; --k)
            sum = sum * v + coefficients.at(k);
        return sum;
    };
    QList<double> y;
    for (const double v : x)
        y << value_at(polynomial, v);
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error));

    const double reach = std::max(std::fabs(x.first()), std::fabs(x.last()));
    double largest_term = 0;
    for (int k = 0; k < polynomial.size(); ++k)
        largest_term = std::max(largest_term, std::fabs(polynomial.at(k)) * std::pow(reach, k));
    QList<double> fitted;
    for (int k = 0; k <= degree; ++k) {
        const double expected = polynomial.value(k);
        fitted << coefficients[k + 1];
        const double deviation = std::fabs(coefficients[k + 1] - expected);
        const bool good =
            deviation <= std::pow(10.0, -digits) * std::max(std::fabs(expected), largest_term / std::pow(reach, k));
        QVERIFY2(
            good,
            qPrintable(QStringLiteral("x^%1: %2 for %3").arg(k).arg(coefficients[k + 1], 0, 'g', 17).arg(expected)));
    }
    const auto [low, high] = std::minmax_element(y.cbegin(), y.cend());
    for (int i = 0; i < x.size(); ++i)
        QVERIFY(std::fabs(value_at(fitted, x.at(i)) - y.at(i)) <= 1e-12 * (*high - *low));
}

void TestPolyfitAccuracy::the_fit_and_its_powers_far_from_0_data()
{
    add_far_fit_rows(false);
}

// Far from 0 and near it, at every degree: the fit in its centred form
// gives the exact least-squares fit (computed offline in 600-bit
// arithmetic) to the rounding of extended precision, and so do its
// coefficients of the powers of x, evaluated exactly. Expanded in long
// double they missed it by up to 2.9e5 at degree 5 near x = 1e6.
void TestPolyfitAccuracy::the_fit_and_its_powers_far_from_0()
{
    QFETCH(int, set);
    QFETCH(bool, reverse);
    Q_UNUSED(reverse)  // a fit has no Reverse
    const SFarFitSet data = far_fit_sets().at(set);
    const QList<double> x = data.xs();
    CQvPolyfitAlgo fit;
    QVERIFY(fit_far_set(data, &fit));

    long double largest = 0;
    for (const double v : data.y)
        largest = std::max(largest, std::fabs(static_cast<long double>(v)));
    // Some units of the last digit of a long double of the values' size.
    const long double tolerance = 1e-17L * largest;
    const SQvFittedPolynomial centred = fit.fitted();
    for (int i = 0; i < x.size(); ++i) {
        CQvExactDecimal expanded;
        CQvExactDecimal power(1.0L);
        for (int k = 0; k <= data.degree; ++k) {
            expanded = expanded + fit.exact_power_coefficient(k) * power;
            power = power * CQvExactDecimal(x.at(i));
        }
        const long double reference = data.fitted.at(i);
        const long double centred_miss = std::fabs(centred.value(x.at(i)) - reference);
        const long double expanded_miss = std::fabs((expanded - CQvExactDecimal(reference)).to_long_double());
        QVERIFY2(centred_miss <= tolerance && expanded_miss <= tolerance,
                 qPrintable(QStringLiteral("at %1: centred form off by %2, powers of x by %3")
                                .arg(x.at(i), 0, 'g', 17)
                                .arg(static_cast<double>(centred_miss))
                                .arg(static_cast<double>(expanded_miss))));
    }
}

void TestPolyfitAccuracy::values_close_to_an_end_are_met_or_refused_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<int>("degree");
    QTest::addColumn<bool>("fitted");  // else refused

    // Exactly determined: the least-squares fit meets every point, however
    // steep that makes it. Centred in extended precision, x lost its low
    // bits: the formula gave 0.006 at 0 and 0.925 at 1e-19 beside a
    // calculated column of 0 and 1, 0.99982 at 1e-17, and 1e-20 merged with
    // 0 (0.5 at both).
    QTest::newRow("0, 1e-19, 1") << QList<double>{0, 1e-19, 1} << QList<double>{0, 1, 1} << 2 << true;
    QTest::newRow("0, 1e-17, 1") << QList<double>{0, 1e-17, 1} << QList<double>{0, 1, 1} << 2 << true;
    QTest::newRow("0, 1e-20, 1") << QList<double>{0, 1e-20, 1} << QList<double>{0, 1, 1} << 2 << true;
    QTest::newRow("next to the upper end")
        << QList<double>{0, 0.9999999999999999, 1} << QList<double>{0, 1, 0} << 2 << true;
    QTest::newRow("a line through 1e-300 and 1e300")
        << QList<double>{1e-300, 1e300} << QList<double>{1, 3} << 1 << true;
    // Too close to tell apart within the range's width (1e-300 and 1e-100
    // are both 0 to within 2^-1074 of 1e300), or a fit too steep for the
    // 106 bits the fit carries: no polynomial that would meet them.
    QTest::newRow("1e-300, 1e-100, 1e300")
        << QList<double>{1e-300, 1e-100, 1e300} << QList<double>{1, 2, 3} << 2 << false;
    QTest::newRow("0, 1e-30, 1") << QList<double>{0, 1e-30, 1} << QList<double>{0, 1, 1} << 2 << false;
}

// A fit that succeeds meets the points it was fitted to (to 1e-9 of the
// span of the values, as the formula texts are written): in its centred
// form, which gives the calculated values, in its powers of x taken
// exactly, and in the formula texts made from them. Otherwise the fit is
// refused.
void TestPolyfitAccuracy::values_close_to_an_end_are_met_or_refused()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(int, degree);
    QFETCH(bool, fitted);

    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QCOMPARE(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error), fitted);
    if (!fitted) {
        QCOMPARE(error, QStringLiteral("Input data is error."));
        return;
    }
    const auto [least, most] = std::minmax_element(y.cbegin(), y.cend());
    const long double tolerance = 1e-9L * (*most - *least);
    CQvExactDecimal exact[CQvPolyfitAlgo::k_max_unknowns];
    for (int k = 0; k <= degree; ++k)
        exact[k] = fit.exact_power_coefficient(k);
    const QStringList texts = fitted_coefficient_texts(exact, degree + 1, x, tolerance);
    for (int i = 0; i < x.size(); ++i) {
        const SMisses miss = misses_at(fit, degree, texts, x.at(i), y.at(i));
        QVERIFY2(miss.centred <= tolerance && miss.expanded <= tolerance && miss.written <= 2 * tolerance,
                 qPrintable(QStringLiteral("at %1: centred form off by %2, powers of x by %3, texts (%4) by %5")
                                .arg(x.at(i), 0, 'g', 17)
                                .arg(static_cast<double>(miss.centred))
                                .arg(static_cast<double>(miss.expanded))
                                .arg(texts.join(QLatin1Char(' ')))
                                .arg(static_cast<double>(miss.written))));
    }
}

void TestPolyfitAccuracy::bunched_and_wide_sets_against_exact_fits_data()
{
    QTest::addColumn<int>("set");
    const QList<SCloseFitSet> sets = close_fit_sets();
    for (int i = 0; i < sets.size(); ++i)
        QTest::newRow(sets.at(i).name) << i;
}

// x bunched at one end, spans from 1e-300 to 1e300, repeated x values:
// the fit's values at the points, in its centred form and in its powers
// of x taken exactly, are those of the exact least-squares fit to 1e-12 of
// the span of the values (of their size when they are all equal), and the
// formula texts written from it give them to 2e-9. Before, a fit of
// extended precision missed 4 of them, by up to half the span.
void TestPolyfitAccuracy::bunched_and_wide_sets_against_exact_fits()
{
    QFETCH(int, set);
    const SCloseFitSet data = close_fit_sets().at(set);
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QCOMPARE(fit.polyfit(data.x, data.y, coefficients, static_cast<qint8>(data.degree + 1), error), data.in_range);
    if (!data.in_range)
        return;

    const auto [least, most] = std::minmax_element(data.y.cbegin(), data.y.cend());
    const long double span = static_cast<long double>(*most) - *least;
    const long double reference =
        span > 0 ? span : std::max(std::fabs(static_cast<long double>(*least)), std::fabs(static_cast<long double>(*most)));
    CQvExactDecimal exact[CQvPolyfitAlgo::k_max_unknowns];
    for (int k = 0; k <= data.degree; ++k)
        exact[k] = fit.exact_power_coefficient(k);
    const QStringList texts =
        fitted_coefficient_texts(exact, data.degree + 1, data.x, static_cast<long double>(1e-9L * reference));
    for (int i = 0; i < data.x.size(); ++i) {
        const SMisses miss = misses_at(fit, data.degree, texts, data.x.at(i), data.fitted.at(i));
        QVERIFY2(miss.centred <= 1e-9L * reference && miss.expanded <= 1e-9L * reference
                     && miss.written <= 2e-9L * reference,
                 qPrintable(QStringLiteral("at %1: centred form off by %2, powers of x by %3, texts by %4 (of %5)")
                                .arg(data.x.at(i), 0, 'g', 17)
                                .arg(static_cast<double>(miss.centred))
                                .arg(static_cast<double>(miss.expanded))
                                .arg(static_cast<double>(miss.written))
                                .arg(static_cast<double>(reference))));
    }
}

void TestPolyfitAccuracy::bunched_lines_against_exact_fits_data()
{
    QTest::addColumn<int>("set");
    const QList<SBunchedLineFit> sets = bunched_line_fits();
    for (int i = 0; i < sets.size(); ++i)
        QTest::newRow(sets.at(i).name) << i;
}

// Measured lines whose x values bunch (a calibration measured in two
// places, a sweep with a few far points, two narrow clusters), at degree
// 5 too ill conditioned for the sums of the powers of t: the fit is not
// made by factorising the points one at a time (some 10 times slower), and its
// values, in its centred form and in its powers of x taken exactly, are
// those of the exact least-squares fit to the rounding of extended
// precision.
void TestPolyfitAccuracy::bunched_lines_against_exact_fits()
{
    QFETCH(int, set);
    const SBunchedLineFit data = bunched_line_fits().at(set);
    const SBunchedLine line = bunched_line(data.shape, data.count);
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QVERIFY(fit.polyfit(line.x, line.y, coefficients, static_cast<qint8>(data.degree + 1), error));
    QVERIFY(!fit.factorised());

    const auto [least, most] = std::minmax_element(line.y.cbegin(), line.y.cend());
    const long double tolerance = 1e-17L * std::max(std::fabs(*least), std::fabs(*most));
    const SQvFittedPolynomial centred = fit.fitted();
    for (int i = 0; i < data.at.size(); ++i) {
        const double x = line.x.at(data.at.at(i));
        CQvExactDecimal expanded;
        CQvExactDecimal power(1.0L);
        for (int k = 0; k <= data.degree; ++k) {
            expanded = expanded + fit.exact_power_coefficient(k) * power;
            power = power * CQvExactDecimal(x);
        }
        const long double reference = data.fitted.at(i);
        const long double centred_miss = std::fabs(centred.value(x) - reference);
        const long double expanded_miss = std::fabs((expanded - CQvExactDecimal(reference)).to_long_double());
        QVERIFY2(centred_miss <= tolerance && expanded_miss <= tolerance,
                 qPrintable(QStringLiteral("at %1: centred form off by %2, powers of x by %3")
                                .arg(x, 0, 'g', 17)
                                .arg(static_cast<double>(centred_miss))
                                .arg(static_cast<double>(expanded_miss))));
    }
}

void TestPolyfitAccuracy::few_bunched_points_against_exact_fits_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("repeats");
    const QList<SFewBunchedSet> sets = few_bunched_sets();
    for (int i = 0; i < sets.size(); ++i)
        QTest::newRow(sets.at(i).name) << i << 1;
    // Each set that only a factorisation of the points fits, over and
    // over, 100,000 and 200,000 points and more: the same least squares, from a
    // factorisation of many chunks of points.
    for (int i = 0; i < sets.size(); ++i) {
        CQvPolyfitAlgo fit;
        double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
        QString error;
        const SFewBunchedSet &data = sets.at(i);
        if (!fit.polyfit(data.x, data.y, coefficients, static_cast<qint8>(data.degree + 1), error) ||
            !fit.factorised())
            continue;
        // With the rotations kept, and beyond their room.
        for (const int points : {100000, 200000}) {
            const int repeats = (points + data.x.size() - 1) / data.x.size();
            QTest::newRow(QByteArray(data.name) + ", over and over to " + QByteArray::number(points)) << i << repeats;
        }
    }
}

// A few points, most of them within some units of the last place of x,
// where neither the sums in the powers of t nor those in a basis fitted to
// the points carry the fit: its values at the points, its centred form
// taken exactly, are those of the exact least-squares fit to 2^-70 of the
// largest |y| (fewer bits where the fit is too steep for its form to carry
// them so far). Fitted in the points' basis, they missed by up to 2^-55 of
// a constant and 2^-40 of the values near 1e-167.
void TestPolyfitAccuracy::few_bunched_points_against_exact_fits()
{
    QFETCH(int, set);
    QFETCH(int, repeats);
    const SFewBunchedSet data = few_bunched_sets().at(set);
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QVERIFY(fit.polyfit(data.x, data.y, coefficients, static_cast<qint8>(data.degree + 1), error));
    if (repeats > 1) {
        QList<double> x;
        QList<double> y;
        for (int r = 0; r < repeats; ++r) {
            x << data.x;
            y << data.y;
        }
        QVERIFY(fit.polyfit(x, y, coefficients, static_cast<qint8>(data.degree + 1), error));
        QVERIFY(fit.factorised());
    }

    const SQvFittedPolynomial centred = fit.fitted();
    const CQvExactDecimal inverse_scale(1.0L / static_cast<long double>(centred.scale));  // a power of two
    const CQvExactDecimal power_of_two(std::ldexp(1.0L, centred.exponent));
    long double largest = 0;
    for (const double v : data.y)
        largest = std::max(largest, std::fabs(static_cast<long double>(v)));
    const long double tolerance = std::ldexp(largest, -data.bits);
    for (int i = 0; i < data.x.size(); ++i) {
        const CQvExactDecimal t = (CQvExactDecimal(data.x.at(i)) - CQvExactDecimal(centred.centre)) * inverse_scale;
        CQvExactDecimal value;
        for (int k = centred.terms - 1; k >= 0; --k)
            value = value * t + CQvExactDecimal(centred.basis[k].hi) + CQvExactDecimal(centred.basis[k].lo);
        value = value * power_of_two;
        const CQvExactDecimal reference = CQvExactDecimal(data.fitted_high.at(i)) + CQvExactDecimal(data.fitted_low.at(i));
        const long double miss = std::fabs((value - reference).to_long_double());
        QVERIFY2(miss <= tolerance, qPrintable(QStringLiteral("at %1: off by %2 (2^%3 of the largest |y|)")
                                                   .arg(data.x.at(i), 0, 'g', 17)
                                                   .arg(static_cast<double>(miss), 0, 'g', 3)
                                                   .arg(static_cast<double>(std::log2(miss / largest)), 0, 'f', 1)));
    }
}

void TestPolyfitAccuracy::texts_of_steep_fits_say_what_they_miss_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("degree");
    QTest::addColumn<double>("size");
    QTest::newRow("x near 1, values near 1e-300") << 1.0 << 5 << 2 << 1e-300;
    QTest::newRow("x near 1, values near 1e-100") << 1.0 << 5 << 2 << 1e-100;
    QTest::newRow("x near 3, values near 1e-300") << 3.0 << 5 << 2 << 1e-300;
    QTest::newRow("x near 1000, degree 4, values near 1e-300") << 1000.0 << 7 << 4 << 1e-300;
}

// x values a unit of the last place apart: the fit is so steep that its
// coefficients of the powers of x are 1e30 times its values and cancel.
// The formula texts written from them give the fit back at the points to
// 1e-9 of the span of the values, or say by how much they miss (taken
// exactly): near 1e-300 and 1e-100 the texts missed by twice the values
// and said 0.
void TestPolyfitAccuracy::texts_of_steep_fits_say_what_they_miss()
{
    QFETCH(double, first);
    QFETCH(int, count);
    QFETCH(int, degree);
    QFETCH(double, size);
    QList<double> x{first};
    while (x.size() < count)
        x << std::nextafter(x.constLast(), HUGE_VAL);
    QList<double> y;
    for (int i = 0; i < count; ++i)
        y << size * (1.0 + (i * 7 % 5) / 7.0);
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error));

    const auto [least, most] = std::minmax_element(y.cbegin(), y.cend());
    const long double tolerance = 1e-9L * (static_cast<long double>(*most) - *least);
    CQvExactDecimal exact[CQvPolyfitAlgo::k_max_unknowns];
    for (int k = 0; k <= degree; ++k)
        exact[k] = fit.exact_power_coefficient(k);
    long double said = 0;
    const QStringList texts = fitted_coefficient_texts(exact, degree + 1, x, tolerance, nullptr, &said);
    for (const double v : x) {
        CQvExactDecimal difference;
        CQvExactDecimal power(1.0L);
        for (int k = 0; k <= degree; ++k) {
            difference = difference + (CQvExactDecimal::from_text(texts.at(k)) - exact[k]) * power;
            power = power * CQvExactDecimal(v);
        }
        const long double miss = std::fabs(difference.to_long_double());
        QVERIFY2(miss <= std::max(tolerance, said),
                 qPrintable(QStringLiteral("at %1: the texts miss the fit by %2, and say %3 (tolerance %4)")
                                .arg(v, 0, 'g', 17)
                                .arg(static_cast<double>(miss))
                                .arg(static_cast<double>(said))
                                .arg(static_cast<double>(tolerance))));
    }
}

QTEST_GUILESS_MAIN(TestPolyfitAccuracy)
#include "test_polyfit_accuracy.moc"
