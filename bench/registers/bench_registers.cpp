// Hot paths of the register model: turning a register list into request
// steps, and distributing a read-back value into a register's fields.
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/reg_request_builder.h"

#include <benchmark/benchmark.h>

#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace {

// count registers at consecutive addresses of four modules (32-bit
// addresses, which carry them all), every 16th not continuable and every
// 50th not readable.
std::vector<std::unique_ptr<CQvChipRegister>> make_registers(int count)
{
    std::vector<std::unique_ptr<CQvChipRegister>> registers;
    registers.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto reg = std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString());
        // The + 1 keeps the quotient at 3 or below and the divisor above zero for counts under 4.
        // With 10000 registers the divisor is 2501, so register 2500 still gets base 0, 2501 gets
        // 0x10000 and 9999 gets 0x30000.
        reg->set_base_addr(quint32(i / (count / 4 + 1)) * 0x10000u);
        reg->set_addr(quint32(i));
        reg->set_addr_bits(32);
        // Both patterns start at i = 0, so the first register is neither continuable nor readable,
        // and the two meet again at every multiple of 400.
        reg->set_continuable(i % 16 != 0);
        reg->set_readable(i % 50 != 0);
        reg->set_value(quint32(i) & 0xFFu, false);
        registers.push_back(std::move(reg));
    }
    return registers;
}

void BM_build_read_steps(benchmark::State &state)
{
    // Owns the registers for the whole run; the list below holds bare pointers into it, so it must
    // outlive the loop.
    const auto owned = make_registers(int(state.range(0)));
    QList<CQvChipRegister *> list;
    for (const auto &reg : owned) {
        list.append(reg.get());
    }
    for (auto _ : state) {
        // The list is made and destroyed inside the loop, so the time covers freeing the steps as
        // well as building them.
        QList<SQvCommStep> steps =
            CQvRegRequestBuilder::build_steps(list, 1, 1, 10, 42, QString(), 1, true, {}, nullptr, nullptr);
        benchmark::DoNotOptimize(steps);
    }
    // Items are registers handed in, not steps produced, so the rate stays comparable when
    // registers are merged or left out.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_build_read_steps)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_build_filtered_write_steps(benchmark::State &state)
{
    const auto owned = make_registers(int(state.range(0)));
    QList<CQvChipRegister *> list;
    for (const auto &reg : owned) {
        list.append(reg.get());
    }
    // Built once before the loop, so that its allocation is not timed.
    const QList<quint32> skip{0x10, 0x20, 0x30};
    for (auto _ : state) {
        QList<SQvCommStep> steps = CQvRegRequestBuilder::build_steps(list, 2, 1, 10, 800, QStringLiteral("^0x0"), 1,
                                                                     false, skip, nullptr, nullptr);
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_build_filtered_write_steps)->Arg(10000)->Unit(benchmark::kMillisecond);

// A 32-bit register with 32 one-bit fields; with_widgets builds its box, so
// that every field also refreshes its label and check box.
void BM_distribute_read(benchmark::State &state)
{
    const bool with_widgets = state.range(0) != 0;
    auto reg = std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString());
    reg->set_name(QStringLiteral("CTRL"));
    reg->set_data_bits(32);
    for (int bit = 0; bit < 32; ++bit) {
        auto *field = new CQvChipRegField(reg.get(), nullptr);
        const QMap<QString, QString> attributes{{QStringLiteral("name"), QStringLiteral("B%1").arg(bit)},
                                                {QStringLiteral("len"), QStringLiteral("1")},
                                                {QStringLiteral("type"), QStringLiteral("Flag")}};
        field->load_attributes(&attributes);
        field->set_storable(true);
        // The segment names the register set up above, so both must say CTRL. Bit 5, for example,
        // gives field B5 with bitr 5, bitf 0 and len 1; no two fields share a bitr.
        field->add_segment({{QStringLiteral("name"), QStringLiteral("CTRL")},
                            {QStringLiteral("bitr"), QString::number(bit)},
                            {QStringLiteral("bitf"), QStringLiteral("0")},
                            {QStringLiteral("len"), QStringLiteral("1")}});
        field->add_register(reg.get());
        reg->add_field(field);
    }
    // Runs once, before timing starts; a failure ends the benchmark without a measurement.
    if (with_widgets && !reg->create_layout(QString(), QString(), false)) {
        state.SkipWithError("no box");
        return;
    }
    quint32 value = 0;
    for (auto _ : state) {
        // Unsigned arithmetic wraps at 32 bits. Multiplier and increment are both odd, so bit 0
        // flips on every pass and no two successive values are equal; the first is 0x3C6EF35F.
        value = value * 1664525u + 1013904223u;
        // The value goes in first, since refresh_fields is given none of its own.
        reg->set_value(value, true);
        reg->refresh_fields(true);
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_distribute_read)->ArgName("widgets")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
