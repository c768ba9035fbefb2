#include "datafit/fit/code_text.h"

#include "datafit/fit/exact_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Every number of the formula text that is no power written as a
// floating constant: a whole number gets ".0". A whole coefficient of 23
// digits would be an integer constant too large for any C type; one that
// fits would make its term be computed in int or float arithmetic.
QString with_floating_constants(const QString &formula)
{
    QString text;
    text.reserve(formula.size() + 16);
    for (int i = 0; i < formula.size();) {
        const QChar c = formula.at(i);
        if (!c.isDigit() && c != QLatin1Char('.')) {
            text += c;
            ++i;
            continue;
        }
        int end = i;
        while (end < formula.size() && (formula.at(end).isDigit() || formula.at(end) == QLatin1Char('.')))
            ++end;
        const QString number = formula.mid(i, end - i);
        const bool power = i > 0 && formula.at(i - 1) == QLatin1Char('^');
        text += number;
        if (!power && !number.contains(QLatin1Char('.')))
            text += QStringLiteral(".0");
        i = end;
    }
    return text;
}

// The formula without its terms whose coefficient lies below the double
// range (a fit over x = -1e200..1e200 has one near 1e-400): a C compiler
// reads such a constant as 0, and with -Werror refuses it ("floating
// constant truncated to zero"). As 0 its term adds nothing to the double
// sum at any finite argument, so it is left out: the function computes
// what the compiler made of it (without the NaN of 0 * inf). A constant
// the double range holds stays, a subnormal one too, even where its term is
// too small to show in a float result: added to the other terms it can
// still move the sum across a rounding boundary.
QString without_terms_below_doubles(const QString &formula)
{
    // Terms start at a sign; the constant's " + " keeps its blank.
    QStringList terms;
    int start = 0;
    for (int i = 1; i < formula.size(); ++i) {
        if (formula.at(i) != QLatin1Char('+') && formula.at(i) != QLatin1Char('-'))
            continue;
        const int end = formula.at(i - 1) == QLatin1Char(' ') ? i - 1 : i;
        terms << formula.mid(start, end - start);
        start = end;
    }
    terms << formula.mid(start);

    QString kept;
    bool dropped = false;
    for (const QString &term : terms) {
        int first = 0;
        while (first < term.size() && !term.at(first).isDigit() && term.at(first) != QLatin1Char('.'))
            ++first;
        int end = first;
        while (end < term.size() && (term.at(end).isDigit() || term.at(end) == QLatin1Char('.')))
            ++end;
        const CQvExactDecimal coefficient = CQvExactDecimal::from_text(term.mid(first, end - first));
        if (!coefficient.is_zero() && coefficient.to_double() == 0.0) {
            dropped = true;
            continue;
        }
        kept += term;
    }
    if (!dropped)
        return formula;
    // What the first term kept carries before its number goes with the
    // terms left out: " + 3" alone is "3", "+3 * x" is "3 * x".
    kept = kept.trimmed();
    if (kept.startsWith(QLatin1Char('+')))
        kept = kept.mid(1).trimmed();
    return kept.isEmpty() ? QStringLiteral("0") : kept;
}

}  // namespace

QString formula_to_c_expression(const QString &formula, int line, bool reverse)
{
    const QString variable = reverse ? QStringLiteral("y") : QStringLiteral("x");
    QString text = with_floating_constants(without_terms_below_doubles(formula));
    for (int power = 5; power >= 2; --power) {
        text.replace(QStringLiteral("%1^%2").arg(variable).arg(power),
                     QStringLiteral("pow(%1, %2)").arg(variable).arg(power));
    }
    text.replace(variable, variable + QString::number(line));
    return text;
}

QString c_float_literal(double value)
{
    const float as_float = static_cast<float>(value);
    if (std::isnan(as_float))
        return QStringLiteral("NAN");
    if (std::isinf(as_float))
        return as_float < 0 ? QStringLiteral("-INFINITY") : QStringLiteral("INFINITY");
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, as_float);
    QString text = result.ec == std::errc() ? QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer))
                                            : QString::number(static_cast<double>(as_float), 'g', 9);
    // "1234565" is an integer literal in C: a float literal needs a point
    // or an exponent before its suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('f');
}

