// The short number texts of the data table, made without the locale
// machinery, against the texts Qt's number formatting gives: the same
// characters for every value, ties and signs included; and a value rounded
// to 6 decimals as its text reads back.
#include "datafit/fit/number_text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The reference for general texts: up to 6 significant digits, with an exponent where 'g' calls
// for one. QString::number uses the C locale, so the result does not depend on the machine's
// settings.
QString qt_general(double value)
{
    return QString::number(value, 'g', 6);
}

// 6 decimals, then trailing zeros of the fraction and a bare point removed.
QString qt_fixed(double value)
{
    QString text = QString::number(value, 'f', 6);
    // A finite number printed with 6 decimals has a point; the check keeps a text without one from
    // losing zeros that belong to it.
    if (text.contains(QLatin1Char('.')))
        text.remove(QRegularExpression(QStringLiteral("(\\.){0,1}0+$")));
    return text;
}

}  // namespace

// Two kinds of test work together here: tables with the expected results written out pin single
// edge cases, and seeded loops compare many values with Qt or with the number read back.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void same_as_qt_data();
    void same_as_qt();
    void same_as_qt_for_many_values();
    void exact_texts_read_back_data();
    void exact_texts_read_back();
    void exact_texts_of_many_values();
    void shown_decimals_of_values_data();
    void shown_decimals_of_values();
    void decimals_text_values_data();
    void decimals_text_values();
    void typed_numbers_data();
    void typed_numbers();
};

void TestNumberText::same_as_qt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("short decimal") << 2.5 << "2.5"
                                   << "2.5";
    QTest::newRow("integer") << 3.0 << "3"
                             << "3";
    // Six digits cannot hold seven, and an exponent of 6 is not below the precision, so 'g'
    // switches to the form with an exponent; the fixed text keeps the whole number.
    QTest::newRow("seven digits") << 1234567.0 << "1.23457e+06"
                                  << "1234567";
    QTest::newRow("small") << 0.00001 << "1e-05"
                           << "0.00001";
    QTest::newRow("negative zero") << -0.0 << "0"
                                   << "0";
    // The value is not zero, so its sign survives even though the 6 decimals are all zeros:
    // -0.000000 is cut to -0. Negative zero itself, one row up, loses the sign.
    QTest::newRow("tiny negative") << -1e-300 << "-1e-300"
                                   << "-0";
    // Exactly halfway: Qt rounds away from zero, not to the even digit.
    QTest::newRow("tie at the sixth digit") << 1234565.0 << "1.23457e+06"
                                            << "1234565";
    // The sixth digit is an even 0, so rounding to even would stay at 5.556e+06.
    QTest::newRow("tie, even digit before") << 5556005.0 << "5.55601e+06"
                                            << "5556005";
    QTest::newRow("negative tie") << -5556005.0 << "-5.55601e+06"
                                  << "-5556005";
    // 2^-7 is exactly 0.0078125, halfway between 0.007812 and 0.007813; its five significant
    // digits leave the general text unrounded.
    QTest::newRow("tie at the sixth decimal") << 0.0078125 << "0.0078125"
                                              << "0.007813";
    QTest::newRow("negative tie at the sixth decimal") << -0.0078125 << "-0.0078125"
                                                       << "-0.007813";
    // The carry turns six nines into 1000000, which raises the exponent from 5 to 6 and so also
    // changes the form of the text.
    QTest::newRow("tie that carries") << 999999.5 << "1e+06"
                                      << "999999.5";
    // One double below the tie, about 2.3e-10 away: enough to round the sixth digit down, too
    // little to show in 6 decimals.
    QTest::newRow("near a tie, below") << std::nextafter(1234565.0, 0.0) << "1.23456e+06"
                                       << "1234565";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.79769e+308"
                             << QString::number(std::numeric_limits<double>::max(), 'f', 0);
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "4.94066e-324"
                                        << "0";
}

void TestNumberText::same_as_qt()
{
    QFETCH(double, value);
    QFETCH(QString, general);
    QFETCH(QString, fixed);
    QCOMPARE(general_number_text(value), general);
    QCOMPARE(general_number_text(value), qt_general(value));
    QCOMPARE(fixed_number_text(value), fixed);
    QCOMPARE(fixed_number_text(value), qt_fixed(value));
    // The reference reads the text before its trailing zeros are cut, which does not change the
    // number.
    QCOMPARE(fixed_text_value(value), QString::number(value, 'f', 6).toDouble());
}

