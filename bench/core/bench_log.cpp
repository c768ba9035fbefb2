// Log records per second through the global services object to the log
// file: posting by queued signal, the logger thread's formatting, scrambling
// and the per-record file append.
#include "core/global_function.h"
#include "core/log_operate.h"

#include <QCoreApplication>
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
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"),
                                     QStringLiteral("0.1.0"), dir.path());
    CQvGlobalFunction global(nullptr, writer, false);
    const QString message =
        QStringLiteral("Requested to read registers: address(0x0010) count(4) protocol(IIC).");

    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            global.print_log(message, type, true);
        // Timed until the logger thread has written the whole batch.
        QMetaObject::invokeMethod(writer, [] {}, Qt::BlockingQueuedConnection);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    delete writer;
}

}  // namespace

BENCHMARK(bm_print_log_to_file)
    ->ArgName("type")
    ->Arg(static_cast<int>(EQvLogType::Info))
    ->Arg(static_cast<int>(EQvLogType::Process))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
