/*
 * Tests the bin container from both sides: the header, version and check sum helpers on their own,
 * then items being built and saved, then items being loaded. Expected bytes come from fixed
 * reference items, so a changed layout fails even where saving and loading still agree with each
 * other. An SLoadCase describes one item; make_item() packs it and damages it as asked, and
 * load_ladder() and compare_data_version() load the result. Many checks also compare the message
 * member, because it tells which check stopped a load or a save. init() gives each run a fresh
 * folder.
 */
#include "bin_test_util.h"

#include "binfiles/formats/soc_app_bin.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One container file and the load map it is loaded with. Defaults give the
// register item of the reference.
struct SLoadCase
{
    // At most 16 characters reach the item: the first 8 go into the chip field, the next 8 into
    // the reserved field. make_item() drops the rest of a longer name.
    QString chip = QStringLiteral("VERBOLAN");
    int data_type = 0;
    int data_ver = 1;
    // Added to the true body size for the header's length field: with -1, a body of 8 bytes is
    // announced as 7.
    int len_delta = 0;
    int addr_bytes = 1;
    int data_bytes = 1;
    // A little-endian count of 2, then two pairs of a one-byte address and a one-byte value.
    // Changing the widths above does not reshape these bytes.
    QByteArray body = hex_bytes("02 00 00 00 10 AB 11 CD");
    // Counted from the start of the item, check sum included, so the header is 0 to 59 and the
    // body starts at 60. A negative value leaves the item as packed.
    int patch_at = -1;  // bytes replaced after packing
    QByteArray patch;
    bool fix_sum = true;    // check sum recomputed after the patch
    int size_limit = -1;    // the file cut to this many bytes
    QVariant map_addr = 1;  // invalid: key absent
    QVariant map_data = 1;
    QVariant chips = QStringList{QStringLiteral("VERBOLAN")};
    // Handed to set_any_data_version() before the load; when false, a register item of data
    // version 2 is refused.
    bool any_version = false;
    bool ok = true;
    // In an expected message, %1 stands for the path of the loaded file. That path lies in a
    // temporary folder and is known only once the row runs.
    QString message = QStringLiteral("Get register address and data from bin data OK");
};

}  // namespace

// QFETCH is a macro, and the comma in QMap<int, QVariantMap> would split its arguments; the
// one-word name avoids that.
typedef QMap<int, QVariantMap> save_items;

// Lets QTest::addColumn and QFETCH carry an SLoadCase inside a QVariant. It has to stand at global
// scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(SLoadCase)

class CTestBinFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reference_register_item();
    void header_fields_of_reference();
    void version_texts_data();
    void version_texts();
    void byte_values_data();
    void byte_values();
    void check_sum();
    void dictionary_and_sizes();
    void pack_failures_data();
    void pack_failures();
    void load_ladder_data();
    void load_ladder();
    void every_changed_byte_fails_the_check_sum();
    void load_map_without_name();
    void read_file_errors();
    void files_beyond_the_bound_data();
    void files_beyond_the_bound();
    void save_highest_type_wins();
    void save_long_chip_name();
    void save_refusals_data();
    void save_refusals();
    void save_into_missing_folder();
    void compare_data_version_data();
    void compare_data_version();
    void type_list_and_params();
    void split_and_lists();

private:
    QByteArray make_item(const SLoadCase &c);
    // Good only within the current run, since init() replaces the folder before the next one.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Owns the folder; resetting the pointer destroys the old QTemporaryDir, which removes its
    // files from disk.
    QScopedPointer<QTemporaryDir> m_dir;
};

// Packs the case into a complete item of 60 header bytes and the body. The steps after packing
// depend on their order: the patch comes first, the check sum is then recomputed over the patched
// bytes, and the cut comes last so that nothing touches a shortened item.
QByteArray CTestBinFile::make_item(const SLoadCase &c)
{
    CQvBinFile bin;
    SQvBinHeader header;
    header.header_ver = QStringLiteral("v1.0.0");
    header.data_type = c.data_type;
    header.data_ver = c.data_ver;
    header.data_len = c.body.size() + c.len_delta;
    header.ui_ver = QStringLiteral("0.1.0");
    // For "VERBOLAN1234" the chip field gets "VERBOLAN" and the reserved field "1234"; a name of 8
    // characters or fewer leaves the reserved field empty.
    header.ui_chip_model = c.chip.left(8);
    header.reserved = c.chip.size() > 8 ? c.chip.mid(8, 8) : QString();
    header.addr_bytes = c.addr_bytes;
    header.data_bytes = c.data_bytes;
    header.dev_addr = 0x2C;
    QByteArray item = bin.pack_item(header, c.body);
    // QVERIFY returns without a value and cannot be used in a function that returns one. An item
    // that cannot be packed is a mistake in the row itself, so the whole run stops.
    if (item.isEmpty())
        qFatal("cannot pack: %s", qPrintable(bin.message));
    if (c.patch_at >= 0)
        item.replace(c.patch_at, c.patch.size(), c.patch);
    // With a matching sum, the load gets past the check sum and reaches the check that the row is
    // about.
    if (c.fix_sum)
        fix_check_sum(item);
    if (c.size_limit >= 0)
        item.truncate(c.size_limit);
    return item;
}

// Qt Test calls this before each test function and, for a function with a data table, before each
// row. Files of an earlier row are therefore gone, which save_refusals() relies on when it lists
// the folder.
void CTestBinFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

// Takes one register item through saving, building in memory and loading. The saved file and the
// built bytes must both equal the reference, so save_bin() adds nothing around the item that
// build_bin() returns.
void CTestBinFile::reference_register_item()
{
    CQvBinFile bin;
    QMap<int, QVariantMap> items;
    items.insert(0x00, reg_save_values(reference_pairs(), 1, 1, 0x2C));
    const QString file = path("regs.bin");
    QVERIFY2(bin.save_bin(file, "0.1.0", "VERBOLAN", items), qPrintable(bin.message));
    QCOMPARE(bin.message, QStringLiteral("Save bin file %1 OK!").arg(file));
    QCOMPARE(read_all(file).toHex(' '), reference_reg_item().toHex(' '));

    QByteArray built;
    QVERIFY(bin.build_bin("0.1.0", "VERBOLAN", items, built));
    QCOMPARE(built, reference_reg_item());

    // The map serves both ways: it names the file and the accepted chips, widths and types, and
    // load_bin() puts the pairs it read into the same map under "reg_lst".
    QVariantMap load{{"bin_name", file},
                     {"valid_chip_lst", QStringList{"VERBOLAN"}},
                     {"reg_addr_bytes", 1},
                     {"reg_bytes", 1},
                     {"load_bin_type_list", QVariant::fromValue(QList<int>{0})}};
    // A second object does the loading, so the result cannot depend on anything the saving object
    // remembers.
    CQvBinFile loader;
    QVERIFY2(loader.load_bin(load), qPrintable(loader.message));
    QCOMPARE(loader.message, QStringLiteral("Get register address and data from bin data OK"));
    QCOMPARE(pair_list_from_variant(load.value("reg_lst")), reference_pairs());
    // Code that takes the list out of the map by type needs exactly this type, not a list of
    // variants with equal contents.
    QCOMPARE(load.value("reg_lst").userType(), QMetaType::type("QList<pair_addr_data>"));
}

