// Record packer: save and load of a total bin of 16 data bins of 64 KiB.
#include "binfiles/formats/bin_packer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QList<SQvPackerDataBin> data_bins()
{
    QList<SQvPackerDataBin> bins;
    // Each bin is filled with its own index, so the 16 payloads differ from one another: bin 0
    // holds only zeros, bin 15 only 0x0F.
    for (int b = 0; b < 16; ++b) {
        SQvPackerDataBin bin;
        bin.header_ver = "v1.0.0";
        bin.data_type = 0x12;
        bin.data_ver = 1;
        bin.ui_ver = "0.1.0";
        bin.ui_chip_model = "K58340";
        bin.data = QByteArray(65536, static_cast<char>(b));
        // Taken from the payload itself, so the stated length stays right if the size above is
        // changed.
        bin.data_len = bin.data.size();
        bins.append(bin);
    }
    return bins;
}

SQvPackerHeader total_header()
{
    SQvPackerHeader total;
    total.header_ver = "v1.0.0";
    total.data_type = 0x2000;
    total.data_ver = 1;
    total.ui_ver = "0.1.0";
    total.ui_chip_model = "K58340";
    return total;
}

void BM_PackerSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("total.bin");
    const QList<SQvPackerDataBin> bins = data_bins();
    CQvBinPacker packer;
    for (auto _ : state) {
        // Made anew for each save, so no iteration starts from a header that an earlier save was
        // handed.
        SQvPackerHeader total = total_header();
        if (packer.save_file(file, total, {}, {}, {}, bins) != QV_PACKER_OK)
            state.SkipWithError("save failed");
    }
    // Counts the payload alone, 16 * 65536 = 1,048,576 bytes per save; header bytes are left out
    // of the rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * 16 * 65536);
}
BENCHMARK(BM_PackerSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackerLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("total.bin");
    CQvBinPacker packer;
    SQvPackerHeader total = total_header();
    // Written once ahead of the loop, so that only loading is timed.
    packer.save_file(file, total, {}, {}, {}, data_bins());
    for (auto _ : state) {
        // The lists start empty in each iteration, so the check for 16 data bins counts this
        // load's bins alone.
        QList<SQvPackerRegBin> regs;
        QList<SQvPackerRegBlock> blocks;
        QList<SQvPackerAppBin> apps;
        QList<SQvPackerDataBin> datas;
        if (packer.load_file(file, regs, blocks, apps, datas) != QV_PACKER_OK || datas.size() != 16)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(datas);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 16 * 65536);
}
BENCHMARK(BM_PackerLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
