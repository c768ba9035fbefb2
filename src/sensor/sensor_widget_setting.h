#ifndef QV_SENSOR_SENSOR_WIDGET_SETTING_H
#define QV_SENSOR_SENSOR_WIDGET_SETTING_H

#include <QString>

class QCheckBox;
class QSpinBox;

// The controls of one card of the sensor layout editor that the field map
// reads. A pointer is null where the card has no such control.
struct SQvSensorWidgetSetting
{
    // The title text when the card was added.
    QString name;
    // "Channel Num" of 1-D, ring slider and button; "Channel Num X" of 2-D.
    QSpinBox *spin1 = nullptr;
    // "Channel Num Y" of the 2-D slider.
    QSpinBox *spin2 = nullptr;
    // "Channel Num" of the in-ear detector.
    QSpinBox *spin3 = nullptr;
    // "Wear Num" of the in-ear detector.
    QSpinBox *spin4 = nullptr;
    // "Unwear Num" of the in-ear detector.
    QSpinBox *spin5 = nullptr;
    // "Continue Slide Enable" of the 1-D, 2-D and ring sliders.
    QCheckBox *check_box = nullptr;
};

#endif
