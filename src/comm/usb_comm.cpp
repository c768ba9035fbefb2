#include "comm/usb_comm.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/convert.h"

namespace {

enum { FOUND = 0, LOST = 1, SENDING_TIMEOUT = 3, RECEIVED = 4, RECEIVING_TIMEOUT = 5, INVALID_ARGS = 6 };

constexpr int k_no_board = 3;
// Reports of the longest answer.
constexpr int k_answer_reports = QV_USB_FRAME_BYTES / QV_USB_REPORT_DATA_BYTES;
// A plug search: attempts and the pause after each fruitless one.
constexpr int k_search_attempts = 50;
constexpr unsigned long k_search_pause_ms = 10;
// Pause before a log-in looks for the board.
constexpr unsigned long k_log_in_pause_ms = 50;
// Characters asked of the manufacturer string.
constexpr int k_manufacturer_chars = 100;
// Most waiting input reports dropped before one exchange: far more than
// any number of answers left over, and a bound for a board that never
// stops sending.
constexpr int k_dropped_reports_limit = 64;
// The wait for an owed answer lasts this many times the longer time-out of
// the two exchanges.
constexpr int k_owed_wait_factor = 2;
// Most records of owed answers kept; the answers owed before them are
// counted still (m_owed_unrecorded).
constexpr size_t k_owed_records_limit = 256;
// Most probes asked before one exchange's frame: each after the one before
// was answered and its answer placed on an older asking.
constexpr int k_probes_per_exchange = 8;

// Milliseconds left of a deadline, 0 once it has passed.
int remaining_ms(const QDeadlineTimer &deadline)
{
    return static_cast<int>(qBound<qint64>(0, deadline.remainingTime(), std::numeric_limits<int>::max()));
}

}  // namespace

CQvUsbComm::CQvUsbComm(QObject *parent, CQvGlobalFunction *global, quint16 max_payload, quint16 next_timeout)
    : QObject(parent),
      m_global(global),
      m_max_payload(max_payload),
      m_next_timeout(next_timeout),
      m_initial_max_payload(max_payload),
      m_initial_next_timeout(next_timeout)
{
    qRegisterMetaType<SQvUsbHidTxParam *>("SQvUsbHidTxParam*");
    qRegisterMetaType<SQvUsbHidRxParam *>("SQvUsbHidRxParam*");
}

CQvUsbComm::~CQvUsbComm()
{
    close_device();
}

void CQvUsbComm::close_device()
{
    if (m_handle != nullptr && m_devices != nullptr)
        m_devices->close(m_handle);
    m_handle = nullptr;
    m_devices = nullptr;
    // Whatever the board owed goes with it; a board opened again has
    // said nothing yet.
    m_owed.clear();
    m_owed_unrecorded = 0;
    m_unrecorded_probe_like = false;
    m_unrecorded_probe_like_bound = QDeadlineTimer();
    m_unrecorded_passed = 0;
    m_late_answers = 0;
    m_late_judge = nullptr;
    m_late_question = 0;
    m_out_of_step = false;
    m_owed_held = 0;
    m_silent = false;
}

void CQvUsbComm::reset()
{
    close_device();
    m_result = LOST;
    m_rx_param = SQvUsbHidRxParam();
    m_timeout = 0;
    m_deadline = QDeadlineTimer();
    m_requests_sent = 0;
    m_heard_after = 0;
    m_exchange_request = 0;
    m_reply_meter = nullptr;
    m_reply_judge_maker = nullptr;
    m_probe_maker = nullptr;
    m_question_teller = nullptr;
    m_max_payload = m_initial_max_payload;
    m_next_timeout = m_initial_next_timeout;
    std::memset(m_report, 0, sizeof(m_report));
}

bool CQvUsbComm::set_comm_param(QMap<QString, QString> *p_param)
{
    if (p_param == nullptr)
        return false;
    const auto it = p_param->constFind(QStringLiteral("max_payload"));
    if (it != p_param->constEnd())
        m_max_payload = static_cast<quint16>(text_to_value(it.value()));
    return true;
}

void CQvUsbComm::set_timeout(quint16 timeout)
{
    m_timeout = timeout;
    m_rx_param.length = 0;
}

void CQvUsbComm::report(bool ok, bool plug)
{
    m_rx_param.plug = plug ? 1 : 0;
    m_rx_param.ok = ok ? 1 : 0;
    m_rx_param.message = result_text();
    emit sig_comm_changed(&m_rx_param);
}

void CQvUsbComm::report_found()
{
    m_result = FOUND;
    m_rx_param.length = 0;
    m_timeout = 0;
    report(true, true);
}

bool CQvUsbComm::device_answers()
{
    if (m_handle == nullptr || m_devices == nullptr)
        return false;
    QString manufacturer;
    return m_devices->manufacturer_string(m_handle, &manufacturer, k_manufacturer_chars) == 0;
}

