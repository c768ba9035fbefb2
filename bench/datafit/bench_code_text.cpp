// The texts' part of Generate over one range that covers a whole data line
// at degree 5: the coefficient texts of the fit, what its C function misses
// the fit by in float arithmetic at every point, and the function's text.
#include "datafit/fit/code_text.h"
#include "datafit/fit/formula_text.h"
#include "datafit/fit/polyfit_algo.h"
#include "measured_lines.h"

#include <benchmark/benchmark.h>

namespace {

void BM_code_text(benchmark::State &state)
{
    const QList<QPointF> line = measured_lines(static_cast<int>(state.range(0)), 1).first();
    QList<double> x;
    QList<double> y;
    for (const QPointF &point : line) {
        x << point.x();
        y << point.y();
    }
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    if (!fit.polyfit(x, y, coefficients, 6, error)) {
        state.SkipWithError("no fit");
        return;
    }
    CQvExactDecimal exact[CQvPolyfitAlgo::k_max_unknowns];
    for (int k = 0; k < CQvPolyfitAlgo::k_max_unknowns; ++k)
        exact[k] = fit.exact_power_coefficient(k);
    const QList<QPointF> bounds{{x.first(), x.last()}};
    for (auto _ : state) {
        const QStringList texts = fitted_coefficient_texts(exact, CQvPolyfitAlgo::k_max_unknowns, x, 1e-8);
        const SQvFloatReach reach = float_code_reach(texts, fit.fitted(), x, 1e-8, 5e-10);
        benchmark::DoNotOptimize(gen_piecewise_code(0, {polynomial_text(5, texts, false)}, bounds, false, {reach}));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_code_text)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