// Follows the order in which a header has to be read: the version at bytes 4 to 7 first, then the
// dictionary for that version, then the fields that the dictionary places within the first 60
// bytes.
void CTestBinFile::header_fields_of_reference()
{
    CQvBinFile bin;
    const QByteArray item = reference_reg_item();
    QCOMPARE(bin.read_header_version(item), QStringLiteral("v1.0.0"));
    const SQvBinHeader header = bin.parse_header(bin.header_dictionary("v1.0.0"), item.left(60));
    QCOMPARE(header.header_ver, QStringLiteral("v1.0.0"));
    QCOMPARE(header.data_type, 0);
    QCOMPARE(header.data_ver, 1);
    QCOMPARE(header.data_len, 8);
    // Saved from "0.1.0", the program version reads back with a leading v, so the two texts must
    // not be compared directly.
    QCOMPARE(header.ui_ver, QStringLiteral("v0.1.0"));
    QCOMPARE(header.ui_chip_model, QStringLiteral("VERBOLAN"));
    QCOMPARE(header.addr_bytes, 1);
    QCOMPARE(header.data_bytes, 1);
    QCOMPARE(header.dev_addr, 0x2C);
    // Sixteen zero bytes read back as an empty text, not as sixteen zero characters.
    QCOMPARE(header.reserved, QString());

    // Bytes shorter than the header are not read.
    QCOMPARE(bin.parse_header(bin.header_dictionary("v1.0.0"), item.left(59)).header_ver, QString());
    QCOMPARE(bin.message, QStringLiteral("Get bin header information fail!"));
    // An empty dictionary, as an unsupported version yields, gives an empty header even though the
    // item itself is complete.
    QCOMPARE(bin.parse_header(bin_header_dict(), item).header_ver, QString());
    QCOMPARE(bin.read_header_version(QByteArray()), QString());
    QCOMPARE(bin.message, QStringLiteral("Can not analysis bin data format!\nWhich should be list instance!"));
}

// Each row gives a text with its field width, byte order and kind, the bytes expected, the text
// read back from them, and the message. Empty bytes mark a refusal, and such a row has no text to
// read back.
void CTestBinFile::version_texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("endian");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("back");  // read back with the same settings
    QTest::addColumn<QString>("message");
    const QString ok = "Get bin version list OK";
    const QByteArray none;
    QTest::newRow("v1.0.0") << "v1.0.0" << 4 << "big"
                            << "num" << hex_bytes("00000001") << "v1.0.0" << ok;
    // In big order the first number lands in the last byte: 1, 2, 3 become 00 03 02 01, with the
    // unused fourth number as a leading zero.
    QTest::newRow("v1.2.3") << "v1.2.3" << 4 << "big"
                            << "num" << hex_bytes("00030201") << "v1.2.3" << ok;
    QTest::newRow("V1.2.3") << "V1.2.3" << 4 << "big"
                            << "num" << hex_bytes("00030201") << "v1.2.3" << ok;
    // A fourth number of zero cannot be told from a missing one: the bytes are those of v1.2.3,
    // and so is the text read back. The next row shows that any other fourth number is kept.
    QTest::newRow("v1.2.3.0") << "v1.2.3.0" << 4 << "big"
                              << "num" << hex_bytes("00030201") << "v1.2.3" << ok;
    QTest::newRow("v1.2.3.4") << "v1.2.3.4" << 4 << "big"
                              << "num" << hex_bytes("04030201") << "v1.2.3.4" << ok;
    // Without dots the text is a single number, 0. Reading back writes at least three numbers,
    // hence v0.0.0.
    QTest::newRow("00000000") << "00000000" << 4 << "big"
                              << "num" << hex_bytes("00000000") << "v0.0.0" << ok;
    // 255 is the largest number a byte holds; the row 256 below is the first value refused.
    QTest::newRow("255") << "v255.0.1" << 4 << "big"
                         << "num" << hex_bytes("000100FF") << "v255.0.1" << ok;
    // Blanks around a number and a plus sign before it are accepted and leave no trace in the
    // bytes.
    QTest::newRow("blanks and a plus") << "v1. 2 .+3" << 4 << "big"
                                       << "num" << hex_bytes("00030201") << "v1.2.3" << ok;
    // A number a byte cannot give back is refused, not stored as another.
    const QString not_valid = "Version is not valid : %1\nEach number of a version is 0 to 255";
    QTest::newRow("256") << "1.256.0" << 4 << "big"
                         << "num" << none << "" << not_valid.arg("1.256.0");
    // Cut to one byte, 300 would be stored as 44. The row uses little order, so the range check is
    // covered for both orders.
    QTest::newRow("part of 300") << "v1.300.3" << 4 << "little"
                                 << "num" << none << "" << not_valid.arg("1.300.3");
    QTest::newRow("not a number") << "v1.x.3" << 4 << "big"
                                  << "num" << none << "" << not_valid.arg("1.x.3");
    QTest::newRow("empty part") << "v1..3" << 4 << "big"
                                << "num" << none << "" << not_valid.arg("1..3");
    // The leading v is removed before the numbers are checked, which is why the message quotes an
    // empty text. A text that is empty from the start gets a different message, in the row "empty"
    // below.
    QTest::newRow("v alone") << "v" << 4 << "big"
                             << "num" << none << "" << not_valid.arg("");
    // The three bytes are the UTF-8 form of U+FF12, a digit two by Unicode's classification but
    // not an ASCII digit.
    QTest::newRow("full-width digit") << QString::fromUtf8("v1.\xEF\xBC\x92.3") << 4 << "big"
                                      << "num" << none << "" << not_valid.arg(QString::fromUtf8("1.\xEF\xBC\x92.3"));
    QTest::newRow("negative") << "v1.-1.3" << 4 << "big"
                              << "num" << none << "" << not_valid.arg("1.-1.3");
    QTest::newRow("hexadecimal") << "v1.0x10" << 4 << "big"
                                 << "num" << none << "" << not_valid.arg("1.0x10");
    // Little order puts the first number first and fills up with zeros at the end: 01 02 03 00.
    QTest::newRow("little") << "v1.2.3" << 4 << "little"
                            << "num" << hex_bytes("01020300") << "v1.2.3" << ok;
    // Five numbers need five bytes and the field has four, so the text is refused rather than
    // shortened.
    QTest::newRow("five parts") << "v1.2.3.4.5" << 4 << "big"
                                << "num" << none << ""
                                << "Version is too long : 1.2.3.4.5\nMax length of version is 4";
    QTest::newRow("empty") << "" << 4 << "big"
                           << "num" << none << ""
                           << "Input header version is not valid!";
    QTest::newRow("type") << "v1" << 4 << "big"
                          << "text" << none << ""
                          << "Input header version type error : text";
    QTest::newRow("endian") << "v1" << 4 << "middle"
                            << "num" << none << ""
                            << "Input header version endian error : middle";
    // For the kind "ascii" each character takes one byte; little order keeps the reading order and
    // pads the end with zeros.
    QTest::newRow("chip") << "K58340" << 8 << "little"
                          << "ascii" << hex_bytes("4B35383334300000") << "K58340" << ok;
    // Big order reverses the characters as well: A is 41 and B is 42, so "AB" in four bytes is 00
    // 00 42 41.
    QTest::newRow("chip big") << "AB" << 4 << "big"
                              << "ascii" << hex_bytes("00004241") << "AB" << ok;
    // The second character fits one byte as E4; the third does not and becomes zero, where reading
    // back stops. The conversion itself reports success, so the refusal of such chip names has to
    // come from saving, as save_refusals_data() shows.
    QTest::newRow("chip beyond Latin-1") << QString::fromUtf8("A\xC3\xA4\xE4\xB8\xAD") << 4 << "little"
                                         << "ascii" << hex_bytes("41E40000") << QString::fromUtf8("A\xC3\xA4") << ok;
    QTest::newRow("chip too long") << "VERBOLAN1" << 8 << "little"
                                   << "ascii" << none << ""
                                   << "Version is too long : VERBOLAN1\nMax length of version is 8";
}

