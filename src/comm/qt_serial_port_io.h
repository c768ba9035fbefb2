#ifndef QV_COMM_QT_SERIAL_PORT_IO_H
#define QV_COMM_QT_SERIAL_PORT_IO_H

#include <QSerialPort>

#include "comm/serial_port_io.h"

// The serial port of normal use, over QSerialPort. Errors are read from the
// port (QSerialPort reports, it does not throw).
class CQvQtSerialPortIo : public CQvSerialPortIo
{
public:
    CQvQtSerialPortIo();
    ~CQvQtSerialPortIo() override;

    bool open(const QString &location) override;
    bool apply_settings(qint32 baud_rate, qint32 data_bits, qint32 parity, qint32 stop_bits) override;
    bool is_open() const override;
    void close() override;
    qint64 write(const QByteArray &bytes) override;
    bool wait_for_bytes_written(int msecs) override;
    bool wait_for_ready_read(int msecs) override;
    qint64 bytes_available() const override;
    QByteArray read(qint64 max_bytes) override;
    void clear_input() override;
    void clear_all() override;
    bool resource_lost() const override;

private:
    QSerialPort m_port;
};

#endif
