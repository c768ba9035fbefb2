// The DSP map page's memory files: the dump writer that runs when a read of
// the whole 16-bit DSP space (65536 words) ends, into .bin, .csv or both;
// and "Load Data RAM" of a 256 KiB map file, from the click to the job
// leaving the page (file read, words, trailer, bursts and steps). The
// communication object has no link, so the queue refuses the job and the
// page is free for the next iteration.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

#include "comm/comm_operate.h"
#include "core/global_function.h"
#include "core/log_operate.h"
#include "pages/dsp_map_module.h"
#include "support/comm/sim_bridge_board.h"
#include "widgets/dialog_seam.h"

namespace {

// Times two file paths of the DSP map page: writing a full memory dump and loading a map file. A
// shared fixture builds the page with its log, services and communication objects on a simulated
// board, and answers file dialogs with a preset path. The dump benchmark chooses its output once,
// then refills the page's words off the clock before each timed write. The load benchmark clicks
// the page's button on the clock and waits off it until the page is free again.
constexpr int k_dsp_words = 65536;

// Each object is built on the ones before it: the services use the log writer, the communication
// object uses the services, and the page uses both and keeps to the parameters declared above it.
struct SPageBench
{
    CQvSimBridgeBoard board;
    QTemporaryDir folder;
    std::unique_ptr<CQvLogOperate> writer;
    std::unique_ptr<CQvGlobalFunction> global;
    std::unique_ptr<CQvCommOperate> comm;
    QvAdapterParams adapter_params{{"dev_addr", 0x34}};
    std::unique_ptr<CQvDspMapModule> page;
    // Read when a dialog asks, so it must be set before the action that opens one.
    QString answer;

    explicit SPageBench(quint32 burst)
    {
        board.install();
        writer = std::make_unique<CQvLogOperate>(nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                                                 folder.path() + QStringLiteral("/Log"));
        global = std::make_unique<CQvGlobalFunction>(nullptr, writer.get(), false);
        comm = std::make_unique<CQvCommOperate>(nullptr, global.get(), QvFirmwareTable(), 1, 64, 1, QString(), GUID{},
                                                SQvBridgeConfig{});
        const CQvDspMapModule::QvKeyMap comm_params{
            {"iic_write_data_num", burst}, {"iic_read_data_num", burst}, {"addr_size_byte", 1}, {"data_size_byte", 2}};
        const CQvDspMapModule::QvKeyMap memory_map{
            {"start_addr", 0x8080}, {"exec_addr", 0x8400}, {"ram_end_addr", 0xFFFF}, {"rom_end_addr", 0x7FFF}};
        page = std::make_unique<CQvDspMapModule>(
            nullptr, global.get(), comm.get(), &adapter_params, true, 0x8080, 16, 64, 4, comm_params, memory_map,
            CQvDspMapModule::QvKeyMap{{"addr_reg_addr", 0x70}, {"data_reg_addr", 0x72}},
            [](const QList<quint32> &values) {
                // Unsigned addition wraps modulo 2^32, so a long list cannot overflow into
                // undefined behaviour.
                quint32 sum = 0;
                for (const quint32 v : values)
                    sum += v;
                return sum;
            });
        CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &) { return QVariant(answer); });
    }

    ~SPageBench()
    {
        // The handler captures this fixture and has to go before the fixture does. The objects are
        // then released in reverse order of creation, users before what they use, and the board
        // last.
        CQvDialogSeam::set_handler({});
        page.reset();
        comm.reset();
        global.reset();
        writer.reset();
        board.uninstall();
    }

    // The words of a whole read, as its answers bring them.
    void receive_all_words()
    {
        SQvCommRxParam words;
        words.ok = true;
        words.len = QV_RX_DATA_WORDS;
        // The division is exact if the block size divides 65536; a remainder would leave the last
        // words unsent.
        for (int block = 0; block < k_dsp_words / QV_RX_DATA_WORDS; ++block) {
            // The multiplier is odd, so the 65,536 indexes give 65,536 different 16-bit words:
            // index 1 gives 40503, and index 2 gives 81006 - 65536 = 15470.
            for (int i = 0; i < QV_RX_DATA_WORDS; ++i)
                words.data[i] = (quint32(block * QV_RX_DATA_WORDS + i) * 40503u) & 0xFFFFu;
            CQvDspMapModule::dsp_map_read_data(page.get(), &words);
        }
    }

    // Processes events so that the end of a job can reach the page, for at most about 10 seconds.
    // The state is read once more at the end, so a page freed at the limit still counts as free.
    bool wait_free()
    {
        QElapsedTimer clock;
        clock.start();
        while (page->is_busy() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(100);
        }
        return !page->is_busy();
    }
};

void BM_DumpWriter(benchmark::State &state)
{
    static const char *const names[] = {"dump.bin", "dump.csv", "dump.bin&csv"};
    SPageBench bench(32);
    // The argument 0, 1 or 2 picks the name, and its ending the format. It must be in place before
    // choose_save_files asks for a file.
    bench.answer = bench.folder.filePath(QLatin1String(names[state.range(0)]));
    if (!bench.page->choose_save_files(QStringLiteral("Save all RAM data"))) {
        state.SkipWithError("no output file");
        return;
    }
    SQvCommRxParam answer;
    for (auto _ : state) {
        state.PauseTiming();
        // Refilled outside the clock, so the measured time is that of the writer.
        bench.receive_all_words();
        state.ResumeTiming();
        if (!CQvDspMapModule::dsp_map_save_data_to_file(bench.page.get(), &answer)) {
            state.SkipWithError("nothing written");
            return;
        }
    }
    state.SetLabel(names[state.range(0)]);
    state.SetItemsProcessed(state.iterations() * k_dsp_words);
}
BENCHMARK(BM_DumpWriter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadDataRam(benchmark::State &state)
{
    SPageBench bench(quint32(state.range(0)));
    const QString path = bench.folder.filePath(QStringLiteral("map.bin"));
    // A repeating pattern: byte 1 is 131 and byte 2 is 262 & 0xFF = 6. The largest product, 262143
    // * 131, still fits an int.
    QByteArray bytes(256 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) & 0xFF);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("no map file");
        return;
    }
    // Closing flushes what QFile has buffered, so the page reads the complete file.
    file.close();
    bench.answer = path;
    bench.page->findChild<QLineEdit *>(QStringLiteral("edit_test_load_data_ram_addr"))->setText(QStringLiteral("0"));
    QPushButton *load = bench.page->findChild<QPushButton *>(QStringLiteral("test_load_data_ram"));
    for (auto _ : state) {
        load->click();
        // The click returns when the page's slots have run; what the queue does with the job
        // afterwards is not timed.
        state.PauseTiming();
        if (!bench.wait_free()) {
            state.SkipWithError("the page stayed busy");
            return;
        }
        state.ResumeTiming();
    }
    state.SetLabel(QStringLiteral("burst %1 words").arg(state.range(0)).toStdString());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// The argument becomes both the read and the write burst of the fixture. Real time is reported
// because file work also spends time waiting, which CPU time leaves out.
BENCHMARK(BM_LoadDataRam)->Arg(32)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
