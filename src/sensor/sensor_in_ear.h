#ifndef QV_SENSOR_SENSOR_IN_EAR_H
#define QV_SENSOR_SENSOR_IN_EAR_H

#include "sensor/sensor_count_widget.h"

// The in-ear (wear) detector of the sensor layout editor: two overlapping
// tinted plates, and the channels' edits and CS combos beside them. Starts
// with 1 channel.
class CQvSensorInEar : public CQvSensorCountWidget
{
    Q_OBJECT

public:
    CQvSensorInEar(QWidget *parent, quint8 start_channel, quint8 cs_count);

protected:
    void build_pattern() override;
    QSize widget_size() const override;
};

#endif
