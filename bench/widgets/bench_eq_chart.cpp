// One step of a band-point drag on the equaliser chart: update_band with a
// new frequency and gain for one of 16 bands, with phase curves shown and
// the totals recomputed from every band. Reported as milliseconds per
// update; dragging stays smooth below 5 ms. The second benchmark adds one
// render of the chart into an offscreen image, as the screen would redraw.
#include "widgets/eq_chart.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QStringList kTypes{QStringLiteral("Peak"),     QStringLiteral("LowShelf"), QStringLiteral("HighShelf"),
                         QStringLiteral("HighPass"), QStringLiteral("LowPass"),  QStringLiteral("AllPass")};

std::unique_ptr<CQvEqChart> make_chart(int bands)
{
    QStringList names;
    for (int i = 0; i < bands; ++i) {
        names << QStringLiteral("EQ%1").arg(i + 1);
    }
    const SQvEqAxisCfg frequency{20, 22000, QString(), false};
    const SQvEqAxisCfg left{-180, 180, QString(), true};
    const SQvEqAxisCfg right{-30, 30, QString(), true};
    auto chart = std::make_unique<CQvEqChart>(names, frequency, left, right, QStringLiteral("bench"), QStringList(),
                                              false, true);
    chart->resize(1000, 500);
    chart->show();
    chart->set_phase_visible(true);
    for (int i = 0; i < bands; ++i) {
        // Band types in turn; the pass bands with four sections.
        const QString type = kTypes.at(i % kTypes.size());
        chart->set_band(names.at(i), true, 30.0 * (i + 1) * (i + 1), (i % 5) - 2.0, type, 0.9, 48, false);
    }
    return chart;
}

// The frequency of the dragged band sweeps 200 Hz to about 8 kHz.
double drag_frequency(int step)
{
    return 200.0 + (step % 400) * 20.0;
}

void BM_EqDragUpdate(benchmark::State &state)
{
    const int bands = static_cast<int>(state.range(0));
    auto chart = make_chart(bands);
    int step = 0;
    for (auto _ : state) {
        chart->update_band(QStringLiteral("EQ1"), true, drag_frequency(step), 3.0 + (step % 7), QStringLiteral("Peak"),
                           0.9, 12, false);
        ++step;
    }
}

void BM_EqDragUpdateAndRender(benchmark::State &state)
{
    const int bands = static_cast<int>(state.range(0));
    auto chart = make_chart(bands);
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        chart->update_band(QStringLiteral("EQ1"), true, drag_frequency(step), 3.0 + (step % 7), QStringLiteral("Peak"),
                           0.9, 12, false);
        ++step;
        QPainter painter(&image);
        chart->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

BENCHMARK(BM_EqDragUpdate)->ArgName("bands")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EqDragUpdateAndRender)->ArgName("bands")->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