SQvUsbBridgeEntry CQvUsbComm::find_device()
{
    SQvUsbBridgeEntry found;
    CQvHidDeviceInterface *devices = CQvHidDeviceInterface::current();
    const QList<SQvHidDeviceInfo> list = devices->enumerate(0, 0);
    for (const SQvHidDeviceInfo &device : list) {
        for (const SQvUsbBridgeEntry &entry : usb_bridge_table) {
            if (entry.vendor_id != device.vendor_id || entry.product_id != device.product_id
                || entry.release != device.release_number)
                continue;
            if (m_global != nullptr)
                m_global->print_log(QStringLiteral("Matched to usb device: vid-%0 pid-%1 version-%2.")
                                        .arg(entry.vendor_id)
                                        .arg(entry.product_id)
                                        .arg(entry.release),
                                    EQvLogType::Info, false);
            m_handle = devices->open(device.vendor_id, device.product_id, device.serial_number);
            if (m_handle != nullptr) {
                // The kind is taken only from a board that opened: a kind
                // without an open board would report a device found.
                m_devices = devices;
                found = entry;
            }
            break;
        }
        if (m_handle != nullptr)
            break;
    }
    return found;
}

void CQvUsbComm::report_lost()
{
    if (m_global != nullptr)
        m_global->print_log(QStringLiteral("Lost usb device."), EQvLogType::Info, false);
    close_device();
    m_rx_param.kind = k_no_board;
    m_result = LOST;
    report(false, true);
}

void CQvUsbComm::detect_plug(bool plugged, bool mode_change)
{
    if (!plugged) {
        if (m_handle == nullptr || device_answers())
            return;
        report_lost();
        return;
    }
    if (m_handle != nullptr) {
        if (device_answers()) {
            if (mode_change)
                report_found();
            return;
        }
        // The board held went and a board came (its removal unheard): the
        // board held is lost before the one there is opened.
        if (mode_change)
            close_device();
        else
            report_lost();
    }
    for (int attempt = 0; attempt < k_search_attempts; ++attempt) {
        const SQvUsbBridgeEntry entry = find_device();
        m_rx_param.kind = entry.kind;
        m_rx_param.vendor_id = entry.vendor_id;
        m_rx_param.product_id = entry.product_id;
        m_rx_param.release = entry.release;
        if (entry.kind != k_no_board) {
            report_found();
            return;
        }
        QThread::msleep(k_search_pause_ms);
    }
}

bool CQvUsbComm::log_in(bool mode_change)
{
    QThread::msleep(k_log_in_pause_ms);
    detect_plug(true, mode_change);
    return true;
}

bool CQvUsbComm::log_out()
{
    detect_plug(false, false);
    return true;
}

bool CQvUsbComm::write_frame(const SQvUsbHidTxParam *p_tx_param)
{
    const int n = p_tx_param->length;
    const int reports = n <= QV_USB_REPORT_DATA_BYTES ? 1 : (n - 1) / QV_USB_REPORT_DATA_BYTES + 1;
    for (int r = 0; r < reports; ++r) {
        const int offset = r * QV_USB_REPORT_DATA_BYTES;
        const int chunk = qBound(0, n - offset, QV_USB_REPORT_DATA_BYTES);
        // The buffer serves every report: what follows the frame is zero.
        std::memset(m_report, 0, sizeof(m_report));
        if (chunk > 0)
            std::memcpy(m_report + 1, p_tx_param->data + offset, static_cast<size_t>(chunk));
        if (m_devices->write(m_handle, m_report, QV_USB_REPORT_BYTES) == -1)
            return false;
    }
    return true;
}

bool CQvUsbComm::read_report(int timeout_ms)
{
    if (m_handle == nullptr || m_devices == nullptr || m_rx_param.length >= QV_USB_FRAME_BYTES)
        return false;
    // A report may come with its report ID byte: read into room for 65
    // and keep at most one slot's 64 bytes.
    quint8 scratch[QV_USB_REPORT_BYTES] = {};
    const int count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, timeout_ms);
    if (count <= 0)
        return false;
    heard_board();
    quint8 *slot = m_rx_param.data + m_rx_param.length;
    const int kept = qMin(count, QV_USB_REPORT_DATA_BYTES);
    std::memcpy(slot, scratch, static_cast<size_t>(kept));
    // A short report leaves no bytes of an earlier answer in its slot.
    std::memset(slot + kept, 0, static_cast<size_t>(QV_USB_REPORT_DATA_BYTES - kept));
    m_rx_param.length = static_cast<quint16>(m_rx_param.length + QV_USB_REPORT_DATA_BYTES);
    return true;
}

void CQvUsbComm::drop_waiting_reports()
{
    if (m_handle == nullptr || m_devices == nullptr)
        return;
    // Bounded: a board that never stops sending cannot hold the exchange.
    quint8 scratch[QV_USB_REPORT_BYTES];
    for (int r = 0; r < k_dropped_reports_limit; ++r) {
        if (m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, 0) <= 0)
            return;
        heard_board();
    }
}

