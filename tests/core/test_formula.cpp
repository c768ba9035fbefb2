/*
 * Pins down how arithmetic text is evaluated: the value of each operator, the written forms that
 * are rewritten first, the number put in for "val", and the two lines printed on failure. A failed
 * expression gives 0, the same as some valid ones, so the tests capture standard output around the
 * calls and compare it along with the result. Most tests are tables of rows; the tests for many
 * values hold the batch function to what the one for a single value returns and prints. The last
 * tests feed in very long or broken texts and evaluate from several threads at once.
 */
#include "core/formula.h"

#include "support/stdout_capture.h"

#include <QtConcurrent>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// These messages are compared letter by letter with the printed output, so a change of wording has
// to be made here and in the evaluator together.
const QString k_illegal = QStringLiteral("Illegal arithmetic expression.");
const QString k_logic = QStringLiteral("Logical operators forbids floating point operands.");
const QString k_shift = QStringLiteral("Shift operator forbids floating point operands.");
const QString k_remainder = QStringLiteral("Remainder operator forbids floating point operands.");
const QString k_log = QStringLiteral("Logarithms operator antilogarithm or base has wrong.");
const QString k_divide = QStringLiteral("Divide by zero or remainder by zero.");

// The two lines the evaluator prints for a failed expression.
QString report(const QString &message, const QString &expression)
{
    return message + QStringLiteral("\nError expression:\t\"") + expression + QStringLiteral("\"\n");
}

// The function that concurrent_calls() maps over its list of texts: one text in, one value out.
double evaluate_text(const QString &text)
{
    return calc_expression(text);
}

}  // namespace

class CTestFormula : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void errors_data();
    void errors();
    void error_report_keeps_caller_text();
    void preprocess_data();
    void preprocess();
    void formula_value_data();
    void formula_value();
    void formula_value_error_report();
    void many_values_data();
    void many_values();
    void formula_keeps_caller_text();
    void number_text_data();
    void number_text();
    void substitute();
    void hostile_texts_end();
    void concurrent_calls();
};

