#ifndef QV_DATAFIT_FIT_FITTED_POLYNOMIAL_H
#define QV_DATAFIT_FIT_FITTED_POLYNOMIAL_H

#include <QVector>

#include "datafit/fit/exact_decimal.h"

// A fitted polynomial in the form the fit holds it: in powers of
// t = (x - centre) / scale, where the scale is a power of two and |t| <= 1
// over the values fitted against. Evaluated in extended precision, this
// form gives the fit's values to their last digits at any distance from
// x = 0, where the terms of the expanded powers of x are large and cancel.
struct SQvFittedPolynomial
{
    static constexpr int k_max_terms = 6;  // degree 5

    double centre = 0.0;
    double scale = 1.0;
    int terms = 0;                        // coefficients in use, degree + 1 at most
    long double basis[k_max_terms] = {};  // coefficient of t^k

    // The polynomial's value at x, in extended precision.
    long double value(long double x) const;

    // The same polynomial in powers of x (coefficient k of x^k, `terms` of
    // them), exactly: no digit of the fit is lost in the expansion.
    QVector<CQvExactDecimal> power_coefficients() const;
};

#endif
