/*
 * Turns a polynomial text and a list of inputs into chart points, one per input in the list's
 * order, through calc_formula_value.
 */
#include "datafit/calc_points.h"

#include "core/formula.h"

QList<QPointF> calc_formula_points(const QString &polynomial, const QList<double> &values, bool reverse,
                                   quint8 decimals)
{
    QString formula = polynomial;
    formula.replace(QLatin1Char('^'), QStringLiteral("**"));
    formula.replace(reverse ? QLatin1Char('y') : QLatin1Char('x'), QStringLiteral("(val)"));

    QList<QPointF> points;
    points.reserve(values.size());
    for (const double value : values) {
        const double result = calc_formula_value(formula, value, decimals).toDouble();
        // In reverse the inputs are y values, so the result takes the x place.
        points << (reverse ? QPointF(result, value) : QPointF(value, result));
    }
    return points;
}
