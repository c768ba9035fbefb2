#ifndef QV_TESTS_REGISTERS_LOG_RECORDER_H
#define QV_TESTS_REGISTERS_LOG_RECORDER_H

// The register tests record the log with the recorder that the tests of the
// communication layer use (records as "level|shown|text").
#include "support/comm/log_recorder.h"

#endif
