#include <QtTest>

#include <cmath>

#include "datafit/fit/formula_text.h"

// Number texts, polynomial texts and range prefixes of the formula pane.
class TestFormulaText : public QObject
{
    Q_OBJECT

private slots:
    void value_text_data();
    void value_text();
    void number_text_data();
    void number_text();
    void polynomial_data();
    void polynomial();
    void prefix_data();
    void prefix();
    void value_text_with_more_digits_data();
    void value_text_with_more_digits();
    void fewest_digits_that_give_the_fit_back_data();
    void fewest_digits_that_give_the_fit_back();
    void texts_at_the_most_digits_say_what_they_miss();
};

void TestFormulaText::value_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");

    QTest::newRow("2.5") << 2.5 << "2.5" << 1;
    QTest::newRow("100") << 100.0 << "100" << 0;
    QTest::newRow("10") << 10.0 << "10" << 0;
    QTest::newRow("0") << 0.0 << "0" << 0;
    QTest::newRow("0.000123456") << 0.000123456 << "0.000123456" << 9;
    QTest::newRow("1.5e-05") << 1.5e-05 << "0.000015" << 6;
    QTest::newRow("-1.5e-05") << -1.5e-05 << "-0.000015" << 6;
    QTest::newRow("1e-05") << 1e-05 << "0.00001" << 6;
    QTest::newRow("-3.75e-13") << -3.75e-13 << "-0.000000000000375" << 15;
    QTest::newRow("1234567.891") << 1234567.891 << "1234567.891" << 6;
    QTest::newRow("-1234567.891") << -1234567.891 << "-1234567.891" << 6;
    QTest::newRow("6 significant digits") << 3.14159265 << "3.14159" << 5;
}

void TestFormulaText::value_text()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QCOMPARE(count_decimals(value), decimals);
    QCOMPARE(format_value(value), text);
}

void TestFormulaText::number_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("2.5") << 2.5 << "2.5";
    QTest::newRow("3") << 3.0 << "3";
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("100") << 100.0 << "100";
    // A text reads back as the value: more decimals where 6 would round it.
    QTest::newRow("more than 6 decimals kept") << 1.23456789 << "1.23456789";
    QTest::newRow("below the sixth decimal") << 0.0000001 << "1e-07";
    QTest::newRow("large") << 2500000.0 << "2500000";
    QTest::newRow("negative") << -0.125 << "-0.125";
}

void TestFormulaText::number_text()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(format_number(value), text);
}

void TestFormulaText::polynomial_data()
{
    QTest::addColumn<int>("degree");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QList<double>>("coefficients");  // constant first
    QTest::addColumn<QString>("text");

    QTest::newRow("mixed signs") << 2 << false << QList<double>{3, -2, 1.5} << "1.5 * x^2-2 * x + 3";
    QTest::newRow("negative constant") << 1 << false << QList<double>{-4, 2} << "2 * x-4";
    QTest::newRow("zero constant left out") << 1 << false << QList<double>{0, 10} << "10 * x";
    QTest::newRow("constant alone") << 3 << false << QList<double>{7.25, 0, 0, 0} << "7.25";
    QTest::newRow("negative constant alone") << 2 << false << QList<double>{-7.25, 0, 0} << "-7.25";
    QTest::newRow("all zero") << 5 << false << QList<double>{0, 0, 0, 0, 0, 0} << "0";
    QTest::newRow("zero middle term") << 3 << false << QList<double>{1, 0, -2, 0.5} << "0.5 * x^3-2 * x^2 + 1";
    QTest::newRow("zero leading term") << 2 << false << QList<double>{1, 5, 0} << "5 * x + 1";
    QTest::newRow("zero leading terms, reverse") << 5 << true << QList<double>{-1, 0, 0, 2, 0, 0} << "2 * y^3-1";
    QTest::newRow("all negative") << 2 << false << QList<double>{-1, -2, -3} << "-3 * x^2-2 * x-1";
    QTest::newRow("degree 5") << 5 << false << QList<double>{6, 5, 4, 3, 2, 1}
                              << "1 * x^5+2 * x^4+3 * x^3+4 * x^2+5 * x + 6";
    QTest::newRow("reverse") << 3 << true << QList<double>{0, 0, 0, 0.25} << "0.25 * y^3";
    QTest::newRow("reverse degree 2") << 2 << true << QList<double>{1, -1, 2} << "2 * y^2-1 * y + 1";
    QTest::newRow("degree 0 is no polynomial") << 0 << false << QList<double>{1} << "";
    QTest::newRow("degree 6 is no polynomial") << 6 << false << QList<double>{1, 1, 1, 1, 1, 1, 1} << "";
}

