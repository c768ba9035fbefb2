#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "datafit/fit/code_text.h"
#include "datafit/fit/formula_text.h"
#include "datafit/fit/number_text.h"
#include "datafit/fit/polyfit_algo.h"
#include "far_fit_fixture.h"

// The C function text of the code pane, and that the text is C that
// computes the formulas.
class TestCodeText : public QObject
{
    Q_OBJECT

private slots:
    void code_lines_data();
    void code_lines();
    void float_literals_data();
    void float_literals();
    void compiled_code_computes_the_formulas_data();
    void compiled_code_computes_the_formulas();
    void float_reach_is_what_the_compiled_code_misses_data();
    void float_reach_is_what_the_compiled_code_misses();
    void coefficients_are_floating_constants_data();
    void coefficients_are_floating_constants();
    void compiled_fits_miss_them_as_the_comment_says_data();
    void compiled_fits_miss_them_as_the_comment_says();
    void fits_of_the_widest_ranges_compile_data();
    void fits_of_the_widest_ranges_compile();

private:
    static void expect_code_as_commented(const QList<double> &x, const QList<double> &y, int degree, bool reverse,
                                         const CQvPolyfitAlgo &fit, const std::function<long double(int)> &reference,
                                         const QStringList &compilers);
};

void TestCodeText::code_lines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QList<QPointF>>("bounds");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("code");

    QTest::newRow("two ranges") << 0 << QStringList{"0.5 * x^2", "3 * x"} << QList<QPointF>{{5, 1}, {5, 9}} << false
                                << QStringList{"float piecewise0(float x0) {",
                                               "\tfloat y0 = 0;",
                                               "\tif (x0 >= 1.0f && x0 <= 5.0f) {",
                                               "\t\ty0 = 0.5 * pow(x0, 2);",
                                               "\t}",
                                               "\tif (x0 >= 5.0f && x0 <= 9.0f) {",
                                               "\t\ty0 = 3.0 * x0;",
                                               "\t}",
                                               "\treturn y0;",
                                               "}"};
    QTest::newRow("reverse") << 1 << QStringList{"0.25 * y^3"} << QList<QPointF>{{7.5, 2}} << true
                             << QStringList{"float piecewise1(float y1) {",
                                            "\tfloat x1 = 0;",
                                            "\tif (y1 >= 2.0f && y1 <= 7.5f) {",
                                            "\t\tx1 = 0.25 * pow(y1, 3);",
                                            "\t}",
                                            "\treturn x1;",
                                            "}"};
    QTest::newRow("line 12, every power")
        << 12 << QStringList{"1 * x^5+2 * x^4-3 * x^3+4 * x^2-5 * x + 6"} << QList<QPointF>{{0, 1234567}} << false
        << QStringList{"float piecewise12(float x12) {",
                       "\tfloat y12 = 0;",
                       "\tif (x12 >= 0.0f && x12 <= 1234567.0f) {",
                       "\t\ty12 = 1.0 * pow(x12, 5)+2.0 * pow(x12, 4)-3.0 * pow(x12, 3)+4.0 * pow(x12, 2)-5.0 * x12 + "
                       "6.0;",
                       "\t}",
                       "\treturn y12;",
                       "}"};
}

void TestCodeText::code_lines()
{
    QFETCH(int, line);
    QFETCH(QStringList, formulas);
    QFETCH(QList<QPointF>, bounds);
    QFETCH(bool, reverse);
    QFETCH(QStringList, code);
    QCOMPARE(gen_piecewise_code(line, formulas, bounds, reverse), code);
}

void TestCodeText::float_literals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("literal");
    QTest::newRow("decimal") << 1.025 << "1.025f";
    QTest::newRow("whole number") << 5.0 << "5.0f";
    QTest::newRow("seven digits") << 1234565.0 << "1234565.0f";
    QTest::newRow("beyond float digits") << 1234567.891 << "1234567.9f";
    QTest::newRow("negative") << -3.689 << "-3.689f";
    QTest::newRow("small") << 0.00001 << "1e-05f";
    QTest::newRow("large") << 1e30 << "1e+30f";
    QTest::newRow("zero") << 0.0 << "0.0f";
    QTest::newRow("beyond the float range") << 1e39 << "INFINITY";
    QTest::newRow("below the float range") << -1e39 << "-INFINITY";
}

