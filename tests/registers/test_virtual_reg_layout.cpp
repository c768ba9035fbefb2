/*
 * Qt Test cases for loading virtual register XML into a CQvVirtualRegLayout. A case writes its XML
 * to a temporary file or takes the shared fixture, hands the path and a table of digests to the
 * layout, then reads back the registers, fields, sub-fields, byte widths and tabs. Objects are
 * mostly compared as lists of names, so order and repeats count. A CQvLogRecorder passed into the
 * layout collects its messages, and taking them empties the recorder for the next check. Later
 * cases push values between fields and sub-fields, and destroy widgets and layouts in different
 * orders to pin down who owns what.
 */
#include "core/file_check.h"
#include "core/text_cipher.h"
#include "log_recorder.h"
#include "registers/virtual_reg.h"
#include "registers/virtual_reg_field.h"
#include "registers/virtual_reg_layout.h"
#include "registers/virtual_reg_sub_field.h"
#include "widgets/line_edit.h"
#include "widgets/tab.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "support/open_watch.h"
#include "support/test_paths.h"

#include <cstdio>

namespace {

// Initialised before main runs, so qv_test_data_dir() is called while no QApplication exists yet.
const QString k_fixture = qv_test_data_dir() + QStringLiteral("/virtual_regs.xml");
// Has the 32 hex digits of an MD5 text, so a mismatch comes from the value and not from the
// length.
const QString k_wrong_digest = QStringLiteral("0123456789abcdef0123456789abcdef");

// Keeps list order and repeated names, which the linking tests depend on. Entries must not be
// null, as each one is dereferenced.
QStringList names_of(const QList<CQvVirtualReg *> &list)
{
    QStringList names;
    for (const CQvVirtualReg *item : list) {
        names << item->get_name();
    }
    return names;
}

// A null entry becomes "-" instead of being dropped, so a comparison also shows at which position
// the missing field stands.
QStringList names_of(const QList<CQvVirtualRegField *> &list)
{
    QStringList names;
    for (const CQvVirtualRegField *item : list) {
        names << (item == nullptr ? QStringLiteral("-") : item->get_name());
    }
    return names;
}

QStringList names_of(const QList<CQvVirtualRegSubField *> &list)
{
    QStringList names;
    for (const CQvVirtualRegSubField *item : list) {
        names << item->get_name();
    }
    return names;
}

// A null tab widget gives an empty list, so tests can compare the tabs after a failed load without
// a check of their own.
QStringList tab_texts(const CQvTab *tab)
{
    QStringList texts;
    for (int i = 0; tab != nullptr && i < tab->count(); ++i) {
        texts << tab->tabText(i);
    }
    return texts;
}

// A file of one register R and one field F (len 8) in R; extra goes into
// the root.
QString small_file(const QString &reg, const QString &field, const QString &extra = QString())
{
    // The three-argument arg() replaces all markers in one pass, so a percent sign inside extra is
    // not taken for a marker. %1 stands twice: the field refers to the register by the very name
    // it was declared with, which links the two.
    return QStringLiteral("<V>%3<VirtualRegisters><R name=\"%1\"/></VirtualRegisters>"
                          "<VirtualFields><F name=\"%2\" len=\"8\"><VirtualRegister name=\"%1\"/></F>"
                          "</VirtualFields></V>")
        .arg(reg, field, extra);
}

}  // namespace

// Qt Test runs the private slots in order of declaration on one object, and calls a slot ending in
// _data first to fill the rows of its namesake. Only the folder and the file counter outlive a
// slot; layouts and recorders are local, so the slots do not depend on each other's results.
class CQvVirtualRegLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void fixture_is_linked_and_paged();
    void digests_and_formats_data();
    void digests_and_formats();
    void file_replaced_between_its_reads();
    void several_files_data();
    void several_files();
    void failing_later_file_keeps_the_earlier_lists();
    void values_agree_after_reading();
    void links_by_name_in_file_order();
    void sub_field_entries_keep_their_fields();
    void field_look_up_data();
    void field_look_up();
    void ownership_with_the_owner_s_page();
    void an_edit_left_keeps_a_value_beyond_its_bounds_data();
    void an_edit_left_keeps_a_value_beyond_its_bounds();

private:
    // Stores the text under a fresh name and returns the path. The local QFile closes as the
    // method returns, so the content is flushed before a caller reads it. A failure ends the
    // program through qFatal, since QVERIFY returns without a value and cannot be used in a method
    // that returns a string.
    QString write(const QString &text)
    {
        const QString path = folder.filePath(QStringLiteral("virtual_%1.xml").arg(++files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
            qFatal("cannot write the virtual register fixture");
        }
        return path;
    }

    // Removed together with the test object, so written paths stay valid for the whole run.
    QTemporaryDir folder;
    // Raised before use and never reset: the first file is virtual_1.xml, and no two calls share a
    // path, even across slots.
    int files = 0;
};

