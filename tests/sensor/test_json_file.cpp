// JSON register files of the sensor tool: the file text byte for byte,
// the split into files, the folder made from the chosen path, the check
// sums and the saves that must write nothing.

#include "registers/chip_register.h"
#include "sensor/json_file.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The address is relative to the base passed to CRegisters, so one entry list can serve different
// bases.
struct SRegEntry
{
    quint32 addr;
    quint32 value;
};

// Registers as the register model holds them, owned by the fixture.
class CRegisters
{
public:
    // Builds one register per entry in the given order, which is also the order the writer prints
    // them in. The base applies to the whole set: 0x1000 with address 0x12 appears as 0x1012.
    explicit CRegisters(const QList<SRegEntry> &entries, quint32 base = 0)
    {
        for (const SRegEntry &entry : entries) {
            auto reg = std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString());
            reg->set_base_addr(base);
            reg->set_addr(entry.addr);
            // Registers wide enough for every value: the writer's own widths
            // are what the tests look at.
            reg->set_data_bits(32);
            reg->set_value(entry.value, false);
            // The plain pointer must be taken before the move, since reg is empty afterwards.
            list.append(reg.get());
            owned.push_back(std::move(reg));
        }
    }

    // Borrowed pointers for set_registers. They stay valid only as long as this object lives, so
    // it must outlast the writer's use of them.
    QList<CQvChipRegister *> list;

private:
    // The unique_ptr elements rule out copying the fixture, so two objects can never own the same
    // registers.
    std::vector<std::unique_ptr<CQvChipRegister>> owned;
};

// Addresses count up from 0x20 and values from 1. With distinct values, a file's check sum reveals
// whether it got the right registers: 3 registers split by 2 give sums 3 and 3, so the keys are
// checked as well.
QList<SRegEntry> counted_registers(int count)
{
    QList<SRegEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append({quint32(0x20 + i), quint32(i + 1)});
    return entries;
}

// The shared settings behind the expected texts below. "sx" gives the "sx_0_sar" key, and
// "AB12345" appears as chip name "0x12345", without its first two letters.
CQvJsonFile example_writer(quint16 addr_bits = 8, quint16 data_bits = 8)
{
    return CQvJsonFile(QStringLiteral("HW"), QStringLiteral("SOC"), QStringLiteral("AB12345"), QStringLiteral("sx"),
                       QStringLiteral("1.0"), addr_bits, data_bits, QStringLiteral("reg"), QStringLiteral("0x01"));
}

// A missing file yields a marker that is neither empty nor valid JSON, so both the byte
// comparisons and the parse checks fail clearly.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Folders are listed along with files so that an unwanted one is noticed, and sorting by name
// keeps the order independent of the file system.
QStringList files_in(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Goes down to one file's register block. A text that does not parse or a missing key gives an
// empty object rather than an error, so callers must check for content. It works only for the
// sensor name "sx".
QJsonObject register_block(const QByteArray &text, const QString &letter)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.object()
        .value(QStringLiteral("sx_0_sar"))
        .toObject()
        .value(QStringLiteral(".register_") + letter)
        .toObject();
}

// The uneven spacing after the colons is part of the format, since the files are compared byte by
// byte.
const char k_head[] = "{\n"
                      "\t\"config\":{\n"
                      "\t\t\"hw_platform\": [\"HW\"],\n"
                      "\t\t\"soc_id\":[\"SOC\"]\n"
                      "\t},\n"
                      "\t\"sx_0_sar\":{\n"
                      "\t\t\"owner\": \"sns_sx\",\n";

