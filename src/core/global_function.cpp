/*
 * Sends log records to the writer through a signal, unless the object's switch or a quiet scope of
 * the calling thread drops them, and appends debug texts to files chosen by key. save_debug_msg()
 * first has select_debug_file() set debug_file_name, then opens that file, then has
 * count_debug_record() count the message and rename the file when it is full. These three share
 * debug_file_name and the record list without a lock, so calls on one object must not overlap. The
 * free functions at the end use none of this state.
 */
#include "core/global_function.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <cmath>
#include <vector>

#include "core/path_util.h"

namespace {

// The quiet scopes the calling thread holds: one entry per open scope,
// naming the services object it belongs to.
thread_local std::vector<const CQvGlobalFunction *> t_quiet_scopes;

}  // namespace

CQvGlobalFunction::CQvGlobalFunction(QObject *parent, CQvLogOperate *log_object_arg, bool debug_mode_arg)
    : QObject(parent), debug_mode(debug_mode_arg), log_object(log_object_arg)
{
    // The writer's slot is safe from any thread and only hands the record to
    // the logger thread, which takes records in batches; a direct call spares
    // the sender a queued event per record.
    if (log_object_arg != nullptr)
        connect(this, &CQvGlobalFunction::m_print_log, log_object_arg, &CQvLogOperate::append_log,
                Qt::DirectConnection);
}

CQvGlobalFunction::~CQvGlobalFunction()
{
    // The list owns the records that select_debug_file() allocates with new.
    qDeleteAll(debug_files);
    debug_files.clear();
}

void CQvGlobalFunction::print_log(const QString &message, EQvLogType type, bool display, bool force)
{
    if (log_object == nullptr)
        return;
    if (!force && !logs_here())
        return;
    emit m_print_log(message, type, display);
}

void CQvGlobalFunction::enable_log()
{
    log_enabled.store(true);
}

void CQvGlobalFunction::begin_thread_quiet()
{
    t_quiet_scopes.push_back(this);
}

void CQvGlobalFunction::end_thread_quiet()
{
    // The innermost scope of this object; an end without a begin is ignored.
    for (auto it = t_quiet_scopes.rbegin(); it != t_quiet_scopes.rend(); ++it) {
        if (*it == this) {
            // The base of a reverse iterator is one past its element, so the next one's base is
            // the element itself. With entries A, B, A the search for A stops at index 2, where
            // it.base() is 3 and std::next(it).base() is 2. The erase invalidates the iterators,
            // hence the immediate return.
            t_quiet_scopes.erase(std::next(it).base());
            return;
        }
    }
}

bool CQvGlobalFunction::thread_is_quiet() const
{
    for (const CQvGlobalFunction *owner : t_quiet_scopes) {
        if (owner == this)
            return true;
    }
    return false;
}

bool CQvGlobalFunction::logs_here() const
{
    return log_enabled.load() && !thread_is_quiet();
}

namespace {

QString debug_time_name(const QString &head)
{
    // The stamp runs from year to millisecond, so names with the same head sort by time.
    return head + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")) + QStringLiteral(".txt");
}

}  // namespace

void CQvGlobalFunction::save_debug_msg(const QString &text, const QString &key, const QString &subfolder)
{
    if (!debug_mode)
        return;

    QString folder = QStringLiteral("./Save_debug_msg\\");
    if (!subfolder.isEmpty())
        folder += subfolder + QLatin1Char('\\');
    const QString local_folder = qv_local_path(folder);
    if (!QDir(local_folder).exists())
        QDir().mkpath(local_folder);

    // Must come before the path is built, because it sets debug_file_name.
    select_debug_file(key);
    QFile file(qv_local_path(folder + debug_file_name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Counted only once the file is open, so a failed open does not use up the file's quota.
        if (count_debug_record(key))
            file.write(text.toUtf8());
    } else {
        qDebug().noquote() << QStringLiteral("The file %1 can not open, please check whether "
                                             "file name is wrong or file has been opened!")
                                  .arg(key);
    }
    file.close();
}

bool CQvGlobalFunction::select_debug_file(const QString &key)
{
    for (const SQvDebugFileRecord *record : qAsConst(debug_files)) {
        if (record->key == key) {
            debug_file_name = record->file_name;
            return true;
        }
    }
    // A non-empty key is itself the first file name. The record keeps the empty key, so later
    // messages without a key find the same time-stamped file.
    const QString name = key.isEmpty() ? debug_time_name(QStringLiteral("save_file_")) : key;
    debug_file_name = name;
    debug_files.append(new SQvDebugFileRecord{key, name, 0});
    return true;
}

bool CQvGlobalFunction::count_debug_record(const QString &key)
{
    for (SQvDebugFileRecord *record : qAsConst(debug_files)) {
        if (record->key != key)
            continue;
        // The count goes from 0 to 500000 over the first 500000 messages. The next one still lands
        // in the file already open, but resets the count and sets a new name, which
        // select_debug_file() picks up for the message after it.
        if (record->count <= 499999) {
            ++record->count;
        } else {
            record->count = 0;
            // Keeps the part before the first dot: "trace.a.txt" gives "trace", and the time stamp
            // follows it directly.
            const QString head = key.isEmpty() ? QStringLiteral("save_file_") : key.section(QLatin1Char('.'), 0, 0);
            record->file_name = debug_time_name(head);
        }
        return true;
    }
    return false;
}

namespace {

int screen_percent(double percent, bool width)
{
    if (!(percent >= 0.0 && percent <= 100.0))
        return 0;  // also a value that is not a number
    // The screen list needs a GUI application; the cast also gives null when no application object
    // exists yet.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return 0;
    const QRect geometry = screens.first()->geometry();
    const int pixels = width ? geometry.width() : geometry.height();
    // Truncated toward zero: 33 percent of 1366 pixels is 450.78 and gives 450.
    return static_cast<int>(std::trunc(pixels * percent / 100.0));
}

}  // namespace

int screen_width_percent(double percent)
{
    return screen_percent(percent, true);
}

int screen_height_percent(double percent)
{
    return screen_percent(percent, false);
}

QString current_time_text(const QString &format)
{
    return QDateTime::currentDateTime().toString(format);
}

QString current_thread_id_text()
{
    const auto id = reinterpret_cast<quintptr>(QThread::currentThreadId());
    // Padded with zeros to a fixed width: identifier 0x1a2c becomes @0x0000000000001a2c.
    return QStringLiteral("@0x%1").arg(static_cast<quint64>(id), 16, 16, QLatin1Char('0'));
}
