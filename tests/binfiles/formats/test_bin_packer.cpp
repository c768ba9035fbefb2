/*
 * Builds bins, packs them with the packer and compares the result with byte layouts worked out by
 * hand, then loads them back. Two sets of builders feed the tests: one fills the packer's own
 * records for saving, the other writes raw little-endian bytes, so that broken input the packer
 * would refuse to write can still be loaded. Each inner bin is a 60-byte header and a body;
 * several bins are wrapped in a total bin, whose body starts with a count and an index of offsets
 * and lengths. Every test function and data row works in a fresh temporary folder.
 */
#include "bin_test_util.h"

#include "binfiles/formats/bin_packer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives a header that passes the packer's checks once data_len fits the body. The two widths of 1
// are only defaults, which register bins replace.
SQvPackerHeader header(qint32 data_type, qint32 data_len, const QString &chip = QStringLiteral("K58340"))
{
    SQvPackerHeader h;
    h.header_ver = "v1.0.0";
    h.data_type = data_type;
    h.data_ver = 1;
    h.data_len = data_len;
    h.ui_ver = "0.1.0";
    h.ui_chip_model = chip;
    h.addr_bytes = 1;
    h.data_bytes = 1;
    h.dev_addr = 0;
    return h;
}

SQvPackerDataBin data_bin(const QByteArray &data)
{
    SQvPackerDataBin bin;
    // Assigns only the header part of the record. data_len is the plain size of the data, because
    // this kind has no fields of its own before the payload.
    static_cast<SQvPackerHeader &>(bin) = header(0x12, data.size());
    bin.data = data;
    return bin;
}

SQvPackerRegBin reg_bin(const QList<pair_addr_data> &regs, int addr_bytes, int data_bytes)
{
    SQvPackerRegBin bin;
    // The body is a 4-byte count followed by address and value pairs: two pairs of widths 2 and 4
    // give 4 + 2 * 6 = 16. This assignment has to come before the widths are set, since it resets
    // both to 1.
    static_cast<SQvPackerHeader &>(bin) = header(0, 4 + regs.size() * (addr_bytes + data_bytes));
    bin.addr_bytes = addr_bytes;
    bin.data_bytes = data_bytes;
    bin.regs = regs;
    return bin;
}

SQvPackerRegBlock reg_block(quint32 start, int reg_bytes, const QList<quint32> &values)
{
    SQvPackerRegBlock block;
    // The 12 bytes are start address, value count and value width, so three values of 2 bytes give
    // 18. The width travels in the body as reg_bytes; the header's data_bytes stays 1.
    static_cast<SQvPackerHeader &>(block) = header(0x10, 12 + values.size() * reg_bytes);
    block.start_addr = start;
    block.reg_bytes = reg_bytes;
    block.values = values;
    return block;
}

SQvPackerAppBin app_bin(const QByteArray &image)
{
    SQvPackerAppBin app;
    // The 12 bytes are version, download address and image size, each 4 bytes. An image of 6 bytes
    // gives a data_len of 18 and an app_size of 6.
    static_cast<SQvPackerHeader &>(app) = header(0x21, 12 + image.size());
    app.app_version = "v1.2.3";
    app.download_addr = 0x8000;
    app.app_size = quint32(image.size());
    app.data = image;
    return app;
}

// Everything a load gives back.
struct SLoaded
{
    QList<SQvPackerRegBin> regs;
    QList<SQvPackerRegBlock> blocks;
    QList<SQvPackerAppBin> apps;
    QList<SQvPackerDataBin> datas;
    // Counts over all four lists, so a record that lands in the wrong list or is added twice still
    // shows up in a test.
    int count() const { return regs.size() + blocks.size() + apps.size() + datas.size(); }
};

qint32 unpack(CQvBinPacker &packer, const QByteArray &bytes, SLoaded &loaded)
{
    return packer.unpack(bytes, loaded.regs, loaded.blocks, loaded.apps, loaded.datas);
}

