#ifndef QV_DATAFIT_FIT_FITTED_POLYNOMIAL_H
#define QV_DATAFIT_FIT_FITTED_POLYNOMIAL_H

#include <QVector>

#include "datafit/fit/double_double.h"
#include "datafit/fit/exact_decimal.h"

// A fitted polynomial in the form the fit holds it: 2^exponent times a
// polynomial in t = (x - centre) / scale, where the scale is a power of two
// and |t| <= 1 over the values fitted against. Its coefficients and t are
// carried in double-double precision (t exactly), so that this form gives
// the fit's values to their last digits at any distance from x = 0, where
// the terms of the expanded powers of x are large and cancel, and also
// where x values lie much closer together than the range is wide.
struct SQvFittedPolynomial
{
    static constexpr int k_max_terms = 6;  // degree 5

    double centre = 0.0;
    double scale = 1.0;
    int terms = 0;                          // coefficients in use, degree + 1 at most
    int exponent = 0;                       // of the power of two the polynomial is scaled by
    SQvDoubleDouble basis[k_max_terms] = {};  // coefficient of t^k
    // Set by the fit when the terms reach no more than 16 times the
    // largest value fitted, at the values fitted against (the sum of
    // |basis[k]| |t|^k at the largest |t| there): extended precision (64
    // bits) then gives the values there to some units of its last digit,
    // and value() takes the faster way.
    bool extended_enough = false;

    // 1 / scale as two factors, each a power of two inside the double
    // range (the inverse of a scale below 2^-1022 is not).
    void inverse_scale(double *first, double *second) const;
    // t of x with the factors of inverse_scale(): exact unless it falls
    // below the double range.
    SQvDoubleDouble t_of(double x, double first, double second) const
    {
        const SQvDoubleDouble d = SQvDoubleDouble::two_sum(x, -centre);
        return {d.hi * first * second, d.lo * first * second};
    }
    SQvDoubleDouble t_of(double x) const;
    // The polynomial's value at x (a double, or a long double that is
    // taken to its first 106 bits).
    long double value(long double x) const;
    // The value of the polynomial in t (without the power of two).
    SQvDoubleDouble scaled_value(const SQvDoubleDouble &t) const;

    // The same polynomial in powers of x (coefficient k of x^k, `terms` of
    // them), exactly: no digit of the fit is lost in the expansion.
    QVector<CQvExactDecimal> power_coefficients() const;
};

#endif
