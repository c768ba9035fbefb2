/*
 * Checks CQvXmlOperate from the outside: loading plain, enciphered and differently encoded XML,
 * querying the tree, building a new one and saving it. Most inputs are files written into a
 * temporary folder or a shared fixture, loaded back and compared with literal values or with a
 * second load. Qt Test runs a slot once per row of the matching _data slot, and QFETCH picks up
 * that row's columns by name. Where a debug line is part of the expected behaviour, it is
 * announced just before the call that has to print it.
 */
#include <QtTest>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include "core/text_cipher.h"
#include "core/xml_operate.h"
#include "support/file_size_limit.h"
#include "support/test_paths.h"

// Built during static initialisation, before main runs, so qv_test_data_dir() has to work without
// an application object.
static const QString fixture = qv_test_data_dir() + QStringLiteral("/xml_layout.xml");

// A file that cannot be opened gives a null array, so for callers that test isEmpty() a missing
// file and an empty one look alike.
static QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so a name reused by several data rows starts from an empty file each time.
// The bytes reach the disk at the latest when the QFile is destroyed on return.
static bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The loaded document as canonical text, for comparing two loads.
static QString dump(const CQvXmlOperate &xml)
{
    // The root belongs to the loaded document, so a deep copy is imported into a scratch one; the
    // source tree stays untouched. Both sides of a comparison then go through the same serialiser
    // with the same indent.
    QDomDocument doc;
    doc.appendChild(doc.importNode(xml.get_root(), true));
    return doc.toString(1);
}

class TestXmlOperate : public QObject
{
    Q_OBJECT

private slots:
    void enciphered_copy_loads_like_plain_data();
    void enciphered_copy_loads_like_plain();
    void load_failures_data();
    void load_failures();
    void failed_load_keeps_previous_document();
    void nesting_limit_data();
    void nesting_limit();
    void declared_encodings_data();
    void declared_encodings();
    void queries();
    void query_edge_cases();
    void building_and_saving();
    void save_failure_keeps_old_file_data();
    void save_failure_keeps_old_file();

private:
    // Shared by the test functions and their rows, and deleted with its contents together with the
    // test object.
    QTemporaryDir tmp;
};

void TestXmlOperate::enciphered_copy_loads_like_plain_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("one line") << QString();
    QTest::newRow("broken into lines") << QStringLiteral("\r\n");
}

void TestXmlOperate::enciphered_copy_loads_like_plain()
{
    QFETCH(QString, separator);
    CQvXmlOperate plain(fixture);
    QVERIFY(plain.load_xml());

    QString cipher;
    cipher_text(true, QString::fromUtf8(read_file(fixture)), cipher);
    if (!separator.isEmpty()) {
        // Breaks the text into lines of 76 characters. With the two-character separator the
        // inserts fall at 76, 154, 232: the first break occupies 76 and 77, the second line runs
        // from 78 to 153. The size is read anew on each pass because the text grows, and a text
        // ending exactly at a line end gets no trailing separator.
        for (int i = 76; i < cipher.size(); i += 76 + separator.size())
            cipher.insert(i, separator);
    }
    const QString path = tmp.filePath(QStringLiteral("enciphered.xml"));
    QVERIFY(write_file(path, cipher.toLatin1()));

    CQvXmlOperate enciphered(path);
    QVERIFY(enciphered.load_xml());
    QCOMPARE(dump(enciphered), dump(plain));
    // Fixed values as well as the comparison, since two loads that both lost the content would
    // still equal each other.
    QCOMPARE(enciphered.get_elements_by_tag(QStringLiteral("Menu")).size(), 2);
    QCOMPARE(enciphered.find_grandchild_text(QStringLiteral("Title")), QStringLiteral("Datei & \u00d6ffnen"));
}

void TestXmlOperate::load_failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");  // written to path when not null
    QTest::addColumn<QString>("message");     // debug line, as a pattern
    // The null content means that no file is written, here and in the next row.
    QTest::newRow("empty path") << QString() << QByteArray() << QStringLiteral("^xmlpath is empty!$");
    QTest::newRow("missing file") << QStringLiteral("missing.xml") << QByteArray()
                                  << QStringLiteral("^open .*missing\\.xml failed!$");
    QTest::newRow("neither xml nor enciphered")
        << QStringLiteral("junk.xml") << QByteArray("this is <not xml and not Base64 either\n")
        << QStringLiteral("^.+ row \\d+ column \\d+!$");
    // QByteArray("") is empty but not null, so this row does create a file, of zero bytes.
    QTest::newRow("empty file") << QStringLiteral("empty.xml") << QByteArray("")
                                << QStringLiteral("^.+ row \\d+ column \\d+!$");
}

