#include "comm/win_driver_comm.h"

#include <QLibrary>

#include <cstring>
#include <vector>

#include "core/path_util.h"

namespace {

// The largest answer the record can carry.
constexpr quint32 k_answer_bytes = sizeof(SQvWinDriverCommRxParam::data);

const QString k_init = QStringLiteral("qv_init");
const QString k_uninit = QStringLiteral("qv_uninit");
const QString k_read_regs = QStringLiteral("qv_read_regs");
const QString k_write_regs = QStringLiteral("qv_write_regs");
const QString k_send_ioctl = QStringLiteral("qv_send_ioctl");
const QString k_check_device = QStringLiteral("qv_check_device");

// The client's own code for a device that is not (or no longer) there.
constexpr qint32 k_device_not_found = 9;

}  // namespace

CQvWinDriverComm::CQvWinDriverComm(QObject *parent, CQvGlobalFunction *global, const QString &dll_path, GUID guid,
                                   SQvBridgeConfig config)
    : QObject(parent), m_global(global), m_guid(guid), m_config(config), m_dll_path(dll_path)
{
    for (const QString &name : {k_init, k_uninit, k_read_regs, k_write_regs, k_send_ioctl, k_check_device})
        m_win_dll_api_dct.insert(name, nullptr);
    load_library(dll_path);
}

CQvWinDriverComm::~CQvWinDriverComm()
{
    // Deleting the QLibrary object leaves the library loaded: unloading it
    // would drop its device handle while the device stays open and locked.
    delete m_library;
}

void CQvWinDriverComm::set_bridge_param(GUID guid, SQvBridgeConfig config)
{
    m_guid = guid;
    m_config = config;
}

void CQvWinDriverComm::load_library(const QString &dll_path)
{
    if (dll_path.isNull()) {
        log(QStringLiteral("Failed to load dll: dll path is empty."), EQvLogType::Error, true);
        return;
    }
    m_library = new QLibrary(qv_local_path(dll_path));
    if (!m_library->load()) {
        delete m_library;
        m_library = nullptr;
        m_result = 8;
        m_rx_param.message = win_driver_result_map.value(m_result);
        log(QStringLiteral("load dll fail!"), EQvLogType::Error, true);
        return;
    }
    for (auto it = m_win_dll_api_dct.begin(); it != m_win_dll_api_dct.end(); ++it) {
        const QFunctionPointer function = m_library->resolve(it.key().toLatin1().constData());
        if (function != nullptr) {
            it.value() = reinterpret_cast<void *>(function);
            log(QStringLiteral("get win dll %0 function success!").arg(it.key()), EQvLogType::Info, false);
        } else {
            log(QStringLiteral("get win dll %0 function fail!").arg(it.key()), EQvLogType::Error, true);
        }
    }
}

void *CQvWinDriverComm::export_function(const QString &name)
{
    if (m_library == nullptr) {
        m_result = 8;
        m_rx_param.message = win_driver_result_map.value(m_result);
        return nullptr;
    }
    const auto it = m_win_dll_api_dct.constFind(name);
    if (it == m_win_dll_api_dct.constEnd()) {
        log(QStringLiteral("Please check the initialization of m_win_dll_api_dct!"), EQvLogType::Error, true);
        return nullptr;
    }
    if (it.value() == nullptr) {
        log(QStringLiteral("get win dll %0 function fail!").arg(name), EQvLogType::Error, true);
        return nullptr;
    }
    return it.value();
}

void CQvWinDriverComm::answer_plug(bool ok)
{
    m_rx_param.plug = 1;
    m_rx_param.ok = ok ? 1 : 0;
    m_rx_param.message = win_driver_result_map.value(m_result);
    emit sig_comm_changed(&m_rx_param);
}

SQvWinDriverCommRxParam *CQvWinDriverComm::answer_failed()
{
    // len and data keep the previous answer.
    m_rx_param.plug = 0;
    m_rx_param.ok = 0;
    m_rx_param.message = win_driver_result_map.value(m_result);
    return &m_rx_param;
}

void CQvWinDriverComm::log(const QString &text, EQvLogType type, bool display)
{
    if (m_global != nullptr)
        m_global->print_log(text, type, display);
}

bool CQvWinDriverComm::log_in()
{
    open_device(true);
    return true;
}

void CQvWinDriverComm::open_device(bool answer_failure)
{
    const auto init = reinterpret_cast<qv_init_fn>(export_function(k_init));
    if (init == nullptr)
        return;
    m_result = init(&m_guid, &m_config);
    m_open = m_result == 0;
    if (m_result != 0) {
        if (!answer_failure)
            return;
        answer_plug(false);
        log(QStringLiteral("Win Driver log in error"), EQvLogType::Info, true);
    } else {
        answer_plug(true);
        log(QStringLiteral("Win Driver log in OK"), EQvLogType::Info, true);
    }
}