SQvFloatReach float_code_reach(const QStringList &texts, const SQvFittedPolynomial &fit, const QList<double> &values,
                               double tolerance, double data_step)
{
    // The literals as a C compiler reads them: the nearest double.
    const int count = std::min(static_cast<int>(texts.size()), 8);
    double literals[8] = {};
    for (int k = 0; k < count; ++k) {
        const QByteArray text = texts.at(k).toLatin1();
        std::from_chars(text.constData(), text.constData() + text.size(), literals[k]);
    }
    SQvFloatReach reach;
    for (const double v : values) {
        // The function's own arithmetic: a float argument, double terms
        // summed from the highest power down, a float result.
        const double argument = static_cast<float>(v);
        double sum = 0.0;
        bool first = true;
        for (int k = count - 1; k >= 0; --k) {
            if (literals[k] == 0.0)
                continue;  // the formula text has no such term
            const double term = k == 0   ? literals[k]
                                : k == 1 ? literals[k] * argument
                                         : literals[k] * std::pow(argument, k);
            sum = first ? term : sum + term;
            first = false;
        }
        const float returned = static_cast<float>(sum);
        // Against the fit itself, at the value the caller means. A result
        // that is no number (inf - inf, where the float argument is
        // infinite) misses by more than any number.
        const long double fitted = fit.value(v);
        const double deviation = std::isnan(returned)
                                     ? std::numeric_limits<double>::infinity()
                                     : static_cast<double>(std::fabs(static_cast<long double>(returned) - fitted));
        const float as_float = static_cast<float>(fitted);
        const double resolution =
            std::fabs(static_cast<double>(std::nextafter(as_float, std::numeric_limits<float>::infinity())) - as_float);
        if (!(deviation <= reach.deviation)) {
            reach.deviation = deviation;
            reach.at = v;
        }
        if (!(deviation <= std::max(tolerance, resolution)))
            reach.exceeded = true;
        if (!(deviation <= data_step))
            reach.beyond_data = true;
    }
    return reach;
}

QStringList gen_piecewise_code(int line, const QStringList &formulas, const QList<QPointF> &bounds, bool reverse,
                               const QList<SQvFloatReach> &reach)
{
    const QString input = reverse ? QStringLiteral("y") : QStringLiteral("x");
    const QString result = reverse ? QStringLiteral("x") : QStringLiteral("y");
    const QString n = QString::number(line);

    QStringList code;
    int worst = -1;
    for (int i = 0; i < reach.size() && i < formulas.size(); ++i) {
        if ((reach.at(i).exceeded || reach.at(i).beyond_data)
            && (worst < 0 || reach.at(i).deviation > reach.at(worst).deviation))
            worst = i;
    }
    if (worst >= 0) {
        code << QStringLiteral("/* In float arithmetic this function misses the fitted values by up to %1 "
                               "(range %2, at %3%4 = %5). */")
                    .arg(reach.at(worst).deviation, 0, 'g', 3)
                    .arg(worst + 1)
                    .arg(input, n)
                    .arg(reach.at(worst).at, 0, 'g', 10);
    }
    code << QStringLiteral("float piecewise%1(float %2%3) {").arg(n, input, n);
    code << QStringLiteral("\tfloat %1%2 = 0;").arg(result, n);
    for (int i = 0; i < formulas.size() && i < bounds.size(); ++i) {
        const double low = std::min(bounds.at(i).x(), bounds.at(i).y());
        const double high = std::max(bounds.at(i).x(), bounds.at(i).y());
        code << QStringLiteral("\tif (%1%2 >= %3 && %1%2 <= %4) {")
                    .arg(input, n, c_float_literal(low), c_float_literal(high));
        code << QStringLiteral("\t\t%1%2 = %3;").arg(result, n, formula_to_c_expression(formulas.at(i), line, reverse));
        code << QStringLiteral("\t}");
    }
    code << QStringLiteral("\treturn %1%2;").arg(result, n);
    code << QStringLiteral("}");
    return code;
}
