/*
 * Pins the lookup tables that turn names and codes into numbers, messages and colours, and the
 * table of patterns that sorts script lines into kinds. Small tables are compared with literals,
 * key by key or as a whole. The patterns are checked in three ways: their texts, their order, and
 * the kind that statement_kind() finds for sample lines. The numbers are literals on purpose, so
 * renumbering a table fails here.
 */
#include "core/global_names.h"

#include <QRegExp>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The statement kind a script interpreter gives a line: the first pattern,
// in table order, that accepts the whole line as a case-sensitive QRegExp
// (whose \d and \w take the digits of every script); -1 for none.
int statement_kind(const QString &line)
{
    for (auto it = g_grammar_patterns.cbegin(); it != g_grammar_patterns.cend(); ++it) {
        QRegExp pattern(it.key(), Qt::CaseSensitive, QRegExp::RegExp);
        // The match must cover the whole line, so "return " with a trailing blank is refused even
        // by a pattern without anchors.
        if (pattern.exactMatch(line))
            return it.value();
    }
    return -1;
}

}  // namespace

class CTestGlobalNames : public QObject
{
    Q_OBJECT

private slots:
    void small_tables();
    void soc_messages();
    void colours();
    void control_kinds();
    void grammar_pattern_texts();
    void grammar_pattern_order();
    void grammar_matching_data();
    void grammar_matching();
};

void CTestGlobalNames::small_tables()
{
    // Comparing the full key list also catches an added name, which the single lookups below would
    // miss.
    QCOMPARE(g_protocol_types.keys(), (QStringList{"ADB", "IIC", "MIPI", "SPI", "UART", "WIN"}));
    QCOMPARE(g_protocol_types.value("IIC"), 0);
    QCOMPARE(g_protocol_types.value("SPI"), 1);
    QCOMPARE(g_protocol_types.value("ADB"), 2);
    QCOMPARE(g_protocol_types.value("MIPI"), 3);
    QCOMPARE(g_protocol_types.value("UART"), 4);
    QCOMPARE(g_protocol_types.value("WIN"), 5);
    // Names are matched with their case, so "iic" is unknown.
    QVERIFY(!g_protocol_types.contains("iic"));
    QCOMPARE(g_platform_types, (QMap<QString, int>{{"MTK", 0}, {"QCom", 1}}));
    QCOMPARE(g_side_types, (QMap<QString, int>{{"Left", 0}, {"Right", 1}}));
    QCOMPARE(g_display_formats, (QMap<QString, int>{{"NORMAL", 0},
                                                    {"FLOAT", 1},
                                                    {"DECIMAL", 2},
                                                    {"HEXADECIMAL", 3},
                                                    {"BINARY", 4},
                                                    {"SIGNIFICANT", 5},
                                                    {"SPIN_NORMAL", 6}}));
}

void CTestGlobalNames::soc_messages()
{
    QCOMPARE(g_soc_result_msgs.size(), 17);
    QCOMPARE(g_soc_result_msgs.value(0), QStringLiteral("Soc operation OK"));
    QCOMPARE(g_soc_result_msgs.value(7), QStringLiteral("RAM/FLASH address error"));
    QCOMPARE(g_soc_result_msgs.value(51), QStringLiteral("Erase flash sector error"));
    QCOMPARE(g_soc_result_msgs.value(255), QStringLiteral("Abnormal error"));
    // The codes have gaps. A lookup of 8 with value() gives an empty string, so a caller that must
    // show something has to handle this.
    QVERIFY(!g_soc_result_msgs.contains(8));
    QCOMPARE(g_soc_result_msgs.keys(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 16, 32, 48, 49, 50, 51, 52, 64, 255}));
}

void CTestGlobalNames::colours()
{
    QCOMPARE(g_color_names.size(), 5);
    // A missing name would give an invalid QColor, which differs from black although both have
    // zero for red, green and blue.
    QCOMPARE(g_color_names.value("black"), QColor(0, 0, 0));
    QCOMPARE(g_color_names.value("white"), QColor(255, 255, 255));
    // These shades are the table's own: Qt's colour named "blue" is (0, 0, 255). Reading the name
    // through QColor would change what is drawn.
    QCOMPARE(g_color_names.value("blue"), QColor(0x33, 0, 0xFF));
    QCOMPARE(g_color_names.value("green"), QColor(0, 0xFF, 0x33));
    QCOMPARE(g_color_names.value("red"), QColor(0xFF, 0, 0x33));
    for (const QColor &colour : g_color_names)
        QCOMPARE(colour.alpha(), 255);
}

void CTestGlobalNames::control_kinds()
{
    QCOMPARE(g_control_types.size(), 11);
    const QList<int> kinds = g_control_types.values();
    // Eleven names give nine kinds, because two pairs share a number: Value and Combo are both 4,
    // Slide and Spin are both 8.
    QCOMPARE(QSet<int>(kinds.begin(), kinds.end()).size(), 9);
    QCOMPARE(g_control_types.value("Value"), g_control_types.value("Combo"));
    QCOMPARE(g_control_types.value("Slide"), g_control_types.value("Spin"));
    QCOMPARE(g_control_types.value("Memory"), 0);
    QCOMPARE(g_control_types.value("Flag"), 1);
    QCOMPARE(g_control_types.value("Combo"), 4);
    QCOMPARE(g_control_types.value("Label"), 5);
    QCOMPARE(g_control_types.value("Status"), 6);
    QCOMPARE(g_control_types.value("Edit"), 7);
    QCOMPARE(g_control_types.value("Spin"), 8);
    QCOMPARE(g_control_types.value("SpinSlide"), 9);
    QCOMPARE(g_control_types.value("RadioGroup"), 10);
    // No name maps to 2 or 3; the numbering jumps from 1 to 4, so the kinds cannot be used as a
    // gapless index.
    QVERIFY(!kinds.contains(2));
    QVERIFY(!kinds.contains(3));
}

