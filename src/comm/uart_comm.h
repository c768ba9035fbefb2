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
// between them cannot be told apart, nor an answer from a piece of one or
// from what the device says unasked, so it keeps every request's answer
// apart by time. A request that timed out (or whose write failed part-way,
// or whose port was lost while it waited) may still be answered late: its
// answer is owed, and the next request goes out only once the device has
// been quiet until 300 ms after the time-out (and for 50 ms); what comes
// meanwhile is dropped with a warning. The
// answer is then no longer owed, but whether it came cannot be told: it
// may have been lost, held back by the device (until the next line came,
// say), or late past the wait while what came was something else. So the
// next answer heard is returned unsure (ok false, unsure set, its bytes in
// the record, unsure_text as its message), never as its request's. Its
// bytes may be the earlier answer, sent as late as from that line to them
// (the time the link sat idle between lines counted): its request's own
// answer is then owed in its place, as late after its line, and 300 ms
// more, and at least 1.2 s after those bytes (the device's work may have
// grown past anything it has shown). A request that goes out with the
// device quiet all that time has its own answer again, and so does one
// after bytes heard within that time at times the port noted, the last of
// them a rest window or more before the request (a status line the device
// said unasked, or that answer, whole); other
// bytes heard while an answer is owed leave the next answer unsure as well.
// Every line whose answer may still come is counted (two lines whose
// writes were not seen to leave may both reach the device): bytes heard
// whole in the owed time end one of them, and the next answer is unsure
// while any other is owed, until the owed time of an unsure answer passes
// with the device quiet.
// A line that timed out after one whose owed answer came in its time
// (bytes heard within it, whatever they were) is reckoned from its own
// line, not from the earlier one: an answer later than that
// would be later than the link waits for any. So is one after a line whose
// owed answer may have come later, when the link knows when those bytes
// began (the port notes when bytes come, also while the link sits idle
// between lines): they may be that answer, and the device is taken to
// answer as late (and each line that times out is owed as long, and 300 ms
// more) until it is heard with an answer of its own; if they were
// something else, the answer is later than the device has shown it may be.
// Bytes whose time the port did not note came, at the latest, when they
// were found. A request waits for an owed
// answer at most 1.2 s (as long as the answer of a line after a lost one
// may be owed, the idle time between lines aside); an answer owed for
// longer fails it unsent (code 4, owed_text), so that its answer is not
// heard while the earlier one may still come. A port opened again keeps
// what is owed (the device knows nothing of it): the next request waits for
// the owed answer on it, and, as for bytes waiting, for the device to be
// quiet. Bytes the old port held count as heard; a port that was closed (or
// lost) while an answer was owed tells nothing of what came meanwhile, and
// the next answer is unsure. A request whose answer was cut (its rest may
// follow) and what the device sent while nobody asked are dropped too,
// until the device is quiet for 50 ms, a quiet that must begin within 300
// ms. An answer may also go on after a pause longer than the gap that ended
// it, in any number of pieces: a request goes out no sooner than 300 ms (or
// the longest pause the device has shown and the gap, at most 1.2 s; below)
// after the last bytes of the answer before, or of what was dropped since
// (moved on by each piece; from the opening of a port opened again when the
// old one held bytes, something was owed, or that rest could still follow
// when the old one was closed or lost), and what comes until then is
// dropped as what the device sent unasked, for as long as 1.2 s once the
// device fell quiet for 50 ms (it sends in pieces, not as one stream). A
// device still sending once a bound has passed fails the
// request unsent (code 4, with a message that says why), and the next
// request drops again.
//
// None of these times is more than a guess until the device has shown how
// it answers, so the link learns it: how late a line's own answer has begun
// after its line, the longest pause it has been taken to make within an
// answer, and the longest lateness of an unsure or late answer (within 1.2
// s). An answer heard with nothing owed may yet be the rest of the answer
// before it: so it may when it began no longer after the bytes before it
// than the longest pause, or later after its line than any answer taken as
// a line's own (two polls aside, as far apart as the link can measure two
// answers equally late), the bytes before it heard within 1.2 s. It is then
// unsure (ok false, unsure set, unsure_text), its line's own answer owed
// as for any unsure answer, and the device is taken to pause as long as
// from those bytes to it and to answer as late: the next request waits for
// a quiet that long and the gap, and a device that goes on answering as
// late has its lines again. So is it taken to pause as long as from the
// last bytes heard to bytes heard while an answer is owed. Bytes heard
// while the link sits idle with nothing owed, past that quiet, lengthen it
// for no line: a device that says a status line now and then would
// otherwise never be quiet long enough; if such a pause falls inside a
// line's wait, the answer's lateness tells. An answer owed after an unsure
// one is owed as late as the device has ever been shown to answer, counted
// from the end of the bytes heard in that line's wait (the device could
// begin that line only once it had sent them, if they were the earlier
// answer), and so is that of a line that times out, from its line. A piece
// that comes after a longer pause than the device has ever shown, as soon
// after the next line as the device answers its own, cannot be told from
// that line's answer: it is taken as the line's own.
//
// Port names: "COM" and a number (any case, kept upper case), this
// platform's ttyUSB<n>, ttyACM<n> and ttyS<n> (any case), each opened when
// the system lists a port of that name ignoring case, or an absolute device
// path, kept as written and opened when it exists (pseudo-terminals and
// /dev/serial/by-id links are not listed by the system).
//
// Every outcome is a result code of uart_result_map, kept in m_result; the
// answer's message is its text, but for a request not sent because the
// device kept sending (code 4, still_sending_text) or because an earlier
// answer may still come (code 4, owed_text) and for an unsure answer (code
// 6, unsure_text).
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
    // The message of a request not sent because an earlier request's answer
    // may still come for longer than the request may wait.
    static const QString owed_text;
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
    // Whether a request may go out after drop_earlier_output.
    enum class EDropOutcome { clear, still_sending, answer_owed };

    void set_result(qint32 code);
    // The request whose line went out at sent_at timed out (or its write
    // failed): its answer may still come, until 300 ms from now; the next
    // request waits for it (drop_earlier_output), and the next answer heard
    // is unsure.
    void owe_answer(qint64 sent_at);
    // The answer filled its record (cut short or not), or was still being
    // sent at the request's end: its rest, if any, follows it without a
    // pause. It ends once the device has been quiet for the gap, whether
    // more of it came or not (it may have come before the buffer was
    // cleared).
    void owe_rest();
    // The port is about to be closed: bytes it holds, heard while an answer
    // is owed, leave the next answer unsure; more may follow them
    // (rest_from). Whether it held any, with nothing owed.
    bool stop_reading();
    // When the bytes waiting came, at the latest: when the port noted them,
    // else now.
    qint64 waiting_heard_at(qint64 now) const;
    // Bytes came (or were dropped) at heard_at, the latest they may have
    // come: more may follow them after a pause, until 300 ms later
    // (m_rest_until).
    void rest_from(qint64 heard_at);
    // How long after the last bytes heard more may follow: 300 ms, or the
    // longest pause within an answer the device has shown and the gap, at
    // most the longest hold.
    qint64 rest_window() const;
    // The device has shown it may answer as late as that (m_lateness): kept
    // in m_longest_lateness when within the longest hold.
    void note_lateness(qint64 lateness);
    // Bytes came at heard_at outside a line's wait (m_answer_last_at). With
    // a_pause (an answer is owed and that time is known), the pause since
    // the last bytes before them counts as one the device may make within
    // an answer (m_pause).
    void heard_unasked(qint64 heard_at, bool a_pause);
    // Before a request: drops what the device sends. With an answer owed,
    // until the device has been quiet for the gap at the owed time or later;
    // the answer is then no longer owed, and bytes heard meanwhile leave the
    // next answer unsure. With only a rest owed, bytes waiting (the device
    // spoke while nobody asked), or the last answer's rest still able to
    // follow (m_rest_until), until the device has been quiet for the gap, and
    // not before m_rest_until (moved on by each piece dropped); a quiet begun
    // at the latest at the owed time or 300 ms from now. No bound lies further than 1.2 s from now: an
    // answer owed for longer is waited for until then, and stays owed
    // (answer_owed).
    // still_sending when bytes came in a poll begun once the bound (the
    // longest hold, for a device that fell quiet for the gap meanwhile) had
    // passed (what the device sends stays owed).
    EDropOutcome drop_earlier_output();
    QString result_text() const;
    void log(const QString &text, int level);

    quint8 m_poll_count = 0;
    quint8 m_idle_limit = 0;
    quint8 m_gap_limit = 0;
    // An earlier request's answer may still come, until m_owed_until; the
    // next request waits for it.
    bool m_owed = false;
    // How many lines' answers may still come: every line that timed out (or
    // whose write failed, or whose port was lost) since the last answer
    // taken as its line's own, less the answers heard whole in their time
    // since; none once the owed time of an unsure line's answer passed
    // quiet. One answer heard leaves the others owed: the next answer is
    // unsure while any is.
    int m_owed_lines = 0;
    // The rest of the last answer may still be on its way (owe_rest).
    bool m_rest_owed = false;
    // The port was opened again with something owed (an answer, or the rest
    // of one that could still follow when the old port was closed or lost):
    // whether the device fell quiet meanwhile went unseen, and the next
    // request waits for a quiet gap on the new port, as for bytes waiting.
    bool m_unseen = false;
    // When close_comm closed the port, on the port's clock; -1 when the
    // link did not close it (opened, or lost: since a time not known).
    qint64 m_closed_at = -1;
    qint64 m_owed_until = 0;  // on the port's clock
    // When the line went out whose answer the next answer heard may be, on
    // the port's clock: the line of the last owed answer; after requests
    // that timed out one after the other, or whose owed answer was not told
    // from other bytes, the first of them (but for the line that went out
    // after one whose owed answer came late at a known time: that line,
    // whether it timed out or was answered; after one whose owed answer came
    // in its time: that line if it timed out); after an answer taken as its
    // line's own, that line (the next bytes may be the rest of its answer).
    qint64 m_owed_since = 0;
    // The next answer heard may hold an earlier request's: it is unsure.
    bool m_next_unsure = false;
    // How late the device may answer, as its unsure answers, and bytes
    // heard at a known time after an owed answer's time, have shown since
    // it was last heard with an answer of its own.
    qint64 m_lateness = 0;
    // The longest m_lateness has been within the longest hold, kept across
    // answers of the device's own: a line whose answer is owed is owed at
    // least as late.
    qint64 m_longest_lateness = 0;
    // The answer owed is that of a line that timed out (or whose write
    // failed, or whose port was lost), reckoned from that line.
    bool m_owed_timed_out = false;
    // Bytes an old port held while that answer was owed, when the port
    // noted them (the first, at the latest), on the port's clock: heard
    // before the next request; -1 when none. So too bytes heard at noted
    // times within the owed time of an unsure line's answer before a
    // request that went unsent, the answer still owed.
    qint64 m_held_heard_at = -1;
    // The last of them, when the port noted it; -1 when none.
    qint64 m_held_last_at = -1;
    // Bytes came within that answer's time, all of them, or later at a
    // known time (m_lateness then counts it), and the request after it went
    // out: if that one times out, it is reckoned from itself (m_owed_since);
    // after late bytes, so too if it is answered.
    bool m_came_in_time = false;
    // The longest pause the device has been taken to make within an answer:
    // from the last bytes before an unsure answer (may_be_a_piece in
    // recieve_data) to it.
    qint64 m_pause = 0;
    // The longest a line's answer heard as its own began after the line;
    // -1 before the first.
    qint64 m_own_lateness = -1;
    // When the last bytes heard or dropped came, on the port's clock; -1
    // before any.
    qint64 m_answer_last_at = -1;
    // The rest of the last bytes heard or dropped (an answer, a piece of
    // one, what the device said unasked, what an old port held) may follow
    // them, after a pause, until then (on the port's clock): the next
    // request waits for it.
    qint64 m_rest_until = 0;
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
