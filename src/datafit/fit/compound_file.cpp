#include "datafit/fit/compound_file.h"

#include "datafit/fit/byte_reader.h"
#include "datafit/fit/import_limits.h"

#include <QBitArray>
#include <QtEndian>

#include <algorithm>

namespace {

const char k_signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr int k_header_size = 512;
constexpr int k_header_difat_entries = 109;
constexpr int k_entry_size = 128;
constexpr int k_mini_sector_size = 64;

// Sector numbers with a meaning of their own; every number from
// k_max_regular_sector up is no sector.
constexpr quint32 k_max_regular_sector = 0xFFFFFFFA;
constexpr quint32 k_end_of_chain = 0xFFFFFFFE;
constexpr quint32 k_no_stream = 0xFFFFFFFF;

// Units of a chain followed between two looks at the stop flag.
constexpr quint32 k_units_per_look = 8192;

constexpr quint8 k_type_stream = 2;
constexpr quint8 k_type_root = 5;

}  // namespace

bool CQvCompoundFile::open(const QByteArray &bytes, QString *error_text, const QFutureInterfaceBase *stop)
{
    *this = CQvCompoundFile();
    m_stop = stop;
    m_bytes = bytes;
    if (m_bytes.size() < k_header_size || !m_bytes.startsWith(QByteArray::fromRawData(k_signature, 8))) {
        *error_text = QStringLiteral("not a compound file");
        return false;
    }
    const quint16 byte_order = SQvByteReader::u16(m_bytes, 28);
    const quint16 sector_shift = SQvByteReader::u16(m_bytes, 30);
    const quint16 mini_shift = SQvByteReader::u16(m_bytes, 32);
    if (byte_order != 0xFFFE || (sector_shift != 9 && sector_shift != 12) || mini_shift != 6) {
        *error_text = QStringLiteral("unknown compound file layout");
        return false;
    }
    m_sector_size = 1 << sector_shift;
    // The header takes the place of one sector; sector 0 follows it. A last
    // sector cut short still counts: reads check the bytes they need.
    if (m_bytes.size() <= m_sector_size) {
        *error_text = QStringLiteral("compound file without sectors");
        return false;
    }
    const int sector_bytes = m_bytes.size() - m_sector_size;
    m_sectors = QByteArray::fromRawData(m_bytes.constData() + m_sector_size, sector_bytes);
    m_sector_count = static_cast<quint32>((sector_bytes + m_sector_size - 1) / m_sector_size);
    m_mini_cutoff = SQvByteReader::u32(m_bytes, 56);

    return read_fat(error_text) && read_directory(SQvByteReader::u32(m_bytes, 48), error_text)
           && read_mini_stream(SQvByteReader::u32(m_bytes, 60), error_text);
}

// The allocation table: the sectors that hold it are listed in the header
// and then in a chain of further list sectors. Entries for sectors beyond
// the file are of no use, so the table never grows past the file's sectors.
bool CQvCompoundFile::read_fat(QString *error_text)
{
    const quint32 fat_sectors = SQvByteReader::u32(m_bytes, 44);
    const int per_sector = m_sector_size / 4;
    const quint32 wanted = std::min(fat_sectors, m_sector_count);

    QVector<quint32> list;
    for (int i = 0; i < k_header_difat_entries && static_cast<quint32>(list.size()) < wanted; ++i)
        list.append(SQvByteReader::u32(m_bytes, 76 + 4 * i));
    quint32 next = SQvByteReader::u32(m_bytes, 68);
    QBitArray seen(static_cast<int>(m_sector_count));
    while (static_cast<quint32>(list.size()) < wanted && next < m_sector_count) {
        if (seen.testBit(static_cast<int>(next))) {
            *error_text = QStringLiteral("looped sector list");
            return false;
        }
        seen.setBit(static_cast<int>(next));
        const qint64 offset = static_cast<qint64>(next) * m_sector_size;
        if (offset + m_sector_size > m_sectors.size()) {
            *error_text = QStringLiteral("sector list beyond the file");
            return false;
        }
        for (int i = 0; i < per_sector - 1 && static_cast<quint32>(list.size()) < wanted; ++i)
            list.append(SQvByteReader::u32(m_sectors, static_cast<int>(offset) + 4 * i));
        next = SQvByteReader::u32(m_sectors, static_cast<int>(offset) + 4 * (per_sector - 1));
    }
    if (static_cast<quint32>(list.size()) < wanted) {
        *error_text = QStringLiteral("allocation table incomplete");
        return false;
    }

    m_fat.reserve(static_cast<int>(m_sector_count));
    for (quint32 sector : qAsConst(list)) {
        if (static_cast<quint32>(m_fat.size()) >= m_sector_count)
            break;
        const qint64 offset = static_cast<qint64>(sector) * m_sector_size;
        if (sector >= m_sector_count || offset + m_sector_size > m_sectors.size()) {
            *error_text = QStringLiteral("allocation table beyond the file");
            return false;
        }
        for (int i = 0; i < per_sector && static_cast<quint32>(m_fat.size()) < m_sector_count; ++i)
            m_fat.append(SQvByteReader::u32(m_sectors, static_cast<int>(offset) + 4 * i));
    }
    return true;
}

