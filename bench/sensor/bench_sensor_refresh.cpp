// The sensor launcher's graph refresh against the simulated bridge board
// for 30 s: the reference launcher's chip with 8 channel registers, a tail
// field and a status lamp on the data graph page, which is shown
// (offscreen). Reports readings per second and the CPU time of the program
// itself (the process's CPU time less the board's) in percent of one core.
// The board answers after 4 ms (an I2C bridge) or at once.
#include "comm/comm_operate.h"
#include "comm/hid_device_interface.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "support/comm/board_meter.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/tab.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <sys/resource.h>
#include <time.h>

namespace {

using qv_bench::CBoardMeter;

class CBenchGraphLaunch : public CQvSensorRefLaunch
{
public:
    using CQvSensorRefLaunch::CQvSensorRefLaunch;

    // Fills the configuration from constants and ignores the settings: one group, one chart and
    // one status item.
    bool graph_module_check(SQvSensorGraphSettings &, SQvSensorGraphConfig &config) override
    {
        SQvSensorGraphGroup channels;
        channels.shown_to_users = true;
        channels.per_channel = true;
        SQvGraphChartInfo chart;
        chart.name = QStringLiteral("Channels");
        // Both ends are included, which gives eight curves. The address is the source number and
        // its distance from 0x10 gives the name, so 0x13 becomes CH3.
        for (quint32 a = 0x10; a <= 0x17; ++a) {
            channels.addresses << a;
            SQvGraphCurveInfo curve;
            curve.source_number = int(a);
            curve.plot_item.name = QStringLiteral("CH%1").arg(a - 0x10);
            chart.curves << curve;
        }
        // The tail address comes after the channels, so the group holds nine addresses with 0x01
        // last, while field_names lists the tail field alone.
        channels.addresses << 0x01;
        channels.field_names = QStringList{QStringLiteral("SCANPERIOD")};
        SQvGraphCurveInfo tail;
        // The tail curve is described by a kind and a field name, where the channel curves set
        // only a number.
        tail.source_kind = 1;
        tail.source_name = QStringLiteral("SCANPERIOD");
        tail.plot_item.name = QStringLiteral("Scan");
        chart.curves << tail;
        config.groups = {channels};
        config.charts = {chart};
        SQvSensorStatusItem lamp;
        lamp.level_mask = 0x2;
        lamp.title = QStringLiteral("Identity");
        lamp.field_names = QStringList{QStringLiteral("ID")};
        config.status_items = {lamp};
        config.status_addresses = {0x00};
        return true;
    }
};

void BM_SensorGraphRefresh(benchmark::State &state)
{
    const int latency_ms = int(state.range(0));
    const int seconds = int(state.range(1));
    CQvSensorRefFixture fixture;
    CBoardMeter meter(fixture.board());
    // The meter is a local installed by its address, so both ways out of this function install the
    // fixture's board again before the meter is destroyed.
    CQvHidDeviceInterface::install(&meter);
    auto *launch = fixture.start<CBenchGraphLaunch>(QStringLiteral("QSR302"));
    // The order matters: the page is looked at only if there is a launcher, and the link is tried
    // only if both exist.
    if (launch == nullptr || !launch->data_graph_page || !fixture.link()) {
        state.SkipWithError("no launcher, graph page or link");
        CQvHidDeviceInterface::install(fixture.board());
        return;
    }
    // Set after the link is made, so start-up does not run with the chosen latency.
    fixture.board()->set_latency(latency_ms);
    // Each channel gets a different value, from 1600 at 0x10 to 2300 at 0x17.
    for (quint32 a = 0x10; a <= 0x17; ++a)
        fixture.board()->set_register_value(CQvSensorRefFixture::k_dev_addr, a, a * 100);
    launch->comm->set_chip_connected(true);
    launch->resize(1280, 800);
    launch->show();
    launch->central_tabs->setCurrentWidget(launch->data_graph_page);
    // Index 0 is the single chart that graph_module_check configures.
    launch->data_graph_page->get_shown_charts() = {0};
    QApplication::processEvents();

    // Declared outside the loop because the counters below read it; with more than one iteration
    // they would show the last one.
    qv_bench::SRefreshFigures figures;
    for (auto _ : state) {
        // Refreshing starts before the measurement and is closed after it. Only the elapsed time
        // from measure_refresh is reported, so neither call counts.
        launch->update_graph_regs(true);
        figures = qv_bench::measure_refresh(meter, fixture.board(), seconds);
        launch->close_graph_module(false);
        state.SetIterationTime(figures.elapsed);
    }
    // Gives the communication up to 5000 ms to become idle before the figures are reported and the
    // meter is replaced.
    fixture.wait([&] { return launch->comm->is_idle(); }, 5000);
    state.counters["requests_per_s"] = double(figures.readings) / figures.elapsed;
    // CPU time over elapsed time: 1.5 s of CPU in a 30 s run gives 5 percent.
    state.counters["own_cpu_percent"] = 100.0 * figures.own_cpu / figures.elapsed;
    state.counters["board_cpu_percent"] = 100.0 * figures.board_cpu / figures.elapsed;
    state.SetLabel(QStringLiteral("board answers after %1 ms").arg(latency_ms).toStdString());
    CQvHidDeviceInterface::install(fixture.board());
}

}  // namespace

// The arguments are the latency in milliseconds and the seconds to measure. UseManualTime belongs
// with the SetIterationTime call in the loop, and a single iteration already lasts the full 30 s.
BENCHMARK(BM_SensorGraphRefresh)
    ->Args({4, 30})
    ->Args({0, 30})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
