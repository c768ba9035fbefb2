#include "comm/uart_comm.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cstring>

#include "core/global_function.h"

namespace {

// One poll waits this long for bytes.
constexpr int k_poll_ms = 10;
// Quiet polls after which a started answer is complete.
constexpr quint8 k_gap_polls = 5;
// The longest answer kept: the answer's length has 8 bits.
constexpr int k_max_answer_bytes = 255;
// How long after a request's time-out its answer may still begin, and the
// longest wait for the rest of an answer that was cut: as long as the
// longest request waits (255 ms and the gap).
constexpr qint64 k_late_answer_ms = 300;
// The longest a request waits before it goes out, for an owed answer or a
// device that falls quiet: as long as the answer of a line after a lost one
// may be owed, the idle time between lines aside (the lost line's longest
// wait with its gap and 300 ms, the next line's wait with its gap, and 300
// ms more).
constexpr qint64 k_longest_hold_ms = 4 * k_late_answer_ms;
// How far apart two answers equally late may be measured: the line and its
// answer are each noted at the end of a poll.
constexpr qint64 k_lateness_error_ms = 2 * k_poll_ms;
const QString k_dropped_late_text =
    QStringLiteral("The answer of an earlier request came after its time; it was dropped.");
// Bound of the wait for a written request to leave for the device.
constexpr int k_write_wait_ms = 3000;

enum EUartResult : qint32 {
    k_opened = 0,
    k_closed = 1,
    k_lost = 2,
    k_invalid_port = 3,
    k_write_failed = 4,
    k_invalid_input = 5,
    k_comm_ok = 6,
    k_receive_timeout = 7
};

void debug_failed(const char *operation)
{
    qDebug().noquote() << QStringLiteral("CQvUartComm::%1 failed").arg(QLatin1String(operation));
}

}  // namespace

const QMap<qint32, QString> CQvUartComm::uart_result_map = {
    {k_opened, QStringLiteral("Communication port opened")},
    {k_closed, QStringLiteral("Communication port closed")},
    {k_lost, QStringLiteral("Communication port lost")},
    {k_invalid_port, QStringLiteral("Invalid communication port")},
    {k_write_failed, QStringLiteral("Failed to write data")},
    {k_invalid_input, QStringLiteral("Invalid input parameters")},
    {k_comm_ok, QStringLiteral("Uart Communication OK")},
    {k_receive_timeout, QStringLiteral("Communication receive timeout")},
};

const QString CQvUartComm::still_sending_text =
    QStringLiteral("The device did not fall quiet before the request; the request was not sent");
const QString CQvUartComm::owed_text =
    QStringLiteral("An earlier request's answer may still come; the request was not sent, so that its answer is not "
                   "taken for that one");
const QString CQvUartComm::unsure_text =
    QStringLiteral("An earlier request's answer, or the rest of one, may be part of this answer; the link cannot "
                   "tell them apart");

CQvUartComm::CQvUartComm(QObject *parent, CQvGlobalFunction *global, qint32 baud_rate, qint32 data_bits, qint32 parity,
                         qint32 stop_bits)
    : QObject(parent),
      m_name_pattern(QStringLiteral("^(COM)(\\d+)$")),
      m_local_pattern(QStringLiteral("^tty(USB|ACM|S)(\\d+)$"), QRegularExpression::CaseInsensitiveOption),
      m_rx_param(std::make_unique<SQvUartRxParam>()),
      m_global(global),
      m_data_bits(data_bits),
      m_baud_rate(baud_rate),
      m_parity(parity),
      m_stop_bits(stop_bits)
{
}

CQvUartComm::~CQvUartComm()
{
    if (m_port && m_port->is_open())
        m_port->close();
}

void CQvUartComm::set_result(qint32 code)
{
    m_result = code;
}

QString CQvUartComm::result_text() const
{
    return uart_result_map.value(m_result);
}

