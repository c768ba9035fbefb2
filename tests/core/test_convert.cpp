/*
 * Exercises the conversions declared in core/convert.h: integers to and from bytes, hex and binary
 * text, signed and complement views, bit masks, decimal rounding and a 16-bit CRC. Qt Test calls
 * each private slot; where a slot has a partner with the _data suffix, the partner fills a table
 * first and the slot runs once per row, reading the columns by name with QFETCH. The slots keep no
 * state in the class, so none depends on an earlier one. Failed checks return from the running
 * slot, so the rest of that row or loop is skipped.
 */
#include "core/convert.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Slots such as mask_bits and round_value share their names with the functions they test. Inside
// the class the member name hides the global one, which is why those calls are written with a
// leading ::. Renaming a slot means renaming its _data partner too, since Qt Test pairs them by
// name.
class CTestConvert : public QObject
{
    Q_OBJECT

private slots:
    void value_to_bytes_orders_data();
    void value_to_bytes_orders();
    void byte_functions_refuse_null();
    void values_to_bytes_layout();
    void bytes_to_values_data();
    void bytes_to_values();
    void bytes_to_values_many_single_bytes();
    void round_trip_bytes();
    void is_true_text_data();
    void is_true_text();
    void hex_text_data();
    void hex_text();
    void bin_text_data();
    void bin_text();
    void text_to_value_data();
    void text_to_value();
    void bin_text_to_value_data();
    void bin_text_to_value();
    void signed_views_data();
    void signed_views();
    void complement_inverts_strict_signed();
    void mask_bits_data();
    void mask_bits();
    void round_value_data();
    void round_value();
    void round_value_extreme_counts();
    void crc16_table();
    void crc16_data();
    void crc16();
};

using Bytes = QVector<quint8>;

// Takes ints so that rows can list plain hex literals; each element is cut to its low 8 bits.
static Bytes bytes_of(std::initializer_list<int> list)
{
    Bytes out;
    for (int b : list)
        out.append(static_cast<quint8>(b));
    return out;
}

void CTestConvert::value_to_bytes_orders_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("big_endian");
    QTest::addColumn<Bytes>("expected");
    QTest::newRow("3 big") << 0xA1B2C3u << 3 << true << bytes_of({0xA1, 0xB2, 0xC3});
    QTest::newRow("3 little") << 0xA1B2C3u << 3 << false << bytes_of({0xC3, 0xB2, 0xA1});
    // Byte positions repeat every 4: position i takes the value shifted right by 8 * (i % 4).
    // Position 3 is the zero top byte of 0x00A1B2C3 and position 4 starts over with 0xC3.
    QTest::newRow("5 little wraps") << 0xA1B2C3u << 5 << false << bytes_of({0xC3, 0xB2, 0xA1, 0x00, 0xC3});
    // In big-endian order the first byte written has the highest position. With a count of 5 that
    // is position 4, which wraps to 0 and gives 0x44, followed by positions 3 down to 0.
    QTest::newRow("5 big wraps") << 0x11223344u << 5 << true << bytes_of({0x44, 0x11, 0x22, 0x33, 0x44});
    // A count below 4 keeps the low bytes, not the leading ones, in both byte orders.
    QTest::newRow("1 low byte") << 0x12345678u << 1 << true << bytes_of({0x78});
    QTest::newRow("4 big") << 0x12345678u << 4 << true << bytes_of({0x12, 0x34, 0x56, 0x78});
    QTest::newRow("2 little") << 0x12345678u << 2 << false << bytes_of({0x78, 0x56});
    QTest::newRow("0 writes nothing") << 0x12345678u << 0 << true << Bytes();
}

void CTestConvert::value_to_bytes_orders()
{
    QFETCH(quint32, value);
    QFETCH(int, count);
    QFETCH(bool, big_endian);
    QFETCH(Bytes, expected);
    // The buffer is longer than the largest count in the table, 5, so at least three filler bytes
    // remain to reveal a write past the end.
    Bytes buffer(8, 0xEE);
    QVERIFY(value_to_bytes(value, static_cast<quint8>(count), buffer.data(), big_endian));
    QCOMPARE(buffer.mid(0, count), expected);
    for (int i = count; i < buffer.size(); ++i)
        QCOMPARE(buffer.at(i), quint8(0xEE));  // nothing written past count
}

