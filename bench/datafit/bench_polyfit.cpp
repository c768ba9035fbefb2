#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <cmath>
#include <functional>

#include "datafit/fit/polyfit_algo.h"

namespace {

// Fits the degree-5 polynomial to `count` points (x, y) = point(i) in a
// loop; false from `by_sums` marks a run whose sums did not solve it.
void fit_degree5(benchmark::State &state, const std::function<void(int, int, double *, double *)> &point,
                 bool *by_sums = nullptr)
{
    const int count = static_cast<int>(state.range(0));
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
    double coefficients[8] = {};
    QString error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit.polyfit(x, y, coefficients, 6, error));
        benchmark::DoNotOptimize(coefficients);
    }
    if (by_sums != nullptr)
        *by_sums = fit.solved_by_sums();
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// Least-squares fit at degree 5 over a smooth measured-like curve.
static void bm_polyfit_degree5(benchmark::State &state)
{
    fit_degree5(state, [](int i, int count, double *x, double *y) {
        const double v = 500.0 + 2500.0 * i / count;
        *x = v;
        *y = 12.0 + 0.02 * v - 3.5e-6 * v * v + 0.3 * std::sin(v / 150.0);
    });
}
BENCHMARK(bm_polyfit_degree5)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same fit over points bunched within 1e-5 of 0 and one at 1, so that
// the sums cannot tell the powers apart: the points are then factorised
// one at a time and the solution checked and corrected in a Newton basis.
static void bm_polyfit_degree5_bunched(benchmark::State &state)
{
    bool by_sums = false;
    fit_degree5(
        state,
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
