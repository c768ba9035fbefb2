// Chip configuration files of the launcher: registers saved as text lines
// or as a register bin container and loaded back into the register model.
#include "chip_config_fixture.h"

#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/reg_bin.h"
#include "binfiles/formats/soc_app_bin.h"
#include "core/regular_file.h"
#include "support/idle_pipe.h"
#include "support/seam_script.h"
#include "widgets/line_edit.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtEndian>

#include <memory>

// Checks that register values survive the way from the register model into a file and back, for
// text files and for the bin container. Each test starts a launcher from a fixture of its own,
// puts values in with fixture.set() or a hand-written file, runs the launcher's save or load, and
// compares the file's bytes or a fixture.values() snapshot. Loads that must fail are compared with
// a snapshot taken before them, since a refused file may not change a part of the registers.
// Expected pairs come from pairs_of(), whose compact hexadecimal text keeps the data rows
// readable.
class CTestChipConfigFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the rows of a test by name: it runs the slot called like the test plus "_data"
    // first, then the test once for each row. Renaming one of the two without the other leaves the
    // test without its columns, and QFETCH then fails.
    void save_text_data();
    void save_text();
    void round_trip_data();
    void round_trip();
    void line_ends_load_data();
    void line_ends_load();
    void load_text_data();
    void load_text();
    void load_changes_exactly_the_named_registers();
    void values_wider_than_their_register_are_refused();
    void registers_sharing_an_address_data();
    void registers_sharing_an_address();
    void loaded_values_are_shown_in_the_value_boxes();
    void reload_fields_emit_once_after_load();
    void bin_equals_container_writer();
    void bin_refusals();
    void bin_values_that_do_not_fit_are_refused();
    void no_regular_file_is_loaded_data();
    void no_regular_file_is_loaded();
    void bin_widths_follow_the_current_module_data();
    void bin_widths_follow_the_current_module();
    void menu_actions();
};

namespace {

// The trailing line end is part of the header: in block mode the first pair follows the header
// directly, so this is what puts "\t0x00,0x3A," on a line of its own. One row of round_trip()
// trims it off on purpose.
const QString k_header = QStringLiteral("const reg_t regs[] = {\n");

// "addr=value" items separated by blanks, hexadecimal.
QList<QPair<quint32, quint32>> pairs_of(const QString &text)
{
    QList<QPair<quint32, quint32>> pairs;
    // Skipping empty parts makes an empty text give an empty list, which the rows use for "no
    // change" and "no pair read".
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        // Both halves are read as base 16 without a prefix, so "10=3a" is address 16 and value 58.
        // The conversion result is not checked: a mistyped digit silently becomes 0, and an item
        // without "=" has no part 1 to read.
        pairs << qMakePair(parts.at(0).toUInt(nullptr, 16), parts.at(1).toUInt(nullptr, 16));
    }
    return pairs;
}

}  // namespace

// The "changes" column is applied on top of the layout's defaults, and "expected" is the whole
// file byte for byte. The number of digits is part of the expectation: 0x00,0x3A for an 8/8
// register but 0x0010,0x0000003A for a 16/32 one.
void CTestChipConfigFiles::save_text_data()
{
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("block");
    QTest::addColumn<bool>("modified_only");
    QTest::addColumn<bool>("extra");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QByteArray>("expected");

    // Addresses 0x04 to 0x06 are missing because save_text() excludes that range, and 0x02 because
    // it is the debug register, which appears in the Debug row below.
    const QByteArray all_defaults("0x00,0x00\n0x01,0x05\n0x07,0x23\n0x0010,0x00000000\n0x1234,0x12345678\n");
    QTest::newRow("8/8 register") << false << "a.txt" << false << true << false << "0=3a" << QByteArray("0x00,0x3A\n");
    QTest::newRow("16/32 register") << false << "a.txt" << false << true << false << "10=3a"
                                    << QByteArray("0x0010,0x0000003A\n");
    // The extra register follows the closing brace, without the tab and the comma of the block's
    // lines. Its address has four digits because save_text() sets extra_addr_bytes to 2.
    QTest::newRow("block with extra") << false << "a.txt" << true << true << true << "0=3a"
                                      << (k_header.toUtf8() + "\t0x00,0x3A,\n}\n0x0040,0x01\n");
    // The file name chooses the tag form here, as no flag of the row does. The suffix comes after
    // the pair's own line end, hence "P", the pair, "\n", "S".
    QTest::newRow("tag") << false << "a_tag.txt" << false << true << false << "0=3a" << QByteArray("P0x00,0x3A\nS");
    // The extra pair gets a prefix and a suffix of its own, and neither the header nor the braces
    // appear although block mode is on.
    QTest::newRow("tag with extra, block ignored")
        << false << "a_tag.txt" << true << true << true << "0=3a" << QByteArray("P0x00,0x3A\nSP0x0040,0x01\nS");
    QTest::newRow("all registers; excluded range ends, read-only and debug left out")
        << false << "a.txt" << false << false << false << "" << all_defaults;
    QTest::newRow("debug mode saves the debug register")
        << true << "a.txt" << false << false << false << ""
        << QByteArray("0x00,0x00\n0x01,0x05\n0x02,0x11\n0x07,0x23\n0x0010,0x00000000\n0x1234,0x12345678\n");
    // Modified means different from the default, not touched: 0x01 is set to 5, which is its
    // default, and is left out, while 0x07 goes from 0x23 to 0x24 and 0x1234 differs in its last
    // digit.
    QTest::newRow("modified only: back at default is left out")
        << false << "a.txt" << false << true << false << "1=5 7=24 1234=12345679"
        << QByteArray("0x07,0x24\n0x1234,0x12345679\n");
    // Having nothing to save is no error: save_regs_to_txt() must still return true, with no bytes
    // as the result.
    QTest::newRow("modified only, nothing modified")
        << false << "a.txt" << false << true << false << "" << QByteArray();
}