void CQvUartComm::log(const QString &text, int level)
{
    if (m_global != nullptr)
        m_global->print_log(text, static_cast<EQvLogType>(level), true);
}

void CQvUartComm::set_serial_port(const QString &name)
{
    if (name.isEmpty()) {
        debug_failed("set_serial_port");
        return;
    }
    const QString upper = name.toUpper();
    if (m_name_pattern.match(upper).hasMatch()) {
        m_port_name = upper;
    } else if (const QRegularExpressionMatch local = m_local_pattern.match(name); local.hasMatch()) {
        // This platform's names in their usual spelling: ttyUSB0, ttyACM0, ttyS0.
        m_port_name = QStringLiteral("tty") + local.captured(1).toUpper() + local.captured(2);
    } else if (name.startsWith(QLatin1Char('/')) && QDir::isAbsolutePath(name)) {
        m_port_name = name;
    } else {
        debug_failed("set_serial_port");
        return;
    }
    set_result(k_closed);
}

QStringList CQvUartComm::available_ports() const
{
    QStringList names;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports)
        names << port.portName();
    return names;
}

bool CQvUartComm::is_open() const
{
    return m_port && m_port->is_open();
}

bool CQvUartComm::open_comm()
{
    // The device at the other end knows nothing of a port opened again:
    // an answer it owes, or the rest of one, may still come, as late as
    // before. The next request waits for the device to fall quiet on the
    // new port, and for an owed answer until its bound. The old port, still
    // read until now, tells whether the device spoke meanwhile; a port
    // closed tells nothing of the time since, nor one lost (since a time
    // not known: on a pseudo-terminal the loss shows only once the port is
    // read). An answer owed beyond that time may have come unseen. So may
    // the rest of the last bytes heard, if it could still follow when the
    // old port was closed (now, for one read until now), each piece
    // followed by the next.
    bool read_until_now = false;
    if (m_port && m_port->is_open() && !m_port->resource_lost()) {
        if (stop_reading())
            m_rest_owed = true;
        read_until_now = !m_port->resource_lost();
        if (read_until_now)
            m_closed_at = m_port->clock_ms();
        m_port->clear_all();
        m_port->close();
    }
    const bool since_unknown = m_closed_at < 0;
    if (!read_until_now && m_owed && (since_unknown || m_owed_until > m_closed_at))
        m_next_unsure = true;
    if (m_rest_until > 0 && (since_unknown || m_rest_until > m_closed_at))
        m_rest_owed = true;
    m_closed_at = -1;
    m_unseen = m_owed || m_rest_owed;
    m_port = CQvSerialPortIo::create();
    if (m_port_name.isEmpty() || m_global == nullptr) {
        debug_failed("open_comm");
        return false;
    }

    QString location;
    if (m_port_name.startsWith(QLatin1Char('/'))) {
        if (QFileInfo::exists(m_port_name))
            location = m_port_name;
    } else {
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &port : ports) {
            if (port.portName().compare(m_port_name, Qt::CaseInsensitive) == 0) {
                location = port.portName();
                break;
            }
        }
    }
    if (location.isEmpty())
        return false;

    if (!m_port->open(location)) {
        if (m_port->resource_lost()) {
            set_result(k_lost);
            log(result_text(), 2);
            return false;
        }
        set_result(k_invalid_port);
        log(QStringLiteral("port %1 open failed").arg(m_port_name), 0);
        return false;
    }
    if (!m_port->apply_settings(m_baud_rate, m_data_bits, m_parity, m_stop_bits))
        qDebug().noquote() << QStringLiteral("CQvUartComm::open_comm: port %1 refused a setting").arg(m_port_name);
    // What the device sent while the port was not read may have gone on
    // until now, each piece followed by the next after a pause: the next
    // request waits for a quiet as long as an answer's pause from here.
    if (m_unseen)
        rest_from(m_port->clock_ms());
    set_result(k_opened);
    log(QStringLiteral("port %1 is opened").arg(m_port_name), 0);
    return true;
}

