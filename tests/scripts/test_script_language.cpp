/*
 * Checks the script helper functions by feeding them fixed input and comparing the result exactly.
 * Text is followed from cutting into lines, through comment removal, to matching a statement form
 * and parsing its value list; counts, printed result lines and command frames are checked apart
 * from that path. Most checks are tables: a data slot supplies named rows and the slot of the same
 * base name runs once per row. No state passes from one check to the next, so each can run alone.
 * Where a function writes through a pointer, the target is often seeded with a wrong value, so
 * that a missing write shows up.
 */
#include "scripts/pd_frame.h"
#include "scripts/register_lines.h"
#include "scripts/script_language.h"
#include "scripts/script_log.h"
#include "scripts/script_types.h"

#include <QtTest>

// The text form of scripts, the result lines and the reduced command frames,
// without widgets or a chip.
class CQvScriptLanguageTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name through the meta-object: a slot ending in _data is not a
    // test of its own but fills the table for the slot without that suffix. Rename both together,
    // or the test loses its rows.
    void lines_are_cut_at_line_feeds_only();
    void prepare_line_data();
    void prepare_line();
    void statement_forms_data();
    void statement_forms();
    void value_lists_data();
    void value_lists();
    void register_counts_data();
    void register_counts();
    void read_lines_data();
    void read_lines();
    void write_lines_step_by_interval();
    void pd_frames_data();
    void pd_frames();
    void time_stamps_read_as_the_clock();
};

void CQvScriptLanguageTest::lines_are_cut_at_line_feeds_only()
{
    // Empty text still counts as one line, so a caller can rely on a list that is not empty.
    QCOMPARE(qv_script_lines(QString()), QStringList{QString()});
    // Three line feeds give four pieces: the empty one between two feeds and the one after the
    // last feed are both kept. Carriage returns stay in the text, at the end of a piece as well as
    // in the middle, so list positions correspond to line feeds alone.
    QCOMPARE(qv_script_lines(QStringLiteral("a\r\n\nb\rc\n")),
             (QStringList{QStringLiteral("a\r"), QString(), QStringLiteral("b\rc"), QString()}));
}

void CQvScriptLanguageTest::prepare_line_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("statement");

    // kept is false for an empty line and for one that begins with the comment marker; for these
    // the statement column is only a filler.
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("comment") << QStringLiteral("// a comment") << false << QString();
    QTest::newRow("comment without blank") << QStringLiteral("//x") << false << QString();
    QTest::newRow("trailing comment") << QStringLiteral("print_done // the rest") << true
                                      << QStringLiteral("print_done");
    // The marker has no quoting: even the text of a print is cut at the two slashes.
    QTest::newRow("comment inside a print")
        << QStringLiteral("print_see a//b") << true << QStringLiteral("print_see a");
    QTest::newRow("trailing blanks") << QStringLiteral("delay_100   ") << true << QStringLiteral("delay_100");
    QTest::newRow("leading blank stays") << QStringLiteral(" delay_100") << true << QStringLiteral(" delay_100");
    // Being kept does not mean there is text left: a line of blanks is kept, but its statement is
    // empty. The statement table expects -1 for empty text, so such a line is no valid statement,
    // unlike a truly empty line, which is dropped here.
    QTest::newRow("blanks only") << QStringLiteral("   ") << true << QString();
    // Only the blank behind the tab goes. Trimming all white space would also remove the tab here,
    // and the carriage return in the next row.
    QTest::newRow("trailing tab stays") << QStringLiteral("delay_1\t ") << true << QStringLiteral("delay_1\t");
    QTest::newRow("carriage return stays") << QStringLiteral("delay_1\r") << true << QStringLiteral("delay_1\r");
    QTest::newRow("tab before a comment") << QStringLiteral("\t// note") << true << QStringLiteral("\t");
}

void CQvScriptLanguageTest::prepare_line()
{
    QFETCH(QString, line);
    QFETCH(bool, kept);
    QFETCH(QString, statement);
    QString prepared = QStringLiteral("untouched");
    QCOMPARE(qv_prepare_script_line(line, &prepared), kept);
    // For a dropped line only the return value is checked; what happens to the output string is
    // left open.
    if (kept)
        QCOMPARE(prepared, statement);
}

