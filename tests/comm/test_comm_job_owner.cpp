// Jobs that name their owner's guard: their handlers run on the owner's
// thread, each with the answer its own job ended with; nothing reaches an
// owner that has gone, and its job stops; the owner's release waits for a
// check in progress; requesters on other threads learn at once whether a
// job was taken; a long job lets the communication thread take its other
// events between steps. Real queue, adapter and USB link against the
// simulated bridge board.

#include <QtTest>

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "support/comm/comm_drain.h"
#include "support/comm/queue_rig.h"
#include "support/wait_until.h"

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint16 k_dev = 0x34;

SQvCommStep read_step(quint32 address, quint32 count = 1)
{
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.address = address;
    step.count = count;
    step.addr_bytes = 2;
    step.data_bytes = 2;
    return step;
}

// What the handlers of one owner heard, and on which thread.
struct SHeard
{
    std::mutex mutex;
    QList<bool> ends;
    QList<quint32> first_words;
    QList<QThread *> threads;
    QList<quint32> ended_steps;

    static bool on_end(void *owner, SQvCommRxParam *answer) { return add(owner, true, answer); }
    static bool on_error(void *owner, SQvCommRxParam *answer) { return add(owner, false, answer); }

    static bool add(void *owner, bool ok, SQvCommRxParam *answer)
    {
        auto *heard = static_cast<SHeard *>(owner);
        std::lock_guard<std::mutex> lock(heard->mutex);
        heard->ends << ok;
        heard->first_words << (answer != nullptr ? answer->data[0] : 0xFFFFFFFFu);
        heard->threads << QThread::currentThread();
        const SQvJobEnd *end = CQvCommOperate::ended_job();
        heard->ended_steps << (end != nullptr ? end->step.address : 0xFFFFFFFFu);
        return true;
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ends.size();
    }
};

}  // namespace

class CQvCommJobOwnerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvQueueRig> rig;
    CQvSimBridgeBoard *board = nullptr;
    CQvCommOperate *comm = nullptr;

    SQvCommQueueParam *job_of(const QList<SQvCommStep> &steps, SHeard *heard, const std::shared_ptr<CQvJobOwner> &guard)
    {
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_SCRIPT;
        job->steps = steps;
        job->adapter_params = QvAdapterParams{{"dev_addr", k_dev}, {"timeout", 200}};
        job->owner = heard;
        job->owner_guard = guard;
        job->end_handler = &SHeard::on_end;
        job->error_handler = &SHeard::on_error;
        return job;
    }

    int board_reads() const
    {
        int reads = 0;
        for (const SQvSimBridgeRequest &request : board->requests())
            reads += request.command == 0x10 && request.sub_command == 0x01 ? 1 : 0;
        return reads;
    }

