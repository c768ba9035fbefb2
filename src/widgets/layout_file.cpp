/*
 * Loads a layout by reading its bytes, checking their digest and only then parsing them, with null
 * for a failure at any step, and lists an element's child elements.
 */
#include "widgets/layout_file.h"

#include "core/file_check.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/xml_operate.h"

#include <QDebug>

CQvXmlOperate *load_checked_layout(const QString &path, const QString &digest)
{
    const QString local = qv_local_path(path);
    // Only a regular file, read whole without waiting: a pipe in its place
    // would hold the window in open(2).
    QByteArray bytes;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(local, g_text_file_max_bytes, &bytes, &failure) != EQvFileRead::Read) {
        qDebug().noquote() << qv_file_read_text(path, failure, QStringLiteral("open %1 failed!").arg(path));
        return nullptr;
    }
    return load_checked_layout_bytes(bytes, digest, local);
}

CQvXmlOperate *load_checked_layout_bytes(const QByteArray &bytes, const QString &digest, const QString &path)
{
    // An empty digest skips the check; otherwise the match is exact, letter case included.
    if (!digest.isEmpty() && get_bytes_md5(bytes) != digest) {
        return nullptr;
    }
    auto *xml = new CQvXmlOperate(path);
    if (!xml->load_bytes(bytes)) {
        // No caller receives the reader on this path, so it is freed here.
        delete xml;
        return nullptr;
    }
    return xml;
}

QList<QDomElement> element_children(const QDomElement &element)
{
    QList<QDomElement> children;
    // A null element has no first child, so the list comes back empty.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        children.append(child);
    }
    return children;
}
