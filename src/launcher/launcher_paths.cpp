#include "launcher/launcher_paths.h"

#include <QDir>
#include <QStringList>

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

bool is_system_save_folder(const QString &folder)
{
    if (folder == QLatin1String("C:/"))
        return true;
    static const QStringList windows_parts = {
        QStringLiteral("C:/Program Files"), QStringLiteral("C:/Program Files (x86)"),
        QStringLiteral("C:/Windows")};
    for (const QString &part : windows_parts) {
        if (folder.contains(part))
            return true;
    }

    const QString clean = QDir::cleanPath(folder);
    if (clean == QLatin1String("/"))
        return true;
    static const QStringList unix_folders = {
        QStringLiteral("/bin"), QStringLiteral("/boot"), QStringLiteral("/etc"), QStringLiteral("/lib"),
        QStringLiteral("/proc"), QStringLiteral("/sbin"), QStringLiteral("/sys"), QStringLiteral("/usr")};
    for (const QString &root : unix_folders) {
        if (clean == root || clean.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}
