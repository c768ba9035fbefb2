#ifndef QV_CORE_WHOLE_FILE_H
#define QV_CORE_WHOLE_FILE_H

#include <QByteArray>
#include <QString>

// Files that are written whole (configuration texts, containers, generated
// sources): the file at path becomes exactly bytes, or stays as it was.
//
// The bytes go through a save file. A save file alone is not enough: when
// the disk fills while it flushes the bytes it holds back (any file under
// its 16 KiB buffer), the flush comes short without an error, and commit()
// still puts the cut file in place of the old one. Here every byte must
// have reached the file before the commit, or nothing is committed.
//
// False when the file cannot be written or replaced (no folder, a folder in
// its place, no room); nothing is left behind then. opened, when given,
// tells whether the file could be opened for writing at all: a failure
// after that is one of the write (no room).
bool qv_save_whole_file(const QString &path, const QByteArray &bytes, bool *opened = nullptr);

#endif