void compare_header(const SQvPackerHeader &a, const SQvPackerHeader &b)
{
    QCOMPARE(a.data_type, b.data_type);
    QCOMPARE(a.data_ver, b.data_ver);
    QCOMPARE(a.data_len, b.data_len);
    QCOMPARE(a.ui_chip_model, b.ui_chip_model);
    QCOMPARE(a.addr_bytes, b.addr_bytes);
    QCOMPARE(a.data_bytes, b.data_bytes);
    QCOMPARE(a.dev_addr, b.dev_addr);
}

// A bin of the given bytes after the header, with the right check sum.
QByteArray raw_bin(qint32 data_type, const QByteArray &body, int addr_bytes = 1, int data_bytes = 1)
{
    QByteArray bin = hex_bytes("00000000 00000001") + value_to_byte_list(quint32(data_type), 4, "little")
                     + hex_bytes("01000000") + value_to_byte_list(quint32(body.size()), 4, "little")
                     + hex_bytes("00000100") + QByteArray("K58340").append(QByteArray(2, '\0'))
                     + value_to_byte_list(quint32(addr_bytes), 4, "little")
                     + value_to_byte_list(quint32(data_bytes), 4, "little") + QByteArray(4 + 16, '\0') + body;
    fix_check_sum(bin);
    return bin;
}

// A total bin of the given bins (offsets and lengths from their sizes).
QByteArray raw_total(const QList<QByteArray> &bins)
{
    QByteArray body = value_to_byte_list(quint32(bins.size()), 4, "little");
    // Offsets count from the start of the body, not of the file. The first bin follows the 4-byte
    // count and 8 bytes per entry, so with two bins it starts at 20. Each later offset adds the
    // full size of the bin before it, header included.
    quint32 offset = 4 + 8 * bins.size();
    for (const QByteArray &bin : bins) {
        body += value_to_byte_list(offset, 4, "little") + value_to_byte_list(quint32(bin.size()), 4, "little");
        offset += bin.size();
    }
    for (const QByteArray &bin : bins)
        body += bin;
    return raw_bin(0x2000, body);
}

}  // namespace

// Qt Test needs these to carry lists of the records as columns of the data tables. They have to
// stand outside any namespace and before the first use in addColumn.
Q_DECLARE_METATYPE(SQvPackerRegBin)
Q_DECLARE_METATYPE(SQvPackerRegBlock)
Q_DECLARE_METATYPE(SQvPackerAppBin)

class CTestBinPacker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void one_register_bin_is_the_container_item();
    void data_bins_in_a_total();
    void two_bins_of_70_and_80_bytes();
    void all_kinds_round_trip_data();
    void all_kinds_round_trip();
    void save_refusals_data();
    void save_refusals();
    void load_results_data();
    void load_results();
    void file_results();
    void versions_data();
    void versions();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replacing the folder deletes the old one with its files, so no row finds what an earlier row
    // wrote.
    QScopedPointer<QTemporaryDir> m_dir;
};

void CTestBinPacker::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void CTestBinPacker::one_register_bin_is_the_container_item()
{
    CQvBinPacker packer;
    QCOMPARE(packer.header_size(), 60);
    SQvPackerRegBin reg = reg_bin(reference_pairs(), 1, 1);
    // Chip name and device address are set to those of the reference item, since the saved file is
    // compared with it byte for byte.
    reg.ui_chip_model = "VERBOLAN";
    reg.dev_addr = 0x2C;
    SQvPackerHeader total = header(0x2000, 0);
    const QString file = path("regs.bin");
    // A single bin is written as it is, without a total around it, so nothing of the total header
    // reaches the file.
    QCOMPARE(packer.save_file(file, total, {reg}, {}, {}, {}), qint32(QV_PACKER_OK));
    QCOMPARE(read_all(file).toHex(' '), reference_reg_item().toHex(' '));

    SLoaded loaded;
    QCOMPARE(packer.load_file(file, loaded.regs, loaded.blocks, loaded.apps, loaded.datas), qint32(QV_PACKER_OK));
    QCOMPARE(loaded.regs.size(), 1);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.regs.at(0).header_ver, QStringLiteral("1.0.0.0"));
    QCOMPARE(loaded.regs.at(0).ui_ver, QStringLiteral("0.1.0.0"));
    QCOMPARE(loaded.regs.at(0).regs, reference_pairs());
    compare_header(loaded.regs.at(0), reg);
}

