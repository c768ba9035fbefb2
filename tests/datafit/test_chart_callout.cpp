// Callout on a chart: measuring the text, placing the box beside its
// anchor, the pointer towards the anchor, and dragging.

#include "datafit/chart_callout.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsLayout>
#include <QGraphicsSceneMouseEvent>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

using namespace QtCharts;

// Each test gets a fresh chart, shown in a view of 600 by 400, and attaches a callout to it as a
// child item, so a callout's position is in chart coordinates while its box, outline and anchor
// are in its own. The placement tests set text and anchor, call update_geometry, then compare the
// result with the chart's mapToPosition; others call setPos to choose the place themselves. Mouse
// behaviour is tested by handing built scene events straight to the callout. The tests with a
// _data partner run once for each row of it.
class TestChartCallout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void measures_text_data();
    void measures_text();
    void sits_beside_anchor();
    void stays_whole_inside_the_chart_data();
    void stays_whole_inside_the_chart();
    void pointer_reaches_anchor_data();
    void pointer_reaches_anchor();
    void anchor_inside_box_draws_no_pointer();
    void drag_moves_box_and_keeps_pointer();
    void move_without_left_button_is_ignored();
    void only_the_drawn_outline_takes_the_mouse();
    void release_without_move_is_a_click_data();
    void release_without_move_is_a_click();

private:
    void send_mouse(QEvent::Type type, CQvChartCallout *callout, const QPointF &down, const QPointF &now,
                    Qt::MouseButtons buttons);

    // The view owns the scene and, through it, the chart with its series and axes. Deleting the
    // view frees them all, so the other three pointers are valid only between init and cleanup.
    QChartView *m_view = nullptr;
    QChart *m_chart = nullptr;
    QValueAxis *m_x = nullptr;
    QValueAxis *m_y = nullptr;
};

void TestChartCallout::init()
{
    m_chart = new QChart;
    auto *series = new QLineSeries;
    *series << QPointF(0, 0) << QPointF(100, 50);
    m_chart->addSeries(series);
    m_x = new QValueAxis;
    m_y = new QValueAxis;
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    // An axis can be attached only to a series that is already in the same chart, so addSeries and
    // addAxis have to come first.
    series->attachAxis(m_x);
    series->attachAxis(m_y);
    // Fixed ranges keep the mapping from values to pixels known: (100, 50) is the top right corner
    // of the plot and (0, 0) the bottom left. The rows of stays_whole_inside_the_chart_data count
    // on this.
    m_x->setRange(0, 100);
    m_y->setRange(0, 50);
    m_view = new QChartView(m_chart);
    m_view->resize(600, 400);
    m_view->show();
    // The expected positions come from mapToPosition, which depends on the plot area, so the tests
    // start only once the window is up and the chart has its real size.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestChartCallout::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

void TestChartCallout::measures_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QStringLiteral("1-1: (2.5, 3)");
    QTest::newRow("two lines") << QStringLiteral("first\nsecond");
    QTest::newRow("wider than 150") << QStringLiteral("3-2: (123456.123456, 654321.654321) and more text");
}

void TestChartCallout::measures_text()
{
    QFETCH(QString, text);
    CQvChartCallout callout(m_chart);
    callout.set_text(text);

    // Without a word wrap flag the 150 by 150 rectangle is no limit: a line breaks only at "\n",
    // and a longer one makes the result wider than 150.
    const QRect expected = QFontMetrics(QFont()).boundingRect(QRect(0, 0, 150, 150), Qt::AlignLeft, text);
    QCOMPARE(callout.text(), text);
    QCOMPARE(callout.text_rect(), QRectF(expected).translated(5, 5));
    // The text is shifted by 5 and the box reaches 5 beyond it on each side, so a text rectangle
    // measured from (0, 0) gives a box that also starts at (0, 0), the item's origin.
    QCOMPARE(callout.box_rect(), callout.text_rect().adjusted(-5, -5, 5, 5));
    if (text.contains(QLatin1Char('\n')))
        QVERIFY(callout.text_rect().height() > QFontMetrics(QFont()).height());
    // Only the "wider than 150" row, with 49 characters, gets here; the other two have fewer than
    // 15.
    if (text.size() > 40)
        QVERIFY(callout.text_rect().width() > 150);
}

