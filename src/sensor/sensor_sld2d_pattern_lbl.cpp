/*
 * Paints the crossing electrodes of a touch pad in 60-pixel cells: first the green column strips,
 * then the orange row strips, then the diamonds on both. The order matters because later shapes
 * cover earlier ones. Shapes that reach past the label are cut off at its edge.
 */
#include "sensor/sensor_sld2d_pattern_lbl.h"

#include <QPainter>
#include <QPolygon>

namespace {

// A diamond given by its four corners (left, top, right, bottom).
void draw_diamond(QPainter &painter, const QColor &colour, const QPoint &left, const QPoint &top, const QPoint &right,
                  const QPoint &bottom)
{
    painter.setPen(colour);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.drawPolygon(QPolygon({left, top, right, bottom}), Qt::OddEvenFill);
}

// A rectangle given by its inclusive corner pixels.
void draw_strip(QPainter &painter, const QColor &colour, const QPoint &top_left, const QPoint &bottom_right)
{
    painter.fillRect(QRect(top_left, bottom_right), colour);
}

}  // namespace

CQvSensorSld2dPatternLbl::CQvSensorSld2dPatternLbl(QWidget *parent, quint8 x_count, quint8 y_count)
    : QLabel(parent), m_x_count(x_count), m_y_count(y_count)
{
}

void CQvSensorSld2dPatternLbl::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    const QColor green(12, 134, 9);
    const QColor orange(241, 134, 37);
    const int x = m_x_count;
    const int y = m_y_count;
    QPainter painter(this);
    for (int i = 0; i < x; ++i) {
        const int c = 60 * i;
        // The upper half lies at negative y and is clipped, which leaves a half diamond at the top
        // edge. The other green diamonds come from the last loop, centred on the lower edge of
        // each cell.
        draw_diamond(painter, green, QPoint(c + 15, 0), QPoint(c + 30, -15), QPoint(c + 45, 0), QPoint(c + 30, 15));
        draw_strip(painter, green, QPoint(c + 27, 0), QPoint(c + 32, 60 * y - 1));
    }
    // Drawn after the columns, so the orange strip runs unbroken through each crossing.
    for (int j = 0; j < y; ++j)
        draw_strip(painter, orange, QPoint(0, 60 * j + 27), QPoint(60 * x - 1, 60 * j + 32));
    for (int j = 0; j < y; ++j) {
        const int d = 60 * j;
        // The orange diamonds are centred on the cell borders, so x columns need x + 1 of them: 2
        // columns give centres 0, 60 and 120, the outer two half clipped. The green diamond at k =
        // x starts beyond a label 60 * x wide.
        for (int k = 0; k <= x; ++k) {
            const int e = 60 * k;
            draw_diamond(painter, orange, QPoint(e - 25, d + 30), QPoint(e, d + 10), QPoint(e + 25, d + 30),
                         QPoint(e, d + 50));
            draw_diamond(painter, green, QPoint(e + 10, d + 60), QPoint(e + 30, d + 40), QPoint(e + 50, d + 60),
                         QPoint(e + 30, d + 80));
        }
    }
}