// Follows a chain of units (sectors, or mini sectors inside the mini
// stream) from `start` until `size` bytes are collected. Each unit is
// visited once; a chain that ends early, loops, or leaves the table or the
// space fails.
bool CQvCompoundFile::read_chain(const QVector<quint32> &table, const QByteArray &space, int unit, quint32 start,
                                 quint64 size, QByteArray *out) const
{
    out->clear();
    const quint32 units = static_cast<quint32>(std::min<qint64>(table.size(), (space.size() + unit - 1) / unit));
    if (size > static_cast<quint64>(units) * static_cast<quint64>(unit))
        return false;  // more than the space can hold
    out->reserve(static_cast<int>(size));
    QBitArray seen(static_cast<int>(units));
    quint32 current = start;
    quint32 visited = 0;
    while (static_cast<quint64>(out->size()) < size) {
        if (current >= units || seen.testBit(static_cast<int>(current)))
            return false;
        if (visited++ % k_units_per_look == 0 && qv_import_stopped(m_stop))
            return false;
        seen.setBit(static_cast<int>(current));
        const qint64 offset = static_cast<qint64>(current) * unit;
        const qint64 take = std::min<qint64>(unit, static_cast<qint64>(size) - out->size());
        if (offset + take > space.size())
            return false;
        out->append(space.constData() + offset, static_cast<int>(take));
        current = table.at(static_cast<int>(current));
    }
    return true;
}

bool CQvCompoundFile::read_sectors(quint32 start, quint64 size, QByteArray *out) const
{
    return read_chain(m_fat, m_sectors, m_sector_size, start, size, out);
}

// The directory: a chain of sectors holding 128-byte entries. Its length
// is not stored, so the chain is followed to its end.
bool CQvCompoundFile::read_directory(quint32 first, QString *error_text)
{
    QByteArray directory;
    QBitArray seen(static_cast<int>(m_sector_count));
    quint32 current = first;
    while (current != k_end_of_chain) {
        const qint64 offset = static_cast<qint64>(current) * m_sector_size;
        if (current >= m_sector_count || current >= static_cast<quint32>(m_fat.size())
            || seen.testBit(static_cast<int>(current)) || offset + m_sector_size > m_sectors.size()) {
            *error_text = QStringLiteral("broken directory chain");
            return false;
        }
        seen.setBit(static_cast<int>(current));
        directory.append(m_sectors.constData() + offset, m_sector_size);
        current = m_fat.at(static_cast<int>(current));
    }

    const bool version_3 = SQvByteReader::u16(m_bytes, 26) == 3;
    for (int offset = 0; offset + k_entry_size <= directory.size(); offset += k_entry_size) {
        SEntry entry;
        const int name_bytes = std::min<int>(SQvByteReader::u16(directory, offset + 64), 64);
        const int name_chars = std::max(0, name_bytes / 2 - 1);
        for (int i = 0; i < name_chars; ++i)
            entry.name.append(QChar(SQvByteReader::u16(directory, offset + 2 * i)));
        entry.type = static_cast<quint8>(directory.at(offset + 66));
        entry.left = SQvByteReader::u32(directory, offset + 68);
        entry.right = SQvByteReader::u32(directory, offset + 72);
        entry.child = SQvByteReader::u32(directory, offset + 76);
        entry.start = SQvByteReader::u32(directory, offset + 116);
        // Version 3 files keep only 32 bits of the size; the rest may be
        // anything.
        entry.size =
            version_3 ? SQvByteReader::u32(directory, offset + 120) : SQvByteReader::u64(directory, offset + 120);
        m_entries.append(entry);
    }
    if (m_entries.isEmpty() || m_entries.first().type != k_type_root) {
        *error_text = QStringLiteral("no root entry");
        return false;
    }
    return true;
}

// Small streams live in 64-byte units inside the root entry's stream,
// chained through their own table.
bool CQvCompoundFile::read_mini_stream(quint32 first_mini_fat, QString *error_text)
{
    const SEntry &root = m_entries.first();
    if (root.start >= k_max_regular_sector || root.size == 0)
        return true;  // no small streams
    if (!read_sectors(root.start, root.size, &m_mini_stream)) {
        *error_text = QStringLiteral("broken mini stream");
        return false;
    }
    QByteArray table;
    const quint64 table_bytes =
        static_cast<quint64>(SQvByteReader::u32(m_bytes, 64)) * static_cast<quint64>(m_sector_size);
    if (first_mini_fat < k_max_regular_sector && table_bytes > 0) {
        const quint64 needed = (m_mini_stream.size() / k_mini_sector_size + 1) * 4ULL;
        if (!read_sectors(first_mini_fat, std::min(table_bytes, needed + m_sector_size), &table)) {
            *error_text = QStringLiteral("broken mini allocation table");
            return false;
        }
    }
    m_mini_fat.reserve(table.size() / 4);
    for (int offset = 0; offset + 4 <= table.size(); offset += 4)
        m_mini_fat.append(SQvByteReader::u32(table, offset));
    return true;
}

bool CQvCompoundFile::read_stream(const QString &name, QByteArray *stream, QString *error_text) const
{
    stream->clear();
    // The root's children form a tree through their left and right links.
    const int count = m_entries.size();
    QBitArray seen(count);
    QVector<quint32> pending{m_entries.first().child};
    const SEntry *found = nullptr;
    while (!pending.isEmpty() && found == nullptr) {
        const quint32 index = pending.takeLast();
        if (index == k_no_stream || index >= static_cast<quint32>(count) || seen.testBit(static_cast<int>(index)))
            continue;
        seen.setBit(static_cast<int>(index));
        const SEntry &entry = m_entries.at(static_cast<int>(index));
        if (entry.type == k_type_stream && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            found = &entry;
        pending.append(entry.left);
        pending.append(entry.right);
    }
    if (found == nullptr) {
        *error_text = QStringLiteral("no stream %1").arg(name);
        return false;
    }
    const bool ok = found->size < m_mini_cutoff
                        ? read_chain(m_mini_fat, m_mini_stream, k_mini_sector_size, found->start, found->size, stream)
                        : read_sectors(found->start, found->size, stream);
    if (!ok) {
        stream->clear();
        *error_text = QStringLiteral("broken stream %1").arg(name);
    }
    return ok;
}
