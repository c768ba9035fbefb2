#include <QtTest>

#include "datafit/fit/calc_points.h"

// Points computed from a fitted polynomial text at the values of a range.
class TestCalcPoints : public QObject
{
    Q_OBJECT

private slots:
    void points_data();
    void points();
};

void TestCalcPoints::points_data()
{
    QTest::addColumn<QString>("polynomial");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<double>("value");
    QTest::addColumn<QPointF>("point");

    QTest::newRow("ordinary") << "1.5 * x^2-2 * x + 3" << false << 2.0 << QPointF(2, 5);
    QTest::newRow("rounded to 2 decimals") << "0.333333 * x" << false << 1.0 << QPointF(1, 0.33);
    QTest::newRow("negative value") << "1 * x^3 + 1" << false << -2.0 << QPointF(-2, -7);
    QTest::newRow("one million") << "2 * x + 1" << false << 1e6 << QPointF(1e6, 2000001);
    QTest::newRow("large value keeps its digits") << "1 * x" << false << 1234567.25 << QPointF(1234567.25, 1234567.25);
    QTest::newRow("small value") << "1000000 * x" << false << 1.5e-5 << QPointF(1.5e-5, 15);
    QTest::newRow("tiny value") << "100000000 * x^2" << false << 3e-4 << QPointF(3e-4, 9);
    QTest::newRow("reverse") << "0.5 * y^2-1 * y" << true << 6.0 << QPointF(12, 6);
    QTest::newRow("reverse, large value") << "0.001 * y" << true << 2.5e6 << QPointF(2500, 2.5e6);
    QTest::newRow("leading plus") << "+5 * x + 1" << false << 2.0 << QPointF(2, 11);
}

void TestCalcPoints::points()
{
    QFETCH(QString, polynomial);
    QFETCH(bool, reverse);
    QFETCH(double, value);
    QFETCH(QPointF, point);

    const QList<QPointF> points = calc_formula_points(polynomial, {value}, reverse);
    QCOMPARE(points.size(), 1);
    QCOMPARE(points.first(), point);
}

QTEST_GUILESS_MAIN(TestCalcPoints)
#include "test_calc_points.moc"
