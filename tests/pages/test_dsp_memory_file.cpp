// The DSP memory files as bytes: binary and CSV dumps, map files, loads of
// map files with and without a trailer, the output files of a chosen name,
// and the bursts of a transfer. The page writes the files whole
// (qv_save_whole_file; its tests hold the full disk).

#include <QtTest>

#include "pages/dsp_access.h"
#include "pages/dsp_memory_file.h"

using ELoad = CQvDspMemoryFile::ELoad;

// The tests call CQvDspMemoryFile and SQvDspAccess::transfer directly on values in memory, so no
// dump file is written and no device is needed. Each slot with a _data partner runs once per row
// of that partner, and QFETCH takes the row's columns by name and type. The two must therefore
// agree on both.
class CQvDspMemoryFileTest : public QObject
{
    Q_OBJECT

private slots:
    void dumps()
    {
        QFETCH(QList<quint32>, words);
        QFETCH(quint32, start);
        QFETCH(QByteArray, bin);
        QFETCH(QByteArray, csv);
        // Each word gives two bytes, low byte first, although the list holds 32-bit numbers:
        // 0x1234 becomes 34 12.
        QCOMPARE(CQvDspMemoryFile::dump_bin(words), bin);
        QCOMPARE(CQvDspMemoryFile::dump_csv(words, start), csv);
    }

    void dumps_data()
    {
        QTest::addColumn<QList<quint32>>("words");
        QTest::addColumn<quint32>("start");
        QTest::addColumn<QByteArray>("bin");
        QTest::addColumn<QByteArray>("csv");
        // The header and each row end in a lone carriage return. The second column is twice the
        // distance from a base, which is 0 for the dump from 0 and 0x8000 for the other two:
        // 0x7FFF lies one below it, so -1 * 2 is written as 0xfffffffe.
        const QByteArray header = "Address(I2C), Address(DSP), Data\r";
        // The length is passed because the bytes contain zeros; without it QByteArray would stop
        // at the first one.
        QTest::newRow("ROM") << QList<quint32>{0x1234, 0xABCD, 0x0005} << 0u
                             << QByteArray("\x34\x12\xCD\xAB\x05\x00", 6)
                             << header + "0x0,0x0,0x1234\r0x1,0x2,0xabcd\r0x2,0x4,0x5\r";
        QTest::newRow("RAM") << QList<quint32>{0, 0xFFFF} << 0x8000u << QByteArray("\x00\x00\xFF\xFF", 4)
                             << header + "0x8000,0x0,0x0\r0x8001,0x2,0xffff\r";
        // Below RAM the offset wraps as an unsigned 32-bit number.
        QTest::newRow("below RAM") << QList<quint32>{7} << 0x7FFFu << QByteArray("\x07\x00", 2)
                                   << header + "0x7fff,0xfffffffe,0x7\r";
        // An empty dump still has its CSV header, while the binary form has no bytes at all.
        QTest::newRow("no words") << QList<quint32>() << 0u << QByteArray() << header;
    }

    void map_files()
    {
        // Each line gives four bytes, low byte first. "zz" and the empty line become four zero
        // bytes instead of being skipped, so the lines after them keep their offset: five lines
        // make 20 bytes.
        QCOMPARE(CQvDspMemoryFile::map_bytes({"12345678", "0000ABCD", "zz", "", "FFFFFFFF"}),
                 QByteArray("\x78\x56\x34\x12\xCD\xAB\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 20));
        QCOMPARE(CQvDspMemoryFile::map_bytes({}), QByteArray());
    }

    void loads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, trailer);
        QFETCH(int, result);
        QFETCH(QList<quint32>, expected);
        // Keeps the values of each trailer call, so the number of calls can be checked at the end.
        QList<QList<quint32>> seen;
        const QvDspTrailerFn function = [&seen](const QList<quint32> &values) {
            seen << values;
            quint32 sum = 0;
            for (const quint32 v : values)
                sum += v;
            return sum ^ 0xA5A50000u;
        };
        // The list starts with a stale 99, so a load that appended to it, or left it alone on a
        // refusal, would fail the comparison.
        QList<quint32> words{99};
        QCOMPARE(int(CQvDspMemoryFile::load_words(bytes, trailer ? function : QvDspTrailerFn(), &words)), result);
        QCOMPARE(words, expected);
        // The trailer function runs once for a good load and not at all when the bytes are
        // refused.
        QCOMPARE(seen.size(), trailer && result == int(ELoad::Words) ? 1 : 0);
    }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("trailer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<quint32>>("expected");
        const QByteArray eight("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        QTest::newRow("8 bytes") << eight << false << int(ELoad::Words)
                                 << QList<quint32>{0x0201, 0x0403, 0x0605, 0x0807};
        // Values 0x04030201 and 0x08070605: their sum 0x0C0A0806 ^ 0xA5A50000.
        QTest::newRow("8 bytes, trailer")
            << eight << true << int(ELoad::Words) << QList<quint32>{0x0201, 0x0403, 0x0605, 0x0807, 0xA9AF0806, 0xA9AF};
        // Six bytes make three 16-bit words but only one and a half 32-bit values, so the load is
        // refused and the list ends empty.
        QTest::newRow("6 bytes") << QByteArray(6, '\x01') << true << int(ELoad::NotMultiple) << QList<quint32>();
        QTest::newRow("empty") << QByteArray() << true << int(ELoad::Empty) << QList<quint32>();
    }

    void output_paths()
    {
        QFETCH(QString, chosen);
        QFETCH(QStringList, paths);
        QCOMPARE(CQvDspMemoryFile::output_paths(chosen), paths);
    }

    void output_paths_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("bin") << "d/x.bin" << QStringList{"d/x.bin"};
        QTest::newRow("csv") << "d/x.csv" << QStringList{"d/x.csv"};
        // The one suffix stands for two files, with the binary path first.
        QTest::newRow("both") << "d/x.bin&csv" << QStringList{"d/x.bin", "d/x.csv"};
        // Only the final suffix changes; folders keep their names.
        QTest::newRow("folder with .bin") << "d/x.bin/y.bin&csv" << QStringList{"d/x.bin/y.bin", "d/x.bin/y.csv"};
        QTest::newRow("folder with .bin&csv") << "d.bin&csv/y" << QStringList{"d.bin&csv/y"};
        // The suffix is matched with its case, so this name stays a single path as chosen.
        QTest::newRow("upper case") << "d/X.BIN&CSV" << QStringList{"d/X.BIN&CSV"};
    }

