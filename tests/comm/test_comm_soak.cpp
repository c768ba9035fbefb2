// A long run of the communication queue, adapter and bridge link against a
// simulated bridge board that misbehaves: dropped and corrupted answers,
// latency spikes, the board unplugged in the middle of a job and plugged
// in again. Every job must end exactly once and the queue must go on.

#include <QtTest>

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>

#include <memory>
#include <random>

#include "comm/comm_operate.h"
#include "support/comm/comm_drain.h"
#include "support/comm/comm_probe.h"
#include "support/comm/queue_rig.h"

namespace {

constexpr int k_jobs = 1000;
constexpr int k_unplug_job = 500;
constexpr int k_replug_job = 510;
// No job may take longer than this (its steps, resends and time-outs).
constexpr qint64 k_job_watchdog_ms = 30000;

}  // namespace

class CQvCommSoakTest : public QObject
{
    Q_OBJECT

    static void clear_faults(CQvSimBridgeBoard &board)
    {
        board.drop_answers(0);
        board.corrupt_next_answer(-1);
        board.set_latency(0);
    }

private slots:
    void every_job_ends_once_through_faults_and_a_replug()
    {
        const quint32 seed = 20240519u;
        std::mt19937 random(seed);
        auto chance = [&random](int percent) { return int(random() % 100) < percent; };

        CQvQueueRig rig;
        CQvSimBridgeBoard &board = *rig.board();
        CQvLogRecorder &log = *rig.log();
        CQvCommOperate &comm = *rig.make_comm();
        CQvCommProbe probe(&comm);
        // The queue goes before the probe: its thread may still be signalling it.
        const auto close_first = qScopeGuard([&rig] { rig.close_comm(); });
        // The board's plug events reach the queue as the device detector's do.
        connect(&board, &CQvSimBridgeBoard::m_device_plug, &comm, &CQvCommOperate::device_on_changed,
                Qt::QueuedConnection);
        comm.device_on_changed(true);
        QTRY_VERIFY_WITH_TIMEOUT(comm.is_link_established(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(comm.is_idle(), 10000);
        comm.set_chip_connected(true);
        for (quint32 address = 0; address < 64; ++address)
            board.set_register_value(0x34, address, address * 3);

        int posted = 0;
        int seen_requests = 0;
        int latency_left = 0;
        bool unplugged = false;
        // From the replug until the link is up again the board answers
        // well: a log-in whose every sending fails leaves the link down
        // until the next plug, as it should.
        bool logging_in = false;
        QElapsedTimer job_clock;
        while (posted < k_jobs || probe.finished.size() < posted) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (probe.finished.size() == posted && posted < k_jobs) {
                // The next job: reads and writes, some quiet, some without
                // progress, all allowed to run while the link is down.
                auto *job = new SQvCommQueueParam;
                job->run_without_link = true;
                job->run_without_chip = true;
                job->by_signal = 1;
                job->parent = QV_PARENT_CUSTOM_GRAPH;
                job->user = reinterpret_cast<void *>(quintptr(posted + 1));
                job->quiet = chance(20);
                job->no_progress = chance(20);
                job->adapter_params = QvAdapterParams{{"dev_addr", 0x34}, {"timeout", 15}};
                const int steps = 1 + int(random() % 20);
                for (int s = 0; s < steps; ++s) {
                    SQvCommStep step;
                    step.kind = chance(70) ? QV_STEP_READ_REGS : QV_STEP_WRITE_REGS;
                    step.addr_bytes = 1;
                    step.data_bytes = 2;
                    step.address = random() % 60;
                    step.count = 1 + random() % 4;
                    if (step.kind == QV_STEP_WRITE_REGS) {
                        for (quint32 k = 0; k < step.count; ++k)
                            step.data << (random() & 0xFFFF);
                    }
                    job->steps << step;
                }
                ++posted;
                if (posted == k_unplug_job) {
                    // Unplugged in the middle of this job's exchanges.
                    board.unplug_after_reports(1 + int(random() % qMax(1, steps)));
                    unplugged = true;
                }
                if (posted == k_replug_job && unplugged) {
                    clear_faults(board);
                    latency_left = 0;
                    logging_in = true;
                    board.plug();
                    unplugged = false;
                }
                QVERIFY(QMetaObject::invokeMethod(&comm, "start_comm", Qt::QueuedConnection,
                                                  Q_ARG(SQvCommQueueParam *, job), Q_ARG(bool, true)));
                job_clock.start();
            }

            // About one answer in ten goes wrong; now and then the board is
            // slow, sometimes slower than the time-out.
            const int requests = board.requests().size();
            if (logging_in && comm.is_link_established())
                logging_in = false;
            if (logging_in)
                seen_requests = requests;
            for (; seen_requests < requests; ++seen_requests) {
                if (chance(5))
                    board.drop_answers(1);
                else if (chance(5))
                    board.corrupt_next_answer(int(random() % 40), quint8(1 + random() % 255));
                if (latency_left > 0 && --latency_left == 0)
                    board.set_latency(0);
                else if (latency_left == 0 && chance(2)) {
                    board.set_latency(chance(30) ? 25 : 4);
                    latency_left = 1 + int(random() % 5);
                }
            }

            if (job_clock.isValid() && job_clock.elapsed() > k_job_watchdog_ms)
                QFAIL(qPrintable(QStringLiteral("job %1 of %2 did not end (seed %3); last events: %4")
                                     .arg(posted)
                                     .arg(k_jobs)
                                     .arg(seed)
                                     .arg(probe.events().mid(probe.events().size() - 20).join(QStringLiteral("; ")))));
        }
        board.set_latency(0);

        // Exactly one end per job, in order, none after.
        QVERIFY(qv_drain_comm(&comm));
        QCOMPARE(probe.finished.size(), k_jobs);
        int good = 0;
        for (int i = 0; i < k_jobs; ++i) {
            QCOMPARE(probe.finished.at(i).user, reinterpret_cast<void *>(quintptr(i + 1)));
            QCOMPARE(probe.finished.at(i).parent, QV_PARENT_CUSTOM_GRAPH);
            good += probe.finished.at(i).ok ? 1 : 0;
        }
        QVERIFY2(good > k_jobs / 2, qPrintable(QString::number(good)));
        QVERIFY2(good < k_jobs, "no fault reached a job");
        // The board was lost and found again.
        QVERIFY(log.records().contains(QStringLiteral("0|0|Lost usb device.")));
        QVERIFY(probe.devices.contains(qMakePair(false, ushort(0))));
        QTRY_VERIFY_WITH_TIMEOUT(comm.is_idle(), 10000);
        QVERIFY(log.global()->log_enabled.load());

        // The board came back: the link is up again and, once the answers
        // the last faults left owed are settled, ordinary jobs run. Settling
        // them may take a few sendings (the link fails what it cannot
        // place rather than guess), so a few jobs are allowed.
        QTRY_VERIFY_WITH_TIMEOUT(comm.is_link_established(), 10000);
        clear_faults(board);
        comm.set_chip_connected(true);
        QStringList outcomes;
        bool answered = false;
        for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
            probe.clear();
            auto *job = new SQvCommQueueParam;
            job->by_signal = 1;
            job->adapter_params = QvAdapterParams{{"dev_addr", 0x34}, {"timeout", 200}};
            SQvCommStep step;
            step.addr_bytes = 1;
            step.data_bytes = 2;
            step.address = 63;
            step.count = 1;
            // An answer that came too late earlier may still wait in the
            // board; the check makes the queue send again past it.
            step.expected = {63u * 3};
            job->steps << step;
            QVERIFY(QMetaObject::invokeMethod(&comm, "start_comm", Qt::QueuedConnection,
                                              Q_ARG(SQvCommQueueParam *, job), Q_ARG(bool, true)));
            QTRY_COMPARE_WITH_TIMEOUT(probe.finished.size(), 1, 20000);
            answered = probe.finished.first().ok;
            outcomes << (answered ? QString::number(probe.finished.first().answer.data[0])
                                  : probe.finished.first().answer.message);
        }
        QVERIFY2(answered, qPrintable(outcomes.join(QStringLiteral("; "))));
        QCOMPARE(probe.finished.first().answer.data[0], 63u * 3);
    }
};

QTEST_GUILESS_MAIN(CQvCommSoakTest)
#include "test_comm_soak.moc"
