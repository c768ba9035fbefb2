/*
 * Turns value histories into comma-separated record text in two stages. group_columns and
 * status_columns pair each column name with a history, and take_values reduces such columns to
 * their newest numbers. The plan stores only keys and names; header and line walk them in the same
 * order, groups first and status last. Values are matched to names by position alone, so a
 * snapshot must be taken from columns in the order in which their names were given to the plan.
 */
#include "sensor/sensor_record_plan.h"

#include "core/convert.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

namespace {

// Every cell brings its own leading comma, so a missing value still holds its place. Without a
// format, count 3, values {5, 0} and empty {1} append ",5,,".
void append_cells(QString &text, const QList<quint32> *values, const QSet<int> *empty, int count,
                  const CQvSensorRecordPlan::SFormat *format)
{
    for (int i = 0; i < count; ++i) {
        text += QLatin1Char(',');
        if (values == nullptr || i >= values->size() || (empty != nullptr && empty->contains(i)))
            continue;
        const quint32 raw = values->at(i);
        text += format ? CQvSensorRecordPlan::format_record_value(raw, *format) : QString::number(raw);
    }
}

}  // namespace

QList<CQvSensorRecordPlan::SColumn> CQvSensorRecordPlan::group_columns(const QList<CQvChipRegister *> &registers,
                                                                       const QSet<const CQvChipRegister *> &split,
                                                                       const QMap<QString, CQvChipRegField *> &fields)
{
    QList<SColumn> columns;
    for (CQvChipRegister *reg : registers) {
        if (reg == nullptr)
            return {};
        if (!split.contains(reg)) {
            columns.append({reg->get_name(), reg->get_value_history()});
            continue;
        }
        const QList<CQvChipRegField *> reg_fields = reg->get_fields();
        for (CQvChipRegField *field : reg_fields) {
            // The map is keyed by name, so a field's name is found by comparing pointers. A field
            // that is not in the map gets no column, and one listed twice takes the first name in
            // key order.
            for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
                if (it.value() == field && field != nullptr) {
                    columns.append({it.key(), field->get_value_history()});
                    break;
                }
            }
        }
    }
    return columns;
}

QList<CQvSensorRecordPlan::SColumn> CQvSensorRecordPlan::status_columns(const QMap<QString, CQvChipRegField *> &fields)
{
    QList<SColumn> columns;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (it.value() == nullptr)
            return {};
        columns.append({it.key(), it.value()->get_value_history()});
    }
    return columns;
}

QList<quint32> CQvSensorRecordPlan::take_values(const QList<SColumn> &columns, QSet<int> *empty)
{
    QList<quint32> values;
    QSet<int> missing;
    values.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const QList<quint32> *history = columns.at(i).history;
        if (history != nullptr && !history->isEmpty()) {
            values.append(history->last());
        } else {
            values.append(0);
            missing.insert(i);
        }
    }
    // Also true for no columns at all (0 == 0). Histories {7, 9}, {} and {4} instead give the
    // values {9, 0, 4} with position 1 missing.
    if (missing.size() == values.size())
        values.clear();
    if (empty != nullptr)
        *empty = values.isEmpty() ? QSet<int>() : missing;
    return values;
}

QString CQvSensorRecordPlan::format_record_value(quint32 raw, const SFormat &format)
{
    // The width is clamped before it is narrowed to quint8, where 256 would wrap to 0.
    qint64 value = to_signed_value(quint8(qBound(0, format.value_bits, 64)), raw);
    if (format.save_bit_shown) {
        // A save_bit above data_bits gives no shift, and 63 is the largest defined shift of a
        // 64-bit value. With value_bits and data_bits 16 and save_bit 14, raw 0xFFF0 is -16 and is
        // written as -4.
        const int shift = qBound(0, format.data_bits - format.save_bit, 63);
        // Right shift of a negative number is arithmetic in C++ (rounds
        // toward minus infinity).
        value >>= shift;
    }
    return QString::number(value);
}

void CQvSensorRecordPlan::clear()
{
    m_groups.clear();
    m_status_names.clear();
    m_status_key = 0xFFFF;
}

void CQvSensorRecordPlan::add_group(quint16 key, const QStringList &names)
{
    m_groups.append({key, names});
}

void CQvSensorRecordPlan::set_status(quint16 key, const QStringList &names)
{
    m_status_key = key;
    m_status_names = names;
}

// The leading "Time" column is not counted.
int CQvSensorRecordPlan::column_count() const
{
    int count = m_status_names.size();
    for (const SGroup &group : m_groups)
        count += group.names.size();
    return count;
}

QByteArray CQvSensorRecordPlan::header() const
{
    QString text = QStringLiteral("Time");
    for (const SGroup &group : m_groups) {
        for (const QString &name : group.names)
            text += QLatin1Char(',') + name;
    }
    for (const QString &name : m_status_names)
        text += QLatin1Char(',') + name;
    text += QLatin1Char('\n');
    return text.toUtf8();
}

QByteArray CQvSensorRecordPlan::line(const QvSensorSnapshot &snapshot, const QString &time, const SFormat &format,
                                     bool status_shown, const QvSensorEmptyCells &empty) const
{
    // The pointer refers into the caller's map; null means that no cell of that key is marked
    // empty.
    const auto empty_of = [&empty](quint16 key) {
        const auto it = empty.constFind(key);
        return it == empty.constEnd() ? nullptr : &it.value();
    };
    QString text = time;
    for (const SGroup &group : m_groups) {
        const auto it = snapshot.constFind(group.key);
        // The cell count comes from the plan's names, so surplus snapshot values are dropped and
        // the row keeps the header's width.
        append_cells(text, it == snapshot.constEnd() ? nullptr : &it.value(), empty_of(group.key), group.names.size(),
                     &format);
    }
    const auto status = snapshot.constFind(m_status_key);
    // Hidden status values still get their commas. The null format writes them unsigned and
    // unshifted.
    append_cells(text, (status_shown && status != snapshot.constEnd()) ? &status.value() : nullptr,
                 empty_of(m_status_key), m_status_names.size(), nullptr);
    text += QLatin1Char('\n');
    return text.toUtf8();
}
