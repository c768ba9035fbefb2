#ifndef QV_DATAFIT_FIT_FORMULA_TEXT_H
#define QV_DATAFIT_FIT_FORMULA_TEXT_H

#include <QString>
#include <QStringList>

#include "datafit/fit/exact_decimal.h"

// Number and polynomial texts of the fitting tool. Coefficient buffers are
// counted from 1 as the fit fills them: entry k belongs to the power k - 1.

// Decimals that the 6-significant-digit form of `value` shows.
int count_decimals(double value);

// A coefficient in plain decimal form with the decimals of its
// 6-significant-digit form, trailing zeros removed (1.5e-05 -> "0.000015").
QString format_value(double value);

// A coordinate: fixed notation with 6 decimals, then trailing zeros and a
// point left without decimals removed (2.500000 -> "2.5", 3.000000 -> "3"),
// where that text reads back as the value; else the fewest digits that do
// (0.0000001 -> "1e-07", 0.1234567 -> "0.1234567").
QString format_number(double value);

// The power suffixes of a polynomial of `degree` (1 to 5), highest power
// first (" * x^2", " * x"); " * y..." when `reverse` is set. Empty for any
// other degree.
QStringList polynomial_term_suffixes(int degree, bool reverse);

// Joins the terms: suffix j goes with coefficient suffixes.size() + 1 - j,
// the constant (coefficient 1) comes last; zero coefficients are left out
// unless the constant would be the only term.
QString build_polynomial_text(const QStringList &suffixes, const double *coefficients);
// The same from the coefficients' texts, constant first: a text that reads
// as 0 is left out, one that begins with "-" carries its sign.
QString build_polynomial_text(const QStringList &suffixes, const QStringList &texts);

// The polynomial of `degree` with the given coefficients, or an empty text
// for a degree outside 1 to 5.
QString polynomial_text(int degree, const double *coefficients, bool reverse);
// The same from coefficient texts, constant first.
QString polynomial_text(int degree, const QStringList &texts, bool reverse);

// The most significant digits a coefficient text takes.
int max_coefficient_digits();

// A coefficient with `digits` significant digits (6 or more) in plain
// decimal form. At 6 digits it is format_value(double) of the nearest
// double exactly; with more it keeps at least the decimals of that text and
// as many more as the digits need, trailing zeros removed (0.503143 * 10
// digits -> "0.5031429877"). A whole number keeps all its digits.
QString format_value(const CQvExactDecimal &value, int digits);
QString format_value(long double value, int digits);

// The texts of a fitted polynomial's coefficients (`count` of them, the
// constant first) with the fewest significant digits, 6 or more, for which
// the polynomial that they write gives back the fitted polynomial at every
// one of `values` to within `tolerance` (the texts read exactly); at most
// max_coefficient_digits(), where the texts give the coefficients back to
// that many digits. `digits`, when given, receives the number chosen, and
// `miss` what the texts miss the coefficients' polynomial by at the values.
QStringList fitted_coefficient_texts(const CQvExactDecimal *coefficients, int count, const QList<double> &values,
                                     long double tolerance, int *digits = nullptr, long double *miss = nullptr);
QStringList fitted_coefficient_texts(const long double *coefficients, int count, const QList<double> &values,
                                     long double tolerance, int *digits = nullptr);

// A decimal text read as an extended-precision number; 0 when it is none.
long double read_long_double(const QString &text);

// "(lo<=x<=hi): y = " from two bounds in either order; with `reverse`
// "(lo<=y<=hi): x = ". Each bound reads back as itself (general_exact_text).
QString formula_prefix(double bound1, double bound2, bool reverse);

#endif