void CTestGlobalNames::grammar_pattern_texts()
{
    // A number is decimal, hex after 0x or binary after 0b. Plain ranges stand here instead of \d,
    // which in QRegExp also accepts digits of other scripts.
    const QString number = QStringLiteral("([0-9]+|0x[a-fA-F0-9]+|0b[0-1]+)");
    // The last group may be empty, but the underscore before it is required: "read_regs_0x10_2_"
    // is a full statement.
    QVERIFY(g_grammar_patterns.contains("^read_regs_" + number + "_" + number + "_([0-9a-fA-FxXbB,]*)$"));
    QVERIFY(g_grammar_patterns.contains("^write_regs_" + number + "_" + number + "_([0-9a-fA-FxXbB,]*)$"));
    QVERIFY(g_grammar_patterns.contains("^delay_([0-9]+)$"));
    QVERIFY(g_grammar_patterns.contains("^repeat_([0-9]+):$"));
    QVERIFY(g_grammar_patterns.contains("^if_([\\w,]+):$"));
    QVERIFY(g_grammar_patterns.contains("^\t(.*)$"));
    QCOMPARE(g_grammar_patterns.size(), 10);
    // Matching here uses QRegExp, yet each pattern must also compile as a QRegularExpression.
    for (auto it = g_grammar_patterns.cbegin(); it != g_grammar_patterns.cend(); ++it)
        QVERIFY2(QRegularExpression(it.key()).isValid(), qPrintable(it.key()));
}

void CTestGlobalNames::grammar_pattern_order()
{
    // In words: tab, delay, if, print, read, repeat, write, break, else, return. The first match
    // wins, so a new pattern has to be placed with care for lines that two patterns accept.
    QCOMPARE(g_grammar_patterns.values(), (QList<int>{9, 0, 7, 1, 2, 6, 3, 5, 8, 4}));
}

void CTestGlobalNames::grammar_matching_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    // A leading tab decides the kind, whatever follows it. The rest of the line is captured by the
    // group of that pattern and not judged here.
    QTest::newRow("tab first") << "\tread_regs_1_1_" << 9;
    QTest::newRow("tab before return") << "\treturn" << 9;
    QTest::newRow("delay") << "delay_100" << 0;
    QTest::newRow("delay without number") << "delay_" << -1;
    QTest::newRow("delay wrong case") << "Delay_1" << -1;
    QTest::newRow("if") << "if_a,b_1:" << 7;
    QTest::newRow("if with blank") << "if_a b:" << -1;
    QTest::newRow("print") << "print_hello world" << 1;
    QTest::newRow("read hex and count") << "read_regs_0x10_2_" << 2;
    QTest::newRow("read with compare values") << "read_regs_16_0b10_0x1,0x2" << 2;
    // G is no hex digit, and the decimal form cannot help: it takes the 0 and then needs an
    // underscore where the x stands.
    QTest::newRow("read bad hex digit") << "read_regs_0x1G_1_" << -1;
    QTest::newRow("repeat") << "repeat_3:" << 6;
    QTest::newRow("repeat without colon") << "repeat_3" << -1;
    QTest::newRow("write") << "write_regs_0x10_1_0xFF" << 3;
    // An address of 1 in binary, a count of 2 and two values. The pattern does not compare the
    // count with the length of the list; it checks characters only.
    QTest::newRow("write two values") << "write_regs_0b1_2_1,2" << 3;
    QTest::newRow("break") << "break" << 5;
    QTest::newRow("else") << "else:" << 8;
    QTest::newRow("return") << "return" << 4;
    QTest::newRow("return and blank") << "return " << -1;
    QTest::newRow("blank before return") << " return" << -1;
    // Numbers are ASCII digits.
    QTest::newRow("delay, full-width digits") << QString::fromUtf16(u"delay_\uFF11\uFF10\uFF10") << -1;
    // The escapes keep this source in ASCII. Each of these rows would fail if a pattern went back
    // to \d or \w for its numbers.
    QTest::newRow("repeat, Arabic-Indic digit") << QString::fromUtf16(u"repeat_\u0663:") << -1;
    QTest::newRow("read, full-width address") << QString::fromUtf16(u"read_regs_\uFF11\uFF16_1_0") << -1;
    QTest::newRow("write, full-width value") << QString::fromUtf16(u"write_regs_0x10_1_\uFF11\uFF12") << -1;
    QTest::newRow("write, Arabic-Indic count") << QString::fromUtf16(u"write_regs_0x10_\u0661_1") << -1;
    QTest::newRow("write, full-width digit after 0x") << QString::fromUtf16(u"write_regs_0x\uFF11_1_1") << -1;
    QTest::newRow("delay, superscript") << QString::fromUtf16(u"delay_\u00B9") << -1;
}

void CTestGlobalNames::grammar_matching()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QCOMPARE(statement_kind(line), kind);
}

// QColor is a plain value and needs no GUI application, so this test also runs without a display.
QTEST_GUILESS_MAIN(CTestGlobalNames)
#include "test_global_names.moc"
