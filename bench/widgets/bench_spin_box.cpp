// A double spin box of a Q11 field (step 1/2048, 16 bits): showing every raw
// value of the field as a register page does after a read, and stepping
// through 2048 raw values as the arrow keys do.
#include "widgets/double_spin_box.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <memory>

namespace {

constexpr double k_step = 1.0 / 2048;

CQvDoubleSpinBox *q11_box()
{
    return new CQvDoubleSpinBox(nullptr, QStringLiteral("field"), true, QString(), QString(), 0, k_step, -16,
                                32767 * k_step, 0, false);
}

// One iteration each, out of line so that an instruction count can take
// them alone (callgrind --toggle-collect).
Q_NEVER_INLINE quint32 set_every_raw_once(CQvDoubleSpinBox &box)
{
    for (quint32 raw = 0; raw < 65536; ++raw)
        box.set_value(raw);
    return box.value();
}

Q_NEVER_INLINE quint32 step_up_once(CQvDoubleSpinBox &box)
{
    box.set_value(0);
    for (int i = 0; i < 2048; ++i)
        box.stepBy(1);
    return box.value();
}

void spin_box_set_every_raw(benchmark::State &state)
{
    const std::unique_ptr<CQvDoubleSpinBox> box(q11_box());
    for (auto _ : state)
        benchmark::DoNotOptimize(set_every_raw_once(*box));
}

void spin_box_step_up(benchmark::State &state)
{
    const std::unique_ptr<CQvDoubleSpinBox> box(q11_box());
    for (auto _ : state)
        benchmark::DoNotOptimize(step_up_once(*box));
}

}  // namespace

BENCHMARK(spin_box_set_every_raw)->Unit(benchmark::kMillisecond);
BENCHMARK(spin_box_step_up)->Unit(benchmark::kMillisecond);
