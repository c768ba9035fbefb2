#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "../../tests/datafit/fit/bunched_lines.h"
#include "datafit/fit/polyfit_algo.h"

namespace {

// The benchmark curve at v (500 to 3000), a smooth measured-like line.
double curve(double v)
{
    return 12.0 + 0.02 * v - 3.5e-6 * v * v + 0.3 * std::sin(v / 150.0);
}

// Fits the polynomial of `degree` to `count` points (x, y) = point(i, count)
// in a loop; false from `by_sums` marks a run whose sums did not solve it.
// The counters: one_pass is 1 where the sums of one pass solved the fit,
// factorised 1 where the points were factorised one at a time (neither
// those sums nor those in a basis fitted to the points did), refused 1
// where the set was refused, residual the sum of the squared misses of the
// fit's values at the points (in extended precision), to be set beside
// numpy_polyfit.py's on the same set. QV_FIT_WORKERS in the environment
// sets the threads a factorisation may run on (as on a machine of that
// many cores), QV_FIT_WIDE how many chunks of points a thread may rotate
// side by side at most (1: none, as on a processor without wide vectors).
void fit_polynomial(benchmark::State &state, int count, const std::function<void(int, int, double *, double *)> &point,
                    bool *by_sums = nullptr, int degree = 5)
{
    QList<double> x;
    QList<double> y;
    x.reserve(count);
    y.reserve(count);
    for (int i = 0; i < count; ++i) {
        double xi = 0.0;
        double yi = 0.0;
        point(i, count, &xi, &yi);
        x << xi;
        y << yi;
    }
    CQvPolyfitAlgo fit;
    if (const char *workers = std::getenv("QV_FIT_WORKERS"))
        fit.set_workers(std::atoi(workers));
    if (const char *wide = std::getenv("QV_FIT_WIDE"))
        fit.set_chunks_side_by_side(std::atoi(wide));
    double coefficients[8] = {};
    QString error;
    bool held = false;
    for (auto _ : state) {
        held = fit.polyfit(x, y, coefficients, static_cast<qint8>(degree + 1), error);
        benchmark::DoNotOptimize(held);
        benchmark::DoNotOptimize(coefficients);
    }
    if (by_sums != nullptr)
        *by_sums = fit.solved_by_sums();
    long double residual = 0.0L;
    if (held) {
        const SQvFittedPolynomial fitted = fit.fitted();
        for (int i = 0; i < count; ++i) {
            const long double miss = y.at(i) - fitted.value(x.at(i));
            residual += miss * miss;
        }
    }
    state.counters["one_pass"] = fit.solved_by_sums() ? 1.0 : 0.0;
    state.counters["factorised"] = fit.factorised() ? 1.0 : 0.0;
    state.counters["refused"] = held ? 0.0 : 1.0;
    state.counters["residual"] = static_cast<double>(residual);
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// Least-squares fit at degree 5 over a smooth measured-like curve.
static void bm_polyfit_degree5(benchmark::State &state)
{
    fit_polynomial(state, static_cast<int>(state.range(0)), [](int i, int count, double *x, double *y) {
        const double v = 500.0 + 2500.0 * i / count;
        *x = v;
        *y = curve(v);
    });
}
BENCHMARK(bm_polyfit_degree5)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The curve's ripple, 0.3 sin(x / 150), on x evenly spaced from `first`
// to first + 1025: a half-span just over a power of two, which leaves
// the scaled x within [-0.5, 0.5].
static void bm_polyfit_degree5_span_1025(benchmark::State &state, double first)
{
    fit_polynomial(state, static_cast<int>(state.range(0)), [first](int i, int count, double *x, double *y) {
        const double v = 1025.0 * i / (count - 1);
        *x = first + v;
        *y = 0.3 * std::sin(v / 150.0);
    });
}
BENCHMARK_CAPTURE(bm_polyfit_degree5_span_1025, from_0, 0.0)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_degree5_span_1025, from_1e9, 1e9)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The curve's values in order against a logarithmic audio sweep from
// 20 Hz to 20 kHz: half of the points lie in the lowest 3% of the range.
static void bm_polyfit_degree5_sweep(benchmark::State &state)
{
    fit_polynomial(state, static_cast<int>(state.range(0)), [](int i, int count, double *x, double *y) {
        *x = 20.0 * std::pow(1000.0, static_cast<double>(i) / (count - 1));
        *y = curve(500.0 + 2500.0 * i / count);
    });
}
BENCHMARK(bm_polyfit_degree5_sweep)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The ripple over 1.1 periods on x evenly spaced from 0 to a span of
// 2^k - 2 .. 2^k + 2 (arguments k and 2 + the difference), 100,000 points,
// three fits each: which spans fall off the one pass, and what a fit
// costs there.
static void bm_polyfit_degree5_span(benchmark::State &state)
{
    const double span = std::ldexp(1.0, static_cast<int>(state.range(0))) + (state.range(1) - 2);
    fit_polynomial(state, 100000, [span](int i, int count, double *x, double *y) {
        const double step = static_cast<double>(i) / (count - 1);
        *x = span * step;
        *y = 0.3 * std::sin(1025.0 / 150.0 * step);
    });
}
BENCHMARK(bm_polyfit_degree5_span)
    ->Apply([](benchmark::internal::Benchmark *b) {
        for (int k = 0; k <= 40; ++k) {
            for (int d = 0; d <= 4; ++d) {
                if (std::ldexp(1.0, k) + (d - 2) > 0.0)
                    b->Args({k, d});
            }
        }
    })
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The curve's values in order against x spaced by equal ratios from 20 over
// 1 to 15 decades (the argument), 100,000 points.
static void bm_polyfit_degree5_log_spaced(benchmark::State &state)
{
    const double decades = static_cast<double>(state.range(0));
    fit_polynomial(state, 100000, [decades](int i, int count, double *x, double *y) {
        *x = 20.0 * std::pow(10.0, decades * i / (count - 1));
        *y = curve(500.0 + 2500.0 * i / count);
    });
}
BENCHMARK(bm_polyfit_degree5_log_spaced)->DenseRange(1, 15)->Iterations(3)->Unit(benchmark::kMillisecond);

// The fit over points bunched within 1e-5 of 0 and one at 1, so that
// the sums cannot tell the powers apart, and the points' orthogonal
// polynomials lose the cluster: solved in a Newton basis on Leja points,
// its values measured and corrected there.
static void bm_polyfit_degree5_bunched(benchmark::State &state)
{
    bool by_sums = false;
    fit_polynomial(
        state, static_cast<int>(state.range(0)),
        [](int i, int count, double *x, double *y) {
            const bool last = i + 1 == count;
            *x = last ? 1.0 : 1e-5 * i / count;
            *y = 12.0 + 0.3 * std::sin(last ? 0.5 : 6.0 * i / count);
        },
        &by_sums);
    if (by_sums)
        state.SkipWithError("solved by the sums: the factorisation was not measured");
}
BENCHMARK(bm_polyfit_degree5_bunched)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Measured lines whose x values bunch (tests/datafit/fit/bunched_lines.h): a
// calibration measured in two places, a sweep with a few far points, two
// narrow clusters, a tight cluster and one far point. The sums of one pass
// cannot tell their powers apart.
static void bm_polyfit_degree5_bunched_line(benchmark::State &state, EBunchedShape shape)
{
    const SBunchedLine line = bunched_line(shape, static_cast<int>(state.range(0)));
    fit_polynomial(state, line.x.size(), [&line](int i, int, double *x, double *y) {
        *x = line.x.at(i);
        *y = line.y.at(i);
    });
}
BENCHMARK_CAPTURE(bm_polyfit_degree5_bunched_line, two_places, EBunchedShape::two_places)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_degree5_bunched_line, few_far, EBunchedShape::few_far)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_degree5_bunched_line, narrow_clusters, EBunchedShape::narrow_clusters)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_degree5_bunched_line, tight_and_one, EBunchedShape::tight_and_one)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// A cluster of points from x = 0 over `width` and one at `far`, the curve's
// values in point order, at `degree`: the farther that point, the steeper
// the least squares. Over 0..10 it is fitted in a basis of the points with
// the far point at 1e6 and too steep to hold, and refused, at 1e7 and 1e9
// (at degree 4 too); so is a cluster within 1e-7 and one point at 1. A
// refusal takes about as long as a fit of its size.
static void bm_polyfit_cluster_and_far(benchmark::State &state, double width, double far, int degree)
{
    fit_polynomial(
        state, static_cast<int>(state.range(0)),
        [width, far](int i, int count, double *x, double *y) {
            *x = i + 1 == count ? far : width * i / (count - 1);
            *y = curve(500.0 + 2500.0 * i / count);
        },
        nullptr, degree);
}
BENCHMARK_CAPTURE(bm_polyfit_cluster_and_far, far_1e6, 10.0, 1e6, 5)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_cluster_and_far, far_1e7, 10.0, 1e7, 5)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_cluster_and_far, far_1e9, 10.0, 1e9, 5)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_cluster_and_far, far_1e9_degree4, 10.0, 1e9, 4)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_cluster_and_far, within_1e_7_far_1, 1e-7, 1.0, 5)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// Sets still refused only after the points were factorised (refused 1,
// factorised 1), each beside a fit of its size above: the cluster over
// 0..10 and
// - one point at 1e17, where the cluster's t values differ in their low
//   parts alone and no basis of the points is found;
// - one point on each side (-1.58e8 and 3.16e8), the curve's values;
// - one point at 5.6e8 on a line through the cluster's values, which carry
//   a noise of +-0.48: a fit may miss the least-squares values by 2^-32 of
//   the span (here 0.007), so fits less steep than the least squares might
//   be held, and only the factorisation tells (such sets with the point
//   farther, where the least squares is steeper still, are fitted);
// - one point at 1e4, the curve's values times 2^984, whose expansion into
//   powers of x leaves the double range.
enum class EFarShape
{
    far_1e17,
    both_sides,
    noisy_line,
    huge_values,
};
static void bm_polyfit_refused_after_factorising(benchmark::State &state, EFarShape shape)
{
    fit_polynomial(
        state, static_cast<int>(state.range(0)),
        [shape](int i, int count, double *x, double *y) {
            const bool last = i + 1 == count;
            *x = 10.0 * i / (count - 1);
            *y = curve(500.0 + 2500.0 * i / count);
            switch (shape) {
            case EFarShape::far_1e17:
                *x = last ? 1e17 : *x;
                break;
            case EFarShape::both_sides:
                *x = last ? 316227776.0168379 : i + 2 == count ? -158113883.00841895 : 10.0 * i / (count - 3);
                break;
            case EFarShape::noisy_line:
                *x = last ? 5.6485422018070877e8 : *x;
                *y = 1.0 + 0.05 * *x + (last ? 0.0 : 0.96 * ((i * 7919) % 1009 / 1009.0 - 0.5));
                break;
            case EFarShape::huge_values:
                *x = last ? 1e4 : *x;
                *y = std::ldexp(*y, 984);
                break;
            }
        },
        nullptr, 5);
}
BENCHMARK_CAPTURE(bm_polyfit_refused_after_factorising, far_1e17, EFarShape::far_1e17)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_refused_after_factorising, both_sides, EFarShape::both_sides)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_refused_after_factorising, noisy_line, EFarShape::noisy_line)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_refused_after_factorising, huge_values, EFarShape::huge_values)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A noisy line over a cluster (+-0.48 about 1 + 0.05 x) and one point on
// the line 1e8 cluster widths away, degree 5, with x as a measurement gives
// it: floats over 0..10, integers 0..count-1, time stamps to the millisecond
// from 1.7e9. Floats and time stamps are decided by factorising the points
// (the least squares lies at the edge of what may be held: fitted, its
// values the exact least squares' to 2^-38 of the span), integers in a
// basis of the points; a fit of the same size above
// (cluster_and_far/far_1e6) is the measure of their time.
enum class EXKind {
    floats,
    integers,
    stamps,
};
static void bm_polyfit_noisy_line_far(benchmark::State &state, EXKind kind)
{
    fit_polynomial(
        state, static_cast<int>(state.range(0)),
        [kind](int i, int count, double *x, double *y) {
            const double width = kind == EXKind::floats     ? 10.0
                                 : kind == EXKind::integers ? count - 2.0
                                                            : 0.001 * (count - 2);
            const double start = kind == EXKind::stamps ? 1.7e9 : 0.0;
            const double u = kind == EXKind::floats ? 10.0 * i / (count - 2) : kind == EXKind::integers ? i : 0.001 * i;
            *x = i + 1 == count ? start + 1e8 * width : start + u;
            *y = 1.0 + 0.05 * (*x - start) + (i + 1 == count ? 0.0 : 0.96 * ((i * 7919) % 1009 / 1009.0 - 0.5));
        },
        nullptr, 5);
}
BENCHMARK_CAPTURE(bm_polyfit_noisy_line_far, floats, EXKind::floats)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_noisy_line_far, integers, EXKind::integers)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_noisy_line_far, stamps, EXKind::stamps)->Arg(100000)->Unit(benchmark::kMillisecond);

// A log of time stamps one second apart from 1.7e9, the curve's values, one
// stamp of which reads 0 (a clock not yet set) or, beside it, lies 1e6 s
// early; degree 5.
static void bm_polyfit_stamp_log(benchmark::State &state, double odd_stamp)
{
    fit_polynomial(
        state, static_cast<int>(state.range(0)),
        [odd_stamp](int i, int count, double *x, double *y) {
            *x = i == count / 2 ? (odd_stamp < 0.0 ? 1.7e9 + odd_stamp : odd_stamp) : 1.7e9 + i;
            *y = curve(500.0 + 2500.0 * i / count);
        },
        nullptr, 5);
}
BENCHMARK_CAPTURE(bm_polyfit_stamp_log, one_stamp_0, 0.0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bm_polyfit_stamp_log, one_stamp_1e6_early, -1e6)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
