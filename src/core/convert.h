#ifndef QV_CORE_CONVERT_H
#define QV_CORE_CONVERT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// Conversions of register values between numbers, texts and bytes. All
// functions are stateless and may be called from any thread. A byte-order
// flag of true means big-endian (most significant byte first).

// CRC-16/ARC table (reflected polynomial 0xA001): entry k is the CRC of the
// single byte k. Filled once during static initialisation, read-only after.
extern const QList<quint16> g_crc16_table;

// Splits a value into count bytes. Byte position j (counted from the least
// significant end) is taken modulo 4, so counts above 4 repeat the value.
// False, writing nothing, for a null buffer. The caller makes buffer hold
// count bytes.
bool value_to_bytes(quint32 value, quint8 count, quint8 *buffer, bool big_endian);

// Writes width bytes per value, value k at bytes k*width .. k*width+width-1.
// False for a null list or buffer. The buffer must hold size*width bytes.
bool values_to_bytes(const QList<quint32> *values, quint8 width, quint8 *buffer, bool big_endian);

// Joins groups of width bytes into values; bytes after the last whole value
// are ignored. *value_count receives the number of values written. False for
// a null source, destination or zero width.
bool bytes_to_values(const quint8 *bytes, quint16 count, quint8 width, quint16 *value_count, quint32 *values,
                     bool big_endian);

// True when the text upper-cased is "TRUE".
bool is_true_text(const QString &text);

// Upper-case hexadecimal, zero-filled to 2*((bits+7)/8) digits, optionally
// with "0x" in front. Wider values keep all their digits.
QString value_to_hex_text(int bits, quint32 value, bool prefix);

// Base-2 digits zero-filled to bits digits, optionally with "0b" in front;
// the empty text when the value does not fit into bits bits.
QString value_to_bin_text(int bits, quint32 value, bool prefix);

// Reads "0x.."/"0X.." hexadecimal, "0b.."/"0B.."/"b.."/"B.." base-2 or
// decimal text (g_value_text_syntax: ASCII digits of the base only); an
// empty or unreadable text gives 0.
quint32 text_to_value(const QString &text);

// Sum of digit*2^k over the characters (non-digits count as 0), low 32 bits.
quint32 bin_text_to_value(const QString &text);

// Masks value to bits bits and reads it as a signed two's-complement number.
qint64 to_signed_value(quint8 bits, quint64 value);

// Without masking: a value of at least 2^(bits-1) becomes value - 2^bits.
qint64 to_signed_value_strict(qint64 value, int bits);

// A negative value becomes its two's complement in bits bits; others stay.
qint64 to_complement_value(qint64 value, int bits);

// value AND (2^bits - 1).
qint64 mask_bits(qint64 value, int bits);

// Rounds half up to decimals decimal places (a negative count acts as 0, a
// count above 17 as 17).
double round_value(double x, int decimals);

// CRC-16/ARC of the bytes (initial value 0, no final XOR).
quint16 calc_crc16(const QByteArray &bytes);

#endif
