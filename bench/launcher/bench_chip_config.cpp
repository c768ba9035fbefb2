// Chip configuration files of 4,000 registers: the launcher saving the
// register model as text lines and as a register bin container, and
// loading such files back into the registers, their fields and the
// controls of the shown page. Every load changes every register (two files
// with different values are loaded in turn).
#include "big_register_map.h"
#include "launcher/audio_chip_launch.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

constexpr int k_registers = 4000;

// A shown launcher on a map of 4,000 registers, in a temporary working folder.
class CQvConfigBench
{
public:
    // The working folder is switched first, because the map is written, and then named to the
    // launcher, by the relative name big.xml. The start steps are chained with &&, so the first
    // one that fails skips the rest and leaves `ok` false.
    CQvConfigBench()
    {
        m_start_dir = QDir::currentPath();
        QDir::setCurrent(m_folder.path());
        QFile map(QStringLiteral("big.xml"));
        if (map.open(QIODevice::WriteOnly))
            map.write(big_register_map(k_registers).toUtf8());
        map.close();
        launch = std::make_unique<CQvAudioChipLaunch>(nullptr, QStringLiteral("BENCH"), QStringLiteral("1.0.0"),
                                                      QStringLiteral("Normal"), QStringLiteral("User"), QString());
        launch->reg_cfg_files = QStringList{QStringLiteral("big.xml")};
        QString error;
        ok = launch->init_log(&error) && launch->init_register_layout(&error) && launch->build_register_page()
             && launch->init_splitter();
        launch->resize(1200, 800);
        launch->show();
    }
    ~CQvConfigBench()
    {
        // The launcher goes first, while its folder still exists. Left to the members' own
        // destruction it would go last, after `m_folder`, since members are destroyed in reverse
        // order of declaration.
        launch.reset();
        QDir::setCurrent(m_start_dir);
    }

    // Gives each register the low byte of its address plus `offset`: address 0x12 with offset 1
    // holds 0x13, and address 0xFF wraps to 0x00. Offsets 1 and 2 therefore differ in every
    // register.
    void set_values(quint32 offset)
    {
        for (CQvChipRegister *reg : launch->auto_layout->get_registers())
            reg->set_value((reg->get_addr() + offset) & 0xFF, false);
    }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    std::unique_ptr<CQvAudioChipLaunch> launch;
    // Stays false unless all the start steps succeed; the benchmarks check it before they time
    // anything.
    bool ok = false;

private:
    QTemporaryDir m_folder;
    QString m_start_dir;
};

// Times `save` alone: the launcher is built and its registers are set before the loop, and each
// iteration writes to the same path again.
void run_save(benchmark::State &state, const QString &name,
              const std::function<bool(CQvChipLaunch *, const QString &, QString &)> &save)
{
    CQvConfigBench bench;
    if (!bench.ok) {
        state.SkipWithError("the launcher did not start");
        return;
    }
    bench.set_values(1);
    const QString file = bench.path(name);
    QString error;
    for (auto _ : state) {
        if (!save(bench.launch.get(), file, error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
}

// The two files hold the registers at offsets 1 (a) and 2 (b). They are saved and loaded through
// the launcher's general save_file and load_file, so the text and bin runs differ here only in the
// suffix of the file name.
void run_load(benchmark::State &state, const QString &suffix)
{
    CQvConfigBench bench;
    if (!bench.ok) {
        state.SkipWithError("the launcher did not start");
        return;
    }
    QString error;
    const QString files[2] = {bench.path(QStringLiteral("a.") + suffix), bench.path(QStringLiteral("b.") + suffix)};
    for (int i = 0; i < 2; ++i) {
        bench.set_values(quint32(i + 1));
        if (!bench.launch->save_file(files[i], error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    // Saving b last leaves the registers at offset 2, so the first timed load, of a, already
    // changes them; after it the files alternate a, b, a.
    int round = 0;
    for (auto _ : state) {
        if (!bench.launch->load_file(files[round++ % 2], error)) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
}

void BM_save_text(benchmark::State &state)
{
    run_save(state, QStringLiteral("regs.txt"), [](CQvChipLaunch *launch, const QString &file, QString &error) {
        return launch->save_regs_to_txt(file, error);
    });
}
BENCHMARK(BM_save_text)->Unit(benchmark::kMillisecond);

void BM_save_bin(benchmark::State &state)
{
    run_save(state, QStringLiteral("regs.bin"), [](CQvChipLaunch *launch, const QString &file, QString &error) {
        return launch->save_regs_to_bin(file, error);
    });
}
BENCHMARK(BM_save_bin)->Unit(benchmark::kMillisecond);

void BM_load_text(benchmark::State &state)
{
    run_load(state, QStringLiteral("txt"));
}
BENCHMARK(BM_load_text)->Unit(benchmark::kMillisecond);

void BM_load_bin(benchmark::State &state)
{
    run_load(state, QStringLiteral("bin"));
}
BENCHMARK(BM_load_bin)->Unit(benchmark::kMillisecond);

// The text reader alone: the part of a text load before the registers.
void BM_parse_text(benchmark::State &state)
{
    CQvConfigBench bench;
    bench.set_values(1);
    QString error;
    const QString file = bench.path(QStringLiteral("regs.txt"));
    if (!bench.ok || !bench.launch->save_regs_to_txt(file, error)) {
        state.SkipWithError("no text file");
        return;
    }
    for (auto _ : state) {
        QList<pair_addr_data> pairs;
        // The list is new in each iteration, so its size is the count of this one read. A read
        // that reports success but yields, say, 3,999 pairs stops the run as well.
        if (!bench.launch->parse_reg_txt(file, pairs, error) || pairs.size() != k_registers) {
            state.SkipWithError(error.toUtf8().constData());
            break;
        }
    }
}
BENCHMARK(BM_parse_text)->Unit(benchmark::kMillisecond);

}  // namespace