void CQvVirtualRegLayoutTest::fixture_is_linked_and_paged()
{
    // The same file plain and enciphered.
    QFile plain(k_fixture);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QString enciphered;
    // The result arrives in the third argument. The text is decoded from UTF-8 first because the
    // cipher works on a QString.
    cipher_text(true, QString::fromUtf8(plain.readAll()), enciphered);

    // Both passes must meet the same expectations, so an enciphered file has to load exactly like
    // the plain one. The digest is taken anew for each path, since the two files differ in their
    // bytes.
    for (const QString &path : {k_fixture, write(enciphered)}) {
        CQvLogRecorder log;
        CQvVirtualRegLayout layout(nullptr, true, true, 2, log.global());
        // A marker rather than an empty string: it shows that a successful load does not write to
        // the failing path at all, not even to clear it.
        QString failing = QStringLiteral("untouched");
        QVERIFY(layout.load_virtual_reg_cfg({path}, {{path, get_file_md5(path)}}, &failing));
        QCOMPARE(failing, QStringLiteral("untouched"));
        QCOMPARE(log.take(), QStringList());
        QCOMPARE(layout.get_addr_bytes(), quint8(1));
        QCOMPARE(layout.get_data_bytes(), quint8(2));
        QCOMPARE(names_of(layout.get_registers()), (QStringList{"MODE", "GAIN", "LIMIT"}));
        QCOMPARE(names_of(layout.get_fields()), (QStringList{"MODE_CTRL", "GAIN_LEFT", "LIMIT_LOW"}));
        QCOMPARE(names_of(layout.get_sub_fields()), (QStringList{"MODE_LOW", "MODE_ON", "GAIN_STEP", "LIMIT_TEXT"}));

        // Three registers, three tabs in file order.
        QCOMPARE(tab_texts(layout.get_tab_widget()), (QStringList{"MODE", "GAIN", "LIMIT"}));
        QCOMPARE(layout.get_tab_widget()->font().pointSize(), 9);
        QVERIFY(!layout.get_tab_widget()->isMovable());
        QCOMPARE(layout.get_page_boxes().size(), 3);

        const QList<CQvVirtualReg *> regs = layout.get_registers();
        QCOMPARE(names_of(regs.at(0)->get_fields()), QStringList{"MODE_CTRL"});
        QCOMPARE(names_of(regs.at(1)->get_fields()), QStringList{"GAIN_LEFT"});
        // GAIN_LEFT appears under GAIN and LIMIT, so a field may belong to several registers while
        // the layout's own list holds it once.
        QCOMPARE(names_of(regs.at(2)->get_fields()), (QStringList{"GAIN_LEFT", "LIMIT_LOW"}));

        const QList<CQvVirtualRegField *> fields = layout.get_fields();
        for (CQvVirtualRegField *field : fields) {
            // The width follows from the data bytes of the configuration, not from the field's
            // len: 2 bytes times 8 gives 16.
            QCOMPARE(field->get_width(), quint16(16));
            QVERIFY(field->is_detail());
            QVERIFY(field->is_header());
        }
        QCOMPARE(names_of(fields.at(1)->get_registers()), (QStringList{"GAIN", "LIMIT"}));
        QCOMPARE(names_of(fields.at(0)->get_sub_fields()), (QStringList{"MODE_LOW", "MODE_ON"}));
        QCOMPARE(names_of(fields.at(2)->get_sub_fields()), (QStringList{"GAIN_STEP", "LIMIT_TEXT"}));
        // The reverse direction of the links: GAIN_STEP draws on two fields, and LIMIT_LOW lists
        // it in turn.
        QCOMPARE(names_of(layout.get_sub_fields().at(2)->get_fields()), (QStringList{"GAIN_LEFT", "LIMIT_LOW"}));
        QVERIFY(layout.get_sub_fields().at(0)->is_bit_label());

        // The register byte image: by order, len / 8 bytes each.
        QList<uchar> bytes;
        // LIMIT holds two fields, so the image also shows that the bytes of several fields are
        // strung together in one list.
        QVERIFY(regs.at(2)->get_data_bytes(&bytes));
        QCOMPARE(bytes, (QList<uchar>{0x0F, 0x04, 0x03}));

        // Each page holds its register's fields.
        QWidget *page = layout.get_tab_widget()->widget(0);
        QVERIFY(fields.at(0)->get_group_box() != nullptr);
        QVERIFY(page->isAncestorOf(fields.at(0)->get_group_box()));
        QVERIFY(page->isAncestorOf(layout.get_page_boxes().at(0)));
    }
}

