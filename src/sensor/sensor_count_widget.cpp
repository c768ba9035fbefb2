/*
 * Keeps one channel count for a touch widget and rebuilds the widget when the count is set, by
 * create_layout() directly or by update_lay() from the spin box.
 */
#include "sensor/sensor_count_widget.h"

#include <QSpinBox>

CQvSensorCountWidget::CQvSensorCountWidget(QWidget *parent, quint8 start_channel, quint8 cs_count, quint8 channel_count)
    : CQvSensorTouchWidget(parent, start_channel, cs_count), m_channel_count(channel_count)
{
}

void CQvSensorCountWidget::set_channel_spin_box(QSpinBox *spin_box)
{
    m_channel_spin = spin_box;
}

void CQvSensorCountWidget::create_layout(uchar channel_count, uchar start_channel)
{
    m_channel_count = channel_count;
    m_start_channel = start_channel;
    rebuild();
}

void CQvSensorCountWidget::update_lay()
{
    // Also null once the spin box is destroyed, since the pointer is a QPointer.
    if (!m_channel_spin)
        return;
    // Without the clamp, 256 would wrap to 0 in a quint8.
    m_channel_count = static_cast<quint8>(qBound(0, m_channel_spin->value(), 255));
    rebuild();
}

void CQvSensorCountWidget::build_channels(const QStringList &cs_names)
{
    // Channel 9 lands in column 1, row 2: left is 170 and top is 90.
    const int column_rows = 7;
    for (int i = 0; i < m_channel_count; ++i) {
        const int left = 170 * (i / column_rows);
        const int top = 10 + 40 * (i % column_rows);
        add_channel_label(QRect(280 + left, top, 20, 30), QString(), QString::number(i));
        add_channel_edit(QPoint(310 + left, top), m_start_channel + i);
        add_cs_combo(QPoint(370 + left, top), cs_names);
    }
}
