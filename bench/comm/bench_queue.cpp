// Register reads through the whole communication path: queue, adapter,
// bridge framing, USB HID link and the simulated bridge board answering at
// once. Per request inside a 100-step job, and per single-step job from
// posting to the end signal; with logging on and with a quiet job. The
// link and board alone give the part of the time that is not ours.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "../app_object.h"
#include "comm/comm_operate.h"
#include "comm/global_codec.h"
#include "comm/usb_comm.h"
#include "core/global_function.h"
#include "core/log_operate.h"
#include "support/comm/sim_bridge_board.h"

namespace {

// The job's end, heard in the communication thread.
struct SJobEnd
{
    std::mutex mutex;
    std::condition_variable done;
    int ends = 0;
    bool ok = true;

    void mark(bool good)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++ends;
        ok = ok && good;
        done.notify_all();
    }

    bool wait_for(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, std::chrono::seconds(30), [&] { return ends >= count; });
    }
};

// A linked queue on a simulated board, for the whole benchmark.
struct SBench
{
    CQvSimBridgeBoard board;
    QTemporaryDir folder;
    std::unique_ptr<CQvLogOperate> writer;
    std::unique_ptr<CQvGlobalFunction> global;
    std::unique_ptr<CQvCommOperate> comm;
    SJobEnd end;

    SBench()
    {
        board.install();
        for (quint32 address = 0; address < 256; ++address)
            board.set_register_value(0x34, address, address);
        // The log as the program keeps it: a writer thread and its files.
        writer = std::make_unique<CQvLogOperate>(nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                                                 folder.path() + QStringLiteral("/Log"));
        global = std::make_unique<CQvGlobalFunction>(nullptr, writer.get(), false);
        comm = std::make_unique<CQvCommOperate>(nullptr, global.get(), QvFirmwareTable(), 1, 64, 1, QString(), GUID{},
                                                SQvBridgeConfig{});
        QObject::connect(
            comm.get(), &CQvCommOperate::m_comm_finished, comm.get(),
            [this](bool ok, EQvParentType, SQvCommRxParam *, void *) { end.mark(ok); }, Qt::DirectConnection);
        comm->device_on_changed(true);
        QElapsedTimer clock;
        clock.start();
        while ((!comm->is_link_established() || !comm->is_idle()) && clock.elapsed() < 10000)
            QThread::msleep(1);
        comm->set_chip_connected(true);
    }

    ~SBench()
    {
        comm.reset();
        global.reset();
        writer.reset();
        board.uninstall();
    }

    SQvCommQueueParam *job(int steps, bool quiet)
    {
        auto *job = new SQvCommQueueParam;
        job->by_signal = 1;
        job->quiet = quiet;
        job->adapter_params = QvAdapterParams{{"dev_addr", 0x34}, {"timeout", 200}};
        for (int i = 0; i < steps; ++i) {
            SQvCommStep step;
            step.addr_bytes = 1;
            step.data_bytes = 2;
            step.address = quint32(i % 64);
            step.count = 4;
            job->steps << step;
        }
        return job;
    }

    // Posts a job as a requester does and waits for its end.
    bool run(int steps, bool quiet)
    {
        int expected = 0;
        {
            std::lock_guard<std::mutex> lock(end.mutex);
            expected = end.ends + 1;
        }
        QMetaObject::invokeMethod(comm.get(), "start_comm", Qt::QueuedConnection,
                                  Q_ARG(SQvCommQueueParam *, job(steps, quiet)), Q_ARG(bool, true));
        return end.wait_for(expected);
    }
};

SBench &bench()
{
    return qv_bench::app_object<SBench>();
}

void BM_ReadInsideJob(benchmark::State &state)
{
    const bool quiet = state.range(0) != 0;
    SBench &b = bench();
    constexpr int steps = 100;
    for (auto _ : state) {
        if (!b.run(steps, quiet))
            state.SkipWithError("the job did not end");
    }
    state.SetItemsProcessed(state.iterations() * steps);
    state.SetLabel(quiet ? "quiet" : "logging");
    if (!b.end.ok)
        state.SkipWithError("a job failed");
}
BENCHMARK(BM_ReadInsideJob)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SingleReadJob(benchmark::State &state)
{
    const bool quiet = state.range(0) != 0;
    SBench &b = bench();
    for (auto _ : state) {
        if (!b.run(1, quiet))
            state.SkipWithError("the job did not end");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(quiet ? "quiet" : "logging");
}
BENCHMARK(BM_SingleReadJob)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The link and the board alone: one framed read of 4 registers and its
// answer, the part of a request that is not the queue's or the adapter's.
void BM_LinkAndBoardOnly(benchmark::State &state)
{
    SBench &b = bench();
    CQvUsbComm usb(nullptr, nullptr, 64, 1);
    usb.detect_plug(true);
    SQvGlobalFrame frame;
    frame.command = 0x10;
    frame.sub_command = 0x01;
    const quint8 payload[10] = {0x01, 0x34, 0x01, 0x02, 0x04, 0x00, 0x10, 0x00, 0x00, 0x00};
    std::memcpy(frame.data, payload, sizeof(payload));
    frame.length = sizeof(payload);
    CQvGlobalCodec codec;
    codec.pack(&frame);
    for (auto _ : state) {
        auto *tx = new SQvUsbHidTxParam;
        tx->timeout = 200;
        tx->length = frame.length;
        std::memcpy(tx->data, frame.data, frame.length);
        const SQvUsbHidRxParam *rx = usb.send_and_receive(tx);
        if (rx->ok == 0)
            state.SkipWithError("no answer");
    }
    state.SetItemsProcessed(state.iterations());
    (void)b;
}
BENCHMARK(BM_LinkAndBoardOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
