/*
 * Tests the helpers that evaluate a formula with a number in place of val, the rounding of
 * near-whole results, the list of evenly spaced values and the check for a return key. Each slot
 * ending in _data fills a table, and Qt Test runs the slot of the same name without that ending
 * once for each row. QFETCH reads the columns by name and type there, so the two slots have to
 * agree on both. The class keeps no state, so rows do not depend on one another.
 */
#include "widgets/formula_helpers.h"
#include "widgets/return_key.h"

#include "support/stdout_capture.h"

#include <QKeyEvent>
#include <QtTest>

class TestFormulaHelpers : public QObject
{
    Q_OBJECT

private slots:
    void formula_double_data();
    void formula_double();
    void formula_int_data();
    void formula_int();
    void formula_uint_data();
    void formula_uint();
    void illegal_formula_gives_zero();
    void whole_numbers_data();
    void whole_numbers();
    void only_noise_is_whole_at_every_size_data();
    void only_noise_is_whole_at_every_size();
    void evenly_spaced_data();
    void evenly_spaced();
    void return_key_data();
    void return_key();
};

void TestFormulaHelpers::formula_double_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("fraction") << "val*2" << 12.5 << 25.0;
    // Values of a million and more stay plain numbers in the expression.
    QTest::newRow("above 1e6") << "val*2" << 1234567.0 << 2469134.0;
    QTest::newRow("negative after operator") << "2*val" << -1.5 << -3.0;
    QTest::newRow("negative leading") << "val+1" << -1.0 << 0.0;
    QTest::newRow("no placeholder") << "3+4" << 99.0 << 7.0;
    QTest::newRow("every placeholder") << "val*val" << 3.0 << 9.0;
}

void TestFormulaHelpers::formula_double()
{
    QFETCH(QString, formula);
    QFETCH(double, x);
    QFETCH(double, expected);
    CQvStdoutCapture capture;
    QCOMPARE(calc_formula_double(formula, x), expected);
    capture.stop();
}

void TestFormulaHelpers::formula_int_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("expected");
    QTest::newRow("negative") << "val*2" << -5 << -10.0;
    QTest::newRow("negative after operator") << "10-val" << -5 << 15.0;
    QTest::newRow("remainder") << "val%10" << 123 << 3.0;
    // "%1" right after the placeholder is an operator and a digit, not a place marker.
    QTest::newRow("remainder by one") << "val%1" << 5 << 0.0;
    QTest::newRow("large") << "val+1" << 2000000 << 2000001.0;
    QTest::newRow("most negative") << "val" << std::numeric_limits<qint32>::min() << -2147483648.0;
}

void TestFormulaHelpers::formula_int()
{
    QFETCH(QString, formula);
    QFETCH(int, n);
    QFETCH(double, expected);
    QCOMPARE(calc_formula_int(formula, n), expected);
}

void TestFormulaHelpers::formula_uint_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<uint>("n");
    QTest::addColumn<double>("expected");
    // The sum is 2^32, one more than a uint holds; arithmetic in 32 bits would wrap to 0.
    QTest::newRow("largest 32-bit") << "val+1" << 4294967295u << 4294967296.0;
    QTest::newRow("zero") << "val*3" << 0u << 0.0;
    // Read as a signed 32-bit number, 3000000000 would be -1294967296 and the half -647483648.
    QTest::newRow("above 2^31") << "val/2" << 3000000000u << 1500000000.0;
}

void TestFormulaHelpers::formula_uint()
{
    QFETCH(QString, formula);
    QFETCH(uint, n);
    QFETCH(double, expected);
    QCOMPARE(calc_formula_uint(formula, n), expected);
}

void TestFormulaHelpers::illegal_formula_gives_zero()
{
    // The capture has to start before the evaluation, since the message is printed during the
    // call; stop() then hands back the text. The return value is just 0, which a legal formula can
    // give too, so the message is what tells the two apart.
    CQvStdoutCapture capture;
    QCOMPARE(calc_formula_double("val*", 3.0), 0.0);
    QVERIFY(capture.stop().startsWith("Illegal arithmetic expression."));
}