void CTestChipConfigFiles::save_text()
{
    QFETCH(bool, debug);
    QFETCH(QString, file);
    QFETCH(bool, block);
    QFETCH(bool, modified_only);
    QFETCH(bool, extra);
    QFETCH(QString, changes);
    QFETCH(QByteArray, expected);

    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start(debug ? QStringLiteral("Debug") : QStringLiteral("User"));
    QVERIFY(launch);
    // Both ends belong to the excluded range, so a register at 0x04 or 0x06 is left out as well as
    // one between them.
    launch->excluded_addr_ranges = {qMakePair(0x04u, 0x06u)};
    launch->save_modified_only = modified_only;
    launch->txt_block_mode = block;
    // Header and tags are set for all rows, also those that must not show them, so a header or tag
    // written in the wrong mode makes the byte comparison fail.
    launch->txt_header = k_header;
    launch->tag_prefix = QStringLiteral("P");
    launch->tag_suffix = QStringLiteral("S");
    if (extra) {
        launch->extra_regs = {qMakePair(0x40u, 0x01u)};
        launch->extra_addr_bytes = 2;
    }
    // A register made on the fly for an unknown address is never saved.
    launch->auto_layout->set_create_missing(true);
    // Looking the address up is what creates the register, because create_missing was switched on
    // just before. The check makes sure that 0x08 really is such a register and not one of the
    // layout.
    CQvChipRegister *made = fixture.reg(0x08);
    QVERIFY(made && made->is_auto_created());
    made->set_value(0x99, false);
    for (const auto &change : pairs_of(changes))
        fixture.set(change.first, change.second);

    QString error;
    const QString path = fixture.path(file);
    QVERIFY2(launch->save_regs_to_txt(path, error), qPrintable(error));
    // Comparing bytes rather than parsed pairs also fixes the line ends, the upper-case digits,
    // the zero padding and the order of the lines.
    QCOMPARE(CQvChipConfigFixture::read(path), expected);
}

void CTestChipConfigFiles::round_trip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("block");
    QTest::addColumn<QString>("header");
    QTest::newRow("plain") << "cfg.txt" << false << k_header;
    QTest::newRow("block") << "cfg.txt" << true << k_header;
    // Without its line end the header stops at the opening brace. The reader skips the header
    // line, so the first pair must not end up on that line, or it would be lost on loading.
    QTest::newRow("block, header without a line end") << "cfg.txt" << true << k_header.trimmed();
    QTest::newRow("tag") << "cfg_tag.txt" << false << k_header;
    QTest::newRow("bin") << "cfg.bin" << false << k_header;
}

// Saves changed values, resets the registers, loads the file and expects the same values again. It
// goes through save_file() and load_file(), where the file name decides between text, tag and bin.
void CTestChipConfigFiles::round_trip()
{
    QFETCH(QString, file);
    QFETCH(bool, block);
    QFETCH(QString, header);

    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    // The bin row needs the WIDE module shown: a bin save without widths takes the current
    // module's, 2 address and 4 data bytes. With NARROW's 1 and 1 the register 0x1234 would not
    // fit and the save would be refused.
    QVERIFY(fixture.show_wide());
    launch->txt_block_mode = block;
    launch->txt_header = header;
    // Tags the reader passes over: an indent before, a comment line after.
    launch->tag_prefix = QStringLiteral("\t");
    // The line end closes the comment. Without it the next pair would continue the comment line,
    // as in "// end", tab, "0x01,0x0F", and be skipped on loading.
    launch->tag_suffix = QStringLiteral("// end\n");
    const QString changes = QStringLiteral("0=3a 1=f 4=0 7=80 10=deadbeef 1234=1");
    for (const auto &change : pairs_of(changes))
        fixture.set(change.first, change.second);
    const QMap<quint32, quint32> saved = fixture.values();

    QString error;
    const QString path = fixture.path(file);
    QVERIFY2(launch->save_file(path, error), qPrintable(error));
    fixture.reset_to_defaults();
    // Proves that the reset changed something. Otherwise a load that does nothing would pass the
    // last comparison.
    QVERIFY(fixture.values() != saved);
    QVERIFY2(launch->load_file(path, error), qPrintable(error));
    QCOMPARE(fixture.values(), saved);
}

