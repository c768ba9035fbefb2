/*
 * Checks how a layout file in XML becomes blocks of controls: digest and format checks, the rules
 * for titles and names, the reading of one "Ctl", and who frees the widgets. Most tests write a
 * small layout with write() and wrap(), build a generator on it and compare its maps, its error
 * text and the recorded log. A generator does its loading in the constructor, so the results can
 * be read as soon as it exists. CQvGeneratorProbe opens up the reading step, so a control can be
 * checked field by field and then again through a whole file.
 */
#include "core/file_check.h"
#include "core/text_cipher.h"
#include "core/xml_operate.h"
#include "log_recorder.h"
#include "registers/module_generator.h"
#include "registers/moudle_block.h"
#include "widgets/check_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"

#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QFormLayout>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "support/open_watch.h"
#include "support/test_paths.h"

#include <cstdio>

namespace {

// The tests that use the fixture only read it, so they can run in any order; changed forms go to
// new files from write().
const QString k_fixture = qv_test_data_dir() + QStringLiteral("/boot_params.xml");

// Exposes the reading steps of one "Ctl".
class CQvGeneratorProbe : public CQvModuleGenerator
{
public:
    // The empty digest turns the checksum test off, so any well-formed layout can be used.
    CQvGeneratorProbe(const QString &path, CQvGlobalFunction *global)
        : CQvModuleGenerator(nullptr, path, QString(), global)
    {
    }
    using CQvModuleGenerator::parse_control;
};

// Each arg() call fills the lowest markers still left, so the order of the calls must follow the
// numbering of the markers. A new field needs its marker and its argument at the same place in
// both.
QString describe(const SQvBlockControlInfo &info)
{
    return QStringLiteral("name=%1 title=%2 type=%3 tooltip=%4 default=%5 enabled=%6 limit=%7 "
                          "bits=%8 min=%9 max=%10 start=%11 single=%12 cfg_type=%13 signed=%14 "
                          "select_all=%15 prefix=%16 editable=%17 row=%18 col=%19 rows=%20 cols=%21")
        .arg(info.name, info.title, info.type, info.tooltip, info.default_value, info.enabled, info.limit)
        .arg(info.bits)
        .arg(info.min)
        .arg(info.max)
        .arg(info.start)
        .arg(info.single)
        .arg(info.cfg_type, info.is_signed, info.select_all, info.prefix, info.editable)
        .arg(info.row)
        .arg(info.col)
        .arg(info.rows)
        .arg(info.cols);
}

// The words of a description that differ from those of an empty record.
QString changed(const SQvBlockControlInfo &info)
{
    // Words are compared by position with those of a default record, so a value with a space in it
    // would shift the ones after it. A field set to its default value does not show up in the
    // result either.
    const QStringList blank = describe(SQvBlockControlInfo()).split(QLatin1Char(' '));
    const QStringList words = describe(info).split(QLatin1Char(' '));
    QStringList result;
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i) != blank.at(i)) {
            result << words.at(i);
        }
    }
    return result.join(QLatin1Char(' '));
}

}  // namespace