void TestXmlOperate::load_failures()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // An empty path has to stay empty; joined with the temporary folder it would name the folder
    // itself and miss the empty-path case.
    const QString full = path.isEmpty() ? QString() : tmp.filePath(path);
    if (!content.isNull())
        QVERIFY(write_file(full, content));

    CQvXmlOperate xml(full);
    // Must come before the load. The test also fails if the announced message does not appear.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(message));
    QVERIFY(!xml.load_xml());
    QVERIFY(xml.get_root().isNull());
}

void TestXmlOperate::failed_load_keeps_previous_document()
{
    // The path matters only for load_xml() further down; load_text() succeeds without it.
    CQvXmlOperate xml(QStringLiteral("/nonexistent/layout.xml"));
    QVERIFY(xml.load_text(QStringLiteral("<Root><A/></Root>")));
    // Three failures follow the good load: mismatched tags, a null text and a file that cannot be
    // opened. After them the root and its single child must still be those of the first text.
    QVERIFY(!xml.load_text(QStringLiteral("<Root><A></Root>")));
    QVERIFY(!xml.load_text(QString()));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^open .* failed!$")));
    QVERIFY(!xml.load_xml());
    QCOMPARE(xml.get_tag_name(xml.get_root()), QStringLiteral("Root"));
    QCOMPARE(xml.get_root_children().size(), 1);
}

// Elements nested `depth` deep: <a><a>...</a></a>.
static QByteArray nested(int depth)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

void TestXmlOperate::nesting_limit_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<bool>("enciphered");
    QTest::addColumn<bool>("loads");
    // 256 is the deepest nesting accepted and 257 the first refused, so these two rows pin the
    // limit from both sides. The 30000-level rows lie far beyond it and must come back with a
    // plain false.
    QTest::newRow("256 levels") << nested(256) << false << true;
    QTest::newRow("257 levels") << nested(257) << false << false;
    QTest::newRow("30000 levels") << nested(30000) << false << false;
    QTest::newRow("256 levels enciphered") << nested(256) << true << true;
    QTest::newRow("30000 levels enciphered") << nested(30000) << true << false;
    // 90000 filler bytes, each group of three replaced by one opening tag, give 30000 tags without
    // any closing ones.
    QTest::newRow("30000 unclosed levels") << QByteArray(30000 * 3, 'x').replace("xxx", "<a>") << false << false;
}

void TestXmlOperate::nesting_limit()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, enciphered);
    QFETCH(bool, loads);
    QByteArray bytes = plain;
    if (enciphered) {
        QString cipher;
        cipher_text(true, QString::fromUtf8(plain), cipher);
        bytes = cipher.toLatin1();
    }
    const QString path = tmp.filePath(QStringLiteral("nested.xml"));
    QVERIFY(write_file(path, bytes));

    CQvXmlOperate xml(path);
    if (!loads) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^.+ row \\d+ column \\d+!$")));
    }
    QCOMPARE(xml.load_xml(), loads);
    // After a refused load the root is null and its tag name empty, so no partly read tree is left
    // behind.
    QCOMPARE(xml.get_tag_name(xml.get_root()), loads ? QStringLiteral("a") : QString());
    // The same limit must hold for text passed in directly. This takes the plain form even in the
    // enciphered rows.
    QCOMPARE(xml.load_text(QString::fromUtf8(plain)), loads);
}

void TestXmlOperate::declared_encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The literal is split after \xb0 because C is a hex digit and would otherwise be read as part
    // of the escape.
    QTest::newRow("latin-1 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xb0"
                                                    "C</r>")
                                      << QStringLiteral("\u00b0C");
    QTest::newRow("utf-8 declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xc2\xb0"
                                                  "C</r>")
                                    << QStringLiteral("\u00b0C");
    QTest::newRow("no declaration") << QByteArray("<r>\xc2\xb0"
                                                  "C</r>")
                                    << QStringLiteral("\u00b0C");
    // A byte the declared encoding cannot read is replaced, not refused.
    QTest::newRow("latin-1 byte in utf-8 file") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xb0"
                                                              "C</r>")
                                                << QStringLiteral("\ufffdC");
    // The length is given because the zero bytes would end the string early: a byte order mark and
    // nine characters at two bytes each make 20.
    QTest::newRow("utf-16 with byte order mark")
        << QByteArray("\xff\xfe<\0r\0>\0\xb0\0C\0<\0/\0r\0>\0", 20) << QStringLiteral("\u00b0C");
}

