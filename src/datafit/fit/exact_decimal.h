#ifndef QV_DATAFIT_FIT_EXACT_DECIMAL_H
#define QV_DATAFIT_FIT_EXACT_DECIMAL_H

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

// A decimal number held exactly: an integer of any length times a power of
// ten. Every finite binary floating-point number is one, and sums and
// products of such numbers are exact, so a polynomial's coefficients can be
// carried from one form into another without rounding. Meant for the few
// numbers of a fit, not for bulk arithmetic.
class CQvExactDecimal
{
public:
    CQvExactDecimal() = default;  // 0
    // Exactly the value; a value that is not finite gives 0.
    explicit CQvExactDecimal(long double value);

    // A plain decimal text ("-12.5", "0.000015", "+3", "7."), read exactly;
    // 0 when the text is no such number.
    static CQvExactDecimal from_text(const QString &text);

    CQvExactDecimal operator+(const CQvExactDecimal &other) const;
    CQvExactDecimal operator-(const CQvExactDecimal &other) const;
    CQvExactDecimal operator*(const CQvExactDecimal &other) const;
    bool operator==(const CQvExactDecimal &other) const;

    bool is_zero() const;
    bool is_negative() const;

    // The nearest long double and double.
    long double to_long_double() const;
    double to_double() const;

    // The power of ten of the first significant digit: 2 for 123, -2 for
    // 0.05; 0 for 0.
    int leading_exponent() const;

    // The value rounded to `decimals` decimals (0 or more; a tie goes to
    // the even digit), in fixed notation, trailing zeros of the fraction
    // removed with the point when none remain: "2.5", "-3", "0.000015". A
    // value that rounds to 0 is "0".
    QString fixed_text(int decimals) const;

private:
    // The magnitude's decimal digits, no leading zeros ("" for 0).
    std::string digits() const;
    // The nearest value of type T; `infinity` beyond its range.
    template <typename T>
    T nearest(T infinity) const;
    void trim();
    // The magnitude times 10^places (places >= 0).
    void shift_up(int places);
    void multiply_small(quint32 factor);
    // Compares magnitudes at the same exponent.
    static int compare_magnitudes(const std::vector<quint32> &a, const std::vector<quint32> &b);

    bool m_negative = false;
    std::vector<quint32> m_limbs;  // magnitude in base 10^9, least significant first; empty for 0
    int m_exponent = 0;            // value = magnitude * 10^m_exponent
};

#endif