// Every bound is written so that it reads back as the float the argument
// holds at that bound.
void TestCodeText::float_literals()
{
    QFETCH(double, value);
    QFETCH(QString, literal);
    QCOMPARE(c_float_literal(value), literal);
    if (literal.endsWith(QLatin1Char('f'))) {
        QCOMPARE(literal.chopped(1).toFloat(), static_cast<float>(value));
    }
}

namespace {

double evaluate(const QList<double> &coefficients, double v)
{
    double sum = 0.0;
    for (int k = 0; k < coefficients.size(); ++k) {
        sum += coefficients.at(k) * std::pow(v, k);
    }
    return sum;
}

// How a caller writes a float argument: the value's shortest decimal text
// with the suffix f; beyond the float range the float nearest the value,
// INFINITY or 0 (a float constant that is either is an error with -Werror).
QString float_argument(double v)
{
    const float nearest = static_cast<float>(v);
    if (std::isinf(nearest))
        return nearest < 0 ? QStringLiteral("-INFINITY") : QStringLiteral("INFINITY");
    if (nearest == 0.0f)
        return std::signbit(nearest) ? QStringLiteral("-0.0f") : QStringLiteral("0.0f");
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text + QLatin1Char('f');
}

// A program that prints what the function of `line` returns for each
// sample, with the digits that write its float exactly enough.
QString c_program(const QStringList &code, int line, const QList<double> &samples)
{
    QString program = QStringLiteral("#include <math.h>\n#include <stdio.h>\n\n");
    program += code.join(QLatin1Char('\n'));
    program += QStringLiteral("\n\nint main(void) {\n");
    for (const double v : samples) {
        program += QStringLiteral("\tprintf(\"%.17g\\n\", piecewise%1(%2));\n").arg(line).arg(float_argument(v));
    }
    return program + QStringLiteral("\treturn 0;\n}\n");
}

// The C compilers that must take the code without a warning: the system's
// cc, and clang where it is installed (its warnings on floating constants
// differ from gcc's). What a function computes does not depend on them.
QStringList c_compilers()
{
    QStringList compilers{QStringLiteral("cc")};
    if (!QStandardPaths::findExecutable(QStringLiteral("clang")).isEmpty())
        compilers << QStringLiteral("clang");
    return compilers;
}

// Compiles the program with `compiler` (-Wall -Werror) and runs it.
void run_c_program(const QString &program, const QString &compiler_name, QStringList *out)
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile source(dir.filePath(QStringLiteral("piecewise.c")));
    QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Text));
    source.write(program.toUtf8());
    source.close();

    QProcess compiler;
    compiler.start(compiler_name, {QStringLiteral("-std=c99"), QStringLiteral("-Wall"), QStringLiteral("-Werror"),
                                   QStringLiteral("-o"), dir.filePath(QStringLiteral("piecewise")), source.fileName(),
                                   QStringLiteral("-lm")});
    QVERIFY2(compiler.waitForFinished(60000), qPrintable(compiler_name + QStringLiteral(" did not finish")));
    QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
             qPrintable(compiler_name + QStringLiteral(": ")
                        + QString::fromLocal8Bit(compiler.readAllStandardError()).left(2000) + QLatin1Char('\n')
                        + program.left(4000)));

    QProcess run;
    run.start(dir.filePath(QStringLiteral("piecewise")), QStringList());
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    *out = QString::fromLatin1(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A printed result as a number; "nan" and "-nan" are no number.
double printed_value(const QString &text)
{
    return text.contains(QLatin1String("nan")) ? std::numeric_limits<double>::quiet_NaN() : text.toDouble();
}

// What the compiled function misses `reference` by, at most, and where
// (the first value where it does); a result that is no number misses by
// an infinite amount.
struct SCompiledMiss
{
    double worst = 0.0;
    double at = 0.0;
};

SCompiledMiss compiled_miss(const QStringList &out, const QList<double> &values,
                            const std::function<long double(int)> &reference)
{
    SCompiledMiss miss;
    for (int i = 0; i < values.size() && i < out.size(); ++i) {
        const double returned = printed_value(out.at(i));
        const double missed = std::isnan(returned)
                                  ? std::numeric_limits<double>::infinity()
                                  : static_cast<double>(std::fabs(static_cast<long double>(returned) - reference(i)));
        if (missed > miss.worst) {
            miss.worst = missed;
            miss.at = values.at(i);
        }
    }
    return miss;
}

// The figure and the place that the code reports are what it misses by.
void expect_miss_as_reported(const SCompiledMiss &miss, const SQvFloatReach &reach, const QString &compiler)
{
    QVERIFY2(miss.worst == reach.deviation || std::fabs(miss.worst - reach.deviation) <= 1e-6 * miss.worst + 1e-30,
             qPrintable(QStringLiteral("%1: compiled %2, reported %3")
                            .arg(compiler)
                            .arg(miss.worst, 0, 'g', 17)
                            .arg(reach.deviation, 0, 'g', 17)));
    if (miss.worst > 0)
        QCOMPARE(reach.at, miss.at);
}

// The comment above a function that misses, for the argument `variable`.
QString miss_comment(const SQvFloatReach &reach, const QString &variable)
{
    return QStringLiteral("/* In float arithmetic this function misses the fitted values by up to %1 (range 1, at %2 = "
                          "%3). */")
        .arg(reach.deviation, 0, 'g', 3)
        .arg(variable)
        .arg(reach.at, 0, 'g', 10);
}

}  // namespace

