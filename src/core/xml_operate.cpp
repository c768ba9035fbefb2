/*
 * Reads XML into one DOM tree, answers queries from it, and builds and saves a second, separate
 * tree. Every load runs a streaming check of well-formedness and depth before the DOM parser, and
 * only a load that passes both replaces the tree and the root element. The tag searches start at
 * that root and come back empty while it is null. Building starts with create_root, whose element
 * serves as the parent for the add operations, and save_xml then writes the result.
 */
#include "core/xml_operate.h"

#include <QByteArray>
#include <QDebug>
#include <QDomAttr>
#include <QDomNamedNodeMap>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QTextStream>
#include <QXmlStreamReader>

#include "core/global_consts.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/whole_file.h"
#include "core/xml_text.h"

// Only keeps the path; nothing is read before load_xml.
CQvXmlOperate::CQvXmlOperate(const QString &path) : QObject(nullptr), xml_path(path) { }

namespace {

// True when the text is well-formed XML whose elements nest at most
// k_qv_max_xml_depth deep. A streaming pass, so it needs no stack of its own;
// on false, message, line and column say where it stopped.
bool xml_depth_within_limit(const QString &text, QString *message, int *line, int *column)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd() && !reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Counts the elements now open: with the limit of 256, the 257th start tag inside 256
            // open ones is refused, while any number of siblings pass, since each end tag counts
            // down again.
            if (++depth > k_qv_max_xml_depth) {
                // Raising the error in the reader lets the nesting refusal leave through the same
                // exit as a syntax error, with the position filled in.
                reader.raiseError(QStringLiteral("elements nested deeper than %1").arg(k_qv_max_xml_depth));
                break;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (!reader.hasError())
        return true;
    *message = reader.errorString();
    *line = static_cast<int>(reader.lineNumber());
    *column = static_cast<int>(reader.columnNumber());
    return false;
}

}  // namespace

bool CQvXmlOperate::load_xml()
{
    if (xml_path.isEmpty()) {
        qDebug().noquote() << "xmlpath is empty!";
        return false;
    }
    QByteArray bytes;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(qv_local_path(xml_path), g_text_file_max_bytes, &bytes, &failure) != EQvFileRead::Read) {
        qDebug().noquote() << qv_file_read_text(xml_path, failure, QStringLiteral("open %1 failed!").arg(xml_path));
        return false;
    }
    return load_bytes(bytes);
}

bool CQvXmlOperate::load_bytes(const QByteArray &bytes)
{
    // A file that parses plain is never deciphered. Either text first goes
    // through the nesting check, and the parse goes into a fresh document so
    // that a failed load leaves the last one in place.
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    // The check decodes the bytes itself, while the DOM parser gets them raw and picks the
    // encoding on its own. The second parser runs only when the check has passed.
    if (!xml_depth_within_limit(qv_decode_xml_bytes(bytes), &message, &line, &column)
        || !doc.setContent(bytes, false)) {
        const QString plain = qv_decipher_xml_bytes(bytes);
        doc = QDomDocument();
        if (!xml_depth_within_limit(plain, &message, &line, &column)
            || !doc.setContent(plain, false, &message, &line, &column)) {
            // Only the deciphered attempt is reported, so row and column count in the deciphered
            // text, not in the file.
            qDebug().noquote() << QStringLiteral("%1 row %2 column %3!").arg(message).arg(line).arg(column);
            return false;
        }
    }
    // The document and its root change together, because the queries go by the root alone.
    read_doc = doc;
    root = read_doc.documentElement();
    return true;
}

// Takes the text as it is, with no attempt to decipher it, and fails without a debug line. A
// failure keeps the document loaded before.
bool CQvXmlOperate::load_text(const QString &text)
{
    if (text.isEmpty())
        return false;
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!xml_depth_within_limit(text, &message, &line, &column) || !doc.setContent(text, false))
        return false;
    read_doc = doc;
    root = read_doc.documentElement();
    return true;
}

// Null until a load has succeeded. The element is a handle into the loaded tree, so a change made
// through it shows in later queries.
QDomElement CQvXmlOperate::get_root() const
{
    return root;
}

