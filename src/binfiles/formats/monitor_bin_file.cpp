/*
 * Turns monitor settings into a little-endian binary image and back. Saving packs the settings
 * into memory, parses that image again and compares the result with the input, so a setting that
 * would not survive a load stops the save before the file is touched. Loading reads the whole file
 * and hands it to the same parser, which checks size, check sum, version, chip name and table
 * bounds before it decodes a value. Failures return false and leave their text in message; output
 * arguments are assigned only on success.
 */
#include "binfiles/formats/monitor_bin_file.h"

#include "binfiles/formats/bin_bytes.h"
#include "core/regular_file.h"
#include "core/whole_file.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <utility>

// Must survive text_to_version and version_to_text unchanged, as parse_file compares the text for
// equality: "v0.1.1" is stored as 0x00010100 and reads back the same. A fourth part of 0 would be
// dropped on the way back and never match. Changing the value makes files of the earlier version
// unreadable.
const QString g_monitor_file_version = QStringLiteral("v0.1.1");
// The bit numbers are part of the file layout, and each name needs its branch in flag_field, or
// the flag is silently left out of both packing and parsing.
const QMap<QString, int> g_monitor_flag_bits = {
    {QStringLiteral("monitor_flag"), 0}, {QStringLiteral("monitor_mode"), 1}, {QStringLiteral("ipeak_flag"), 2},
    {QStringLiteral("volume_flag"), 3},  {QStringLiteral("vmax_flag"), 4},    {QStringLiteral("temp_flag"), 5},
    {QStringLiteral("vol_flag"), 6},
};

namespace {

// Also the place of the Temp table in a packed file. The last header field ends at byte 72; the
// bytes from there to 84 stay zero.
constexpr int k_header_size = 84;
constexpr int k_entry_size = 12;
constexpr int k_name_offset = 8;
// Includes the terminating zero, so the field covers bytes 8 to 23 and ends where the data version
// starts.
constexpr int k_name_size = 16;

// Header offsets.
enum : int {
    // Each is the byte position of a 32-bit word. The check sum stands first because it covers the
    // bytes after it.
    k_check_sum = 0,
    k_file_version = 4,
    k_data_version = 24,
    k_monitor_time = 28,
    k_monitor_count = 32,
    k_flags = 36,
    k_temp_alpha = 40,
    k_temp_count = 44,
    // Written for both tables, but parse_file steps through them by k_entry_size and does not read
    // the stored sizes.
    k_temp_entry_size = 48,
    k_temp_offset = 52,
    k_vol_alpha = 56,
    k_vol_count = 60,
    k_vol_entry_size = 64,
    k_vol_offset = 68,
};

// The flag fields of a record by name.
quint32 *flag_field(SQvMonitorParam &param, const QString &name)
{
    if (name == QLatin1String("monitor_flag"))
        return &param.monitor_flag;
    if (name == QLatin1String("monitor_mode"))
        return &param.monitor_mode;
    if (name == QLatin1String("ipeak_flag"))
        return &param.ipeak_flag;
    if (name == QLatin1String("volume_flag"))
        return &param.volume_flag;
    if (name == QLatin1String("vmax_flag"))
        return &param.vmax_flag;
    if (name == QLatin1String("temp_flag"))
        return &param.temp_flag;
    if (name == QLatin1String("vol_flag"))
        return &param.vol_flag;
    // A name without a field; both callers test for null and skip it.
    return nullptr;
}

quint32 get32(const QByteArray &bytes, int offset)
{
    // No bounds check here: parse_file must have made sure that the whole header is present.
    return static_cast<quint32>(read_le(bytes.constData() + offset, 4));
}

void put_entry(char *p, const SQvMonitorTableEntry &entry)
{
    // The four 16-bit fields take bytes 0 to 7, low byte first whatever the host's byte order:
    // 0x1234 is stored as 34 12. vmax_pct follows at byte 8.
    const quint16 halves[] = {entry.mini, entry.max, entry.ipeak, entry.volume};
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = static_cast<char>(halves[i] & 0xFF);
        p[2 * i + 1] = static_cast<char>(halves[i] >> 8);
    }
    put_le32(p + 8, entry.vmax_pct);
}

