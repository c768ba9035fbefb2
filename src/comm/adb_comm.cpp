#include "comm/adb_comm.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QProcess>
#include <QScopeGuard>

#include <cstring>
#include <utility>

#include "comm/adb_output.h"
#include "comm/ipv4_provider.h"
#include "core/convert.h"
#include "core/quiet_log_scope.h"

namespace {

enum {
    FOUND = 0,
    LOST = 1,
    READ_OK = 2,
    READ_ERROR = 3,
    WRITE_OK = 4,
    WRITE_ERROR = 5,
    TIMEOUT = 6,
    INVALID_ARGS = 7,
    MORE_DEVICES = 8,
    INVALID_ACCESS_PATH = 17,
    PUSH_OK = 18,
    PUSH_ERROR = 19
};

// Operation codes of the register command.
enum { OP_WRITE = 0, OP_READ = 1, OP_LIST = 2 };

constexpr int k_kernel = 0;
constexpr int k_adsp = 1;

// Waits of the single commands, in milliseconds. A command whose output
// the link reads (the device list, the phone's addresses) is waited for
// until it ends, within the 5 s a shell command has: cut short, it would
// tell of no device, or no network.
constexpr int k_short_wait_ms = 500;
constexpr int k_output_wait_ms = 5000;
// "adb tcpip" and "adb connect" are judged by how they end: each is given
// the time adb itself may take to reach the device over the network
// before it is killed (and then counts as failed).
constexpr int k_wireless_wait_ms = 10000;
// A push copies a whole file; it may take far longer than the other
// commands, and is given this long to end before it is killed.
constexpr int k_push_wait_ms = 60000;
// Starting the shell, and reaping a killed process.
constexpr int k_start_wait_ms = 5000;
constexpr int k_reap_wait_ms = 2000;
constexpr int k_write_wait_ms = 2000;
// Shell answers: one wait without the wait flag, and the cycle of the
// waiting read.
constexpr int k_single_wait_ms = 100;
constexpr int k_cycle_ms = 10;
// Cycles: up to 5 s for a shell command waited for to end at its marker.
// Every command whose output or outcome the link goes by is: a register
// command, the folder listings and the change into the access folder that
// a folder setting depends on, and the listings and the removal a push
// depends on. A busy device answers them late; one cut short would tell of
// no folder, or race a removal still to come.
constexpr int k_command_cycles = 500;
// Pauses of log-in and log-out.
constexpr unsigned long k_log_in_pause_ms = 1000;
constexpr unsigned long k_log_out_pause_ms = 500;
// Largest register count of one command (one byte in the command text).
constexpr quint32 k_max_count = 0xFF;
// Markers of commands given up that the link still looks for. A shell that
// has not printed this many of them is hung: the oldest are forgotten (a
// late line of one then counts as output, and the answer it lands in fails
// its item count).
constexpr int k_max_owed_markers = 64;

const QString k_adb = QStringLiteral("adb");
const QString k_echo = QStringLiteral("echo");
const QString k_wireless_port = QStringLiteral("5555");

QString hex(quint32 value)
{
    return value_to_hex_text(8, value, true);
}

// A safe name as one shell word.
QString quoted(const QString &name)
{
    return QLatin1Char('\'') + name + QLatin1Char('\'');
}

QByteArray bytes_of(const quint8 *bytes, quint32 count)
{
    if (bytes == nullptr || count == 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(bytes), static_cast<int>(count));
}

}  // namespace

