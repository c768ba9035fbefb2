// The bootloader page itself: construction from the layout file and its
// configuration, the address edits, the memory map arithmetic, the filling
// of templates, the log pane with its row limit and the save dialog.
#include "boot_page_fixture.h"

#include "core/file_check.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextCursor>

namespace {

// Builds one enabled register-write step for the fill_operations table. The remaining fields keep
// their defaults; the rows that need a table lookup set that flag on a copy afterwards.
SQvBootOperation operation(const QString &type, const QString &name, QList<quint32> data = {})
{
    SQvBootOperation op;
    op.enabled = true;
    op.kind = QV_STEP_WRITE_REGS;
    op.control_type = type;
    op.control_name = name;
    op.data = data;
    return op;
}

}  // namespace

// The fill_operations rows carry a QList of this type through QTest::addColumn and QFETCH, which
// store values in QVariant. Qt then provides the list's metatype by itself. The macro has to stand
// at global scope, outside the namespace above, and before the first use.
Q_DECLARE_METATYPE(SQvBootOperation)

class TestBootLoaderMoudle : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared. A slot ending in _data is not a test of its
    // own: it fills the table for the slot with the same base name, which then runs once per row.
    void page_from_the_layout_file();
    void layout_problems_data();
    void layout_problems();
    void windows_style_layout_path();
    void configuration_filter_data();
    void configuration_filter();
    void address_edits_are_aligned();
    void counts_follow_the_address_data();
    void counts_follow_the_address();
    void a_count_holds_what_its_box_shows_data();
    void a_count_holds_what_its_box_shows();
    void an_address_typed_is_taken_at_every_range_top_data();
    void an_address_typed_is_taken_at_every_range_top();
    void arithmetic_data();
    void arithmetic();
    void erase_regions_data();
    void erase_regions();
    void address_ranges_data();
    void address_ranges();
    void fill_operations_data();
    void fill_operations();
    void callbacks_without_a_job_data();
    void callbacks_without_a_job();
    void row_limit_data();
    void row_limit();
    void row_limit_asks_once_data();
    void row_limit_asks_once();
    void save_dialog_refuses_system_folders_data();
    void save_dialog_refuses_system_folders();
};

void TestBootLoaderMoudle::page_from_the_layout_file()
{
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // QVERIFY2 prints the name with a failure, so a control absent from the layout can be told
    // from the others in the loop.
    for (const char *name :
         {"txt_erase_addr", "txt_single_operation_addr", "txt_single_operation_data", "txt_block_operation_addr"})
        QVERIFY2(page->m_edits.value(name) != nullptr, name);
    QVERIFY(page->m_spin_boxes.value("spin_erase_num") != nullptr);
    QVERIFY(page->m_spin_boxes.value("spin_block_operation_num") != nullptr);
    for (const char *name :
         {"btn_erase_sector", "btn_erase_chip", "btn_single_read", "btn_single_write", "btn_block_read"}) {
        CQvPushButton *button = page->m_buttons.value(name);
        QVERIFY2(button != nullptr, name);
        // The key in the button map and the Qt object name have to be the same string; the lookup
        // above proves only the first.
        QCOMPARE(button->objectName(), QString(name));
    }
    // The configuration came in with the controls.
    QCOMPARE(page->m_templates.size(), QV_BOOT_TEMPLATE_COUNT);
    // The position in the list counts from 0: the template at index 6 ends in check_7. The checks
    // on indexes 6 and 1 also show that handler names from the file were turned into function
    // pointers.
    QCOMPARE(page->m_templates.at(6).operations.size(), 4);
    QVERIFY(page->m_templates.at(6).on_end == &CQvBootLoaderMoudle::check_7);
    QVERIFY(page->m_templates.at(1).operations.at(1).on_answer == &CQvBootLoaderMoudle::note_single_read);
    QCOMPARE(page->m_regions.size(), 2);
    QCOMPARE(page->m_size_classes.size(), 2);

    // The form beside the log pane.
    QCOMPARE(page->count(), 2);
    // qobject_cast gives null if the second pane is anything but a group box, so the check below
    // covers both its type and its place after the form.
    auto *group = qobject_cast<QGroupBox *>(page->widget(1));
    QVERIFY(group != nullptr);
    QCOMPARE(group->title(), QString("Log Info"));
    QVERIFY(page->m_log_pane->isReadOnly());
    QCOMPARE(page->m_log_pane->document()->maximumBlockCount(), 65535);
    QCOMPARE(page->m_log_pane->minimumWidth(), 400);
    // findChildren searches the whole tree under the group, so the count of 1 also rules out a
    // label nested deeper in it.
    const QList<QLabel *> labels = group->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QString("Note: The log information can display up to 65535 lines."));
    // The two filters work one after the other: a record counts only if it holds a "|" and also
    // the word "Failed". A good layout must leave none.
    QVERIFY(bench.log.take().filter("|").filter("Failed").isEmpty());
}

