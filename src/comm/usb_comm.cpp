#include "comm/usb_comm.h"

#include <QThread>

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
// Most answers a silent board is counted to owe: a wait ends at its bound
// anyway.
constexpr int k_owed_answers_limit = k_dropped_reports_limit;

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
    m_owed_answers = 0;
    m_owed_held = 0;
    m_owed_meter = nullptr;
    m_silent = false;
    m_given_up = 0;
}

void CQvUsbComm::reset()
{
    close_device();
    m_result = LOST;
    m_rx_param = SQvUsbHidRxParam();
    m_timeout = 0;
    m_deadline = QDeadlineTimer();
    m_owed_deadline = QDeadlineTimer();
    m_owed_timeout = 0;
    m_reply_meter = nullptr;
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

void CQvUsbComm::detect_plug(bool plugged, bool mode_change)
{
    if (!plugged) {
        if (m_handle == nullptr || device_answers())
            return;
        if (m_global != nullptr)
            m_global->print_log(QStringLiteral("Lost usb device."), EQvLogType::Info, false);
        close_device();
        m_rx_param.kind = k_no_board;
        m_result = LOST;
        report(false, true);
        return;
    }
    if (m_handle != nullptr) {
        if (!mode_change)
            return;
        if (device_answers()) {
            report_found();
            return;
        }
        close_device();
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
    m_silent = false;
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
        m_silent = false;
    }
}

void CQvUsbComm::drop_answer_rest()
{
    // The further reports of an answer follow its first one as closely as
    // those of an answer being read.
    quint8 scratch[QV_USB_REPORT_BYTES];
    for (int r = 1; r < k_answer_reports; ++r) {
        if (m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, m_next_timeout) <= 0)
            return;
    }
}

void CQvUsbComm::owe_answer(bool rest_of_answer)
{
    m_owed_answers = 1;
    m_owed_timeout = m_timeout;
    m_owed_deadline = m_deadline;
    m_owed_meter = m_reply_meter;
    // The reports of the answer that came are its start: only its rest is
    // owed.
    m_owed_held = rest_of_answer ? qMin<int>(m_rx_param.length, QV_USB_FRAME_BYTES) : 0;
    std::memcpy(m_owed_frame, m_rx_param.data, static_cast<size_t>(m_owed_held));
}

void CQvUsbComm::refuse_first_answer()
{
    // What came starts the oldest of the answers given up; the others
    // follow it, then this exchange's own.
    const int held = qMin<int>(m_rx_param.length, QV_USB_FRAME_BYTES);
    const bool whole = !m_reply_meter || m_reply_meter(m_rx_param.data, held) != EQvReplyShape::Incomplete;
    owe_answer(!whole);
    m_owed_answers = qMin(m_given_up - (whole ? 1 : 0), k_owed_answers_limit) + 1;
    m_given_up = 0;
    m_rx_param.length = 0;
    m_result = RECEIVING_TIMEOUT;
}

void CQvUsbComm::drain_owed_answer(int bound_ms)
{
    if ((m_owed_answers == 0 && m_given_up == 0) || m_handle == nullptr || m_devices == nullptr)
        return;
    // Owed or not, they are waited for once: an answer that does not come
    // in this time is taken as dropped by the board.
    int owed = m_owed_answers;
    m_owed_answers = 0;
    const QvReplyMeter meter = std::move(m_owed_meter);
    m_owed_meter = nullptr;
    // The first owed frame as far as it came, one report after the other.
    quint8 frame[QV_USB_FRAME_BYTES];
    int held = m_owed_held;
    std::memcpy(frame, m_owed_frame, static_cast<size_t>(held));
    m_owed_held = 0;
    quint8 scratch[QV_USB_REPORT_BYTES] = {};
    int count = 0;
    if (m_silent) {
        // A silent board, not a slow one: what it owes is not waited for
        // while it stays silent...
        count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, 0);
        if (count <= 0) {
            m_given_up = qMin(m_given_up + owed, k_owed_answers_limit);
            return;
        }
        m_silent = false;
    }
    // Once it sends again, any of what it was not waited for may come.
    owed = qMin(owed + m_given_up, k_owed_answers_limit);
    m_given_up = 0;
    // Counted from the end of the owed exchange's time-out at the earliest:
    // an exchange that gave up on what it heard ended before it.
    const QDeadlineTimer bound(qMax(0, bound_ms) + remaining_ms(m_owed_deadline), Qt::PreciseTimer);
    bool heard = count > 0;
    // Bounded in reports too: a board that never stops sending.
    for (int r = 0; r < k_dropped_reports_limit; ++r) {
        if (r > 0 || count <= 0) {
            std::memset(scratch, 0, sizeof(scratch));
            count = m_devices->read_timeout(m_handle, scratch, QV_USB_REPORT_BYTES, remaining_ms(bound));
        }
        if (count <= 0) {
            // Nothing at all in the whole wait: the board is silent.
            if (!heard && count == 0)
                m_silent = true;
            return;
        }
        heard = true;
        if (!meter) {
            drop_answer_rest();
            if (--owed == 0)
                return;
            continue;
        }
        if (held + QV_USB_REPORT_DATA_BYTES > QV_USB_FRAME_BYTES)
            held = 0;
        std::memcpy(frame + held, scratch, QV_USB_REPORT_DATA_BYTES);
        held += QV_USB_REPORT_DATA_BYTES;
        switch (meter(frame, held)) {
        case EQvReplyShape::Complete:
            if (--owed == 0)
                return;
            held = 0;
            break;
        // No start of the owed answer (the rest of an earlier one, filler):
        // dropped, and the wait goes on.
        case EQvReplyShape::NoFrame: held = 0; break;
        case EQvReplyShape::Incomplete:
            // A frame that fills the answer is as long as one can be.
            if (held >= QV_USB_FRAME_BYTES) {
                if (--owed == 0)
                    return;
                held = 0;
            }
            break;
        }
    }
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
    drain_owed_answer(k_owed_wait_factor * qMax<int>(m_owed_timeout, m_timeout));
    // Answers of a silent board were not waited for: the first it sends
    // may be one of those.
    const bool wary = m_given_up > 0;
    drop_waiting_reports();
    const bool written = write_frame(p_tx_param);
    delete p_tx_param;
    if (!written)
        return false;
    m_deadline.setRemainingTime(m_timeout, Qt::PreciseTimer);
    if (!receive(m_timeout)) {
        // Nothing came in time: the answer may still be on its way.
        if (m_result != LOST)
            owe_answer(false);
    } else if (wary) {
        refuse_first_answer();
    }
    return true;
}