// These entries stand in the first file only. %1 is the number of registers in the whole save, not
// in that file.
const char k_first_entries[] = "\t\t\t\"enable_reg_cfg\": { \"type\": \"reg\", \"ver\": \"1.0\",\n"
                               "\t\t\t\"data\":\"0x01\"\n"
                               "\t\t\t},\n"
                               "\t\t\t\"user_reg_num\": { \"type\": \"reg\", \"ver\": \"1.0\",\n"
                               "\t\t\t\"data\": \"%1\"\n"
                               "\t\t\t},\n"
                               "\t\t\t\"chip_name\": { \"type\": \"reg\", \"ver\": \"1.0\",\n"
                               "\t\t\t\"data\": \"0x12345\"\n"
                               "\t\t\t},\n";

// Closes the register block, the sensor object and the outer object. No line feed follows the last
// brace.
const char k_tail[] = "\t\t}\n"
                      "\t}\n"
                      "}";

}  // namespace

class TestJsonFile : public QObject
{
    Q_OBJECT

private slots:
    void worked_example();
    void no_register();
    void split_into_files_data();
    void split_into_files();
    void folder_of_path_data();
    void folder_of_path();
    void file_names_stay_apart();
    void check_sum_data();
    void check_sum();
    void nothing_written_data();
    void nothing_written();
    void earlier_files_stay();
    void bus_address_and_chip_name();
};

// Three registers at two per file give file a with two and file b with one. Both are compared in
// full, so spacing, commas and the order of entries are all fixed here.
void TestJsonFile::worked_example()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CRegisters regs({{0x12, 5}, {0x13, 0xFF}, {0x14, 0x10}});
    CQvJsonFile writer = example_writer();
    writer.set_registers(regs.list);

    // A longer file of the same name is replaced.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out/cfg"))));
    const QString path_b = dir.filePath(QStringLiteral("out/cfg/xxx_sx_0_sar_register_b.json"));
    QFile old(path_b);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old content is longer than the new text, so a save that wrote over it without truncating
    // would leave trailing x characters and fail the comparison.
    old.write(QByteArray(4096, 'x'));
    old.close();

    // The chosen cfg.json is never created: its name without the suffix becomes the folder
    // out/cfg, and the register files go inside it.
    QVERIFY(writer.save_file(dir.filePath(QStringLiteral("out/cfg.json")), 2));
    // With several files saved, the message names the last one.
    QCOMPARE(writer.get_result_text(), QStringLiteral("Save json file %1 OK!").arg(path_b));
    QCOMPARE(files_in(dir.filePath(QStringLiteral("out"))), QStringList{QStringLiteral("cfg")});
    QCOMPARE(
        files_in(dir.filePath(QStringLiteral("out/cfg"))),
        (QStringList{QStringLiteral("xxx_sx_0_sar_register_a.json"), QStringLiteral("xxx_sx_0_sar_register_b.json")}));

    // The check sum covers this file's own values: 5 + 0xFF = 0x104. The register count is 3
    // because it covers the save as a whole, and the last entry has no comma.
    const QByteArray a = QByteArray(k_head)
                         + "\t\t\".register_a\":{\n"
                           "\t\t\t\"owner\": \"sns_sx\",\n"
                         + QString::fromLatin1(k_first_entries).arg(3).toLatin1()
                         + "\t\t\t\"check_sum\": { \"type\": \"reg\", \"ver\": \"1.0\",\n"
                           "\t\t\t\"data\": \"0x104\"\n"
                           "\t\t\t},\n"
                           "\t\t\t\"reg_0x12\":{ \"type\": \"reg\", \"ver\": \"1.0\", \"data\": \"0x12\"},\n"
                           "\t\t\t\"reg_0x12_val\":{ \"type\": \"reg\", \"ver\": \"1.0\", \"data\": \"0x05\"},\n"
                           "\t\t\t\"reg_0x13\":{ \"type\": \"reg\", \"ver\": \"1.0\", \"data\": \"0x13\"},\n"
                           "\t\t\t\"reg_0x13_val\":{ \"type\": \"reg\", \"ver\": \"1.0\", \"data\": \"0xFF\"}\n"
                         + k_tail;
    // Later files go from the owner straight to the check sum. With one register the sum is that
    // value, 0x10.
    const QByteArray b = QByteArray(k_head)
                         + "\t\t\".register_b\":{\n"
                           "\t\t\t\"owner\": \"sns_sx\",\n"
                           "\t\t\t\"check_sum\": { \"type\": \"reg\", \"ver\": \"1.0\",\n"
                           "\t\t\t\"data\": \"0x10\"\n"
                           "\t\t\t},\n"
                           "\t\t\t\"reg_0x14\":{ \"type\": \"reg\", \"ver\": \"1.0\", \"data\": \"0x14\"},\n"
                           "\t\t\t\"reg_0x14_val\":{ \"type\": \"reg\", \"ver\": \"1.0\", \"data\": \"0x10\"}\n"
                         + k_tail;
    QCOMPARE(read_file(dir.filePath(QStringLiteral("out/cfg/xxx_sx_0_sar_register_a.json"))), a);
    QCOMPARE(read_file(path_b), b);
}

