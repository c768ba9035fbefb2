/*
 * Checks CQvHexFile against record texts built here byte by byte and against files written or read
 * by other tools. The table functions pair a text with the blocks it must give, or with an error
 * message and its line, and accepted() and refused() run the loader on each row. The random tests
 * use fixed seeds, so a failing image comes back on the next run. Block borders count in the table
 * tests, while the comparison with other readers first brings both sides to one form with
 * merged(). init() gives each test function and row a new temporary directory.
 */
#include "bin_test_util.h"

#include "binfiles/formats/hex_file.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Start address of a block mapped to its bytes, in ascending order. QFETCH is a macro, so the
// comma in QMap<quint32, QByteArray> would split its arguments; the typedef keeps the type in one
// word.
typedef QMap<quint32, QByteArray> byte_blocks;

namespace {

// One record line with its check sum.
QByteArray record(quint16 offset, quint8 type, const QByteArray &data)
{
    // The layout is count, offset with the high byte first, type, data. The count has one byte, so
    // data may hold at most 255 bytes; with more, the count would wrap and no longer fit the data.
    QByteArray bytes;
    bytes.append(static_cast<char>(data.size()));
    bytes.append(static_cast<char>(offset >> 8));
    bytes.append(static_cast<char>(offset & 0xFF));
    bytes.append(static_cast<char>(type));
    bytes.append(data);
    // The check sum brings the sum of the whole record to 0 modulo 256. For offset 0, type 0 and
    // data 01 02 03 04 the bytes add up to 0x0E, and 0x100 - 0x0E gives F2. The outer mask turns
    // the 0x100 that comes from a sum of 0 into 00.
    bytes.append(static_cast<char>((0x100 - (byte_sum(bytes.constData(), bytes.size()) & 0xFF)) & 0xFF));
    return ":" + bytes.toHex().toUpper();
}

QByteArray sequence(int size, int first)
{
    // The values count up from first and go from FF back to 00, so a shifted, swapped or missing
    // piece of a block shows up in the comparison.
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((first + i) & 0xFF));
    return bytes;
}

QByteArray lines(const QList<QByteArray> &records)
{
    QByteArray text;
    for (const QByteArray &line : records)
        text.append(line).append('\n');
    return text;
}

const QByteArray k_eof = ":00000001FF";

// Touching blocks joined, empty ones dropped: the image as memory sees it.
byte_blocks merged(const byte_blocks &blocks)
{
    // The map is walked in ascending address order, so comparing a block with the one inserted
    // last is enough to find a neighbour that ends where it starts.
    byte_blocks joined;
    for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it) {
        if (it.value().isEmpty())
            continue;
        if (!joined.isEmpty()) {
            auto last = std::prev(joined.end());
            // The end is computed in 64 bits: 16 bytes at 0xFFFFFFF0 end at 0x100000000, which 32
            // bits would turn into 0. Only an exact touch joins: 16 bytes at 0x0 end at 0x10, so a
            // block at 0x10 is appended and one at 0x11 starts a new entry.
            if (quint64(last.key()) + quint64(last.value().size()) == it.key()) {
                last.value().append(it.value());
                continue;
            }
        }
        joined.insert(it.key(), it.value());
    }
    return joined;
}

// Runs a tool to its end; false with the reason in *error.
bool run_tool(const QString &program, const QStringList &arguments, QByteArray *output, QByteArray *error)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() also returns false for a program that could not be started, so that case
    // gets the same message. kill() does not wait, hence the second wait, which gives the process
    // time to go before its QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        *error = program.toUtf8() + " did not end";
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    *output = process.readAllStandardOutput();
    *error = process.readAllStandardError();
    // The exit code has a meaning only after a normal exit, so a crashed tool is sorted out by the
    // first condition.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

// QtTest runs the private slots in the order declared here. It calls init() before each test
// function and each data row, and a slot named with _data fills the table for the slot without
// that suffix, so the two names of a pair must change together.
class CTestHexFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void file_errors();
    void second_load_starts_empty();
    void cross_check_with_independent_writer();
    void segment_addresses_as_independent_readers_place_them();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Owns the directory of the running test. Replacing the object in init() deletes the one
    // before it, and that removes its directory and the files in it.
    QScopedPointer<QTemporaryDir> m_dir;
};

void CTestHexFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void CTestHexFile::accepted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<byte_blocks>("blocks");
    const QByteArray a = sequence(16, 0x00);
    const QByteArray b = sequence(16, 0x40);
    // This record and the next are spelled out instead of built by record(), so a mistake in that
    // helper cannot hide the same mistake in the loader.
    QTest::newRow("one record") << QByteArray(":0400000001020304F2\n:00000001FF\n")
                                << byte_blocks{{0x0, hex_bytes("01020304")}};
    QTest::newRow("after an extended address") << QByteArray(":020000040800F2\n:0400000001020304F2\n:00000001FF\n")
                                               << byte_blocks{{0x08000000, hex_bytes("01020304")}};
    QTest::newRow("adjacent records join")
        << lines({record(0x0000, 0, a), record(0x0010, 0, b), k_eof}) << byte_blocks{{0x0, a + b}};
    QTest::newRow("a gap starts a block")
        << lines({record(0x0000, 0, a), record(0x0020, 0, b), k_eof}) << byte_blocks{{0x0, a}, {0x20, b}};
    QTest::newRow("03 records are skipped")
        << lines({record(0x0000, 0, a), ":0400000300001000E9", record(0x0010, 0, b)}) << byte_blocks{{0x0, a + b}};
    // Segment 0x1000 gives the base 0x10000, and offset 0x8000 puts the data at 0x18000. The
    // second record starts 16 bytes on and joins.
    QTest::newRow("segment address: base = segment x 16")
        << lines({":020000021000EC", record(0x8000, 0, a), record(0x8010, 0, b)}) << byte_blocks{{0x18000, a + b}};
    // In this row and the next the later address record replaces the base, whatever kind the
    // earlier one was. Here 0xF000 x 16 = 0xF0000 counts alone and 0x08000000 is dropped, not
    // added.
    QTest::newRow("segment address after a linear one")
        << lines({record(0x0000, 4, hex_bytes("0800")), record(0x0000, 2, hex_bytes("F000")), record(0x0000, 0, a)})
        << byte_blocks{{0xF0000, a}};
    QTest::newRow("linear address after a segment one")
        << lines({record(0x0000, 2, hex_bytes("F000")), record(0x0000, 4, hex_bytes("0800")), record(0x0000, 0, a)})
        << byte_blocks{{0x08000000, a}};
    // Segment addressing: a record's offset runs modulo 64 KiB within its
    // segment (srec_cat places the bytes so too).
    QTest::newRow("a record past its segment's end goes on at the segment's start")
        << lines({record(0x0000, 2, hex_bytes("1000")), record(0xFFF8, 0, a)})
        << byte_blocks{{0x10000, a.mid(8)}, {0x1FFF8, a.left(8)}};
    // Linear addressing has no such wrap, also after a segment base.
    QTest::newRow("a record under a linear base runs on past 64 KiB")
        << lines({record(0x0000, 2, hex_bytes("1000")), record(0x0000, 4, hex_bytes("0001")), record(0xFFF8, 0, a)})
        << byte_blocks{{0x1FFF8, a}};
    // 0xFFFF x 16 + 0xFFF0 = 0x10FFE0, so an address above 1 MiB is not cut to 20 bits. The 16
    // bytes end exactly with offset 0xFFFF, so nothing wraps to the segment's start.
    QTest::newRow("highest segment") << lines({record(0x0000, 2, hex_bytes("FFFF")), record(0xFFF0, 0, a)})
                                     << byte_blocks{{0x10FFE0, a}};
    // Both data blocks touch at 0x10 but stay two entries, because the record read between them
    // lies elsewhere. The loader's division into blocks thus depends on record order, which is why
    // the comparison with other readers needs merged().
    QTest::newRow("an empty record between records that touch")
        << lines({record(0x0000, 0, a), record(0x0100, 0, QByteArray()), record(0x0010, 0, b)})
        << byte_blocks{{0x0, a}, {0x10, b}, {0x100, QByteArray()}};
    // The type digits are the eighth and ninth characters, here 03. The line is dropped on these
    // alone, before its other digits, its length or a check sum could refuse it.
    QTest::newRow("skipped records are not checked")
        << lines({":zzzzzz03 anything", record(0x0000, 0, a)}) << byte_blocks{{0x0, a}};
    QTest::newRow("lower-case digits") << QByteArray(":0400000001020304f2\n:020000040800f2\n:02000000abcd86\n")
                                       << byte_blocks{{0x0, hex_bytes("01020304")}, {0x08000000, hex_bytes("abcd")}};
    QTest::newRow("carriage returns and no last line end")
        << QByteArray(":0400000001020304F2\r\n:00000001FF") << byte_blocks{{0x0, hex_bytes("01020304")}};
    QTest::newRow("a record of count 0 makes an empty block")
        << lines({record(0x0100, 0, QByteArray()), record(0x0000, 0, a)})
        << byte_blocks{{0x0, a}, {0x100, QByteArray()}};
    // The empty block at 0x100 keeps its place in the map but covers no address, so data for 0x100
    // is no overlap and becomes the content of that block.
    QTest::newRow("an empty block is filled from its start")
        << lines({record(0x0100, 0, QByteArray()), record(0x0000, 0, a), record(0x0100, 0, b)})
        << byte_blocks{{0x0, a}, {0x100, b}};
    QTest::newRow("records after the end of file are read")
        << lines({k_eof, record(0x0000, 0, a)}) << byte_blocks{{0x0, a}};
    QTest::newRow("start linear address")
        << lines({record(0x0000, 5, hex_bytes("08000131")), record(0, 0, a)}) << byte_blocks{{0x0, a}};
    QTest::newRow("extended address with extra bytes")
        << lines({record(0x0000, 4, hex_bytes("0102AABB")), record(0x0000, 0, a)}) << byte_blocks{{0x01020000, a}};
    // 0xFFF0 + 16 = 0x10000, which is also upper address 0x0001 with offset 0. The join goes by
    // the full address, not by the 16-bit offset, which starts again at 0.
    QTest::newRow("joined across 64 KiB")
        << lines({record(0xFFF0, 0, a), record(0x0000, 4, hex_bytes("0001")), record(0x0000, 0, b)})
        << byte_blocks{{0xFFF0, a + b}};
    // The block ends exactly at 0x100000000, the first address that no longer fits 32 bits. The
    // last row of refused_data() starts 8 bytes higher and is refused.
    QTest::newRow("last byte of the address space")
        << lines({record(0x0000, 4, hex_bytes("FFFF")), record(0xFFF0, 0, a)}) << byte_blocks{{0xFFFFFFF0, a}};
    // Blocks are joined only below 0x80000000.
    QTest::newRow("upper half") << lines(
        {record(0x0000, 4, hex_bytes("8000")), record(0x0000, 0, a), record(0x0010, 0, b)})
                                << byte_blocks{{0x80000000, a}, {0x80000010, b}};
    QTest::newRow("empty text") << QByteArray() << byte_blocks();
    QTest::newRow("longest record") << lines({record(0x0000, 0, sequence(255, 1))})
                                    << byte_blocks{{0x0, sequence(255, 1)}};
}