private slots:
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        board = rig->board();
        for (quint32 address = 0; address < 0x40; ++address)
            board->set_register_value(k_dev, address, 0x1000 + address);
        comm = rig->make_comm();
    }

    void cleanup()
    {
        rig.reset();
        board = nullptr;
        comm = nullptr;
    }

    // Two jobs end before the owner's thread looks: each handler still
    // reads its own job's answer, on the owner's thread, and learns the
    // step its job ended at.
    void handlers_run_on_the_owner_thread_with_their_own_answer()
    {
        QVERIFY(rig->link(k_wait_ms));
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        SHeard heard;
        QVERIFY(comm->start_comm(job_of({read_step(0x10), read_step(0x11)}, &heard, guard)));
        QVERIFY(comm->start_comm(job_of({read_step(0x12)}, &heard, guard)));
        // Both jobs end while this thread takes no events.
        QVERIFY(qv_wait_without_events([&] { return board_reads() >= 3 && comm->is_idle(); }, k_wait_ms));
        QCOMPARE(heard.count(), 0);
        QVERIFY(qv_wait_until([&] { return heard.count() == 2; }, k_wait_ms));
        QCOMPARE(heard.ends, (QList<bool>{true, true}));
        QCOMPARE(heard.first_words, (QList<quint32>{0x1011, 0x1012}));
        QCOMPARE(heard.threads, (QList<QThread *>{QThread::currentThread(), QThread::currentThread()}));
        QCOMPARE(heard.ended_steps, (QList<quint32>{0x11, 0x12}));
        // Outside a handler there is no job end.
        QVERIFY(CQvCommOperate::ended_job() == nullptr);
    }

    // The failing step is the one a handler learns.
    void an_error_handler_learns_the_failing_step()
    {
        QVERIFY(rig->link(k_wait_ms));
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        SHeard heard;
        SQvCommStep refused = read_step(0x20);
        refused.expected = {0xBAD};
        QVERIFY(comm->start_comm(job_of({read_step(0x10), refused, read_step(0x11)}, &heard, guard)));
        QVERIFY(qv_wait_until([&] { return heard.count() == 1; }, k_wait_ms));
        QCOMPARE(heard.ends, QList<bool>{false});
        QCOMPARE(heard.ended_steps, QList<quint32>{0x20});
    }

    // An owner that goes while its job runs hears nothing, and its job
    // stops; the queue goes on with the next job.
    void a_gone_owner_hears_nothing_and_its_job_stops()
    {
        QVERIFY(rig->link(k_wait_ms));
        board->set_latency(5);
        auto *owner = new QObject;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(owner);
        SHeard heard;
        QList<SQvCommStep> steps;
        for (int i = 0; i < 100; ++i)
            steps << read_step(quint32(i % 0x40));
        QVERIFY(comm->start_comm(job_of(steps, &heard, guard)));
        QVERIFY(qv_wait_until([&] { return board_reads() >= 3; }, k_wait_ms));
        delete owner;
        QVERIFY(guard->is_released());

        QObject other;
        const std::shared_ptr<CQvJobOwner> other_guard = CQvJobOwner::create(&other);
        SHeard other_heard;
        QVERIFY(comm->start_comm(job_of({read_step(0x30)}, &other_heard, other_guard)));
        QVERIFY(qv_drain_comm(comm));
        QCOMPARE(other_heard.first_words, QList<quint32>{0x1030});
        QVERIFY(board_reads() < 100);
        QCOMPARE(heard.count(), 0);
    }

    // Release waits for work run through run_if_alive on another thread;
    // afterwards nothing runs, and calls posted before it are dropped.
    void release_waits_for_a_check_and_ends_everything()
    {
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        QCOMPARE(guard->object(), &owner);
        int posted_calls = 0;
        QVERIFY(guard->post([&] { ++posted_calls; }));
        std::atomic<bool> inside{false};
        std::atomic<bool> finished{false};
        std::thread checker([&] {
            guard->run_if_alive([&] {
                inside = true;
                QThread::msleep(100);
                finished = true;
            });
        });
        while (!inside.load())
            QThread::yieldCurrentThread();
        guard->release();
        QVERIFY(finished.load());
        checker.join();

        bool ran = false;
        QVERIFY(!guard->run_if_alive([&] { ran = true; }));
        QVERIFY(!guard->post([&] { ran = true; }));
        QCoreApplication::processEvents();
        QVERIFY(!ran);
        QCOMPARE(posted_calls, 0);
        QVERIFY(guard->object() == nullptr);
    }

    // A call posted to an object deleted before it takes the call is
    // dropped with it.
    void a_posted_call_goes_with_its_object()
    {
        auto *owner = new QObject;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(owner);
        bool ran = false;
        std::thread poster([&] { guard->post([&] { ran = true; }); });
        poster.join();
        delete owner;
        QCoreApplication::processEvents();
        QVERIFY(!ran);
        QVERIFY(guard->is_released());
    }

    // A requester on another thread learns at once whether the queue takes
    // its job; a refusal is logged with the queue's reason then and there.
    void another_thread_learns_at_once_whether_a_job_is_taken()
    {
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        SHeard heard;
        rig->log()->take();
        QVERIFY(!comm->start_comm(job_of({read_step(0x10)}, &heard, guard)));
        QVERIFY(rig->log()->take().contains(
            QStringLiteral("1|1|Failed to add communication to the queue(0): communication link not established.")));
        QVERIFY(rig->link(k_wait_ms));
        QVERIFY(comm->start_comm(job_of({read_step(0x10)}, &heard, guard)));
        QVERIFY(qv_wait_until([&] { return heard.count() == 1; }, k_wait_ms));
        QCOMPARE(heard.ends, QList<bool>{true});
    }

    // A long job hands the communication thread back to its other events
    // between its steps: a call queued there after the job runs while the
    // job is still in its first steps.
    void a_long_job_lets_other_events_in()
    {
        QVERIFY(rig->link(k_wait_ms));
        QObject owner;
        const std::shared_ptr<CQvJobOwner> guard = CQvJobOwner::create(&owner);
        SHeard heard;
        QList<SQvCommStep> steps;
        for (int i = 0; i < 999; ++i)
            steps << read_step(quint32(i % 0x40));
        std::atomic<qint64> index_seen{-2};
        CQvCommOperate *queue = comm;
        // Both calls are queued from the communication thread itself, the
        // probe first: posting them one after the other from here would let
        // a loaded machine run the job on for a while in between.
        QVERIFY(QMetaObject::invokeMethod(
            queue,
            [queue, &index_seen, job = job_of(steps, &heard, guard)] {
                QMetaObject::invokeMethod(
                    queue,
                    [queue, &index_seen] {
                        index_seen = queue->current_job() != nullptr ? qint64(queue->current_step_index()) : -1;
                    },
                    Qt::QueuedConnection);
                queue->start_comm(job);
            },
            Qt::QueuedConnection));
        QVERIFY(qv_wait_until([&] { return heard.count() == 1; }, 60000));
        QVERIFY2(index_seen.load() >= 0 && index_seen.load() < 100, qPrintable(QString::number(index_seen.load())));
        QCOMPARE(heard.ends, QList<bool>{true});
        QCOMPARE(board_reads(), 999);
    }
};

QTEST_MAIN(CQvCommJobOwnerTest)
#include "test_comm_job_owner.moc"