void TestJsonFile::no_register()
{
    // The check sum entry closes the block: no comma after it, so the file
    // stays JSON.
    QTemporaryDir dir;
    CQvJsonFile writer = example_writer();
    // Without registers one file is still written, holding the first entries with a count of 0 and
    // a check sum of 0x00.
    QVERIFY(writer.save_file(dir.filePath(QStringLiteral("cfg.json")), 4));
    const QByteArray a = QByteArray(k_head)
                         + "\t\t\".register_a\":{\n"
                           "\t\t\t\"owner\": \"sns_sx\",\n"
                         + QString::fromLatin1(k_first_entries).arg(0).toLatin1()
                         + "\t\t\t\"check_sum\": { \"type\": \"reg\", \"ver\": \"1.0\",\n"
                           "\t\t\t\"data\": \"0x00\"\n"
                           "\t\t\t}\n"
                         + k_tail;
    QCOMPARE(files_in(dir.filePath(QStringLiteral("cfg"))),
             QStringList{QStringLiteral("xxx_sx_0_sar_register_a.json")});
    QCOMPARE(read_file(dir.filePath(QStringLiteral("cfg/xxx_sx_0_sar_register_a.json"))), a);
}

void TestJsonFile::split_into_files_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("per_file");
    // The sizes column lists how many registers each file must hold, so its length is also the
    // expected number of files.
    QTest::addColumn<QList<int>>("sizes");

    QTest::newRow("3 by 2") << 3 << 2u << QList<int>{2, 1};
    // An exact multiple must not produce an empty last file.
    QTest::newRow("4 by 2: not three files") << 4 << 2u << QList<int>{2, 2};
    QTest::newRow("5 by 1") << 5 << 1u << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("fewer than one file") << 2 << 100u << QList<int>{2};
    // Rounding up in 32 bits would wrap here: 3 + 0xFFFFFFFF - 1 becomes 2^32 + 1, which is 1, and
    // the division would then give no file at all.
    QTest::newRow("huge count per file") << 3 << 0xFFFFFFFFu << QList<int>{3};
    // Index 26 is the first name with two letters, so 28 files end at "ab". The next row's 60
    // files pass "az" (index 51) and end at "bh".
    QTest::newRow("28 by 1: letters past z") << 28 << 1u << QVector<int>(28, 1).toList();
    QTest::newRow("60 by 1: past az") << 60 << 1u << QVector<int>(60, 1).toList();
}

