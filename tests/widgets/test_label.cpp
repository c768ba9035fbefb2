/*
 * Checks how a CQvLabel turns a raw unsigned value into display text, through a number format, a
 * list of named entries or a formula over a raw range. The tests build a label, change its value
 * with set_value, then compare the returned bool, the text and the stored value. Where reporting
 * matters, a CQvControlRecorder is attached after construction, so its list holds only what later
 * calls caused. The tests share no mutable state, so they don't depend on running order.
 */
#include "widgets/label.h"

#include "control_recorder.h"

#include <QtTest>

namespace {

const QString kSignificant = QStringLiteral("SIGNIFICANT");

// The label has no parent, so the caller must delete it. The start argument is passed twice, as
// the lower bound and as the initial value, so a label with a valid range begins on its first
// entry.
CQvLabel *make_formula_label(const QString &formula, quint32 start, quint32 end, const QString &unit = QString(),
                             const QString &round = QString(), bool complement = false, quint8 bits = 8)
{
    return new CQvLabel(nullptr, QStringLiteral("field"), kSignificant, true, bits, QvEntryList(), start, end, formula,
                        unit, complement, start, round);
}

}  // namespace

// QtTest runs the private slots as tests, except that a slot ending in _data supplies the rows for
// the slot named before that suffix. Column names and types there must match the QFETCH lines.
class TestLabel : public QObject
{
    Q_OBJECT

private slots:
    void plain_label();
    void number_texts_data();
    void number_texts();
    void entry_without_text_shows_the_raw_value();
    void formula_entries_data();
    void formula_entries();
    void formula_outside_range();
    void wide_field_builds_quickly();
    void signal_flag_and_emit_value();
    void set_entries_and_refresh();
};

void TestLabel::plain_label()
{
    CQvLabel label;
    QCOMPARE(label.text(), QStringLiteral("0"));
    QCOMPARE(label.name(), QStringLiteral("QvDefault"));
    QCOMPARE(label.value(), 0u);
}

void TestLabel::number_texts_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<int>("bits");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("hex any case") << "Hexadecimal" << true << 8 << 10u << "0x0A";
    // Hexadecimal is padded to whole bytes: 12 bits take two bytes, so 31 gives four digits, 001F.
    // Binary is padded to one digit per bit.
    QTest::newRow("hex 12 bits") << "HEXADECIMAL" << true << 12 << 31u << "0x001F";
    QTest::newRow("hex no prefix") << "hexadecimal" << false << 32 << 0xABCDu << "0000ABCD";
    QTest::newRow("binary") << "BINARY" << true << 4 << 5u << "0b0101";
    QTest::newRow("binary no prefix") << "Binary" << false << 4 << 5u << "0101";
    QTest::newRow("decimal") << "Normal" << true << 32 << 4294967295u << "4294967295";
    // 300 does not fit in 8 bits, yet it is accepted: decimal text is not limited by the field
    // width.
    QTest::newRow("any other type") << "DECIMAL" << true << 8 << 300u << "300";
}

void TestLabel::number_texts()
{
    QFETCH(QString, type);
    QFETCH(bool, prefix);
    QFETCH(int, bits);
    QFETCH(uint, value);
    QFETCH(QString, text);

    // The initial value 1 appears in no row, so set_value makes a real change each time.
    CQvLabel label(nullptr, QStringLiteral("f"), type, prefix, quint8(bits), QvEntryList(), 0, 0, QString(), QString(),
                   false, 1, QString());
    CQvControlRecorder recorder(&label);
    QVERIFY(label.set_value(value));
    QCOMPARE(label.text(), text);
    // Comparing the whole list demands exactly one report, carrying both value and text.
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(value, text)});
}

// A value without a text of its own shows as the raw value in hexadecimal,
// never as the text of the value shown before; it is not reported.
void TestLabel::entry_without_text_shows_the_raw_value()
{
    CQvLabel binary(nullptr, QStringLiteral("f"), QStringLiteral("BINARY"), true, 4, QvEntryList(), 0, 0, QString(),
                    QString(), false, 3, QString());
    QCOMPARE(binary.text(), QStringLiteral("0b0011"));
    // Four bits hold 0 to 15, so 16 has no binary text. The false result does not mean the value
    // was refused: it is still stored.
    QVERIFY(!binary.set_value(16));
    QCOMPARE(binary.text(), QStringLiteral("0x10"));
    QCOMPARE(binary.value(), 16u);

    const QvEntryList entries{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}};
    CQvLabel named(nullptr, QStringLiteral("f"), kSignificant, true, 1, entries, 0, 0, QString(), QString(), false, 0,
                   QString());
    CQvControlRecorder recorder(&named);
    QVERIFY(named.set_value(1));
    QCOMPARE(named.text(), QStringLiteral("On"));
    QVERIFY(!named.set_value(2));
    QCOMPARE(named.text(), QStringLiteral("0x02"));
    QCOMPARE(named.value(), 2u);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, QStringLiteral("On"))});
}

