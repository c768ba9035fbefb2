#ifndef QV_SENSOR_SENSOR_RECORDER_H
#define QV_SENSOR_SENSOR_RECORDER_H

#include "pages/record_appender.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>

// The record files of the sensor launcher: one folder per recording,
// "<root>\<name><part><stamp>", holding "<name><part><stamp><suffix>" and,
// after every 600000 lines, a further file named with the time it was
// started in place of the stamp. Each file is made for this recorder alone
// (CQvRecordAppender::create): a name that another recording has (another
// launcher or program, switched on in the same second) is followed by
// "_2", "_3", ... Lines are appended whole or not at all and reach the
// disk within a second of sync_due calls, and at every sync.
//
// Threads: the path operations run in the GUI thread while no record task
// runs; header_needed and write_record_file run in the record task, one at
// a time. The busy flag and the line count may be read from any thread.
class CQvSensorRecorder
{
public:
    // Lines in one file before the next file starts.
    static constexpr quint32 k_lines_per_file = 600000;

    // root: the record root folder as the launcher's setting writes it
    // ("./Record", ".\Record"); name: the launcher's name in lower case.
    void set_names(const QString &root, const QString &name, const QString &part, const QString &suffix);

    // Follows the page's record stamp: a new folder and file, counted from
    // 0, when the stamp is not the current file's recording, and a new file
    // (named after now_stamp) once the file holds more than
    // k_lines_per_file - 1 lines or is no longer this recorder's (another
    // took its name). A recording switched off and on within its second
    // goes on in its file, with the file's count. Nothing without a root
    // folder. A root folder that can be neither found nor made leaves no
    // folder and no file: the next record file write loses its lines and
    // sets the busy flag; so does a file that cannot be made, which the
    // next update tries again. True when the folder path was built anew
    // (the page then shows it).
    bool update_record_path(const QString &stamp, const QString &now_stamp);
    // Recording stopped: no folder. The file keeps its line count.
    void clear_record_path();

    QString get_folder_path() const { return folder_path; }
    QString get_file_path() const { return file_path; }
    quint32 get_line_count() const { return line_count.load(); }
    void set_line_count(quint32 count) { line_count.store(count); }

    // Record task: makes the folder when missing; true when the file at the
    // file path holds no byte yet, absent or empty (the buffer then starts
    // with the header).
    bool header_needed();
    // Record task: appends the buffer to the file and counts its lines (a
    // file that header_needed found new counts from them alone).
    // When the file cannot be written the lines are lost and the busy flag
    // is set. False for that case.
    bool write_record_file(const QByteArray &buffer);

    // Reads and clears the busy flag.
    bool take_busy() { return busy.exchange(false); }
    bool is_busy() const { return busy.load(); }

    // Disk syncs (see CQvRecordAppender).
    void sync() { appender.sync(); }
    void sync_due() { appender.sync_due(); }
    bool has_unsynced() const { return appender.has_unsynced(); }

private:
    // Makes the next file of the recording with the stamp, named after
    // the time text; its count starts at 0.
    void make_file(const QString &stamp, const QString &time);

    QString root;
    QString name;
    QString part;
    QString suffix;
    QString folder_path;
    QString file_path;
    std::atomic<quint32> line_count{0};
    std::atomic<bool> busy{false};
    // The root folder could not be made: no line can be written.
    bool unwritable = false;
    // The record task's file held no byte when it looked.
    bool new_file = false;
    // The recording (its stamp) whose file the file path is; empty while no
    // file could be made for the current one.
    QString file_stamp;
    CQvRecordAppender appender;
};

#endif
