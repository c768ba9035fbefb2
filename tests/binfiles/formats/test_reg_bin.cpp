/*
 * Packs register address and data pairs into the binary body of a bin item, reads them back at
 * several widths, and checks the message left by each refusal. A slot ending in "_data" fills a
 * table, and Qt Test runs the slot of the same name without that ending once per row. Results of a
 * read travel through a map: the reader takes the widths from "reg_addr_bytes" and "reg_bytes" and
 * leaves the pairs in "reg_lst". The last test sends the same kind of body through the CQvBinFile
 * container instead of calling CQvRegBin directly.
 */
#include "bin_test_util.h"

#include <QtTest>

class CTestRegBin : public QObject
{
    Q_OBJECT

private slots:
    void pack_body_data();
    void pack_body();
    void read_body_data();
    void read_body();
    void params_from_map_data();
    void params_from_map();
    void pair_list_variants();
    void make_param();
    void widths_round_trip_through_files();
};

void CTestRegBin::pack_body_data()
{
    QTest::addColumn<int>("addr_bytes");
    QTest::addColumn<int>("data_bytes");
    QTest::addColumn<QByteArray>("body");
    // A body is a four-byte little-endian count followed by address and data of each pair. In the
    // 2/4 row address 0x10 becomes 10 00 and value 0xAB becomes AB 00 00 00, so a pair takes 6
    // bytes and the body 4 + 2 * 6 = 16.
    QTest::newRow("1/1") << 1 << 1 << hex_bytes("02000000 10 AB 11 CD");
    QTest::newRow("2/4") << 2 << 4 << hex_bytes("02000000 1000 AB000000 1100 CD000000");
    QTest::newRow("4/2") << 4 << 2 << hex_bytes("02000000 10000000 AB00 11000000 CD00");
}

void CTestRegBin::pack_body()
{
    QFETCH(int, addr_bytes);
    QFETCH(int, data_bytes);
    QFETCH(QByteArray, body);
    SQvRegBinParam param;
    param.addr_bytes = addr_bytes;
    param.data_bytes = data_bytes;
    param.reg_nums = 2;
    param.regs = reference_pairs();
    CQvRegBin reg_bin;
    QByteArray packed;
    QVERIFY(reg_bin.pack_reg_body(param, packed));
    // Comparing hex text instead of raw bytes makes a failure print readable values.
    QCOMPARE(packed.toHex(' '), body.toHex(' '));

    // The body carries a count but no widths, so the reader has to be told the same widths that
    // were used for packing.
    QVariantMap load{{"reg_addr_bytes", addr_bytes}, {"reg_bytes", data_bytes}};
    QVERIFY(reg_bin.read_reg_body(packed, load));
    QCOMPARE(pair_list_from_variant(load.value("reg_lst")), reference_pairs());
}