// Looks at direct children of the root only, in document order; a match deeper down is not found.
QList<QDomElement> CQvXmlOperate::get_elements_by_tag(const QString &tag) const
{
    QList<QDomElement> list;
    if (tag.isEmpty() || root.isNull())
        return list;
    for (QDomElement e = root.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        list.append(e);
    return list;
}

QList<QDomElement> CQvXmlOperate::get_child_elements(const QDomNode &node) const
{
    QList<QDomElement> list;
    if (node.isNull() || root.isNull())
        return list;
    // A child that is no element, such as a comment, becomes a null element in the list, so
    // entries match child nodes one to one.
    for (QDomNode n = node.firstChild(); !n.isNull(); n = n.nextSibling())
        list.append(n.toElement());
    return list;
}

QList<QDomElement> CQvXmlOperate::get_root_children() const
{
    return get_child_elements(root);
}

// The map sorts by name, so the order in the file is lost. Names keep their prefix, as the loads
// parse without namespace processing.
QMap<QString, QString> CQvXmlOperate::get_attributes(const QDomElement &element) const
{
    QMap<QString, QString> map;
    if (element.isNull())
        return map;
    const QDomNamedNodeMap attrs = element.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr attr = attrs.item(i).toAttr();
        map.insert(attr.name(), attr.value());
    }
    return map;
}

// Joins the text of all nested elements too, not just the element's own.
QString CQvXmlOperate::get_element_text(const QDomElement &element) const
{
    return element.isNull() ? QString() : element.text();
}

QString CQvXmlOperate::get_tag_name(const QDomElement &element) const
{
    return element.isNull() ? QString() : element.tagName();
}

// Searches exactly two levels below the root. The first match in document order ends the search,
// even when its text is empty.
QString CQvXmlOperate::find_grandchild_text(const QString &tag) const
{
    if (tag.isEmpty() || root.isNull())
        return QString();
    for (QDomElement child = root.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QDomElement found = child.firstChildElement(tag);
        if (!found.isNull())
            return found.text();
    }
    return QString();
}

QMap<QString, QString> CQvXmlOperate::get_children_text_map(const QString &tag) const
{
    QMap<QString, QString> map;
    for (const QDomElement &element : get_elements_by_tag(tag)) {
        for (const QDomElement &child : get_child_elements(element))
            map.insert(get_tag_name(child), get_element_text(child));
    }
    return map;
}

QDomElement CQvXmlOperate::create_root(const QString &tag)
{
    // Appended first so that it stands before the root element.
    write_doc.appendChild(write_doc.createProcessingInstruction(g_xml_pi_target, g_xml_pi_data));
    QDomElement element = write_doc.createElement(tag);
    write_doc.appendChild(element);
    return element;
}

// The parent is a handle passed by value, so appending to it changes the caller's tree. Text may
// hold markup characters: "a<b" is escaped on saving.
QDomElement CQvXmlOperate::add_text_element(QDomNode parent, const QString &tag, const QString &text)
{
    if (parent.isNull())
        return QDomElement();
    QDomElement element = write_doc.createElement(tag);
    element.appendChild(write_doc.createTextNode(text));
    parent.appendChild(element);
    return element;
}

bool CQvXmlOperate::add_text_elements(QDomNode parent, const QStringList &tags, const QStringList &texts)
{
    // Compared before anything is added, so lists of 2 tags and 3 texts leave the parent
    // untouched. Two empty lists succeed.
    if (parent.isNull() || tags.size() != texts.size())
        return false;
    for (int i = 0; i < tags.size(); ++i)
        add_text_element(parent, tags.at(i), texts.at(i));
    return true;
}

QDomElement CQvXmlOperate::add_attr_element(QDomNode parent, const QString &tag,
                                            const QMap<QString, QString> &attributes)
{
    if (parent.isNull())
        return QDomElement();
    QDomElement element = write_doc.createElement(tag);
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        element.setAttribute(it.key(), it.value());
    parent.appendChild(element);
    return element;
}

QList<QDomElement> CQvXmlOperate::add_attr_elements(QDomNode parent, const QString &tag,
                                                    const QList<QMap<QString, QString>> &attributes)
{
    QList<QDomElement> list;
    if (parent.isNull())
        return list;
    // The returned list follows the input, one element for each map; an empty map gives an element
    // without attributes.
    for (const auto &map : attributes)
        list.append(add_attr_element(parent, tag, map));
    return list;
}

bool CQvXmlOperate::save_xml(const QString &path)
{
    if (path.isEmpty()) {
        qDebug().noquote() << "path is empty!";
        return false;
    }
    QByteArray bytes;
    {
        // The stream lives in its own block so that its destructor flushes everything into bytes
        // before they are saved.
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        stream.setCodec("UTF-8");
        // The stream's codec, not the document's own declaration, decides the encoding written.
        write_doc.save(stream, 4, QDomNode::EncodingFromTextStream);
    }
    // Written whole or not at all: a failed save never leaves a cut or empty
    // file behind, and keeps the one that was there.
    bool opened = false;
    if (!qv_save_whole_file(qv_local_path(path), bytes, &opened)) {
        qDebug().noquote() << (opened ? QStringLiteral("write %1 failed!") : QStringLiteral("open %1 failed!")).arg(path);
        return false;
    }
    return true;
}