class CQvModuleGeneratorTest : public QObject
{
    Q_OBJECT

private slots:
    void fixture_builds_its_blocks();
    void digest_and_format_data();
    void digest_and_format();
    void file_replaced_between_its_reads();
    void titles_and_blocks_data();
    void titles_and_blocks();
    void control_reading_data();
    void control_reading();
    void later_control_of_a_name_wins();
    void destruction_after_or_before_the_page();

private:
    // Gives each text a file of its own, so several generators in one test never share a path. The
    // file is closed, and so fully written, before the caller gets the path. A failure ends the
    // program, since the test macros cannot leave a function that returns a value.
    QString write(const QString &text)
    {
        const QString path = folder.filePath(QStringLiteral("layout_%1.xml").arg(++files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
            qFatal("cannot write the layout fixture");
        }
        return path;
    }
    static QString wrap(const QString &blocks) { return QStringLiteral("<Root>") + blocks + QStringLiteral("</Root>"); }

    // Removes itself with its files when the test object is destroyed, so layouts written by one
    // test stay until the last has run.
    QTemporaryDir folder;
    // Raised before use: the first file is layout_1.xml.
    int files = 0;
};

void CQvModuleGeneratorTest::fixture_builds_its_blocks()
{
    CQvLogRecorder log;
    QWidget page;
    auto *form = new QFormLayout(&page);
    // The digest is computed from the fixture itself, so this takes the path on which the checksum
    // is compared and matches.
    auto *generator = new CQvModuleGenerator(&page, k_fixture, get_file_md5(k_fixture), log.global());
    QVERIFY(generator->is_loaded());
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(generator->get_error(), QString());
    QCOMPARE(generator->get_block_layouts().size(), 2);
    QCOMPARE(generator->get_blocks().keys(), (QStringList{"Erase", "Write"}));
    QCOMPARE(generator->get_line_edits().keys(), QStringList{"erase_start"});
    QCOMPARE(generator->get_check_boxes().keys(), QStringList{"erase_all"});
    QCOMPARE(generator->get_push_buttons().keys(), QStringList{"erase"});
    QCOMPARE(generator->get_int_spin_boxes().keys(), QStringList{"write_retries"});
    QCOMPARE(generator->get_combo_boxes().keys(), QStringList{"write_mode"});
    // Placing the layouts gives the blocks' contents a parent on the page. The checks below run
    // after that, so they also show that a control stays inside its block's content.
    for (QFormLayout *layout : generator->get_block_layouts()) {
        form->addRow(layout);
    }

    CQvLineEdit *start = generator->get_line_edits().value("erase_start");
    // The text is padded to eight hexadecimal digits, wider than the maximum of 0xFFFF would need.
    QCOMPARE(start->text(), QStringLiteral("0x00001000"));
    QCOMPARE(start->maximum(), 0xFFFF);
    QVERIFY(start->isEnabled());
    QCOMPARE(start->toolTip(), QStringLiteral("First sector"));
    QCOMPARE(start->parentWidget(), generator->get_blocks().value("Erase")->get_content());
    QVERIFY(generator->get_check_boxes().value("erase_all")->isChecked());
    QCOMPARE(generator->get_int_spin_boxes().value("write_retries")->value(), 3u);

    // The enciphered form of the same file reads the same.
    QString enciphered;
    QFile plain(k_fixture);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    // The enciphered text is written as a file of its own and loaded without a digest, because the
    // fixture's digest belongs to the plain bytes.
    cipher_text(true, QString::fromUtf8(plain.readAll()), enciphered);
    CQvModuleGenerator second(nullptr, write(enciphered), QString(), log.global());
    QVERIFY(second.is_loaded());
    QCOMPARE(second.get_blocks().keys(), (QStringList{"Erase", "Write"}));
    QCOMPARE(second.get_line_edits().value("erase_start")->text(), QStringLiteral("0x00001000"));
}

void CQvModuleGeneratorTest::digest_and_format_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");  // "right", "wrong" or empty
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QString>("message");  // %0 is the path

    // One check box per block, so the expected count of blocks also serves for the layouts and the
    // check boxes.
    const QString one = wrap("<Block><Title>T</Title><Ctl name=\"a\" type=\"check\"/></Block>");
    QTest::newRow("no digest loads any file") << one << "" << true << 1 << "";
    QTest::newRow("right digest") << one << "right" << true << 1 << "";
    // The checksum message has the path without quotes, while the format message below puts it in
    // quotes.
    QTest::newRow("wrong digest") << one << "wrong" << false << 0
                                  << "2|1|Failed to parse the layout configuration file in %0: checksum mismatch.";
    QTest::newRow("broken file") << "<Root><Block>"
                                 << "" << false << 0
                                 << "2|1|Failed to parse the layout configuration file in \"%0\": illegal format.";
    // With both faults present only the format is reported, so just one message is expected.
    QTest::newRow("broken file with a wrong digest")
        << "<Root"
        << "wrong" << false << 0 << "2|1|Failed to parse the layout configuration file in \"%0\": illegal format.";
    // A well-formed file without a block counts as loaded: is_loaded() alone does not mean there
    // is something to show.
    QTest::newRow("no block") << "<Root><Other/></Root>"
                              << "" << true << 0 << "";
}

