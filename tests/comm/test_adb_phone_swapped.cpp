// The adb link while the engineer swaps the phone (A pulled, B plugged):
// nothing made for phone A reaches phone B. The register requests go
// through A's shell, which ends with A; every other adb command the link
// runs for a request must not go to whichever phone is there now either.

#include <QtTest>

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "comm/comm_adapter.h"
#include "comm/comm_operate.h"
#include "support/comm/comm_drain.h"
#include "support/comm/comm_probe.h"
#include "support/comm/fake_adb_device.h"
#include "support/comm/queue_rig.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

namespace {

constexpr int k_wait_ms = 30000;
constexpr int k_adb = 2;
const QString k_folder = QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0034");

SQvCommStep read_step(quint32 address)
{
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.address = address;
    step.count = 1;
    step.addr_bytes = 1;
    step.data_bytes = 1;
    return step;
}

SQvCommStep push_step(const QString &text)
{
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_GLOBAL;
    step.global_param.event = 1;
    for (char c : text.toLocal8Bit())
        step.data.append(static_cast<quint8>(c));
    step.data.append(0);
    return step;
}

// Phone A out, phone B in (the fake's one device stands for both: A's shell
// ends, the list names B).
CQvFakeAdbDevice *g_device = nullptr;
void swap_phone()
{
    g_device->kill_shell();
    g_device->set_devices({QStringLiteral("R99X\tdevice")});
}

// An answer check that holds the queue's thread until the test lets it go.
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

}  // namespace

class CQvAdbPhoneSwappedTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvQueueRig> rig;
    std::unique_ptr<CQvFakeAdbDevice> device;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvCommProbe> probe;

    void connect_adb()
    {
        comm = rig->make_comm();
        probe = std::make_unique<CQvCommProbe>(comm);
        comm->change_comm_type(k_adb);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QMap<QString, QString> params{{"chip_dir", "qvchip"}, {"rw_flag", "TRUE"}};
        QVERIFY(comm->set_comm_param(&params));
        comm->set_chip_connected(true);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        QCoreApplication::processEvents();
        probe->clear();
        device->clear_record();
    }

    SQvCommQueueParam *job_of(const QList<SQvCommStep> &steps)
    {
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_SCRIPT;
        job->steps = steps;
        job->owner = probe.get();
        job->end_handler = &CQvCommProbe::on_end;
        job->error_handler = &CQvCommProbe::on_error;
        return job;
    }

    void post(SQvCommQueueParam *job)
    {
        QVERIFY(QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                                          Q_ARG(bool, true)));
    }

