#ifndef QV_COMM_UART_COMM_H
#define QV_COMM_UART_COMM_H

#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>

#include "comm/serial_port_io.h"

class CQvGlobalFunction;

// Bytes a request can carry.
constexpr int QV_UART_TX_BYTES = 1024;
// Bytes of an answer record.
constexpr int QV_UART_RX_BYTES = 1026;

// A request to the serial-port link: len bytes of data, sent as text with
// CR LF, and the time to wait for an answer.
struct SQvUartTxParam
{
    quint16 timeout = 0;  // milliseconds, taken modulo 256
    quint16 len = 0;      // bytes of data to send, at most 1024
    quint8 data[QV_UART_TX_BYTES] = {};
};

// The serial-port link's one answer record.
struct SQvUartRxParam
{
    bool ok = false;
    quint8 len = 0;  // bytes received and kept in data
    quint8 data[QV_UART_RX_BYTES] = {};
    QString message = QStringLiteral("Communication port closed");
    // Set with ok false when the bytes in data came, but may hold the
    // answer of an earlier request that the device sent late (with this
    // one, say): they are shown as the device sent them, not as the
    // request's answer.
    bool unsure = false;
};

// A small synchronous link over a serial port, used by the text terminal:
// it sends one line and collects what the device answers by polling the
// port every 10 milliseconds until the answer has been quiet for 5 polls
// or the request's time-out has passed without any answer. Its caller waits,
// at most the time-out and 50 milliseconds: a device that keeps sending
// ends the answer there, and an answer that fills its 255 bytes ends at
// once (the rest is dropped).
//
// The link has no framing: answers that come without 50 ms of quiet
// between them cannot be told apart, so it keeps every request's answer
// apart by time. A request that timed out may still be answered late:
// the next request goes out only once the device has been quiet until
// 300 ms after the time-out (and for 50 ms), and what comes meanwhile is
// the late answer, dropped with a warning. An answer that has not begun by
// then may be lost, or held back by the device for any time (until the
// next line came, say): the device is heard again at once, but the answer
// stays owed. Every answer heard while an answer is owed is returned unsure
// (ok false, unsure set, its bytes in the record, unsure_text as its
// message), never as its request's: it pays for the oldest answer owed, and
// its request's own is owed in its place and waited for in the same way.
// Only once the answers heard have made up for every one owed (late ones
// dropped before a request) is an answer its request's own again; a port
// opened again owes nothing. A request whose answer was cut (its
// rest may follow) and what the device sent while nobody asked are dropped
// the same way, until the device is quiet for 50 ms, a quiet that must
// begin within 300 ms; a device that is still sending then fails the
// request unsent (code 4, with a message that says why), and the next
// request drops again.
//
// Port names: "COM" and a number (any case, kept upper case), this
// platform's ttyUSB<n>, ttyACM<n> and ttyS<n> (any case), each opened when
// the system lists a port of that name ignoring case, or an absolute device
// path, kept as written and opened when it exists (pseudo-terminals and
// /dev/serial/by-id links are not listed by the system).
//
// Every outcome is a result code of uart_result_map, kept in m_result; the
// answer's message is its text, but for a request not sent because the
// device kept sending (code 4, still_sending_text) and for an unsure answer
// (code 6, unsure_text).
class CQvUartComm : public QObject
{
    Q_OBJECT

public:
    // Settings as the values of QSerialPort's baud-rate, data-bits, parity
    // and stop-bits settings. global is not owned.
    CQvUartComm(QObject *parent, CQvGlobalFunction *global, qint32 baud_rate, qint32 data_bits, qint32 parity,
                qint32 stop_bits);
    ~CQvUartComm() override;

    static const QMap<qint32, QString> uart_result_map;
    // The message of a request not sent because the device kept sending.
    static const QString still_sending_text;
    // The message of an answer that may hold an earlier request's.
    static const QString unsure_text;

    void set_serial_port(const QString &name);
    void set_baud_rate(qint32 baud_rate) { m_baud_rate = baud_rate; }
    void set_data_bits(qint32 data_bits) { m_data_bits = data_bits; }
    void set_parity(qint32 parity) { m_parity = parity; }

    // The system's serial port names, in its order.
    QStringList available_ports() const;

    bool open_comm();
    bool close_comm();
    // Sends the request and collects the answer; the returned record is the
    // link's one answer record (ok first, then len and data).
    SQvUartRxParam *send_data_with_return(const SQvUartTxParam *request);
    // The polling loop of one answer.
    bool recieve_data();

    QString port_name() const { return m_port_name; }
    qint32 result() const { return m_result; }
    bool is_open() const;

signals:
    // Declared for the link's users; the link answers by return value.
    void sig_comm_changed(SQvUartRxParam *answer);

private:
    void set_result(qint32 code);
    // The request timed out: its answer may still come, until 300 ms from
    // now; the next request waits for it (drop_earlier_output).
    void owe_answer();
    // The answer filled its record (cut short or not), or was still being
    // sent at the request's end: its rest, if any, follows it without a
    // pause. It ends once the device has been quiet for the gap, whether
    // more of it came or not (it may have come before the buffer was
    // cleared).
    void owe_rest();
    // Before a request: drops what the device sends. With answers owed,
    // until the device has been quiet for the gap at the owed time or later;
    // each answer heard meanwhile pays for one owed, and an owed answer not
    // heard by then stays owed (the next answer is unsure). With only a rest
    // owed, or bytes waiting (the device spoke while nobody asked), until the
    // device has been quiet for the gap; a quiet begun at the latest at the
    // owed time or 300 ms from now.
    // False when the device was still sending at the bound (what it sends
    // stays owed).
    bool drop_earlier_output();
    QString result_text() const;
    void log(const QString &text, int level);

    quint8 m_poll_count = 0;
    quint8 m_idle_limit = 0;
    quint8 m_gap_limit = 0;
    // Answers of earlier requests that may still come: one for each
    // request left unanswered or answered unsure, less one for each answer
    // heard since (a late answer dropped, an unsure one). Only an answer
    // heard while none is owed is its request's own.
    int m_answers_owed = 0;
    // The rest of the last answer may still be on its way (owe_rest).
    bool m_rest_owed = false;
    qint64 m_owed_until = 0;  // on the port's clock
    QString m_port_name;
    qint32 m_result = 2;
    QRegularExpression m_name_pattern;
    QRegularExpression m_local_pattern;
    std::unique_ptr<SQvUartRxParam> m_rx_param;
    CQvGlobalFunction *m_global;
    std::unique_ptr<CQvSerialPortIo> m_port;
    qint32 m_data_bits;
    qint32 m_baud_rate;
    qint32 m_parity;
    qint32 m_stop_bits;
};

#endif
