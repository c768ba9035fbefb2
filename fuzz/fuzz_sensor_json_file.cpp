// Register lists from the input, written as JSON register files with fixed
// plain setting texts. What must hold: files are built exactly when no file
// would hold two registers at one address (one key twice); then every file
// is JSON, there are ceil(p / r) files (one without registers), each file
// holds its share of the registers in order with their texts, and each
// check sum is the sum of that file's values. Small saves are also written
// to disk, where the folder must hold exactly the files built in memory.
//
// Input: byte 0 registers per file (1 + byte; bit 7 of byte 1 makes it
// 0xFFFFFFFF), byte 1 address and data widths (8, 16, 24 or 32 bits each),
// then 8 bytes per register: bus address and value, little-endian.
#include "core/convert.h"
#include "registers/chip_register.h"
#include "sensor/json_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QTemporaryDir *g_folder = nullptr;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "JSON register file invariant broken: %s\n", what);
        std::abort();
    }
}

quint32 word(const uint8_t *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

QString data_of(const QJsonObject &block, const QString &key)
{
    return block.value(key).toObject().value(QStringLiteral("data")).toString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_sensor_json_file";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    qInstallMessageHandler(quiet);
    g_folder = new QTemporaryDir;
    std::atexit([] { delete g_folder; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2 || size > 2 + 8 * 512)
        return 0;
    const quint32 per_file = (data[1] & 0x80) ? 0xFFFFFFFFu : 1u + data[0];
    const quint16 addr_bits = quint16(8 * (1 + (data[1] & 3)));
    const quint16 data_bits = quint16(8 * (1 + ((data[1] >> 2) & 3)));
    const size_t count = (size - 2) / 8;

    std::vector<std::unique_ptr<CQvChipRegister>> owned;
    QList<CQvChipRegister *> regs;
    QList<quint32> addrs;
    QList<quint32> values;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = data + 2 + 8 * i;
        auto reg = std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString());
        reg->set_addr(word(p));
        // Wide enough for every value: the writer's own widths are what the
        // input varies.
        reg->set_data_bits(32);
        reg->set_value(word(p + 4), false);
        addrs.append(word(p));
        values.append(word(p + 4));
        regs.append(reg.get());
        owned.push_back(std::move(reg));
    }

    CQvJsonFile writer(QStringLiteral("hw"), QStringLiteral("soc"), QStringLiteral("AB12345"), QStringLiteral("sx"),
                       QStringLiteral("1.0"), addr_bits, data_bits, QStringLiteral("reg"), QStringLiteral("0x01"));
    writer.set_registers(regs);
    const QStringList texts = writer.register_texts();
    check(texts.size() == 2 * int(count), "two texts per register");

    // Whether a file would hold one address twice.
    bool shared = false;
    for (size_t i = 0; i < count && !shared; ++i) {
        for (size_t j = i + 1; j < count && (j / per_file) == (i / per_file); ++j)
            shared = shared || addrs.at(int(i)) == addrs.at(int(j));
    }
    QList<QByteArray> files;
    const bool built = writer.build_files(texts, per_file, files);
    check(built == !shared, "files built unless a file holds an address twice");
    if (!built) {
        check(files.isEmpty(), "no files when refused");
        return 0;
    }
    const quint64 expected = count == 0 ? 1 : (quint64(count) + per_file - 1) / per_file;
    check(quint64(files.size()) == expected, "file count is ceil(p / r)");

    int next = 0;
    for (int k = 0; k < files.size(); ++k) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(files.at(k), &error);
        check(error.error == QJsonParseError::NoError, "file is JSON");
        const QJsonObject block = document.object()
                                      .value(QStringLiteral("sx_0_sar"))
                                      .toObject()
                                      .value(QStringLiteral(".register_") + QChar(ushort('a' + k)))
                                      .toObject();
        check(!block.isEmpty(), "register block of the file's letter");
        check(block.contains(QStringLiteral("user_reg_num")) == (k == 0), "register count in the first file only");
        if (k == 0)
            check(data_of(block, QStringLiteral("user_reg_num")) == QString::number(count), "register count");
        quint32 sum = 0;
        const int in_file = int(qMin<quint64>(per_file, quint64(count) - quint64(next)));
        for (int i = 0; i < in_file; ++i, ++next) {
            sum += values.at(next);
            const QString addr = value_to_hex_text(addr_bits, addrs.at(next), true);
            check(data_of(block, QStringLiteral("reg_") + addr) == addr, "address entry");
            check(data_of(block, QStringLiteral("reg_") + addr + QStringLiteral("_val"))
                      == value_to_hex_text(data_bits, values.at(next), true),
                  "value entry");
        }
        const QString sum_text = data_of(block, QStringLiteral("check_sum"));
        bool ok = false;
        check(sum_text.startsWith(QStringLiteral("0x")) && sum_text.mid(2).toUInt(&ok, 16) == sum && ok,
              "check sum is the sum of the file's values");
    }
    check(next == int(count), "every register in one file");

    // Small saves through the disk as well (each file is synced to the disk,
    // so only a few per input keep the fuzzer fast).
    if (files.size() <= 4) {
        const QString folder = g_folder->filePath(QStringLiteral("cfg"));
        QDir(folder).removeRecursively();
        check(writer.save_file(g_folder->filePath(QStringLiteral("cfg.json")), per_file), "save");
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        check(names.size() == files.size(), "files on disk");
        for (int k = 0; k < files.size(); ++k) {
            QFile file(folder + QLatin1Char('/') + writer.file_name(quint32(k)));
            check(file.open(QIODevice::ReadOnly) && file.readAll() == files.at(k), "file on disk as built");
        }
    }
    return 0;
}
