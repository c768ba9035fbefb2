#ifndef QV_COMM_COMM_ADAPTER_H
#define QV_COMM_COMM_ADAPTER_H

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "comm/bridge_framing.h"
#include "comm/comm_types.h"
#include "comm/link_generation.h"
#include "comm/regio_relay_api.h"
#include "core/global_function.h"

class QThread;
class CQvAdbComm;
class CQvBootCodec;
class CQvGlobalCodec;
class CQvProtocolLibrary;
class CQvUsbComm;
class CQvWinDriverComm;

// Stands between the communication queue and the links. It owns the USB
// HID bridge link, the adb link, the driver-bridge client and the three
// frame codecs,
// chooses the link by the current interface number (g_protocol_types),
// turns every request into what that link takes (frames for the bridge,
// register commands for adb, register records and pass-through requests for
// the driver bridge) and
// turns the link's answer into its one answer record, m_rx_param, whose
// address every operation returns.
//
// Interfaces and request kinds:
//   "IIC" 0, "SPI" 1   bridge for registers (read, write), global, SoC and
//                      boot commands; register list reads fail
//   "ADB" 2            adb link for registers (read, write, list) and the
//                      global command of event 1 (bridge-file push); SoC
//                      and boot commands fail. Requests whose write bytes,
//                      list table or answer would not fit the link's
//                      1024-byte buffers (or the answer's 256 words) are
//                      refused ("Invalid args").
//   "MIPI" 3           bridge for global and boot commands only
//   "UART" 4, others   every request fails
//   "WIN" 5            driver bridge for register reads and writes, global
//                      and SoC commands as pass-through requests; boot
//                      commands fail
// Register requests of more than 255 registers, or whose address (or, in
// word mode, register) is wider than the 4 bytes of a 32-bit number, are
// refused ("Invalid args"; a width refused is logged with its reason).
//
// The adapter lives in a thread of its own. The queue calls it directly from
// the communication thread for short jobs, log-in, log-out and interface
// changes, and reaches it by queued signal for long jobs and boot steps; one
// lock keeps the links to one caller at a time. An operation reports its
// answer by returning it; it also emits sig_comm_changed for plug answers
// and, while m_answer_by_signal is set, for the answers of requests that
// reached it by queued signal (those run in its own thread). A receiver
// that keeps an answer copies it. The adb link runs its work in a thread
// of its own and emits its device answers in the caller's thread; whoever
// holds both locks takes the adapter's first, so the launcher's adb
// queries wait for a request in progress.
class CQvCommAdapter : public QObject
{
    Q_OBJECT

public:
    // comm_operate: the owning communication object (not used for calls);
    // comm_type: the first interface number; max_payload and next_timeout go
    // to the USB link, dll_path, guid and config to the driver-bridge
    // client, unchanged. The adapter starts its own thread and moves there.
    CQvCommAdapter(QObject *parent, QObject *comm_operate, quint32 comm_type, CQvGlobalFunction *global,
                   quint16 max_payload, quint16 next_timeout, const QString &dll_path, GUID guid,
                   SQvBridgeConfig config);
    // Ends the adapter's thread (after the request it runs), then the links.
    ~CQvCommAdapter() override;

    // Parameter readers: the job's map into the record, missing keys taking
    // their defaults, with one Process line (file only). False for a null
    // map or record; check_win_param also without a global-services object.
    bool check_usb_param(const QvAdapterParams *params, SQvRegAdapterParam *out);
    // check_usb_param's record, without its line.
    static SQvRegAdapterParam usb_param(const QvAdapterParams &params);
    bool check_adb_param(const QvAdapterParams *params, SQvRegAdapterParam *out);
    bool check_win_param(const QvAdapterParams *params, SQvRegAdapterParam *out);
    bool check_boot_param(const QvAdapterParams *params, SQvBootAdapterParam *out);
    bool check_global_param(const QvAdapterParams *params, SQvGlobalAdapterParam *out);

