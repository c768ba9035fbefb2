// The monitor page with the delivered layout: showing a whole record (both
// tables full) and packing it again, as a load does before it takes the
// file, and packing alone, as a save does, of what was loaded and of values
// the engineer typed into every scaled box.
#include <benchmark/benchmark.h>

#include <QDoubleSpinBox>
#include <QTemporaryDir>
#include <QtGlobal>

#include "core/global_function.h"
#include "core/log_operate.h"
#include "pages/monitor_module.h"
#include "support/test_paths.h"

namespace {

// The page with a services object, which its two's complement widths need.
struct SMonitorBench
{
    QTemporaryDir folder;
    CQvLogOperate writer{nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                         folder.path() + QStringLiteral("/Log")};
    CQvGlobalFunction global{nullptr, &writer, false};
    CQvMonitorModule page{qv_source_dir() + QStringLiteral("/resources/program/Layout/qv_monitor_cfg.XML"),
                          QString(),
                          nullptr,
                          &global,
                          QStringLiteral("QV1234"),
                          QStringLiteral("v1.2.3")};
};

// The page's own settings with both tables full: negative minima and
// volumes in 16-bit two's complement, volumes in half steps through the
// layout's formulas.
SQvMonitorParam full_record(const CQvMonitorModule &page)
{
    SQvMonitorParam record = page.pack_config();
    record.temp_table_num = 8;
    record.vol_table_num = 8;
    record.temp_table.clear();
    record.vol_table.clear();
    for (quint16 i = 0; i < 8; ++i) {
        record.temp_table.append({quint16(65521 - i), quint16(20 + i), quint16(300 + i), quint16(65515 - i), 40u + i});
        record.vol_table.append({quint16(65530 - i), quint16(60 + i), quint16(700 + i), quint16(65500 + i), 80u + i});
    }
    return record;
}

// One iteration each, out of line so that an instruction count can take
// them alone (callgrind --toggle-collect).
Q_NEVER_INLINE int show_and_pack_once(CQvMonitorModule &page, const SQvMonitorParam &record)
{
    page.unpack_config(record);
    return page.pack_config().temp_table.size();
}

Q_NEVER_INLINE int pack_once(const CQvMonitorModule &page)
{
    return page.pack_config().temp_table.size();
}

void monitor_show_and_pack(benchmark::State &state)
{
    SMonitorBench bench;
    const SQvMonitorParam record = full_record(bench.page);
    for (auto _ : state)
        benchmark::DoNotOptimize(show_and_pack_once(bench.page, record));
}

void monitor_pack_loaded(benchmark::State &state)
{
    SMonitorBench bench;
    bench.page.unpack_config(full_record(bench.page));
    for (auto _ : state)
        benchmark::DoNotOptimize(pack_once(bench.page));
}

void monitor_pack_typed(benchmark::State &state)
{
    SMonitorBench bench;
    bench.page.unpack_config(full_record(bench.page));
    for (QDoubleSpinBox *box : bench.page.findChildren<QDoubleSpinBox *>()) {
        if (box->objectName().contains(QStringLiteral("volume")))
            box->setValue(-12.5);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pack_once(bench.page));
}

}  // namespace

BENCHMARK(monitor_show_and_pack)->Unit(benchmark::kMicrosecond);
BENCHMARK(monitor_pack_loaded)->Unit(benchmark::kMicrosecond);
BENCHMARK(monitor_pack_typed)->Unit(benchmark::kMicrosecond);