private slots:
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        device = std::make_unique<CQvFakeAdbDevice>(qv_fake_adb_dir());
        g_device = device.get();
        device->set_devices({QStringLiteral("R58M\tdevice")});
        device->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
        device->add_node(k_folder);
        device->add_folder(QStringLiteral("data/local/tmp"));
    }

    void cleanup()
    {
        rig->close_comm();
        comm = nullptr;
        probe.reset();
        device.reset();
        rig.reset();
        g_device = nullptr;
    }

    // The swap, and when the link hears of it: not yet (the events wait
    // behind), or its events came while a job ran (the queue lets no
    // log-out happen during a job). Then a bridge-file push made for the
    // phone that went, in the job that ran or in the next one.
    void nothing_made_for_the_phone_that_went_reaches_the_next_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("no event heard yet, push in the next job") << "unheard";
        QTest::newRow("events during a job, push as its next step") << "during, same job";
    }

    void nothing_made_for_the_phone_that_went_reaches_the_next()
    {
        QFETCH(QString, when);
        QTemporaryDir pc;
        const QString local = pc.filePath(QStringLiteral("qv_bridge.bin"));
        {
            QFile file(local);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bridge image");
        }
        const SQvCommStep push = push_step(local + QStringLiteral("/0/data/local/tmp"));
        connect_adb();
        if (when == "unheard") {
            swap_phone();
            post(job_of({push}));
        } else {
            QSemaphore entered;
            QSemaphore go_on;
            s_entered = &entered;
            s_go_on = &go_on;
            SQvCommStep first = read_step(0x10);
            first.check_answer = &held_check;
            QList<SQvCommStep> steps{first, read_step(0x11)};
            if (when == "during, same job")
                steps << push;
            post(job_of(steps));
            QVERIFY(entered.tryAcquire(1, k_wait_ms));
            swap_phone();
            comm->device_on_changed(false);
            comm->device_on_changed(true);
            go_on.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!probe->ends().isEmpty(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        s_entered = nullptr;
        s_go_on = nullptr;
        const QStringList commands = device->commands();
        qInfo("commands the phone plugged now received: %s", qPrintable(commands.join(" | ")));
        QVERIFY2(!probe->ends().last().ok, "the push made for the phone that went ended ok");
        // The link logs in on the phone plugged now (it looks again after
        // the loss): its listing and log-in are for that phone.
        const QStringList log_in{"devices", "disconnect", "root", "remount", "shell", "shell getprop ro.product.cpu.abi"};
        for (const QString &command : commands) {
            const bool addressed = command.startsWith(QLatin1String("-s R58M"));
            QVERIFY2(addressed || log_in.contains(command),
                     qPrintable(QStringLiteral("\"adb %1\" for the phone that went ran on the phone plugged now")
                                    .arg(command)));
        }
        QVERIFY(!device->has_file(QStringLiteral("data/local/tmp/qv_bridge.bin")));
    }

    // The phone is swapped while a job runs: the queue lets no log-out
    // happen during a job, and the log-in that comes finds the link
    // matched. The job's next request finds A's shell gone and the link
    // ends; B is plugged and listed alone: the link logs in on it, as it
    // does after a loss on the other links, without another event.
    void after_a_swap_during_a_job_the_link_comes_up_on_the_phone_plugged_data()
    {
        QTest::addColumn<QString>("events");  // + arrival, - removal
        QTest::addColumn<bool>("idle");       // the events come before the job
        QTest::newRow("removal and arrival during the job") << "-+" << false;
        QTest::newRow("arrival during the job") << "+" << false;
        QTest::newRow("removal and arrival while idle, B listed by then") << "-+" << true;
    }

    void after_a_swap_during_a_job_the_link_comes_up_on_the_phone_plugged()
    {
        QFETCH(QString, events);
        QFETCH(bool, idle);
        connect_adb();
        if (idle) {
            swap_phone();
            for (const QChar event : events)
                comm->device_on_changed(event == '+');
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
            post(job_of({read_step(0x10)}));
            QTRY_VERIFY_WITH_TIMEOUT(!probe->ends().isEmpty(), k_wait_ms);
            QVERIFY(qv_drain_comm(comm, k_wait_ms));
            QVERIFY(!probe->ends().first().ok);
            QVERIFY(qv_wait_until([this] { return comm->is_link_established(); }, 10000));
            return;
        }
        QSemaphore entered;
        QSemaphore go_on;
        s_entered = &entered;
        s_go_on = &go_on;
        SQvCommStep first = read_step(0x10);
        first.check_answer = &held_check;
        post(job_of({first, read_step(0x11)}));
        QVERIFY(entered.tryAcquire(1, k_wait_ms));
        swap_phone();
        for (const QChar event : events)
            comm->device_on_changed(event == '+');
        go_on.release();
        QTRY_VERIFY_WITH_TIMEOUT(!probe->ends().isEmpty(), k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        s_entered = nullptr;
        s_go_on = nullptr;
        QVERIFY(!probe->ends().first().ok);
        QVERIFY(qv_wait_until([this] { return comm->is_link_established(); }, 10000));
    }
};

QTEST_GUILESS_MAIN(CQvAdbPhoneSwappedTest)
#include "test_adb_phone_swapped.moc"
