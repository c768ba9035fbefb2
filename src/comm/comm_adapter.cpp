/*
 * Routes register, global, SoC and boot requests to one of three links (USB, adb, driver bridge)
 * chosen by the current interface number, and gathers the answers in one shared record,
 * m_rx_param. A request takes m_lock, applies staged settings, is refused if its device generation
 * has ended, then is packed, sent, unpacked and reported. m_state keeps what the unpacking needs
 * to know about the request in progress. The adapter lives in its own thread, but its methods may
 * also be called directly from others, so m_lock guards the shared records. It is locked again by
 * nested calls and must stay recursive.
 */
#include "comm/comm_adapter.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <vector>

#include "comm/adb_comm.h"
#include "comm/boot_codec.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"
#include "comm/request_fit.h"
#include "comm/usb_comm.h"
#include "comm/win_driver_comm.h"
#include "core/convert.h"
#include "core/global_names.h"
#include "core/quiet_log_scope.h"

namespace {

// These are the numbers callers hand over as comm_type, and CQvRequestFit is given the same
// number. Renumbering them here would send requests to the wrong link.
enum { IIC = 0, SPI = 1, ADB = 2, MIPI = 3, UART = 4, WIN = 5 };

// The request kinds. The kind is stored in m_state.operate_kind before a request goes out, because
// the answer is unpacked by kind and does not carry it.
constexpr quint8 k_read = QV_STEP_READ_REGS;
constexpr quint8 k_write = QV_STEP_WRITE_REGS;
constexpr quint8 k_soc = QV_STEP_CONTROL_SOC;
constexpr quint8 k_boot = QV_STEP_CONTROL_BOOT;
constexpr quint8 k_global = QV_STEP_CONTROL_GLOBAL;
constexpr quint8 k_list = QV_STEP_READ_LIST;

// Driver-bridge SoC answers: the result code and the first data byte.
constexpr int k_soc_code_byte = 18;
constexpr int k_soc_data_byte = SQvSocHeader::size;

// How long the destructor waits for the adapter's thread before it says so.
constexpr unsigned long k_thread_stop_ms = 10000;

// "Invalid parameter" of the driver-bridge client.
constexpr int k_win_invalid_parameter = 2;

// The adb link's buffers: write data, list table and answer bytes.
constexpr size_t k_adb_buffer_bytes = QV_ADB_DATA_BYTES;
// The adb link's driver folder on the device.
const QString k_adb_drv_dir = QStringLiteral("sys/bus/i2c/drivers");
// The global command that pushes a bridge file over adb.
constexpr quint16 k_adb_push_event = 1;

const QString k_invalid_args = QStringLiteral("Invalid args");
// Message for a request made for a device that has since been lost or left, see stale().
const QString k_link_ended = QStringLiteral("Communication reset");
const QString k_invalid_memory = QStringLiteral("Invalid memory");

// Reads one setting; a missing key gives the fallback. Values are 16 bits wide, so no setting read
// this way can exceed 65535.
quint16 param(const QvAdapterParams *params, const char *key, quint16 fallback)
{
    return params->value(QLatin1String(key), fallback);
}

QString dec(quint32 value)
{
    return QString::number(value);
}

// The 32-bit little-endian word at bytes.
quint32 le32(const quint8 *bytes)
{
    // The bytes 78 56 34 12 give 0x12345678. Each byte is widened to quint32 before its shift: as
    // a promoted int, a top byte of 0x80 or more would not fit after a shift by 24.
    return quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) | (quint32(bytes[3]) << 24);
}

}  // namespace

// Builds the links as children of the adapter, so that moveToThread takes them along, and connects
// them once the thread runs. The order matters: children created after the move would belong to
// the calling thread instead.
CQvCommAdapter::CQvCommAdapter(QObject *parent, QObject *comm_operate, quint32 comm_type, CQvGlobalFunction *global,
                               quint16 max_payload, quint16 next_timeout, const QString &dll_path, GUID guid,
                               SQvBridgeConfig config)
    : QObject(nullptr), m_global(global), m_comm_operate(comm_operate), m_comm_type(comm_type)
{
    // The adapter moves into its own thread, which an object with a parent
    // cannot do: the parent is not taken.
    Q_UNUSED(parent)
    m_usb_comm = new CQvUsbComm(this, global, max_payload, next_timeout);
    m_adb_comm = new CQvAdbComm(this, global, QString(), QString(), k_adb_drv_dir, QString());
    m_win_comm = new CQvWinDriverComm(this, global, dll_path, guid, config);
    m_global_codec = std::make_unique<CQvGlobalCodec>();
    m_protocol_library = std::make_unique<CQvProtocolLibrary>();
    m_boot_codec = std::make_unique<CQvBootCodec>();
    // The framing gets plain pointers to the three codecs, which this object owns. They must
    // outlive it, hence the explicit reset in the destructor.
    m_framing =
        std::make_unique<CQvBridgeFraming>(global, m_global_codec.get(), m_protocol_library.get(), m_boot_codec.get());
    // Until this is switched on, answers are only returned to the caller; answers about a device
    // coming or going are emitted regardless.
    m_answer_by_signal.store(false);
    qv_register_comm_meta_types();

    // Created without a parent: as a child it would be moved into the very thread it manages. The
    // destructor deletes it.
    m_thread = new QThread;
    // Requests posted to the adapter before its thread ends are run (each
    // bounded by its time-out) and free their records.
    connect(
        m_thread, &QThread::finished, this, []() { QCoreApplication::sendPostedEvents(); }, Qt::DirectConnection);
    // From here on, requests that arrive by queued signal run in m_thread, while direct calls
    // still run in the caller's thread. report() and quiet_request() tell the two apart by
    // comparing threads.
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);

    connect(this, &CQvCommAdapter::sig_send_data, m_usb_comm, &CQvUsbComm::send_data);
    // The links answer in the thread of the call that made them answer, and
    // their records are overwritten by their next operation: the adapter
    // unpacks at once, in that thread, under the lock the call holds.
    connect(m_usb_comm, &CQvUsbComm::sig_comm_changed, this,
            qOverload<SQvUsbHidRxParam *>(&CQvCommAdapter::comm_on_received), Qt::DirectConnection);
    connect(m_win_comm, &CQvWinDriverComm::sig_comm_changed, this,
            qOverload<SQvWinDriverCommRxParam *>(&CQvCommAdapter::comm_on_received), Qt::DirectConnection);
    // The adb link emits its device answers in the thread of the call that
    // made them, once its own work is over.
    connect(m_adb_comm, &CQvAdbComm::sig_comm_changed, this,
            qOverload<SQvAdbRxParam *>(&CQvCommAdapter::comm_on_received), Qt::DirectConnection);
    connect(m_adb_comm, &CQvAdbComm::sig_wire_enter_in_wireless_mode, this,
            &CQvCommAdapter::sig_wire_enter_in_wireless_mode, Qt::DirectConnection);
}