void TestFormulaText::polynomial()
{
    QFETCH(int, degree);
    QFETCH(bool, reverse);
    QFETCH(QList<double>, coefficients);
    QFETCH(QString, text);

    double buffer[8] = {};
    for (int k = 0; k < coefficients.size() && k < 7; ++k) {
        buffer[k + 1] = coefficients.at(k);
    }
    QCOMPARE(polynomial_text(degree, buffer, reverse), text);
}

void TestFormulaText::prefix_data()
{
    QTest::addColumn<double>("bound1");
    QTest::addColumn<double>("bound2");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QString>("text");

    QTest::newRow("ordered") << 1.0 << 4.5 << false << "(1<=x<=4.5): y = ";
    QTest::newRow("swapped") << 9.0 << -2.0 << false << "(-2<=x<=9): y = ";
    QTest::newRow("reverse") << 30.0 << 20.0 << true << "(20<=y<=30): x = ";
    // Six significant digits where they give the bound back; else the
    // digits that do, so that the range's own end points lie inside it.
    QTest::newRow("6 significant digits") << 1234570.0 << 0.5 << false << "(0.5<=x<=1.23457e+06): y = ";
    QTest::newRow("seven digits") << 1234567.0 << 1263829.0 << false << "(1234567<=x<=1263829): y = ";
    QTest::newRow("small bounds") << 0.00012345678 << 1e-7 << true << "(1e-07<=y<=0.00012345678): x = ";
}

void TestFormulaText::prefix()
{
    QFETCH(double, bound1);
    QFETCH(double, bound2);
    QFETCH(bool, reverse);
    QFETCH(QString, text);
    QCOMPARE(formula_prefix(bound1, bound2, reverse), text);
}

void TestFormulaText::value_text_with_more_digits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");

    QTest::newRow("6 digits as before") << 0.50314298765432 << 6 << "0.503143";
    QTest::newRow("10 digits") << 0.50314298765432 << 10 << "0.5031429877";
    QTest::newRow("large, 12 digits") << -621160.05512345 << 12 << "-621160.055123";
    QTest::newRow("trailing zeros removed") << 2.5 << 12 << "2.5";
    QTest::newRow("whole number") << -8.0 << 15 << "-8";
    QTest::newRow("small") << 1.5e-05 << 9 << "0.000015";
    QTest::newRow("small, more digits") << 1.23456789e-7 << 8 << "0.00000012345679";
    // Beyond 1e6 the 6-digit text already shows decimals: more digits keep them.
    QTest::newRow("keeps the decimals of the 6-digit text") << 1234567.891 << 7 << "1234567.891";
}

void TestFormulaText::value_text_with_more_digits()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(format_value(static_cast<long double>(value), digits), text);
}

namespace {

long double polynomial_at(const QVector<long double> &coefficients, long double v)
{
    long double sum = 0;
    for (int k = coefficients.size() - 1; k >= 0; --k)
        sum = sum * v + coefficients.at(k);
    return sum;
}

// Whether the polynomial the texts write gives the coefficients' values
// back at every value to within the tolerance (the texts read exactly;
// the difference polynomial carries no cancellation of large terms).
bool gives_back(const QStringList &texts, const QVector<long double> &coefficients, const QList<double> &values,
                long double tolerance)
{
    QVector<long double> delta;
    for (int k = 0; k < coefficients.size(); ++k)
        delta << read_long_double(texts.at(k)) - coefficients.at(k);
    for (const double v : values) {
        if (!(std::fabs(polynomial_at(delta, v)) <= tolerance))
            return false;
    }
    return true;
}

}  // namespace