using Polynomials = QList<QList<double>>;
using LongCoefficients = QVector<long double>;
Q_DECLARE_METATYPE(LongCoefficients)

void TestCodeText::compiled_code_computes_the_formulas_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("line");
    QTest::addColumn<Polynomials>("ranges");  // coefficients, constant first
    QTest::addColumn<QList<QPointF>>("bounds");
    QTest::addColumn<QList<double>>("samples");  // besides the end points

    const Polynomials small{{3.5, -2.25, 0.125}, {-12.5, 4.75, -0.0375, 0.0025}};
    // Two ranges with a gap between them.
    QTest::addRow("x to y, line 0") << false << 0 << small << QList<QPointF>{{10, 0}, {15, 30}}
                                    << QList<double>{-1, 2.5, 7, 12, 21.25, 31};
    QTest::addRow("y to x, line 3") << true << 3 << small << QList<QPointF>{{10, 0}, {15, 30}}
                                    << QList<double>{-1, 2.5, 7, 12, 21.25, 31};
    // End points that lie between two floats: 1.025f is below 1.025.
    const Polynomials decimal{{0.5, 2.0}, {1.25, 1.5, -0.125}};
    QTest::addRow("decimal end points") << false << 0 << decimal << QList<QPointF>{{1.025, 2.518}, {2.518, 3.689}}
                                        << QList<double>{1.5, 3};
    QTest::addRow("decimal end points, reverse")
        << true << 0 << decimal << QList<QPointF>{{3.689, 2.518}, {1.025, 2.518}} << QList<double>{1.5, 3};
    // Seven digits: 6 significant digits would move the bounds.
    const Polynomials wide{{-25.0, 0.00005}, {12.0, -0.00001}};
    QTest::addRow("seven-digit end points")
        << false << 1 << wide << QList<QPointF>{{1234565, 1234600}, {1234600, 7654321}}
        << QList<double>{1234580, 5000000};
    // Bounds that are subnormal floats ("1e-40f") and below the float range
    // ("0.0f"), a subnormal double coefficient: no warning from either
    // compiler.
    const Polynomials tiny{{0.5, 1e38}, {0.25, 1e-310}};
    QTest::addRow("subnormal bounds and coefficients")
        << false << 0 << tiny << QList<QPointF>{{1e-40, 3e-40}, {1e-50, 1e-46}} << QList<double>{2e-40, 5e-40, 0};
}

void TestCodeText::compiled_code_computes_the_formulas()
{
    QFETCH(bool, reverse);
    QFETCH(int, line);
    QFETCH(Polynomials, ranges);
    QFETCH(QList<QPointF>, bounds);
    QFETCH(QList<double>, samples);

    QStringList formulas;
    for (const QList<double> &coefficients : ranges) {
        double buffer[8] = {};
        for (int k = 0; k < coefficients.size(); ++k) {
            buffer[k + 1] = coefficients.at(k);
        }
        formulas << polynomial_text(coefficients.size() - 1, buffer, reverse);
    }
    for (const QPointF &bound : bounds) {
        samples << bound.x() << bound.y();
    }

    const QString program = c_program(gen_piecewise_code(line, formulas, bounds, reverse), line, samples);
    for (const QString &compiler : c_compilers()) {
        QStringList out;
        run_c_program(program, compiler, &out);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(out.size(), samples.size());

        for (int i = 0; i < samples.size(); ++i) {
            // The function sees the argument as a float and compares it with
            // the bounds as floats.
            const float argument = static_cast<float>(samples.at(i));
            double expected = 0.0;  // outside every range
            for (int r = 0; r < ranges.size(); ++r) {
                const float low = static_cast<float>(std::min(bounds.at(r).x(), bounds.at(r).y()));
                const float high = static_cast<float>(std::max(bounds.at(r).x(), bounds.at(r).y()));
                if (argument >= low && argument <= high) {
                    expected = evaluate(ranges.at(r), argument);  // a later range wins, as in the C code
                }
            }
            const double got = out.at(i).toDouble();
            QVERIFY2(std::fabs(got - expected) <= 1e-5 * std::max(1.0, std::fabs(expected)),
                     qPrintable(QStringLiteral("%1 at %2: %3, expected %4\n%5")
                                    .arg(compiler)
                                    .arg(samples.at(i), 0, 'g', 17)
                                    .arg(got)
                                    .arg(expected)
                                    .arg(program)));
        }
    }
}

