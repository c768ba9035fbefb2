// The communication queue with its adapter and the USB HID bridge link,
// built as in production, against the simulated bridge board installed as
// the process's HID devices: job acceptance, progress, resends, logging,
// the request paths, synchronisation records, login and identity check,
// reset and shutdown.

#include <QtTest>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/comm_adapter.h"
#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "comm/reg_sync_target.h"
#include "support/comm/comm_drain.h"
#include "support/comm/comm_probe.h"
#include "support/comm/queue_rig.h"
#include "support/comm/thread_hold.h"
#include "support/fake_driver_library.h"
#include "support/wait_until.h"

namespace {

constexpr int k_wait_ms = 10000;

SQvCommStep read_step(quint32 address, quint32 count, quint8 addr_bytes = 2, quint8 data_bytes = 2)
{
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.address = address;
    step.count = count;
    step.addr_bytes = addr_bytes;
    step.data_bytes = data_bytes;
    return step;
}

SQvCommStep write_step(quint32 address, const QList<quint32> &values)
{
    SQvCommStep step = read_step(address, quint32(values.size()));
    step.kind = QV_STEP_WRITE_REGS;
    step.data = values;
    return step;
}

QvAdapterParams board_params(quint16 timeout = 200)
{
    return QvAdapterParams{{"dev_addr", 0x34}, {"timeout", timeout}};
}

// A job that reports its end through the probe's callbacks.
SQvCommQueueParam *job_of(const QList<SQvCommStep> &steps, CQvCommProbe *probe,
                          const QvAdapterParams &params = board_params())
{
    auto *job = new SQvCommQueueParam;
    job->parent = QV_PARENT_SCRIPT;
    job->steps = steps;
    job->adapter_params = params;
    job->owner = probe;
    job->end_handler = &CQvCommProbe::on_end;
    job->error_handler = &CQvCommProbe::on_error;
    return job;
}

// Records what the register layout would write, in the thread that owns
// the registers.
class CFakeRegisters : public QObject, public CQvRegSyncTarget
{
public:
    explicit CFakeRegisters(CQvCommProbe *probe) : m_probe(probe) { }

    void synchronize_registers(const SQvRegSyncRecord &record, quint8 addr_stride) override
    {
        records << record;
        strides << addr_stride;
        // How many ends the requester had heard of when the registers were
        // written.
        ends_seen << m_probe->finished.size();
        threads << QThread::currentThread();
    }

    QList<SQvRegSyncRecord> records;
    QList<quint8> strides;
    QList<int> ends_seen;
    QList<QThread *> threads;

private:
    CQvCommProbe *m_probe;
};

// Counts the queued calls that reach an object once it is told to watch;
// it must live in the object's thread to filter its events.
class CPostWatch : public QObject
{
public:
    std::atomic<bool> watching{false};
    std::atomic<int> calls{0};

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (watching.load() && event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

// Counts the warnings of timers stopped from another thread than theirs.
QAtomicInt g_foreign_timer_stops;
QtMessageHandler g_previous_handler = nullptr;
void count_foreign_timer_stops(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Timers cannot be stopped from another thread")))
        g_foreign_timer_stops.ref();
    if (g_previous_handler != nullptr)
        g_previous_handler(type, context, message);
}

    // The ends a guarded job's handlers heard, each with the link generation the
// end names and the one in use when the handler ran.
struct SGenerationsHeard
{
    std::mutex mutex;
    CQvCommOperate *comm = nullptr;
    QList<bool> ends;
    QList<quint64> named;
    QList<quint64> in_use;

    static bool on_end(void *owner, SQvCommRxParam *) { return add(owner, true); }
    static bool on_error(void *owner, SQvCommRxParam *) { return add(owner, false); }
    static bool add(void *owner, bool ok)
    {
        auto *heard = static_cast<SGenerationsHeard *>(owner);
        std::lock_guard<std::mutex> lock(heard->mutex);
        const SQvJobEnd *end = CQvCommOperate::ended_job();
        heard->ends << ok;
        heard->named << (end != nullptr ? end->link_generation : 0);
        heard->in_use << heard->comm->link_generation();
        return true;
    }
};

}  // namespace

class CQvCommOperateTest : public QObject
{
    Q_OBJECT

private:
    // An answer check that tells the test it runs, then waits (bounded)
    // until the test lets it go on; it accepts the answer.
    static QSemaphore *s_held_entered;
    static QSemaphore *s_held_go_on;
    static bool held_check(void *, SQvCommRxParam *)
    {
        s_held_entered->release();
        return s_held_go_on->tryAcquire(1, k_wait_ms);
    }

    // An error handler that records the end, then posts a read of 0x20
    // that needs neither link nor chip connection (to s_comm, from the
    // communication thread where the handler runs).
    static CQvCommOperate *s_comm;
    static bool post_follow_up(void *owner, SQvCommRxParam *answer)
    {
        CQvCommProbe::on_error(owner, answer);
        SQvCommQueueParam *job = job_of({read_step(0x20, 1)}, static_cast<CQvCommProbe *>(owner), board_params(2000));
        job->run_without_link = true;
        job->run_without_chip = true;
        return s_comm != nullptr && s_comm->start_comm(job, true);
    }

    std::unique_ptr<CQvQueueRig> rig;
    CQvSimBridgeBoard *board = nullptr;
    CQvLogRecorder *log = nullptr;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvCommProbe> probe;

    void make_comm(const QvFirmwareTable &table = QvFirmwareTable(), const QString &driver = QString())
    {
        comm = rig->make_comm(table, driver);
        probe = std::make_unique<CQvCommProbe>(comm);
    }

    void close_comm()
    {
        rig->close_comm();
        comm = nullptr;
    }

    void post(SQvCommQueueParam *job, bool start = true)
    {
        QVERIFY(QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                                          Q_ARG(bool, start)));
    }

    // Plugs the board in and waits for the login to end.
    void link()
    {
        QVERIFY(rig->link(k_wait_ms));
        probe->clear();
    }

    int count_of(const QStringList &records, const QString &record) const { return int(records.count(record)); }

    // Links the board, whose DSP port on device 0x34 has its address
    // register at 0x70 and its data register at 0x72 (named so to the
    // queue), and loses (delay_ms < 0) or delays the next data answer.
    bool link_to_a_dsp_port_losing_a_data_answer(int delay_ms)
    {
        make_comm();
        if (!rig->link(k_wait_ms))
            return false;
        probe->clear();
        board->set_dsp_port(0x34, 0x70, 0x72);
        comm->add_pointer_register(0x34, 0x72, 0x70);
        board->clear_history();
        board->fault_dsp_data_answer(1, delay_ms);
        return true;
    }

    // The one job posted ended ok with 0x1111 0x2222 0x3333 at 0x8100 to
    // 0x8102 and nothing after them.
    bool three_words_landed_alone()
    {
        if (!QTest::qWaitFor([this] { return probe->ends().size() == 1; }, k_wait_ms) || !qv_drain_comm(comm, k_wait_ms)
            || !QTest::qWaitFor([this] { return board->queued_reports() == 0; }, k_wait_ms))
            return false;
        QStringList accesses;
        for (const SQvSimDspAccess &access : board->dsp_accesses())
            accesses << QStringLiteral("%1%2").arg(access.kind).arg(access.pointer, 0, 16);
        QList<quint16> memory;
        for (quint32 address = 0x8100; address < 0x8106; ++address)
            memory << board->dsp_word(address);
        if (memory != (QList<quint16>{0x1111, 0x2222, 0x3333, 0, 0, 0})) {
            qWarning("memory after the job: %s", qPrintable(accesses.join(' ')));
            return false;
        }
        if (!probe->ends().first().ok) {
            qWarning("job failed: %s", qPrintable(probe->ends().first().answer.message));
            return false;
        }
        return true;
    }

private slots:
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        board = rig->board();
        log = rig->log();
    }

    void cleanup()
    {
        // The queue goes first: its thread may still be signalling the probe.
        rig.reset();
        comm = nullptr;
        probe.reset();
    }

    void refusals_name_the_reason_and_release_the_job()
    {
        QFETCH(bool, linked);
        QFETCH(bool, chip);
        QFETCH(bool, without_link);
        QFETCH(bool, without_chip);
        QFETCH(int, steps);
        QFETCH(QString, line);

        make_comm();
        if (linked)
            link();
        comm->set_chip_connected(chip);
        log->take();

        // The test shares the job's lists: once the queue has deleted the
        // posted record they are the test's alone again.
        QList<SQvCommStep> list;
        for (int i = 0; i < steps; ++i)
            list << read_step(0x10, 1);
        QvAdapterParams params = board_params();
        auto *job = job_of(list, probe.get(), params);
        job->run_without_link = without_link;
        job->run_without_chip = without_chip;
        QVERIFY(!list.isDetached());
        post(job);
        // (An empty list is shared by every empty list.)
        QTRY_VERIFY_WITH_TIMEOUT((steps == 0 || list.isDetached()) && params.isDetached(), k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(log->records().contains(line), k_wait_ms);
        // A refused job hears nothing more.
        QVERIFY(qv_drain_comm(comm));
        QCOMPARE(probe->ends().size(), line.startsWith(QLatin1String("0|")) ? 1 : 0);
        QVERIFY(probe->finished.isEmpty());
    }

    void refusals_name_the_reason_and_release_the_job_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("chip");
        QTest::addColumn<bool>("without_link");
        QTest::addColumn<bool>("without_chip");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("line");
        QTest::newRow("no link") << false << false << false << true << 1
                                 << "1|1|Failed to add communication to the queue(0): communication link not "
                                    "established.";
        QTest::newRow("no chip connection, link not needed")
            << false << false << true << false << 1
            << "1|1|Failed to add communication to the queue(0): chip connection not established.";
        QTest::newRow("no chip connection") << true << false << false << false << 1
                                            << "1|1|Failed to add communication to the queue(0): chip "
                                               "connection not established.";
        QTest::newRow("no steps") << true << true << false << false << 0
                                  << "1|1|Failed to add communication to the queue(0): invalid communication.";
        QTest::newRow("accepted") << true << true << false << false << 1
                                  << "0|0|Added communication to the queue(1): steps(1).";
    }

