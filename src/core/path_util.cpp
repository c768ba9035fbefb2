#include "core/path_util.h"

QString qv_local_path(const QString &text)
{
    if (text.startsWith(QLatin1Char(':')))
        return text;  // compiled-in resource
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#ifndef Q_OS_WIN
    if (path.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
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
