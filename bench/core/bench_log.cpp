// Log records per second through the global services object to the log
// file: posting by queued signal, the logger thread's formatting, scrambling
// and the per-record file append.
#include "core/global_function.h"
#include "core/log_operate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int batch = 1000;

// The logger thread's event loop wants an application object.
void ensure_application()
{
    static int argc = 1;
    static char name[] = "bench_core";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr)
        new QCoreApplication(argc, argv);
}

void bm_print_log_to_file(benchmark::State &state)
{
    ensure_application();
    const auto type = static_cast<EQvLogType>(state.range(0));
    QTemporaryDir dir;
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), dir.path());
    CQvGlobalFunction global(nullptr, writer, false);
    const QString message = QStringLiteral("Requested to read registers: address(0x0010) count(4) protocol(IIC).");

    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            global.print_log(message, type, true);
        // Timed until the logger thread has written the whole batch.
        QMetaObject::invokeMethod(
            writer, [] {}, Qt::BlockingQueuedConnection);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    delete writer;
}

// One sender posts a run of records, each formatted anew, as a busy
// communication queue does; timed until every record is in the file (the
// writer drained and stopped). sender_ms is how long the sender itself was
// held by the posting.
void bm_log_drain_records(benchmark::State &state)
{
    ensure_application();
    const int count = static_cast<int>(state.range(0));
    double sender_ms = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto *writer =
            new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), dir.path());
        CQvGlobalFunction global(nullptr, writer, false);
        QElapsedTimer sender;
        sender.start();
        for (int i = 0; i < count; ++i)
            global.print_log(QStringLiteral("Requested to read registers: address(0x%1) count(4) protocol(IIC).")
                                 .arg(i & 0xffff, 4, 16, QLatin1Char('0')),
                             EQvLogType::Info, true);
        sender_ms += sender.nsecsElapsed() / 1e6;
        writer->drain_and_stop();
        delete writer;
    }
    state.counters["sender_ms"] = sender_ms / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(bm_log_drain_records)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK(bm_print_log_to_file)
    ->ArgName("type")
    ->Arg(static_cast<int>(EQvLogType::Info))
    ->Arg(static_cast<int>(EQvLogType::Process))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
