// Register scripts: parsing a long script; statements per second when
// statements end at once (print-only runs) and for reads through the queue,
// adapter, USB HID link and the simulated bridge board answering at once,
// beside the same reads posted as bare jobs (the part that is not the
// interpreter's).
#include "../app_object.h"
#include "comm/comm_operate.h"
#include "core/global_function.h"
#include "core/log_operate.h"
#include "scripts/interpreter.h"
#include "scripts/pd_interpreter.h"
#include "support/comm/sim_bridge_board.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>

#include <memory>

namespace {

constexpr quint16 k_device = 0x34;

// A linked queue on a simulated board with no latency, for the whole
// benchmark program.
struct SQvBenchQueue
{
    CQvSimBridgeBoard board;
    QTemporaryDir folder;
    std::unique_ptr<CQvLogOperate> writer;
    std::unique_ptr<CQvGlobalFunction> global;
    std::unique_ptr<CQvCommOperate> comm;
    QvAdapterParams params{{QStringLiteral("dev_addr"), k_device}, {QStringLiteral("timeout"), 200}};

    SQvBenchQueue()
    {
        board.install();
        board.set_register_value(k_device, 0x10, 0x5A);
        board.set_register_value(k_device, 0x11, 0x3C);
        writer = std::make_unique<CQvLogOperate>(nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                                                 folder.path() + QStringLiteral("/Log"));
        global = std::make_unique<CQvGlobalFunction>(nullptr, writer.get(), false);
        comm = std::make_unique<CQvCommOperate>(nullptr, global.get(), QvFirmwareTable(), 1, 64, 1, QString(), GUID{},
                                                SQvBridgeConfig{});
        comm->device_on_changed(true);
        QElapsedTimer clock;
        clock.start();
        while ((!comm->is_link_established() || !comm->is_idle()) && clock.elapsed() < 10000)
            QThread::msleep(1);
        comm->set_chip_connected(true);
    }

    ~SQvBenchQueue()
    {
        comm.reset();
        global.reset();
        writer.reset();
        board.uninstall();
    }
};

SQvBenchQueue &bench_queue()
{
    return qv_bench::app_object<SQvBenchQueue>();
}

// Runs a parsed script to its end.
template <class Interpreter>
void run_to_end(Interpreter &interpreter)
{
    interpreter.run_script();
    while (interpreter.is_running())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// lines statements of the full language: reads, writes, delays, prints, and
// a loop with an if every 20 lines.
QString full_script(int lines)
{
    QStringList text;
    while (text.size() < lines) {
        const int i = text.size();
        switch (i % 20) {
        case 0:
            text << QStringLiteral("repeat_3:") << QStringLiteral("\twrite_regs_0x20_1_0xFF")
                 << QStringLiteral("\tif_read_regs_0x21_1_0x01:") << QStringLiteral("\t\tprint_ready")
                 << QStringLiteral("\t\tbreak") << QStringLiteral("\telse:") << QStringLiteral("\t\tprint_waiting");
            break;
        case 7: text << QStringLiteral("// a comment line"); break;
        case 8: text << QStringLiteral("delay_100"); break;
        default:
            text << (i % 2 == 0 ? QStringLiteral("read_regs_0x%1_2_0x5A,0x3C").arg(i % 256, 0, 16)
                                : QStringLiteral("print_line %1 // comment").arg(i));
            break;
        }
    }
    return text.mid(0, lines).join(QLatin1Char('\n'));
}

QString reduced_script(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0: text << QStringLiteral("read_regs_0x%1_2_0x5A,0x3C").arg(i % 256, 0, 16); break;
        case 1: text << QStringLiteral("write_regs_0x20_3_1,2,3"); break;
        case 2: text << QStringLiteral("repeat_3:"); break;
        default: text << QStringLiteral("\tdelay_1"); break;
        }
    }
    return text.join(QLatin1Char('\n'));
}

