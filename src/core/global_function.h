#ifndef QV_CORE_GLOBAL_FUNCTION_H
#define QV_CORE_GLOBAL_FUNCTION_H

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

#include "core/log_operate.h"

// One debug-message key and the file that receives its messages now.
struct SQvDebugFileRecord
{
    QString key;
    QString file_name;
    qint32 count = 0;
};

// The launcher's global services object: the single logging entry of the
// system (print_log), the logging switch, and the debug-message files of
// debug mode. One per launcher, created right after the log writer.
class CQvGlobalFunction : public QObject
{
    Q_OBJECT

public:
    // Connects m_print_log to the writer's append_log, which hands each
    // record to the logger thread. A null writer makes print_log a no-op.
    CQvGlobalFunction(QObject *parent, CQvLogOperate *log_object, bool debug_mode);
    ~CQvGlobalFunction() override;

    // The logging switch. While false, print_log drops every record except
    // forced ones. Written by the communication and GUI threads, read by
    // every thread that logs.
    std::atomic<bool> log_enabled{true};

    // Posts one record to the log writer. force passes this one record while
    // the switch is off, without touching the switch. Safe from any thread;
    // records of one thread keep their order.
    void print_log(const QString &message, EQvLogType type, bool display, bool force = false);

    void enable_log();

    // While open, print_log drops the records of the thread that opened it
    // (forced ones aside); other threads log as before. Scopes of one
    // thread nest; any number of threads may hold scopes at once. The
    // communication queue opens one around the work of a quiet job, so
    // that only that job's own records are dropped.
    void begin_thread_quiet();
    void end_thread_quiet();
    // The calling thread holds a quiet scope.
    bool thread_is_quiet() const;
    // A record that the calling thread logs now, unforced, is written:
    // logging is on and the thread holds no quiet scope. Senders check it
    // before they build lines that cost something.
    bool logs_here() const;

    // Debug mode only: appends text (UTF-8, no line end added) to the
    // debug-message file of key under "./Save_debug_msg\" (and subfolder).
    void save_debug_msg(const QString &text, const QString &key, const QString &subfolder);
    bool select_debug_file(const QString &key);
    bool count_debug_record(const QString &key);

signals:
    void m_print_log(const QString &message, EQvLogType type, bool display);

private:
    bool debug_mode;
    QString debug_file_name;
    QList<SQvDebugFileRecord *> debug_files;
    CQvLogOperate *log_object;
};

// The given percentage (0 to 100) of the primary screen's width or height in
// pixels, truncated; 0 for any other value, or when there is no screen.
int screen_width_percent(double percent);
int screen_height_percent(double percent);

// The current local date and time in a QDateTime format.
QString current_time_text(const QString &format);

// "@0x" and the calling thread's identifier as 16 lower-case hex digits.
QString current_thread_id_text();

#endif
