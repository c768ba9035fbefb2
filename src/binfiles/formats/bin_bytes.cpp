/*
 * Turns integers into byte arrays and back, with the lowest byte first as the basic order and a
 * reversal for "big". value_to_byte_list and append_le take their bytes from byte_at,
 * byte_list_to_value reads through read_le, and put_check_sum32 stores what byte_sum adds up. The
 * functions share no state.
 */
#include "binfiles/formats/bin_bytes.h"

#include <QStringList>

#include <algorithm>

namespace {
inline char byte_at(quint64 value, int position)
{
    // Shifting a 64-bit value by 64 or more is undefined in C++, so positions from 8 on give zero
    // without a shift.
    return position < 8 ? static_cast<char>((value >> (8 * position)) & 0xFF) : '\0';
}
}  // namespace

QByteArray value_to_byte_list(quint64 value, int count, const QString &endian)
{
    const bool little = endian == QLatin1String("little");
    if ((!little && endian != QLatin1String("big")) || count <= 0)
        return QByteArray();
    QByteArray bytes(count, '\0');
    // 0x0102 with count 4 gives 02 01 00 00 for "little" and 00 00 01 02 for "big".
    for (int i = 0; i < count; ++i)
        bytes[little ? i : count - 1 - i] = byte_at(value, i);
    return bytes;
}

quint64 byte_list_to_value(const QByteArray &bytes, int count, const QString &endian)
{
    // For "big" the whole list is reversed, not its first count bytes: 01 02 03 with count 2
    // becomes 03 02 01 and gives 0x0203, made of the last two bytes. Any text other than "big" is
    // read as little-endian.
    QByteArray list = bytes;
    if (endian == QLatin1String("big"))
        std::reverse(list.begin(), list.end());
    const int n = std::min({count, list.size(), 8});
    return n > 0 ? read_le(list.constData(), n) : 0;
}

bool insert_value_bytes(QByteArray &bytes, quint64 value, int count, int position, bool little)
{
    const QByteArray inserted =
        value_to_byte_list(value, count, little ? QStringLiteral("little") : QStringLiteral("big"));
    if (inserted.isEmpty() || position < 0 || position > bytes.size())
        return false;
    bytes.insert(position, inserted);
    return true;
}

QList<int> byte_array_to_list(const QByteArray &bytes)
{
    QList<int> list;
    list.reserve(bytes.size());
    for (char c : bytes)
        list.append(static_cast<unsigned char>(c));
    return list;
}

QByteArray list_to_byte_array(const QList<int> &list)
{
    QByteArray bytes(list.size(), '\0');
    char *out = bytes.data();
    for (int value : list)
        *out++ = static_cast<char>(value & 0xFF);
    return bytes;
}

QList<int> split_to_ints(const QString &text, QChar delimiter, bool *ok)
{
    if (ok)
        *ok = true;
    QList<int> values;
    if (text.isEmpty())
        return values;
    const QStringList pieces = text.split(delimiter);
    for (const QString &piece : pieces) {
        bool piece_ok = false;
        const int value = piece.toInt(&piece_ok, 10);
        if (!piece_ok) {
            if (ok)
                *ok = false;
            return QList<int>();
        }
        values.append(value);
    }
    return values;
}

quint32 byte_sum(const char *data, qsizetype size)
{
    quint32 sum = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < size; ++i)
        sum += p[i];
    return sum;
}

quint64 read_le(const char *data, int count)
{
    quint64 value = 0;
    const int n = std::min(count, 8);
    for (int i = 0; i < n; ++i)
        value |= quint64(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
}

void append_le(QByteArray &out, quint64 value, int count)
{
    for (int i = 0; i < count; ++i)
        out.append(byte_at(value, i));
}

void put_check_sum32(QByteArray &bytes)
{
    // The sum starts behind its own field, so the old content of the first 4 bytes does not affect
    // it.
    if (bytes.size() >= 4)
        put_le32(bytes.data(), byte_sum(bytes.constData() + 4, bytes.size() - 4));
}

void put_le32(char *data, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