void CQvUsbComm::heard_board()
{
    m_silent = false;
    m_heard_after = m_requests_sent;
}

void CQvUsbComm::drop_answer_rest()
{
    // The further reports of an answer follow its first one as closely as
    // those of an answer being read.
    quint8 scratch[QV_USB_REPORT_BYTES];
    for (int r = 1; r < k_answer_reports; ++r) {
        if (m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, m_next_timeout) <= 0)
            return;
        heard_board();
    }
}

QDeadlineTimer CQvUsbComm::wait_bound(const SOwedAnswer &owed)
{
    QDeadlineTimer bound = owed.deadline;
    bound += qint64(k_owed_wait_factor) * owed.timeout;
    return bound;
}

QDeadlineTimer CQvUsbComm::probe_like_bound() const
{
    QDeadlineTimer latest = m_unrecorded_probe_like ? m_unrecorded_probe_like_bound : QDeadlineTimer();
    for (const SOwedAnswer &owed : m_owed) {
        // A probe's answer is placed on the oldest probe owed: no later
        // one is placed past it.
        if (owed.probe_like && !owed.probe && !owed.passed && latest < wait_bound(owed))
            latest = wait_bound(owed);
    }
    return latest;
}

void CQvUsbComm::add_owed(quint64 request, quint16 timeout, const QDeadlineTimer &deadline, QvReplyJudge judge,
                          quint32 question, bool probe_like)
{
    if (m_owed.size() >= k_owed_records_limit) {
        // The oldest record goes, its answer stays counted, and whether
        // it may be taken for a probe's until the end of the wait its
        // answer would have had. One past its wait when a probe went out
        // stays so: a probe's answer may be placed past it.
        const SOwedAnswer &oldest = m_owed.front();
        if (oldest.passed) {
            ++m_unrecorded_passed;
        } else if (oldest.probe_like) {
            const QDeadlineTimer bound = wait_bound(oldest);
            if (!m_unrecorded_probe_like || m_unrecorded_probe_like_bound < bound)
                m_unrecorded_probe_like_bound = bound;
            m_unrecorded_probe_like = true;
        }
        m_owed.pop_front();
        ++m_owed_unrecorded;
    }
    SOwedAnswer owed;
    owed.request = request;
    owed.timeout = timeout;
    owed.deadline = deadline;
    // The meter of the exchange in hand: set before its frame went out.
    owed.meter = m_reply_meter;
    owed.judge = std::move(judge);
    owed.question = question;
    owed.probe_like = probe_like;
    m_owed.push_back(std::move(owed));
}

void CQvUsbComm::owe_answer(bool rest_of_answer)
{
    // The held reports start the answer only when it is the oldest owed:
    // one behind others has nothing of it here.
    const bool oldest = !answer_owed();
    QvReplyJudge judge = m_reply_judge_maker ? m_reply_judge_maker() : QvReplyJudge();
    const quint32 question = exchange_question();
    // An answer a probe's judge may take: one of the probe's question, one
    // any judge takes, or one of an exchange that has no probe (its answer
    // could be taken for the probe's).
    bool probe_like = question != 0 || !judge || !m_probe_maker;
    if (!probe_like) {
        const SQvUsbProbe probe = m_probe_maker();
        probe_like = probe.tx == nullptr;
        delete probe.tx;
    }
    add_owed(m_exchange_request, m_timeout, m_deadline, std::move(judge), question, probe_like);
    if (oldest) {
        m_owed_held = rest_of_answer ? qMin<int>(m_rx_param.length, QV_USB_FRAME_BYTES) : 0;
        std::memcpy(m_owed_frame, m_rx_param.data, static_cast<size_t>(m_owed_held));
    }
}

bool CQvUsbComm::probe_awaited() const
{
    return std::any_of(m_owed.begin(), m_owed.end(), [this](const SOwedAnswer &owed) {
        return owed.probe && (owed.request > m_heard_after || !wait_bound(owed).hasExpired());
    });
}

bool CQvUsbComm::newest_probe_in_doubt() const
{
    if (m_owed.empty() || !m_owed.back().probe || !m_owed.back().in_doubt)
        return false;
    return m_owed_unrecorded > 0
           || std::any_of(m_owed.begin(), m_owed.end() - 1, [](const SOwedAnswer &owed) { return !owed.probe; });
}

void CQvUsbComm::doubt_later_probes(size_t after, const std::function<bool(const QvReplyJudge &)> &takes)
{
    for (size_t i = after; i < m_owed.size(); ++i) {
        if (m_owed[i].probe && takes(m_owed[i].judge))
            m_owed[i].in_doubt = true;
    }
}

bool CQvUsbComm::question_owed(quint32 question) const
{
    return question != 0 && std::any_of(m_owed.begin(), m_owed.end(), [question](const SOwedAnswer &owed) {
               return owed.question == question;
           });
}

