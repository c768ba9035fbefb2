#include "core/number_syntax.h"

#include <QString>

namespace {

// The value of an ASCII digit of base 16 or less; -1 for any other
// character (QChar::digitValue would take every script's digits).
inline int ascii_digit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The whole text as digits of the base: Range when they are digits but
// their value is above largest.
SQvNumberSyntax::EResult read_digits(QStringView digits, int base, quint64 largest, quint64 *value)
{
    if (digits.isEmpty())
        return SQvNumberSyntax::NoNumber;
    quint64 sum = 0;
    bool beyond = false;
    for (const QChar c : digits) {
        const int digit = ascii_digit(c);
        if (digit < 0 || digit >= base)
            return SQvNumberSyntax::NoNumber;
        if (beyond || sum > (largest - quint64(digit)) / quint64(base))
            beyond = true;  // the rest must still be digits
        else
            sum = sum * quint64(base) + quint64(digit);
    }
    if (beyond)
        return SQvNumberSyntax::BeyondRange;
    *value = sum;
    return SQvNumberSyntax::Number;
}

// Without Blanks the digits stand alone; with it, white space around them
// and a "+" right before them are allowed, as QString::toUInt reads.
QStringView digits_of(QStringView rest, bool blanks)
{
    if (!blanks)
        return rest;
    rest = rest.trimmed();
    if (rest.startsWith(QLatin1Char('+')))
        rest = rest.mid(1);
    return rest;
}

}  // namespace

SQvNumberSyntax::EResult SQvNumberSyntax::check(QStringView text, quint64 *value) const
{
    const bool blanks = (forms & Blanks) != 0;
    int base = 0;
    QStringView rest;
    const auto prefixed = [&text](const char *prefix) { return text.startsWith(QLatin1String(prefix)); };
    if ((forms & HexPrefix) && prefixed("0x")) {
        base = 16;
        rest = text.mid(2);
    } else if ((forms & HexUpperPrefix) && prefixed("0X")) {
        base = 16;
        rest = text.mid(2);
    } else if ((forms & BinPrefix) && prefixed("0b")) {
        base = 2;
        rest = text.mid(2);
    } else if ((forms & BinUpperPrefix) && prefixed("0B")) {
        base = 2;
        rest = text.mid(2);
    } else if ((forms & BinLetter) && (prefixed("b") || prefixed("B"))) {
        base = 2;
        rest = text.mid(1);
    }
    quint64 read_value = 0;
    EResult result = NoNumber;
    if (base != 0) {
        result = read_digits(digits_of(rest, blanks), base, largest, &read_value);
    } else if ((forms & Negative) && text.startsWith(QLatin1Char('-'))) {
        result = read_digits(text.mid(1), 10, lowest_magnitude, &read_value);
        read_value = quint64(0) - read_value;
    } else if (forms & Decimal) {
        result = read_digits(digits_of(text, blanks), 10, largest, &read_value);
    } else if (forms & BareHex) {
        result = read_digits(digits_of(text, blanks), 16, largest, &read_value);
    }
    if (result == Number && value != nullptr)
        *value = read_value;
    return result;
}

bool SQvNumberSyntax::read(QStringView text, quint64 *value) const
{
    return check(text, value) == Number;
}

bool SQvNumberSyntax::read(QStringView text, quint32 *value) const
{
    quint64 wide = 0;
    if (!read(text, &wide))
        return false;
    // Beyond 32 bits unless it is a negative number of 32 bits (its top 33
    // bits all ones).
    if (wide > 0xFFFFFFFFu && (wide >> 31) != 0x1FFFFFFFFu)
        return false;
    if (value != nullptr)
        *value = quint32(wide & 0xFFFFFFFFu);
    return true;
}
