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
    void whole_within_rounding_data();
    void whole_within_rounding();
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
    QTest::newRow("largest 32-bit") << "val+1" << 4294967295u << 4294967296.0;
    QTest::newRow("zero") << "val*3" << 0u << 0.0;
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
    CQvStdoutCapture capture;
    QCOMPARE(calc_formula_double("val*", 3.0), 0.0);
    QVERIFY(capture.stop().startsWith("Illegal arithmetic expression."));
}

void TestFormulaHelpers::whole_within_rounding_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("0.29 * 100") << 0.29 * 100 << 29.0;
    QTest::newRow("-0.29 * 100") << -0.29 * 100 << -29.0;
    QTest::newRow("just above a whole number") << 0.3 / 0.1 << 3.0;
    QTest::newRow("a half stays") << 29.5 << 29.5;
    QTest::newRow("a real fraction stays") << 28.99999 << 28.99999;
    QTest::newRow("noise of a large number") << 4294967295.000001 << 4294967295.0;
    QTest::newRow("infinity stays") << qInf() << qInf();
}

void TestFormulaHelpers::whole_within_rounding()
{
    QFETCH(double, x);
    QFETCH(double, expected);
    QCOMPARE(::whole_within_rounding(x), expected);
    QVERIFY(qIsNaN(::whole_within_rounding(qQNaN())));
}

void TestFormulaHelpers::evenly_spaced_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("last");
    QTest::addColumn<double>("count");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("single") << 3.0 << 3.0 << 1.0 << QList<double>{3.0};
    QTest::newRow("count 1 ignores last") << 3.0 << 9.0 << 1.0 << QList<double>{3.0};
    QTest::newRow("empty") << 0.0 << 5.0 << 0.0 << QList<double>{};
    QTest::newRow("negative count") << 0.0 << 5.0 << -2.0 << QList<double>{};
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

QTEST_GUILESS_MAIN(TestFormulaHelpers)
#include "test_formula_helpers.moc"
