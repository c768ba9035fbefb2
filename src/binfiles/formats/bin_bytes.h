#ifndef QV_BINFILES_FORMATS_BIN_BYTES_H
#define QV_BINFILES_FORMATS_BIN_BYTES_H

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QtGlobal>

// Byte helpers shared by the bin formats. Byte lists are QByteArray inside
// the bin code; QList<int> (one element per byte, 0 to 255) appears only
// where a caller hands lists of byte values in or takes them out.

// count bytes of value in the order named by endian ("little": least
// significant first, "big": most significant first). Positions beyond the
// eighth byte are zero. Any other endian text or a negative count gives an
// empty list.
QByteArray value_to_byte_list(quint64 value, int count, const QString &endian);

// Value of the first count bytes ("big": of the reversed list), least
// significant byte first. Positions beyond the list or beyond the eighth
// byte add nothing.
quint64 byte_list_to_value(const QByteArray &bytes, int count, const QString &endian);

// Inserts value_to_byte_list(value, count, little ? "little" : "big") at
// position. False when that gives no bytes or position lies outside 0 to
// the list's size.
bool insert_value_bytes(QByteArray &bytes, quint64 value, int count, int position, bool little);

// Each byte as 0 to 255.
QList<int> byte_array_to_list(const QByteArray &bytes);

// Each element's low 8 bits.
QByteArray list_to_byte_array(const QList<int> &list);

// The text cut at each delimiter, each piece a decimal integer. A piece that
// is no decimal integer or does not fit into int gives an empty list and
// *ok false; an empty text gives an empty list and *ok true.
QList<int> split_to_ints(const QString &text, QChar delimiter, bool *ok = nullptr);

// Wrapping 32-bit sum of size unsigned bytes.
quint32 byte_sum(const char *data, qsizetype size);

// Little-endian value of count bytes at data (positions beyond the eighth
// byte add nothing). The caller makes sure the bytes are there.
quint64 read_le(const char *data, int count);

// Appends count bytes of value, least significant first; positions beyond
// the eighth byte are zero.
void append_le(QByteArray &out, quint64 value, int count);

// Writes the 4 bytes of value, least significant first, at data.
void put_le32(char *data, quint32 value);

// Stores the wrapping sum of bytes 4 to the end in the first 4 bytes,
// least significant first; lists shorter than 4 bytes stay as they are.
void put_check_sum32(QByteArray &bytes);

#endif