// Refusal means returning false and leaving the outputs alone. The start values 77 and 0 are there
// so that the last two checks can notice a write made before the arguments were tested.
void CTestConvert::byte_functions_refuse_null()
{
    quint8 bytes[4] = {1, 2, 3, 4};
    quint32 values[4] = {};
    quint16 n = 77;
    const QList<quint32> list = {1, 2};
    QVERIFY(!value_to_bytes(1, 2, nullptr, true));
    QVERIFY(!values_to_bytes(nullptr, 2, bytes, true));
    QVERIFY(!values_to_bytes(&list, 2, nullptr, true));
    QVERIFY(!::bytes_to_values(nullptr, 4, 2, &n, values, true));
    QVERIFY(!::bytes_to_values(bytes, 4, 2, &n, nullptr, true));
    // Width 0 is refused when reading, as no number of values can be derived from groups of zero
    // bytes. The writing functions accept 0 and report success without output.
    QVERIFY(!::bytes_to_values(bytes, 4, 0, &n, values, true));
    QCOMPARE(n, quint16(77));
    QCOMPARE(values[0], 0u);
}

// Each value takes exactly the given number of bytes, back to back in list order. The byte order
// applies within a value and does not reverse the list.
void CTestConvert::values_to_bytes_layout()
{
    const QList<quint32> list = {0x1122, 0x3344, 0xA1B2C3};
    Bytes buffer(9, 0);
    QVERIFY(values_to_bytes(&list, 2, buffer.data(), true));
    // Two bytes cannot hold 0xA1B2C3, so its top byte 0xA1 is dropped and B2 C3 remains; this
    // still counts as success.
    QCOMPARE(buffer.mid(0, 6), bytes_of({0x11, 0x22, 0x33, 0x44, 0xB2, 0xC3}));
    QVERIFY(values_to_bytes(&list, 3, buffer.data(), false));
    // Values narrower than the width are padded with zero on the high side, which in little-endian
    // order comes last: 0x1122 becomes 22 11 00.
    QCOMPARE(buffer, bytes_of({0x22, 0x11, 0x00, 0x44, 0x33, 0x00, 0xC3, 0xB2, 0xA1}));
    buffer.fill(0);
    QVERIFY(values_to_bytes(&list, 1, buffer.data(), true));
    QCOMPARE(buffer.mid(0, 3), bytes_of({0x22, 0x44, 0xC3}));
    buffer.fill(0xEE);
    QVERIFY(values_to_bytes(&list, 0, buffer.data(), true));
    QCOMPARE(buffer, Bytes(9, 0xEE));
}

