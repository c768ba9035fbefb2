/*
 * Checks the reading of number pairs from text, one pair a line, and the writing of such text, and
 * finally that the parser takes back unchanged what the builder writes. Parse rows go through
 * options_of, which makes the settings of one of two readers, and pairs_text flattens the pairs
 * found so that a table can state them as a string. Two messages tell bad lines apart: one for a
 * character that does not belong, one for a line that is not exactly two numbers.
 */
#include "core/pair_lines.h"
#include "core/pair_text_builder.h"

#include <QtTest>

class CTestPairLines : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void numbers_data();
    void numbers();
    void keeps_pairs_before_failure();
    void custom_patterns();
    void build_data();
    void build();
    void built_text_reads_back_data();
    void built_text_reads_back();
};

namespace {

// The two readers of pair files: chip configuration files (header and brace
// lines, blank and comment-only lines skipped, lines counted by accepted
// pairs) and the bootloader's pair files (every line counts, none skipped).
enum EPreset { ChipConfig, BootPairs };

// The parser gets this as text to skip and the builder as text to write, so the round trip holds
// only while both use the same header.
const QString k_header = QStringLiteral("static const reg_t table[] = {\n// address, value\n");

SQvPairLineOptions options_of(int preset)
{
    SQvPairLineOptions options;
    if (preset == ChipConfig) {
        options.skip_contained_lines = true;
        options.skip_container = k_header;
        options.skip_brace_lines = true;
        options.skip_blank_lines = true;
    } else {
        options.count_physical_lines = true;
        // Makes a text without pairs a failure; the same empty text succeeds with ChipConfig.
        options.require_pairs = true;
    }
    return options;
}

// Writes the pairs in list order as hexadecimal without prefix, so 5 and 300 give 5=12c.
// Duplicates stay visible and an empty list gives an empty string.
QString pairs_text(const QList<QPair<quint32, quint32>> &pairs)
{
    QStringList parts;
    for (const auto &p : pairs)
        parts << QStringLiteral("%1=%2").arg(p.first, 0, 16).arg(p.second, 0, 16);
    return parts.join(QLatin1Char(' '));
}

// The first arg() fills %0 with the line and the second fills %1 with the text, as arg() replaces
// the lowest marker. The result is compared character by character, so the wording must follow the
// parser's, spelling included.
const QString k_symbol = QStringLiteral("The valid data segment contains invaild symbol.  LINE:%0, INFO:%1");
const QString k_abnormal = QStringLiteral("The data format is abnormal.  LINE:%0");

}  // namespace