// The digest column holds a keyword, not a digest, because the file and its path exist only once
// the row runs. An empty message also means that no failing path is expected.
void CQvVirtualRegLayoutTest::digests_and_formats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");  // "right", "wrong", "other path", or "" for an empty table
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");  // %1 is the path

    const QString good = small_file("R", "F");
    QTest::newRow("empty digest table") << good << "" << true << "";
    // The table holds a wrong digest, but under another path. The load succeeds because entries
    // are looked up by path, and a path without an entry is loaded with no comparison.
    QTest::newRow("path not in the table") << good << "other path" << true << "";
    QTest::newRow("right digest") << good << "right" << true << "";
    QTest::newRow("wrong digest")
        << good << "wrong" << false
        << "2|1|Failed to parse the virtual register configuration file in \"%1\": checksum mismatch.";
    // The text is malformed too, yet the checksum message is expected: the digest is compared
    // before the format is judged.
    QTest::newRow("wrong digest of a broken file")
        << "<V>"
        << "wrong" << false
        << "2|1|Failed to parse the virtual register configuration file in \"%1\": checksum mismatch.";
    QTest::newRow("broken file")
        << "<V><VirtualRegisters>"
        << "" << false << "2|1|Failed to parse the virtual register configuration file in \"%1\": illegal format.";
    // A well-formed file that yields no registers, or no fields as in the next row, makes the load
    // return false with no message and no failing path. A false result therefore does not imply
    // that a file was named.
    QTest::newRow("no registers") << "<V><VirtualFields><F name=\"F\"/></VirtualFields></V>"
                                  << "" << false << "";
    QTest::newRow("no fields") << "<V><VirtualRegisters><R name=\"R\"/></VirtualRegisters></V>"
                               << "" << false << "";
}

void CQvVirtualRegLayoutTest::digests_and_formats()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QFETCH(bool, result);
    QFETCH(QString, message);

    CQvLogRecorder log;
    const QString path = write(text);
    QMap<QString, QString> digests;
    // An empty keyword matches no branch and leaves the table empty.
    if (digest == "right") {
        digests.insert(path, get_file_md5(path));
    } else if (digest == "wrong") {
        digests.insert(path, k_wrong_digest);
    } else if (digest == "other path") {
        digests.insert(path + QStringLiteral(".other"), k_wrong_digest);
    }
    CQvVirtualRegLayout layout(nullptr, false, false, 3, log.global());
    QString failing;
    QCOMPARE(layout.load_virtual_reg_cfg({path}, digests, &failing), result);
    QCOMPARE(log.take(), message.isEmpty() ? QStringList() : QStringList{message.arg(path)});
    QCOMPARE(failing, message.isEmpty() ? QString() : path);
    // After a failure both lists must be empty, so a file that holds only registers or only fields
    // leaves nothing half loaded behind.
    QCOMPARE(layout.get_registers().size(), result ? 1 : 0);
    QCOMPARE(layout.get_fields().size(), result ? 1 : 0);
    QCOMPARE(tab_texts(layout.get_tab_widget()), result ? QStringList{"R"} : QStringList());
    // A failing path is optional.
    CQvVirtualRegLayout again(nullptr, false, false, 3, log.global());
    // A new layout is used so that nothing from the first load can influence the result.
    QCOMPARE(again.load_virtual_reg_cfg({path}, digests, nullptr), result);
}

// Another file takes the configuration's name just as its digest is taken:
// the registers come from the bytes whose digest was checked, or none do.
void CQvVirtualRegLayoutTest::file_replaced_between_its_reads()
{
    // A directory of its own keeps the files of the other tests out of what the watch sees.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The watch callback compares paths with ==. Resolving symbolic links first keeps a temporary
    // directory reached through a link from giving a second spelling that would never match.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    const QString path = canonical + "/virtual.xml";
    const QString changed = canonical + "/changed.xml";
    // The two contents differ in the register name, R against X, which is how the end of the test
    // tells whose bytes were parsed.
    const QByteArray good = small_file("R", "F").toUtf8();
    for (const auto &file : {qMakePair(path, good), qMakePair(changed, small_file("X", "F").toUtf8())}) {
        QFile out(file.first);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file.second) == file.second.size());
    }
    // Taken before the watch exists; otherwise this read would open the path and set off the
    // replacement too early.
    const QMap<QString, QString> digests{{path, get_file_md5(path)}};
    CQvLogRecorder log;
    CQvVirtualRegLayout layout(nullptr, false, false, 3, log.global());
    bool loaded = false;
    bool acted = false;
    {
        // rename() swaps the name in one step, while a handle that is already open goes on reading
        // the old file. A loader that opened the path a second time by name would therefore get
        // register X after checking the digest of R.
        CQvOpenWatch watch(
            canonical, [&](const QString &opened) { return opened == path; },
            [&] { std::rename(QFile::encodeName(changed).constData(), QFile::encodeName(path).constData()); });
        // Permission events need kernel support and privileges, so where they are lacking the case
        // is skipped before anything is loaded.
        if (!watch.ok())
            QSKIP("no fanotify permission events here");
        loaded = layout.load_virtual_reg_cfg({path}, digests, nullptr);
        // Read inside the block because the watch is gone after the closing brace.
        acted = watch.acted();
    }
    // Without the replacement the rest would prove nothing, so it must have happened.
    QVERIFY(acted);
    // A refused load is accepted as well; only a load that succeeds with X is an error.
    if (loaded)
        QCOMPARE(names_of(layout.get_registers()), QStringList{"R"});
}