void TestXmlOperate::declared_encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The braces keep this a variable; with QString() inside the parentheses it would declare a
    // function.
    CQvXmlOperate xml(QString{});
    QVERIFY(xml.load_bytes(bytes));
    QCOMPARE(xml.get_element_text(xml.get_root()), text);
}

void TestXmlOperate::queries()
{
    CQvXmlOperate xml(fixture);
    QVERIFY(xml.load_xml());
    QCOMPARE(xml.get_tag_name(xml.get_root()), QStringLiteral("Layout"));

    const QList<QDomElement> menus = xml.get_elements_by_tag(QStringLiteral("Menu"));
    QCOMPARE(menus.size(), 2);
    QCOMPARE(xml.get_attributes(menus.at(1)).value(QStringLiteral("name")), QStringLiteral("Help"));
    QVERIFY(xml.get_elements_by_tag(QStringLiteral("menu")).isEmpty());  // case-sensitive

    // A comment between two children is an entry of its own, a null element.
    const QList<QDomElement> children = xml.get_child_elements(menus.at(0));
    QCOMPARE(children.size(), 4);
    QCOMPARE(xml.get_element_text(children.at(0)), QStringLiteral("Open"));
    QVERIFY(children.at(1).isNull());
    QCOMPARE(xml.get_tag_name(children.at(1)), QString());
    QCOMPARE(xml.get_element_text(children.at(2)), QStringLiteral("Save"));

    const QList<QDomElement> status = xml.get_elements_by_tag(QStringLiteral("Status"));
    QCOMPARE(status.size(), 1);
    // The keys come out sorted, whatever order the file has them in.
    QCOMPARE(xml.get_attributes(status.at(0)).keys(),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("z")}));
    QCOMPARE(xml.get_root_children().size(), 3);

    // Later children overwrite earlier ones; the comment adds "" -> "".
    QMap<QString, QString> expected;
    expected.insert(QStringLiteral("Action"), QStringLiteral("About"));
    expected.insert(QStringLiteral("Title"), QStringLiteral("Datei & \u00d6ffnen"));
    expected.insert(QString(), QString());
    QCOMPARE(xml.get_children_text_map(QStringLiteral("Menu")), expected);

    QCOMPARE(xml.find_grandchild_text(QStringLiteral("Width")), QStringLiteral("120"));
    // Menu elements do exist, as counted above, yet this lookup gives an empty string for that
    // tag.
    QCOMPARE(xml.find_grandchild_text(QStringLiteral("Menu")), QString());
}

void TestXmlOperate::query_edge_cases()
{
    CQvXmlOperate xml(fixture);
    // Nothing loaded yet: everything empty.
    QVERIFY(xml.get_elements_by_tag(QStringLiteral("Menu")).isEmpty());
    QVERIFY(xml.get_root_children().isEmpty());
    // The argument is a childless element from an unrelated document, and must be accepted before
    // any load.
    QVERIFY(xml.get_child_elements(QDomDocument().createElement(QStringLiteral("x"))).isEmpty());

    QVERIFY(xml.load_xml());
    // With a document loaded, an empty tag or a null node must still give an empty result, not the
    // whole tree.
    QVERIFY(xml.get_elements_by_tag(QString()).isEmpty());
    QVERIFY(xml.get_child_elements(QDomNode()).isEmpty());
    QVERIFY(xml.get_attributes(QDomElement()).isEmpty());
    QCOMPARE(xml.get_element_text(QDomElement()), QString());
    QCOMPARE(xml.find_grandchild_text(QString()), QString());
}

