#ifndef QV_SENSOR_SENSOR_GRAPH_CONFIG_H
#define QV_SENSOR_SENSOR_GRAPH_CONFIG_H

#include "pages/graph_types.h"

#include <QList>
#include <QStringList>
#include <QtGlobal>

// Which registers and fields feed the sensor launcher's charts and status
// lamps, as a derived chip launcher describes them.

// The registers behind one chart.
struct SQvSensorGraphGroup
{
    // A group without it is built only in debug mode.
    bool shown_to_users = false;
    // Only the first channel-count addresses (and curves) count.
    bool per_channel = false;
    // Bus addresses of the group's registers.
    QList<quint32> addresses;
    // Fields whose values the last addresses of the group stand for, one per
    // name (the group's tail).
    QStringList field_names;
};

// One group of status lamps.
struct SQvSensorStatusItem
{
    // Each lamp stays lit while a timer of its own runs.
    bool timed = false;
    // User levels (bit 1 << level) that see the group.
    quint32 level_mask = 0;
    QString title;
    QString lamp_text;
    // One lamp per field.
    QStringList field_names;
};

struct SQvSensorGraphConfig
{
    quint32 first_address = 0;  // register range read over adb
    quint32 last_address = 0;   // inclusive
    // Registers read while the status lamps are shown.
    QList<quint32> status_addresses;
    // One per chart, by index.
    QList<SQvSensorGraphGroup> groups;
    QList<SQvSensorStatusItem> status_items;
    // Chart templates, by the groups' index.
    QList<SQvGraphChartInfo> charts;
};

#endif