quint64 CQvUsbComm::oldest_owed_request() const
{
    return m_owed.empty() ? 0 : m_owed.front().request;
}

void CQvUsbComm::end_oldest_owed()
{
    m_owed_held = 0;
    if (m_owed_unrecorded > 0) {
        if (--m_owed_unrecorded == 0)
            m_unrecorded_probe_like = false;
        m_unrecorded_passed = qMin(m_unrecorded_passed, m_owed_unrecorded);
    } else if (!m_owed.empty())
        m_owed.pop_front();
}

bool CQvUsbComm::regain_step()
{
    if (!m_out_of_step)
        return true;
    m_owed_held = 0;
    if (m_handle == nullptr || m_devices == nullptr) {
        m_out_of_step = false;
        return true;
    }
    // Data cannot fake a quiet line: the reports of one frame follow each
    // other closely, and after a read time-out without any the next report
    // starts a frame. Bounded: a board that never stops sending stays out
    // of step.
    const int quiet_ms = qMax(qMax<int>(m_timeout, m_next_timeout), 1);
    quint8 scratch[QV_USB_REPORT_BYTES];
    for (int r = 0; r < k_dropped_reports_limit; ++r) {
        const int count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, quiet_ms);
        if (count == 0) {
            m_out_of_step = false;
            return true;
        }
        if (count < 0)
            return false;
        heard_board();
    }
    return false;
}

CQvUsbComm::EOwedPlace CQvUsbComm::take_owed_report(const quint8 *report, bool own_sent)
{
    // Out of step, a report is no start of any frame: dropped.
    if (m_out_of_step) {
        regain_step();
        return EOwedPlace::Incomplete;
    }
    if (!answer_owed())
        return EOwedPlace::Nobody;
    // The records let go when the list was full are measured as the first.
    const QvReplyMeter &meter = m_owed.front().meter;
    if (!meter) {
        // Without a meter the first report stands for the whole answer,
        // placed by what it shows; its further reports follow it closely.
        std::memcpy(m_owed_frame, report, QV_USB_REPORT_DATA_BYTES);
        m_owed_held = QV_USB_REPORT_DATA_BYTES;
        const EOwedPlace place = place_owed_answer(own_sent);
        if (place != EOwedPlace::Own) {
            drop_answer_rest();
        } else if (m_max_payload > QV_USB_REPORT_DATA_BYTES) {
            // The exchange's own answer: read on as receive() reads.
            for (int r = 1; r < k_answer_reports && read_report(m_next_timeout); ++r) { }
        }
        return place;
    }
    // A report is the start of a frame or a part of the frame held: the
    // reports after a frame's first are its rest until it is whole, whatever
    // their bytes look like (register data that look like an answer).
    if (m_owed_held + QV_USB_REPORT_DATA_BYTES > QV_USB_FRAME_BYTES)
        m_owed_held = 0;
    std::memcpy(m_owed_frame + m_owed_held, report, QV_USB_REPORT_DATA_BYTES);
    m_owed_held += QV_USB_REPORT_DATA_BYTES;
    EOwedPlace place = EOwedPlace::Incomplete;
    bool length_trusted = true;
    switch (meter(m_owed_frame, m_owed_held)) {
    case EQvReplyShape::Complete: place = place_owed_answer(own_sent); break;
    // No start of the owed answer (the rest of an earlier one, filler):
    // dropped, and the answer is still to come.
    case EQvReplyShape::NoFrame: m_owed_held = 0; return EOwedPlace::Incomplete;
    case EQvReplyShape::Incomplete:
        if (m_owed_held < QV_USB_FRAME_BYTES)
            return EOwedPlace::Incomplete;
        // A frame that fills the answer is as long as one can be; whether
        // it swallowed the start of the next is not known.
        length_trusted = false;
        place = place_owed_answer(own_sent);
        break;
    }
    // A frame nobody took, or one whose end is not known: where the next
    // frame starts is not known either.
    if (place == EOwedPlace::Nobody || !length_trusted) {
        m_out_of_step = true;
        regain_step();
    }
    return place;
}

CQvUsbComm::EOwedPlace CQvUsbComm::serve_exchange(int held)
{
    // An answer to the exchange's own question, whoever asked it: the
    // exchange's, and its own answer is owed in its place.
    m_rx_param.length = static_cast<quint16>(held);
    std::memcpy(m_rx_param.data, m_owed_frame, static_cast<size_t>(held));
    owe_answer(false);
    return EOwedPlace::Own;
}

bool CQvUsbComm::answers_exchange_question(quint32 asked, size_t after,
                                           const std::function<bool(const QvReplyJudge &)> &takes) const
{
    const quint32 question = exchange_question();
    if (question == 0 || asked != question)
        return false;
    // An owed answer after the asking that may be this one and asks
    // something else: the answer may be that one.
    for (size_t i = after; i < m_owed.size(); ++i) {
        if (m_owed[i].question != question && takes(m_owed[i].judge))
            return false;
    }
    return true;
}

