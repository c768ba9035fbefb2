/*
 * Lays out a touch pad on a 60-pixel grid, with the X fields below the pad, the Y fields to its
 * right and the axis arrows painted on the widget itself. New counts come from create_layout() or
 * from the spin boxes read by update_lay(). Both store the counts before calling rebuild(),
 * because the hooks read them to place the children and size the widget.
 */
#include "sensor/sensor_sld2d.h"

#include "sensor/sensor_sld2d_pattern_lbl.h"

#include <QPainter>
#include <QSpinBox>

CQvSensorSld2d::CQvSensorSld2d(QWidget *parent, quint8 start_channel, quint8 cs_count)
    : CQvSensorTouchWidget(parent, start_channel, cs_count)
{
    // The 2 x 2 member defaults are already set when the constructor body runs, so the first build
    // uses them.
    rebuild();
}

void CQvSensorSld2d::set_channel_spin_boxes(QSpinBox *x_spin_box, QSpinBox *y_spin_box)
{
    m_x_spin = x_spin_box;
    m_y_spin = y_spin_box;
}

void CQvSensorSld2d::create_layout(uchar x_count, uchar y_count, uchar start_channel)
{
    m_x_count = x_count;
    m_y_count = y_count;
    m_start_channel = start_channel;
    update();
    rebuild();
}

void CQvSensorSld2d::update_lay()
{
    // The QPointers turn null when a spin box is deleted, so this check also covers boxes that
    // have gone since they were set.
    if (!m_x_spin || !m_y_spin)
        return;
    // Clamping before the cast prevents wrapping: 300 becomes 255, not 44.
    m_x_count = static_cast<quint8>(qBound(0, m_x_spin->value(), 255));
    m_y_count = static_cast<quint8>(qBound(0, m_y_spin->value(), 255));
    update();
    rebuild();
}

void CQvSensorSld2d::build_channels(const QStringList &cs_names)
{
    const int x = m_x_count;
    const int y = m_y_count;
    for (int i = 0; i < x; ++i) {
        const int left = 60 * (i + 1);
        add_channel_label(QRect(left + 27, 30, 6, 60 * y + 60),
                          QStringLiteral("QLabel{background-color: rgb(12, 134, 9);}"));
        add_channel_edit(QPoint(left, 60 * y + 90), m_start_channel + i);
        add_cs_combo(QPoint(left, 60 * y + 120), cs_names);
    }
    // Y comes after X in the lists as well as in the numbering: with start channel 4 and 2 x 2
    // channels, X gets CH4 and CH5, Y gets CH6 and CH7.
    for (int j = 0; j < y; ++j) {
        add_channel_label(QRect(30, 60 * (j + 1) + 27, 60 * x + 60, 6),
                          QStringLiteral("QLabel{background-color: rgb(241, 134, 37);}"));
        add_channel_edit(QPoint(60 * x + 90, 60 * j + 75), m_start_channel + x + j);
        add_cs_combo(QPoint(60 * x + 150, 60 * j + 75), cs_names);
    }
}

void CQvSensorSld2d::build_pattern()
{
    auto *pattern = new CQvSensorSld2dPatternLbl(this, m_x_count, m_y_count);
    pattern->setGeometry(60, 60, 60 * m_x_count, 60 * m_y_count);
    pattern->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(255, 255, 255);}"));
    add_pattern(pattern);
}

QSize CQvSensorSld2d::widget_size() const
{
    return QSize(60 * (m_x_count + 4), 60 * (m_y_count + 3));
}

void CQvSensorSld2d::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // With 2 x 2 channels the axes run from (30, 30) to x 270 and to y 240.
    const int x_end = 60 * (m_x_count + 2) + 30;
    const int y_end = 60 * m_y_count + 120;
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawLine(30, 30, x_end, 30);
    painter.drawLine(x_end - 5, 35, x_end, 30);
    painter.drawLine(x_end - 5, 25, x_end, 30);
    painter.drawText(QPoint(x_end, 15), QStringLiteral("X"));
    painter.drawLine(30, 30, 30, y_end);
    painter.drawLine(25, y_end - 5, 30, y_end);
    painter.drawLine(35, y_end - 5, 30, y_end);
    painter.drawText(QPoint(15, y_end), QStringLiteral("Y"));
}