// An empty file column means that no file is written, and an empty digest goes with a row whose
// file is still parsed. The %1 in each expected record stands for the layout path, which is known
// only once the test has made its temporary folder.
void TestBootLoaderMoudle::layout_problems_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("controls");

    QTest::newRow("missing file") << QByteArray() << QString() << "2|1|Missing configuration file in \"%1\": not found."
                                  << false;
    QTest::newRow("digest does not match: only the generator speaks")
        << QByteArray("<BootLoader><Block><Title>A</Title></Block></BootLoader>") << "0123456789abcdef"
        << "2|1|Failed to parse the layout configuration file in %1: checksum mismatch." << false;
    QTest::newRow("bad configuration element")
        << QByteArray("<BootLoader>\n<Block><Title>A</Title>"
                      "<Ctl name=\"txt_erase_addr\" title=\"A\" type=\"edit\"><Position row=\"0\" col=\"1\"/></Ctl>"
                      "</Block>\n<Template id=\"2\" on_end=\"check_8\"/></BootLoader>")
        << QString()
        << "2|1|Failed to parse the bootloader configuration in \"%1\": Template (line 3): \"on_end\" names no end "
           "handler: \"check_8\"."
        << true;
}

// Builds the page directly from a file of the row's bytes and checks four places for the outcome:
// the controls, the configuration tables, the log records and the text and colour in the page's
// own pane.
void TestBootLoaderMoudle::layout_problems()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, digest);
    QFETCH(QString, logged);
    QFETCH(bool, controls);
    QTemporaryDir folder;
    const QString path = folder.filePath("boot.xml");
    // The QFile lives only inside this block. Its destructor closes and flushes it, so the bytes
    // are on disk before the page opens the path.
    if (!file.isEmpty()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    // The bench is declared before the page and so is destroyed after it; the page is given the
    // bench's log and must not outlive it.
    SBootBench bench;
    CTestBootPage page(nullptr, false, true, 4, 4, 42, "User", "0.1.0", "QVM32", path, digest, bench.log.global(),
                       nullptr, nullptr, {});
    // The log pane is there in every case; the tables stay empty.
    QVERIFY(page.m_log_pane != nullptr);
    QCOMPARE(page.m_edits.contains("txt_erase_addr"), controls);
    for (const SQvBootJobTemplate &job : page.m_templates)
        QVERIFY(job.operations.isEmpty());
    QVERIFY(page.m_regions.isEmpty());
    // The record may arrive only once events are processed, so this polls instead of looking once.
    // The records are taken out after that, when the expected one is known to be there.
    QTRY_VERIFY(bench.log.records().contains(logged.arg(path)));
    // The page's own line only for a file that cannot be opened.
    const QStringList records = bench.log.take();
    QCOMPARE(records.filter("Missing configuration file").size(), file.isEmpty() ? 1 : 0);
    // A file that is not there is not said to be of illegal format.
    QVERIFY(records.filter("illegal format").isEmpty());
    // The page says why it is empty in its own log pane too, in red.
    const QString shown = logged.arg(path).section('|', 2);
    // The pane shows the message without the leading fields of the record: section('|', 2) keeps
    // everything from the third field on, so "2|1|Missing configuration..." becomes "Missing
    // configuration...".
    QCOMPARE(page.m_log_pane->toPlainText(), shown);
    QTextCursor cursor(page.m_log_pane->document());
    // A text cursor reports the format of the character before it, so position 1 reads the colour
    // of the first character shown.
    cursor.setPosition(1);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor("red"));
}

void TestBootLoaderMoudle::windows_style_layout_path()
{
    // A layout path as the launcher's tables write it, checked against its
    // digest as outside debug mode.
    QTemporaryDir folder;
    // QFile::copy does not create folders, so Layout has to exist first. The copy has the same
    // bytes as the original, which is why the digest passed below can be taken from the original.
    QVERIFY(QDir(folder.path()).mkpath("Layout"));
    QVERIFY(QFile::copy(boot_layout_path(), folder.filePath("Layout/boot.xml")));
    // The path mixes the folder's own separators with backslashes. Where a backslash is an
    // ordinary file name character, this string names no existing file as it stands, so the page
    // finds the layout only if it converts the separators before both reading and checking the
    // digest.
    const QString path = folder.path() + "\\Layout\\boot.xml";
    SBootBench bench;
    CTestBootPage page(nullptr, false, true, 4, 4, 42, "User", "0.1.0", "QVM32", path, get_file_md5(boot_layout_path()),
                       bench.log.global(), nullptr, nullptr, {});
    QVERIFY(page.m_edits.contains("txt_erase_addr"));
    QCOMPARE(page.m_regions.size(), 2);
    QVERIFY(page.m_log_pane->toPlainText().isEmpty());
    const QStringList records = bench.log.take();
    QVERIFY(records.filter("Missing configuration").isEmpty());
    QVERIFY(records.filter("Failed").isEmpty());
}

void TestBootLoaderMoudle::configuration_filter_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("filter");
    QTest::newRow("user") << "User"
                          << "Hex file(*.hex);;Bin file(*.bin)";
    // The mode is given in lower case and must still count as debug, which adds the text file
    // entry. The double semicolon separates the entries of a Qt file dialog filter.
    QTest::newRow("debug in any case") << "debug"
                                       << "Hex file(*.hex);;Bin file(*.bin);;Txt file(*.txt)";
}

void TestBootLoaderMoudle::configuration_filter()
{
    QFETCH(QString, mode);
    QFETCH(QString, filter);
    SBootBench bench;
    CTestBootPage *page = bench.make_page(true, 4, 42, boot_layout_path(), mode);
    QCOMPARE(page->m_config_filter, filter);
}

