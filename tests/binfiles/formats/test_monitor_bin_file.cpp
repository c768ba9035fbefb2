/*
 * Pins the file format of CQvMonitorBinFile byte by byte and checks what saving and loading
 * refuse. A file is an 84-byte header followed by the Temp and Vol tables at 12 bytes an entry,
 * numbers low byte first. Several tests take reference_param(), change one thing and go through
 * save_file() and load_file(); where bytes in memory are enough, pack_file() and parse_file() are
 * called directly. The caller must set the expected chip name before loading. A refused call must
 * leave the old file or the caller's object as it was.
 */
#include "bin_test_util.h"

#include "binfiles/formats/monitor_bin_file.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

SQvMonitorTableEntry entry(quint16 mini, quint16 max, quint16 ipeak, quint16 volume, quint32 vmax_pct)
{
    SQvMonitorTableEntry e;
    e.mini = mini;
    e.max = max;
    e.ipeak = ipeak;
    e.volume = volume;
    e.vmax_pct = vmax_pct;
    return e;
}

bool operator==(const SQvMonitorTableEntry &a, const SQvMonitorTableEntry &b)
{
    // Compares field by field, so a field added to the entry must be added here too, or the
    // round-trip tests will not notice its loss.
    return a.mini == b.mini && a.max == b.max && a.ipeak == b.ipeak && a.volume == b.volume && a.vmax_pct == b.vmax_pct;
}

// The settings of the reference file.
SQvMonitorParam reference_param()
{
    // Fields not set here keep the defaults of SQvMonitorParam. The expected bytes in
    // reference_file() count on the other flags and the Vol count being 0.
    SQvMonitorParam param;
    param.chip_name = "K58340";
    param.data_version = "v1.0.0";
    param.monitor_time = 100;
    param.monitor_count = 5;
    param.monitor_flag = 1;
    param.temp_flag = 1;
    param.temp_alpha = 3;
    param.vol_alpha = 4;
    param.temp_table_num = 1;
    param.temp_table = {entry(1, 2, 3, 4, 5)};
    return param;
}

// Rows of n entries with distinct values.
QList<SQvMonitorTableEntry> rows(int n, quint16 base)
{
    // Within a list of up to 10 entries the four 16-bit columns do not share a value, so mixed-up
    // fields or rows show. The last field also uses its upper half: base 100 gives 0x640000 for
    // the first entry, which a 16-bit write would lose.
    QList<SQvMonitorTableEntry> list;
    for (int i = 0; i < n; ++i)
        list.append(entry(quint16(base + i), quint16(base + 10 + i), quint16(base + 20 + i), quint16(base + 30 + i),
                          0x10000u * quint32(base) + quint32(i)));
    return list;
}

}  // namespace

class CTestMonitorBinFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void reference_file();
    void table_sizes_data();
    void table_sizes();
    void flags_data();
    void flags();
    void save_refusals_data();
    void save_refusals();
    void load_refusals_data();
    void load_refusals();
    void every_changed_byte_fails_the_check_sum();
    void text_to_version_data();
    void text_to_version();
    void version_to_text();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Owns the directory of the running test or data row; init() replaces it, so a file such as
    // kept.bin starts out absent each time.
    QScopedPointer<QTemporaryDir> m_dir;
};

