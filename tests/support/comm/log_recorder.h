#ifndef QV_TESTS_LOG_RECORDER_H
#define QV_TESTS_LOG_RECORDER_H

#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include "core/global_function.h"
#include "core/log_operate.h"

// A global services object whose log goes to a temporary folder, with every
// record print_log passes also kept here, from whatever thread it came:
//
//     CQvLogRecorder log;
//     CQvUsbComm usb(nullptr, log.global(), 64, 1);
//     ...
//     QVERIFY(log.take().contains("0|0|Lost usb device."));
class CQvLogRecorder
{
public:
    CQvLogRecorder();
    ~CQvLogRecorder();

    CQvGlobalFunction *global() const { return m_global.get(); }

    // The records so far as "level|shown|text" (shown 1 when the record may
    // appear in the log view), oldest first; then forgotten.
    QStringList take();
    // The records so far, kept.
    QStringList records() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<CQvLogOperate> m_writer;
    std::unique_ptr<CQvGlobalFunction> m_global;
    mutable std::mutex m_mutex;
    QStringList m_records;
};

#endif
