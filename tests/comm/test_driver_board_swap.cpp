// The queue on the driver bridge link against the stand-in driver, while a
// board is swapped for another (or the same board is plugged again): the
// device event reaches the communication thread with other work queued
// beside it. A job may run on the board plugged now, but it may never end
// as good on the link generation of the board that went; a device event of
// a stranger leaves the link and its jobs alone.

#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>

#include <memory>
#include <mutex>

#include "comm/comm_adapter.h"
#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "comm/win_driver_comm.h"
#include "support/comm/comm_drain.h"
#include "support/comm/comm_probe.h"
#include "support/comm/queue_rig.h"
#include "support/comm/thread_hold.h"
#include "support/fake_driver_library.h"

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint32 k_read_code = 0x80102001u;
constexpr quint32 k_write_code = 0x40102002u;
constexpr quint32 k_pass_code = 0xC0102003u;
constexpr quint32 k_board_a = 0x1111;  // what board A holds and answers
constexpr quint32 k_board_b = 0x2222;  // what board B holds and answers

// Pass-through answers: every reply byte is the board's mark.
int answer_with_mark(uint32_t, const uint8_t *, uint32_t, uint8_t *out, uint32_t out_len, void *user)
{
    const auto mark = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(user));
    for (uint32_t i = 0; i < out_len; ++i)
        out[i] = mark;
    return 1;
}

// One end as the job's own handler heard it, on the owner's thread (the
// jobs are guarded, as every page's and script's are).
struct SEndHeard
{
    bool ok = false;
    quint32 word = 0;
    quint64 named = 0;   // the link generation the end names
    quint64 in_use = 0;  // the one in use when the handler ran
    bool chip = false;   // the chip counted as connected then
};

struct SEnds
{
    std::mutex mutex;
    CQvCommOperate *comm = nullptr;
    QList<SEndHeard> heard;

    static bool on_end(void *owner, SQvCommRxParam *answer) { return add(owner, true, answer); }
    static bool on_error(void *owner, SQvCommRxParam *answer) { return add(owner, false, answer); }
    static bool add(void *owner, bool ok, SQvCommRxParam *answer)
    {
        auto *ends = static_cast<SEnds *>(owner);
        std::lock_guard<std::mutex> lock(ends->mutex);
        const SQvJobEnd *end = CQvCommOperate::ended_job();
        SEndHeard one;
        one.ok = ok;
        one.word = answer != nullptr && answer->len > 0 ? answer->data[0] : 0;
        one.named = end != nullptr ? end->link_generation : 0;
        one.in_use = ends->comm->link_generation();
        one.chip = ends->comm->is_chip_connected();
        ends->heard << one;
        return true;
    }
    QList<SEndHeard> all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return heard;
    }
};

// An answer check that tells the test it runs and waits (bounded) for the
// test to let it go; it holds the communication thread long enough for
// the queue to give its turn back before the next step.
QSemaphore *s_check_entered = nullptr;
QSemaphore *s_check_go_on = nullptr;
bool held_check(void *, SQvCommRxParam *)
{
    QElapsedTimer held;
    held.start();
    s_check_entered->release();
    const bool released = s_check_go_on->tryAcquire(1, k_wait_ms);
    while (held.elapsed() < 20)
        QThread::msleep(1);
    return released;
}

SQvCommStep read_step(quint32 address)
{
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.address = address;
    step.count = 1;
    step.addr_bytes = 2;
    step.data_bytes = 2;
    return step;
}

}  // namespace

class CQvDriverBoardSwapTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvQueueRig> rig;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvCommProbe> probe;
    CQvFakeDriverLibrary fake;
    SEnds ends;
    QObject owner;
    std::shared_ptr<CQvJobOwner> guard;

    // The stand-in driver with one board at path, holding mark at 0x30 and
    // 0x31 and answering pass-through requests with it. The library's
    // handle of a board before stays open on nothing.
    void plug_board(const QByteArray &path, quint32 mark)
    {
        fake.fake_reset();
        const GUID guid = CQvFakeDriverLibrary::test_class();
        fake.set_class(&guid);
        fake.set_register_codes(k_read_code, k_write_code);
        fake.set_passthrough(&answer_with_mark, reinterpret_cast<void *>(uintptr_t(mark & 0xFF)));
        fake.add_interface(path, true);
        if (mark != 0) {
            fake.set_reg(0x30, mark);
            fake.set_reg(0x31, mark);
        }
    }

    SQvCommQueueParam *job_of(const QList<SQvCommStep> &steps)
    {
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_SCRIPT;
        job->steps = steps;
        job->adapter_params = QvAdapterParams{{"dev_addr", 0x34}, {"timeout", 200}};
        job->owner = &ends;
        job->end_handler = &SEnds::on_end;
        job->error_handler = &SEnds::on_error;
        job->owner_guard = guard;
        return job;
    }

    void post(SQvCommQueueParam *job)
    {
        QVERIFY(QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                                          Q_ARG(bool, true)));
    }

    // Board A out and what the row names in: another board (B), the same
    // board again (its registers back at 0), or nothing changes (a stranger
    // came and went). Then the device events of that.
    void swap(const QString &change)
    {
        if (change == "another board")
            plug_board("/dev/boardB", k_board_b);
        else if (change == "same board again")
            plug_board("/dev/boardA", 0);
        comm->device_on_changed(false);
        comm->device_on_changed(true);
    }