// Sets an unaligned value in an address edit and in a data edit. The address is rounded down to a
// word boundary, 0x1003 to 0x1000, while the data word has to stay as given.
void TestBootLoaderMoudle::address_edits_are_aligned()
{
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    CQvLineEdit *edit = page->m_edits.value("txt_single_operation_addr");
    QVERIFY(edit != nullptr);
    // The spy has to exist before the value is set, since it records only signals sent after its
    // construction. m_edit_finished is a signal in spite of its prefix.
    QSignalSpy changes(edit, &CQvLineEdit::m_edit_finished);
    edit->set_value(0x1003);
    QCOMPARE(edit->value(), 0x1000u);
    QCOMPARE(edit->text(), QString("0x00001000"));
    // The typed value was reported; the aligned one is not.
    QCOMPARE(changes.size(), 1);
    // The data edit is no address.
    CQvLineEdit *data = page->m_edits.value("txt_single_operation_data");
    data->set_value(0x1003);
    QCOMPARE(data->value(), 0x1003u);
}

// The expected maximum is the room left up to 0x7FFF divided by the unit. From 0 there are 0x8000
// bytes: 256 sectors of 0x80 bytes, or 8192 words of 4 bytes. From 0x7F80 there are 0x80 bytes
// left, one sector; from 0x7FFC there are 4, one word.
void TestBootLoaderMoudle::counts_follow_the_address_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("box");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<int>("maximum");

    QTest::newRow("sectors from 0") << "txt_erase_addr"
                                    << "spin_erase_num" << 0u << 256;
    QTest::newRow("sectors from the last sector") << "txt_erase_addr"
                                                  << "spin_erase_num" << 0x7F80u << 1;
    QTest::newRow("words from 0") << "txt_block_operation_addr"
                                  << "spin_block_operation_num" << 0u << 8192;
    QTest::newRow("words from 0x7FFD, aligned to 0x7FFC") << "txt_block_operation_addr"
                                                          << "spin_block_operation_num" << 0x7FFDu << 1;
}

void TestBootLoaderMoudle::counts_follow_the_address()
{
    QFETCH(QString, edit);
    QFETCH(QString, box);
    QFETCH(quint32, address);
    QFETCH(int, maximum);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    CQvLineEdit *line = page->m_edits.value(edit);
    CQvIntSpinBox *spin = page->m_spin_boxes.value(box);
    QVERIFY(line != nullptr && spin != nullptr);
    // The maxima in the table hold only for this top address. If the layout's range changes, this
    // check fails first and shows that the table has to be worked out again.
    QCOMPARE(quint32(line->maximum()), 0x7FFFu);
    // The count follows a change of the address, so the edit must hold something else first: 4 for
    // the row with address 0, and 0 for the others. Both are multiples of 4 and pass the alignment
    // unchanged.
    line->set_value(address == 0 ? 4 : 0);  // a change first
    line->set_value(address);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->toolTip(), QString("[1, %1]").arg(maximum));
}

void TestBootLoaderMoudle::a_count_holds_what_its_box_shows_data()
{
    QTest::addColumn<int>("key");
    // Typed and committed with Return before the key; empty: nothing typed.
    QTest::addColumn<QString>("typed");

    QTest::newRow("Up") << int(Qt::Key_Up) << "";
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << "";
    QTest::newRow("End") << int(Qt::Key_End) << "";
    // 9 is above the maximum of 1, so this row covers a typed number that has to be brought back
    // into range before the key steps it.
    QTest::newRow("9 typed, then Up") << int(Qt::Key_Up) << "9";
}

// From the last sector one sector is left: the count box's maximum is 1.
// Stepping up at that maximum (or typing more) leaves the box at 1, and
// the count the erase takes (the box's value) is the 1 it shows, never
// more sectors past the top of the range.
void TestBootLoaderMoudle::a_count_holds_what_its_box_shows()
{
    QFETCH(int, key);
    QFETCH(QString, typed);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    CQvLineEdit *line = page->m_edits.value("txt_erase_addr");
    CQvIntSpinBox *spin = page->m_spin_boxes.value("spin_erase_num");
    QVERIFY(line != nullptr && spin != nullptr);
    // As above, a different address goes in first so that setting 0x7F80 is a change and the
    // maximum is worked out anew.
    line->set_value(4);
    line->set_value(0x7F80u);
    QCOMPARE(spin->maximum(), 1);
    // Ctrl+A selects the number already shown, so the typed digit replaces it rather than being
    // added to it. Return commits the entry before the stepping starts.
    if (!typed.isEmpty()) {
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, typed);
        QTest::keyClick(spin, Qt::Key_Return);
    }
    // Three presses, because a hidden count running past the maximum would grow with each one: the
    // box could show 1 while holding 4.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(spin, Qt::Key(key));
    // The text, the value taken by the erase and the number behind the display are checked
    // separately, as they could drift apart.
    QCOMPARE(spin->text(), QStringLiteral("1"));
    QCOMPARE(spin->value(), 1u);
    QCOMPARE(spin->shown_number(), 1.0);
}

