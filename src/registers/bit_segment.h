#ifndef QV_REGISTERS_BIT_SEGMENT_H
#define QV_REGISTERS_BIT_SEGMENT_H

#include <QMap>
#include <QString>
#include <QtGlobal>

// Bit arithmetic on 32-bit register and field values that stays defined for
// every count: a shift by 32 or more gives 0, a mask of 32 or more bits is
// all ones. Registers, bit fields and virtual fields take their segments
// apart and put them together with these.

// The low len bits set (0 for len 0, all ones from 32 on).
inline quint32 qv_bit_mask(quint32 len)
{
    return len >= 32 ? 0xFFFFFFFFu : (quint32(1) << len) - 1u;
}

inline quint32 qv_shift_left(quint32 value, quint32 count)
{
    return count >= 32 ? 0u : value << count;
}

inline quint32 qv_shift_right(quint32 value, quint32 count)
{
    return count >= 32 ? 0u : value >> count;
}

// The length of the part of a segment (start, len) that lies below bits:
// what is left of a segment that runs past its register or field.
inline quint32 qv_length_within(quint32 bits, quint32 start, quint32 len)
{
    return start >= bits ? 0u : qMin(len, bits - start);
}

// A segment attribute ("bitr", "bitf", "len") read as a decimal unsigned
// number, low 8 bits; a text that is no decimal number counts as 0.
inline quint8 qv_segment_number(const QMap<QString, QString> &segment, const QString &key)
{
    bool ok = false;
    const uint number = segment.value(key).toUInt(&ok, 10);
    return ok ? quint8(number & 0xFFu) : quint8(0);
}

// "Bit" and the segment's "bitr" text as written, followed by "-" and the
// decimal of bitr + len - 1 when that differs from the text: "Bit3",
// "Bit3-6", "Bit03-3", "Bit3-2" (len 0).
inline QString qv_bit_range_text(const QMap<QString, QString> &segment)
{
    const QString first = segment.value(QStringLiteral("bitr"));
    const int last = int(qv_segment_number(segment, QStringLiteral("bitr")))
                     + int(qv_segment_number(segment, QStringLiteral("len"))) - 1;
    const QString last_text = QString::number(last);
    if (first == last_text) {
        return QStringLiteral("Bit") + first;
    }
    return QStringLiteral("Bit") + first + QLatin1Char('-') + last_text;
}

#endif
