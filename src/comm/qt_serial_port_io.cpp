#include "comm/qt_serial_port_io.h"

namespace {

bool to_data_bits(qint32 value, QSerialPort::DataBits *bits)
{
    switch (value) {
    case QSerialPort::Data5:
    case QSerialPort::Data6:
    case QSerialPort::Data7:
    case QSerialPort::Data8: *bits = static_cast<QSerialPort::DataBits>(value); return true;
    default: return false;
    }
}

bool to_parity(qint32 value, QSerialPort::Parity *parity)
{
    switch (value) {
    case QSerialPort::NoParity:
    case QSerialPort::EvenParity:
    case QSerialPort::OddParity:
    case QSerialPort::SpaceParity:
    case QSerialPort::MarkParity: *parity = static_cast<QSerialPort::Parity>(value); return true;
    default: return false;
    }
}

bool to_stop_bits(qint32 value, QSerialPort::StopBits *stop_bits)
{
    switch (value) {
    case QSerialPort::OneStop:
    case QSerialPort::OneAndHalfStop:
    case QSerialPort::TwoStop: *stop_bits = static_cast<QSerialPort::StopBits>(value); return true;
    default: return false;
    }
}

}  // namespace

CQvQtSerialPortIo::CQvQtSerialPortIo()
{
    m_port.setReadBufferSize(read_buffer_bytes);
    // Emitted as each piece is taken in: by the event loop, between
    // requests, or by a wait for bytes.
    QObject::connect(&m_port, &QSerialPort::readyRead, &m_port, [this]() { note_arrival(clock_ms()); });
}

CQvQtSerialPortIo::~CQvQtSerialPortIo()
{
    if (m_port.isOpen())
        m_port.close();
}

bool CQvQtSerialPortIo::open(const QString &location)
{
    m_port.setPortName(location);
    const bool opened = m_port.open(QIODevice::ReadWrite);
    note_taken();
    return opened;
}

bool CQvQtSerialPortIo::apply_settings(qint32 baud_rate, qint32 data_bits, qint32 parity, qint32 stop_bits)
{
    bool ok = m_port.setBaudRate(baud_rate, QSerialPort::AllDirections);
    QSerialPort::DataBits bits = QSerialPort::Data8;
    ok = to_data_bits(data_bits, &bits) && m_port.setDataBits(bits) && ok;
    QSerialPort::Parity par = QSerialPort::NoParity;
    ok = to_parity(parity, &par) && m_port.setParity(par) && ok;
    QSerialPort::StopBits stop = QSerialPort::OneStop;
    ok = to_stop_bits(stop_bits, &stop) && m_port.setStopBits(stop) && ok;
    return ok;
}

bool CQvQtSerialPortIo::is_open() const
{
    return m_port.isOpen();
}

void CQvQtSerialPortIo::close()
{
    if (m_port.isOpen())
        m_port.close();
    note_taken();
}

qint64 CQvQtSerialPortIo::write(const QByteArray &bytes)
{
    // Errors are sticky in QSerialPort: what counts is what this write meets.
    m_port.clearError();
    if (bytes.isEmpty())
        return 0;
    return m_port.write(bytes);
}

bool CQvQtSerialPortIo::wait_for_bytes_written(int msecs)
{
    // QSerialPort says false when nothing is pending; for us that is done.
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(msecs))
            return false;
    }
    return m_port.error() != QSerialPort::WriteError && m_port.error() != QSerialPort::ResourceError;
}

bool CQvQtSerialPortIo::wait_for_ready_read(int msecs)
{
    const bool arrived = m_port.waitForReadyRead(msecs);
    if (m_port.error() == QSerialPort::TimeoutError)
        m_port.clearError();
    return arrived;
}

qint64 CQvQtSerialPortIo::bytes_available() const
{
    return m_port.bytesAvailable();
}

bool CQvQtSerialPortIo::input_waiting()
{
    // What the event loop has not read yet is taken in by a wait of no time.
    return m_port.bytesAvailable() > 0 || wait_for_ready_read(0);
}

QByteArray CQvQtSerialPortIo::read(qint64 max_bytes)
{
    const QByteArray bytes = m_port.read(max_bytes);
    note_taken();
    return bytes;
}

void CQvQtSerialPortIo::clear_input()
{
    m_port.clear(QSerialPort::Input);
    note_taken();
}

void CQvQtSerialPortIo::clear_all()
{
    m_port.clear(QSerialPort::AllDirections);
    note_taken();
}

bool CQvQtSerialPortIo::input_beyond_buffer() const
{
    // The port stops taking input in once its buffer is full.
    return m_port.bytesAvailable() >= read_buffer_bytes;
}

bool CQvQtSerialPortIo::resource_lost() const
{
    // An unplugged adapter reports a resource error; a pseudo-terminal whose
    // other end went reports a read error on every read from then on.
    return m_port.error() == QSerialPort::ResourceError || m_port.error() == QSerialPort::ReadError;
}