CQvUsbComm::EOwedPlace CQvUsbComm::place_owed_answer(bool own_sent)
{
    const int held = m_owed_held;
    auto takes = [this, held](const QvReplyJudge &judge) { return !judge || judge(m_owed_frame, held); };
    // An answer that may be one of those still to come in front of every
    // record (a probe's answer was placed past them) is one of them: it
    // ends no record, whoever else it could be.
    if (m_late_answers > 0 && takes(m_late_judge)) {
        --m_late_answers;
        m_owed_held = 0;
        // It may have been an owed probe's own.
        doubt_later_probes(0, takes);
        if (own_sent && m_owed_unrecorded == 0 && answers_exchange_question(m_late_question, 0, takes))
            return serve_exchange(held);
        return EOwedPlace::Owed;
    }
    // The oldest owed answer comes first, unless what the answer shows says
    // it is another's (records let go when the list was full show nothing).
    // The records let go take anything but a probe's answer, when none of
    // them may be taken for one: a probe's judge places such an answer past
    // them (a board that lost more answers than the records hold is heard
    // again by its probe).
    const bool past_unrecorded = m_owed_unrecorded > 0 && !m_unrecorded_probe_like
                                 && std::any_of(m_owed.begin(), m_owed.end(), [&takes](const SOwedAnswer &owed) {
                                        return owed.probe && owed.judge && takes(owed.judge);
                                    });
    // An owed probe whose judge takes the answer: every answer before it
    // that the probe's judge could take was past its wait when the probe
    // went out (probe_board), but past its wait is not lost: the answer
    // goes to the oldest owed asking that takes it. Of several owed probes,
    // whose answers look the same, the oldest: a later one's answer may
    // then still come, and the records between them stay.
    size_t taker = m_owed.size();
    const auto probe = std::find_if(m_owed.begin(), m_owed.end(), [](const SOwedAnswer &owed) { return owed.probe; });
    const bool probe_takes = probe != m_owed.end() && probe->judge && takes(probe->judge)
                             && std::all_of(m_owed.begin(), probe, [](const SOwedAnswer &owed) {
                                    return !owed.probe_like || owed.passed;
                                });
    if (m_owed_unrecorded > 0 && !past_unrecorded) {
        // The records let go show nothing of what their answers may be: an
        // answer that neither a kept record's judge nor the exchange's takes
        // is of no kind asked, and ending a let-go record on it would leave
        // that record's answer, still to come, for a later one.
        if (std::any_of(m_owed.begin(), m_owed.end(), [&takes](const SOwedAnswer &owed) { return takes(owed.judge); })
            || (own_sent && takes(m_reply_judge_maker ? m_reply_judge_maker() : QvReplyJudge())))
            taker = 0;
    } else if (probe_takes) {
        // An owed asking before the probe that took the same question, past
        // its wait, may have had this answer: it goes to the oldest of them,
        // the records after it stay owed (their answers may still come) and
        // the probe is in doubt.
        taker = size_t(probe - m_owed.begin());
        for (size_t i = 0; i < taker; ++i) {
            if (m_owed[i].passed && takes(m_owed[i].judge)) {
                taker = i;
                break;
            }
        }
    } else if (m_owed_unrecorded == 0 && takes(m_owed.front().judge)) {
        taker = 0;
    } else {
        for (size_t i = past_unrecorded ? 0 : 1; i < m_owed.size() && taker == m_owed.size(); ++i) {
            if (takes(m_owed[i].judge))
                taker = i;
        }
    }
    if (taker < m_owed.size()) {
        const bool serves =
            own_sent && m_owed_unrecorded == 0 && answers_exchange_question(m_owed[taker].question, taker + 1, takes);
        // The board answers in order: the answers still to come in front
        // of the records have come or are lost...
        m_late_answers = 0;
        // ...unless the answer is placed past owed answers it could be,
        // past their wait (see probe_board): then it may be one of theirs,
        // and theirs or the probe's own may still come.
        if (past_unrecorded)
            m_late_answers = m_unrecorded_passed;
        for (size_t i = 0; i < taker; ++i) {
            if (m_owed[i].passed && takes(m_owed[i].judge))
                ++m_late_answers;
        }
        if (m_late_answers > 0) {
            const SOwedAnswer &asked = probe != m_owed.end() ? *probe : m_owed[taker];
            m_late_judge = asked.judge;
            m_late_question = asked.question;
        }
        // The answer of a later request means the answers before it are
        // lost.
        if (past_unrecorded) {
            m_owed_unrecorded = 0;
            m_unrecorded_probe_like = false;
            m_unrecorded_passed = 0;
        }
        // A later probe may have had it (its own is then lost, with the
        // records between).
        doubt_later_probes(taker + 1, takes);
        for (size_t lost = 0; lost <= taker; ++lost)
            end_oldest_owed();
        return serves ? serve_exchange(held) : EOwedPlace::Owed;
    }
    if (own_sent && takes(m_reply_judge_maker ? m_reply_judge_maker() : QvReplyJudge())) {
        m_late_answers = 0;
        while (answer_owed())
            end_oldest_owed();
        // The exchange's own answer, whole, as its reports would have
        // brought it.
        m_rx_param.length = static_cast<quint16>(held);
        std::memcpy(m_rx_param.data, m_owed_frame, static_cast<size_t>(held));
        return EOwedPlace::Own;
    }
    // An answer nobody asked for: every record stays.
    m_owed_held = 0;
    return EOwedPlace::Nobody;
}