void TestLabel::formula_entries_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<uint>("start");
    QTest::addColumn<uint>("end");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("round");
    QTest::addColumn<bool>("complement");
    QTest::addColumn<int>("bits");
    // One expected text for each raw value from start to end, both included.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("unit") << "val*0.5" << 0u << 3u << "dB"
                          << "" << false << 8 << QStringList{"0 dB", "0.5 dB", "1 dB", "1.5 dB"};
    // Zero decimals: raw 1 gives 0.5, shown as 1, and raw 3 gives 1.5, shown as 2.
    QTest::newRow("round half up") << "val*0.5" << 0u << 3u << "dB"
                                   << "0" << false << 8 << QStringList{"0 dB", "1 dB", "1 dB", "2 dB"};
    QTest::newRow("round one decimal") << "val/3" << 1u << 2u << ""
                                       << "1" << false << 8 << QStringList{"0.3", "0.7"};
    // An unreadable round text acts like zero decimals, turning 0.5 into 1, while an empty one
    // leaves the result unrounded.
    QTest::newRow("round not a number") << "val*0.5" << 1u << 1u << ""
                                        << "x" << false << 8 << QStringList{"1"};
    QTest::newRow("complement") << "val" << 254u << 255u << ""
                                << "" << true << 8 << QStringList{"-2", "-1"};
    // The sign is applied before the formula: 255 in 8 bits becomes -1, and 10 times -1 is -10.
    QTest::newRow("complement after operator") << "10*val" << 255u << 255u << ""
                                               << "" << true << 8 << QStringList{"-10"};
    // Raw values of a million and more go into the formula as plain numbers.
    QTest::newRow("above 1e6") << "val-1000000" << 1000000u << 1000002u << ""
                               << "" << false << 32 << QStringList{"0", "1", "2"};
    QTest::newRow("above 2^31") << "val-3000000000" << 3000000000u << 3000000001u << ""
                                << "" << false << 32 << QStringList{"0", "1"};
    // The result 2469134 is shown with six significant digits, hence the exponent form.
    QTest::newRow("large result") << "val*2" << 1234567u << 1234567u << ""
                                  << "" << false << 32 << QStringList{"2.46913e+06"};
}

void TestLabel::formula_entries()
{
    QFETCH(QString, formula);
    QFETCH(uint, start);
    QFETCH(uint, end);
    QFETCH(QString, unit);
    QFETCH(QString, round);
    QFETCH(bool, complement);
    QFETCH(int, bits);
    QFETCH(QStringList, texts);

    QScopedPointer<CQvLabel> label(make_formula_label(formula, start, end, unit, round, complement, quint8(bits)));
    QStringList shown;
    for (quint32 raw = start; raw <= end && raw >= start; ++raw) {
        QVERIFY(label->set_value(raw));
        shown.append(label->text());
        // Leaving before the increment keeps raw from wrapping to 0 when end is the largest
        // quint32.
        if (raw == end) {
            break;
        }
    }
    QCOMPARE(shown, texts);
}

void TestLabel::formula_outside_range()
{
    QScopedPointer<CQvLabel> label(make_formula_label(QStringLiteral("val"), 10, 12));
    QCOMPARE(label->text(), QStringLiteral("10"));
    // Both bounds are inclusive, so 9 and 13 are the nearest values without an entry.
    QVERIFY(!label->set_value(9));
    QVERIFY(!label->set_value(13));
    QCOMPARE(label->text(), QStringLiteral("0x0D"));

    // The formula is used only for the type "SIGNIFICANT".
    CQvLabel hex(nullptr, QStringLiteral("f"), QStringLiteral("HEXADECIMAL"), true, 8, QvEntryList(), 0, 3,
                 QStringLiteral("val*100"), QString(), false, 2, QString());
    QCOMPARE(hex.text(), QStringLiteral("0x02"));

    // End below start: no entries at all.
    QScopedPointer<CQvLabel> reversed(make_formula_label(QStringLiteral("val"), 5, 4));
    QVERIFY(!reversed->set_value(4));
    QVERIFY(!reversed->set_value(5));
}