void TestCodeText::float_reach_is_what_the_compiled_code_misses_data()
{
    QTest::addColumn<LongCoefficients>("coefficients");  // constant first
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<bool>("exceeded");

    QTest::newRow("tidy line") << LongCoefficients{1, 2} << QList<double>{0, 1, 2, 3} << false;
    const LongCoefficients far{-621160.05512345678901L, 0.50314298765432109876L};
    QList<double> whole;
    QList<double> between;
    for (int i = 0; i <= 5; ++i) {
        whole << 1234560 + i;
        between << 1234560.3 + i;
    }
    // Whole numbers near 1234565 are floats: the double arithmetic of the
    // function keeps its result to the float's resolution.
    QTest::newRow("far from 0, arguments that are floats") << far << whole << false;
    // Between two floats 0.125 apart: the argument moves by up to 0.0625.
    QTest::newRow("far from 0, arguments between floats") << far << between << true;
    // -1e39 is -INFINITY as a float: the terms of x^3 and x^2 are -inf and
    // +inf, and the function returns no number there. That is the largest
    // miss, wherever it comes among the values.
    const LongCoefficients signs{0.7L, 1.5e-18L, 2.8e-87L, 1.3e-149L};
    QTest::newRow("no number at the first value") << signs << QList<double>{-1e39, 0, 1, 2} << true;
    QTest::newRow("no number in the middle") << signs << QList<double>{0, -1e39, 1, 2} << true;
}

// The figure and the place that the code's comment gives are what the
// compiled function, called with the float nearest each value, misses the
// fitted values by; the comment is there exactly when it says so.
void TestCodeText::float_reach_is_what_the_compiled_code_misses()
{
    QFETCH(LongCoefficients, coefficients);
    QFETCH(QList<double>, values);
    QFETCH(bool, exceeded);

    const auto fitted = [&coefficients](double v) {
        long double sum = 0;
        for (int k = coefficients.size() - 1; k >= 0; --k)
            sum = sum * v + coefficients.at(k);
        return sum;
    };
    const double span = static_cast<double>(fitted(values.last()) - fitted(values.first()));
    const QStringList texts =
        fitted_coefficient_texts(coefficients.constData(), coefficients.size(), values, 1e-9L * std::fabs(span));
    // The polynomial in powers of x is the centred form with centre 0.
    SQvFittedPolynomial fit;
    fit.terms = coefficients.size();
    std::copy(coefficients.cbegin(), coefficients.cend(), fit.basis);
    const SQvFloatReach reach = float_code_reach(texts, fit, values, 1e-9 * std::fabs(span));
    QCOMPARE(reach.exceeded, exceeded);

    const QStringList formulas{polynomial_text(coefficients.size() - 1, texts, false)};
    const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
    const QList<QPointF> bounds{{*low, *high}};
    const QStringList code = gen_piecewise_code(0, formulas, bounds, false, {reach});
    QCOMPARE(code.first().startsWith(QLatin1String("/*")), exceeded);
    if (exceeded)
        QCOMPARE(code.first(), miss_comment(reach, QStringLiteral("x0")));

    // What it misses by does not depend on the compiler.
    for (const QString &compiler : {QStringLiteral("cc")}) {
        QStringList out;
        run_c_program(c_program(code, 0, values), compiler, &out);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(out.size(), values.size());
        expect_miss_as_reported(compiled_miss(out, values, [&](int i) { return fitted(values.at(i)); }), reach,
                                compiler);
    }
}