void CQvScriptLanguageTest::statement_forms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    // The pieces captured from the text, in order of appearance. A kind of -1 means that no form
    // matched and goes with an empty list.
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("delay") << QStringLiteral("delay_100") << QV_LINE_DELAY << QStringList{QStringLiteral("100")};
    QTest::newRow("delay upper case") << QStringLiteral("Delay_100") << -1 << QStringList();
    QTest::newRow("delay hexadecimal") << QStringLiteral("delay_0x10") << -1 << QStringList();
    QTest::newRow("delay without number") << QStringLiteral("delay_") << -1 << QStringList();
    QTest::newRow("print") << QStringLiteral("print_a b") << QV_LINE_PRINT << QStringList{QStringLiteral("a b")};
    QTest::newRow("empty print") << QStringLiteral("print_") << QV_LINE_PRINT << QStringList{QString()};
    QTest::newRow("read") << QStringLiteral("read_regs_0x10_2_0x5A,0x3C") << QV_LINE_READ
                          << QStringList{QStringLiteral("0x10"), QStringLiteral("2"), QStringLiteral("0x5A,0x3C")};
    QTest::newRow("read with binary numbers")
        << QStringLiteral("read_regs_0b10_0b1_0b1") << QV_LINE_READ
        << QStringList{QStringLiteral("0b10"), QStringLiteral("0b1"), QStringLiteral("0b1")};
    // A matching form does not prove the values usable: the empty list passes here, while
    // qv_parse_value_list rejects empty text. Both steps are needed before the numbers are used.
    QTest::newRow("read, empty value list passes the line form")
        << QStringLiteral("read_regs_0x10_1_") << QV_LINE_READ
        << QStringList{QStringLiteral("0x10"), QStringLiteral("1"), QString()};
    QTest::newRow("read, upper-case address prefix") << QStringLiteral("read_regs_0X10_1_1") << -1 << QStringList();
    QTest::newRow("write") << QStringLiteral("write_regs_32_3_1,2") << QV_LINE_WRITE
                           << QStringList{QStringLiteral("32"), QStringLiteral("3"), QStringLiteral("1,2")};
    QTest::newRow("return") << QStringLiteral("return") << QV_LINE_RETURN << QStringList();
    QTest::newRow("return with blank") << QStringLiteral("return x") << -1 << QStringList();
    QTest::newRow("break") << QStringLiteral("break") << QV_LINE_BREAK << QStringList();
    QTest::newRow("repeat") << QStringLiteral("repeat_3:") << QV_LINE_REPEAT << QStringList{QStringLiteral("3")};
    QTest::newRow("repeat without colon") << QStringLiteral("repeat_3") << -1 << QStringList();
    // The condition is captured as one piece, without the colon. It has the read form itself, so
    // its address, count and values come from matching the captured text again.
    QTest::newRow("if") << QStringLiteral("if_read_regs_0x21_1_0x01:") << QV_LINE_IF
                        << QStringList{QStringLiteral("read_regs_0x21_1_0x01")};
    QTest::newRow("else") << QStringLiteral("else:") << QV_LINE_ELSE << QStringList();
    // Only one tab is taken off per match, so a line two levels deep yields a body line that can
    // be matched once more to reach print_x.
    QTest::newRow("body") << QStringLiteral("\t\tprint_x") << QV_LINE_BODY << QStringList{QStringLiteral("\tprint_x")};
    QTest::newRow("lone tab") << QStringLiteral("\t") << QV_LINE_BODY << QStringList{QString()};
    QTest::newRow("leading blank") << QStringLiteral(" delay_100") << -1 << QStringList();
    QTest::newRow("blanks only") << QStringLiteral("   ") << -1 << QStringList();
    QTest::newRow("carriage return") << QStringLiteral("delay_1\r") << -1 << QStringList();
    QTest::newRow("nothing") << QString() << -1 << QStringList();
    // Numbers are ASCII digits: a digit of another script matches no form.
    const auto text = [](const char16_t *utf16) { return QString::fromUtf16(utf16); };
    // Full-width and Arabic-Indic digits count as decimal digits for QChar::isDigit, so a check
    // built on it would let these rows through. The escapes keep the source text plain ASCII.
    QTest::newRow("delay, full-width") << text(u"delay_\uFF11\uFF10\uFF10") << -1 << QStringList();
    QTest::newRow("delay, Arabic-Indic") << text(u"delay_\u0665\u0660") << -1 << QStringList();
    // A valid ASCII start is not enough; the whole line has to fit the form.
    QTest::newRow("delay, mixed") << text(u"delay_1\uFF10") << -1 << QStringList();
    QTest::newRow("repeat, full-width") << text(u"repeat_\uFF13:") << -1 << QStringList();
    QTest::newRow("read, full-width address") << text(u"read_regs_\uFF11\uFF16_1_0") << -1 << QStringList();
    QTest::newRow("read, Arabic-Indic count") << text(u"read_regs_0x10_\u0662_0") << -1 << QStringList();
    QTest::newRow("write, full-width value") << text(u"write_regs_0x10_1_\uFF11\uFF12") << -1 << QStringList();
    QTest::newRow("write, full-width after 0x") << text(u"write_regs_0x1\uFF10_1_1") << -1 << QStringList();
    QTest::newRow("write, Devanagari second value") << text(u"write_regs_0x10_2_1,\u0967") << -1
                                                   << QStringList();
    // A superscript one is a number but not a decimal digit in Unicode, so it covers a different
    // character class from the rows above.
    QTest::newRow("delay, superscript") << text(u"delay_\u00B9") << -1 << QStringList();
}

