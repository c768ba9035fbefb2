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
    QString text;
    for (int j = 0; j < suffixes.size(); ++j) {
        const int k = n - 1 - j;
        const int s = sign(k);
        if (s > 0 && j != 0) {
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
    return std::numeric_limits<long double>::max_digits10;
}

QString format_value(long double value, int digits)
{
    if (digits <= 6 || !std::isfinite(value) || value == 0.0L) {
        return format_value(static_cast<double>(value));
    }
    char head[64];
    const std::to_chars_result scientific =
        std::to_chars(head, head + sizeof head, value, std::chars_format::scientific, digits - 1);
    if (scientific.ec != std::errc()) {
        return format_value(static_cast<double>(value));
    }
    // The digits hold no terminating zero: the exponent is read within them.
    const char *e = std::find(head, scientific.ptr, 'e');
    const char *exponent_digits = (e != scientific.ptr && e + 1 != scientific.ptr && e[1] == '+') ? e + 2 : e + 1;
    int exponent = 0;
    if (e != scientific.ptr) {
        std::from_chars(exponent_digits, scientific.ptr, exponent);
    }
    const int decimals = std::max({0, count_decimals(static_cast<double>(value)), digits - 1 - exponent});
    // A sign, the integer digits of a value of the double range and the decimals.
    std::vector<char> buffer(static_cast<size_t>(decimals) + 400);
    const std::to_chars_result fixed =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (fixed.ec != std::errc()) {
        return format_value(static_cast<double>(value));
    }
    return strip_trailing_zeros(QString::fromLatin1(buffer.data(), static_cast<int>(fixed.ptr - buffer.data())));
}

long double read_long_double(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    long double value = 0.0L;
    const std::from_chars_result read = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    return (read.ec == std::errc() && read.ptr == bytes.constData() + bytes.size()) ? value : 0.0L;
}

QStringList fitted_coefficient_texts(const long double *coefficients, int count, const QList<double> &values,
                                     long double tolerance, int *digits)
{
    const int most = max_coefficient_digits();
    QStringList texts;
    int d = 6;
    for (;; ++d) {
        texts.clear();
        for (int k = 0; k < count; ++k) {
            texts << format_value(coefficients[k], d);
        }
        if (d >= most) {
            break;
        }
        // What the written polynomial differs from the fit by is the
        // polynomial of the differences of the coefficients: evaluated
        // alone, it carries none of the cancellation of large terms.
        long double delta[8] = {};
        bool exact = true;
        for (int k = 0; k < count && k < 8; ++k) {
            delta[k] = read_long_double(texts.at(k)) - coefficients[k];
            exact = exact && delta[k] == 0.0L;
        }
        if (exact) {
            break;
        }
        bool good = true;
        for (const double v : values) {
            long double error = 0.0L;
            for (int k = std::min(count, 8) - 1; k >= 0; --k) {
                error = error * v + delta[k];
            }
            if (!(std::fabs(error) <= tolerance)) {
                good = false;
                break;
            }
        }
        if (good) {
            break;
        }
    }
    if (digits != nullptr) {
        *digits = d;
    }
    return texts;
}

QString formula_prefix(double bound1, double bound2, bool reverse)
{
    const QString form = reverse ? QStringLiteral("(%1<=y<=%2): x = ") : QStringLiteral("(%1<=x<=%2): y = ");
    // Six significant digits where they give the bound back, else all it
    // needs: "1.23457e+06" would leave 1234567 itself outside the range.
    return form.arg(general_exact_text(std::min(bound1, bound2)), general_exact_text(std::max(bound1, bound2)));
}
