#include "widgets/formula_helpers.h"

#include "core/convert.h"
#include "core/formula.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

namespace {

// A double and a bound on how far it lies from the exact number it stands
// for.
struct SRounded
{
    double value = 0;
    double noise = 0;
};

// The largest rounding error of one step that gives v: half a unit in the
// last place, taken here as a whole one, which also covers a step's error
// relative to the exact operands and the functions that are not rounded
// exactly (pow, log10, within one unit).
double rounding(double v)
{
    return std::numeric_limits<double>::epsilon() * std::fabs(v) + std::numeric_limits<double>::denorm_min();
}

constexpr double k_exact_limit = 9007199254740992.0;  // 2^53: every whole number up to it is a double

// A decimal number of the text, as the evaluator reads it: a whole number
// below 2^53 (trailing zeros after the point included) is exact.
SRounded decimal_token(const QString &token)
{
    SRounded number;
    number.value = token.toDouble();
    const int point = token.indexOf(QLatin1Char('.'));
    bool whole = true;
    for (int i = point < 0 ? token.size() : point + 1; i < token.size(); ++i)
        whole = whole && token.at(i) == QLatin1Char('0');
    if (!whole || !(std::fabs(number.value) <= k_exact_limit))
        number.noise = rounding(number.value);
    return number;
}

// A number given as a double that stands for a decimal of the same value.
SRounded decimal_number(double v)
{
    const bool exact = std::trunc(v) == v && std::fabs(v) <= k_exact_limit;
    return {v, exact ? 0.0 : rounding(v)};
}

SRounded add(const SRounded &a, const SRounded &b, double value)
{
    return {value, a.noise + b.noise + rounding(value)};
}

SRounded multiply(const SRounded &a, const SRounded &b)
{
    const double value = a.value * b.value;
    return {value, std::fabs(a.value) * b.noise + std::fabs(b.value) * a.noise + a.noise * b.noise + rounding(value)};
}

SRounded divide(const SRounded &a, const SRounded &b)
{
    const double value = a.value / b.value;
    const double divisor = std::fabs(b.value);
    if (!(b.noise < divisor))
        return {value, qInf()};
    return {value,
            (std::fabs(a.value) * b.noise + divisor * a.noise) / (divisor * (divisor - b.noise)) + rounding(value)};
}

// a to the power b: the exact power lies within a factor e^t of the one
// computed, t bounding the change of b * ln(a) (|ln(1 + d)| <= 2 |d| for
// |d| <= 1/2).
SRounded power(const SRounded &a, const SRounded &b)
{
    const double value = std::pow(a.value, b.value);
    const double base = std::fabs(a.value);
    if (a.noise == 0 && b.noise == 0)
        return {value, 2 * rounding(value)};
    if (base == 0 || !(a.noise < base / 2) || (a.value < 0 && b.noise > 0))
        return {value, qInf()};
    const double relative = 2 * a.noise / base;
    const double t = (std::fabs(b.value) + b.noise) * relative + b.noise * std::fabs(std::log(base));
    return {value, std::fabs(value) * std::expm1(t) + 2 * rounding(value)};
}

// The logarithm of b to the base a: ln b / ln a.
SRounded logarithm(const SRounded &a, const SRounded &b)
{
    const double value = std::log10(b.value) / std::log10(a.value);
    if (!(a.value > 0 && b.value > 0 && a.noise < a.value / 2 && b.noise < b.value / 2))
        return {value, qInf()};
    const double of_base = 2 * a.noise / a.value;
    const double base_log = std::fabs(std::log(a.value)) - of_base;
    if (!(base_log > 0))
        return {value, qInf()};
    return {value, (2 * b.noise / b.value + std::fabs(value) * of_base) / base_log + 4 * rounding(value)};
}

// A double truncated toward zero to 64 bits, the smallest value outside.
qint64 whole_64(double v)
{
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0)
        return static_cast<qint64>(v);
    return std::numeric_limits<qint64>::min();
}