void CTestBinPacker::data_bins_in_a_total()
{
    CQvBinPacker packer;
    SQvPackerHeader total = header(0x2000, 0);
    QByteArray bytes;
    QCOMPARE(packer.pack(total, {}, {}, {}, {data_bin(hex_bytes("ABCD")), data_bin(hex_bytes("010203"))}, bytes),
             qint32(QV_PACKER_OK));
    // 60 for the total header, 20 for count and index, then bins of 62 and 63 bytes make 205.
    // Without the outer header that leaves 145, or 0x91, which pack writes back into
    // total.data_len. The second offset is 20 + 62 = 82, or 0x52.
    QCOMPARE(bytes.size(), 205);
    QCOMPARE(bytes.left(4), hex_bytes("8B080000"));
    QCOMPARE(total.data_len, 145);
    QCOMPARE(bytes.mid(16, 4), hex_bytes("91000000"));
    QCOMPARE(bytes.mid(60, 20), hex_bytes("02000000 14000000 3E000000 52000000 3F000000"));
    QCOMPARE(bytes.mid(80, 62).right(2), hex_bytes("ABCD"));
    QCOMPARE(bytes.mid(142).right(3), hex_bytes("010203"));

    // Records are appended to what the lists hold.
    SLoaded loaded;
    loaded.datas.append(data_bin("kept"));
    QCOMPARE(unpack(packer, bytes, loaded), qint32(QV_PACKER_OK));
    QCOMPARE(loaded.datas.size(), 3);
    QCOMPARE(loaded.datas.at(1).data, hex_bytes("ABCD"));
    QCOMPARE(loaded.datas.at(2).data, hex_bytes("010203"));
    compare_header(loaded.datas.at(2), data_bin(hex_bytes("010203")));
}

void CTestBinPacker::two_bins_of_70_and_80_bytes()
{
    CQvBinPacker packer;
    // The 12345 is a wrong length on purpose: save_file computes the total's data_len itself and
    // replaces it with 20 + 70 + 80 = 170. For an inner bin a wrong data_len is refused instead.
    SQvPackerHeader total = header(0x2000, 12345);
    const QString file = path("total.bin");
    QCOMPARE(packer.save_file(file, total, {}, {}, {}, {data_bin(QByteArray(10, 'a')), data_bin(QByteArray(20, 'b'))}),
             qint32(QV_PACKER_OK));
    const QByteArray bytes = read_all(file);
    QCOMPARE(bytes.size(), 230);
    QCOMPARE(total.data_len, 170);
    QCOMPARE(bytes.mid(60, 20), hex_bytes("02000000 14000000 46000000 5A000000 50000000"));
}

void CTestBinPacker::all_kinds_round_trip_data()
{
    QTest::addColumn<int>("byte_order");
    QTest::addColumn<QByteArray>("header_ver_bytes");  // bytes 4 to 7 of the first inner bin
    QTest::newRow("little-endian") << 0 << hex_bytes("00000001");
    QTest::newRow("byte order 1") << 1 << hex_bytes("01000000");
}