// Stops the thread before the framing is released, because requests still queued run while the
// thread ends and use the links and the framing. When called from another thread, it blocks until
// the request in progress is over.
CQvCommAdapter::~CQvCommAdapter()
{
    if (m_thread != nullptr) {
        // quit() only ends the event loop; a request that is being processed runs to its end
        // first.
        m_thread->quit();
        // A thread cannot wait for itself. If the adapter is destroyed in its own thread, the
        // thread object is left to delete itself after it has finished.
        if (QThread::currentThread() != m_thread) {
            if (!m_thread->wait(k_thread_stop_ms)) {
                log(QStringLiteral("Waiting for the communication adapter to finish its request."), EQvLogType::Warning,
                    false);
                // Waits without limit after the warning, since deleting a QThread that still runs
                // would abort the program.
                m_thread->wait();
            }
            delete m_thread;
        } else {
            connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        }
        m_thread = nullptr;
    }
    // The links go with their parent; the frame-library binding releases
    // the library when it is deleted.
    m_framing.reset();
}

// Does nothing without a global object, so callers need not test for one.
void CQvCommAdapter::log(const QString &text, EQvLogType type, bool display)
{
    if (m_global != nullptr)
        m_global->print_log(text, type, display);
}

// MIPI counts as a USB interface for global and boot commands, settings and log-in, although
// operate_regs and send_soc_command refuse it.
bool CQvCommAdapter::usb_interface() const
{
    const quint32 type = m_comm_type.load();
    return type == IIC || type == SPI || type == MIPI;
}

// Returns a copy taken under the lock, so the fields belong to one request. The call waits while
// another thread's request is in progress.
SQvBridgeAdapterState CQvCommAdapter::bridge_state() const
{
    QMutexLocker locker(&m_lock);
    return m_state;
}

// ---------------------------------------------------------------- readers

SQvRegAdapterParam CQvCommAdapter::usb_param(const QvAdapterParams &params)
{
    // The one place with the defaults for USB register settings. register_device_bits and
    // check_usb_param both go through it, so a missing key means the same to both.
    SQvRegAdapterParam out;
    out.ui_protocol = param(&params, "ui_protocol", 3);
    out.dev_protocol = param(&params, "dev_protocol", 0);
    out.dev_comm = param(&params, "dev_comm", 1);
    out.dev_addr = param(&params, "dev_addr", 0);
    out.addr_endian = param(&params, "addr_endian", 0);
    out.data_endian = param(&params, "data_endian", 0);
    out.ack = param(&params, "ack", 0);
    out.timeout = param(&params, "timeout", 500);
    return out;
}

// Tells which bits of the device number the current link makes use of: 0 for none, 0xFFFF for the
// whole 16-bit number. For IIC and SPI the answer depends on the settings, so the framing decides.
quint16 CQvCommAdapter::register_device_bits(const QvAdapterParams &params) const
{
    switch (m_comm_type.load()) {
    case IIC:
    case SPI: return CQvBridgeFraming::register_device_bits(usb_param(params));
    // The adb link reaches the device its own settings name.
    case ADB: return 0;
    default:
        // The driver bridge takes the whole number (win_regs); other
        // interfaces send no register request.
        return 0xFFFF;
    }
}

// Fails only on a null pointer. Missing keys take their defaults, and the values are not checked
// for range here.
bool CQvCommAdapter::check_usb_param(const QvAdapterParams *params, SQvRegAdapterParam *out)
{
    if (params == nullptr || out == nullptr)
        return false;
    *out = usb_param(*params);
    log(QStringLiteral("Checked usb adaptar parameters: protocol(%1/%2) addr(%3) endian(%4/%5) timeout(%6).")
            .arg(dec(out->ui_protocol), dec(out->dev_protocol), value_to_hex_text(8, out->dev_addr, true),
                 dec(out->addr_endian), dec(out->data_endian), dec(out->timeout)),
        EQvLogType::Process, false);
    return true;
}

// Fills only the two byte orders and the time-out; the other fields of out stay as they were.
bool CQvCommAdapter::check_adb_param(const QvAdapterParams *params, SQvRegAdapterParam *out)
{
    if (params == nullptr || out == nullptr)
        return false;
    out->addr_endian = param(params, "addr_endian", 0);
    out->data_endian = param(params, "data_endian", 0);
    out->timeout = param(params, "timeout", 500);
    log(QStringLiteral("Checked adb adaptar parameters: endian(%1/%2) timeout(%3).")
            .arg(dec(out->addr_endian), dec(out->data_endian), dec(out->timeout)),
        EQvLogType::Process, false);
    return true;
}