    // Queries that any thread may make; they never wait for a request.
    bool is_device_open() const;
    quint32 get_comm_type() const { return m_comm_type.load(); }
    // The bits of a job's "dev_addr" that its register requests carry to
    // the bus on the current interface (CQvBridgeFraming::
    // register_device_bits on the bridge): two numbers that agree in them
    // reach the same device. 0 on the adb link, whose device is its own
    // setting, not the job's; all bits on the driver bridge and on
    // interfaces that send no register request.
    quint16 register_device_bits(const QvAdapterParams &params) const;

    // Link settings: "max_payload" for the USB link, applied at once when no
    // request runs, else right before the next one; the adb link's folders,
    // command word and flags, applied after a request in progress (the
    // result is the adb link's). Null, or an interface without settings:
    // false.
    bool set_comm_param(QMap<QString, QString> *params);
    // How many times where register requests go changed on the adb link
    // (CQvAdbComm::target_changes: its device, access path, command word or
    // access type, whatever changed them). A job during which it changed
    // cannot tell which chip its later steps reach: the queue fails it.
    quint64 target_changes() const;
    // Logs out of the old link when it needs it (adb: "adb disconnect" and a
    // forced log-out; driver bridge), takes the new interface number and
    // logs in with the mode-change flag. True.
    bool change_comm_type(quint32 comm_type);

    // adb services of the launcher, on interface "ADB" only (otherwise
    // false, null and 0). enable_adb_logout and get_adb_mode never wait;
    // the others wait for a request in progress.
    bool enable_adb_logout(bool enabled);
    QStringList *get_chip_dir_list();
    bool find_adb_devices(QStringList *devices);
    bool connect_wireless_adb();
    int get_adb_mode();
    bool check_wireless_adb(QString *error, bool *final_failure);
    bool enter_wired_adb();

    // Runs one of the operations below and copies its answer into *answer
    // while the links are still this caller's: the record is overwritten by
    // the next caller's request. False, *answer untouched, when the
    // operation gave no answer.
    // plug_answers, when given, gets the number of plug answers given up to
    // the operation's end (see plug_answers()).
    bool copy_answer(const std::function<SQvCommRxParam *()> &operation, SQvCommRxParam *answer,
                     quint64 *plug_answers = nullptr);

    // The plug answers the links have given so far (a device logged in or
    // out, or lost during a request), counted as each is given, before it
    // is emitted: an answer given as the n-th is about the device the link
    // held after n - 1 of them. Any thread.
    quint64 plug_answers() const { return m_plug_answers.load(); }

    // The link and device generations (see CQvLinkGeneration): each plug
    // answer of a lost device, and each link switch, moves both as it is
    // given, before it is emitted and before any device that comes after
    // can be opened. A request (or command) made for an earlier device
    // generation is not sent: it fails with "Communication reset". Any
    // thread.
    CQvLinkGeneration *generation() { return &m_generation; }

    // Set by the queue before it posts a request by queued signal, cleared
    // when the answer arrived.
    void set_answer_by_signal(bool by_signal) { m_answer_by_signal.store(by_signal); }
    bool answer_by_signal() const { return m_answer_by_signal.load(); }
    // Set by the queue with each request it posts: the request belongs to a
    // quiet job, so what the adapter and its links log for it in the
    // adapter's thread is dropped (a direct call runs in the queue's quiet
    // scope already).
    void set_quiet_requests(bool quiet) { m_quiet_requests.store(quiet); }

    // A driver-bridge client answer into an answer record, as the last
    // request (kind, word mode) asks: plug answers keep only the message;
    // a good register read becomes one word per register (word mode, 4
    // little-endian bytes each) or per byte; a good SoC answer fails with
    // the SoC result text unless byte 18 is 0, else the bytes from 21 on
    // become little-endian words; a failed answer keeps the client's
    // length (at most 256 words) and message. state becomes 0, plug and ok
    // come from the client. Pure; never reads or writes outside the records.
    static void unpack_win_answer(const SQvWinDriverCommRxParam &rx, quint8 operate_kind, bool word_mode,
                                  SQvCommRxParam *answer);
    // An adb link answer into an answer record: the message always; for a
    // good register or list read the bytes become words, in word mode
    // grouped by data_bytes in data_endian order (0 little endian) and len
    // counting words, otherwise one byte per word; at most 256 words.
    // state becomes 0, plug and ok come from the link. Pure.
    static void unpack_adb_answer(const SQvAdbRxParam &rx, quint8 operate_kind, quint8 data_bytes, quint8 data_endian,
                                  SQvCommRxParam *answer);

