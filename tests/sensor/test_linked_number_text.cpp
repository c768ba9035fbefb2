// Number and range texts of the linked field tables: plain numbers, "val"
// formulas with saturating conversion, and "~" ranges.

#include <QtTest>

#include "sensor/linked_number_text.h"

#include <limits>

// Drives three table tests: Qt Test runs each _data slot first, then the slot of the same name
// once per row. A number row pins linked_number_value and linked_number_index for the same text
// and value, so the 64-bit result and the int made from it are checked together. Conversion rows
// test the double step alone, and range rows check the parsed ends and then membership. The slots
// share no state, so a row can be added without touching the others.
class CQvLinkedNumberTextTest : public QObject
{
    Q_OBJECT

private slots:
    void number_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("index");
        QTest::newRow("decimal") << "12" << 6u << qint64(12) << 12;
        QTest::newRow("hexadecimal") << "0x1F" << 6u << qint64(31) << 31;
        QTest::newRow("binary") << "b101" << 6u << qint64(5) << 5;
        QTest::newRow("empty") << "" << 6u << qint64(0) << 0;
        QTest::newRow("plain numbers are unsigned 32-bit")
            << "0xFFFFFFFF" << 0u << qint64(0xFFFFFFFF) << std::numeric_limits<int>::max();
        QTest::newRow("formula") << "val-4" << 6u << qint64(2) << 2;
        QTest::newRow("formula below zero") << "val-4" << 1u << qint64(-3) << -3;
        // 5/2 is 2.5 and must give 3, while saturate_to_int64 drops the fraction (-2.7 gives -2),
        // so the rounding has to come before that kind of conversion.
        QTest::newRow("formula rounded to whole numbers") << "val/2" << 5u << qint64(3) << 3;
        QTest::newRow("formula of a large value")
            << "val*2" << 0xFFFFFFFFu << qint64(0x1FFFFFFFE) << std::numeric_limits<int>::max();
        QTest::newRow("formula beyond 64 bits saturates")
            << "val*100000000000000000000" << 7u << std::numeric_limits<qint64>::max()
            << std::numeric_limits<int>::max();
        QTest::newRow("formula below 64 bits saturates")
            << "0-val*100000000000000000000" << 7u << std::numeric_limits<qint64>::min()
            << std::numeric_limits<int>::min();
        // A formula that fails gives 0 for both results; it does not saturate as an infinity
        // passed straight to saturate_to_int64 does.
        QTest::newRow("formula that does not evaluate") << "val/0" << 7u << qint64(0) << 0;
    }

    void number_texts()
    {
        QFETCH(QString, text);
        QFETCH(quint32, value);
        QFETCH(qint64, number);
        QFETCH(int, index);
        QCOMPARE(linked_number_value(text, value), number);
        QCOMPARE(linked_number_index(text, value), index);
    }

    void double_conversion_saturates_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("number");
        QTest::newRow("truncated toward zero") << -2.7 << qint64(-2);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::max();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity()
                                        << std::numeric_limits<qint64>::min();
        // The largest qint64, 2^63 - 1, has no exact double and rounds up to 2^63, so this value
        // is the first one out of range and must be caught before a cast.
        QTest::newRow("2^63") << 9223372036854775808.0 << std::numeric_limits<qint64>::max();
        QTest::newRow("-2^63") << -9223372036854775808.0 << std::numeric_limits<qint64>::min();
        // Doubles just below 2^63 lie 1024 apart, so this is 2^63 - 1024 and still converts
        // exactly.
        QTest::newRow("largest below 2^63") << 9223372036854774784.0 << qint64(9223372036854774784LL);
    }

    void double_conversion_saturates()
    {
        QFETCH(double, value);
        QFETCH(qint64, number);
        QCOMPARE(saturate_to_int64(value), number);
    }

    void range_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("low");
        QTest::addColumn<quint32>("high");
        QTest::newRow("two ends") << "0~3" << 0u << 3u;
        QTest::newRow("hexadecimal ends") << "0x10~0x1F" << 16u << 31u;
        QTest::newRow("single number") << "5" << 5u << 5u;
        QTest::newRow("empty low end") << "~5" << 0u << 5u;
        // A missing end reads as 0, not as unlimited: low 3 and high 0 make a range that holds no
        // number.
        QTest::newRow("empty high end") << "3~" << 3u << 0u;
        QTest::newRow("first and last part") << "1~2~9" << 1u << 9u;
        QTest::newRow("formulas are not read in ranges") << "val~7" << 0u << 7u;
    }

    void range_texts()
    {
        QFETCH(QString, text);
        QFETCH(quint32, low);
        QFETCH(quint32, high);
        const SQvLinkedRange range = linked_range(text);
        QCOMPARE(range.low, low);
        QCOMPARE(range.high, high);
        // The probes include ends and their neighbours: for "0~3", 3 is inside and 4 outside, as
        // both ends are inclusive.
        for (quint32 v : {0u, 1u, 3u, 4u, 5u, 6u, 9u, 16u, 31u, 32u}) {
            QCOMPARE(linked_range_holds(text, v), low <= v && v <= high);
        }
    }
};

QTEST_GUILESS_MAIN(CQvLinkedNumberTextTest)
#include "test_linked_number_text.moc"
