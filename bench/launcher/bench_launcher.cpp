// The chip launcher's register synchronisation: a read job of 1,000 steps
// of 8 registers has run against the simulated bridge board into a map of
// 4,000 registers; the time is that of the launcher taking the 1,000
// synchronisation records and writing them into the registers, their
// fields and the controls of the shown page.
#include "big_register_map.h"
#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "launcher/audio_chip_launch.h"
#include "registers/auto_layout.h"
#include "support/comm/sim_bridge_board.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// Times how long the launcher needs to apply a finished read job's synchronisation records. A
// register map is written to a temporary folder and loaded by a launcher linked to the simulated
// board. Each round changes the board's values, posts the job and waits, with the event loop idle,
// until 1,000 records are announced. Then the clock runs while events are processed until the
// launcher's own count reaches the same number. The two counters tie these phases together and are
// reset before each job.
constexpr int k_registers = 4000;
constexpr int k_steps = 1000;
constexpr int k_step_registers = 8;
// 1,000 steps of 8 cover 8,000 registers, so one job passes over the 4,000 registers twice.
constexpr quint16 k_dev_addr = 0x34;

class CQvCountingLaunch : public CQvAudioChipLaunch
{
public:
    CQvCountingLaunch()
        : CQvAudioChipLaunch(nullptr, QStringLiteral("BENCH"), QStringLiteral("1"), QStringLiteral("Normal"),
                             QStringLiteral("User"), QString())
    {
    }
    // Replaces the base handler with a count, by which the benchmark knows when the last record
    // has been handled.
    void regs_synchronized_handler(SQvCommStep *, SQvCommRxParam *) override { ++synchronised; }
    int synchronised = 0;
};

// Polls about once a millisecond and tests the condition before the deadline. With events false
// this thread just sleeps, so work queued to it stays queued.
template <typename F>
bool wait_for(F condition, int timeout_ms, bool events)
{
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (events)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The job is allocated here and handed over through m_start_comm; this file does not free it.
SQvCommQueueParam *read_job(CQvChipLaunch *launch)
{
    auto *job = new SQvCommQueueParam;
    job->parent = QV_PARENT_LAUNCHER;
    job->sync_regs = true;
    job->mute_field_signals = true;
    job->quiet = true;
    job->no_progress = true;
    job->owner = launch;
    job->adapter_params = launch->adapter_params;
    for (int i = 0; i < k_steps; ++i) {
        SQvCommStep step;
        step.kind = QV_STEP_READ_REGS;
        step.addr_bytes = 2;
        step.data_bytes = 1;
        step.count = k_step_registers;
        // Wraps at the end of the map: step 499 starts at 3992 and step 500 at 0 again. As 4000 is
        // a multiple of 8, no step runs past the last register.
        step.address = quint32((i * k_step_registers) % k_registers);
        job->steps.append(step);
    }
    return job;
}

void BM_synchronise_read_job(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString start_dir = QDir::currentPath();
    // The map is written and named by a relative path, so the folder must be current before either
    // happens.
    QDir::setCurrent(folder.path());
    QFile map(QStringLiteral("big.xml"));
    if (map.open(QIODevice::WriteOnly))
        map.write(big_register_map(k_registers).toUtf8());
    map.close();

    CQvSimBridgeBoard board;
    board.install();
    {
        auto launch = std::make_unique<CQvCountingLaunch>();
        launch->reg_cfg_files = QStringList{QStringLiteral("big.xml")};
        launch->adapter_params.insert(QStringLiteral("dev_addr"), k_dev_addr);
        QString error;
        // Each stage runs after the one before it has succeeded; a failure also skips the wait for
        // the link below.
        const bool made = launch->init_log(&error) && launch->init_comm(&error) && launch->init_register_layout(&error)
                          && launch->build_register_page() && launch->init_splitter();
        launch->resize(1200, 800);
        launch->show();
        emit launch->plug_detect->m_device_plug(true);
        const bool linked =
            made
            && wait_for([&] { return launch->comm->is_link_established() && launch->comm->is_idle(); }, 15000, true);
        if (!linked) {
            state.SkipWithError("the launcher did not link to the board");
        } else {
            launch->comm->set_chip_connected(true);
            // Records kept by the communication object, counted as it
            // announces them.
            std::atomic<int> announced{0};
            // A direct connection runs the lambda in the emitting thread, so records are counted
            // while this thread handles no events; the counter is atomic for that reason.
            QObject::connect(
                launch->comm, &CQvCommOperate::m_synchronize_regs, launch->comm, [&announced]() { ++announced; },
                Qt::DirectConnection);
            quint32 round = 0;
            for (auto _ : state) {
                state.PauseTiming();
                ++round;
                // Every register gets a value different from the last round's: register 5 holds 6
                // in round 1 and 7 in round 2.
                for (int r = 0; r < k_registers; ++r)
                    board.set_register_value(k_dev_addr, quint32(r), (quint32(r) + round) & 0xFF);
                launch->synchronised = 0;
                announced = 0;
                emit launch->m_start_comm(read_job(launch.get()), true);
                // The job runs while the launcher's event loop stands still:
                // every record waits for it.
                const bool ran = wait_for([&] { return announced.load() == k_steps; }, 60000, false);
                state.ResumeTiming();
                const bool applied = ran && wait_for([&] { return launch->synchronised == k_steps; }, 60000, true);
                if (!applied) {
                    state.SkipWithError("the records were not all applied");
                    break;
                }
            }
        }
    }
    // The launcher is destroyed at the end of the block above, while the board is still installed.
    board.uninstall();
    // Leaves the folder before its destructor removes it on return.
    QDir::setCurrent(start_dir);
}
BENCHMARK(BM_synchronise_read_job)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