CQvAdbComm::CQvAdbComm(QObject *parent, CQvGlobalFunction *global, const QString &chip_dir, const QString &dev_addr,
                       const QString &drv_dir, const QString &adb_dir)
    : QObject(parent),
      m_adb_dir(adb_dir),
      m_global(global),
      m_drv_dir(drv_dir),
      m_chip_dir(chip_dir),
      m_dev_addr(dev_addr)
{
    qRegisterMetaType<SQvAdbRxParam *>("SQvAdbRxParam*");
    reset();
    m_target_seen = target();
    m_thread.setObjectName(QStringLiteral("adb link"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    m_thread.start();
}

CQvAdbComm::~CQvAdbComm()
{
    {
        // The same wait as call(): the worker waits for no one.
        QMutexLocker locker(&m_call_lock);
        QMetaObject::invokeMethod(
            m_worker,
            [this] {
                close_shell();
                if (m_adb_used)
                    run_adb({QStringLiteral("disconnect")}, k_short_wait_ms);
            },
            Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
    delete m_worker;
}

// The caller waits here for the link's own worker (a blocking queued call).
// That wait cannot close a circle: the work only runs adb processes with
// bounded waits, logs (a record is handed to the log writer under a short
// lock, never through its event loop) and collects its signals in
// m_events, which the caller emits after the wait; it calls none of the
// public operations (they would take m_call_lock, which the waiting caller
// holds) and touches no object of another thread. Keep it so: the worker
// must never wait for any other thread.
template <typename F>
auto CQvAdbComm::call(F work) -> std::invoke_result_t<F>
{
    using R = std::invoke_result_t<F>;
    QMutexLocker locker(&m_call_lock);
    // The work logs as quietly as its caller: a quiet job's requests stay
    // quiet in the link's thread.
    const bool quiet = m_global != nullptr && m_global->thread_is_quiet();
    auto run = [this, &work, quiet]() -> R {
        const CQvQuietLogScope scope(m_global, quiet);
        // Counted before the caller has the result: an answer from a device
        // or folder moved to comes with its count.
        const auto counted = qScopeGuard([this] { count_target_change(); });
        m_lost = false;
        return work();
    };
    if constexpr (std::is_void_v<R>) {
        if (QThread::currentThread() == &m_thread)
            run();
        else
            QMetaObject::invokeMethod(m_worker, run, Qt::BlockingQueuedConnection);
        emit_events();
    } else {
        R result{};
        if (QThread::currentThread() == &m_thread)
            result = run();
        else
            QMetaObject::invokeMethod(m_worker, run, Qt::BlockingQueuedConnection, &result);
        emit_events();
        return result;
    }
}

void CQvAdbComm::emit_events()
{
    const QList<EQvAdbEvent> events = m_events;
    m_events.clear();
    for (EQvAdbEvent event : events) {
        if (event == EQvAdbEvent::WirelessSecond) {
            emit sig_wire_enter_in_wireless_mode();
            continue;
        }
        const bool found = event == EQvAdbEvent::Found;
        m_result = found ? FOUND : LOST;
        m_rx_param.plug = 1;
        m_rx_param.ok = found ? 1 : 0;
        m_rx_param.message = result_text();
        emit sig_comm_changed(&m_rx_param);
    }
}

void CQvAdbComm::readoutput_on_handle() { }

void CQvAdbComm::readerror_on_handle() { }

// ---------------------------------------------------------------- processes

void CQvAdbComm::reset()
{
    m_call_cmd = k_echo;
    m_access_path.clear();
    m_driver_path.clear();
    m_device.clear();
    m_rx_param.message.clear();
    m_result = LOST;
    m_type = k_kernel;
    m_adb_mode.store(0);
    m_matched = false;
    m_rw_flag = false;
    m_check_write_output = false;
    m_switch_pending = false;
    m_login_idle = true;
    m_logout_enabled.store(true);
    m_rx_param.plug = 0;
    m_rx_param.ok = 0;
    m_rx_param.len = 0;
    m_data_bytes = 0;
    m_reg_count = 0;
}

void CQvAdbComm::log(const QString &text, EQvLogType type, bool display, bool force)
{
    if (m_global != nullptr)
        m_global->print_log(text, type, display, force);
}

// The command lines and what came back go to the log file even for a
// quiet job's requests, and while logging is switched off.
void CQvAdbComm::log_trace(const QString &tx, const QString &rx)
{
    log(QStringLiteral("tx:%1").arg(tx), EQvLogType::Process, false, true);
    log(QStringLiteral("rx:%1").arg(rx), EQvLogType::Process, false, true);
}

QString CQvAdbComm::adb_program() const
{
    if (!m_adb_dir.isEmpty()) {
        const QFileInfo program(m_adb_dir + QLatin1Char('/') + k_adb);
        if (program.isFile())
            return program.absoluteFilePath();
    }
    return k_adb;
}

QString CQvAdbComm::run_adb(const QStringList &arguments, int wait_ms, bool *ok)
{
    m_adb_used = true;
    QProcess process;
    process.setProgram(adb_program());
    process.setArguments(arguments);
    if (!m_adb_dir.isEmpty())
        process.setWorkingDirectory(m_adb_dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    const bool ended = process.waitForFinished(wait_ms);
    if (!ended && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(k_reap_wait_ms);
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    if (ok != nullptr)
        *ok = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    log_trace(k_adb + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')), output);
    return output;
}

void CQvAdbComm::open_shell()
{
    close_shell();
    // A new shell owes no marker of the last one, and starts in its first
    // folder.
    m_owed_markers.clear();
    m_shell_moved = false;
    m_shell = new QProcess;
    if (!m_adb_dir.isEmpty())
        m_shell->setWorkingDirectory(m_adb_dir);
    // Only what the device's commands print on their output is read.
    m_shell->setStandardErrorFile(QProcess::nullDevice());
    run_adb({QStringLiteral("root")}, k_short_wait_ms);
    run_adb({QStringLiteral("remount")}, k_short_wait_ms);
    m_shell->setProgram(adb_program());
    m_shell->setArguments({QStringLiteral("shell")});
    m_shell->start(QIODevice::ReadWrite);
    if (m_shell->waitForStarted(k_start_wait_ms))
        await_shell();
}

void CQvAdbComm::await_shell()
{
    // A started adb may take a while before its shell runs on the device
    // (a busy PC, a slow device, a server that starts first). The first
    // command is written once the shell has answered a line of the link's
    // own, within the time given to start it: the command's wait is then
    // its own, not spent on the start. A shell that has not answered by
    // then owes its marker, as a command does.
    const QByteArray marker = CQvAdbOutput::end_marker(++m_commands_sent);
    m_shell->write("echo " + marker + " $?\n");
    m_shell->waitForBytesWritten(k_write_wait_ms);
    QByteArray printed;
    bool ended = false;
    QDeadlineTimer deadline(k_start_wait_ms);
    while (!ended && !deadline.hasExpired() && m_shell->state() == QProcess::Running) {
        m_shell->waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), k_cycle_ms)));
        printed += m_shell->readAllStandardOutput();
        CQvAdbOutput::command_output(printed, marker, m_owed_markers, &ended);
    }
    if (!ended)
        m_owed_markers.append(marker);
}

void CQvAdbComm::close_shell()
{
    if (m_shell == nullptr)
        return;
    if (m_shell->state() != QProcess::NotRunning) {
        m_shell->kill();
        m_shell->waitForFinished(k_reap_wait_ms);
    }
    delete m_shell;
    m_shell = nullptr;
}

bool CQvAdbComm::shell_running()
{
    if (m_shell == nullptr || m_shell->state() != QProcess::Running)
        return false;
    // Takes notice of a shell that has ended since the last look.
    m_shell->waitForFinished(0);
    return m_shell->state() == QProcess::Running;
}

QString CQvAdbComm::send_shell(const QString &command, bool wait, int *status)
{
    if (status != nullptr)
        *status = -1;
    if (!shell_running()) {
        // One device-lost answer per operation.
        if (!m_lost)
            lost_device();
        return QString();
    }
    while (m_shell->waitForReadyRead(0)) { }
    // What came while the link was idle is dropped; an owed marker among it
    // is owed no more (a line like it from now on is output).
    const QByteArray idle_output = m_shell->readAllStandardOutput();
    if (!m_owed_markers.isEmpty() && !idle_output.isEmpty()) {
        bool none = false;
        QList<QByteArray> came;
        CQvAdbOutput::command_output(idle_output, QByteArray(), m_owed_markers, &none, nullptr, &came);
        for (const QByteArray &seen : qAsConst(came))
            m_owed_markers.removeAll(seen);
    }
    // The shell prints a marker line of this command's own after it, with
    // the command's exit status: what comes before an earlier command's
    // marker is that command's (an answer that came after its wait ended),
    // and this command's output is complete once its marker is there.
    const QByteArray marker = CQvAdbOutput::end_marker(++m_commands_sent);
    m_shell->write(command.toLocal8Bit() + "\necho " + marker + " $?\n");
    m_shell->waitForBytesWritten(k_write_wait_ms);

    QByteArray printed;
    QByteArray own;
    bool ended = false;
    int exit_status = -1;
    QList<QByteArray> owed_seen;
    auto take = [&]() {
        const QByteArray chunk = m_shell->readAllStandardOutput();
        if (chunk.isEmpty())
            return false;
        printed += chunk;
        const int before = own.size();
        own = CQvAdbOutput::command_output(printed, marker, m_owed_markers, &ended, &exit_status, &owed_seen);
        return own.size() != before;
    };
    // Without the wait flag one wait of up to 100 ms, with it up to 5 s;
    // either ends at the command's marker only: a pause between pieces of
    // the output, long on a busy machine, does not cut it. The waits are
    // times: slow cycles do not lengthen them.
    QDeadlineTimer deadline(wait ? qint64(k_command_cycles) * k_cycle_ms : qint64(k_single_wait_ms));
    while (!ended && !deadline.hasExpired()) {
        m_shell->waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), k_cycle_ms)));
        const bool more = take();
        if (!ended && !more && m_shell->state() == QProcess::NotRunning)
            break;
    }
    // The owed markers that came are owed no more (a line like one of them
    // from now on is output); this command's is owed when it did not come.
    for (const QByteArray &seen : qAsConst(owed_seen))
        m_owed_markers.removeAll(seen);
    if (!ended) {
        m_owed_markers.append(marker);
        while (m_owed_markers.size() > k_max_owed_markers)
            m_owed_markers.removeFirst();
    }
    const QString output = QString::fromLocal8Bit(own);
    log_trace(QStringLiteral("adb shell %1").arg(command), output);
    if (!ended && !shell_running()) {
        // The shell ended before the command did (the device went away):
        // whatever came is not the command's answer.
        if (!m_lost)
            lost_device();
        return QString();
    }
    if (status != nullptr)
        *status = exit_status;
    return output;
}

