#ifndef QV_CORE_LOG_OPERATE_H
#define QV_CORE_LOG_OPERATE_H

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

class QThread;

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

// The system's log writer. It lives in a logger thread of its own (started by
// the constructor) and is reached only through its slot by queued connection.
// Each record goes to the current file of the run's log folder, one line per
// record; a new file is begun after every 800000 records. Records that ask
// for it are handed back, coloured, through m_append_log.
//
// Records still queued when the application quits (aboutToQuit) or when the
// writer is destroyed are written before the logger thread stops; that wait
// is bounded.
class CQvLogOperate : public QObject
{
    Q_OBJECT

public:
    static constexpr quint32 records_per_file = 800000;

    // base_folder is a Windows-form path text such as ".\Log"; the first log
    // file exists when the constructor returns.
    CQvLogOperate(QObject *parent, bool debug_mode, const QString &name,
                  const QString &version, const QString &base_folder);
    ~CQvLogOperate() override;

    // Returns the path of a new, empty log file, making the run's folder on
    // first use. A name already taken (same second) gets "_1", "_2", ...
    QString make_log_path(const QString &name, const QString &version,
                          const QString &base_folder);

    // The stored form of a hidden record's message. Printable ASCII stays
    // printable ASCII (never a zero, LF or CR byte), and scrambling the
    // result again gives the message back.
    static QString scramble_text(const QString &message);

    // Writes every record queued so far, then stops the logger thread.
    // Called from any thread but the logger thread; waits at most
    // drain_wait_ms. Runs by itself on quit and on destruction; a program
    // that ends without an event loop calls it before it returns.
    void drain_and_stop();

signals:
    void m_append_log(const QString &colour, const QString &text);

public slots:
    void append_log(const QString &log_info, EQvLogType log_type = EQvLogType::Info,
                    bool display = true);

private:
    static constexpr unsigned long drain_wait_ms = 10000;

    bool debug_mode;
    QString log_file_path;
    QString log_folder;
    quint32 record_count;
    QString app_name;
    QString app_version;
    QString base_folder;
    QPointer<QThread> log_thread;
};

#endif
