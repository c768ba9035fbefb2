// Reading measurement tables: text files of 100k lines with 2 Y columns and
// of 200k and 1M lines with 3 Y columns (a third Y column shows costs that
// grow with rows times columns), and a 100k-row .xlsx workbook; the file
// alone, and the whole import through the data page (read on the thread
// pool, then the table filled), with the memory the process holds after it.
#include "datafit/data_file_reader.h"
#include "datafit/data_input.h"
#include "datafit/k58340_main_widget.h"
#include "widgets/dialog_seam.h"
#include "../../tests/datafit/xlsx_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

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
            chunk += QByteArray::number(i * 0.5, 'f', 1) + ':' + QByteArray::number(i * 1.25 + 0.125, 'f', 3)
                     + ' ' + QByteArray::number(-i * 3.5, 'f', 1);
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

// File Import on a shown page, from the click until the wait box closes.
// The counter max_stall_ms is the longest time the event loop did not come
// round (a zero timer ticks whenever it does): how long painting and input
// wait at worst during the import.
void page_import(benchmark::State &state, const QString &path, QWidget *window, CQvDataInput &page)
{
    window->show();
    const auto previous = CQvDialogSeam::set_handler([path](const CQvDialogSeam::SRequest &) { return path; });
    qint64 max_stall_ns = 0;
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
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            max_stall_ns = std::max(max_stall_ns, now - last);
            last = now;
        });
        clock.start();
        ticker.start();
        page.on_pbtn_file_import_clicked();
        loop.exec();
        max_stall_ns = std::max(max_stall_ns, clock.nsecsElapsed() - last);
        if (!read)
            state.SkipWithError("import failed");
    }
    CQvDialogSeam::set_handler(previous);
    state.counters["max_stall_ms"] = static_cast<double>(max_stall_ns) / 1e6;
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
