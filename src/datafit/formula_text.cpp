/*
 * Turns fitted polynomial coefficients into formula text such as "2 * x^2-3 * x + 1", with a
 * prefix giving the bounds. Each coefficient is written without an exponent: its six-digit form
 * sets the number of decimals, and surplus zeros are then cut. The term suffixes, highest power
 * first, decide which coefficient is read for each term.
 */
#include "datafit/formula_text.h"

#include "datafit/number_text.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QString strip_trailing_zeros(QString text)
{
    if (text.contains(QLatin1Char('.'))) {
        // The optional point goes with the zeros, so "2.000" becomes "2" and "1.500" becomes
        // "1.5"; the check above keeps "100" whole.
        static const QRegularExpression trailing_zeros(QStringLiteral("(\\.){0,1}0+$"));
        text.remove(trailing_zeros);
    }
    return text;
}

} // namespace

int count_decimals(double value)
{
    const QString text = QString::number(value, 'g', 6);
    const int point = text.indexOf(QLatin1Char('.'));
    const int e = text.indexOf(QLatin1Char('e'));
    if (e < 0) {
        return (point < 0) ? 0 : text.size() - point - 1;
    }
    const int exponent = text.mid(e + 1).toInt();
    if (exponent > 0) {
        return exponent;
    }
    // Mantissa decimals: "d.ddde-XX" has (length - point - 5) of them.
    return -exponent + (text.size() - point - 5);
}

QString format_value(double value)
{
    return strip_trailing_zeros(QString::number(value, 'f', count_decimals(value)));
}

QString format_number(double value)
{
    return fixed_number_text(value);
}

QStringList polynomial_term_suffixes(int degree, bool reverse)
{
    QStringList suffixes;
    // An empty list marks an unsupported degree, which polynomial_text turns into an empty string.
    if (degree < 1 || degree > 5) {
        return suffixes;
    }
    const QString variable = reverse ? QStringLiteral("y") : QStringLiteral("x");
    for (int power = degree; power >= 2; --power) {
        suffixes << QStringLiteral(" * %1^%2").arg(variable).arg(power);
    }
    suffixes << QStringLiteral(" * %1").arg(variable);
    return suffixes;
}

QString build_polynomial_text(const QStringList &suffixes, const double *coefficients)
{
    const int n = suffixes.size() + 1;
    QString text;
    for (int j = 0; j < suffixes.size(); ++j) {
        // Coefficients count from 1, constant first: for degree 2, n is 3 and the terms read [3],
        // then [2]. The array needs n + 1 elements.
        const double coefficient = coefficients[n - j];
        if (coefficient > 0) {
            if (j != 0) {
                text += QLatin1Char('+');
            }
            text += format_value(coefficient) + suffixes.at(j);
        } else if (coefficient < 0) {
            text += format_value(coefficient) + suffixes.at(j);
        }
    }
    const double constant = coefficients[1];
    // With every term zero, the constant stands alone, even as "0".
    if (text.isEmpty()) {
        text = format_value(constant);
    } else if (constant > 0) {
        text += QStringLiteral(" + ") + format_value(constant);
    } else if (constant < 0) {
        text += format_value(constant);
    }
    return text;
}

QString polynomial_text(int degree, const double *coefficients, bool reverse)
{
    const QStringList suffixes = polynomial_term_suffixes(degree, reverse);
    return suffixes.isEmpty() ? QString() : build_polynomial_text(suffixes, coefficients);
}

QString formula_prefix(double bound1, double bound2, bool reverse)
{
    const QString form = reverse ? QStringLiteral("(%1<=y<=%2): x = ") : QStringLiteral("(%1<=x<=%2): y = ");
    // The bounds may come in either order.
    return form.arg(std::min(bound1, bound2), 0, 'g', 6).arg(std::max(bound1, bound2), 0, 'g', 6);
}
