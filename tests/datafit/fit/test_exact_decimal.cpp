/*
 * Checks CQvExactDecimal with Qt's data-driven tests: a slot ending in _data fills a table, and
 * the slot named without that ending runs once for each row, fetching the columns by name and
 * type. Numbers enter from a long double or through from_text and leave as text, as a binary
 * number or as a leading exponent. Digits are compared as text, so no binary rounding in the test
 * itself can hide a wrong one. The slots share no state, so a row can run alone.
 */
#include <QtTest>

#include <cmath>
#include <limits>

#include "datafit/fit/exact_decimal.h"

// Lets addColumn and QFETCH carry a long double, which is not among Qt's built-in meta types.
Q_DECLARE_METATYPE(long double)

// Exact decimal numbers: binary numbers taken over exactly, sums and
// products without rounding, texts rounded once.
class TestExactDecimal : public QObject
{
    Q_OBJECT

private slots:
    void binary_numbers_are_taken_exactly_data();
    void binary_numbers_are_taken_exactly();
    void arithmetic_is_exact_data();
    void arithmetic_is_exact();
    void fixed_texts_round_once_data();
    void fixed_texts_round_once();
    void nearest_binary_numbers_data();
    void nearest_binary_numbers();
};

void TestExactDecimal::binary_numbers_are_taken_exactly_data()
{
    QTest::addColumn<long double>("value");
    QTest::addColumn<QString>("text");  // all its digits
    QTest::addColumn<int>("leading");   // power of ten of the first digit

    // Zero has no first nonzero digit; its leading exponent is fixed as 0.
    QTest::newRow("zero") << 0.0L << "0" << 0;
    QTest::newRow("one") << 1.0L << "1" << 0;
    QTest::newRow("negative half") << -0.5L << "-0.5" << -1;
    // The literal is rounded to double before it is widened, so the double's error stays and shows
    // from the 18th decimal. The next row rounds straight to long double, whose error starts at
    // the 21st.
    QTest::newRow("double 0.1") << static_cast<long double>(0.1)
                                << "0.1000000000000000055511151231257827021181583404541015625" << -1;
    // These digits belong to a long double with a 64-bit significand; where the type is narrower
    // or wider, the expected text would differ.
    QTest::newRow("long double 0.1") << 0.1L
                                     << "0.100000000000000000001355252715606880542509316001087427139282226562"
                                        "5"
                                     << -1;
    QTest::newRow("2^70") << 1180591620717411303424.0L << "1180591620717411303424" << 21;
    QTest::newRow("2^-20") << 0x1p-20L << "0.00000095367431640625" << -7;
    // The value lies between 2^71 and 2^72 and is a multiple of 2^8, so a 64-bit significand holds
    // it exactly, though the integer itself does not fit in 64 bits.
    QTest::newRow("a whole coefficient of 22 digits") << -3437875026252541512704.0L << "-3437875026252541512704" << 21;
}

// Every digit of the binary number, no more and no fewer.
void TestExactDecimal::binary_numbers_are_taken_exactly()
{
    QFETCH(long double, value);
    QFETCH(QString, text);
    QFETCH(int, leading);
    const CQvExactDecimal exact(value);
    // 2000 is an upper limit, not a width: no row has that many decimals, so nothing is rounded,
    // and the text is not padded with zeros.
    QCOMPARE(exact.fixed_text(2000), text);
    QCOMPARE(exact.leading_exponent(), leading);
    // The way back: the exact value must give the same long double, and its text must parse to an
    // equal object.
    QCOMPARE(exact.to_long_double(), value);
    QCOMPARE(CQvExactDecimal::from_text(text), exact);
}

