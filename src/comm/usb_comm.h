#ifndef QV_COMM_USB_COMM_H
#define QV_COMM_USB_COMM_H

#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "comm/comm_types.h"
#include "comm/hid_device_interface.h"
#include "core/global_function.h"

// One recognised bridge board. Kinds: 0 the bridge runs its application,
// 1 the bridge runs its boot loader, 2 another bridge.
struct SQvUsbBridgeEntry
{
    qint32 kind = 3;
    quint16 vendor_id = 0;
    quint16 product_id = 0;
    quint16 release = 0;  // release number (bcdDevice)
};

// The recognised boards in search order. Boards with release 0x2001 speak
// the frame library's format.
inline const QList<SQvUsbBridgeEntry> usb_bridge_table = {
    {0, 0x0483, 0x5750, 0x1000}, {0, 0x5D17, 0x1001, 0x1000}, {0, 0x5D17, 0x1001, 0x2001}, {0, 0x5D17, 0x1002, 0x2001},
    {1, 0x0483, 0x5750, 0x0100}, {1, 0x5D17, 0x1000, 0x0100}, {2, 0x0451, 0x0310, 0x0100},
};

// Release number of the boards that speak the frame library's format.
constexpr quint16 QV_USB_LIBRARY_RELEASE = 0x2001;

// Result code of the USB bridge link -> message. 2 and 7 are never set.
inline const QMap<int, QString> usb_result_map = {
    {0, QStringLiteral("Usb device found")}, {1, QStringLiteral("Usb device lost")},
    {2, QStringLiteral("Usb send OK")},      {3, QStringLiteral("Usb sending timeout")},
    {4, QStringLiteral("Usb received OK")},  {5, QStringLiteral("Usb receiving timeout")},
    {6, QStringLiteral("Usb invalid args")}, {7, QStringLiteral("Usb communicating...")},
};

// The link to the USB HID bridge board that carries I2C and SPI traffic to
// the chip. It finds the board among the HID devices by usb_bridge_table,
// sends frames as 65-byte output reports (report ID 0, 64 data bytes; the
// bytes after the end of a frame are zero), reads the answer as up to four
// 64-byte input reports with a time-out, and reports plug and loss of the
// board. It reaches the devices through the process-wide
// CQvHidDeviceInterface. One answer record, valid until the next
// operation; plug and loss answers, and the answers of send_data, are also
// emitted. A child of the communication adapter, in the adapter's thread.
class CQvUsbComm : public QObject
{
    Q_OBJECT

public:
    // max_payload: the largest answer expected (up to 64 one report is
    // read, above 64 up to four); next_timeout: milliseconds of each
    // further report's read. The launchers pass 64 and 1.
    CQvUsbComm(QObject *parent, CQvGlobalFunction *global, quint16 max_payload, quint16 next_timeout);
    ~CQvUsbComm() override;

    // Writes the frame and reads the answer; deletes the record. Returns the
    // answer without emitting it. A record with a frame above 256 bytes is
    // refused with "Usb invalid args". When an earlier exchange ended
    // without its answer, the board still owes it: before the frame goes
    // out the link waits for that answer and drops it, up to twice the
    // longer of the two exchanges' time-outs, long enough for a board that
    // is slow rather than gone. An answer that does not come in that time
    // is taken as lost, and only this exchange waits for it. With a reply
    // meter the owed answer is dropped whole (the reports of it that came
    // before it was given up count: its rest completes it), and reports
    // that start no frame are dropped while the wait goes on; without one,
    // its further reports are dropped as they follow its first. A wait
    // that hears nothing at all finds the board silent rather than slow:
    // until the board sends again, what it owes is not waited for, and
    // each exchange costs only its own time-out. The first answer a board
    // sends after answers of it were not waited for may be one of those:
    // it is not taken (code 5), and the next exchange waits for them and
    // for this one's own, as for any answer owed. Input reports already
    // waiting (the rest of an answer that came too late, or of one longer
    // than was read) are dropped as well: they are no part of this
    // exchange's answer.
    SQvUsbHidRxParam *send_and_receive(SQvUsbHidTxParam *p_tx_param);
    // Drops the answer held and reads the next one, for what is left of the
    // last exchange's time-out (counted from the end of its frame): after a
    // reply that was not the request's own. False (code 5) when none comes
    // in that time, no board is open or the board is lost; the exchange's
    // own answer is then owed.
    bool receive_next();
    // Reads one more report of the answer of the last exchange, after the
    // reports it holds, for what is left of that exchange's time-out (at
    // least the further reports' time-out): for a reply frame longer than
    // was read. False (the answer as it was) when the answer is full, no
    // board is open or no report comes in time; in that last case the rest
    // is owed, after the reports held.
    bool receive_more();
    // The frame format of the answers of the exchanges that follow (an
    // empty meter: none known). The meter of an exchange whose answer
    // becomes owed is kept to judge that answer when it comes; it must
    // stay callable until then.
    void set_reply_meter(QvReplyMeter meter) { m_reply_meter = std::move(meter); }