void CQvModuleGeneratorTest::digest_and_format()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QFETCH(bool, loaded);
    QFETCH(int, blocks);
    QFETCH(QString, message);

    CQvLogRecorder log;
    const QString path = write(text);
    // The right digest can only be computed now, as the file has just been written. The wrong one
    // has the 32 hexadecimal digits of an MD5, so it fails by its value and not by its length.
    const QString expected = digest == "right"   ? get_file_md5(path)
                             : digest == "wrong" ? QStringLiteral("0123456789abcdef0123456789abcdef")
                                                 : QString();
    CQvModuleGenerator generator(nullptr, path, expected, log.global());
    QCOMPARE(generator.is_loaded(), loaded);
    QCOMPARE(generator.get_block_layouts().size(), blocks);
    QCOMPARE(generator.get_blocks().size(), blocks);
    QCOMPARE(generator.get_check_boxes().size(), blocks);
    // Taking the messages also empties the recorder, which the check on the quiet generator below
    // relies on.
    QCOMPARE(log.take(), message.isEmpty() ? QStringList() : QStringList{message.arg(path)});

    // Without services nothing is logged, and nothing breaks.
    CQvModuleGenerator quiet(nullptr, path, expected, nullptr);
    QCOMPARE(quiet.is_loaded(), loaded);
    QCOMPARE(log.take(), QStringList());
}

// The layout file changes under its name while it is loaded (another file
// takes the name as it is opened): the blocks come from the bytes whose
// digest was checked, or none do.
void CQvModuleGeneratorTest::file_replaced_between_its_reads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The watch compares the opened path with this one as text, so symbolic links in the temporary
    // folder's path are resolved first.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    const QString path = canonical + "/layout.xml";
    const QString shipped = canonical + "/shipped.xml";
    // The shipped text has one block and the changed one two with different titles, so the number
    // of blocks tells which bytes were used.
    const QByteArray good = wrap("<Block><Title>T</Title><Ctl name=\"a\" type=\"check\"/></Block>").toUtf8();
    const QByteArray changed = wrap("<Block><Title>T</Title><Ctl name=\"a\" type=\"check\"/></Block>"
                                    "<Block><Title>X</Title><Ctl name=\"x\" type=\"check\"/></Block>")
                                   .toUtf8();
    // The changed text starts under the watched name, and the good one waits beside it. Each file
    // is closed at the end of its turn, before the digest is taken.
    for (const auto &file : {qMakePair(path, changed), qMakePair(shipped, good)}) {
        QFile out(file.first);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.second) == file.second.size());
    }
    // The digest belongs to the good text. A loader that took its blocks from the changed bytes
    // but checked the digest on a second opening, after the swap, would accept two blocks.
    const QString digest = get_file_md5(shipped);
    CQvLogRecorder log;
    std::unique_ptr<CQvModuleGenerator> generator;
    bool acted = false;
    {
        // When the layout is opened, the good file is renamed over it. A reader that already has
        // the old file open keeps the old bytes, while a later opening by name gets the good ones.
        CQvOpenWatch watch(
            canonical, [&](const QString &opened) { return opened == path; },
            [&] { std::rename(QFile::encodeName(shipped).constData(), QFile::encodeName(path).constData()); });
        // The watch needs rights that an ordinary user or a container often lacks, so the test is
        // skipped there instead of failing.
        if (!watch.ok())
            QSKIP("no fanotify permission events here");
        generator = std::make_unique<CQvModuleGenerator>(nullptr, path, digest, log.global());
        // Copied out because the watch ends with this scope; the generator is declared outside so
        // it can still be examined.
        acted = watch.acted();
    }
    // Without the swap the check below would prove nothing.
    QVERIFY(acted);
    // Both outcomes are right: refusing the changed bytes, or loading the good ones with their
    // single block. Loading two blocks means the digest was checked on other bytes than those
    // parsed.
    QVERIFY2(!generator->is_loaded() || generator->get_blocks().size() == 1,
             qPrintable(QStringList(generator->get_blocks().keys()).join(',')));
}