void TestBootLoaderMoudle::an_address_typed_is_taken_at_every_range_top_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("address");

    // The tops lie on both sides of the signed 32-bit limit. 0x7FFFFFFF is the largest signed
    // value; 0x80000000 and 0xFFFFFFFF would turn negative in a signed int, and a range from 0 to
    // a negative top would admit nothing. Typed digits are read as hexadecimal, so "1000" means
    // 0x1000.
    QTest::newRow("top 0x7FFFFFFF") << "0x7FFFFFFF" << "1000" << 0x1000u;
    QTest::newRow("top 0x80000000") << "0x80000000" << "1000" << 0x1000u;
    QTest::newRow("top 0xFFFFFFFF") << "0xFFFFFFFF" << "1000" << 0x1000u;
    QTest::newRow("top 0xFFFFFFFF, 0x90000000 typed") << "0xFFFFFFFF" << "90000000" << 0x90000000u;
}

// The erase address edit of a layout whose addresses reach to the given top:
// an address typed and committed is the one the edit holds and shows.
void TestBootLoaderMoudle::an_address_typed_is_taken_at_every_range_top()
{
    QFETCH(QString, top);
    QFETCH(QString, typed);
    QFETCH(quint32, address);
    // This text is looked up in the standard layout and replaced, so it has to match the file
    // exactly, including the line break and the indentation inside the raw string. The replacement
    // differs only in the max attribute.
    const QByteArray range = R"(<Ctl name="txt_erase_addr" title="Address" type="edit" default="0" enabled="TRUE">
            <Cfg bits="32" type="HEXADECIMAL" prefix="TRUE" min="0" max="0x7FFF"/>)";
    QTemporaryDir folder;
    const QString path = boot_layout_with(folder, range, QByteArray(range).replace("0x7FFF", top.toLatin1()));
    QVERIFY(!path.isEmpty());
    SBootBench bench;
    CTestBootPage *page = bench.make_page(true, 4, 42, path);
    CQvLineEdit *edit = page->m_edits.value("txt_erase_addr");
    QVERIFY(edit != nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // Kept for the failure message only: it shows whether an address was altered during typing or
    // when Return committed it.
    const QString while_typed = edit->text();
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY2(edit->value() == address, qPrintable(QStringLiteral("typed %1, shown while typed \"%2\", then \"%3\", holds 0x%4")
                                                      .arg(typed, while_typed, edit->text(), QString::number(edit->value(), 16))));
    // The number is padded to eight digits, so 0x1000 is expected as 0x00001000. toUpper is meant
    // for the digits but also changes the prefix to "0X", which the last replace turns back.
    QCOMPARE(edit->text(), QStringLiteral("0x%1").arg(address, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"));
}

// One table serves two functions, chosen by the what column. In the "check" rows expected is the
// check value; in the "size" rows only the first word is used, as a count of words, and expected
// is an index into the kinds listed in the test.
void TestBootLoaderMoudle::arithmetic_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QList<quint32>>("words");
    QTest::addColumn<quint32>("base");
    QTest::addColumn<quint32>("expected");

    // The rows fit base minus the sum of the words minus their number, modulo 2 to the 32: 100 - 6
    // - 3 = 91. In the next row the sum wraps to 1, and 0 - 1 - 2 gives 0xFFFFFFFD. With no words
    // the base comes back unchanged.
    QTest::newRow("check value of 1, 2, 3 at base 100") << "check" << QList<quint32>{1, 2, 3} << 100u << 91u;
    QTest::newRow("check value wraps") << "check" << QList<quint32>{0xFFFFFFFF, 2} << 0u << 0xFFFFFFFDu;
    QTest::newRow("check value of nothing") << "check" << QList<quint32>() << 7u << 7u;
    // find_region_by_size: Boot 0 < size <= 0x1000, Firmware 0x1000 < size <= 0x1F000.
    QTest::newRow("one word is Boot") << "size" << QList<quint32>{1} << 0u << 1u;
    // Sizes are given in words and compared in bytes: 1024 words are 0x1000 bytes, the last size
    // for Boot, and 1025 words are 0x1004. The 0x7C01 words further down make 0x1F004 bytes, one
    // word over the limit for Firmware.
    QTest::newRow("4 KiB is Boot") << "size" << QList<quint32>{1024} << 0u << 1u;
    QTest::newRow("4 KiB and a word is Firmware") << "size" << QList<quint32>{1025} << 0u << 2u;
    QTest::newRow("nothing is no kind") << "size" << QList<quint32>{0} << 0u << 0u;
    QTest::newRow("too large is no kind") << "size" << QList<quint32>{0x7C01} << 0u << 0u;
}

void TestBootLoaderMoudle::arithmetic()
{
    QFETCH(QString, what);
    QFETCH(QList<quint32>, words);
    QFETCH(quint32, base);
    QFETCH(quint32, expected);
    // The check value is a static function and needs no page, so these rows finish before one is
    // built.
    if (what == "check") {
        QCOMPARE(CQvBootLoaderMoudle::calc_check_value(words, base), expected);
        return;
    }
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // A lookup that finds nothing must leave the output argument alone. The preset text makes that
    // visible, and it is entry 0 of the kinds.
    QString kind = "untouched";
    QCOMPARE(page->find_region_by_size(int(words.first()), &kind), expected != 0);
    const QStringList kinds{"untouched", "Boot", "Firmware"};
    QCOMPARE(kind, kinds.at(int(expected)));
}

void TestBootLoaderMoudle::erase_regions_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("range");

    // A sector is 0x80 bytes, so two of them from 0x7F80 reach 0x80FF, beyond the region's last
    // word at 0x7FFC. The region is still named, since the start lies in it, but no range is.
    QTest::newRow("two sectors past the end") << 0x7F80u << 2u << false << "FLASH"
                                              << "";
    QTest::newRow("the last sector") << 0x7F80u << 1u << true << "FLASH"
                                     << "App";
    QTest::newRow("first sector") << 0x0u << 1u << true << "FLASH"
                                  << "Boot";
    QTest::newRow("RAM") << 0x20000000u << 1u << true << "RAM"
                         << "";
    // An address outside every region is not refused, whatever the count; only the two names come
    // back empty.
    QTest::newRow("no region") << 0x10000000u << 5u << true << ""
                               << "";
    // 0x2000000 sectors of 0x80 bytes are exactly 4 GiB. In 32-bit arithmetic that product is 0
    // and the erase would look as if it ended where it starts, so the end has to be worked out in
    // a wider type.
    QTest::newRow("sector count that passes 4 GiB") << 0x0u << 0x2000000u << false << "FLASH"
                                                    << "";
    // The opposite case: two sectors from 0xFFFFFF00 end exactly at 4 GiB, so the address after
    // the last byte no longer fits in 32 bits, yet the erase is valid because its last word is
    // 0xFFFFFFFC.
    QTest::newRow("region at the top of the address space") << 0xFFFFFF00u << 2u << true << "TOP"
                                                            << "";
}

