// Generate on the tool's central page over one range that covers a whole
// data line (200k points at degree 3, 1M at degree 5), from the click until
// the formulas, the C code and the calculated column are shown, in the
// table and on the chart, and a pick on the chart of such a line. The
// counter max_stall_ms is the longest time the event loop did not come
// round during the work.
#include "datafit/code_widget.h"
#include "datafit/data_input.h"
#include "datafit/fit/calc_points.h"
#include "datafit/fit/polyfit_algo.h"
#include "datafit/fitting_widget.h"
#include "datafit/formula_widget.h"
#include "datafit/k58340_main_widget.h"
#include "measured_lines.h"
#include "widgets/chart.h"
#include "widgets/line_edit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QEventLoop>
#include "datafit/data_table_model.h"
#include <QTimer>
#include <QtCharts/QLineSeries>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

// Fills the data page's table and lines as an import does.
void fill_page(CQvK58340MainWidget &page, const QList<QList<QPointF>> &lines)
{
    CQvDataTableModel *table = page.data_page()->findChild<CQvDataTableModel *>();
    const int rows = lines.first().size();
    table->set_row_count(0);
    table->set_column_count(lines.size() + 1);
    table->set_row_count(rows);
    QStringList headers{QStringLiteral("X")};
    for (int j = 0; j < lines.size(); ++j)
        headers << QStringLiteral("Y%1").arg(j);
    table->set_header_labels(headers);
    for (int r = 0; r < rows; ++r) {
        page.data_page()->set_number_cell(r, 0, QString::number(lines.first().at(r).x(), 'g', 6),
                                          lines.first().at(r).x());
        for (int j = 0; j < lines.size(); ++j)
            page.data_page()->set_number_cell(r, j + 1, QString::number(lines.at(j).at(r).y(), 'g', 6),
                                              lines.at(j).at(r).y());
    }
    page.data_page()->on_tableWidget_data_cellChanged(0, 0);
}

// Runs `work` with a ticking zero timer and returns the longest gap between
// ticks (the work itself counts as a gap when it never lets the loop run).
template <typename Work>
qint64 longest_stall_ns(Work work, QEventLoop *loop)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    ticker.start();
    work();
    if (loop != nullptr)
        loop->exec();
    return std::max(longest, clock.nsecsElapsed() - last);
}

void BM_generate_main_page(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const int degree = static_cast<int>(state.range(1));
    CQvK58340MainWidget page(nullptr, nullptr);
    page.show();
    const QList<QList<QPointF>> lines = measured_lines(count, 3);
    fill_page(page, lines);
    CQvFormulaWidget *formula = page.fitting_page()->get_formula_widget();
    formula->m_degree_lst[0] = static_cast<quint8>(degree);
    formula->m_x1_lst[0] = lines.first().first().x();
    formula->m_y1_lst[0] = lines.first().first().y();
    formula->m_x2_lst[0] = lines.first().last().x();
    formula->m_y2_lst[0] = lines.first().last().y();
    formula->m_x1_selected_lst[0] = formula->m_y1_selected_lst[0] = true;
    formula->m_x2_selected_lst[0] = formula->m_y2_selected_lst[0] = true;
    CQvDataTableModel *table = page.data_page()->findChild<CQvDataTableModel *>();

    qint64 max_stall_ns = 0;
    for (auto _ : state) {
        QEventLoop loop;
        // Done once the calculated column of the line is in the table and
        // its points on the chart (data and calculated lines alternate).
        QTimer done;
        done.setInterval(1);
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (table->columnCount() == 7 && table->has_text(count - 1, 2) && page.shown_lines().size() == 6
                && page.shown_lines().at(1).size() == count)
                loop.quit();
        });
        done.start();
        max_stall_ns = std::max(max_stall_ns, longest_stall_ns([&] { formula->on_pbtn_gen_formula_clicked(); }, &loop));
        if (page.fitting_page()->get_code_widget()->m_formula_lst.size() != 1)
            state.SkipWithError("no formula");
        state.PauseTiming();
        page.data_page()->on_pbtn_clear_clicked();
        fill_page(page, lines);
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = static_cast<double>(max_stall_ns) / 1e6;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_generate_main_page)
    ->Args({200000, 3})
    ->Args({1000000, 5})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A click with the mouse on a point of a data line of the chart, as the
// view receives it (the scene finds the series under the cursor), until the
// point edit holds the picked point.
void BM_pick_main_page(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    CQvK58340MainWidget page(nullptr, nullptr);
    page.resize(1200, 639);
    page.show();
    const QList<QList<QPointF>> lines = measured_lines(count, 3);
    fill_page(page, lines);
    QCoreApplication::processEvents();
    CQvLineEdit *edit = page.fitting_page()->findChild<CQvLineEdit *>(QStringLiteral("edit_x1_1"));
    CQvChart *chart = page.chart_view();
    QtCharts::QLineSeries *series = chart->series_list().at(1);
    const QPointF target = lines.at(1).at(count / 3);
    const QPoint at = chart->mapFromScene(chart->chart()->mapToScene(chart->chart()->mapToPosition(target, series)));
    for (auto _ : state) {
        state.PauseTiming();
        page.slot_clear_callout();  // the callout of the last pick would take the click
        emit edit->m_set_focus();
        state.ResumeTiming();
        QMouseEvent press(QEvent::MouseButtonPress, at, chart->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, chart->viewport()->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart->viewport(), &release);
        if (page.fitting_page()->get_focused_edit() != nullptr) {
            state.SkipWithError("nothing picked");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_pick_main_page)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The calculated points of one fitted polynomial at 200k values.
void BM_calc_formula_points(benchmark::State &state)
{
    QList<double> values;
    for (int i = 0; i < state.range(0); ++i)
        values << 500.0 + 2500.0 * i / state.range(0);
    const QString formula = QStringLiteral("0.0000000148 * (val)**3-0.0000266 * (val)**2+0.0372 * (val) + 7.1");
    for (auto _ : state)
        benchmark::DoNotOptimize(calc_formula_points(formula, values, false));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_calc_formula_points)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same points from the fit itself (its centred form in extended
// precision, each value rounded to 9 decimals), as a calculated column
// computes them.
void BM_calc_fit_points(benchmark::State &state)
{
    QList<double> values;
    QList<double> y;
    for (int i = 0; i < state.range(0); ++i) {
        values << 500.0 + 2500.0 * i / state.range(0);
        y << 7.1 + 0.0372 * values.last() - 0.0000266 * values.last() * values.last();
    }
    CQvPolyfitAlgo fit;
    double coefficients[8] = {};
    QString error;
    fit.polyfit(values, y, coefficients, 4, error);
    const SQvFittedPolynomial fitted = fit.fitted();
    for (auto _ : state)
        benchmark::DoNotOptimize(calc_fit_points(fitted, values, false, 9));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_calc_fit_points)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
