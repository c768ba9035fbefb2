// C-header export of a 64 KiB application image (application form), from the
// list of byte values to the written file, and the text alone.
#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_header_export.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray container()
{
    // The 65,536 image bytes stand behind 72 others, so both benchmarks export 65,608 bytes.
    QByteArray bytes(72 + 65536, '\0');
    // 37 is odd, so the low byte of the product takes all 256 values before it repeats: 0, 37, 74
    // and so on, with i = 7 giving 259 & 0xFF = 3.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 37) & 0xFF);
    return bytes;
}

void BM_HeaderExportFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("fw_app.h");
    // Converted before the loop, so the time covers the export from the list but not the making of
    // the list.
    const QList<int> bytes = byte_array_to_list(container());
    CQvBinHeaderExport exporter("", "", 0, 0);
    for (auto _ : state) {
        if (!exporter.save_header_file(1, file, bytes))
            state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_HeaderExportFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeaderExportText(benchmark::State &state)
{
    const QByteArray bytes = container();
    CQvBinHeaderExport exporter("", "", 0, 0);
    QByteArray text;
    for (auto _ : state) {
        if (!exporter.build_header_text(1, "fw_app.h", bytes, text))
            state.SkipWithError("export failed");
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_HeaderExportText)->Unit(benchmark::kMillisecond);

}  // namespace
