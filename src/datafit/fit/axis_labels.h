#ifndef QV_DATAFIT_FIT_AXIS_LABELS_H
#define QV_DATAFIT_FIT_AXIS_LABELS_H

#include <QString>
#include <QStringList>

// The printf format of the tick labels of a value axis from `min` to `max`
// with `ticks` evenly spaced ticks, both ends included: "%.1f" where one
// decimal tells every tick from its neighbours and names each within a
// twentieth of the step between two, else "%.<n>f" with the fewest
// decimals n that do (0 .. 0.002 with 5 ticks: "%.4f", not five labels
// "0.0"; 4.5 .. 5.5: "%.2f", not "4.8" at 4.75); or, where that writes
// labels longer than `longest_fixed` characters (by default 16, as long as
// a time stamp in milliseconds with its decimal, "1700000000000.0"),
// "%.<n>e" with the fewest digits that do, when that writes them shorter
// (values near 1e300 or 1e-14, whose fixed form has hundreds or tens of
// digits). "%.1f" for an empty or reversed range; "%.1e" for ticks whose
// values overflow a double (at most as many ticks as hold finite values,
// min + i * (max - min) / (ticks - 1), name their lines).
constexpr int k_longest_fixed_label = 16;
QString tick_label_format(double min, double max, int ticks, int longest_fixed = k_longest_fixed_label);

// The labels of those ticks in a format that tick_label_format gives.
QStringList tick_labels(double min, double max, int ticks, const QString &format);

#endif