void CTestHexFile::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(byte_blocks, blocks);
    CQvHexFile hex;
    // Comparing the maps tests where blocks begin and end as well as their bytes. The message is
    // empty here because the object is new; a successful load does not clear an earlier one, as
    // second_load_starts_empty() shows.
    QVERIFY2(hex.load_text(text, "image.hex"), qPrintable(hex.message()));
    QCOMPARE(hex.byte_blocks(), blocks);
    QCOMPARE(hex.message(), QString());

    // Through a file, and the list accessor.
    const QString file = path("image.hex");
    QVERIFY(write_all(file, text));
    CQvHexFile from_file;
    QVERIFY(from_file.load_file(file));
    QCOMPARE(from_file.byte_blocks(), blocks);
    QMap<quint32, QList<int>> lists;
    for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it)
        lists.insert(it.key(), byte_array_to_list(it.value()));
    QCOMPARE(from_file.blocks(), lists);
}

void CTestHexFile::refused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");  // %1 the line number, %2 the file name
    QTest::addColumn<int>("line");
    const QString illegal = "illegal format: Line %1 found illegal format in '%2'";
    const QString datalen = "DatalenError: Line %1 found data len failed in '%2'";
    const QString checksum = "ChecksumError: Line %1 found check failed in '%2'";
    const QString overlap = "OverlapError: Line %1 found overlapping data in '%2'";
    const QByteArray a = sequence(16, 0x00);
    QTest::newRow("check sum") << lines({record(0, 0, a), ":0400000001020304F3"}) << checksum << 2;
    QTest::newRow("blank line") << lines({record(0, 0, a), "", record(0x10, 0, a)}) << illegal << 2;
    QTest::newRow("blank last line") << lines({record(0, 0, a), ""}) << illegal << 2;
    QTest::newRow("no colon") << lines({record(0, 0, a), "0400000001020304F2"}) << illegal << 2;
    // The check sums of this row and the next fit their wrong counts: 05 + 01 + 02 + 03 + 04 = 0F
    // gives F1. The length is therefore the one thing left to refuse.
    QTest::newRow("count too high") << lines({":0500000001020304F1"}) << datalen << 1;
    QTest::newRow("count too low") << lines({":0300000001020304F3"}) << datalen << 1;
    QTest::newRow("short line") << lines({k_eof, ":000000"}) << illegal << 2;
    // Count, offset and type are present but the check sum byte is absent. That is a format error,
    // not a DatalenError, although the count of 0 fits the absent data.
    QTest::newRow("checked line without check sum") << lines({":00000001"}) << illegal << 1;
    QTest::newRow("odd digits") << lines({":0400000001020304F2F"}) << illegal << 1;
    QTest::newRow("no hexadecimal digit") << lines({":04000000010203G4F2"}) << illegal << 1;
    QTest::newRow("trailing blank") << lines({":0400000001020304F2 "}) << illegal << 1;
    // 600 digits are 300 bytes, while the highest count, FF, allows 255 data bytes and a check
    // sum, 256 in all.
    QTest::newRow("longer than any count") << lines({":FF000000" + QByteArray(600, '0')}) << datalen << 1;
    QTest::newRow("extended address of count 0") << lines({":00000004FC"}) << datalen << 1;
    QTest::newRow("extended address of count 1") << lines({record(0, 4, hex_bytes("08"))}) << datalen << 1;
    QTest::newRow("same address again") << lines({record(0, 0, a), record(0x10, 0, a), record(0, 0, a)}) << overlap
                                        << 3;
    QTest::newRow("into the block before") << lines({record(0, 0, a), record(0x08, 0, a)}) << overlap << 2;
    QTest::newRow("into a later block") << lines({record(0x10, 0, a), record(0x08, 0, a)}) << overlap << 2;
    QTest::newRow("over a later block") << lines({record(0x10, 0, hex_bytes("01")), record(0x00, 0, sequence(32, 0))})
                                        << overlap << 2;
    QTest::newRow("segment address of count 1") << lines({record(0, 2, hex_bytes("10"))}) << datalen << 1;
    // The empty block at 0x1 is the nearest start below 0x4, but the bytes at 0x4 and 0x5 belong
    // to the 16-byte block at 0x0. Looking at the nearest block alone would miss the overlap.
    QTest::newRow("overlap behind an empty record")
        << QByteArray(":10000000000102030405060708090A0B0C0D0E0F78\n:00000100FF\n:0200040000F802\n") << overlap << 3;
    // The empty block at 0x5 does not keep the 16 bytes at 0x0 from being read across it. After
    // that, 0x5 is taken, so the exception for filling an empty block no longer applies.
    QTest::newRow("into a block that covers an empty one")
        << lines({record(0x0005, 0, QByteArray()), record(0x0000, 0, a), record(0x0005, 0, hex_bytes("01"))}) << overlap
        << 3;
    QTest::newRow("into joined ranges") << lines(
        {record(0x0000, 0, a), record(0x0020, 0, a), record(0x0010, 0, a), record(0x0018, 0, hex_bytes("01"))})
                                        << overlap << 4;
    // Segment 0x1000 and upper address 0x0001 both give the base 0x10000, so overlap is judged by
    // the final address and not by how it was written.
    QTest::newRow("same segment address again")
        << lines({record(0, 2, hex_bytes("1000")), record(0, 0, a), record(0, 4, hex_bytes("0001")), record(0, 0, a)})
        << overlap << 4;
    QTest::newRow("a record's wrapped bytes over one read before")
        << lines({record(0, 2, hex_bytes("1000")), record(0, 0, a), record(0xFFF8, 0, a)}) << overlap << 3;
    // 0xFFFFFFF8 + 16 passes the end of the 32-bit space by 8 bytes. The record is refused as a
    // whole instead of going on at address 0.
    QTest::newRow("past the address space")
        << lines({record(0, 4, hex_bytes("FFFF")), record(0xFFF8, 0, a)}) << illegal << 2;
}

