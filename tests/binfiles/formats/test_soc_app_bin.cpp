/*
 * Follows an application image from version text, start address and raw bytes into a packed item
 * and back out again. pack_app_param() builds a value map whose "data_list" is a 12-byte header
 * plus the image, app_param_from_map() turns such a map into a record, and CQvBinFile saves and
 * loads the finished item. Loading can also compare version bytes inside the image with those of a
 * reference file, which check_app_version() does on its own in the table test. The tests share a
 * temporary directory member that init() renews, so files of one run are not seen by the next.
 */
#include "bin_test_util.h"

#include "binfiles/formats/soc_app_bin.h"

#include <QTemporaryDir>
#include <QtTest>

// The single name is needed for QFETCH: it is a macro, and the comma in the spelled-out map type
// would split its arguments.
typedef QMap<QString, QMap<int, int>> version_table;

namespace {
// Header version, then data type, then data version. For type 0x21 this gives data version 1, the
// one the tests below expect to be accepted.
const version_table k_versions{{"v1.0.0", {{0x00, 1}, {0x21, 1}}}};
}

class CTestSocAppBin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each row of a table. If it fails,
    // the test it was called for does not run.
    void init();
    void reference_item_and_back();
    void application_versions_data();
    void application_versions();
    void pack_refusals_data();
    void pack_refusals();
    void body_fields();
    void params_from_map_data();
    void params_from_map();
    void version_check_data();
    void version_check();
    void load_with_reference_file();

private:
    // Usable only once init() has set the directory.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Destroying a QTemporaryDir removes its directory, so the reset in init() also cleans up
    // after the run before.
    QScopedPointer<QTemporaryDir> m_dir;
};

void CTestSocAppBin::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void CTestSocAppBin::reference_item_and_back()
{
    CQvSocAppBin app_bin;
    QVariantMap values;
    // The three numbers after the type are device address, address width and data width, in that
    // order; params_from_map() shows it with distinct values.
    QVERIFY(app_bin.pack_app_param(values, 0x21, 0, 1, 1, k_versions, "v1.2.3", 0x8000, hex_bytes("112233")));
    QCOMPARE(values.value("header_ver").toString(), QStringLiteral("v1.0.0"));
    QCOMPARE(values.value("data_type").toUInt(), 0x21u);
    QCOMPARE(values.value("data_ver").toInt(), 1);
    // Version 1.2.3 is the word 0x01020300, stored low byte first as 00 03 02 01. Start address
    // 0x8000 and image size 3 follow as words, then the image: 15 numbers in total.
    QCOMPARE(values.value("data_list").value<QList<int>>(),
             byte_array_to_list(hex_bytes("00030201 00800000 03000000 112233")));

    CQvBinFile bin;
    const QString file = path("app.bin");
    QVERIFY2(bin.save_bin(file, "0.1.0", "K58340", {{0x21, values}}), qPrintable(bin.message));
    QCOMPARE(read_all(file).toHex(' '), reference_app_item().toHex(' '));

    // For load_bin() the "bin_name" entry is the path to open. With load_bin_data() further down
    // the bytes are passed in, and the name there belongs to no file.
    QVariantMap load{{"bin_name", file},
                     {"valid_chip_lst", QStringList{"K58340"}},
                     {"load_bin_type_list", QVariant::fromValue(QList<int>{0x21})}};
    QVERIFY2(bin.load_bin(load), qPrintable(bin.message));
    QCOMPARE(load.value("app_ver").toUInt(), 0x01020300u);
    QCOMPARE(load.value("start_addr").toUInt(), 0x8000u);
    QCOMPARE(load.value("data_sizes").toUInt(), 3u);
    // The same key means something else after loading: it holds the bare image, while the 12
    // header bytes have been split into "app_ver", "start_addr" and "data_sizes".
    QCOMPARE(load.value("data_list").value<QList<int>>(), (QList<int>{0x11, 0x22, 0x33}));
}

void CTestSocAppBin::application_versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("first");
    QTest::newRow("v1.2.3") << "v1.2.3" << hex_bytes("00030201");
    QTest::newRow("v1.2.3.9") << "v1.2.3.9" << hex_bytes("09030201");
    // Parts left out at the end count as 0, so 1.2 is 0x01020000.
    QTest::newRow("1.2") << "1.2" << hex_bytes("00000201");
    // A capital V is dropped like a small one. 255 in the first part sets the top bit, giving
    // 0xFF000001, so the word has to be handled as unsigned.
    QTest::newRow("V255.0.0.1") << "V255.0.0.1" << hex_bytes("010000FF");
}