SQvMonitorTableEntry get_entry(const char *p)
{
    // Mirrors put_entry field by field; a change to the layout must be made in both.
    SQvMonitorTableEntry entry;
    entry.mini = static_cast<quint16>(read_le(p, 2));
    entry.max = static_cast<quint16>(read_le(p + 2, 2));
    entry.ipeak = static_cast<quint16>(read_le(p + 4, 2));
    entry.volume = static_cast<quint16>(read_le(p + 6, 2));
    entry.vmax_pct = static_cast<quint32>(read_le(p + 8, 4));
    return entry;
}

// True when count entries at offset lie inside size bytes (64-bit sums).
bool table_fits(quint32 offset, quint32 count, int size)
{
    // In 32 bits a count of 0x15555556 times 12 would wrap to 8 and seem to fit. An empty table
    // still needs an offset that is not past the end.
    return quint64(offset) + quint64(count) * k_entry_size <= quint64(size);
}

}  // namespace

CQvMonitorBinFile::CQvMonitorBinFile() = default;

CQvMonitorBinFile::~CQvMonitorBinFile() = default;

QString CQvMonitorBinFile::first_difference(const SQvMonitorParam &a, const SQvMonitorParam &b)
{
    // Gives an empty text for equal values, which the callers take as "go on". The 64-bit
    // parameters take both the 16-bit and the 32-bit fields.
    const auto differs = [](const QString &name, quint64 x, quint64 y) {
        return x == y ? QString() : QStringLiteral("%1 %2: it would read back as %3").arg(name).arg(x).arg(y);
    };
    // The table counts are among the scalars, so a differing count is reported before any row is
    // looked at.
    const std::pair<const char *, std::pair<quint32, quint32>> scalars[] = {
        {"monitor_time", {a.monitor_time, b.monitor_time}},
        {"monitor_count", {a.monitor_count, b.monitor_count}},
        {"temp_alpha", {a.temp_alpha, b.temp_alpha}},
        {"vol_alpha", {a.vol_alpha, b.vol_alpha}},
        {"monitor_flag", {a.monitor_flag, b.monitor_flag}},
        {"monitor_mode", {a.monitor_mode, b.monitor_mode}},
        {"ipeak_flag", {a.ipeak_flag, b.ipeak_flag}},
        {"volume_flag", {a.volume_flag, b.volume_flag}},
        {"vmax_flag", {a.vmax_flag, b.vmax_flag}},
        {"temp_flag", {a.temp_flag, b.temp_flag}},
        {"vol_flag", {a.vol_flag, b.vol_flag}},
        {"temp_table_num", {a.temp_table_num, b.temp_table_num}},
        {"vol_table_num", {a.vol_table_num, b.vol_table_num}},
    };
    for (const auto &scalar : scalars) {
        const QString text = differs(QLatin1String(scalar.first), scalar.second.first, scalar.second.second);
        if (!text.isEmpty())
            return text;
    }
    const auto table = [&differs](const QString &name, const QList<SQvMonitorTableEntry> &x,
                                  const QList<SQvMonitorTableEntry> &y, quint32 count) {
        for (quint32 j = 0; j < count; ++j) {
            // Rows are numbered from 1 in messages, while j counts from 0.
            const QString row = QStringLiteral("%1 entry %2").arg(name).arg(j + 1);
            // Has to come before at(), which must not be called past the end of a list; a count
            // may be larger than its list.
            if (j >= quint32(x.size()) || j >= quint32(y.size()))
                return row + QStringLiteral(": it is missing");
            const SQvMonitorTableEntry &e = x.at(int(j));
            const SQvMonitorTableEntry &f = y.at(int(j));
            // The five texts are all built before the loop tests them; the first that is not
            // empty, in field order, is returned.
            for (const QString &text : {differs(row + QStringLiteral(" mini"), e.mini, f.mini),
                                        differs(row + QStringLiteral(" max"), e.max, f.max),
                                        differs(row + QStringLiteral(" ipeak"), e.ipeak, f.ipeak),
                                        differs(row + QStringLiteral(" volume"), e.volume, f.volume),
                                        differs(row + QStringLiteral(" vmax_pct"), e.vmax_pct, f.vmax_pct)}) {
                if (!text.isEmpty())
                    return text;
            }
        }
        return QString();
    };
    // The Vol table is compared only when the Temp table shows no difference.
    const QString temp = table(QStringLiteral("Temp"), a.temp_table, b.temp_table, a.temp_table_num);
    return temp.isEmpty() ? table(QStringLiteral("Vol"), a.vol_table, b.vol_table, a.vol_table_num) : temp;
}

