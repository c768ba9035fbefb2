/*
 * Draws a ring gauge and turns mouse positions on it into values. A press or drag goes through
 * pick to value_at, which maps the angle to a value; paintEvent maps the value back to an arc
 * using the same start and span constants, so the two have to change together. Setters and mouse
 * input both pass values through clamped and request a repaint, but only mouse input emits
 * valueChanged.
 */
#include "widgets/gauge_progress.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

CQvGaugeProgress::CQvGaugeProgress(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(false);
}

// The bounds are sorted first because qBound needs low <= high, while a range may run downwards
// (minimum 100, maximum 0). NaN has no place in the range and becomes the lower bound.
double CQvGaugeProgress::clamped(double value) const
{
    const double low = qMin(m_min_value, m_max_value);
    const double high = qMax(m_min_value, m_max_value);
    if (std::isnan(value)) {
        return low;
    }
    return qBound(low, value, high);
}

void CQvGaugeProgress::setMinValue(double value)
{
    m_min_value = value;
    m_value = clamped(m_value);
    update();
}

void CQvGaugeProgress::setMaxValue(double value)
{
    m_max_value = value;
    // The clamped value replaces the old one for good: 80 becomes 50 under a maximum of 50 and
    // stays 50 when the maximum returns to 100.
    m_value = clamped(m_value);
    update();
}

void CQvGaugeProgress::setPrecision(int precision)
{
    m_precision = qBound(0, precision, 15);
    update();
}

void CQvGaugeProgress::setValue(double value)
{
    m_value = clamped(value);
    update();
}

double CQvGaugeProgress::getValue() const
{
    return m_value;
}

double CQvGaugeProgress::getMinValue() const
{
    return m_min_value;
}

double CQvGaugeProgress::getMaxValue() const
{
    return m_max_value;
}

int CQvGaugeProgress::getPrecision() const
{
    return m_precision;
}

void CQvGaugeProgress::setBgColor(const QColor &color)
{
    m_bg_color = color;
    update();
}

void CQvGaugeProgress::setProgressColor(const QColor &color)
{
    m_progress_color = color;
    update();
}

void CQvGaugeProgress::setProgressBgColor(const QColor &color)
{
    m_progress_bg_color = color;
    update();
}

void CQvGaugeProgress::setCircleColorStart(const QColor &color)
{
    m_circle_color_start = color;
    update();
}

void CQvGaugeProgress::setCircleColorEnd(const QColor &color)
{
    m_circle_color_end = color;
    update();
}

QSize CQvGaugeProgress::sizeHint() const
{
    return QSize(120, 120);
}

QSize CQvGaugeProgress::minimumSizeHint() const
{
    return QSize(30, 30);
}

// Widget y grows downwards, so dy is flipped to give the usual counter-clockwise angle. Twelve
// o'clock is 90 degrees, hence offset 225 - 90 = 135, half of 270, which gives 50 in a range of 0
// to 100. The exact centre yields angle 0, the same as three o'clock.
double CQvGaugeProgress::value_at(const QPointF &pos) const
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double dx = pos.x() - centre.x();
    const double dy = centre.y() - pos.y();
    const double angle = std::atan2(dy, dx) * 180.0 / kPi;
    // Clockwise distance from the start of the ring, in [0, 360).
    double offset = std::fmod(kStartAngle - angle, 360.0);
    if (offset < 0) {
        offset += 360.0;
    }
    if (offset > kSpanAngle) {
        // In the gap at the bottom: the nearer end of the ring.
        offset = offset > kSpanAngle + (360.0 - kSpanAngle) / 2 ? 0.0 : kSpanAngle;
    }
    const double raw = m_min_value + offset / kSpanAngle * (m_max_value - m_min_value);
    const double scale = std::pow(10.0, m_precision);
    // Rounding can step out of the range, so the clamp comes last: with precision 0 and a maximum
    // of 0.5, 0.5 rounds to 1 and is brought back to 0.5.
    return clamped(std::round(raw * scale) / scale);
}

void CQvGaugeProgress::pick(const QPointF &pos)
{
    const double picked = value_at(pos);
    // A drag within one rounding step stays silent. With decimals, successive signals may carry
    // the same whole number, so listeners that need the exact value read getValue, which is
    // already updated when the signal goes out.
    if (picked == m_value) {
        return;
    }
    m_value = picked;
    update();
    emit valueChanged(static_cast<int>(std::lround(picked)));
}

void CQvGaugeProgress::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pick(event->localPos());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CQvGaugeProgress::mouseMoveEvent(QMouseEvent *event)
{
    // A move event carries no button of its own; buttons() holds those still pressed.
    if (event->buttons() & Qt::LeftButton) {
        pick(event->localPos());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void CQvGaugeProgress::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_bg_color);

    const double side = qMin(width(), height());
    if (side <= 0) {
        return;
    }
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double ring = qMax(2.0, side / 10.0);
    // The pen is centred on the arc, so half its width and a pixel of margin come off the radius.
    // A side of 120 gives ring 12 and outer 53, a stroke from 47 to 59.
    const double outer = side / 2.0 - ring / 2.0 - 1.0;
    const QRectF arc_rect(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer);

    QPen pen(m_progress_bg_color, ring, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    // drawArc counts in sixteenths of a degree and takes a negative span as clockwise.
    painter.drawArc(arc_rect, qRound(kStartAngle * 16), qRound(-kSpanAngle * 16));

    const double range = m_max_value - m_min_value;
    // Equal bounds would divide by zero and show an empty ring. A downward range works because
    // both signs cancel: 25 between 100 and 0 gives 0.75.
    const double share = range == 0 ? 0.0 : qBound(0.0, (m_value - m_min_value) / range, 1.0);
    if (share > 0) {
        pen.setColor(m_progress_color);
        painter.setPen(pen);
        painter.drawArc(arc_rect, qRound(kStartAngle * 16), qRound(-kSpanAngle * share * 16));
    }

    const double face = qMax(0.0, outer - ring);
    QRadialGradient gradient(centre, face);
    gradient.setColorAt(0, m_circle_color_start);
    gradient.setColorAt(1, m_circle_color_end);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, face, face);
}
