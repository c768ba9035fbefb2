#ifndef QV_COMM_SERIAL_PORT_IO_H
#define QV_COMM_SERIAL_PORT_IO_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// One serial port as the serial-port link uses it: open by system name or
// device path, settings, one blocking write flushed to the device, polls
// for received bytes and the clearing of the input buffer, and when the
// bytes waiting came (noted by the port as it takes each piece in, also
// while nobody polls, between requests). In normal use
// every port is a QSerialPort (CQvQtSerialPortIo); tests may install a
// factory of scripted ports so that poll counts and gaps run on a clock of
// their own.
class CQvSerialPortIo
{
public:
    virtual ~CQvSerialPortIo();

    // Opens the port for reading and writing: a system port name
    // ("ttyUSB0") or an absolute device path.
    virtual bool open(const QString &location) = 0;
    // Baud rate (both directions), data bits, parity and stop bits as the
    // values of QSerialPort's settings. False when one is refused.
    virtual bool apply_settings(qint32 baud_rate, qint32 data_bits, qint32 parity, qint32 stop_bits) = 0;
    virtual bool is_open() const = 0;
    virtual void close() = 0;

    // Queues bytes for sending: the number queued, -1 on failure.
    virtual qint64 write(const QByteArray &bytes) = 0;
    // Waits until every queued byte has left for the device, at most msecs.
    // True when nothing is left to send.
    virtual bool wait_for_bytes_written(int msecs) = 0;
    // Waits at most msecs for bytes to arrive; true when some came.
    virtual bool wait_for_ready_read(int msecs) = 0;
    virtual qint64 bytes_available() const = 0;
    // Whether received bytes wait to be read, without waiting for any:
    // also those the system holds and the port has not taken in yet.
    virtual bool input_waiting();
    virtual QByteArray read(qint64 max_bytes) = 0;
    // Drops the bytes received and not yet read.
    virtual void clear_input() = 0;
    // Drops the received bytes and those not yet sent.
    virtual void clear_all() = 0;
    // The device has gone (unplugged, or its other end closed).
    virtual bool resource_lost() const = 0;
    // Milliseconds on the port's clock, which never goes back: the
    // system's monotonic clock unless a scripted port keeps its own.
    virtual qint64 clock_ms() const;

    // When the last of the bytes waiting to be read came, at the latest, on
    // the port's clock: the time the port took that piece in, noted as it
    // did (while the link polls, and between requests, for every port
    // opened). -1 when none wait, or when it is not known: bytes were taken
    // in without a note, or more may wait beyond the port's buffer (in the
    // system's), come at any time since.
    qint64 arrival_of_waiting() const;

    using FFactory = std::function<std::unique_ptr<CQvSerialPortIo>()>;

    // A new, closed port: from the installed factory, else a QSerialPort.
    static std::unique_ptr<CQvSerialPortIo> create();
    // Installs a factory (empty: QSerialPort again); returns the previous one.
    static FFactory install(FFactory factory);

protected:
    // Every port calls these: note_arrival each time it takes a piece of
    // input in (at: then, on its clock), note_taken each time input is read
    // or dropped, and on opening and closing.
    void note_arrival(qint64 at);
    void note_taken();
    // Whether more input may wait beyond what the port holds (its buffer
    // full).
    virtual bool input_beyond_buffer() const;

private:
    qint64 m_arrival = -1;
    // Bytes waiting as of the last note: any other number means input came
    // or went unnoted.
    qint64 m_noted_bytes = 0;
};

#endif