void TestBootLoaderMoudle::erase_regions()
{
    QFETCH(quint32, address);
    QFETCH(quint32, count);
    QFETCH(bool, ok);
    QFETCH(QString, region);
    QFETCH(QString, range);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // Replaces the regions read from the layout, so the rows depend on these bounds alone. The end
    // of each region and range is the address of its last word, not the address after it.
    page->m_regions = {
        {"FLASH", 0x0, 0x7FFC, {{"Boot", 0x0, 0xFFC}, {"App", 0x1000, 0x7FFC}}},
        {"RAM", 0x20000000, 0x20003FFC, {}},
        {"TOP", 0xFFFFFF00, 0xFFFFFFFC, {}},
    };
    // Both names start with a text that no row expects, which proves that they are written in
    // every case, with an empty string when nothing matches. find_region_by_size differs here: it
    // leaves its argument untouched.
    QString region_name = "x";
    QString range_name = "x";
    QCOMPARE(page->find_erase_region(address, count, &region_name, &range_name), ok);
    QCOMPARE(region_name, region);
    QCOMPARE(range_name, range);
    // Without a queue nothing is sent either way; the result is the same.
    QCOMPARE(page->erase_sectors(address, count), ok);
}

void TestBootLoaderMoudle::address_ranges_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inside");
    QTest::newRow("inside") << 0x1000u << "Firmware" << true;
    QTest::newRow("last word") << 0x1FFFCu << "Firmware" << true;
    QTest::newRow("below") << 0xFFCu << "Firmware" << false;
    QTest::newRow("case-sensitive name") << 0x1000u << "firmware" << false;
    // An unknown name does not fail outright: address 0 passes and 4 does not. A true result is
    // therefore no proof that the range exists. The lower-case "firmware" row fails for the same
    // reason, being an unknown name with an address other than 0.
    QTest::newRow("no such range: only 0 passes") << 0x0u << "Data" << true;
    QTest::newRow("no such range, other address") << 0x4u << "Data" << false;
}

void TestBootLoaderMoudle::address_ranges()
{
    QFETCH(quint32, address);
    QFETCH(QString, name);
    QFETCH(bool, inside);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    QCOMPARE(page->address_in_range(address, name), inside);
}

