#include "datafit/fit/calc_points.h"

#include "core/formula.h"
#include "datafit/fit/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// What decimals_text_value(value, decimals) gives, the double nearest to
// the value rounded to `decimals` decimals, without the long text where the
// arithmetic is sure of it: value * 10^decimals is rounded in extended
// precision (off by at most 2^-64 of itself), and unless a tie of the
// rounding lies that close, the whole number it rounds to is the one the
// text would show. Below 2^52 it is a double, as is 10^decimals up to
// 10^22, so their quotient is the nearest double to the decimal number;
// a larger one is read back from its short text "<digits>e-<decimals>".
double rounded_value(long double value, int decimals)
{
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (decimals >= 0 && decimals <= 22 && std::isfinite(value)) {
        const long double scaled = value * static_cast<long double>(powers[decimals]);
        if (std::fabs(scaled) < 0x1p62L) {
            const long double whole = std::nearbyint(scaled);
            if (0.5L - std::fabs(scaled - whole) > 0x1p-62L * std::fabs(scaled)) {
                if (std::fabs(whole) < 0x1p52L)
                    return static_cast<double>(whole) / powers[decimals];
                char text[48];
                char *end = std::to_chars(text, text + 24, static_cast<long long>(whole)).ptr;
                *end++ = 'e';
                *end++ = '-';
                end = std::to_chars(end, text + sizeof text, decimals).ptr;
                double read = 0.0;
                std::from_chars(text, end, read);
                return read;
            }
        }
    }
    return decimals_text_value(value, decimals);
}

}  // namespace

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
        const double result = rounded_value(fit.value(value), decimals);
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