// The files of a row are loaded in one call, and the other columns give the state after the last
// one. Byte widths and object lists carry over separately from file to file, which the rows take
// apart.
void CQvVirtualRegLayoutTest::several_files_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("registers");
    QTest::addColumn<int>("addr_bytes");
    QTest::addColumn<int>("data_bytes");
    QTest::addColumn<int>("width");

    const QString cfg16 = "<BasicCfg><Addr_bits>16</Addr_bits><Data_bits>16</Data_bits></BasicCfg>";
    // Leaves out Addr_bits on purpose: in the first row the address width stays at 16 / 8 = 2
    // bytes from the first file while the data width becomes 32 / 8 = 4.
    const QString cfg32 = "<BasicCfg><Data_bits>32</Data_bits></BasicCfg>";
    QTest::newRow("the second file wins") << QStringList{small_file("A", "FA", cfg16), small_file("B", "FB", cfg32)}
                                          << true << QStringList{"B"} << 2 << 4 << 32;
    QTest::newRow("data bits from the first file")
        << QStringList{small_file("A", "FA", cfg16), small_file("B", "FB")} << true << QStringList{"B"} << 2 << 2 << 16;
    // The layout ends with 4 data bytes, but field FA keeps the width of 16 it received under the
    // first file: later settings do not reach back to fields already built.
    QTest::newRow("last file without registers changes the byte widths only")
        << QStringList{small_file("A", "FA", cfg16), "<V>" + cfg32 + "</V>"} << true << QStringList{"A"} << 2 << 4
        << 16;
    // Whole-number division: 12 / 8 = 1 byte, so the field is 1 * 8 = 8 bits wide. The 0x20
    // between the two entries of 12 does not lead to 4 bytes.
    QTest::newRow("12 data bits give one byte") << QStringList{small_file("A", "FA",
                                                                          "<BasicCfg><Data_bits>12</Data_bits>"
                                                                          "<Data_bits>0x20</Data_bits></BasicCfg>"
                                                                          "<BasicCfg><Data_bits>12</Data_bits>"
                                                                          "</BasicCfg>")}
                                                << true << QStringList{"A"} << 0 << 1 << 8;
    // Missing settings are no error; the widths are then 0 and the load still succeeds.
    QTest::newRow("no basic settings") << QStringList{small_file("A", "FA")} << true << QStringList{"A"} << 0 << 0 << 0;
    // Register B alone is not enough to replace the lists: a file has to bring registers and
    // fields for its own to take over.
    QTest::newRow("later file without fields keeps the earlier lists")
        << QStringList{small_file("A", "FA"), "<V><VirtualRegisters><R name=\"B\"/></VirtualRegisters></V>"} << true
        << QStringList{"A"} << 0 << 0 << 0;
}

void CQvVirtualRegLayoutTest::several_files()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, result);
    QFETCH(QStringList, registers);
    QFETCH(int, addr_bytes);
    QFETCH(int, data_bytes);
    QFETCH(int, width);

    CQvLogRecorder log;
    QStringList paths;
    for (const QString &text : texts) {
        paths << write(text);
    }
    CQvVirtualRegLayout layout(nullptr, false, true, 1, log.global());
    QCOMPARE(layout.load_virtual_reg_cfg(paths, {}, nullptr), result);
    QCOMPARE(names_of(layout.get_registers()), registers);
    // Tabs exist for the final registers only, so a replaced first file leaves no tab behind.
    QCOMPARE(tab_texts(layout.get_tab_widget()), registers);
    QCOMPARE(int(layout.get_addr_bytes()), addr_bytes);
    QCOMPARE(int(layout.get_data_bytes()), data_bytes);
    // first() needs a non-empty list, which holds because the rows all expect a successful load
    // with at least one field.
    QCOMPARE(int(layout.get_fields().first()->get_width()), width);
    QCOMPARE(log.take(), QStringList());
}