void TestCodeText::coefficients_are_floating_constants_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("expression");

    QTest::newRow("whole numbers") << "3 * x" << false << "3.0 * x0";
    QTest::newRow("decimals stay") << "0.5 * x^2-2.25 * x + 3" << false << "0.5 * pow(x0, 2)-2.25 * x0 + 3.0";
    // Far from x = 0 a fit's coefficient can be a whole number of 22
    // digits: as an integer constant it is too large for any C type.
    QTest::newRow("whole number of 22 digits")
        << "-0.000000246 * x^5+1.23 * x^4-3437875026252541512704 * x + 246168351012712173633536" << false
        << "-0.000000246 * pow(x0, 5)+1.23 * pow(x0, 4)-3437875026252541512704.0 * x0 + "
           "246168351012712173633536.0";
    QTest::newRow("reverse") << "10 * y^3-7 * y" << true << "10.0 * pow(y0, 3)-7.0 * y0";
    QTest::newRow("a constant alone") << "0" << false << "0.0";

    // A fit over a range as wide as x = -1e200..1e200 has a coefficient of
    // x^2 near 1e-400, which the formula writes with all its digits: as a C
    // constant it is 0 ("floating constant truncated to zero"), so its term
    // adds nothing and is left out. Constants the double range holds stay,
    // subnormal ones too.
    const auto tiny = [](int zeros, const char *digits) {
        return QStringLiteral("0.") + QString(zeros, QLatin1Char('0')) + QLatin1String(digits);
    };
    QTest::newRow("below the double range, alone") << tiny(399, "1") + " * x^2" << false << "0.0";
    QTest::newRow("below the double range, the leading term")
        << tiny(399, "1") + " * x^2+3 * x-1" << false << "3.0 * x0-1.0";
    QTest::newRow("below the double range, negative, between terms")
        << "2 * x^3-" + tiny(350, "25") + " * x^2 + 1" << false << "2.0 * pow(x0, 3) + 1.0";
    QTest::newRow("below the double range, the constant") << "-5 * y-" + tiny(330, "7") << true << "-5.0 * y0";
    QTest::newRow("below the double range, every term")
        << "-" + tiny(400, "3") + " * x^2+" + tiny(380, "1") + " * x + " + tiny(324, "2") << false << "0.0";
    // Half the smallest subnormal double is 2.47e-324: 2.5e-324 reads as
    // that subnormal, 2.4e-324 as 0.
    QTest::newRow("the smallest subnormal stays")
        << tiny(323, "25") + " * x + 1" << false << tiny(323, "25") + " * x0 + 1.0";
    QTest::newRow("just below it is 0") << tiny(323, "24") + " * x + 1" << false << "1.0";
    QTest::newRow("subnormal stays") << tiny(310, "123") + " * x^5" << false << tiny(310, "123") + " * pow(x0, 5)";
}

// Every coefficient of the C function is a floating constant of its
// value; the powers and the line number stay whole numbers.
void TestCodeText::coefficients_are_floating_constants()
{
    QFETCH(QString, formula);
    QFETCH(bool, reverse);
    QFETCH(QString, expression);
    QCOMPARE(formula_to_c_expression(formula, 0, reverse), expression);
}

void TestCodeText::compiled_fits_miss_them_as_the_comment_says_data()
{
    add_far_fit_rows(true);
}

// The C function of a fit, far from 0 and near it: it compiles without a
// warning (a whole coefficient of 22 digits was an integer constant too
// large for its type, cut by the compiler), and what it returns, called
// with the float nearest each value, misses the exact fit (computed
// offline) by just what the comment above it says; the comment is there
// when that is more than float arithmetic must miss by or more than the
// data's last digit.
void TestCodeText::compiled_fits_miss_them_as_the_comment_says()
{
    QFETCH(int, set);
    QFETCH(bool, reverse);
    const SFarFitSet data = far_fit_sets().at(set);
    CQvPolyfitAlgo fit;
    QVERIFY(fit_far_set(data, &fit));
    expect_code_as_commented(data.xs(), data.y, data.degree, reverse, fit, [&data](int i) { return data.fitted.at(i); },
                             {QStringLiteral("cc")});
}