void CTestSocAppBin::application_versions()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, first);
    CQvSocAppBin app_bin;
    QVariantMap values;
    QVERIFY(app_bin.pack_app_param(values, 0x21, 0, 1, 1, k_versions, text, 0, hex_bytes("01")));
    QCOMPARE(list_to_byte_array(values.value("data_list").value<QList<int>>()).left(4).toHex(' '), first.toHex(' '));
}

void CTestSocAppBin::pack_refusals_data()
{
    QTest::addColumn<version_table>("versions");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    using Versions = version_table;
    QTest::newRow("no version table") << Versions() << "v1.2.3"
                                      << "The soc app bin data version is not supported: 0.";
    // A type that the table does not list ends up as data version 0, which is refused, just as
    // with an empty table.
    QTest::newRow("no version for the type") << Versions{{"v1.0.0", {{0x00, 1}}}} << "v1.2.3"
                                             << "The soc app bin data version is not supported: 0.";
    // Here the lookup succeeds, but there is no header layout for version 2.
    QTest::newRow("data version 2") << Versions{{"v1.0.0", {{0x21, 2}}}} << "v1.2.3"
                                    << "The soc app bin data version is not supported: 2.";
    // The message quotes the text after its leading v has been taken off.
    QTest::newRow("five parts") << k_versions << "v1.2.3.4.5"
                                << "Version is too long : 1.2.3.4.5\nMax length of version is 4";
    QTest::newRow("empty text") << k_versions << ""
                                << "Input header version is not valid!";
    // Each part is stored in one byte, so 256 would spill over or be cut to 0.
    QTest::newRow("part of 256") << k_versions << "v1.256.0"
                                 << "Version is not valid : 1.256.0\nEach number of a version is 0 to 255";
    QTest::newRow("not a number") << k_versions << "vX"
                                  << "Version is not valid : X\nEach number of a version is 0 to 255";
}

void CTestSocAppBin::pack_refusals()
{
    QFETCH(version_table, versions);
    QFETCH(QString, text);
    QFETCH(QString, message);
    CQvSocAppBin app_bin;
    QVariantMap values;
    QVERIFY(!app_bin.pack_app_param(values, 0x21, 0, 1, 1, versions, text, 0x8000, hex_bytes("112233")));
    QCOMPARE(app_bin.message(), message);
    // A refusal must not leave a partly filled map that could later be saved as an item.
    QVERIFY(values.isEmpty());
}

void CTestSocAppBin::body_fields()
{
    CQvSocAppBin app_bin;
    SQvSocAppImage image;
    // A size field that disagrees with the image: the field is reported as is.
    QVERIFY(app_bin.parse_app_body(1, hex_bytes("00030201 00800000 10000000 1122"), image));
    QCOMPARE(image.app_ver, 0x01020300u);
    QCOMPARE(image.start_addr, 0x8000u);
    // The field claims 16 bytes while 2 follow the header, so data_size must not be used as the
    // length of data.
    QCOMPARE(image.data_size, 16u);
    QCOMPARE(image.data, hex_bytes("1122"));
    // Twelve bytes are a bare header and the shortest body accepted. The image object still holds
    // 11 22 from the call before, so the parser has to clear it.
    QVERIFY(app_bin.parse_app_body(1, hex_bytes("00030201 00800000 00000000"), image));
    QVERIFY(image.data.isEmpty());

    // One byte short of the header.
    QVERIFY(!app_bin.parse_app_body(1, hex_bytes("00030201 00800000 000000"), image));
    QCOMPARE(app_bin.message(), QStringLiteral("The soc app bin body is too short!"));
    QVERIFY(!app_bin.parse_app_body(2, hex_bytes("00030201 00800000 00000000"), image));
    QCOMPARE(app_bin.message(), QStringLiteral("The soc app bin data version is not supported: 2."));

    SQvSocAppImage packed{0x01020300, 0x8000, 3, hex_bytes("112233")};
    QVERIFY(app_bin.add_app_header(packed, 1));
    // The header is put in front of the data in place, so the 3 bytes become 15. The size word
    // keeps the length from before, 3.
    QCOMPARE(packed.data, hex_bytes("00030201 00800000 03000000 112233"));
    QVERIFY(!app_bin.add_app_header(packed, 0));
    QCOMPARE(app_bin.message(), QStringLiteral("The soc app bin data version is not supported: 0."));
    QCOMPARE(g_soc_app_widths.value(1).value("version_bytes"), 4);
    // Version 1 is the sole key, which matches the refusals of 0 and 2 above. A new layout needs
    // its own entry here.
    QCOMPARE(g_soc_app_widths.keys(), QList<int>{1});
}