// ---------------------------------------------------------------- answers

void CQvAdbComm::answer_plug(bool found)
{
    m_result = found ? FOUND : LOST;
    m_rx_param.plug = 1;
    m_rx_param.ok = found ? 1 : 0;
    m_rx_param.message = result_text();
    m_events.append(found ? EQvAdbEvent::Found : EQvAdbEvent::Lost);
}

void CQvAdbComm::answer(int result)
{
    m_result = result;
    m_rx_param.plug = 0;
    m_rx_param.ok = (result == READ_OK || result == WRITE_OK || result == PUSH_OK) ? 1 : 0;
    m_rx_param.message = result_text();
}

void CQvAdbComm::clear_device_state()
{
    m_adb_mode.store(0);
    m_device.clear();
    m_matched = false;
    forget_access_path();
}

QStringList CQvAdbComm::target() const
{
    // A pending switch to the wireless device is a move already: the next
    // request that finds the one device left goes there.
    return {m_device, m_access_path, m_call_cmd, QString::number(m_type),
            m_switch_pending ? QStringLiteral("switching") : QString()};
}

void CQvAdbComm::count_target_change()
{
    QStringList now = target();
    if (now == m_target_seen)
        return;
    m_target_seen = std::move(now);
    ++m_target_changes;
}

void CQvAdbComm::forget_access_path()
{
    m_driver_path.clear();
    m_access_path.clear();
    m_chip_dirs.clear();
}