void TestXmlOperate::building_and_saving()
{
    CQvXmlOperate xml{QString()};
    QVERIFY(xml.add_text_element(QDomNode(), QStringLiteral("A"), QStringLiteral("1")).isNull());
    // The list holds one empty attribute map, so the empty result is due to the null parent and
    // not to having nothing to add.
    QVERIFY(xml.add_attr_elements(QDomNode(), QStringLiteral("A"), {{}}).isEmpty());

    QDomElement root = xml.create_root(QStringLiteral("Root"));
    const QString empty_path = tmp.filePath(QStringLiteral("empty_root.xml"));
    QVERIFY(xml.save_xml(empty_path));
    QCOMPARE(read_file(empty_path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root/>\n"));

    // Two tags against three texts are refused as a whole. The saved file below, with one A and
    // one B, shows that no part of this call was kept.
    QVERIFY(!xml.add_text_elements(root, {QStringLiteral("A"), QStringLiteral("B")},
                                   {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    QVERIFY(xml.add_text_elements(root, {QStringLiteral("A"), QStringLiteral("B")},
                                  {QStringLiteral("1"), QStringLiteral("\u00e4<&")}));
    QMap<QString, QString> attrs;
    attrs.insert(QStringLiteral("z"), QStringLiteral("26"));
    attrs.insert(QStringLiteral("a"), QStringLiteral("1"));
    // The empty map still yields an element, written below as a bare C.
    QCOMPARE(xml.add_attr_elements(root, QStringLiteral("C"), {attrs, {}}).size(), 2);

    const QString path = tmp.filePath(QStringLiteral("built.xml"));
    QVERIFY(xml.save_xml(path));
    QCOMPARE(QString::fromUtf8(read_file(path)),
             QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Root>\n"
                            "    <A>1</A>\n"
                            "    <B>\u00e4&lt;&amp;</B>\n"
                            "    <C %1/>\n"
                            "    <C/>\n"
                            "</Root>\n")
                 // the DOM writes attributes in an order of its own
                 .arg(QString::fromUtf8(read_file(path)).contains(QStringLiteral("z=\"26\" a="))
                          ? QStringLiteral("z=\"26\" a=\"1\"")
                          : QStringLiteral("a=\"1\" z=\"26\"")));

    // What was built is not visible to the queries, and loads back plain.
    QVERIFY(xml.get_root().isNull());
    CQvXmlOperate back(path);
    QVERIFY(back.load_xml());
    // value(0) gives a null element if the list is empty, so a missing B fails the comparison
    // instead of stopping on an index error.
    QCOMPARE(back.get_element_text(back.get_elements_by_tag(QStringLiteral("B")).value(0)), QStringLiteral("\u00e4<&"));
    QCOMPARE(back.get_attributes(back.get_elements_by_tag(QStringLiteral("C")).value(0)), attrs);

    // A plain string here is matched exactly, unlike the patterns used elsewhere.
    QTest::ignoreMessage(QtDebugMsg, "path is empty!");
    QVERIFY(!xml.save_xml(QString()));
}

void TestXmlOperate::save_failure_keeps_old_file_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("message");
    // The second column is the word the debug line starts with, which tells a failure to open from
    // a failure to write.
    QTest::newRow("folder without write access") << "folder" << "open";
    QTest::newRow("read-only file system") << "proc" << "open";
    // The document is held back by the save file until its commit, where a
    // short write went unnoticed.
    QTest::newRow("full disk") << "full" << "write";
}

void TestXmlOperate::save_failure_keeps_old_file()
{
    QFETCH(QString, where);
    QFETCH(QString, message);
    CQvXmlOperate xml{QString()};
    xml.add_text_element(xml.create_root(QStringLiteral("Root")), QStringLiteral("A"), QStringLiteral("new"));

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("old.xml"));
    QByteArray old = "<Root><A>old</A></Root>\n";
    if (where == QLatin1String("proc")) {
        // A file that exists on a file system nobody may write to.
        path = QStringLiteral("/proc/version");
        old = read_file(path);
        // Covers both a missing and an unreadable file, as read_file() returns nothing for either.
        if (old.isEmpty())
            QSKIP("no /proc here");
    } else {
        QVERIFY(write_file(path, old));
    }
    if (where == QLatin1String("folder")) {
        // Without write permission on the folder no new file can be created in it, while old.xml
        // stays readable.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(dir.filePath(QStringLiteral("probe")));
        // Some accounts, such as root, can write regardless. In that case the probe is removed and
        // the permissions are restored before QSKIP leaves the function, so that the folder can be
        // cleaned up.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("running with rights that ignore folder permissions");
        }
    }

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^%1 .* failed!$").arg(message)));
    bool saved = true;
    {
        // The limit of 16 bytes is less than the XML declaration alone, which takes 38. The other
        // rows run without a limit. The inner block ends the object's life right after the save,
        // ahead of the checks.
        CQvFileSizeLimit disk(where == QLatin1String("full") ? 16 : RLIM_INFINITY);
        QVERIFY(disk.ok());
        saved = xml.save_xml(path);
    }
    // Restored ahead of the checks below, because a failing QVERIFY returns at once and would
    // leave a folder whose files cannot be deleted.
    if (where == QLatin1String("folder"))
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(read_file(path), old);
    // No temporary file may remain beside the old one; Hidden is included so that names starting
    // with a dot are counted too. The proc row wrote nothing into this folder.
    if (where != QLatin1String("proc"))
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xml")});
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestXmlOperate)
#include "test_xml_operate.moc"
