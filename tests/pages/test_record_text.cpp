// Record file names, the header of address columns, and recorded values:
// signed reading, the save bit, missing cells.

#include <QtTest>

#include "pages/record_text.h"

// Checks the text functions behind recorded data: one value, the header and lines of address
// columns, and the folder and file paths. The value cases come from a table that Qt Test hands row
// by row to recorded_values, while header_and_line and paths state their cases inline. The tests
// share no state and write no file.
class CQvRecordTextTest : public QObject
{
    Q_OBJECT

private slots:
    void recorded_values_data()
    {
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<int>("data_bits");
        QTest::addColumn<int>("save_bit");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("save bit 32, all ones") << 0xFFFFFFFFu << 32 << 32 << true << "-1";
        // With the save bit shown, the value loses its data_bits - save_bit low bits: 32 - 24 = 8,
        // so 0x12345 becomes 0x123, which is 291. Hidden, the save bit is ignored and the whole of
        // 0x12345 is written, 74565.
        QTest::newRow("save bit 24") << 0x12345u << 32 << 24 << true << "291";
        QTest::newRow("save bit control hidden") << 0x12345u << 32 << 24 << false << "74565";
        QTest::newRow("negative, shifted toward minus infinity") << 0xFFFFFF00u << 32 << 28 << true << "-16";
        QTest::newRow("16-bit register") << 0x8000u << 16 << 16 << true << "-32768";
        QTest::newRow("bits above the width are dropped") << 0x12345u << 16 << 16 << false << "9029";
        QTest::newRow("save bit above the width shifts nothing") << 0x7Fu << 8 << 12 << true << "127";
        QTest::newRow("zero width") << 0x7Fu << 0 << 0 << true << "0";
    }

    void recorded_values()
    {
        QFETCH(quint32, raw);
        QFETCH(int, data_bits);
        QFETCH(int, save_bit);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        QCOMPARE(record_value_text(raw, data_bits, save_bit, shown), text);
    }

    void header_and_line()
    {
        QCOMPARE(address_record_header({0x10, 0x11}, 16), QByteArray("Time,0x0010,0x0011\n"));
        QCOMPARE(address_record_header({0x1}, 8), QByteArray("Time,0x01\n"));
        QCOMPARE(address_record_header({}, 16), QByteArray("Time\n"));
        // A missing value leaves its cell empty but keeps its comma, so the values after it stay
        // under their own addresses.
        QCOMPARE(address_record_line("10:11:12:013", {1u, std::nullopt, 0xFFFFFFFFu}, 32, 32, true),
                 QByteArray("10:11:12:013,1,,-1\n"));
        QCOMPARE(address_record_line("t", {}, 32, 32, true), QByteArray("t\n"));
    }

    void paths()
    {
        const QString folder = record_folder_path("./Record", "custom_graph", "_data_record_", "20240102_030405");
        QCOMPARE(folder, QStringLiteral("./Record/custom_graph_data_record_20240102_030405"));
        QCOMPARE(record_file_path(folder, "custom_graph", "_data_record_", "20240102_030405", ".csv"),
                 QStringLiteral("./Record/custom_graph_data_record_20240102_030405/"
                                "custom_graph_data_record_20240102_030405.csv"));
    }
};

QTEST_MAIN(CQvRecordTextTest)
#include "test_record_text.moc"
