/*
 * Reads numbers from texts that are a plain number, a "low~high" range or a formula in "val", and
 * clamps results that do not fit the integer type.
 */
#include "sensor/linked_number_text.h"

#include "core/convert.h"
#include "core/formula.h"

#include <QStringList>

#include <cmath>
#include <limits>

qint64 saturate_to_int64(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // 2^63 is exactly representable; every double below it converts safely.
    constexpr double limit = 9223372036854775808.0;
    // The limit is one above the largest qint64, so it is clamped too; -2^63 itself fits, hence
    // the strict comparison below.
    if (truncated >= limit)
        return std::numeric_limits<qint64>::max();
    if (truncated < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(truncated);
}

int saturate_to_int(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

qint64 linked_number_value(const QString &text, quint32 value)
{
    // Only a text containing "val" goes to the formula evaluator.
    if (!text.contains(QLatin1String("val")))
        return qint64(text_to_value(text));
    const QString result = calc_formula_value(text, double(value), 0);
    bool ok = false;
    const double number = result.toDouble(&ok);
    // A result that does not parse as a number counts as 0.
    return ok ? saturate_to_int64(number) : 0;
}

int linked_number_index(const QString &text, quint32 value)
{
    return saturate_to_int(linked_number_value(text, value));
}

SQvLinkedRange linked_range(const QString &text)
{
    SQvLinkedRange range;
    if (text.contains(QLatin1Char('~'))) {
        // Empty parts are kept so that "~" still has a first and a last part. Middle parts are
        // ignored: "1~2~3" gives 1 to 3.
        const QStringList parts = text.split(QLatin1Char('~'), Qt::KeepEmptyParts);
        range.low = text_to_value(parts.first());
        range.high = text_to_value(parts.last());
    } else {
        range.low = range.high = text_to_value(text);
    }
    return range;
}

bool linked_range_holds(const QString &text, quint32 value)
{
    return linked_range(text).holds(value);
}