// All rows carry the same two pairs, 0x00 = 0x3A and 0x10 = 0xBEEF, after a comment line, so the
// test needs no expected column.
void CTestChipConfigFiles::line_ends_load_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("cr lf") << QByteArray("// saved elsewhere\r\n0x00,0x3A\r\n\r\n0x0010,0x0000BEEF\r\n");
    // The sharpest case: a reader that does not take a lone CR as a line end sees one long line
    // starting with "//" and finds no pair at all.
    QTest::newRow("lone cr") << QByteArray("// saved elsewhere\r0x00,0x3A\r\r0x0010,0x0000BEEF\r");
    // The last line has no end, so its pair must be read at the end of the file too.
    QTest::newRow("mixed") << QByteArray("// saved elsewhere\n0x00,0x3A\r\n0x0010,0x0000BEEF");
    // The mark stands before the "//", so it has to be dropped before the line can be known as a
    // comment. 0xBEEF has fewer digits than the 32-bit register, which is allowed.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF// saved elsewhere\r\n0x00,0x3A\r\n0x0010,0xBEEF\r\n");
}

// Whichever line ends an editor wrote, every pair is read; a file that
// loses them would still load "successfully".
void CTestChipConfigFiles::line_ends_load()
{
    QFETCH(QByteArray, text);
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    const QString path = fixture.path(QStringLiteral("line_ends.txt"));
    QVERIFY(CQvChipConfigFixture::write(path, text));
    QList<pair_addr_data> parsed;
    QString error;
    QVERIFY2(launch->parse_reg_txt(path, parsed, error), qPrintable(error));
    // The count is checked before loading because load_file() reports success for a file with no
    // pairs as well.
    QCOMPARE(parsed.size(), 2);
    QVERIFY2(launch->load_file(path, error), qPrintable(error));
    QCOMPARE(fixture.reg(0x00)->get_value(), 0x3Au);
    QCOMPARE(fixture.reg(0x10)->get_value(), 0xBEEFu);
}

// The "pairs" column is what parse_reg_txt() hands back even when it fails, that is the pairs read
// before the bad line. Nothing of them may reach the registers.
void CTestChipConfigFiles::load_text_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("message");

    // QString::arg() fills the lowest numbered marker first, so the first arg() call gives the
    // line number for %0 and the second the line's text for %1.
    const QString symbol = QStringLiteral("The valid data segment contains invaild symbol.  LINE:%0, INFO:%1");
    const QString abnormal = QStringLiteral("The data format is abnormal.  LINE:%0");
    // The sign is accepted and the number wraps to 32 bits, so -1 becomes 0xFFFFFFFF.
    QTest::newRow("negative address") << QByteArray("-1,0x5\n") << true << "ffffffff=5" << QString();
    QTest::newRow("comment after the pair") << QByteArray("0x10,0x20 // c\n") << true << "10=20" << QString();
    QTest::newRow("empty and comment lines only") << QByteArray("\n// one\n\n// two\n") << true << "" << QString();
    QTest::newRow("header and brace lines skipped")
        << (k_header.toUtf8() + "\t0x00,0x3A,\n};\n") << true << "0=3a" << QString();
    QTest::newRow("brace in the comment of a pair")
        << QByteArray("0x00,0x3A // gain {max}\n") << true << "0=3a" << QString();
    // A line with braces is not skipped blindly: if it also holds a pair it is refused, since
    // skipping it would drop the pair while the load reports success.
    QTest::newRow("pair between braces") << QByteArray("{0x00,0x3A},\n") << false << ""
                                         << symbol.arg(1).arg(QStringLiteral("{0x00,0x3A},"));
    QTest::newRow("semicolon") << QByteArray("0x10;0x20\n") << false << ""
                               << symbol.arg(1).arg(QStringLiteral("0x10;0x20"));
    QTest::newRow("upper-case prefix") << QByteArray("0X10,1\n") << false << ""
                                       << symbol.arg(1).arg(QStringLiteral("0X10,1"));
    QTest::newRow("three numbers") << QByteArray("0x10,0x20,0x30\n") << false << "" << abnormal.arg(1);
    // The slash passes the check for foreign symbols, as comments need it, so this token fails
    // later as a number. That is why the message differs from the semicolon row's.
    QTest::newRow("slash token") << QByteArray("3/a4,1\n") << false << "" << abnormal.arg(1);
    // 0x1FFFFFFFF needs 33 bits. It must be refused, not cut down to 0xFFFFFFFF.
    QTest::newRow("above 32 bits") << QByteArray("0x00,0x1FFFFFFFF\n") << false << "" << abnormal.arg(1);
    // Comment lines are not counted in the reported number: the bad line is the fourth of the file
    // but the second with data, so the message says 2. The pair before it is still in the parsed
    // list.
    QTest::newRow("bad line after two comment lines and one data line")
        << QByteArray("// a\n// b\n0x00,0x3A\n0x01\n") << false << "0=3a" << abnormal.arg(2);
}