void CTestBinPacker::all_kinds_round_trip()
{
    QFETCH(int, byte_order);
    QFETCH(QByteArray, header_ver_bytes);
    const QList<SQvPackerRegBin> regs{reg_bin({{0x1234, 0xDEADBEEF}, {0x10, 0x7}}, 2, 4),
                                      reg_bin(reference_pairs(), 1, 1)};
    const QList<SQvPackerRegBlock> blocks{reg_block(0x40, 2, {0x1122, 0x3344, 0x5566})};
    const QList<SQvPackerAppBin> apps{app_bin(hex_bytes("112233445566"))};
    const QList<SQvPackerDataBin> datas{data_bin(hex_bytes("FFEE"))};
    CQvBinPacker packer(byte_order);
    SQvPackerHeader total = header(0x2000, 0);
    total.ui_chip_model = "VERBOLAN12";  // cut to 8 bytes
    const QString file = path("all.bin");
    QCOMPARE(packer.save_file(file, total, regs, blocks, apps, datas), qint32(QV_PACKER_OK));
    const QByteArray bytes = read_all(file);
    QCOMPARE(bytes.mid(4, 4), header_ver_bytes);
    // Byte order 1 turns round the chip name as well as the numbers.
    QCOMPARE(bytes.mid(24, 8), byte_order ? QByteArray("NALOBREV") : QByteArray("VERBOLAN"));
    // Two register bins, a block, an application and a data bin make five index entries, so the
    // first inner bin starts at 60 + 4 + 40 = 104.
    const int first = 60 + 4 + 8 * 5;
    QCOMPARE(bytes.mid(first + 4, 4), header_ver_bytes);

    SLoaded loaded;
    QCOMPARE(packer.load_file(file, loaded.regs, loaded.blocks, loaded.apps, loaded.datas), qint32(QV_PACKER_OK));
    QCOMPARE(loaded.regs.size(), 2);
    QCOMPARE(loaded.regs.at(0).regs, regs.at(0).regs);
    QCOMPARE(loaded.regs.at(1).regs, regs.at(1).regs);
    compare_header(loaded.regs.at(0), regs.at(0));
    QCOMPARE(loaded.blocks.size(), 1);
    QCOMPARE(loaded.blocks.at(0).start_addr, 0x40u);
    QCOMPARE(loaded.blocks.at(0).reg_bytes, 2);
    QCOMPARE(loaded.blocks.at(0).values, blocks.at(0).values);
    QCOMPARE(loaded.apps.size(), 1);
    QCOMPARE(loaded.apps.at(0).app_version, QStringLiteral("1.2.3.0"));
    QCOMPARE(loaded.apps.at(0).download_addr, 0x8000u);
    QCOMPARE(loaded.apps.at(0).app_size, 6u);
    QCOMPARE(loaded.apps.at(0).data, apps.at(0).data);
    compare_header(loaded.apps.at(0), apps.at(0));
    QCOMPARE(loaded.datas.size(), 1);
    QCOMPARE(loaded.datas.at(0).data, hex_bytes("FFEE"));

    // A reader of the other byte order does not see the same header version.
    CQvBinPacker other(byte_order ? 0 : 1);
    SLoaded wrong;
    QCOMPARE(unpack(other, bytes, wrong), qint32(QV_PACKER_HEADER_VERSION));
    QCOMPARE(wrong.count(), 0);
}

