#include "binfiles/formats/hex_file.h"

#include "binfiles/formats/bin_bytes.h"
#include "core/regular_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

// Value of a hexadecimal digit, -1 for any other character.
constexpr std::array<qint8, 256> make_hex_table()
{
    std::array<qint8, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = -1;
        if (c >= '0' && c <= '9')
            table[c] = static_cast<qint8>(c - '0');
        else if (c >= 'A' && c <= 'F')
            table[c] = static_cast<qint8>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            table[c] = static_cast<qint8>(c - 'a' + 10);
    }
    return table;
}
constexpr std::array<qint8, 256> k_hex = make_hex_table();

constexpr int k_min_line = 9;     // ":", count, offset, type
constexpr int k_min_record = 11;  // and a check sum
constexpr quint64 k_address_end = quint64(1) << 32;

const char k_illegal[] = "illegal format: Line %1 found illegal format in '%2'";
const char k_datalen[] = "DatalenError: Line %1 found data len failed in '%2'";
const char k_checksum[] = "ChecksumError: Line %1 found check failed in '%2'";
const char k_overlap[] = "OverlapError: Line %1 found overlapping data in '%2'";

}  // namespace

CQvHexFile::CQvHexFile() = default;

CQvHexFile::~CQvHexFile() = default;

QString CQvHexFile::message() const
{
    return m_message;
}

const QMap<quint32, QByteArray> &CQvHexFile::byte_blocks() const
{
    return m_blocks;
}

QMap<quint32, QList<int>> CQvHexFile::blocks() const
{
    QMap<quint32, QList<int>> blocks;
    for (auto it = m_blocks.constBegin(); it != m_blocks.constEnd(); ++it)
        blocks.insert(it.key(), byte_array_to_list(it.value()));
    return blocks;
}

bool CQvHexFile::load_file(const QString &file_name)
{
    QByteArray text;
    SQvFileReadFailure failure;
    if (qv_read_regular_file(file_name, g_hex_max_file_bytes, &text, &failure) != EQvFileRead::Read) {
        m_message = failure.result == EQvFileRead::Missing
                        ? QStringLiteral("FileNotFoundError: No such file or directory")
                        : qv_file_read_text(file_name, failure, QStringLiteral("Load hex file %1 failed").arg(file_name));
        return false;
    }
    // Read as text: a carriage return counts nowhere, also where it ends
    // no line.
    if (text.contains('\r'))
        text.truncate(int(std::remove(text.begin(), text.end(), '\r') - text.begin()));
    return load_text(text, file_name);
}

bool CQvHexFile::load_text(const QByteArray &text, const QString &file_name)
{
    m_blocks.clear();
    m_covered.clear();
    m_file_name = file_name;
    m_line = 0;
    m_upper = 0;
    m_segment = false;
    m_next = 0;
    m_key = 0;
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        const char *line_end = eol ? eol : end;
        int size = static_cast<int>(line_end - p);
        if (size > 0 && p[size - 1] == '\r')
            --size;
        if (!read_line(p, size))
            return false;
        p = eol ? eol + 1 : end;
    }
    return true;
}

bool CQvHexFile::fail(const char *text)
{
    m_message = QString::fromLatin1(text).arg(m_line).arg(m_file_name);
    m_blocks.clear();
    m_covered.clear();
    return false;
}

bool CQvHexFile::place_data(quint64 address, const unsigned char *data, int count)
{
    if (address + quint64(count) > k_address_end)
        return fail(k_illegal);
    // Nothing may cover an address that was read before. The ranges read
    // are kept apart from the blocks (joined where they touch): an empty
    // block may stand between an address and the block that covers it.
    if (count > 0) {
        quint64 start = address;
        quint64 stop = address + quint64(count);
        auto after = m_covered.upper_bound(address);
        if (after != m_covered.end() && after->first < stop)
            return fail(k_overlap);
        if (after != m_covered.begin()) {
            const auto before = std::prev(after);
            if (before->second > address)
                return fail(k_overlap);
            if (before->second == address) {
                start = before->first;
                m_covered.erase(before);
            }
        }
        if (after != m_covered.end() && after->first == stop) {
            stop = after->second;
            m_covered.erase(after);
        }
        m_covered.emplace(start, stop);
    }
    if (!(m_next == address && m_next < 0x80000000u && !m_blocks.isEmpty()))
        m_key = static_cast<quint32>(address);
    m_blocks[m_key].append(reinterpret_cast<const char *>(data), count);
    m_next = address + quint64(count);
    return true;
}

bool CQvHexFile::read_line(const char *line, int size)
{
    ++m_line;
    if (size == 0 || line[0] != ':' || size < k_min_line)
        return fail(k_illegal);
    const char type_high = line[7];
    const char type_low = line[8];
    if (type_high != '0'
        || (type_low != '0' && type_low != '1' && type_low != '2' && type_low != '4' && type_low != '5'))
        return true;  // other record types (03 among them) are skipped unread

    if (size < k_min_record || (size - 1) % 2 != 0)
        return fail(k_illegal);
    for (int i = 1; i < size; ++i) {
        if (k_hex[static_cast<unsigned char>(line[i])] < 0)
            return fail(k_illegal);
    }
    // Decoded in place: count, offset (2), type, data, check sum. A line too
    // long for any count fails the length check below.
    const int byte_count = (size - 1) / 2;
    unsigned char bytes[255 + 5];
    if (byte_count > static_cast<int>(sizeof(bytes)))
        return fail(k_datalen);
    unsigned sum = 0;
    for (int i = 0; i < byte_count; ++i) {
        bytes[i] = static_cast<unsigned char>(k_hex[static_cast<unsigned char>(line[1 + 2 * i])] << 4
                                              | k_hex[static_cast<unsigned char>(line[2 + 2 * i])]);
        if (i < byte_count - 1)
            sum += bytes[i];
    }
    const int count = bytes[0];
    if (byte_count != count + 5)
        return fail(k_datalen);
    if (((0x100 - (sum & 0xFF)) & 0xFF) != bytes[byte_count - 1])
        return fail(k_checksum);

    const unsigned char *data = bytes + 4;
    switch (bytes[3]) {
    case 0x00: {
        const quint32 offset = quint32(bytes[1]) << 8 | bytes[2];
        // Under a segment base the offset runs on modulo 64 KiB: the bytes
        // past the segment's end go on at its start.
        const int first = m_segment ? int(qMin<quint32>(quint32(count), 0x10000u - offset)) : count;
        if (!place_data(m_upper + offset, data, first))
            return false;
        return first == count || place_data(m_upper, data + first, count - first);
    }
    case 0x04:
        if (count < 2)
            return fail(k_datalen);
        m_upper = quint64(data[0]) << 24 | quint64(data[1]) << 16;
        m_segment = false;
        return true;
    case 0x02:  // extended segment address: the base is the segment times 16
        if (count < 2)
            return fail(k_datalen);
        m_upper = (quint64(data[0]) << 8 | quint64(data[1])) << 4;
        m_segment = true;
        return true;
    default:  // 01 end of file, 05 start linear address: checks only
        return true;
    }
}