// Runs each text twice, first through parse_reg_txt() for the pairs and the message, then through
// load_file() for the effect on the registers.
void CTestChipConfigFiles::load_text()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QString, pairs);
    QFETCH(QString, message);

    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    launch->txt_header = k_header;
    launch->reload_field_names = QStringList{QStringLiteral("VOL")};
    QVERIFY(fixture.build_pages());
    const QString path = fixture.path(QStringLiteral("load.txt"));
    QVERIFY(CQvChipConfigFixture::write(path, text));

    QList<pair_addr_data> parsed;
    QString error;
    QCOMPARE(launch->parse_reg_txt(path, parsed, error), ok);
    QCOMPARE(parsed, pairs_of(pairs));
    QCOMPARE(error, message);

    const QMap<quint32, quint32> before = fixture.values();
    // The same string is used for both calls. Clearing it keeps the parser's message from passing
    // for the one load_file() has to give.
    error.clear();
    QCOMPARE(launch->load_file(path, error), ok);
    QCOMPARE(error, message);
    if (!ok)
        QCOMPARE(fixture.values(), before);
    // The field controls emit again after every load, failed ones too.
    QSignalSpy reported(fixture.field(QStringLiteral("MODE_SEL")), &CQvChipRegField::m_fld_changed);
    // MODE_SEL is not in reload_field_names, so the load itself does not make it emit. One signal
    // here shows that the muting during the load has been lifted.
    fixture.field(QStringLiteral("MODE_SEL"))->emit_ctrl_value();
    QCOMPARE(reported.count(), 1);
}

void CTestChipConfigFiles::load_changes_exactly_the_named_registers()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    // The values here are placeholders, as the test looks for the addresses. 0x98 is not in the
    // file and must give no entry, and the order 0x99, 0x40 is the one expected in
    // loaded_extra_regs.
    launch->extra_regs = {qMakePair(0x99u, 0u), qMakePair(0x40u, 0u), qMakePair(0x98u, 0u)};
    launch->auto_layout->set_create_missing(false);
    // Starting from all current values makes the later comparison cover the registers the file
    // does not name as well.
    QMap<quint32, quint32> expected = fixture.values();
    // Unknown addresses change nothing and shift nothing; the last pair of
    // an address wins.
    const QString path = fixture.path(QStringLiteral("some.txt"));
    // 0x01 comes twice and ends at 0x09. 0x99 comes twice too, with 0x1 and 0x2, which tells
    // "first pair" in loaded_extra_regs from "last pair" in a register. 0x07 gets 0x23, the value
    // it already has.
    QVERIFY(CQvChipConfigFixture::write(path, "0x99,0x1\n0x00,0x3A\n0x40,7\n0x01,0x2\n0x1234,0xCAFEBABE\n"
                                              "0x99,0x2\n0x01,0x9\n0x07,0x23\n"));
    QString error;
    QVERIFY2(launch->load_file(path, error), qPrintable(error));
    expected[0x00] = 0x3A;
    expected[0x01] = 0x09;
    expected[0x1234] = 0xCAFEBABE;
    QCOMPARE(fixture.values(), expected);
    // The pairs of extra_regs' addresses, first of each, in extra_regs order.
    QCOMPARE(launch->loaded_extra_regs, pairs_of(QStringLiteral("99=1 40=7")));
    // A shown value, not committed as the last value.
    QCOMPARE(fixture.reg(0x00)->get_last_value(), 0u);

    // A layout that makes registers for unknown addresses gets them with
    // the file's values.
    launch->auto_layout->set_create_missing(true);
    QVERIFY2(launch->load_file(path, error), qPrintable(error));
    expected[0x40] = 7;
    // The created register takes the last pair, 2, while the list of extras above kept the first
    // one, 1.
    expected[0x99] = 2;
    QCOMPARE(fixture.values(), expected);
}

void CTestChipConfigFiles::values_wider_than_their_register_are_refused()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    const QMap<quint32, quint32> before = fixture.values();
    // VOLUME (0x00) and MODE (0x01) hold 8 bits, COEF_A (0x10) 32.
    const QString path = fixture.path(QStringLiteral("wide_value.txt"));
    // The bad pair comes last, after two good ones: 0x1FF needs 9 bits and MODE has 8. Unchanged
    // values then show that all pairs are checked before the first is applied.
    QVERIFY(CQvChipConfigFixture::write(path, "0x10,0xCAFEBABE\n0x00,0x3A\n0x01,0x1FF\n"));
    QString error;
    QVERIFY(!launch->load_file(path, error));
    QCOMPARE(error, QStringLiteral("The data format is abnormal.  LINE:3"));
    QCOMPARE(fixture.values(), before);
    // apply_reg_pairs() has to refuse by itself too, as its pairs need not come from the text
    // reader, which caught the value above.
    QVERIFY(!launch->apply_reg_pairs(pairs_of(QStringLiteral("0=1ff"))));
    QCOMPARE(fixture.values(), before);
}