void CTestFormula::values_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<double>("expected");
    QTest::newRow("precedence") << "1+2*3" << 7.0;
    QTest::newRow("parentheses") << "(1+2)*3" << 9.0;
    QTest::newRow("left associative minus") << "3-2-1" << 0.0;
    QTest::newRow("left associative divide") << "8/2/2" << 2.0;
    // (2**3)**2 is 64; grouped from the right it would be 2**9, 512.
    QTest::newRow("power left associative") << "2**3**2" << 64.0;
    // The one-letter operators that the written forms are turned into, such as p for ** and d for
    // //, are accepted in the caller's text too.
    QTest::newRow("power letter") << "2p3" << 8.0;
    QTest::newRow("truncating division") << "7//2" << 3.0;
    // The quotient -3.5 is cut towards zero; rounding down would give -4.
    QTest::newRow("truncating division negative") << "-7//2" << -3.0;
    QTest::newRow("truncating division of fraction") << "7.5//2" << 3.0;
    QTest::newRow("truncating division letter") << "9d2" << 4.0;
    QTest::newRow("remainder") << "7%3" << 1.0;
    QTest::newRow("remainder sign of left") << "(0-7)%3" << -1.0;
    QTest::newRow("negative in parentheses") << "2*(-3)" << -6.0;
    QTest::newRow("leading plus") << "+5" << 5.0;
    QTest::newRow("plus after parenthesis") << "2*(+5)" << 10.0;
    QTest::newRow("left shift 64 bits") << "1<<40" << 1099511627776.0;
    // "<<" is shortened to "<" before evaluation, so a single "<" is a shift as well and not a
    // comparison: 1 shifted by 2 is 4.
    QTest::newRow("single less-than shifts") << "1<2" << 4.0;
    QTest::newRow("right shift sign-fills") << "(0-8)>>1" << -4.0;
    // All 32 bits set must stay a positive number: read as a signed 32-bit value it would be -1,
    // and the shift would give -1 again.
    QTest::newRow("right shift of full register") << "4294967295>>4" << 268435455.0;
    // A shift with nothing on its left gets a 0 there, and 0 shifted by 3 is 0.
    QTest::newRow("shift at start") << "<<3" << 0.0;
    QTest::newRow("and of full register") << "4294967295&255" << 255.0;
    QTest::newRow("or beyond 32 bits") << "1|4294967296" << 4294967297.0;
    QTest::newRow("xor") << "5^3" << 6.0;
    QTest::newRow("and") << "6&3" << 2.0;
    QTest::newRow("or below and") << "1|2&3" << 3.0;
    // An operand very close to a whole number counts as that number: 3|4 is 7. One clearly off it,
    // such as 1.5, is an error.
    QTest::newRow("near-integral operand") << "3.0000001|4" << 7.0;
    // The quotient of this division does not fit the integer type, so in C++ the plain % is
    // undefined for these operands and can stop the program. The next row has the same case in 64
    // bits.
    QTest::newRow("smallest 32-bit by -1") << "(-2147483648)%(-1)" << 0.0;
    QTest::newRow("smallest 64-bit by -1") << "(-9223372036854775808)%(-1)" << 0.0;
    QTest::newRow("logarithm base on left") << "2log8" << 3.0;
    QTest::newRow("logarithm letter") << "10l1000" << 3.0;
    QTest::newRow("round call") << "round(1.25,1)" << 1.3;
    // Halves go up, towards plus infinity, so -2.5 gives -2 and not -3.
    QTest::newRow("round half up negative") << "round(-2.5,0)" << -2.0;
    QTest::newRow("nested round") << "round(round(1.26,1),0)" << 1.0;
    QTest::newRow("round of expression") << "round((1+1.5)*2,0)+1" << 6.0;
    QTest::newRow("round letter form") << "(2.345)r(2)" << 2.35;
    // A power of ten with this exponent is beyond a double; the value has to come back unchanged.
    QTest::newRow("round huge count") << "round(2.5,2147483647)" << 2.5;
    // A negative count works like 0: 2.5 becomes 3, where rounding to thousands would give 0.
    QTest::newRow("round negative count") << "round(2.5,(0-3))" << 3.0;
    QTest::newRow("constant e") << "e" << 2.718281828459045;
    QTest::newRow("e in expression") << "e*2" << 2 * 2.718281828459045;
    QTest::newRow("blanks skipped") << " 1 + 2 " << 3.0;
    // "1.2.3" is taken as one number, cannot be read and counts as 0 without a report, which
    // leaves 0+1.
    QTest::newRow("bad number is 0") << "1.2.3+1" << 1.0;
    // The point before the first digit is skipped, so this is 5 and not 0.5.
    QTest::newRow("number starts at digit") << ".5" << 5.0;
    QTest::newRow("division") << "1/4" << 0.25;
    QTest::newRow("deep parentheses") << QString(500, QLatin1Char('(')) + "1+1" + QString(500, QLatin1Char(')')) << 2.0;
    // Rewritten in one pass: depths that took minutes end at once.
    QString nested;
    // Builds 20000 calls around 1.26. The innermost gives 1.3 and the others leave it so.
    for (int i = 0; i < 20000; ++i)
        nested += QStringLiteral("round(");
    nested += QStringLiteral("1.26");
    for (int i = 0; i < 20000; ++i)
        nested += QStringLiteral(",1)");
    QTest::newRow("deeply nested round") << nested << 1.3;
    // The power overflows to infinity and 1 divided by that is 0. An infinite value on the way is
    // no error; an infinite end result is one, as errors_data() shows.
    QTest::newRow("finite after overflow inside") << "1/(2**1024)" << 0.0;
}

