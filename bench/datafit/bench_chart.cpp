// The chart of the tool's central page over long data lines: the lines
// handed to the page (as an import or a change of the table hands them) until
// the chart is drawn, and the calculated view (each data line beside the
// points computed from its fit, dashed) likewise. The drawing is forced by
// rendering the chart view, as a paint of the window would.
#include "datafit/k58340_main_widget.h"
#include "measured_lines.h"
#include "widgets/chart.h"

#include <QCoreApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace {

// Hands `lines` to the page by `slot` and draws the chart, each iteration.
template <typename Slot>
void draw_lines(benchmark::State &state, const QList<QList<QPointF>> &lines, Slot slot)
{
    CQvK58340MainWidget page(nullptr, nullptr);
    page.resize(1200, 639);
    page.show();
    QCoreApplication::processEvents();
    const QList<QList<QPointF>> empty;
    for (auto _ : state) {
        (page.*slot)(lines);
        benchmark::DoNotOptimize(page.chart_view()->grab());
        state.PauseTiming();
        page.slot_update_chart(empty);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lines.size() * lines.first().size());
}

// Three data lines.
void BM_chart_data_lines(benchmark::State &state)
{
    draw_lines(state, measured_lines(static_cast<int>(state.range(0)), 3, 0.3),
               &CQvK58340MainWidget::slot_update_chart);
}
BENCHMARK(BM_chart_data_lines)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three data lines, each followed by its calculated line (as the data page
// hands them after Generate).
void BM_chart_calculated_lines(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const QList<QList<QPointF>> data = measured_lines(count, 3, 0.3);
    const QList<QList<QPointF>> calculated = measured_lines(count, 3, 0.0);
    QList<QList<QPointF>> lines;
    for (int j = 0; j < data.size(); ++j)
        lines << data.at(j) << calculated.at(j);
    draw_lines(state, lines, &CQvK58340MainWidget::slot_update_calac_chart);
}
BENCHMARK(BM_chart_calculated_lines)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
