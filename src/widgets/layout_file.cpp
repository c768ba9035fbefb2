#include "widgets/layout_file.h"

#include "core/file_check.h"
#include "core/path_util.h"
#include "core/xml_operate.h"

CQvXmlOperate *load_checked_layout(const QString &path, const QString &digest)
{
    const QString local = qv_local_path(path);
    auto *xml = new CQvXmlOperate(local);
    if (!xml->load_xml() || (!digest.isEmpty() && !check_file_md5(local, digest))) {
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