using LongCoefficients = QVector<long double>;
Q_DECLARE_METATYPE(LongCoefficients)

void TestFormulaText::fewest_digits_that_give_the_fit_back_data()
{
    QTest::addColumn<LongCoefficients>("coefficients");  // constant first
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("span");  // of the fitted values
    QTest::addColumn<int>("digits");   // expected, or 0: any that the rules allow

    QTest::newRow("tidy line keeps 6 digits") << LongCoefficients{1, 2} << QList<double>{0, 1, 2} << 4.0 << 6;
    QTest::newRow("thirds") << LongCoefficients{-8.33333333333333333L, 6} << QList<double>{2, 3, 4} << 12.0 << 9;
    QList<double> near;
    QList<double> far;
    for (int i = 0; i <= 5; ++i)
        near << 1234560 + i;
    for (int i = 5; i <= 20; ++i)
        far << 1234560 + i;
    // Far from x = 0 the terms are large and cancel: a line through
    // (1234560, 0) .. (1234565, 2.5), and a parabola further on.
    QTest::newRow("line far from 0") << LongCoefficients{-621160.05512345678901L, 0.50314298765432109876L} << near
                                     << 2.5 << 0;
    QTest::newRow("parabola far from 0") << LongCoefficients{3012345678.9012345678L, -4888.1234567890123456L,
                                                             0.0019876543210987654L}
                                         << far << 7.5 << 0;
}

// The texts give the fit back to 1e-9 of the span with the digits chosen,
// and with one digit fewer they would not.
void TestFormulaText::fewest_digits_that_give_the_fit_back()
{
    QFETCH(LongCoefficients, coefficients);
    QFETCH(QList<double>, values);
    QFETCH(double, span);
    QFETCH(int, digits);

    const long double tolerance = 1e-9L * span;
    int chosen = 0;
    const QStringList texts =
        fitted_coefficient_texts(coefficients.constData(), coefficients.size(), values, tolerance, &chosen);
    QCOMPARE(texts.size(), coefficients.size());
    if (digits != 0)
        QCOMPARE(chosen, digits);
    QVERIFY(chosen >= 6 && chosen <= max_coefficient_digits());
    QVERIFY2(gives_back(texts, coefficients, values, tolerance), qPrintable(texts.join(QLatin1String(", "))));
    if (chosen > 6) {
        QStringList fewer;
        for (const long double c : coefficients)
            fewer << format_value(c, chosen - 1);
        QVERIFY2(!gives_back(fewer, coefficients, values, tolerance), qPrintable(fewer.join(QLatin1String(", "))));
    }
}

// Where even the most digits a text takes cannot give the fit back to the
// tolerance (a coefficient whose exact value has hundreds of digits, asked
// for exactly), the texts take the most digits and say what they miss by,
// so that the page can warn instead of presenting them as exact.
void TestFormulaText::texts_at_the_most_digits_say_what_they_miss()
{
    // A third in binary: its exact decimal expansion runs to 200 digits.
    const CQvExactDecimal third(std::ldexp(static_cast<long double>(0x5555555555555555ULL), -200));
    const CQvExactDecimal coefficients[2] = {CQvExactDecimal(1.0L), third};
    const QList<double> values{1e6, 2e6};
    int digits = 0;
    long double miss = -1;
    const QStringList texts = fitted_coefficient_texts(coefficients, 2, values, 0.0L, &digits, &miss);
    QCOMPARE(digits, max_coefficient_digits());
    QVERIFY(miss > 0);
    // What they miss by is what the written polynomial is off by.
    const long double off =
        std::fabs(((CQvExactDecimal::from_text(texts.at(1)) - third) * CQvExactDecimal(2e6L)).to_long_double());
    QVERIFY2(std::fabs(miss - off) <= 1e-6L * off, qPrintable(texts.join(QLatin1String(", "))));

    // A tolerance that the texts meet: they say so with a miss within it.
    fitted_coefficient_texts(coefficients, 2, values, 1e-9L, &digits, &miss);
    QVERIFY(miss <= 1e-9L);
    QVERIFY(digits < max_coefficient_digits());
}

QTEST_GUILESS_MAIN(TestFormulaText)
#include "test_formula_text.moc"
