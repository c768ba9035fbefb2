#ifndef QV_CORE_XML_TREE_H
#define QV_CORE_XML_TREE_H

#include <QByteArray>
#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QVector>

// One XML document read in a single streaming pass into a compact tree:
// elements with their tag, their attributes in document order and their
// text. For large files that are read once and walked once (register maps):
// it makes no DOM node objects, and tags and attribute names that repeat
// share one text.
//
// It takes what CQvXmlOperate::load_bytes takes and reads it the same way:
// the bytes parse plain or, failing that, deciphered as a whole; elements
// nest at most k_qv_max_xml_depth deep; text that is only white space is left
// out, and an element's text is that of all its descendants in document
// order. Tags and attribute names are the qualified names as written, and a
// namespace declaration counts as an attribute ("xmlns", "xmlns:p").
//
// Elements are numbers: root() and the walks give -1 where there is none.
// Any thread; one object is not shared between threads while it loads.
class CQvXmlTree
{
public:
    struct SAttribute
    {
        QString name;
        QString value;
    };

    // Replaces what was loaded; false (leaving an empty tree) when the
    // bytes are XML neither plain nor deciphered.
    bool load_bytes(const QByteArray &bytes);
    // The text parsed as it stands, never deciphered.
    bool load_text(const QString &text);

    int root() const { return root_element; }
    // Child elements in document order, other nodes left out.
    int first_child(int element) const;
    int next_sibling(int element) const;
    // The same walks restricted to one tag (compared exactly).
    int first_child(int element, const QString &tag) const;
    int next_sibling(int element, const QString &tag) const;

    QString tag(int element) const;
    QString text(int element) const;
    int attribute_count(int element) const;
    // The element's attributes; attribute_count of them.
    const SAttribute *attributes(int element) const;
    // The value of the attribute of this name; null when it has none.
    const QString *attribute(int element, QLatin1String name) const;
    QMap<QString, QString> attribute_map(int element) const;

    // Number of elements and text pieces kept.
    int node_count() const { return nodes.size(); }

private:
    struct SNode
    {
        QString name;  // the tag, or the text of a text piece
        int first_child = -1;
        int next = -1;
        int first_attribute = 0;
        int attribute_count = 0;
        bool is_text = false;
    };

    class CQvNameTable;

    bool parse(const QString &text);
    void clear();
    bool is_element(int node) const { return node >= 0 && node < nodes.size() && !nodes.at(node).is_text; }
    int skip_text(int node) const;
    void append_text(int element, QString &out) const;

    QVector<SNode> nodes;
    QVector<SAttribute> attribute_list;
    int root_element = -1;
};

#endif
