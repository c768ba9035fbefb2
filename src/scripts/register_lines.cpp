/*
 * Builds the log text of register reads and writes and cuts numbers to their request width. Both
 * line builders derive each address from start and step and share one formatter for the address
 * and value pair. The read builder also compares, and reports the result through all_equal.
 */
#include "scripts/register_lines.h"

#include "core/convert.h"

namespace {

QString pair_text(quint32 address, quint32 value, quint8 addr_bytes, quint8 data_bytes)
{
    return value_to_hex_text(addr_bytes * 8, address, true) + QLatin1Char('=')
           + value_to_hex_text(data_bytes * 8, value, true);
}

}  // namespace

// With 2 bytes, 0x12345 becomes 0x2345; a count below 0 is taken as 0 and gives 0.
quint32 qv_width_value(quint32 value, int bytes)
{
    return static_cast<quint32>(mask_bits(static_cast<qint64>(value), 8 * qBound(0, bytes, 4)));
}

QStringList qv_script_read_lines(quint32 start, quint32 step, quint8 addr_bytes, quint8 data_bytes,
                                 const QList<quint32> &values, const QList<quint32> &compares, bool *all_equal)
{
    QStringList lines;
    // Comparing is all or nothing: with three values and two compare values no line gets a suffix
    // and all_equal is set to true.
    const bool compare = compares.size() == values.size();
    bool equal = true;
    for (int i = 0; i < values.size(); ++i) {
        // Unsigned arithmetic wraps, so a negative interval cast to quint32 counts down: start
        // 0x10 with step 0xFFFFFFFF gives 0x0F for i = 1.
        const quint32 address = start + static_cast<quint32>(i) * step;
        QString suffix;
        if (compare) {
            if (compares.at(i) == values.at(i)) {
                suffix = QStringLiteral("(Equal)");
            } else {
                suffix =
                    QStringLiteral("(Not equal to %1)").arg(value_to_hex_text(data_bytes * 8, compares.at(i), true));
                equal = false;
            }
        }
        lines << QStringLiteral("Read: ") + pair_text(address, values.at(i), addr_bytes, data_bytes) + QLatin1Char(' ')
                     + suffix;
    }
    if (all_equal != nullptr)
        *all_equal = equal;
    return lines;
}

QStringList qv_script_write_lines(quint32 start, quint32 step, quint8 addr_bytes, quint8 data_bytes,
                                  const QList<quint32> &values)
{
    QStringList lines;
    for (int i = 0; i < values.size(); ++i) {
        const quint32 address = start + static_cast<quint32>(i) * step;
        lines << QStringLiteral("Write: ") + pair_text(address, values.at(i), addr_bytes, data_bytes);
    }
    return lines;
}