void TestNumberText::same_as_qt_for_many_values()
{
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator random(16);
    for (int i = 0; i < 40000; ++i) {
        double value = 0;
        switch (i % 4) {
        case 0:  // any bit pattern that is a finite number
            // Patterns that stand for infinity or NaN are drawn again. Random bits spread the
            // values over the whole exponent range, which scaled random numbers would not.
            do {
                const quint64 bits = random.generate64();
                std::memcpy(&value, &bits, sizeof value);
            } while (!std::isfinite(value));
            break;
        case 1:  // measured-like values
            // Magnitudes run up to 0.5 times a power of ten from 10^-8 to 10^11; the upper bound
            // of bounded is excluded.
            value = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-8, 12));
            break;
        case 2:  // a few decimals, as typed
            value = double(qint64(random.bounded(2000000)) - 1000000) / std::pow(10.0, random.bounded(0, 8));
            break;
        default:  // dyadic values, among them every kind of tie
            // A whole number over a power of two has a finite decimal expansion, so it can lie
            // exactly on a tie: 1/128 is 0.0078125, a tie at the sixth decimal.
            value = double(qint64(random.bounded(1 << 24)) - (1 << 23)) / double(1 << random.bounded(0, 24));
            break;
        }
        const QString general = general_number_text(value);
        const QString fixed = fixed_number_text(value);
        const double read = QString::number(value, 'f', 6).toDouble();
        // -0.0 equals 0.0 under !=, so the sign is compared separately; a small negative value
        // whose text is -0.000000 must read back as negative zero.
        if (fixed_text_value(value) != read || std::signbit(fixed_text_value(value)) != std::signbit(read))
            QFAIL(qPrintable(
                QStringLiteral("%1 reads back as %2").arg(value, 0, 'g', 17).arg(fixed_text_value(value), 0, 'g', 17)));
        // Exact comparison of texts. The message prints the value with 17 significant digits,
        // enough to identify the double.
        if (general != qt_general(value) || fixed != qt_fixed(value))
            QFAIL(qPrintable(QStringLiteral("%1: %2 / %3, Qt gives %4 / %5")
                                 .arg(value, 0, 'g', 17)
                                 .arg(general, fixed, qt_general(value), qt_fixed(value))));
    }
}

// A text that shows a number reads back as that number: the short text
// where it does, all the digits needed where it does not.
void TestNumberText::exact_texts_read_back_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("ordinary") << 2.5 << "2.5"
                              << "2.5";
    // The short text reads back as exactly 1234570, so it stays although it has an exponent. The
    // short text of the next two rows is the same one, which would make three different values
    // look alike; they get seven digits.
    QTest::newRow("six digits give it back") << 1234570.0 << "1.23457e+06"
                                             << "1234570";
    QTest::newRow("seven digits") << 1234567.0 << "1234567"
                                  << "1234567";
    QTest::newRow("its neighbour") << 1234568.0 << "1234568"
                                   << "1234568";
    QTest::newRow("fraction of a large value") << 1234567.25 << "1234567.25"
                                               << "1234567.25";
    QTest::newRow("ten digits") << 0.1234567891 << "0.1234567891"
                                << "0.1234567891";
    // With 6 decimals this would read as 0, so even the fixed form falls back to a text with an
    // exponent.
    QTest::newRow("below the sixth decimal") << 0.0000001 << "1e-07"
                                             << "1e-07";
    QTest::newRow("small, five digits") << 0.00012345 << "0.00012345"
                                        << "0.00012345";
    // The sign is dropped here too; 0 and -0.0 compare equal, so the text still counts as reading
    // back.
    QTest::newRow("negative zero") << -0.0 << "0"
                                   << "0";
    QTest::newRow("tiny negative") << -1e-300 << "-1e-300"
                                   << "-1e-300";
}

void TestNumberText::exact_texts_read_back()
{
    QFETCH(double, value);
    QFETCH(QString, general);
    QFETCH(QString, fixed);
    QCOMPARE(general_exact_text(value), general);
    QCOMPARE(fixed_exact_text(value), fixed);
    QCOMPARE(general_exact_text(value).toDouble(), value);
    QCOMPARE(fixed_exact_text(value).toDouble(), value);
}