bool CQvUartComm::close_comm()
{
    if (!m_port || m_global == nullptr) {
        debug_failed("close_comm");
        return false;
    }
    if (m_port->is_open() && !m_port->resource_lost()) {
        if (stop_reading())
            m_rest_owed = true;
        // A port found lost as it is read was lost since a time not known.
        if (!m_port->resource_lost())
            m_closed_at = m_port->clock_ms();
    }
    if (m_port->is_open())
        m_port->close();
    set_result(k_closed);
    log(QStringLiteral("port %1 is closed").arg(m_port_name), 0);
    return true;
}

SQvUartRxParam *CQvUartComm::send_data_with_return(const SQvUartTxParam *request)
{
    SQvUartRxParam *answer = m_rx_param.get();
    answer->unsure = false;
    if (!m_port || m_global == nullptr || request == nullptr) {
        debug_failed("send_data_with_return");
        // An earlier answer's flag must not pass for this request's.
        answer->ok = false;
        return answer;
    }
    if (!m_port->is_open()) {
        set_result(k_closed);
        log(result_text(), 2);
        answer->ok = false;
        answer->message = result_text();
        return answer;
    }
    if (request->len > QV_UART_TX_BYTES) {
        set_result(k_invalid_input);
        log(result_text(), 2);
        answer->ok = false;
        answer->message = result_text();
        return answer;
    }

    // The data go out as a zero-terminated text: a zero byte ends what is
    // sent, the line end included.
    QByteArray bytes(reinterpret_cast<const char *>(request->data), request->len);
    bytes.append("\r\n", 2);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);

    // What came before this request is not its answer. It is dropped before
    // the request goes out: a device may answer before the write returns,
    // and dropping afterwards would lose that answer. A device that does
    // not fall quiet within the bound would have its stream taken for the
    // answer: the request is not sent, and the answer stays owed.
    // So does an answer owed for longer than the request may wait: the
    // request is not sent, and the answer is waited for again before the
    // next one.
    const EDropOutcome dropped = drop_earlier_output();
    if (dropped != EDropOutcome::clear) {
        const QString &why = dropped == EDropOutcome::still_sending ? still_sending_text : owed_text;
        set_result(k_write_failed);
        log(why, 2);
        answer->ok = false;
        answer->message = why;
        return answer;
    }
    m_port->clear_input();
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size() || !m_port->wait_for_bytes_written(k_write_wait_ms)) {
        // Some of the line may have reached the device, which may answer
        // it: that answer is waited for before the next request.
        if (written > 0)
            owe_answer(m_port->clock_ms());
        set_result(k_write_failed);
        log(result_text(), 2);
        answer->ok = false;
        answer->message = result_text();
        return answer;
    }

    m_poll_count = 0;
    m_gap_limit = k_gap_polls;
    m_idle_limit = static_cast<quint8>((request->timeout % 256) / k_poll_ms);
    answer->ok = recieve_data();
    answer->message = answer->unsure ? unsure_text : result_text();
    return answer;
}

void CQvUartComm::owe_answer(qint64 sent_at)
{
    // Nothing heard of it: the device may send it at any time, and the next
    // answer heard may hold it, or an earlier one still owed when this
    // line went out, which would then be later. Not so one that was owed
    // for a line that timed out as well and came in its time: whatever else
    // the bytes were, that answer would then come later than the link
    // waits for any answer, as after a line whose answer came.
    m_owed_timed_out = (!m_next_unsure && !m_owed) || m_came_in_time;
    if (m_owed_timed_out)
        m_owed_since = sent_at;
    m_came_in_time = false;
    m_owed = true;
    // Its answer may still come, and so may those of the lines owed before
    // it (a line not seen to leave may reach the device after it).
    ++m_owed_lines;
    // Reckoned from its own line: as late as the device has shown it may
    // answer, and 300 ms more (otherwise the earlier line's time stands).
    const qint64 lateness = m_owed_timed_out ? qMax(m_lateness, m_longest_lateness) : 0;
    m_owed_until = qMax(m_owed_until, qMax(m_port->clock_ms(), sent_at + lateness) + k_late_answer_ms);
    m_next_unsure = true;
}