void CTestBinPacker::save_refusals_data()
{
    QTest::addColumn<QList<SQvPackerRegBin>>("regs");
    QTest::addColumn<QList<SQvPackerRegBlock>>("blocks");
    QTest::addColumn<QList<SQvPackerAppBin>>("apps");
    QTest::addColumn<QString>("total_chip");
    using Regs = QList<SQvPackerRegBin>;
    using Blocks = QList<SQvPackerRegBlock>;
    using Apps = QList<SQvPackerAppBin>;
    const SQvPackerRegBin good = reg_bin(reference_pairs(), 1, 1);
    // Each row changes one thing in a copy of the good bin, so the refusal can be traced to that
    // change. data_len is not worked out again after the change.
    auto changed = [&](auto change) {
        SQvPackerRegBin reg = good;
        change(reg);
        return Regs{reg};
    };
    QTest::newRow("nothing to write") << Regs() << Blocks() << Apps() << "K58340";
    QTest::newRow("data_len wrong") << changed([](SQvPackerRegBin &r) { r.data_len = 7; }) << Blocks() << Apps()
                                    << "K58340";
    QTest::newRow("empty chip name") << changed([](SQvPackerRegBin &r) { r.ui_chip_model.clear(); }) << Blocks()
                                     << Apps() << "K58340";
    QTest::newRow("program version of two numbers")
        << changed([](SQvPackerRegBin &r) { r.ui_ver = "0.1"; }) << Blocks() << Apps() << "K58340";
    // A pattern that ends in a plain dollar sign would accept a final line end, so this row needs
    // a match to the very end of the text.
    QTest::newRow("program version with a line end")
        << changed([](SQvPackerRegBin &r) { r.ui_ver = "0.1.0\n"; }) << Blocks() << Apps() << "K58340";
    QTest::newRow("program version part of 256")
        << changed([](SQvPackerRegBin &r) { r.ui_ver = "0.256.0"; }) << Blocks() << Apps() << "K58340";
    QTest::newRow("header version 2") << changed([](SQvPackerRegBin &r) { r.header_ver = "v2.0.0"; }) << Blocks()
                                      << Apps() << "K58340";
    QTest::newRow("header version with a capital V")
        << changed([](SQvPackerRegBin &r) { r.header_ver = "V1.0.0"; }) << Blocks() << Apps() << "K58340";
    QTest::newRow("wrong data type") << changed([](SQvPackerRegBin &r) { r.data_type = 0x12; }) << Blocks() << Apps()
                                     << "K58340";
    // reg_bin works out data_len from the same odd width, so the length agrees and the width alone
    // is the reason for the refusal.
    QTest::newRow("address width 0") << Regs{reg_bin(reference_pairs(), 0, 1)} << Blocks() << Apps() << "K58340";
    QTest::newRow("address width 3") << Regs{reg_bin(reference_pairs(), 3, 1)} << Blocks() << Apps() << "K58340";
    QTest::newRow("value width 8") << Regs{reg_bin(reference_pairs(), 1, 8)} << Blocks() << Apps() << "K58340";
    QTest::newRow("block width 3") << Regs() << Blocks{reg_block(0, 3, {1, 2})} << Apps() << "K58340";
    SQvPackerAppBin app = app_bin(hex_bytes("11"));
    app.app_version = "1.2";
    QTest::newRow("application version of two numbers") << Regs() << Blocks() << Apps{app} << "K58340";
    // Two bins are needed here, because the total header is written only when there is more than
    // one.
    QTest::newRow("total header without chip") << Regs{good, good} << Blocks() << Apps() << "";
}

void CTestBinPacker::save_refusals()
{
    QFETCH(QList<SQvPackerRegBin>, regs);
    QFETCH(QList<SQvPackerRegBlock>, blocks);
    QFETCH(QList<SQvPackerAppBin>, apps);
    QFETCH(QString, total_chip);
    const QString file = path("kept.bin");
    const QByteArray old = reference_reg_item();
    QVERIFY(write_all(file, old));
    CQvBinPacker packer;
    SQvPackerHeader total = header(0x2000, 0, total_chip);
    QCOMPARE(packer.save_file(file, total, regs, blocks, apps, {}), qint32(QV_PACKER_INVALID));
    // A refused save leaves the existing file as it was, and the folder listing shows that no
    // temporary file stays behind.
    QCOMPARE(read_all(file), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"kept.bin"});
}