void CTestFormula::values()
{
    QFETCH(QString, expression);
    QFETCH(double, expected);
    // The capture is stopped before the first comparison, so that a failure message of the test
    // itself is not caught in it.
    CQvStdoutCapture capture;
    const double result = calc_expression(expression);
    // Without this check a failed evaluation would pass in the rows that expect 0.
    QCOMPARE(capture.stop(), QString());
    QCOMPARE(result, expected);
}

void CTestFormula::errors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    // A sign is allowed at the start of the text and right after "(", where a 0 is put before it.
    // After an operator it stays an operator that lacks its left operand.
    QTest::newRow("sign after operator") << "2*-3" << k_illegal;
    QTest::newRow("sign after blank and parenthesis") << "( -3)" << k_illegal;
    QTest::newRow("logic with fraction") << "1.5|2" << k_logic;
    QTest::newRow("xor with fraction") << "1^2.5" << k_logic;
    // 1e20 is beyond 64 bits, whose signed range ends near 9.2e18, and gets the same message as a
    // fraction.
    QTest::newRow("logic with huge value") << "100000000000000000000&1" << k_logic;
    QTest::newRow("shift with fraction") << "1.5<<1" << k_shift;
    QTest::newRow("right shift with fraction") << "8>>0.5" << k_shift;
    QTest::newRow("remainder with fraction") << "7.5%2" << k_remainder;
    // The logarithm of 1 is 0, so base 1 would mean a division by zero.
    QTest::newRow("logarithm base 1") << "1log5" << k_log;
    QTest::newRow("logarithm of 0") << "2log0" << k_log;
    QTest::newRow("logarithm negative base") << "(0-2)log8" << k_log;
    // Here the left operand is missing altogether, which is reported as an illegal expression and
    // not as a wrong base.
    QTest::newRow("logarithm without base") << "log8" << k_illegal;
    QTest::newRow("round without count") << "round(7)" << k_illegal;
    QTest::newRow("round with leading comma") << "round(,7)" << k_illegal;
    QTest::newRow("division by zero") << "5/0" << k_divide;
    QTest::newRow("truncating division by zero") << "5//0" << k_divide;
    QTest::newRow("remainder by zero") << "5%0" << k_divide;
    // The divisor is so close to 0 that it counts as the whole number 0. The message is therefore
    // the one for zero and not the one for fractions.
    QTest::newRow("remainder by tiny") << "5%0.0000001" << k_divide;
    QTest::newRow("division by computed zero") << "1/(2-2)" << k_divide;
    QTest::newRow("value then e") << "2e" << k_illegal;
    // "e" is the constant 2.718... wherever it stands, so this is 1, e and 3 in a row with no
    // operator between them. Numbers put into an expression must therefore not be written with an
    // exponent.
    QTest::newRow("exponent form") << "1e3" << k_illegal;
    QTest::newRow("two values") << "1 2" << k_illegal;
    QTest::newRow("unclosed") << "(1+2" << k_illegal;
    QTest::newRow("unopened") << "1+2)" << k_illegal;
    QTest::newRow("unopened after values") << "1 2)" << k_illegal;
    QTest::newRow("empty") << "" << k_illegal;
    QTest::newRow("operator only") << "+" << k_illegal;
    QTest::newRow("trailing operator") << "1+" << k_illegal;
    QTest::newRow("letters only") << "abc" << k_illegal;
    QTest::newRow("non-Latin text kept in report") << QString::fromUtf8("1+\u00e9\u4e2d") << k_illegal;
    QTest::newRow("infinite result") << "2**1024" << k_illegal;
    // Infinity minus infinity is not a number, which is refused at the end like infinity itself.
    QTest::newRow("undefined result") << "2**1024-2**1024" << k_illegal;
    QTest::newRow("root of negative") << "(0-2)**0.5" << k_illegal;
    // A number is ASCII digits: a digit of another script is no character
    // to skip (1, full-width 0, +1 read as 1+1).
    QTest::newRow("full-width digit in a number") << QString::fromUtf16(u"1\uFF10+1") << k_illegal;
    QTest::newRow("full-width number") << QString::fromUtf16(u"\uFF11\uFF12*2") << k_illegal;
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf16(u"2*\u0663") << k_illegal;
    QTest::newRow("superscript") << QString::fromUtf16(u"2\u00B2") << k_illegal;
    // This digit takes two UTF-16 units, so looking at single QChars does not show it to be a
    // digit.
    QTest::newRow("digit beyond the basic plane") << QString::fromUtf16(u"1\U0001D7D8+1") << k_illegal;
}