bool CQvUartComm::stop_reading()
{
    if (!m_port->input_waiting())
        return false;
    heard_unasked(waiting_heard_at(m_port->clock_ms()), m_owed && m_port->arrival_of_waiting() >= 0);
    // Bytes heard while an answer is owed: as in drop_earlier_output.
    if (m_owed) {
        log(k_dropped_late_text, 1);
        // When they came, if the port noted it, counts as for bytes heard
        // before the next request (drop_earlier_output); if not, whether
        // they came within the answer's time is not known.
        const qint64 noted = m_port->arrival_of_waiting();
        const bool unsure_line_owed = !m_owed_timed_out && !m_next_unsure;
        if (noted < 0 || !unsure_line_owed)
            m_next_unsure = true;
        if (noted >= 0 && (m_owed_timed_out || unsure_line_owed)) {
            m_held_heard_at = m_held_heard_at >= 0 ? qMin(m_held_heard_at, noted) : noted;
            m_held_last_at = qMax(m_held_last_at, noted);
        } else {
            m_owed_timed_out = false;
        }
        return false;
    }
    // They came when the port noted them, or at the latest now; more may
    // follow them.
    rest_from(waiting_heard_at(m_port->clock_ms()));
    return true;
}

qint64 CQvUartComm::waiting_heard_at(qint64 now) const
{
    const qint64 noted = m_port->arrival_of_waiting();
    return noted >= 0 ? qMin(noted, now) : now;
}

void CQvUartComm::note_lateness(qint64 lateness)
{
    if (lateness <= k_longest_hold_ms)
        m_longest_lateness = qMax(m_longest_lateness, lateness);
}

qint64 CQvUartComm::rest_window() const
{
    return qBound(k_late_answer_ms, m_pause + k_gap_polls * k_poll_ms, k_longest_hold_ms);
}

void CQvUartComm::rest_from(qint64 heard_at)
{
    m_rest_until = qMax(m_rest_until, heard_at + rest_window());
}

void CQvUartComm::heard_unasked(qint64 heard_at, bool a_pause)
{
    // Bytes heard while an answer is owed, after the last answer was taken
    // as whole (or after what was dropped since): they may be that answer,
    // or more of the last one, sent after a pause that long. The device has
    // shown it may pause so within an answer (within the longest hold):
    // what comes after a pause as long is waited for, and an answer that
    // begins no later is unsure. Bytes heard with nothing owed lengthen it
    // not: a device that says a status line now and then would otherwise
    // never be quiet long enough.
    const qint64 pause = heard_at - m_answer_last_at;
    if (a_pause && m_answer_last_at >= 0 && pause <= k_longest_hold_ms)
        m_pause = qMax(m_pause, pause);
    m_answer_last_at = qMax(m_answer_last_at, heard_at);
}

void CQvUartComm::owe_rest()
{
    m_rest_owed = true;
    m_owed_until = qMax(m_owed_until, m_port->clock_ms() + k_late_answer_ms);
}

