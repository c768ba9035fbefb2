/*
 * Checks CQvXmlTree against the DOM that CQvXmlOperate builds: one table of byte strings goes to
 * both readers, which must agree on whether each loads, and difference() then walks the two
 * results side by side. Three more tests use the tree alone, with expected values written by hand,
 * for look-ups, characters outside the 16-bit range and repeated loading. Elements are int indices
 * into the tree and -1 stands for no element, so the result of one look-up can go straight into
 * the next. Each test builds its own tree, so the tests share no state.
 */
#include <QtTest>

#include <QDomDocument>
#include <QFile>

#include "core/text_cipher.h"
#include "core/xml_operate.h"
#include "core/xml_tree.h"
#include "support/test_paths.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so the caller has to
// check for emptiness.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The plain bytes are decoded as UTF-8 first, so only valid UTF-8 input is enciphered unchanged.
QByteArray enciphered(const QByteArray &plain)
{
    QString cipher;
    cipher_text(true, QString::fromUtf8(plain), cipher);
    return cipher.toLatin1();
}

// The depth counts the root: nested(2) is one element a inside another.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// Where the tree and the DOM of the same bytes differ: empty when the tag,
// the attributes, the text and the child elements of every element agree.
QString difference(const CQvXmlTree &tree, int element, const QDomElement &dom, const QString &where)
{
    // The path grows by one tag per level, so a message names the place, such as "/r/a:
    // attributes".
    const QString here = where + QLatin1Char('/') + dom.tagName();
    if (tree.tag(element) != dom.tagName()) {
        return here + QStringLiteral(": tag ") + tree.tag(element);
    }
    // QMap sorts by name, so this comparison ignores the order of the attributes;
    // walks_and_look_ups() checks that order.
    QMap<QString, QString> attributes;
    const QDomNamedNodeMap dom_attributes = dom.attributes();
    for (int i = 0; i < dom_attributes.count(); ++i) {
        attributes.insert(dom_attributes.item(i).toAttr().name(), dom_attributes.item(i).toAttr().value());
    }
    if (tree.attribute_map(element) != attributes) {
        return here + QStringLiteral(": attributes");
    }
    // QDomElement::text() joins the text of all descendants, so the tree has to as well: an
    // element with "two" and a child holding "three" gives "twothree".
    if (tree.text(element) != dom.text()) {
        return here + QStringLiteral(": text \"%1\" against \"%2\"").arg(tree.text(element), dom.text());
    }
    int child = tree.first_child(element);
    // Two cursors run in step: the DOM one visits every node, the tree one only elements. Text,
    // comments and processing instructions are therefore skipped without moving the tree's cursor.
    for (QDomNode node = dom.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement()) {
            continue;
        }
        if (child < 0) {
            return here + QStringLiteral(": child elements missing");
        }
        // Depth first, so the first difference in document order within the children is the one
        // reported.
        const QString inner = difference(tree, child, node.toElement(), here);
        if (!inner.isEmpty()) {
            return inner;
        }
        child = tree.next_sibling(child);
    }
    // The DOM has no more elements here, so an index still in hand is an extra child in the tree.
    return child < 0 ? QString() : here + QStringLiteral(": child elements too many");
}

}  // namespace

class TestXmlTree : public QObject
{
    Q_OBJECT

private slots:
    // The tree reads what the DOM reader of the other configuration files
    // reads, and refuses what it refuses.
    void reads_like_the_dom_data();
    void reads_like_the_dom();
    void walks_and_look_ups();
    void characters_beyond_16_bits();
    void later_load_replaces_earlier();
};

