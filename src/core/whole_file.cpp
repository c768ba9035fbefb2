#include "core/whole_file.h"

#include <QSaveFile>

bool qv_save_whole_file(const QString &path, const QByteArray &bytes, bool *opened)
{
    QSaveFile file(path);
    const bool open = file.open(QIODevice::WriteOnly);
    if (opened != nullptr)
        *opened = open;
    if (!open)
        return false;
    // flush() hands the held-back bytes to the file and says whether all of
    // them got there; the size then counts what the file holds.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