void CQvUsbComm::owed_answers_not_come(int own_timeout_ms)
{
    // No wait proves an answer lost: a board that has sent anything since
    // the oldest owed request went out may have lost its answer, or be
    // slow. Its answer to the probe tells, unless an owed probe's answer
    // may still come as the one it waits for, or may have come.
    if (oldest_owed_request() <= m_heard_after && !probe_awaited())
        probe_board(own_timeout_ms);
    // Nothing since the oldest owed request went out: the board is silent,
    // not slow.
    m_silent = answer_owed() && oldest_owed_request() > m_heard_after;
}

void CQvUsbComm::probe_board(int timeout_ms)
{
    // An answer placed on an older probe may have been the newest one's:
    // then the requests between them lost theirs, and the next probe's
    // answer, placed on that newest one, ends them. A probe between two
    // with nothing else between them leaves no request in doubt.
    // Each probe whose answer comes ends a record at least; those whose
    // answers do not come take their time-outs, within the exchange's bound.
    const QDeadlineTimer bound(qint64(k_probes_per_exchange) * qMax(timeout_ms, 1), Qt::PreciseTimer);
    for (size_t asked = 1; ask_probe(timeout_ms) && newest_probe_in_doubt() && asked <= k_owed_records_limit
                           && !bound.hasExpired();
         ++asked) { }
}

bool CQvUsbComm::ask_probe(int timeout_ms)
{
    if (!m_probe_maker || m_handle == nullptr || m_devices == nullptr)
        return false;
    SQvUsbProbe probe = m_probe_maker();
    if (probe.tx == nullptr)
        return false;
    // The exchange asks the probe's question, and an earlier asking of it is
    // owed: the exchange's answer serves it as the probe's would, and ends
    // what the probe's would. Not while the newest probe is in doubt: the
    // exchange is then held back, and only a probe's answer ends the doubt.
    bool needed = !(probe.question != 0 && exchange_question() == probe.question && question_owed(probe.question)
                    && !newest_probe_in_doubt());
    // A let-go answer that could be taken for the probe's may still come:
    // it is waited for to the end of the wait it would have had (the
    // answers owed are dropped in order as they come), so that the probe's
    // answer can be told from it. A probe asked before then would have its
    // answer taken for a let-go one, and its own record would stay owed.
    // So is a recorded one: once past its wait, the probe's answer is
    // placed past it.
    const QDeadlineTimer bound = probe_like_bound();
    if (needed && !bound.hasExpired())
        needed = drop_owed_answers_until(bound) && answer_owed() && probe_like_bound().hasExpired();
    const bool written = needed && probe.tx->length <= QV_USB_FRAME_BYTES && write_frame(probe.tx);
    delete probe.tx;
    if (!written)
        return false;
    // The let-go answers that could be taken for the probe's are past the
    // wait they would have had: none of them is waited for any more, and
    // the probe's answer may be placed past them.
    if (m_unrecorded_probe_like && m_unrecorded_probe_like_bound.hasExpired()) {
        m_unrecorded_probe_like = false;
        m_unrecorded_passed = m_owed_unrecorded;
    }
    for (SOwedAnswer &owed : m_owed)
        owed.passed = owed.probe_like;
    const quint16 timeout = static_cast<quint16>(qBound(0, timeout_ms, int(std::numeric_limits<quint16>::max())));
    const QDeadlineTimer deadline(timeout, Qt::PreciseTimer);
    add_owed(++m_requests_sent, timeout, deadline, std::move(probe.judge), probe.question, true);
    m_owed.back().probe = true;
    // The answers owed come first, then the probe's, which ends every
    // record before it (the answers still owed then are lost) and its own;
    // the wait ends once an answer it may be has come.
    return drop_owed_answers_until(deadline, m_requests_sent);
}

bool CQvUsbComm::probe_answer_may_have_come(quint64 probe_request) const
{
    const auto probe = std::find_if(m_owed.begin(), m_owed.end(),
                                    [probe_request](const SOwedAnswer &owed) { return owed.request == probe_request; });
    return probe == m_owed.end() || probe->in_doubt;
}