private slots:
    void initTestCase() { QVERIFY2(fake.load(), qPrintable(fake.error())); }

    void init()
    {
        fake.reset();
        plug_board("/dev/boardA", k_board_a);
        rig = std::make_unique<CQvQueueRig>();
        comm = rig->make_comm(QvFirmwareTable(), CQvFakeDriverLibrary::path());
        probe = std::make_unique<CQvCommProbe>(comm);
        ends.comm = comm;
        ends.heard.clear();
        guard = CQvJobOwner::create(&owner);
        QVERIFY(comm->change_comm_type(5));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        comm->set_chip_connected(true);
    }

    void cleanup()
    {
        rig.reset();
        comm = nullptr;
        guard.reset();
        probe.reset();
        fake.reset();
    }

    // Work the queue takes up while the device event waits beside it, or
    // goes on with right after the event: a job handed over after the event
    // (read, write, pass-through request), the second step of a running job
    // once the queue gave its turn back (the event came while its first
    // step's answer was judged).
    void no_job_ends_good_with_the_new_board_on_the_old_link_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("change");
        for (const QString work :
             {"read behind the event", "write behind the event", "pass-through behind the event",
              "second read after the turn", "second write after the turn", "second read after its pause",
              "long job's read on its way", "long job's write on its way"}) {
            for (const QString change : {"another board", "same board again", "a stranger"})
                QTest::newRow(qPrintable(work + ", " + change)) << work << change;
        }
    }

    void no_job_ends_good_with_the_new_board_on_the_old_link()
    {
        QFETCH(QString, work);
        QFETCH(QString, change);
        const quint64 generation = comm->link_generation();
        const bool swapped = change != "a stranger";
        const quint32 now_in = change == "another board" ? k_board_b : change == "same board again" ? 0 : k_board_a;

        if (work == "second read after its pause") {
            // The second step waits 1 ms after the first; the thread is busy
            // (held) past that pause, and the event comes meanwhile.
            QSemaphore entered;
            QSemaphore go_on;
            s_check_entered = &entered;
            s_check_go_on = &go_on;
            SQvCommStep first = read_step(0x30);
            first.check_answer = &held_check;
            SQvCommStep second = read_step(0x31);
            second.delay = 1;
            post(job_of({first, second}));
            QVERIFY(entered.tryAcquire(1, k_wait_ms));
            CQvThreadHold held(k_wait_ms);
            QVERIFY(held.post(comm));
            go_on.release();
            QVERIFY(held.reached());
            // The pause started before the hold was reached: it is over.
            QTest::qSleep(20);
            swap(change);
            held.release();
        } else if (work.startsWith("long job")) {
            // A job of 1000 steps sends them by signal to the adapter's
            // thread; its first request waits there (held) while the event
            // is handled.
            const bool write = work.contains("write");
            CQvThreadHold adapter_held(k_wait_ms);
            QVERIFY(adapter_held.hold(comm->adapter()));
            probe->signal_requests = 0;
            QList<SQvCommStep> steps;
            for (int i = 0; i < 1000; ++i) {
                SQvCommStep step = read_step(0x30);
                if (write) {
                    step.kind = QV_STEP_WRITE_REGS;
                    step.data = {0x5A5A};
                }
                steps << step;
            }
            post(job_of(steps));
            QTRY_COMPARE_WITH_TIMEOUT(probe->signal_requests.load(), 1, k_wait_ms);
            swap(change);
            CQvThreadHold comm_held(k_wait_ms);
            QVERIFY(comm_held.hold(comm));  // the events were handled
            comm_held.release();
            adapter_held.release();
        } else if (work.endsWith("after the turn")) {
            QSemaphore entered;
            QSemaphore go_on;
            s_check_entered = &entered;
            s_check_go_on = &go_on;
            SQvCommStep first = read_step(0x30);
            SQvCommStep second = read_step(0x31);
            if (work.contains("write")) {
                first.kind = second.kind = QV_STEP_WRITE_REGS;
                first.data = second.data = {0x5A5A};
            }
            first.check_answer = &held_check;
            post(job_of({first, second}));
            QVERIFY(entered.tryAcquire(1, k_wait_ms));
            // The first step read board A; the event comes while its answer is judged.
            swap(change);
            go_on.release();
        } else {
            CQvThreadHold held(k_wait_ms);
            QVERIFY(held.hold(comm));
            swap(change);
            QList<SQvCommStep> steps;
            if (work == "read behind the event") {
                steps << read_step(0x30);
            } else if (work == "write behind the event") {
                SQvCommStep step = read_step(0x30);
                step.kind = QV_STEP_WRITE_REGS;
                step.data = {0x5A5A};
                steps << step;
            } else {
                SQvCommStep step;
                step.kind = QV_STEP_CONTROL_GLOBAL;
                step.global_param.ioctl_code = k_pass_code;
                step.global_param.out_count = 2;
                step.data = {0x01, 0x02};
                steps << step;
            }
            // Handed over from this thread, as a page does: taken at once
            // (the link is still up here), queued behind the event.
            QVERIFY(comm->start_comm(job_of(steps), true));
            held.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ends.all().size(), 1, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        s_check_entered = nullptr;
        s_check_go_on = nullptr;
        const SEndHeard end = ends.all().first();
        const bool writes = work.contains("write");
        const bool wrote_new_board = writes && swapped && (fake.reg(0x30) == 0x5A5A || fake.reg(0x31) == 0x5A5A);
        const quint32 new_answer = work == "pass-through behind the event" ? (now_in & 0xFF) : now_in;
        qInfo("end: ok %d word %x named %llu in use %llu chip %d; link generation %llu -> %llu", end.ok, end.word,
              static_cast<unsigned long long>(end.named), static_cast<unsigned long long>(end.in_use), end.chip,
              static_cast<unsigned long long>(generation), static_cast<unsigned long long>(comm->link_generation()));
        if (swapped) {
            const bool new_board_data = !writes && end.word == new_answer;
            QVERIFY2(!(end.ok && end.named == generation && (new_board_data || wrote_new_board)),
                     "the job ended good with the board plugged now, on the link of the board that went");
            QVERIFY2(!(wrote_new_board && !end.ok),
                     "a write of the job that failed with the board that went reached the board plugged now");
            QVERIFY(comm->link_generation() != generation);
            QVERIFY(!comm->is_chip_connected());
        } else {
            QVERIFY(end.ok);
            QCOMPARE(end.named, generation);
            QCOMPARE(comm->link_generation(), generation);
            QVERIFY(comm->is_chip_connected());
        }
        QVERIFY(comm->is_link_established());
    }
    // Two boards of the class are plugged; the link holds the first (A).
    // A is pulled (or pulled and plugged again), and events tell of it:
    // the link is another link, up on a board that is there once the events
    // are over.
    void with_two_boards_the_link_ends_on_a_board_that_is_there_data()
    {
        QTest::addColumn<QString>("pulled");
        QTest::addColumn<QString>("events");  // + arrival, - removal
        QTest::newRow("A pulled") << "A"
                                  << "-";
        QTest::newRow("A pulled, a stranger plugged") << "A"
                                                      << "-+";
        QTest::newRow("A pulled and plugged again, one arrival event") << "A again"
                                                                       << "+";
        QTest::newRow("A pulled and plugged again, both events") << "A again"
                                                                 << "-+";
    }

    void with_two_boards_the_link_ends_on_a_board_that_is_there()
    {
        QFETCH(QString, pulled);
        QFETCH(QString, events);
        // A and B both plugged: the link opened A (the first).
        QVERIFY(comm->change_comm_type(5));
        fake.add_interface("/dev/boardB", true);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        comm->set_chip_connected(true);
        const quint64 generation = comm->link_generation();
        QCOMPARE(fake.open_index(), 0);

        fake.fake_reset();
        const GUID guid = CQvFakeDriverLibrary::test_class();
        fake.set_class(&guid);
        fake.set_register_codes(k_read_code, k_write_code);
        if (pulled == "A again")
            fake.add_interface("/dev/boardA", true);
        fake.add_interface("/dev/boardB", true);
        fake.set_reg(0x30, k_board_b);
        for (const QChar event : events)
            comm->device_on_changed(event == '+');
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY(comm->link_generation() != generation);
        QVERIFY(!comm->is_chip_connected());
        QVERIFY2(comm->is_link_established(), "a board is plugged, the link is not up");
        QVERIFY(fake.open_index() >= 0);
    }
    // A bridge library without the device check: its device counts as gone
    // at every device event, also a stranger's. The board stays plugged; once
    // the events are over the link is up on it again (another link).
    void without_the_check_the_link_comes_back_on_the_board_data()
    {
        QTest::addColumn<QString>("events");  // + arrival, - removal
        QTest::newRow("a stranger plugged") << "+";
        QTest::newRow("a stranger pulled") << "-";
        QTest::newRow("a stranger plugged and pulled") << "+-";
    }

    void without_the_check_the_link_comes_back_on_the_board()
    {
        QFETCH(QString, events);
        CQvFakeDriverLibrary variant("qv_check_device");
        QVERIFY2(variant.load(), qPrintable(variant.error()));
        variant.reset();
        variant.set_register_codes(k_read_code, k_write_code);
        variant.add_interface("/dev/boardA", true);
        variant.set_reg(0x30, k_board_a);
        comm = rig->make_comm(QvFirmwareTable(), CQvFakeDriverLibrary::path("qv_check_device"));
        ends.comm = comm;
        QVERIFY(comm->change_comm_type(5));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        comm->set_chip_connected(true);

        for (const QChar event : events)
            comm->device_on_changed(event == '+');
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY2(comm->is_link_established(), "the board is plugged, the link is not up");
        QCOMPARE(variant.open_index(), 0);
        rig->close_comm();
        comm = nullptr;
        variant.reset();
    }
    // The library without the check was told of when it was loaded; device
    // events of other devices (every USB stick and disk) add no error on
    // screen about it.
    void a_missing_check_is_not_told_at_every_event()
    {
        CQvFakeDriverLibrary variant("qv_check_device");
        QVERIFY2(variant.load(), qPrintable(variant.error()));
        variant.reset();
        variant.set_register_codes(k_read_code, k_write_code);
        variant.add_interface("/dev/boardA", true);
        comm = rig->make_comm(QvFirmwareTable(), CQvFakeDriverLibrary::path("qv_check_device"));
        ends.comm = comm;
        QVERIFY(comm->change_comm_type(5));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        rig->log()->take();
        for (int i = 0; i < 3; ++i)
            comm->device_on_changed(true);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        const QStringList shown = rig->log()->take().filter(QRegularExpression("^\\d\\|1\\|.*qv_check_device"));
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('\n')));
        rig->close_comm();
        comm = nullptr;
        variant.reset();
    }
};

QTEST_GUILESS_MAIN(CQvDriverBoardSwapTest)
#include "test_driver_board_swap.moc"