void TestJsonFile::split_into_files()
{
    QFETCH(int, count);
    QFETCH(quint32, per_file);
    QFETCH(QList<int>, sizes);

    QTemporaryDir dir;
    CRegisters regs(counted_registers(count));
    CQvJsonFile writer = example_writer();
    writer.set_registers(regs.list);
    QVERIFY(writer.save_file(dir.filePath(QStringLiteral("cfg.json")), per_file));

    const QString folder = dir.filePath(QStringLiteral("cfg"));
    QCOMPARE(files_in(folder).size(), sizes.size());
    // Runs on across the files, so the keys expected in one file continue where the previous file
    // stopped. A skipped or repeated register shifts them and fails.
    int next = 0;
    for (int k = 0; k < sizes.size(); ++k) {
        // a to z, then aa, ab ... az, ba ...
        QString letter = QString(QChar(ushort('a' + k % 26)));
        // This simple two-letter rule holds up to index 701, which is enough for the 60 files
        // here. Index 27 gives 27 % 26 = 1, "b", with 27 / 26 - 1 = 0, "a", in front: "ab".
        if (k >= 26)
            letter.prepend(QChar(ushort('a' + k / 26 - 1)));
        const QString name = QStringLiteral("xxx_sx_0_sar_register_%1.json").arg(letter);
        const QByteArray text = read_file(folder + QLatin1Char('/') + name);
        QJsonParseError error;
        QJsonDocument::fromJson(text, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(name + QLatin1Char(' ') + error.errorString()));
        const QJsonObject block = register_block(text, letter);
        // The count, like the other first entries, may appear in file a only.
        QCOMPARE(block.contains(QStringLiteral("user_reg_num")), k == 0);
        if (k == 0) {
            QCOMPARE(block.value(QStringLiteral("user_reg_num")).toObject().value(QStringLiteral("data")).toString(),
                     QString::number(count));
        }
        quint32 sum = 0;
        for (int i = 0; i < sizes.at(k); ++i, ++next) {
            // Only the digits are upper case, the 0x stays lower case. Register 10 has address
            // 0x2A and the key "reg_0x2A_val".
            const QString key = QStringLiteral("reg_0x%1_val").arg(QString::number(0x20 + next, 16).toUpper());
            QVERIFY2(block.contains(key), qPrintable(key));
            sum += quint32(next + 1);
        }
        // Two entries per register, owner and check sum (and the three first
        // entries in the first file).
        QCOMPARE(block.size(), 2 * sizes.at(k) + 2 + (k == 0 ? 3 : 0));
        QCOMPARE(block.value(QStringLiteral("check_sum")).toObject().value(QStringLiteral("data")).toString(),
                 QStringLiteral("0x") + QString::number(sum, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    }
    // Together the files must hold each register exactly once.
    QCOMPARE(next, count);
}

// However many files a save has, each has a name of its own made of
// lower-case letters, and its block's key matches it.
void TestJsonFile::file_names_stay_apart()
{
    // The names follow letter counting without a zero: 26 one-letter names, then 676 two-letter
    // ones, so index 701 is "zz" and 702 starts the three-letter names.
    CQvJsonFile writer = example_writer();
    QCOMPARE(writer.file_name(0), QStringLiteral("xxx_sx_0_sar_register_a.json"));
    QCOMPARE(writer.file_name(25), QStringLiteral("xxx_sx_0_sar_register_z.json"));
    QCOMPARE(writer.file_name(26), QStringLiteral("xxx_sx_0_sar_register_aa.json"));
    QCOMPARE(writer.file_name(701), QStringLiteral("xxx_sx_0_sar_register_zz.json"));
    QCOMPARE(writer.file_name(702), QStringLiteral("xxx_sx_0_sar_register_aaa.json"));
    // Counted from one, this index is 2^32, which 32 bits cannot hold. A conversion that adds 1 in
    // 32 bits would wrap to 0 here.
    QCOMPARE(writer.file_name(0xFFFFFFFFu), QStringLiteral("xxx_sx_0_sar_register_mwlqkwv.json"));

    // Past the 16-bit character range too (57300 files and more).
    const QRegularExpression letters(QStringLiteral("^xxx_sx_0_sar_register_[a-z]+\\.json$"));
    // A set drops duplicates, so its final size equals the count only if no two indices share a
    // name.
    QSet<QString> names;
    const quint32 count = 70000;
    for (quint32 k = 0; k < count; ++k) {
        const QString name = writer.file_name(k);
        QVERIFY2(letters.match(name).hasMatch(), qPrintable(name));
        names.insert(name);
    }
    QCOMPARE(quint32(names.size()), count);

    // The register block of a far file names the same letters.
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // Index 55200 is number 55201 counted from one: 3 * 17576 + 3 * 676 + 17 * 26 + 3, which
    // spells c, c, q, c.
    writer.write_reg_info(&buffer, {QStringLiteral("0x20"), QStringLiteral("0x01")}, 55200, 2);
    QVERIFY(buffer.data().contains("\t\t\".register_ccqc\":{\n"));
    QCOMPARE(writer.file_name(55200), QStringLiteral("xxx_sx_0_sar_register_ccqc.json"));
}

void TestJsonFile::folder_of_path_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");

    QTest::newRow("file in a folder") << "out/cfg.json"
                                      << "out/cfg";
    // Only the file name is cut at a point. Cutting the whole path at its first point would give
    // "out" and lose the folder.
    QTest::newRow("point in an earlier folder") << "out.v2/cfg.json"
                                                << "out.v2/cfg";
    // Both suffixes go, since the cut is at the first point of the name and not at the last.
    QTest::newRow("cut at the first point") << "out/cfg.tag.json"
                                            << "out/cfg";
    QTest::newRow("name without point") << "out/cfg"
                                        << "out/cfg";
    QTest::newRow("missing parents made") << "a/b/c/cfg.json"
                                          << "a/b/c/cfg";
    QTest::newRow("cfg.all as the save of all forms names it") << "cfg.json"
                                                               << "cfg";
}

void TestJsonFile::folder_of_path()
{
    QFETCH(QString, chosen);
    QFETCH(QString, folder);

    QTemporaryDir dir;
    QString made;
    // Called on its own first, which shows that it creates the folder and returns its path in the
    // second argument.
    QVERIFY(CQvJsonFile::file_name_to_directory(dir.filePath(chosen), made));
    QCOMPARE(made, dir.filePath(folder));
    QVERIFY(QFileInfo(made).isDir());

    CRegisters regs({{0x10, 1}});
    CQvJsonFile writer = example_writer();
    writer.set_registers(regs.list);
    // The folder exists by now, so this also shows that the save accepts an existing folder and
    // arrives at the same one from the same path.
    QVERIFY(writer.save_file(dir.filePath(chosen), 1));
    QCOMPARE(files_in(made), QStringList{QStringLiteral("xxx_sx_0_sar_register_a.json")});
}

void TestJsonFile::check_sum_data()
{
    QTest::addColumn<quint16>("addr_bits");
    QTest::addColumn<quint16>("data_bits");
    QTest::addColumn<QList<quint32>>("values");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("first_value");

    // 0xFF + 0xFF = 0x1FE. The sum is not cut to 8 bits, and the width sets a minimum number of
    // digits, not a maximum.
    QTest::newRow("510 with 8-bit addresses") << quint16(8) << quint16(8) << QList<quint32>{0xFF, 0xFF} << "0x1FE"
                                              << "0xFF";
    // The sum is padded to the address width, 16 bits or four digits, while the register value is
    // padded to the data width, 8 bits or two digits.
    QTest::newRow("address width, not data width") << quint16(16) << quint16(8) << QList<quint32>{1, 2} << "0x0003"
                                                   << "0x01";
    // Padding never shortens: a value that needs more digits than the data width allows is printed
    // and summed in full.
    QTest::newRow("value wider than the data width") << quint16(8) << quint16(8) << QList<quint32>{0x1234} << "0x1234"
                                                     << "0x1234";
    // The sum is kept in 32 bits: 0xFFFFFFFF + 2 leaves 1, padded to eight digits.
    QTest::newRow("32-bit wrap-around") << quint16(32) << quint16(32) << QList<quint32>{0xFFFFFFFF, 2} << "0x00000001"
                                        << "0xFFFFFFFF";
    // A width of 0 asks for no padding, yet one digit is still printed.
    QTest::newRow("no address layout") << quint16(0) << quint16(0) << QList<quint32>{0, 0} << "0x0"
                                       << "0x0";
}

void TestJsonFile::check_sum()
{
    QFETCH(quint16, addr_bits);
    QFETCH(quint16, data_bits);
    QFETCH(QList<quint32>, values);
    QFETCH(QString, sum);
    QFETCH(QString, first_value);

    QList<SRegEntry> entries;
    for (int i = 0; i < values.size(); ++i)
        entries.append({quint32(0x40 + i), values.at(i)});
    CRegisters regs(entries);
    CQvJsonFile writer = example_writer(addr_bits, data_bits);
    writer.set_registers(regs.list);
    // The list alternates address and value for each register, so it is twice as long as the
    // values and index 1 is the first value.
    const QStringList texts = writer.register_texts();
    QCOMPARE(texts.size(), 2 * values.size());
    QCOMPARE(texts.at(1), first_value);

    QList<QByteArray> files;
    // build_files works in memory only, so no folder is needed. Ten registers per file keeps the
    // rows in a single file.
    QVERIFY(writer.build_files(texts, 10, files));
    QCOMPARE(files.size(), 1);
    const QJsonObject block = register_block(files.first(), QStringLiteral("a"));
    QCOMPARE(block.value(QStringLiteral("check_sum")).toObject().value(QStringLiteral("data")).toString(), sum);
}

// Each row spoils one input of a save that would otherwise work. The last column sets the second
// register's address; 0x13 is the harmless value.
void TestJsonFile::nothing_written_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<quint32>("per_file");
    QTest::addColumn<QString>("hw_platform");
    QTest::addColumn<QString>("sensor");
    QTest::addColumn<quint32>("second_address");

    QTest::newRow("no register per file") << "out/cfg.json" << 0u << "HW" << "sx" << 0x13u;
    QTest::newRow("quote in a setting text") << "out/cfg.json" << 2u << "H\"W" << "sx" << 0x13u;
    QTest::newRow("backslash in a setting text") << "out/cfg.json" << 2u << "H\\W" << "sx" << 0x13u;
    QTest::newRow("line feed in a setting text") << "out/cfg.json" << 2u << "H\nW" << "sx" << 0x13u;
    QTest::newRow("empty path") << "" << 2u << "HW" << "sx" << 0x13u;
    // Cutting this name at its first point leaves no folder name.
    QTest::newRow("nothing before the point") << ".json" << 2u << "HW"
                                              << "sx" << 0x13u;
    QTest::newRow("folder under a plain file") << "blocker/cfg.json" << 2u << "HW" << "sx" << 0x13u;
    // JSON still, but of other values: two platforms, or a register block
    // of another owner.
    QTest::newRow("quotes that make two platforms") << "out/cfg.json" << 2u << "H\", \"W" << "sx" << 0x13u;
    QTest::newRow("quotes in the sensor name")
        << "out/cfg.json" << 2u << "HW" << "sx_0_sar\": {}, \"sy" << 0x13u;
    // Two registers at one address: one key twice, and a reader keeps one.
    QTest::newRow("two registers at one address") << "out/cfg.json" << 2u << "HW" << "sx" << 0x12u;
}