void CTestBinFile::version_texts()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, endian);
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, back);
    QFETCH(QString, message);
    CQvBinFile bin;
    QCOMPARE(bin.version_to_bytes(text, width, endian, type).toHex(' '), bytes.toHex(' '));
    QCOMPARE(bin.message, message);
    // A refused text has no bytes to turn back.
    if (!bytes.isEmpty())
        QCOMPARE(bin.bytes_to_version(bytes, width, endian, type), back);
}

// The last column is the value read back from the bytes, which differs from the first one where
// the count is too small to hold it.
void CTestBinFile::byte_values_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("endian");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("back");
    QTest::newRow("little") << quint64(0x1F3) << 4 << "little" << hex_bytes("F3010000") << quint64(0x1F3);
    QTest::newRow("big") << quint64(0x1F3) << 4 << "big" << hex_bytes("000001F3") << quint64(0x1F3);
    // Only the low bytes survive: two bytes of 0x11223344 are 44 33, which read back as 0x3344.
    QTest::newRow("cut to count") << quint64(0x11223344) << 2 << "little" << hex_bytes("4433") << quint64(0x3344);
    QTest::newRow("eight bytes") << quint64(0x8877665544332211) << 8 << "little" << hex_bytes("1122334455667788")
                                 << quint64(0x8877665544332211);
    // A count above eight is filled with zeros, and those extra bytes do not disturb the value
    // when it is read back.
    QTest::newRow("beyond eight bytes") << quint64(0x8877665544332211) << 10 << "little"
                                        << hex_bytes("11223344556677880000") << quint64(0x8877665544332211);
    // The order name is compared with its case: "LITTLE" is unknown and yields no bytes, and zero
    // on the way back. That zero cannot be told from a stored zero.
    QTest::newRow("bad endian") << quint64(1) << 4 << "LITTLE" << QByteArray() << quint64(0);
    QTest::newRow("no count") << quint64(1) << 0 << "little" << QByteArray() << quint64(0);
}

void CTestBinFile::byte_values()
{
    QFETCH(quint64, value);
    QFETCH(int, count);
    QFETCH(QString, endian);
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, back);
    QCOMPARE(value_to_byte_list(value, count, endian).toHex(' '), bytes.toHex(' '));
    QCOMPARE(byte_list_to_value(bytes, count, endian), back);

    // Inserting at position 1 must push BB behind the new bytes without overwriting it: the two
    // bytes of 0x3344 give AA 44 33 BB.
    QByteArray list = hex_bytes("AABB");
    if (!bytes.isEmpty()) {
        QVERIFY(insert_value_bytes(list, value, count, 1, endian == "little"));
        QCOMPARE(list.toHex(), (hex_bytes("AA") + bytes + hex_bytes("BB")).toHex());
    }
    // A count of zero is refused even at a valid position; the two calls after it pass a good
    // count with a position just beyond the end and one before the start.
    QVERIFY(!insert_value_bytes(list, value, 0, 0, true));
    QVERIFY(!insert_value_bytes(list, value, 4, list.size() + 1, true));
    QVERIFY(!insert_value_bytes(list, value, 4, -1, true));
}

// Covers the plain byte sum and its comparison with the sum stored at the front of an item. The
// stored four bytes are not part of the sum.
void CTestBinFile::check_sum()
{
    CQvBinFile bin;
    // Bytes adding up to 0x1F3.
    const QByteArray bytes = hex_bytes("FF F4");
    // 0xFF + 0xF4 is 255 + 244 = 499 = 0x1F3, stored with the lowest byte first.
    QCOMPARE(bin.check_sum_bytes(bytes, 4), hex_bytes("F3010000"));
    QVERIFY(bin.check_sum_bytes(bytes, 0).isEmpty());

    const bin_header_dict dict = bin.header_dictionary("v1.0.0");
    QVERIFY(bin.verify_check_sum(hex_bytes("F3010000") + bytes, dict));
    QCOMPARE(bin.message, QStringLiteral("Convert data to byte list OK!"));
    // The low two bytes are right and only the highest one differs, so all four bytes have to be
    // compared.
    QVERIFY(!bin.verify_check_sum(hex_bytes("F3010001") + bytes, dict));
    QCOMPARE(bin.message, QStringLiteral("Check sum is not valid!"));
    // Two bytes are fewer than the sum field itself; this is reported as a wrong sum, not as a
    // separate error.
    QVERIFY(!bin.verify_check_sum(hex_bytes("F301"), dict));
    QCOMPARE(bin.message, QStringLiteral("Check sum is not valid!"));
    // Without a dictionary the place of the sum is unknown, so a correct item fails too, with a
    // message of its own.
    QVERIFY(!bin.verify_check_sum(reference_reg_item(), bin_header_dict()));
    QCOMPARE(bin.message, QStringLiteral("Get check sum list error!"));
}