void CQvScriptLanguageTest::statement_forms()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QStringList, groups);
    // The stale entry must be gone afterwards even when nothing matches, since the rows with -1
    // expect an empty list.
    QStringList captured{QStringLiteral("stale")};
    QCOMPARE(qv_match_statement(text, &captured), kind);
    QCOMPARE(captured, groups);
    // The yes-or-no function has to agree with the matcher on each row, so a new form must be
    // known to both.
    QCOMPARE(is_statement_line(text), kind >= 0);
}

void CQvScriptLanguageTest::value_lists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint32>>("values");

    QTest::newRow("one") << QStringLiteral("0x5A") << true << QList<quint32>{0x5A};
    // Decimal, hexadecimal and binary may be mixed in one list, and hexadecimal digits may be of
    // either case: 0xfF is 255 and 0b101 is 5. The prefixes themselves must be lower case, as
    // later rows show.
    QTest::newRow("three forms") << QStringLiteral("10,0xfF,0b101") << true << QList<quint32>{10, 0xFF, 5};
    QTest::newRow("largest") << QStringLiteral("0xFFFFFFFF") << true << QList<quint32>{0xFFFFFFFFu};
    QTest::newRow("empty") << QString() << false << QList<quint32>{};
    // An empty element anywhere fails the whole list; the valid numbers beside it are not handed
    // out.
    QTest::newRow("trailing comma") << QStringLiteral("0x1,") << false << QList<quint32>{};
    QTest::newRow("leading comma") << QStringLiteral(",0x1") << false << QList<quint32>{};
    QTest::newRow("two commas") << QStringLiteral("1,,2") << false << QList<quint32>{};
    QTest::newRow("upper-case hexadecimal prefix") << QStringLiteral("0X1") << false << QList<quint32>{};
    QTest::newRow("upper-case binary prefix") << QStringLiteral("0B1") << false << QList<quint32>{};
    QTest::newRow("bare b") << QStringLiteral("b101") << false << QList<quint32>{};
    QTest::newRow("binary digit 2") << QStringLiteral("0b12") << false << QList<quint32>{};
    QTest::newRow("full-width") << QString::fromUtf16(u"\uFF11\uFF12") << false << QList<quint32>{};
    QTest::newRow("full-width after 0x") << QString::fromUtf16(u"0x\uFF11") << false << QList<quint32>{};
    QTest::newRow("Arabic-Indic second value") << QString::fromUtf16(u"1,\u0662") << false << QList<quint32>{};
    QTest::newRow("superscript") << QString::fromUtf16(u"\u00B2") << false << QList<quint32>{};
}