void TestJsonFile::nothing_written()
{
    QFETCH(QString, chosen);
    QFETCH(quint32, per_file);
    QFETCH(QString, hw_platform);
    QFETCH(QString, sensor);
    QFETCH(quint32, second_address);

    QTemporaryDir dir;
    // Created for every row, this file blocks the "folder under a plain file" case and is
    // otherwise the one file expected to remain at the end.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    CRegisters regs({{0x12, 5}, {second_address, 6}, {0x14, 7}});
    CQvJsonFile writer(hw_platform, QStringLiteral("SOC"), QStringLiteral("AB12345"), sensor, QStringLiteral("1.0"), 8,
                       8, QStringLiteral("reg"), QStringLiteral("0x01"));
    writer.set_registers(regs.list);
    // Relative paths stay inside the temporary folder.
    const QString saved = QDir::currentPath();
    // Some rows pass paths that must not be made absolute, such as the empty one. Changing the
    // working folder keeps a stray write where the check at the end finds it.
    QVERIFY(QDir::setCurrent(dir.path()));
    const bool ok = writer.save_file(chosen, per_file);
    // The old working folder is restored before the result is checked. A failing check returns at
    // once and would otherwise leave the process inside a folder that is about to be deleted.
    QVERIFY(QDir::setCurrent(saved));
    QVERIFY(!ok);
    QCOMPARE(writer.get_result_text(), QStringLiteral("Save json file failed"));
    // Only files count: a failed save may leave an empty folder, but no file at any depth.
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    QStringList written;
    while (it.hasNext())
        written.append(it.next());
    QCOMPARE(written, QStringList{dir.filePath(QStringLiteral("blocker"))});
}