void CTestConvert::bytes_to_values_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("big_endian");
    QTest::addColumn<QList<quint32>>("expected");
    const Bytes seven = bytes_of({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    // Only whole groups are converted: 7 bytes at width 2 give 7 / 2 = 3 values, and the seventh
    // byte is left over without making the call fail.
    QTest::newRow("width 2 big, odd byte ignored") << seven << 2 << true << QList<quint32>{0x0102, 0x0304, 0x0506};
    QTest::newRow("width 2 little") << seven << 2 << false << QList<quint32>{0x0201, 0x0403, 0x0605};
    QTest::newRow("width 4 big") << seven << 4 << true << QList<quint32>{0x01020304};
    QTest::newRow("width 3 little") << seven << 3 << false << QList<quint32>{0x030201, 0x060504};
    QTest::newRow("width 1") << seven << 1 << true << QList<quint32>{1, 2, 3, 4, 5, 6, 7};
    // The first of five big-endian bytes has position 4, which wraps to position 0. It shares the
    // lowest byte with the last one, and the two are combined by OR: 0xAA | 0x44 = 0xEE, so the
    // result is 0x112233EE.
    QTest::newRow("width 5 big wraps") << bytes_of({0xAA, 0x11, 0x22, 0x33, 0x44}) << 5 << true
                                       << QList<quint32>{0x11223300u | 0xAAu | 0x44u};
    // Too few bytes for one value is a success with a count of 0, not a refusal.
    QTest::newRow("fewer bytes than width") << bytes_of({0x01}) << 2 << true << QList<quint32>{};
}

void CTestConvert::bytes_to_values()
{
    QFETCH(Bytes, bytes);
    QFETCH(int, width);
    QFETCH(bool, big_endian);
    QFETCH(QList<quint32>, expected);
    // One element more than width 1 can produce, so a marker follows the last expected value in
    // every row, even when no value is expected.
    QVector<quint32> values(bytes.size() + 1, 0xDEADBEEF);
    quint16 n = 0;
    QVERIFY(::bytes_to_values(bytes.constData(), static_cast<quint16>(bytes.size()), static_cast<quint8>(width), &n,
                              values.data(), big_endian));
    QCOMPARE(int(n), expected.size());
    for (int k = 0; k < expected.size(); ++k)
        QCOMPARE(values.at(k), expected.at(k));
    QCOMPARE(values.at(expected.size()), 0xDEADBEEFu);
}

// 300 values exceed what 8 bits can count, so a counter or index of type quint8 in the conversion
// would show up here. The last byte is 299 % 256 = 43.
void CTestConvert::bytes_to_values_many_single_bytes()
{
    Bytes bytes(300);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<quint8>(i);
    QVector<quint32> values(300, 0);
    quint16 n = 0;
    QVERIFY(::bytes_to_values(bytes.constData(), 300, 1, &n, values.data(), false));
    QCOMPARE(n, quint16(300));
    QCOMPARE(values.at(299), 299u % 256);
}

void CTestConvert::round_trip_bytes()
{
    // The values sit on both sides of the sign bit and at the ends of the range, where a signed
    // shift or a sign extension of a byte would change the result. Width 4 is needed for a
    // lossless trip.
    const QList<quint32> list = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678};
    for (bool big : {true, false}) {
        Bytes buffer(list.size() * 4);
        QVERIFY(values_to_bytes(&list, 4, buffer.data(), big));
        QVector<quint32> back(list.size());
        quint16 n = 0;
        QVERIFY(::bytes_to_values(buffer.constData(), static_cast<quint16>(buffer.size()), 4, &n, back.data(), big));
        QCOMPARE(back.toList(), list);
    }
}

// The three usual capitalisations count as true. Blanks are not trimmed, and "1" is not a synonym.
void CTestConvert::is_true_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("lower") << "true" << true;
    QTest::newRow("title") << "True" << true;
    QTest::newRow("upper") << "TRUE" << true;
    QTest::newRow("blank before") << " true" << false;
    QTest::newRow("one") << "1" << false;
    QTest::newRow("false") << "FALSE" << false;
    QTest::newRow("empty") << "" << false;
}

void CTestConvert::is_true_text()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(::is_true_text(text), expected);
}

void CTestConvert::hex_text_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("expected");
    // The padding goes up to whole bytes, two digits each: 16 bits give 4 digits, 1 bit gives 2,
    // and 17 bits need 3 bytes and so 6 digits. The width is a minimum, so longer values keep
    // their digits, as 0x1FF does at 8 bits.
    QTest::newRow("16 bits prefix") << 16 << 0xABu << true << "0x00AB";
    QTest::newRow("12 bits") << 12 << 0x1234u << false << "1234";
    QTest::newRow("0 bits") << 0 << 0u << false << "0";
    QTest::newRow("0 bits keeps digits") << 0 << 0xABCu << false << "ABC";
    QTest::newRow("8 bits wide value") << 8 << 0x1FFu << false << "1FF";
    QTest::newRow("1 bit") << 1 << 1u << false << "01";
    QTest::newRow("17 bits") << 17 << 0xFu << true << "0x00000F";
    QTest::newRow("32 bits max") << 32 << 0xFFFFFFFFu << true << "0xFFFFFFFF";
    QTest::newRow("32 bits zero") << 32 << 0u << false << "00000000";
}

void CTestConvert::hex_text()
{
    QFETCH(int, bits);
    QFETCH(quint32, value);
    QFETCH(bool, prefix);
    QFETCH(QString, expected);
    QCOMPARE(value_to_hex_text(bits, value, prefix), expected);
}