void CQvAdbComm::lost_device()
{
    m_lost = true;
    clear_device_state();
    close_shell();
    log(QStringLiteral("Lost adb device."), EQvLogType::Info, false);
    answer_plug(false);
}

// ---------------------------------------------------------------- settings

bool CQvAdbComm::set_comm_param(QMap<QString, QString> *p_param)
{
    if (p_param == nullptr)
        return false;
    const QMap<QString, QString> param = *p_param;
    return call([this, &param] {
        m_setup_ran = false;
        bool result = true;
        if (param.contains(QStringLiteral("drv_dir")))
            result = set_drv_dir(param.value(QStringLiteral("drv_dir")));
        if (param.contains(QStringLiteral("chip_dir")))
            result = set_chip_dir(param.value(QStringLiteral("chip_dir")));
        if (param.contains(QStringLiteral("dev_addr")))
            result = set_dev_addr(param.value(QStringLiteral("dev_addr")));
        if (param.contains(QStringLiteral("adb_dir")))
            m_adb_dir = param.value(QStringLiteral("adb_dir"));
        bool command_ok = true;
        if (param.contains(QStringLiteral("call_cmd")))
            command_ok = set_call_cmd(param.value(QStringLiteral("call_cmd")));
        if (param.contains(QStringLiteral("rw_flag")))
            m_rw_flag = is_true_text(param.value(QStringLiteral("rw_flag")));
        if (param.contains(QStringLiteral("check_write_output_flag")))
            m_check_write_output = is_true_text(param.value(QStringLiteral("check_write_output_flag")));
        if (param.contains(QStringLiteral("type"))) {
            const QString type = param.value(QStringLiteral("type"));
            if (adb_type_map.contains(type)) {
                m_type = adb_type_map.value(type);
                if (m_type == k_kernel)
                    m_call_cmd = k_echo;
            }
        }
        return result && command_ok;
    });
}

bool CQvAdbComm::refuse_name(const QString &line, const QString &value)
{
    m_result = INVALID_ARGS;
    log(line.arg(value), EQvLogType::Error, true);
    return false;
}

// A folder setting is done when it leaves an access path (the driver
// folder also while no chip folder is named, there being nothing to look
// for yet). A value equal to the current one is taken at once only then;
// otherwise it is tried again, as a new one is, and reports what it found.

bool CQvAdbComm::set_drv_dir(const QString &value)
{
    const QString line = QStringLiteral("Invalid driver directory: %1.");
    if (value == m_drv_dir && !m_access_path.isEmpty())
        return true;
    if (!value.isEmpty() && !CQvAdbOutput::is_safe_name(value))
        return refuse_name(line, value);
    m_drv_dir = value;
    if (!value.isEmpty() && (m_chip_dir.isEmpty() || setup_access_path()))
        return true;
    // No driver folder leaves no way to the node of the one before.
    forget_access_path();
    log(line.arg(value), EQvLogType::Error, true);
    return false;
}

bool CQvAdbComm::set_chip_dir(const QString &value)
{
    const QString line = QStringLiteral("Invalid chip directory: %1.");
    if (value == m_chip_dir && !m_access_path.isEmpty())
        return true;
    if (!value.isEmpty() && !CQvAdbOutput::is_safe_name(value))
        return refuse_name(line, value);
    // The driver folder of the same settings has just looked for this chip
    // folder: its outcome stands.
    const bool looked = value == m_chip_dir && m_setup_ran;
    m_chip_dir = value;
    if (!looked && setup_access_path())
        return true;
    if (!looked)
        log(line.arg(value), EQvLogType::Error, true);
    return false;
}

bool CQvAdbComm::set_dev_addr(const QString &value)
{
    const QString line = QStringLiteral("Invalid device address: %1.");
    if (value == m_dev_addr && !m_access_path.isEmpty())
        return true;
    if (!value.isEmpty() && !CQvAdbOutput::is_safe_name(value))
        return refuse_name(line, value);
    m_dev_addr = value;
    if (!m_driver_path.isEmpty() && !m_chip_dirs.isEmpty()) {
        if (!m_chip_dirs.contains(m_dev_addr))
            m_dev_addr = m_chip_dirs.first();
        m_access_path = m_driver_path + QLatin1Char('/') + m_dev_addr;
        // The shell starts again in the new folder; one that is gone meets
        // the next request.
        if (!shell_running() || reopen_shell_at_access_path()) {
            log(QStringLiteral("Matched to valid adb access path: %1.").arg(m_access_path), EQvLogType::Info, false);
            return true;
        }
    }
    log(line.arg(value), EQvLogType::Error, true);
    m_access_path.clear();
    return false;
}

bool CQvAdbComm::set_call_cmd(const QString &value)
{
    if (!CQvAdbOutput::is_safe_name(value))
        return refuse_name(QStringLiteral("Invalid adb command word: %1."), value);
    m_call_cmd = value;
    return true;
}

bool CQvAdbComm::reopen_shell_at_access_path()
{
    close_shell();
    open_shell();
    return enter_access_folder();
}

bool CQvAdbComm::enter_access_folder()
{
    // Register commands name the node by itself: the shell must be in its
    // folder before the path counts.
    int status = -1;
    // A change that comes after its wait still moves the shell.
    m_shell_moved = true;
    send_shell(QStringLiteral("cd ") + quoted(m_access_path), true, &status);
    if (status == 0)
        return true;
    m_access_path.clear();
    return false;
}

