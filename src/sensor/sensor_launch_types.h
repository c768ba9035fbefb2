#ifndef QV_SENSOR_SENSOR_LAUNCH_TYPES_H
#define QV_SENSOR_SENSOR_LAUNCH_TYPES_H

#include "binfiles/boot_types.h"
#include "comm/comm_types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records of the sensor launcher that a chip-specific launcher fills, and
// the launcher's own tables (the graph, link, command and chip-loading
// records have headers of their own).

// One chip of the family that the chip-choice dialog offers.
struct SQvSensorChipChoice
{
    quint8 channel_count = 0;
    quint32 chip_id = 0;
    QString name;
    QString family;
};

// A user mode text and its level.
struct SQvSensorUserLevel
{
    QString text;
    quint8 level = 0;
};

// What the register module needs besides the register files: the filters of
// the load and save dialogs and the registers that Write All leaves out.
struct SQvSensorRegisterModule
{
    QString load_filter;
    QString save_filter;
    QList<quint32> write_all_skip_list;
};

// A module page made from a file of its own (the bootloader page): a value
// handed to the page (its check-code switch), the name of the page's
// configuration file and the page's image areas.
struct SQvSensorModuleRecord
{
    quint32 value = 0;
    QString file_name;
    QList<SQvBootImageArea> image_areas;
};

// The spin box of the status reading interval in milliseconds.
struct SQvSensorRefreshBox
{
    QString label;
    qint32 minimum = 0;
    qint32 maximum = 0;
    qint32 value = 0;
    qint32 step = 0;
};

#endif