void CTestBinFile::dictionary_and_sizes()
{
    CQvBinFile bin;
    const bin_header_dict dict = bin.header_dictionary("v1.0.0");
    QCOMPARE(bin.message, QStringLiteral("Get bin header dictionary OK"));
    // Nine fields of 4 bytes, the chip name of 8 and the reserved field of 16 make 36 + 8 + 16 =
    // 60.
    QCOMPARE(bin.header_size(dict), quint64(60));
    QCOMPARE(bin.message, QStringLiteral("Get bin header size OK"));
    // The first number of an entry is the field's width in bytes: 8 for the chip name and 4 for
    // the header version.
    QCOMPARE(dict.value("ui_chip_model"), (QList<int>{8, 30}));
    QCOMPARE(dict.value("header_ver"), (QList<int>{4, 21}));
    QCOMPARE(bin.field_width("reserved", dict), 16);
    // An unknown field has width 0 and raises no error, so a misspelt name shows up only in the
    // result.
    QCOMPARE(bin.field_width("nothing", dict), 0);
    QVERIFY(bin.header_dictionary("v2.0.0").isEmpty());
    QCOMPARE(bin.message, QStringLiteral("Can not support bin header version: v2.0.0"));
    QCOMPARE(bin.header_size(bin_header_dict()), quint64(0));
    QCOMPARE(bin.message, QStringLiteral("Get bin header size error"));
}

// Texts that pack_item() has to refuse. Each row spoils one of the three texts and keeps the other
// two good, so the message can only come from the spoiled one.
void CTestBinFile::pack_failures_data()
{
    QTest::addColumn<QString>("header_ver");
    QTest::addColumn<QString>("ui_ver");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("message");
    QTest::newRow("unsupported header version") << "v2.0.0"
                                                << "0.1.0"
                                                << "K58340"
                                                << "Can not support bin header version: v2.0.0";
    QTest::newRow("program version of five parts") << "v1.0.0"
                                                   << "1.2.3.4.5"
                                                   << "K58340"
                                                   << "Version is too long : 1.2.3.4.5\nMax length of version is 4";
    // Stored modulo 256 it would have read back as 0.44.0.
    QTest::newRow("program version part above 255") << "v1.0.0"
                                                    << "0.300.0"
                                                    << "K58340"
                                                    << "Version is not valid : 0.300.0\nEach number of a version is 0 to 255";
    QTest::newRow("empty program version") << "v1.0.0"
                                           << ""
                                           << "K58340"
                                           << "Input header version is not valid!";
    // The field would be all zeros. A load accepts such a name for whatever chips are listed, as a
    // row of load_ladder_data() shows, so an item like that cannot be made by packing alone.
    QTest::newRow("empty chip name") << "v1.0.0"
                                     << "0.1.0"
                                     << ""
                                     << "Input header version is not valid!";
}

void CTestBinFile::pack_failures()
{
    QFETCH(QString, header_ver);
    QFETCH(QString, ui_ver);
    QFETCH(QString, chip);
    QFETCH(QString, message);
    CQvBinFile bin;
    SQvBinHeader header;
    header.header_ver = header_ver;
    header.ui_ver = ui_ver;
    header.ui_chip_model = chip;
    header.data_len = 1;
    // Failure shows as an empty item; the message is the only source of the reason.
    QVERIFY(bin.pack_item(header, hex_bytes("01")).isEmpty());
    QCOMPARE(bin.message, message);
}

