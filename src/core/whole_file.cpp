#include "core/whole_file.h"

#include <QSaveFile>

bool qv_save_whole_file(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // flush() hands the held-back bytes to the file and says whether all of
    // them got there; the size then counts what the file holds.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