bool CQvAdbComm::setup_access_path()
{
    if (!m_matched || !shell_running())
        return false;
    m_setup_ran = true;
    // The shell starts again in its first folder, once it was asked to
    // leave it (a path found before, a change that came late, a log-out
    // that kept the shell).
    if (m_shell_moved) {
        close_shell();
        open_shell();
    }
    // The path counts once it is found again; so do the chip folder and
    // its device folders, from which a device folder setting makes one.
    forget_access_path();
    if (m_drv_dir.isEmpty() || m_chip_dir.isEmpty())
        return false;
    // Each listing is waited for to its end: one that came late, cut short,
    // would tell of no folder.
    int status = -1;
    const QString drivers = send_shell(QStringLiteral("ls ") + quoted(m_drv_dir), true, &status);
    if (status != 0 || !drivers.contains(m_chip_dir))
        return false;
    m_driver_path = m_drv_dir + QLatin1Char('/') + m_chip_dir;
    const QString folders = send_shell(QStringLiteral("ls ") + quoted(m_driver_path), true, &status);
    if (status != 0)
        return false;
    m_chip_dirs = CQvAdbOutput::device_folders(folders);
    // A chip folder without a device folder gives no register node.
    if (m_chip_dirs.isEmpty())
        return false;
    if (!m_chip_dirs.contains(m_dev_addr))
        m_dev_addr = m_chip_dirs.first();
    m_access_path = m_driver_path + QLatin1Char('/') + m_dev_addr;
    if (!enter_access_folder())
        return false;
    log(QStringLiteral("Matched to valid adb access path: %1.").arg(m_access_path), EQvLogType::Info, false);
    return true;
}

// ---------------------------------------------------------------- registers

QString CQvAdbComm::register_command(int operation, quint8 addr_bytes, quint8 data_bytes, quint32 count,
                                     const QByteArray &addr, const QByteArray &body)
{
    // Without operation codes the node tells a read from a write by the
    // length of the line alone, and a list read's table may be as long as
    // a write's address and data: the node would write it.
    if (operation == OP_LIST && !m_rw_flag) {
        log(QStringLiteral("A list read needs operation codes on the register lines (rw_flag): without them the "
                           "node may take it for a write. Not sent."),
            EQvLogType::Error, true);
        m_result = INVALID_ARGS;
        return QString();
    }
    QStringList items{m_call_cmd};
    if (m_rw_flag)
        items << hex(static_cast<quint32>(operation));
    items << hex(addr_bytes) << hex(data_bytes) << hex(count);
    if (operation == OP_LIST) {
        for (char byte : body)
            items << hex(static_cast<quint8>(byte));
    } else {
        if (addr.isEmpty()) {
            m_result = INVALID_ARGS;
            return QString();
        }
        for (char byte : addr)
            items << hex(static_cast<quint8>(byte));
        if (operation == OP_WRITE) {
            for (char byte : body)
                items << hex(static_cast<quint8>(byte));
        }
    }
    QString command = items.join(QLatin1Char(' '));
    if (m_call_cmd == k_echo)
        command += QStringLiteral(" > qvrw");
    // The node is read only after it took the command: a refused command
    // leaves the node's earlier answer there, and its exit status is the
    // line's.
    if (operation != OP_WRITE && m_type == k_kernel)
        command += QStringLiteral(" && cat qvrw");
    return command;
}

SQvAdbRxParam *CQvAdbComm::operate(int operation, quint8 addr_bytes, quint8 data_bytes, quint32 count,
                                   const QByteArray &addr, const QByteArray &body, bool too_long)
{
    if (m_access_path.isEmpty() && m_type != k_adsp) {
        answer(INVALID_ACCESS_PATH);
        return &m_rx_param;
    }
    if (!check_device()) {
        answer(MORE_DEVICES);
        return &m_rx_param;
    }
    if (m_lost)
        return &m_rx_param;
    // Moved over to the wireless device, the link has the node's folder
    // only when it found it there.
    if (m_access_path.isEmpty() && m_type != k_adsp) {
        answer(INVALID_ACCESS_PATH);
        return &m_rx_param;
    }
    // The answer and the written bytes must fit the 1024-byte buffers, and
    // a count must fit its byte in the command.
    quint32 registers = count;
    if (operation == OP_LIST) {
        registers = 0;
        const int row = addr_bytes + 1;
        for (int i = 0; i + row <= body.size(); i += row)
            registers += static_cast<quint8>(body.at(i));
    }
    const quint64 answer_bytes = static_cast<quint64>(data_bytes) * registers;
    const bool fits = !too_long && count <= k_max_count && answer_bytes <= QV_ADB_DATA_BYTES;
    if (!fits || (operation != OP_READ && body.isEmpty())) {
        answer(INVALID_ARGS);
        return &m_rx_param;
    }
    const QString command = register_command(operation, addr_bytes, data_bytes, count, addr, body);
    if (command.isEmpty()) {
        answer(m_result);
        return &m_rx_param;
    }
    if (operation != OP_WRITE) {
        m_data_bytes = data_bytes;
        m_reg_count = static_cast<quint16>(registers);
    }
    // Every register command is waited for up to its end marker: the exit
    // status there is the node's verdict, a write's too. A command that
    // failed, or whose status never came, is a failed answer whatever it
    // printed.
    int status = -1;
    const QString output = send_shell(command, true, &status);
    if (m_lost)
        return &m_rx_param;
    if (status < 0) {
        answer(TIMEOUT);
        return &m_rx_param;
    }
    if (operation == OP_WRITE) {
        const bool taken = status == 0 && (!m_check_write_output || CQvAdbOutput::written_data_matches(output, body));
        answer(taken ? WRITE_OK : WRITE_ERROR);
        return &m_rx_param;
    }
    bool whole = true;
    const QByteArray items = CQvAdbOutput::read_items(output, &whole);
    const int expected = m_data_bytes * m_reg_count;
    if (status != 0 || !whole) {
        // A value that is no register's byte fails the read: skipped, it
        // would move the values after it into the wrong registers.
        answer(READ_ERROR);
    } else if (items.isEmpty()) {
        answer(TIMEOUT);
    } else if (items.size() != expected) {
        answer(READ_ERROR);
    } else {
        std::memcpy(m_rx_param.data, items.constData(), static_cast<size_t>(expected));
        m_rx_param.len = static_cast<quint16>(expected);
        answer(READ_OK);
    }
    return &m_rx_param;
}