void TestChartCallout::sits_beside_anchor()
{
    CQvChartCallout callout(m_chart);
    callout.set_text(QStringLiteral("1-1: (50, 25)"));
    callout.set_anchor(QPointF(50, 25));
    callout.update_geometry();
    QCOMPARE(callout.pos(), m_chart->mapToPosition(QPointF(50, 25)) + QPointF(10, -50));

    // A new axis range moves the anchor on screen; update_geometry follows.
    m_x->setRange(0, 200);
    // The value 50 lay halfway along the axis and now lies a quarter of the way. The callout has
    // not moved with it: whoever changes a range must call update_geometry afterwards.
    QVERIFY(callout.pos() != m_chart->mapToPosition(QPointF(50, 25)) + QPointF(10, -50));
    callout.update_geometry();
    QCOMPARE(callout.pos(), m_chart->mapToPosition(QPointF(50, 25)) + QPointF(10, -50));
}

void TestChartCallout::stays_whole_inside_the_chart_data()
{
    QTest::addColumn<QPointF>("anchor");  // in chart values; the plot spans 0..100 x 0..50
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("left");   // the box lies left of the anchor
    QTest::addColumn<bool>("below");  // the box lies below the anchor
    QTest::newRow("middle") << QPointF(50, 25) << "1-1: (50, 25)" << false << false;
    QTest::newRow("last point at the right edge") << QPointF(100, 25) << "1-2: (100, 25)" << true << false;
    // The last 5 of 100 units are at most 30 pixels on a chart 600 wide. After the usual gap of 10
    // that leaves 20 for the box, too little for this text, so it goes to the left.
    QTest::newRow("near the right edge") << QPointF(95, 25) << "1-2: (95, 25)" << true << false;
    QTest::newRow("top edge") << QPointF(50, 50) << "1-2: (50, 50)" << false << true;
    QTest::newRow("top right corner") << QPointF(100, 50) << "2-2: (100, 50)" << true << true;
    QTest::newRow("first point at the left edge") << QPointF(0, 0) << "1-1: (0, 0)" << false << false;
    QTest::newRow("bottom right") << QPointF(100, 0) << "1-2: (100, 0)" << true << false;
    // The 120 digits are meant to outgrow the chart. The test then checks only where the box's
    // left edge lies, not the "left" column, but "below" still counts.
    QTest::newRow("text wider than the chart")
        << QPointF(100, 25) << QStringLiteral("1-2: (%1, 25)").arg(QString(120, QLatin1Char('9'))) << true << false;
}

// However near the chart's edge its anchor lies, a callout placed by
// update_geometry shows its whole box inside the chart, on the side of the
// anchor where there is room (the last point's label at the right edge
// sits left of it).
void TestChartCallout::stays_whole_inside_the_chart()
{
    QFETCH(QPointF, anchor);
    QFETCH(QString, text);
    QFETCH(bool, left);
    QFETCH(bool, below);

    // The plot area reaches up to the chart's top and right edges.
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins());
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    // Applies the new margins at once. Left to the event loop, the layout would change later, and
    // the callout would be placed by the old plot area.
    m_chart->layout()->activate();
    CQvChartCallout callout(m_chart);
    callout.set_text(text);
    callout.set_anchor(anchor);
    callout.update_geometry();
    // Adding the item's position takes the box into chart coordinates, where it can be compared
    // with the chart's rectangle and with mapToPosition.
    const QRectF box = callout.box_rect().translated(callout.pos());
    const QRectF chart = m_chart->rect();
    if (box.width() <= chart.width()) {
        QVERIFY2(chart.contains(box), qPrintable(QStringLiteral("box (%1, %2, %3, %4) in chart of %5 x %6")
                                                     .arg(box.left())
                                                     .arg(box.top())
                                                     .arg(box.right())
                                                     .arg(box.bottom())
                                                     .arg(chart.width())
                                                     .arg(chart.height())));
        QVERIFY(callout.is_whole_inside());
    } else {
        QCOMPARE(box.left(), chart.left());  // the text begins inside
    }
    const QPointF at = m_chart->mapToPosition(anchor);
    if (box.width() <= chart.width()) {
        // Together the two comparisons also rule out a box that straddles the anchor's x: it must
        // lie wholly on one side.
        QCOMPARE(box.right() <= at.x(), left);
        QCOMPARE(box.left() >= at.x(), !left);
    }
    // This looks at the top edge only, so a box that is not "below" may still reach down past the
    // anchor's height.
    QCOMPARE(box.top() >= at.y(), below);
    // The pointer still ends at the anchor.
    QVERIFY(callout.boundingRect().contains(callout.anchor_in_item()));
}

