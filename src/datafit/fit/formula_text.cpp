#include "datafit/fit/formula_text.h"

#include "datafit/fit/number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

QString strip_trailing_zeros(QString text)
{
    if (text.contains(QLatin1Char('.'))) {
        static const QRegularExpression trailing_zeros(QStringLiteral("(\\.){0,1}0+$"));
        text.remove(trailing_zeros);
    }
    return text;
}

}  // namespace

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
    return fixed_exact_text(value);
}

QStringList polynomial_term_suffixes(int degree, bool reverse)
{
    QStringList suffixes;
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
    QStringList texts;
    for (int k = 1; k <= suffixes.size() + 1; ++k) {
        texts << format_value(coefficients[k]);
    }
    return build_polynomial_text(suffixes, texts);
}

QString build_polynomial_text(const QStringList &suffixes, const QStringList &texts)
{
    const int n = suffixes.size() + 1;
    // The sign as the text shows it; a text that reads as 0 is no term.
    const auto sign = [&texts](int k) {
        const QString &text = texts.value(k);
        if (read_long_double(text) == 0.0L) {
            return 0;
        }
        return text.startsWith(QLatin1Char('-')) ? -1 : 1;
    };
    // A "+" joins a positive term to the terms written before it: where
    // the highest powers are 0 (fewer distinct x values than unknowns),
    // the first term written has none.
    QString text;
    for (int j = 0; j < suffixes.size(); ++j) {
        const int k = n - 1 - j;
        const int s = sign(k);
        if (s > 0 && !text.isEmpty()) {
            text += QLatin1Char('+');
        }
        if (s != 0) {
            text += texts.value(k) + suffixes.at(j);
        }
    }
    const int s = sign(0);
    if (text.isEmpty()) {
        text = texts.value(0);
    } else if (s > 0) {
        text += QStringLiteral(" + ") + texts.value(0);
    } else if (s < 0) {
        text += texts.value(0);
    }
    return text;
}

QString polynomial_text(int degree, const double *coefficients, bool reverse)
{
    const QStringList suffixes = polynomial_term_suffixes(degree, reverse);
    return suffixes.isEmpty() ? QString() : build_polynomial_text(suffixes, coefficients);
}

QString polynomial_text(int degree, const QStringList &texts, bool reverse)
{
    const QStringList suffixes = polynomial_term_suffixes(degree, reverse);
    return suffixes.isEmpty() ? QString() : build_polynomial_text(suffixes, texts);
}

int max_coefficient_digits()
{
    // Far more than a fit of doubles needs: the digits grow with the size
    // of the terms that cancel (about 40 for degree 5 at x near 1e6 over a
    // span of 20).
    return 100;
}

QString format_value(const CQvExactDecimal &value, int digits)
{
    const double nearest = value.to_double();
    const QString six = format_value(nearest);
    if (digits <= 6 || value.is_zero() || !std::isfinite(nearest)) {
        return six;
    }
    // The decimals the 6-digit text shows, and as many more as the digits
    // need.
    const int point = six.indexOf(QLatin1Char('.'));
    const int shown = point < 0 ? 0 : six.size() - point - 1;
    return value.fixed_text(std::max(shown, digits - 1 - value.leading_exponent()));
}

QString format_value(long double value, int digits)
{
    return format_value(CQvExactDecimal(value), digits);
}

long double read_long_double(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    long double value = 0.0L;
    const std::from_chars_result read = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    return (read.ec == std::errc() && read.ptr == bytes.constData() + bytes.size()) ? value : 0.0L;
}

QStringList fitted_coefficient_texts(const CQvExactDecimal *coefficients, int count, const QList<double> &values,
                                     long double tolerance, int *digits, long double *miss)
{
    const int most = max_coefficient_digits();
    QStringList texts;
    long double worst = 0.0L;
    int d = 6;
    for (;; ++d) {
        texts.clear();
        for (int k = 0; k < count; ++k) {
            texts << format_value(coefficients[k], d);
        }
        // What the written polynomial differs from the fit by is the
        // polynomial of the differences of the coefficients, taken
        // exactly: evaluated alone, it carries none of the cancellation
        // of large terms. Its own terms can cancel still (the texts of a
        // fit a (x - 1)^2 round alike), so its rounding (some units of
        // 2^-64 of the sizes of those terms) counts as a miss too: the
        // texts of a fit to values near 1e-100 over x a few units of the
        // last place apart missed them by twice their size, and the
        // evaluation said 0.
        long double delta[8] = {};
        bool exact = true;
        for (int k = 0; k < count && k < 8; ++k) {
            delta[k] = (CQvExactDecimal::from_text(texts.at(k)) - coefficients[k]).to_long_double();
            exact = exact && delta[k] == 0.0L;
        }
        worst = 0.0L;
        if (!exact) {
            for (const double v : values) {
                long double error = 0.0L;
                long double size = 0.0L;
                for (int k = std::min(count, 8) - 1; k >= 0; --k) {
                    error = error * v + delta[k];
                    size = size * std::fabs(v) + std::fabs(delta[k]);
                }
                const long double off = std::fabs(error) + 0x1p-60L * size;
                worst = std::max(worst, off);
                if (!(off <= tolerance) && d < most) {
                    break;
                }
            }
        }
        if (exact || worst <= tolerance || d >= most) {
            break;
        }
    }
    if (digits != nullptr) {
        *digits = d;
    }
    if (miss != nullptr) {
        *miss = worst;
    }
    return texts;
}

QStringList fitted_coefficient_texts(const long double *coefficients, int count, const QList<double> &values,
                                     long double tolerance, int *digits)
{
    std::vector<CQvExactDecimal> exact;
    for (int k = 0; k < count; ++k) {
        exact.push_back(CQvExactDecimal(coefficients[k]));
    }
    return fitted_coefficient_texts(exact.data(), count, values, tolerance, digits);
}

QString formula_prefix(double bound1, double bound2, bool reverse)
{
    const QString form = reverse ? QStringLiteral("(%1<=y<=%2): x = ") : QStringLiteral("(%1<=x<=%2): y = ");
    // Six significant digits where they give the bound back, else all it
    // needs: "1.23457e+06" would leave 1234567 itself outside the range.
    return form.arg(general_exact_text(std::min(bound1, bound2)), general_exact_text(std::max(bound1, bound2)));
}