    // "max_payload" (a number text) replaces the largest answer expected.
    // False for a null map.
    bool set_comm_param(QMap<QString, QString> *p_param);
    void set_timeout(quint16 timeout);
    // Closes an open board; every member as after construction.
    void reset();

    bool is_device_open() const { return m_handle != nullptr; }
    // The last exchange ended without an answer, which may still come.
    bool answer_owed() const { return m_owed_answers > 0; }
    int result() const { return m_result; }
    quint16 max_payload() const { return m_max_payload; }
    quint16 timeout() const { return m_timeout; }
    SQvUsbHidRxParam *rx_param() { return &m_rx_param; }

public slots:
    // send_and_receive reporting by sig_comm_changed (word-mode byte kept).
    void send_data(SQvUsbHidTxParam *p_tx_param);
    // Waits 50 ms, then detect_plug(true, mode_change).
    bool log_in(bool mode_change = false);
    // detect_plug(false, false).
    bool log_out();
    // Plugged: searches a board when none is open; with one open and the
    // mode-change flag, answers again when it still answers (else closes it
    // and searches). Not plugged: reports the loss of an open board that no
    // longer answers.
    void detect_plug(bool plugged, bool mode_change = false);

signals:
    void sig_comm_changed(SQvUsbHidRxParam *p_rx_param);

private:
    // Lists the devices and opens the first recognised one; the entry of
    // the opened board, or kind 3.
    SQvUsbBridgeEntry find_device();
    // Writes the frame in reports; false when a write fails.
    bool write_frame(const SQvUsbHidTxParam *p_tx_param);
    // Reads the answer's reports, the first within first_timeout_ms; sets
    // m_result (4, 5) unless the board is lost.
    bool receive(int first_timeout_ms);
    // Writes the frame and reads its answer (steps shared by
    // send_and_receive and send_data); false when the write failed.
    bool exchange_frame(SQvUsbHidTxParam *p_tx_param);
    // Waits up to bound_ms for an answer the board still owes and drops it.
    void drain_owed_answer(int bound_ms);
    // Drops the reports that follow a dropped answer's first one.
    void drop_answer_rest();
    // The last exchange's answer may still come; with rest_of_answer only
    // the rest of the answer held.
    void owe_answer(bool rest_of_answer);
    // The answer read is the first a silent board sent after answers of it
    // were given up: not this exchange's; owed with them (code 5).
    void refuse_first_answer();
    // Reads one report into the answer's next 64 bytes; false when none came.
    bool read_report(int timeout_ms);
    // Reads and drops the input reports waiting now, without waiting.
    void drop_waiting_reports();
    // The open board answers its manufacturer string.
    bool device_answers();
    void close_device();
    void report(bool ok, bool plug);
    void report_found();
    // A refused record: code 6, failed answer (not emitted).
    void refuse_record(SQvUsbHidTxParam *p_tx_param);
    QString result_text() const { return usb_result_map.value(m_result); }

    SQvHidHandle *m_handle = nullptr;
    CQvHidDeviceInterface *m_devices = nullptr;  // the interface m_handle came from
    CQvGlobalFunction *m_global;
    qint32 m_result = 1;
    SQvUsbHidRxParam m_rx_param;
    quint16 m_timeout = 0;
    // The end of the last exchange's time-out, from the end of its frame.
    QDeadlineTimer m_deadline;
    // Answers the board may still send, oldest first: the next exchange
    // waits for them (0: none).
    int m_owed_answers = 0;
    // What came of the first owed answer: its first m_owed_held bytes
    // (whole reports).
    quint8 m_owed_frame[QV_USB_FRAME_BYTES] = {};
    int m_owed_held = 0;
    // A wait for owed answers heard nothing at all, and the board has sent
    // nothing since: it is silent, not slow.
    bool m_silent = false;
    // Answers owed while it was silent, not waited for.
    int m_given_up = 0;
    // That exchange's time-out and its end, and the meter of its frame
    // format.
    quint16 m_owed_timeout = 0;
    QDeadlineTimer m_owed_deadline;
    QvReplyMeter m_owed_meter;
    QvReplyMeter m_reply_meter;
    quint16 m_max_payload;
    quint16 m_next_timeout;
    quint8 m_report[QV_USB_REPORT_BYTES] = {};
    const quint16 m_initial_max_payload;
    const quint16 m_initial_next_timeout;
};

#endif