void CTestPairLines::parse_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("message");

    const QString none;
    QTest::newRow("comma pair") << int(ChipConfig) << QByteArray("0x10,0x20\n") << true << "10=20" << none;
    QTest::newRow("negative address") << int(ChipConfig) << QByteArray("-1,0x5\n") << true << "ffffffff=5" << none;
    QTest::newRow("comment after pair") << int(ChipConfig) << QByteArray("0x10,0x20 // c\n") << true << "10=20" << none;
    QTest::newRow("blank and tab separated")
        << int(ChipConfig) << QByteArray("\t0x10 0x22,\n") << true << "10=22" << none;
    QTest::newRow("binary and decimal") << int(ChipConfig) << QByteArray("0b101,300") << true << "5=12c" << none;
    QTest::newRow("crlf lines") << int(ChipConfig) << QByteArray("0x01,0x02\r\n0x03,0x04\r\n") << true << "1=2 3=4"
                                << none;
    // Each line end an editor may write ends a line.
    QTest::newRow("lone cr lines after a comment line")
        << int(ChipConfig) << QByteArray("// saved elsewhere\r0x01,0x02\r0x03,0x04\r") << true << "1=2 3=4" << none;
    QTest::newRow("mixed line ends") << int(ChipConfig) << QByteArray("0x01,0x02\r0x03,0x04\n0x05,0x06\r\n0x07,0x08")
                                     << true << "1=2 3=4 5=6 7=8" << none;
    QTest::newRow("lone cr ends the line of a bad pair")
        << int(ChipConfig) << QByteArray("0x01,0x02\r0x03\r") << false << "1=2" << k_abnormal.arg(2);
    // The third line is the empty one between the last two carriage returns, and this reader
    // refuses it.
    QTest::newRow("boot lone cr lines counted")
        << int(BootPairs) << QByteArray("1,2\r3,4\r\r") << false << "1=2 3=4" << k_abnormal.arg(3);
    // The mark has to go before the symbols are checked, or the first line would be refused. The
    // literal is split because a \x escape would otherwise take in the following 0 as another hex
    // digit.
    QTest::newRow("utf-8 byte-order mark") << int(ChipConfig) << QByteArray("\xEF\xBB\xBF" "0x01,0x02\r\n") << true
                                           << "1=2" << none;
    // Spaces that are not ASCII blanks are no separators.
    QTest::newRow("no-break space") << int(ChipConfig) << QByteArray("0x01,\xC2\xA0" "0x02\n") << false << ""
                                    << k_symbol.arg(1).arg(QString::fromUtf8("0x01,\xC2\xA0" "0x02"));
    QTest::newRow("ideographic space") << int(ChipConfig) << QByteArray("0x01\xE3\x80\x80" "0x02\n") << false << ""
                                       << k_symbol.arg(1).arg(QString::fromUtf8("0x01\xE3\x80\x80" "0x02"));
    QTest::newRow("empty and comment lines only")
        << int(ChipConfig) << QByteArray("\n// first\n   // second\n\n  \n") << true << "" << none;
    QTest::newRow("empty text") << int(ChipConfig) << QByteArray() << true << "" << none;
    QTest::newRow("header and brace skipped")
        << int(ChipConfig) << (k_header.toUtf8() + "\t0x00,0x3A,\n\t0x01,0x3B,\n};\n") << true << "0=3a 1=3b" << none;
    // Brace lines must be judged after the comment is cut off, or this pair would vanish without a
    // message.
    QTest::newRow("brace in a comment hides no pair")
        << int(ChipConfig) << QByteArray("0x00,0x3A // gain {max}\n") << true << "0=3a" << none;
    QTest::newRow("pair between braces is read, not skipped")
        << int(ChipConfig) << QByteArray("{0x00,0x3A},\n") << false << ""
        << k_symbol.arg(1).arg(QStringLiteral("{0x00,0x3A},"));
    QTest::newRow("last duplicate kept in order")
        << int(ChipConfig) << QByteArray("0x10,1\n0x10,2\n") << true << "10=1 10=2" << none;
    QTest::newRow("semicolon") << int(ChipConfig) << QByteArray("0x10;0x20\n") << false << ""
                               << k_symbol.arg(1).arg(QStringLiteral("0x10;0x20"));
    // Refused by the default symbol pattern, even though pair_line_number itself takes 0X, as the
    // numbers rows show.
    QTest::newRow("upper-case prefix") << int(ChipConfig) << QByteArray("0X10,1\n") << false << ""
                                       << k_symbol.arg(1).arg(QStringLiteral("0X10,1"));
    // The blank before the comment stays in the quoted text, since only the part from the slashes
    // on is cut.
    QTest::newRow("symbol info is the cut line") << int(ChipConfig) << QByteArray("0x10,0x2G // note\n") << false << ""
                                                 << k_symbol.arg(1).arg(QStringLiteral("0x10,0x2G "));
    QTest::newRow("three numbers") << int(ChipConfig) << QByteArray("0x10,0x20,0x30\n") << false << ""
                                   << k_abnormal.arg(1);
    QTest::newRow("one number") << int(ChipConfig) << QByteArray("0x10\n") << false << "" << k_abnormal.arg(1);
    // The characters pass the symbol check and the conversion then fails, hence the message about
    // the format and not about a symbol.
    QTest::newRow("slash token does not convert")
        << int(ChipConfig) << QByteArray("3/a4,1\n") << false << "" << k_abnormal.arg(1);
    // A wrapping conversion would read 2 to the power of 32 as address 0.
    QTest::newRow("decimal above 32 bits")
        << int(ChipConfig) << QByteArray("4294967296,1\n") << false << "" << k_abnormal.arg(1);
    QTest::newRow("hexadecimal above 32 bits")
        << int(ChipConfig) << QByteArray("0x1FFFFFFFF,1\n") << false << "" << k_abnormal.arg(1);
    // The bad line is the fourth in the text but is reported as 2: one accepted pair plus one.
    QTest::newRow("line counts accepted pairs")
        << int(ChipConfig) << QByteArray("// one\n// two\n0x01,0x02\n0x03\n") << false << "1=2" << k_abnormal.arg(2);
    QTest::newRow("blank line with spaces is data for the bootloader")
        << int(BootPairs) << QByteArray("0x01,0x02\n  \n") << false << "1=2" << k_abnormal.arg(2);

    // Digits of other scripts are symbols, named with their line.
    QTest::newRow("full-width value") << int(ChipConfig) << QByteArray("0x10,0x20\n0x11,\xEF\xBC\x91\xEF\xBC\x92\n")
                                      << false << "10=20"
                                      << k_symbol.arg(2).arg(QString::fromUtf16(u"0x11,\uFF11\uFF12"));
    QTest::newRow("Arabic-Indic address") << int(BootPairs) << QByteArray("\xD9\xA1\xD9\xA2,1\n") << false << ""
                                          << k_symbol.arg(1).arg(QString::fromUtf16(u"\u0661\u0662,1"));
    QTest::newRow("full-width digit after ASCII ones")
        << int(ChipConfig) << QByteArray("0x1\xEF\xBC\x90,1\n") << false << ""
        << k_symbol.arg(1).arg(QString::fromUtf16(u"0x1\uFF10,1"));

    QTest::newRow("boot pair") << int(BootPairs) << QByteArray("0x10, 0x22\n0x11 0x23 // c\n") << true << "10=22 11=23"
                               << none;
    QTest::newRow("boot empty line") << int(BootPairs) << QByteArray("0x10,0x22\n\n0x11,1\n") << false << "10=22"
                                     << k_abnormal.arg(2);
    // Cutting the comment leaves an empty line, which this reader treats as a line without two
    // numbers.
    QTest::newRow("boot comment only line")
        << int(BootPairs) << QByteArray("// c\n0x10,0x22\n") << false << "" << k_abnormal.arg(1);
    QTest::newRow("boot physical line number") << int(BootPairs) << QByteArray("1,2\n3,4\n5,6\n0x10 0x2G\n") << false
                                               << "1=2 3=4 5=6" << k_symbol.arg(4).arg(QStringLiteral("0x10 0x2G"));
    // Fails with no message, so a caller has to look at the return value to notice the failure.
    QTest::newRow("boot empty file") << int(BootPairs) << QByteArray() << false << "" << none;
    QTest::newRow("boot brace is a symbol")
        << int(BootPairs) << QByteArray("}\n") << false << "" << k_symbol.arg(1).arg(QStringLiteral("}"));
}