bool CQvUsbComm::drop_owed_answers_until(const QDeadlineTimer &bound, quint64 probe_request)
{
    quint8 scratch[QV_USB_REPORT_BYTES] = {};
    int reports = 0;
    while (answer_owed() && reports < k_dropped_reports_limit) {
        std::memset(scratch, 0, sizeof(scratch));
        const int count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, remaining_ms(bound));
        if (count < 0) {
            // The board is going: nothing it owed comes on this handle.
            while (answer_owed())
                end_oldest_owed();
            return false;
        }
        if (count == 0)
            break;
        heard_board();
        reports = take_owed_report(scratch, false) == EOwedPlace::Owed ? 0 : reports + 1;
        if (probe_request != 0 && probe_answer_may_have_come(probe_request))
            break;
    }
    return true;
}

void CQvUsbComm::settle_owed_answers(int own_timeout_ms)
{
    if (!answer_owed() || m_handle == nullptr || m_devices == nullptr)
        return;
    quint8 scratch[QV_USB_REPORT_BYTES] = {};
    if (m_silent) {
        // A silent board, not a slow one: what it owes is not waited for
        // while it stays silent...
        const int count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, 0);
        if (count <= 0)
            return;
        // ...and once it sends again, its answers come in order.
        heard_board();
        take_owed_report(scratch, false);
    }
    while (answer_owed()) {
        // Each answer is waited for from the end of its own exchange's
        // time-out at the earliest.
        const SOwedAnswer &oldest = m_owed.front();
        const int wait_ms = k_owed_wait_factor * qMax<int>(oldest.timeout, own_timeout_ms);
        const QDeadlineTimer bound(qMax(0, wait_ms) + remaining_ms(oldest.deadline), Qt::PreciseTimer);
        bool whole = false;
        int count = 0;
        // Bounded in reports too: a board that never stops sending.
        for (int r = 0; r < k_dropped_reports_limit && !whole; ++r) {
            std::memset(scratch, 0, sizeof(scratch));
            count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, remaining_ms(bound));
            if (count <= 0)
                break;
            heard_board();
            whole = take_owed_report(scratch, false) == EOwedPlace::Owed;
        }
        if (whole)
            continue;
        if (count < 0) {
            // The board is going: nothing it owed comes on this handle.
            while (answer_owed())
                end_oldest_owed();
            m_silent = false;
            return;
        }
        owed_answers_not_come(own_timeout_ms);
        return;
    }
}

CQvUsbComm::EOwedPlace CQvUsbComm::drop_owed_answers_before_own()
{
    if (m_handle == nullptr || m_devices == nullptr)
        return answer_owed() ? EOwedPlace::Nobody : EOwedPlace::Owed;
    quint8 scratch[QV_USB_REPORT_BYTES] = {};
    int reports = 0;
    while (answer_owed()) {
        std::memset(scratch, 0, sizeof(scratch));
        const int count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, remaining_ms(m_deadline));
        if (count <= 0)
            return EOwedPlace::Nobody;
        heard_board();
        const EOwedPlace place = take_owed_report(scratch, true);
        if (place == EOwedPlace::Own)
            return place;
        // Bounded in reports that end no answer: a board that never stops
        // sending.
        reports = place == EOwedPlace::Owed ? 0 : reports + 1;
        if (reports >= k_dropped_reports_limit)
            return EOwedPlace::Nobody;
    }
    return EOwedPlace::Owed;
}

bool CQvUsbComm::receive_more()
{
    if (m_result == LOST || m_handle == nullptr || m_rx_param.length >= QV_USB_FRAME_BYTES)
        return false;
    // The exchange ends at its own deadline; a report that follows the one
    // before as closely as further reports do is still taken.
    if (!read_report(qMax(remaining_ms(m_deadline), int(m_next_timeout)))) {
        if (m_result != LOST)
            owe_answer(true);
        return false;
    }
    m_result = RECEIVED;
    return true;
}

void CQvUsbComm::owe_exchange_answer()
{
    if (m_handle == nullptr || m_devices == nullptr || m_result == LOST || m_exchange_request == 0)
        return;
    // A cut answer's record is already there.
    if (!m_owed.empty() && m_owed.back().request == m_exchange_request)
        return;
    owe_answer(false);
}

bool CQvUsbComm::receive_next()
{
    m_rx_param.length = 0;
    m_rx_param.ok = 0;
    if (m_handle == nullptr || m_devices == nullptr || m_result == LOST) {
        m_rx_param.plug = m_result == LOST ? 1 : 0;
        return false;
    }
    const int left = remaining_ms(m_deadline);
    const bool received = left > 0 && receive(left);
    if (!received && m_result != LOST) {
        m_result = RECEIVING_TIMEOUT;
        // The request's own answer has not come: it may still.
        owe_answer(false);
    }
    m_rx_param.ok = received ? 1 : 0;
    m_rx_param.plug = m_result == LOST ? 1 : 0;
    m_rx_param.message = result_text();
    return received;
}