CQvUartComm::EDropOutcome CQvUartComm::drop_earlier_output()
{
    // Bytes waiting now were sent while nobody asked (a chatty device, or
    // the rest of an answer that was cut): the port's buffer is bounded, so
    // more of them may still wait in the system's and the device's buffers,
    // beyond what clearing the port reaches.
    const bool stray = m_port->input_waiting();
    const qint64 start = m_port->clock_ms();
    // When they came, as the port noted them (it takes input in between
    // requests too); if it did not, now at the latest. More of them may
    // follow (with an answer owed, they leave the next answer unsure, and
    // its rest would be taken for none).
    const bool stray_noted = stray && m_port->arrival_of_waiting() >= 0;
    const qint64 stray_at = stray ? waiting_heard_at(start) : start;
    if (stray)
        heard_unasked(stray_at, m_owed && stray_noted);
    if (stray && !m_owed)
        rest_from(stray_at);
    // With the port opened again since, whether the device fell quiet
    // cannot be told from the buffer: it is waited for as for bytes waiting;
    // so is the rest of the last answer, which may still follow it.
    const bool resting = start < m_rest_until;
    const bool unquiet = stray || m_unseen || resting;
    if (!m_owed && !m_rest_owed && !unquiet)
        return EDropOutcome::clear;
    const qint64 settled_at = unquiet ? qMax(m_owed_until, start + k_late_answer_ms) : m_owed_until;
    // The request waits no longer than k_longest_hold_ms: an answer owed
    // for longer is dropped until then, and stays owed.
    const qint64 hold_until = start + k_longest_hold_ms;
    const qint64 until = qMin(settled_at, hold_until);
    const bool owed_beyond = m_owed && m_owed_until > until;
    // An owed answer may begin until the bound: what comes before it is
    // dropped, in any number of pieces, and the request goes out once the
    // device is quiet for the gap at the bound or later; the answer is then
    // no longer owed. A rest, or what the device sent unasked, ends at the
    // first quiet gap. Neither ends before the time that more may follow
    // the last bytes heard after a pause (m_rest_until, moved on by every
    // piece dropped): a device still due to go on at the longest hold fails
    // the request as one still sending. A quiet gap begun before the bound
    // is waited for to its end. The device is still sending at the bound
    // (at the longest hold, once it fell quiet for the gap during the wait)
    // when bytes come in a
    // poll begun once it has passed, or as it is reached right after bytes
    // of the poll before; bytes that begin as it is reached are an answer
    // that came in its time, and their gap is waited for.
    quint8 quiet = 0;
    bool sending = false;  // bytes came in the last poll
    // The device fell quiet for the gap during the wait: it sends in pieces
    // (an answer printed part by part, say), not one stream, and the pieces
    // that follow are dropped until their rest is over (m_rest_until), as
    // long as the longest hold. One that never fell quiet is still sending
    // at the bound.
    bool fell_quiet = false;
    // Bytes came while an answer was owed: they may be that answer, a piece
    // of it, or something else the device said (the answer then still to
    // come).
    bool heard = m_owed && stray;
    // Whether all bytes heard came within the owed answer's time (those
    // waiting came since the port was last read).
    bool in_time = stray_at <= m_owed_until;
    // When the first of them came, at the latest, if known: noted by the
    // port, or heard in a poll; -1 when not (or none came).
    qint64 first_heard = heard && stray_noted ? stray_at : -1;
    // When the last of them came, if every piece's time is known (-1 when
    // one's is not).
    qint64 last_heard = heard && stray_noted ? stray_at : -1;
    // Bytes an old port held count as heard, when the port noted them.
    if (m_owed && m_held_heard_at >= 0) {
        in_time = (!heard || in_time) && (m_owed_timed_out ? m_held_heard_at : m_held_last_at) <= m_owed_until;
        first_heard = m_held_heard_at;
        last_heard = heard && last_heard < 0 ? -1 : qMax(last_heard, m_held_last_at);
        heard = true;
    }
    m_held_heard_at = -1;
    m_held_last_at = -1;
    // Nothing came since the port was last read, the gap and more ago.
    bool done = !unquiet && start >= until;
    while (!done) {
        bool still_sending = false;
        if (quiet >= k_gap_polls) {
            const qint64 now = m_port->clock_ms();
            done = now >= qMax(m_owed ? until : 0, m_rest_until);
            if (done)
                break;
            still_sending = now >= hold_until;
        }
        if (!still_sending) {
            const qint64 poll_began = m_port->clock_ms();
            m_port->wait_for_ready_read(k_poll_ms);
            if (m_port->resource_lost())
                return EDropOutcome::clear;  // the request meets the loss itself
            if (m_port->bytes_available() > 0) {
                // The last piece waiting came when the port noted it (the
                // bytes found waiting before the wait among them), or now.
                const qint64 piece_at = waiting_heard_at(m_port->clock_ms());
                m_port->clear_input();
                heard_unasked(piece_at, m_owed);
                if (!m_owed)
                    rest_from(m_port->clock_ms());
                quiet = 0;
                if (m_owed && !heard)
                    first_heard = m_port->clock_ms();
                if (m_owed && (!heard || last_heard >= 0))
                    last_heard = qMax(last_heard, piece_at);
                heard = heard || m_owed;
                in_time = in_time && m_port->clock_ms() <= m_owed_until;
                const qint64 bound = fell_quiet ? hold_until : until;
                still_sending = poll_began >= bound || (sending && m_port->clock_ms() >= bound);
                sending = true;
            } else {
                sending = false;
                if (quiet < k_gap_polls)
                    ++quiet;
                fell_quiet = fell_quiet || quiet >= k_gap_polls;
            }
        }
        if (still_sending) {
            // The bound passed with the device still sending: the
            // answer owed, or the rest of what it sends, stays owed,
            // for a bound that starts again (the port is read from now
            // on: what comes waits in its buffer).
            m_unseen = false;
            if (m_owed)
                m_next_unsure = true;
            else
                m_rest_owed = true;
            m_owed_until = qMax(m_owed_until, m_port->clock_ms() + k_late_answer_ms);
            return EDropOutcome::still_sending;
        }
    }
    // The answer owed is that of a line whose answer was unsure, owed as
    // late as the device has shown it may answer, and at least the longest
    // hold. Every byte heard came in that time, at a time the port noted,
    // and at least the rest window before now (as long as the device has
    // been heard to pause within an answer, those bytes counted: the rest
    // of what they were has come, and was heard, or is not coming).
    // Whether they were that answer or something the device said unasked
    // (a status line, say), no answer is owed any more: one later than that
    // time is later than the link waits for any, as when the device was
    // quiet all that time. The next answer is the next line's own.
    // Bytes at a time not known, or later, or too near the request, leave
    // it unsure.
    const bool known_in_time = heard && !m_owed_timed_out && !m_next_unsure && in_time && last_heard >= 0;
    const bool heard_whole_in_time =
        known_in_time && last_heard + rest_window() <= m_port->clock_ms() && !owed_beyond;
    // With the request not sent, the answer still owed, they are judged so
    // before the next request, as bytes an old port held.
    const bool judged_later = known_in_time && owed_beyond;
    if (heard) {
        // Whose the bytes were cannot be told: the next answer may hold the
        // owed one yet. Heard whole, they are at most one line's answer:
        // the answers of the other lines owed may still come, and the next
        // answer may hold one of them.
        log(k_dropped_late_text, 1);
        if (heard_whole_in_time && m_owed_lines > 0)
            --m_owed_lines;
        if ((!heard_whole_in_time && !judged_later) || (heard_whole_in_time && m_owed_lines > 0))
            m_next_unsure = true;
    } else if (m_owed && !owed_beyond && !m_next_unsure && !m_owed_timed_out) {
        // Quiet all the owed time of an unsure line's answer: an answer
        // later than that is later than the link waits for any.
        m_owed_lines = 0;
    }
    if (judged_later) {
        m_held_heard_at = first_heard >= 0 ? first_heard : last_heard;
        m_held_last_at = last_heard;
    }
    // The answer owed for a line that timed out, reckoned from that line,
    // came in its time: or what came was something else, and the answer is
    // later than the link waits for any. The next answer is unsure all the
    // same, but a line after this one that times out is reckoned from
    // itself, not from a line whose answer the link has heard of.
    // So too when bytes came after that time, and when they began is known
    // (they came while the link sat idle between lines, say): as for an
    // answer heard after its time in the next line's wait, they may be the
    // owed answer, as late as that after its line, and the device is taken
    // to answer as late (m_lateness) until it is heard with an answer of its
    // own; or they were something else, and the answer is later than the
    // device has shown it may be.
    const bool late_known = heard && !in_time && first_heard >= 0;
    m_came_in_time = m_owed && m_owed_timed_out && heard && (in_time || late_known) && !owed_beyond;
    // With that lateness counted, the line about to go out is reckoned from
    // itself (from now, at the latest), whether it times out or is
    // answered: an unsure answer it gets shows the device as late as from
    // this line, the time the link sat idle before it not counted. (Bytes
    // that came in the owed answer's time show no lateness: the next line's
    // unsure answer may be the owed one, as late as from its line.)
    if (m_came_in_time && late_known) {
        m_lateness = qMax(m_lateness, first_heard - m_owed_since);
        note_lateness(m_lateness);
        m_owed_since = m_port->clock_ms();
    }
    m_rest_owed = false;
    m_unseen = false;
    if (owed_beyond)
        return EDropOutcome::answer_owed;
    m_owed = false;
    return EDropOutcome::clear;
}

