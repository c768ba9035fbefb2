#ifndef QV_SENSOR_LINKED_NUMBER_TEXT_H
#define QV_SENSOR_LINKED_NUMBER_TEXT_H

#include <QString>
#include <QtGlobal>

// Number and range texts of the linked field tables.
//
// A number text is a plain number ("0x10", "b101", "12") or, when it holds
// "val", a formula of the source value ("val-4", "val*2+1") evaluated with
// 0 decimals and truncated toward zero. A range text is one number ("3") or
// two joined by "~" ("0~7"); its parts are plain numbers.
//
// Conversions of formula results saturate: a result beyond the target type
// gives its nearest end, and a result that is no number gives 0.

// The value of a number text for the source value.
qint64 linked_number_value(const QString &text, quint32 value);

// The same, saturated to int (a combo box index).
int linked_number_index(const QString &text, quint32 value);

// The value of a double truncated toward zero and saturated to qint64; 0
// for NaN.
qint64 saturate_to_int64(double value);

// The value saturated to int.
int saturate_to_int(qint64 value);

// The low and high ends of a range text: the first and the last part split
// at "~" (empty parts kept, so "~5" is 0..5), or the single number.
struct SQvLinkedRange
{
    quint32 low = 0;
    quint32 high = 0;

    bool holds(quint32 value) const { return low <= value && value <= high; }
};

SQvLinkedRange linked_range(const QString &text);

// True when the range text holds the value.
bool linked_range_holds(const QString &text, quint32 value);

#endif