    void writable_names()
    {
        QVERIFY(CQvDspMemoryFile::is_bin_name("a/x.bin"));
        QVERIFY(!CQvDspMemoryFile::is_bin_name("a/X.BIN"));
        QVERIFY(CQvDspMemoryFile::is_csv_name("x.csv"));
        QVERIFY(!CQvDspMemoryFile::is_csv_name("x.csv.txt"));
    }

    void bursts()
    {
        QFETCH(bool, write);
        QFETCH(quint32, count);
        QFETCH(quint32, burst);
        QFETCH(QList<quint32>, addresses);
        QFETCH(QList<quint32>, sizes);
        // Ten words, 0x100 to 0x109, are given whatever the row's count, which lets one row ask
        // for more than there are.
        QList<quint32> words;
        for (quint32 i = 0; i < 10; ++i)
            words << 0x100 + i;
        const FQvCommHandler check = [](void *, SQvCommRxParam *) { return true; };
        const QList<SQvDspAccess> records =
            SQvDspAccess::transfer(write, count, 0x8100, words, burst, 0x70, 0x72, check);
        // Each burst takes two records: a write of the start address to 0x70, then the data at
        // 0x72.
        QCOMPARE(records.size(), 2 * addresses.size());
        quint32 next_word = 0x100;
        for (int k = 0; k < addresses.size(); ++k) {
            const SQvDspAccess &address = records.at(2 * k);
            QCOMPARE(address.kind, quint32(QV_STEP_WRITE_REGS));
            QCOMPARE(address.address, 0x70u);
            QCOMPARE(address.data, QList<quint32>{addresses.at(k)});
            // Only the data record of a read carries the answer check; the address write has none.
            QVERIFY(address.check_answer == nullptr);
            const SQvDspAccess &data = records.at(2 * k + 1);
            QCOMPARE(data.address, 0x72u);
            QCOMPARE(data.count, sizes.at(k));
            if (write) {
                QCOMPARE(data.kind, quint32(QV_STEP_WRITE_REGS));
                QCOMPARE(quint32(data.data.size()), sizes.at(k));
                QCOMPARE(data.data.first(), next_word);
                QVERIFY(data.check_answer == nullptr);
            } else {
                QCOMPARE(data.kind, quint32(QV_STEP_READ_REGS));
                QVERIFY(data.data.isEmpty());
                QVERIFY(data.check_answer == check);
            }
            // Runs on by the burst size, so the first word of the next write must follow the last
            // word of this one: 0x100, 0x104, 0x108 for bursts of 4.
            next_word += sizes.at(k);
        }
    }

    void bursts_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("burst");
        QTest::addColumn<QList<quint32>>("addresses");
        QTest::addColumn<QList<quint32>>("sizes");
        // Ten words in bursts of 4 leave 2 for the last, and each address moves on by the size of
        // the burst before it.
        QTest::newRow("10 by 4") << false << 10u << 4u << QList<quint32>{0x8100, 0x8104, 0x8108}
                                 << QList<quint32>{4, 4, 2};
        QTest::newRow("8 by 4, no short burst")
            << true << 8u << 4u << QList<quint32>{0x8100, 0x8104} << QList<quint32>{4, 4};
        QTest::newRow("burst 0 is 1") << false << 2u << 0u << QList<quint32>{0x8100, 0x8101} << QList<quint32>{1, 1};
        QTest::newRow("burst wider than the transfer")
            << true << 3u << 100u << QList<quint32>{0x8100} << QList<quint32>{3};
        // A write moves no more words than it was given.
        QTest::newRow("write of more words than given")
            << true << 12u << 4u << QList<quint32>{0x8100, 0x8104, 0x8108} << QList<quint32>{4, 4, 2};
        // A count of 0 gives no records, not even an address write.
        QTest::newRow("nothing") << false << 0u << 4u << QList<quint32>() << QList<quint32>();
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(CQvDspMemoryFileTest)
#include "test_dsp_memory_file.moc"