// One row for each way a load can end. A row starts from the good reference item and changes only
// what its check needs, so that the checks before it still pass.
void CTestBinFile::load_ladder_data()
{
    QTest::addColumn<SLoadCase>("c");
    // Applies the change to a fresh default case; nothing carries over from one row to the next.
    auto row = [](const char *name, auto change) {
        SLoadCase c;
        change(c);
        QTest::newRow(name) << c;
    };
    // Sets both halves of a refusal together: the load fails, and with this message.
    auto refused = [](SLoadCase &c, const char *message) {
        c.ok = false;
        c.message = QString::fromUtf8(message);
    };
    row("reference", [](SLoadCase &) {});
    row("check sum", [&](SLoadCase &c) {
        // Byte 30 lies inside the chip name, at 24 to 31. The old sum is kept, so the damage is
        // found there, before the name is compared.
        c.patch_at = 30;
        c.patch = hex_bytes("FF");
        c.fix_sum = false;
        refused(c, "Check sum is not valid!");
    });
    row("header version", [&](SLoadCase &c) {
        // Bytes 4 to 7 hold the header version in big order, so a last byte of 2 reads as v2.0.0.
        // The sum is recomputed here, otherwise the load would already stop at it.
        c.patch_at = 4;
        c.patch = hex_bytes("00000002");
        refused(c, "Can not support bin header version: v2.0.0");
    });
    row("empty file", [&](SLoadCase &c) {
        c.size_limit = 0;
        refused(c, "Bin file %1 is empty!");
    });
    row("shorter than the header", [&](SLoadCase &c) {
        // One byte short of the 60-byte header.
        c.size_limit = 59;
        refused(c, "Get bin file data list error!");
    });
    // The name is put together again from the chip field and the reserved field before it is
    // looked up in the list.
    row("chip of 12 characters", [&](SLoadCase &c) {
        c.chip = "VERBOLAN1234";
        c.chips = QStringList{"VERBOLAN1234"};
    });
    row("chip of 12 characters, list of 8", [&](SLoadCase &c) {
        // The list still holds only "VERBOLAN": a match of the first 8 characters is not enough.
        c.chip = "VERBOLAN1234";
        refused(c, "Chip name \"VERBOLAN1234\" in %1 can not be loaded by current UI");
    });
    row("chip of 20 characters, its first 16 listed", [&](SLoadCase &c) {
        // make_item() stores 16 characters, so the load finds "VERBOLAN12345678" and the list has
        // to hold exactly that.
        c.chip = "VERBOLAN12345678ABCD";
        c.chips = QStringList{"VERBOLAN12345678"};
    });
    row("chip of 20 characters, all 20 listed", [&](SLoadCase &c) {
        c.chip = "VERBOLAN12345678ABCD";
        // The listed name is longer than anything the item can hold, and the comparison does not
        // shorten it. This is why saving refuses names of more than 16 characters.
        c.chips = QStringList{"VERBOLAN12345678ABCD"};
        refused(c, "Chip name \"VERBOLAN12345678\" in %1 can not be loaded by current UI");
    });
    row("chip differing in case", [&](SLoadCase &c) {
        c.chips = QStringList{"verbolan"};
        refused(c, "Chip name \"VERBOLAN\" in %1 can not be loaded by current UI");
    });
    row("empty chip name passes", [&](SLoadCase &c) {
        // Blanks the 8 bytes of the chip field after packing, because pack_item() refuses an empty
        // name. The load then succeeds although the list names another chip only.
        c.patch_at = 24;
        c.patch = QByteArray(8, '\0');
        c.chips = QStringList{"OTHER"};
    });
    row("no chip list", [&](SLoadCase &c) {
        // An invalid variant makes load_ladder() leave the key out of the map altogether.
        c.chips = QVariant();
        refused(c, "Failed to obtain the number of register address bytes and the number of register data bytes.");
    });
    row("type 5", [&](SLoadCase &c) {
        c.data_type = 5;
        refused(c, "Can not support data type 0x00000005 in %1");
    });
    row("type 0x10", [&](SLoadCase &c) {
        // Stops with the same message as a register item without a configured address width,
        // although the map does give a width here.
        c.data_type = 0x10;
        refused(c, "Address bytes will not be validated!");
    });
    row("type 0x11", [&](SLoadCase &c) {
        // Gets past the checks of the header, unlike type 5, and is refused only when the body is
        // to be read. The next row does the same for 0x12.
        c.data_type = 0x11;
        refused(c, "Can not analysis bin data type 0x00000011!");
    });
    row("type 0x12", [&](SLoadCase &c) {
        c.data_type = 0x12;
        refused(c, "Can not analysis bin data type 0x00000012!");
    });
    row("type 0x2000", [&](SLoadCase &c) {
        // The load succeeds after the checks alone: the message is that of the validation, and no
        // pairs are put into the map.
        c.data_type = 0x2000;
        c.message = "Validate bin information OK!";
    });
    row("data version 2", [&](SLoadCase &c) {
        c.data_ver = 2;
        refused(c, "Can not get bin data version from %1");
    });
    row("data version 2, any accepted", [&](SLoadCase &c) {
        c.data_ver = 2;
        c.any_version = true;
    });
    row("length one less", [&](SLoadCase &c) {
        // The header announces 7 bytes while 8 follow it; the two lengths have to match exactly.
        c.len_delta = -1;
        refused(c, "Real bin data length is 8\nlength got from bin header is 7");
    });
    row("empty body", [&](SLoadCase &c) {
        c.body.clear();
        refused(c, "Bin data list is empty!");
    });
    row("address width 2, configured 1", [&](SLoadCase &c) {
        c.addr_bytes = 2;
        refused(c, "Address bytes is 2 in bin file, not equal to configure: 1");
    });
    row("address width not configured", [&](SLoadCase &c) {
        // Leaving the width out of the map is a refusal, not a way to skip the comparison, despite
        // the wording of the message.
        c.map_addr = QVariant();
        refused(c, "Address bytes will not be validated!");
    });
    row("address width 0 in the header", [&](SLoadCase &c) {
        c.addr_bytes = 0;
        refused(c, "Address bytes can't get from bin header information!");
    });
    row("data width 4, configured 1", [&](SLoadCase &c) {
        c.data_bytes = 4;
        refused(c, "Data bytes is 4 in bin file, not equal to configure: 1");
    });
    row("data width configured 0", [&](SLoadCase &c) {
        // A configured width of 0 counts as not configured and gets the same kind of message.
        c.map_data = 0;
        refused(c, "Data bytes will not be validated!");
    });
    row("data width 0 in the header", [&](SLoadCase &c) {
        c.data_bytes = 0;
        refused(c, "Data bytes can't get from bin header information!");
    });
    row("application bin, any widths", [&](SLoadCase &c) {
        // The widths 2 and 4 differ from the configured 1 and 1, which would stop a register item.
        // The body holds the version 1.2.3, the address 0x8000, the length 3 and three image
        // bytes, 15 bytes in all.
        c.data_type = 0x21;
        c.addr_bytes = 2;
        c.data_bytes = 4;
        c.body = hex_bytes("00030201 00800000 03000000 112233");
        c.message = "";
    });
    row("register body too short for its count", [&](SLoadCase &c) {
        // A count of 3 needs 4 + 3 * 2 = 10 bytes and the body has 8. The header's length is
        // right, so the error is found only by the register reader.
        c.body = hex_bytes("03 00 00 00 10 AB 11 CD");
        refused(c, "Validate register bin data length error!");
    });
}

// Writes the case to a file and loads it through load_bin(), then compares the result, the message
// and what was put into the map. Keys whose variant in the case is invalid are left out of the
// map.
void CTestBinFile::load_ladder()
{
    QFETCH(SLoadCase, c);
    const QString file = path("item.bin");
    QVERIFY(write_all(file, make_item(c)));
    QVariantMap load{{"bin_name", file}};
    if (c.chips.isValid())
        load.insert("valid_chip_lst", c.chips);
    if (c.map_addr.isValid())
        load.insert("reg_addr_bytes", c.map_addr);
    if (c.map_data.isValid())
        load.insert("reg_bytes", c.map_data);
    CQvBinFile bin;
    // Has to be set before the load, since the data version is checked during it.
    bin.set_any_data_version(c.any_version);
    QCOMPARE(bin.load_bin(load), c.ok);
    QCOMPARE(bin.message, QString(c.message).replace("%1", file));
    // Pairs come out of a good register bin; a body the reader refuses gives
    // an empty list; a refused item leaves the map as it was.
    const bool body_read = c.data_type == 0 && (c.ok || c.message.startsWith("Validate register"));
    QCOMPARE(load.contains("reg_lst"), body_read);
    QCOMPARE(pair_list_from_variant(load.value("reg_lst")),
             c.ok && body_read ? reference_pairs() : QList<pair_addr_data>());
    // The address is stored in little order in bytes 4 to 7 of the body: 00 80 00 00 is 0x8000.
    if (c.data_type == 0x21)
        QCOMPARE(load.value("start_addr").toUInt(), 0x8000u);
}

// Flips the lowest bit of one byte at a time. That changes the byte by exactly one and so the sum
// by one, which no other byte can make up for.
void CTestBinFile::every_changed_byte_fails_the_check_sum()
{
    const QByteArray item = reference_reg_item();
    // Starts behind the four bytes of the stored sum. Bytes 4 to 7, the header version, must also
    // end with the check sum message, so the sum has to be verified before the version is judged.
    for (int i = 4; i < item.size(); ++i) {
        QByteArray changed = item;
        changed[i] = static_cast<char>(changed.at(i) ^ 0x01);
        // load_bin_data() is handed the bytes directly, so the name here belongs to no file.
        QVariantMap load{{"bin_name", "changed"},
                         {"valid_chip_lst", QStringList{"VERBOLAN"}},
                         {"reg_addr_bytes", 1},
                         {"reg_bytes", 1}};
        CQvBinFile bin;
        QVERIFY(!bin.load_bin_data(changed, load));
        QCOMPARE(bin.message, QStringLiteral("Check sum is not valid!"));
        QVERIFY(!load.contains("reg_lst"));
        // A failed load leaves the versions as they were.
        bin.compare_data_version();
        QCOMPARE(bin.message, QStringLiteral("There is no old data version information."));
    }
}

