#include "core/xml_tree.h"

#include "core/number_syntax.h"
#include "core/xml_text.h"

#include <QHashFunctions>
#include <QPair>
#include <QStringView>
#include <QVarLengthArray>
#include <QXmlStreamReader>

// Tags and attribute names of one document: each distinct name is made
// once and shared from then on. A document with more distinct names than
// the table holds still loads; its further names are made one by one.
class CQvXmlTree::CQvNameTable
{
public:
    CQvNameTable()
    {
        for (int &slot : table) {
            slot = -1;
        }
    }

    QString get(QStringView name)
    {
        const uint hash = qHash(name);
        for (uint probe = 0; probe < k_slots; ++probe) {
            const uint slot = (hash + probe) & (k_slots - 1);
            const int index = table[slot];
            if (index < 0) {
                QString made = name.toString();
                if (names.size() < k_max_names) {
                    table[slot] = names.size();
                    names.append(made);
                }
                return made;
            }
            if (QStringView(names.at(index)) == name) {
                return names.at(index);
            }
        }
        return name.toString();
    }

private:
    static constexpr uint k_slots = 512;
    static constexpr int k_max_names = 256;
    int table[k_slots];
    QVector<QString> names;
};

namespace {

// Text that the DOM drops: white space alone (in its wide sense).
bool is_blank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return false;
        }
    }
    return true;
}

// The text of raw character data with its references resolved (the five
// predefined entities and character references) and nothing else changed;
// false for a reference of another kind.
bool resolve_references(QStringView raw, QString &out)
{
    out.clear();
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('&')) {
            out += c;
            continue;
        }
        int end = i + 1;
        while (end < raw.size() && raw.at(end) != QLatin1Char(';')) {
            ++end;
        }
        if (end >= raw.size()) {
            return false;
        }
        const QStringView name = raw.mid(i + 1, end - i - 1);
        i = end;
        if (name == QLatin1String("lt")) {
            out += QLatin1Char('<');
        } else if (name == QLatin1String("gt")) {
            out += QLatin1Char('>');
        } else if (name == QLatin1String("amp")) {
            out += QLatin1Char('&');
        } else if (name == QLatin1String("quot")) {
            out += QLatin1Char('"');
        } else if (name == QLatin1String("apos")) {
            out += QLatin1Char('\'');
        } else if (name.startsWith(QLatin1Char('#'))) {
            // "&#" decimal digits ";" or "&#x" hexadecimal digits ";", ASCII
            // digits only and nothing around them.
            static constexpr SQvNumberSyntax decimal{SQvNumberSyntax::Decimal, 0x10FFFFu, 0};
            static constexpr SQvNumberSyntax hexadecimal{SQvNumberSyntax::BareHex, 0x10FFFFu, 0};
            quint32 code = 0;
            const bool ok = name.startsWith(QLatin1String("#x")) ? hexadecimal.read(name.mid(2), &code)
                                                                 : decimal.read(name.mid(1), &code);
            if (!ok) {
                return false;
            }
            const char32_t ucs4 = char32_t(code);
            out += QString::fromUcs4(&ucs4, 1);
        } else {
            return false;
        }
    }
    return true;
}

bool has_line_break_or_tab(QStringView text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) {
            return true;
        }
    }
    return false;
}

// The attribute values of a start tag as written (references resolved,
// white space as it stands), by name. False when the tag cannot be read so.
bool raw_attributes(QStringView tag, QVector<QPair<QStringView, QString>> &out)
{
    out.clear();
    if (!tag.startsWith(QLatin1Char('<'))) {
        return false;
    }
    int i = 1;
    const int n = tag.size();
    auto skip_space = [&tag, &i, n]() {
        while (i < n && tag.at(i).isSpace()) {
            ++i;
        }
    };
    // The tag's name.
    while (i < n && !tag.at(i).isSpace() && tag.at(i) != QLatin1Char('>') && tag.at(i) != QLatin1Char('/')) {
        ++i;
    }
    for (;;) {
        skip_space();
        if (i >= n) {
            return false;
        }
        if (tag.at(i) == QLatin1Char('>') || tag.at(i) == QLatin1Char('/')) {
            return true;
        }
        const int name_start = i;
        while (i < n && !tag.at(i).isSpace() && tag.at(i) != QLatin1Char('=')) {
            ++i;
        }
        const QStringView name = tag.mid(name_start, i - name_start);
        skip_space();
        if (i >= n || tag.at(i) != QLatin1Char('=')) {
            return false;
        }
        ++i;
        skip_space();
        if (i >= n || (tag.at(i) != QLatin1Char('"') && tag.at(i) != QLatin1Char('\''))) {
            return false;
        }
        const QChar quote = tag.at(i);
        const int value_start = ++i;
        while (i < n && tag.at(i) != quote) {
            ++i;
        }
        if (i >= n) {
            return false;
        }
        QString value;
        if (!resolve_references(tag.mid(value_start, i - value_start), value)) {
            return false;
        }
        out.append({name, value});
        ++i;
    }
}

}  // namespace

