// The register layout with a large register map: loading it until the
// module tab and the register bar exist, the first showing of its largest
// group page, and writing a Read All answer into every register.
#include "core/global_function.h"
#include "core/log_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "widgets/tab.h"

#include "big_register_map.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace qv_bench;

class CQvBigMap
{
public:
    QTemporaryDir folder;
    QStringList paths;
    CQvLogOperate writer{nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                         folder.path() + QStringLiteral("/Log")};
    CQvGlobalFunction services{nullptr, &writer, false};
    QMap<QString, quint16> adapter_params;

    CQvBigMap()
    {
        for (int m = 0; m < k_modules; ++m) {
            const QString path = folder.path() + QStringLiteral("/m%1.xml").arg(m);
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(module_file(m).toUtf8());
            }
            paths << path;
        }
    }

    std::unique_ptr<CQvAutoLayout> make_layout()
    {
        return std::make_unique<CQvAutoLayout>(
            nullptr, nullptr, &adapter_params, 42, 10, 1, 2, 3, 0, &services, QStringLiteral(".\\Resource\\fold.ico"),
            QStringLiteral(".\\Resource\\unfold.ico"), QStringLiteral(".\\Resource\\set.ico"),
            QStringLiteral(".\\Resource\\download.ico"), QStringLiteral(".\\Resource\\upload.ico"), 1, 1);
    }
};

// A layout with the map loaded and its module tab on screen.
std::unique_ptr<CQvAutoLayout> shown_layout(CQvBigMap &map)
{
    std::unique_ptr<CQvAutoLayout> layout = map.make_layout();
    QString message;
    layout->load_reg_cfg(map.paths, {}, message, true, false);
    CQvTab *modules = layout->get_module_tab();
    modules->resize(1000, 700);
    modules->show();
    QCoreApplication::processEvents();
    return layout;
}

void drain_log()
{
    // The log writer's thread takes what was logged between iterations.
    QCoreApplication::processEvents();
}

void BM_load_register_map(benchmark::State &state)
{
    CQvBigMap map;
    // Once beforehand: the program has made widgets (styles, fonts) before
    // it loads a map.
    {
        std::unique_ptr<CQvAutoLayout> warm = map.make_layout();
        QString message;
        warm->load_reg_cfg(map.paths, {}, message, true, false);
    }
    drain_log();
    for (auto _ : state) {
        std::unique_ptr<CQvAutoLayout> layout = map.make_layout();
        QString message;
        const bool loaded = layout->load_reg_cfg(map.paths, {}, message, true, false);
        if (!loaded || layout->get_module_tab() == nullptr || layout->get_register_bar() == nullptr ||
            layout->get_registers().size() != k_modules * k_groups * k_group_registers) {
            state.SkipWithError("the map did not load");
            break;
        }
        state.PauseTiming();
        layout.reset();
        drain_log();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_load_register_map)->Unit(benchmark::kMillisecond)->Iterations(5);

// The module tab is on screen with its first page; the time is that of
// turning to the largest group page (all are equally large here), whose
// widgets are made as it is shown.
void BM_first_show_of_largest_group(benchmark::State &state)
{
    CQvBigMap map;
    bool filled = true;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CQvAutoLayout> layout = shown_layout(map);
        CQvTab *modules = layout->get_module_tab();
        auto *pages = qobject_cast<CQvTab *>(modules->widget(0));
        int largest = 1;
        for (int i = 1; i < pages->count(); ++i) {
            const auto *group = qobject_cast<CQvChipRegGroup *>(pages->widget(i));
            if (group->get_registers().size() >
                qobject_cast<CQvChipRegGroup *>(pages->widget(largest))->get_registers().size()) {
                largest = i;
            }
        }
        auto *group = qobject_cast<CQvChipRegGroup *>(pages->widget(largest));
        state.ResumeTiming();
        pages->setCurrentIndex(largest);
        QCoreApplication::processEvents();
        state.PauseTiming();
        filled = filled && group->is_filled();
        modules->hide();
        layout.reset();
        drain_log();
        state.ResumeTiming();
    }
    if (!filled) {
        state.SkipWithError("the page was not filled");
    }
}
BENCHMARK(BM_first_show_of_largest_group)->Unit(benchmark::kMillisecond)->Iterations(5);

// One synchronisation record per Read All step, as the bar builds them
// (42-byte bursts), written into all 4000 registers; the module tab shows
// its first page, so that one page of controls follows the values.
void BM_read_all_synchronisation(benchmark::State &state)
{
    CQvBigMap map;
    std::unique_ptr<CQvAutoLayout> layout = shown_layout(map);
    const QList<SQvCommStep> steps = layout->get_register_bar()->build_read_steps(layout->get_registers());
    QList<SQvRegSyncRecord> records;
    quint32 seed = 1;
    for (const SQvCommStep &step : steps) {
        SQvRegSyncRecord record;
        record.step = step;
        record.answer.ok = true;
        record.answer.len = quint16(step.count);
        for (quint32 k = 0; k < step.count; ++k) {
            seed = seed * 1103515245u + 12345u;
            record.answer.data[k] = (seed >> 16) & 0xFFu;
        }
        records << record;
    }
    for (auto _ : state) {
        for (const SQvRegSyncRecord &record : qAsConst(records)) {
            layout->synchronize_registers(record, 1);
        }
        state.PauseTiming();
        drain_log();
        state.ResumeTiming();
    }
    state.counters["steps"] = double(records.size());
    layout->get_module_tab()->hide();
}
BENCHMARK(BM_read_all_synchronisation)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