// Reads no time-out, as the driver-bridge register calls take none. Unlike the other checks, it
// also fails without a global object.
bool CQvCommAdapter::check_win_param(const QvAdapterParams *params, SQvRegAdapterParam *out)
{
    if (params == nullptr || out == nullptr || m_global == nullptr)
        return false;
    out->dev_addr = param(params, "dev_addr", 0);
    out->addr_endian = param(params, "addr_endian", 0);
    out->data_endian = param(params, "data_endian", 0);
    log(QStringLiteral("Checked win adaptar parameters: addr(%1) endian(%2/%3).")
            .arg(dec(out->dev_addr), dec(out->addr_endian), dec(out->data_endian)),
        EQvLogType::Process, false);
    return true;
}

// Without keys a boot command uses protocol 3 and waits 500 ms.
bool CQvCommAdapter::check_boot_param(const QvAdapterParams *params, SQvBootAdapterParam *out)
{
    if (params == nullptr || out == nullptr)
        return false;
    out->ui_protocol = param(params, "ui_protocol", 3);
    out->timeout = param(params, "timeout", 500);
    log(QStringLiteral("Checked boot adaptar parameters: protocol(%1) timeout(%2).")
            .arg(dec(out->ui_protocol), dec(out->timeout)),
        EQvLogType::Process, false);
    return true;
}

// Fills five fields only. The ioctl code, output count and device generation, which
// send_global_command also reads, are left as they stand in out.
bool CQvCommAdapter::check_global_param(const QvAdapterParams *params, SQvGlobalAdapterParam *out)
{
    if (params == nullptr || out == nullptr)
        return false;
    out->ui_protocol = param(params, "ui_protocol", 3);
    out->module = param(params, "module", 0);
    out->event = param(params, "event", 0);
    out->ack = param(params, "ack", 0);
    out->timeout = param(params, "timeout", 500);
    log(QStringLiteral("Checked global adaptar parameters: protocol(%1) module(%2) event(%3) timeout(%4).")
            .arg(dec(out->ui_protocol), dec(out->module), dec(out->event), dec(out->timeout)),
        EQvLogType::Process, false);
    return true;
}

// Runs a request and copies its answer under one hold of the lock. The operation returns a pointer
// to the shared record, which the next request overwrites, so copying after unlocking could mix
// two answers. True means an answer was copied, not that the request succeeded: that is in
// answer->ok.
bool CQvCommAdapter::copy_answer(const std::function<SQvCommRxParam *()> &operation, SQvCommRxParam *answer,
                                 quint64 *plug_answers)
{
    if (answer == nullptr)
        return false;
    QMutexLocker locker(&m_lock);
    const SQvCommRxParam *result = operation();
    // Read under the same lock, and also when there is no answer, so the count matches the moment
    // the operation ended.
    if (plug_answers != nullptr)
        *plug_answers = m_plug_answers.load();
    if (result == nullptr)
        return false;
    *answer = *result;
    return true;
}

// ---------------------------------------------------------------- reporting

SQvCommRxParam *CQvCommAdapter::report()
{
    refresh_device_state();
    if (m_rx_param.plug) {
        // A device lost ends its link here, in the thread that heard it:
        // nothing made for it goes to whatever device comes next.
        if (!m_rx_param.ok)
            m_generation.device_lost();
        // Counts both arrivals and losses; copy_answer hands the count out, so that a caller can
        // see whether a device change came in between.
        ++m_plug_answers;
    }
    // Requests that came by queued signal run in the adapter's own thread;
    // a direct call returns its answer and never emits it as well.
    if (m_rx_param.plug || (m_answer_by_signal.load() && QThread::currentThread() == thread()))
        emit sig_comm_changed(&m_rx_param);
    return &m_rx_param;
}

// Quiet logging applies only to requests that came by signal into the adapter's own thread. A
// direct call from another thread is logged as usual, even while quiet requests are switched on.
bool CQvCommAdapter::quiet_request() const
{
    return m_quiet_requests.load() && m_answer_by_signal.load() && QThread::currentThread() == thread();
}

// Returns true when the request belongs to an earlier device. The failure has then been reported
// already, so callers return m_rx_param as it is; calling fail() as well would answer twice.
bool CQvCommAdapter::stale(quint64 device)
{
    if (m_generation.admits(device))
        return false;
    m_rx_param.message = k_link_ended;
    fail();
    return true;
}

// Reports a failed request. It leaves message, data and len untouched, so a caller with a reason
// to give sets the message first. plug is cleared because a failed request is not a device loss,
// which report() would count and use to end the generation.
SQvCommRxParam *CQvCommAdapter::fail()
{
    m_rx_param.plug = false;
    m_rx_param.ok = false;
    return report();
}

void CQvCommAdapter::refresh_device_state()
{
    // Kept in an atomic so that is_device_open can answer without m_lock, and thus without waiting
    // for a request in progress.
    m_usb_open.store(m_usb_comm != nullptr && m_usb_comm->is_device_open());
}

// Only the USB interfaces have a tracked device state. The adb, UART and driver-bridge interfaces
// count as open at all times, and an unknown number as closed.
bool CQvCommAdapter::is_device_open() const
{
    switch (m_comm_type.load()) {
    case IIC:
    case SPI:
    case MIPI: return m_usb_open.load();
    case ADB:
    case UART:
    case WIN: return true;
    default: return false;
    }
}

// Hands waiting settings to the USB link in the order they were set, so the latest wins. The
// caller must hold m_lock, since the link may not change its settings during a request.
void CQvCommAdapter::apply_staged_params()
{
    QList<QMap<QString, QString>> staged;
    {
        QMutexLocker locker(&m_staged_lock);
        // The swap empties the shared list at once, so m_staged_lock is not held while the link
        // works and set_comm_param can go on adding settings.
        staged.swap(m_staged_params);
    }
    for (QMap<QString, QString> &params : staged)
        m_usb_comm->set_comm_param(&params);
}

