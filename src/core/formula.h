#ifndef QV_CORE_FORMULA_H
#define QV_CORE_FORMULA_H

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// The arithmetic expression evaluator behind formula fields.
//
// Language: decimal numbers, the constant e, parentheses and the binary
// operators (lowest precedence first, all left-associative)
//   |   ^   &   < >   + -   * / % d   l p r
// written also as "<<", ">>", "//" (d, truncating division), "**" (p,
// power), "log" (l, logarithm with the base on the left) and the call
// round(x,n) (r). Bitwise operators, shifts and the remainder work on
// signed 64-bit integers. A leading sign or a sign right after "(" is read
// as 0 minus/plus the operand.
//
// Errors are never thrown to the caller and never logged: the evaluator
// prints two lines to standard output (the message, then
// "Error expression:\t\"<text>\"") and gives 0. No state is kept between
// calls; it may run on any thread.

// Error codes thrown inside the evaluation and caught by it.
enum EQvFormulaError : qint32 {
    QV_FORMULA_LOGIC_FLOAT = 0,      // logical operator with a non-integral operand
    QV_FORMULA_SHIFT_FLOAT = 1,      // shift operator with a non-integral operand
    QV_FORMULA_REMAINDER_FLOAT = 2,  // remainder operator with a non-integral operand
    QV_FORMULA_LOG_OPERANDS = 3,     // logarithm base or antilogarithm out of range
    QV_FORMULA_DIVIDE_BY_ZERO = 10   // division or remainder by zero
};

// Evaluates an expression text; 0 after a report on standard output when
// the text is illegal, an operator fails or the result is not a finite
// number. Runs in time linear in the length of the text, round calls nested
// to any depth included.
double calc_expression(QString expression);

// Puts value in place of every "val" of the formula, evaluates it, rounds
// the result to decimals decimal places and writes it with six decimals
// ("3.000000"). The formula "val*2" with 1000000 gives "2000000.000000".
QString calc_formula_value(QString formula, double value, quint8 decimals);

// calc_formula_value for many values, as numbers: entry i is the result for
// values[i] rounded to decimals decimal places, before it is written as
// text. Where every "val" of the formula stands alone (no digit or point
// next to it) and the formula holds nothing but numbers, blanks,
// parentheses and the operators + - * / and "**", the formula is read once
// and evaluated for each value with the same arithmetic; any other formula,
// and a value whose evaluation fails or gives no finite number (it is then
// reported as usual), goes through calc_formula_value.
QVector<double> calc_formula_results(const QString &formula, const QVector<double> &values, quint8 decimals);

// The text that a value takes in a formula: plain fixed notation without
// exponent, as many digits as needed to give back the same double, and a
// negative value in parentheses ("(-1.5)") so that it may follow an
// operator.
QString formula_number_text(double value);

// The formula with every "val" replaced by formula_number_text(value).
QString substitute_formula_value(const QString &formula, double value);

// The evaluation steps, in the order calc_expression runs them.

// Rewrites written forms into one-character operators ("**" -> p, "//" ->
// d, "<<" -> <, ">>" -> >, "log" -> l, round(x,n) -> (x)r(n)) and puts 0
// before a leading sign or a sign right after "(".
QString preprocess_expression(QString expression);

// Shunting-yard: the preprocessed text as tokens in postfix order. False
// when a ")" finds no "(" or the text holds a digit other than an ASCII
// one (numbers are ASCII digits; other characters are skipped).
bool tokenize_expression(const QString &expression, QStringList *tokens);

// True when the postfix list is non-empty and every operator finds two
// values.
bool check_postfix(const QStringList &tokens);

// Evaluates a legal postfix list; throws EQvFormulaError.
double evaluate_postfix(const QStringList &tokens);

// True when v differs from v truncated toward zero by less than 1e-6.
bool is_integral_value(double v);

#endif
