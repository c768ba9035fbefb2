/*
 * Draws a text box that points at a chart value, and lets the user drag or click it. set_text
 * fixes the box in item coordinates and set_anchor the value to point at; update_geometry comes
 * after both, since it places the item from the box's size and the anchor's spot on the chart.
 * That spot is mapped into the item anew on each use, so the pointer follows when a drag moves the
 * box.
 */
#include "datafit/chart_callout.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QtCharts/QChart>

#include <algorithm>
#include <cmath>
#include <utility>

using QtCharts::QChart;

CQvChartCallout::CQvChartCallout(QChart *chart) : QGraphicsItem(chart), m_chart(chart) { }

CQvChartCallout::~CQvChartCallout() = default;

void CQvChartCallout::set_position_of(PositionOf position_of)
{
    m_position_of = std::move(position_of);
}

void CQvChartCallout::set_text(const QString &text)
{
    m_text = text;
    const QFontMetrics metrics(m_font);
    m_text_rect = metrics.boundingRect(QRect(0, 0, 150, 150), Qt::AlignLeft, m_text);
    // The shift by 5 offsets the growth by 5 below: a text rectangle starting at (0, 0) gives a
    // box whose top left corner is the item's origin, which outline counts on when it uses width
    // and height as coordinates.
    m_text_rect.translate(5, 5);
    // boundingRect is built from m_rect, so the scene must be told before m_rect changes.
    prepareGeometryChange();
    m_rect = m_text_rect.adjusted(-5, -5, 5, 5);
}

void CQvChartCallout::set_anchor(const QPointF &point)
{
    m_anchor = point;
}

void CQvChartCallout::update_geometry()
{
    prepareGeometryChange();
    setPos(placed_position());
}

QPointF CQvChartCallout::placed_position() const
{
    // Beside the anchor, 10 pixels right and 50 up; where the box would
    // leave the chart, on the other side of the anchor (left of it, or
    // below it), and at last pushed inside, so that the text shows whole.
    const QPointF anchor = (m_position_of ? m_position_of(m_anchor) : m_chart->mapToPosition(m_anchor));
    const QRectF room = m_chart->rect();
    // With the chart's right edge at 400, a box 100 wide and the anchor at x = 350, 360 + 100
    // passes the edge, so x becomes 350 - 10 - 100 = 240.
    QPointF position = anchor + QPointF(10, -50);
    if (position.x() + m_rect.right() > room.right())
        position.setX(anchor.x() - 10 - m_rect.right());
    if (position.y() + m_rect.top() < room.top())
        position.setY(anchor.y() + 50 - m_rect.bottom());
    // A box wider or higher than the chart keeps its left or top edge in.
    position.setX(std::max(std::min(position.x(), room.right() - m_rect.right()), room.left() - m_rect.left()));
    position.setY(std::max(std::min(position.y(), room.bottom() - m_rect.bottom()), room.top() - m_rect.top()));
    return position;
}

bool CQvChartCallout::is_whole_inside() const
{
    return m_chart->rect().contains(m_rect.translated(pos()));
}

QString CQvChartCallout::text() const
{
    return m_text;
}

QPointF CQvChartCallout::anchor() const
{
    return m_anchor;
}

QRectF CQvChartCallout::text_rect() const
{
    return m_text_rect;
}

QRectF CQvChartCallout::box_rect() const
{
    return m_rect;
}

QPointF CQvChartCallout::anchor_in_item() const
{
    return mapFromParent((m_position_of ? m_position_of(m_anchor) : m_chart->mapToPosition(m_anchor)));
}

QRectF CQvChartCallout::boundingRect() const
{
    const QPointF anchor = anchor_in_item();
    QRectF rect;
    rect.setLeft(std::min(m_rect.left(), anchor.x()));
    rect.setRight(std::max(m_rect.right(), anchor.x()));
    rect.setTop(std::min(m_rect.top(), anchor.y()));
    rect.setBottom(std::max(m_rect.bottom(), anchor.y()));
    return rect;
}

