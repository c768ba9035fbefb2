#ifndef QV_COMM_ADB_COMM_H
#define QV_COMM_ADB_COMM_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <type_traits>

#include "comm/comm_types.h"
#include "core/global_function.h"

class QProcess;

// Result code of the adb link -> message. 9 to 16 are never set by the link.
inline const QMap<int, QString> adb_result_map = {
    {0, QStringLiteral("Adb device found")},     {1, QStringLiteral("Adb device lost")},
    {2, QStringLiteral("Read regs OK")},         {3, QStringLiteral("Read regs error")},
    {4, QStringLiteral("Write regs OK")},        {5, QStringLiteral("Write regs error")},
    {6, QStringLiteral("Adb response timeout")}, {7, QStringLiteral("Adb invalid args")},
    {8, QStringLiteral("Adb more devices")},     {9, QStringLiteral("Exti config OK")},
    {10, QStringLiteral("Exti config error")},   {11, QStringLiteral("Switch exti OK")},
    {12, QStringLiteral("Switch exti error")},   {13, QStringLiteral("Request cache OK")},
    {14, QStringLiteral("Request cache error")}, {15, QStringLiteral("Gpio control OK")},
    {16, QStringLiteral("Gpio control error")},  {17, QStringLiteral("Invalid access path")},
    {18, QStringLiteral("Push bridge file OK")}, {19, QStringLiteral("Push bridge file error")},
};

// Access type -> code: the kernel driver's register node, or the device's
// DSP reached through a command of its own.
inline const QMap<QString, int> adb_type_map = {
    {QStringLiteral("KERNEL"), 0},
    {QStringLiteral("ADSP"), 1},
};

// The link behind interface "ADB": a chip behind an Android device whose
// kernel driver offers the register node "qvrw" in the chip's driver
// folder (<drv_dir>/<chip_dir>/<dev_addr>). Register commands are written
// into the node, and read back, through one long-running "adb shell"; single
// adb commands list the devices, set up Wi-Fi debugging and copy a bridge
// file to the device.
//
// The node's verdict is the exit status of the command line: a read is
// "echo ... > qvrw && cat qvrw", so that a node that refuses the command
// is not read, and the shell prints the line's status with the command's
// end marker. A register request succeeds only with status 0 (and, for a
// read, the right number of items); a status that does not come within
// the wait is a time-out, a shell that ends first a lost device.
//
// adb runs as a child process: "<adb_dir>/adb" when that file exists, else
// "adb" from the PATH, with an argument list (never a shell command line).
// Every name that goes into a shell line (folders, the push's file, the
// command word) must be a safe name (CQvAdbOutput::is_safe_name) and is
// single-quoted where it is a file or folder; anything else is refused
// with "Adb invalid args" before it reaches the device.
//
// Threads: processes belong to the thread that made them, so the link
// runs all its adb work in one thread of its own. Every public operation
// may be called from any thread; it runs there while the caller waits.
// Device-found and device-lost answers are emitted with sig_comm_changed in
// the caller's thread once the operation is over. One answer record,
// valid until the next operation.
//
// The link starts no adb process before it is asked to do something with
// adb: the shell opens when a device is matched, not at construction, so a
// program that never uses interface "ADB" leaves adb alone. On destruction
// the link ends only its own children (the shell and a command still
// running) and, when it has used adb, runs "adb disconnect"; adb processes
// of other programs and the adb server are left alone.
class CQvAdbComm : public QObject
{
    Q_OBJECT

public:
    // The adapter passes empty chip_dir, dev_addr and adb_dir and
    // "sys/bus/i2c/drivers" as drv_dir.
    CQvAdbComm(QObject *parent, CQvGlobalFunction *global, const QString &chip_dir, const QString &dev_addr,
               const QString &drv_dir, const QString &adb_dir);
    ~CQvAdbComm() override;

    // Keys "drv_dir", "chip_dir", "dev_addr", "adb_dir", "call_cmd",
    // "rw_flag", "check_write_output_flag", "type", applied in that order.
    // The result is that of the last folder setting applied (true without
    // one), false also when a command word is refused; false for a null map.
    // A folder setting is done only when it leaves an access path (the
    // driver folder also while no chip folder is named); a value equal to
    // the current one is tried again while there is none.
    bool set_comm_param(QMap<QString, QString> *p_param);

