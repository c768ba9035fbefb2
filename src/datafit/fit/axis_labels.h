#ifndef QV_DATAFIT_FIT_AXIS_LABELS_H
#define QV_DATAFIT_FIT_AXIS_LABELS_H

#include <QString>
#include <QStringList>

// The printf format of the tick labels of a value axis from `min` to `max`
// with `ticks` evenly spaced ticks, both ends included: "%.1f" where one
// decimal tells every tick from its neighbours and names each within a
// twentieth of the step between two, else "%.<n>f" with the fewest
// decimals n that do (0 .. 0.002 with 5 ticks: "%.4f", not five labels
// "0.0"; 4.5 .. 5.5: "%.2f", not "4.8" at 4.75); or, where that writes labels longer than 16 characters,
// "%.<n>e" with the fewest digits that do, when that writes them shorter
// (values near 1e300 or 1e-14, whose fixed form has hundreds or tens of
// digits). "%.1f" for an empty or reversed range.
QString tick_label_format(double min, double max, int ticks);

// The labels of those ticks in a format that tick_label_format gives.
QStringList tick_labels(double min, double max, int ticks, const QString &format);

// The range of a value axis that shows the values from `lo` to `hi`
// (lo <= hi, both finite): that range itself where the chart can draw on
// it, else one around it that it can. The chart draws no point at all on an
// axis whose ends are 1e-12 or less apart, so a flat line, a single point or
// values as close together get an axis that reaches a tenth of their size
// to either side (5 gives 4.5 .. 5.5), or 1 where that is still too close
// (0 gives -1 .. 1). The ends stay finite and hold `lo` and `hi`.
void drawable_axis_range(double lo, double hi, double *min, double *max);

#endif