QPainterPath CQvChartCallout::outline() const
{
    QPainterPath path;
    path.addRoundedRect(m_rect, 5, 5);

    const QPointF anchor = anchor_in_item();
    // An anchor on the border counts as inside and gets no pointer either.
    if (m_rect.contains(anchor))
        return path;

    const QRectF &r = m_rect;
    const QPointF centre = r.center();
    // These flags are 0 or 1 and serve as factors below, switching each offset on or off.
    const int above = anchor.y() <= r.top();
    const int above_centre = anchor.y() > r.top() && anchor.y() <= centre.y();
    const int below_centre = anchor.y() > centre.y() && anchor.y() <= r.bottom();
    const int below = anchor.y() > r.bottom();
    const int on_left = anchor.x() <= r.left();
    const int left_of_centre = anchor.x() > r.left() && anchor.x() <= centre.x();
    const int right_of_centre = anchor.x() > centre.x() && anchor.x() <= r.right();
    const int on_right = anchor.x() > r.right();

    // The corner of the box nearest to the anchor.
    const double x = (right_of_centre + on_right) * r.width();
    const double y = (below_centre + below) * r.height();

    const bool corner_case = (above && on_left) || (above && on_right) || (below && on_left) || (below && on_right);
    // Past a corner, the pointer's base goes on the left or right edge when the anchor is farther
    // off horizontally, otherwise on the top or bottom edge.
    const bool vertical = std::fabs(anchor.x() - x) > std::fabs(anchor.y() - y);
    const int side = corner_case && !vertical;
    const int upright = corner_case && vertical;

    // The base is 10 wide and starts 10 from the corner. For a box of 100 x 30 and an anchor at
    // (-10, 50), the corner is (0, 30) and side is 1, so the pointer runs (10, 30), (-10, 50),
    // (20, 30).
    const double x1 = x + left_of_centre * 10 - right_of_centre * 20 + side * (on_left * 10 - on_right * 20);
    const double y1 = y + above_centre * 10 - below_centre * 20 + upright * (above * 10 - below * 20);
    const double x2 = x + left_of_centre * 20 - right_of_centre * 10 + side * (on_left * 20 - on_right * 10);
    const double y2 = y + above_centre * 20 - below_centre * 10 + upright * (above * 20 - below * 10);

    path.moveTo(x1, y1);
    path.lineTo(anchor);
    path.lineTo(x2, y2);
    return path.simplified();
}

void CQvChartCallout::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    painter->setBrush(QColor(255, 255, 255));
    painter->drawPath(outline());
    painter->drawText(m_text_rect, m_text);
}

void CQvChartCallout::set_click_handler(ClickHandler handler)
{
    m_click_handler = std::move(handler);
}

QPainterPath CQvChartCallout::shape() const
{
    // The default shape is the bounding rectangle, which would also take clicks on the empty area
    // between box and anchor.
    return outline();
}

void CQvChartCallout::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    m_press_pos = pos();
    // Accepting the press makes this item the mouse grabber, so that the moves and the release
    // arrive here.
    event->setAccepted(true);
}

void CQvChartCallout::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->setAccepted(true);
    // Only the end position counts: a drag that returns exactly to its start is still a click.
    if (event->button() != Qt::LeftButton || pos() != m_press_pos || !m_click_handler)
        return;
    // The click may replace this callout: it runs once the scene is done
    // with the event, and not at all once the chart is gone.
    QMetaObject::invokeMethod(
        m_chart, [handler = m_click_handler, position = mapToParent(event->pos())]() { handler(position); },
        Qt::QueuedConnection);
}

void CQvChartCallout::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        // Keeps the pressed spot under the cursor: with the item at (100, 50), pressed at (20, 10)
        // and the cursor now at (25, 10), it moves to (105, 50).
        setPos(mapToParent(event->pos() - event->buttonDownPos(Qt::LeftButton)));
        event->setAccepted(true);
    } else {
        event->setAccepted(false);
    }
}
