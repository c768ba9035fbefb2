#ifndef QV_CORE_LOG_OPERATE_H
#define QV_CORE_LOG_OPERATE_H

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QThread;
class CQvLogSink;

// The type of a log record.
enum class EQvLogType : int {
    Info = 0,
    Warning = 1,
    Error = 2,
    Process = 3,
};
Q_DECLARE_METATYPE(EQvLogType)

struct SQvLogTypeInfo
{
    bool shown;      // may appear in the log view; stored plain
    QString name;    // written between brackets
    QString colour;  // a colour name understood by QColor
};

// Info "darkblue", Warning "orange", Error "red" are shown; Process "gray"
// is hidden (stored scrambled and kept from the log view outside debug mode).
extern const QMap<EQvLogType, SQvLogTypeInfo> g_log_types;

// The system's log writer. Each record goes to the current file of the run's
// log folder as one line ("hh:mm:ss:zzz", tab, "[type]", tab, message; line
// breaks of the message are written as blanks); a new file is begun after
// every 800000 records. Records that ask for it are handed back, coloured,
// through m_append_log, from the logger thread.
//
// append_log may be called from any thread: it only stamps the record and
// hands it to the logger thread, which the constructor starts. The logger
// thread takes the records in batches, formats them into one buffer and
// writes each batch with one write to the file, which it keeps open between
// batches (closed at roll-over, after a second without records and at the
// end). Records of one thread keep their order.
//
// Nothing is lost without a word: a write that fails (a full disk, a folder
// gone, the file-size limit) is said once on standard error and in the log
// view, and the writer goes on with the next records. Only the regular file
// made for the log is written: its name is opened again without waiting
// (also when the file open was deleted meanwhile), and a name that
// something else took meanwhile (a pipe, a folder, a link, another file)
// is said the same way, the log going on in a new file. While the disk
// does not keep up, at most
// max_pending_bytes of records wait; beyond that records are dropped, which
// is said the same way. Records still queued when the application quits
// (aboutToQuit) or when the writer is destroyed are written before the
// logger thread stops; the wait ends early only when the file takes nothing
// for drain_wait_ms, and then standard error says how many records were
// dropped. Records that arrive after the logger thread has stopped are
// written by their sender.
class CQvLogOperate : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 records_per_file = 800000;
    // Memory that records waiting for the disk may take.
    static constexpr qint64 max_pending_bytes = 64 * 1024 * 1024;
    static constexpr unsigned long drain_wait_ms = 10000;

    // base_folder is a Windows-form path text such as ".\Log"; the first log
    // file exists when the constructor returns.
    CQvLogOperate(QObject *parent, bool debug_mode, const QString &name, const QString &version,
                  const QString &base_folder);
    ~CQvLogOperate() override;

    // Returns the path of a new, empty log file, making the run's folder on
    // first use. A name already taken (same second) gets "_1", "_2", ...
    // Called by the logger thread (and by the constructor for the first file).
    QString make_log_path(const QString &name, const QString &version, const QString &base_folder);

    // The stored form of a hidden record's message, and (applied again) the
    // message back from its stored form: every text comes back, also one
    // with characters outside ASCII. The stored form of printable ASCII is
    // printable ASCII, the same as in logs of earlier versions, and it never
    // holds a line break or a zero that the message does not hold.
    static QString scramble_text(const QString &message);

    // Writes every record queued so far, then stops the logger thread.
    // Called from any thread but the logger thread. Waits as long as the
    // file takes records, but no longer than stall_ms without progress (a
    // disk that hangs); then says on standard error how many records were
    // dropped. Runs by itself on quit and on destruction; a program that
    // ends without an event loop calls it before it returns.
    void drain_and_stop(unsigned long stall_ms = drain_wait_ms);

    // Records that did not reach the file: failed writes, records dropped
    // while too many waited, and records left behind by a drain that gave up.
    quint64 lost_records() const;

signals:
    void m_append_log(const QString &colour, const QString &text);

public slots:
    void append_log(const QString &log_info, EQvLogType log_type = EQvLogType::Info, bool display = true);

private:
    // Shared with the logger thread, which may outlive this object when a
    // drain gave up on a hanging disk.
    std::shared_ptr<CQvLogSink> sink;
    QPointer<QThread> log_thread;
};

#endif