void TestXmlTree::reads_like_the_dom_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");

    const QByteArray layout = read_file(qv_test_data_dir() + QStringLiteral("/xml_layout.xml"));
    // Without the file this stops before any row is added, rather than testing an empty document
    // that is expected to load.
    QVERIFY(!layout.isEmpty());
    QTest::newRow("layout file") << layout << true;
    QTest::newRow("layout file enciphered") << enciphered(layout) << true;
    QTest::newRow("register map") << QByteArray(
        "<?xml version=\"1.0\"?>\n<Chip>\n  <BasicCfg>\n    <module> AMP </module>\n"
        "    <showable>\n      True\n    </showable>\n    <ico/>\n  </BasicCfg>\n"
        "  <Registers>\n    <!-- none yet -->\n    <Reg name=\"CTRL\" addr=\"0x10\"\n"
        "         default=\"0x3C\"/>\n  </Registers>\n</Chip>\n")
                                  << true;
    QTest::newRow("text around and inside children")
        << QByteArray("<r>one<a>two<b>three</b></a>  <c/>four<?pi x?>five<!--c-->six</r>") << true;
    QTest::newRow("white space only") << QByteArray("<r> \t\r\n <a>\n</a>\n</r>") << true;
    QTest::newRow("entities and character references")
        << QByteArray("<r a=\"&lt;&amp;&gt;&quot;&apos;&#65;\">&lt;x&gt; &amp;&#x42;&#10;</r>") << true;
    // U+00A0 is not white space to XML, although QChar::isSpace() counts it as such.
    QTest::newRow("entity of white space alone") << QByteArray("<r><a>&#32;&#9;</a><b>&#160;</b></r>") << true;
    QTest::newRow("character data") << QByteArray("<r><a><![CDATA[ <x> ]]></a><b><![CDATA[  ]]></b></r>") << true;
    // White space as it stands, also where the stream reader evens it out.
    QTest::newRow("line breaks and tabs in attributes")
        << QByteArray("<r a=\"x\ny\tz\r\nw\" b='1\r2&#10;&#13;&lt;' c=\"plain\"\n   d=\"&#x41;\tB\"/>") << true;
    QTest::newRow("carriage returns in text")
        << QByteArray("<r>\r\n<a>x\r\ny\rz&amp;\r</a>\r\n<b><![CDATA[p\r\nq]]></b>\r\n</r>\r\n") << true;
    QTest::newRow("namespace declarations")
        << QByteArray("<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:a p:x=\"1\" y=\"2\"/></p:r>") << true;
    QTest::newRow("declared internal entity")
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"expanded\">]><r a=\"&e;\">&e;</r>") << true;
    // The bytes E9 and B0 are not valid UTF-8 where they stand, so the row loads only if the
    // declared encoding is honoured.
    QTest::newRow("latin-1 declared") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\">\xb0</r>")
                                      << true;
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end: 2 bytes of mark and 8 characters of 2 bytes make 18.
    QTest::newRow("utf-16 with byte order mark") << QByteArray("\xff\xfe<\0r\0>\0\xb0\0<\0/\0r\0>\0", 18) << true;
    QTest::newRow("256 levels") << nested(256) << true;
    QTest::newRow("256 levels enciphered") << enciphered(nested(256)) << true;

    // Together with the 256-level rows this pins the depth limit from both sides, for plain and
    // enciphered input.
    QTest::newRow("257 levels") << nested(257) << false;
    QTest::newRow("257 levels enciphered") << enciphered(nested(257)) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("unclosed") << QByteArray("<r><a></r>") << false;
    QTest::newRow("two roots") << QByteArray("<r/><s/>") << false;
    QTest::newRow("text after the root") << QByteArray("<r/>x") << false;
    QTest::newRow("undeclared prefix") << QByteArray("<p:r/>") << false;
    QTest::newRow("attribute twice") << QByteArray("<r a=\"1\" a=\"2\"/>") << false;
    QTest::newRow("neither xml nor enciphered") << QByteArray("this is <not xml and not Base64 either\n") << false;
}

void TestXmlTree::reads_like_the_dom()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    // The braces matter: with QString() in their place the line would declare a function.
    CQvXmlOperate dom(QString{});
    if (!loads) {
        // Has to be set before the loads. Qt Test also fails a test whose expected message never
        // arrives, so a refused row must report a row and column.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^.+ row \\d+ column \\d+!$")));
    }
    QCOMPARE(dom.load_bytes(bytes), loads);
    CQvXmlTree tree;
    QCOMPARE(tree.load_bytes(bytes), loads);
    if (!loads) {
        // A refused load leaves no partial tree behind.
        QCOMPARE(tree.root(), -1);
        QCOMPARE(tree.node_count(), 0);
        return;
    }
    // Comparing with an empty string, rather than testing for emptiness, makes a failure print the
    // path and the kind of difference.
    QCOMPARE(difference(tree, tree.root(), dom.get_root(), QString()), QString());
}