void CTestConvert::bin_text_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("4 bits prefix") << 4 << 5u << true << "0b0101";
    // Unlike the hex form, a value that does not fit gives empty text, without even the prefix. 16
    // needs 5 bits and is refused at 4.
    QTest::newRow("too wide") << 4 << 16u << false << "";
    QTest::newRow("too wide with prefix") << 4 << 16u << true << "";
    // The full width is an edge case because shifting a 32-bit integer by 32 is undefined in C++;
    // a check for fit must not rely on such a shift.
    QTest::newRow("32 ones") << 32 << 0xFFFFFFFFu << false << QString(32, QLatin1Char('1'));
    QTest::newRow("0 bits zero") << 0 << 0u << false << "0";
    QTest::newRow("0 bits one") << 0 << 1u << false << "";
    QTest::newRow("3 bits seven") << 3 << 7u << false << "111";
    QTest::newRow("2 bits four") << 2 << 4u << false << "";
    QTest::newRow("8 bits zero") << 8 << 0u << true << "0b00000000";
}

void CTestConvert::bin_text()
{
    QFETCH(int, bits);
    QFETCH(quint32, value);
    QFETCH(bool, prefix);
    QFETCH(QString, expected);
    QCOMPARE(value_to_bin_text(bits, value, prefix), expected);
}

void CTestConvert::text_to_value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("empty") << "" << 0u;
    QTest::newRow("hex lower") << "0x1f" << 31u;
    QTest::newRow("hex upper prefix") << "0X1F" << 31u;
    QTest::newRow("hex max") << "0xFFFFFFFF" << 0xFFFFFFFFu;
    QTest::newRow("hex too big") << "0x100000000" << 0u;
    QTest::newRow("hex prefix alone") << "0x" << 0u;
    QTest::newRow("hex bad digit") << "0x1G" << 0u;
    // The prefix must be at the very start, so a blank before it makes the text unreadable as a
    // number, although blanks around a plain decimal are accepted.
    QTest::newRow("blank before hex prefix") << " 0x10" << 0u;
    QTest::newRow("bin 0b") << "0b11" << 3u;
    QTest::newRow("bin 0B") << "0B11" << 3u;
    QTest::newRow("bin b") << "b11" << 3u;
    QTest::newRow("bin B") << "B101" << 5u;
    QTest::newRow("decimal") << "11" << 11u;
    // A leading zero does not select octal, where the same text would be 10.
    QTest::newRow("leading zero") << "012" << 12u;
    QTest::newRow("blanks around") << " 12 " << 12u;
    QTest::newRow("negative") << "-1" << 0u;
    QTest::newRow("trailing letter") << "12a" << 0u;
    QTest::newRow("decimal max") << "4294967295" << 0xFFFFFFFFu;
    QTest::newRow("decimal too big") << "4294967296" << 0u;
    // A number is the ASCII digits of its base; any other text reads as 0,
    // never as another number.
    QTest::newRow("binary digit 2") << "0b12" << 0u;
    QTest::newRow("letter among binary digits") << "B1x1" << 0u;
    QTest::newRow("blank among binary digits") << "0b1 1" << 0u;
    // Blanks directly after the binary prefix are skipped, whereas one between digits makes the
    // whole text 0.
    QTest::newRow("blank after binary prefix") << "0b 101" << 5u;
    // QString's own base 16 parsing accepts a 0x prefix, so removing the first prefix and passing
    // on the rest would read this as 16.
    QTest::newRow("hex prefix twice") << "0x0x10" << 0u;
    // Unicode gives the characters in these last rows digit values, so QChar::digitValue would
    // accept them. The digit test has to compare against ASCII.
    QTest::newRow("full-width decimal") << QString::fromUtf16(u"\uFF11\uFF12") << 0u;
    QTest::newRow("full-width binary") << QString::fromUtf16(u"0b\uFF11\uFF10") << 0u;
    QTest::newRow("Arabic-Indic hex") << QString::fromUtf16(u"0x\u0661\u0662") << 0u;
    QTest::newRow("superscript") << QString::fromUtf16(u"\u00B9") << 0u;
}

void CTestConvert::text_to_value()
{
    QFETCH(QString, text);
    QFETCH(quint32, expected);
    QCOMPARE(::text_to_value(text), expected);
}

// This function expects bare digits and is more lenient than text_to_value. Each character doubles
// the result and adds its digit value, with 0 for a non-digit, so "1x1" reads as 101, and "2" adds
// 2.
void CTestConvert::bin_text_to_value_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("expected");
    QTest::newRow("101") << "101" << 5u;
    QTest::newRow("digit two") << "2" << 2u;
    QTest::newRow("non-digit counts 0") << "1x1" << 5u;
    QTest::newRow("empty") << "" << 0u;
    QTest::newRow("32 ones") << QString(32, QLatin1Char('1')) << 0xFFFFFFFFu;
    // The leading 1 is shifted out after 32 more digits, leaving 0; overflow drops high bits and
    // is not reported.
    QTest::newRow("33 digits keep low 32 bits") << "1" + QString(32, QLatin1Char('0')) << 0u;
}