quint64 CQvCommAdapter::target_changes() const
{
    return m_adb_comm->target_changes();
}

// For adb the settings go straight to the link, which means waiting for m_lock. USB settings are
// staged under their own short lock, so this call does not block on a long request. For the USB
// interfaces, true means the settings were accepted, not that they are in force yet. The map is
// copied and stays the caller's.
bool CQvCommAdapter::set_comm_param(QMap<QString, QString> *params)
{
    if (params != nullptr && m_comm_type.load() == ADB) {
        QMutexLocker locker(&m_lock);
        return m_adb_comm->set_comm_param(params);
    }
    if (params == nullptr || !usb_interface())
        return false;
    {
        QMutexLocker locker(&m_staged_lock);
        m_staged_params.append(*params);
    }
    // A request in progress keeps its settings; the next one takes these.
    if (m_lock.tryLock()) {
        // If the lock was busy, the settings stay in the list until the next request or log-in
        // applies them.
        apply_staged_params();
        m_lock.unlock();
    }
    return true;
}

// ---------------------------------------------------------------- registers

SQvCommRxParam *CQvCommAdapter::operate_regs(SQvRegBaseParam *p_request, QvAdapterParams *p_params)
{
    // Held for the whole request, as m_state, m_rx_param and the links' records are shared. It is
    // locked a second time further down, by send_soc_command and by the links' answers arriving in
    // comm_on_received.
    QMutexLocker locker(&m_lock);
    const CQvQuietLogScope quiet(m_global, quiet_request());
    apply_staged_params();
    // The request is the adapter's in every case, with its lists.
    std::unique_ptr<SQvRegBaseParam> request(p_request);
    // p_params, unlike the request, is not freed here and stays the caller's.
    if (request == nullptr || p_params == nullptr) {
        m_rx_param.message = k_invalid_args;
        return fail();
    }
    if (stale(request->device_generation))
        return &m_rx_param;
    // What the link cannot carry is not sent at all: the adb link's
    // buffers are filled as far as the request says.
    const quint32 type = m_comm_type.load();
    // Only a width problem is also written to the log with its reason; any other misfit ends with
    // the plain "Invalid args" message.
    if (!CQvRequestFit::fits(int(type), *request)) {
        const QString width = CQvRequestFit::width_problem(*request);
        if (!width.isEmpty())
            log(QStringLiteral("Register request refused: %1.").arg(width), EQvLogType::Error, true);
        m_rx_param.message = k_invalid_args;
        return fail();
    }
    // True means that the link's method has already reported its answer, be it good or bad. False
    // means nothing was reported, and fail() does it below with whatever message was set. This
    // keeps it at one report per request.
    bool done = false;
    switch (type) {
    case IIC:
    case SPI: done = usb_regs(*request, p_params); break;
    case ADB: done = adb_regs(*request, p_params); break;
    case WIN: done = win_regs(*request, p_params); break;
    default:
        // MIPI, UART and unknown interfaces.
        break;
    }
    if (done)
        return &m_rx_param;
    return fail();
}

// Sends one packed USB frame and lets the framing fill m_rx_param. It does not report; its callers
// do that right after.
void CQvCommAdapter::exchange(SQvUsbHidTxParam *tx)
{
    m_framing->exchange(m_usb_comm, tx, m_state, &m_rx_param);
}

// Sends a register request over IIC or SPI, either as a register frame (dev_protocol 0) or wrapped
// in a SoC command (dev_protocol 1). Other values are refused.
bool CQvCommAdapter::usb_regs(const SQvRegBaseParam &request, const QvAdapterParams *params)
{
    SQvRegAdapterParam adapter;
    if (!check_usb_param(params, &adapter)) {
        m_rx_param.message = k_invalid_memory;
        return false;
    }
    // Must be set before the exchange: an answer arriving through comm_on_received is unpacked
    // with these fields.
    m_state.operate_kind = request.kind;
    m_state.ui_protocol = static_cast<quint8>(adapter.ui_protocol);
    m_state.data_bytes = request.data_bytes;
    m_state.data_endian = static_cast<quint8>(adapter.data_endian);
    m_word_mode = request.word_mode;

    if (adapter.dev_protocol == 0) {
        // Register frames exist here for plain reads and writes only; a list read ends as a failed
        // request.
        if (request.kind != k_read && request.kind != k_write)
            return false;
        SQvUsbHidTxParam *tx = m_framing->pack_register_request(request, adapter, &m_rx_param);
        if (tx == nullptr)
            return false;
        exchange(tx);
        report();
        return true;
    }
    if (adapter.dev_protocol == 1) {
        // Register access as a SoC command. Without a "timeout" key it waits
        // as long as any other register request (500 ms); a missing
        // "dev_comm" counts as 0.
        auto *soc = new SQvSocBaseParam;
        // Copied into a new record because send_soc_command deletes the request it is given, while
        // this one still belongs to operate_regs.
        soc->address = request.address;
        soc->count = request.count;
        soc->data = request.data;
        SQvSocAdapterParam soc_param;
        soc_param.module = 2;
        soc_param.event = 0x11;
        soc_param.word = 1;
        soc_param.ioctl_code = 0;
        soc_param.out_count = 0;
        soc_param.ack = static_cast<quint8>(param(params, "ack", 0));
        soc_param.timeout = adapter.timeout;
        soc_param.dev_addr = static_cast<quint8>(param(params, "dev_addr", 0));
        soc_param.dev_comm = static_cast<quint8>(param(params, "dev_comm", 0));
        // send_soc_command takes the request and reports the answer.
        send_soc_command(soc, &soc_param);
        // True even if the command failed: its answer has been reported, and false would make
        // operate_regs report a second one.
        return true;
    }
    m_rx_param.message = k_invalid_args;
    return false;
}