void TestBootLoaderMoudle::fill_operations_data()
{
    QTest::addColumn<QList<SQvBootOperation>>("operations");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("use_controls");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<quint32>("value2");
    QTest::addColumn<QList<QList<quint32>>>("data");
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QList<bool>>("enabled");

    const SQvBootOperation plain = operation("", "");
    // With controls in use, a named control replaces the data with its value. A missing one leaves
    // the data alone, here {9}. An operation without a control appends the last value read, so {2}
    // becomes {2, 0x1000}. The spin box then gives 3.
    QTest::newRow("first control missing, a later one without control takes the last value")
        << QList<SQvBootOperation>{operation("edit", "txt_missing", {9}), operation("edit", "txt_erase_addr"),
                                   operation("", "", {2}), operation("spin", "spin_erase_num")}
        << "erase" << true << 0u << 0u << QList<QList<quint32>>{{9}, {0x1000}, {2, 0x1000}, {3}}
        << QList<quint32>{0, 0, 0, 0} << QList<bool>{true, true, true, true};
    // Without controls the two values are handed out by name: "addr" and "erase_addr" take the
    // first, "data" the second. An operation with no name keeps its own data, so {2} gets nothing
    // appended, unlike in the row above.
    QTest::newRow("values by control name")
        << QList<SQvBootOperation>{operation("", "addr"), operation("", "data"), operation("", "", {2}),
                                   operation("edit", "erase_addr")}
        << "write" << false << 0x1234u << 0xABCDu << QList<QList<quint32>>{{0x1234}, {0xABCD}, {2}, {0x1234}}
        << QList<quint32>{0, 0, 0, 0} << QList<bool>{true, true, true, true};
    QTest::newRow("an address of 0x80000000 or more is filled like any other")
        << QList<SQvBootOperation>{operation("", "addr")} << "write" << false << 0x80000000u << 0u
        << QList<QList<quint32>>{{0x80000000}} << QList<quint32>{0} << QList<bool>{true};
    SQvBootOperation table = plain;
    table.from_value_table = true;
    QTest::newRow("value table by name") << QList<SQvBootOperation>{table} << "erase" << false << 0x10u << 0u
                                         << QList<QList<quint32>>{{3}} << QList<quint32>{0} << QList<bool>{true};
    QTest::newRow("value table names are case-sensitive")
        << QList<SQvBootOperation>{table} << "Erase" << false << 0x10u << 0u << QList<QList<quint32>>{{}}
        << QList<quint32>{0} << QList<bool>{true};
    // A value table lookup without a match leaves the data empty but the operation enabled. The
    // inner braces of {{}} stand for one operation without data; the outer list still needs one
    // entry per operation.
    QTest::newRow("value outside the table's ranges")
        << QList<SQvBootOperation>{table} << "erase" << false << 0x20000u << 0u << QList<QList<quint32>>{{}}
        << QList<quint32>{0} << QList<bool>{true};
    SQvBootOperation by_address = plain;
    by_address.from_address_table = true;
    // 0x1004 lies in the range 0x1000 to 0x1FFF that the test installs, so the operation receives
    // that range's register address and word. 0x9000 in the next row lies outside, and there the
    // operation is switched off instead of being sent with no target.
    QTest::newRow("address table gives register and word")
        << QList<SQvBootOperation>{by_address} << "write" << false << 0x1004u << 0u << QList<QList<quint32>>{{0x77}}
        << QList<quint32>{0x40020020} << QList<bool>{true};
    QTest::newRow("address outside the table disables the operation")
        << QList<SQvBootOperation>{by_address} << "write" << false << 0x9000u << 0u << QList<QList<quint32>>{{}}
        << QList<quint32>{0} << QList<bool>{false};
}

// Fills the row's own copy of the operations in place, then compares data, address and enabled
// flag one operation at a time.
void TestBootLoaderMoudle::fill_operations()
{
    QFETCH(QList<SQvBootOperation>, operations);
    QFETCH(QString, name);
    QFETCH(bool, use_controls);
    QFETCH(quint32, value);
    QFETCH(quint32, value2);
    QFETCH(QList<QList<quint32>>, data);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QList<bool>, enabled);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // The address goes first because changing it sets a new maximum for the sector count. From
    // 0x1000 there are 0x7000 bytes left, 224 sectors, so the count of 3 fits.
    page->m_edits.value("txt_erase_addr")->set_value(0x1000);
    page->m_spin_boxes.value("spin_erase_num")->set_value(3);
    page->m_address_ranges = {{0x1000, 0x1FFF, 0x40020020, 0x77}};
    page->fill_operations(operations, name, use_controls, value, value2);
    for (int i = 0; i < operations.size(); ++i) {
        QCOMPARE(operations.at(i).data, data.at(i));
        QCOMPARE(operations.at(i).address, addresses.at(i));
        QCOMPARE(operations.at(i).enabled, enabled.at(i));
    }
}

void TestBootLoaderMoudle::callbacks_without_a_job_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("result");
    // What the handler returns when called with a null owner. It is not simply the result column
    // again: note_erase refuses the answer with a page but accepts it without one, and the error
    // handlers do the reverse.
    QTest::addColumn<bool>("without_owner");
    QTest::addColumn<QString>("line");

    // Notes leave their arguments empty without a record; three of them
    // then refuse the answer.
    QTest::newRow("note_erase") << "note_erase" << false << true << "";
    QTest::newRow("note_check_enable") << "note_check_enable" << false << true << "";
    QTest::newRow("note_check_code") << "note_check_code" << false << true << "";
    QTest::newRow("note_read") << "note_read" << true << true << "";
    QTest::newRow("note_write_progress") << "note_write_progress" << true << true << "";
    // Error handlers: a red line; without an owner false.
    QTest::newRow("read_step_on_error") << "read_step_on_error" << true << false << "Read step error.";
    QTest::newRow("write_step_on_error") << "write_step_on_error" << true << false << "Write step error.";
    QTest::newRow("erase_sector_on_error") << "erase_sector_on_error" << true << false << "Erase sector step error.";
    QTest::newRow("erase_chip_on_error") << "erase_chip_on_error" << true << false << "Erase chip step error.";
    QTest::newRow("step_on_finished") << "step_on_finished" << true << true << "";
    // A check without a job to continue has nothing to check.
    QTest::newRow("check_7") << "check_7" << false << false << "";
    QTest::newRow("check_13") << "check_13" << false << false << "";
    // The update handlers need the update button.
    QTest::newRow("update_on_finished") << "update_on_finished" << true << false << "";
}