// round(a, n) as round_value does it: its own steps, and a whole step of
// 10^-n where the noise of a may lie across a half.
SRounded rounded(const SRounded &a, const SRounded &b)
{
    const int decimals = qBound(0, static_cast<qint32>(static_cast<quint32>(whole_64(b.value) & 0xFFFFFFFF)), 17);
    const double value = round_value(a.value, decimals);
    const double step = std::pow(10.0, -decimals);
    const double scaled = (a.value - std::floor(a.value)) / step;
    const double to_half = std::fabs(scaled - std::floor(scaled) - 0.5) * step;
    const double noise = (decimals + 2) * rounding(value) + (to_half <= a.noise + rounding(a.value) ? step : 0.0);
    return {value, noise};
}

// The operators that give whole numbers of their own, as the evaluator
// computes them; no noise.
SRounded whole_operator(char op, double a, double b)
{
    const qint64 x = whole_64(a);
    const qint64 y = whole_64(b);
    double value = 0;
    switch (op) {
    case '|': value = double(x | y); break;
    case '^': value = double(x ^ y); break;
    case '&': value = double(x & y); break;
    case '<': value = double(static_cast<qint64>(static_cast<quint64>(x) << (y & 63))); break;
    case '>': value = double(x >> (y & 63)); break;
    case '%': value = y == 0 || y == -1 ? 0.0 : double(x % y); break;
    default: {
        const double quotient = a / b;
        value = quotient > -2147483649.0 && quotient < 2147483648.0 ? double(static_cast<qint32>(quotient))
                                                                    : double(std::numeric_limits<qint32>::min());
    }
    }
    return {value, 0};
}

// The bound of the expression's evaluation, 0 when it cannot be evaluated
// (the evaluator then gives 0, a whole number).
double evaluation_noise(const QString &expression)
{
    QStringList tokens;
    if (!tokenize_expression(preprocess_expression(expression), &tokens) || !check_postfix(tokens))
        return 0;
    std::vector<SRounded> stack;
    stack.reserve(static_cast<size_t>(tokens.size()));
    for (const QString &token : qAsConst(tokens)) {
        if (token.isEmpty())
            continue;
        const QChar c = token.at(0);
        if (c.isDigit()) {
            stack.push_back(decimal_token(token));
            continue;
        }
        if (c == QLatin1Char('e') && token.size() == 1) {
            stack.push_back({2.718281828459045, rounding(2.718281828459045)});
            continue;
        }
        if (token.size() != 1 || stack.size() < 2)
            return 0;
        const SRounded b = stack.back();
        stack.pop_back();
        const SRounded a = stack.back();
        switch (c.toLatin1()) {
        case '+': stack.back() = add(a, b, a.value + b.value); break;
        case '-': stack.back() = add(a, b, a.value - b.value); break;
        case '*': stack.back() = multiply(a, b); break;
        case '/': stack.back() = divide(a, b); break;
        case 'p': stack.back() = power(a, b); break;
        case 'l': stack.back() = logarithm(a, b); break;
        case 'r': stack.back() = rounded(a, b); break;
        default: stack.back() = whole_operator(c.toLatin1(), a.value, b.value); break;
        }
    }
    return stack.size() == 1 ? stack.back().noise : 0;
}

// x, or the whole number nearest to it when that lies within the noise.
double whole_within(double x, double noise)
{
    if (!std::isfinite(x))
        return x;
    const double nearest = std::round(x);
    return std::fabs(x - nearest) <= noise ? nearest : x;
}

}  // namespace

double calc_expression_whole(const QString &expression)
{
    const double result = calc_expression(expression);
    return whole_within(result, evaluation_noise(expression));
}

double calc_formula_whole(const QString &formula, double x)
{
    return calc_expression_whole(substitute_formula_value(formula, x));
}

double grid_steps_whole(double number, double minimum, double interval)
{
    const SRounded span = add(decimal_number(number), decimal_number(minimum), number - minimum);
    const SRounded steps = divide(span, decimal_number(interval));
    return whole_within(steps.value, steps.noise);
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
