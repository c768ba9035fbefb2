// The queue's own jobs on the bridge link (the enter-boot job of a firmware
// choice, the log-in) are taken for the board plugged when they are made.
// The board is swapped (or plugged again) while the job waits behind
// another: the loss is heard by the link before the queue acts on it. A
// request made for the board that went must not reach the board plugged
// now: the job ends unsent, and the new board only gets its own log-in.

#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "comm/comm_operate.h"
#include "support/comm/comm_drain.h"
#include "support/comm/comm_probe.h"
#include "support/comm/queue_rig.h"

namespace {

constexpr int k_wait_ms = 20000;

const QByteArray k_prefix("\x02\x01\x00\x00", 4);
const QByteArray k_board_a("QV32F1 V2.0\0", 12);
const QByteArray k_board_b("QV32F1 V2.0\0", 12);

QByteArray image_of(int size, int seed = 3)
{
    QByteArray image;
    for (int i = 0; i < size; ++i)
        image.append(char(i * 7 + seed));
    return image;
}

QByteArray firmware_file(const QByteArray &image)
{
    const quint32 checksum = CQvSimBridgeBoard::image_checksum(image);
    QByteArray file = image + QByteArray(4, '\xA5');
    for (int i = 0; i < 4; ++i)
        file.append(char((checksum >> (8 * i)) & 0xFF));
    return file + QByteArray(4, '\x5A');
}

QStringList request_names(const QList<SQvSimBridgeRequest> &requests)
{
    QStringList names;
    for (const SQvSimBridgeRequest &request : requests)
        names << (request.boot ? QString::number(request.command, 16).toUpper()
                               : QStringLiteral("%1/%2")
                                     .arg(request.command, 2, 16, QLatin1Char('0'))
                                     .arg(request.sub_command, 2, 16, QLatin1Char('0')));
    return names;
}

// An answer check that holds the communication thread until the test lets
// it go, and then long enough for the queue to give its turn back.
QSemaphore *s_entered = nullptr;
QSemaphore *s_go_on = nullptr;
bool held_check(void *, SQvCommRxParam *)
{
    s_entered->release();
    const bool released = s_go_on->tryAcquire(1, k_wait_ms);
    QElapsedTimer held;
    held.start();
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

class CQvOwnJobsAcrossASwapTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvQueueRig> rig;
    CQvSimBridgeBoard *board = nullptr;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvCommProbe> probe;
    std::unique_ptr<QTemporaryDir> folder;

private slots:
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        board = rig->board();
        board->set_identity(k_prefix, k_board_a);
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    void cleanup()
    {
        rig.reset();
        comm = nullptr;
        probe.reset();
        folder.reset();
        s_entered = nullptr;
        s_go_on = nullptr;
    }

    // A firmware is chosen for board A while a job runs on it: the
    // enter-boot job waits behind it. A is swapped for B (or plugged again)
    // while the running job's answer is judged; the running job fails on the
    // loss, and the job behind it starts before the queue acts on the loss.
    void an_own_job_taken_for_a_board_never_reaches_the_next_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("own");
        for (const QString change : {"another board", "same board again"})
            for (const QString own : {"enter boot of a firmware choice"})
                QTest::newRow(qPrintable(own + ", " + change)) << change << own;
    }

