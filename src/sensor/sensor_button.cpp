/*
 * Draws the button's pattern as a pie series with a single slice, which fills the whole circle
 * whatever its value is.
 */
#include "sensor/sensor_button.h"

#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

using namespace QtCharts;

CQvSensorButton::CQvSensorButton(QWidget *parent, quint8 start_channel, quint8 cs_count)
    : CQvSensorCountWidget(parent, start_channel, cs_count, 1)
{
    // Virtual calls made from a base constructor would not reach this class's overrides.
    rebuild();
}

void CQvSensorButton::build_pattern()
{
    QPieSeries *series = add_pie_pattern(0);
    QPieSlice *slice = series->append(QString(), 100);
    slice->setLabelVisible(false);
    const QColor colour(241, 134, 37);
    slice->setBorderColor(colour);
    slice->setColor(colour);
}

QSize CQvSensorButton::widget_size() const
{
    return QSize(630, 290);
}