void CQvVirtualRegLayoutTest::failing_later_file_keeps_the_earlier_lists()
{
    CQvLogRecorder log;
    const QString first = write(small_file("A", "FA"));
    const QString second = write(small_file("B", "FB"));
    CQvVirtualRegLayout layout(nullptr, false, true, 1, log.global());
    QString failing;
    // Only the second path has an entry in the table, so the first file loads and the second one
    // fails.
    QVERIFY(!layout.load_virtual_reg_cfg({first, second}, {{second, k_wrong_digest}}, &failing));
    QCOMPARE(failing, second);
    QCOMPARE(log.take(), QStringList{QStringLiteral("2|1|Failed to parse the virtual register configuration file in "
                                                    "\"%1\": checksum mismatch.")
                                         .arg(second)});
    QCOMPARE(names_of(layout.get_registers()), QStringList{"A"});
    QCOMPARE(names_of(layout.get_fields()), QStringList{"FA"});
    // The parsed lists survive the failure, but no tab widget is made for them, so callers must
    // expect a null pointer here.
    QCOMPARE(layout.get_tab_widget(), nullptr);

    // Files after the failing one are not read.
    const QString third = write(small_file("C", "FC"));
    // The unclosed tag fails first. The third file is valid and would replace A by C if it were
    // read, so A in the list shows that reading stopped.
    QVERIFY(!layout.parse_virtual_reg_cfg({write("<V"), third}, {}, &failing));
    QCOMPARE(names_of(layout.get_registers()), QStringList{"A"});
}

void CQvVirtualRegLayoutTest::values_agree_after_reading()
{
    CQvLogRecorder log;
    const QString path =
        write("<V><BasicCfg><Data_bits>16</Data_bits></BasicCfg>"
              "<VirtualRegisters><R name=\"R\"/><R name=\"R2\"/><!-- no register --></VirtualRegisters>"
              "<VirtualFields>"
              "<F name=\"IN\" value=\"5\" default=\"3\" len=\"0x8\" order=\"2\"><VirtualRegister name=\"R\"/></F>"
              "<F name=\"OUT\" value=\"5\" default=\"3\" readable=\"false\" writable=\"no\">"
              "<VirtualRegister name=\"NONE\"/><Other name=\"R\"/></F>"
              "</VirtualFields>"
              "<VirtualSubFields>"
              "<S name=\"A\" value=\"0x10\" default=\"2\"><Fld name=\"IN\" bitr=\"0\" len=\"4\"/></S>"
              "<S name=\"B\" default=\"2\" last_value=\"9\"><Fld name=\"IN\" bitr=\"4\" len=\"4\"/>"
              "<Det min=\"1\"/><Det min=\"2\"/><Other/></S>"
              "<S name=\"C\" type=\"Nothing\"><Fld name=\"NONE\"/><Fld name=\"IN\"/></S>"
              "</VirtualSubFields></V>");
    CQvVirtualRegLayout layout(nullptr, true, false, 1, log.global());
    QVERIFY(layout.load_virtual_reg_cfg({path}, {}, nullptr));
    // The XML comment between the registers adds no entry, and R2 is kept although no field refers
    // to it.
    QCOMPARE(names_of(layout.get_registers()), (QStringList{"R", "R2"}));

    const QList<CQvVirtualRegField *> fields = layout.get_fields();
    // A field in a register takes its default as value and last value.
    QCOMPARE(fields.at(0)->get_value(), 3u);
    QCOMPARE(fields.at(0)->get_last_value(), 3u);
    QCOMPARE(fields.at(0)->get_len(), quint16(0));  // "0x8" is no decimal
    QCOMPARE(fields.at(0)->get_order(), quint16(2));
    QVERIFY(fields.at(0)->is_detail());
    // A reference to no existing register still counts for the value, not
    // for the detail flag.
    QCOMPARE(fields.at(1)->get_value(), 3u);
    QVERIFY(!fields.at(1)->is_detail());
    QVERIFY(!fields.at(1)->is_readable());
    QVERIFY(!fields.at(1)->is_writable());
    // Only VirtualRegister elements count as references: the one to NONE is kept although it leads
    // nowhere, while Other is ignored even though it names the existing R.
    QCOMPARE(fields.at(1)->get_register_references().size(), 1);
    QVERIFY(fields.at(1)->get_registers().isEmpty());

    const QList<CQvVirtualRegSubField *> subs = layout.get_sub_fields();
    // Sub-fields work the other way round from fields: a given value wins over the default and
    // even replaces it. Hex is read here, so 0x10 becomes 16 in all three places and the default
    // of 2 is lost.
    QCOMPARE(subs.at(0)->get_default(), 16u);
    QCOMPARE(subs.at(0)->get_value(), 16u);
    QCOMPARE(subs.at(0)->get_last_value(), 16u);
    // B has no value attribute, so its default of 2 fills both value and last value, and the 9
    // given as last_value has no effect.
    QCOMPARE(subs.at(1)->get_value(), 2u);
    QCOMPARE(subs.at(1)->get_last_value(), 2u);
    // The two Det elements count, the Other element beside them does not.
    QCOMPARE(subs.at(1)->get_control_details().size(), 2);
    QCOMPARE(subs.at(2)->get_type(), 11);
    // A segment naming no field keeps its place (a null entry), so that
    // the two lists stay side by side.
    QCOMPARE(subs.at(2)->get_segments().size(), 2);
    QCOMPARE(names_of(subs.at(2)->get_fields()), (QStringList{"-", "IN"}));
    // C is linked to IN although its first segment names no field, so one lost name does not cost
    // the sub-field its other links.
    QCOMPARE(names_of(fields.at(0)->get_sub_fields()), (QStringList{"A", "B", "C"}));
}

