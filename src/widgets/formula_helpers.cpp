#include "widgets/formula_helpers.h"

#include "core/formula.h"

#include <algorithm>
#include <cmath>

double calc_formula_double(const QString &formula, double x)
{
    return calc_expression(substitute_formula_value(formula, x));
}

double calc_formula_int(const QString &formula, qint32 n)
{
    return calc_expression(substitute_formula_value(formula, static_cast<double>(n)));
}

double calc_formula_uint(const QString &formula, quint32 n)
{
    return calc_expression(substitute_formula_value(formula, static_cast<double>(n)));
}

double whole_within_rounding(double x)
{
    const double nearest = std::floor(x + 0.5);
    return std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x)) ? nearest : x;
}

QList<double> evenly_spaced_values(double first, double last, double count)
{
    QList<double> values;
    if (!(count >= 1)) {
        return values;
    }
    const double step = count > 1 ? (last - first) / (count - 1) : 0.0;
    const qint64 total = static_cast<qint64>(count);
    values.reserve(static_cast<int>(qMin<qint64>(total, 1 << 20)));
    double item = first;
    for (qint64 k = 0; k < total; ++k) {
        values.append(item);
        item += step;
    }
    return values;
}
