#ifndef QV_DATAFIT_FIT_CODE_TEXT_H
#define QV_DATAFIT_FIT_CODE_TEXT_H

#include <QList>
#include <QPointF>
#include <QStringList>

#include <limits>

#include "datafit/fit/fitted_polynomial.h"

// How near the C function of a range comes to the fit at the range's
// points, computed as that function computes: the argument a float, the
// coefficient literals doubles, pow() and the terms summed in double from
// the highest power down, the result a float; the fit evaluated in its own
// centred form, in extended precision.
struct SQvFloatReach
{
    // Somewhere the difference is larger than both the float resolution of
    // the value and the tolerance asked for.
    bool exceeded = false;
    // Somewhere it is larger than the data's own last digit (half a unit
    // of it): the function does not give what the data say, be it for its
    // float argument and result or for its arithmetic.
    bool beyond_data = false;
    // The largest difference, infinite where the function returns no
    // number (a float argument that is infinite can make inf - inf).
    double deviation = 0.0;
    double at = 0.0;  // the first value of the argument where it is
};

// `texts` are the coefficient texts of the formula, constant first (as
// fitted_coefficient_texts writes them), `fit` the fit they describe.
// `data_step` is half a unit of the last decimal the fitted data show
// (infinite: not looked at).
SQvFloatReach float_code_reach(const QStringList &texts, const SQvFittedPolynomial &fit, const QList<double> &values,
                               double tolerance, double data_step = std::numeric_limits<double>::infinity());

// The C function of one data line's piecewise formulas: "float
// piecewise<line>(float x<line>)" with one if block per range, powers as
// pow() calls. Each entry is one source line, indented with tabs. `bounds`
// holds the two bounds of each range in either order; the lists must have
// the same length. The bounds are float literals, so that the float
// argument is compared in its own type and a range's own end points pass
// as floats fall inside it. The result variable starts at 0, so an input
// outside every range returns 0.
//
// When `reach` says of a range that the function misses its fitted values
// by more than float arithmetic must, or by more than the data's last
// digit, a comment line above the function says by how much, and where
// (the largest miss of such ranges).
QStringList gen_piecewise_code(int line, const QStringList &formulas, const QList<QPointF> &bounds, bool reverse,
                               const QList<SQvFloatReach> &reach = QList<SQvFloatReach>());

// The value as a C float literal with the fewest digits that read back as
// the same float: 1.025 -> "1.025f", 1234565 -> "1234565.0f", 1e30 ->
// "1e+30f"; beyond the float range "INFINITY" or "-INFINITY" (math.h).
QString c_float_literal(double value);

// One formula made C: every coefficient a floating constant ("3" ->
// "3.0"), a term whose coefficient lies below the double range (0 to a C
// compiler, which refuses the constant with -Werror) left out, "x^5".."x^2"
// become pow() calls, then every variable takes the line number ("x" ->
// "x<line>"); "y" with `reverse`.
QString formula_to_c_expression(const QString &formula, int line, bool reverse);

#endif