void CTestRegBin::read_body_data()
{
    QTest::addColumn<QByteArray>("body");
    // The widths are QVariant columns so that a row can hold text, or an invalid value that makes
    // read_body() leave the key out of the map.
    QTest::addColumn<QVariant>("addr_bytes");
    QTest::addColumn<QVariant>("data_bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<pair_addr_data>>("pairs");
    const QString ok = "Get register address and data from bin data OK";
    const QString length = "Validate register bin data length error!";
    using Pairs = QList<pair_addr_data>;
    QTest::newRow("two pairs") << hex_bytes("02000000 10AB 11CD") << QVariant(1) << QVariant(1) << true << ok
                               << reference_pairs();
    // Three pairs of 1 + 1 bytes need 4 + 3 * 2 = 10 bytes, and the body has 8.
    QTest::newRow("count 3, two pairs") << hex_bytes("03000000 10AB 11CD") << QVariant(1) << QVariant(1) << false
                                        << length << Pairs();
    // A surplus is refused like a shortage: one pair needs 6 bytes and 8 are given.
    QTest::newRow("count 1, two pairs") << hex_bytes("01000000 10AB 11CD") << QVariant(1) << QVariant(1) << false
                                        << length << Pairs();
    QTest::newRow("count 0, no pairs") << hex_bytes("00000000") << QVariant(1) << QVariant(1) << true << ok << Pairs();
    // A count of 0 switches the length check off, and pairs are taken from whatever bytes follow.
    // Of the three bytes here 10 AB makes a pair and the odd 11 is dropped.
    QTest::newRow("count 0, a pair and a half") << hex_bytes("00000000 10AB 11") << QVariant(1) << QVariant(1) << true
                                                << ok << Pairs{pair_addr_data(0x10, 0xAB)};
    // As a signed number the count is -1 and is treated like 0, so both pairs are read. Taken as
    // unsigned it would ask for far more bytes than there are.
    QTest::newRow("negative count") << hex_bytes("FFFFFFFF 10AB 11CD") << QVariant(1) << QVariant(1) << true << ok
                                    << reference_pairs();
    // 4 + 0x40000000 * 4 wraps to 4 in 32 bits.
    QTest::newRow("count that wraps") << hex_bytes("00000040") << QVariant(2) << QVariant(2) << false << length
                                      << Pairs();
    // Two bytes cannot even hold the count. This is a length error, while a body of no bytes has
    // its own message.
    QTest::newRow("shorter than the count")
        << hex_bytes("0200") << QVariant(1) << QVariant(1) << false << length << Pairs();
    QTest::newRow("empty") << QByteArray() << QVariant(1) << QVariant(1) << false << "Input bin data is empty"
                           << Pairs();
    QTest::newRow("no address width") << hex_bytes("00000000") << QVariant() << QVariant(1) << false
                                      << "Input register address bytes error" << Pairs();
    QTest::newRow("address width no number") << hex_bytes("00000000") << QVariant("two") << QVariant(1) << false
                                             << "Input register address bytes error" << Pairs();
    // Cut to 16 bits, 0x10001 would become 1, a usable width, so the range has to be checked on
    // the full number.
    QTest::newRow("address width beyond 16 bits") << hex_bytes("00000000") << QVariant(0x10001) << QVariant(1) << false
                                                  << "Input register address bytes error" << Pairs();
    QTest::newRow("data width 0") << hex_bytes("00000000") << QVariant(1) << QVariant(0) << false
                                  << "Input register data bytes error" << Pairs();
    // The eight data bytes are little-endian, so the low 32 bits are the first four of them: 11 22
    // 33 44 gives 0x44332211. The length check still counts the full width, 4 + 1 + 8 = 13 bytes.
    QTest::newRow("wide values keep their low 32 bits")
        << hex_bytes("01000000 01 1122334455667788") << QVariant(1) << QVariant(8) << true << ok
        << Pairs{pair_addr_data(1, 0x44332211)};
}

void CTestRegBin::read_body()
{
    QFETCH(QByteArray, body);
    QFETCH(QVariant, addr_bytes);
    QFETCH(QVariant, data_bytes);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QList<pair_addr_data>, pairs);
    QVariantMap load;
    if (addr_bytes.isValid())
        load.insert("reg_addr_bytes", addr_bytes);
    if (data_bytes.isValid())
        load.insert("reg_bytes", data_bytes);
    CQvRegBin reg_bin;
    QCOMPARE(reg_bin.read_reg_body(body, load), ok);
    QCOMPARE(reg_bin.message, message);
    // The key is expected after a refusal too, holding an empty list, so that a stale or absent
    // entry cannot pass for a result.
    QVERIFY(load.contains("reg_lst"));
    QCOMPARE(pair_list_from_variant(load.value("reg_lst")), pairs);
}

void CTestRegBin::params_from_map_data()
{
    // The name of the one key to take out of a full map. Empty text keeps the map whole and "*"
    // empties it.
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("message");
    QTest::newRow("complete") << ""
                              << "Get input register bin parameter OK!";
    QTest::newRow("addr_bytes") << "addr_bytes"
                                << "Can not get register address bytes from parameter!";
    QTest::newRow("data_bytes") << "data_bytes"
                                << "Can not get register data bytes from parameter!";
    QTest::newRow("dev_addr") << "dev_addr"
                              << "Can not get device address from parameter!";
    QTest::newRow("reg_nums") << "reg_nums"
                              << "Can not get registers numbers from parameter!";
    QTest::newRow("regs_info") << "regs_info"
                               << "Can not get registers information from parameter!";
    QTest::newRow("everything") << "*"
                                << "Input register bin parameter error!";
}

void CTestRegBin::params_from_map()
{
    QFETCH(QString, removed);
    QFETCH(QString, message);
    // Address width, data width and device address all differ, so values landing in the wrong
    // field would show up below.
    QVariantMap values = reg_save_values(reference_pairs(), 2, 4, 0x2C);
    if (removed == "*")
        values.clear();
    else
        values.remove(removed);
    CQvRegBin reg_bin;
    SQvRegBinParam param;
    QCOMPARE(reg_bin.reg_param_from_map(values, param), removed.isEmpty());
    QCOMPARE(reg_bin.message, message);
    if (removed.isEmpty()) {
        QCOMPARE(param.addr_bytes, 2);
        QCOMPARE(param.data_bytes, 4);
        QCOMPARE(param.dev_addr, 0x2C);
        QCOMPARE(param.reg_nums, 2);
        QCOMPARE(param.regs, reference_pairs());
    }
}

