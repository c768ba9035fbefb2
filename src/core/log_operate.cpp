#include "core/log_operate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTime>

#include "core/path_util.h"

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
    const QString stamp = QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz"));

    QFile file(log_file_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QString stored =
            (info.shown || debug_mode) ? log_info : scramble_text(log_info);
        QByteArray line = (stamp + QStringLiteral("\t[") + info.name + QStringLiteral("]\t") +
                           stored).toUtf8();
        // A zero byte ends the record, but the line end stays so that the
        // next record keeps a line of its own.
        const int zero = line.indexOf('\0');
        if (zero >= 0)
            line.truncate(zero);
        line.append('\n');
        file.write(line);
        ++record_count;
        file.close();
    }

    if (record_count >= records_per_file) {
        log_file_path = make_log_path(app_name, app_version, base_folder);
        record_count = 0;
    }

    if (display && (info.shown || debug_mode))
        emit m_append_log(info.colour, stamp + QStringLiteral("\t[") + info.name +
                                           QStringLiteral("] ") + log_info);
}
