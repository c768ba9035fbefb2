#ifndef QV_WIDGETS_SPIN_BOX_RULES_H
#define QV_WIDGETS_SPIN_BOX_RULES_H

#include <QString>
#include <QtGlobal>

class CQvLineEdit;
class QFocusEvent;
class QLineEdit;
class QLocale;

// Rules that the integer and the double spin box share. Both keep a raw
// value on a grid from start to a raw maximum and show a scaled number.

// Raw value after a step of the step buttons, arrow keys, Page keys or the
// wheel: upwards from below the raw maximum and downwards from above start
// the raw value moves by steps, else it stays at that end; the result is
// then kept within start ... raw maximum.
quint32 step_raw_value(quint32 raw, int steps, quint32 start, quint32 raw_maximum);

// True when the grid value above lies nearer to the typed number than the
// grid value below, by position on the number line; a tie keeps below.
bool upper_grid_value_is_nearer(double typed, double below, double above);

// A raw value top of a grid (its raw maximum, or the raw value of a number
// on it): top, or the last 32-bit raw value when the grid runs past it; 0
// for not a number.
quint32 raw_maximum_within_32_bits(double top);

// The low 32 bits of the whole part of x (truncated toward zero), for
// formula results outside the 32-bit range; not a number gives 0.
quint32 low_32_bits(double x);

// The text up to the first occurrence of the unit; the whole text when the
// unit is empty or does not occur.
QString text_before_unit(const QString &text, const QString &unit);

// The number text to commit from the spin box's text field on Return or
// loss of focus: the field's text with a trailing unit removed (everything
// from its first occurrence).
QString committed_number_text(const QString &field_text, const QString &unit);

// Whether a focus loss ends what is being typed into an edit or a box (it
// commits it): a popup (a context menu, any menu) taking the focus ends
// nothing, the typing goes on when it closes; every other loss does.
bool focus_loss_ends_entry(const QFocusEvent *event);

// Whether an entry in field was taken back (the text the field held
// brought back by an undo or a redo, see CQvLineEdit::held_text_brought_back)
// after a reading was held behind it: the text is then no entry, and the
// reading held shows when the edit ends.
bool entry_taken_back(const CQvLineEdit *field, bool reading_held);

// A given interval of 0 is stored as the box's default step: 1 for the
// integer box, 0.5 for the double box.
qint32 spin_interval(qint32 interval);
double spin_interval(double interval);

// A number of the settings (QString::toInt, decimal, or
// QString::toDouble); ok tells whether the text was a number.
template <typename Number>
Number read_spin_number(const QString &text, bool *ok = nullptr);
template <>
qint32 read_spin_number<qint32>(const QString &text, bool *ok);
template <>
double read_spin_number<double>(const QString &text, bool *ok);

// A number typed into a box, read in the form the box shows numbers: the
// locale's digits, minus sign and decimal separator; the locale's group
// separator between digits is skipped (Qt's boxes skip it alike). A
// number beyond the type or not finite is none; ok tells whether the text
// was a number.
template <typename Number>
Number read_shown_number(const QString &text, const QLocale &locale, bool *ok);
template <>
qint32 read_shown_number<qint32>(const QString &text, const QLocale &locale, bool *ok);
template <>
qint64 read_shown_number<qint64>(const QString &text, const QLocale &locale, bool *ok);
template <>
double read_shown_number<double>(const QString &text, const QLocale &locale, bool *ok);

// Whether the locale's group separators in text stand only in their
// places: left of the decimal point where the locale itself writes them
// (between groups of three digits mostly, 1,234,567; the groups left of
// the thousands two digits long in India, 12,34,567; the first group one
// digit long up to a whole group), none right of it.
bool groups_in_place(const QString &text, const QLocale &locale);

// Decimals that show a step: the digits after the point of its six-digit
// text ("0.25" gives 2); for a text with a negative exponent those digits
// plus the exponent ("1e-05" gives 5, "1.5e-05" 6); 0 for whole steps and
// for "1e+06".
qint32 step_decimals(double step);

// A number as a QDoubleSpinBox with that many decimals holds and shows it
// (1/2048 with 9 decimals is 0.000488281).
double spin_rounding(double number, int decimals);

// Paints the text field in the edit-mode colour ("Yellow") or the normal
// one ("white").
void show_edit_mode(QLineEdit *field, bool edit_mode);

#endif