void CTestFormula::errors()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    CQvStdoutCapture capture;
    const double result = calc_expression(expression);
    // The whole output is compared, so a second report or a stray line would fail as well.
    QCOMPARE(capture.stop(), report(message, expression));
    QCOMPARE(result, 0.0);
}

void CTestFormula::error_report_keeps_caller_text()
{
    // The report shows the text before the written forms are rewritten.
    CQvStdoutCapture capture;
    // Before evaluation this text becomes "(1)r(2)d0"; the report must not show that form.
    QCOMPARE(calc_expression(QStringLiteral("round(1,2)//0")), 0.0);
    QCOMPARE(capture.stop(), report(k_divide, QStringLiteral("round(1,2)//0")));
}

void CTestFormula::preprocess_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // The added 0 turns the sign into an ordinary subtraction, so the evaluator needs no operator
    // with a single operand.
    QTest::newRow("leading minus") << "-3"
                                   << "0-3";
    QTest::newRow("minus after parenthesis") << "(-3)"
                                             << "(0-3)";
    QTest::newRow("plus after parenthesis") << "(+3)"
                                            << "(0+3)";
    // Left as it is here and refused later: calc_expression() reports this text as illegal.
    QTest::newRow("minus after operator kept") << "2*-3"
                                               << "2*-3";
    // Only a sign directly after the parenthesis gets the 0; the blank between them prevents it.
    QTest::newRow("minus after blank kept") << "( -3)"
                                            << "( -3)";
    QTest::newRow("shift pair") << "1<<2"
                                << "1<2";
    QTest::newRow("shift pair at start") << "<<3"
                                         << "0<3";
    QTest::newRow("shift pair after parenthesis") << "(>>3)"
                                                  << "(0>3)";
    QTest::newRow("power") << "2**3"
                           << "2p3";
    QTest::newRow("truncating division") << "7//2"
                                         << "7d2";
    QTest::newRow("logarithm") << "2log8"
                               << "2l8";
    // The call becomes an operator between its two arguments. Each argument gets parentheses of
    // its own, so that operators inside it are worked out before the rounding.
    QTest::newRow("round") << "round(1.25,1)"
                           << "(1.25)r(1)";
    QTest::newRow("nested round") << "round(round(1.26,1),0)"
                                  << "((1.26)r(1))r(0)";
    QTest::newRow("every equal call") << "round(1,2)+round(1,2)"
                                      << "(1)r(2)+(1)r(2)";
    // The comma that splits the call is the one outside inner parentheses, here the second.
    QTest::newRow("comma inside parentheses") << "round((1,2),3)"
                                              << "((1,2))r(3)";
    // With no comma to split it at, the call stays as written and its evaluation ends in an error.
    QTest::newRow("round without comma") << "round(7)"
                                         << "round(7)";
    QTest::newRow("unclosed round") << "round(1,2"
                                    << "round(1,2";
    // Both signs come to stand right after a "(" once the arguments are wrapped, and so each gets
    // its 0.
    QTest::newRow("signs inside round") << "round(-1,-2)"
                                        << "(0-1)r(0-2)";
    QTest::newRow("rewritten calls side by side") << "round(1,2)*round(3,round(4,5))"
                                                  << "(1)r(2)*(3)r((4)r(5))";
    QTest::newRow("empty round") << "round()"
                                 << "round()";
    QTest::newRow("comma first") << "round(,1)"
                                 << "round(,1)";
    QTest::newRow("written forms inside round") << "round(2**3//1,1<<1)"
                                                << "(2p3d1)r(1<1)";
    // An unclosed call takes the rest of the text, from its next "round("
    // to its last ")".
    QTest::newRow("unclosed round around a closed one") << "round(round(1,2)"
                                                        << "round((1)r(2)";
    // The "1+" between the outer "round(" and the inner one is lost. The outer call has no end, so
    // the text stays illegal and only its form is fixed here.
    QTest::newRow("unclosed round drops text before the inner call") << "round(1+round(2,3)"
                                                                     << "round((2)r(3)";
    // The comma lies inside a further parenthesis, so there is nothing to split at and the text
    // stays whole.
    QTest::newRow("unclosed round without balanced comma") << "round(round((1,2)"
                                                           << "round(round((1,2)";
    QTest::newRow("case-sensitive") << "ROUND(1,2)+LOG"
                                    << "ROUND(1,2)+LOG";
}