void TestLabel::wide_field_builds_quickly()
{
    // A 32-bit field over its whole range: the page must not build 2^32
    // entries. Entries beyond the precomputed ones come from the same rule.
    QList<CQvLabel *> labels;
    for (int i = 0; i < 50; ++i) {
        labels.append(make_formula_label(QStringLiteral("val-4294967000"), 0, 0xFFFFFFFFu, QStringLiteral("mV"),
                                         QString(), false, 32));
    }
    CQvLabel *label = labels.first();
    // 4294967295 - 4294967000 = 295, so the top raw value must reach the formula without losing
    // digits.
    QVERIFY(label->set_value(0xFFFFFFFFu));
    QCOMPARE(label->text(), QStringLiteral("295 mV"));
    QVERIFY(label->set_value(4294967000u));
    QCOMPARE(label->text(), QStringLiteral("0 mV"));
    // The range starts at 0, so these two values sit on either side of the precomputed limit. The
    // expected text below depends on that constant being small: 4096, for example, would give
    // -4.29496e+09.
    QVERIFY(label->set_value(CQvLabel::kPrecomputedEntries - 1));
    QVERIFY(label->set_value(CQvLabel::kPrecomputedEntries));
    QCOMPARE(label->text(), QStringLiteral("-4.29497e+09 mV"));
    qDeleteAll(labels);

    QScopedPointer<CQvLabel> signed_label(
        make_formula_label(QStringLiteral("val"), 0, 0xFFFFFFFFu, QString(), QString(), true, 32));
    QVERIFY(signed_label->set_value(0xFFFFFFFFu));
    QCOMPARE(signed_label->text(), QStringLiteral("-1"));
    // The lowest 32-bit signed value, -2147483648, cut to six digits.
    QVERIFY(signed_label->set_value(0x80000000u));
    QCOMPARE(signed_label->text(), QStringLiteral("-2.14748e+09"));
}

void TestLabel::signal_flag_and_emit_value()
{
    CQvLabel label(nullptr, QString(), QStringLiteral("Normal"), true, 8, QvEntryList(), 0, 0, QString(), QString(),
                   false, 0, QString());
    CQvControlRecorder recorder(&label);
    // Disabling signals silences reports only; the value and text still change.
    label.set_signal_enabled(false);
    QVERIFY(!label.is_signal_enabled());
    QVERIFY(label.set_value(7));
    QCOMPARE(label.text(), QStringLiteral("7"));
    QCOMPARE(label.value(), 7u);
    QVERIFY(recorder.seen.isEmpty());

    label.set_signal_enabled(true);
    // The change to 7 made while disabled is not reported late, even though emit_value returns
    // true.
    QVERIFY(label.emit_value());
    QVERIFY(recorder.seen.isEmpty());
    QVERIFY(label.set_value(8));
    QVERIFY(label.set_value(9));
    QCOMPARE(recorder.seen.size(), 2);
    QCOMPARE(recorder.addresses.at(0), recorder.addresses.at(1));
}

void TestLabel::set_entries_and_refresh()
{
    QScopedPointer<CQvLabel> label(make_formula_label(QStringLiteral("val*2"), 0, 3));
    QVERIFY(label->set_value(3));
    QCOMPARE(label->text(), QStringLiteral("6"));

    // An empty list leaves the formula's entries in place.
    label->set_entries(QvEntryList());
    QCOMPARE(label->text(), QStringLiteral("6"));

    CQvControlRecorder recorder(label.data());
    // For a duplicate raw value the first entry wins. The new text is reported at once, although
    // the value is still 3.
    label->set_entries(QvEntryList{{3, QStringLiteral("three")}, {3, QStringLiteral("again")}});
    QCOMPARE(label->text(), QStringLiteral("three"));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(3, QStringLiteral("three"))});
    // The formula no longer gives names.
    QVERIFY(!label->set_value(1));

    // The last value set, 1, has no entry, so refresh adds no report.
    label->refresh();
    QCOMPARE(recorder.seen.size(), 1);
}

// The class is declared in a .cpp file, so the moc output has to be included here for its Q_OBJECT
// code to be built.
QTEST_MAIN(TestLabel)
#include "test_label.moc"
