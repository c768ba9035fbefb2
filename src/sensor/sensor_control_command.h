#ifndef QV_SENSOR_SENSOR_CONTROL_COMMAND_H
#define QV_SENSOR_SENSOR_CONTROL_COMMAND_H

#include "comm/comm_types.h"

#include <QList>
#include <QString>

// A named step sequence that a tool-bar control of the sensor launcher
// runs as one communication job: a push button by its text, or the
// work-mode combo box by its current text (compared without regard to case).
struct SQvSensorControlCommand
{
    bool queued = false;   // posted through the launcher's start signal
    QString control_name;  // "btn..." push button, "cmb..." combo box
    QString name;
    QString description;  // added to the log line when not empty
    QString text_1;       // not read by the launcher
    QString text_2;
    QList<SQvCommStep> steps;
};

#endif
