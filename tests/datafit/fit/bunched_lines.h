#ifndef QV_TESTS_DATAFIT_BUNCHED_LINES_H
#define QV_TESTS_DATAFIT_BUNCHED_LINES_H

// Measured-like lines whose x values bunch, so that the sums of the powers
// of x cannot tell the powers apart: a calibration measured in two places,
// a sweep with a few far points, two narrow clusters, a tight cluster and
// one far point. Shared by the fit's
// tests and its benchmark; bench/datafit/numpy_polyfit.py and
// tools/datafit_close_fits.py make the same points with the same double
// operations (no library function), so that the values agree to the bit.

#include <QList>
#include <QtGlobal>

enum class EBunchedShape
{
    two_places,       // 1 % of the points at x 0..1, 99 % at x 100..101
    few_far,          // all but 5 at x 0..1, those at x 20, 40, .., 100
    narrow_clusters,  // half at x 10..10.01, half at x 20..20.01
    tight_and_one,    // all but one at x 0..1e-5, that one at x 1
};

struct SBunchedLine
{
    QList<double> x;
    QList<double> y;
};

// `count` points of the shape: x evenly spaced within each place, y a
// smooth response with a small repeating wobble, as a sensor's readings.
inline SBunchedLine bunched_line(EBunchedShape shape, int count)
{
    int first = count;  // points of the first place
    double first_from = 0.0;
    double first_width = 1.0;
    double second_from = 100.0;
    double second_width = 1.0;
    switch (shape) {
    case EBunchedShape::two_places:
        first = count / 100;
        break;
    case EBunchedShape::few_far:
        first = count - 5;
        break;
    case EBunchedShape::narrow_clusters:
        first = count / 2;
        first_from = 10.0;
        first_width = 0.01;
        second_from = 20.0;
        second_width = 0.01;
        break;
    case EBunchedShape::tight_and_one:
        first = count - 1;
        first_width = 1e-5;
        second_from = 1.0;
        break;
    }
    const int second = count - first;
    SBunchedLine line;
    line.x.reserve(count);
    line.y.reserve(count);
    for (int i = 0; i < count; ++i) {
        double x = 0.0;
        if (shape == EBunchedShape::few_far && i >= first)
            x = 20.0 * (i - first + 1);
        else if (shape == EBunchedShape::tight_and_one && i >= first)
            x = second_from;
        else if (i < first)
            x = first_from + first_width * i / (first - 1);
        else
            x = second_from + second_width * (i - first) / (second - 1);
        const double wobble = static_cast<double>((static_cast<qint64>(i) * 7919) % 13);
        // The tight cluster sweeps a small range of its own, as a step
        // response measured closely: a cubic in its own position.
        double swing = 0.0;
        if (shape == EBunchedShape::tight_and_one && i < first) {
            const double s = 1.0 * i / (first - 1);
            swing = s * (1.0 - s) * (0.5 - s);
        }
        line.x << x;
        line.y << 12.0 + 0.02 * x - 3.5e-6 * x * x + 1e-3 * wobble + 2.4 * swing;
    }
    return line;
}

#endif