void CTestFormula::preprocess()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    QCOMPARE(preprocess_expression(expression), expected);
}

void CTestFormula::formula_value_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // The decimals set how the value is rounded and not how it is written: the text has six places
    // in each case.
    QTest::newRow("six decimals always") << "val*2" << 1.5 << 1 << "3.000000";
    QTest::newRow("large value in fixed notation") << "val*2" << 1000000.0 << 0 << "2000000.000000";
    // The value has to go in as 0.00001. Written as 1e-05 it would be read as 1, the constant e, a
    // minus and 5.
    QTest::newRow("small value in fixed notation") << "val*100000" << 0.00001 << 0 << "1.000000";
    // A negative value goes in with parentheses, "2*(-1)", since "2*-1" is illegal.
    QTest::newRow("negative after operator") << "2*val" << -1.0 << 0 << "-2.000000";
    QTest::newRow("negative first") << "val*2" << -1.0 << 0 << "-2.000000";
    QTest::newRow("negative after minus") << "1-val" << -2.5 << 1 << "3.500000";
    // 0.333... is rounded to 0.33 first and then filled up with zeros to six places.
    QTest::newRow("rounded to decimals") << "val/3" << 1.0 << 2 << "0.330000";
    QTest::newRow("rounded half up") << "val" << 2.345 << 2 << "2.350000";
    QTest::newRow("full register") << "val&255" << 4294967295.0 << 0 << "255.000000";
    // The product is beyond 32 bits and must not wrap around.
    QTest::newRow("full register doubled") << "val*2" << 4294967295.0 << 0 << "8589934590.000000";
    QTest::newRow("every occurrence") << "val*val" << -3.0 << 0 << "9.000000";
    QTest::newRow("inside round") << "round(val,1)" << 1.25 << 3 << "1.300000";
    // Negative zero goes in as plain "0", without sign or parentheses.
    QTest::newRow("negative zero") << "val+1" << -0.0 << 0 << "1.000000";
}

void CTestFormula::formula_value()
{
    QFETCH(QString, formula);
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    CQvStdoutCapture capture;
    const QString result = calc_formula_value(formula, value, static_cast<quint8>(decimals));
    QCOMPARE(capture.stop(), QString());
    QCOMPARE(result, expected);
}

void CTestFormula::formula_value_error_report()
{
    CQvStdoutCapture capture;
    // On failure the result is the text of 0. The report shows the expression with the value
    // already put in, and not the formula with "val".
    QCOMPARE(calc_formula_value(QStringLiteral("val/0"), -1.5, 2), QStringLiteral("0.000000"));
    QCOMPARE(capture.stop(), report(k_divide, QStringLiteral("(-1.5)/0")));

    // A full-width digit next to an ASCII one is no number (it read as
    // val*1, giving 3).
    CQvStdoutCapture digits;
    const QString formula = QString::fromUtf16(u"val*1\uFF10");
    QCOMPARE(calc_formula_value(formula, 3, 0), QStringLiteral("0.000000"));
    // The batch function gives one 0 for each value that fails, so the results keep the length and
    // order of the values.
    QCOMPARE(calc_formula_results(formula, {3.0, 4.0}, 0), (QVector<double>{0.0, 0.0}));
    QVERIFY(digits.stop().contains(k_illegal));
}

