#include "core/log_operate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "core/path_util.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

const QMap<EQvLogType, SQvLogTypeInfo> g_log_types = {
    {EQvLogType::Info, {true, QStringLiteral("Info"), QStringLiteral("darkblue")}},
    {EQvLogType::Warning, {true, QStringLiteral("Warning"), QStringLiteral("orange")}},
    {EQvLogType::Error, {true, QStringLiteral("Error"), QStringLiteral("red")}},
    {EQvLogType::Process, {false, QStringLiteral("Process"), QStringLiteral("gray")}},
};

namespace {

// The two scramble keys, 20 and 23 characters. They must stay the same in
// every build that reads old logs. Every character of both is a lower-case
// letter, so a key byte pair differs only in the low five bits: a printable
// ASCII character stays printable (0x20..0x7F) and never turns into a zero,
// LF or CR byte. The letters are also chosen so that a tab survives and no
// key pair cancels out.
constexpr char scramble_key1[] = "idosccypcipcpdccoocd";
constexpr char scramble_key2[] = "bvraxbhxaxxrahavenrevbx";
constexpr int scramble_len1 = sizeof(scramble_key1) - 1;
constexpr int scramble_len2 = sizeof(scramble_key2) - 1;
static_assert(scramble_len1 == 20 && scramble_len2 == 23, "scramble key lengths");

SQvLogTypeInfo type_info(EQvLogType type)
{
    const auto it = g_log_types.constFind(type);
    if (it != g_log_types.constEnd())
        return it.value();
    // No sender should produce another type; keep such a record readable.
    return SQvLogTypeInfo{true, QString::number(static_cast<int>(type)), QString()};
}

QString now_stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

// The local time of day as "hh:mm:ss:zzz" (12 characters). A full
// local-time conversion costs more than writing the record, so the offset
// from UTC is taken anew only when the second changes (offsets change on
// whole seconds).
constexpr int stamp_size = 12;

void record_stamp(char (&text)[stamp_size])
{
    thread_local qint64 offset_second = -1;
    thread_local qint64 offset_ms = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now / 1000;
    if (second != offset_second) {
        offset_ms = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
        offset_second = second;
    }
    constexpr qint64 day_ms = 24 * 3600 * 1000;
    qint64 ms = (now + offset_ms) % day_ms;
    if (ms < 0)
        ms += day_ms;
    const int parts[3] = {int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60)};
    for (int i = 0; i < 3; ++i) {
        text[i * 3] = char('0' + parts[i] / 10);
        text[i * 3 + 1] = char('0' + parts[i] % 10);
        text[i * 3 + 2] = ':';
    }
    const int milli = int(ms % 1000);
    text[9] = char('0' + milli / 100);
    text[10] = char('0' + milli / 10 % 10);
    text[11] = char('0' + milli % 10);
}

// Opens path for appending, writes bytes and closes it again, so that every
// record is on disk (not in a buffer of ours) once the call returns. Returns
// whether the file opened.
bool append_to_file(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // Plain system calls: QFile costs several times more per open and close.
    // The path changes only on roll-over; keep its encoded form.
    thread_local QString cached_path;
    thread_local QByteArray native;
    if (path != cached_path) {
        cached_path = path;
        native = QFile::encodeName(path);
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        data += done;
        left -= done;
    }
    ::close(fd);
    return true;
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    file.write(bytes);
    file.close();
    return true;
#endif
}

}  // namespace

CQvLogOperate::CQvLogOperate(QObject *parent, bool debug_mode, const QString &name,
                             const QString &version, const QString &base_folder)
    : QObject(parent),
      debug_mode(debug_mode),
      record_count(0),
      app_name(name),
      app_version(version),
      base_folder(base_folder)
{
    log_file_path = make_log_path(app_name, app_version, this->base_folder);
    qRegisterMetaType<EQvLogType>("EQvLogType");

    auto *thread = new QThread();
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    log_thread = thread;
    moveToThread(thread);
    // Runs in the quitting (GUI) thread, before the event loop is gone.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { drain_and_stop(); },
                Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
}

CQvLogOperate::~CQvLogOperate()
{
    drain_and_stop();
}

void CQvLogOperate::drain_and_stop()
{
    QThread *thread = log_thread.data();
    if (thread == nullptr || thread->isFinished())
        return;
    if (QThread::currentThread() == thread) {
        // Destroyed by its own thread (deleteLater): stop after this event.
        thread->quit();
        return;
    }
    // The quit request queues up behind every record posted so far, so
    // those are written before the thread's loop ends.
    QMetaObject::invokeMethod(this, [thread] { thread->quit(); }, Qt::QueuedConnection);
    thread->wait(drain_wait_ms);
}

QString CQvLogOperate::make_log_path(const QString &name, const QString &version,
                                     const QString &base_folder)
{
    QString base = QStringLiteral(".");
    if (!base_folder.isEmpty()) {
        const QString local = qv_local_path(base_folder);
        if (QDir(local).exists() || QDir().mkpath(local))
            base = local;
    }

    const QString first = name.isEmpty() ? QStringLiteral("qelvan") : name.toLower();
    const QString second = version.isEmpty() ? QStringLiteral("app") : version;
    const QString prefix = first + QLatin1Char('_') + second + QStringLiteral("_log_");

    if (log_folder.isEmpty()) {
        log_folder = base + QLatin1Char('/') + prefix + now_stamp();
        QDir().mkpath(log_folder);
    }

    // A roll-over within the same second as the last file must not truncate
    // it: such a name gets a running number.
    const QString stem = log_folder + QLatin1Char('/') + prefix + now_stamp();
    QString path = stem + QStringLiteral(".txt");
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".txt");

    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
    return path;
}

QString CQvLogOperate::scramble_text(const QString &message)
{
    QByteArray bytes = message.toUtf8();
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes.at(i) ^ scramble_key1[i % scramble_len1] ^
                                     scramble_key2[i % scramble_len2]);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

void CQvLogOperate::append_log(const QString &log_info, EQvLogType log_type, bool display)
{
    const SQvLogTypeInfo info = type_info(log_type);
    char stamp[stamp_size];
    record_stamp(stamp);

    // stamp, tab, [name], tab, stored message, line end
    const QByteArray name = info.name.toUtf8();
    const QByteArray stored =
        ((info.shown || debug_mode) ? log_info : scramble_text(log_info)).toUtf8();
    QByteArray line;
    line.reserve(stamp_size + name.size() + stored.size() + 5);
    line.append(stamp, stamp_size).append("\t[", 2).append(name).append("]\t", 2).append(stored);
    // A zero byte ends the record, but the line end stays so that the next
    // record keeps a line of its own.
    const int zero = line.indexOf('\0');
    if (zero >= 0)
        line.truncate(zero);
    line.append('\n');
    if (append_to_file(log_file_path, line))
        ++record_count;

    if (record_count >= records_per_file) {
        log_file_path = make_log_path(app_name, app_version, base_folder);
        record_count = 0;
    }

    if (display && (info.shown || debug_mode))
        emit m_append_log(info.colour, QString::fromLatin1(stamp, stamp_size) +
                                           QStringLiteral("\t[") + info.name +
                                           QStringLiteral("] ") + log_info);
}
