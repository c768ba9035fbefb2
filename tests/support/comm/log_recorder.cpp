/*
 * Connects a services object, writing to a temporary folder, to a list guarded by a mutex, which
 * take() empties and records() copies.
 */
#include "support/comm/log_recorder.h"

CQvLogRecorder::CQvLogRecorder()
{
    m_writer = std::make_unique<CQvLogOperate>(nullptr, false, QStringLiteral("test"), QStringLiteral("1"),
                                               m_folder.path() + QStringLiteral("/Log"));
    m_global = std::make_unique<CQvGlobalFunction>(nullptr, m_writer.get(), false);
    // The direct connection runs the lambda in the emitting thread, so no event loop is needed,
    // but the lock is.
    QObject::connect(
        m_global.get(), &CQvGlobalFunction::m_print_log, m_global.get(),
        [this](const QString &message, EQvLogType type, bool display) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records << QStringLiteral("%1|%2|%3").arg(static_cast<int>(type)).arg(display ? 1 : 0).arg(message);
        },
        Qt::DirectConnection);
}

CQvLogRecorder::~CQvLogRecorder()
{
    // Ended here, before the members go: the lambda uses the list and mutex, and the services
    // object was given the writer's raw pointer.
    m_global.reset();
    m_writer.reset();
}

QStringList CQvLogRecorder::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList records;
    records.swap(m_records);
    return records;
}

QStringList CQvLogRecorder::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}