void CQvModuleGeneratorTest::titles_and_blocks_data()
{
    QTest::addColumn<QString>("blocks");
    QTest::addColumn<QStringList>("titles");  // keys of the block map
    QTest::addColumn<int>("layouts");
    QTest::addColumn<QStringList>("controls");  // check boxes by block in file order, "|" between blocks

    // Children are taken in document order, so a control counts only once a title has been seen.
    QTest::newRow("control before the first title is dropped")
        << "<Block><Ctl name=\"early\" type=\"check\"/><Title>A</Title><Ctl name=\"late\" type=\"check\"/></Block>"
        << QStringList{"A"} << 1 << QStringList{"late"};
    // Both blocks are titled "A", so the map has one key while there are two layouts; the map
    // keeps the second block, with "b". The generator's own map of check boxes still has both.
    QTest::newRow("block without title takes the previous one")
        << "<Block><Title>A</Title><Ctl name=\"a\" type=\"check\"/></Block>"
           "<Block><Ctl name=\"b\" type=\"check\"/></Block>"
        << QStringList{"A"} << 2 << QStringList{"a", "b"};
    // The block itself is still made and stored under the empty title; only its controls are lost.
    QTest::newRow("empty title drops the controls")
        << "<Block><Title></Title><Ctl name=\"a\" type=\"check\"/></Block>" << QStringList{""} << 1 << QStringList{""};
    QTest::newRow("control without attributes is dropped")
        << "<Block><Title>A</Title><Ctl/><Ctl name=\"a\" type=\"check\"/></Block>" << QStringList{"A"} << 1
        << QStringList{"a"};
    // Tag names are case-sensitive: the lower-case "block" makes no block, and "Note" is no
    // control in spite of its attributes.
    QTest::newRow("other tags are ignored")
        << "<Block><Title>A</Title><Note name=\"x\" type=\"check\"/>text<!-- c --><Ctl name=\"a\" type=\"check\"/>"
           "</Block><block><Title>B</Title></block>"
        << QStringList{"A"} << 1 << QStringList{"a"};
    // With no title before it to take over, the block is stored under the empty one.
    QTest::newRow("empty block") << "<Block/>" << QStringList{""} << 1 << QStringList{""};
}

void CQvModuleGeneratorTest::titles_and_blocks()
{
    QFETCH(QString, blocks);
    QFETCH(QStringList, titles);
    QFETCH(int, layouts);
    QFETCH(QStringList, controls);

    CQvLogRecorder log;
    CQvModuleGenerator generator(nullptr, write(wrap(blocks)), QString(), log.global());
    QVERIFY(generator.is_loaded());
    QCOMPARE(generator.get_blocks().keys(), titles);
    QCOMPARE(generator.get_block_layouts().size(), layouts);
    QCOMPARE(generator.get_error(), QString());
    // Each layout is the form layout of its own block, in file order.
    QSet<QFormLayout *> distinct;
    for (QFormLayout *layout : generator.get_block_layouts()) {
        distinct.insert(layout);
    }
    // A layout listed twice would shrink the set below the expected count.
    QCOMPARE(distinct.size(), layouts);
    // The last block is the one stored under the title.
    const CQvMoudleBlock *last = generator.get_blocks().value(titles.last());
    QCOMPARE(last->get_form_layout(), generator.get_block_layouts().last());
    // A block in these rows has at most one check box, so the joined keys are just its name, or
    // empty when it has none.
    QCOMPARE(last->get_check_boxes().keys().join(QString()), controls.last());
    QStringList merged;
    for (const QString &names : controls) {
        if (!names.isEmpty()) {
            merged << names;
        }
    }
    // The generator's map gives its keys in sorted order, whereas the expected names were gathered
    // in file order.
    merged.sort();
    QCOMPARE(generator.get_check_boxes().keys(), merged);
}

