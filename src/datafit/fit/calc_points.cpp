#include "datafit/fit/calc_points.h"

#include "core/formula.h"
#include "datafit/fit/number_text.h"

QList<QPointF> calc_formula_points(const QString &polynomial, const QList<double> &values, bool reverse,
                                   quint8 decimals)
{
    QString formula = polynomial;
    formula.replace(QLatin1Char('^'), QStringLiteral("**"));
    formula.replace(reverse ? QLatin1Char('y') : QLatin1Char('x'), QStringLiteral("(val)"));

    // Each result as its six-decimal text reads back.
    const QVector<double> results = calc_formula_results(formula, values.toVector(), decimals);
    QList<QPointF> points;
    points.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        const double value = values.at(i);
        const double result = fixed_text_value(results.at(i));
        points << (reverse ? QPointF(result, value) : QPointF(value, result));
    }
    return points;
}
