// Register reads over the USB HID bridge link in both frame formats: the
// bridge framing packs each request, the link exchanges it with the
// simulated bridge board (set up as the launchers set the link: 64-byte
// payload, 1 ms per further report) and the answer is checked against the
// request and unpacked. One iteration is 2,000 reads, alternating between
// two registers so that each answer differs from the one before; every
// answer comes at once, so nothing is late and nothing is owed.
//
// A failed step against a silent board: a board that stays plugged and
// answers nothing, and the four sendings the queue makes of a step (the
// first try and three resends), in both frame formats. The figure is the
// time of the step in multiples of the request's time-out ("timeouts"):
// the first failed step after the board fell silent, a step while it
// stays silent (the step before it failed too), and the first step it
// answers again.
//
// A board at twice the time-out: every answer comes twice the request's
// time-out after its request, long after each sending gave up, in both
// frame formats. The figure is the time of a step (the four sendings the
// queue makes of it, none of which has its own answer) in time-outs, one
// step after the other, each beginning with the answer its last sending
// still owes.
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

#include "../app_object.h"
#include "comm/boot_codec.h"
#include "comm/bridge_framing.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"
#include "comm/usb_comm.h"
#include "support/comm/sim_bridge_board.h"
#include "support/test_paths.h"

namespace {

constexpr int k_reads = 2000;
// The sendings of a failed step, and the time-out of the silent board's
// requests.
constexpr int k_step_sendings = 4;
constexpr quint16 k_silent_timeout_ms = 100;

// A board, a link that has found it and the framing with its codecs.
struct SReadBench
{
    CQvSimBridgeBoard board;
    CQvGlobalCodec global_codec;
    CQvProtocolLibrary library;
    CQvBootCodec boot_codec;
    CQvBridgeFraming framing{nullptr, &global_codec, &library, &boot_codec};
    std::unique_ptr<CQvUsbComm> usb;
    bool library_loaded = false;

    SReadBench()
    {
        board.install();
        library_loaded = library.set_library_path(qv_test_frames_library());
        board.set_register_value(0x34, 0x40, 0x1111);
        board.set_register_value(0x34, 0x41, 0x2222);
    }

    ~SReadBench()
    {
        usb.reset();
        board.uninstall();
    }

    // The board speaks the built-in format, or the library's (release 0x2001).
    bool attach(bool library_format)
    {
        usb.reset();
        board.set_application_ids(0x5D17, library_format ? 0x1002 : 0x1001, library_format ? 0x2001 : 0x1000);
        usb = std::make_unique<CQvUsbComm>(nullptr, nullptr, 64, 1);
        usb->detect_plug(true);
        return usb->is_device_open();
    }

