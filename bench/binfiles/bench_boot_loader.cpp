// A 64 KiB firmware image written by the bootloader page through the queue,
// the adapter, the USB HID link and the simulated board's flash controller
// answering at once (busy for one status read after each command): the
// template path, one job at a time with its status check (about 50,000
// jobs), and the direct path (2,048 write steps of 8 words in one job at a
// frame limit of 42). BM_LinkAndBoardOnly of bench_comm gives the part of a
// step that is neither the page's nor the queue's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

#include "../app_object.h"
#include "binfiles/boot_loader_moudle.h"
#include "comm/comm_operate.h"
#include "core/global_function.h"
#include "core/log_operate.h"
#include "support/comm/sim_bridge_board.h"
#include "support/test_paths.h"

namespace {

constexpr quint16 k_device = 0x34;
constexpr quint32 k_key_register = 0x40020018;
constexpr int k_words = 16384;

class CBenchPage : public CQvBootLoaderMoudle
{
public:
    using CQvBootLoaderMoudle::CQvBootLoaderMoudle;
    void set_direct(bool direct) { m_direct_write = direct; }
};

QList<SQvBootImageArea> image_areas()
{
    SQvBootImageArea firmware;
    firmware.kind = QStringLiteral("Firmware");
    firmware.erase_start = 0x1000;
    firmware.erase_count = k_words * 4 / 128;
    firmware.check_base = 0x5A5A0000;
    firmware.check_enable_address = 0x40020010;
    firmware.check_enable_data = 1;
    firmware.check_code_address = 0x40020014;
    return {firmware};
}

// Runs the event loop until the condition holds; false after 120 s.
template <typename Condition>
bool run_until(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 120000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

struct SBench
{
    CQvSimBridgeBoard board;
    QTemporaryDir folder;
    std::unique_ptr<CQvLogOperate> writer;
    std::unique_ptr<CQvGlobalFunction> global;
    std::unique_ptr<CQvCommOperate> comm;
    QMap<QString, quint16> params{{QStringLiteral("dev_addr"), k_device}, {QStringLiteral("timeout"), 200}};
    std::unique_ptr<CBenchPage> page;
    QList<quint32> words;
    bool linked = false;

    SBench()
    {
        board.install();
        SQvSimFlashController controller;
        controller.dev_addr = k_device;
        controller.busy_polls = 1;
        board.set_flash_controller(controller);
        writer = std::make_unique<CQvLogOperate>(nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                                                 folder.path() + QStringLiteral("/Log"));
        global = std::make_unique<CQvGlobalFunction>(nullptr, writer.get(), false);
        comm = std::make_unique<CQvCommOperate>(nullptr, global.get(), QvFirmwareTable(), 1, 64, 1, QString(), GUID{},
                                                SQvBridgeConfig{});
        comm->device_on_changed(true);
        linked = run_until([this]() { return comm->is_link_established() && comm->is_idle(); });
        comm->set_chip_connected(true);
        page = std::make_unique<CBenchPage>(nullptr, false, true, 4, 4, 42, QStringLiteral("User"),
                                            QStringLiteral("0.1.0"), QStringLiteral("QVM32"),
                                            qv_source_dir() + QStringLiteral("/tests/binfiles/data/boot_layout.xml"),
                                            QString(), global.get(), comm.get(), &params, image_areas());
        QRandomGenerator random(64);
        for (int i = 0; i < k_words; ++i)
            words << random.generate();
    }

    ~SBench()
    {
        page.reset();
        comm.reset();
        global.reset();
        writer.reset();
        board.uninstall();
    }
};

SBench &bench()
{
    return qv_bench::app_object<SBench>();
}

void BM_WriteFileTemplates(benchmark::State &state)
{
    SBench &b = bench();
    if (!b.linked) {
        state.SkipWithError("no link");
        return;
    }
    b.page->set_direct(false);
    qint64 jobs = 0;
    for (auto _ : state) {
        b.board.set_register_value(k_device, k_key_register, 1);
        const int before = b.board.request_count();
        if (!b.page->write_file(0x1000, b.words)) {
            state.SkipWithError("refused");
            return;
        }
        // The closing job puts the key back to 0.
        if (!run_until([&b]() { return b.board.register_value(k_device, k_key_register) == 0; })) {
            state.SkipWithError("the write did not end");
            return;
        }
        state.PauseTiming();
        // Every job's requests: action 2 to 4, poll 1, result 1; count the
        // jobs from the commands and the checks.
        jobs += 2 + 3 * (k_words + k_words * 4 / 128 + 2);
        if (b.board.flash_words(0x1000, 4) != b.words.mid(0, 4))
            state.SkipWithError("the image is not in flash");
        state.counters["requests"] = b.board.request_count() - before;
        b.board.clear_history();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(jobs);
    state.SetLabel("items = jobs");
}
BENCHMARK(BM_WriteFileTemplates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_WriteFileDirect(benchmark::State &state)
{
    SBench &b = bench();
    if (!b.linked) {
        state.SkipWithError("no link");
        return;
    }
    b.page->set_direct(true);
    constexpr int steps = k_words / 8;
    for (auto _ : state) {
        b.board.clear_history();
        if (!b.page->write_file(0x1000, b.words)) {
            state.SkipWithError("refused");
            return;
        }
        if (!run_until([&b]() { return b.board.request_count() >= steps && b.comm->is_idle(); })) {
            state.SkipWithError("the write did not end");
            return;
        }
    }
    b.page->set_direct(false);
    state.SetItemsProcessed(state.iterations() * steps);
    state.SetLabel("items = steps");
}
BENCHMARK(BM_WriteFileDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