    // The last request's kind and the framing state it left.
    SQvBridgeAdapterState bridge_state() const;

public slots:
    SQvCommRxParam *operate_regs(SQvRegBaseParam *p_request, QvAdapterParams *p_params);
    SQvCommRxParam *send_global_command(QList<quint32> *p_data, SQvGlobalAdapterParam *p_param);
    // Deletes the SQvSocBaseParam; the parameter record stays the caller's.
    SQvCommRxParam *send_soc_command(SQvSocBaseParam *p_request, SQvSocAdapterParam *p_param);
    SQvCommRxParam *send_boot_command(SQvBootBaseParam *p_request, QvAdapterParams *p_params);
    SQvCommRxParam *comm_on_received(SQvUsbHidRxParam *p_rx);
    SQvCommRxParam *comm_on_received(SQvWinDriverCommRxParam *p_rx);
    SQvCommRxParam *comm_on_received(SQvAdbRxParam *p_rx);
    bool log_in(bool mode_change = false);
    bool log_out(bool forced = false);

signals:
    void sig_comm_changed(QvAnswerPtr p_rx_param);
    void sig_send_data(SQvUsbHidTxParam *p_tx_param);
    void sig_wire_enter_in_wireless_mode();

private:
    bool usb_interface() const;
    // The answer failed: plug and ok cleared, reported.
    SQvCommRxParam *fail();
    // A request made for a device generation that has ended: failed,
    // unsent.
    bool stale(quint64 device);
    // Returns the answer and emits it when it must.
    SQvCommRxParam *report();
    void apply_staged_params();
    void refresh_device_state();
    void log(const QString &text, EQvLogType type, bool display);
    // The request reached the adapter by queued signal for a quiet job.
    bool quiet_request() const;

    bool usb_regs(const SQvRegBaseParam &request, const QvAdapterParams *params);
    bool win_regs(const SQvRegBaseParam &request, const QvAdapterParams *params);
    bool adb_regs(const SQvRegBaseParam &request, const QvAdapterParams *params);
    void exchange(SQvUsbHidTxParam *tx);
    SQvCommRxParam *win_ioctl(const SQvWinDriverCommIoctlCfg &request, bool soc);

    CQvGlobalFunction *m_global;
    QObject *m_comm_operate;
    CQvUsbComm *m_usb_comm = nullptr;
    CQvWinDriverComm *m_win_comm = nullptr;
    CQvAdbComm *m_adb_comm = nullptr;
    // The adb link's device folders as get_chip_dir_list last read them.
    QStringList m_chip_dirs;
    std::atomic<quint32> m_comm_type;
    // Framing state of the last request: ui_protocol, kind, data width and
    // order (m_ui_protocol, m_operate_kind, m_data_bytes, m_data_endian).
    SQvBridgeAdapterState m_state;
    bool m_word_mode = true;  // word mode of the last register request
    SQvCommRxParam m_rx_param;
    std::unique_ptr<CQvGlobalCodec> m_global_codec;
    std::unique_ptr<CQvProtocolLibrary> m_protocol_library;
    std::unique_ptr<CQvBootCodec> m_boot_codec;
    std::unique_ptr<CQvBridgeFraming> m_framing;
    std::atomic<bool> m_answer_by_signal{false};
    std::atomic<bool> m_quiet_requests{false};
    std::atomic<bool> m_usb_open{false};
    std::atomic<quint64> m_plug_answers{0};
    CQvLinkGeneration m_generation;

    // One request at a time on the links.
    mutable QRecursiveMutex m_lock;
    // Link settings waiting for the lock.
    QMutex m_staged_lock;
    QList<QMap<QString, QString>> m_staged_params;

    QThread *m_thread = nullptr;
};

#endif