void CTestHexFile::refused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    QFETCH(int, line);
    CQvHexFile hex;
    QVERIFY(!hex.load_text(text, "image.hex"));
    // Each arg() call fills the lowest marker still left, so the line number must come first and
    // the file name second.
    QCOMPARE(hex.message(), message.arg(line).arg("image.hex"));
    // Records before the refused line were readable, yet none of their blocks may remain: a failed
    // text gives no partial image.
    QVERIFY(hex.byte_blocks().isEmpty());
}

void CTestHexFile::file_errors()
{
    CQvHexFile hex;
    // A block is loaded first so that the failures below have something to lose. A file that
    // cannot be read must leave that block in place.
    QVERIFY(hex.load_text(":0400000001020304F2\n", "first"));
    QVERIFY(!hex.load_file(path("missing.hex")));
    QCOMPARE(hex.message(), QStringLiteral("FileNotFoundError: No such file or directory"));
    QCOMPARE(hex.byte_blocks().size(), 1);
    // A directory exists but cannot be read as a file, so it gets the general message instead of
    // the one for a missing file.
    QVERIFY(!hex.load_file(m_dir->path()));
    QCOMPARE(hex.message(), QStringLiteral("Load hex file %1 failed").arg(m_dir->path()));
    QCOMPARE(hex.byte_blocks().size(), 1);
}

