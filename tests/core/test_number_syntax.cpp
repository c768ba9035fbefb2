/*
 * Runs texts through five number syntaxes and compares whether each is accepted, which value it
 * gives and how check() classifies it. The tables carry the syntax as an int, and syntax_of turns
 * it into the object under test just before use. A second table separates texts that are no number
 * from numbers out of range. The last test goes the other way: it writes values with the helpers
 * of core/convert.h and reads them back.
 */
#include "core/convert.h"
#include "core/number_syntax.h"

#include <QtTest>

class CTestNumberSyntax : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by the _data suffix, so the two must be renamed
    // together; otherwise QFETCH finds no columns.
    void read_data();
    void read();
    void beyond_range_data();
    void beyond_range();
    void numbers_read_back_data();
    void numbers_read_back();
};

namespace {

enum ESyntax { Script, ValueText, Pair, XmlDecimal, XmlHex };

SQvNumberSyntax syntax_of(int which)
{
    switch (which) {
    case Script: return g_script_number_syntax;
    case ValueText: return g_value_text_syntax;
    case Pair:
        // The last two numbers are the largest value and the largest magnitude after a minus:
        // 0x80000000 lets -2147483648 in and keeps -2147483649 out.
        return {SQvNumberSyntax::Decimal | SQvNumberSyntax::HexPrefix | SQvNumberSyntax::HexUpperPrefix
                    | SQvNumberSyntax::BinPrefix | SQvNumberSyntax::BinUpperPrefix | SQvNumberSyntax::BinLetter
                    | SQvNumberSyntax::Negative,
                0xFFFFFFFFu, 0x80000000u};
    case XmlDecimal: return {SQvNumberSyntax::Decimal, 0x10FFFFu, 0};
    // Serves XmlHex and also any enumerator without a case of its own, so a new syntax needs its
    // case here or its rows run as bare hexadecimal.
    default: return {SQvNumberSyntax::BareHex, 0x10FFFFu, 0};
    }
}

QString text16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

}  // namespace

