#ifndef QV_CORE_FILE_CHECK_H
#define QV_CORE_FILE_CHECK_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// MD5 digest of a file as 32 lower-case hexadecimal characters; the empty
// text when the file is no regular file (a pipe, a device, a folder),
// cannot be opened or was not read whole (cut or grown meanwhile). The
// file is read in chunks.
QString get_file_md5(const QString &path);

// MD5 digest of bytes already read, in the same form.
QString get_bytes_md5(const QByteArray &bytes);

// True when the file's digest equals the expected text exactly
// (case-sensitive, so expected digests are written in lower case).
bool check_file_md5(const QString &path, const QString &expected);

// Paths (folder + "/" + entry name) of the folder's entries in which the
// regular expression pattern matches anywhere, in the folder's listing
// order; empty for a missing folder or an invalid pattern.
QStringList find_files(const QString &folder, const QString &pattern);

#endif