// Runs a register read or write through the driver bridge and passes the returned record to
// comm_on_received, which unpacks and reports it. List reads are refused.
bool CQvCommAdapter::win_regs(const SQvRegBaseParam &request, const QvAdapterParams *params)
{
    SQvRegAdapterParam adapter;
    if (!check_win_param(params, &adapter)) {
        m_rx_param.message = k_invalid_memory;
        return false;
    }
    // comm_on_received reads the kind and m_word_mode to choose the layout of the answer, so both
    // are set before the call.
    m_state.operate_kind = request.kind;
    m_word_mode = request.word_mode;
    // Filled by position: the order must match the fields of the structure. Several neighbours are
    // plain integers, so a swap could compile unnoticed.
    SQvWinDriverCommRegOperateCfg cfg{adapter.dev_addr,    request.addr_bytes, adapter.addr_endian, request.data_bytes,
                                      adapter.data_endian, request.address,    request.count};
    SQvWinDriverCommRxParam *rx = nullptr;
    if (request.kind == k_read) {
        rx = m_win_comm->read_regs(&cfg);
    } else if (request.kind == k_write) {
        // One word per register; registers without a value get 0, so the
        // library never reads past the words it is given.
        std::vector<quint32> words(std::max<size_t>(request.count, size_t(request.data.size())), 0);
        // With count 4 and the values 5 and 6, the library gets 5, 6, 0, 0. If there are more
        // values than count, the vector is as long as the values, so this loop stays inside it.
        for (int i = 0; i < request.data.size(); ++i)
            words[size_t(i)] = request.data.at(i);
        rx = m_win_comm->write_regs(&cfg, words.data());
    } else {
        m_rx_param.message = k_invalid_args;
        return false;
    }
    // Without a record from the link there is nothing to unpack, and operate_regs reports the
    // failure.
    if (rx == nullptr)
        return false;
    comm_on_received(rx);
    return true;
}

// Runs a read, write or list read over adb. All three use byte buffers prepared here, and the
// answer is unpacked here too, unless the device was lost meanwhile.
bool CQvCommAdapter::adb_regs(const SQvRegBaseParam &request, const QvAdapterParams *params)
{
    SQvRegAdapterParam adapter;
    if (!check_adb_param(params, &adapter)) {
        m_rx_param.message = k_invalid_memory;
        return false;
    }
    // Set before the link is called, since a message it sends during the request is unpacked with
    // these fields.
    m_state.operate_kind = request.kind;
    m_state.data_bytes = request.data_bytes;
    m_state.data_endian = static_cast<quint8>(adapter.data_endian);
    m_word_mode = request.word_mode;
    // Its sizes were checked with the request (CQvRequestFit).
    if (request.kind != k_read && request.kind != k_write && request.kind != k_list) {
        m_rx_param.message = k_invalid_args;
        return false;
    }
    // Any non-zero value selects big endian, for the address here and for the data below.
    const bool addr_big = adapter.addr_endian != 0;
    std::vector<quint8> address(request.addr_bytes, 0);
    value_to_bytes(request.address, request.addr_bytes, address.data(), addr_big);
    // Always the full link size and zeroed, so bytes the request does not fill go out as 0. The
    // loops below do not check bounds: they rely on the size check in operate_regs.
    std::vector<quint8> buffer(k_adb_buffer_bytes, 0);
    SQvAdbRxParam *rx = nullptr;
    if (request.kind == k_read) {
        rx = m_adb_comm->read_regs(request.addr_bytes, request.data_bytes, request.count, address.data(),
                                   adapter.timeout);
    } else if (request.kind == k_write) {
        if (request.word_mode) {
            values_to_bytes(&request.data, request.data_bytes, buffer.data(), adapter.data_endian != 0);
        } else {
            // Without word mode each value stands for one byte and only its low 8 bits are sent:
            // 0x1FF becomes 0xFF.
            for (int i = 0; i < request.data.size(); ++i)
                buffer[size_t(i)] = static_cast<quint8>(request.data.at(i) & 0xFF);
        }
        rx = m_adb_comm->write_regs(request.addr_bytes, request.data_bytes, request.count, address.data(),
                                    buffer.data(), adapter.timeout);
    } else {
        // Each table row is the entry's num byte followed by its address. With 2 address bytes a
        // row takes 3 bytes, so entry 1 has its num at offset 3 and its address at 4 and 5.
        const size_t row = size_t(request.addr_bytes) + 1;
        for (int i = 0; i < request.entry_count; ++i) {
            const SQvRegListEntry &entry = request.entries.at(i);
            buffer[size_t(i) * row] = entry.num;
            value_to_bytes(entry.addr, request.addr_bytes, buffer.data() + size_t(i) * row + 1, addr_big);
        }
        rx = m_adb_comm->read_reg_list(request.addr_bytes, request.data_bytes, request.entry_count, buffer.data(),
                                       adapter.timeout);
    }
    // A device lost during the request was answered already, when the link
    // said so.
    if (rx->plug == 0) {
        // unpack_adb_answer takes the word mode from the record, not from m_word_mode, so it has
        // to be noted there first.
        rx->word_mode = request.word_mode ? 1 : 0;
        unpack_adb_answer(*rx, m_state.operate_kind, m_state.data_bytes, m_state.data_endian, &m_rx_param);
        report();
    }
    return true;
}

