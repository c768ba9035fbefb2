/*
 * Turns recording names into local paths and samples into CSV text, keeping no state between
 * calls. Header and data lines match column for column only when the caller passes addresses and
 * values in the same order and number.
 */
#include "pages/record_text.h"

#include "core/convert.h"
#include "core/path_util.h"

QString record_folder_path(const QString &root, const QString &word, const QString &part, const QString &stamp)
{
    // One arg call fills all four places in a single pass, so a "%1" inside root is not replaced
    // again.
    return qv_local_path(QStringLiteral("%1\\%2%3%4").arg(root, word, part, stamp));
}

QString record_file_path(const QString &folder, const QString &word, const QString &part, const QString &stamp,
                         const QString &suffix)
{
    return qv_local_path(folder + QStringLiteral("\\%1%2%3%4").arg(word, part, stamp, suffix));
}

QString record_value_text(quint32 raw, int data_bits, int save_bit, bool save_bit_shown)
{
    // The bound keeps the cast from wrapping: 256 would otherwise become 0 bits.
    qint64 value = to_signed_value(static_cast<quint8>(qBound(0, data_bits, 255)), raw);
    if (save_bit_shown) {
        // With 24 data bits and save bit 16 the shift is 8: raw 0xFFFF00 reads as -256 and is
        // written as -1.
        const int shift = data_bits - save_bit;
        if (shift > 0) {
            // A right shift of a negative number rounds toward minus
            // infinity (arithmetic shift) in C++17 on every compiler we use.
            value >>= qMin(shift, 63);
        }
    }
    return QString::number(value);
}

QByteArray address_record_header(const QList<quint32> &addresses, int addr_bits)
{
    QString text = QStringLiteral("Time");
    for (quint32 address : addresses) {
        text += QLatin1Char(',') + value_to_hex_text(addr_bits, address, true);
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
}

QByteArray address_record_line(const QString &time, const QList<std::optional<quint32>> &values, int data_bits,
                               int save_bit, bool save_bit_shown)
{
    QString text = time;
    for (const std::optional<quint32> &value : values) {
        text += QLatin1Char(',');
        // A missing value still has its comma, so later cells stay under their own addresses.
        if (value.has_value()) {
            text += record_value_text(*value, data_bits, save_bit, save_bit_shown);
        }
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
}