void CTestChipConfigFiles::registers_sharing_an_address_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("text") << "shared.txt";
    QTest::newRow("bin") << "shared.bin";
}

// NARROW's EQ_MID and SHADOW's SHADOW_EQ sit at 0x05: a file of addresses
// and values cannot say which one a pair means, so none is written and
// none is read.
void CTestChipConfigFiles::registers_sharing_an_address()
{
    QFETCH(QString, file);
    CQvChipConfigFixture fixture;
    fixture.extra_files << QStringLiteral("Config/shadow.xml");
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    const QString path = fixture.path(file);
    QString error;
    QVERIFY(!launch->save_file(path, error));
    QCOMPARE(error, QStringLiteral("The registers \"EQ_MID\", \"SHADOW_EQ\" share the address 0x05: a file of "
                                   "addresses and values cannot tell them apart"));
    // The refusal must come before the file is opened for writing, so no empty or partial file
    // stays behind.
    QVERIFY(!QFile::exists(path));

    // A file from elsewhere naming 0x05.
    const QList<pair_addr_data> pairs = pairs_of(QStringLiteral("0=3a 5=44"));
    if (file.endsWith(QLatin1String(".bin"))) {
        // save_file() refuses this layout, so the bin file is made from an explicit pair list with
        // widths of 1 and 1, which does not go through the registers.
        QVERIFY2(launch->save_regs_to_bin(path, error, &pairs, 1, 1), qPrintable(error));
    } else {
        QVERIFY(CQvChipConfigFixture::write(path, "0x00,0x3A\n0x05,0x44\n"));
    }
    const QMap<quint32, quint32> before = fixture.values();
    QVERIFY(!launch->load_file(path, error));
    // A text file can point to the line, here the second, while a bin file has none and its
    // message gives the path instead. The good pair 0=3a before it must not be applied either.
    QCOMPARE(error, file.endsWith(QLatin1String(".bin"))
                        ? QStringLiteral("Updating regs by bin file %1 error: the address 0x00000005 belongs to the "
                                         "registers \"EQ_MID\", \"SHADOW_EQ\"")
                              .arg(path)
                        : QStringLiteral("The address 0x00000005 belongs to the registers \"EQ_MID\", \"SHADOW_EQ\": "
                                         "the line cannot say which one it means.  LINE:2"));
    QCOMPARE(fixture.values(), before);
    const QList<CQvChipRegister *> shared = launch->auto_layout->get_regs_by_name({"EQ_MID", "SHADOW_EQ"});
    QCOMPARE(shared.size(), 2);
    // Both show the one value of the chip register, EQ_MID's default
    // (SHADOW_EQ's own default is 0x00), as they did before the load.
    QCOMPARE(shared.at(0)->get_value(), 0x21u);
    QCOMPARE(shared.at(1)->get_value(), 0x21u);
}

void CTestChipConfigFiles::loaded_values_are_shown_in_the_value_boxes()
{
    // The register bar's boxes of both modules (the hidden page's too) and
    // the registers' title boxes show each loaded value, yellow while it
    // is not the committed value; a register the file leaves as it is
    // stays grey.
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(fixture.build_pages());
    launch->auto_layout->get_register_bar()->get_value_boxes();  // makes the WIDE page's boxes
    fixture.reg(0x01)->refresh_fields(true);
    const QString path = fixture.path(QStringLiteral("shown.txt"));
    // 0x05 is the default of 0x01, so that register does not change and its boxes stay grey. The
    // other two get values that differ from the committed ones and turn yellow.
    QVERIFY(CQvChipConfigFixture::write(path, "0x00,0x3A\n0x01,0x05\n0x0010,0xDEADBEEF\n"));
    QString error;
    QVERIFY2(launch->load_file(path, error), qPrintable(error));

    // The same value is written differently in the two boxes: the bar shows the bare digits, the
    // title box adds "0x". Both pad to the register's width, so 5 is "05".
    struct SShown
    {
        quint32 address;
        const char *bar_text;
        const char *title_text;
        Qt::GlobalColor colour;
    };
    const SShown shown[] = {{0x00, "3A", "0x3A", Qt::yellow},
                            {0x01, "05", "0x05", Qt::lightGray},
                            {0x10, "DEADBEEF", "0xDEADBEEF", Qt::yellow}};
    for (const SShown &row : shown) {
        CQvChipRegister *reg = fixture.reg(row.address);
        // Checked first because the following lines dereference both pointers.
        QVERIFY(reg->get_value_edit() && reg->get_value_box());
        QCOMPARE(reg->get_value_edit()->text(), QString::fromLatin1(row.bar_text));
        QCOMPARE(reg->get_value_box()->text(), QString::fromLatin1(row.title_text));
        for (const QWidget *box :
             {static_cast<QWidget *>(reg->get_value_edit()), static_cast<QWidget *>(reg->get_value_box())})
            QCOMPARE(box->palette().color(QPalette::Active, QPalette::Base), QColor(row.colour));
    }
}

