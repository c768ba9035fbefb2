#include "datafit/fit/number_text.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

QString plain_number_text(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    // The longest fixed form of a finite double: a sign, 309 integer digits
    // or "0." and 1074 decimals.
    char buffer[1100];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

namespace {

// Whether a finite, non-negative value lies exactly halfway between two
// numbers of `precision` digits after the point in `format` (scientific or
// fixed). Qt rounds such a tie away from zero, std::to_chars to the even
// digit: ties are left to Qt.
bool is_tie(double value, std::chars_format format, int precision)
{
    // The exact decimal expansion of a double has at most 767 significant
    // digits and, in fixed form, 309 integer digits and 1074 decimals.
    static thread_local char exact[1500];
    char near[400];
    const std::to_chars_result two_more = std::to_chars(near, near + sizeof near, value, format, precision + 2);
    if (two_more.ec != std::errc())
        return false;
    const char *near_end = std::find(near, two_more.ptr, 'e');
    if (near_end - near < 2 || near_end[-2] != '5' || near_end[-1] != '0')
        return false;  // a tie shows as ...50 with two more digits
    const int places = format == std::chars_format::scientific ? 780 : 1100;
    const std::to_chars_result all = std::to_chars(exact, exact + sizeof exact, value, format, places);
    if (all.ec != std::errc())
        return false;
    const char *point = std::find(exact, all.ptr, '.');
    const char *mantissa_end = std::find(exact, all.ptr, 'e');
    const char *cut = point + 1 + precision;
    if (cut >= mantissa_end || *cut != '5')
        return false;
    return std::all_of(cut + 1, mantissa_end, [](char c) { return c == '0'; });
}

// Trailing zeros of a fixed text's fraction removed, and the point when no
// decimal remains.
QString without_trailing_zeros(const char *text, const char *end)
{
    if (std::find(text, end, '.') != end) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    return QString::fromLatin1(text, static_cast<int>(end - text));
}

}  // namespace

QString general_number_text(double value)
{
    if (!std::isfinite(value))
        return QString::number(value, 'g', 6);
    if (value == 0)
        value = 0;  // Qt writes no sign for a negative zero
    // Enough for "-1.23457e-308".
    char buffer[32];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (result.ec != std::errc() || is_tie(std::fabs(value), std::chars_format::scientific, 5))
        return QString::number(value, 'g', 6);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString fixed_number_text(double value)
{
    if (!std::isfinite(value))
        return QString::number(value, 'f', 6);
    if (value == 0)
        value = 0;  // Qt writes no sign for a negative zero (but keeps it on -1e-300)
    // 309 integer digits, a sign, a point and 6 decimals at most.
    char buffer[330];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc() || is_tie(std::fabs(value), std::chars_format::fixed, 6)) {
        const QByteArray text = QByteArray::number(value, 'f', 6);
        return without_trailing_zeros(text.constData(), text.constData() + text.size());
    }
    return without_trailing_zeros(buffer, result.ptr);
}

double fixed_text_value(double value)
{
    char buffer[330];
    const std::to_chars_result result =
        std::isfinite(value) ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6)
                             : std::to_chars_result{buffer, std::errc::value_too_large};
    if (result.ec != std::errc() || is_tie(std::fabs(value), std::chars_format::fixed, 6))
        return QString::number(value, 'f', 6).toDouble();
    double read = 0;
    std::from_chars(buffer, result.ptr, read);
    return read;
}

QString shortest_number_text(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    if (value == 0)
        value = 0;  // no sign on a negative zero, as the short texts
    // Enough for "-2.2250738585072014e-308".
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

namespace {

// Whether the text reads back as the value (any zero as any zero).
bool reads_back(const QString &text, double value)
{
    const QByteArray bytes = text.toLatin1();
    double read = 0;
    const std::from_chars_result result = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), read);
    return result.ec == std::errc() && result.ptr == bytes.constData() + bytes.size() && read == value;
}

}  // namespace

QString general_exact_text(double value)
{
    const QString text = general_number_text(value);
    return (!std::isfinite(value) || reads_back(text, value)) ? text : shortest_number_text(value);
}

QString fixed_exact_text(double value)
{
    const QString text = fixed_number_text(value);
    return (!std::isfinite(value) || reads_back(text, value)) ? text : shortest_number_text(value);
}

double decimals_text_value(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    decimals = std::max(0, decimals);
    // A sign, 309 integer digits, a point and the decimals; beyond 1100
    // decimals every double is written exactly.
    decimals = std::min(decimals, 1100);
    std::vector<char> buffer(static_cast<size_t>(decimals) + 320);
    const std::to_chars_result result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return value;
    double read = value;
    std::from_chars(buffer.data(), result.ptr, read);
    return read;
}