void CTestFormula::many_values_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("decimals");
    // Fitted polynomials as the fitting tool writes them (read once) ...
    QTest::newRow("polynomial") << "1.5 * (val)**2-2 * (val) + 3" << 2;
    QTest::newRow("degree 5")
        << "-0.000045 * (val)**5+0.0025 * (val)**4-0.0375 * (val)**3+0.125 * (val)**2-2.25 * (val) + 3.5" << 2;
    QTest::newRow("constant only") << "7" << 2;
    // The sign applies after the power: for 2 this is 0-8+1, or -7.
    QTest::newRow("leading sign") << "-(val)**3 + 1" << 3;
    // Some values fail and others do not: 0 fails at 1/val and 2 at val/(val-2). So the reports
    // have to come at the right places in the order of values.
    QTest::newRow("bare val, division") << "val/(val-2) + 1/val" << 4;
    QTest::newRow("truncating division") << "val//3" << 0;
    // ... and formulas that are evaluated value by value.
    QTest::newRow("val next to digits") << "2val + val5" << 2;
    // The value is put in as text and joins what stands beside it. With 3, the row above reads "23
    // + 35", which is 58. This one reads "3.5 + .3", which is 6.5 because a leading point is
    // skipped.
    QTest::newRow("val next to a point") << "val.5 + .val" << 2;
    QTest::newRow("round call") << "round(val,1) + val" << 2;
    // For 1 this is the base 2 logarithm of 4 plus 2, together 4. For 0.5 the logarithm works but
    // the shift refuses the fraction.
    QTest::newRow("logarithm and shift") << "2log(val+3) + (val<<1)" << 2;
    QTest::newRow("remainder") << "val%3" << 2;
    // Illegal whatever the value is, so each of the values must bring its own report.
    QTest::newRow("illegal") << "val + + )" << 2;
    QTest::newRow("unclosed") << "(val + 1" << 2;
}

// The results for many values are what calc_formula_value gives for each,
// and the error reports on standard output are the same, in the same order.
void CTestFormula::many_values()
{
    QFETCH(QString, formula);
    QFETCH(int, decimals);
    // Chosen to reach the edges: both zeros, 2 for the divisor val-2, 1e-7 for a value that is
    // nearly 0, 1e300 whose square overflows, and two values that are no finite numbers.
    const QVector<double> values{0.0,
                                 -0.0,
                                 1.0,
                                 2.0,
                                 -2.0,
                                 0.5,
                                 -1.25,
                                 3.0,
                                 1e-7,
                                 -3e-5,
                                 1234567.891,
                                 -9.75e12,
                                 1e300,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
    CQvStdoutCapture one_by_one;
    QStringList expected;
    for (const double value : values)
        expected << calc_formula_value(formula, value, static_cast<quint8>(decimals));
    // The first capture must end before the second begins, so that each holds the output of its
    // own way of calculating.
    const QString expected_output = one_by_one.stop();

    CQvStdoutCapture all_at_once;
    const QVector<double> results = calc_formula_results(formula, values, static_cast<quint8>(decimals));
    const QString output = all_at_once.stop();
    // Comes before the loop, which reads a result for each value and would run past the end of a
    // shorter list.
    QCOMPARE(results.size(), values.size());
    // calc_formula_value() returns text, so the number is written the same way, fixed with six
    // places, before the two are compared.
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(QString::number(results.at(i), 'f', 6), expected.at(i));
    QCOMPARE(output, expected_output);
}

void CTestFormula::formula_keeps_caller_text()
{
    // A caller may use one formula for value after value, so "val" has to be replaced in a copy
    // and not in the caller's text.
    const QString formula = QStringLiteral("val+1");
    calc_formula_value(formula, 2, 0);
    QCOMPARE(formula, QStringLiteral("val+1"));
}

void CTestFormula::number_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 12.0 << "12";
    QTest::newRow("million") << 1000000.0 << "1000000";
    QTest::newRow("fraction") << 1.5 << "1.5";
    // Fixed notation with as many places as needed: no exponent and no zeros added at the end.
    QTest::newRow("small") << 0.00001 << "0.00001";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("full register") << 4294967295.0 << "4294967295";
    QTest::newRow("many digits") << 123456789.123 << "123456789.123";
    QTest::newRow("negative") << -1.5 << "(-1.5)";
    QTest::newRow("negative zero") << -0.0 << "0";
}