void CTestBinPacker::load_results_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("records");  // records appended
    const QByteArray data1 = raw_bin(0x12, hex_bytes("AB"));
    QByteArray bad_sum = data1;
    bad_sum[60] = 0x00;
    QByteArray version2 = data1;
    // Byte 7 is the highest byte of the little-endian header version, so this makes it 2.0.0.0.
    // The check sum is renewed so that only the version is wrong.
    version2[4 + 3] = 0x02;
    fix_check_sum(version2);
    QTest::newRow("check sum") << bad_sum << 1 << 0;
    QTest::newRow("empty") << QByteArray() << 1 << 0;
    QTest::newRow("under 60 bytes") << [] {
        QByteArray b(59, '\0');
        return b;
    }() << 1 << 0;
    QTest::newRow("header version 2.0.0.0") << version2 << 2 << 0;
    // An unknown data type is passed over: the load succeeds and adds no record.
    QTest::newRow("data type 0x11") << raw_bin(0x11, hex_bytes("01")) << 0 << 0;
    // The count says three pairs but only two follow. The load still succeeds and adds one record,
    // whose pair list is empty, as load_results checks.
    QTest::newRow("register bin too short for its count") << raw_bin(0, hex_bytes("03000000 10AB 11CD")) << 0 << 1;
    QTest::newRow("register bin shorter than its count") << raw_bin(0, hex_bytes("0300")) << 1 << 0;
    QTest::newRow("register bin of width 3") << raw_bin(0, hex_bytes("01000000 000000 01"), 3, 1) << 1 << 0;
    QTest::newRow("register block past the end")
        << raw_bin(0x10, hex_bytes("00000000 03000000 02000000 0100 0200")) << 1 << 0;
    QTest::newRow("register block of width 3")
        << raw_bin(0x10, hex_bytes("00000000 01000000 03000000 010203")) << 1 << 0;
    QTest::newRow("register block without fields") << raw_bin(0x10, hex_bytes("00000000 01000000")) << 1 << 0;
    QTest::newRow("application image past the end")
        << raw_bin(0x21, hex_bytes("00030201 00800000 04000000 112233")) << 1 << 0;
    QTest::newRow("application image shorter than its size field")
        << raw_bin(0x21, hex_bytes("00030201 00800000 02000000 112233")) << 0 << 1;
    const QByteArray data2 = raw_bin(0x12, hex_bytes("CDEF"));
    QByteArray data2_bad = data2;
    data2_bad[61] = 0x01;
    QTest::newRow("total") << raw_total({data1, data2}) << 0 << 2;
    // Bins are loaded in index order and a failure does not take back earlier ones, so the first
    // bin stays in the list.
    QTest::newRow("second inner bin with a wrong check sum") << raw_total({data1, data2_bad}) << 1 << 1;
    QTest::newRow("total inside a total") << raw_total({data1, raw_total({data2})}) << 1 << 1;
    QByteArray slice = raw_total({data1, data2});
    // The low byte of the length goes from 62 to 127. The second bin starts at 20 + 61 = 81, so it
    // would end at 208 in a body of 143 bytes.
    slice[60 + 4 + 8 + 4] = 0x7F;  // length of the second bin
    fix_check_sum(slice);
    QTest::newRow("slice past the body") << slice << 1 << 1;
    QByteArray index = raw_total({data1, data2});
    // Nine entries take 4 + 72 = 76 bytes of the 143, so the third entry falls on the check sum
    // and header version of the first bin. That version reads as a length of 0x01000000, far past
    // the body, after both real bins have been loaded.
    index[60] = 0x09;  // nine bins, an index far larger than the body
    fix_check_sum(index);
    QTest::newRow("index past the body") << index << 1 << 2;
    QByteArray offset = raw_total({data1});
    // The offset becomes 0xFFFFFFFF. Added to the length of 61 in 32 bits it would wrap to 60,
    // which looks as if it lay inside the 73-byte body, so the bounds check must not wrap.
    offset[64] = static_cast<char>(0xFF);
    offset[65] = static_cast<char>(0xFF);
    offset[66] = static_cast<char>(0xFF);
    offset[67] = static_cast<char>(0xFF);
    fix_check_sum(offset);
    QTest::newRow("offset far away") << offset << 1 << 0;
    QTest::newRow("total without a count") << raw_bin(0x2000, hex_bytes("0100")) << 1 << 0;
}

