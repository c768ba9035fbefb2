// The sensor launcher: configuration saving.

#include "sensor/sensor_base_launch.h"

bool CQvSensorBaseLaunch::save_file(const QString &path, QString &error)
{
    return CQvChipLaunch::save_file(path, error);
}

bool CQvSensorBaseLaunch::save_json_handler(const QString &path, QString &error)
{
    return CQvChipLaunch::save_json_handler(path, error);
}