SQvAdbRxParam *CQvAdbComm::read_regs(quint8 addr_bytes, quint8 data_bytes, quint32 count, const quint8 *addr,
                                     quint16 timeout)
{
    Q_UNUSED(timeout)
    const QByteArray address = bytes_of(addr, addr_bytes);
    return call([&] { return operate(OP_READ, addr_bytes, data_bytes, count, address, QByteArray(), false); });
}

SQvAdbRxParam *CQvAdbComm::write_regs(quint8 addr_bytes, quint8 data_bytes, quint32 count, const quint8 *addr,
                                      const quint8 *data, quint16 timeout)
{
    Q_UNUSED(timeout)
    const QByteArray address = bytes_of(addr, addr_bytes);
    // Data beyond the 1024-byte buffer is not read: such a write is refused.
    const quint64 size = static_cast<quint64>(data_bytes) * count;
    const bool too_long = size > QV_ADB_DATA_BYTES;
    const QByteArray body = too_long ? QByteArray() : bytes_of(data, static_cast<quint32>(size));
    return call([&] { return operate(OP_WRITE, addr_bytes, data_bytes, count, address, body, too_long); });
}

SQvAdbRxParam *CQvAdbComm::read_reg_list(quint8 addr_bytes, quint8 data_bytes, quint32 entry_count,
                                         const quint8 *entries, quint16 timeout)
{
    Q_UNUSED(timeout)
    // A table beyond the 1024-byte buffer is not read: such a list is refused.
    const quint64 size = static_cast<quint64>(entry_count) * (addr_bytes + 1u);
    const bool too_long = size > QV_ADB_DATA_BYTES;
    const QByteArray table = too_long ? QByteArray() : bytes_of(entries, static_cast<quint32>(size));
    return call([&] { return operate(OP_LIST, addr_bytes, data_bytes, entry_count, QByteArray(), table, too_long); });
}

// ---------------------------------------------------------------- push

SQvAdbRxParam *CQvAdbComm::push_bridge_file(QList<quint32> *p_data)
{
    QByteArray text;
    if (p_data != nullptr) {
        for (quint32 word : *p_data) {
            const char byte = static_cast<char>(word & 0xFF);
            if (byte == 0)
                break;
            text.append(byte);
        }
    }
    const bool given = p_data != nullptr;
    return call([&] {
        if (!given) {
            answer(PUSH_ERROR);
            return &m_rx_param;
        }
        return do_push(text);
    });
}

QString CQvAdbComm::local_file(const QString &path) const
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('-')))
        return QString();
    // adb runs in m_adb_dir when that is set: a relative path is its.
    const QString absolute =
        m_adb_dir.isEmpty() ? QFileInfo(path).absoluteFilePath() : QDir(m_adb_dir).absoluteFilePath(path);
    return QFileInfo(absolute).isFile() ? absolute : QString();
}

