/*
 * Writes the C source of a piecewise function from polynomial texts and their ranges.
 * gen_piecewise_code builds the function line by line, taking each range's limits from
 * c_float_literal and its assignment from formula_to_c_expression. The line number is appended to
 * the function's name and its variables, so functions of different lines can stand side by side.
 */
#include "datafit/code_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

QString formula_to_c_expression(const QString &formula, int line, bool reverse)
{
    const QString variable = reverse ? QStringLiteral("y") : QStringLiteral("x");
    QString text = formula;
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
    // Without a precision, to_chars gives the shortest text that reads back as the same float; the
    // fallback's 9 digits are enough for that too.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, as_float);
    QString text = result.ec == std::errc() ? QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer))
                                            : QString::number(static_cast<double>(as_float), 'g', 9);
    // "1234565" is an integer literal in C: a float literal needs a point
    // or an exponent before its suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('f');
}

QStringList gen_piecewise_code(int line, const QStringList &formulas, const QList<QPointF> &bounds, bool reverse)
{
    const QString input = reverse ? QStringLiteral("y") : QStringLiteral("x");
    const QString result = reverse ? QStringLiteral("x") : QStringLiteral("y");
    const QString n = QString::number(line);

    QStringList code;
    code << QStringLiteral("float piecewise%1(float %2%3) {").arg(n, input, n);
    code << QStringLiteral("\tfloat %1%2 = 0;").arg(result, n);
    for (int i = 0; i < formulas.size() && i < bounds.size(); ++i) {
        // The point's x and y are the two limits of one range here, not coordinates.
        const double low = std::min(bounds.at(i).x(), bounds.at(i).y());
        const double high = std::max(bounds.at(i).x(), bounds.at(i).y());
        // Both limits belong to the range and the tests are separate ifs: where two ranges share a
        // limit, the later one sets the result. An input outside every range returns the initial
        // 0.
        code << QStringLiteral("\tif (%1%2 >= %3 && %1%2 <= %4) {")
                    .arg(input, n, c_float_literal(low), c_float_literal(high));
        code << QStringLiteral("\t\t%1%2 = %3;").arg(result, n, formula_to_c_expression(formulas.at(i), line, reverse));
        code << QStringLiteral("\t}");
    }
    code << QStringLiteral("\treturn %1%2;").arg(result, n);
    code << QStringLiteral("}");
    return code;
}
