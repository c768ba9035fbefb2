#include "widgets/layout_file.h"

#include "core/file_check.h"
#include "core/path_util.h"
#include "core/xml_operate.h"

#include <QDebug>
#include <QFile>

CQvXmlOperate *load_checked_layout(const QString &path, const QString &digest)
{
    const QString local = qv_local_path(path);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << QStringLiteral("open %1 failed!").arg(path);
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    return load_checked_layout_bytes(bytes, digest, local);
}

CQvXmlOperate *load_checked_layout_bytes(const QByteArray &bytes, const QString &digest, const QString &path)
{
    if (!digest.isEmpty() && get_bytes_md5(bytes) != digest) {
        return nullptr;
    }
    auto *xml = new CQvXmlOperate(path);
    if (!xml->load_bytes(bytes)) {
        delete xml;
        return nullptr;
    }
    return xml;
}

QList<QDomElement> element_children(const QDomElement &element)
{
    QList<QDomElement> children;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        children.append(child);
    }
    return children;
}