    void an_own_job_taken_for_a_board_never_reaches_the_next()
    {
        QFETCH(QString, change);
        QFETCH(QString, own);
        const QFileInfo file(folder->filePath("fw21.bin"));
        {
            QFile out(file.filePath());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(firmware_file(image_of(40)));
        }
        QvFirmwareTable table;
        table << qMakePair(QString("QV32F1"), QList<SQvFirmwareEntry>{{"QV32F1 V2.0", file.filePath(), ""},
                                                                      {"QV32F1 V2.1", file.filePath(), ""}});
        comm = rig->make_comm(table);
        probe = std::make_unique<CQvCommProbe>(comm);
        QVERIFY(rig->link());
        const quint64 generation = comm->link_generation();

        QSemaphore entered;
        QSemaphore go_on;
        s_entered = &entered;
        s_go_on = &go_on;
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_SCRIPT;
        SQvCommStep first = read_step(0x10);
        first.check_answer = &held_check;
        job->steps = {first, read_step(0x11)};
        job->adapter_params = QvAdapterParams{{"dev_addr", 0x34}, {"timeout", 200}};
        QVERIFY(QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                                          Q_ARG(bool, true)));
        QVERIFY(entered.tryAcquire(1, k_wait_ms));
        // Board A is there: the choice is for it (taken in the
        // communication thread once the check lets go, behind the job).
        QVERIFY(comm->select_firmware("QV32F1 V2.1"));
        board->unplug();
        if (change == "another board")
            board->set_identity(k_prefix, k_board_b);
        board->plug();
        comm->device_on_changed(false);
        comm->device_on_changed(true);
        board->clear_history();
        // From now on the board's re-enumerations reach the queue as the
        // plug detector's events would.
        QObject::connect(board, &CQvSimBridgeBoard::m_device_plug, comm, &CQvCommOperate::device_on_changed,
                         Qt::QueuedConnection);
        go_on.release();

        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established() && comm->is_idle(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        const QStringList sent = request_names(board->requests());
        qInfo("%s: link generation %llu -> %llu; the board plugged now was asked: %s", qPrintable(own),
              static_cast<unsigned long long>(generation), static_cast<unsigned long long>(comm->link_generation()),
              qPrintable(sent.join(' ')));
        QVERIFY2(!sent.contains("30/01"),
                 "the enter-boot request made for the board that went reached the board plugged now");
        QVERIFY2(!sent.contains("E1"), "the board plugged now was sent into a download nobody chose for it");
        QVERIFY2(board->flash().left(40) != image_of(40), "the board plugged now holds the firmware chosen for the one that went");
    }

    // The board is pulled and plugged again (or swapped) and the link hears
    // only the arrival (the removal's event lost: the detector drops events
    // when its buffer overflows). The handle the link holds is dead: the
    // link looks again and logs in on the board there, as the driver
    // bridge does after one arrival event.
    void a_replug_heard_only_by_its_arrival_brings_the_link_back_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("same board again") << "same board again";
        QTest::newRow("another board") << "another board";
    }

    void a_replug_heard_only_by_its_arrival_brings_the_link_back()
    {
        QFETCH(QString, change);
        comm = rig->make_comm();
        probe = std::make_unique<CQvCommProbe>(comm);
        QVERIFY(rig->link());
        const quint64 generation = comm->link_generation();
        board->unplug();
        if (change == "another board")
            board->set_identity(k_prefix, QByteArray("QV32F1 V2.0 B\0", 14));
        board->plug();
        comm->device_on_changed(true);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        // The link hears the dead handle, ends and logs in on the board there.
        QTRY_VERIFY_WITH_TIMEOUT(comm->link_generation() != generation && comm->is_link_established(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        qInfo("link generation %llu -> %llu, link up %d, chip connected %d; the board was asked: %s",
              static_cast<unsigned long long>(generation), static_cast<unsigned long long>(comm->link_generation()),
              comm->is_link_established(), comm->is_chip_connected(),
              qPrintable(request_names(board->requests()).join(' ')));
        // What an engineer who connects again gets: a read of the board.
        comm->set_chip_connected(true);
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_SCRIPT;
        job->steps = {read_step(0x10)};
        job->adapter_params = QvAdapterParams{{"dev_addr", 0x34}, {"timeout", 200}};
        job->owner = probe.get();
        job->end_handler = &CQvCommProbe::on_end;
        job->error_handler = &CQvCommProbe::on_error;
        QVERIFY(comm->start_comm(job, true));
        QTRY_VERIFY_WITH_TIMEOUT(!probe->ends().isEmpty(), k_wait_ms);
        qInfo("a read after it: ok %d, \"%s\"", probe->ends().first().ok,
              qPrintable(probe->ends().first().answer.message));
        QVERIFY2(comm->link_generation() != generation, "the link stayed on the handle of the board that went");
        QVERIFY2(probe->ends().first().ok, "the board is plugged and the link shows up, every read fails");
    }
};

QTEST_GUILESS_MAIN(CQvOwnJobsAcrossASwapTest)
#include "test_own_jobs_across_a_swap.moc"