// A holder is linked once to each item that names it, in file order, also
// when it names the item twice, and every item of a repeated name is linked.
void CQvVirtualRegLayoutTest::links_by_name_in_file_order()
{
    CQvLogRecorder log;
    // Holds both kinds of repeat: two registers named R and two fields named F1, and also F1
    // naming R twice and S1 naming F2 twice.
    const QString path =
        write("<V><VirtualRegisters><R name=\"R\"/><R name=\"Q\"/><R name=\"R\"/></VirtualRegisters>"
              "<VirtualFields>"
              "<F name=\"F1\" len=\"4\"><VirtualRegister name=\"Q\"/><VirtualRegister name=\"R\"/>"
              "<VirtualRegister name=\"R\"/></F>"
              "<F name=\"F2\" len=\"4\"><VirtualRegister name=\"R\"/></F>"
              "<F name=\"F1\" len=\"4\"><VirtualRegister name=\"Q\"/></F>"
              "</VirtualFields>"
              "<VirtualSubFields>"
              "<S name=\"S1\"><Fld name=\"F2\" bitr=\"0\" len=\"2\"/><Fld name=\"F2\" bitr=\"2\" len=\"2\"/></S>"
              "<S name=\"S2\"><Fld name=\"F1\" bitr=\"0\" len=\"2\"/><Fld name=\"F2\" bitr=\"0\" len=\"2\"/></S>"
              "</VirtualSubFields></V>");
    CQvVirtualRegLayout layout(nullptr, true, false, 1, log.global());
    QVERIFY(layout.load_virtual_reg_cfg({path}, {}, nullptr));
    const QList<CQvVirtualReg *> regs = layout.get_registers();
    QCOMPARE(names_of(regs), (QStringList{"R", "Q", "R"}));
    QCOMPARE(names_of(regs.at(0)->get_fields()), (QStringList{"F1", "F2"}));
    QCOMPARE(names_of(regs.at(1)->get_fields()), (QStringList{"F1", "F1"}));
    QCOMPARE(names_of(regs.at(2)->get_fields()), (QStringList{"F1", "F2"}));
    // Both entries read F1, so only comparing pointers shows that they are two different fields,
    // the first and the third of the file.
    QCOMPARE(regs.at(1)->get_fields().at(0), layout.get_fields().at(0));
    QCOMPARE(regs.at(1)->get_fields().at(1), layout.get_fields().at(2));
    const QList<CQvVirtualRegField *> fields = layout.get_fields();
    QCOMPARE(names_of(fields.at(0)->get_sub_fields()), QStringList{"S2"});
    // S1 takes two runs of bits from F2 but is listed once.
    QCOMPARE(names_of(fields.at(1)->get_sub_fields()), (QStringList{"S1", "S2"}));
    QCOMPARE(names_of(fields.at(2)->get_sub_fields()), QStringList{"S2"});
}