void CTestHexFile::second_load_starts_empty()
{
    CQvHexFile hex;
    QVERIFY(hex.load_text(lines({record(0x0000, 4, hex_bytes("0800")), record(0, 0, hex_bytes("01"))}), "one"));
    // No address, block or upper address is carried over.
    QVERIFY(hex.load_text(lines({record(0x0000, 0, hex_bytes("02"))}), "two"));
    QCOMPARE(hex.byte_blocks(), (byte_blocks{{0x0, hex_bytes("02")}}));
    QVERIFY(!hex.load_text("x\n", "three"));
    QCOMPARE(hex.message(), QStringLiteral("illegal format: Line 1 found illegal format in 'three'"));
    // An empty text loads, and the message still tells of "three". A caller must therefore go by
    // the return value and read the message only after a failure.
    QVERIFY(hex.load_text(QByteArray(), "four"));
    QCOMPARE(hex.message(), QStringLiteral("illegal format: Line 1 found illegal format in 'three'"));
}

void CTestHexFile::cross_check_with_independent_writer()
{
    // Random images with gaps, across 64 KiB boundaries, written by the
    // Debian package python3-intelhex, must read back as the same blocks.
    const QString python = QStringLiteral("/usr/bin/python3");
    QVERIFY2(QFile::exists(python), "python3 with python3-intelhex is needed (build.sh installs it)");
    QRandomGenerator random(20240527);
    for (int image = 0; image < 8; ++image) {
        byte_blocks expected;
        quint64 address = random.bounded(0x10000u) + (image % 2 ? 0x08000000u : 0u);
        const int block_count = 1 + int(random.bounded(6u));
        for (int b = 0; b < block_count; ++b) {
            const int size = 1 + int(random.bounded(image < 4 ? 300u : 70000u));
            QByteArray bytes(size, '\0');
            for (char &c : bytes)
                c = static_cast<char>(random.bounded(256u));
            expected.insert(static_cast<quint32>(address), bytes);
            // The added 1 leaves at least one free byte between blocks. Without it two blocks
            // could touch, the loader would join them, and expected would need merged() too. From
            // image 4 on a block can reach 70000 bytes, more than 64 KiB, and so cross a boundary
            // by itself.
            address += size + 1 + random.bounded(image < 4 ? 64u : 0x30000u);
        }
        QString segments;
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            segments += QStringLiteral("%1 %2\n").arg(it.key()).arg(QString::fromLatin1(it.value().toHex()));
        const QString seg_file = path(QStringLiteral("segments%1.txt").arg(image));
        const QString hex_file = path(QStringLiteral("image%1.hex").arg(image));
        QVERIFY(write_all(seg_file, segments.toLatin1()));
        QProcess writer;
        writer.start(python, {"-c",
                              "import sys\n"
                              "from intelhex import IntelHex\n"
                              "ih = IntelHex()\n"
                              "for line in open(sys.argv[1]):\n"
                              "    addr, data = line.split()\n"
                              "    ih.puts(int(addr), bytes.fromhex(data))\n"
                              "ih.write_hex_file(sys.argv[2])\n",
                              seg_file, hex_file});
        QVERIFY2(writer.waitForFinished(60000), "the HEX writer did not end");
        QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
                 writer.readAllStandardError().constData());
        CQvHexFile hex;
        QVERIFY2(hex.load_file(hex_file), qPrintable(hex.message()));
        QCOMPARE(hex.byte_blocks(), expected);
    }
}

