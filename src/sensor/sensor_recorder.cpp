#include "sensor/sensor_recorder.h"

#include "core/path_util.h"
#include "pages/record_text.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

void CQvSensorRecorder::set_names(const QString &root_folder, const QString &launcher_name, const QString &name_part,
                                  const QString &file_suffix)
{
    root = root_folder;
    name = launcher_name;
    part = name_part;
    suffix = file_suffix;
}

bool CQvSensorRecorder::update_record_path(const QString &stamp, const QString &now_stamp)
{
    // No root folder: the launcher records nowhere.
    unwritable = false;
    if (root.isEmpty())
        return false;
    const QString local_root = qv_local_path(root);
    if (!QDir(local_root).exists() && !QDir().mkpath(local_root)) {
        // The lines of this recording have nowhere to go: they are lost,
        // and said to be (not put into an earlier recording's file).
        folder_path.clear();
        file_path.clear();
        unwritable = true;
        return false;
    }
    bool rebuilt = false;
    if (folder_path.isEmpty() || !folder_path.contains(stamp)) {
        folder_path = record_folder_path(root, name, part, stamp);
        rebuilt = true;
    }
    if (file_stamp != stamp)
        make_file(stamp, stamp);
    else if (line_count.load() > k_lines_per_file - 1 || !appender.owns(file_path))
        make_file(stamp, now_stamp);
    return rebuilt;
}

void CQvSensorRecorder::make_file(const QString &stamp, const QString &time)
{
    const auto file_name = [this, &time](int n) {
        return record_file_path(folder_path, name, part, n == 1 ? time : time + QStringLiteral("_%1").arg(n),
                                suffix);
    };
    if (!QDir(folder_path).exists())
        QDir().mkpath(folder_path);
    const QString made = appender.create(file_name);
    file_path = made.isEmpty() ? file_name(1) : made;
    if (!made.isEmpty())
        file_stamp = stamp;
    line_count.store(0);
}

void CQvSensorRecorder::clear_record_path()
{
    unwritable = false;
    folder_path.clear();
}

bool CQvSensorRecorder::header_needed()
{
    // One look at the file, once per line: a file that holds bytes has its
    // header, and its folder is there. A file that holds no byte is new too:
    // a first line that a full disk took leaves it empty (the appender takes
    // back what went in), and so may a crash. Its next line comes under the
    // header.
    const QByteArray local_name = QFile::encodeName(file_path);
    struct stat status
    {
    };
    new_file = local_name.isEmpty() || ::stat(local_name.constData(), &status) != 0 || status.st_size == 0;
    if (new_file && !folder_path.isEmpty() && !QDir(folder_path).exists())
        QDir().mkpath(folder_path);
    return new_file;
}

bool CQvSensorRecorder::write_record_file(const QByteArray &buffer)
{
    if (unwritable) {
        busy.store(true);
        return false;
    }
    // Without a record folder (no root folder set) nothing is written.
    if (file_path.isEmpty() || buffer.isEmpty())
        return true;
    if (appender.append(file_path, QByteArray(), buffer) != CQvRecordAppender::EResult::Appended) {
        busy.store(true);
        return false;
    }
    // A file begun anew (its folder vanished) counts from its own lines.
    if (new_file)
        line_count.store(quint32(buffer.count('\n')));
    else
        line_count.fetch_add(quint32(buffer.count('\n')));
    new_file = false;
    return true;
}