void CQvModuleGeneratorTest::control_reading_data()
{
    QTest::addColumn<QString>("ctl");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("fields");  // the fields that differ from an empty record
    QTest::addColumn<QString>("error");

    // Numbers under Cfg may be decimal, hexadecimal or binary: "0x10" gives 16, "0b101" gives 5
    // and "b11" gives 3. Texts such as default="1F" and enabled="TRUE" are kept as written.
    QTest::newRow("every attribute")
        << "<Ctl name=\"n\" title=\"T\" type=\"edit\" tooltip=\"tip\" default=\"1F\" enabled=\"TRUE\" limit=\"true\">"
           "<Cfg bits=\"16\" min=\"0x10\" max=\"0b101\" start=\"b11\" single=\"7\" type=\"hexadecimal\" "
           "signed=\"TRUE\" select_all=\"x\" prefix=\"FALSE\" editable=\"TRUE\"/>"
           "<Position row=\"2\" col=\"3\" rows=\"4\" cols=\"5\"/></Ctl>"
        << true
        << "name=n title=T type=edit tooltip=tip default=1F enabled=TRUE limit=true bits=16 min=16 max=5 start=3 "
           "single=7 cfg_type=hexadecimal signed=TRUE select_all=x prefix=FALSE editable=TRUE row=2 col=3 rows=4 "
           "cols=5"
        << "";
    // Values that are not plain decimal numbers are passed over without an error: row, col and
    // rows keep their defaults, and only cols becomes 12.
    QTest::newRow("position is decimal only")
        << "<Ctl name=\"n\"><Position row=\"0x2\" col=\"b1\" rows=\"-1\" cols=\"12\"/></Ctl>" << true
        << "name=n cols=12"
        << "";
    // Both alpha and zeta are refused, and the later message replaces the earlier one. The name is
    // still read, but the child elements are not, so row=1 is missing from the fields.
    QTest::newRow("two unknown attributes name the last in name order")
        << "<Ctl zeta=\"1\" name=\"n\" alpha=\"2\"><Position row=\"1\"/></Ctl>" << false << "name=n"
        << "zeta is a error description param, it can not be parsed.";
    QTest::newRow("unknown setting") << "<Ctl name=\"n\"><Cfg bits=\"8\" width=\"3\" max=\"4\"/></Ctl>" << false
                                     << "name=n bits=8 max=4"
                                     << "width is a error configure param, it can not be parsed.";
    // The reading ends at the refused tag: the col of the Position after it is not taken.
    QTest::newRow("other tag with a known attribute")
        << "<Ctl name=\"n\"><Size row=\"1\"/><Position col=\"2\"/></Ctl>" << false << "name=n"
        << "Size is a error tag name, it can not be parsed.";
    QTest::newRow("other tag without attributes is ignored")
        << "<Ctl name=\"n\"><Size/><Position col=\"2\"/></Ctl>" << true << "name=n col=2"
        << "";
    // Here the message names the attribute and not the tag, unlike the case of a known attribute
    // above.
    QTest::newRow("other tag with an unknown attribute")
        << "<Ctl name=\"n\"><Size big=\"1\"/></Ctl>" << false << "name=n"
        << "big is a error configure param, it can not be parsed.";
    // A position name counts by its place in row, col, rows, cols, and fills the setting at the
    // same place in bits, min, max, start. So row="0x12" sets bits to 18, in Cfg's number forms,
    // and cols sets start.
    QTest::newRow("position name under Cfg fills by its index")
        << "<Ctl name=\"n\"><Cfg row=\"0x12\" cols=\"4\"/></Ctl>" << true << "name=n bits=18 start=4"
        << "";
    // The same the other way round: bits, the first setting, fills row, and max, the third, fills
    // rows. The names single and editable lie beyond the four position fields and are dropped
    // without an error.
    QTest::newRow("setting name under Position fills by its index")
        << "<Ctl name=\"n\"><Position bits=\"3\" max=\"4\" single=\"9\" editable=\"1\"/></Ctl>" << true
        << "name=n row=3 rows=4"
        << "";
    QTest::newRow("largest position") << "<Ctl name=\"n\"><Position row=\"255\" cols=\"255\"/></Ctl>" << true
                                      << "name=n row=255 cols=255"
                                      << "";
    // The first value past the limit; the row above shows that 255 itself is taken.
    QTest::newRow("position above 255 is refused")
        << "<Ctl name=\"n\"><Position row=\"256\"/></Ctl>" << false << "name=n"
        << "row is a error configure param, it can not be parsed.";
    // Attributes are read in name order, so cols is already stored when rows is refused. The value
    // fits an unsigned 32-bit number but not a signed one, so it must be refused and not wrapped.
    QTest::newRow("span above 255 is refused")
        << "<Ctl name=\"n\"><Position cols=\"1\" rows=\"4000000000\"/></Ctl>" << false << "name=n cols=1"
        << "rows is a error configure param, it can not be parsed.";
    // Here min stands for col, the second position field, and is held to its limit of 255; the
    // message names the attribute as it was written.
    QTest::newRow("setting name above 255 under Position is refused")
        << "<Ctl name=\"n\"><Position min=\"300\"/></Ctl>" << false << "name=n"
        << "min is a error configure param, it can not be parsed.";
}