void TestBootLoaderMoudle::callbacks_without_a_job()
{
    QFETCH(QString, name);
    QFETCH(bool, result);
    QFETCH(bool, without_owner);
    QFETCH(QString, line);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    // The handlers are fetched by name from the same table that the layout's names refer to. An
    // unknown name gives an empty entry, which the next line catches before the call.
    const FQvCommHandler handler = CQvBootLoaderMoudle::callback_table().value(name).handler;
    QVERIFY(handler != nullptr);
    SQvCommRxParam answer;
    answer.ok = true;
    QCOMPARE(handler(page, &answer), result);
    QCOMPARE(handler(nullptr, &answer), without_owner);
    // The handler has run twice by now, yet one line at most is expected: the call without an
    // owner has no pane to write to.
    QTRY_COMPARE(page->pane_lines(), line.isEmpty() ? QStringList() : QStringList{line});
}

void TestBootLoaderMoudle::row_limit_data()
{
    // The answers are used up in order: first the button for the question, then the file name for
    // the save dialog. An empty name means that the user cancelled that dialog.
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<bool>("full_disk");

    QTest::newRow("yes, saved") << QVariantList{int(QMessageBox::Yes), QString("log.txt")} << true << false << false;
    QTest::newRow("yes, then no file chosen")
        << QVariantList{int(QMessageBox::Yes), QString()} << false << false << false;
    QTest::newRow("no") << QVariantList{int(QMessageBox::No)} << false << false << false;
    QTest::newRow("yes, file cannot be written")
        << QVariantList{int(QMessageBox::Yes), QString("missing/folder/log.txt")} << false << true << false;
    QTest::newRow("yes, the disk fills") << QVariantList{int(QMessageBox::Yes), QString("log.txt")} << false << true
                                         << true;
}