void CQvScriptLanguageTest::value_lists()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QList<quint32>, values);
    // The 99 tests both outcomes: success must replace it rather than append to it, and failure
    // must leave it untouched.
    QList<quint32> read{99};
    QCOMPARE(qv_parse_value_list(text, &read), ok);
    QCOMPARE(read, ok ? values : QList<quint32>{99});
}

void CQvScriptLanguageTest::register_counts_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("count");

    QTest::newRow("0 becomes 1") << 0u << 1;
    QTest::newRow("1") << 1u << 1;
    QTest::newRow("5") << 5u << 5;
    QTest::newRow("6 becomes 5") << 6u << 5;
    // The cut to 8 bits comes before the limits of 1 and 5. 256 turns into 0 and is raised to 1;
    // 258 turns into 2 and stays. Limiting first would give 5 for both.
    QTest::newRow("256 keeps its low 8 bits: 1") << 256u << 1;
    QTest::newRow("258 keeps its low 8 bits: 2") << 258u << 2;
    // 300 - 256 = 44, which is then lowered to 5.
    QTest::newRow("300 becomes 5") << 300u << 5;
}

void CQvScriptLanguageTest::register_counts()
{
    QFETCH(quint32, value);
    QFETCH(int, count);
    QCOMPARE(int(qv_clamp_reg_count(value)), count);
}

void CQvScriptLanguageTest::read_lines_data()
{
    QTest::addColumn<int>("addr_bytes");
    QTest::addColumn<int>("data_bytes");
    QTest::addColumn<QList<quint32>>("values");
    QTest::addColumn<QList<quint32>>("compares");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("equal");

    // One mismatch makes the overall result false, although the first register is reported as
    // equal. The verdict on each line depends on that register alone.
    QTest::newRow("one equal, one not") << 1 << 1 << QList<quint32>{0x5A, 0x3D} << QList<quint32>{0x5A, 0x3C}
                                        << QStringList{QStringLiteral("Read: 0x10=0x5A (Equal)"),
                                                       QStringLiteral("Read: 0x11=0x3D (Not equal to 0x3C)")}
                                        << false;
    // With unequal numbers of values and compare values there is no verdict: the line ends in a
    // blank and the overall result stays true. True therefore means that no difference was found,
    // not that a comparison took place.
    QTest::newRow("one compare value for two registers")
        << 1 << 1 << QList<quint32>{1, 2} << QList<quint32>{1}
        << QStringList{QStringLiteral("Read: 0x10=0x01 "), QStringLiteral("Read: 0x11=0x02 ")} << true;
    // Each byte of width prints as two hexadecimal digits, so 2 and 4 bytes give four and eight
    // digits, padded with zeros.
    QTest::newRow("widths 2 and 4") << 2 << 4 << QList<quint32>{0x5A} << QList<quint32>{0x5A, 0x3C}
                                    << QStringList{QStringLiteral("Read: 0x0010=0x0000005A ")} << true;
    QTest::newRow("nothing read") << 1 << 1 << QList<quint32>{} << QList<quint32>{1} << QStringList{} << true;
}

void CQvScriptLanguageTest::read_lines()
{
    QFETCH(int, addr_bytes);
    QFETCH(int, data_bytes);
    QFETCH(QList<quint32>, values);
    QFETCH(QList<quint32>, compares);
    QFETCH(QStringList, lines);
    QFETCH(bool, equal);
    // Starts as the opposite of the expected result, so the function has to set it in each case,
    // even when nothing was read.
    bool all_equal = !equal;
    QCOMPARE(qv_script_read_lines(0x10, 1, quint8(addr_bytes), quint8(data_bytes), values, compares, &all_equal),
             lines);
    QCOMPARE(all_equal, equal);
}

void CQvScriptLanguageTest::write_lines_step_by_interval()
{
    // The second argument is the distance between registers: 0x20 + 4 = 0x24. The two after it are
    // the address and data widths in bytes.
    QCOMPARE(qv_script_write_lines(0x20, 4, 1, 1, {1, 2}),
             (QStringList{QStringLiteral("Write: 0x20=0x01"), QStringLiteral("Write: 0x24=0x02")}));
    // The address wraps in 32 bits.
    QCOMPARE(qv_script_write_lines(0xFFFFFFFFu, 2, 4, 1, {7, 8}),
             (QStringList{QStringLiteral("Write: 0xFFFFFFFF=0x07"), QStringLiteral("Write: 0x00000001=0x08")}));
}

