/*
 * Draws a disc of hues and turns a press on it into a colour, which can also be set directly or as
 * hexadecimal text. paintEvent stores the disc's rectangle, and the hit test for mouse presses
 * relies on it. Colours picked or set go into m_color, whose address report() emits while signals
 * are enabled.
 */
#include "widgets/color_selector.h"

#include <QConicalGradient>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Hue stops round the disc, counter-clockwise from three o'clock.
const std::array<Qt::GlobalColor, 6> k_hue_stops = {Qt::magenta, Qt::blue, Qt::cyan, Qt::green, Qt::yellow, Qt::red};
const int k_hex_digits = 6;

// True for an empty text too, so callers check the length as well.
bool is_hex(const QString &digits)
{
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}
}  // namespace

CQvColorSelector::CQvColorSelector(QWidget *parent) : QWidget(parent), m_color(0, 0, 0, 255)
{
    setCursor(Qt::CrossCursor);
}

void CQvColorSelector::report()
{
    if (signals_enabled)
        emit m_value_change(&m_color);
}

bool CQvColorSelector::set_color(const QColor &color)
{
    m_color = color;
    report();
    return true;
}

bool CQvColorSelector::set_color_text(QString &text)
{
    // Completes the caller's own text: "ff8000" comes back as "#ff8000" and passes the check
    // below. A rejected text leaves the colour unchanged.
    if (text.size() == k_hex_digits && is_hex(text)) {
        text.prepend(QLatin1Char('#'));
        m_color.setNamedColor(text);
    }
    // Only "#rrggbb": another first character would leave an invalid colour.
    if (text.size() != k_hex_digits + 1 || text.at(0) != QLatin1Char('#') || !is_hex(text.mid(1)))
        return false;
    m_color.setNamedColor(text);
    report();
    return true;
}

// Goes back to opaque black without reporting it.
void CQvColorSelector::reset()
{
    signals_enabled = true;
    m_color = QColor(0, 0, 0, 255);
}

bool CQvColorSelector::is_in_wheel() const
{
    const QPoint centre = m_wheel_rect.center();
    const double dx = m_press_point.x() - centre.x();
    const double dy = m_press_point.y() - centre.y();
    return std::sqrt(dx * dx + dy * dy) <= m_wheel_rect.width() / 2;
}

void CQvColorSelector::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int r = std::min(width(), height()) / 2;
    // Leaves a margin of 5 pixels: a widget of 200 by 100 gives r = 50 and a disc 90 wide.
    const int d = 2 * r - 10;
    m_wheel_rect = QRect((width() - d) / 2, (height() - d) / 2, d, d);

    QConicalGradient gradient(0, 0, 0);
    for (std::size_t i = 0; i < k_hue_stops.size(); ++i)
        gradient.setColorAt(static_cast<double>(i) * 60 / 360, k_hue_stops[i]);
    // Repeats the first hue at the end so that the ring closes without a seam between red and
    // magenta.
    gradient.setColorAt(1, k_hue_stops[0]);

    painter.save();
    // The gradient is centred on (0, 0), so the origin moves to the middle of the widget.
    painter.translate(rect().center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRect(5 - r, 5 - r, d, d));
    painter.restore();
    painter.end();
    QWidget::paintEvent(event);
}

void CQvColorSelector::mousePressEvent(QMouseEvent *event)
{
    m_press_point = event->localPos().toPoint();
    if (!is_in_wheel())
        return;
    // Picks the colour by drawing the widget off screen and reading the pressed pixel, so the
    // result matches what is painted. The pixmap has the widget's logical size, which lets the
    // press point index the image directly.
    QPixmap pixmap(size());
    render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (!pixmap.isNull()) {
        const QImage image = pixmap.toImage();
        if (!image.isNull()) {
            m_color = QColor(image.pixel(m_press_point));
            report();
        }
    }
    update();
}

void CQvColorSelector::resizeEvent(QResizeEvent *event)
{
    // Forgets the old press, whose position no longer fits the resized disc.
    m_press_point = QPoint(0, 0);
    QWidget::resizeEvent(event);
}