void CQvXmlTree::clear()
{
    nodes.clear();
    attribute_list.clear();
    root_element = -1;
}

bool CQvXmlTree::load_bytes(const QByteArray &bytes)
{
    // A file that parses plain is never deciphered.
    if (parse(qv_decode_xml_bytes(bytes))) {
        return true;
    }
    return parse(qv_decipher_xml_bytes(bytes));
}

bool CQvXmlTree::load_text(const QString &text)
{
    return parse(text);
}

bool CQvXmlTree::parse(const QString &text)
{
    clear();
    if (text.isEmpty()) {
        return false;
    }
    CQvNameTable names;
    const QString xmlns = QStringLiteral("xmlns");
    // Guesses from the size of typical configuration files; the vectors
    // grow when they are wrong.
    nodes.reserve(text.size() / 64 + 16);
    attribute_list.reserve(text.size() / 24 + 16);

    // The open elements and the last node placed in each.
    QVarLengthArray<int, 64> open;
    QVarLengthArray<int, 64> last_child;
    auto place = [this, &open, &last_child](int index) {
        if (open.isEmpty()) {
            if (root_element < 0) {
                root_element = index;
            }
            return;
        }
        int &last = last_child.last();
        if (last < 0) {
            nodes[open.last()].first_child = index;
        } else {
            nodes[last].next = index;
        }
        last = index;
    };

    // The stream reader evens out white space that the DOM keeps as it
    // stands: line breaks and tabs in attribute values become blanks, and
    // carriage returns in text become line feeds. Where that happened, the
    // values are taken again from the text as written. Not after a
    // document type declaration, whose entities may stand for any text.
    const QStringView source(text);
    QVector<QPair<QStringView, QString>> raw;
    QString raw_text;
    bool as_written = true;
    qint64 token_start = 0;

    bool after_text = false;

    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        token_start = reader.characterOffset();
        const QXmlStreamReader::TokenType token = reader.readNext();
        const bool text_before = after_text;
        after_text = token == QXmlStreamReader::Characters && !reader.isCDATA();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            if (open.size() >= k_qv_max_xml_depth) {
                reader.raiseError(QStringLiteral("elements nested deeper than %1").arg(k_qv_max_xml_depth));
                break;
            }
            SNode node;
            node.name = names.get(reader.qualifiedName());
            node.first_attribute = attribute_list.size();
            const QXmlStreamNamespaceDeclarations declarations = reader.namespaceDeclarations();
            for (const QXmlStreamNamespaceDeclaration &declaration : declarations) {
                const QStringRef prefix = declaration.prefix();
                attribute_list.append(SAttribute{prefix.isEmpty() ? xmlns : xmlns + QLatin1Char(':') + prefix,
                                                 declaration.namespaceUri().toString()});
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                attribute_list.append(SAttribute{names.get(attribute.qualifiedName()), attribute.value().toString()});
            }
            node.attribute_count = attribute_list.size() - node.first_attribute;
            if (as_written && node.attribute_count > 0) {
                // The start tag ends where the reader stands; it begins at
                // the last "<" before (attribute values hold none).
                const int end = int(reader.characterOffset());
                const int begin = text.lastIndexOf(QLatin1Char('<'), end - 1);
                const QStringView tag = source.mid(begin, begin < 0 ? 0 : end - begin);
                if (has_line_break_or_tab(tag) && raw_attributes(tag, raw)) {
                    for (int a = node.first_attribute; a < attribute_list.size(); ++a) {
                        for (const QPair<QStringView, QString> &written : qAsConst(raw)) {
                            if (written.first == attribute_list.at(a).name) {
                                attribute_list[a].value = written.second;
                                break;
                            }
                        }
                    }
                }
            }
            const int index = nodes.size();
            nodes.append(std::move(node));
            place(index);
            open.append(index);
            last_child.append(-1);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            last_child.removeLast();
            break;
        case QXmlStreamReader::Characters: {
            if (open.isEmpty() || (!reader.isCDATA() && is_blank(reader.text()))) {
                break;
            }
            SNode node;
            node.name = reader.text().toString();
            node.is_text = true;
            if (as_written && !text_before) {
                // Text runs from the end of the markup before it up to the
                // "<" that the reader has already taken.
                QStringView written = source.mid(token_start, reader.characterOffset() - token_start);
                if (written.contains(QLatin1Char('\r'))) {
                    if (reader.isCDATA()) {
                        if (written.startsWith(QLatin1String("<![CDATA[")) && written.endsWith(QLatin1String("]]>"))) {
                            node.name = written.mid(9, written.size() - 12).toString();
                        }
                    } else if (written.endsWith(QLatin1Char('<')) && resolve_references(written.chopped(1), raw_text)) {
                        node.name = raw_text;
                    }
                }
            }
            const int index = nodes.size();
            nodes.append(std::move(node));
            place(index);
            break;
        }
        case QXmlStreamReader::DTD: as_written = false; break;
        default: break;
        }
    }
    if (reader.hasError() || root_element < 0) {
        clear();
        return false;
    }
    return true;
}

