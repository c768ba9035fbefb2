#ifndef QV_SENSOR_SENSOR_SLD1D_H
#define QV_SENSOR_SENSOR_SLD1D_H

#include "sensor/sensor_count_widget.h"

// A 1-D slider of the sensor layout editor: black electrode bars over a
// row of chevrons, each with its channel edit and CS combo below it.
// Starts with 3 channels.
class CQvSensorSld1d : public CQvSensorCountWidget
{
    Q_OBJECT

public:
    CQvSensorSld1d(QWidget *parent, quint8 start_channel, quint8 cs_count);

protected:
    void build_channels(const QStringList &cs_names) override;
    void build_pattern() override;
    QSize widget_size() const override;
};

#endif