bool CQvUartComm::recieve_data()
{
    if (!m_port || m_global == nullptr) {
        debug_failed("recieve_data");
        return false;
    }
    if (!m_port->is_open()) {
        debug_failed("recieve_data");
        set_result(k_closed);
        log(result_text(), 2);
        return false;
    }

    // A limit of 0 still polls once rather than waiting for the 8-bit
    // counter to wrap.
    const quint8 idle_limit = qMax<quint8>(m_idle_limit, 1);
    // The request ends by this time whatever the device does: as late as
    // an answer that begins at the end of the time-out and then falls
    // quiet would end. A device that goes on sending holds it no longer.
    const qint64 sent_at = m_port->clock_ms();
    const qint64 deadline = sent_at + qint64(idle_limit + m_gap_limit) * k_poll_ms;
    qint64 began_at = sent_at;
    qint64 last_at = sent_at;
    QByteArray collected;
    bool started = false;
    bool cut_short = false;
    bool overdue = false;
    for (;;) {
        m_port->wait_for_ready_read(k_poll_ms);
        if (m_port->resource_lost()) {
            // The line went out: the device may answer it (or the rest of
            // it) on a port opened again, and that answer is owed.
            owe_answer(sent_at);
            set_result(k_lost);
            log(result_text(), 2);
            return false;
        }
        const qint64 available = m_port->bytes_available();
        if (available > 0) {
            // Only what the answer can hold is read: once it is full, the
            // answer is complete and the rest is dropped with the buffer.
            const int room = k_max_answer_bytes - collected.size();
            const QByteArray bytes = m_port->read(qMin<qint64>(available, room));
            if (!started)
                began_at = m_port->clock_ms();
            last_at = m_port->clock_ms();
            started = started || !bytes.isEmpty();
            collected.append(bytes);
            m_poll_count = 0;
            if (collected.size() >= k_max_answer_bytes) {
                cut_short = available > room || m_port->bytes_available() > 0;
                break;
            }
            if (m_port->clock_ms() >= deadline) {
                overdue = true;
                break;
            }
            continue;
        }
        ++m_poll_count;
        if (!started) {
            if (m_poll_count >= idle_limit) {
                // The request's answer has not come: it may still come
                // late, and is waited for before the next request.
                owe_answer(sent_at);
                set_result(k_receive_timeout);
                log(result_text(), 2);
                return false;
            }
        } else if (m_poll_count >= m_gap_limit) {
            break;
        }
    }

    // Bytes dropped with the buffer came at the latest now.
    const qint64 heard_last = m_port->input_waiting() ? m_port->clock_ms() : last_at;
    // Bytes heard, with nothing owed, after an earlier line's answer may be
    // a piece of it that came after a pause: so they may, by what the device
    // has shown, when they began no longer after the last bytes before them
    // than it has paused within an answer, or later after this line than
    // it has answered a line of its own (and the earlier answer heard in the
    // longest hold before them). Whose they are cannot be told: they are
    // unsure, and the device is taken to pause and to answer as late as that
    // from now on; the next request waits for a pause as long.
    const qint64 lateness = began_at - sent_at;
    const qint64 pause = began_at - m_answer_last_at;
    const bool may_be_a_piece =
        !m_next_unsure && !m_owed && m_answer_last_at >= 0 && pause <= k_longest_hold_ms
        && (pause <= m_pause || (m_own_lateness >= 0 && lateness > m_own_lateness + k_lateness_error_ms));
    if (may_be_a_piece) {
        m_pause = qMax(m_pause, pause);
        m_own_lateness = qMax(m_own_lateness, lateness);
    }
    m_answer_last_at = qMax(m_answer_last_at, heard_last);
    // Its rest may follow after a pause longer than the gap: the next
    // request waits for it.
    rest_from(heard_last);
    SQvUartRxParam *answer = m_rx_param.get();
    answer->len = static_cast<quint8>(collected.size());
    std::memcpy(answer->data, collected.constData(), static_cast<size_t>(collected.size()));
    m_port->clear_input();
    // The rest of an answer cut short, or still being sent, may follow; so
    // may that of an answer that filled the record just as the bytes
    // waiting ran out.
    if (collected.size() >= k_max_answer_bytes || overdue)
        owe_rest();
    if (cut_short)
        log(QStringLiteral("The answer is longer than %1 bytes; only its first %1 bytes are kept.")
                .arg(k_max_answer_bytes),
            1);
    if (overdue)
        log(QStringLiteral("The answer did not end within the request's time; only what came until then is "
                           "kept."),
            1);
    set_result(k_comm_ok);
    if (may_be_a_piece || m_next_unsure || m_owed) {
        // What the device sent may be an earlier request's answer (or the
        // rest of one), sent later than the link waited for it. It would
        // then have been late by as much as from that request's line
        // (m_owed_since) to these bytes, the time the link sat idle between
        // lines included: this request's own answer may come as late, and
        // is owed until then and 300 ms more.
        // Only a later request that goes out with the device quiet all that
        // time has its own answer. If they were the earlier answer, the
        // device could start this line only once it had sent them: its
        // answer is owed as late after their end. The device may answer as
        // late again after a spell of answers of its own: each line is owed
        // at least as late as it has ever been shown to answer (within the
        // longest hold). Its work may also have grown since, beyond anything
        // it has shown: the answer stays owed for the longest hold after
        // those bytes, as long as the link waits for any answer.
        const qint64 now = m_port->clock_ms();
        m_lateness = qMax(m_lateness, began_at - m_owed_since);
        note_lateness(m_lateness);
        m_owed = true;
        // The bytes are at most one owed line's answer; this line's own is
        // owed in its place (or as well, when nothing was owed).
        m_owed_lines = qMax(m_owed_lines, 1);
        const qint64 owed_for = qMax(qMax(m_lateness, m_longest_lateness) + k_late_answer_ms, k_longest_hold_ms);
        m_owed_until = qMax(m_owed_until, qMax(now, qMax(sent_at, last_at) + owed_for));
        m_owed_since = sent_at;
        m_next_unsure = false;
        m_owed_timed_out = false;
        m_came_in_time = false;
        answer->unsure = true;
        log(unsure_text, 1);
        return false;
    }
    m_lateness = 0;
    m_came_in_time = false;
    m_owed_lines = 0;
    m_own_lateness = qMax(m_own_lateness, lateness);
    // The next answer heard may be the rest of this one.
    m_owed_since = sent_at;
    log(result_text(), 0);
    return true;
}
