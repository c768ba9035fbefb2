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

// The whole numbers that results stand for. Evaluated in doubles, a result
// comes out near the number its decimals stand for, not at it: 0.29 * 100
// gives 28.999999999999996 for 29, 90 * 0.7 gives 62.99999999999999 for 63.
// Each helper below evaluates as calc_expression does and bounds how far
// that rounding may have taken the result: every decimal's conversion to a
// double (a whole number below 2^53 converts exactly) and every step's own
// rounding, carried through the steps that follow. A result within that
// bound of a whole number is that number; any other result is returned as
// it is, for the caller's own cut, at every size (600000000.7 stays
// 600000000.7). Steps whose effect has no bound (a division by a number
// its noise may make 0) take the nearest whole number. The logical, shift,
// remainder and truncating-division operators give whole numbers of their
// own and add no noise. A result that is no finite number is returned as
// it is.

// An expression of the evaluator's language.
double calc_expression_whole(const QString &expression);

// A formula with x in place of every "val", as calc_formula_double puts it.
double calc_formula_whole(const QString &formula, double x);

// The steps of a grid from minimum to number: (number - minimum) / interval.
double grid_steps_whole(double number, double minimum, double interval);

// count values from first to last in equal steps: empty for count < 1,
// [first] for count 1, else first + k * (last - first) / (count - 1).
// With first = start, last = end and count = end - start + 1 the list
// holds every whole number from start to end.
QList<double> evenly_spaced_values(double first, double last, double count);

#endif
