/*
 * Keeps a pretend device as plain files in one temporary folder, which the test and the separately
 * started adb programs both use. The constructor publishes that folder through the environment, so
 * the object must exist before the code under test starts adb, and the destructor puts the
 * environment back. Device paths are mapped below tree/ by tree_path(), while settings, register
 * memory and the record of calls pass through write() and read(). File errors are not reported: a
 * file that can't be opened reads as empty.
 */
#include "support/comm/fake_adb_device.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMap>
#include <QThread>

#include <signal.h>

namespace {

const char k_state_variable[] = "QV_FAKE_ADB_STATE";

}  // namespace

CQvFakeAdbDevice::CQvFakeAdbDevice(const QString &fake_adb_dir) : m_program_dir(fake_adb_dir)
{
    QDir(m_state.path()).mkpath(QStringLiteral("tree"));
    // Kept apart from the value because qgetenv() returns an empty array both for an unset
    // variable and for an empty one; the destructor needs the difference.
    m_had_state = qEnvironmentVariableIsSet(k_state_variable);
    m_old_state = qgetenv(k_state_variable);
    m_old_path = qgetenv("PATH");
    qputenv(k_state_variable, QFile::encodeName(m_state.path()));
    QByteArray path = QFile::encodeName(m_program_dir);
    // The colon is added only before a real old value: an empty entry in PATH stands for the
    // current directory.
    if (!m_old_path.isEmpty())
        path += ':' + m_old_path;
    qputenv("PATH", path);
    // A whole run against programs that start slowly: QV_FAKE_ADB_STALL,
    // QV_FAKE_ADB_STALL_MS and QV_FAKE_ADB_STALL_TIMES preset options
    // "stall", "stall_ms" and "stall_times".
    for (const char *name : {"stall", "stall_ms", "stall_times"}) {
        // "stall_ms" becomes QV_FAKE_ADB_STALL_MS. A variable that is set but empty still writes
        // its option, with an empty value.
        const QByteArray variable = "QV_FAKE_ADB_" + QByteArray(name).toUpper();
        if (qEnvironmentVariableIsSet(variable.constData()))
            set_option(QString::fromLatin1(name), qEnvironmentVariable(variable.constData()));
    }
}

CQvFakeAdbDevice::~CQvFakeAdbDevice()
{
    qputenv("PATH", m_old_path);
    if (m_had_state)
        qputenv(k_state_variable, m_old_state);
    else
        qunsetenv(k_state_variable);
}

QString CQvFakeAdbDevice::tree_path(const QString &path) const
{
    // All leading slashes go, so "/sys/bus" and "sys/bus" name the same place below tree/.
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return m_state.path() + QStringLiteral("/tree/") + relative;
}