void CTestPairLines::parse()
{
    QFETCH(int, preset);
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(QString, pairs);
    QFETCH(QString, message);

    QList<QPair<quint32, quint32>> found;
    QString got;
    // Must come first, as it fills the list and the message compared next. Failing rows check the
    // pairs too: those accepted before the bad line.
    QCOMPARE(parse_pair_lines(text, options_of(preset), &found, &got), ok);
    QCOMPARE(pairs_text(found), pairs);
    QCOMPARE(got, message);
}

void CTestPairLines::numbers_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");
    QTest::newRow("hex") << "0xFFFFFFFF" << true << 0xFFFFFFFFu;
    QTest::newRow("hex leading zeros") << "0x00000000000000000001" << true << 1u;
    QTest::newRow("hex upper prefix") << "0X1f" << true << 0x1Fu;
    QTest::newRow("hex too wide") << "0x100000000" << false << 0u;
    QTest::newRow("binary 32 ones") << "0b11111111111111111111111111111111" << true << 0xFFFFFFFFu;
    QTest::newRow("binary 33 digits") << "0b100000000000000000000000000000000" << false << 0u;
    QTest::newRow("b prefix") << "b101" << true << 5u;
    QTest::newRow("decimal max") << "4294967295" << true << 0xFFFFFFFFu;
    QTest::newRow("decimal over") << "4294967296" << false << 0u;
    QTest::newRow("minus one") << "-1" << true << 0xFFFFFFFFu;
    QTest::newRow("minus zero") << "-0" << true << 0u;
    QTest::newRow("lowest 32-bit") << "-2147483648" << true << 0x80000000u;
    QTest::newRow("below 32 bits") << "-2147483649" << false << 0u;
    QTest::newRow("slash token") << "3/a4" << false << 0u;
    QTest::newRow("negative slash token") << "-3/.4" << false << 0u;
    QTest::newRow("empty hex") << "0x" << false << 0u;
}

