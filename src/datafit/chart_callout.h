#ifndef QV_DATAFIT_CHART_CALLOUT_H
#define QV_DATAFIT_CHART_CALLOUT_H

#include <QFont>
#include <functional>
#include <QGraphicsItem>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace QtCharts {
class QChart;
}

// A label on a chart: a white rounded box with a text, tied to one point of
// the chart (the anchor, in chart values) by a triangular pointer. The box
// sits 10 pixels right of and 50 pixels above the anchor, or on another
// side of it where the chart's edge would cut it there, and can be dragged
// with the left mouse button; the pointer always ends at the anchor's
// current position. Only the drawn box and pointer take the mouse; a left
// press and release that leave the box where it was are a click on what
// lies under it, handed to the click handler. The chart is the parent item;
// the page that creates a callout deletes it.
class CQvChartCallout : public QGraphicsItem
{
public:
    explicit CQvChartCallout(QtCharts::QChart *chart);
    ~CQvChartCallout() override;

    // Stores the text and measures it (left-aligned inside 150 x 150, not
    // wrapped); the box is the text rectangle grown by 5 on every side.
    void set_text(const QString &text);
    // Stores the anchor; call update_geometry afterwards.
    void set_anchor(const QPointF &point);
    // Where a value is drawn on the chart: the chart's own mapping unless
    // set (a chart that draws its series in units of its own).
    using PositionOf = std::function<QPointF(const QPointF &value)>;
    void set_position_of(PositionOf position_of);
    // Places the box at the anchor's chart position plus (10, -50), or,
    // where the box would not show whole there, on the other side of the
    // anchor (left of it at the chart's right edge, below it at the top),
    // inside the chart in any case.
    void update_geometry();
    // Whether the box lies whole inside the chart where it is now.
    bool is_whole_inside() const;

    QString text() const;
    QPointF anchor() const;
    QRectF text_rect() const;
    QRectF box_rect() const;
    // The anchor's chart position in item coordinates.
    QPointF anchor_in_item() const;
    // The outline that paint fills: the rounded box, joined with the
    // pointer when the anchor lies outside the box.
    QPainterPath outline() const;

    // Called, from the event loop, with the position in chart coordinates
    // (the parent's) of a click that did not move the box.
    using ClickHandler = std::function<void(const QPointF &chart_position)>;
    void set_click_handler(ClickHandler handler);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // Where update_geometry puts the item.
    QPointF placed_position() const;

    QString m_text;
    QRectF m_text_rect;
    QRectF m_rect;
    QPointF m_anchor;
    QFont m_font;
    QtCharts::QChart *m_chart = nullptr;
    QPointF m_press_pos;  // the item's position at the last press
    ClickHandler m_click_handler;
    PositionOf m_position_of;
};

#endif
