#ifndef QV_DATAFIT_FIT_BYTE_READER_H
#define QV_DATAFIT_FIT_BYTE_READER_H

#include <QByteArray>
#include <QtEndian>

#include <cstring>

// Little-endian numbers at an offset of a byte array, as the compound file
// and the workbook records store them. The caller has checked that the
// bytes are there.
struct SQvByteReader
{
    static quint16 u16(const QByteArray &bytes, int offset)
    {
        return qFromLittleEndian<quint16>(bytes.constData() + offset);
    }

    static quint32 u32(const QByteArray &bytes, int offset)
    {
        return qFromLittleEndian<quint32>(bytes.constData() + offset);
    }

    static quint64 u64(const QByteArray &bytes, int offset)
    {
        return qFromLittleEndian<quint64>(bytes.constData() + offset);
    }

    static double f64(const QByteArray &bytes, int offset)
    {
        const quint64 bits = u64(bytes, offset);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

#endif
