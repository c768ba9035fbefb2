#ifndef QV_DATAFIT_FIT_NUMBER_TEXT_H
#define QV_DATAFIT_FIT_NUMBER_TEXT_H

#include <QList>
#include <QString>

// Number texts and number reading shared by the data readers, the data page
// and the code page. Pure code, safe on any thread.

// The value in plain fixed notation with the fewest digits that read back
// as the same double: 1000000 -> "1000000", 0.00001 -> "0.00001",
// 2.5 -> "2.5". Never an exponent; "inf", "-inf" or "nan" for a value that
// is not finite.
QString plain_number_text(double value);

// The value in general form with 6 significant digits, as
// QString::number(value, 'g', 6) writes it (2.50 -> "2.5", 1234567 ->
// "1.23457e+06"), made without the locale machinery.
QString general_number_text(double value);

// The value in fixed notation with 6 decimals, then a run of trailing zeros
// of the fraction removed, together with the point when no decimal remains
// (2.500000 -> "2.5", 3.000000 -> "3", -0.000000 -> "-0").
QString fixed_number_text(double value);

// The number that QString::number(value, 'f', 6) reads back as: the value
// rounded to 6 decimals as that text writes it.
double fixed_text_value(double value);

// The fewest significant digits that read back as the same double, in the
// shorter of fixed and exponent notation: 1234567 -> "1234567", 0.1 ->
// "0.1", 1e-7 -> "1e-07". "inf", "-inf" or "nan" for a value that is not
// finite.
QString shortest_number_text(double value);

// A number's text that reads back as the number itself: the short text of
// general_number_text or fixed_number_text where that reads back as the
// value, else shortest_number_text. 1234567 -> "1234567" (not
// "1.23457e+06"), 0.0000001 -> "1e-07" (not "0"); 2.5 -> "2.5" either way.
QString general_exact_text(double value);
QString fixed_exact_text(double value);

// The value rounded to `decimals` decimals (any number of them), as the
// fixed text with that many decimals reads back.
double decimals_text_value(double value, int decimals);
// The same for an extended-precision value, rounded once: the double
// nearest to the value rounded to `decimals` decimals.
double decimals_text_value(long double value, int decimals);

// The most decimals that one of the values shows when it is written with
// the fewest digits that read back as it (2.5 and 0.11019: 5; 1e-05: 5;
// 1234567: 0). 0 for no value; values that are not finite count 0.
int shown_decimals(const QList<double> &values);

// The text read as a number when it is one and the number is finite; else
// 0 with *ok false. "nan", "inf" and numbers beyond the double range (a
// 400-digit number, "1e309") are no numbers.
double finite_number(const QString &text, bool *ok = nullptr);
double finite_number(const QStringRef &text, bool *ok = nullptr);

#endif