void CTestBinFile::load_map_without_name()
{
    CQvBinFile bin;
    // A marker that the three calls below must leave alone: without a file name, load_bin() fails
    // and sets no message. A caller who shows the message after such a failure shows an older one.
    bin.message = "before";
    QVariantMap empty;
    QVERIFY(!bin.load_bin(empty));
    QVariantMap no_name{{"valid_chip_lst", QStringList{"VERBOLAN"}}};
    QVERIFY(!bin.load_bin(no_name));
    QVariantMap empty_name{{"bin_name", ""}};
    QVERIFY(!bin.load_bin(empty_name));
    QCOMPARE(bin.message, QStringLiteral("before"));
    QVariantMap missing{{"bin_name", path("missing.bin")}, {"valid_chip_lst", QStringList{"VERBOLAN"}}};
    QVERIFY(!bin.load_bin(missing));
    QCOMPARE(bin.message, QStringLiteral("Read bin file %1 error!").arg(path("missing.bin")));
    // The failed load added nothing to the two entries.
    QCOMPARE(missing.size(), 2);
}

// read_file() touches the caller's bytes only when it succeeds. An empty file is a success that
// clears them; refusing it as a bin is left to the load, as the row "empty file" of
// load_ladder_data() shows.
void CTestBinFile::read_file_errors()
{
    CQvBinFile bin;
    QByteArray bytes = "kept";
    QVERIFY(!bin.read_file("", bytes));
    QCOMPARE(bin.message, QStringLiteral("The input name of the saved bin file is an isEmpty string!"));
    // A folder exists under this path but cannot be opened as a file.
    QVERIFY(!bin.read_file(m_dir->path(), bytes));
    QCOMPARE(bin.message, QStringLiteral("Read bin file %1 error!").arg(m_dir->path()));
    QCOMPARE(bytes, QByteArray("kept"));
    QVERIFY(write_all(path("empty.bin"), QByteArray()));
    QVERIFY(bin.read_file(path("empty.bin"), bytes));
    QCOMPARE(bin.message, QStringLiteral("Read bin file %1 OK!").arg(path("empty.bin")));
    QVERIFY(bytes.isEmpty());
    QVERIFY(!bin.write_file("", "x"));
    QCOMPARE(bin.message, QStringLiteral("The input name of the saved bin file is an isEmpty string!"));
}

// Sizes around the limits of 32-bit numbers, where a size kept in too small a type would pass for
// a valid one.
void CTestBinFile::files_beyond_the_bound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("one byte beyond the bound") << g_bin_max_file_bytes + 1;
    // 2147483647, the largest value of a signed 32-bit number.
    QTest::newRow("just under 2 GiB") << (qint64(2) << 30) - 1;
    // As a signed 32-bit number this size would be negative and so below the bound.
    QTest::newRow("beyond 2 GiB") << (qint64(3) << 30);
    // Cut to 32 bits, this size would be 100, a perfectly small file.
    QTest::newRow("beyond 4 GiB") << (qint64(4) << 30) + 100;
}

// Sparse files: nothing of them is read, and the message says why.
void CTestBinFile::files_beyond_the_bound()
{
    QFETCH(qint64, size);
    const QString file = path("huge.bin");
    {
        // The inner block closes the file before it is read. Growing it with resize() writes no
        // data, so file systems with sparse files give it hardly any space.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.resize(size));
    }
    const QString message = QStringLiteral("Bin file %1 is too large: %2 bytes, a bin file may hold at most %3 bytes.")
                                .arg(file)
                                .arg(size)
                                .arg(g_bin_max_file_bytes);
    CQvBinFile bin;
    QByteArray bytes = "kept";
    QVERIFY(!bin.read_file(file, bytes));
    QCOMPARE(bin.message, message);
    QCOMPARE(bytes, QByteArray("kept"));

    // The same limit has to hold on the way through load_bin(), with the same message.
    QVariantMap load{{"bin_name", file},
                     {"valid_chip_lst", QStringList{"VERBOLAN"}},
                     {"reg_addr_bytes", 1},
                     {"reg_bytes", 1},
                     {"load_bin_type_list", QVariant::fromValue(QList<int>{0})}};
    QVERIFY(!bin.load_bin(load));
    QCOMPARE(bin.message, message);
}

// The container holds one item: of the types given, only the one with the highest number is
// written. With 0x00 and 0x21 in the map, the file equals the application item alone, and the
// register pairs are silently left out.
void CTestBinFile::save_highest_type_wins()
{
    CQvBinFile bin;
    QVariantMap app;
    CQvSocAppBin app_bin;
    // A new object has loaded nothing, so compare_data_version() returns the built-in versions, 1
    // for both types, which the packing takes as its version table.
    QVERIFY(
        app_bin.pack_app_param(app, 0x21, 0, 1, 1, bin.compare_data_version(), "v1.2.3", 0x8000, hex_bytes("112233")));
    QMap<int, QVariantMap> items{{0x00, reg_save_values(reference_pairs(), 1, 1, 0x2C)}, {0x21, app}};
    const QString file = path("both.bin");
    QVERIFY2(bin.save_bin(file, "0.1.0", "K58340", items), qPrintable(bin.message));
    QCOMPARE(read_all(file).toHex(' '), reference_app_item().toHex(' '));
}