    void progress_before_and_after_every_step()
    {
        QFETCH(int, steps);
        QFETCH(QList<int>, expected);
        make_comm();
        link();
        QList<SQvCommStep> list;
        for (int i = 0; i < steps; ++i)
            list << read_step(0x10 + quint32(i), 1);
        post(job_of(list, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(probe->ends().first().ok);
        QTRY_COMPARE_WITH_TIMEOUT(probe->progress, expected, k_wait_ms);
    }

    void progress_before_and_after_every_step_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("4 steps") << 4 << QList<int>{12, 25, 37, 50, 62, 75, 87, 100};
        QTest::newRow("3 steps") << 3 << QList<int>{16, 33, 50, 66, 83, 100};
    }

    void a_failing_step_is_sent_four_times_then_the_job_fails()
    {
        make_comm();
        link();
        board->drop_answers(4);
        SQvCommStep step = read_step(0x10, 1);
        step.delay = 40;
        auto *job = job_of({step}, probe.get(), board_params(20));
        job->quiet = true;
        QElapsedTimer clock;
        clock.start();
        post(job);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        const qint64 elapsed = clock.elapsed();

        const SQvProbeEnd end = probe->ends().first();
        QVERIFY(!end.ok);
        QCOMPARE(end.answer.message, QStringLiteral("Usb receiving timeout"));
        QCOMPARE(board->requests().size(), 4);
        // The delay comes before every sending.
        QVERIFY2(elapsed >= 4 * 40, qPrintable(QString::number(elapsed)));
        QTRY_COMPARE_WITH_TIMEOUT(probe->progress, (QList<int>{50, 100, 50, 100, 50, 100, 50, 100}), k_wait_ms);
        // A quiet job logs nothing but its failure, forced through.
        QCOMPARE(log->take(), (QStringList{"0|0|Added communication to the queue(1): steps(1).",
                                           "2|1|Communication failed: Usb receiving timeout."}));
        QVERIFY(log->global()->log_enabled.load());
    }

    // A step on a register that moves a pointer (the DSP's data register,
    // named to the queue as the chip's settings do) is never sent again
    // alone, whoever built its job: it is sent again from the latest step
    // before it that writes its address register, and every step from there
    // again; the three resends are the failing step's, whatever succeeds on
    // the way. Without such a step before it the job fails and says so.
    // Steps: "W" a write of the plain register 0x10, "A" the address write,
    // "D" a two-word read of the data register, "P" a read of 0x71 and 0x72
    // (a run that passes the data register), "S" one write of 0x70 to 0x72
    // (it sets the pointer it then moves; four answers are lost), "L" a list read of 0x72, "B" a
    // write of 0x60, the address register of a second pointer whose data
    // register is 0x62, "E" a write of 0x62. registered: the chip's settings
    // named the pointers. lost: the answer of that data access (from 1) is
    // lost; a check of "never" refuses every data answer.
    void a_step_is_sent_again_from_the_step_it_depends_on()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, registered);
        QFETCH(int, lost);
        QFETCH(bool, never);
        QFETCH(QStringList, sent);
        QFETCH(QString, outcome);
        const bool ok = outcome == "done";
        make_comm();
        link();
        board->set_dsp_port(0x34, 0x70, 0x72);
        board->clear_history();
        if (registered) {
            comm->add_pointer_register(0x34, 0x72, 0x70);
            comm->add_pointer_register(0x34, 0x62, 0x60);
        }
        QList<SQvCommStep> job_steps;
        for (const QString &name : steps) {
            if (name == "W") {
                job_steps << write_step(0x10, {1});
            } else if (name == "A") {
                job_steps << write_step(0x70, {0x8100});
            } else if (name == "S") {
                job_steps << write_step(0x70, {0x8100, 0, 0x5555});
            } else if (name == "B") {
                job_steps << write_step(0x60, {0x10});
            } else if (name == "E") {
                job_steps << write_step(0x62, {0x20});
            } else if (name == "L") {
                SQvCommStep list;
                list.kind = QV_STEP_READ_LIST;
                list.addr_bytes = 2;
                list.data_bytes = 2;
                list.entry_count = 1;
                list.entries = {SQvRegListEntry{1, 0x72}};
                job_steps << list;
            } else {
                SQvCommStep data = name == "P" ? read_step(0x71, 2) : read_step(0x72, 2);
                if (never)
                    data.expected = {0xFFFF, 0xFFFF};
                job_steps << data;
            }
        }
        if (lost > 0)
            board->fault_dsp_data_answer(lost, -1);
        if (steps.contains("S"))
            board->drop_answers(4);
        post(job_of(job_steps, probe.get(), board_params(100)));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QStringList requests;
        for (const SQvSimBridgeRequest &request : board->requests()) {
            // Register requests only (the link may probe a board that lost
            // an answer).
            if (request.command != 0x10 || request.payload.size() < 8)
                continue;
            const quint32 address = quint8(request.payload.at(6)) | quint32(quint8(request.payload.at(7))) << 8;
            const QMap<quint32, QString> names{{0x10, "W"}, {0x70, "A"}, {0x71, "P"}, {0x60, "B"}, {0x62, "E"}};
            requests << names.value(address, "D");
        }
        QCOMPARE(requests.join(" "), sent.join(" "));
        const SQvProbeEnd end = probe->ends().first();
        QCOMPARE(end.ok, ok);
        if (ok && steps.last() == "D") {
            QCOMPARE(end.answer.len, quint16(2));
            QCOMPARE(end.answer.data[0], 0u);
        }
        const QRegularExpression refusal(QStringLiteral(
            "^2\\|1\\|Communication failed: step \\d+ of %1 may not be sent again without the step it depends on, "
            "which its job does not hold\\.$").arg(steps.size()));
        bool refused = false;
        for (const QString &record : log->records())
            refused = refused || refusal.match(record).hasMatch();
        QCOMPARE(refused, outcome == "refused");
        // The job's end says it too, after the link's message; other
        // failures end with the link's message alone.
        const QString reason = QStringLiteral(
            "not sent again: register 0x0072 of device 0x34 moves a pointer with every access, set by register "
            "0x0070, which the job does not write before it; the pointer may have moved, and written words may "
            "already be on the chip");
        QVERIFY2(end.answer.message.endsWith(reason) == (outcome == "refused"), qPrintable(end.answer.message));
        if (!ok && outcome != "refused")
            QVERIFY2(!end.answer.message.contains(QLatin1String("not sent again")), qPrintable(end.answer.message));
    }

    void a_step_is_sent_again_from_the_step_it_depends_on_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("lost");
        QTest::addColumn<bool>("never");
        QTest::addColumn<QStringList>("sent");
        // done; failed after its resends; refused (may not be sent again).
        QTest::addColumn<QString>("outcome");
        const QStringList w_a_d{"W", "A", "D"};
        QTest::newRow("a plain register, alone")
            << w_a_d << false << 0 << true << w_a_d + QStringList{"D", "D", "D"} << "failed";
        QTest::newRow("after its address write")
            << w_a_d << true << 1 << false << QStringList{"W", "A", "D", "A", "D"} << "done";
        QTest::newRow("two steps back") << QStringList{"A", "W", "D"} << true << 1 << false
                                        << QStringList{"A", "W", "D", "A", "W", "D"} << "done";
        QTest::newRow("the second burst") << QStringList{"A", "D", "A", "D"} << true << 2 << false
                                          << QStringList{"A", "D", "A", "D", "A", "D"} << "done";
        QTest::newRow("after the burst before it in one address write")
            << QStringList{"A", "D", "D"} << true << 2 << false << QStringList{"A", "D", "D", "A", "D", "D"}
            << "done";
        QTest::newRow("four sendings, then the job fails")
            << w_a_d << true << 0 << true << w_a_d + QStringList{"A", "D", "A", "D", "A", "D"} << "failed";
        QTest::newRow("what it depends on is not in the job")
            << QStringList{"D"} << true << 1 << false << QStringList{"D"} << "refused";
        QTest::newRow("its address write comes after it")
            << QStringList{"W", "D", "A"} << true << 1 << false << QStringList{"W", "D"} << "refused";
        QTest::newRow("a run that passes the data register")
            << QStringList{"W", "P"} << true << 0 << true << QStringList{"W", "P"} << "refused";
        QTest::newRow("a list read of the data register")
            << QStringList{"W", "L"} << true << 0 << false << QStringList{"W"} << "refused";
        QTest::newRow("a write that sets its own pointer, alone")
            << QStringList{"S"} << true << 0 << false << QStringList{"A", "A", "A", "A"} << "failed";
        // The restart passes a step of the second pointer: it goes back to
        // that pointer's address write too.
        QTest::newRow("back to the other pointer's address write")
            << QStringList{"B", "A", "E", "D"} << true << 1 << false
            << QStringList{"B", "A", "E", "D", "B", "A", "E", "D"} << "done";
    }

    // The chip's DSP port is on device 0x34 (data register 0x72, address
    // register 0x70, named to the queue by the DSP page, whose jobs carry
    // device 0x34). Register 0x72 of another device on the same bridge is a
    // plain register: a write whose answer is lost is sent again like any.
    void a_register_of_another_device_at_the_data_register_address()
    {
        make_comm();
        link();
        board->set_dsp_port(0x34, 0x70, 0x72);
        comm->add_pointer_register(0x34, 0x72, 0x70);
        board->clear_history();
        board->drop_answers(1);
        QvAdapterParams other = board_params();
        other.insert("dev_addr", 0x35);
        post(job_of({write_step(0x72, {0x5A})}, probe.get(), other));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY2(probe->ends().first().ok, qPrintable(log->records().filter("Communication failed").join("; ")));
        QCOMPARE(board->register_value(0x35, 0x72), 0x5Au);
    }

    // The chip's DSP port is on device 0x34 (named so to the queue). A frame
    // in the built-in format carries one byte of the device address, so a job
    // whose parameters name 0x134 reaches that same port: its three words
    // written after the address write, whose answer is lost or late, are
    // sent again only with the address write, and land at 0x8100 to 0x8102
    // alone.
    void a_device_number_that_reaches_the_same_port()
    {
        QFETCH(quint16, dev_addr);
        QFETCH(int, delay_ms);
        QVERIFY(link_to_a_dsp_port_losing_a_data_answer(delay_ms));
        QvAdapterParams params = board_params(200);
        params.insert("dev_addr", dev_addr);
        post(job_of({write_step(0x70, {0x8100}), write_step(0x72, {0x1111, 0x2222, 0x3333})}, probe.get(), params));
        QVERIFY(three_words_landed_alone());
    }

    void a_device_number_that_reaches_the_same_port_data()
    {
        QTest::addColumn<quint16>("dev_addr");
        QTest::addColumn<int>("delay_ms");
        for (const quint16 dev_addr : {quint16(0x34), quint16(0x134), quint16(0x7F34)}) {
            QTest::addRow("0x%x, lost", dev_addr) << dev_addr << -1;
            // Against the link's time-out of 200 ms.
            QTest::addRow("0x%x, late", dev_addr) << dev_addr << 700;
        }
    }

    // The chip's DSP port on device 0x34 has one-byte register addresses:
    // the frame carries the low byte of a step's address, so a step that
    // names 0x172 (or 0x7F72) reaches the data register 0x72 as surely as
    // one that names 0x72, and one that names 0x170 the address register.
    // Three words written after the address write, whose answer is lost or
    // late, land at 0x8100 to 0x8102 alone, as with the plain numbers.
    void a_register_address_the_frame_carries_in_fewer_bits()
    {
        QFETCH(quint32, address_register);
        QFETCH(quint32, data_register);
        QFETCH(int, delay_ms);
        QVERIFY(link_to_a_dsp_port_losing_a_data_answer(delay_ms));
        SQvCommStep set_pointer = write_step(address_register, {0x8100});
        SQvCommStep words = write_step(data_register, {0x1111, 0x2222, 0x3333});
        set_pointer.addr_bytes = 1;
        words.addr_bytes = 1;
        post(job_of({set_pointer, words}, probe.get(), board_params(200)));
        QVERIFY(three_words_landed_alone());
    }

    void a_register_address_the_frame_carries_in_fewer_bits_data()
    {
        QTest::addColumn<quint32>("address_register");
        QTest::addColumn<quint32>("data_register");
        QTest::addColumn<int>("delay_ms");
        const QList<QPair<quint32, quint32>> pairs{{0x70, 0x72}, {0x70, 0x172}, {0x170, 0x72}, {0x7F70, 0x7F72}};
        for (const auto &pair : pairs) {
            QTest::addRow("0x%x/0x%x, lost", pair.first, pair.second) << pair.first << pair.second << -1;
            // Against the link's time-out of 200 ms.
            QTest::addRow("0x%x/0x%x, late", pair.first, pair.second) << pair.first << pair.second << 700;
        }
    }

    // Whichever frame carries a register step, the pointer rule takes the
    // job's device for the pair's exactly when the frame that reaches the
    // bus is the one the pair's device number gives: a one-step read of the
    // data register whose answer is lost then fails after one sending;
    // otherwise it is sent again like any register. (The queue here has no
    // frame library; its frames are checked in the framing's tests.)
    void the_device_is_the_one_the_frame_carries()
    {
        QFETCH(quint16, dev_protocol);
        QFETCH(quint16, ui_protocol);
        QFETCH(quint16, dev_addr);
        make_comm();
        link();
        comm->add_pointer_register(0x34, 0x72, 0x70);
        const auto frame_of = [&](quint16 device, bool lost) -> QByteArray {
            probe->clear();
            board->clear_history();
            if (lost)
                board->drop_answers(1);
            QvAdapterParams params = board_params(200);
            params.insert("dev_protocol", dev_protocol);
            params.insert("ui_protocol", ui_protocol);
            params.insert("dev_addr", device);
            post(job_of({read_step(0x72, 1)}, probe.get(), params));
            if (!qv_wait_until([&] { return probe->ends().size() == 1; }, k_wait_ms) || !qv_drain_comm(comm, k_wait_ms)
                || board->requests().isEmpty())
                return QByteArray();
            return board->requests().first().payload;
        };
        const QByteArray pair_frame = frame_of(0x34, false);
        QVERIFY(!pair_frame.isEmpty());
        const QByteArray job_frame = frame_of(dev_addr, true);
        QVERIFY(!job_frame.isEmpty());
        const bool same_device = job_frame == pair_frame;
        int sendings = 0;
        for (const SQvSimBridgeRequest &request : board->requests())
            sendings += request.payload == job_frame ? 1 : 0;
        const QString seen = QStringLiteral("%1 sendings, frame %2 against %3")
                                 .arg(sendings)
                                 .arg(QString(job_frame.toHex()), QString(pair_frame.toHex()));
        QVERIFY2(probe->ends().first().ok == !same_device, qPrintable(seen));
        QVERIFY2((sendings == 1) == same_device, qPrintable(seen));
    }

    void the_device_is_the_one_the_frame_carries_data()
    {
        QTest::addColumn<quint16>("dev_protocol");
        QTest::addColumn<quint16>("ui_protocol");
        QTest::addColumn<quint16>("dev_addr");
        const QList<QPair<const char *, QPair<quint16, quint16>>> formats{
            {"built-in", {0, 3}}, {"SoC command", {1, 3}}};
        for (const auto &format : formats) {
            for (const quint16 dev_addr : {quint16(0x34), quint16(0x134), quint16(0x35)})
                QTest::addRow("%s, 0x%x", format.first, dev_addr)
                    << format.second.first << format.second.second << dev_addr;
        }
    }

    // Whichever frame carries a register step and in whichever byte order
    // the job sends its addresses, the pointer rule takes a step for one
    // on the data register exactly when the frame that reaches the bus is
    // the one of a read of the data register in the chip's order (the
    // pair's): a one-step read whose answer is lost then fails after one
    // sending; otherwise it is sent again like any register. A register
    // access by SoC command carries its address as a word, whatever
    // "addr_endian" says.
    void the_address_is_the_one_the_frame_carries()
    {
        QFETCH(quint16, dev_protocol);
        QFETCH(quint8, addr_bytes);
        QFETCH(quint16, pair_order);
        QFETCH(quint16, job_order);
        QFETCH(quint32, address);
        make_comm();
        link();
        comm->add_pointer_register(0x34, 0x72, 0x70, pair_order);
        const auto frame_of = [&](quint16 order, quint32 at, bool lost) -> QByteArray {
            probe->clear();
            board->clear_history();
            if (lost)
                board->drop_answers(1);
            QvAdapterParams params = board_params(200);
            params.insert("dev_protocol", dev_protocol);
            params.insert("ui_protocol", 3);
            params.insert("addr_endian", order);
            post(job_of({read_step(at, 1, addr_bytes)}, probe.get(), params));
            if (!qv_wait_until([&] { return probe->ends().size() == 1; }, k_wait_ms) || !qv_drain_comm(comm, k_wait_ms)
                || board->requests().isEmpty())
                return QByteArray();
            return board->requests().first().payload;
        };
        const QByteArray pair_frame = frame_of(pair_order, 0x72, false);
        QVERIFY(!pair_frame.isEmpty());
        const QByteArray job_frame = frame_of(job_order, address, true);
        QVERIFY(!job_frame.isEmpty());
        const bool same_register = job_frame == pair_frame;
        int sendings = 0;
        for (const SQvSimBridgeRequest &request : board->requests())
            sendings += request.payload == job_frame ? 1 : 0;
        const QString seen = QStringLiteral("%1 sendings, ok %2, frame %3 against %4")
                                 .arg(sendings)
                                 .arg(probe->ends().first().ok)
                                 .arg(QString(job_frame.toHex()), QString(pair_frame.toHex()));
        QVERIFY2(probe->ends().first().ok == !same_register, qPrintable(seen));
        QVERIFY2((sendings == 1) == same_register, qPrintable(seen));
    }

    void the_address_is_the_one_the_frame_carries_data()
    {
        QTest::addColumn<quint16>("dev_protocol");
        QTest::addColumn<quint8>("addr_bytes");
        QTest::addColumn<quint16>("pair_order");
        QTest::addColumn<quint16>("job_order");
        QTest::addColumn<quint32>("address");
        const QList<QPair<const char *, quint16>> formats{{"built-in", 0}, {"SoC command", 1}};
        for (const auto &format : formats) {
            for (const quint8 width : {quint8(1), quint8(2), quint8(4)}) {
                // 0x72 as the other byte order names it in width bytes.
                const quint32 reversed = width == 1 ? 0x72u : 0x72u << (8 * (width - 1));
                for (const quint16 pair_order : {quint16(0), quint16(1)}) {
                    for (const quint16 job_order : {quint16(0), quint16(1)}) {
                        QList<quint32> addresses{0x72u};
                        if (reversed != 0x72u)
                            addresses << reversed;
                        for (const quint32 address : addresses) {
                            QTest::addRow("%s, %d bytes, chip %s, job %s, 0x%x", format.first, int(width),
                                          pair_order ? "big" : "little", job_order ? "big" : "little", address)
                                << format.second << width << pair_order << job_order << address;
                        }
                    }
                }
            }
        }
    }

    // A board that stays plugged and answers nothing: of a failed step's
    // four sendings only the second waits for an answer owed, finds
    // nothing, and the board counts as silent. The next job's request,
    // whose wait for the last sending's answer would last twice its 15 s
    // time-out, goes out at once (then the board is pulled out, which ends
    // that job).
    void a_silent_board_holds_the_next_job_for_no_wait()
    {
        make_comm();
        link();
        board->drop_answers(5);
        post(job_of({read_step(0x10, 1)}, probe.get(), board_params(50)));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(!probe->ends().at(0).ok);
        QCOMPARE(board->requests().size(), 4);

        post(job_of({read_step(0x11, 1)}, probe.get(), board_params(15000)));
        const bool out = qv_wait_until([this] { return board->requests().size() == 5; }, k_wait_ms);
        board->unplug();
        QVERIFY(out);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QVERIFY(!probe->ends().at(1).ok);
    }

    void a_failed_answer_check_logs_no_failure()
    {
        make_comm();
        link();
        board->set_register_value(0x34, 0x10, 0x1111);
        SQvCommStep step = read_step(0x10, 1);
        step.expected = {0x2222};
        post(job_of({step}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        const SQvProbeEnd end = probe->ends().first();
        QVERIFY(!end.ok);
        QVERIFY(end.answer.ok);
        QCOMPARE(end.answer.data[0], 0x1111u);
        QCOMPARE(board->requests().size(), 4);
        for (const QString &record : log->records())
            QVERIFY2(!record.contains(QStringLiteral("Communication failed")), qPrintable(record));
    }

    void expected_words_must_match_in_number()
    {
        QFETCH(QList<quint32>, expected);
        QFETCH(bool, ok);
        make_comm();
        link();
        for (quint32 i = 0; i < 4; ++i)
            board->set_register_value(0x34, 0x20 + i, 0x100 + i);
        SQvCommStep step = read_step(0x20, 4);
        step.expected = expected;
        post(job_of({step}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QCOMPARE(probe->ends().first().ok, ok);
    }

    void expected_words_must_match_in_number_data()
    {
        QTest::addColumn<QList<quint32>>("expected");
        QTest::addColumn<bool>("ok");
        QTest::newRow("all four") << QList<quint32>{0x100, 0x101, 0x102, 0x103} << true;
        QTest::newRow("first three only") << QList<quint32>{0x100, 0x101, 0x102} << false;
        QTest::newRow("one differs") << QList<quint32>{0x100, 0x101, 0x102, 0x104} << false;
        QTest::newRow("none expected") << QList<quint32>{} << true;
    }

    // Every answer belongs to its own request: an answer that comes after
    // its time-out is not the next job's.
    void a_late_answer_is_not_the_next_jobs()
    {
        make_comm();
        link();
        board->set_register_value(0x34, 0x40, 0x11);
        board->set_register_value(0x34, 0x41, 0x22);
        board->delay_next_answer(500);
        post(job_of({read_step(0x40, 1)}, probe.get(), board_params(100)));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        // The link waits for an owed answer before it sends again, so a
        // resend may be answered in time: then with its own register.
        if (probe->ends().at(0).ok)
            QCOMPARE(probe->ends().at(0).answer.data[0], 0x11u);
        else
            QCOMPARE(probe->ends().at(0).answer.message, QStringLiteral("Usb receiving timeout"));
        post(job_of({read_step(0x41, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        const SQvProbeEnd end = probe->ends().at(1);
        QVERIFY(end.ok);
        QCOMPARE(end.answer.len, quint16(1));
        QCOMPARE(end.answer.data[0], 0x22u);
    }

    // Through the queue: the board falls silent and
    // answers again (latency 800 ms, its first answer 4.5 s late, every
    // answer behind it waiting for it) while six one-step jobs of global
    // commands 20/01 and 20/02 (1 s time-out) run one after the other.
    // Nothing in a global reply names its sub-command, yet every job ends
    // done with its own answer: the first after its resends.
    void jobs_after_a_silence_end_with_their_own_answers()
    {
        make_comm();
        link();
        board->set_reply(0x20, 0x01, 0x11, QByteArray::fromHex("aabb"));
        board->set_reply(0x20, 0x02, 0x11, QByteArray::fromHex("ccdd"));
        board->set_latency(800);
        board->delay_next_answer(4500);
        for (int i = 0; i < 6; ++i) {
            SQvCommStep global;
            global.kind = QV_STEP_CONTROL_GLOBAL;
            global.global_param.ui_protocol = 3;
            global.global_param.module = 0x20;
            global.global_param.event = quint16(i % 2 == 0 ? 1 : 2);
            global.global_param.timeout = 1000;
            post(job_of({global}, probe.get(), board_params(1000)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 6, 60000);
        for (int i = 0; i < 6; ++i) {
            const SQvProbeEnd end = probe->ends().at(i);
            QVERIFY2(end.ok, qPrintable(QStringLiteral("job %1: %2").arg(i + 1).arg(end.answer.message)));
            QCOMPARE(end.answer.len, quint16(2));
            const QList<quint32> words{end.answer.data[0], end.answer.data[1]};
            QCOMPARE(words, i % 2 == 0 ? (QList<quint32>{0xAA, 0xBB}) : (QList<quint32>{0xCC, 0xDD}));
        }
    }

    // With the launchers' largest payload of 64 bytes, a reply of more than
    // one report is read whole, and the jobs after it get their own answers.
    void a_reply_of_two_reports_and_the_jobs_after_it()
    {
        make_comm();
        link();
        QList<quint32> values;
        for (quint32 i = 0; i < 24; ++i) {
            board->set_register_value(0x34, 0x400 + i, 0x4000 + i);
            values << 0x4000 + i;
        }
        board->set_register_value(0x34, 0x500, 0x5555);
        board->set_register_value(0x34, 0x600, 0x6666);
        post(job_of({read_step(0x400, 24)}, probe.get()));
        post(job_of({read_step(0x500, 1)}, probe.get()));
        post(job_of({read_step(0x600, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 3, k_wait_ms);
        const QList<SQvProbeEnd> ends = probe->ends();
        QList<quint32> first;
        for (int i = 0; i < ends.at(0).answer.len; ++i)
            first << ends.at(0).answer.data[i];
        QCOMPARE(first, values);
        QVERIFY(ends.at(1).ok);
        QCOMPARE(ends.at(1).answer.data[0], 0x5555u);
        QVERIFY(ends.at(2).ok);
        QCOMPARE(ends.at(2).answer.data[0], 0x6666u);
        // Each job was sent once.
        QCOMPARE(board->requests().size(), 3);
    }

    // A reply that does not match its request fails the step, which is then
    // sent again and gets its own answer.
    void a_reply_of_another_request_is_sent_again_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("2 of 4 registers") << "short";
        QTest::newRow("5 data bytes for 2-byte registers") << "odd";
        QTest::newRow("a write acknowledgement in place of a read reply") << "write ack";
    }

    void a_reply_of_another_request_is_sent_again()
    {
        QFETCH(QString, fault);
        make_comm();
        link();
        for (quint32 i = 0; i < 4; ++i)
            board->set_register_value(0x34, 0x20 + i, 0x100 + i);
        // An earlier answer of four words, which the failed reply must not
        // leave behind as its own.
        board->set_register_value(0x34, 0x30, 0xBAD);
        post(job_of({read_step(0x30, 4)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        board->clear_history();
        if (fault == "write ack")
            board->reply_once(0x10, 0x01, 0x12, QByteArray());
        else
            board->set_next_read_bytes(fault == "short" ? 4 : 5);
        post(job_of({read_step(0x20, 4)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        const SQvProbeEnd end = probe->ends().at(1);
        QVERIFY(end.ok);
        QCOMPARE(end.answer.len, quint16(4));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(end.answer.data[i], 0x100u + quint32(i));
        // The read went out twice (the link may ask the board something
        // of its own in between).
        int reads = 0;
        for (const SQvSimBridgeRequest &request : board->requests())
            reads += request.command == 0x10 ? 1 : 0;
        QCOMPARE(reads, 2);
    }

    void long_jobs_and_boot_steps_go_by_signal()
    {
        QFETCH(int, steps);
        QFETCH(quint32, kind);
        QFETCH(int, by_signal);
        make_comm();
        link();
        QList<SQvCommStep> list;
        for (int i = 0; i < steps; ++i) {
            SQvCommStep step = read_step(quint32(i % 64), 1);
            step.kind = kind;
            if (kind == QV_STEP_CONTROL_BOOT)
                step.boot_command = 0xE0;
            list << step;
        }
        // Boot commands to a board that runs its application get no answer.
        post(job_of(list, probe.get(), board_params(kind == QV_STEP_CONTROL_BOOT ? 10 : 200)));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, 60000);
        QCOMPARE(probe->ends().first().ok, kind != QV_STEP_CONTROL_BOOT);
        QCOMPARE(probe->signal_requests.load(), by_signal);
        if (kind == QV_STEP_CONTROL_BOOT)
            QCOMPARE(board->bad_frames(), 4);
        else
            QCOMPARE(board->requests().size(), steps);
    }

    void long_jobs_and_boot_steps_go_by_signal_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<int>("by_signal");
        QTest::newRow("999 reads direct") << 999 << QV_STEP_READ_REGS << 0;
        QTest::newRow("1000 reads by signal") << 1000 << QV_STEP_READ_REGS << 1000;
        QTest::newRow("a boot step by signal, each sending") << 1 << QV_STEP_CONTROL_BOOT << 4;
    }

    void a_register_read_runs_end_to_end_by_signal_or_callback()
    {
        make_comm();
        link();
        for (quint32 i = 0; i < 4; ++i)
            board->set_register_value(0x34, 0x1234 + i, 0xA000 + i);
        auto *job = job_of({read_step(0x1234, 4)}, probe.get());
        job->by_signal = 1;
        job->user = this;
        post(job);
        QTRY_COMPARE_WITH_TIMEOUT(probe->finished.size(), 1, k_wait_ms);
        const SQvProbeEnd end = probe->finished.first();
        QVERIFY(end.ok);
        QCOMPARE(end.parent, QV_PARENT_SCRIPT);
        QCOMPARE(end.user, static_cast<void *>(this));
        QCOMPARE(end.answer.len, quint16(4));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(end.answer.data[i], 0xA000u + quint32(i));
        QVERIFY(probe->ends().isEmpty());

        post(job_of({write_step(0x40, {0x1234, 0x5678})}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(probe->ends().first().ok);
        QCOMPARE(board->register_value(0x34, 0x40), 0x1234u);
        QCOMPARE(board->register_value(0x34, 0x41), 0x5678u);
    }

    void request_log_lines()
    {
        make_comm();
        link();
        auto params = board_params();
        params.insert("addr_endian", 1);
        post(job_of({read_step(0x1234, 4)}, probe.get(), params));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        const QStringList records = log->take();
        for (const QString &line : {QStringLiteral("0|0|Added communication to the queue(1): steps(1)."),
                                    QStringLiteral("3|1|Requested to read regs: addr(0x1234) num(4)."),
                                    QStringLiteral("3|0|Checked usb adaptar parameters: protocol(3/0) addr(0x34) "
                                                   "endian(1/0) timeout(200)."),
                                    QStringLiteral("3|1|Received communication response: plug(0) flag(1) len(4).")})
            QCOMPARE(count_of(records, line), 1);

        SQvCommStep list;
        list.kind = QV_STEP_READ_LIST;
        list.addr_bytes = 1;
        list.data_bytes = 1;
        list.entry_count = 2;
        list.entries = {SQvRegListEntry{2, 16}, SQvRegListEntry{1, 32}, SQvRegListEntry{5, 48}};
        post(job_of({list}, probe.get(), QvAdapterParams{{"dev_addr", 0x34}}));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        // A list read has no path on the bridge: four sendings, then failure.
        QVERIFY(!probe->ends().at(1).ok);
        const QStringList list_records = log->take();
        QCOMPARE(count_of(list_records,
                          QStringLiteral("3|1|Requested to package read regs: addr(16) num(2) addr(32) num(1) .")),
                 4);
        QCOMPARE(count_of(list_records, QStringLiteral("3|0|Checked usb adaptar parameters: protocol(3/0) "
                                                       "addr(0x34) endian(0/0) timeout(500).")),
                 4);
    }

    void a_quiet_job_drops_only_its_own_records_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("steps called directly") << 1;
        QTest::newRow("steps by queued signal") << 1000;
    }

    void a_quiet_job_drops_only_its_own_records()
    {
        QFETCH(int, steps);
        make_comm();
        link();
        // The first answer comes late, so that the job runs while the
        // other threads log.
        board->delay_next_answer(1500);
        QList<SQvCommStep> list;
        for (int i = 0; i < steps; ++i)
            list << read_step(0x10 + quint32(i % 16), 1);
        auto *job = job_of(list, probe.get(), board_params(5000));
        job->quiet = true;
        post(job);
        QTRY_VERIFY_WITH_TIMEOUT(!comm->is_idle(), k_wait_ms);

        // Four threads log 50 lines each, as pages, handlers and the
        // launcher do while the graph's reading loop runs; a job of another
        // page comes in meanwhile.
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back(QThread::create([this, t] {
                for (int i = 0; i < 50; ++i)
                    log->global()->print_log(QStringLiteral("page %1 line %2").arg(t).arg(i), EQvLogType::Info, true);
            }));
            threads.back()->start();
        }
        for (const auto &thread : threads)
            QVERIFY(thread->wait(k_wait_ms));
        QVERIFY2(probe->ends().isEmpty(), "the quiet job ended before the other threads had logged");
        post(job_of({read_step(0x20, 1), read_step(0x21, 1)}, probe.get()));
        log->global()->print_log(QStringLiteral("forced"), EQvLogType::Warning, true, true);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QVERIFY(probe->ends().at(0).ok);
        QVERIFY(probe->ends().at(1).ok);

        const QStringList records = log->take();
        int page_lines = 0;
        for (const QString &record : records)
            page_lines += record.startsWith(QLatin1String("0|1|page ")) ? 1 : 0;
        QCOMPARE(page_lines, 200);
        QCOMPARE(count_of(records, "1|1|forced"), 1);
        QCOMPARE(count_of(records, "0|0|Added communication to the queue(1): steps(2)."), 1);
        // The quiet job's own records, in the queue's, the adapter's and the
        // link's threads, are not there; the other job's are.
        QCOMPARE(count_of(records, QStringLiteral("3|1|Requested to read regs: addr(0x0010) num(1).")), 0);
        QCOMPARE(count_of(records, QStringLiteral("3|1|Requested to read regs: addr(0x0020) num(1).")), 1);
        QCOMPARE(count_of(records, QStringLiteral("3|0|Checked usb adaptar parameters: protocol(3/0) addr(0x34) "
                                                  "endian(0/0) timeout(5000).")),
                 0);
        QCOMPARE(count_of(records, QStringLiteral("3|0|Checked usb adaptar parameters: protocol(3/0) addr(0x34) "
                                                  "endian(0/0) timeout(200).")),
                 2);
        QCOMPARE(count_of(records, QStringLiteral("3|1|Received communication response: plug(0) flag(1) len(1).")), 2);
        QVERIFY(log->global()->log_enabled.load());
    }

    void held_step_fails_its_job_and_the_next_job_runs()
    {
        make_comm();
        link();
        SQvCommStep held = read_step(0x10, 1);
        held.hold = 1;
        post(job_of({read_step(0x11, 1), held, read_step(0x12, 1)}, probe.get()));
        post(job_of({read_step(0x13, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QVERIFY(!probe->ends().at(0).ok);
        QVERIFY(probe->ends().at(1).ok);
        QCOMPARE(board->requests().size(), 2);
        QCOMPARE(count_of(log->records(), QStringLiteral("1|1|Communication stopped: step 2 of 3 is held.")), 1);
    }

    void two_jobs_wait_their_turn()
    {
        make_comm();
        link();
        board->set_latency(30);
        post(job_of({read_step(0x10, 1)}, probe.get()));
        post(job_of({read_step(0x11, 1), read_step(0x12, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        const QStringList records = log->records();
        QCOMPARE(count_of(records, QStringLiteral("0|0|Added communication to the queue(1): steps(1).")), 1);
        QCOMPARE(count_of(records, QStringLiteral("0|0|Added communication to the queue(1): steps(2).")), 1);
        QCOMPARE(board->requests().size(), 3);
    }

    void a_job_posted_without_start_waits_for_the_next()
    {
        make_comm();
        link();
        post(job_of({read_step(0x10, 1)}, probe.get()), false);
        QVERIFY(qv_drain_comm(comm));
        QVERIFY(probe->ends().isEmpty());
        QVERIFY(comm->is_idle());
        post(job_of({read_step(0x11, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QCOMPARE(board->requests().size(), 2);
        QCOMPARE(board->requests().at(0).payload.at(6), char(0x10));
    }

    void steps_appended_to_the_running_job_run_in_it()
    {
        make_comm();
        link();
        // From another thread while the job waits for a step's delay.
        SQvCommStep late = read_step(0x11, 1);
        late.delay = 300;
        post(job_of({read_step(0x10, 1), late}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(board->requests().size(), 1, k_wait_ms);
        QVERIFY(comm->append_steps({read_step(0x12, 1), read_step(0x13, 1)}));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(probe->ends().first().ok);
        QCOMPARE(board->requests().size(), 4);
        QCOMPARE(board->requests().at(3).payload.at(6), char(0x13));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        QVERIFY(!comm->append_step(read_step(0x14, 1)));

        // From the job's own answer check, in the communication thread.
        struct SAppender
        {
            CQvCommOperate *comm;
            std::atomic<bool> appended{false};
            static bool check(void *owner, SQvCommRxParam *)
            {
                auto *self = static_cast<SAppender *>(owner);
                if (!self->appended.exchange(true))
                    return self->comm->append_step(read_step(0x15, 1));
                return true;
            }
        } appender{comm};
        SQvCommStep first = read_step(0x14, 1);
        first.check_answer = &SAppender::check;
        auto *job = job_of({first}, probe.get());
        job->owner = &appender;
        job->end_handler = nullptr;
        job->error_handler = nullptr;
        job->by_signal = 1;
        post(job);
        QTRY_COMPARE_WITH_TIMEOUT(probe->finished.size(), 1, k_wait_ms);
        QVERIFY(probe->finished.first().ok);
        QCOMPARE(board->requests().size(), 6);
        QCOMPARE(board->requests().at(5).payload.at(6), char(0x15));
    }

    void answers_reach_the_receiver_as_they_were()
    {
        make_comm();
        link();
        board->set_register_value(0x34, 0x10, 0x1111);
        board->set_register_value(0x34, 0x20, 0x2222);
        auto *first = job_of({read_step(0x10, 1)}, probe.get());
        first->by_signal = 1;
        auto *second = job_of({read_step(0x20, 1)}, probe.get());
        second->by_signal = 1;
        post(first);
        post(second);
        // The receiver's thread is busy until both jobs ran.
        QElapsedTimer clock;
        clock.start();
        while (board->requests().size() < 2 || !comm->is_idle()) {
            QVERIFY(clock.elapsed() < k_wait_ms);
            QThread::msleep(2);
        }
        QTRY_COMPARE_WITH_TIMEOUT(probe->finished.size(), 2, k_wait_ms);
        QCOMPARE(probe->finished.at(0).answer.data[0], 0x1111u);
        QCOMPARE(probe->finished.at(1).answer.data[0], 0x2222u);
    }

    void synchronisation_records_by_callback()
    {
        make_comm();
        link();
        SQvRegSyncRecord untouched;
        untouched.answer.len = 77;
        QVERIFY(!comm->take_sync_record(&untouched));
        QCOMPARE(untouched.answer.len, quint16(77));

        board->set_register_value(0x34, 0x10, 0xABCD);
        SQvCommStep global;
        global.kind = QV_STEP_CONTROL_GLOBAL;
        global.global_param.module = 1;
        global.global_param.event = 1;
        auto *job = job_of({read_step(0x10, 1), global}, probe.get());
        job->sync_regs = true;
        job->mute_field_signals = true;
        post(job);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(probe->sync_signals, 2, k_wait_ms);
        SQvRegSyncRecord record;
        QVERIFY(comm->take_sync_record(&record));
        QVERIFY(!record.emit_field_signals);
        QCOMPARE(record.step.address, 0x10u);
        QCOMPARE(record.answer.len, quint16(1));
        QCOMPARE(record.answer.data[0], 0xABCDu);
        QVERIFY(comm->take_sync_record(&record));
        QCOMPARE(record.step.kind, QV_STEP_CONTROL_GLOBAL);
        QVERIFY(!comm->take_sync_record(&record));
    }

    void synchronisation_by_signal_writes_before_the_end_is_heard()
    {
        make_comm();
        link();
        CFakeRegisters registers(probe.get());
        QVERIFY(comm->set_auto_layout(&registers));
        board->set_register_value(0x34, 0x10, 0x11);
        board->set_register_value(0x34, 0x11, 0x22);
        SQvCommStep global;
        global.kind = QV_STEP_CONTROL_GLOBAL;
        global.global_param.module = 1;
        global.global_param.event = 1;
        auto *job = job_of({read_step(0x10, 2), global, write_step(0x30, {5})}, probe.get());
        job->sync_regs = true;
        job->by_signal = 1;
        post(job);
        QTRY_COMPARE_WITH_TIMEOUT(probe->finished.size(), 1, k_wait_ms);
        QCOMPARE(registers.records.size(), 2);
        QCOMPARE(registers.ends_seen, (QList<int>{0, 0}));
        QCOMPARE(registers.threads.first(), QThread::currentThread());
        QCOMPARE(registers.strides.first(), quint8(1));
        QVERIFY(registers.records.at(0).emit_field_signals);
        QCOMPARE(CQvRegSyncTarget::step_values(registers.records.at(0)), (QList<quint32>{0x11, 0x22}));
        QCOMPARE(CQvRegSyncTarget::step_addresses(registers.records.at(0).step, 1, false), (QList<quint32>{0x10, 0x11}));
        QCOMPARE(CQvRegSyncTarget::step_values(registers.records.at(1)), QList<quint32>{5});
        QCOMPARE(probe->sync_signals, 0);
        QVERIFY(comm->set_auto_layout(nullptr));
    }

    void login_with_an_empty_table_links_any_board()
    {
        board->set_identity(QByteArray("\x02\x01\x00\x00", 4), QByteArray("QV32F1 V1.2\0", 12));
        make_comm();
        comm->device_on_changed(true);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(probe->firmware, QStringList{"QV32F1 V1.2"}, k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{true, 3}}), k_wait_ms);
        QVERIFY(!comm->is_device_absent());
        const QList<SQvSimBridgeRequest> requests = board->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().command, quint8(0x01));
        QCOMPARE(requests.first().sub_command, quint8(0x20));
    }

    void login_of_an_unknown_mcu_type_is_refused_four_times()
    {
        board->set_identity(QByteArray("\x02\x01\x00\x00", 4), QByteArray("QV32F1 V1.2\0", 12));
        QvFirmwareTable table;
        table << qMakePair(QStringLiteral("QV48"), QList<SQvFirmwareEntry>{{"QV48 V3.0", "fw48.bin", ""}});
        table << qMakePair(QStringLiteral("QV64"), QList<SQvFirmwareEntry>{});
        make_comm(table);
        comm->device_on_changed(true);
        const QString line = QStringLiteral("2|1|The UI do not suit for the hardware platform.Current mcu type is: "
                                            "QV32F1.The mcu type should be: QV48 QV64.");
        QTRY_COMPARE_WITH_TIMEOUT(count_of(log->records(), line), 4, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(count_of(log->records(), line), 4);
        QVERIFY(!comm->is_link_established());
        QVERIFY(probe->messages.isEmpty());
        QVERIFY(probe->devices.isEmpty());
    }

    void login_of_another_version_asks_to_upgrade()
    {
        board->set_identity(QByteArray("\x02\x01\x00\x00", 4), QByteArray("QV32F1 V1.2\0", 12));
        QvFirmwareTable table;
        table << qMakePair(QStringLiteral("QV32F1"),
                           QList<SQvFirmwareEntry>{{"QV32F1 V2.0", "fw2.bin", ""}, {"QV32F1 V2.1", "fw21.bin", ""}});
        make_comm(table);
        comm->device_on_changed(true);
        QTRY_COMPARE_WITH_TIMEOUT(probe->messages.size(), 1, k_wait_ms);
        QCOMPARE(probe->messages.first().type, QV_MESSAGE_QUESTION);
        QCOMPARE(probe->messages.first().title, QStringLiteral("Tips"));
        QCOMPARE(probe->messages.first().text,
                 QStringLiteral("The current firmware \"QV32F1 V2.0\" does not match, do you want to upgrade the "
                                "firmware?"));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        // The question was asked once: the login step was good.
        QCOMPARE(board->requests().size(), 1);
        QVERIFY(!comm->is_link_established());
    }

    void a_board_unplugged_and_plugged_again_logs_in_again()
    {
        make_comm();
        link();
        board->unplug();
        comm->device_on_changed(false);
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}}), k_wait_ms);
        QVERIFY(!comm->is_link_established());
        QVERIFY(!comm->is_chip_connected());
        QVERIFY(comm->is_device_absent());
        board->plug();
        comm->device_on_changed(true);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QVERIFY(!comm->is_device_absent());
    }

    // The board owes answers when the link logs in again: a read whose
    // every answer came garbled, and the probe the link asked meanwhile,
    // whose answer was lost, came with a flipped byte or garbled. The
    // log-in asks what the probe asked (the board's identity): after a
    // switch from I2C to SPI, which keeps the open board and what it owes,
    // or after a replug, the read having run on the board found again
    // before the log-in. The link is up within the log-in's tries (each
    // waits up to twice its 2 s for the oldest answer owed), and a read
    // then has its own answer.
    void a_log_in_while_the_probe_s_answer_is_owed_links_data()
    {
        QTest::addColumn<bool>("replug");
        QTest::addColumn<int>("fault");  // EQvSimAnswerFault of the probe's answer
        for (const bool replug : {false, true}) {
            const QString after = replug ? "after a replug" : "after a link switch";
            QTest::newRow(qPrintable(after + ", the probe's answer lost")) << replug << int(EQvSimAnswerFault::Lost);
            QTest::newRow(qPrintable(after + ", a flipped byte")) << replug << int(EQvSimAnswerFault::FlippedByte);
            QTest::newRow(qPrintable(after + ", garbled")) << replug << int(EQvSimAnswerFault::Garbled);
        }
    }

    void a_log_in_while_the_probe_s_answer_is_owed_links()
    {
        QFETCH(bool, replug);
        QFETCH(int, fault);
        board->set_register_value(0x34, 0x10, 0x1234);
        make_comm();
        link();
        for (int i = 0; i < 4; ++i)
            board->fault_next_answer_to(0x10, 0x01, EQvSimAnswerFault::Garbled);
        board->fault_next_answer_to(0x01, 0x20, static_cast<EQvSimAnswerFault>(fault));
        auto *job = job_of({read_step(0x10, 1)}, probe.get(), board_params(100));
        job->run_without_link = true;
        job->run_without_chip = true;
        if (replug) {
            board->unplug();
            comm->device_on_changed(false);
            QTRY_VERIFY_WITH_TIMEOUT(comm->is_device_absent(), k_wait_ms);
            board->plug();
            // The read runs on the board found again, before the log-in
            // that the plug answer brings.
            comm->device_on_changed(true);
            post(job);
        } else {
            post(job);
            QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
            QVERIFY(comm->change_comm_type(1));
        }
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(!probe->ends().first().ok);
        // The probe was asked between the read's first and last tries.
        QStringList asked;
        for (const SQvSimBridgeRequest &request : board->requests())
            asked << QStringLiteral("%1/%2")
                         .arg(request.command, 2, 16, QLatin1Char('0'))
                         .arg(request.sub_command, 2, 16, QLatin1Char('0'));
        const int probed = asked.indexOf("01/20", asked.indexOf("10/01"));
        QVERIFY2(probed >= 0 && probed < asked.lastIndexOf("10/01"), qPrintable(asked.join(' ')));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), 4 * 7000);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        comm->set_chip_connected(true);
        post(job_of({read_step(0x10, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QVERIFY(probe->ends().at(1).ok);
        QCOMPARE(probe->ends().at(1).answer.data[0], 0x1234u);
        QCOMPARE(probe->ends().at(1).answer.len, quint16(1));
    }

    // The device events are those of any USB device or disk: whether the
    // bridge is there is what its link finds after the event, not the event.
    void another_device_leaves_the_bridge_as_it_is_data()
    {
        QTest::addColumn<bool>("bridge_stays");
        QTest::newRow("a stick pulled while the bridge stays") << true;
        QTest::newRow("a mouse plugged while the bridge is gone") << false;
    }

    void another_device_leaves_the_bridge_as_it_is()
    {
        QFETCH(bool, bridge_stays);
        make_comm();
        link();
        if (!bridge_stays) {
            board->unplug();
            comm->device_on_changed(false);
            QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}}), k_wait_ms);
            QVERIFY(comm->is_device_absent());
            probe->clear();
        }
        // The other device's event.
        comm->device_on_changed(!bridge_stays);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(comm->is_device_absent(), !bridge_stays);
        QCOMPARE(comm->is_link_established(), bridge_stays);
        QVERIFY(probe->devices.isEmpty());
    }

    void another_interface_links_at_once()
    {
        CQvFakeDriverLibrary fake;
        QVERIFY2(fake.load(), qPrintable(fake.error()));
        fake.reset();
        fake.set_register_codes(0x80102001u, 0x40102002u);
        fake.add_interface("/dev/fake0", true);
        fake.set_reg(0x30, 0x12345678);
        make_comm(QvFirmwareTable(), CQvFakeDriverLibrary::path());
        QVERIFY(comm->change_comm_type(5));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(probe->progress, QList<int>{100}, k_wait_ms);
        // The switch itself reset the queue first.
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}, {true, 0}}), k_wait_ms);
        QCOMPARE(comm->get_comm_type(), 5);
        QVERIFY(board->written_reports().isEmpty());

        comm->set_chip_connected(true);
        probe->clear();
        auto *job = job_of({read_step(0x30, 1)}, probe.get());
        job->by_signal = 1;
        post(job);
        QTRY_COMPARE_WITH_TIMEOUT(probe->finished.size(), 1, k_wait_ms);
        QVERIFY(probe->finished.first().ok);
        QCOMPARE(probe->finished.first().answer.data[0], 0x12345678u);

        // The driver bridge has no log-out of its own: the device counts as
        // still there.
        comm->device_on_changed(false);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY(!comm->is_device_absent());
        QVERIFY(comm->is_link_established());

        // Leaving the driver bridge for a bridge board that is not there: the
        // driver bridge's log-out does not count as a log-in.
        board->unplug();
        probe->clear();
        QVERIFY(comm->change_comm_type(0));
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}}), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY(!comm->is_link_established());
        QVERIFY(probe->progress.isEmpty());
        QCOMPARE(fake.open_index(), -1);
        close_comm();
        fake.reset();
    }

    void reset_ends_the_running_job_once_and_drops_its_late_answer()
    {
        make_comm();
        link();
        board->set_register_value(0x34, 0x10, 0x10);
        board->set_register_value(0x34, 0x20, 0x20);
        board->set_latency(300);
        // 1000 steps: every request goes by signal.
        QList<SQvCommStep> many;
        for (int i = 0; i < 1000; ++i)
            many << read_step(0x10, 1);
        post(job_of(many, probe.get(), board_params(2000)));
        QTRY_COMPARE_WITH_TIMEOUT(board->requests().size(), 1, k_wait_ms);
        comm->reset(true);
        comm->set_chip_connected(true);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(!probe->ends().first().ok);
        QCOMPARE(probe->ends().first().answer.message, QStringLiteral("Communication reset"));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);

        // The next job gets its own answers, not the late one of the first.
        SQvCommStep checked = read_step(0x20, 1);
        checked.check_answer = &CQvCommProbe::on_check;
        QList<SQvCommStep> checks;
        for (int i = 0; i < 1000; ++i)
            checks << checked;
        auto *next = job_of(checks, probe.get(), board_params(2000));
        next->run_without_link = true;
        post(next);
        QTRY_VERIFY_WITH_TIMEOUT(probe->checked().size() >= 2, k_wait_ms);
        comm->reset(false);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QVERIFY(!probe->ends().at(1).ok);
        // The answer of the request still out when the queue was reset
        // comes (the drain passes the adapter's thread) and is dropped.
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(probe->ends().size(), 2);
        for (quint32 word : probe->checked())
            QCOMPARE(word, 0x20u);
        QCOMPARE(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}}));
    }

    // Two resets while requests by signal are out, before any answer came:
    // each ended job stays until its own request's answer came (the
    // adapter still reads its parameters), both answers are dropped, and the
    // next job's answer checks see only its own answers. The queue records
    // each request out as it goes and takes it as its answer comes.
    void resets_with_several_requests_out_drop_each_late_answer()
    {
        make_comm();
        link();
        for (quint32 address : {0x10u, 0x20u, 0x30u})
            board->set_register_value(0x34, address, address);
        board->set_latency(1500);
        auto many = [this](quint32 address) {
            SQvCommStep step = read_step(address, 1);
            step.check_answer = &CQvCommProbe::on_check;
            QList<SQvCommStep> steps;
            for (int i = 0; i < 1000; ++i)
                steps << step;
            auto *job = job_of(steps, probe.get(), board_params(3000));
            job->run_without_link = true;
            job->run_without_chip = true;
            return job;
        };
        post(many(0x10));
        QTRY_COMPARE_WITH_TIMEOUT(probe->signal_requests.load(), 1, k_wait_ms);
        comm->reset(false);
        post(many(0x20));
        QTRY_COMPARE_WITH_TIMEOUT(probe->signal_requests.load(), 2, k_wait_ms);
        comm->reset(false);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        board->set_latency(0);
        post(many(0x30));
        QTRY_VERIFY_WITH_TIMEOUT(probe->checked().size() >= 3, 3 * k_wait_ms);
        comm->reset(false);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 3, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(probe->ends().size(), 3);
        for (const SQvProbeEnd &end : probe->ends())
            QCOMPARE(end.answer.message, QStringLiteral("Communication reset"));
        for (quint32 word : probe->checked())
            QCOMPARE(word, 0x30u);
    }

    void reset_during_a_step_delay_sends_nothing_more()
    {
        make_comm();
        link();
        SQvCommStep late = read_step(0x11, 1);
        late.delay = 400;
        post(job_of({read_step(0x10, 1), late}, probe.get()));
        // The progress before the second step: its delay has begun.
        QTRY_COMPARE_WITH_TIMEOUT(probe->progress.size(), 3, k_wait_ms);
        QElapsedTimer since_delay;
        since_delay.start();
        QCOMPARE(board->requests().size(), 1);
        comm->reset(false);
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(!probe->ends().first().ok);
        // What is to be proved is about time: once the delay would have
        // run out, a timer still due has fired by the end of the drain.
        QVERIFY(qv_wait_until([&] { return since_delay.elapsed() > late.delay; }, k_wait_ms));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(board->requests().size(), 1);
        QCOMPARE(probe->ends().size(), 1);
    }

    // Four jobs taken, a reset during the first: the first ends as failed,
    // and so does each waiting job, once, the way it reports its end
    // (callback, signal, callback on its owner's thread), in the order they
    // came; none of them reaches the board.
    void reset_ends_every_waiting_job_through_its_handlers()
    {
        make_comm();
        link();
        board->set_latency(300);
        // 1000 steps: the first job's requests go by signal, so the queue
        // takes the other jobs while it waits for the first answer.
        QList<SQvCommStep> many;
        for (int i = 0; i < 1000; ++i)
            many << read_step(0x10, 1);
        post(job_of(many, probe.get(), board_params(2000)));
        post(job_of({read_step(0x11, 1)}, probe.get()));
        SQvCommQueueParam *by_signal = job_of({read_step(0x12, 1)}, probe.get());
        by_signal->by_signal = 1;
        by_signal->user = this;
        post(by_signal);
        QObject owner_object;
        SQvCommQueueParam *guarded = job_of({write_step(0x13, {0xBEEF})}, probe.get());
        guarded->owner_guard = CQvJobOwner::create(&owner_object);
        post(guarded);
        // Queued behind the four: the queue has taken them all.
        comm->reset(false);

        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 3, k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(probe->finished.size(), 1, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(probe->ends().size(), 3);
        for (const SQvProbeEnd &end : probe->ends()) {
            QVERIFY(!end.ok);
            QCOMPARE(end.answer.message, QStringLiteral("Communication reset"));
        }
        QVERIFY(!probe->finished.first().ok);
        QCOMPARE(probe->finished.first().parent, QV_PARENT_SCRIPT);
        QCOMPARE(probe->finished.first().user, static_cast<void *>(this));
        QCOMPARE(probe->finished.first().answer.message, QStringLiteral("Communication reset"));
        const QList<SQvSimBridgeRequest> requests = board->requests();
        QVERIFY(!requests.isEmpty());
        for (const SQvSimBridgeRequest &request : requests)
            QCOMPARE(request.payload.at(6), char(0x10));
        QCOMPARE(board->register_value(0x34, 0x13), 0u);
        QVERIFY(comm->is_idle());
    }

    // A job that an error handler posts while a reset ends the jobs is taken
    // after the reset, whether the handler is the running job's or a waiting
    // job's: it runs (it needs neither link nor chip connection), and the
    // reset ends only the jobs that were there before it.
    void a_job_posted_by_a_handler_during_a_reset_runs_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("the running job's handler") << true;
        QTest::newRow("a waiting job's handler") << false;
    }

    void a_job_posted_by_a_handler_during_a_reset_runs()
    {
        QFETCH(bool, running);
        make_comm();
        link();
        board->set_register_value(0x34, 0x20, 0x2222);
        board->set_latency(300);
        s_comm = comm;
        // 1000 steps: the first job's requests go by signal, so the reset
        // comes while it waits for its first answer.
        QList<SQvCommStep> many;
        for (int i = 0; i < 1000; ++i)
            many << read_step(0x10, 1);
        SQvCommQueueParam *first = job_of(many, probe.get(), board_params(2000));
        SQvCommQueueParam *waiting = job_of({read_step(0x11, 1)}, probe.get());
        (running ? first : waiting)->error_handler = &CQvCommOperateTest::post_follow_up;
        post(first);
        post(waiting);
        QTRY_COMPARE_WITH_TIMEOUT(board->requests().size(), 1, k_wait_ms);
        comm->reset(false);

        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 3, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        s_comm = nullptr;
        const QList<SQvProbeEnd> ends = probe->ends();
        QCOMPARE(ends.size(), 3);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!ends.at(i).ok);
            QCOMPARE(ends.at(i).answer.message, QStringLiteral("Communication reset"));
        }
        QVERIFY2(ends.at(2).ok, qPrintable(ends.at(2).answer.message));
        QCOMPARE(ends.at(2).answer.len, quint16(1));
        QCOMPARE(ends.at(2).answer.data[0], 0x2222u);
        QCOMPARE(board->requests().last().payload.at(6), char(0x20));
        QVERIFY(comm->is_idle());
    }

    // A job taken in another thread just before a reset runs after it: the
    // communication thread judges it again, and it ends as failed without
    // writing the chip.
    void a_job_taken_before_a_reset_is_judged_again()
    {
        make_comm();
        link();
        board->set_register_value(0x34, 0x20, 0x1111);
        // The first job's answer check holds the communication thread until
        // the test has asked for the reset and posted the write.
        QSemaphore entered;
        QSemaphore go_on;
        s_held_entered = &entered;
        s_held_go_on = &go_on;
        SQvCommStep held = read_step(0x10, 1);
        held.check_answer = &CQvCommOperateTest::held_check;
        post(job_of({held}, probe.get()));
        QVERIFY(entered.tryAcquire(1, k_wait_ms));
        comm->reset(false);
        QVERIFY(comm->is_link_established());
        QVERIFY(comm->is_chip_connected());
        QVERIFY(comm->start_comm(job_of({write_step(0x20, {0xBEEF})}, probe.get())));
        go_on.release();

        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        s_held_entered = nullptr;
        s_held_go_on = nullptr;
        QVERIFY(probe->ends().at(0).ok);
        QVERIFY(!probe->ends().at(1).ok);
        QCOMPARE(probe->ends().at(1).answer.message, QStringLiteral("communication link not established."));
        QCOMPARE(board->requests().size(), 1);
        QCOMPARE(board->register_value(0x34, 0x20), 0x1111u);
        QVERIFY(!comm->is_link_established());
        QVERIFY(!comm->is_chip_connected());
        QCOMPARE(count_of(log->records(),
                          QStringLiteral("1|1|Failed to add communication to the queue(0): communication link not "
                                         "established.")),
                 1);
    }

    // Disconnect (and, in one row, Connect again at once) while a job of
    // 1000 reads runs (its requests go by signal; the board answers 300 ms
    // late) and a write waits its turn in the queue, before the queue saw
    // the first answer; a second write was made before the Disconnect and
    // is handed over only after it (as one waiting in the registers' order
    // is). The running job ends before its next step, the waiting write
    // ends unsent, both as "Communication reset", and the late write is
    // refused: the board sees the first read only. A job made after the
    // Connect runs.
    void disconnect_ends_the_jobs_asked_for_before_it_data()
    {
        QTest::addColumn<bool>("connect_again");
        QTest::newRow("Disconnect") << false;
        QTest::newRow("Disconnect, Connect") << true;
    }

    void disconnect_ends_the_jobs_asked_for_before_it()
    {
        QFETCH(bool, connect_again);
        make_comm();
        link();
        board->set_register_value(0x34, 0x10, 0x1010);
        board->set_latency(300);
        // The first answer's check holds the communication thread until
        // the test has clicked; the write was taken while the first request
        // was out.
        QSemaphore entered;
        QSemaphore go_on;
        s_held_entered = &entered;
        s_held_go_on = &go_on;
        QList<SQvCommStep> many;
        for (int i = 0; i < 1000; ++i)
            many << read_step(0x10, 1);
        many[0].check_answer = &CQvCommOperateTest::held_check;
        post(job_of(many, probe.get(), board_params(2000)));
        post(job_of({write_step(0x20, {0xBEEF})}, probe.get()));
        std::unique_ptr<SQvCommQueueParam> late(job_of({write_step(0x21, {0xBEEF})}, probe.get()));
        QVERIFY(entered.tryAcquire(1, k_wait_ms));
        comm->set_chip_connected(false);
        if (connect_again)
            comm->set_chip_connected(true);
        go_on.release();
        QVERIFY(!comm->start_comm(late.release()));

        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 2, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        s_held_entered = nullptr;
        s_held_go_on = nullptr;
        const QList<SQvProbeEnd> ends = probe->ends();
        QCOMPARE(ends.size(), 2);
        for (const SQvProbeEnd &end : ends) {
            QVERIFY(!end.ok);
            QCOMPARE(end.answer.message, QStringLiteral("Communication reset"));
        }
        QCOMPARE(board->requests().size(), 1);
        QCOMPARE(board->register_value(0x34, 0x20), 0u);
        QCOMPARE(board->register_value(0x34, 0x21), 0u);
        QVERIFY(comm->is_idle());
        if (!connect_again)
            return;
        board->set_latency(0);
        post(job_of({read_step(0x10, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 3, k_wait_ms);
        QVERIFY2(probe->ends().at(2).ok, qPrintable(probe->ends().at(2).answer.message));
        QCOMPARE(probe->ends().at(2).answer.data[0], 0x1010u);
    }

    // Disconnect (D), Connect (C) and a read made and handed to the queue
    // (J) in quick succession, in the order of the row, while the
    // communication thread is busy for a moment, so that every call waits
    // there in that order. The read never reaches the board (refused, or
    // ended "Communication reset") when a Disconnect came after it was
    // made, and reads the chip otherwise.
    void quick_disconnect_and_connect_around_a_job_data()
    {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("ok");
        QTest::newRow("J D C") << "JDC" << false;
        QTest::newRow("D C J") << "DCJ" << true;
        QTest::newRow("D C J D C") << "DCJDC" << false;
        QTest::newRow("J D C D C") << "JDCDC" << false;
        QTest::newRow("D C D C J") << "DCDCJ" << true;
    }

    void quick_disconnect_and_connect_around_a_job()
    {
        QFETCH(QString, actions);
        QFETCH(bool, ok);
        make_comm();
        link();
        board->set_register_value(0x34, 0x10, 0x1010);
        comm->set_chip_connected(true);
        CQvThreadHold hold(k_wait_ms);
        QVERIFY(hold.hold(comm));
        for (const QChar action : actions) {
            if (action == QLatin1Char('D'))
                comm->set_chip_connected(false);
            else if (action == QLatin1Char('C'))
                comm->set_chip_connected(true);
            else
                post(job_of({read_step(0x10, 1)}, probe.get()));
        }
        hold.release();
        // A job the queue refuses as it takes it never answers.
        if (ok)
            QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(board->requests().size(), ok ? 1 : 0);
        if (probe->ends().isEmpty())
            return;
        const SQvProbeEnd end = probe->ends().at(0);
        QVERIFY2(end.ok == ok, qPrintable(end.answer.message));
        if (ok)
            QCOMPARE(end.answer.data[0], 0x1010u);
        else
            QCOMPARE(end.answer.message, QStringLiteral("Communication reset"));
    }

    // The board is pulled out and plugged in twice while the communication
    // thread is busy, so the link's plug answers of the first time reach the
    // queue only after the device events of the second: the log-in that the
    // first one's answer starts runs on the board that is in now, and the
    // second one's answers, which come after it, belong to an older plug.
    // They change nothing: the link stays up, without a second log-in, and a
    // read handed over then runs.
    void plug_answers_of_an_older_plug_change_nothing()
    {
        make_comm();
        link();
        CQvThreadHold held(k_wait_ms);
        QVERIFY(held.hold(comm));
        // Held: the board goes and comes; its events wait in this order.
        board->unplug();
        board->plug();
        comm->device_on_changed(false);
        comm->device_on_changed(true);
        QVERIFY(held.post(comm));
        comm->device_on_changed(false);
        comm->device_on_changed(true);
        held.release();
        // The first events were handled (the link closed the board and
        // opened it again); the board goes and comes once more before the
        // second ones are.
        QVERIFY(held.reached());
        board->unplug();
        board->plug();
        held.release();

        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY(comm->is_link_established());
        // One log-in (01/20).
        const QList<SQvSimBridgeRequest> requests = board->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(int(requests.first().command), 0x01);
        QCOMPARE(int(requests.first().sub_command), 0x20);
        QCOMPARE(probe->devices, (QList<QPair<bool, ushort>>{{false, 0}, {true, 3}}));
        QVERIFY(!comm->is_device_absent());

        comm->set_chip_connected(true);
        log->take();
        board->set_register_value(0x34, 0x10, 0x1234);
        QVERIFY(comm->start_comm(job_of({read_step(0x10, 1)}, probe.get()), true));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(probe->ends().size(), 1);
        QVERIFY(probe->ends().first().ok);
        QCOMPARE(probe->ends().first().answer.data[0], 0x1234u);
        for (const QString &record : log->take())
            QVERIFY2(!record.contains("Failed"), qPrintable(record));
    }

    // The link generation changes with the link, not with every device
    // event: the driver link answers each event (of any USB device or disk)
    // with "found" while it stays up, and a stick pulled out leaves the
    // bridge open; an end from before such an event still belongs to the
    // link in use. A board pulled out, plugged in, a link switch or a reset
    // is another link.
    // Driver bridge: the board behind the link is pulled and another one of
    // the same class plugged while a job waits between two steps (the
    // device event comes, the link opens the new board). The job's first
    // step read the first board, its second the other: it may not end as a
    // good job on the link it began on, and the link it left is not the
    // link in use. The same board plugged again has lost its state (its
    // registers are back at their defaults): another link too. A device that
    // comes and goes elsewhere leaves the link and its job alone.
    void a_board_swapped_between_two_steps_is_another_link_data()
    {
        QTest::addColumn<QString>("between");  // what happens while the job waits
        QTest::addColumn<bool>("new_link");
        QTest::newRow("another board plugged") << "another board" << true;
        QTest::newRow("the same board plugged again") << "same board" << true;
        QTest::newRow("another device came and went") << "other device" << false;
    }

    void a_board_swapped_between_two_steps_is_another_link()
    {
        QFETCH(QString, between);
        QFETCH(bool, new_link);
        CQvFakeDriverLibrary fake;
        QVERIFY2(fake.load(), qPrintable(fake.error()));
        fake.reset();
        fake.set_register_codes(0x80102001u, 0x40102002u);
        fake.add_interface("/dev/boardA", true);
        fake.set_reg(0x30, 0x1111);
        fake.set_reg(0x31, 0x1111);
        make_comm(QvFirmwareTable(), CQvFakeDriverLibrary::path());
        QVERIFY(comm->change_comm_type(5));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        comm->set_chip_connected(true);
        const quint64 generation = comm->link_generation();
        probe->clear();
        SQvCommStep second = read_step(0x31, 1);
        second.delay = 1500;
        post(job_of({read_step(0x30, 1), second}, probe.get()));
        QTRY_VERIFY_WITH_TIMEOUT(fake.calls().size() >= 1, k_wait_ms);
        if (between == "another board") {
            // Board A out, board B in: B holds 0x2222 where A held 0x1111.
            fake.reset();
            fake.set_register_codes(0x80102001u, 0x40102002u);
            fake.add_interface("/dev/boardB", true);
            fake.set_reg(0x30, 0x2222);
            fake.set_reg(0x31, 0x2222);
        } else if (between == "same board") {
            // Board A out and in again, its registers at their defaults; the
            // library still holds the handle of the board that went.
            fake.fake_reset();
            const GUID guid = CQvFakeDriverLibrary::test_class();
            fake.set_class(&guid);
            fake.set_register_codes(0x80102001u, 0x40102002u);
            fake.add_interface("/dev/boardA", true);
        }
        if (between == "other device") {
            comm->device_on_changed(true);
            comm->device_on_changed(false);
        } else {
            comm->device_on_changed(false);
            comm->device_on_changed(true);
        }
        QTRY_COMPARE_WITH_TIMEOUT(probe->ends().size(), 1, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        const SQvProbeEnd end = probe->ends().first();
        if (new_link) {
            const bool read_b = end.answer.data[0] == 0x2222u;
            QVERIFY2(!(end.ok && read_b && comm->link_generation() == generation),
                     "the job read board A, then board B, and ended ok on the link it began on");
            QVERIFY2(comm->link_generation() != generation || !comm->is_chip_connected(),
                     "another board is behind the link, still counted as the connected chip");
        }
        QCOMPARE(end.ok, !new_link);
        QCOMPARE(comm->link_generation() != generation, new_link);
        QCOMPARE(comm->is_chip_connected(), !new_link);
        if (!new_link)
            QCOMPARE(end.answer.data[0], 0x1111u);
        // The link is up on the board plugged now.
        QVERIFY(comm->is_link_established());
        QCOMPARE(fake.open_index(), 0);
        close_comm();
        fake.reset();
    }

    void the_link_generation_follows_the_link_data()
    {
        QTest::addColumn<int>("interface");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("changes");
        QTest::newRow("driver link, a device plugged") << 5 << "plugged" << false;
        QTest::newRow("bridge, a stick pulled") << 0 << "pulled" << false;
        QTest::newRow("bridge, the board pulled") << 0 << "board pulled" << true;
        QTest::newRow("bridge, a link switch") << 0 << "switch" << true;
        QTest::newRow("bridge, a reset") << 0 << "reset" << true;
    }

    void the_link_generation_follows_the_link()
    {
        QFETCH(int, interface);
        QFETCH(QString, event);
        QFETCH(bool, changes);
        CQvFakeDriverLibrary fake;
        QVERIFY2(fake.load(), qPrintable(fake.error()));
        fake.reset();
        fake.add_interface("/dev/fake0", true);
        make_comm(QvFirmwareTable(), CQvFakeDriverLibrary::path());
        if (interface == 5) {
            QVERIFY(comm->change_comm_type(5));
            QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
        } else {
            link();
        }
        const quint64 generation = comm->link_generation();
        if (event == "plugged" || event == "pulled") {
            comm->device_on_changed(event == "plugged");
        } else if (event == "board pulled") {
            board->unplug();
            comm->device_on_changed(false);
        } else if (event == "switch") {
            comm->change_comm_type(1);
        } else {
            comm->reset();
        }
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(comm->link_generation() != generation, changes);
        if (!changes)
            QVERIFY(comm->is_link_established());
        close_comm();
        fake.reset();
    }

    // A job's end names the link generation it ran on or, when it never
    // ran, the one it was judged on. A job taken on another thread and
    // refused on the communication thread (the chip connection cleared
    // meanwhile, the link unchanged) ended on the link in use; a job that
    // ended just before a reset, its handler running after it, did not.
    void an_end_names_the_link_it_was_judged_on_data()
    {
        QTest::addColumn<QString>("between");  // after the job was taken, before the queue got it
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("current");
        QTest::newRow("chip connection cleared") << "chip" << false << true;
        QTest::newRow("a reset after its end") << "reset" << true << false;
    }

    void an_end_names_the_link_it_was_judged_on()
    {
        QFETCH(QString, between);
        QFETCH(bool, ok);
        QFETCH(bool, current);
        make_comm();
        link();
        comm->set_chip_connected(true);
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        SGenerationsHeard heard;
        heard.comm = comm;
        CQvThreadHold held(k_wait_ms);
        QVERIFY(held.hold(comm));
        SQvCommQueueParam *job = job_of({read_step(0x10, 1)}, probe.get());
        job->owner = &heard;
        job->end_handler = &SGenerationsHeard::on_end;
        job->error_handler = &SGenerationsHeard::on_error;
        job->owner_guard = guard;
        QVERIFY(comm->start_comm(job, true));
        if (between == "chip")
            comm->set_chip_connected(false);
        else
            comm->reset();
        // The end's handler runs on this thread, and nothing orders it
        // against what the communication thread takes after the job: this
        // thread runs no events until that thread is past the reset.
        QVERIFY(held.post(comm));
        held.release();
        QVERIFY(held.reached());
        held.release();
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(heard.ends, QList<bool>{ok});
        QVERIFY(heard.named.first() != 0);
        QCOMPARE(heard.named.first() == heard.in_use.first(), current);
    }

    // The bridge board pulled out and plugged in again while the
    // communication thread is busy: the link hears the loss at the device
    // event and opens the board at the next, while its plug answers wait
    // for the queue. Work taken before the queue hears of them never ends
    // good on the link of the board that went, and no request made for
    // that board reaches the one plugged now: a read handed over behind
    // the events, a long job's write already on its way to the adapter.
    void work_around_a_replug_stays_on_its_own_board_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("read handed over behind the events") << "read";
        QTest::newRow("long job's write on its way") << "long write";
    }

    void work_around_a_replug_stays_on_its_own_board()
    {
        QFETCH(QString, work);
        make_comm();
        link();
        comm->set_chip_connected(true);
        board->set_register_value(0x34, 0x10, 0x1234);
        const quint64 generation = comm->link_generation();
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        SGenerationsHeard heard;
        heard.comm = comm;
        const auto guarded = [&](SQvCommQueueParam *job) {
            job->owner = &heard;
            job->end_handler = &SGenerationsHeard::on_end;
            job->error_handler = &SGenerationsHeard::on_error;
            job->owner_guard = guard;
            return job;
        };
        const auto replug = [this]() {
            board->unplug();
            board->plug();
            comm->device_on_changed(false);
            comm->device_on_changed(true);
        };
        if (work == "read") {
            CQvThreadHold held(k_wait_ms);
            QVERIFY(held.hold(comm));
            replug();
            // Taken at once (the link still stands here), queued behind
            // the events.
            QVERIFY(comm->start_comm(guarded(job_of({read_step(0x10, 1)}, probe.get())), true));
            held.release();
        } else {
            // 1000 steps go by signal; the first waits in the adapter's
            // thread (held) while the events are handled.
            CQvThreadHold adapter_held(k_wait_ms);
            QVERIFY(adapter_held.hold(comm->adapter()));
            probe->signal_requests = 0;
            QList<SQvCommStep> steps;
            for (int i = 0; i < 1000; ++i)
                steps << write_step(0x13, {0xBEEF});
            post(guarded(job_of(steps, probe.get())));
            QTRY_COMPARE_WITH_TIMEOUT(probe->signal_requests.load(), 1, k_wait_ms);
            replug();
            CQvThreadHold comm_held(k_wait_ms);
            QVERIFY(comm_held.hold(comm));
            comm_held.release();
            adapter_held.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(heard.ends.size(), 1, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY2(!(heard.ends.first() && heard.named.first() == generation),
                 "the job ended good on the link of the board that went");
        QCOMPARE(board->register_value(0x34, 0x13), 0u);
        QVERIFY(comm->link_generation() != generation);
        QVERIFY(!comm->is_chip_connected());
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
    }

    void destruction_ends_both_threads()
    {
        make_comm();
        link();
        board->set_latency(200);
        QPointer<QThread> comm_thread = comm->thread();
        QPointer<QThread> adapter_thread = comm->adapter()->thread();
        QVERIFY(comm_thread && adapter_thread && comm_thread != adapter_thread);
        QList<SQvCommStep> many;
        for (int i = 0; i < 1000; ++i)
            many << read_step(0x10, 1);
        post(job_of(many, probe.get()));
        post(job_of({read_step(0x10, 1)}, probe.get()));
        QTRY_COMPARE_WITH_TIMEOUT(board->requests().size(), 1, k_wait_ms);
        QElapsedTimer clock;
        clock.start();
        close_comm();
        QVERIFY(clock.elapsed() < 5000);
        // The jobs' callbacks reach the probe until the queue is gone.
        probe.reset();
        QVERIFY(comm_thread.isNull());
        QVERIFY(adapter_thread.isNull());
    }

    // Closing the object ends its thread without posting anything into it:
    // a post wakes the thread's event dispatcher after its event is queued,
    // and a queued call that ends the thread may run, and the thread delete
    // its dispatcher, before the poster wakes it. The step's delay timer,
    // running when the object is closed, stops in its own thread.
    void closing_posts_nothing_into_the_communication_thread()
    {
        make_comm();
        link();
        SQvCommStep waiting = read_step(0x10, 1);
        waiting.delay = 60000;
        post(job_of({waiting}, probe.get()));
        QTRY_VERIFY_WITH_TIMEOUT(probe->progress.contains(50), k_wait_ms);
        auto *watch = new CPostWatch;
        watch->moveToThread(comm->thread());
        CQvCommOperate *watched = comm;
        QVERIFY(QMetaObject::invokeMethod(
            comm, [watched, watch]() { watched->installEventFilter(watch); }, Qt::QueuedConnection));
        QVERIFY(qv_drain_thread_of(comm, k_wait_ms));
        g_foreign_timer_stops.storeRelaxed(0);
        g_previous_handler = qInstallMessageHandler(count_foreign_timer_stops);
        watch->watching.store(true);
        close_comm();
        qInstallMessageHandler(g_previous_handler);
        QCOMPARE(watch->calls.load(), 0);
        QCOMPARE(g_foreign_timer_stops.loadRelaxed(), 0);
        delete watch;
    }

    // Closing a communication object never crashes,
    // whatever its jobs and threads are doing. Round after round a queue
    // is made, logged in (or not yet), given jobs (sent directly, by
    // signal, with delays, with owners' guards), and closed at a moment
    // that moves from round to round: while it starts, logs in, sends,
    // waits for a late answer or a delay, while the board is pulled out,
    // from the thread that made it or from another one. Every thread of
    // the queue has ended once it is gone.
    // Two jobs reach one device when the numbers their frames put on the bus
    // agree: a built-in register frame (ui_protocol 3) and a SoC command
    // (dev_protocol 1) carry the low byte of "dev_addr", a frame-library
    // register frame (ui_protocol 4) all 16 bits. The page's frames and the
    // job's frames may be of different kinds (the quick-setting page has
    // its own protocol boxes): each number counts in the bits its own frame
    // carries. A SoC command to 0x34 does not reach the page's chip 0x134
    // of a frame-library link.
    void a_job_reaches_the_device_its_frame_and_the_pages_name_on_the_bus_data()
    {
        QTest::addColumn<quint16>("job_ui");
        QTest::addColumn<quint16>("job_protocol");
        QTest::addColumn<quint16>("job_device");
        QTest::addColumn<quint16>("page_ui");
        QTest::addColumn<quint16>("page_protocol");
        QTest::addColumn<quint16>("page_device");
        QTest::addColumn<bool>("same");
        QTest::newRow("built-in 0x34, page built-in 0x134 (both put 0x34)")
            << quint16(3) << quint16(0) << quint16(0x34) << quint16(3) << quint16(0) << quint16(0x134) << true;
        QTest::newRow("library 0x34, page library 0x134 (0x34 and 0x134)")
            << quint16(4) << quint16(0) << quint16(0x34) << quint16(4) << quint16(0) << quint16(0x134) << false;
        QTest::newRow("SoC 0x34, page library 0x134 (0x34 and 0x134)")
            << quint16(4) << quint16(1) << quint16(0x34) << quint16(4) << quint16(0) << quint16(0x134) << false;
    }

    void a_job_reaches_the_device_its_frame_and_the_pages_name_on_the_bus()
    {
        QFETCH(quint16, job_ui);
        QFETCH(quint16, job_protocol);
        QFETCH(quint16, job_device);
        QFETCH(quint16, page_ui);
        QFETCH(quint16, page_protocol);
        QFETCH(quint16, page_device);
        QFETCH(bool, same);
        make_comm();
        QCOMPARE(comm->get_comm_type(), 0);
        const QvAdapterParams job{{QStringLiteral("ui_protocol"), job_ui},
                                  {QStringLiteral("dev_protocol"), job_protocol},
                                  {QStringLiteral("dev_addr"), job_device}};
        const QvAdapterParams page{{QStringLiteral("ui_protocol"), page_ui},
                                   {QStringLiteral("dev_protocol"), page_protocol},
                                   {QStringLiteral("dev_addr"), page_device}};
        QCOMPARE(comm->reaches_device(job, page), same);
    }

    void closing_while_jobs_run_is_safe_data()
    {
        QTest::addColumn<bool>("other_thread");
        QTest::newRow("closed by the thread that made it") << false;
        QTest::newRow("closed by another thread") << true;
    }

    void closing_while_jobs_run_is_safe()
    {
        QFETCH(bool, other_thread);
        QList<SQvCommStep> many;
        for (int i = 0; i < 1000; ++i)
            many << read_step(0x10, 1);
        SQvCommStep delayed = read_step(0x11, 1);
        delayed.delay = 3;
        for (int round = 0; round < 24; ++round) {
            board->plug();
            board->set_latency(round % 4 == 3 ? 40 : 0);
            make_comm();
            QPointer<QThread> comm_thread = comm->thread();
            QPointer<QThread> adapter_thread = comm->adapter()->thread();
            if (round % 6 != 0)
                comm->device_on_changed(true);
            if (round % 6 > 1) {
                QVERIFY(qv_wait_until([this] { return comm->is_link_established(); }, k_wait_ms));
                comm->set_chip_connected(true);
                QObject owner_object;
                auto *guarded = job_of({delayed, read_step(0x12, 2)}, probe.get());
                guarded->owner_guard = CQvJobOwner::create(&owner_object);
                post(job_of(many, probe.get()));
                post(guarded);
                post(job_of({delayed, delayed}, probe.get()));
                auto *by_signal = job_of({read_step(0x13, 1), write_step(0x14, {1})}, probe.get());
                by_signal->by_signal = 1;
                post(by_signal);
                if (round % 5 == 4)
                    board->unplug();
            }
            // A moment that moves from round to round.
            QThread::usleep(static_cast<unsigned long>(round % 7) * 700);
            if (round % 3 == 1)
                QCoreApplication::processEvents();
            CQvCommOperate *closing = comm;
            comm = nullptr;
            std::unique_ptr<CQvCommOperate> owned = rig->take_comm();
            QCOMPARE(owned.get(), closing);
            if (other_thread) {
                std::thread closer([&owned] { owned.reset(); });
                closer.join();
            } else {
                owned.reset();
            }
            // The jobs' callbacks reach the probe until the queue is gone.
            probe.reset();
            QVERIFY(comm_thread.isNull());
            QVERIFY(adapter_thread.isNull());
        }
    }
};

QSemaphore *CQvCommOperateTest::s_held_entered = nullptr;
QSemaphore *CQvCommOperateTest::s_held_go_on = nullptr;
CQvCommOperate *CQvCommOperateTest::s_comm = nullptr;

QTEST_GUILESS_MAIN(CQvCommOperateTest)
#include "test_comm_operate.moc"
