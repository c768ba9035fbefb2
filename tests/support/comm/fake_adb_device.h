#ifndef QV_TESTS_FAKE_ADB_DEVICE_H
#define QV_TESTS_FAKE_ADB_DEVICE_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The Android device behind the fake adb executable (built into the tests
// folder as "fake_adb/adb"): a state folder in a temporary folder, named
// to the fake by QV_FAKE_ADB_STATE, with the fake's folder put first on
// PATH so that the adb link finds it as "adb". Both are restored when the
// device goes.
//
// The state folder:
//   devices         lines "serial<TAB>state" of "adb devices"
//   devices_output  when present, the whole output of "adb devices"
//   tree/           the device's files; a file named qvrw is a register node
//   regs.bin        register memory: a register of width w at address a
//                   holds the bytes from a * w on
//   answer          when present, what every "cat qvrw" prints
//   ifconfig        what "ifconfig wlan0" prints
//   late            when present, milliseconds the node's next output (a
//                   read's answer, a write's echo) comes late; removed
//                   then. The shell takes no further line meanwhile.
//   options         key=value lines: rw_flag (1: commands carry an
//                   operation code; 0, the default: a command with data
//                   is a write), addr_endian (big, the default, or
//                   little), write_echo (1: a write prints the written
//                   bytes), push (ok, fail, kill), abi, split_output
//                   (1: a node prints its answer in two pieces, 300 ms
//                   apart), refuse (1: the node, and regtool, refuse
//                   every command line: "write error", status 1),
//                   unplug (1: at the next register command the device
//                   leaves the list and its shell dies), tcpip (ok,
//                   fail: "error: closed", status 1), connect (ok,
//                   refused: "failed to connect to ..." with status 1,
//                   refused_old: the same with status 0), stall
//                   (invocations of these kinds, separated by commas,
//                   start slowly: each sleeps stall_ms, 800 unless set,
//                   before it does or records anything; all of them, or
//                   the first stall_times of each kind; a kind is the
//                   command, "shell" for the interactive shell, or
//                   "shell <word>" for a single shell command),
//                   slow_shell (lines of the interactive shell whose
//                   first word, or whole line, is one of these,
//                   separated by commas, run slow_shell_ms late, 300
//                   unless set; the shell takes no further line
//                   meanwhile)
//   record          "adb <arguments>" per invocation, "$ <line>" per line
//                   an interactive shell received
//   shell.pid       the process ID of the last interactive shell
//
// QV_FAKE_ADB_STALL, QV_FAKE_ADB_STALL_MS and QV_FAKE_ADB_STALL_TIMES,
// when set, preset options "stall", "stall_ms" and "stall_times" of every
// device: a whole test run against adb programs that start slowly.
//
//     CQvFakeAdbDevice device(qv_fake_adb_dir());
//     device.set_devices({"R58M\tdevice"});
//     device.add_node("sys/bus/i2c/drivers/qvchip/2-0034");
class CQvFakeAdbDevice
{
public:
    explicit CQvFakeAdbDevice(const QString &fake_adb_dir);
    ~CQvFakeAdbDevice();

    QString state_dir() const { return m_state.path(); }
    // The fake's own folder and program.
    QString program_dir() const { return m_program_dir; }

    void set_devices(const QStringList &lines);
    QStringList devices() const;
    void set_devices_output(const QString &text);

    // A folder of the device tree (from "/"), and a register node in one.
    void add_folder(const QString &path);
    void add_node(const QString &folder);
    bool has_file(const QString &path) const;
    QByteArray file(const QString &path) const;
    void add_file(const QString &path, const QByteArray &bytes);
    void remove_file(const QString &path);

    void set_option(const QString &key, const QString &value);
    // The node's next output comes this late (see "late").
    void delay_next_output(int milliseconds);
    void set_answer(const QByteArray &text);
    void set_ifconfig(const QString &text);
    void set_registers(quint64 offset, const QByteArray &bytes);
    QByteArray registers(quint64 offset, int count) const;

    QStringList record() const;
    // The lines the interactive shells received, oldest first, without the
    // lines that print the adb link's end markers after each command.
    QStringList shell_lines() const;
    // The adb invocations without the leading "adb ", oldest first.
    QStringList commands() const;
    // The adb commands a link ran, as its log records them ("3|0|tx:adb
    // ..."), oldest first, without the leading "adb "; a shell line is
    // logged the same way, as "shell <line>". The link gives most commands
    // 500 ms and then kills them: on a busy machine the fake may not even
    // have started by then, so what the link ran is read from its log, and
    // record() tells only what reached the device.
    static QStringList link_commands(const QStringList &log_records);
    void clear_record();
    qint64 shell_pid() const;
    // Ends the last interactive shell as if the device went away (SIGKILL)
    // and waits up to 5 s until the process that started it has collected
    // it. False when there is none, or it is still there.
    bool kill_shell() const;

private:
    QString tree_path(const QString &path) const;
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

    QTemporaryDir m_state;
    QString m_program_dir;
    QByteArray m_old_path;
    QByteArray m_old_state;
    bool m_had_state = false;
};

#endif
