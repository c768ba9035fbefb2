#ifndef QV_DATAFIT_FIT_CALC_POINTS_H
#define QV_DATAFIT_FIT_CALC_POINTS_H

#include <QList>
#include <QPointF>
#include <QString>
#include <QtGlobal>

#include "datafit/fit/fitted_polynomial.h"

// The points that one fitted polynomial text ("1.5 * x^2-2 * x + 3", or in
// y with `reverse`) gives at the values of its range: each value is put in
// place of the variable, the result rounded to `decimals` decimals (the
// double nearest to the rounded decimal number). A point is (value, result),
// or (result, value) with `reverse`. Values of any size are written as plain
// numbers, so 1e6 and 1e-5 compute like any other.
QList<QPointF> calc_formula_points(const QString &polynomial, const QList<double> &values, bool reverse,
                                   int decimals = 2);

// The points that a fit gives at the values of its range: the fit's value
// in extended precision, rounded to `decimals` decimals (any number of
// them; the double nearest to the rounded decimal number). A point is
// (value, result), or (result, value) with `reverse`. Unlike a formula text
// evaluated in double, this keeps every digit at any distance from 0.
QList<QPointF> calc_fit_points(const SQvFittedPolynomial &fit, const QList<double> &values, bool reverse, int decimals);

// The decimals that calculated values of a data line keep: those that the
// line's values (y, or x with `reverse`) show, at least 2, so that a
// calculated value shows as many significant digits as the data beside it.
int calc_decimals(const QList<QPointF> &line, bool reverse);

#endif
