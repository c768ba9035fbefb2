#include "datafit/fit/calc_points.h"

#include "core/formula.h"
#include "datafit/fit/number_text.h"

#include <algorithm>

QList<QPointF> calc_formula_points(const QString &polynomial, const QList<double> &values, bool reverse, int decimals)
{
    QString formula = polynomial;
    formula.replace(QLatin1Char('^'), QStringLiteral("**"));
    formula.replace(reverse ? QLatin1Char('y') : QLatin1Char('x'), QStringLiteral("(val)"));

    // The formula's rounding stops at 17 decimals; each result is then
    // rounded to all of its decimals as a decimal text reads back.
    constexpr int k_formula_decimals = 17;
    const QVector<double> results =
        calc_formula_results(formula, values.toVector(), static_cast<quint8>(qBound(0, decimals, k_formula_decimals)));
    QList<QPointF> points;
    points.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const double value = values.at(i);
        const double result = decimals_text_value(results.at(i), decimals);
        points << (reverse ? QPointF(result, value) : QPointF(value, result));
    }
    return points;
}

QList<QPointF> calc_fit_points(const SQvFittedPolynomial &fit, const QList<double> &values, bool reverse, int decimals)
{
    QList<QPointF> points;
    points.reserve(values.size());
    for (const double value : values) {
        const double result = decimals_text_value(fit.value(value), decimals);
        points << (reverse ? QPointF(result, value) : QPointF(value, result));
    }
    return points;
}

int calc_decimals(const QList<QPointF> &line, bool reverse)
{
    QList<double> values;
    values.reserve(line.size());
    for (const QPointF &point : line)
        values << (reverse ? point.x() : point.y());
    return std::max(2, shown_decimals(values));
}
