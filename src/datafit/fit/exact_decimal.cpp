/*
 * Does decimal arithmetic without rounding on numbers kept as a sign, base 10^9 limbs and a power
 * of ten. Values enter from a long double or a text, are combined by addition, subtraction and
 * multiplication, and are rounded where they leave as a long double, a double or fixed-notation
 * text. Addition first brings both operands to one exponent; subtraction and equality go through
 * it. Results built limb by limb pass through trim, since the size comparison, the zero test and
 * digits() rely on a magnitude without zero limbs at its high end.
 */
#include "datafit/fit/exact_decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr quint32 k_base = 1000000000u;  // one limb holds 9 decimal digits
constexpr int k_limb_digits = 9;

}  // namespace

CQvExactDecimal::CQvExactDecimal(long double value)
{
    if (!std::isfinite(value) || value == 0.0L)
        return;
    m_negative = value < 0;
    // value = mantissa * 2^power with a mantissa of the 64 bits a long
    // double holds, odd, so that nothing of it is a factor 10 to carry.
    int power = 0;
    // The fraction lies in [0.5, 1), so 2^64 times it fills the 64 bits. For 0.75 the mantissa is
    // 3 * 2^62 with power -64; the loop below shifts 62 times to 3 * 2^-2, which is stored as 3 *
    // 25 = 75 with exponent -2.
    const long double fraction = std::frexp(std::fabs(value), &power);
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
    power -= 64;
    while ((mantissa & 1u) == 0) {
        mantissa >>= 1;
        ++power;
    }
    while (mantissa != 0) {
        m_limbs.push_back(static_cast<quint32>(mantissa % k_base));
        mantissa /= k_base;
    }
    if (power >= 0) {
        for (; power >= 29; power -= 29)
            multiply_small(1u << 29);
        multiply_small(1u << power);
    } else {
        // 2^-p = 5^p * 10^-p.
        m_exponent = power;
        int fives = -power;
        for (; fives >= 13; fives -= 13)
            multiply_small(1220703125u);  // 5^13
        // At most 12 fives are left here, and 5^12 = 244140625 fits in 32 bits.
        quint32 rest = 1;
        for (; fives > 0; --fives)
            rest *= 5;
        multiply_small(rest);
    }
    trim();
}

CQvExactDecimal CQvExactDecimal::from_text(const QString &text)
{
    CQvExactDecimal number;
    int i = 0;
    const int n = text.size();
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    std::string digits;
    int decimals = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += static_cast<char>(c.unicode());
            decimals += point ? 1 : 0;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
        } else {
            // An exponent, a space or a second point makes the whole text 0, whatever digits came
            // before it.
            return CQvExactDecimal();
        }
    }
    if (digits.empty())
        return number;
    // Limbs of 9 digits from the right.
    for (int end = static_cast<int>(digits.size()); end > 0; end -= k_limb_digits) {
        // The leftmost limb takes what remains: "1234567890123" gives 567890123, then 1234. Nine
        // digits fit a limb, so the result of from_chars needs no check.
        const int begin = std::max(0, end - k_limb_digits);
        quint32 limb = 0;
        std::from_chars(digits.data() + begin, digits.data() + end, limb);
        number.m_limbs.push_back(limb);
    }
    number.m_negative = negative;
    number.m_exponent = -decimals;
    number.trim();
    return number;
}

void CQvExactDecimal::trim()
{
    // A magnitude of nothing but zeros empties here and ends below in the single form of 0: no
    // limbs, positive, exponent 0.
    while (!m_limbs.empty() && m_limbs.back() == 0)
        m_limbs.pop_back();
    // Whole limbs of zeros at the low end go into the exponent.
    size_t zeros = 0;
    // Limbs {0, 5} with exponent -2 become {5} with exponent 7. Zeros within a limb stay, so equal
    // values can still differ in limbs and exponent (10 * 10^0 and 1 * 10^1).
    while (zeros < m_limbs.size() && m_limbs[zeros] == 0)
        ++zeros;
    if (zeros > 0) {
        m_limbs.erase(m_limbs.begin(), m_limbs.begin() + static_cast<std::ptrdiff_t>(zeros));
        m_exponent += static_cast<int>(zeros) * k_limb_digits;
    }
    if (m_limbs.empty()) {
        m_negative = false;
        m_exponent = 0;
    }
}

void CQvExactDecimal::multiply_small(quint32 factor)
{
    std::uint64_t carry = 0;
    for (quint32 &limb : m_limbs) {
        const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
        limb = static_cast<quint32>(product % k_base);
        carry = product / k_base;
    }
    // The carry can itself reach the base, because a factor such as 5^13 exceeds 10^9, so it may
    // take more than one new limb.
    while (carry != 0) {
        m_limbs.push_back(static_cast<quint32>(carry % k_base));
        carry /= k_base;
    }
}

