/*
 * Writes doubles as text without an exponent and reads text back as finite doubles only.
 */
#include "datafit/number_text.h"

#include <QLocale>

#include <charconv>
#include <cmath>

QString plain_number_text(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : (value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    // The longest fixed form of a finite double: a sign, 309 integer digits
    // or "0." and 1074 decimals.
    char buffer[1100];
    // With no precision given, these are the fewest digits that read back as the same double: 0.1
    // gives "0.1".
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(value, 'f', QLocale::FloatingPointShortest);
    // to_chars writes no terminating null, so the length comes from its end pointer.
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

double finite_number(const QString &text, bool *ok)
{
    return finite_number(QStringRef(&text), ok);
}

double finite_number(const QStringRef &text, bool *ok)
{
    bool read = false;
    const double value = text.toDouble(&read);
    const bool good = read && std::isfinite(value);
    if (ok != nullptr)
        *ok = good;
    return good ? value : 0.0;
}
