#ifndef QV_TESTS_TEST_PATHS_H
#define QV_TESTS_TEST_PATHS_H

#include <QString>

// The folders of this checkout and build that tests and benchmarks read at
// run time. Only test_paths.cpp knows them (from the generated
// qv_test_paths.h), so that every other compile line and source is the same
// in any checkout and a clone elsewhere hits the compiler cache.

QString qv_source_dir();                 // the checkout
QString qv_program_dir();                // the program folder of the build (bin)
QString qv_fake_adb_dir();               // the folder of the fake "adb" executable
QString qv_sensor_ref_data_dir();        // the reference sensor launcher's files
QString qv_test_frames_library();        // the stand-in frame library
QString qv_test_frames_three_library();  // the one without qv_unpack_data

#ifdef QV_TEST_DATA_SUBDIR
// The test program's data folder (QV_TEST_DATA_SUBDIR, set by qv_add_tests,
// is relative to the checkout).
inline QString qv_test_data_dir()
{
    return qv_source_dir() + QStringLiteral("/" QV_TEST_DATA_SUBDIR);
}
#endif

#endif