// Turns an adb record into the common answer. Data is taken only from a successful read or list
// read; writes, failures and device messages give a length of 0. It works on its arguments alone,
// so the caller holds whatever lock they need.
void CQvCommAdapter::unpack_adb_answer(const SQvAdbRxParam &rx, quint8 operate_kind, quint8 data_bytes,
                                       quint8 data_endian, SQvCommRxParam *answer)
{
    if (answer == nullptr)
        return;
    // Cleared first, so that the length of an earlier answer does not survive a failure or a
    // write.
    answer->len = 0;
    answer->message = rx.message;
    if (rx.plug == 0 && rx.ok != 0 && (operate_kind == k_read || operate_kind == k_list)) {
        const int length = qMin<int>(rx.len, QV_ADB_DATA_BYTES);
        if (rx.word_mode != 0) {
            // Whole words only, and no more than the answer holds.
            const int bytes = data_bytes == 0 ? 0 : qMin(length, QV_RX_DATA_WORDS * data_bytes);
            quint16 words = 0;
            if (bytes_to_values(rx.data, static_cast<quint16>(bytes), data_bytes, &words, answer->data,
                                data_endian != 0))
                answer->len = words;
        } else {
            const int bytes = qMin(length, QV_RX_DATA_WORDS);
            // One byte per element of data, so here the limit is QV_RX_DATA_WORDS bytes.
            for (int i = 0; i < bytes; ++i)
                answer->data[i] = rx.data[i];
            answer->len = static_cast<quint16>(bytes);
        }
    }
    answer->state = 0;
    answer->ok = rx.ok != 0;
    answer->plug = rx.plug != 0;
}

// Takes what the adb link emits by itself, such as a lost device. Once the interface has changed,
// its messages are ignored; change_comm_type depends on this.
SQvCommRxParam *CQvCommAdapter::comm_on_received(SQvAdbRxParam *p_rx)
{
    QMutexLocker locker(&m_lock);
    if (p_rx == nullptr || m_comm_type.load() != ADB)
        return &m_rx_param;
    unpack_adb_answer(*p_rx, m_state.operate_kind, m_state.data_bytes, m_state.data_endian, &m_rx_param);
    return report();
}

// ---------------------------------------------------------------- commands

SQvCommRxParam *CQvCommAdapter::send_global_command(QList<quint32> *p_data, SQvGlobalAdapterParam *p_param)
{
    QMutexLocker locker(&m_lock);
    const CQvQuietLogScope quiet(m_global, quiet_request());
    apply_staged_params();
    if (p_data == nullptr || p_param == nullptr) {
        m_rx_param.message = k_invalid_args;
        return fail();
    }
    if (stale(p_param->device_generation))
        return &m_rx_param;
    switch (m_comm_type.load()) {
    case IIC:
    case SPI:
    case MIPI: {
        m_state.operate_kind = k_global;
        m_state.ui_protocol = static_cast<quint8>(p_param->ui_protocol);
        SQvUsbHidTxParam *tx = m_framing->pack_global_command(*p_data, *p_param, &m_rx_param);
        if (tx == nullptr)
            return fail();
        exchange(tx);
        return report();
    }
    case WIN: {
        m_state.operate_kind = k_global;
        SQvWinDriverCommIoctlCfg request;
        request.ioctl_code = p_param->ioctl_code;
        request.out_len = p_param->out_count;
        // Each word carries one byte of input and its upper bits are dropped: 0x141 goes out as
        // 0x41.
        for (quint32 word : qAsConst(*p_data))
            request.in_data.append(static_cast<quint8>(word & 0xFF));
        return win_ioctl(request, false);
    }
    case ADB: {
        // Pushing the bridge file is the only global command the adb link carries; other events
        // fail without reaching the device.
        if (p_param->event != k_adb_push_event)
            return fail();
        const SQvAdbRxParam *rx = m_adb_comm->push_bridge_file(p_data);
        if (rx->plug != 0)
            return &m_rx_param;  // the lost device was answered already
        // Only the flags and the message are taken over, since a push brings back no data.
        m_rx_param.plug = false;
        m_rx_param.ok = rx->ok != 0;
        m_rx_param.message = rx->message;
        return report();
    }
    default:
        // UART and unknown interfaces.
        return fail();
    }
}

// Sends one ioctl and reports its answer, so callers return the result as it is. With soc set the
// reply is read as a SoC answer with header and result code, otherwise as plain bytes.
SQvCommRxParam *CQvCommAdapter::win_ioctl(const SQvWinDriverCommIoctlCfg &request, bool soc)
{
    // The client takes a pointer to a record it may change, so it gets a copy of the constant
    // request.
    SQvWinDriverCommIoctlCfg copy = request;
    const SQvWinDriverCommRxParam *rx = m_win_comm->send_ioctl(&copy);
    if (rx == nullptr)
        return fail();
    m_rx_param.message = rx->message;
    m_rx_param.plug = rx->plug != 0;
    m_rx_param.ok = rx->ok != 0;
    if (soc) {
        // This length remains when the device answers with a non-zero result code, the one case
        // where unpack_win_answer does not set it.
        m_rx_param.len = qMin<quint16>(rx->len, QV_RX_DATA_WORDS);
        unpack_win_answer(*rx, k_soc, true, &m_rx_param);
        return report();
    }
    // The reply bytes, one per word, as many as the answer holds.
    const int count = qMin<int>(rx->len, QV_RX_DATA_WORDS);
    for (int i = 0; i < count; ++i)
        m_rx_param.data[i] = rx->data[i];
    m_rx_param.len = static_cast<quint16>(count);
    return report();
}