void TestFormulaHelpers::whole_numbers_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // 28.999999999999996, 62.99999999999999, 29.999999999999996 stand for
    // the whole numbers.
    QTest::newRow("0.29 * 100") << "val*100" << 0.29 << 29.0;
    QTest::newRow("-0.29 * 100") << "val*100" << -0.29 << -29.0;
    QTest::newRow("90 * 0.7") << "val*0.7" << 90.0 << 63.0;
    QTest::newRow("33 / 1.1") << "val/1.1" << 33.0 << 30.0;
    QTest::newRow("through a power") << "(val*10)**2" << 0.3 << 9.0;
    QTest::newRow("through a logarithm") << "10log(val)" << 1000.0 << 3.0;
    QTest::newRow("through round") << "round(val,2)*100" << 0.29 << 29.0;
    QTest::newRow("the top of 32 bits") << "val*1000" << 4294967.295 << 4294967295.0;
    // Real fractions stay, at any size.
    QTest::newRow("a half stays") << "val" << 29.5 << 29.5;
    // 28.999 is a thousandth below 29, far more than the rounding of one multiplication, so it
    // must not become 29.
    QTest::newRow("a fraction of 0.29 * 100") << "val*100" << 0.28999 << 28.999;
    QTest::newRow("a fraction above 5e8") << "val*10" << 60000000.07 << 600000000.7;
    QTest::newRow("a half below 2^32") << "val*10" << 429496729.55 << 4294967295.5;
    QTest::newRow("a half above 2^32") << "val*1.5" << 4294967295.0 << 6442450942.5;
    // 10//3 is 3 and 3*3 is 9, while 10&1 is 0, so the sum is 9.
    QTest::newRow("whole numbers of their own") << "(val//3)*3+(val&1)" << 10.0 << 9.0;
    QTest::newRow("an illegal formula") << "val+" << 1.0 << 0.0;
}

// A formula result within its evaluation's own rounding noise of a whole
// number is that number; any other is as the evaluator gives it.
void TestFormulaHelpers::whole_numbers()
{
    QFETCH(QString, formula);
    QFETCH(double, x);
    QFETCH(double, expected);
    CQvStdoutCapture capture;
    QCOMPARE(calc_formula_whole(formula, x), expected);
    capture.stop();
}

void TestFormulaHelpers::only_noise_is_whole_at_every_size_data()
{
    QTest::addColumn<QString>("formula");  // empty: the steps of a grid from 0 of the step
    QTest::addColumn<int>("decimals");     // of the shown numbers; the step is a unit of the last
    QTest::newRow("times 100") << "val*100" << 2;
    QTest::newRow("divided by 0.01") << "val/0.01" << 2;
    QTest::newRow("times 10") << "val*10" << 1;
    QTest::newRow("times 1000") << "val*1000" << 3;
    QTest::newRow("grid of 0.01") << QString() << 2;
    QTest::newRow("grid of 0.001") << QString() << 3;
}