void CTestBinPacker::load_results()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, records);
    CQvBinPacker packer;
    SLoaded loaded;
    QCOMPARE(unpack(packer, bytes, loaded), qint32(result));
    QCOMPARE(loaded.count(), records);
    if (loaded.regs.size() == 1)
        QVERIFY(loaded.regs.at(0).regs.isEmpty());
    // The size field says 2 while three bytes follow, so the image is cut to the stated size.
    if (loaded.apps.size() == 1)
        QCOMPARE(loaded.apps.at(0).data, hex_bytes("1122"));
}

void CTestBinPacker::file_results()
{
    CQvBinPacker packer;
    SLoaded loaded;
    QCOMPARE(packer.load_file(path("missing.bin"), loaded.regs, loaded.blocks, loaded.apps, loaded.datas),
             qint32(QV_PACKER_FILE));
    QCOMPARE(packer.load_file("", loaded.regs, loaded.blocks, loaded.apps, loaded.datas), qint32(QV_PACKER_FILE));
    QVERIFY(write_all(path("empty.bin"), QByteArray()));
    QCOMPARE(packer.load_file(path("empty.bin"), loaded.regs, loaded.blocks, loaded.apps, loaded.datas),
             qint32(QV_PACKER_FILE));
    QCOMPARE(loaded.count(), 0);

    SQvPackerHeader total = header(0x2000, 0);
    // The bin itself is valid, so the two failures below come from the file name alone. A missing
    // folder is not created by the save.
    const QList<SQvPackerDataBin> one{data_bin(hex_bytes("01"))};
    QCOMPARE(packer.save_file("", total, {}, {}, {}, one), qint32(QV_PACKER_FILE));
    QCOMPARE(packer.save_file(path("missing/one.bin"), total, {}, {}, {}, one), qint32(QV_PACKER_FILE));
    QVERIFY(!QFile::exists(path("missing/one.bin")));
}

void CTestBinPacker::versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<bool>("pattern");
    QTest::newRow("v1.0.0") << "v1.0.0" << 0x01000000u << true;
    QTest::newRow("1.2.3.4") << "1.2.3.4" << 0x01020304u << true;
    QTest::newRow("255.255.255.255") << "255.255.255.255" << 0xFFFFFFFFu << true;
    QTest::newRow("V1.0.0") << "V1.0.0" << 0x00000000u << false;
    // The fifth part shifts by 24 again and is added to the first: 1 + 5 = 6 in the top byte.
    QTest::newRow("five parts wrap the shift") << "1.2.3.4.5" << 0x06020304u << false;
    QTest::newRow("leading zero") << "01.2.3" << 0x01020300u << false;
    QTest::newRow("empty") << "" << 0u << false;
}

void CTestBinPacker::versions()
{
    QFETCH(QString, text);
    QFETCH(quint32, packed);
    QFETCH(bool, pattern);
    // pack_version does not check its input: "01.2.3" packs like "1.2.3", and only the pattern
    // rejects it. The pattern is anchored here so that the whole text has to match.
    QCOMPARE(CQvBinPacker::pack_version(text), packed);
    CQvBinPacker packer;
    QCOMPARE(QRegularExpression(QRegularExpression::anchoredPattern(packer.version_pattern())).match(text).hasMatch(),
             pattern);
    QCOMPARE(CQvBinPacker::version_text(0x01020304), QStringLiteral("1.2.3.4"));
}

// No application object is created, as none of these tests needs an event loop. The moc file has
// to be included below because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(CTestBinPacker)
#include "test_bin_packer.moc"