void CTestFormula::number_text()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = formula_number_text(value);
    QCOMPARE(text, expected);
    // An "e" in the text would be evaluated as the constant and give another value or an error.
    QVERIFY(!text.contains(QLatin1Char('e')));
    QCOMPARE(calc_expression(text), value);  // exact round trip
}

void CTestFormula::substitute()
{
    QCOMPARE(substitute_formula_value(QStringLiteral("val*val+1"), -2), QStringLiteral("(-2)*(-2)+1"));
    QCOMPARE(substitute_formula_value(QStringLiteral("(3+val)*2"), 1e6), QStringLiteral("(3+1000000)*2"));
    QCOMPARE(substitute_formula_value(QStringLiteral("42"), 7), QStringLiteral("42"));
    // Only lower-case "val" is replaced; "VAL" stays in the text.
    QCOMPARE(substitute_formula_value(QStringLiteral("VAL*val"), 2), QStringLiteral("VAL*2"));
}

void CTestFormula::hostile_texts_end()
{
    // Texts that once could loop or overflow; each must simply end.
    const QStringList texts = {
        QString(20000, QLatin1Char('(')),
        QString(20000, QLatin1Char(')')),
        QString(5000, QLatin1Char('-')),
        QStringLiteral("round(") + QString(3000, QLatin1Char(',')),
        QStringLiteral("round(round(round(round(1,2),3),4),5)round(round("),
        QStringLiteral("<<<<<<>>>>>>****////loglogl"),
        QStringLiteral("9999999999999999999999999999999999|1"),
        QStringLiteral("(0-1)<<(0-1)"),
        QStringLiteral("1>>(0-100)"),
        QStringLiteral("0p(0-1)r999999999999"),
        QString(QChar(0xD800)) + QStringLiteral("1+") + QChar(0),
    };
    // Catches the reports so that these long texts do not flood the test's output. The values are
    // not compared: the test passes when each call returns, whether the text can be evaluated or
    // not.
    CQvStdoutCapture capture;
    for (const QString &text : texts)
        calc_expression(text);
    capture.stop();
}

void CTestFormula::concurrent_calls()
{
    // The four texts take different ways through the evaluator: a rewritten call, a logarithm,
    // parentheses and a bit operator. State shared between calls, such as a common stack of
    // operands, could mix up their values when they run side by side.
    const QStringList texts = {QStringLiteral("round(1.25,1)"), QStringLiteral("2log8"), QStringLiteral("(1+2)*3"),
                               QStringLiteral("4294967295&255")};
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many.append(texts.at(i % texts.size()));
    // blockingMapped returns the results in the order of the texts, whichever thread ends first.
    // Result i therefore belongs to text i % 4: result 5, for example, is 3.0 from "2log8".
    const QList<double> results = QtConcurrent::blockingMapped<QList<double>>(many, evaluate_text);
    const QList<double> expected = {1.3, 3.0, 9.0, 255.0};
    for (int i = 0; i < results.size(); ++i)
        QCOMPARE(results.at(i), expected.at(i % expected.size()));
}

QTEST_GUILESS_MAIN(CTestFormula)
#include "test_formula.moc"
