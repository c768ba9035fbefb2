/*
 * Turns sensor register addresses and values into JSON files, all of them built and checked in
 * memory before the first one goes to disk. The texts travel as one flat list, address then value,
 * from register_texts through json_file_write to build_files, which cuts it into slices of whole
 * pairs. For each slice the platform and register blocks go into a buffer, and reads_back parses
 * the bytes and compares them with the same slice. Writer and checker mirror each other, so a
 * change to an entry has to be made in both.
 */
#include "sensor/json_file.h"

#include "core/convert.h"
#include "core/whole_file.h"
#include "registers/chip_register.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

namespace {

const QString k_failed = QStringLiteral("Save json file failed");
const QString k_saved = QStringLiteral("Save json file %1 OK!");
const QString k_file_name = QStringLiteral("xxx_%1_0_sar_register_%2.json");

// An entry's head line: "\"<key>\": { \"type\": ..., \"ver\": ...,".
QString entry_head(const char *key, const QString &type, const QString &version)
{
    // All three texts go in through one arg call, so a "%2" inside a setting is kept as text and
    // not taken for a placeholder.
    return QStringLiteral("\t\t\t\"%1\": { \"type\": \"%2\", \"ver\": \"%3\",\n")
        .arg(QLatin1String(key), type, version);
}

const QString k_entry_end = QStringLiteral("\t\t\t},\n");

void put(QIODevice *device, const QString &text)
{
    device->write(text.toUtf8());
}

bool is_open(const QIODevice *device)
{
    return device && device->isOpen();
}

// Qt's reader lets a backslash escape anything and takes control
// characters inside strings; neither is JSON for the target's reader.
bool is_plain(const QString &text)
{
    // A quote needs no test here: with backslashes refused, no parsed string can contain one, so a
    // written text that holds a quote fails the comparison in reads_back.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

}  // namespace

// The chip name is lower-cased because its first two characters are later replaced by a fixed
// "0x": "0XAB12" is kept as "0xab12" and written as "0xab12".
CQvJsonFile::CQvJsonFile(const QString &hw_platform_arg, const QString &soc_id_arg, const QString &chip_name_arg,
                         const QString &sensor_name_arg, const QString &version_arg, quint16 addr_bits_arg,
                         quint16 data_bits_arg, const QString &type_arg, const QString &enable_data_arg)
    : addr_bits(addr_bits_arg),
      data_bits(data_bits_arg),
      hw_platform(hw_platform_arg),
      soc_id(soc_id_arg),
      chip_name(chip_name_arg.toLower()),
      sensor_name(sensor_name_arg),
      version(version_arg),
      type(type_arg),
      enable_data(enable_data_arg)
{
}

void CQvJsonFile::set_registers(const QList<CQvChipRegister *> &list)
{
    registers = list;
}

QStringList CQvJsonFile::register_texts() const
{
    QStringList texts;
    texts.reserve(registers.size() * 2);
    for (const CQvChipRegister *reg : registers) {
        // A null entry adds neither text, which keeps addresses at even and values at odd
        // positions; the slicing and the check sum rely on that.
        if (!reg)
            continue;
        texts.append(value_to_hex_text(addr_bits, reg->get_bus_addr(), true));
        texts.append(value_to_hex_text(data_bits, reg->get_value(), true));
    }
    return texts;
}

// Takes the register values as they are at this call; later changes to the registers do not reach
// the files being written.
bool CQvJsonFile::save_file(const QString &path, quint32 regs_per_file)
{
    reg_texts = register_texts();
    return json_file_write(path, reg_texts, regs_per_file);
}

QString CQvJsonFile::file_letters(quint32 index)
{
    // a to z, then aa to zz, aaa ...: the letters of a spreadsheet column.
    QString letters;
    // Counted in 64 bits so that adding 1 to the largest index does not wrap to 0 and give no
    // letters.
    quint64 rest = quint64(index) + 1;
    while (rest > 0) {
        // There is no zero digit, hence the step down before each division. Index 25 starts as 26,
        // drops to 25 and gives "z"; index 26 starts as 27, drops to 26, gives "a", leaves 1,
        // drops to 0 and gives the second "a".
        --rest;
        letters.prepend(QChar(ushort('a' + rest % 26)));
        rest /= 26;
    }
    return letters;
}

QString CQvJsonFile::file_name(quint32 index) const
{
    return k_file_name.arg(sensor_name, file_letters(index));
}

quint32 CQvJsonFile::file_count(qint64 registers, quint32 regs_per_file)
{
    if (regs_per_file == 0)
        return 0;
    // An empty register list still yields one file, which carries the platform block and the
    // entries of the first file.
    if (registers <= 0)
        return 1;
    // Rounds up: 300 registers at 128 per file give (300 + 127) / 128 = 3 files.
    return quint32((registers + regs_per_file - 1) / regs_per_file);
}

// Either all files of the save are returned or the list is left empty, so a caller never sees a
// partial set.
bool CQvJsonFile::build_files(const QStringList &texts, quint32 regs_per_file, QList<QByteArray> &files) const
{
    files.clear();
    const quint32 count = file_count(texts.size() / 2, regs_per_file);
    if (count == 0)
        return false;
    for (const QString &text : {hw_platform, soc_id, chip_name, sensor_name, version, type, enable_data}) {
        if (!is_plain(text))
            return false;
    }
    // Two texts per register, doubled in 64 bits because a large regs_per_file would overflow 32.
    const qint64 per_file = 2 * qint64(regs_per_file);
    for (quint32 k = 0; k < count; ++k) {
        const qint64 first = per_file * k;
        // Both arguments are capped at the list size so that they fit an int; mid shortens the
        // last slice by itself. With 10 texts and 2 registers per file, file 2 starts at text 8
        // and gets the remaining 2.
        const QStringList file_texts =
            texts.mid(int(qMin<qint64>(first, texts.size())), int(qMin<qint64>(per_file, texts.size())));
        // Two registers at one address would give one key twice, which no
        // reader takes as both (and Qt's parser loses memory over it).
        QSet<QString> addresses;
        // The check covers one slice, since a key has to be unique only within its own register
        // block.
        for (int i = 0; i + 1 < file_texts.size(); i += 2) {
            if (addresses.contains(file_texts.at(i))) {
                files.clear();
                return false;
            }
            addresses.insert(file_texts.at(i));
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        put(&buffer, QStringLiteral("{\n"));
        write_platform_info(&buffer);
        // The total is the text count of the whole save, not of this slice, because the first file
        // states the number of registers across all files.
        write_reg_info(&buffer, file_texts, k, texts.size());
        put(&buffer, QStringLiteral("}"));
        buffer.close();
        if (!reads_back(buffer.data(), file_texts, k, texts.size())) {
            files.clear();
            return false;
        }
        files.append(buffer.data());
    }
    return true;
}

bool CQvJsonFile::json_file_write(const QString &path, const QStringList &texts, quint32 regs_per_file)
{
    // Set to the failure text first, so that each early return below already reports a failure.
    result_text = k_failed;
    QString folder;
    QList<QByteArray> files;
    // The files are built before the folder is looked up, so refused texts do not leave a newly
    // made folder behind.
    if (!build_files(texts, regs_per_file, files) || !file_name_to_directory(path, folder)) {
        qDebug() << "CQvJsonFile::json_file_write failed";
        return false;
    }
    QString last_path;
    for (int k = 0; k < files.size(); ++k) {
        last_path = folder + QLatin1Char('/') + file_name(quint32(k));
        int error = 0;
        const EQvWholeFileResult saved = qv_write_whole_file(last_path, files.at(k), &error);
        if (saved != EQvWholeFileResult::Saved) {
            // No room is said as such; a file that cannot be replaced keeps
            // "Save json file failed".
            if (saved == EQvWholeFileResult::CannotWrite)
                result_text = qv_whole_file_write_text(last_path, error);
            qDebug() << "CQvJsonFile::json_file_write failed";
            return false;
        }
    }
    // save_file passes reg_texts itself as texts, so this also empties the parameter; it has to
    // stay after the last use of texts. After a failure the texts remain.
    reg_texts.clear();
    result_text = k_saved.arg(last_path);
    return true;
}

bool CQvJsonFile::file_name_to_directory(const QString &path, QString &folder)
{
    folder.clear();
    if (path.isEmpty()) {
        qDebug() << "CQvJsonFile::file_name_to_directory";
        return false;
    }
    QStringList parts = path.split(QLatin1Char('/'));
    QString &last = parts.last();
    // Only the last part is searched, so dots in parent folders stay: "a.b/cfg.v2.json" gives
    // "a.b/cfg".
    const int point = last.indexOf(QLatin1Char('.'));
    if (point >= 0)
        last.truncate(point);
    folder = parts.join(QLatin1Char('/'));
    // ".json" alone would make the folder "" and the files land in "/".
    if (folder.isEmpty())
        return false;
    return QDir(folder).exists() || QDir().mkpath(folder);
}

void CQvJsonFile::write_platform_info(QIODevice *device) const
{
    if (!is_open(device)) {
        qDebug() << "CQvJsonFile::write_platform_info failed";
        return;
    }
    put(device, QStringLiteral("\t\"config\":{\n"));
    put(device, QStringLiteral("\t\t\"hw_platform\": [\"%1\"],\n").arg(hw_platform));
    put(device, QStringLiteral("\t\t\"soc_id\":[\"%1\"]\n").arg(soc_id));
    // The closing comma expects write_reg_info to follow in the same JSON object.
    put(device, QStringLiteral("\t},\n"));
}

void CQvJsonFile::write_reg_info(QIODevice *device, const QStringList &file_texts, quint32 index, qint64 total) const
{
    if (!is_open(device)) {
        qDebug() << "CQvJsonFile::write_reg_info failed";
        return;
    }
    put(device, QStringLiteral("\t\"%1_0_sar\":{\n").arg(sensor_name));
    put(device, QStringLiteral("\t\t\"owner\": \"sns_%1\",\n").arg(sensor_name));
    put(device, QStringLiteral("\t\t\".register_%1\":{\n").arg(file_letters(index)));
    put(device, QStringLiteral("\t\t\t\"owner\": \"sns_%1\",\n").arg(sensor_name));
    // Entries about the save as a whole appear only in the first file; reads_back counts them
    // under the same condition.
    if (index == 0) {
        put(device, entry_head("enable_reg_cfg", type, version));
        put(device, QStringLiteral("\t\t\t\"data\":\"%1\"\n").arg(enable_data));
        put(device, k_entry_end);
        put(device, entry_head("user_reg_num", type, version));
        put(device, QStringLiteral("\t\t\t\"data\": \"%1\"\n").arg(total / 2));
        put(device, k_entry_end);
        put(device, entry_head("chip_name", type, version));
        put(device, QStringLiteral("\t\t\t\"data\": \"0x%1\"\n").arg(chip_name.mid(2)));
        put(device, k_entry_end);
    }
    const int pairs = int(file_texts.size() / 2);
    // The sum covers the registers of this file alone, and is 0 for a file without registers.
    put(device, entry_head("check_sum", type, version));
    put(device,
        QStringLiteral("\t\t\t\"data\": \"%1\"\n").arg(value_to_hex_text(addr_bits, get_check_sum(file_texts), true)));
    // Without registers the entry is the block's last one: no comma.
    put(device, pairs > 0 ? k_entry_end : QStringLiteral("\t\t\t}\n"));
    for (int i = 0; i < pairs; ++i) {
        const QString &addr = file_texts.at(2 * i);
        const QString &value = file_texts.at(2 * i + 1);
        // Each register takes two entries, both keyed by its address text. For "0x10" and "0x3F",
        // "reg_0x10" holds "0x10" and "reg_0x10_val" holds "0x3F".
        put(device, QStringLiteral("\t\t\t\"reg_%1\":{ \"type\": \"%2\", \"ver\": \"%3\", \"data\": \"%4\"},\n")
                        .arg(addr, type, version, addr));
        // The last value entry drops its comma, since JSON allows none before a closing brace.
        const QString end = i + 1 < pairs ? QStringLiteral("\"},\n") : QStringLiteral("\"}\n");
        put(device, QStringLiteral("\t\t\t\"reg_%1_val\":{ \"type\": \"%2\", \"ver\": \"%3\", \"data\": \"%4")
                            .arg(addr, type, version, value)
                        + end);
    }
    put(device, QStringLiteral("\t\t}\n"));
    put(device, QStringLiteral("\t}\n"));
}

bool CQvJsonFile::reads_back(const QByteArray &bytes, const QStringList &file_texts, quint32 index,
                             qint64 total) const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    // An entry {"type", "ver", "data"} with these texts, and nothing else.
    const auto entry_is = [this](const QJsonValue &value, const QString &data) {
        // A missing key or a value of another type becomes an empty object here, so it fails the
        // size test.
        const QJsonObject entry = value.toObject();
        return entry.size() == 3 && entry.value(QStringLiteral("type")) == type
               && entry.value(QStringLiteral("ver")) == version && entry.value(QStringLiteral("data")) == data;
    };
    const QJsonObject root = document.object();
    const QJsonObject config = root.value(QStringLiteral("config")).toObject();
    const QJsonObject sar = root.value(sensor_name + QStringLiteral("_0_sar")).toObject();
    const QString owner = QStringLiteral("sns_") + sensor_name;
    const QJsonObject block = sar.value(QStringLiteral(".register_") + file_letters(index)).toObject();
    // The sizes rule out extra keys, which comparing the expected values alone would miss.
    if (root.size() != 2 || config.size() != 2
        || config.value(QStringLiteral("hw_platform")) != QJsonArray{hw_platform}
        || config.value(QStringLiteral("soc_id")) != QJsonArray{soc_id} || sar.size() != 2
        || sar.value(QStringLiteral("owner")) != owner || block.value(QStringLiteral("owner")) != owner) {
        return false;
    }
    const int pairs = int(file_texts.size() / 2);
    // Each key once: two registers at one address would leave one of them
    // to whatever reader takes the file.
    const int first_entries = index == 0 ? 3 : 0;
    // The 2 stands for "owner" and "check_sum". A first file with 4 registers must have 2 + 3 + 8
    // = 13 keys.
    if (block.size() != 2 + first_entries + 2 * pairs)
        return false;
    if (index == 0
        && (!entry_is(block.value(QStringLiteral("enable_reg_cfg")), enable_data)
            || !entry_is(block.value(QStringLiteral("user_reg_num")), QString::number(total / 2))
            || !entry_is(block.value(QStringLiteral("chip_name")), QStringLiteral("0x") + chip_name.mid(2)))) {
        return false;
    }
    if (!entry_is(block.value(QStringLiteral("check_sum")),
                  value_to_hex_text(addr_bits, get_check_sum(file_texts), true)))
        return false;
    for (int i = 0; i < pairs; ++i) {
        const QString &addr = file_texts.at(2 * i);
        if (!entry_is(block.value(QStringLiteral("reg_") + addr), addr)
            || !entry_is(block.value(QStringLiteral("reg_%1_val").arg(addr)), file_texts.at(2 * i + 1)))
            return false;
    }
    return true;
}

quint32 CQvJsonFile::get_check_sum(const QStringList &file_texts) const
{
    if (file_texts.isEmpty()) {
        qDebug() << "CQvJsonFile::get_check_sum failed";
        return 0;
    }
    quint32 sum = 0;
    // Starts at the first value and steps over the addresses; mid(2) drops the "0x". The texts
    // "0x10", "0x01", "0x11", "0xFF" give 1 + 255 = 256.
    for (int i = 1; i < file_texts.size(); i += 2)
        sum += file_texts.at(i).mid(2).toUInt(nullptr, 16);
    return sum;
}
