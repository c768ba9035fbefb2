// Feeds arbitrary bytes to the layout loader (plain or enciphered XML, the
// nesting check, the DOM) and walks what it loaded the way the bar builder
// and the tool bar do: it must end on every input without a crash, a
// sanitizer report or a hang.
#include "core/xml_operate.h"
#include "widgets/bar_builder.h"
#include "widgets/layout_file.h"

#include <QByteArray>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

// Every element below `element`, without recursion, touching the attributes
// the builders read.
void walk(const QDomElement &element)
{
    QList<QDomElement> pending{element};
    while (!pending.isEmpty()) {
        const QDomElement current = pending.takeLast();
        const QDomNamedNodeMap attributes = current.attributes();
        for (int i = 0; i < attributes.count(); ++i)
            (void)attributes.item(i).toAttr().value().toInt();
        pending.append(element_children(current));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    std::unique_ptr<CQvXmlOperate> xml(load_checked_layout_bytes(bytes, QString(), QStringLiteral("fuzz.xml")));
    if (!xml)
        return 0;
    // The bar builder's two lists, then the tool bar's: one bar per
    // distinct tag of the root's children.
    QStringList tags{QStringLiteral("Menu"), QStringLiteral("Status")};
    for (const QDomElement &bar : xml->get_root_children()) {
        if (!bar.isNull() && !tags.contains(bar.tagName()))
            tags.append(bar.tagName());
    }
    for (const QString &tag : qAsConst(tags)) {
        for (const QDomElement &element : collect_child_elements(xml.get(), tag))
            walk(element);
    }
    return 0;
}