// TWO takes two runs of bits from one field F; LOST's first entry names a
// field the file lacks, its second one G.
void CQvVirtualRegLayoutTest::sub_field_entries_keep_their_fields()
{
    CQvLogRecorder log;
    // In an Fld entry bitr is the start within the field and bitf the start within the sub-field.
    // The second run of TWO therefore ties bits 8 to 11 of F to bits 4 to 7 of TWO.
    const QString path = write(
        "<V><BasicCfg><Data_bits>16</Data_bits></BasicCfg>"
        "<VirtualRegisters><R name=\"R\"/></VirtualRegisters>"
        "<VirtualFields>"
        "<F name=\"F\" len=\"16\"><VirtualRegister name=\"R\"/></F>"
        "<F name=\"G\" len=\"16\"><VirtualRegister name=\"R\"/></F>"
        "</VirtualFields>"
        "<VirtualSubFields>"
        "<S name=\"TWO\" len=\"8\" type=\"Spin\" writable=\"TRUE\">"
        "<Fld name=\"F\" bitr=\"0\" bitf=\"0\" len=\"4\"/><Fld name=\"F\" bitr=\"8\" bitf=\"4\" len=\"4\"/></S>"
        "<S name=\"LOST\" len=\"8\" type=\"Spin\" writable=\"TRUE\">"
        "<Fld name=\"NOWHERE\" bitr=\"0\" bitf=\"0\" len=\"4\"/><Fld name=\"G\" bitr=\"8\" bitf=\"4\" len=\"4\"/></S>"
        "</VirtualSubFields></V>");
    CQvVirtualRegLayout layout(nullptr, false, true, 1, log.global());
    QVERIFY(layout.load_virtual_reg_cfg({path}, {}, nullptr));
    // An unknown field name costs a message and the bits concerned, not the load. Taking the
    // message here empties the recorder, so the last check of this test covers only the value
    // transfers.
    QCOMPARE(log.take(), QStringList{QStringLiteral("1|1|Subfield \"LOST\" names the virtual field \"NOWHERE\" that "
                                                    "the virtual register configuration file does not describe: those "
                                                    "bits of the subfield are left out.")});
    const QMap<QString, CQvVirtualRegField *> fields = layout.get_flds_by_name({"F", "G"});
    CQvVirtualRegSubField *two = layout.get_sub_fields().at(0);
    CQvVirtualRegSubField *lost = layout.get_sub_fields().at(1);

    // Field to sub-field: both runs of F reach TWO.
    SQvControlSignal signal;
    signal.value = 0x0305;
    // From 0x0305 the low digit 5 goes to bits 0 to 3 and the 3 at bit 8 goes to bits 4 to 7,
    // which makes 0x35.
    fields.value("F")->refresh_field(&signal);
    QCOMPARE(two->get_value(), 0x35u);
    signal.value = 0x0A00;
    // Only the second entry of LOST has a field, so the A at bit 8 of G lands at bit 4 and the low
    // four bits stay 0. Had the entries moved up by one, the first entry's positions would be
    // applied to G.
    fields.value("G")->refresh_field(&signal);
    QCOMPARE(lost->get_value(), 0xA0u);

    // Sub-field to field: each run goes to its own bits.
    signal.value = 0x5C;
    // 0x5C splits into C for bits 0 to 3 of F and 5 for bits 8 to 11, giving 0x050C; both digits
    // of the earlier 0x0305 are overwritten.
    two->update_field(&signal);
    QCOMPARE(fields.value("F")->get_value(), 0x050Cu);
    signal.value = 0x50;
    lost->update_field(&signal);
    QCOMPARE(fields.value("G")->get_value(), 0x0500u);
    QCOMPARE(log.take(), QStringList());
}

void CQvVirtualRegLayoutTest::field_look_up_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("found");

    // The expected names must stand in ascending order, because they are compared with the keys of
    // a QMap, which come sorted whatever the order asked for.
    QTest::newRow("two of three") << QStringList{"LIMIT_LOW", "MODE_CTRL"} << QStringList{"LIMIT_LOW", "MODE_CTRL"};
    QTest::newRow("a name twice") << QStringList{"GAIN_LEFT", "GAIN_LEFT"} << QStringList{"GAIN_LEFT"};
    // An unknown name is left out of the map rather than entered with a null field, so callers
    // have to check what they look up.
    QTest::newRow("unknown name") << QStringList{"NONE"} << QStringList();
    QTest::newRow("no names") << QStringList() << QStringList();
}

void CQvVirtualRegLayoutTest::field_look_up()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, found);

    CQvLogRecorder log;
    CQvVirtualRegLayout layout(nullptr, false, false, 1, log.global());
    // Parsing alone already makes the fields available by name; the full load is not needed for
    // the look-up.
    QVERIFY(layout.parse_virtual_reg_cfg({k_fixture}, {}, nullptr));
    const QMap<QString, CQvVirtualRegField *> map = layout.get_flds_by_name(names);
    QCOMPARE(map.keys(), found);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QCOMPARE(it.value()->get_name(), it.key());
    }
}

