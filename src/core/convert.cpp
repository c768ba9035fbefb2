/*
 * Turns 32-bit register values into bytes and texts and back, reads and writes two's-complement
 * numbers, rounds doubles and computes a checksum. Packing and unpacking both take their shifts
 * from byte_shift, so they agree on the byte order. calc_crc16 depends on a table filled before
 * main starts.
 */
#include "core/convert.h"

#include "core/global_consts.h"
#include "core/number_syntax.h"

#include <cmath>

namespace {

QList<quint16> build_crc16_table()
{
    QList<quint16> table;
    table.reserve(256);
    // Each index is divided bit by bit, lowest bit first: a set low bit is shifted out and the
    // polynomial XORed in. Index 1 ends as 0xC0C1.
    for (int k = 0; k < 256; ++k) {
        quint16 crc = static_cast<quint16>(k);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
        table.append(crc);
    }
    return table;
}

// Byte at position i of a width-byte group: shift of the byte inside the
// 32-bit value, the position counted modulo 4.
inline int byte_shift(int i, int width, bool big_endian)
{
    const int j = big_endian ? width - 1 - i : i;
    // With width 2 and big-endian order, position 0 gives j = 1 and shift 8, so the high byte
    // comes first. The modulo keeps the shift at 24 or less; shifting a 32-bit value by 32 or more
    // is undefined.
    return 8 * (j % 4);
}

}  // namespace

// Code run by another file's static initialiser may find this list still empty.
const QList<quint16> g_crc16_table = build_crc16_table();

bool value_to_bytes(quint32 value, quint8 count, quint8 *buffer, bool big_endian)
{
    if (!buffer)
        return false;
    if (count == 1) {
        buffer[0] = static_cast<quint8>(value & 0xFF);
        return true;
    }
    for (int i = 0; i < count; ++i)
        buffer[i] = static_cast<quint8>((value >> byte_shift(i, count, big_endian)) & 0xFF);
    return true;
}

bool values_to_bytes(const QList<quint32> *values, quint8 width, quint8 *buffer, bool big_endian)
{
    if (!values || !buffer)
        return false;
    if (width == 0)
        return true;
    qsizetype offset = 0;
    for (quint32 value : *values) {
        value_to_bytes(value, width, buffer + offset, big_endian);
        offset += width;
    }
    return true;
}

bool bytes_to_values(const quint8 *bytes, quint16 count, quint8 width, quint16 *value_count, quint32 *values,
                     bool big_endian)
{
    if (!bytes || !values || width == 0)
        return false;
    if (width == 1) {
        if (value_count)
            *value_count = count;
        for (int k = 0; k < count; ++k)
            values[k] = bytes[k];
        return true;
    }
    // 7 bytes of width 2 give 3 values, and the last byte is left out.
    const int n = count / width;
    if (value_count)
        *value_count = static_cast<quint16>(n);
    for (int k = 0; k < n; ++k) {
        quint32 value = 0;
        // Beyond width 4 the shifts repeat, so bytes are ORed over each other: at width 5,
        // little-endian, byte 4 lands on byte 0.
        for (int i = 0; i < width; ++i)
            value |= static_cast<quint32>(bytes[k * width + i]) << byte_shift(i, width, big_endian);
        values[k] = value;
    }
    return true;
}

bool is_true_text(const QString &text)
{
    return text.toUpper() == g_text_true;
}

QString value_to_hex_text(int bits, quint32 value, bool prefix)
{
    // Whole bytes are shown: 12 bits give 2 * (19 / 8) = 4 digits.
    const int digits = 2 * ((bits + 7) / 8);
    QString text = QString::number(value, 16).toUpper();
    if (digits > text.size())
        text = text.rightJustified(digits, QLatin1Char('0'));
    return prefix ? g_hex_prefix + text : text;
}