// Sends a SoC command over IIC, SPI or the driver bridge and frees the request. usb_regs also
// calls it with the lock already held to carry register access.
SQvCommRxParam *CQvCommAdapter::send_soc_command(SQvSocBaseParam *p_request, SQvSocAdapterParam *p_param)
{
    QMutexLocker locker(&m_lock);
    const CQvQuietLogScope quiet(m_global, quiet_request());
    apply_staged_params();
    std::unique_ptr<SQvSocBaseParam> request(p_request);
    if (request == nullptr || p_param == nullptr) {
        m_rx_param.message = k_invalid_args;
        return fail();
    }
    if (stale(request->device_generation))
        return &m_rx_param;
    // Only the kind changes. ui_protocol is not part of a SoC request and stays as the last
    // register, global or boot request left it; usb_regs sets it just before its own call.
    m_state.operate_kind = k_soc;
    switch (m_comm_type.load()) {
    case IIC:
    case SPI: {
        // SoC framing follows the last ui_protocol.
        SQvUsbHidTxParam *tx = m_framing->pack_soc_command(*request, *p_param, m_state.ui_protocol, &m_rx_param);
        if (tx == nullptr)
            return fail();
        exchange(tx);
        return report();
    }
    case WIN: {
        // A negative count could make the length below negative, and the cast to an unsigned type
        // would turn that into a huge number. The caller gets the driver client's own message for
        // a bad parameter.
        if (p_param->out_count < 0) {
            m_rx_param.message = win_driver_result_map.value(k_win_invalid_parameter);
            return fail();
        }
        SQvWinDriverCommIoctlCfg ioctl;
        ioctl.ioctl_code = p_param->ioctl_code;
        // Computed wide: the client refuses anything above its 1024 bytes.
        const qint64 out_len = qint64(p_param->out_count) * CQvBridgeFraming::soc_word_bytes + SQvSocHeader::size;
        // A plain cast would wrap: a length of 4294967296 would become 0 and pass as small. Held
        // at the maximum, it is still too large and gets refused.
        ioctl.out_len = static_cast<quint32>(qMin<qint64>(out_len, 0xFFFFFFFFLL));
        const SQvSocHeader header = CQvBridgeFraming::soc_header(*request, *p_param);
        // Header first, then the data words with their lowest byte first: 0x11223344 starts with
        // 44, then 33. unpack_win_answer reads the reply words in the same byte order.
        for (quint8 byte : header.bytes)
            ioctl.in_data.append(byte);
        for (quint32 word : qAsConst(request->data)) {
            for (int b = 0; b < CQvBridgeFraming::soc_word_bytes; ++b)
                ioctl.in_data.append(static_cast<quint8>((word >> (8 * b)) & 0xFF));
        }
        return win_ioctl(ioctl, true);
    }
    default: return fail();
    }
}

// Sends a boot command, which only the USB interfaces carry, and frees the request. The settings
// map stays the caller's.
SQvCommRxParam *CQvCommAdapter::send_boot_command(SQvBootBaseParam *p_request, QvAdapterParams *p_params)
{
    QMutexLocker locker(&m_lock);
    const CQvQuietLogScope quiet(m_global, quiet_request());
    apply_staged_params();
    std::unique_ptr<SQvBootBaseParam> request(p_request);
    if (request == nullptr || p_params == nullptr) {
        m_rx_param.message = k_invalid_args;
        return fail();
    }
    if (stale(request->device_generation))
        return &m_rx_param;
    // No message is set here, so the answer keeps the one from before.
    if (!usb_interface())
        return fail();
    SQvBootAdapterParam boot;
    if (!check_boot_param(p_params, &boot)) {
        m_rx_param.message = k_invalid_memory;
        return fail();
    }
    m_state.operate_kind = k_boot;
    m_state.ui_protocol = static_cast<quint8>(boot.ui_protocol);
    SQvUsbHidTxParam *tx = m_framing->pack_boot_command(*request, boot, &m_rx_param);
    if (tx == nullptr)
        return fail();
    exchange(tx);
    return report();
}

// ---------------------------------------------------------------- answers

SQvCommRxParam *CQvCommAdapter::comm_on_received(SQvUsbHidRxParam *p_rx)
{
    QMutexLocker locker(&m_lock);
    if (p_rx == nullptr || !usb_interface()) {
        // An answer that is not used may still mean that the device came or went, so the open
        // state is refreshed in any case.
        refresh_device_state();
        return &m_rx_param;
    }
    m_framing->unpack_usb_answer(p_rx, m_state, &m_rx_param);
    return report();
}

// Serves both the link's own messages and the records win_regs passes in. Messages that arrive
// after the interface was changed are dropped.
SQvCommRxParam *CQvCommAdapter::comm_on_received(SQvWinDriverCommRxParam *p_rx)
{
    QMutexLocker locker(&m_lock);
    if (p_rx == nullptr || m_comm_type.load() != WIN)
        return &m_rx_param;
    unpack_win_answer(*p_rx, m_state.operate_kind, m_word_mode, &m_rx_param);
    return report();
}

