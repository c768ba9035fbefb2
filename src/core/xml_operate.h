#ifndef QV_CORE_XML_OPERATE_H
#define QV_CORE_XML_OPERATE_H

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// One XML file as a DOM document. load_xml reads the file given at
// construction, stored plain or enciphered as a whole (see text_cipher.h);
// the queries read what was loaded. The building operations fill a second,
// separate document that save_xml writes, always plain UTF-8. Failures of
// loading and saving return false and leave one line on the debug output.
// GUI thread only; one object is never shared between threads.
class CQvXmlOperate : public QObject
{
public:
    explicit CQvXmlOperate(const QString &path);

    // Loading. load_xml reads the file and hands its bytes to load_bytes,
    // which parses them plain or, when that fails, deciphered. Text whose
    // elements nest deeper than 256 levels, or that is not well-formed, is
    // refused before the DOM parser sees it.
    bool load_xml();
    bool load_bytes(const QByteArray &bytes);
    bool load_text(const QString &text);
    QDomElement get_root() const;

    // Queries on the loaded document; empty results rather than failures.
    QList<QDomElement> get_elements_by_tag(const QString &tag) const;
    QList<QDomElement> get_child_elements(const QDomNode &node) const;
    QList<QDomElement> get_root_children() const;
    QMap<QString, QString> get_attributes(const QDomElement &element) const;
    QString get_element_text(const QDomElement &element) const;
    QString get_tag_name(const QDomElement &element) const;
    QString find_grandchild_text(const QString &tag) const;
    QMap<QString, QString> get_children_text_map(const QString &tag) const;

    // Building a new document for save_xml.
    QDomElement create_root(const QString &tag);
    QDomElement add_text_element(QDomNode parent, const QString &tag, const QString &text);
    bool add_text_elements(QDomNode parent, const QStringList &tags, const QStringList &texts);
    QDomElement add_attr_element(QDomNode parent, const QString &tag, const QMap<QString, QString> &attributes);
    QList<QDomElement> add_attr_elements(QDomNode parent, const QString &tag,
                                         const QList<QMap<QString, QString>> &attributes);

    // Writes the built document to path (plain UTF-8, 4-space indent). Every
    // write is checked; on failure the result is false and a file already at
    // path is left as it was.
    bool save_xml(const QString &path);

private:
    QString xml_path;
    QDomElement root;
    QDomDocument read_doc;
    QDomDocument write_doc;
};

#endif