void TestExactDecimal::arithmetic_is_exact_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QString>("product");

    QTest::newRow("small") << "1.5"
                           << "2.25"
                           << "3.75"
                           << "-0.75"
                           << "3.375";
    QTest::newRow("signs") << "-7"
                           << "0.001"
                           << "-6.999"
                           << "-7.001"
                           << "-0.007";
    QTest::newRow("cancelling to 0") << "123.456"
                                     << "123.456"
                                     << "246.912"
                                     << "0"
                                     << "15241.383936";
    // What double or long double arithmetic loses: large terms that cancel
    // leave their small difference whole.
    QTest::newRow("far apart") << "100000000000000000000000000000"
                               << "0.000000000000000000000000000001"
                               << "100000000000000000000000000000.000000000000000000000000000001"
                               << "99999999999999999999999999999.999999999999999999999999999999"
                               << "0.1";
    // The sum carries through 27 nines, 18 before the point and 9 after it, and ends as a whole
    // number without a point.
    QTest::newRow("carries across limbs") << "999999999999999999.999999999"
                                          << "0.000000001"
                                          << "1000000000000000000"
                                          << "999999999999999999.999999998"
                                          << "999999999.999999999999999999";
}

void TestExactDecimal::arithmetic_is_exact()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sum);
    QFETCH(QString, difference);
    QFETCH(QString, product);
    const CQvExactDecimal x = CQvExactDecimal::from_text(a);
    const CQvExactDecimal y = CQvExactDecimal::from_text(b);
    // 100 decimals are more than any row needs (the longest has 30), so a wrong digit cannot be
    // rounded away.
    QCOMPARE((x + y).fixed_text(100), sum);
    QCOMPARE((x - y).fixed_text(100), difference);
    QCOMPARE((x * y).fixed_text(100), product);
    QCOMPARE((y + x).fixed_text(100), sum);
    QCOMPARE((x * y).fixed_text(100), (y * x).fixed_text(100));
}

void TestExactDecimal::fixed_texts_round_once_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("down") << "2.344" << 2 << "2.34";
    QTest::newRow("up") << "2.346" << 2 << "2.35";
    // A true tie, because the value comes from text; a double near 2.345 would lie slightly to one
    // side. The kept digit 4 is even and stays, while the 5 of 2.355 goes up to 6.
    QTest::newRow("tie to even, down") << "2.345" << 2 << "2.34";
    QTest::newRow("tie to even, up") << "2.355" << 2 << "2.36";
    // The last digit alone decides. Rounding first to fewer digits and then to 2 decimals would
    // lose it, see a tie and give 2.34.
    QTest::newRow("just above a tie") << "2.3450000000000000000000001" << 2 << "2.35";
    QTest::newRow("carry through nines") << "-9.9996" << 3 << "-10";
    QTest::newRow("trailing zeros go") << "1.50000" << 4 << "1.5";
    QTest::newRow("a whole number keeps its zeros") << "1200" << 3 << "1200";
    QTest::newRow("rounds to 0, no sign") << "-0.0004" << 3 << "0";
    QTest::newRow("small value") << "0.0000153" << 6 << "0.000015";
    QTest::newRow("no decimals") << "2.5" << 0 << "2";
    QTest::newRow("all of a tiny value") << "0.000000000000000000000000000000000005" << 40
                                         << "0.000000000000000000000000000000000005";
}

void TestExactDecimal::fixed_texts_round_once()
{
    QFETCH(QString, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(CQvExactDecimal::from_text(value).fixed_text(decimals), text);
}

void TestExactDecimal::nearest_binary_numbers_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("nearest");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("one tenth") << "0.1" << 0.1;
    // The digits up to 03125 are exactly 1 + 2^-53, halfway between two doubles; the tail after
    // them puts the value nearer the upper one.
    QTest::newRow("long") << "1.00000000000000011102230246251565404236316680908203125000001"
                          << std::nextafter(1.0, 2.0);  // just above the tie between 1 and the next double
    QTest::newRow("beyond the double range") << ("2" + QString(309, QLatin1Char('0'))) << inf;
    QTest::newRow("below it, negative") << ("-2" + QString(309, QLatin1Char('0'))) << -inf;
    // 330 zeros and a 5 make 5e-331, far below half the smallest subnormal double, about 4.9e-324.
    QTest::newRow("too small to tell from 0") << ("0." + QString(330, QLatin1Char('0')) + "5") << 0.0;
}

void TestExactDecimal::nearest_binary_numbers()
{
    QFETCH(QString, value);
    QFETCH(double, nearest);
    QCOMPARE(CQvExactDecimal::from_text(value).to_double(), nearest);
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestExactDecimal)
#include "test_exact_decimal.moc"