// Shows how a name is spread over the header: characters 1 to 8 at byte 24, characters 9 to 16 at
// byte 44, both filled up with zeros.
void CTestBinFile::save_long_chip_name()
{
    CQvBinFile bin;
    QMap<int, QVariantMap> items{{0x00, reg_save_values(reference_pairs(), 1, 1, 0x2C)}};
    QByteArray item;
    QVERIFY(bin.build_bin("0.1.0", "VERBOLAN12345678", items, item));
    QCOMPARE(item.mid(24, 8), QByteArray("VERBOLAN"));
    QCOMPARE(item.mid(44, 16), QByteArray("12345678").append(QByteArray(8, '\0')));
    // The same array is used again, so build_bin() has to replace its content; if it appended, the
    // old name would still be found at byte 24.
    QVERIFY(bin.build_bin("0.1.0", "K58340ABCDEF", items, item));
    QCOMPARE(item.mid(24, 8), QByteArray("K58340AB"));
    QCOMPARE(item.mid(44, 16), QByteArray("CDEF").append(QByteArray(12, '\0')));
    QVERIFY(bin.build_bin("0.1.0", "K58340", items, item));
    QCOMPARE(item.mid(24, 8), QByteArray("K58340").append(QByteArray(2, '\0')));
    QCOMPARE(item.mid(44, 16), QByteArray(16, '\0'));

    // Latin-1 characters are kept one byte each, and the file loads back
    // under the same name.
    const QString latin1 = QStringLiteral("K5834\u00E9AB\u00FF");
    const QString file = path("latin1.bin");
    QVERIFY2(bin.save_bin(file, "0.1.0", latin1, items), qPrintable(bin.message));
    // The literal is split because a hexadecimal escape takes every hexadecimal digit after it: A
    // and B would become part of \xE9.
    QCOMPARE(read_all(file).mid(24, 8), QByteArray("K5834\xE9"
                                                   "AB"));
    QVariantMap load{{"bin_name", file},
                     {"valid_chip_lst", QStringList{latin1}},
                     {"reg_addr_bytes", 1},
                     {"reg_bytes", 1},
                     {"load_bin_type_list", QVariant::fromValue(QList<int>{0})}};
    // The name has 9 characters, so the last one, FF, travels in the reserved field and has to
    // survive there for the names to match.
    CQvBinFile loader;
    QVERIFY2(loader.load_bin(load), qPrintable(loader.message));
}

// Each row is something save_bin() has to refuse before it touches the target file. The register
// values are copied from one good map with a single key removed, so each message points to that
// key.
void CTestBinFile::save_refusals_data()
{
    QTest::addColumn<QString>("ui_ver");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<save_items>("items");
    QTest::addColumn<QString>("message");
    const QVariantMap regs = reg_save_values(reference_pairs(), 1, 1, 0x2C);
    QVariantMap no_pairs = regs;
    no_pairs.remove("regs_info");
    QVariantMap no_widths = regs;
    no_widths.remove("addr_bytes");
    QVariantMap no_version = regs;
    no_version.remove("data_ver");
    // What a launcher builds from an empty version table.
    SQvRegBinRequest request;
    request.regs = reference_pairs();
    request.addr_bytes = 1;
    request.data_bytes = 1;
    const SQvRegBinParam param = make_reg_bin_param(request);
    QVariantMap invented = reg_save_values(param.regs, 1, 1, 0, param.header_ver, param.data_ver);
    using Items = save_items;
    // The highest type decides here as well: the good register item beside it does not rescue the
    // save.
    QTest::newRow("total type") << "0.1.0"
                                << "K58340" << Items{{0x00, regs}, {0x2000, regs}} << "Total bin type";
    QTest::newRow("five-part program version")
        << "1.2.3.4.5"
        << "K58340" << Items{{0x00, regs}} << "Version is too long : 1.2.3.4.5\nMax length of version is 4";
    QTest::newRow("program version part of 256")
        << "1.256.0"
        << "K58340" << Items{{0x00, regs}} << "Version is not valid : 1.256.0\nEach number of a version is 0 to 255";
    QTest::newRow("empty chip name") << "0.1.0"
                                     << "" << Items{{0x00, regs}} << "Input header version is not valid!";
    QTest::newRow("no pairs") << "0.1.0"
                              << "K58340" << Items{{0x00, no_pairs}}
                              << "Can not get registers information from parameter!";
    QTest::newRow("no address width") << "0.1.0"
                                      << "K58340" << Items{{0x00, no_widths}}
                                      << "Can not get register address bytes from parameter!";
    QTest::newRow("no data version") << "0.1.0"
                                     << "K58340" << Items{{0x00, no_version}}
                                     << "Can not get bin data version from input save bin parameter!";
    QTest::newRow("no version table") << "0.1.0"
                                      << "K58340" << Items{{0x00, invented}}
                                      << "Can not get bin header version from input save bin parameter!";
    QTest::newRow("empty values") << "0.1.0"
                                  << "K58340" << Items{{0x00, QVariantMap()}} << "Input save bin data parameter error!";
    QTest::newRow("empty map") << "0.1.0"
                               << "K58340" << Items() << "Input save bin data parameter error!";
    const QString unstorable = QStringLiteral("Chip name \"%1\" can not be stored in a bin file: its first 16 "
                                              "characters must be Latin-1 characters other than zero.");
    QTest::newRow("chip name above 0xFF") << "0.1.0" << QStringLiteral("K58\u4E2D40") << Items{{0x00, regs}}
                                          << unstorable.arg(QStringLiteral("K58\u4E2D40"));
    QTest::newRow("chip name above 0xFF after character 8")
        << "0.1.0" << QStringLiteral("K58340AB\u0100") << Items{{0x00, regs}}
        << unstorable.arg(QStringLiteral("K58340AB\u0100"));
    // The header fills short names up with zeros, so a zero inside a name could not be told from
    // its end when the name is read back.
    const QString with_zero = QStringLiteral("K58") + QChar(0) + QStringLiteral("340");
    QTest::newRow("chip name with a zero") << "0.1.0" << with_zero << Items{{0x00, regs}} << unstorable.arg(with_zero);
    // The header keeps 16 characters, and a load compares the whole name:
    // the launcher would refuse its own file.
    QTest::newRow("chip name of 17 characters")
        << "0.1.0" << QStringLiteral("VERBOLAN12345678A") << Items{{0x00, regs}}
        << QStringLiteral("Chip name \"VERBOLAN12345678A\" can not be stored in a bin file: it has more than 16 "
                          "characters.");
    QTest::newRow("type 0x11") << "0.1.0"
                               << "K58340" << Items{{0x11, regs}} << "Unsupported Bin data type";
    // The highest type, 0x12, is chosen first and then refused; saving does not fall back to the
    // register item.
    QTest::newRow("register item replaced by a data bin")
        << "0.1.0"
        << "K58340" << Items{{0x00, regs}, {0x12, regs}} << "Unsupported Bin data type";
}

// The target already holds a good file. A refused save has to leave its bytes as they were and no
// second file, such as a half-written one, beside it.
void CTestBinFile::save_refusals()
{
    QFETCH(QString, ui_ver);
    QFETCH(QString, chip);
    QFETCH(save_items, items);
    QFETCH(QString, message);
    const QString file = path("kept.bin");
    const QByteArray old = reference_reg_item();
    QVERIFY(write_all(file, old));
    CQvBinFile bin;
    QVERIFY(!bin.save_bin(file, ui_ver, chip, items));
    QCOMPARE(bin.message, message);
    QCOMPARE(read_all(file), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"kept.bin"});
}

