#ifndef QV_WIDGETS_FORMULA_HELPERS_H
#define QV_WIDGETS_FORMULA_HELPERS_H

#include <QList>
#include <QString>
#include <QtGlobal>

// Formula helpers of the value controls. A formula is an expression in
// which the word "val" stands for a raw value; each helper puts a number in
// place of every "val" and evaluates the result with calc_expression. The
// number is written in plain fixed notation (large values and negative
// values included), so the substituted text is always a legal operand.
// An expression that cannot be evaluated gives 0 (the evaluator prints why).

double calc_formula_double(const QString &formula, double x);
double calc_formula_int(const QString &formula, qint32 n);
double calc_formula_uint(const QString &formula, quint32 n);

// The number a formula result stands for, before it is cut to a whole raw
// value: a result within rounding noise of a whole number (a billionth of
// its size, at least of 1) is that number, so that 0.29 * 100, which gives
// 28.999999999999996, stands for 29. Any other result is returned as it is
// (29.5 stays 29.5, for the caller's own cut); so is a value that is no
// finite number.
double whole_within_rounding(double x);

// count values from first to last in equal steps: empty for count < 1,
// [first] for count 1, else first + k * (last - first) / (count - 1).
// With first = start, last = end and count = end - start + 1 the list
// holds every whole number from start to end.
QList<double> evenly_spaced_values(double first, double last, double count);

#endif
