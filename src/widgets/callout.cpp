/*
 * Measures the text to size a box in the item's own coordinates, then paints that box with the
 * text inside. The bounding rectangle also takes in the anchor, a chart value turned into a place
 * on each request.
 */
#include "widgets/callout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QtCharts/QChart>

CQvCallout::CQvCallout(QtCharts::QChart *chart) : QGraphicsItem(chart), m_chart(chart) { }

void CQvCallout::set_text(const QString &text)
{
    m_text = text;
    const QFontMetrics metrics(m_font);
    // Without a word-wrap flag, only line breaks in the text start a new line. Bounds of 60 by 14
    // at 0,0 put the text at 5,5 and make the box 70 by 24.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 150, 150), Qt::AlignLeft, m_text);
    m_text_rect = QRectF(bounds.left() + 5, bounds.top() + 5, bounds.width(), bounds.height());
    // Must precede the change of m_rect, which boundingRect reads.
    prepareGeometryChange();
    m_rect = m_text_rect.adjusted(-5, -5, 5, 5);
}

QString CQvCallout::text() const
{
    return m_text;
}

void CQvCallout::set_anchor(const QPointF &anchor)
{
    m_anchor = anchor;
}

void CQvCallout::set_position(qint32 x, qint32 y)
{
    prepareGeometryChange();
    setPos(x, y);
}

QRectF CQvCallout::rect() const
{
    return m_rect;
}

void CQvCallout::set_colour(const QColor &colour)
{
    m_colour = colour;
}

QColor CQvCallout::colour() const
{
    return m_colour;
}

QRectF CQvCallout::boundingRect() const
{
    QPointF anchor = m_anchor;
    if (m_chart != nullptr) {
        // mapToPosition answers in the chart's coordinates, and the chart is this item's parent.
        anchor = mapFromParent(m_chart->mapToPosition(m_anchor));
    }
    QRectF bounds;
    bounds.setLeft(qMin(m_rect.left(), anchor.x()));
    bounds.setRight(qMax(m_rect.right(), anchor.x()));
    bounds.setTop(qMin(m_rect.top(), anchor.y()));
    bounds.setBottom(qMax(m_rect.bottom(), anchor.y()));
    return bounds;
}

void CQvCallout::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    QPainterPath path;
    path.addRoundedRect(m_rect, 5, 5);
    painter->setBrush(QColor(255, 255, 255));
    painter->drawPath(path);
    // Set after the box is drawn, so the colour applies to the text and not to the outline.
    painter->setPen(m_colour);
    painter->drawText(m_text_rect, m_text, QTextOption());
}
