#ifndef QV_SENSOR_SENSOR_CHANNEL_LINKS_H
#define QV_SENSOR_SENSOR_CHANNEL_LINKS_H

#include <QList>
#include <QString>
#include <QtGlobal>

// Per-channel links of a sensor chip's register page: a channel's mode and
// option combo boxes rebuild the channel's other combo boxes, and a label
// beside each channel shows the sum of its two capacitance combo boxes.
// Field names are "<prefix>_CH<channel>".

// One index choice of a channel option: a mode value within [low, high]
// selects the entry given by index (a number text).
struct SQvSensorChannelIndex
{
    quint32 low = 0;
    quint32 high = 0;
    QString index;
};

// A combo box that follows the channel's mode field.
struct SQvSensorChannelOption
{
    QString field_prefix;
    QString low;  // number texts of the formula's range
    QString high;
    QString formula;      // rebuilds the entries when not empty
    QString placeholder;  // stands for the mode value in the formula
    QList<SQvSensorChannelIndex> indexes;
};

struct SQvSensorChannelModes
{
    QString mode_prefix;
    QList<SQvSensorChannelOption> options;
};

// The capacitance entries of the two capacitance combo boxes for one value
// of the channel's option field.
struct SQvSensorCapacitanceRange
{
    qint32 option_value = 0;
    qint32 first_low = 0;
    qint32 first_high = 0;
    qint32 second_low = 0;
    qint32 second_high = 0;
    QString first_formula;
    QString second_formula;
};

struct SQvSensorChannelStatus
{
    QString label_text;
    // The first prefix's fields also place the channel labels.
    QString first_prefix;
    QString second_prefix;
    QString option_prefix;
    QList<SQvSensorCapacitanceRange> ranges;
};

#endif
