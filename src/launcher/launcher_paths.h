#ifndef QV_LAUNCHER_LAUNCHER_PATHS_H
#define QV_LAUNCHER_LAUNCHER_PATHS_H

#include <QMap>
#include <QString>

// Looks a file up in a table of expected digests (relative path -> MD5 hex
// text): the first key, in the table's ascending order, that contains the
// name with the given case sensitivity. On success the key goes to path and
// its value to digest; otherwise (also for an empty name) both outputs are
// left untouched and the result is false. Null outputs are allowed.
bool find_file_path(const QMap<QString, QString> &digests, const QString &name, QString *path, QString *digest,
                    Qt::CaseSensitivity sensitivity);

// Why a user guide may not be opened: "File path is empty.", "File is not
// exist." (at the local form of the path) or "File has been modified." (its
// MD5 digest differs from md5); empty when it may.
QString guide_file_problem(const QString &path, const QString &md5);

#endif