void CTestConvert::bin_text_to_value()
{
    QFETCH(QString, text);
    QFETCH(quint32, expected);
    QCOMPARE(::bin_text_to_value(text), expected);
}

// Both functions read a number as two's complement of the given width. The masked one first cuts
// the value to that width; the strict one takes the value as it is and subtracts 2^bits when it
// lies above the signed maximum.
void CTestConvert::signed_views_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("masked_signed");
    QTest::addColumn<qint64>("strict_signed");
    QTest::newRow("8 bits 0x80") << 8 << qint64(0x80) << qint64(-128) << qint64(-128);
    // 0x17F is 383. Masking leaves 0x7F, which is 127 with a clear sign bit; the strict way
    // computes 383 - 256, also 127.
    QTest::newRow("8 bits 0x17F") << 8 << qint64(0x17F) << qint64(127) << qint64(0x17F - 256);
    QTest::newRow("8 bits 300") << 8 << qint64(300) << qint64(44) << qint64(44);
    QTest::newRow("8 bits -5") << 8 << qint64(-5) << qint64(-5) << qint64(-5);
    QTest::newRow("8 bits 127") << 8 << qint64(127) << qint64(127) << qint64(127);
    QTest::newRow("16 bits 0xFFFF") << 16 << qint64(0xFFFF) << qint64(-1) << qint64(-1);
    QTest::newRow("32 bits max") << 32 << qint64(0xFFFFFFFF) << qint64(-1) << qint64(-1);
    QTest::newRow("32 bits 0x7FFFFFFF") << 32 << qint64(0x7FFFFFFF) << qint64(0x7FFFFFFF) << qint64(0x7FFFFFFF);
    QTest::newRow("1 bit") << 1 << qint64(1) << qint64(-1) << qint64(-1);
    // 2^63 does not fit in qint64, so this width catches arithmetic that forms it as a signed
    // number. The expected result is (2^63 - 1) - 2^63 = -1.
    QTest::newRow("63 bits max") << 63 << std::numeric_limits<qint64>::max() << qint64(-1) << qint64(-1);
    // The one row where the views differ: a mask of no bits leaves 0, while the strict view
    // returns the value unchanged.
    QTest::newRow("0 bits") << 0 << qint64(5) << qint64(0) << qint64(5);
}

void CTestConvert::signed_views()
{
    QFETCH(int, bits);
    QFETCH(qint64, value);
    QFETCH(qint64, masked_signed);
    QFETCH(qint64, strict_signed);
    QCOMPARE(to_signed_value(static_cast<quint8>(bits), static_cast<quint64>(value)), masked_signed);
    QCOMPARE(to_signed_value_strict(value, bits), strict_signed);
}

// A negative number gains 2^bits, so -1 at 8 bits becomes 255. Others pass through, even 300,
// which is too large for 8 bits. For values within the signed range, the strict view undoes this.
void CTestConvert::complement_inverts_strict_signed()
{
    QCOMPARE(to_complement_value(-1, 8), qint64(255));
    QCOMPARE(to_complement_value(-128, 8), qint64(128));
    QCOMPARE(to_complement_value(300, 8), qint64(300));
    QCOMPARE(to_complement_value(0, 8), qint64(0));
    QCOMPARE(to_complement_value(-1, 32), qint64(0xFFFFFFFF));
    for (int bits : {1, 8, 12, 16, 24, 32}) {
        // The 1 is widened to qint64 before the shift because at 32 bits the shift by 31 would
        // overflow a 32-bit int. At 8 bits the limits are -128 and 127.
        const qint64 low = -(qint64(1) << (bits - 1));
        const qint64 high = (qint64(1) << (bits - 1)) - 1;
        for (qint64 v : {low, low + 1, qint64(-1), qint64(0), high}) {
            if (v < low || v > high)
                continue;
            QCOMPARE(to_signed_value_strict(to_complement_value(v, bits), bits), v);
        }
    }
}