// Turns a driver-bridge record into the common answer, according to the kind of request. A device
// message gives no data, a read gives words or bytes, and a SoC answer gives words after its
// header if the result code is 0. For other successful kinds, length and message stay as they
// were.
void CQvCommAdapter::unpack_win_answer(const SQvWinDriverCommRxParam &rx, quint8 operate_kind, bool word_mode,
                                       SQvCommRxParam *answer)
{
    if (answer == nullptr)
        return;
    constexpr int capacity = int(sizeof(rx.data));
    // The length comes from the link, so it is held to the size of the record's buffer before
    // anything is copied by it.
    const int length = qMin<int>(rx.len, capacity);
    bool ok = rx.ok != 0;
    if (rx.plug != 0) {
        answer->len = 0;
        answer->message = rx.message;
    } else if (ok) {
        if (operate_kind == k_read) {
            if (word_mode) {
                // The library answers 4 bytes per register, little endian.
                const int words = qMin(length / 4, QV_RX_DATA_WORDS);
                for (int i = 0; i < words; ++i)
                    answer->data[i] = le32(rx.data + 4 * i);
                answer->len = static_cast<quint16>(words);
            } else {
                const int bytes = qMin(length, QV_RX_DATA_WORDS);
                for (int i = 0; i < bytes; ++i)
                    answer->data[i] = rx.data[i];
                answer->len = static_cast<quint16>(bytes);
            }
        } else if (operate_kind == k_soc) {
            const int code = rx.data[k_soc_code_byte];
            // The ioctl itself went through, but the device refused the command, so the answer
            // becomes a failure. A code missing from the table leaves the message as it is.
            if (code != 0) {
                ok = false;
                if (g_soc_result_msgs.contains(code))
                    answer->message = g_soc_result_msgs.value(code);
            } else {
                // An answer shorter than the header would give a negative length; qMax makes it 0
                // words. Ten bytes after the header give 2 words.
                const int words = qMin(qMax(length - k_soc_data_byte, 0) / 4, QV_RX_DATA_WORDS);
                for (int i = 0; i < words; ++i)
                    answer->data[i] = le32(rx.data + k_soc_data_byte + 4 * i);
                answer->len = static_cast<quint16>(words);
            }
        }
    } else {
        // For a failed call only the length and the message are taken over; the data is not
        // copied.
        answer->len = static_cast<quint16>(qMin(length, QV_RX_DATA_WORDS));
        answer->message = rx.message;
    }
    answer->state = 0;
    answer->plug = rx.plug != 0;
    answer->ok = ok;
}

// ---------------------------------------------------------------- links

bool CQvCommAdapter::log_in(bool mode_change)
{
    QMutexLocker locker(&m_lock);
    // Applied first, so that the USB link logs in with the latest settings.
    apply_staged_params();
    bool result = false;
    switch (m_comm_type.load()) {
    case IIC:
    case SPI:
    case MIPI: result = m_usb_comm->log_in(mode_change); break;
    case ADB: result = m_adb_comm->log_in(); break;
    case WIN:
        // A device event only checks the device the link holds.
        result = mode_change ? m_win_comm->log_in() : m_win_comm->device_changed(true);
        break;
    default:
        // UART and unknown interfaces.
        break;
    }
    refresh_device_state();
    return result;
}

// Only the adb link takes forced into account. The driver bridge is not closed here, it is just
// told of the device change; its real log-out happens in change_comm_type.
bool CQvCommAdapter::log_out(bool forced)
{
    QMutexLocker locker(&m_lock);
    bool result = false;
    if (usb_interface())
        result = m_usb_comm->log_out();
    else if (m_comm_type.load() == ADB)
        result = m_adb_comm->log_out(forced);
    else if (m_comm_type.load() == WIN)
        result = m_win_comm->device_changed(false);
    refresh_device_state();
    return result;
}

// Switches to another interface: ends the old device's generation, closes an adb or driver-bridge
// link and logs in on the new one. It waits for a request in progress to finish, so no request
// changes links halfway.
bool CQvCommAdapter::change_comm_type(quint32 comm_type)
{
    QMutexLocker locker(&m_lock);
    const quint32 old_type = m_comm_type.exchange(comm_type);
    // Another link, another device: a request made for the old one is not
    // sent on the new one.
    m_generation.device_lost();
    // The interface changes first: the answer of the link being left is not
    // passed on (a log-out answers "ok" and would read as a log-in).
    if (old_type == ADB) {
        // The connection is dropped before the forced log-out, while m_comm_type already names the
        // new link, so comm_on_received ignores what adb says about it.
        m_adb_comm->disconnect_adb();
        m_adb_comm->log_out(true);
    }
    if (old_type == WIN)
        m_win_comm->log_out();
    // The result is not passed on: the switch counts as done even if no device is there, and true
    // is returned either way.
    log_in(true);
    return true;
}

// Takes no lock, so it does not wait for an adb request in progress.
bool CQvCommAdapter::enable_adb_logout(bool enabled)
{
    if (m_comm_type.load() != ADB)
        return false;
    m_adb_comm->set_logout_enabled(enabled);
    return true;
}

// Returns a pointer to the adapter's own list, not to be freed by the caller and overwritten by
// the next call. Null means that adb is not the current interface.
QStringList *CQvCommAdapter::get_chip_dir_list()
{
    QMutexLocker locker(&m_lock);
    if (m_comm_type.load() != ADB)
        return nullptr;
    m_chip_dirs = m_adb_comm->chip_dirs();
    return &m_chip_dirs;
}

// Like the other adb calls below, it tests the interface first and returns false for another one
// without touching the adb link. devices is then left unchanged.
bool CQvCommAdapter::find_adb_devices(QStringList *devices)
{
    QMutexLocker locker(&m_lock);
    return m_comm_type.load() == ADB && m_adb_comm->find_devices(devices);
}

bool CQvCommAdapter::connect_wireless_adb()
{
    QMutexLocker locker(&m_lock);
    return m_comm_type.load() == ADB && m_adb_comm->connect_wireless();
}

// Reads the mode without the lock, so it can be asked during a request; 0 is also the answer when
// adb is not in use.
int CQvCommAdapter::get_adb_mode()
{
    return m_comm_type.load() == ADB ? m_adb_comm->adb_mode() : 0;
}

// With another interface it returns false and leaves error and final_failure unset, so the caller
// should initialise both.
bool CQvCommAdapter::check_wireless_adb(QString *error, bool *final_failure)
{
    QMutexLocker locker(&m_lock);
    return m_comm_type.load() == ADB && m_adb_comm->check_wireless(error, final_failure);
}

bool CQvCommAdapter::enter_wired_adb()
{
    QMutexLocker locker(&m_lock);
    return m_comm_type.load() == ADB && m_adb_comm->enter_wired_mode();
}
