#ifndef QV_SENSOR_SENSOR_RING_SLD_H
#define QV_SENSOR_SENSOR_RING_SLD_H

#include "sensor/sensor_count_widget.h"

// A ring slider of the sensor layout editor: a ring cut into one slice per
// channel, and the channels' edits and CS combos in columns of seven beside
// it. Starts with 3 channels.
class CQvSensorRingSld : public CQvSensorCountWidget
{
    Q_OBJECT

public:
    CQvSensorRingSld(QWidget *parent, quint8 start_channel, quint8 cs_count);

protected:
    void build_pattern() override;
    QSize widget_size() const override;
};

#endif