// Parses the text again and again; the statements are destroyed outside
// the timing.
template <class Interpreter>
void measure_parse(benchmark::State &state, Interpreter &interpreter, QTextEdit &view, const QString &text)
{
    for (auto _ : state) {
        QString error;
        if (!interpreter.parse_script(text, &error))
            state.SkipWithError("syntax error");
        state.PauseTiming();
        interpreter.finish_script();
        view.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_parse_full_script(benchmark::State &state)
{
    QvAdapterParams params;
    QTextEdit view;
    CQvInterpreter interpreter(nullptr, nullptr, 1, 1, 1, &params, &view);
    measure_parse(state, interpreter, view, full_script(int(state.range(0))));
}
BENCHMARK(BM_parse_full_script)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_parse_reduced_script(benchmark::State &state)
{
    QvAdapterParams params;
    QTextEdit view;
    CQvPDInterpreter interpreter(nullptr, nullptr, 1, 1, &params, &view);
    measure_parse(state, interpreter, view, reduced_script(int(state.range(0))));
}
BENCHMARK(BM_parse_reduced_script)->Arg(60000)->Unit(benchmark::kMillisecond);

// A script of print statements parsed and its statements discarded, all
// timed: with a bad last line (the refused parse discards them itself)
// beside the same script without it (discarded by finish_script). Both
// should grow linearly and stay close.
void BM_parse_and_discard(benchmark::State &state)
{
    const bool refused = state.range(1) != 0;
    QvAdapterParams params;
    QTextEdit view;
    CQvInterpreter interpreter(nullptr, nullptr, 1, 1, 1, &params, &view);
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines << QStringLiteral("print_line %1").arg(i);
    if (refused)
        lines << QStringLiteral(" bad");
    const QString text = lines.join(QLatin1Char('\n'));
    for (auto _ : state) {
        const bool parsed = interpreter.parse_script(text, nullptr);
        if (parsed == refused)
            state.SkipWithError("unexpected parse result");
        interpreter.finish_script();
        state.PauseTiming();
        view.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(refused ? "syntax error on the last line" : "accepted (reference)");
}
BENCHMARK(BM_parse_and_discard)
    ->Args({25000, 0})
    ->Args({25000, 1})
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_run_prints(benchmark::State &state)
{
    const bool with_view = state.range(1) != 0;
    SQvBenchQueue &queue = bench_queue();
    QTextEdit view;
    CQvInterpreter interpreter(nullptr, queue.comm.get(), 1, 1, 1, &queue.params, with_view ? &view : nullptr);
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines << QStringLiteral("print_line %1").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    for (auto _ : state) {
        state.PauseTiming();
        view.clear();
        interpreter.parse_script(text, nullptr);
        state.ResumeTiming();
        run_to_end(interpreter);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(with_view ? "log view" : "no log view");
}
BENCHMARK(BM_run_prints)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

// Reads of two registers with two compare values, one statement per job.
void BM_run_reads(benchmark::State &state)
{
    SQvBenchQueue &queue = bench_queue();
    QTextEdit view;
    CQvInterpreter full(nullptr, queue.comm.get(), 1, 1, 1, &queue.params, &view);
    CQvPDInterpreter reduced(nullptr, queue.comm.get(), 1, 1, &queue.params, &view);
    queue.board.set_reply(0x71, 0x61, 0x61, QByteArray::fromHex("000000005a3c"));
    const bool pd = state.range(1) != 0;
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines << QStringLiteral("read_regs_0x10_2_0x5A,0x3C");
    const QString text = lines.join(QLatin1Char('\n'));
    for (auto _ : state) {
        state.PauseTiming();
        view.clear();
        const bool parsed = pd ? reduced.parse_script(text, nullptr) : full.parse_script(text, nullptr);
        state.ResumeTiming();
        if (!parsed)
            state.SkipWithError("syntax error");
        if (pd)
            run_to_end(reduced);
        else
            run_to_end(full);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(pd ? "reduced" : "full");
    if (view.toPlainText().contains(QLatin1String("Error")))
        state.SkipWithError("a read failed");
}
BENCHMARK(BM_run_reads)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reads as bare jobs posted from this thread one after another,
// each after the end of the one before, as a page would: the time a read
// takes without the interpreter.
void BM_bare_read_jobs(benchmark::State &state)
{
    SQvBenchQueue &queue = bench_queue();
    QObject receiver;
    int ends = 0;
    QObject::connect(
        queue.comm.get(), &CQvCommOperate::m_comm_finished, &receiver,
        [&ends](bool, EQvParentType, SQvCommRxParam *, void *) { ++ends; }, Qt::QueuedConnection);
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            auto *job = new SQvCommQueueParam;
            job->parent = QV_PARENT_SCRIPT;
            job->by_signal = 1;
            job->adapter_params = queue.params;
            SQvCommStep step;
            step.addr_bytes = 1;
            step.data_bytes = 1;
            step.count = 2;
            step.address = 0x10;
            job->steps << step;
            const int expected = ends + 1;
            QMetaObject::invokeMethod(queue.comm.get(), "start_comm", Qt::QueuedConnection,
                                      Q_ARG(SQvCommQueueParam *, job), Q_ARG(bool, true));
            while (ends < expected)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_bare_read_jobs)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