    // Register operations. addr holds addr_bytes address bytes, data the
    // data_bytes x count bytes of a write, entries entry_count rows of one
    // count byte followed by addr_bytes address bytes. The time-out is not
    // used: the waits are the link's own. Answers at most 1024 bytes. A
    // list read needs operation codes ("rw_flag"): without them the node
    // cannot tell its table from a write, and it is refused ("Adb invalid
    // args") before it reaches the device.
    SQvAdbRxParam *read_regs(quint8 addr_bytes, quint8 data_bytes, quint32 count, const quint8 *addr, quint16 timeout);
    SQvAdbRxParam *write_regs(quint8 addr_bytes, quint8 data_bytes, quint32 count, const quint8 *addr,
                              const quint8 *data, quint16 timeout);
    SQvAdbRxParam *read_reg_list(quint8 addr_bytes, quint8 data_bytes, quint32 entry_count, const quint8 *entries,
                                 quint16 timeout);
    // Copies a PC file to a device folder: the low byte of each word is one
    // character of "<local path>/0<device folder>", ended by a zero byte.
    // The local path ends at the "/0" where it names a regular file; a
    // request without one is refused ("Adb invalid args"). "Push bridge
    // file OK" only when adb ended well and the device lists the file
    // afterwards.
    SQvAdbRxParam *push_bridge_file(QList<quint32> *p_data);

    // The serials "adb devices" lists as ready; false when none.
    bool find_devices(QStringList *p_devices);
    // Switches the USB-connected device to adb over Wi-Fi when it shares a
    // network with the PC; the register operations move over once only the
    // wireless device is listed. True, with the switch pending and the
    // wireless mode, only when "adb tcpip" and "adb connect" both ended
    // well and said so.
    bool connect_wireless();
    // True when only wireless devices are listed; otherwise the reason in
    // *p_message and, in wired mode, *p_flag true (both written only when
    // given).
    bool check_wireless(QString *p_message, bool *p_flag);
    // "adb disconnect", then matches the single listed device.
    bool enter_wired_mode();
    // "adb disconnect".
    void disconnect_adb();

    // The device folders found in the chip's driver folder.
    QStringList chip_dirs();
    // 0 wired, 1 wireless.
    int adb_mode() const { return m_adb_mode.load(); }
    // The link's log-out acts only while this is set; the queue clears it
    // while a job runs.
    void set_logout_enabled(bool enabled) { m_logout_enabled.store(enabled); }
    bool logout_enabled() const { return m_logout_enabled.load(); }

    // State for the adapter and the tests.
    int result();
    int type();
    QString call_cmd();
    QString access_path();
    QString device();
    bool matched();
    bool switch_pending();
    // How many times where register requests go changed: the device, the
    // access path, the command word or the access type, or a switch to the
    // wireless device was set up. Every operation counts the change it
    // leaves behind, whichever it is (settings, log-in, log-out, a lost
    // device, the switch, the move back to the wired device); one that
    // leaves them as they were does not. The request that completes a
    // switch set up before adds none. A job that saw it change cannot tell
    // which chip its later steps reach.
    quint64 target_changes() const { return m_target_changes.load(); }
    SQvAdbRxParam *rx_param() { return &m_rx_param; }

public slots:
    // Waits 1 s, lists the devices and matches a single one (device-found
    // answer); with a device matched and wireless mode, a second listed
    // device emits sig_wire_enter_in_wireless_mode. Always true.
    bool log_in();
    // Forgets the device: forced at once and quietly; otherwise only when
    // the matched device is no longer listed, with "adb disconnect" and a
    // device-lost answer. True unless a wireless switch is pending.
    bool log_out(bool forced = false);

signals:
    void sig_comm_changed(SQvAdbRxParam *p_rx_param);
    void sig_wire_enter_in_wireless_mode();

private slots:
    void readoutput_on_handle();
    void readerror_on_handle();

private:
    enum class EQvAdbEvent { Found, Lost, WirelessSecond };

    // Runs the work in the link's thread, the caller waiting; then emits
    // the answers and signals the work left.
    template <typename F>
    auto call(F work) -> std::invoke_result_t<F>;
    void emit_events();