void CTestMonitorBinFile::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void CTestMonitorBinFile::reference_file()
{
    CQvMonitorBinFile monitor;
    const QString file = path("monitor.bin");
    QVERIFY(monitor.save_file(file, reference_param()));
    QCOMPARE(monitor.message, QString());
    const QByteArray bytes = read_all(file);
    QCOMPARE(bytes.size(), 96);
    // The first four bytes are the check sum: 0x2BF = 703 is the sum of the 92 bytes that follow
    // it. The next four are the header version 0x00010100, which reads as 0.1.1.
    QCOMPARE(bytes.left(8), hex_bytes("BF 02 00 00 00 01 01 00"));
    QCOMPARE(bytes.mid(8, 16), QByteArray("K58340").append(QByteArray(10, '\0')));
    // In order: data version 1.0.0 as 0x01000000, time 100, count 5, the flag word, Temp alpha 3
    // and the Temp count 1. The two flags that are set share one word as bits 0 and 5, which gives
    // 0x21.
    QCOMPARE(bytes.mid(24, 24), hex_bytes("00 00 00 01 64 00 00 00 05 00 00 00 21 00 00 00 03 00 00 00 01 00 00 00"));
    // Each table is described by its entry size 0x0C and its offset. The Temp table follows the
    // header at 0x54 = 84. The Vol table has no entries, yet its offset is still written as 84 +
    // 12 = 0x60, the end of the file.
    QCOMPARE(bytes.mid(48, 36), hex_bytes("0C 00 00 00 54 00 00 00 04 00 00 00 00 00 00 00 0C 00 00 00 60 00 00 00"
                                          "00 00 00 00 00 00 00 00 00 00 00 00"));
    QCOMPARE(bytes.mid(84), hex_bytes("01 00 02 00 03 00 04 00 05 00 00 00"));

    SQvMonitorParam loaded;
    // The chip name is an input of the load, which refuses a file for another chip. The data
    // version is set to a foreign value to show that loading leaves it alone, although the file
    // holds one.
    loaded.chip_name = "K58340";
    loaded.data_version = "kept";
    QVERIFY(monitor.load_file(file, loaded));
    const SQvMonitorParam ref = reference_param();
    QCOMPARE(loaded.chip_name, ref.chip_name);
    QCOMPARE(loaded.data_version, QStringLiteral("kept"));
    QCOMPARE(loaded.monitor_time, 100u);
    QCOMPARE(loaded.monitor_count, 5u);
    QCOMPARE(loaded.temp_alpha, 3u);
    QCOMPARE(loaded.vol_alpha, 4u);
    QCOMPARE(loaded.monitor_flag, 1u);
    QCOMPARE(loaded.temp_flag, 1u);
    QCOMPARE(loaded.vol_flag, 0u);
    QCOMPARE(loaded.temp_table_num, 1u);
    QCOMPARE(loaded.vol_table_num, 0u);
    QCOMPARE(loaded.temp_table.size(), 1);
    QVERIFY(loaded.temp_table.at(0) == entry(1, 2, 3, 4, 5));
    QVERIFY(loaded.vol_table.isEmpty());
}

void CTestMonitorBinFile::table_sizes_data()
{
    QTest::addColumn<int>("temp_num");
    QTest::addColumn<int>("temp_rows");  // entries in the list
    QTest::addColumn<int>("vol_num");
    QTest::addColumn<int>("vol_rows");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("vol_offset");
    QTest::newRow("0/0") << 0 << 0 << 0 << 0 << 84 << 84;
    // Eight entries take 96 bytes, so the Vol table starts at 84 + 96 = 180 and the file ends at
    // 180 + 96 = 276.
    QTest::newRow("8/8") << 8 << 8 << 8 << 8 << 276 << 180;
    QTest::newRow("3/0") << 3 << 3 << 0 << 0 << 120 << 120;
    // The counts decide, not the lists: 2 of 5 and 1 of 4 entries are written, giving 84 + 24 =
    // 108 for the Vol offset and 120 for the size.
    QTest::newRow("lists longer than the counts") << 2 << 5 << 1 << 4 << 120 << 108;
}

void CTestMonitorBinFile::table_sizes()
{
    QFETCH(int, temp_num);
    QFETCH(int, temp_rows);
    QFETCH(int, vol_num);
    QFETCH(int, vol_rows);
    QFETCH(int, size);
    QFETCH(int, vol_offset);
    SQvMonitorParam param = reference_param();
    param.temp_table_num = quint32(temp_num);
    param.vol_table_num = quint32(vol_num);
    param.temp_table = rows(temp_rows, 100);
    param.vol_table = rows(vol_rows, 200);
    CQvMonitorBinFile monitor;
    const QString file = path("tables.bin");
    QVERIFY(monitor.save_file(file, param));
    const QByteArray bytes = read_all(file);
    QCOMPARE(bytes.size(), size);
    QCOMPARE(read_le(bytes.constData() + 52, 4), quint64(84));
    QCOMPARE(read_le(bytes.constData() + 68, 4), quint64(vol_offset));

    SQvMonitorParam loaded;
    loaded.chip_name = "K58340";
    loaded.temp_table = rows(9, 1);  // replaced by the file's entries
    QVERIFY(monitor.load_file(file, loaded));
    QCOMPARE(loaded.temp_table.size(), temp_num);
    QCOMPARE(loaded.vol_table.size(), vol_num);
    for (int i = 0; i < temp_num; ++i)
        QVERIFY(loaded.temp_table.at(i) == param.temp_table.at(i));
    for (int i = 0; i < vol_num; ++i)
        QVERIFY(loaded.vol_table.at(i) == param.vol_table.at(i));
}