void CTestChipConfigFiles::reload_fields_emit_once_after_load()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    // UNKNOWN matches no field. Such a name must be passed over without failing the load.
    launch->reload_field_names = QStringList{QStringLiteral("VOL"), QStringLiteral("UNKNOWN")};
    QVERIFY(fixture.build_pages());
    // The spies are made after the pages are built and before the load, so they count the signals
    // of the load and not those of building the controls.
    QSignalSpy vol(fixture.field(QStringLiteral("VOL")), &CQvChipRegField::m_fld_changed);
    QSignalSpy mode(fixture.field(QStringLiteral("MODE_SEL")), &CQvChipRegField::m_fld_changed);
    const QString path = fixture.path(QStringLiteral("fields.txt"));
    QVERIFY(CQvChipConfigFixture::write(path, "0x00,0x3A\n0x01,0x07\n"));
    QString error;
    QVERIFY2(launch->load_file(path, error), qPrintable(error));
    // Nothing emits while the values are pushed; the listed fields emit once
    // afterwards, changed or not.
    QCOMPARE(vol.count(), 1);
    QCOMPARE(fixture.field(QStringLiteral("VOL"))->get_value(), 0x3Au);
    QCOMPARE(mode.count(), 0);
    QCOMPARE(fixture.field(QStringLiteral("MODE_SEL"))->get_value(), 0x07u);
}

// Builds the expected container by hand with CQvBinFile and compares it with the launcher's file,
// so a wrong width, order, count or version shows up as a differing byte.
void CTestChipConfigFiles::bin_equals_container_writer()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    // Showing WIDE gives the save the 2 address and 4 data bytes that the hand-built item below
    // states.
    QVERIFY(fixture.show_wide());
    launch->excluded_addr_ranges = {qMakePair(0x04u, 0x06u)};
    launch->extra_regs = {qMakePair(0x40u, 0x01u)};
    launch->adapter_params.insert(QStringLiteral("dev_addr"), 0x34);
    fixture.set(0x00, 0x3A);
    QString error;
    const QString path = fixture.path(QStringLiteral("regs.bin"));
    QVERIFY2(launch->save_regs_to_bin(path, error), qPrintable(error));

    // The debug register is saved in bin files in every mode.
    const QList<pair_addr_data> pairs = pairs_of(QStringLiteral("0=3a 1=5 2=11 7=23 10=0 1234=12345678 40=1"));
    CQvBinFile writer;
    SQvRegBinRequest request;
    // The version is taken from the writer rather than written out here, so both containers carry
    // the same one.
    request.versions = writer.compare_data_version();
    const SQvRegBinParam param = make_reg_bin_param(request);
    QVariantMap item{{"header_ver", param.header_ver},
                     {"data_type", 0u},
                     {"data_ver", quint32(param.data_ver)},
                     {"addr_bytes", 2u},
                     {"data_bytes", 4u},
                     {"dev_addr", 0x34u},
                     {"reg_nums", quint32(pairs.size())},
                     {"regs_info", pair_list_to_variant(pairs)}};
    QByteArray expected;
    QVERIFY(writer.build_bin(QStringLiteral("1.2.3"), QStringLiteral("AMPLAB"), {{0, item}}, expected));
    // Hexadecimal text with blanks makes a mismatch readable in the test's output.
    QCOMPARE(CQvChipConfigFixture::read(path).toHex(' '), expected.toHex(' '));

    // Loading it back applies the pairs; extras are remembered.
    fixture.reset_to_defaults();
    QVERIFY2(launch->load_regs_from_bin(path, error, 0, 0), qPrintable(error));
    QCOMPARE(fixture.reg(0x00)->get_value(), 0x3Au);
    QCOMPARE(launch->loaded_extra_regs, pairs_of(QStringLiteral("40=1")));
}

