#ifndef QV_SENSOR_SENSOR_WIDGET_CFG_H
#define QV_SENSOR_SENSOR_WIDGET_CFG_H

#include <QList>
#include <QString>

// One touch widget of the sensor layout, as the slider configuration source
// needs it.
struct SQvSensorWidgetCfg
{
    // The card's title text, "SLD%0:" with its slot number.
    QString name;
    // Widget type id (g_sensor_widget_types); 0 for an unknown type text.
    qint32 type = 0;
    // CS pins of the widget's channels in channel order (the X channels of a
    // 2-D slider).
    QList<quint8> x_cs;
    // CS pins of a 2-D slider's Y channels; empty for every other type.
    QList<quint8> y_cs;
};

#endif
