/*
 * Paints a row of orange chevrons over the label's background, each in its own 60-pixel cell.
 */
#include "sensor/sensor_sld1d_pattern_lbl.h"

#include <QPainter>
#include <QPolygon>

CQvSensorSld1dPatternLbl::CQvSensorSld1dPatternLbl(QWidget *parent, quint8 channel_count)
    : QLabel(parent), m_channel_count(channel_count)
{
}

void CQvSensorSld1dPatternLbl::paintEvent(QPaintEvent *event)
{
    // The base call comes first, because its background would otherwise cover the chevrons.
    QLabel::paintEvent(event);
    const QColor colour(241, 134, 37);
    QPainter painter(this);
    painter.setPen(colour);
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    for (int i = 0; i < m_channel_count; ++i) {
        const int a = 60 * i;
        // For channel 1, a is 60: the left edge is at 65, the notch at 90 and the tip at 115.
        const QPolygon chevron({QPoint(a + 5, 5), QPoint(a + 30, 5), QPoint(a + 55, 24), QPoint(a + 30, 43),
                                QPoint(a + 5, 43), QPoint(a + 30, 24)});
        painter.drawPolygon(chevron, Qt::OddEvenFill);
    }
}