void CTestSocAppBin::params_from_map_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("message");
    QTest::newRow("complete") << ""
                              << "Get input soc app bin parameter OK!";
    QTest::newRow("addr_bytes") << "addr_bytes"
                                << "Can not get register address bytes from parameter!";
    QTest::newRow("data_bytes") << "data_bytes"
                                << "Can not get register data bytes from parameter!";
    QTest::newRow("dev_addr") << "dev_addr"
                              << "Can not get device address from parameter!";
    QTest::newRow("data_list") << "data_list"
                               << "Can not get data list from parameter!";
    QTest::newRow("everything") << "*"
                                << "Input register bin parameter error!";
}

void CTestSocAppBin::params_from_map()
{
    QFETCH(QString, removed);
    QFETCH(QString, message);
    CQvSocAppBin app_bin;
    QVariantMap values;
    // The map comes from the packing side, so a key renamed on one side alone makes this test
    // fail.
    QVERIFY(app_bin.pack_app_param(values, 0x21, 0x2C, 2, 4, k_versions, "v1.2.3", 0x8000, hex_bytes("112233")));
    if (removed == "*")
        values.clear();
    else
        values.remove(removed);
    SQvBinPackRecord record;
    QCOMPARE(app_bin.app_param_from_map(values, record), removed.isEmpty());
    QCOMPARE(app_bin.message(), message);
    if (removed.isEmpty()) {
        QCOMPARE(record.header.addr_bytes, 2);
        QCOMPARE(record.header.data_bytes, 4);
        QCOMPARE(record.header.dev_addr, 0x2C);
        QCOMPARE(record.data, hex_bytes("00030201 00800000 03000000 112233"));
    }
    // A list of numbers in another sequence type is taken as well.
    values = {{"addr_bytes", 1}, {"data_bytes", 1}, {"dev_addr", 0}, {"data_list", QVariantList{1, 2, 0x1FF}}};
    // These four entries are enough; the version and type entries that pack_app_param() also
    // writes are not asked for.
    QVERIFY(app_bin.app_param_from_map(values, record));
    // Each number is cut to its low byte, so 0x1FF becomes FF.
    QCOMPARE(record.data, hex_bytes("0102FF"));
    values.insert("data_list", QStringList{"a"});
    QVERIFY(app_bin.app_param_from_map(values, record));
    // Elements that are no numbers do not make the call fail. It succeeds with empty data, and the
    // three bytes from the call before are gone.
    QVERIFY(record.data.isEmpty());
}