void CTestPairLines::numbers()
{
    QFETCH(QString, token);
    QFETCH(bool, ok);
    QFETCH(quint32, value);
    // Starting from the opposite shows that the function writes the flag on success as well as on
    // failure.
    bool got_ok = !ok;
    QCOMPARE(pair_line_number(token, &got_ok), value);
    QCOMPARE(got_ok, ok);
}

void CTestPairLines::keeps_pairs_before_failure()
{
    // The caller's list is appended to, and keeps what came before the bad line.
    QList<QPair<quint32, quint32>> pairs{qMakePair(7u, 7u)};
    QString message = QStringLiteral("untouched");
    QVERIFY(!parse_pair_lines("1,2\n3;4\n5,6\n", options_of(ChipConfig), &pairs, &message));
    QCOMPARE(pairs_text(pairs), QStringLiteral("7=7 1=2"));
    QCOMPARE(message, k_symbol.arg(2).arg(QStringLiteral("3;4")));

    message = QStringLiteral("untouched");
    // A null list is allowed when only the verdict is wanted, and success leaves the message as it
    // was.
    QVERIFY(parse_pair_lines("1,2\n", options_of(ChipConfig), nullptr, &message));
    QCOMPARE(message, QStringLiteral("untouched"));
}

void CTestPairLines::custom_patterns()
{
    // A launcher may narrow the symbols, e.g. to hexadecimal numbers only.
    SQvPairLineOptions options = options_of(ChipConfig);
    options.symbol_pattern = QStringLiteral("0x[0-9A-F]+|,");
    options.number_pattern = QStringLiteral("0x[0-9A-F]+");
    QList<QPair<quint32, quint32>> pairs;
    QString message;
    QVERIFY(parse_pair_lines("0x10,0x2A\n", options, &pairs, &message));
    QCOMPARE(pairs_text(pairs), QStringLiteral("10=2a"));
    // 16 would pass the default patterns but not the narrowed one. The list still holds the pair
    // of the call before.
    QVERIFY(!parse_pair_lines("16,0x2A\n", options, &pairs, &message));
    QCOMPARE(message, k_symbol.arg(1).arg(QStringLiteral("16,0x2A")));

    // An unclosed group is no valid regular expression; parsing has to fail instead of running
    // without a symbol check.
    options.symbol_pattern = QStringLiteral("(");
    QVERIFY(!parse_pair_lines("0x10,0x2A\n", options, &pairs, &message));
}