void CTestNumberSyntax::read_data()
{
    // Rows must stream their values in this order and with these exact types, which is why the
    // zeros are written as quint64(0); a plain literal text is taken as QString.
    QTest::addColumn<int>("syntax");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");

    // Digits of other scripts are no digits, alone, mixed with ASCII ones,
    // after a prefix, in every syntax.
    const QList<QPair<const char *, QString>> foreign = {
        {"full-width", text16(u"\uFF11\uFF12")},
        {"Arabic-Indic", text16(u"\u0661\u0662")},
        {"Devanagari", text16(u"\u0967\u0968")},
        {"superscripts", text16(u"\u00B9\u00B2")},
        {"circled", text16(u"\u2460")},
        {"mixed ASCII and full-width", text16(u"1\uFF12")},
        {"mixed full-width and ASCII", text16(u"\uFF11" u"2")},
        {"mathematical bold", text16(u"\U0001D7CF")},
    };
    // Each pass adds 26 rows: three for each of the eight foreign texts and two more. A text that
    // starts with a good digit, such as 1 and a full-width 2, must fail as a whole and not give 1.
    for (int syntax : {Script, ValueText, Pair, XmlDecimal, XmlHex}) {
        for (const auto &row : foreign) {
            QTest::addRow("syntax %d, %s", syntax, row.first) << syntax << row.second << false << quint64(0);
            QTest::addRow("syntax %d, 0x and %s", syntax, row.first) << syntax << "0x" + row.second << false
                                                                     << quint64(0);
            QTest::addRow("syntax %d, 0b and %s", syntax, row.first) << syntax << "0b" + row.second << false
                                                                     << quint64(0);
        }
        QTest::addRow("syntax %d, full-width hex letter", syntax) << syntax << text16(u"0x\uFF21") << false
                                                                  << quint64(0);
        QTest::addRow("syntax %d, empty", syntax) << syntax << QString() << false << quint64(0);
    }

    QTest::newRow("script decimal") << int(Script) << "4294967295" << true << quint64(0xFFFFFFFFu);
    QTest::newRow("script beyond 32 bits") << int(Script) << "4294967296" << false << quint64(0);
    QTest::newRow("script hex either case") << int(Script) << "0xfF" << true << quint64(0xFF);
    QTest::newRow("script binary") << int(Script) << "0b101" << true << quint64(5);
    // The limit is on the value, not on the number of digits.
    QTest::newRow("script leading zeros") << int(Script) << "0x0000000000FF" << true << quint64(0xFF);
    QTest::newRow("script upper-case prefix") << int(Script) << "0X1" << false << quint64(0);
    QTest::newRow("script bare b") << int(Script) << "b1" << false << quint64(0);
    QTest::newRow("script binary digit 2") << int(Script) << "0b12" << false << quint64(0);
    QTest::newRow("script blank") << int(Script) << " 1" << false << quint64(0);
    QTest::newRow("script plus") << int(Script) << "+1" << false << quint64(0);
    QTest::newRow("script prefix alone") << int(Script) << "0x" << false << quint64(0);

    QTest::newRow("value text blanks") << int(ValueText) << " 12\t" << true << quint64(12);
    QTest::newRow("value text ideographic space") << int(ValueText) << text16(u"\u300012") << true << quint64(12);
    QTest::newRow("value text plus") << int(ValueText) << "+12" << true << quint64(12);
    QTest::newRow("value text blank after 0x") << int(ValueText) << "0x 1f " << true << quint64(0x1F);
    // Blanks are allowed before a decimal number and after 0x, yet a prefix counts only at the
    // very start of the text.
    QTest::newRow("value text blank before 0x") << int(ValueText) << " 0x10" << false << quint64(0);
    QTest::newRow("value text 0X") << int(ValueText) << "0X1F" << true << quint64(0x1F);
    QTest::newRow("value text B") << int(ValueText) << "B101" << true << quint64(5);
    QTest::newRow("value text binary digit 2") << int(ValueText) << "0b12" << false << quint64(0);
    // Qt's own conversion with base 16 takes a 0x itself, so a reader that strips the prefix and
    // hands on the rest would accept this.
    QTest::newRow("value text hex twice") << int(ValueText) << "0x0x10" << false << quint64(0);
    QTest::newRow("value text minus") << int(ValueText) << "-1" << false << quint64(0);
    QTest::newRow("value text blanks only") << int(ValueText) << "  " << false << quint64(0);

    // Negative values are held in 64-bit two's complement: -5 is 0xFFFFFFFFFFFFFFFB.
    QTest::newRow("pair negative") << int(Pair) << "-5" << true << quint64(0) - 5;
    QTest::newRow("pair lowest") << int(Pair) << "-2147483648" << true << quint64(0) - 0x80000000u;
    QTest::newRow("pair below lowest") << int(Pair) << "-2147483649" << false << quint64(0);
    QTest::newRow("pair negative hex") << int(Pair) << "-0x5" << false << quint64(0);
    QTest::newRow("pair lone minus") << int(Pair) << "-" << false << quint64(0);

    QTest::newRow("character code") << int(XmlDecimal) << "1114111" << true << quint64(0x10FFFF);
    QTest::newRow("character code too big") << int(XmlDecimal) << "1114112" << false << quint64(0);
    QTest::newRow("hex character code") << int(XmlHex) << "1F600" << true << quint64(0x1F600);
    QTest::newRow("hex character code with prefix") << int(XmlHex) << "0x41" << false << quint64(0);
    QTest::newRow("hex character code blank") << int(XmlHex) << " 41" << false << quint64(0);
}