void CTestMonitorBinFile::flags_data()
{
    QTest::addColumn<QString>("flag");
    // The rows come from the map itself, so a flag added there is tested without a change here,
    // provided the lookup in flags() knows its name.
    for (auto it = g_monitor_flag_bits.constBegin(); it != g_monitor_flag_bits.constEnd(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void CTestMonitorBinFile::flags()
{
    QFETCH(QString, flag);
    // Gives the field for a flag name as a reference, so that it can be set and read. An unknown
    // name ends in a shared dummy; the packed word then lacks the expected bit and the first
    // comparison fails.
    auto field = [](SQvMonitorParam &p, const QString &name) -> quint32 & {
        static quint32 none = 0;
        if (name == "monitor_flag")
            return p.monitor_flag;
        if (name == "monitor_mode")
            return p.monitor_mode;
        if (name == "ipeak_flag")
            return p.ipeak_flag;
        if (name == "volume_flag")
            return p.volume_flag;
        if (name == "vmax_flag")
            return p.vmax_flag;
        if (name == "temp_flag")
            return p.temp_flag;
        if (name == "vol_flag")
            return p.vol_flag;
        return none;
    };
    SQvMonitorParam param;
    param.chip_name = "K58340";
    field(param, flag) = 1;
    CQvMonitorBinFile monitor;
    QByteArray bytes;
    QVERIFY(monitor.pack_file(param, bytes));
    QCOMPARE(read_le(bytes.constData() + 36, 4), quint64(1u << g_monitor_flag_bits.value(flag)));

    SQvMonitorParam loaded;
    loaded.chip_name = "K58340";
    // Starting from 7, a value that is neither 0 nor 1, shows that parsing writes each flag and
    // also clears those whose bit is 0.
    for (const QString &name : g_monitor_flag_bits.keys())
        field(loaded, name) = 7;
    QVERIFY(monitor.parse_file(bytes, "flags", loaded));
    for (const QString &name : g_monitor_flag_bits.keys())
        QCOMPARE(field(loaded, name), name == flag ? 1u : 0u);
}

void CTestMonitorBinFile::save_refusals_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("temp_rows");
    QTest::addColumn<int>("vol_rows");
    QTest::addColumn<QString>("message");
    // The reference file asks for 1 Temp entry and save_refusals() sets the Vol count to 2. This
    // row has 0 Temp entries and the next has 1 Vol entry, so each falls short in one list.
    QTest::newRow("Temp list shorter than its count") << "K58340" << 0 << 0 << "The length of Temp/Vol data is error!";
    QTest::newRow("Vol list shorter than its count") << "K58340" << 1 << 1 << "The length of Temp/Vol data is error!";
    // The name field has 16 bytes and must end in a zero, so 15 characters are the most it takes.
    QTest::newRow("chip name of 16 characters")
        << "K58340ABCDEFGHIJ" << 1 << 2 << "The chip name K58340ABCDEFGHIJ is too long!";
    QTest::newRow("chip name not ASCII") << QString::fromUtf8("K58340\xC3\xA4") << 1 << 2
                                         << QString::fromUtf8("The chip name K58340\xC3\xA4 is too long!");
    // A flag is one bit of the file: 2 would read back as 1.
    QTest::newRow("flag that is no bit") << "K58340" << 1 << 2
                                         << "The monitor file cannot hold monitor_mode 2: it would read back as 1.";
    QTest::newRow("disk full") << "K58340" << 1 << 2 << "Cannot write %1: File too large.";
}

void CTestMonitorBinFile::save_refusals()
{
    QFETCH(QString, chip);
    QFETCH(int, temp_rows);
    QFETCH(int, vol_rows);
    QFETCH(QString, message);
    const QString file = path("kept.bin");
    const QByteArray old("old content");
    QVERIFY(write_all(file, old));
    SQvMonitorParam param = reference_param();
    param.chip_name = chip;
    param.vol_table_num = 2;
    param.temp_table = rows(temp_rows, 1);
    param.vol_table = rows(vol_rows, 2);
    // The message column picks the extra set-up: this row needs a flag of 2, and the one about
    // writing needs the size limit below. A changed text in the table must therefore still begin
    // with these words.
    if (message.startsWith(QLatin1String("The monitor file cannot hold")))
        param.monitor_mode = 2;
    CQvMonitorBinFile monitor;
    {
        // The disk has room for the header of the new file alone.
        CQvFileSizeLimit disk(message.startsWith(QLatin1String("Cannot write")) ? 84 : RLIM_INFINITY);
        QVERIFY(disk.ok());
        QVERIFY(!monitor.save_file(file, param));
    }
    // The file name differs from run to run, so it is filled in here. The inner braces have ended
    // the life of the limit object by now, before the later save, which writes more than 84 bytes.
    QCOMPARE(monitor.message, QString(message).replace(QLatin1String("%1"), file));
    QCOMPARE(read_all(file), old);
    // Besides the old content, the directory listing is compared: a refused save must not leave a
    // second, half-written file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"kept.bin"});

    // A chip name of 15 characters fits.
    param = reference_param();
    param.chip_name = "K58340ABCDEFGHI";
    QVERIFY(monitor.save_file(file, param));
    QCOMPARE(read_all(file).mid(8, 16), QByteArray("K58340ABCDEFGHI").append('\0'));

    const QString missing = path("missing/monitor.bin");
    QVERIFY(!monitor.save_file(missing, param));
    QCOMPARE(monitor.message, QStringLiteral("open file %1 error!").arg(missing));
}

void CTestMonitorBinFile::load_refusals_data()
{
    // A patch of the reference file (offset, bytes), the check sum then
    // recomputed unless stated otherwise.
    QTest::addColumn<int>("at");
    QTest::addColumn<QByteArray>("patch");
    QTest::addColumn<int>("size");  // -1: the whole file
    QTest::addColumn<bool>("fix_sum");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("message");
    const QString invalid = "invalid monitor file %1.";
    QTest::newRow("check sum") << 84 << hex_bytes("02") << -1 << false << "K58340"
                               << "verify check sum failed.";
    // Stored low byte first, 01 01 01 00 is version 0x00010101. It differs from the accepted
    // 0x00010100 in the last part alone, so the whole number must match.
    QTest::newRow("version with a build number") << 4 << hex_bytes("01 01 01 00") << -1 << true << "K58340"
                                                 << "cannot support this bin header version v0.1.1.1.";
    QTest::newRow("version 0.1.2") << 4 << hex_bytes("00 02 01 00") << -1 << true << "K58340"
                                   << "cannot support this bin header version v0.1.2.";
    QTest::newRow("chip in other case") << 0 << QByteArray() << -1 << true << "k58340"
                                        << "cannot support this chip K58340.";
    // The name begins like the right chip but fills its 16 bytes without a closing zero, and is
    // refused as a broken file rather than as another chip.
    QTest::newRow("name without zero") << 8 << QByteArray("K58340ABCDEFGHIJ") << -1 << true << "K58340" << invalid;
    // One byte short of the header. The sum is recomputed for the shortened file, so the size is
    // what gets it refused. The empty file below has no room for a sum and goes without.
    QTest::newRow("83 bytes") << 0 << QByteArray() << 83 << true << "K58340" << invalid;
    QTest::newRow("empty") << 0 << QByteArray() << 0 << false << "K58340" << invalid;
    QTest::newRow("Temp count past the end") << 44 << hex_bytes("02000000") << -1 << true << "K58340" << invalid;
    // Offset 0x55 = 85 moves the one entry to end at 97, one byte past the 96 of the file.
    QTest::newRow("Temp offset past the end") << 52 << hex_bytes("55000000") << -1 << true << "K58340" << invalid;
    // 12 * 0x15555556 wraps to 8 in 32 bits.
    QTest::newRow("Temp count that wraps") << 44 << hex_bytes("56555515") << -1 << true << "K58340" << invalid;
    QTest::newRow("Vol count past the end") << 60 << hex_bytes("01000000") << -1 << true << "K58340" << invalid;
    // A table without entries still needs an offset inside the file or at its end. The next row
    // has offset 0x60 = 96, equal to the file size, and loads.
    QTest::newRow("empty Vol table past the end") << 68 << hex_bytes("FFFFFFFF") << -1 << true << "K58340" << invalid;
    QTest::newRow("Vol table at the end") << 68 << hex_bytes("60000000") << -1 << true << "K58340"
                                          << "";
}

void CTestMonitorBinFile::load_refusals()
{
    QFETCH(int, at);
    QFETCH(QByteArray, patch);
    QFETCH(int, size);
    QFETCH(bool, fix_sum);
    QFETCH(QString, chip);
    QFETCH(QString, message);
    CQvMonitorBinFile monitor;
    QByteArray bytes;
    QVERIFY(monitor.pack_file(reference_param(), bytes));
    bytes.replace(at, patch.size(), patch);
    if (size >= 0)
        bytes.truncate(size);
    // The sum comes after the patch and the cut, so it fits the final bytes. Otherwise the check
    // sum error would come up in place of the refusal that the row is about.
    if (fix_sum)
        put_check_sum32(bytes);
    const QString file = path("patched.bin");
    QVERIFY(write_all(file, bytes));

    SQvMonitorParam param;
    param.chip_name = chip;
    param.monitor_time = 77;
    param.temp_table = rows(2, 9);
    QCOMPARE(monitor.load_file(file, param), message.isEmpty());
    if (message.isEmpty())
        return;
    QCOMPARE(monitor.message, QString(message).replace("%1", file));
    // A refused load must not touch the caller's object: the time, the two table entries and the
    // expected chip name are those set before the call.
    QCOMPARE(param.monitor_time, 77u);
    QCOMPARE(param.temp_table.size(), 2);
    QCOMPARE(param.chip_name, chip);

    QVERIFY(!monitor.load_file(path("missing.bin"), param));
    QCOMPARE(monitor.message, QStringLiteral("open file %1 error!").arg(path("missing.bin")));
}

void CTestMonitorBinFile::every_changed_byte_fails_the_check_sum()
{
    SQvMonitorParam param = reference_param();
    param.vol_table_num = 2;
    param.vol_table = rows(2, 5);
    CQvMonitorBinFile monitor;
    QByteArray bytes;
    QVERIFY(monitor.pack_file(param, bytes));
    // Starts behind the four bytes of the sum itself. Flipping one bit changes a byte by 64 up or
    // down, so the sum of the bytes cannot stay the same. The expected message also shows that the
    // sum is tested before version, chip name and tables.
    for (int i = 4; i < bytes.size(); ++i) {
        QByteArray changed = bytes;
        changed[i] = static_cast<char>(changed.at(i) ^ 0x40);
        SQvMonitorParam loaded;
        loaded.chip_name = "K58340";
        QVERIFY(!monitor.parse_file(changed, "changed", loaded));
        QCOMPARE(monitor.message, QStringLiteral("verify check sum failed."));
        QCOMPARE(loaded.monitor_time, 0u);
    }
}

void CTestMonitorBinFile::text_to_version_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("version");
    QTest::newRow("V1.2.3.4") << "V1.2.3.4" << 0x01020304u;
    QTest::newRow("1.2") << "1.2" << 0x01020000u;
    QTest::newRow("1.2.3.4.5") << "1.2.3.4.5" << 0u;
    QTest::newRow("v0.1.1") << "v0.1.1" << 0x00010100u;
    // Parts are added at their place without a limit of 255: 300 = 0x12C at the second place gives
    // 0x012C0000, and its carry raises the first part from 1 to 2.
    QTest::newRow("part of 300 carries") << "v1.300" << 0x022C0000u;
    // The empty part and the x count as 0 but keep their places, so the 4 still lands in the
    // lowest byte. Too many parts, as in the row with five, give 0 instead.
    QTest::newRow("empty and foreign parts") << "v1..x.4" << 0x01000004u;
    QTest::newRow("empty") << "" << 0u;
}

void CTestMonitorBinFile::text_to_version()
{
    QFETCH(QString, text);
    QFETCH(quint32, version);
    QCOMPARE(CQvMonitorBinFile::text_to_version(text, 4), version);
}

void CTestMonitorBinFile::version_to_text()
{
    // The fourth part is written only if it is not 0, while zeros before it stay, as 255.0.0
    // shows.
    QCOMPARE(CQvMonitorBinFile::version_to_text(0x00010100), QStringLiteral("0.1.1"));
    QCOMPARE(CQvMonitorBinFile::version_to_text(0x01020304), QStringLiteral("1.2.3.4"));
    QCOMPARE(CQvMonitorBinFile::version_to_text(0xFF000000), QStringLiteral("255.0.0"));
    // The second argument sets how many places there are, with the first part at the top: two
    // places put 1 at bit 8 and 2 at bit 0. With twelve places both parts lie above bit 31.
    QCOMPARE(CQvMonitorBinFile::text_to_version("1.2", 2), 0x0102u);
    QCOMPARE(CQvMonitorBinFile::text_to_version("1.2", 12), 0u);  // shifted out of 32 bits
}

QTEST_APPLESS_MAIN(CTestMonitorBinFile)
#include "test_monitor_bin_file.moc"
