// Reading measurement tables: text files of 100k lines with 2 Y columns and
// of 200k and 1M lines with 3 Y columns (a third Y column shows costs that
// grow with rows times columns), and a 100k-row .xlsx workbook; the file
// alone, and the whole import through the data page (read on the thread
// pool, then the table filled), with the memory the process holds after it.
#include "../../tests/datafit/fit/xlsx_fixture.h"
#include "datafit/data_input.h"
#include "datafit/fit/data_file_reader.h"
#include "datafit/k58340_main_widget.h"
#include "widgets/dialog_seam.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureInterface>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <ctime>

#include <sys/resource.h>
#include <unistd.h>

namespace {

QTemporaryDir &bench_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// Measured-like numbers: X rising, the Y values of different lengths.
QString text_file(int lines, int y_count)
{
    const QString path = bench_dir().filePath(QStringLiteral("data_%1_%2.txt").arg(lines).arg(y_count));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk;
        for (int i = 0; i < lines; ++i) {
            // Fixed notation: the record format has no exponents.
            chunk += QByteArray::number(i * 0.5, 'f', 1) + ':' + QByteArray::number(i * 1.25 + 0.125, 'f', 3) + ' '
                     + QByteArray::number(-i * 3.5, 'f', 1);
            if (y_count > 2)
                chunk += ' ' + QByteArray::number(1000.0 + i % 977 * 0.0625, 'f', 4);
            chunk += '\n';
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    return path;
}

QString xlsx_file(int rows)
{
    const QString path = bench_dir().filePath(QStringLiteral("data_%1.xlsx").arg(rows));
    if (!QFile::exists(path)) {
        QList<QList<double>> values;
        values.reserve(rows);
        for (int i = 0; i < rows; ++i)
            values.append({i * 0.5, i * 1.25 + 0.125, -i * 3.5});
        SXlsxFixture fixture;
        fixture.sheet_data = SXlsxFixture::number_rows(values);
        fixture.dimension = QStringLiteral("A1:C%1").arg(rows);
        fixture.write(path);
    }
    return path;
}

// Memory figures of this process in MiB: "VmRSS" now, "VmHWM" the peak.
double process_mib(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void BM_import_text(benchmark::State &state)
{
    const QString path = text_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        SQvImportOutcome outcome = CQvDataFileReader::read_txt_file(path);
        if (!outcome.ok)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(outcome.result.row_count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_import_text)
    ->ArgNames({"lines", "y"})
    ->Args({100000, 2})
    ->Args({200000, 3})
    ->Args({1000000, 3})
    ->Unit(benchmark::kMillisecond);

void BM_import_xlsx(benchmark::State &state)
{
    const QString path = xlsx_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
        if (!outcome.ok)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(outcome.result.row_count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_import_xlsx)->Arg(100000)->Unit(benchmark::kMillisecond);

// A worksheet of many elements that are no cells with a value (40,000,000
// empty elements; 10,000,000 cells without a value), its read given up a
// fifth of the way through (the window closed): "stop_to_end_ms" is how long
// the read goes on after the stop, at every stage of it (unpacking, the
// look through the part, decoding and reading its XML).
QString sheet_without_values(int count, bool cells)
{
    const QString path = bench_dir().filePath(QStringLiteral("no_values_%1_%2.xlsx").arg(count).arg(cells));
    if (!QFile::exists(path)) {
        SXlsxFixture fixture;
        fixture.sheet_data = (cells ? QByteArray("<row><c s=\"1\"/></row>") : QByteArray("<x/>")).repeated(count);
        fixture.write(path);
    }
    return path;
}

void BM_sheet_read_given_up(benchmark::State &state)
{
    const QString path = sheet_without_values(static_cast<int>(state.range(0)), state.range(1) != 0);
    QElapsedTimer whole;
    whole.start();
    CQvDataFileReader::read_sheet_file(path);
    const qint64 read_ns = whole.nsecsElapsed();
    double worst_ms = 0;
    for (auto _ : state) {
        QFutureInterface<bool> stop;
        stop.reportStarted();
        QElapsedTimer clock;
        std::atomic<qint64> stopped_at{-1};
        std::thread closer([&] {
            while (clock.nsecsElapsed() < read_ns / 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            stop.cancel();
            stopped_at = clock.nsecsElapsed();
        });
        clock.start();
        const SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path, &stop);
        const qint64 ended = clock.nsecsElapsed();
        closer.join();
        benchmark::DoNotOptimize(outcome.ok);
        worst_ms = std::max(worst_ms, static_cast<double>(ended - stopped_at) / 1e6);
    }
    state.counters["read_ms"] = static_cast<double>(read_ns) / 1e6;
    state.counters["stop_to_end_ms"] = worst_ms;
}
BENCHMARK(BM_sheet_read_given_up)
    ->ArgNames({"elements", "cells"})
    ->Args({40000000, 0})
    ->Args({10000000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Minor page faults of the calling thread so far.
long thread_faults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Nanoseconds of processor time the calling thread has used so far.
qint64 thread_cpu_ns()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds that 1000 first touches of fresh memory take on this machine
// (a page fault each): the GUI thread's share of a large import's memory
// is paid in them, and some machines (virtual ones) pay far more per fault
// than others. The reference for the stall counters below.
double fault_ms_per_1000()
{
    constexpr size_t k_pages = 4096;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    QElapsedTimer clock;
    clock.start();
    auto *memory = static_cast<volatile char *>(std::malloc(k_pages * page));
    for (size_t i = 0; i < k_pages; ++i)
        memory[i * page] = 1;
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::free(const_cast<char *>(memory));
    return ms * 1000.0 / k_pages;
}

// File Import on a shown page, from the click until the wait box closes.
// The counter max_stall_ms is the longest time the event loop did not come
// round (a zero timer ticks whenever it does): how long painting and input
// wait at worst during the import; max_stall_faults are the page faults the
// GUI thread took in it, fault_ms_per_1000 what 1000 of them cost here.
// max_stall_cpu_ms is the longest time the GUI thread worked between two
// rounds: on a busy machine the first also holds the time the thread waited
// for a processor.
void page_import(benchmark::State &state, const QString &path, QWidget *window, CQvDataInput &page)
{
    window->show();
    const auto previous = CQvDialogSeam::set_handler([path](const CQvDialogSeam::SRequest &) { return path; });
    qint64 max_stall_ns = 0;
    long max_stall_faults = 0;
    qint64 max_stall_cpu_ns = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&page, &CQvDataInput::sig_show_box, &loop, [&loop](bool show) {
            if (!show)
                loop.quit();
        });
        bool read = false;
        QObject::connect(&page, &CQvDataInput::sig_print_log, &loop, [&read](const QString &text) {
            read = read || text.startsWith(QLatin1String("Open file successfly"));
        });
        QElapsedTimer clock;
        qint64 last = 0;
        long last_faults = thread_faults();
        qint64 last_cpu = thread_cpu_ns();
        const auto tick = [&] {
            const qint64 now = clock.nsecsElapsed();
            const long faults = thread_faults();
            const qint64 cpu = thread_cpu_ns();
            max_stall_cpu_ns = std::max(max_stall_cpu_ns, cpu - last_cpu);
            last_cpu = cpu;
            if (now - last > max_stall_ns) {
                max_stall_ns = now - last;
                max_stall_faults = faults - last_faults;
            }
            last = now;
            last_faults = faults;
        };
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, tick);
        clock.start();
        ticker.start();
        page.on_pbtn_file_import_clicked();
        loop.exec();
        tick();
        if (!read)
            state.SkipWithError("import failed");
    }
    CQvDialogSeam::set_handler(previous);
    state.counters["max_stall_ms"] = static_cast<double>(max_stall_ns) / 1e6;
    state.counters["max_stall_cpu_ms"] = static_cast<double>(max_stall_cpu_ns) / 1e6;
    state.counters["max_stall_faults"] = static_cast<double>(max_stall_faults);
    state.counters["fault_ms_per_1000"] = fault_ms_per_1000();
    state.counters["rss_mib"] = process_mib("VmRSS:");
    state.counters["peak_mib"] = process_mib("VmHWM:");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void page_import(benchmark::State &state, const QString &path)
{
    CQvDataInput page;
    page.resize(400, 600);
    page_import(state, path, &page, page);
}

void BM_import_text_to_table(benchmark::State &state)
{
    page_import(state, text_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

// The same through the tool's central page: the table and the chart of the
// lines, at the page's own size.
void BM_import_text_to_main_page(benchmark::State &state)
{
    CQvK58340MainWidget main_page(nullptr, nullptr);
    page_import(state, text_file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))), &main_page,
                *main_page.data_page());
}
BENCHMARK(BM_import_text_to_main_page)
    ->ArgNames({"lines", "y"})
    ->Args({200000, 3})
    ->Args({1000000, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_import_text_to_table)
    ->ArgNames({"lines", "y"})
    ->Args({100000, 2})
    ->Args({200000, 3})
    ->Args({1000000, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_import_xlsx_to_table(benchmark::State &state)
{
    page_import(state, xlsx_file(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_import_xlsx_to_table)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
