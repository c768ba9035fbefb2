#ifndef QV_COMM_QT_SERIAL_PORT_IO_H
#define QV_COMM_QT_SERIAL_PORT_IO_H

#include <QSerialPort>

#include "comm/serial_port_io.h"

// The serial port of normal use, over QSerialPort. Errors are read from the
// port (QSerialPort reports, it does not throw).
//
// QSerialPort reads whatever the device sends while the program's event
// loop runs, also while nobody waits for an answer: its read buffer is
// bounded, so that a chatty device holds at most read_buffer_bytes of the
// program's memory; the rest waits in the system's own (bounded) buffers
// until it is read or dropped. The port notes when it takes each piece in
// (its readyRead): between requests, that is when the event loop runs.
class CQvQtSerialPortIo : public CQvSerialPortIo
{
public:
    // Far more than one answer keeps (255 bytes).
    static constexpr qint64 read_buffer_bytes = 4096;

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
    bool input_waiting() override;
    QByteArray read(qint64 max_bytes) override;
    void clear_input() override;
    void clear_all() override;
    bool resource_lost() const override;

protected:
    bool input_beyond_buffer() const override;

private:
    QSerialPort m_port;
};

#endif
