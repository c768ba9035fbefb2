#include "datafit/fit/fitted_polynomial.h"

#include <algorithm>
#include <cmath>

long double SQvFittedPolynomial::value(long double x) const
{
    const long double t = (x - static_cast<long double>(centre)) / static_cast<long double>(scale);
    long double sum = 0.0L;
    for (int k = std::min(terms, k_max_terms) - 1; k >= 0; --k)
        sum = sum * t + basis[k];
    return sum;
}

QVector<CQvExactDecimal> SQvFittedPolynomial::power_coefficients() const
{
    const int n = std::max(0, std::min(terms, k_max_terms));
    // sum b_k ((x - c) / s)^k = sum (b_k / s^k) (x - c)^k. The scale is a
    // power of two, so b_k / s^k is exact; then the Taylor shift by -c, in
    // exact decimals.
    int scale_power = 0;
    const double fraction = std::frexp(scale, &scale_power);
    const bool power_of_two = fraction == 0.5;
    QVector<CQvExactDecimal> power(n);
    CQvExactDecimal divisor(1.0L);
    const CQvExactDecimal inverse_scale(power_of_two ? std::ldexp(1.0L, 1 - scale_power)
                                                     : 1.0L / static_cast<long double>(scale));
    for (int k = 0; k < n; ++k) {
        power[k] = CQvExactDecimal(basis[k]) * divisor;
        divisor = divisor * inverse_scale;
    }
    const CQvExactDecimal shift(-static_cast<long double>(centre));
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = n - 2; j >= i; --j)
            power[j] = power[j] + shift * power[j + 1];
    }
    return power;
}