SQvAdbRxParam *CQvAdbComm::do_push(const QByteArray &text)
{
    const QString request = QString::fromLocal8Bit(text);
    // "/0" may stand inside the local path too (a folder whose name starts
    // with "0"), and inside the device folder ("/storage/emulated/0"): the
    // separator is the one that ends the local path at a regular file. No
    // other place can: a path that runs on through a file names nothing.
    const QString separator = QStringLiteral("/0");
    QString local;
    QString folder;
    for (int at = request.indexOf(separator); at >= 0 && local.isEmpty(); at = request.indexOf(separator, at + 1)) {
        local = local_file(request.left(at));
        folder = request.mid(at + separator.size());
    }
    const QString name = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
    if (local.isEmpty() || !CQvAdbOutput::is_safe_name(folder) || !CQvAdbOutput::is_safe_name(name)) {
        refuse_name(QStringLiteral("Invalid bridge file: %1."), request);
        answer(INVALID_ARGS);
        return &m_rx_param;
    }
    // The matched device's shell first: one that ended is a lost device,
    // and nothing of the push goes to whatever device is listed now. Each
    // single command names the matched device: adb refuses it when that
    // device has gone meanwhile.
    int status = -1;
    if (!shell_running()) {
        lost_device();
        return &m_rx_param;
    }
    const QStringList to_device{QStringLiteral("-s"), m_device};
    run_adb(to_device + QStringList{QStringLiteral("shell"), QStringLiteral("setenforce"), QStringLiteral("0")},
            k_short_wait_ms);
    const QString target = quoted(folder + QLatin1Char('/') + name);
    const QString before = send_shell(QStringLiteral("ls ") + target, true, &status);
    if (m_lost)
        return &m_rx_param;
    if (status == 0 && before.contains(name)) {
        send_shell(QStringLiteral("rm ") + target, true, &status);
        if (m_lost)
            return &m_rx_param;
        // A removal that has not ended may still come after the push and
        // take the new file with it: nothing is pushed.
        if (status < 0) {
            answer(PUSH_ERROR);
            return &m_rx_param;
        }
    }
    bool pushed = false;
    run_adb(to_device + QStringList{QStringLiteral("push"), local, folder}, k_push_wait_ms, &pushed);
    const QString after = send_shell(QStringLiteral("ls ") + target, true, &status);
    const bool listed = status == 0 && after.contains(name);
    send_shell(QStringLiteral("chmod 0777 ") + quoted(folder), false);
    if (m_lost)
        return &m_rx_param;
    // A push that was killed, ran out of time or failed may leave part of
    // the file behind: only a push that ended well counts.
    answer(pushed && listed ? PUSH_OK : PUSH_ERROR);
    return &m_rx_param;
}

// ---------------------------------------------------------------- devices

bool CQvAdbComm::devices(QStringList *serials)
{
    const QString output = run_adb({QStringLiteral("devices")}, k_output_wait_ms);
    serials->clear();
    if (output.isEmpty()) {
        log(QStringLiteral("ADB failed to find device."), EQvLogType::Warning, true);
        return false;
    }
    *serials = CQvAdbOutput::devices(output);
    return !serials->isEmpty();
}

bool CQvAdbComm::match_device(const QString &serial)
{
    if (!shell_running())
        open_shell();
    // A device whose shell did not start (adb refuses it, say, while a
    // device it lists and the link does not take is there) is no match: no
    // request could reach it, and the next log-in looks again.
    if (!shell_running()) {
        log(QStringLiteral("Failed to open an adb shell on device %1: not matched.").arg(serial), EQvLogType::Error,
            false);
        close_shell();
        return false;
    }
    m_adb_mode.store(0);
    m_device = serial;
    m_matched = true;
    // Only logged: the register commands are the same for every ABI.
    run_adb({QStringLiteral("shell"), QStringLiteral("getprop"), QStringLiteral("ro.product.cpu.abi")},
            k_short_wait_ms);
    setup_access_path();
    // Gone while its folders were looked for: its loss is the last word.
    if (m_lost)
        return false;
    log(QStringLiteral("Matched to adb device: %1.").arg(serial), EQvLogType::Info, false);
    answer_plug(true);
    return true;
}

bool CQvAdbComm::check_device()
{
    if (!m_switch_pending)
        return true;
    QStringList serials;
    devices(&serials);
    if (serials.size() != 1)
        return false;
    if (m_shell != nullptr) {
        m_switch_pending = false;
        m_device = serials.first();
        // The one device left may be the cable's as well as the Wi-Fi's.
        m_adb_mode.store(CQvAdbOutput::is_wireless_serial(m_device) ? 1 : 0);
        m_matched = false;
        forget_access_path();
        close_shell();
        log(QStringLiteral("Lost adb device."), EQvLogType::Info, false);
        open_shell();
        // The device moved to has no shell: it is lost as well.
        if (!shell_running()) {
            lost_device();
            return true;
        }
        m_matched = true;
        setup_access_path();
        log(QStringLiteral("Matched to adb device: %1.").arg(m_device), EQvLogType::Info, false);
        // The move was counted when the switch was set up: a job begun
        // since then meets its device here, with its first request.
        if (!m_access_path.isEmpty())
            m_target_seen = target();
    }
    return true;
}

bool CQvAdbComm::find_devices(QStringList *p_devices)
{
    if (p_devices == nullptr)
        return false;
    return call([this, p_devices] { return devices(p_devices); });
}

bool CQvAdbComm::do_log_in()
{
    if (!m_login_idle)
        return true;
    m_login_idle = false;
    QThread::msleep(k_log_in_pause_ms);
    QStringList serials;
    if (devices(&serials)) {
        if (!m_matched) {
            if (serials.size() == 1)
                match_device(serials.first());
            else
                log(QStringLiteral("Cannot support more then one adb device."), EQvLogType::Error, false);
        } else if (serials.size() > 1 && m_adb_mode.load() == 1) {
            m_events.append(EQvAdbEvent::WirelessSecond);
        }
    }
    m_login_idle = true;
    return true;
}

bool CQvAdbComm::log_in()
{
    return call([this] { return do_log_in(); });
}

bool CQvAdbComm::do_log_out(bool forced)
{
    if (!m_logout_enabled.load())
        return !m_switch_pending;
    QThread::msleep(k_log_out_pause_ms);
    bool leave = forced;
    if (!leave && m_matched) {
        QStringList serials;
        leave = !devices(&serials);
    }
    if (!leave)
        return !m_switch_pending;
    clear_device_state();
    if (!forced) {
        close_shell();
        run_adb({QStringLiteral("disconnect")}, k_short_wait_ms);
        log(QStringLiteral("Lost adb device."), EQvLogType::Info, false);
        answer_plug(false);
    }
    return !m_switch_pending;
}