namespace {

// Spells out the start of an expected frame and fills the rest with zeros up to size. A longer
// head is not cut, so it would show up as a length mismatch.
QList<quint32> bytes(std::initializer_list<quint32> head, int size)
{
    QList<quint32> frame(head);
    while (frame.size() < size)
        frame.append(0);
    return frame;
}

}  // namespace

void CQvScriptLanguageTest::pd_frames_data()
{
    QTest::addColumn<QList<quint32>>("frame");
    QTest::addColumn<QList<quint32>>("expected");

    // The first argument lands at index 5, the register count at index 7 and the address from
    // index 10, counting from 0. The data width leaves no trace in the expected bytes of the read
    // rows.
    QTest::newRow("read, 1-byte data") << qv_pd_read_frame(2, 2, 0x10, 1)
                                       << bytes({0x61, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0x10}, QV_PD_READ_FRAME_BYTES);
    // The address goes low byte first: 0x1234 becomes 0x34, 0x12. The plain 38 here, beside the
    // named size above, pins the constant to that length.
    QTest::newRow("read, 2-byte data") << qv_pd_read_frame(0, 1, 0x1234, 2)
                                       << bytes({0x61, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x34, 0x12}, 38);
    QTest::newRow("read, a 32-bit address in 6 data bytes")
        << qv_pd_read_frame(1, 5, 0x89ABCDEF, 6)
        << bytes({0x61, 0, 0, 0, 0, 1, 0, 5, 0, 0, 0xEF, 0xCD, 0xAB, 0x89}, 38);
    // Data starts at index 14, behind four address bytes that are reserved even for a short
    // address. The count at index 7 comes from the number of values passed in.
    QTest::newRow("write") << qv_pd_write_frame(2, 0x20, 1, {0x1, 0x2})
                           << bytes({0x60, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0x20, 0, 0, 0, 1, 2}, QV_PD_WRITE_FRAME_BYTES);
    // Each value takes one byte even with a data width of 2, so 0x1234 is sent as 0x34.
    QTest::newRow("write, low 8 bits of each value")
        << qv_pd_write_frame(0, 0x1234, 2, {0x1234})
        << bytes({0x60, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0x34, 0x12, 0, 0, 0x34}, 48);
    QTest::newRow("write, a 32-bit address stays before the data")
        << qv_pd_write_frame(0, 0xFFFFFFFF, 8, {0xAA})
        << bytes({0x60, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}, 48);
    // The sixth value is dropped and the count byte says 5, so the count and the data that follows
    // stay in step.
    QTest::newRow("write, at most five values")
        << qv_pd_write_frame(0, 0, 1, {1, 2, 3, 4, 5, 6})
        << bytes({0x60, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5}, 48);
}

void CQvScriptLanguageTest::pd_frames()
{
    QFETCH(QList<quint32>, frame);
    QFETCH(QList<quint32>, expected);
    // Comparing whole lists also catches a wrong length or a stray byte in the zero area.
    QCOMPARE(frame, expected);
}

void CQvScriptLanguageTest::time_stamps_read_as_the_clock()
{
    // The same text as the clock's own formatting, unless a millisecond
    // passed in between.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The clock is read first and the stamp right after it; if the millisecond changes in
        // between, the texts differ and another attempt is made.
        const QString clock = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss:zzz"));
        const QString stamp = qv_script_time_text();
        // The format is checked on each attempt before the comparison, so a malformed stamp fails
        // at once instead of using up the retries.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$")).match(stamp).hasMatch(),
                 qPrintable(stamp));
        if (stamp == clock)
            return;
    }
    QFAIL("the stamps never matched the clock");
}

// Provides a main function with a QCoreApplication, so no display is needed. The moc output is
// included below because the class with Q_OBJECT is defined in a source file rather than in a
// header.
QTEST_GUILESS_MAIN(CQvScriptLanguageTest)
#include "test_script_language.moc"