// The first part always lands in the highest byte of part_count, however many parts follow: with a
// part_count of 4, "1.2" gives 0x01020000. A part that is no decimal number adds nothing, yet
// keeps its place, so "1.x.3" gives 0x01000300.
quint32 CQvMonitorBinFile::text_to_version(const QString &text, int part_count)
{
    const QString rest = text.toLower().startsWith(QLatin1Char('v')) ? text.mid(1) : text;
    const QStringList parts = rest.split(QLatin1Char('.'));
    if (parts.size() > part_count)
        return 0;
    quint32 version = 0;
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const quint32 value = parts.at(i).toUInt(&ok, 10);
        const int shift = 8 * (part_count - 1 - i);
        // Shifting a 32-bit value by 32 or more is undefined, which a part_count above 4 would
        // reach.
        if (ok && shift < 32)
            version += value << shift;
    }
    return version;
}

QString CQvMonitorBinFile::version_to_text(quint32 version)
{
    const quint32 a = version >> 24;
    const quint32 b = (version >> 16) & 0xFF;
    const quint32 c = (version >> 8) & 0xFF;
    const quint32 d = version & 0xFF;
    // A zero last byte is left out, so three-part versions come back as they were written:
    // 0x00010100 gives "0.1.1".
    if (d != 0)
        return QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
    return QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c);
}

