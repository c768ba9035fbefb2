#ifndef QV_SENSOR_SENSOR_BUTTON_H
#define QV_SENSOR_SENSOR_BUTTON_H

#include "sensor/sensor_count_widget.h"

// Buttons of the sensor layout editor: an orange disc, and the channels'
// edits and CS combos in columns of seven beside it. Starts with 1 channel.
class CQvSensorButton : public CQvSensorCountWidget
{
    Q_OBJECT

public:
    CQvSensorButton(QWidget *parent, quint8 start_channel, quint8 cs_count);

protected:
    void build_pattern() override;
    QSize widget_size() const override;
};

#endif
