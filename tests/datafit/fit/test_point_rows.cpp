#include <QtTest>

#include "datafit/fit/point_rows.h"

// The table rows of a data line's points: runs of consecutive rows, and a
// row put into the table.
class TestPointRows : public QObject
{
    Q_OBJECT

private slots:
    void rows_of_points_data();
    void rows_of_points();
};

void TestPointRows::rows_of_points_data()
{
    QTest::addColumn<QVector<qint32>>("rows");      // of points 0, 1, ... as read
    QTest::addColumn<int>("inserted");              // a row put in, or -1
    QTest::addColumn<QVector<qint32>>("expected");  // the rows of the points after it

    QTest::newRow("a whole table") << QVector<qint32>{0, 1, 2, 3} << -1 << QVector<qint32>{0, 1, 2, 3};
    QTest::newRow("rows left out") << QVector<qint32>{0, 2, 3, 7} << -1 << QVector<qint32>{0, 2, 3, 7};
    QTest::newRow("a row put in above") << QVector<qint32>{1, 2, 3} << 0 << QVector<qint32>{2, 3, 4};
    QTest::newRow("a row put in within a run") << QVector<qint32>{0, 1, 2, 3} << 2 << QVector<qint32>{0, 1, 3, 4};
    QTest::newRow("a row put in within a gap") << QVector<qint32>{0, 1, 5, 6} << 3 << QVector<qint32>{0, 1, 6, 7};
    QTest::newRow("a row put in below") << QVector<qint32>{0, 1} << 9 << QVector<qint32>{0, 1};
}

void TestPointRows::rows_of_points()
{
    QFETCH(QVector<qint32>, rows);
    QFETCH(int, inserted);
    QFETCH(QVector<qint32>, expected);
    SQvPointRows point_rows;
    for (int i = 0; i < rows.size(); ++i)
        point_rows.append(i, rows.at(i));
    if (inserted >= 0)
        point_rows.insert_row(inserted);
    QVector<qint32> found;
    for (int i = 0; i < rows.size(); ++i)
        found << point_rows.row_of(i);
    QCOMPARE(found, expected);
}

QTEST_MAIN(TestPointRows)
#include "test_point_rows.moc"