void CQvFakeAdbDevice::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(m_state.path() + QLatin1Char('/') + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray CQvFakeAdbDevice::read(const QString &name) const
{
    QFile file(m_state.path() + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CQvFakeAdbDevice::set_devices(const QStringList &lines)
{
    QByteArray text;
    for (const QString &line : lines)
        text += line.toUtf8() + '\n';
    write(QStringLiteral("devices"), text);
}

QStringList CQvFakeAdbDevice::devices() const
{
    // Skipping empty parts drops the piece after the final newline that set_devices() writes.
    return QString::fromUtf8(read(QStringLiteral("devices"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CQvFakeAdbDevice::set_devices_output(const QString &text)
{
    write(QStringLiteral("devices_output"), text.toUtf8());
}

void CQvFakeAdbDevice::add_folder(const QString &path)
{
    QDir().mkpath(tree_path(path));
}

void CQvFakeAdbDevice::add_node(const QString &folder)
{
    // The folder comes first because QFile creates a missing file but no missing folder.
    add_folder(folder);
    QFile node(tree_path(folder) + QStringLiteral("/qvrw"));
    // Opening for writing is enough to create the empty file.
    if (node.open(QIODevice::WriteOnly | QIODevice::Truncate))
        node.close();
}

bool CQvFakeAdbDevice::has_file(const QString &path) const
{
    return QFile::exists(tree_path(path));
}

QByteArray CQvFakeAdbDevice::file(const QString &path) const
{
    QFile file(tree_path(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CQvFakeAdbDevice::add_file(const QString &path, const QByteArray &bytes)
{
    const QString where = tree_path(path);
    QDir().mkpath(QFileInfo(where).path());
    QFile file(where);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void CQvFakeAdbDevice::remove_file(const QString &path)
{
    QFile::remove(tree_path(path));
}

void CQvFakeAdbDevice::set_option(const QString &key, const QString &value)
{
    // The whole file is read, changed and written back, so other options survive and a key set
    // twice keeps only its last value. Neither key nor value may contain a newline.
    QMap<QString, QString> options;
    for (const QString &line : QString::fromUtf8(read(QStringLiteral("options"))).split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips empty lines and lines without a key. The first equals sign divides the line, so
        // "a=b=c" gives key "a" and value "b=c".
        if (eq > 0)
            options.insert(line.left(eq), line.mid(eq + 1));
    }
    options.insert(key, value);
    QByteArray text;
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        text += (it.key() + QLatin1Char('=') + it.value()).toUtf8() + '\n';
    write(QStringLiteral("options"), text);
}

void CQvFakeAdbDevice::delay_next_output(int milliseconds)
{
    write(QStringLiteral("late"), QByteArray::number(milliseconds));
}

void CQvFakeAdbDevice::set_answer(const QByteArray &text)
{
    write(QStringLiteral("answer"), text);
}

void CQvFakeAdbDevice::set_ifconfig(const QString &text)
{
    write(QStringLiteral("ifconfig"), text.toUtf8());
}

void CQvFakeAdbDevice::set_registers(quint64 offset, const QByteArray &bytes)
{
    QByteArray memory = read(QStringLiteral("regs.bin"));
    // Memory grows with zero bytes up to the end of the new data. With empty memory, offset 16 and
    // 2 bytes, end is 18: 18 zeros are appended, then bytes 16 and 17 are replaced. The offset
    // must fit an int.
    const int end = static_cast<int>(offset) + bytes.size();
    if (memory.size() < end)
        memory.append(QByteArray(end - memory.size(), '\0'));
    memory.replace(static_cast<int>(offset), bytes.size(), bytes);
    write(QStringLiteral("regs.bin"), memory);
}

QByteArray CQvFakeAdbDevice::registers(quint64 offset, int count) const
{
    QByteArray memory = read(QStringLiteral("regs.bin"));
    QByteArray bytes = memory.mid(static_cast<int>(offset), count);
    // Bytes beyond the stored memory read as zero, so the result has count bytes. With 18 bytes
    // stored, offset 16 and count 4 give 2 stored bytes and 2 zeros.
    bytes.append(QByteArray(count - bytes.size(), '\0'));
    return bytes;
}

QStringList CQvFakeAdbDevice::record() const
{
    return QString::fromUtf8(read(QStringLiteral("record"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList CQvFakeAdbDevice::shell_lines() const
{
    QStringList lines;
    for (const QString &line : record()) {
        if (line.startsWith(QLatin1String("$ ")) && !line.startsWith(QLatin1String("$ echo qv_cmd_end_")))
            lines.append(line.mid(2));
    }
    return lines;
}

QStringList CQvFakeAdbDevice::commands() const
{
    QStringList lines;
    for (const QString &line : record()) {
        if (line.startsWith(QLatin1String("adb ")))
            lines.append(line.mid(4));
    }
    return lines;
}

QStringList CQvFakeAdbDevice::link_commands(const QStringList &log_records)
{
    // The prefix has the "level|shown|text" form of CQvLogRecorder, so its records can be passed
    // in directly. "3|0|tx:adb shell ls" yields "shell ls"; records with another level or shown
    // flag are left out.
    const QString tx = QStringLiteral("3|0|tx:adb ");
    QStringList commands;
    for (const QString &record : log_records) {
        if (record.startsWith(tx))
            commands.append(record.mid(tx.size()));
    }
    return commands;
}

void CQvFakeAdbDevice::clear_record()
{
    write(QStringLiteral("record"), QByteArray());
}

qint64 CQvFakeAdbDevice::shell_pid() const
{
    // A missing or unreadable number gives 0, which kill_shell() takes as no shell.
    return read(QStringLiteral("shell.pid")).trimmed().toLongLong();
}

bool CQvFakeAdbDevice::kill_shell() const
{
    const qint64 pid = shell_pid();
    // Zero and negative numbers must not reach kill(): 0 would signal the test's own process
    // group, and -1 every process it may signal.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGKILL) != 0)
        return false;
    // Ended once its parent has collected it (the parent then knows).
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        // A killed process keeps its /proc entry as a zombie until its parent waits for it, so the
        // entry's disappearance shows the collection.
        if (!QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
            return true;
        QThread::msleep(5);
    }
    return false;
}