void CTestHexFile::segment_addresses_as_independent_readers_place_them()
{
    // An image addressed through 02 (segment) records, with 04 records in
    // between, read by python3-intelhex and by srecord (srec_cat rewrites it
    // with linear addresses only): the blocks must land where both place them.
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString srec_cat = QStandardPaths::findExecutable(QStringLiteral("srec_cat"));
    QByteArray output;
    QByteArray error;
    // The file check comes first, so no process is started without an interpreter. The import then
    // tells whether the module itself is installed. One of the two readers is enough for the test
    // to go on.
    const bool have_intelhex = QFile::exists(python) && run_tool(python, {"-c", "import intelhex"}, &output, &error);
    if (!have_intelhex && srec_cat.isEmpty())
        QSKIP("neither python3-intelhex nor srecord is installed (build.sh installs both)");

    QRandomGenerator random(20261214);
    QList<QByteArray> records;
    for (int part = 0; part < 12; ++part) {
        if (part % 4 == 3) {
            const quint16 upper = static_cast<quint16>(random.bounded(0x2000u, 0x3000u));
            records << record(0, 4, QByteArray(1, char(upper >> 8)) + char(upper & 0xFF));
        } else {
            // Segments far apart, so that no two parts overlap.
            const quint16 segment = static_cast<quint16>(part * 0x1200 + random.bounded(0x100u));
            // The bases lie 0x12000 apart and the random part adds at most 0xFF x 16 = 0xFF0, so
            // at least 0x11010 remains between two segments. A segment spans 0x10000 addresses.
            records << record(0, 2, QByteArray(1, char(segment >> 8)) + char(segment & 0xFF));
        }
        quint16 offset = static_cast<quint16>(random.bounded(0x8000u));
        const int count = 1 + int(random.bounded(8u));
        for (int r = 0; r < count; ++r) {
            const int size = 1 + int(random.bounded(32u));
            records << record(offset, 0, sequence(size, int(random.bounded(256u))));
            // In about one case of three a gap of 0 to 63 bytes follows; otherwise the next record
            // touches this one. Offsets start below 0x8000 and grow by at most 8 x 95 = 760, so no
            // record here wraps within its segment.
            offset = static_cast<quint16>(offset + size + (random.bounded(3u) == 0 ? random.bounded(64u) : 0u));
        }
    }
    records << k_eof;
    const QString input = path("segments.hex");
    QVERIFY(write_all(input, lines(records)));
    CQvHexFile ours;
    QVERIFY2(ours.load_file(input), qPrintable(ours.message()));
    const byte_blocks image = merged(ours.byte_blocks());
    QVERIFY(image.size() > 1);

    if (have_intelhex) {
        QVERIFY2(run_tool(python,
                          {"-c",
                           "import sys\n"
                           "from intelhex import IntelHex\n"
                           "ih = IntelHex(sys.argv[1])\n"
                           "for start, end in ih.segments():\n"
                           "    print(start, ih.gets(start, end - start).hex())\n",
                           input},
                          &output, &error),
                 error.constData());
        byte_blocks theirs;
        // Each printed line holds a decimal start address and the bytes in hexadecimal. The last
        // line end leaves an empty piece after the split, which has one field and is passed over.
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                theirs.insert(fields.at(0).toUInt(), QByteArray::fromHex(fields.at(1)));
        }
        QCOMPARE(image, theirs);
    }
    if (!srec_cat.isEmpty()) {
        const QString linear = path("linear.hex");
        QVERIFY2(run_tool(srec_cat, {input, "-Intel", "-o", linear, "-Intel"}, &output, &error), error.constData());
        CQvHexFile rewritten;
        QVERIFY2(rewritten.load_file(linear), qPrintable(rewritten.message()));
        // Both sides are merged, because the rewritten file may cut or order its records
        // differently and so divide the same bytes into other blocks.
        QCOMPARE(image, merged(rewritten.byte_blocks()));
    }
}

QTEST_APPLESS_MAIN(CTestHexFile)
#include "test_hex_file.moc"
