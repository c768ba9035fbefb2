/*
 * Draws the slider's pattern as a ring of equal slices labelled from 0, on top of the shared count
 * widget.
 */
#include "sensor/sensor_ring_sld.h"

#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

using namespace QtCharts;

CQvSensorRingSld::CQvSensorRingSld(QWidget *parent, quint8 start_channel, quint8 cs_count)
    : CQvSensorCountWidget(parent, start_channel, cs_count, 3)
{
    rebuild();
}

void CQvSensorRingSld::build_pattern()
{
    QPieSeries *series = add_pie_pattern(0.35);
    if (m_channel_count == 0)
        return;  // nothing to cut the ring into
    // Whole-number division gives 3 channels 33 each; the pie series scales slices by their sum,
    // so the ring still closes.
    const int share = 100 / m_channel_count;
    for (int i = 0; i < m_channel_count; ++i) {
        QPieSlice *slice = series->append(QString::number(i), share);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelInsideTangential);
        slice->setColor(QColor(241, 134, 37));
    }
}

QSize CQvSensorRingSld::widget_size() const
{
    return QSize(630, 280);
}
