#ifndef QV_WIDGETS_CALLOUT_H
#define QV_WIDGETS_CALLOUT_H

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace QtCharts {
class QChart;
}

// Tooltip box of the equaliser chart: a white rounded rectangle with one
// or two lines of text in the colour of the curve under the cursor. A
// child item of the chart; the box reaches out to cover its anchor point.
class CQvCallout : public QGraphicsItem
{
public:
    explicit CQvCallout(QtCharts::QChart *chart);

    // Stores the text and lays the box out around it: the text's bounding
    // rectangle, grown by 5 on every side.
    void set_text(const QString &text);
    QString text() const;
    // The chart value the box belongs to.
    void set_anchor(const QPointF &anchor);
    void set_position(qint32 x, qint32 y);
    QRectF rect() const;
    void set_colour(const QColor &colour);
    QColor colour() const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_text;
    QRectF m_text_rect;
    QRectF m_rect;
    QPointF m_anchor;
    QFont m_font;
    QtCharts::QChart *m_chart = nullptr;
    QColor m_colour;
};

#endif