// Saving does not create folders; the missing one makes the write fail and stays missing.
void CTestBinFile::save_into_missing_folder()
{
    CQvBinFile bin;
    const QString file = path("missing/regs.bin");
    QVERIFY(!bin.save_bin(file, "0.1.0", "VERBOLAN", {{0x00, reg_save_values(reference_pairs(), 1, 1, 0x2C)}}));
    QCOMPARE(bin.message, QStringLiteral("Write bin file %1 error!").arg(file));
    QVERIFY(!QFile::exists(file));
}

// The column same tells whether the loaded versions agree with the current ones, and current_regs
// is the version then expected for register bins. The rows accept any data version on loading, so
// version 2 gets as far as the comparison.
void CTestBinFile::compare_data_version_data()
{
    QTest::addColumn<QList<int>>("types");  // types loaded one after another
    QTest::addColumn<int>("data_ver");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("same");
    QTest::addColumn<int>("current_regs");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing loaded") << QList<int>() << 1 << true << true << 1
                                    << "There is no old data version information.";
    QTest::newRow("register bin") << QList<int>{0} << 1 << true << true << 1 << "The data version is the same.";
    QTest::newRow("register and application bin")
        << QList<int>{0, 0x21} << 1 << true << true << 1 << "The data version is the same.";
    // Loading a register bin of version 2 makes 2 the current version for that type, while the
    // application bin's entry stays at 1.
    QTest::newRow("register bin of version 2")
        << QList<int>{0} << 2 << true << true << 2 << "The data version is the same.";
    // An application bin does not raise its current version: 2 is compared with 1 and differs. The
    // message writes the type in decimal, 33 for 0x21.
    QTest::newRow("application bin of version 2, body refused")
        << QList<int>{0x21} << 2 << false << false << 0
        << "The version number of the data of the type 33 bin file is different from the current version number.";
    // The load itself succeeds, but type 0x2000, 8192 in decimal, has no current version to
    // compare with.
    QTest::newRow("total bin") << QList<int>{0x2000} << 1 << true << false << 0
                               << "Unable to obtain the version number of the data of type 8192 bin file.";
}

void CTestBinFile::compare_data_version()
{
    QFETCH(QList<int>, types);
    QFETCH(int, data_ver);
    QFETCH(bool, loads);
    QFETCH(bool, same);
    QFETCH(int, current_regs);
    QFETCH(QString, message);
    CQvBinFile bin;
    bin.set_any_data_version(true);
    for (int type : types) {
        SLoadCase c;
        c.data_type = type;
        c.data_ver = data_ver;
        // The default body is a list of registers, which is no application body.
        if (type == 0x21)
            c.body = hex_bytes("00030201 00800000 03000000 112233");
        QVariantMap load{{"bin_name", "loaded"},
                         {"valid_chip_lst", QStringList{"VERBOLAN"}},
                         {"reg_addr_bytes", 1},
                         {"reg_bytes", 1}};
        // A body the reader refuses still counts as loaded for the versions.
        QCOMPARE(bin.load_bin_data(make_item(c), load), loads);
    }
    const QMap<QString, QMap<int, int>> versions = bin.compare_data_version();
    QCOMPARE(bin.message, message);
    if (same) {
        QCOMPARE(versions, (QMap<QString, QMap<int, int>>{{"v1.0.0", {{0x00, current_regs}, {0x21, 1}}}}));
    } else {
        // Versions that differ, or cannot be found, give an empty map, so a caller can tell from
        // the map alone that they do not match.
        QVERIFY(versions.isEmpty());
    }
    // data_version() starts at 1 and then holds the version read last, even when the body of that
    // item was refused.
    QCOMPARE(bin.data_version(), types.isEmpty() ? 1 : data_ver);
}

void CTestBinFile::type_list_and_params()
{
    CQvBinFile bin;
    QVERIFY(bin.check_type_list({0x00, 0x21, 0x2000}));
    QCOMPARE(bin.message, QStringLiteral("The type list of the bin file is correct."));
    // Both 5 and 6 are unknown, but the check stops at the first one and names only that.
    QVERIFY(!bin.check_type_list({0x00, 0x05, 0x06}));
    QCOMPARE(bin.message, QStringLiteral("The list of saved or loaded bin files contains unknown bin types: 5"));

    QVariant value;
    // The parameter map is checked before the key, and an empty key before the lookup; each case
    // has its own message.
    QVERIFY(!bin.get_bin_param("key", QVariantMap(), value));
    QCOMPARE(bin.message, QStringLiteral("Input parsing multi register bin file data parameter is null"));
    const QVariantMap param{{"key", 7}};
    QVERIFY(!bin.get_bin_param("", param, value));
    QCOMPARE(bin.message, QStringLiteral("The string input for the param key is isEmpty!"));
    QVERIFY(!bin.get_bin_param("other", param, value));
    QCOMPARE(bin.message, QStringLiteral("Can not get other from bin parameter!"));
    QVERIFY(bin.get_bin_param("key", param, value));
    QCOMPARE(value.toInt(), 7);
    QCOMPARE(bin.message, QStringLiteral("Get register bin parameter OK!"));
}

void CTestBinFile::split_and_lists()
{
    bool ok = false;
    QCOMPARE(split_to_ints("1,-2,30", ',', &ok), (QList<int>{1, -2, 30}));
    QVERIFY(ok);
    // One bad part spoils the whole list: the 1 before it is not returned.
    QCOMPARE(split_to_ints("1,x", ',', &ok), QList<int>());
    QVERIFY(!ok);
    // The number has only digits but does not fit an int, so it counts as a bad part instead of
    // being cut.
    QCOMPARE(split_to_ints("1,99999999999", ',', &ok), QList<int>());
    QVERIFY(!ok);
    // An empty text is a valid list without numbers; only ok tells it from a failure, which
    // returns an empty list too.
    QCOMPARE(split_to_ints("", ',', &ok), QList<int>());
    QVERIFY(ok);
    // Bytes from 0x80 up must come out as 128 to 255, not as the negative numbers a signed char
    // would give.
    QCOMPARE(byte_array_to_list(hex_bytes("00 7F 80 FF")), (QList<int>{0, 0x7F, 0x80, 0xFF}));
    // Only the low eight bits are kept: 0x1FF and -1 both become FF.
    QCOMPARE(list_to_byte_array({0, 0x1FF, -1, 0x80}), hex_bytes("00 FF FF 80"));
}

// Creates no application object, so a test added here cannot count on an event loop. The moc
// output is included below because the class with Q_OBJECT is defined in a source file.
QTEST_APPLESS_MAIN(CTestBinFile)
#include "test_bin_file.moc"