void TestNumberText::exact_texts_of_many_values()
{
    QRandomGenerator random(59);
    for (int i = 0; i < 20000; ++i) {
        double value = 0;
        // Even rounds take any finite bit pattern, odd rounds take decimals as a person might type
        // them, with up to 11 places.
        if (i % 2 == 0) {
            do {
                const quint64 bits = random.generate64();
                std::memcpy(&value, &bits, sizeof value);
            } while (!std::isfinite(value));
        } else {
            value = double(qint64(random.bounded(2000000)) - 1000000) / std::pow(10.0, random.bounded(0, 12));
        }
        const QString general = general_exact_text(value);
        const QString fixed = fixed_exact_text(value);
        // Plain != rather than a tolerance, so a difference in the last bit fails.
        if (general.toDouble() != value || fixed.toDouble() != value)
            QFAIL(qPrintable(QStringLiteral("%1: %2 / %3").arg(value, 0, 'g', 17).arg(general, fixed)));
        // Where the short text reads back, it is the one shown.
        if (qt_general(value).toDouble() == value && general != qt_general(value))
            QFAIL(qPrintable(QStringLiteral("%1: %2, not %3").arg(value, 0, 'g', 17).arg(general, qt_general(value))));
        // The form of the text is fixed only where 6 decimals give the value back; elsewhere the
        // loop asks only that it reads back.
        if (qt_fixed(value).toDouble() == value && fixed != qt_fixed(value))
            QFAIL(qPrintable(QStringLiteral("%1: %2, not %3").arg(value, 0, 'g', 17).arg(fixed, qt_fixed(value))));
    }
}

void TestNumberText::shown_decimals_of_values_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<int>("decimals");
    QTest::newRow("none") << QList<double>() << 0;
    QTest::newRow("integers") << QList<double>{200, 1234567, -5} << 0;
    QTest::newRow("the most of any value") << QList<double>{1.86, 0.11019, 2.5} << 5;
    // 0.000123456 decides with 9 decimals; 4e-5 needs 5 and 1.5e-3 needs 4.
    QTest::newRow("small values") << QList<double>{4e-5, 1.5e-3, 0.000123456} << 9;
    // Six significant digits would show none of the fraction, yet its 2 decimals count.
    QTest::newRow("large value with decimals") << QList<double>{1234567.25} << 2;
    // NaN has no decimals to count and must not disturb the others; 1.5 alone gives the 1.
    QTest::newRow("zero and not finite") << QList<double>{0.0, std::nan(""), 1.5} << 1;
}

void TestNumberText::shown_decimals_of_values()
{
    QFETCH(QList<double>, values);
    QFETCH(int, decimals);
    QCOMPARE(shown_decimals(values), decimals);
}

void TestNumberText::decimals_text_values_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("rounded");
    QTest::newRow("2 decimals") << 0.333333 << 2 << 0.33;
    QTest::newRow("9 decimals") << 0.000123456789 << 9 << 0.000123457;
    // At 20 decimals, a value near 1e-15 keeps six significant digits, so 1.234567 becomes
    // 1.23457.
    QTest::newRow("20 decimals") << 1.234567e-15 << 20 << 1.23457e-15;
    // Unlike the fixed texts above, where 0.0078125 goes away from zero to 0.007813.
    QTest::newRow("none") << 2.5 << 0 << 2.0;  // a tie goes to the even digit
}

void TestNumberText::decimals_text_values()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, rounded);
    QCOMPARE(decimals_text_value(value, decimals), rounded);
}

void TestNumberText::typed_numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // A refused text is expected to give 0.0, so the flag, not the value, tells it from a typed 0.
    QTest::addColumn<double>("value");
    const auto text = [](const char16_t *utf16) { return QString::fromUtf16(utf16); };
    QTest::newRow("plain") << "2.5" << true << 2.5;
    QTest::newRow("blanks and a plus") << " +2.5 " << true << 2.5;
    QTest::newRow("ideographic space") << text(u"\u30002.5") << true << 2.5;
    // Underflow is accepted as 0, while overflow in the next row is refused: 1e309 would be
    // infinite, and the result has to be finite.
    QTest::newRow("too small to tell from 0") << "5e-331" << true << 0.0;
    QTest::newRow("beyond the double range") << "1e309" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("decimal comma") << "2,5" << false << 0.0;
    // A number is ASCII digits: a cell typed with a Chinese input method or
    // in Arabic-Indic digits is no point.
    QTest::newRow("full-width") << text(u"\uFF12.\uFF15") << false << 0.0;
    // Starts with a valid 2, so reading only as far as the ASCII part goes would wrongly accept
    // it; the whole text has to be a number.
    QTest::newRow("full-width after ASCII") << text(u"2.\uFF15") << false << 0.0;
    QTest::newRow("full-width point") << text(u"2\uFF0E5") << false << 0.0;
    QTest::newRow("Arabic-Indic") << text(u"\u0662\u066B\u0665") << false << 0.0;
    QTest::newRow("superscript") << text(u"2\u00B2") << false << 0.0;
}

// The reading of typed cells and sheet cells.
void TestNumberText::typed_numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Starts as the opposite of the expected flag, so a call that left it unset would fail the
    // second comparison.
    bool read = !ok;
    QCOMPARE(finite_number(text, &read), value);
    QCOMPARE(read, ok);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "test_number_text.moc"