bool CQvAdbComm::log_out(bool forced)
{
    return call([this, forced] { return do_log_out(forced); });
}

bool CQvAdbComm::do_connect_wireless()
{
    const QString warning = QStringLiteral("Failed to connect to wireless ADB: %1");
    const QString ifconfig =
        run_adb({QStringLiteral("shell"), QStringLiteral("ifconfig"), QStringLiteral("wlan0")}, k_output_wait_ms);
    const QStringList phone = CQvAdbOutput::phone_addresses(ifconfig);
    if (phone.isEmpty()) {
        log(warning.arg(QStringLiteral("phone not connected to valid wifi.")), EQvLogType::Warning, true);
        return false;
    }
    const QStringList pc = CQvIpv4Provider::current()->addresses();
    if (pc.isEmpty()) {
        log(warning.arg(QStringLiteral("pc not connected to valid wifi.")), EQvLogType::Warning, true);
        return false;
    }
    const QString address = CQvAdbOutput::shared_network_address(phone, pc);
    if (address.isEmpty()) {
        log(warning.arg(QStringLiteral("phone and pc in different wifi.")), EQvLogType::Warning, true);
        return false;
    }
    // Each step counts only when adb ended well and said so: a device that
    // refused to listen, or a connection that failed, leaves the link wired.
    const QString serial = address + QLatin1Char(':') + k_wireless_port;
    const auto failed = [&](const QString &output, const QStringList &arguments) {
        // adb's last word is its verdict (a started server talks first).
        QString said;
        for (const QString &line : CQvAdbOutput::lines(output)) {
            if (!line.trimmed().isEmpty())
                said = line.trimmed();
        }
        log(warning.arg(said.isEmpty() ? QStringLiteral("no answer to adb %1.").arg(arguments.join(QLatin1Char(' ')))
                                       : said),
            EQvLogType::Warning, true);
        return false;
    };
    bool ended_well = false;
    const QStringList tcpip{QStringLiteral("tcpip"), k_wireless_port};
    const QString restarted = run_adb(tcpip, k_wireless_wait_ms, &ended_well);
    if (!ended_well || !CQvAdbOutput::tcpip_accepted(restarted))
        return failed(restarted, tcpip);
    const QStringList connect{QStringLiteral("connect"), serial};
    const QString connected = run_adb(connect, k_wireless_wait_ms, &ended_well);
    if (!ended_well || !CQvAdbOutput::connected(connected, serial))
        return failed(connected, connect);
    m_switch_pending = true;
    m_adb_mode.store(1);
    log(QStringLiteral("Connected to wireless ADB: ip-%1").arg(address), EQvLogType::Info, true);
    return true;
}

bool CQvAdbComm::connect_wireless()
{
    return call([this] { return do_connect_wireless(); });
}

bool CQvAdbComm::do_check_wireless(QString *message, bool *flag)
{
    QStringList serials;
    if (!devices(&serials))
        return false;
    int wireless = 0;
    for (const QString &serial : serials) {
        if (CQvAdbOutput::is_wireless_serial(serial))
            ++wireless;
    }
    if (wireless == serials.size())
        return true;
    if (wireless > 0) {
        if (message != nullptr)
            *message = QStringLiteral("Failed to connect to wireless ADB: ADB more devices.\n"
                                      "Please unplug the USB cable for wireless debugging.");
        return false;
    }
    if (message != nullptr && flag != nullptr) {
        *flag = true;
        *message = QStringLiteral("Failed to connect to wireless ADB: it is now in wired ADB mode.");
    }
    return false;
}

bool CQvAdbComm::check_wireless(QString *p_message, bool *p_flag)
{
    return call([this, p_message, p_flag] { return do_check_wireless(p_message, p_flag); });
}

bool CQvAdbComm::do_enter_wired_mode()
{
    run_adb({QStringLiteral("disconnect")}, k_short_wait_ms);
    QStringList serials;
    if (!devices(&serials))
        return false;
    if (serials.size() == 1)
        return match_device(serials.first());
    log(QStringLiteral("Cannot support more then one adb device."), EQvLogType::Error, false);
    return false;
}

bool CQvAdbComm::enter_wired_mode()
{
    return call([this] { return do_enter_wired_mode(); });
}

void CQvAdbComm::disconnect_adb()
{
    call([this] { run_adb({QStringLiteral("disconnect")}, k_short_wait_ms); });
}

// ---------------------------------------------------------------- state

QStringList CQvAdbComm::chip_dirs()
{
    return call([this] { return m_chip_dirs; });
}

int CQvAdbComm::result()
{
    return call([this] { return m_result; });
}

int CQvAdbComm::type()
{
    return call([this] { return m_type; });
}

QString CQvAdbComm::call_cmd()
{
    return call([this] { return m_call_cmd; });
}

QString CQvAdbComm::access_path()
{
    return call([this] { return m_access_path; });
}

QString CQvAdbComm::device()
{
    return call([this] { return m_device; });
}

bool CQvAdbComm::matched()
{
    return call([this] { return m_matched; });
}

bool CQvAdbComm::switch_pending()
{
    return call([this] { return m_switch_pending; });
}
