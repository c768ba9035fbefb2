#ifndef QV_WIDGETS_GAUGE_PROGRESS_H
#define QV_WIDGETS_GAUGE_PROGRESS_H

#include <QColor>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;

// Round gauge: a ring of 270 degrees, open at the bottom, filled clockwise
// from the lower left in proportion to the value, around a round face. The
// user sets the value by pressing or dragging on the gauge (the angle
// picks the value, rounded to the precision); such a change is reported
// with valueChanged. setValue reports nothing.
class CQvGaugeProgress : public QWidget
{
    Q_OBJECT

public:
    explicit CQvGaugeProgress(QWidget *parent = nullptr);

    // The value is kept inside the range.
    void setMinValue(double value);
    void setMaxValue(double value);
    // Decimals of the values the user picks.
    void setPrecision(int precision);
    void setValue(double value);
    double getValue() const;
    double getMinValue() const;
    double getMaxValue() const;
    int getPrecision() const;

    // Area outside the face.
    void setBgColor(const QColor &color);
    // Filled part of the ring.
    void setProgressColor(const QColor &color);
    // Empty part of the ring.
    void setProgressBgColor(const QColor &color);
    // The face is a radial gradient from its centre (start) to its edge (end).
    void setCircleColorStart(const QColor &color);
    void setCircleColorEnd(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Start of the ring in degrees counter-clockwise from three o'clock,
    // and its clockwise span.
    static constexpr double kStartAngle = 225.0;
    static constexpr double kSpanAngle = 270.0;

signals:
    // A change made by the user; the argument is the value rounded to a
    // whole number.
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    double clamped(double value) const;
    // The value under a point of the widget, rounded to the precision.
    double value_at(const QPointF &pos) const;
    void pick(const QPointF &pos);

    double m_min_value = 0;
    double m_max_value = 100;
    int m_precision = 0;
    double m_value = 0;
    QColor m_bg_color = Qt::transparent;
    QColor m_progress_color = QColor(100, 184, 255);
    QColor m_progress_bg_color = QColor(90, 90, 90);
    QColor m_circle_color_start = QColor(80, 80, 80);
    QColor m_circle_color_end = QColor(35, 35, 35);
};

#endif
