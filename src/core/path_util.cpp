/*
 * Works on path texts alone, without looking at the disk: one function rewrites a path for this
 * platform, the other compares a folder with fixed lists of system folders.
 */
#include "core/path_util.h"

#include <QDir>
#include <QStringList>

QString qv_local_path(const QString &text)
{
    if (text.startsWith(QLatin1Char(':')))
        return text;  // compiled-in resource
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#ifndef Q_OS_WIN
    if (path.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        // Without a slash lastIndexOf gives -1, so folder is empty and name is the whole text. A
        // name that already begins with "lib" gets no second one.
        const QString folder = path.left(slash + 1);
        QString name = path.mid(slash + 1);
        name.chop(4);
        if (!name.startsWith(QLatin1String("lib")))
            name.prepend(QLatin1String("lib"));
        path = folder + name + QLatin1String(".so");
    }
#endif
    return path;
}

bool is_system_save_folder(const QString &folder)
{
    if (folder == QLatin1String("C:/"))
        return true;
    static const QStringList windows_parts = {QStringLiteral("C:/Program Files"),
                                              QStringLiteral("C:/Program Files (x86)"), QStringLiteral("C:/Windows")};
    for (const QString &part : windows_parts) {
        if (folder.contains(part))
            return true;
    }

    // Resolves ".." and drops a final slash first, so that "/home/../etc/" is compared as "/etc".
    const QString clean = QDir::cleanPath(folder);
    if (clean == QLatin1String("/"))
        return true;
    static const QStringList unix_folders = {QStringLiteral("/bin"), QStringLiteral("/boot"), QStringLiteral("/etc"),
                                             QStringLiteral("/lib"), QStringLiteral("/proc"), QStringLiteral("/sbin"),
                                             QStringLiteral("/sys"), QStringLiteral("/usr")};
    for (const QString &root : unix_folders) {
        // The added slash keeps the match to whole folder names: "/usr/share" is refused,
        // "/usrdata" is not.
        if (clean == root || clean.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}