// Raw numbers from 1 to the top of 32 bits, shown with the decimals of
// their scale: each shown number gives its raw number back, and the same
// number half a raw unit further keeps a fraction, which the cut takes
// off.
void TestFormulaHelpers::only_noise_is_whole_at_every_size()
{
    QFETCH(QString, formula);
    QFETCH(int, decimals);
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const double step = 1.0 / double(scale);
    const auto raw_of = [&](double shown) {
        return formula.isEmpty() ? grid_steps_whole(shown, 0, step) : calc_formula_whole(formula, shown);
    };
    // Writes the shown number as decimal text: with a scale of 100, raw 2905 becomes 29.05, the
    // remainder 5 being padded to 05. A "5" passed as more adds half a raw unit, 29.055. Parsing
    // the text gives the double nearest to that decimal, the same rounding a typed number gets.
    const auto text = [scale, decimals](qint64 raw, const char *more) {
        return QStringLiteral("%1.%2%3")
            .arg(raw / scale)
            .arg(raw % scale, decimals, 10, QLatin1Char('0'))
            .arg(QLatin1String(more));
    };
    QStringList wrong;
    // Blocks of up to 1000 raw numbers start at 1, 4, 13, 40 and so on, which samples the
    // magnitudes without walking through 2^32 values. The last block starts at 1743392200; the
    // next start, 5230176601, is past 32 bits, which is why the counters are 64 bits wide.
    for (qint64 size = 1; size <= 4294967295; size = size * 3 + 1) {
        for (qint64 raw = size; raw < size + 1000 && raw <= 4294967295; ++raw) {
            const double whole = raw_of(text(raw, "").toDouble());
            const double half = raw_of(text(raw, "5").toDouble());
            // Compared exactly, since QCOMPARE lets doubles differ by about one part in 10^12 and
            // would pass the very noise looked for here. The half must lie strictly between its
            // neighbours: for raw 29 and scale 100, 0.295 has to give something above 29 and below
            // 30.
            if (whole != double(raw) || !(half > double(raw) && half < double(raw + 1)))
                wrong << QStringLiteral("%1 gives %2, %3 gives %4")
                             .arg(text(raw, ""))
                             .arg(whole, 0, 'f', 6)
                             .arg(text(raw, "5"))
                             .arg(half, 0, 'f', 6);
        }
    }
    // The blocks above end well short of the top, so the last 1001 raw numbers get a pass of their
    // own.
    for (qint64 raw = 4294967295 - 1000; raw <= 4294967295; ++raw) {
        const double half = raw_of(text(raw, "5").toDouble());
        if (raw_of(text(raw, "").toDouble()) != double(raw) || !(half > double(raw) && half < double(raw + 1)))
            wrong << text(raw, "");
    }
    // value(0) gives an empty string for an empty list, where at(0) would be out of range, so the
    // message can be built when nothing is wrong.
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, first: %2").arg(wrong.size()).arg(wrong.value(0))));
}

void TestFormulaHelpers::evenly_spaced_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("count");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("single") << 3.0 << 3.0 << 1.0 << QList<double>{3.0};
    // One value has no spacing, as (9 - 3) / (1 - 1) is undefined; first alone is the answer.
    QTest::newRow("count 1 ignores last") << 3.0 << 9.0 << 1.0 << QList<double>{3.0};
    QTest::newRow("empty") << 0.0 << 5.0 << 0.0 << QList<double>{};
    QTest::newRow("negative count") << 0.0 << 5.0 << -2.0 << QList<double>{};
    // Both ends belong to the list, so the spacing is (10 - 0) / (3 - 1) = 5.
    QTest::newRow("three") << 0.0 << 10.0 << 3.0 << QList<double>{0.0, 5.0, 10.0};
    QTest::newRow("whole numbers") << 254.0 << 257.0 << 4.0 << QList<double>{254.0, 255.0, 256.0, 257.0};
    QTest::newRow("descending") << 2.0 << 0.0 << 3.0 << QList<double>{2.0, 1.0, 0.0};
}

void TestFormulaHelpers::evenly_spaced()
{
    QFETCH(double, first);
    QFETCH(double, last);
    QFETCH(double, count);
    QFETCH(QList<double>, expected);
    QCOMPARE(evenly_spaced_values(first, last, count), expected);
}

void TestFormulaHelpers::return_key_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("expected");
    // Qt has separate key codes for the main Return and the keypad Enter, and both have to count.
    QTest::newRow("return") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << true;
    QTest::newRow("space") << int(Qt::Key_Space) << false;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false;
}

void TestFormulaHelpers::return_key()
{
    QFETCH(int, key);
    QFETCH(bool, expected);
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCOMPARE(is_return_key(&event), expected);
    QVERIFY(!is_return_key(nullptr));
}

// Creates a QCoreApplication without a GUI, so no slot here may create a widget; a QKeyEvent is a
// plain object and needs none.
QTEST_GUILESS_MAIN(TestFormulaHelpers)
#include "test_formula_helpers.moc"