// Builds the complete image in memory and proves it by parsing it again. bytes is assigned only at
// the end, so a refused call leaves it as it was.
bool CQvMonitorBinFile::pack_file(const SQvMonitorParam &param, QByteArray &bytes)
{
    // The name field keeps a terminating zero: at most 15 ASCII bytes.
    const QByteArray name = param.chip_name.toLatin1();
    // Tested on the original text, because toLatin1 replaces characters it cannot represent and
    // the name would then differ on load.
    bool ascii = true;
    for (const QChar c : param.chip_name)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii || name.size() >= k_name_size) {
        message = QStringLiteral("The chip name %1 is too long!").arg(param.chip_name);
        return false;
    }
    // Keeps the at() calls below in range. A list may be longer than its count; the rows beyond
    // the count are not written.
    if (static_cast<quint32>(param.temp_table.size()) < param.temp_table_num
        || static_cast<quint32>(param.vol_table.size()) < param.vol_table_num) {
        message = QStringLiteral("The length of Temp/Vol data is error!");
        return false;
    }
    // Summed in 64 bits, since two 32-bit counts could overflow. Two Temp and three Vol rows give
    // 84 + 12 * 5 = 144 bytes.
    const quint64 size = k_header_size + quint64(k_entry_size) * (quint64(param.temp_table_num) + param.vol_table_num);
    // Keeps the size within the int that QByteArray takes, and with it the 32-bit offset
    // arithmetic below free of overflow.
    if (size > quint64(std::numeric_limits<int>::max() / 2)) {
        message = QStringLiteral("The length of Temp/Vol data is error!");
        return false;
    }
    // The Vol table follows the Temp table directly: with two Temp rows it starts at 84 + 24 =
    // 108.
    const quint32 vol_offset = k_header_size + k_entry_size * param.temp_table_num;

    // The zero fill supplies the name's terminator and the unused header bytes, so neither is
    // written explicitly.
    QByteArray image(static_cast<int>(size), '\0');
    char *p = image.data();
    put_le32(p + k_file_version, text_to_version(g_monitor_file_version, 4));
    std::copy(name.begin(), name.end(), p + k_name_offset);
    put_le32(p + k_data_version, text_to_version(param.data_version, 4));
    put_le32(p + k_monitor_time, param.monitor_time);
    put_le32(p + k_monitor_count, param.monitor_count);
    quint32 flags = 0;
    // flag_field needs a record it may modify, and param is const; the copy is only read.
    SQvMonitorParam values = param;
    for (auto it = g_monitor_flag_bits.constBegin(); it != g_monitor_flag_bits.constEnd(); ++it) {
        const quint32 *flag = flag_field(values, it.key());
        // Any nonzero value sets the bit: monitor_flag and temp_flag alone give 0x21. Values above
        // 1 are caught by the comparison further down.
        if (flag && *flag != 0)
            flags |= 1u << it.value();
    }
    put_le32(p + k_flags, flags);
    put_le32(p + k_temp_alpha, param.temp_alpha);
    put_le32(p + k_temp_count, param.temp_table_num);
    put_le32(p + k_temp_entry_size, k_entry_size);
    put_le32(p + k_temp_offset, k_header_size);
    put_le32(p + k_vol_alpha, param.vol_alpha);
    put_le32(p + k_vol_count, param.vol_table_num);
    put_le32(p + k_vol_entry_size, k_entry_size);
    put_le32(p + k_vol_offset, vol_offset);
    for (quint32 j = 0; j < param.temp_table_num; ++j)
        put_entry(p + k_header_size + k_entry_size * j, param.temp_table.at(static_cast<int>(j)));
    for (quint32 j = 0; j < param.vol_table_num; ++j)
        put_entry(p + vol_offset + k_entry_size * j, param.vol_table.at(static_cast<int>(j)));
    // Must stay the last change to the image, since parse_file checks the sum over everything from
    // byte 4 on.
    put_check_sum32(image);

    // What the file holds is what a load gives back: the image is read as
    // a load reads it, and a value it would give back otherwise (a flag
    // other than 0 or 1 is stored as one bit) refuses the save.
    SQvMonitorParam back;
    // parse_file refuses an image whose chip name differs from the one passed in, so it has to be
    // set beforehand.
    back.chip_name = param.chip_name;
    // A name with a zero character inside passes the length test above but is cut there when read,
    // so it is refused here. The parser's own message becomes part of the new one.
    if (!parse_file(image, QString(), back)) {
        message = QStringLiteral("The monitor file cannot hold these settings: %1").arg(message);
        return false;
    }
    const QString differing = first_difference(param, back);
    if (!differing.isEmpty()) {
        message = QStringLiteral("The monitor file cannot hold %1.").arg(differing);
        return false;
    }
    bytes = image;
    return true;
}

bool CQvMonitorBinFile::save_file(const QString &file_name, const SQvMonitorParam &param)
{
    // Packed in full before the file is opened, so settings that cannot be stored never reach the
    // disk.
    QByteArray bytes;
    if (!pack_file(param, bytes))
        return false;
    int error = 0;
    const EQvWholeFileResult saved = qv_write_whole_file(file_name, bytes, &error);
    if (saved != EQvWholeFileResult::Saved) {
        // The error code is used only for a failed write; other failures get the general open
        // text.
        message = saved == EQvWholeFileResult::CannotWrite ? qv_whole_file_write_text(file_name, error)
                                                           : QStringLiteral("open file %1 error!").arg(file_name);
        return false;
    }
    return true;
}

