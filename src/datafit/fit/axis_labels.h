#ifndef QV_DATAFIT_FIT_AXIS_LABELS_H
#define QV_DATAFIT_FIT_AXIS_LABELS_H

#include <QString>

// The printf format of the tick labels of a value axis from `min` to `max`
// with `ticks` evenly spaced ticks, both ends included: "%.1f" where one
// decimal tells every tick from its neighbours, else "%.<n>f" with the
// fewest decimals n that do (0 .. 0.002 with 5 ticks: "%.4f", not five
// labels "0.0"). "%.1f" for an empty or reversed range.
QString tick_label_format(double min, double max, int ticks);

#endif