// Here the failure comes from the disk in the middle of a save, not from the input. Files already
// written are not taken back, yet the save as a whole reports failure.
void TestJsonFile::earlier_files_stay()
{
    // The second file's place is taken by a folder: the first file stays.
    QTemporaryDir dir;
    // A folder with the name of file b makes it impossible to write that file, while file a can
    // still be saved.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("cfg/xxx_sx_0_sar_register_b.json"))));
    CRegisters regs(counted_registers(3));
    CQvJsonFile writer = example_writer();
    writer.set_registers(regs.list);
    QVERIFY(!writer.save_file(dir.filePath(QStringLiteral("cfg.json")), 2));
    QCOMPARE(writer.get_result_text(), QStringLiteral("Save json file failed"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("cfg/xxx_sx_0_sar_register_a.json"))).isFile());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("cfg/xxx_sx_0_sar_register_b.json"))).isDir());
}

void TestJsonFile::bus_address_and_chip_name()
{
    CRegisters regs({{0x12, 0xA}}, 0x1000);
    CQvJsonFile writer(QStringLiteral("HW"), QStringLiteral("SOC"), QStringLiteral("XY12CD"), QStringLiteral("prox"),
                       QStringLiteral("2"), 16, 8, QStringLiteral("t"), QString());
    writer.set_registers(regs.list);
    // The address includes the base, 0x1000 + 0x12, and has four digits for 16 bits. The value 0xA
    // is padded to two digits for 8 bits.
    QCOMPARE(writer.register_texts(), (QStringList{QStringLiteral("0x1012"), QStringLiteral("0x0A")}));
    QCOMPARE(writer.file_name(2), QStringLiteral("xxx_prox_0_sar_register_c.json"));

    QList<QByteArray> files;
    QVERIFY(writer.build_files(writer.register_texts(), 1, files));
    // register_block looks for "sx_0_sar", so the path is spelled out here for "prox". value(0)
    // gives an empty array if no file was built, and the comparisons then fail without an
    // out-of-range access.
    const QJsonObject block = QJsonDocument::fromJson(files.value(0))
                                  .object()
                                  .value(QStringLiteral("prox_0_sar"))
                                  .toObject()
                                  .value(QStringLiteral(".register_a"))
                                  .toObject();
    // The chip name loses its first two characters and its letters become lower case: "XY12CD"
    // gives "0x12cd". Register texts keep upper-case digits, as "0x0A" shows.
    QCOMPARE(block.value(QStringLiteral("chip_name")).toObject().value(QStringLiteral("data")).toString(),
             QStringLiteral("0x12cd"));
    QCOMPARE(block.value(QStringLiteral("reg_0x1012")).toObject().value(QStringLiteral("data")).toString(),
             QStringLiteral("0x1012"));
    QCOMPARE(block.value(QStringLiteral("reg_0x1012_val")).toObject().value(QStringLiteral("data")).toString(),
             QStringLiteral("0x0A"));
}

// The guiless variant runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestJsonFile)
#include "test_json_file.moc"