void CQvModuleGeneratorTest::control_reading()
{
    QFETCH(QString, ctl);
    QFETCH(bool, result);
    QFETCH(QString, fields);
    QFETCH(QString, error);

    CQvLogRecorder log;
    // Built on an empty root, so no control has been read and the error checked below can only
    // come from the direct call.
    CQvGeneratorProbe probe(write(wrap(QString())), log.global());
    QDomDocument document;
    QVERIFY(document.setContent(ctl));
    const QDomElement element = document.documentElement();
    CQvXmlOperate *xml = probe.get_xml();
    SQvBlockControlInfo info;
    // The record is filled as the reading goes on, so after a failure it still holds what was read
    // before it; the next check compares that part too.
    QCOMPARE(probe.parse_control(xml->get_attributes(element), xml->get_child_elements(element), info), result);
    QCOMPARE(changed(info), fields);
    QCOMPARE(probe.get_error(), error);

    // Through the file: a control that cannot be read is left out, and the
    // reason stays.
    const QString typed = ctl.contains(" type=") ? ctl : QString(ctl).replace("<Ctl ", "<Ctl type=\"combo\" ");
    CQvGeneratorProbe generator(write(wrap("<Block><Title>T</Title>" + typed + "</Block>")), log.global());
    // The row with every attribute makes a line edit and the others a combo box, so the sum is 1
    // for a control that was read and 0 for one left out.
    const int made = generator.get_combo_boxes().size() + generator.get_line_edits().size();
    QCOMPARE(made, result ? 1 : 0);
    QCOMPARE(generator.get_error(), error);
}

void CQvModuleGeneratorTest::later_control_of_a_name_wins()
{
    CQvLogRecorder log;
    CQvModuleGenerator generator(
        nullptr,
        write(wrap("<Block><Title>A</Title><Ctl name=\"x\" type=\"intspinbox\" default=\"1\"/>"
                   "<Ctl name=\"x\" type=\"intspinbox\" default=\"2\"><Position row=\"1\" col=\"1\"/></Ctl></Block>"
                   "<Block><Title>B</Title><Ctl name=\"x\" type=\"intspinbox\" default=\"3\"/>"
                   "<Ctl name=\"y\" type=\"Check\"/></Block>")),
        QString(), log.global());
    // The name "x" occurs three times. Within block A the second replaces the first, giving 2;
    // across the blocks the one of B wins, giving 3 in the generator's map while A's own map keeps
    // 2.
    QCOMPARE(generator.get_int_spin_boxes().size(), 1);
    QCOMPARE(generator.get_int_spin_boxes().value("x")->value(), 3u);
    QCOMPARE(generator.get_blocks().value("A")->get_int_spin_boxes().value("x")->value(), 2u);
    // Both controls of block A are placed.
    QCOMPARE(generator.get_blocks().value("A")->get_content()->findChildren<CQvIntSpinBox *>().size(), 2);
    // An error of a block is the block's own.
    QCOMPARE(generator.get_error(), QString());
    // Control types are case-sensitive, so "Check" is refused although "check" is known.
    QCOMPARE(generator.get_blocks().value("B")->get_error(),
             QStringLiteral("Check is a error control type, it can not be created."));
}

void CQvModuleGeneratorTest::destruction_after_or_before_the_page()
{
    CQvLogRecorder log;
    // The page goes first: the blocks find their placed widgets gone.
    {
        auto page = std::make_unique<QWidget>();
        auto *form = new QFormLayout(page.get());
        // Made without a parent, so the page and the generator can be destroyed in either order by
        // hand.
        auto generator = std::make_unique<CQvModuleGenerator>(nullptr, k_fixture, QString(), log.global());
        // Adding the layout hands the block's content to the page, which then deletes it with its
        // other children.
        form->addRow(generator->get_block_layouts().first());
        // A guarded pointer turns null when its widget is deleted, so it can be tested afterwards
        // without touching freed memory.
        QPointer<QWidget> content = generator->get_blocks().value("Erase")->get_content();
        page.reset();
        QVERIFY(content.isNull());
        // Must not free the placed widgets a second time, although the second block, never placed,
        // is still the generator's to delete.
        generator.reset();
    }
    // The generator goes first: placed widgets stay on the page, the block
    // that was never placed is freed.
    {
        QWidget page;
        auto *form = new QFormLayout(&page);
        auto generator = std::make_unique<CQvModuleGenerator>(nullptr, k_fixture, QString(), log.global());
        // Only the first layout, that of "Erase", is placed; "Write" is left with the generator on
        // purpose to compare the two cases.
        form->addRow(generator->get_block_layouts().first());
        QPointer<QWidget> placed = generator->get_blocks().value("Erase")->get_content();
        QPointer<QWidget> unplaced = generator->get_blocks().value("Write")->get_content();
        generator.reset();
        QVERIFY(!placed.isNull());
        QVERIFY(unplaced.isNull());
        // The content survives together with the controls inside it, here the line edit of the
        // "Erase" block.
        QCOMPARE(page.findChildren<CQvLineEdit *>().size(), 1);
    }
}

QTEST_MAIN(CQvModuleGeneratorTest)
#include "test_module_generator.moc"