void CTestSocAppBin::version_check_data()
{
    // Image and reference file both begin at 0x8000.
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QByteArray>("reference");  // empty: no file
    QTest::addColumn<qulonglong>("ver_addr");
    QTest::addColumn<int>("ver_bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    const QString not_equal = "The version number of the loaded file is not equal to the current version number.";
    const QString outside = "The version address is outside the image!";
    const QByteArray image = hex_bytes("AA BB 01 00 00 80 CC");
    // The offset is the version address minus the start, 0x8002 - 0x8000 = 2. Bytes 2 to 5 match;
    // the differing bytes in front of them do not count.
    QTest::newRow("same version") << image << hex_bytes("00 00 01 00 00 80") << qulonglong(0x8002) << 4 << true << "";
    // A mismatch still returns true and shows only in the message, so a caller that looks at the
    // result alone will miss it.
    QTest::newRow("different version") << image << hex_bytes("00 00 02 00 00 80") << qulonglong(0x8002) << 4 << true
                                       << not_equal;
    // Offset 6 plus width 1 is 7, exactly the image size, which is still inside.
    QTest::newRow("version at the end") << image << hex_bytes("00 00 00 00 00 00 CC") << qulonglong(0x8006) << 1 << true
                                        << "";
    QTest::newRow("missing reference file")
        << image << QByteArray() << qulonglong(0x8002) << 4 << false << "Load bin file %1 error!";
    // One below the start: an unsigned subtraction without a check first would wrap to a huge
    // offset.
    QTest::newRow("below the start") << image << hex_bytes("00 00 01 00 00 80") << qulonglong(0x7FFF) << 4 << false
                                     << outside;
    // Offset 4 plus 4 is 8, beyond the 7 image bytes. The reference file has 8, so it is the image
    // that sets the limit here.
    QTest::newRow("past the image") << image << hex_bytes("00 00 01 00 00 80 CC 00") << qulonglong(0x8004) << 4 << false
                                    << outside;
    // Adding the width 4 to this address wraps round to 3 in 64 bits, so a check on the plain sum
    // could let it through.
    QTest::newRow("far past the image") << image << hex_bytes("00") << qulonglong(0xFFFFFFFFFFFFFFFF) << 4 << false
                                        << outside;
    // The image covers offsets 2 to 5, but the reference file ends after offset 4. Both lengths
    // have to be checked.
    QTest::newRow("past the reference file")
        << image << hex_bytes("00 00 01 00 00") << qulonglong(0x8002) << 4 << false << outside;
    QTest::newRow("negative width") << image << hex_bytes("00") << qulonglong(0x8002) << -1 << false << outside;
}

void CTestSocAppBin::version_check()
{
    QFETCH(QByteArray, image);
    QFETCH(QByteArray, reference);
    QFETCH(qulonglong, ver_addr);
    QFETCH(int, ver_bytes);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    const QString file = path("reference.bin");
    if (!reference.isEmpty())
        QVERIFY(write_all(file, reference));
    CQvSocAppBin app_bin;
    QCOMPARE(app_bin.check_app_version(image, file, 0x8000, ver_addr, ver_bytes), ok);
    // The path is known only at run time, since init() makes a new directory, so the row holds a
    // placeholder that is filled in here.
    QCOMPARE(app_bin.message(), QString(message).replace("%1", file));
}

void CTestSocAppBin::load_with_reference_file()
{
    // The image's version bytes 01 00 00 80 against the same bytes in the
    // reference file: equal as unsigned bytes.
    CQvSocAppBin app_bin;
    QVariantMap values;
    const QByteArray image = hex_bytes("11 22 01 00 00 80 33");
    // Version bytes are located within the bare image. The 12 header bytes added here do not shift
    // the offset, which stays 0x8002 - 0x8000 = 2.
    QVERIFY(app_bin.pack_app_param(values, 0x21, 0, 1, 1, k_versions, "v1.2.3", 0x8000, image));
    CQvBinFile bin;
    QByteArray item;
    QVERIFY(bin.build_bin("0.1.0", "K58340", {{0x21, values}}, item));
    const QString reference = path("fw.bin");
    // The file ends right after the version, 2 + 4 = 6 bytes, and may be shorter than the image.
    QVERIFY(write_all(reference, hex_bytes("00 00 01 00 00 80")));

    QVariantMap info{{"start_addr", 0x8000}, {"path", reference}, {"ver_addr", 0x8002}, {"ver_addr_bytes", 4}};
    QVariantMap load{{"bin_name", "app"}, {"valid_chip_lst", QStringList{"K58340"}}, {"app_info_dict", info}};
    QVERIFY2(bin.load_bin_data(item, load), qPrintable(bin.message));
    QCOMPARE(bin.message, QString());
    QCOMPARE(load.value("data_list").value<QList<int>>(), byte_array_to_list(image));

    QVERIFY(write_all(reference, hex_bytes("00 00 02 00 00 80")));
    // The item still loads when the versions differ, and the message carries the warning. A
    // message is therefore no proof of failure.
    QVERIFY(bin.load_bin_data(item, load));
    QCOMPARE(bin.message,
             QStringLiteral("The version number of the loaded file is not equal to the current version number."));

    info.insert("path", path("missing.bin"));
    // A new map is needed: the old one still has "data_list" from the loads that worked, which
    // would spoil the check that a failed load leaves none.
    load = {{"bin_name", "app"}, {"valid_chip_lst", QStringList{"K58340"}}, {"app_info_dict", info}};
    QVERIFY(!bin.load_bin_data(item, load));
    QCOMPARE(bin.message, QStringLiteral("Load bin file %1 error!").arg(path("missing.bin")));
    QVERIFY(!load.contains("data_list"));

    // Without "ver_addr" no comparison runs.
    info.remove("ver_addr");
    // The path still points to the missing file, so a successful load shows that the file is not
    // needed without a version address.
    load = {{"bin_name", "app"}, {"valid_chip_lst", QStringList{"K58340"}}, {"app_info_dict", info}};
    QVERIFY(bin.load_bin_data(item, load));
    QVERIFY(load.contains("data_list"));
}

QTEST_APPLESS_MAIN(CTestSocAppBin)
#include "test_soc_app_bin.moc"
