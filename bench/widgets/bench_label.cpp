// Building a formula label, as a register page does for a field of the
// given width (end = 2^bits - 1). The cost must stay flat once the range
// exceeds the precomputed entries: an 8-bit and a 32-bit field should take
// about the same time per label.
#include "widgets/combo_box.h"
#include "widgets/label.h"

#include <benchmark/benchmark.h>

namespace {

void build_formula_label(benchmark::State &state)
{
    const int bits = int(state.range(0));
    const quint32 end = bits >= 32 ? 0xFFFFFFFFu : (quint32(1) << bits) - 1;
    for (auto _ : state) {
        CQvLabel label(nullptr, QStringLiteral("field"), QStringLiteral("SIGNIFICANT"), true, quint8(bits),
                       QvEntryList(), 0, end, QStringLiteral("val*0.5-3"), QStringLiteral("dB"), false, 0, QString());
        benchmark::DoNotOptimize(label.value());
    }
}

// A 16-bit formula combo box: 65536 entries built, 20 shown.
void build_formula_combo(benchmark::State &state)
{
    const quint16 end = quint16((1u << state.range(0)) - 1);
    for (auto _ : state) {
        CQvComboBox box(nullptr, QStringLiteral("field"), QString(), false, false, true, 0, QvEntryList(),
                        QStringLiteral("val*0.5"), 0, end, false, quint8(state.range(0)));
        benchmark::DoNotOptimize(box.value());
    }
}

}  // namespace

BENCHMARK(build_formula_label)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(build_formula_combo)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
