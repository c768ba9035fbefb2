#include "launcher/launcher_paths.h"

bool find_file_path(const QMap<QString, QString> &digests, const QString &name, QString *path,
                    QString *digest, Qt::CaseSensitivity sensitivity)
{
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