int CQvXmlTree::skip_text(int node) const
{
    while (node >= 0 && nodes.at(node).is_text) {
        node = nodes.at(node).next;
    }
    return node;
}

int CQvXmlTree::first_child(int element) const
{
    return is_element(element) ? skip_text(nodes.at(element).first_child) : -1;
}

int CQvXmlTree::next_sibling(int element) const
{
    return is_element(element) ? skip_text(nodes.at(element).next) : -1;
}

int CQvXmlTree::first_child(int element, const QString &tag) const
{
    int child = first_child(element);
    while (child >= 0 && nodes.at(child).name != tag) {
        child = next_sibling(child);
    }
    return child;
}

int CQvXmlTree::next_sibling(int element, const QString &tag) const
{
    int sibling = next_sibling(element);
    while (sibling >= 0 && nodes.at(sibling).name != tag) {
        sibling = next_sibling(sibling);
    }
    return sibling;
}

QString CQvXmlTree::tag(int element) const
{
    return is_element(element) ? nodes.at(element).name : QString();
}

void CQvXmlTree::append_text(int element, QString &out) const
{
    for (int child = nodes.at(element).first_child; child >= 0; child = nodes.at(child).next) {
        if (nodes.at(child).is_text) {
            out += nodes.at(child).name;
        } else {
            append_text(child, out);
        }
    }
}

QString CQvXmlTree::text(int element) const
{
    if (!is_element(element)) {
        return QString();
    }
    // The usual case, one piece of text, is shared rather than copied.
    const int child = nodes.at(element).first_child;
    if (child >= 0 && nodes.at(child).is_text && nodes.at(child).next < 0) {
        return nodes.at(child).name;
    }
    QString out;
    append_text(element, out);
    return out;
}

int CQvXmlTree::attribute_count(int element) const
{
    return is_element(element) ? nodes.at(element).attribute_count : 0;
}

const CQvXmlTree::SAttribute *CQvXmlTree::attributes(int element) const
{
    if (!is_element(element) || nodes.at(element).attribute_count == 0) {
        return nullptr;
    }
    return attribute_list.constData() + nodes.at(element).first_attribute;
}

const QString *CQvXmlTree::attribute(int element, QLatin1String name) const
{
    const SAttribute *list = attributes(element);
    const int count = attribute_count(element);
    for (int i = 0; i < count; ++i) {
        if (list[i].name == name) {
            return &list[i].value;
        }
    }
    return nullptr;
}

QMap<QString, QString> CQvXmlTree::attribute_map(int element) const
{
    QMap<QString, QString> map;
    const SAttribute *list = attributes(element);
    const int count = attribute_count(element);
    for (int i = 0; i < count; ++i) {
        map.insert(list[i].name, list[i].value);
    }
    return map;
}
