// Register bins of many registers at widths 2/4: pack (values to item bytes)
// and load (item bytes to pairs), in memory and through a file.
#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/reg_bin.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QMap<int, QVariantMap> save_items(int count)
{
    SQvRegBinRequest request;
    // Addresses run upwards from 0, so 65,536 registers is the most that two address bytes can
    // tell apart. The values wrap modulo 2^32: register 1 gets 0x9E3779B9 and register 2 gets
    // 0x3C6EF372.
    for (int i = 0; i < count; ++i)
        request.regs.append(pair_addr_data(quint32(i), 0x9E3779B9u * quint32(i)));
    request.addr_bytes = 2;
    request.data_bytes = 4;
    request.dev_addr = 0x2C;
    request.versions = CQvBinFile().compare_data_version();
    const SQvRegBinParam param = make_reg_bin_param(request);
    // The bin is described to build_bin and save_bin by named values, so the finished parameters
    // are copied into a map, the register pairs as a variant.
    QVariantMap values{{"header_ver", param.header_ver}, {"data_type", 0u},
                       {"data_ver", param.data_ver},     {"addr_bytes", param.addr_bytes},
                       {"data_bytes", param.data_bytes}, {"dev_addr", param.dev_addr},
                       {"reg_nums", param.reg_nums},     {"regs_info", pair_list_to_variant(param.regs)}};
    return {{0x00, values}};
}

QVariantMap load_map(const QString &name)
{
    // The chip name and the widths 2 and 4 repeat what the bins are built with; change them here
    // and there together.
    return {{"bin_name", name}, {"valid_chip_lst", QStringList{"K58340"}}, {"reg_addr_bytes", 2}, {"reg_bytes", 4}};
}

void BM_RegBinPack(benchmark::State &state)
{
    const QMap<int, QVariantMap> items = save_items(int(state.range(0)));
    CQvBinFile bin;
    QByteArray item;
    for (auto _ : state) {
        if (!bin.build_bin("0.1.0", "K58340", items, item))
            state.SkipWithError("pack failed");
        benchmark::DoNotOptimize(item.data());
    }
    state.SetComplexityN(state.range(0));
    // Uses the size of the item built last; each iteration packs the same registers.
    state.SetBytesProcessed(int64_t(state.iterations()) * item.size());
}
// Runs with 4,096, 16,384 and 65,536 registers, from which the library fits how the time grows
// with the count.
BENCHMARK(BM_RegBinPack)->RangeMultiplier(4)->Range(4096, 65536)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RegBinLoad(benchmark::State &state)
{
    CQvBinFile bin;
    QByteArray item;
    bin.build_bin("0.1.0", "K58340", save_items(int(state.range(0))), item);
    for (auto _ : state) {
        // A new map for each load, so that no load sees entries left by the one before.
        QVariantMap load = load_map("bench");
        if (!bin.load_bin_data(item, load))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(load);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * item.size());
}
BENCHMARK(BM_RegBinLoad)->RangeMultiplier(4)->Range(4096, 65536)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RegBinSaveAndLoadFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("regs.bin");
    const QMap<int, QVariantMap> items = save_items(65536);
    CQvBinFile bin;
    for (auto _ : state) {
        QVariantMap load = load_map(file);
        // The load runs only after a successful save and reads the file just written, since
        // load_map was given the same path.
        if (!bin.save_bin(file, "0.1.0", "K58340", items) || !bin.load_bin(load))
            state.SkipWithError("file round trip failed");
        benchmark::DoNotOptimize(load);
    }
}
BENCHMARK(BM_RegBinSaveAndLoadFile)->Unit(benchmark::kMillisecond);

}  // namespace