QString value_to_bin_text(int bits, quint32 value, bool prefix)
{
    // 2^bits - 1 for widths beyond 32 is above every 32-bit value.
    if (bits < 32 && (bits < 0 || static_cast<quint64>(value) > (quint64(1) << bits) - 1))
        return QString();
    QString text = QString::number(value, 2);
    if (bits > text.size())
        text = text.rightJustified(bits, QLatin1Char('0'));
    return prefix ? g_bin_prefix + text : text;
}

// A result of 0 stands for a zero as well as for unreadable text.
quint32 text_to_value(const QString &text)
{
    quint32 value = 0;
    return g_value_text_syntax.read(text, &value) ? value : 0;
}

quint32 bin_text_to_value(const QString &text)
{
    // Horner's scheme gives the same sum as digit * 2^k; unsigned arithmetic
    // keeps the low 32 bits.
    quint32 value = 0;
    for (QChar c : text) {
        const ushort u = c.unicode();
        // The b of a "0b" prefix counts as 0, so "0b101" still gives 5. Digits above 1 keep their
        // worth: "12" gives 1 * 2 + 2 = 4.
        const quint32 digit = (u >= '0' && u <= '9') ? quint32(u - '0') : 0;
        value = value * 2 + digit;
    }
    return value;
}

qint64 to_signed_value(quint8 bits, quint64 value)
{
    if (bits == 0)
        return 0;
    // Shifting a 64-bit number by 64 is undefined, so full width is handled before the mask is
    // built.
    if (bits >= 64)
        return static_cast<qint64>(value);
    const quint64 masked = value & ((quint64(1) << bits) - 1);
    // The upper half of the range is negative: with 8 bits, 0xFF is 255, at least 128, and becomes
    // 255 - 256 = -1.
    if (masked >= (quint64(1) << (bits - 1)))
        return static_cast<qint64>(masked - (quint64(1) << bits));
    return static_cast<qint64>(masked);
}

qint64 to_signed_value_strict(qint64 value, int bits)
{
    if (bits <= 0 || bits >= 64)
        return value;
    // In unsigned arithmetic: with 63 bits the subtraction of 2^63 would
    // overflow a signed number, though the result fits.
    if (value >= (qint64(1) << (bits - 1)))
        return static_cast<qint64>(static_cast<quint64>(value) - (quint64(1) << bits));
    return value;
}

qint64 to_complement_value(qint64 value, int bits)
{
    // With 8 bits, -1 becomes 255. From 64 bits up a negative value stays negative, since
    // mask_bits returns it whole.
    return value < 0 ? mask_bits(value, bits) : value;
}

qint64 mask_bits(qint64 value, int bits)
{
    if (bits <= 0)
        return 0;
    if (bits >= 64)
        return value;
    return static_cast<qint64>(static_cast<quint64>(value) & ((quint64(1) << bits) - 1));
}

double round_value(double x, int decimals)
{
    // More than 17 decimals adds nothing to a double, and an unbounded count
    // would only spin (and overflow to infinity).
    const int n = qBound(0, decimals, 17);
    // floor leaves a fraction from 0 up to 1 for negative numbers too, so halves go upwards: -2.5
    // splits into -3 and 0.5 and rounds to -2.
    const double a = std::floor(x);
    double f = x - a;
    if (n == 0)
        return a + std::floor(f + 0.5);
    for (int i = 0; i < n; ++i)
        f *= 10;
    // For 1.25 and one decimal, 0.25 becomes 2.5, then 3, then 0.3, giving 1.3. A fraction that
    // rounds up to 1 carries into the whole part through the final sum.
    double g = std::floor(f + 0.5);
    for (int i = 0; i < n; ++i)
        g /= 10;
    return a + g;
}

quint16 calc_crc16(const QByteArray &bytes)
{
    quint16 crc = 0;
    // The low byte of the running CRC, XORed with the data byte, picks the table entry that
    // replaces eight single-bit steps. Starting from 0, the byte 0x01 gives entry 1.
    for (char c : bytes)
        crc = static_cast<quint16>((crc >> 8) ^ g_crc16_table[(crc ^ static_cast<quint8>(c)) & 0xFF]);
    return crc;
}