bool CQvUsbComm::receive(int first_timeout_ms)
{
    if (m_handle == nullptr || m_devices == nullptr)
        return false;
    const int reads = m_max_payload <= QV_USB_REPORT_DATA_BYTES ? 1 : k_answer_reports;
    for (int r = 0; r < reads; ++r) {
        if (!read_report(r == 0 ? first_timeout_ms : m_next_timeout))
            break;
    }
    if (m_result == LOST)
        return false;
    if (m_rx_param.length > 0) {
        // The request's own answer with nothing owed, one the probe's judge
        // refuses: the board answers in order, so the late answers ahead of
        // it have come or are lost.
        if (!answer_owed() && m_late_judge && !m_late_judge(m_rx_param.data, m_rx_param.length))
            m_late_answers = 0;
        m_result = RECEIVED;
        return true;
    }
    m_result = RECEIVING_TIMEOUT;
    return false;
}

void CQvUsbComm::refuse_record(SQvUsbHidTxParam *p_tx_param)
{
    delete p_tx_param;
    m_result = INVALID_ARGS;
    m_rx_param.ok = 0;
    m_rx_param.plug = 0;
    m_rx_param.message = result_text();
}

SQvUsbHidRxParam *CQvUsbComm::send_and_receive(SQvUsbHidTxParam *p_tx_param)
{
    if (p_tx_param == nullptr || p_tx_param->length > QV_USB_FRAME_BYTES) {
        refuse_record(p_tx_param);
        return &m_rx_param;
    }
    if (m_handle == nullptr) {
        delete p_tx_param;
        m_rx_param.ok = 0;
        if (m_result == LOST) {
            m_rx_param.plug = 1;
        } else {
            m_rx_param.plug = 0;
            m_rx_param.message = result_text();
        }
        return &m_rx_param;
    }
    m_rx_param.word_mode = p_tx_param->word_mode;
    if (!exchange_frame(p_tx_param)) {
        m_rx_param.ok = 0;
        if (m_result == LOST) {
            m_rx_param.plug = 1;
        } else {
            m_result = SENDING_TIMEOUT;
            m_rx_param.plug = 0;
            m_rx_param.message = result_text();
        }
        return &m_rx_param;
    }
    m_rx_param.ok = m_rx_param.length > 0 && m_result == RECEIVED ? 1 : 0;
    m_rx_param.plug = m_result == LOST ? 1 : 0;
    m_rx_param.message = result_text();
    return &m_rx_param;
}

void CQvUsbComm::send_data(SQvUsbHidTxParam *p_tx_param)
{
    if (p_tx_param == nullptr || p_tx_param->length > QV_USB_FRAME_BYTES) {
        refuse_record(p_tx_param);
        report(false, false);
        return;
    }
    if (m_handle == nullptr) {
        delete p_tx_param;
        report(false, false);
        return;
    }
    if (!exchange_frame(p_tx_param)) {
        m_result = SENDING_TIMEOUT;
        report(false, false);
        return;
    }
    report(m_rx_param.length > 0 && m_result == RECEIVED, false);
}

bool CQvUsbComm::exchange_frame(SQvUsbHidTxParam *p_tx_param)
{
    m_rx_param.length = 0;
    m_timeout = p_tx_param->timeout;
    if (answer_owed())
        settle_owed_answers(m_timeout);
    // The board keeps sending where frames cannot be told apart, or the
    // newest probe's answer may have come with requests' answers owed
    // before it (their records stay until a later probe's answer ends
    // them): the request is not sent, and fails.
    if (!regain_step() || newest_probe_in_doubt()) {
        delete p_tx_param;
        m_result = RECEIVING_TIMEOUT;
        return true;
    }
    // With nothing owed, reports waiting now are no answer of anybody's;
    // with answers owed (a silent board's), they start those.
    if (!answer_owed())
        drop_waiting_reports();
    const bool written = write_frame(p_tx_param);
    delete p_tx_param;
    if (!written)
        return false;
    m_exchange_request = ++m_requests_sent;
    m_deadline.setRemainingTime(m_timeout, Qt::PreciseTimer);
    int first_timeout_ms = m_timeout;
    if (answer_owed()) {
        // The answers still owed come before this one's.
        switch (drop_owed_answers_before_own()) {
        case EOwedPlace::Own: m_result = RECEIVED; return true;
        case EOwedPlace::Owed: break;
        default:
            if (m_result != LOST) {
                m_result = RECEIVING_TIMEOUT;
                owe_answer(false);
            }
            return true;
        }
        first_timeout_ms = remaining_ms(m_deadline);
    }
    if (!receive(first_timeout_ms)) {
        // Nothing came in time: the answer may still be on its way.
        if (m_result != LOST)
            owe_answer(false);
    }
    return true;
}