double decimals_text_value(long double value, int decimals)
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    decimals = std::min(std::max(0, decimals), 1100);
    // A sign, 4933 integer digits at most, a point and the decimals; kept
    // between calls, as a calculated column makes one call per point.
    static thread_local std::vector<char> buffer;
    buffer.resize(std::max(buffer.size(), static_cast<size_t>(decimals) + 4950));
    const std::to_chars_result result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    double read = static_cast<double>(value);
    if (result.ec != std::errc())
        return read;
    const std::from_chars_result back = std::from_chars(buffer.data(), result.ptr, read);
    if (back.ec == std::errc::result_out_of_range)
        return static_cast<double>(value);  // beyond the double range: infinite
    return read;
}

int shown_decimals(const QList<double> &values)
{
    int most = 0;
    for (const double value : values) {
        if (!std::isfinite(value) || value == 0)
            continue;
        // d.ddde-XX: the mantissa's decimals and the exponent give the
        // decimals of the fixed form.
        char buffer[32];
        const std::to_chars_result result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        if (result.ec != std::errc())
            continue;
        const char *e = std::find(buffer, result.ptr, 'e');
        const char *point = std::find(static_cast<const char *>(buffer), e, '.');
        const int mantissa_decimals = point == e ? 0 : static_cast<int>(e - point - 1);
        int exponent = 0;
        const char *digits = (e + 1 < result.ptr && e[1] == '+') ? e + 2 : e + 1;
        std::from_chars(digits, result.ptr, exponent);
        most = std::max(most, mantissa_decimals - exponent);
    }
    return most;
}

double finite_number(const QString &text, bool *ok)
{
    return finite_number(QStringRef(&text), ok);
}

namespace {

// Whether the text is a decimal number, written as QString::toDouble reads
// one, whose value lies below the smallest double: "5e-331", "-1E-400", or
// "0." followed by 330 zeros and a 5. White space around it is allowed.
bool is_too_small_number(const QStringRef &text)
{
    const QStringRef number = text.trimmed();
    int i = 0;
    const int n = number.size();
    const auto digit = [&number](int at) {
        return number.at(at) >= QLatin1Char('0') && number.at(at) <= QLatin1Char('9');
    };
    if (i < n && (number.at(i) == QLatin1Char('-') || number.at(i) == QLatin1Char('+')))
        ++i;
    // The power of ten of the first digit that is not 0, counted so that
    // "1" is 0 and "0.01" is -2; a number of zeros only is no such number.
    qint64 lead = 0;
    bool any_digit = false;
    bool nonzero = false;
    for (; i < n && digit(i); ++i) {
        any_digit = true;
        if (!nonzero && number.at(i) != QLatin1Char('0')) {
            nonzero = true;
            lead = 0;
        } else if (nonzero) {
            ++lead;
        }
    }
    if (i < n && number.at(i) == QLatin1Char('.')) {
        ++i;
        for (qint64 place = -1; i < n && digit(i); ++i, --place) {
            any_digit = true;
            if (!nonzero && number.at(i) != QLatin1Char('0')) {
                nonzero = true;
                lead = place;
            }
        }
    }
    if (!any_digit || !nonzero)
        return false;
    qint64 exponent = 0;
    if (i < n && (number.at(i) == QLatin1Char('e') || number.at(i) == QLatin1Char('E'))) {
        ++i;
        bool negative = false;
        if (i < n && (number.at(i) == QLatin1Char('-') || number.at(i) == QLatin1Char('+')))
            negative = number.at(i++) == QLatin1Char('-');
        if (i == n)
            return false;
        for (; i < n && digit(i); ++i)
            exponent = std::min<qint64>(exponent * 10 + (number.at(i).unicode() - '0'), 100000);
        if (negative)
            exponent = -exponent;
    }
    // Below the smallest normal double (about 2.2e-308): a number that the
    // reading refuses there has underflowed.
    return i == n && lead + exponent < -308;
}

}  // namespace

double finite_number(const QStringRef &text, bool *ok)
{
    bool read = false;
    double value = text.toDouble(&read);
    if (!read && is_too_small_number(text)) {
        // Too small to tell from 0: it is 0, as a number that small reads
        // everywhere else (an engineer's 5e-331 is no text).
        read = true;
        value = 0.0;
    }
    const bool good = read && std::isfinite(value);
    if (ok != nullptr)
        *ok = good;
    return good ? value : 0.0;
}
