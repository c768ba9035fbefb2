// One live-graph update: new data for every series of a chart, then one
// render of the chart into an offscreen image. Reported as milliseconds per
// update; a live graph needs 50 ms or less (20 updates a second) with 8
// series of 100k points.
#include "widgets/chart.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QVector<QVector<QPointF>> make_series(int series, int points, int shift)
{
    QVector<QVector<QPointF>> lists;
    for (int s = 0; s < series; ++s) {
        QVector<QPointF> list;
        list.reserve(points);
        for (int i = 0; i < points; ++i) {
            const double x = static_cast<double>(i) / points * 1000.0;
            const double noise = ((i * 7919 + s * 104729 + shift * 31) % 1000) / 100.0;
            list.append(QPointF(x, 50 + 40 * std::sin(x / 40.0 + s + shift * 0.1) + noise));
        }
        lists.append(list);
    }
    return lists;
}

void BM_ChartUpdate(benchmark::State &state)
{
    const int series = static_cast<int>(state.range(0));
    const int points = static_cast<int>(state.range(1));
    QStringList names;
    for (int s = 0; s < series; ++s)
        names << QStringLiteral("S%1").arg(s);
    const SQvChartAxisCfg x_cfg{false, 0, 1000, QStringLiteral("%.1f"), QStringLiteral("X"), true, 0, true};
    const SQvChartAxisCfg y_cfg{false, -10, 110, QStringLiteral("%.1f"), QStringLiteral("Y"), true, 0, true};
    CQvChart chart(nullptr, QStringLiteral("bench"), names, true, false, false, false, x_cfg, y_cfg, true, true);
    chart.resize(1200, 600);
    chart.show();
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);

    // Two data generations, alternated, so every update replaces the data.
    const QVector<QVector<QPointF>> data[2] = {make_series(series, points, 0), make_series(series, points, 1)};
    int generation = 0;
    for (auto _ : state) {
        chart.set_points(data[generation]);
        generation ^= 1;
        QPainter painter(&image);
        chart.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = static_cast<double>(series) * points;
}

}  // namespace

BENCHMARK(BM_ChartUpdate)
    ->ArgNames({"series", "points"})
    ->ArgsProduct({{1, 8, 16}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