void CTestNumberSyntax::read()
{
    QFETCH(int, syntax);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint64, value);
    // No accepted row has the value 7, so it shows whether a failed read left the output alone.
    quint64 read = 7;
    QCOMPARE(syntax_of(syntax).read(text, &read), ok);
    QCOMPARE(syntax_of(syntax).check(text) == SQvNumberSyntax::Number, ok);
    QCOMPARE(read, ok ? value : quint64(7));

    quint32 narrow = 7;
    // A 32-bit target takes unsigned values and sign-extended negatives, whose upper 33 bits are
    // all set. -5 shifted right by 31 is 0x1FFFFFFFF, so it fits and narrows to 0xFFFFFFFB.
    const bool fits = ok && (value <= 0xFFFFFFFFu || (value >> 31) == 0x1FFFFFFFFu);
    QCOMPARE(syntax_of(syntax).read(text, &narrow), fits);
    QCOMPARE(narrow, fits ? quint32(value) : 7u);
}

void CTestNumberSyntax::beyond_range_data()
{
    QTest::addColumn<int>("syntax");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("decimal above 32 bits") << int(Script) << "4294967296" << int(SQvNumberSyntax::BeyondRange);
    QTest::newRow("hex above 32 bits") << int(ValueText) << "0x1FFFFFFFF " << int(SQvNumberSyntax::BeyondRange);
    QTest::newRow("beyond 64 bits") << int(Script) << "99999999999999999999999" << int(SQvNumberSyntax::BeyondRange);
    // The scan must go on to the end after the overflow, since a bad character later on makes the
    // text no number at all.
    QTest::newRow("beyond 64 bits, then a letter")
        << int(Script) << "99999999999999999999999x" << int(SQvNumberSyntax::NoNumber);
    QTest::newRow("beyond 32 bits, then a full-width digit")
        << int(Script) << QString::fromUtf16(u"4294967296\uFF10") << int(SQvNumberSyntax::NoNumber);
    QTest::newRow("below the lowest") << int(Pair) << "-2147483649" << int(SQvNumberSyntax::BeyondRange);
    QTest::newRow("largest") << int(Script) << "0xFFFFFFFF" << int(SQvNumberSyntax::Number);
}

// A text of the syntax's forms whose value is out of range is told from a
// text that is no number.
void CTestNumberSyntax::beyond_range()
{
    QFETCH(int, syntax);
    QFETCH(QString, text);
    QFETCH(int, result);
    QCOMPARE(int(syntax_of(syntax).check(text)), result);
}

void CTestNumberSyntax::numbers_read_back_data()
{
    QTest::addColumn<quint32>("value");
    for (quint32 value : {0u, 1u, 9u, 10u, 0x7Fu, 0x80u, 0xFFu, 0x1234u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu,
                          0xFFFFFFFFu})
        QTest::addRow("%u", value) << value;
}

// Every number as the program writes it (decimal, "0x" and upper-case
// hexadecimal of each register width, "0b" and binary digits) reads back as
// the same value in each syntax that has the form.
void CTestNumberSyntax::numbers_read_back()
{
    QFETCH(quint32, value);
    QStringList hex_texts;
    // A width narrower than the value must not cut it: 0x1234 written for 8 bits still has to read
    // back as 0x1234.
    for (int bits : {0, 8, 16, 24, 32})
        hex_texts << value_to_hex_text(bits, value, true);
    const QString decimal = QString::number(value);
    const QString binary = value_to_bin_text(32, value, true);
    for (int syntax : {Script, ValueText, Pair}) {
        for (const QString &text : hex_texts + QStringList{decimal, binary}) {
            // The complement differs from the value in every bit, so a read that reports success
            // without writing is caught.
            quint32 read = ~value;
            QVERIFY2(syntax_of(syntax).read(text, &read), qPrintable(text));
            QCOMPARE(read, value);
        }
        QCOMPARE(text_to_value(decimal), value);
    }
}

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file,
// so its meta-object code has to be compiled here.
QTEST_APPLESS_MAIN(CTestNumberSyntax)
#include "test_number_syntax.moc"
