// Saving whole files: a script of 200,000 lines (about 5 MB, line ends
// mixed as editors leave them) saved again and again over itself, as the
// script editor's Save writes it, and the same file with a second hard
// link, which is written in place. Each save reaches the disk.
#include "core/whole_file.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

constexpr int k_lines = 200000;

QByteArray script_bytes()
{
    const char *const ends[] = {"\r\n", "\n", "\r\n", "\r"};
    QByteArray bytes;
    for (int i = 0; i < k_lines; ++i)
        bytes += "write_regs_0x" + QByteArray::number(i, 16) + "_1_0x5A" + ends[i % 4];
    return bytes;
}

void save_script(benchmark::State &state, bool linked)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big_script.txt"));
    const QByteArray bytes = script_bytes();
    if (!qv_save_whole_file(path, bytes)) {
        state.SkipWithError("the first save failed");
        return;
    }
    if (linked
        && ::link(QFile::encodeName(path).constData(),
                  QFile::encodeName(folder.filePath(QStringLiteral("link.txt"))).constData())
               != 0) {
        state.SkipWithError("no hard link");
        return;
    }
    for (auto _ : state) {
        if (!qv_save_whole_file(path, bytes)) {
            state.SkipWithError("a save failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_save_script(benchmark::State &state)
{
    save_script(state, false);
}
BENCHMARK(BM_save_script)->Unit(benchmark::kMillisecond);

void BM_save_script_in_place(benchmark::State &state)
{
    save_script(state, true);
}
BENCHMARK(BM_save_script_in_place)->Unit(benchmark::kMillisecond);

}  // namespace