// Leaves the value unchanged, as the exponent falls by what the magnitude gains. For 11 places one
// zero limb goes in at the low end and the result is multiplied by 100.
void CQvExactDecimal::shift_up(int places)
{
    if (m_limbs.empty() || places <= 0)
        return;
    m_limbs.insert(m_limbs.begin(), static_cast<size_t>(places / k_limb_digits), 0u);
    quint32 factor = 1;
    for (int i = 0; i < places % k_limb_digits; ++i)
        factor *= 10;
    multiply_small(factor);
    m_exponent -= places;
}

int CQvExactDecimal::compare_magnitudes(const std::vector<quint32> &a, const std::vector<quint32> &b)
{
    // The longer magnitude is the larger only because neither has zero limbs at its high end.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

CQvExactDecimal CQvExactDecimal::operator+(const CQvExactDecimal &other) const
{
    // Zeros are handled first because shift_up leaves an empty magnitude alone: with 0 on the
    // left, the sum would take exponent 0 instead of the other operand's.
    if (other.is_zero())
        return *this;
    if (is_zero())
        return other;
    // Both at the lower of the two exponents.
    CQvExactDecimal a = *this;
    CQvExactDecimal b = other;
    // At most one of these calls does anything, since shift_up ignores a negative or zero
    // distance. For 12.5 + 3, 125 * 10^-1 stays and 3 becomes 30 * 10^-1, giving 155 * 10^-1.
    a.shift_up(a.m_exponent - b.m_exponent);
    b.shift_up(b.m_exponent - a.m_exponent);

    CQvExactDecimal sum;
    sum.m_exponent = a.m_exponent;
    if (a.m_negative == b.m_negative) {
        sum.m_negative = a.m_negative;
        std::uint64_t carry = 0;
        for (size_t i = 0; i < std::max(a.m_limbs.size(), b.m_limbs.size()) || carry != 0; ++i) {
            const std::uint64_t s =
                carry + (i < a.m_limbs.size() ? a.m_limbs[i] : 0u) + (i < b.m_limbs.size() ? b.m_limbs[i] : 0u);
            sum.m_limbs.push_back(static_cast<quint32>(s % k_base));
            carry = s / k_base;
        }
    } else {
        // The larger magnitude less the smaller, with the larger one's sign.
        const int order = compare_magnitudes(a.m_limbs, b.m_limbs);
        if (order == 0)
            return CQvExactDecimal();
        const CQvExactDecimal &large = order > 0 ? a : b;
        const CQvExactDecimal &small = order > 0 ? b : a;
        sum.m_negative = large.m_negative;
        // The larger magnitude is on the left, so no borrow remains after its top limb.
        std::int64_t borrow = 0;
        for (size_t i = 0; i < large.m_limbs.size(); ++i) {
            std::int64_t d = static_cast<std::int64_t>(large.m_limbs[i]) - borrow
                             - (i < small.m_limbs.size() ? static_cast<std::int64_t>(small.m_limbs[i]) : 0);
            borrow = d < 0 ? 1 : 0;
            if (d < 0)
                d += k_base;
            sum.m_limbs.push_back(static_cast<quint32>(d));
        }
    }
    sum.trim();
    return sum;
}

CQvExactDecimal CQvExactDecimal::operator-(const CQvExactDecimal &other) const
{
    CQvExactDecimal negated = other;
    // A zero keeps its positive sign, so that is_negative() is false for it.
    if (!negated.is_zero())
        negated.m_negative = !negated.m_negative;
    return *this + negated;
}

CQvExactDecimal CQvExactDecimal::operator*(const CQvExactDecimal &other) const
{
    if (is_zero() || other.is_zero())
        return CQvExactDecimal();
    CQvExactDecimal product;
    product.m_negative = m_negative != other.m_negative;
    product.m_exponent = m_exponent + other.m_exponent;
    // A product never has more limbs than both factors together, so the carry that runs past the
    // inner factor still lands inside this buffer.
    product.m_limbs.assign(m_limbs.size() + other.m_limbs.size(), 0u);
    for (size_t i = 0; i < m_limbs.size(); ++i) {
        std::uint64_t carry = 0;
        for (size_t j = 0; j < other.m_limbs.size() || carry != 0; ++j) {
            // At most (10^9 - 1) + (10^9 - 1)^2 + carry: within 64 bits.
            const std::uint64_t cur =
                product.m_limbs[i + j] + carry
                + (j < other.m_limbs.size() ? static_cast<std::uint64_t>(m_limbs[i]) * other.m_limbs[j] : 0u);
            product.m_limbs[i + j] = static_cast<quint32>(cur % k_base);
            carry = cur / k_base;
        }
    }
    product.trim();
    return product;
}

bool CQvExactDecimal::operator==(const CQvExactDecimal &other) const
{
    // Compared by value, as the same number may be held with different limbs and exponents.
    return (*this - other).is_zero();
}

bool CQvExactDecimal::is_zero() const
{
    return m_limbs.empty();
}

bool CQvExactDecimal::is_negative() const
{
    return m_negative;
}

std::string CQvExactDecimal::digits() const
{
    if (m_limbs.empty())
        return std::string();
    // The top limb is written without padding, each lower one with zeros up to 9 digits: limbs {5,
    // 1} read "1000000005".
    std::string text = std::to_string(m_limbs.back());
    for (size_t i = m_limbs.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(m_limbs[i]);
        text.append(static_cast<size_t>(k_limb_digits) - limb.size(), '0');
        text += limb;
    }
    return text;
}

int CQvExactDecimal::leading_exponent() const
{
    if (is_zero())
        return 0;
    return static_cast<int>(digits().size()) - 1 + m_exponent;
}

template <typename T>
T CQvExactDecimal::nearest(T infinity) const
{
    if (is_zero())
        return T(0);
    // A text such as "-125e-1" leaves the rounding to from_chars, which picks the nearest value of
    // T from the exact digits.
    const std::string text = (m_negative ? "-" : "") + digits() + "e" + std::to_string(m_exponent);
    T value = T(0);
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        // Beyond the range: infinite, or too small to tell from 0.
        const T far = leading_exponent() > 0 ? infinity : T(0);
        return m_negative ? -far : far;
    }
    return value;
}

