// Evaluator throughput on formula texts of the kinds the register pages and
// tools use.
#include "core/formula.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// The list is built on the first call and lives until the program ends, so callers may keep the
// returned reference.
const QStringList &formula_mix()
{
    static const QStringList formulas = {
        QStringLiteral("val*0.5-64"),
        QStringLiteral("(3+val)*2"),
        QStringLiteral("round(val*3.3/4095,3)"),
        QStringLiteral("(val>>4)&15"),
        QStringLiteral("val|256"),
        QStringLiteral("20log(val/1024)"),
        QStringLiteral("10**(val/20)"),
        QStringLiteral("(val-32768)//256"),
        QStringLiteral("val%7+e"),
        QStringLiteral("((val<<2)^255)&4095"),
    };
    return formulas;
}

// The value 1234 is put into every text before the timed loop, so only evaluation is timed here;
// bm_calc_formula_value passes formula and value together on each pass.
void bm_calc_expression(benchmark::State &state)
{
    QStringList texts;
    for (const QString &formula : formula_mix())
        texts.append(substitute_formula_value(formula, 1234));
    qint64 n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calc_expression(texts.at(static_cast<int>(n % texts.size()))));
        ++n;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(bm_calc_expression);

void bm_calc_formula_value(benchmark::State &state)
{
    const QStringList &formulas = formula_mix();
    qint64 n = 0;
    for (auto _ : state) {
        const QString &formula = formulas.at(static_cast<int>(n % formulas.size()));
        // The mask keeps the value within 0 to 65535. At n = 65536 it is 0 again while the formula
        // index is 6, so later rounds pair formulas with other values.
        benchmark::DoNotOptimize(calc_formula_value(formula, static_cast<double>(n & 0xFFFF), 2));
        ++n;
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(bm_calc_formula_value);

void bm_long_expression(benchmark::State &state)
{
    // Each group adds 8 characters and 2 to the result: Arg(10) gives 81 characters that evaluate
    // to 21.
    QString text = QStringLiteral("1");
    for (int i = 0; i < state.range(0); ++i)
        text += QStringLiteral("+(2*3-4)");
    for (auto _ : state)
        benchmark::DoNotOptimize(calc_expression(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(bm_long_expression)->Arg(10)->Arg(100)->Arg(1000);

// round(round(...round(1.26,1)...,1),1) with the given depth: the rewrite
// of the round calls must stay linear in the text's length.
void bm_nested_round(benchmark::State &state)
{
    const int depth = static_cast<int>(state.range(0));
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("round(");
    text += QStringLiteral("1.26");
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral(",1)");
    for (auto _ : state)
        benchmark::DoNotOptimize(calc_expression(text));
    // Each level adds 9 characters around the 4 of the number, so depth 3000 gives 27004. With
    // linear cost the reported rate stays roughly level as depth grows; quadratic cost would cut
    // it about tenfold per step.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(bm_nested_round)->Arg(3000)->Arg(30000)->Arg(300000)->Unit(benchmark::kMillisecond);

}  // namespace