    // One read of a 2-byte register of device 0x34; its value, or 0 on failure.
    quint32 read(quint8 ui_protocol, quint32 address, quint16 timeout = 300)
    {
        SQvRegAdapterParam param;
        param.ui_protocol = ui_protocol;
        param.dev_addr = 0x34;
        param.timeout = timeout;
        SQvRegBaseParam request;
        request.addr_bytes = 2;
        request.data_bytes = 2;
        request.count = 1;
        request.address = address;
        SQvBridgeAdapterState state;
        state.ui_protocol = ui_protocol;
        state.operate_kind = 0;
        state.data_bytes = 2;
        SQvCommRxParam answer;
        SQvUsbHidTxParam *tx = framing.pack_register_request(request, param, &answer);
        if (!framing.exchange(usb.get(), tx, state, &answer) || answer.len != 1)
            return 0;
        return answer.data[0];
    }
};

// The bench's board and link, attached in the format of the benchmark's
// first argument (1: the frame library's), whose ui_protocol goes to
// ui_protocol; null (the benchmark skipped) when that cannot be.
SReadBench *attached_bench(benchmark::State &state, quint8 *ui_protocol)
{
    const bool library_format = state.range(0) != 0;
    *ui_protocol = library_format ? 4 : 3;
    SReadBench &b = qv_bench::app_object<SReadBench>();
    if (library_format && !b.library_loaded) {
        state.SkipWithError("the stand-in frame library did not load");
        return nullptr;
    }
    if (!b.attach(library_format)) {
        state.SkipWithError("the board was not found");
        return nullptr;
    }
    return &b;
}

void bm_bridge_reads(benchmark::State &state)
{
    const bool library_format = state.range(0) != 0;
    quint8 ui_protocol = 0;
    SReadBench *bench = attached_bench(state, &ui_protocol);
    if (bench == nullptr)
        return;
    SReadBench &b = *bench;
    for (auto _ : state) {
        for (int i = 0; i < k_reads; ++i) {
            const quint32 address = 0x40 + static_cast<quint32>(i & 1);
            if (b.read(ui_protocol, address) != (address == 0x40 ? 0x1111u : 0x2222u)) {
                state.SkipWithError("a read failed or had another answer");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * k_reads);
    state.SetLabel(library_format ? "frame library, 2000 reads" : "built-in frames, 2000 reads");
}
BENCHMARK(bm_bridge_reads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step the board does not answer, sent as often as the queue sends it;
// true when no sending had an answer.
bool failed_step(SReadBench &b, quint8 ui_protocol)
{
    for (int sending = 0; sending < k_step_sendings; ++sending) {
        if (b.read(ui_protocol, 0x40, k_silent_timeout_ms) != 0)
            return false;
    }
    return true;
}

// One step the board answers, sent until it has its answer, as often as the
// queue sends it; true when it had.
bool answered_step(SReadBench &b, quint8 ui_protocol)
{
    for (int sending = 0; sending < k_step_sendings; ++sending) {
        if (b.read(ui_protocol, 0x41, k_silent_timeout_ms) == 0x2222u)
            return true;
    }
    return false;
}

// What is timed after a good step: the first failed step when the board
// falls silent (0), a failed step after one (1), and the step it answers
// again after one (2).
void bm_silent_board_step(benchmark::State &state)
{
    const bool library_format = state.range(0) != 0;
    const int phase = static_cast<int>(state.range(1));
    quint8 ui_protocol = 0;
    SReadBench *bench = attached_bench(state, &ui_protocol);
    if (bench == nullptr)
        return;
    SReadBench &b = *bench;
    double timeouts = 0;
    for (auto _ : state) {
        // Untimed: the board answers (whatever the link still waits for is
        // waited out first), then falls silent for a step or two.
        if (!answered_step(b, ui_protocol)) {
            state.SkipWithError("the board did not answer before it fell silent");
            return;
        }
        b.board.drop_answers(phase == 1 ? 2 * k_step_sendings : k_step_sendings);
        if (phase > 0 && !failed_step(b, ui_protocol)) {
            state.SkipWithError("a silent board had an answer");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const bool as_expected = phase == 2 ? answered_step(b, ui_protocol) : failed_step(b, ui_protocol);
        const qint64 elapsed_ns = clock.nsecsElapsed();
        if (!as_expected) {
            state.SkipWithError(phase == 2 ? "the board did not answer again" : "a silent board had an answer");
            return;
        }
        state.SetIterationTime(double(elapsed_ns) / 1e9);
        timeouts += double(elapsed_ns) / 1e6 / k_silent_timeout_ms;
    }
    state.counters["timeouts"] = benchmark::Counter(timeouts, benchmark::Counter::kAvgIterations);
    const char *phases[] = {"first failed step", "failed step while silent", "answered step after a silent one"};
    state.SetLabel(QStringLiteral("%1, %2, up to %3 sendings at %4 ms")
                       .arg(library_format ? "frame library" : "built-in frames", phases[phase])
                       .arg(k_step_sendings)
                       .arg(k_silent_timeout_ms)
                       .toStdString());
}
BENCHMARK(bm_silent_board_step)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void bm_slow_board_step(benchmark::State &state)
{
    const bool library_format = state.range(0) != 0;
    quint8 ui_protocol = 0;
    SReadBench *bench = attached_bench(state, &ui_protocol);
    if (bench == nullptr)
        return;
    SReadBench &b = *bench;
    if (!answered_step(b, ui_protocol)) {
        state.SkipWithError("the board did not answer before it became slow");
        return;
    }
    b.board.set_latency(2 * k_silent_timeout_ms);
    // Untimed: a first step, after which each step begins with an answer
    // owed.
    if (!failed_step(b, ui_protocol)) {
        state.SkipWithError("a request had an answer after its time-out");
        return;
    }
    double timeouts = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const bool failed = failed_step(b, ui_protocol);
        const qint64 elapsed_ns = clock.nsecsElapsed();
        if (!failed) {
            state.SkipWithError("a request had an answer after its time-out");
            break;
        }
        state.SetIterationTime(double(elapsed_ns) / 1e9);
        timeouts += double(elapsed_ns) / 1e6 / k_silent_timeout_ms;
    }
    // The answers still owed are waited out.
    b.board.set_latency(0);
    answered_step(b, ui_protocol);
    state.counters["timeouts"] = benchmark::Counter(timeouts, benchmark::Counter::kAvgIterations);
    state.SetLabel(QStringLiteral("%1, answers at %2 ms, %3 sendings at %4 ms")
                       .arg(library_format ? "frame library" : "built-in frames")
                       .arg(2 * k_silent_timeout_ms)
                       .arg(k_step_sendings)
                       .arg(k_silent_timeout_ms)
                       .toStdString());
}
BENCHMARK(bm_slow_board_step)->Arg(0)->Arg(1)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