// The checks run from the outside in, and each relies on those before it. Nothing is decoded into
// param until all have passed.
bool CQvMonitorBinFile::parse_file(const QByteArray &bytes, const QString &file_name, SQvMonitorParam &param)
{
    const QString invalid = QStringLiteral("invalid monitor file %1.").arg(file_name);
    // Makes every fixed header offset below readable.
    if (bytes.size() < k_header_size) {
        message = invalid;
        return false;
    }
    // The sum leaves out its own four bytes and runs to the end of the data, so bytes added after
    // the tables count too.
    if (byte_sum(bytes.constData() + 4, bytes.size() - 4) != get32(bytes, k_check_sum)) {
        message = QStringLiteral("verify check sum failed.");
        return false;
    }
    const QString version = QStringLiteral("v") + version_to_text(get32(bytes, k_file_version));
    if (version != g_monitor_file_version) {
        message = QStringLiteral("cannot support this bin header version %1.").arg(version);
        return false;
    }
    const QByteArray name_field = bytes.mid(k_name_offset, k_name_size);
    const int end = name_field.indexOf('\0');
    // Without a zero in the 16 bytes the name has no defined end, so the file is refused.
    if (end < 0) {
        message = invalid;
        return false;
    }
    const QString chip = QString::fromLatin1(name_field.left(end));
    if (chip != param.chip_name) {
        message = QStringLiteral("cannot support this chip %1.").arg(chip);
        return false;
    }
    const quint32 temp_count = get32(bytes, k_temp_count);
    const quint32 temp_offset = get32(bytes, k_temp_offset);
    const quint32 vol_count = get32(bytes, k_vol_count);
    const quint32 vol_offset = get32(bytes, k_vol_offset);
    // Both tables are checked before either is read. This also bounds the counts by the file's
    // size, so the reserve calls and int casts below stay within range.
    if (!table_fits(temp_offset, temp_count, bytes.size()) || !table_fits(vol_offset, vol_count, bytes.size())) {
        message = invalid;
        return false;
    }

    // Starts as a copy, so chip_name and data_version keep the caller's values.
    SQvMonitorParam loaded = param;
    loaded.monitor_time = get32(bytes, k_monitor_time);
    loaded.monitor_count = get32(bytes, k_monitor_count);
    loaded.temp_alpha = get32(bytes, k_temp_alpha);
    loaded.vol_alpha = get32(bytes, k_vol_alpha);
    loaded.temp_table_num = temp_count;
    loaded.vol_table_num = vol_count;
    const quint32 flags = get32(bytes, k_flags);
    for (auto it = g_monitor_flag_bits.constBegin(); it != g_monitor_flag_bits.constEnd(); ++it) {
        // Only bits named in g_monitor_flag_bits are taken, each as 0 or 1; other bits of the word
        // are ignored.
        if (quint32 *flag = flag_field(loaded, it.key()))
            *flag = (flags >> it.value()) & 1u;
    }
    loaded.temp_table.clear();
    loaded.vol_table.clear();
    loaded.temp_table.reserve(static_cast<int>(temp_count));
    loaded.vol_table.reserve(static_cast<int>(vol_count));
    // Rows are found through the offset stored in the header, not by assuming that the table
    // follows the header directly.
    for (quint32 j = 0; j < temp_count; ++j)
        loaded.temp_table.append(get_entry(bytes.constData() + temp_offset + k_entry_size * j));
    for (quint32 j = 0; j < vol_count; ++j)
        loaded.vol_table.append(get_entry(bytes.constData() + vol_offset + k_entry_size * j));
    param = loaded;
    return true;
}

bool CQvMonitorBinFile::load_file(const QString &file_name, SQvMonitorParam &param)
{
    QByteArray bytes;
    SQvFileReadFailure failure;
    // A failed read returns before param is touched.
    if (qv_read_regular_file(file_name, g_monitor_max_file_bytes, &bytes, &failure) != EQvFileRead::Read) {
        message = qv_file_read_text(file_name, failure, QStringLiteral("open file %1 error!").arg(file_name));
        return false;
    }
    return parse_file(bytes, file_name, param);
}
