/*
 * Evaluates a polynomial held in the scaled variable t and expands it into exact coefficients of
 * powers of x. Evaluation maps x to t, runs Horner's scheme in long double or double-double, and
 * applies the power of two last. The expansion works in exact decimals instead, undoing the scale
 * first and the centre after it.
 */
#include "datafit/fit/fitted_polynomial.h"

#include <algorithm>
#include <cmath>

void SQvFittedPolynomial::inverse_scale(double *first, double *second) const
{
    // Below 2^-1022 the inverse can overflow: for 2^-1060 the factors are 2^600 and 2^460. Callers
    // multiply by one after the other, never by their product.
    if (scale >= 0x1p-1022) {
        *first = 1.0 / scale;
        *second = 1.0;
    } else {
        *first = 0x1p600;
        *second = 1.0 / (scale * 0x1p600);
    }
}

SQvDoubleDouble SQvFittedPolynomial::t_of(double x) const
{
    double first = 1.0;
    double second = 1.0;
    inverse_scale(&first, &second);
    return t_of(x, first, second);
}

SQvDoubleDouble SQvFittedPolynomial::scaled_value(const SQvDoubleDouble &t) const
{
    const int n = std::max(0, std::min(terms, k_max_terms));
    if (n == 0)
        return {};
    SQvDoubleDouble sum = basis[n - 1];
    for (int k = n - 2; k >= 0; --k)
        sum = sum * t + basis[k];
    return sum;
}

long double SQvFittedPolynomial::value(long double x) const
{
    long double sum = 0.0L;
    if (extended_enough) {
        const long double t = (x - static_cast<long double>(centre)) / static_cast<long double>(scale);
        for (int k = std::min(terms, k_max_terms) - 1; k >= 0; --k)
            sum = sum * t + basis[k].to_long_double();
    } else {
        // t_of takes a double, so what x holds beyond one is scaled separately and added to t.
        const double high = static_cast<double>(x);
        SQvDoubleDouble t = t_of(high);
        const double rest = static_cast<double>(x - static_cast<long double>(high));
        if (rest != 0.0) {
            double first = 1.0;
            double second = 1.0;
            inverse_scale(&first, &second);
            t = t + SQvDoubleDouble(rest * first * second);
        }
        sum = scaled_value(t).to_long_double();
    }
    return exponent == 0 ? sum : std::ldexp(sum, exponent);
}

QVector<CQvExactDecimal> SQvFittedPolynomial::power_coefficients() const
{
    const int n = std::max(0, std::min(terms, k_max_terms));
    // 2^e sum b_k ((x - c) / s)^k = sum (2^e b_k / s^k) (x - c)^k. The
    // scale is a power of two, so 2^e b_k / s^k is exact; then the Taylor
    // shift by -c, in exact decimals.
    int scale_power = 0;
    // frexp returns 0.5 for a power of two, with an exponent one above its own: 8 gives 4, so the
    // inverse is 2^(1 - 4).
    const double fraction = std::frexp(scale, &scale_power);
    const bool power_of_two = fraction == 0.5;
    QVector<CQvExactDecimal> power(n);
    CQvExactDecimal divisor(std::ldexp(1.0L, exponent));
    const CQvExactDecimal inverse_scale(power_of_two ? std::ldexp(1.0L, 1 - scale_power)
                                                     : 1.0L / static_cast<long double>(scale));
    for (int k = 0; k < n; ++k) {
        power[k] = (CQvExactDecimal(basis[k].hi) + CQvExactDecimal(basis[k].lo)) * divisor;
        divisor = divisor * inverse_scale;
    }
    const CQvExactDecimal shift(-static_cast<long double>(centre));
    for (int i = 0; i + 1 < n; ++i) {
        // Runs downwards because each step needs the power[j + 1] just updated. For (x - 3)^2, {0,
        // 0, 1} becomes {9, -3, 1}, then {9, -6, 1}.
        for (int j = n - 2; j >= i; --j)
            power[j] = power[j] + shift * power[j + 1];
    }
    return power;
}
