#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <cmath>

#include "datafit/fit/polyfit_algo.h"

// Least-squares fit at degree 5 over a smooth measured-like curve.
static void bm_polyfit_degree5(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    QList<double> x;
    QList<double> y;
    x.reserve(count);
    y.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double v = 500.0 + 2500.0 * i / count;
        x << v;
        y << 12.0 + 0.02 * v - 3.5e-6 * v * v + 0.3 * std::sin(v / 150.0);
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit.polyfit(x, y, coefficients, 6, error));
        benchmark::DoNotOptimize(coefficients);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(bm_polyfit_degree5)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same fit over points bunched within 1e-9 of 0 and one at 1, so that
// the sums cannot tell the powers apart: the points are then factorised
// one at a time and the solution checked in a Newton basis.
static void bm_polyfit_degree5_bunched(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    QList<double> x;
    QList<double> y;
    x.reserve(count);
    y.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double v = i + 1 < count ? 1e-9 * i / count : 1.0;
        x << v;
        y << 12.0 + 0.3 * std::sin(i + 1 < count ? 6.0 * i / count : 0.5);
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit.polyfit(x, y, coefficients, 6, error));
        benchmark::DoNotOptimize(coefficients);
    }
    if (fit.solved_by_sums())
        state.SkipWithError("solved by the sums: the factorisation was not measured");
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(bm_polyfit_degree5_bunched)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