void CTestRegBin::pair_list_variants()
{
    // The id returned by the registration, the id found by name and the id inside a converted
    // variant must agree, or lookups by type name would miss the list.
    const int id = register_pair_addr_data_type();
    QCOMPARE(QMetaType::type("QList<pair_addr_data>"), id);
    const QVariant list = pair_list_to_variant(reference_pairs());
    QCOMPARE(list.userType(), id);
    // The registered list iterates as a sequence.
    QVERIFY(list.canConvert<QVariantList>());
    int count = 0;
    for (const QVariant &element : list.value<QSequentialIterable>()) {
        QCOMPARE(element.value<pair_addr_data>(), reference_pairs().at(count));
        ++count;
    }
    // Without this check a loop that never ran would pass.
    QCOMPARE(count, 2);

    bool ok = false;
    const QVariantList elements{QVariant::fromValue(pair_addr_data(1, 2)), QVariant::fromValue(pair_addr_data(3, 4))};
    QCOMPARE(pair_list_from_variant(elements, &ok), (QList<pair_addr_data>{{1, 2}, {3, 4}}));
    QVERIFY(ok);
    // The returned list is merely empty when the elements are no pairs, so the flag is what tells
    // the failure.
    QCOMPARE(pair_list_from_variant(QStringList{"1", "2"}, &ok), QList<pair_addr_data>());
    QVERIFY(!ok);
    QCOMPARE(pair_list_from_variant(QVariant(5), &ok), QList<pair_addr_data>());
    QVERIFY(!ok);

    // A save map whose pairs cannot be read writes the count and no pairs.
    QVariantMap values = reg_save_values(reference_pairs(), 1, 1, 0);
    values.insert("regs_info", 5);
    CQvRegBin reg_bin;
    SQvRegBinParam param;
    QVERIFY(reg_bin.reg_param_from_map(values, param));
    QByteArray body;
    QVERIFY(reg_bin.pack_reg_body(param, body));
    QCOMPARE(body, hex_bytes("02000000"));
}

void CTestRegBin::make_param()
{
    SQvRegBinRequest request;
    request.data_type = 0;
    request.regs = reference_pairs();
    request.addr_bytes = 2;
    request.data_bytes = 4;
    request.dev_addr = 0x2C;
    // The outer key is the header version; the inner map leads from data type to data version.
    // Type 0 therefore yields "v1.0.0" and 1.
    request.versions = {{"v1.0.0", {{0x00, 1}, {0x21, 1}}}};
    SQvRegBinParam param = make_reg_bin_param(request);
    QCOMPARE(param.header_ver, QStringLiteral("v1.0.0"));
    QCOMPARE(param.data_ver, 1);
    QCOMPARE(param.data_type, 0);
    QCOMPARE(param.addr_bytes, 2);
    QCOMPARE(param.data_bytes, 4);
    QCOMPARE(param.dev_addr, 0x2C);
    // The request has no count of its own; it follows from the length of the pair list.
    QCOMPARE(param.reg_nums, 2);
    QCOMPARE(param.regs, reference_pairs());

    // Nothing is made up for a table without the type, or without anything.
    request.versions = {{"v1.0.0", {{0x21, 1}}}};
    // The table knows type 0x21 but the request asks for 0, so the header version stays empty and
    // the data version 0.
    param = make_reg_bin_param(request);
    QCOMPARE(param.header_ver, QString());
    QCOMPARE(param.data_ver, 0);
    request.versions.clear();
    param = make_reg_bin_param(request);
    QCOMPARE(param.header_ver, QString());
    QCOMPARE(param.reg_nums, 2);
}

void CTestRegBin::widths_round_trip_through_files()
{
    // 2-byte addresses, 4-byte values, through the container.
    QList<pair_addr_data> regs;
    // 300 pairs make the count 0x012C, which needs more than one byte. The last pair is 0x112B
    // with 0xA500082D, so the values also use the top bit of 32.
    for (quint32 i = 0; i < 300; ++i)
        regs.append(pair_addr_data(0x1000 + i, 0xA5000000u + i * 7));
    CQvBinFile bin;
    QByteArray item;
    QVERIFY(bin.build_bin("0.1.0", "K58340", {{0x00, reg_save_values(regs, 2, 4, 0x2C)}}, item));
    // The body takes 4 + 300 * 6 = 1804 bytes, and the container adds 60 around it.
    QCOMPARE(item.size(), 60 + 4 + 300 * 6);
    QVariantMap load{
        {"bin_name", "regs"}, {"valid_chip_lst", QStringList{"K58340"}}, {"reg_addr_bytes", 2}, {"reg_bytes", 4}};
    QVERIFY2(bin.load_bin_data(item, load), qPrintable(bin.message));
    QCOMPARE(pair_list_from_variant(load.value("reg_lst")), regs);
}

// Runs the slots without an application object. The moc output is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(CTestRegBin)
#include "test_reg_bin.moc"