void CTestPairLines::build_data()
{
    QTest::addColumn<bool>("tag");
    QTest::addColumn<bool>("block");
    QTest::addColumn<int>("addr_bits");
    QTest::addColumn<int>("data_bits");
    QTest::addColumn<bool>("with_extra");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("8/8") << false << false << 8 << 8 << false << QByteArray("0x00,0x3A\n");
    QTest::newRow("16/32") << false << false << 16 << 32 << false << QByteArray("0x0000,0x0000003A\n");
    // Widths round up to whole bytes: 12 bits take four hex digits and 1 bit takes two.
    QTest::newRow("12 bits round up") << false << false << 12 << 1 << false << QByteArray("0x0000,0x3A\n");
    // Extras come after the closing brace as plain lines, without the tab and the trailing comma.
    QTest::newRow("block") << false << true << 8 << 8 << true << (k_header.toUtf8() + "\t0x00,0x3A,\n}\n0x0020,0x01\n");
    // The suffix follows the line end, so the S of the first entry stands right before the P of
    // the second.
    QTest::newRow("tag") << true << false << 8 << 8 << true << QByteArray("P0x00,0x3A\nSP0x0020,0x01\nS");
    QTest::newRow("tag wins over block") << true << true << 8 << 8 << false << QByteArray("P0x00,0x3A\nS");
}

void CTestPairLines::build()
{
    QFETCH(bool, tag);
    QFETCH(bool, block);
    QFETCH(int, addr_bits);
    QFETCH(int, data_bits);
    QFETCH(bool, with_extra);
    QFETCH(QByteArray, expected);

    SQvPairTextFormat format;
    format.tag_mode = tag;
    // Prefix, suffix and header are set for every row, so the rows also show that they do not leak
    // into modes that do not use them.
    format.tag_prefix = QStringLiteral("P");
    format.tag_suffix = QStringLiteral("S");
    format.block_mode = block;
    format.header = k_header;
    SQvPairTextEntry reg;
    reg.addr = 0;
    reg.value = 0x3A;
    reg.addr_bits = addr_bits;
    reg.data_bits = data_bits;
    QList<SQvPairTextEntry> extras;
    if (with_extra) {
        SQvPairTextEntry extra;
        extra.addr = 0x20;
        extra.value = 1;
        // data_bits keeps its default; the expected 0x01 depends on that giving two digits.
        extra.addr_bits = 16;
        extras << extra;
    }
    QCOMPARE(build_pair_text({reg}, extras, format), expected);
}

void CTestPairLines::built_text_reads_back_data()
{
    QTest::addColumn<bool>("block");
    QTest::addColumn<QString>("header");
    QTest::newRow("plain") << false << k_header;
    QTest::newRow("block") << true << k_header;
    // The builder has to end the header line itself here, or the first pair would join the
    // address, value comment and be lost.
    QTest::newRow("block, header without a line end") << true << k_header.trimmed();
}

void CTestPairLines::built_text_reads_back()
{
    QFETCH(bool, block);
    QFETCH(QString, header);
    SQvPairTextFormat format;
    format.block_mode = block;
    format.header = header;
    QList<SQvPairTextEntry> regs;
    QList<QPair<quint32, quint32>> expected;
    for (quint32 i = 0; i < 40; ++i) {
        SQvPairTextEntry entry;
        // The largest address, for i = 39, is 0x2727 and fits 16 bits. The values run from
        // 0xFFFFFFFF down to 0xD8D8D8D8, so each has its top bit set.
        entry.addr = i * 0x101u;
        entry.value = 0xFFFFFFFFu - i * 0x01010101u;
        entry.addr_bits = 16;
        entry.data_bits = 32;
        regs << entry;
        expected << qMakePair(entry.addr, entry.value);
    }
    // In the block form this pair stands after the closing brace, so the parser must go on reading
    // past it.
    QList<SQvPairTextEntry> extras{SQvPairTextEntry{0xAB, 0xCD, 8, 8}};
    expected << qMakePair(0xABu, 0xCDu);

    QList<QPair<quint32, quint32>> pairs;
    QString message;
    QVERIFY2(parse_pair_lines(build_pair_text(regs, extras, format), options_of(ChipConfig), &pairs, &message),
             qPrintable(message));
    QCOMPARE(pairs, expected);
}

QTEST_APPLESS_MAIN(CTestPairLines)
#include "test_pair_lines.moc"