void TestCodeText::fits_of_the_widest_ranges_compile_data()
{
    QTest::addColumn<QList<double>>("x");
    QTest::addColumn<QList<double>>("y");
    QTest::addColumn<int>("degree");
    QTest::addColumn<bool>("reverse");

    // y = x^2 / 1e400: its coefficient is 0 as a double.
    QTest::newRow("x = -1e200..1e200") << QList<double>{-1e200, 0, 1e200} << QList<double>{1, 0, 1} << 2 << false;
    QTest::newRow("x = -1e200..1e200, reverse")
        << QList<double>{-1e200, 0, 1e200} << QList<double>{1, 0, 1} << 2 << true;
    QTest::newRow("with a constant") << QList<double>{-1e200, 0, 1e200} << QList<double>{3.5, 2, 3.5} << 2 << false;
    // Coefficients near 1e-400, 1e-600 and 1e-800.
    QTest::newRow("degree 4, x = -1e200..1e200")
        << QList<double>{-1e200, -1e100, 0, 1e100, 1e200} << QList<double>{1, 0, 0, 0, 1} << 4 << false;
    // Within the float range: its coefficient 2.5e-77 stays.
    QTest::newRow("x = -2e38..2e38") << QList<double>{-2e38, 0, 2e38} << QList<double>{1, 0, 1} << 2 << false;
}

// A fit whose coefficients lie below the double range (x over -1e200 to
// 1e200) gives a C function that compiles with -Wall -Werror, with gcc and
// clang: such a coefficient is 0 to the compiler, and its term is left out.
// What the function returns misses the fit by what its comment says. These
// polynomials meet their points, so the fitted values are the data.
void TestCodeText::fits_of_the_widest_ranges_compile()
{
    QFETCH(QList<double>, x);
    QFETCH(QList<double>, y);
    QFETCH(int, degree);
    QFETCH(bool, reverse);
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QVERIFY(fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error));
    expect_code_as_commented(
        x, y, degree, reverse, fit, [&y](int i) { return static_cast<long double>(y.at(i)); }, c_compilers());
}

// The C function of the fit, made as the formula page makes it (texts to
// 1e-9 of the span, the data's last digit), compiled with `compilers` and
// called with the float nearest each x: what it returns misses
// `reference` (the exact fit) by just what the comment above it says; the
// comment is there when that is more than float arithmetic must miss by or
// more than the data's last digit.
void TestCodeText::expect_code_as_commented(const QList<double> &x, const QList<double> &y, int degree, bool reverse,
                                            const CQvPolyfitAlgo &fit, const std::function<long double(int)> &reference,
                                            const QStringList &compilers)
{
    CQvExactDecimal coefficients[8];
    for (int k = 0; k <= degree; ++k)
        coefficients[k] = fit.exact_power_coefficient(k);
    const auto [least, most] = std::minmax_element(y.cbegin(), y.cend());
    const double tolerance = 1e-9 * (*most - *least);
    const QStringList texts = fitted_coefficient_texts(coefficients, degree + 1, x, tolerance);
    const double data_step = 0.5 * std::pow(10.0, -shown_decimals(y));
    const SQvFloatReach reach = float_code_reach(texts, fit.fitted(), x, tolerance, data_step);

    const QStringList formulas{polynomial_text(degree, texts, reverse)};
    const QList<QPointF> bounds{{x.first(), x.last()}};
    const QStringList code = gen_piecewise_code(2, formulas, bounds, reverse, {reach});
    for (const QString &compiler : compilers) {
        QStringList out;
        run_c_program(c_program(code, 2, x), compiler, &out);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(out.size(), x.size());

        bool beyond_float = false;
        bool beyond_data = false;
        for (int i = 0; i < x.size(); ++i) {
            const double returned = printed_value(out.at(i));
            const double missed = static_cast<double>(std::fabs(static_cast<long double>(returned) - reference(i)));
            const float nearest = static_cast<float>(reference(i));
            const double resolution = std::fabs(std::nextafter(nearest, HUGE_VALF) - nearest);
            beyond_float = beyond_float || !(missed <= std::max(tolerance, resolution));
            beyond_data = beyond_data || !(missed <= data_step);
        }
        expect_miss_as_reported(compiled_miss(out, x, reference), reach, compiler);
        QCOMPARE(reach.beyond_data, beyond_data);
        QCOMPARE(code.first().startsWith(QLatin1String("/*")), beyond_float || beyond_data);
        if (beyond_float || beyond_data)
            QCOMPARE(code.first(), miss_comment(reach, reverse ? QStringLiteral("y2") : QStringLiteral("x2")));
    }
}

QTEST_GUILESS_MAIN(TestCodeText)
#include "test_code_text.moc"