void TestChartCallout::pointer_reaches_anchor_data()
{
    // Offsets of the box from the anchor's screen position, in pixels.
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("box above right (usual)") << QPointF(10, -50);
    QTest::newRow("box below right") << QPointF(10, 40);
    QTest::newRow("box left above") << QPointF(-200, -60);
    QTest::newRow("box far below left") << QPointF(-150, 80);
    QTest::newRow("anchor beside the box") << QPointF(-200, -10);
    QTest::newRow("anchor over the box") << QPointF(-20, 30);
}

void TestChartCallout::pointer_reaches_anchor()
{
    QFETCH(QPointF, offset);
    CQvChartCallout callout(m_chart);
    callout.set_text(QStringLiteral("2-1: (40, 10)"));
    callout.set_anchor(QPointF(40, 10));
    // Placing the box directly bypasses update_geometry, so the row alone decides where the anchor
    // falls. In item coordinates it is the negated offset: (10, -50) puts it at (-10, 50), left of
    // the box and below its top.
    callout.setPos(m_chart->mapToPosition(QPointF(40, 10)) + offset);

    const QPointF anchor = callout.anchor_in_item();
    // A precondition for every row: an anchor inside the box has no pointer. "anchor beside the
    // box" puts it at (200, 10), so the text has to stay narrower than 200 pixels.
    QVERIFY(!callout.box_rect().contains(anchor));
    const QPainterPath path = callout.outline();
    const QRectF bounds = path.boundingRect();
    // The outline holds the box and ends at the anchor.
    QVERIFY(bounds.contains(callout.box_rect()));
    // The four checks pin the outline's bounds to the smallest rectangle around box and anchor,
    // within half a pixel. A pointer that stops short fails, and so does one that overshoots.
    QVERIFY(qAbs(bounds.left() - qMin(anchor.x(), callout.box_rect().left())) < 0.5);
    QVERIFY(qAbs(bounds.right() - qMax(anchor.x(), callout.box_rect().right())) < 0.5);
    QVERIFY(qAbs(bounds.top() - qMin(anchor.y(), callout.box_rect().top())) < 0.5);
    QVERIFY(qAbs(bounds.bottom() - qMax(anchor.y(), callout.box_rect().bottom())) < 0.5);
    QVERIFY(callout.boundingRect().contains(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
}

void TestChartCallout::anchor_inside_box_draws_no_pointer()
{
    CQvChartCallout callout(m_chart);
    callout.set_text(QStringLiteral("a text wide enough"));
    callout.set_anchor(QPointF(40, 10));
    // Put the anchor in the middle of the box.
    callout.setPos(m_chart->mapToPosition(QPointF(40, 10)) - callout.box_rect().center());

    QVERIFY(callout.box_rect().contains(callout.anchor_in_item()));
    QPainterPath box;
    box.addRoundedRect(callout.box_rect(), 5, 5);
    // Paths are compared element by element, so the outline must be built as this one plain
    // rounded rectangle with radius 5, not merely look the same.
    QCOMPARE(callout.outline(), box);
}

// Sends one event directly to the callout, without the scene's search for the item under the
// mouse. Both positions are in item coordinates.
void TestChartCallout::send_mouse(QEvent::Type type, CQvChartCallout *callout, const QPointF &down, const QPointF &now,
                                  Qt::MouseButtons buttons)
{
    QGraphicsSceneMouseEvent event(type);
    event.setButtonDownPos(Qt::LeftButton, down);
    event.setPos(now);
    event.setButtons(buttons);
    event.setButton(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
    // Qt events start out accepted. Clearing the flag means that a press found accepted below was
    // accepted by the callout itself, which Qt requires before it sends an item the moves and
    // release that follow.
    event.setAccepted(false);
    m_chart->scene()->sendEvent(callout, &event);
    if (type == QEvent::GraphicsSceneMousePress)
        QVERIFY(event.isAccepted());
}

void TestChartCallout::drag_moves_box_and_keeps_pointer()
{
    auto *callout = new CQvChartCallout(m_chart);
    callout->set_text(QStringLiteral("1-2: (100, 50)"));
    callout->set_anchor(QPointF(60, 20));
    callout->update_geometry();
    const QPointF start = callout->pos();

    send_mouse(QEvent::GraphicsSceneMousePress, callout, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton);
    send_mouse(QEvent::GraphicsSceneMouseMove, callout, QPointF(5, 5), QPointF(35, 25), Qt::LeftButton);

    // The box moves by the distance from the press to the current point: (35, 25) - (5, 5) = (30,
    // 20).
    QCOMPARE(callout->pos(), start + QPointF(30, 20));
    const QPointF anchor_on_chart = callout->mapToParent(callout->anchor_in_item());
    // The anchor stays at its chart value during a drag, so its place relative to the box has to
    // shift by the opposite amount.
    QCOMPARE(anchor_on_chart, m_chart->mapToPosition(QPointF(60, 20)));
    QVERIFY(callout->boundingRect().contains(callout->anchor_in_item()));
    delete callout;
}

void TestChartCallout::move_without_left_button_is_ignored()
{
    CQvChartCallout callout(m_chart);
    callout.set_text(QStringLiteral("x"));
    callout.set_anchor(QPointF(10, 10));
    callout.update_geometry();
    const QPointF start = callout.pos();

    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseMove);
    event.setButtonDownPos(Qt::LeftButton, QPointF(0, 0));
    event.setPos(QPointF(40, 40));
    event.setButtons(Qt::RightButton);
    m_chart->scene()->sendEvent(&callout, &event);
    QCOMPARE(callout.pos(), start);
    // The event was accepted when created, so this holds only if it was explicitly ignored on the
    // way.
    QVERIFY(!event.isAccepted());
}

void TestChartCallout::only_the_drawn_outline_takes_the_mouse()
{
    CQvChartCallout callout(m_chart);
    callout.set_text(QStringLiteral("1-1: (60, 20)"));
    callout.set_anchor(QPointF(60, 20));
    callout.update_geometry();
    QCOMPARE(callout.shape(), callout.outline());
    // Below the box and beside the pointer: inside the bounding rectangle,
    // but nothing is drawn there.
    const QRectF bounds = callout.boundingRect();
    // In the usual placement the pointer runs to the lower left, to about (-10, 50), which leaves
    // the lower right corner of the bounding rectangle empty.
    const QPointF empty_corner(bounds.right() - 1, bounds.bottom() - 1);
    QVERIFY(bounds.contains(empty_corner));
    QVERIFY(!callout.contains(empty_corner));
    QVERIFY(callout.contains(callout.box_rect().center()));
}

void TestChartCallout::release_without_move_is_a_click_data()
{
    QTest::addColumn<QPointF>("move");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("click");
    QTest::newRow("still") << QPointF() << int(Qt::LeftButton) << true;
    QTest::newRow("dragged") << QPointF(30, 20) << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << QPointF() << int(Qt::RightButton) << false;
}

void TestChartCallout::release_without_move_is_a_click()
{
    QFETCH(QPointF, move);
    QFETCH(int, button);
    QFETCH(bool, click);

    auto *callout = new CQvChartCallout(m_chart);
    callout->set_text(QStringLiteral("1-1: (60, 20)"));
    callout->set_anchor(QPointF(60, 20));
    callout->update_geometry();
    QList<QPointF> clicks;
    // The handler may delete the callout, as the page's does.
    callout->set_click_handler([&clicks, &callout](const QPointF &position) {
        clicks << position;
        delete callout;
        callout = nullptr;
    });

    const auto mouse_button = static_cast<Qt::MouseButton>(button);
    const QPointF down(5, 5);
    auto send = [&](QEvent::Type type, const QPointF &now, Qt::MouseButtons buttons) {
        QGraphicsSceneMouseEvent event(type);
        event.setButtonDownPos(mouse_button, down);
        event.setPos(now);
        event.setButtons(buttons);
        event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : mouse_button);
        m_chart->scene()->sendEvent(callout, &event);
    };
    // Taken before any event is sent, because a drag changes the mapping and a click ends with the
    // callout deleted.
    const QPointF press_on_chart = callout->mapToParent(down);
    send(QEvent::GraphicsSceneMousePress, down, mouse_button);
    if (!move.isNull())
        send(QEvent::GraphicsSceneMouseMove, down + move, mouse_button);
    send(QEvent::GraphicsSceneMouseRelease, down + move, Qt::NoButton);
    // Calling the handler during the release would delete the callout while its own event function
    // is still running, so the call has to wait for processEvents.
    QVERIFY(clicks.isEmpty());  // handed on from the event loop
    QCoreApplication::processEvents();
    if (click) {
        QCOMPARE(clicks, QList<QPointF>{press_on_chart});
    } else {
        QVERIFY(clicks.isEmpty());
        // No click means that the handler has not run and the callout still exists, so the test
        // deletes it here.
        delete callout;
    }
}

QTEST_MAIN(TestChartCallout)
#include "test_chart_callout.moc"