    // All of the following run in the link's thread.
    void reset();
    QString adb_program() const;
    // A single adb command with its arguments; waits up to wait_ms for it to
    // end (killed after that). Its output; *ok says it ended with status 0.
    QString run_adb(const QStringList &arguments, int wait_ms, bool *ok = nullptr);
    void open_shell();
    // Waits until a shell just started answers (see open_shell).
    void await_shell();
    void close_shell();
    bool shell_running();
    // Writes the command, followed by a line that has the shell print the
    // command's end marker with its exit status, and returns the command's
    // own output: nothing that an earlier command printed after its wait
    // ended is taken, and a line of the output that only looks like a
    // marker (of a command not waited for) does not cut it. The output ends
    // at the marker only, waited for 5 s with wait, else 100 ms. *status:
    // the command's exit status, -1 when its marker did not come. A shell
    // that ends before the marker is a lost device.
    QString send_shell(const QString &command, bool wait, int *status = nullptr);
    void lost_device();
    void clear_device_state();
    // Where register requests go: device, access path, command word, type.
    QStringList target() const;
    // Counts a change of target() since the last operation ended.
    void count_target_change();
    // Forgets the chip folder's path, its device folders and the access
    // path made of them.
    void forget_access_path();
    void answer_plug(bool found);
    void answer(int result);
    void log(const QString &text, EQvLogType type, bool display, bool force = false);
    void log_trace(const QString &tx, const QString &rx);

    bool set_drv_dir(const QString &value);
    bool set_chip_dir(const QString &value);
    bool set_dev_addr(const QString &value);
    bool set_call_cmd(const QString &value);
    bool refuse_name(const QString &line, const QString &value);
    // Finds the chip folder in the driver folder and a device folder in
    // it, and has the shell change into it: true once the access path is
    // there (empty otherwise).
    bool setup_access_path();
    // A new shell at the access path; false, with the path emptied, when it
    // could not change into it.
    bool reopen_shell_at_access_path();
    bool enter_access_folder();

    bool devices(QStringList *serials);
    // Matches the one device listed and looks for its node; false when the
    // device was lost meanwhile (its loss is then answered).
    bool match_device(const QString &serial);
    bool check_device();
    bool do_log_in();
    bool do_log_out(bool forced);
    bool do_connect_wireless();
    bool do_check_wireless(QString *message, bool *flag);
    bool do_enter_wired_mode();

    // too_long: the caller's data or table did not fit its 1024-byte buffer.
    SQvAdbRxParam *operate(int operation, quint8 addr_bytes, quint8 data_bytes, quint32 count, const QByteArray &addr,
                           const QByteArray &body, bool too_long);
    QString register_command(int operation, quint8 addr_bytes, quint8 data_bytes, quint32 count, const QByteArray &addr,
                             const QByteArray &body);
    SQvAdbRxParam *do_push(const QByteArray &text);
    // path as adb will find it (absolute) when it names a regular file;
    // empty otherwise, and for a text that adb would read as an option.
    QString local_file(const QString &path) const;
    QString result_text() const { return adb_result_map.value(m_result); }

    QString m_adb_dir;
    CQvGlobalFunction *m_global;
    qint32 m_result = 1;
    qint32 m_type = 0;
    QProcess *m_shell = nullptr;
    QString m_drv_dir;
    QString m_chip_dir;
    QString m_dev_addr;
    QString m_driver_path;
    QString m_access_path;
    QString m_call_cmd;
    QString m_device;
    bool m_matched = false;
    bool m_login_idle = true;
    bool m_rw_flag = false;
    bool m_check_write_output = false;
    bool m_switch_pending = false;
    std::atomic<bool> m_logout_enabled{true};
    std::atomic<int> m_adb_mode{0};
    QStringList m_chip_dirs;
    SQvAdbRxParam m_rx_param;
    quint8 m_data_bytes = 0;
    quint16 m_reg_count = 0;

    // target() when the last operation ended, and the changes counted.
    QStringList m_target_seen;
    std::atomic<quint64> m_target_changes{0};

    // A shell command found the shell gone during the current operation.
    bool m_lost = false;
    // The access path set-up ran during the current settings.
    bool m_setup_ran = false;
    // The shell was asked to change into a device folder (whether it has
    // yet or not): it is no longer in its first folder, from which the
    // driver folder is named.
    bool m_shell_moved = false;
    // Shell commands written so far: the number in each end marker.
    quint64 m_commands_sent = 0;
    // End markers of commands whose wait ended before the marker came,
    // oldest first: only these, and the marker of the command waited for,
    // end a command's output.
    QList<QByteArray> m_owed_markers;
    // An adb command has run.
    bool m_adb_used = false;
    // Answers and signals of the current operation, emitted when it is over.
    QList<EQvAdbEvent> m_events;

    // The link's thread and an object of its own there that runs the work.
    QThread m_thread;
    QObject *m_worker = nullptr;
    // One caller at a time.
    QRecursiveMutex m_call_lock;
};

#endif