long double CQvExactDecimal::to_long_double() const
{
    return nearest<long double>(HUGE_VALL);
}

// Rounds straight from the exact digits; going through to_long_double() would round twice.
double CQvExactDecimal::to_double() const
{
    return nearest<double>(HUGE_VAL);
}

QString CQvExactDecimal::fixed_text(int decimals) const
{
    decimals = std::max(0, decimals);
    std::string text = digits();  // the magnitude, at 10^m_exponent
    int scale = -m_exponent;      // decimals the digits hold
    if (scale > decimals) {
        // Drop the digits beyond the decimals, rounding to nearest, a tie
        // to the even digit.
        const size_t drop = static_cast<size_t>(scale - decimals);
        std::string kept = drop < text.size() ? text.substr(0, text.size() - drop) : std::string();
        // When more places are dropped than there are digits, zeros fill the gap: 0.0004 at 2
        // decimals drops "04", so the first dropped digit is 0 and not 4.
        const std::string dropped =
            drop < text.size() ? text.substr(text.size() - drop) : std::string(drop - text.size(), '0') + text;
        const char first = dropped.front();
        const bool rest_zero = std::all_of(dropped.begin() + 1, dropped.end(), [](char c) { return c == '0'; });
        // With nothing kept the last digit counts as an even 0, so 0.05 at 1 decimal gives "0".
        const bool odd = !kept.empty() && ((kept.back() - '0') % 2) == 1;
        bool up = first > '5' || (first == '5' && (!rest_zero || odd));
        if (up) {
            // Carries through trailing nines: 9.96 at 1 decimal keeps "99", which becomes "100",
            // and the loop below shortens it to "10".
            int i = static_cast<int>(kept.size()) - 1;
            for (; i >= 0 && kept[static_cast<size_t>(i)] == '9'; --i)
                kept[static_cast<size_t>(i)] = '0';
            if (i >= 0)
                ++kept[static_cast<size_t>(i)];
            else
                kept.insert(kept.begin(), '1');
        }
        text = kept;
        scale = decimals;
    }
    // Trailing zeros below the point go; zeros above it stay.
    while (scale > 0 && !text.empty() && text.back() == '0') {
        text.pop_back();
        --scale;
    }
    if (scale < 0)
        text.append(static_cast<size_t>(-scale), '0');
    // Returning before the sign is added keeps a negative value that rounds to 0 from reading
    // "-0".
    const size_t first = text.find_first_not_of('0');
    if (first == std::string::npos)
        return QStringLiteral("0");
    text.erase(0, first);
    if (scale > 0) {
        // Pads so that one digit stands before the point: "15" with scale 6 becomes "0000015",
        // then "0.000015".
        if (text.size() <= static_cast<size_t>(scale))
            text.insert(0, static_cast<size_t>(scale) - text.size() + 1, '0');
        text.insert(text.size() - static_cast<size_t>(scale), 1, '.');
    }
    return (m_negative ? QStringLiteral("-") : QString()) + QString::fromStdString(text);
}
