/*
 * Dates the input waiting on a port and makes ports from a replaceable factory. Each note stores
 * the byte count, so a later count that differs makes arrival_of_waiting answer -1.
 */
#include "comm/serial_port_io.h"

#include <QMutex>
#include <QMutexLocker>

#include <chrono>

#include "comm/qt_serial_port_io.h"

namespace {

QMutex &factory_lock()
{
    static QMutex lock;
    return lock;
}

CQvSerialPortIo::FFactory &installed_factory()
{
    static CQvSerialPortIo::FFactory factory;
    return factory;
}

}  // namespace

CQvSerialPortIo::~CQvSerialPortIo() = default;

bool CQvSerialPortIo::input_waiting()
{
    return bytes_available() > 0;
}

qint64 CQvSerialPortIo::clock_ms() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 CQvSerialPortIo::arrival_of_waiting() const
{
    const qint64 waiting = bytes_available();
    if (waiting == 0 || waiting != m_noted_bytes || input_beyond_buffer())
        return -1;
    return m_arrival;
}

void CQvSerialPortIo::note_arrival(qint64 at)
{
    m_arrival = at;
    m_noted_bytes = bytes_available();
}

void CQvSerialPortIo::note_taken()
{
    m_noted_bytes = bytes_available();
    // A partial read keeps the time, since the last piece still waits: of 10 bytes noted, reading
    // 4 leaves 6 with the same arrival.
    if (m_noted_bytes == 0)
        m_arrival = -1;
}

bool CQvSerialPortIo::input_beyond_buffer() const
{
    return false;
}

std::unique_ptr<CQvSerialPortIo> CQvSerialPortIo::create()
{
    // Copied so that the lock is released before the call: a factory that itself calls install
    // would otherwise deadlock on this non-recursive mutex.
    FFactory factory;
    {
        QMutexLocker locker(&factory_lock());
        factory = installed_factory();
    }
    if (factory)
        return factory();
    return std::make_unique<CQvQtSerialPortIo>();
}

CQvSerialPortIo::FFactory CQvSerialPortIo::install(FFactory factory)
{
    QMutexLocker locker(&factory_lock());
    FFactory previous = std::move(installed_factory());
    installed_factory() = std::move(factory);
    return previous;
}