void CTestChipConfigFiles::bin_refusals()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    const QMap<quint32, quint32> before = fixture.values();
    const QList<pair_addr_data> pairs = pairs_of(QStringLiteral("0=3a"));
    QString error;

    // Another chip's file: the container's own message.
    const QString other = fixture.path(QStringLiteral("other.bin"));
    CQvBinFile writer;
    // The item is well formed and its one pair would fit, so the chip name is the sole reason left
    // for refusing the file.
    QVariantMap item{{"header_ver", QStringLiteral("v1.0.0")},
                     {"data_type", 0u},
                     {"data_ver", 1u},
                     {"addr_bytes", 1u},
                     {"data_bytes", 1u},
                     {"dev_addr", 0u},
                     {"reg_nums", 1u},
                     {"regs_info", pair_list_to_variant(pairs)}};
    QVERIFY2(writer.save_bin(other, QStringLiteral("1.2.3"), QStringLiteral("OTHER"), {{0, item}}),
             qPrintable(writer.message));
    QVERIFY(!launch->load_file(other, error));
    QCOMPARE(error, QStringLiteral("Chip name \"OTHER\" in %1 can not be loaded by current UI").arg(other));

    // A valid container of this chip without register data.
    const QString app = fixture.path(QStringLiteral("app.bin"));
    QVariantMap app_item;
    CQvSocAppBin app_bin;
    // The container carries the right chip name and one item of type 0x21, so it passes the name
    // check and fails for lack of register data, which the launcher's own files keep under type 0.
    QVERIFY(app_bin.pack_app_param(app_item, 0x21, 0, 1, 1, writer.compare_data_version(), QStringLiteral("v1.0.0"),
                                   0x8000, QByteArray("\x11\x22\x33\x44", 4)));
    QVERIFY2(writer.save_bin(app, QStringLiteral("1.2.3"), QStringLiteral("AMPLAB"), {{0x21, app_item}}),
             qPrintable(writer.message));
    QVERIFY(!launch->load_file(app, error));
    QCOMPARE(error, QStringLiteral("No register data in bin file %1").arg(app));
    QCOMPARE(fixture.values(), before);

    // Saves into a folder that does not exist.
    const QString missing = fixture.path(QStringLiteral("missing/regs.bin"));
    QVERIFY(!launch->save_regs_to_bin(missing, error, &pairs, 1, 1));
    QCOMPARE(error, QStringLiteral("Write bin file %1 error!").arg(missing));
    const QString missing_txt = fixture.path(QStringLiteral("missing/regs.txt"));
    QVERIFY(!launch->save_regs_to_txt(missing_txt, error));
    QCOMPARE(error, QStringLiteral("An error was encountered while writing to %1").arg(missing_txt));
    // A failed save must not create the folder on its way.
    QVERIFY(!QFileInfo::exists(fixture.path(QStringLiteral("missing"))));

    // A text file that is not there.
    const QString absent = fixture.path(QStringLiteral("absent.txt"));
    QVERIFY(!launch->load_file(absent, error));
    QCOMPARE(error, QStringLiteral("Open the file %0 error").arg(absent));
}

void CTestChipConfigFiles::no_regular_file_is_loaded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");  // <path> stands for the file
    QTest::newRow("a text pipe") << "pipe.txt" << "Open the file <path> error";
    QTest::newRow("a bin pipe") << "pipe.bin" << "Read bin file <path> error!";
    // 3221225472 is 3 * 2^30, the size the test gives the file, and lies above 2^31 - 1 =
    // 2147483647.
    QTest::newRow("a text file over 2 GB")
        << "large.txt"
        << QStringLiteral("File <path> is too large: 3221225472 bytes, at most %1 bytes are read.")
               .arg(g_text_file_max_bytes);
    QTest::newRow("a bin file over 2 GB")
        << "large.bin"
        << QStringLiteral("Bin file <path> is too large: 3221225472 bytes, a bin file may hold at most %1 bytes.")
               .arg(g_bin_max_file_bytes);
}

// A chip configuration that is a named pipe nobody writes is refused at
// once (a load that waits is let go once the bound is out, and then reads
// an empty file); one over 2 GB, which Qt reads as no byte, is refused as
// too large. No register changes.
void CTestChipConfigFiles::no_regular_file_is_loaded()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    const auto before = fixture.values();
    const QString path = fixture.path(name);
    std::unique_ptr<CQvIdlePipe> idle;
    if (name.startsWith(QLatin1String("pipe"))) {
        // The 10000 ms bound is twice the 5000 ms allowed below, so a load that waits on the pipe
        // ends by itself and then fails the time check instead of hanging the test run.
        idle = std::make_unique<CQvIdlePipe>(path, 10000);
        QVERIFY(idle->made());
    } else {
        QFile large(path);
        // resize() sets the length without writing the data. The shift needs qint64, as 3 * 2^30
        // does not fit a 32-bit int.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(3) << 30));
    }
    QElapsedTimer timer;
    timer.start();
    QString said;
    const bool loaded = launch->load_file(path, said);
    const qint64 took = timer.elapsed();
    // Comes before the checks because a failing QVERIFY leaves the method at once.
    if (idle)
        idle->done();
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
    QVERIFY(!loaded);
    QCOMPARE(said, error.replace(QStringLiteral("<path>"), path));
    QCOMPARE(fixture.values(), before);
}

void CTestChipConfigFiles::bin_values_that_do_not_fit_are_refused()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    // With 1-byte widths the 16/32-bit registers do not fit, and their low
    // bytes would name other registers.
    const QString path = fixture.path(QStringLiteral("narrow.bin"));
    QString error;
    // A null pair list means the launcher's own registers. 0x10 still fits, with a one-byte
    // address and the value 0, so the message names 0x1234, whose low bytes 0x34 and 0x78 would
    // describe another register.
    QVERIFY(!launch->save_regs_to_bin(path, error, nullptr, 1, 1));
    QCOMPARE(error, QStringLiteral("The register 0x00001234 = 0x12345678 does not fit 1 address bytes and 1 data "
                                   "bytes"));
    QVERIFY(!QFileInfo::exists(path));
    // Here the address fits and the value does not: 0x100 needs 9 bits. The check covers given
    // pairs as well as the launcher's registers.
    const QList<pair_addr_data> wide = pairs_of(QStringLiteral("1=100"));
    QVERIFY(!launch->save_regs_to_bin(path, error, &wide, 1, 1));
    QCOMPARE(error, QStringLiteral("The register 0x00000001 = 0x00000100 does not fit 1 address bytes and 1 data "
                                   "bytes"));
    // With the wide registers excluded, the same call succeeds, which shows that left-out
    // registers do not count for the width check.
    launch->excluded_addr_ranges = {qMakePair(0x10u, 0x1234u)};
    QVERIFY2(launch->save_regs_to_bin(path, error, nullptr, 1, 1), qPrintable(error));
}

