// The custom graph page reading 16 registers again and again through the
// whole communication path (queue, adapter, bridge framing, USB HID link)
// from the simulated bridge board, its panel shown (offscreen), for 30 s:
// readings per second and the CPU time of the program itself, that is the
// process's CPU time less the board's, in percent of one core. The board
// answers after 4 ms (an I2C bridge reading 16 words) or at once (the
// ceiling of the loop).
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <sys/resource.h>
#include <time.h>

#include "comm/comm_operate.h"
#include "comm/hid_device_interface.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "support/comm/board_meter.h"
#include "support/comm/log_recorder.h"
#include "support/comm/sim_bridge_board.h"
#include "support/registers/chip_pages_rig.h"
#include "widgets/line_edit.h"

namespace {

using qv_bench::CBoardMeter;

// Measures how fast the custom graph page repeats its readings and what CPU time that costs. A rig
// supplies the simulated board, the link and a layout loaded from a small generated map, while a
// meter stands in front of the board as the installed HID interface. The page's start button
// begins the loop, measure_refresh watches it for the given seconds, and a second click ends it.
// The figures become counters, and a run that left the first register without history is reported
// as an error.
constexpr int k_rows = 16;

// Writes a map of 16 registers of 32 bits at 0x10 to 0x1F, plus CTRL at 0x40 with a one-bit flag.
// The path is returned even if the file could not be opened; nothing is reported here.
QString graph_map(const QString &folder)
{
    QString registers;
    for (int i = 0; i < k_rows; ++i)
        registers += QStringLiteral("<Reg name=\"R%1\" group=\"G\" addr=\"0x%2\"/>\n").arg(i).arg(0x10 + i, 0, 16);
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chip>\n<BasicCfg><module>GRAPH</module>"
                       "<showable>true</showable><base_addr>0x0</base_addr><reg_addr_bits>16</reg_addr_bits>"
                       "<reg_bits>32</reg_bits></BasicCfg>\n<Groups><Group name=\"G\"><Block name=\"C\"/>"
                       "</Group></Groups>\n<Registers>\n%1<Reg name=\"CTRL\" group=\"G\" addr=\"0x40\"/>\n"
                       "</Registers>\n<Fields><Field name=\"EN\" block=\"C\" type=\"Flag\" len=\"1\">"
                       "<Reg name=\"CTRL\" bitr=\"0\" bitf=\"0\" len=\"1\"/></Field></Fields>\n</Chip>\n")
            .arg(registers);
    const QString path = folder + QStringLiteral("/graph_map.xml");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
}

void BM_GraphRefresh(benchmark::State &state)
{
    const int latency_ms = int(state.range(0));
    const int seconds = int(state.range(1));
    QTemporaryDir folder;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder.path());
    {
        CQvLogRecorder log;
        CQvChipPagesRig rig(log.global());
        CBoardMeter meter(rig.board());
        // Installed before the link is made, so that the link goes through the meter. The meter is
        // destroyed before the rig, so each way out of this block must first put the board back as
        // the interface.
        CQvHidDeviceInterface::install(&meter);
        rig.board()->set_latency(latency_ms);
        // Each row has its own value: the register at 0x13 answers 3000.
        for (int i = 0; i < k_rows; ++i)
            rig.board()->set_register_value(CQvChipPagesRig::k_dev_addr, quint32(0x10 + i), quint32(i * 1000));
        if (!rig.link() || !rig.load({graph_map(folder.path())})) {
            state.SkipWithError("no link or no register map");
            // This early return misses the clean-up at the end, so the interface and the current
            // folder are restored here.
            CQvHidDeviceInterface::install(rig.board());
            QDir::setCurrent(saved);
            return;
        }
        // Declared before the page, which gets their addresses, so that they outlive it.
        QPushButton lock_first;
        QPushButton lock_second;
        rig.adapter_params.insert(QStringLiteral("timeout"), 200);
        CQvCustomGraphModule page(2, 4, &rig.adapter_params, rig.comm(), rig.layout(), log.global(),
                                  rig.layout()->get_register_bar(), &lock_first, &lock_second, nullptr);
        page.resize(1280, 800);
        page.show();
        page.get_line_num_box()->setValue(k_rows);
        for (int i = 0; i < k_rows; ++i)
            page.get_address_edits().at(i)->set_value(quint32(0x10 + i));
        QApplication::processEvents();

        // Yields null when the layout has no register at 0x10; the check after the run tests for
        // that first.
        CQvChipRegister *first = rig.layout()->get_regs_by_addr({0x10}).value(0);
        qv_bench::SRefreshFigures figures;
        for (auto _ : state) {
            page.get_panel()->get_start_button()->click();
            figures = qv_bench::measure_refresh(meter, rig.board(), seconds);
            page.get_panel()->get_start_button()->click();
            // The iteration's time is the span the meter measured, so neither the clicks nor the
            // set-up count.
            state.SetIterationTime(figures.elapsed);
        }
        // Runs the event loop for another 300 ms after the stop, so that answers still under way
        // can be delivered before the history is examined.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
        if (first == nullptr || first->get_value_history()->isEmpty())
            state.SkipWithError("no value reached the chart");
        state.counters["readings_per_s"] = double(figures.readings) / figures.elapsed;
        // Share of one core: 1.5 s of CPU time in 30 s gives 5 percent. Several busy threads
        // together can exceed 100.
        state.counters["own_cpu_percent"] = 100.0 * figures.own_cpu / figures.elapsed;
        state.counters["board_cpu_percent"] = 100.0 * figures.board_cpu / figures.elapsed;
        state.SetLabel(QStringLiteral("board answers after %1 ms").arg(latency_ms).toStdString());
        // Puts the board back while the meter still exists; its destructor runs at the end of this
        // block.
        CQvHidDeviceInterface::install(rig.board());
    }
    QDir::setCurrent(saved);
}
// The arguments are the board's latency in milliseconds and the seconds to measure. One iteration
// is enough, since it already averages over the whole span.
BENCHMARK(BM_GraphRefresh)->Args({4, 30})->Args({0, 30})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
