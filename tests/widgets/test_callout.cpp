// Callout: the box laid out around its text, a bounding rectangle that
// reaches the anchor, and its drawing.

#include "widgets/callout.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

using namespace QtCharts;

class TestCallout : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot ending in _data first, then runs the test of the same name once for
    // each row.
    void box_grows_around_text_data();
    void box_grows_around_text();
    void bounding_rect_reaches_the_anchor();
    void paints_text_in_its_colour();
};

void TestCallout::box_grows_around_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << "X: 1000Hz  ";
    QTest::newRow("two lines") << "X: 1000Hz  \nY2: -3.01dB ";
}

void TestCallout::box_grows_around_text()
{
    QFETCH(QString, text);
    CQvCallout callout(nullptr);
    callout.set_text(text);
    QCOMPARE(callout.text(), text);
    // The expected box is the text's bounds in the default font plus 10 in width and in height.
    // Its top left corner stays at that of the text bounds, so the extra size lies to the right
    // and below.
    const QRect bounds = QFontMetrics(QFont()).boundingRect(QRect(0, 0, 150, 150), Qt::AlignLeft, text);
    QCOMPARE(callout.rect().width(), bounds.width() + 10.0);
    QCOMPARE(callout.rect().height(), bounds.height() + 10.0);
    QCOMPARE(callout.rect().topLeft(), QPointF(bounds.left(), bounds.top()));
}

void TestCallout::bounding_rect_reaches_the_anchor()
{
    QChart chart;
    auto *series = new QLineSeries();
    series->append(0, 0);
    series->append(100, 100);
    chart.addSeries(series);
    chart.createDefaultAxes();
    chart.resize(400, 300);
    QGraphicsScene scene;
    scene.addItem(&chart);

    auto *callout = new CQvCallout(&chart);
    QCOMPARE(callout->parentItem(), &chart);
    callout->set_text(QStringLiteral("X: 50Hz  "));
    callout->set_position(10, 10);
    QCOMPARE(callout->pos(), QPointF(10, 10));
    callout->set_anchor(QPointF(100, 0));  // bottom-right corner of the plot
    // boundingRect() is in the callout's own coordinates, so the anchor is mapped from a chart
    // value to a chart position and then into the callout.
    const QPointF anchor = callout->mapFromParent(chart.mapToPosition(QPointF(100, 0)));
    const QRectF bounds = callout->boundingRect();
    QVERIFY(bounds.contains(callout->rect()));
    QCOMPARE(bounds.right(), anchor.x());
    QCOMPARE(bounds.bottom(), anchor.y());
    // A scene deletes the items it still holds. The chart is on the stack, so it must leave the
    // scene before the scene is destroyed.
    scene.removeItem(&chart);
}

void TestCallout::paints_text_in_its_colour()
{
    CQvCallout callout(nullptr);
    callout.set_colour(QColor(0, 0, 255));
    QCOMPARE(callout.colour(), QColor(0, 0, 255));
    // Full block characters give solid areas of the text colour, so a pixel of unblended blue can
    // be found.
    callout.set_text(QStringLiteral("\u2588\u2588\u2588\u2588"));
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Text is not drawn without a pen, so blue pixels appear only if paint() sets its own.
    painter.setPen(Qt::NoPen);
    callout.paint(&painter, nullptr, nullptr);
    painter.end();
    // White box, blue text.
    const QRectF box = callout.rect();
    QCOMPARE(image.pixelColor(int(box.left()) + 2, int(box.center().y())), QColor(Qt::white));
    bool blue = false;
    for (int x = int(box.left()); x < int(box.right()); ++x) {
        blue = blue || image.pixelColor(x, int(box.center().y())) == QColor(0, 0, 255);
    }
    QVERIFY(blue);
}

QTEST_MAIN(TestCallout)
#include "test_callout.moc"