bool CQvWinDriverComm::log_out()
{
    // Without a library, or without the entry, nothing is answered; an
    // entry without a function gets a failed log-out answer.
    const bool answerable = m_library != nullptr && m_win_dll_api_dct.contains(k_uninit);
    const auto uninit = reinterpret_cast<qv_uninit_fn>(export_function(k_uninit));
    if (uninit == nullptr) {
        if (answerable)
            answer_plug(false);
        return true;
    }
    uninit();  // always 0; the previous result code stands
    m_open = false;
    answer_plug(true);
    return true;
}

bool CQvWinDriverComm::device_changed(bool plugged)
{
    if (m_library == nullptr)
        return true;  // no answers without a library, as log_in
    bool lost = false;
    if (m_open) {
        // A missing check was told of when the library was loaded, not at
        // every event of every device.
        const auto check = reinterpret_cast<qv_check_device_fn>(m_win_dll_api_dct.value(k_check_device));
        if (check != nullptr && check() == 0)
            return true;
        lose_device();
        lost = true;
    }
    // After a loss the link looks for a device whatever the event: a board
    // left plugged beside the one that went (or, without the check, the
    // same board still there) may hear no event of its own. Finding none
    // then is no news: the loss was answered.
    if (plugged || lost)
        open_device(plugged);
    return true;
}

void CQvWinDriverComm::lose_device()
{
    // The handle of a device that went is let go of; whatever is plugged
    // now is opened only by a log-in.
    const auto uninit = reinterpret_cast<qv_uninit_fn>(export_function(k_uninit));
    if (uninit != nullptr)
        uninit();
    m_open = false;
    m_result = k_device_not_found;
    log(QStringLiteral("Lost win driver device."), EQvLogType::Info, false);
    answer_plug(false);
}

SQvWinDriverCommRxParam *CQvWinDriverComm::read_regs(SQvWinDriverCommRegOperateCfg *p_win_comm_operate_regs_cfg)
{
    if (m_library == nullptr) {
        m_result = 8;
        return answer_failed();
    }
    if (p_win_comm_operate_regs_cfg == nullptr)
        return answer_failed();
    const quint32 count = p_win_comm_operate_regs_cfg->count;
    if (count > k_answer_bytes / 4) {
        m_result = 2;  // the reply would not fit the answer
        return answer_failed();
    }
    const auto read = reinterpret_cast<qv_read_regs_fn>(export_function(k_read_regs));
    if (read == nullptr)
        return answer_failed();

    std::vector<quint32> values(count == 0 ? 1 : count, 0);
    m_result = read(p_win_comm_operate_regs_cfg, values.data());
    if (m_result != 0)
        return answer_failed();
    m_rx_param.len = static_cast<quint16>(count * 4);
    std::memcpy(m_rx_param.data, values.data(), count * 4);
    m_rx_param.ok = 1;
    m_rx_param.plug = 0;
    m_rx_param.message = win_driver_result_map.value(m_result);
    return &m_rx_param;
}

SQvWinDriverCommRxParam *CQvWinDriverComm::write_regs(SQvWinDriverCommRegOperateCfg *p_win_comm_operate_regs_cfg,
                                                      quint32 *p_reg_data)
{
    if (m_library == nullptr) {
        m_result = 8;
        return answer_failed();
    }
    const auto write = reinterpret_cast<qv_write_regs_fn>(export_function(k_write_regs));
    if (write == nullptr)
        return answer_failed();
    // Null arguments are the library's to refuse.
    m_result = write(p_win_comm_operate_regs_cfg, p_reg_data);
    if (m_result != 0)
        return answer_failed();
    m_rx_param.ok = 1;
    m_rx_param.plug = 0;
    m_rx_param.message = win_driver_result_map.value(m_result);
    return &m_rx_param;
}

SQvWinDriverCommRxParam *CQvWinDriverComm::send_ioctl(SQvWinDriverCommIoctlCfg *p_ioctl_cfg)
{
    if (m_library == nullptr) {
        m_result = 8;
        return answer_failed();
    }
    // No request, no call: a failed answer (code unchanged), never the
    // previous request's success.
    if (p_ioctl_cfg == nullptr)
        return answer_failed();
    const quint32 out_len = p_ioctl_cfg->out_len;
    if (out_len > k_answer_bytes) {
        m_result = 2;  // the reply would not fit the answer
        return answer_failed();
    }

    std::vector<quint8> out(out_len == 0 ? 1 : out_len, 0);
    std::vector<quint8> in(p_ioctl_cfg->in_data.begin(), p_ioctl_cfg->in_data.end());
    const auto send = reinterpret_cast<qv_send_ioctl_fn>(export_function(k_send_ioctl));
    bool sent = false;
    if (send != nullptr) {
        m_result = send(p_ioctl_cfg->ioctl_code, static_cast<quint32>(in.size()), out_len, in.data(), out.data());
        sent = m_result == 0;
    }
    if (!sent) {
        log(QStringLiteral("Win Driver send_ioctl error!"), EQvLogType::Error, true);
        return answer_failed();
    }
    m_rx_param.ok = 1;
    m_rx_param.plug = 0;
    m_rx_param.len = static_cast<quint16>(out_len);
    std::memcpy(m_rx_param.data, out.data(), out_len);
    m_rx_param.message = win_driver_result_map.value(m_result);
    return &m_rx_param;
}