void TestBootLoaderMoudle::row_limit()
{
    QFETCH(QVariantList, answers);
    QFETCH(bool, saved);
    QFETCH(bool, warned);
    QFETCH(bool, full_disk);
    QTemporaryDir folder;
    for (QVariant &answer : answers) {
        // Only file names that are not empty are moved into the temporary folder. The button codes
        // stay numbers, and an empty name has to stay empty to count as a cancelled dialog.
        if (answer.type() == QVariant::String && !answer.toString().isEmpty())
            answer = folder.filePath(answer.toString());
    }
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    SQvSeamScript seam;
    seam.answers = answers;
    seam.install();

    QStringList lines;
    // Fills the pane directly with 65534 lines, one below the limit. Going through print_line for
    // each would be slow and would test nothing more.
    for (int i = 1; i < 65535; ++i)
        lines << QString::number(i);
    page->m_log_pane->setPlainText(lines.join('\n'));
    // 65534 lines: the next one goes in without a question.
    page->print_line("line 65535");
    QTRY_COMPARE(page->m_log_pane->document()->blockCount(), 65535);
    QVERIFY(seam.asked.isEmpty());

    {
        // The limit applies to the files this process writes, and 4096 bytes are far fewer than
        // 65535 log lines need. The events are drained inside this block because the file is
        // written while they are processed, when the limit must still be in force.
        CQvFileSizeLimit disk(full_disk ? 4096 : RLIM_INFINITY);
        QVERIFY(disk.ok());
        page->print_line("after the limit");
        bench.drain();
    }
    QVERIFY(!seam.asked.isEmpty());
    const CQvDialogSeam::SRequest &box = seam.asked.first();
    QCOMPARE(box.kind, CQvDialogSeam::EKind::Information);
    QCOMPARE(box.title, QString("Tips"));
    QCOMPARE(box.text, QString("The maximum number of log rows has been reached, all logs will be cleared.Would you "
                               "want to save log information?"));
    QCOMPARE(box.buttons, int(QMessageBox::Yes | QMessageBox::No));
    // A second request exists only after the answer Yes; with No there is nothing at index 1.
    if (answers.first().toInt() == QMessageBox::Yes) {
        QCOMPARE(seam.asked.at(1).kind, CQvDialogSeam::EKind::SaveFile);
        QCOMPARE(seam.asked.at(1).title, QString("Save log info"));
        QCOMPARE(seam.asked.at(1).filter, QString("Txt file(*.txt)"));
    }
    QCOMPARE(QFile::exists(folder.filePath("log.txt")), saved);
    // Hidden files are listed too, so that a partly written file left under a dot name would be
    // noticed.
    if (!saved)  // nor a part of it beside
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (saved) {
        QFile file(folder.filePath("log.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Exactly 65535 pieces means that the text has no line break at its end and that the line
        // which set off the question is not in the file.
        const QList<QByteArray> saved_lines = file.readAll().split('\n');
        QCOMPARE(saved_lines.size(), 65535);
        QCOMPARE(saved_lines.last(), QByteArray("line 65535"));
    }
    const bool warning = seam.asked.last().kind == CQvDialogSeam::EKind::Warning;
    QCOMPARE(warning, warned);
    if (warned) {
        QCOMPARE(seam.asked.last().title, QString("Write file error!"));
        // A file that cannot be replaced and one that cannot be written are
        // told apart.
        const QString expected = full_disk ? QString("Cannot write %1: File too large.")
                                           : QString("An error was encountered while writing to %1");
        // The message is expected to hold the full path, since the loop at the start already moved
        // the answer into the temporary folder.
        QCOMPARE(seam.asked.last().text, expected.arg(answers.at(1).toString()));
    }
    // Cleared in every case; the new line is the only one.
    QTRY_COMPARE(page->pane_lines(), QStringList{"after the limit"});
}

void TestBootLoaderMoudle::row_limit_asks_once_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QStringList>("arriving");
    QTest::addColumn<QString>("during");
    QTest::addColumn<QStringList>("after");

    // Lines that would take the pane past the limit ask before any line is
    // pushed out of it.
    QTest::newRow("several lines at once") << 65533 << QStringList{"a\nb\nc\nd\ne", "f"} << QString()
                                           << QStringList{"a", "b", "c", "d", "e", "f"};
    // Lines that come while the question is up neither ask again nor go.
    QTest::newRow("lines while the question is up")
        << 65535 << QStringList{"x", "y"} << QString("during") << QStringList{"x", "y", "during"};
}

void TestBootLoaderMoudle::row_limit_asks_once()
{
    QFETCH(int, before);
    QFETCH(QStringList, arriving);
    QFETCH(QString, during);
    QFETCH(QStringList, after);
    QTemporaryDir folder;
    const QString path = folder.filePath("log.txt");
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    SQvSeamScript seam;
    // The return type is spelled out because the branches return a string and an int. The lambda
    // refers to local variables of the test, so it may only be called while the test function
    // runs.
    seam.answer = [&](const CQvDialogSeam::SRequest &request) -> QVariant {
        if (request.kind == CQvDialogSeam::EKind::SaveFile)
            return path;
        // One line while the question is up.
        QString line;
        // Swapping empties the captured text, so the extra line is printed for the first question
        // only. A second question would then show up in the count below rather than as further
        // lines.
        line.swap(during);
        if (!line.isEmpty())
            page->print_line(line);
        return int(QMessageBox::Yes);
    };
    seam.install();

    const QStringList lines = numbered_lines(before);
    page->m_log_pane->setPlainText(lines.join('\n'));
    // All arriving lines are handed over before the events are drained, while the extra line is
    // added only once the question is up. That gives the expected order x, y, during.
    for (const QString &line : qAsConst(arriving))
        page->print_line(line);
    QVERIFY(bench.drain());

    QCOMPARE(log_questions(seam.asked), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must hold the lines from before the question and nothing else: none lost at the top
    // and none of the new ones at the end.
    QCOMPARE(QString::fromUtf8(file.readAll()).split('\n'), lines);
    QCOMPARE(page->pane_lines(), after);
}

void TestBootLoaderMoudle::save_dialog_refuses_system_folders_data()
{
    QTest::addColumn<QVariantList>("answers");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("result");

    const QVariant yes = int(QMessageBox::Yes);
    const QVariant no = int(QMessageBox::No);
    QTest::newRow("windows folder, give up") << QVariantList{"C:/Windows/log.txt", no} << "C:/Windows/log.txt"
                                             << "";
    // Three dialogs in a row: the refused path, Yes to choosing again, then a path that is
    // accepted. Program Files on drive D passes, so the folder name alone does not make a path a
    // system path.
    QTest::newRow("windows folder, then another drive")
        << QVariantList{"C:/Windows/log.txt", yes, "D:/Program Files/x.txt"} << "C:/Windows/log.txt"
        << "D:/Program Files/x.txt";
    QTest::newRow("other drive") << QVariantList{"D:/Program Files/x.txt"} << ""
                                 << "D:/Program Files/x.txt";
    // The comparison is case-sensitive: the same folder in lower case is accepted and no question
    // follows.
    QTest::newRow("lower case is no system folder") << QVariantList{"c:/windows/x.txt"} << ""
                                                    << "c:/windows/x.txt";
    QTest::newRow("cancelled") << QVariantList{QString()} << ""
                               << "";
}

void TestBootLoaderMoudle::save_dialog_refuses_system_folders()
{
    QFETCH(QVariantList, answers);
    QFETCH(QString, refused);
    QFETCH(QString, result);
    SBootBench bench;
    CTestBootPage *page = bench.make_page();
    SQvSeamScript seam;
    seam.answers = answers;
    seam.install();
    QCOMPARE(page->get_save_file_name(page, "Save log info", "Txt file(*.txt)"), result);
    // Every scripted answer must have been used. One left over would mean that the function
    // stopped before showing all the dialogs the row expects.
    QVERIFY(seam.answers.isEmpty());
    // With nothing refused the save dialog was the only request, so there is no entry at index 1
    // to look at.
    if (refused.isEmpty())
        return;
    QCOMPARE(seam.asked.at(1).kind, CQvDialogSeam::EKind::Question);
    QCOMPARE(seam.asked.at(1).title, QString("Tips"));
    QCOMPARE(seam.asked.at(1).text,
             QString("Can not save to system path %1.\nPlease select the path again.").arg(refused));
}

// QTEST_MAIN supplies main with the application object that widgets need. The class with Q_OBJECT
// is defined in this source file rather than in a header, so the output of moc has to be included
// after it.
QTEST_MAIN(TestBootLoaderMoudle)
#include "test_boot_loader_moudle.moc"