void CTestConvert::mask_bits_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("bits");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("0 bits") << qint64(-1) << 0 << qint64(0);
    QTest::newRow("8 bits") << qint64(0x1234) << 8 << qint64(0x34);
    QTest::newRow("negative 16 bits") << qint64(-1) << 16 << qint64(0xFFFF);
    // The result stays positive because the mask is applied in 64 bits; going through a 32-bit
    // signed type would give -2 again.
    QTest::newRow("32 bits") << qint64(-2) << 32 << qint64(0xFFFFFFFE);
    QTest::newRow("63 bits") << qint64(-1) << 63 << std::numeric_limits<qint64>::max();
}

void CTestConvert::mask_bits()
{
    QFETCH(qint64, value);
    QFETCH(int, bits);
    QFETCH(qint64, expected);
    QCOMPARE(::mask_bits(value, bits), expected);
}

void CTestConvert::round_value_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("2.5 half up") << 2.5 << 0 << 3.0;
    // Ties go towards positive infinity, not away from zero as with std::round: floor(-2.5 + 0.5)
    // is -2, where std::round gives -3.
    QTest::newRow("-2.5 half up") << -2.5 << 0 << -2.0;
    QTest::newRow("-1.25 one decimal") << -1.25 << 1 << -1.2;
    QTest::newRow("2.345 two decimals") << 2.345 << 2 << 2.35;
    QTest::newRow("1.25 one decimal") << 1.25 << 1 << 1.3;
    QTest::newRow("2.4 none") << 2.4 << 0 << 2.0;
    QTest::newRow("integer kept") << 7.0 << 3 << 7.0;
    // Taken literally, -3 would round to thousands and give 0.
    QTest::newRow("negative count acts as 0") << 2.6 << -3 << 3.0;
}

void CTestConvert::round_value()
{
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    // QCOMPARE on doubles allows a tiny relative difference, so decimals without an exact binary
    // form can be compared. That tolerance is no help around zero, so a row expecting 0.0 would
    // need an exact result.
    QCOMPARE(::round_value(x, decimals), expected);
}

void CTestConvert::round_value_extreme_counts()
{
    // A huge count neither runs for ages nor overflows to infinity.
    const double r = ::round_value(1.25, std::numeric_limits<int>::max());
    QVERIFY(std::isfinite(r));
    QVERIFY(std::fabs(r - 1.25) < 1e-12);
    // 10^400 is beyond the range of a double, so the count has to be limited before scaling.
    // Digits past the 17th carry no further information in a double, hence the same result for
    // both counts.
    QCOMPARE(::round_value(1.25, 400), ::round_value(1.25, 17));
}

void CTestConvert::crc16_table()
{
    QCOMPARE(g_crc16_table.size(), 256);
    QCOMPARE(g_crc16_table.at(0), quint16(0x0000));
    QCOMPARE(g_crc16_table.at(1), quint16(0xC0C1));
    QCOMPARE(g_crc16_table.at(2), quint16(0xC181));
    // Entries combine by XOR: the one for 3 equals those for 1 and 2 together, 0xC0C1 ^ 0xC181 =
    // 0x0140.
    QCOMPARE(g_crc16_table.at(3), quint16(0x0140));
    QCOMPARE(g_crc16_table.at(255), quint16(0x4040));
}

void CTestConvert::crc16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint16>("expected");
    QTest::newRow("empty") << QByteArray() << quint16(0);
    QTest::newRow("check string") << QByteArray("123456789") << quint16(0xBB3D);
    // Starting from 0, a single byte selects its own table entry, so this equals entry 1 checked
    // in crc16_table.
    QTest::newRow("single byte 1") << QByteArray(1, '\x01') << quint16(0xC0C1);
    // The explicit length is required, since the constructor would otherwise stop at the leading
    // NUL and yield an empty array. Bytes from 0x80 up must be treated as unsigned, because a
    // signed char would turn them into negative table indexes.
    QTest::newRow("nul and high bytes") << QByteArray("\x00\xFF\x80", 3) << quint16(0x5040);
}

void CTestConvert::crc16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint16, expected);
    QCOMPARE(calc_crc16(bytes), expected);
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, and that generated code needs to
// see the class definition first.
QTEST_GUILESS_MAIN(CTestConvert)
#include "test_convert.moc"
