#ifndef QV_SENSOR_SENSOR_CHIP_RECORD_H
#define QV_SENSOR_SENSOR_CHIP_RECORD_H

#include "comm/comm_types.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// A chip of the sensor launcher with a loading process of its own: after a
// good connect to the chip of this identifier, the launcher loads its pages
// through the derived launcher's loading steps and then sends the chip's
// initial steps.
struct SQvSensorChipRecord
{
    quint32 chip_id = 0;
    QString chip_text;  // handed to the loading process
    QString second_text;
    QList<SQvCommStep> initial_steps;
};

#endif
