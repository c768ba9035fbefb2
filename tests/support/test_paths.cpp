/*
 * Turns the path macros of the generated header into QStrings at compile time; the sensor data
 * folder is the one path joined here, by literal concatenation onto QV_SOURCE_DIR.
 */
#include "support/test_paths.h"

#include "qv_test_paths.h"

QString qv_source_dir()
{
    return QStringLiteral(QV_SOURCE_DIR);
}

QString qv_program_dir()
{
    return QStringLiteral(QV_PROGRAM_DIR);
}

QString qv_fake_adb_dir()
{
    return QStringLiteral(QV_FAKE_ADB_DIR);
}

QString qv_sensor_ref_data_dir()
{
    return QStringLiteral(QV_SOURCE_DIR "/tests/support/sensor/data");
}

QString qv_test_frames_library()
{
    return QStringLiteral(QV_TEST_FRAMES_LIBRARY);
}

QString qv_test_frames_three_library()
{
    return QStringLiteral(QV_TEST_FRAMES_THREE_LIBRARY);
}