void TestXmlTree::walks_and_look_ups()
{
    CQvXmlTree tree;
    QVERIFY(tree.load_text(QStringLiteral("<Chip><Fields><F name=\"A\" len=\"2\"/></Fields><Other/>"
                                          "<Fields><F name=\"B\"/>text<G/></Fields></Chip>")));
    const int root = tree.root();
    const int first = tree.first_child(root, QStringLiteral("Fields"));
    const int second = tree.next_sibling(first, QStringLiteral("Fields"));
    QVERIFY(first >= 0 && second >= 0);
    // The look-up by name passes over Other to reach the second Fields, and then finds no third.
    QCOMPARE(tree.next_sibling(second, QStringLiteral("Fields")), -1);
    QCOMPARE(tree.first_child(root, QStringLiteral("fields")), -1);  // case-sensitive
    QCOMPARE(tree.tag(tree.next_sibling(first)), QStringLiteral("Other"));

    const int a = tree.first_child(first);
    QCOMPARE(tree.attribute_count(a), 2);
    // The array keeps the order in which the attributes are written; valid indices end below
    // attribute_count().
    QCOMPARE(tree.attributes(a)[0].name, QStringLiteral("name"));
    QCOMPARE(tree.attributes(a)[1].value, QStringLiteral("2"));
    QCOMPARE(*tree.attribute(a, QLatin1String("name")), QStringLiteral("A"));
    // "nam" is a prefix of "name": only the whole name may match.
    QVERIFY(tree.attribute(a, QLatin1String("nam")) == nullptr);
    QVERIFY(tree.attributes(tree.next_sibling(first)) == nullptr);
    // The text between two elements is no element of its own.
    const int b = tree.first_child(second);
    QCOMPARE(tree.tag(tree.next_sibling(b)), QStringLiteral("G"));
    QCOMPARE(tree.text(second), QStringLiteral("text"));

    // No element, no answer.
    for (const int nothing : {-1, tree.node_count(), 1000}) {
        // The indices tried are the one a failed look-up returns, the first past the last node and
        // one far beyond, so chained calls need no check in between.
        QCOMPARE(tree.first_child(nothing), -1);
        QCOMPARE(tree.next_sibling(nothing), -1);
        QCOMPARE(tree.tag(nothing), QString());
        QCOMPARE(tree.text(nothing), QString());
        QCOMPARE(tree.attribute_count(nothing), 0);
        QVERIFY(tree.attribute_map(nothing).isEmpty());
    }
}

// Character references above U+FFFF give the whole character (a surrogate
// pair), also where a value is taken again from the text as written.
void TestXmlTree::characters_beyond_16_bits()
{
    const char32_t codes[] = {0x1F600, 0x10FFFF};
    // One code point becomes two QChars: U+1F600 is D83D DE00.
    const QString face = QString::fromUcs4(&codes[0], 1);
    const QString last = QString::fromUcs4(&codes[1], 1);
    CQvXmlTree tree;
    // 128512 and 1114111 are 0x1F600 and 0x10FFFF in decimal; s also holds the character as raw
    // UTF-8 bytes.
    QVERIFY(tree.load_bytes(QByteArray("<r a=\"&#x1F600;&#128512;\" b=\"&#x1F600;\t&#1114111;\">"
                                       "<s>&#x1F600;\xf0\x9f\x98\x80</s><t>&#x10FFFF;\r</t></r>")));
    const int root = tree.root();
    QCOMPARE(*tree.attribute(root, QLatin1String("a")), face + face);
    // The raw tab stays a tab, where XML attribute normalisation would give a space.
    QCOMPARE(*tree.attribute(root, QLatin1String("b")), face + QLatin1Char('\t') + last);
    QCOMPARE(tree.text(tree.first_child(root, QStringLiteral("s"))), face + face);
    QCOMPARE(tree.text(tree.first_child(root, QStringLiteral("t"))), last + QLatin1Char('\r'));
}

void TestXmlTree::later_load_replaces_earlier()
{
    CQvXmlTree tree;
    QVERIFY(tree.load_text(QStringLiteral("<A x=\"1\"><B/></A>")));
    QVERIFY(tree.load_text(QStringLiteral("<C/>")));
    QCOMPARE(tree.tag(tree.root()), QStringLiteral("C"));
    QCOMPARE(tree.first_child(tree.root()), -1);
    QCOMPARE(tree.attribute_count(tree.root()), 0);
    // The unclosed D is refused, and the failed load also discards C instead of keeping the last
    // good tree.
    QVERIFY(!tree.load_text(QStringLiteral("<D>")));
    QCOMPARE(tree.root(), -1);
}

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestXmlTree)
#include "test_xml_tree.moc"
