#ifndef QV_PAGES_RECORD_APPENDER_H
#define QV_PAGES_RECORD_APPENDER_H

#include "core/file_identity.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <functional>

// Appends record lines to CSV files so that no line is ever half written,
// each file a file of one recording:
//
//     CQvRecordAppender appender;
//     const QString path = appender.create([](int n) { return name_with_number(n); });
//     bool header_written = false;
//     if (appender.append(path, header, line, &header_written) != CQvRecordAppender::EResult::Appended)
//         ... the line is lost, the file is busy ...
//     ...
//     appender.sync();   // recording stops, the page closes
//
// The appender writes only files it made itself (create): each is made
// with exclusive create under a name no file has, so that two recordings
// started in the same second (two pages, two launchers, two copies of the
// program in one folder) never share one. A file that vanished while it
// was written (its folder removed) is made again, under its name, in the
// same way; a name that something else took (another file, a folder, a
// link, a pipe) is no longer written (OpenFailed at once, nothing opened
// that could wait), and the writer makes a new one.
//
// Each append opens the file in append mode (never truncating it), writes
// the header (only when the file is empty) and the line in one
// write, checks that every byte went out and closes the file again. A write
// that the system took only in part is cut back to the file's size before
// the append and the append counts as failed, so the appender never leaves
// a broken line. A file that ends inside a line all the same (a power cut
// took its end) gets a line feed in front of the next line, which so
// starts a line of its own; the broken line stays as it is. Once a line is
// appended it is the system's: a crash of the program loses none. The data
// reach the disk (fdatasync) at most once a second per file while lines
// come, and every time sync() is called, so a power cut loses at most the
// last second of lines.
//
// Safe to call from any thread; calls are serialised.
class CQvRecordAppender
{
public:
    enum class EResult {
        Appended,
        // The file could not be opened (a missing folder, no access, a
        // folder of that name, a file this appender did not make).
        OpenFailed,
        // The file took no byte or only a part: it is as it was.
        WriteFailed,
    };

    // sync_interval_ms: how long appended data may wait for the disk.
    explicit CQvRecordAppender(qint64 sync_interval_ms = 1000);
    // Syncs what is still waiting.
    ~CQvRecordAppender();

    CQvRecordAppender(const CQvRecordAppender &) = delete;
    CQvRecordAppender &operator=(const CQvRecordAppender &) = delete;

    // Makes a new, empty file for this appender: the first of name(1),
    // name(2), ... (local paths) that no file or folder holds, with
    // exclusive create; its folder must be there. The path made, or an
    // empty text when none could be made (no folder, no access, no room).
    QString create(const std::function<QString(int)> &name);
    // path is a file this appender made and still writes.
    bool owns(const QString &path) const;

    // Appends line to the file at path (a local path, a file this appender
    // made), with header in front when the file is empty or was made again.
    // *header_written tells whether the header went in with it.
    EResult append(const QString &path, const QByteArray &header, const QByteArray &line,
                   bool *header_written = nullptr);

    // Brings every file appended to since its last sync to the disk.
    void sync();
    // Brings the files whose data waited for a whole interval to the disk.
    void sync_due();
    // Some appended data have not reached the disk yet.
    bool has_unsynced() const;

private:
    struct SFileState
    {
        qint64 last_sync_ms = -1;
        bool dirty = false;
    };
    void sync_locked(bool only_due);
    static qint64 now_ms();

    qint64 m_interval_ms;
    mutable QMutex m_mutex;
    QHash<QString, SFileState> m_files;
    // Which file each name stood for when this appender made it.
    QHash<QString, SQvFileIdentity> m_made;
};

#endif
