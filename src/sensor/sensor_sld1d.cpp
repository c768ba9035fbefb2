/*
 * Lays out a one-row slider on a 60-pixel grid; the constructor starts the first build, and the
 * hooks place the bars and fields, add the pattern and give the size.
 */
#include "sensor/sensor_sld1d.h"

#include "sensor/sensor_sld1d_pattern_lbl.h"

CQvSensorSld1d::CQvSensorSld1d(QWidget *parent, quint8 start_channel, quint8 cs_count)
    : CQvSensorCountWidget(parent, start_channel, cs_count, 3)
{
    // Started here because virtual calls from a base constructor would not reach these overrides.
    rebuild();
}

void CQvSensorSld1d::build_channels(const QStringList &cs_names)
{
    for (int i = 0; i < m_channel_count; ++i) {
        // Channel 0 has centre 60: its bar covers x 56 to 63 and its fields start at 30, level
        // with the pattern's left edge.
        const int centre = 60 * (i + 1);
        add_channel_label(QRect(centre - 4, 10, 8, 60), QStringLiteral("QLabel{background-color: black;}"));
        add_channel_edit(QPoint(centre - 30, 70), m_start_channel + i);
        add_cs_combo(QPoint(centre - 30, 100), cs_names);
    }
}

void CQvSensorSld1d::build_pattern()
{
    auto *pattern = new CQvSensorSld1dPatternLbl(this, m_channel_count);
    pattern->setGeometry(30, 10, 60 * m_channel_count, 48);
    pattern->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(195, 195, 195);}"));
    add_pattern(pattern);
}

QSize CQvSensorSld1d::widget_size() const
{
    return QSize(60 * (m_channel_count + 1), 150);
}