void CTestChipConfigFiles::bin_widths_follow_the_current_module_data()
{
    QTest::addColumn<QStringList>("switches");
    QTest::addColumn<quint32>("addr_bytes");
    QTest::addColumn<quint32>("data_bytes");
    QTest::newRow("narrow shown first") << QStringList() << 1u << 1u;
    QTest::newRow("wide") << QStringList{QStringLiteral("WIDE")} << 2u << 4u;
    // Going back must bring the narrow widths back: the module shown last counts, not the widest
    // one seen so far.
    QTest::newRow("back to narrow") << QStringList{QStringLiteral("WIDE"), QStringLiteral("NARROW")} << 1u << 1u;
}

void CTestChipConfigFiles::bin_widths_follow_the_current_module()
{
    // A save without widths of its own takes those of the register bar,
    // which are the current module's.
    QFETCH(QStringList, switches);
    QFETCH(quint32, addr_bytes);
    QFETCH(quint32, data_bytes);
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    // qAsConst keeps the loop from detaching, and so copying, the shared list.
    for (const QString &module : qAsConst(switches))
        QVERIFY(fixture.show_module(module));
    const CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
    QCOMPARE(quint32(bar->get_addr_bytes()), addr_bytes);
    QCOMPARE(quint32(bar->get_data_bytes()), data_bytes);

    const QList<pair_addr_data> pairs = pairs_of(QStringLiteral("0=3a 7=24"));
    const QString path = fixture.path(QStringLiteral("regs.bin"));
    QString error;
    // Widths of 0 mean none given, so the save takes them from the register bar. Both pairs fit
    // one byte, so the same list serves every row.
    QVERIFY2(launch->save_regs_to_bin(path, error, &pairs, 0, 0), qPrintable(error));
    const QByteArray bytes = CQvChipConfigFixture::read(path);
    // The two fields read next end at byte 36 + 4 = 40, so the size check keeps the reads inside
    // the array.
    QVERIFY(bytes.size() > 40);
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 32), addr_bytes);
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 36), data_bytes);

    // The body holds the pairs in those widths and loads back.
    fixture.reset_to_defaults();
    QVERIFY2(launch->load_regs_from_bin(path, error, 0, 0), qPrintable(error));
    QCOMPARE(fixture.reg(0x00)->get_value(), 0x3Au);
    QCOMPARE(fixture.reg(0x07)->get_value(), 0x24u);
}

void CTestChipConfigFiles::menu_actions()
{
    CQvChipConfigFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    SQvSeamScript seam;
    const QString path = fixture.path(QStringLiteral("menu.txt"));
    const QString bad = fixture.path(QStringLiteral("bad.txt"));
    QVERIFY(CQvChipConfigFixture::write(bad, "0x00,0x01\n0x02\n"));
    // The seam gives these answers to the file dialogs in order: the save, the first load, then
    // the load of the bad file. It must be installed before the first menu call, or a real dialog
    // would wait for a user.
    seam.answers = {path, path, bad};
    seam.install();

    fixture.set(0x00, 0x3A);
    launch->menu_save_on_clicked(QVariant());
    QVERIFY(fixture.base.log.has(QStringLiteral("0 Save chip configuration file: %1.").arg(path)));
    fixture.reset_to_defaults();
    launch->menu_load_on_clicked(QVariant());
    QVERIFY(fixture.base.log.has(QStringLiteral("0 Loaded chip configuration file: %1, .").arg(path)));
    QCOMPARE(fixture.reg(0x00)->get_value(), 0x3Au);
    launch->menu_load_on_clicked(QVariant());
    QVERIFY(fixture.base.log.has(
        QStringLiteral("2 Failed to load chip configuration file: The data format is abnormal.  LINE:2.")));
    // The bad file's first line is valid and would set 0x00 to 0x01. The register still holding
    // 0x3A shows that the whole file was refused.
    QCOMPARE(fixture.reg(0x00)->get_value(), 0x3Au);
    QCOMPARE(seam.asked.size(), 3);
    QCOMPARE(seam.asked.at(0).title, QStringLiteral("Save chip configuration"));
    QCOMPARE(seam.asked.at(1).title, QStringLiteral("Load chip configuration"));
}

QTEST_MAIN(CTestChipConfigFiles)
#include "test_chip_config_files.moc"
