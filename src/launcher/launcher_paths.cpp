/*
 * Two stateless helpers: one looks up a digest table by part of a path, the other checks a file on
 * disk against its expected MD5 digest.
 */
#include "launcher/launcher_paths.h"

#include "core/file_check.h"
#include "core/path_util.h"

#include <QFile>

bool find_file_path(const QMap<QString, QString> &digests, const QString &name, QString *path, QString *digest,
                    Qt::CaseSensitivity sensitivity)
{
    // Every key contains the empty string, so an empty name would match the first entry.
    if (name.isEmpty())
        return false;
    for (auto it = digests.constBegin(); it != digests.constEnd(); ++it) {
        if (!it.key().contains(name, sensitivity))
            continue;
        if (path)
            *path = it.key();
        if (digest)
            *digest = it.value();
        return true;
    }
    return false;
}

QString guide_file_problem(const QString &path, const QString &md5)
{
    const QString local = qv_local_path(path);
    if (path.isEmpty())
        return QStringLiteral("File path is empty.");
    // Tested before the digest, so a missing file is not reported as modified.
    if (!QFile::exists(local))
        return QStringLiteral("File is not exist.");
    if (!check_file_md5(local, md5))
        return QStringLiteral("File has been modified.");
    return QString();
}