// Three lifetimes are tried: the window dies first, the layout dies first, and the same layout
// loads again. QPointer turns null when its object is deleted, so it can be asked about objects
// that may be gone.
void CQvVirtualRegLayoutTest::ownership_with_the_owner_s_page()
{
    CQvLogRecorder log;
    // The owner's window goes first.
    {
        auto window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        auto layout = std::make_unique<CQvVirtualRegLayout>(nullptr, true, true, 2, log.global());
        QVERIFY(layout->load_virtual_reg_cfg({k_fixture}, {}, nullptr));
        // Adding the tab widget to the column makes the window its parent, and with that its
        // owner.
        column->addWidget(layout->get_tab_widget());
        // Deletes the tab widget and the pages below it while the layout still lives. The layout
        // must see this and report null, keeping one null entry per page box.
        window.reset();
        QCOMPARE(layout->get_tab_widget(), nullptr);
        QCOMPARE(layout->get_page_boxes(), (QList<QGroupBox *>{nullptr, nullptr, nullptr}));
        // The layout is destroyed after its widgets and must not delete them a second time.
        layout.reset();
    }
    // The layout goes first: its widgets leave the page, the tab stays.
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto layout = std::make_unique<CQvVirtualRegLayout>(nullptr, true, true, 2, log.global());
        QVERIFY(layout->load_virtual_reg_cfg({k_fixture}, {}, nullptr));
        QPointer<CQvTab> tab = layout->get_tab_widget();
        column->addWidget(tab);
        window.show();
        QPointer<QWidget> box = layout->get_fields().first()->get_group_box();
        // Deletes the group boxes that belong to the fields, but not the tab widget, which the
        // window owns by now; its three pages remain as well.
        layout.reset();
        QVERIFY(!tab.isNull());
        QVERIFY(box.isNull());
        QCOMPARE(tab->count(), 3);
    }
    // A second load replaces the objects and the tab widget that nobody
    // placed; a placed one stays with its owner.
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        // Declared after the window and so destroyed before it, which repeats the order of the
        // previous block when this one ends.
        CQvVirtualRegLayout layout(nullptr, true, true, 2, log.global());
        QVERIFY(layout.load_virtual_reg_cfg({k_fixture}, {}, nullptr));
        QPointer<CQvTab> unplaced = layout.get_tab_widget();
        QPointer<CQvVirtualRegField> old_field = layout.get_fields().first();
        QVERIFY(layout.load_virtual_reg_cfg({k_fixture}, {}, nullptr));
        // Nobody had given this tab widget a parent, so the layout was still its owner and had to
        // delete it on the second load.
        QVERIFY(unplaced.isNull());
        QVERIFY(old_field.isNull());
        QPointer<CQvTab> placed = layout.get_tab_widget();
        column->addWidget(placed);
        QVERIFY(layout.load_virtual_reg_cfg({k_fixture}, {}, nullptr));
        QVERIFY(!placed.isNull());
        QVERIFY(placed != layout.get_tab_widget());
        // Three loads with three pages each: the list of page boxes grows with every load instead
        // of starting again, so an index into it does not match a tab index after a reload.
        QCOMPARE(layout.get_page_boxes().size(), 9);
    }
}

void CQvVirtualRegLayoutTest::an_edit_left_keeps_a_value_beyond_its_bounds_data()
{
    QTest::addColumn<bool>("undone");  // a digit deleted and taken back (Ctrl+Z) before
    QTest::newRow("passed through") << false;
    QTest::newRow("an entry undone") << true;
}

// LIMIT_TEXT is an edit bounded to 200 over LIMIT_LOW's low 8 bits. The
// chip holds 0xFF there: moving the focus through the edit, without typing
// or after deleting a digit and taking it back, leaves the field as read;
// the edit's maximum is never written in its place.
void CQvVirtualRegLayoutTest::an_edit_left_keeps_a_value_beyond_its_bounds()
{
    QFETCH(bool, undone);
    CQvLogRecorder log;
    CQvVirtualRegLayout layout(nullptr, true, true, 2, log.global());
    QVERIFY(layout.load_virtual_reg_cfg({k_fixture}, {}, nullptr));
    // value() gives a null pointer for a missing key, hence the check that follows.
    CQvVirtualRegField *field = layout.get_flds_by_name({"LIMIT_LOW"}).value("LIMIT_LOW");
    QVERIFY(field != nullptr);
    CQvVirtualRegSubField *limit = nullptr;
    for (CQvVirtualRegSubField *sub_field : layout.get_sub_fields()) {
        if (sub_field->get_name() == QLatin1String("LIMIT_TEXT")) {
            limit = sub_field;
        }
    }
    QVERIFY(limit != nullptr);
    // The cast gives null if the control is some other kind of widget, so the check below also
    // confirms that the sub-field is shown as an edit.
    auto *edit = qobject_cast<CQvLineEdit *>(limit->get_control());
    QVERIFY(edit != nullptr);

    SQvControlSignal read;
    // The low 8 bits are 255, above the bound of 200. Bit 8 lies outside the sub-field and shows
    // later whether the rest of the field is left alone.
    read.value = 0x01FF;
    field->refresh_field(&read);
    QCOMPARE(limit->get_value(), 0xFFu);
    // The edit must show the value as read, even beyond its bound, and not clip it to 200.
    QCOMPARE(edit->value(), 0xFFu);
    if (undone) {
        const QString shown = edit->text();
        // Puts the cursor behind the last digit without selecting, so Backspace deletes exactly
        // that digit.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        // Makes sure the undo really brought the text back before the focus leaves.
        QCOMPARE(edit->text(), shown);
    }

    // Sent straight to the edit, so the test needs no visible window or real focus change.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &leave);
    QCOMPARE(limit->get_value(), 0xFFu);
    // Writing the maximum would put 200, or 0xC8, into the low byte and turn the field into
    // 0x01C8.
    QCOMPARE(field->get_value(), 0x01FFu);
}

// Supplies main with a QApplication, which the widgets in these tests need. The moc output is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(CQvVirtualRegLayoutTest)
#include "test_virtual_reg_layout.moc"
