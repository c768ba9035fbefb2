// The adapter's adb branch, through the communication queue as a page uses
// it, against the fake adb executable and its device: log-in on interface
// "ADB", register reads, writes and list reads, the bridge-file push, the
// requests that do not fit the link's buffers, the adb services of the
// launcher, Wi-Fi debugging, a lost device and leaving the interface.

#include <QtTest>

#include <QDir>

#include <signal.h>

#include <cstring>
#include <memory>

#include "comm/adb_comm.h"
#include "comm/comm_adapter.h"
#include "comm/comm_operate.h"
#include "comm/request_fit.h"
#include "support/comm/comm_drain.h"
#include "support/comm/comm_probe.h"
#include "support/comm/fake_adb_device.h"
#include "support/comm/fixed_ipv4_provider.h"
#include "support/comm/queue_rig.h"
#include "support/wait_until.h"
#include "support/test_paths.h"

namespace {

constexpr int k_wait_ms = 30000;
constexpr quint32 k_adb = 2;
const QString k_folder = QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0034");

SQvCommStep register_step(quint32 kind, quint32 address, quint32 count, quint8 addr_bytes, quint8 data_bytes)
{
    SQvCommStep step;
    step.kind = kind;
    step.address = address;
    step.count = count;
    step.addr_bytes = addr_bytes;
    step.data_bytes = data_bytes;
    return step;
}

SQvCommStep push_step(const QString &text, quint16 event = 1)
{
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_GLOBAL;
    step.global_param.event = event;
    for (char c : text.toLocal8Bit())
        step.data.append(static_cast<quint8>(c));
    step.data.append(0);
    return step;
}

QList<quint32> words_of(const SQvCommRxParam &answer)
{
    QList<quint32> words;
    for (int i = 0; i < answer.len && i < QV_RX_DATA_WORDS; ++i)
        words.append(answer.data[i]);
    return words;
}

// The engineer picks another device folder while a job is with the link:
// the launcher hands it to the queue's thread, which runs it between two
// answers of the job, as this check of the first step's answer does.
CQvCommOperate *g_switching_comm = nullptr;
QString g_switch_to;

bool switch_device_folder(void *, SQvCommRxParam *)
{
    QMap<QString, QString> settings{{"dev_addr", g_switch_to}};
    g_switching_comm->set_comm_param(&settings);
    return true;
}

// The link moves to another device while a job runs, as the launcher's
// "Wire" choice or its Wi-Fi button does in the queue's thread between two
// answers: the device now at the other end has its chip in another device
// folder (the fake's one tree stands for both phones, its folder renamed).
QString g_move;
QString g_tree_chip_folder;
CQvFakeAdbDevice *g_fake_device = nullptr;

bool move_to_another_device(void *, SQvCommRxParam *)
{
    QDir(g_tree_chip_folder).rename(QStringLiteral("2-0034"), QStringLiteral("2-0035"));
    const QStringList other{QStringLiteral("R99X\tdevice")};
    if (g_move == QLatin1String("wired")) {
        // "Wire" drops the Wi-Fi device: the other phone is the one left.
        g_fake_device->set_devices(other);
        g_switching_comm->enter_wired_adb();
    } else {
        // Connected over Wi-Fi, then the one device left is the other
        // phone on the cable: the next request moves over to it.
        g_switching_comm->adapter()->connect_wireless_adb();
        g_fake_device->set_devices(other);
    }
    return true;
}

// The engineer picks another device folder from the launcher's thread just
// as the job's next step goes out: the link takes the change first, and
// the step, waiting for the link, lands in the new folder. The check of the
// first answer returns once the link is changing folder (its shell has the
// "cd", which the device runs late).
std::unique_ptr<QThread> g_chooser;
QString g_new_folder_cd;
bool g_later_answer_seen = false;

bool choose_folder_from_another_thread(void *, SQvCommRxParam *)
{
    g_chooser.reset(QThread::create([adapter = g_switching_comm->adapter()] {
        QMap<QString, QString> settings{{"dev_addr", QStringLiteral("2-0035")}};
        adapter->set_comm_param(&settings);
    }));
    g_chooser->start();
    qv_wait_without_events([] { return g_fake_device->shell_lines().contains(g_new_folder_cd); }, k_wait_ms);
    return true;
}

bool note_later_answer(void *, SQvCommRxParam *)
{
    g_later_answer_seen = true;
    return true;
}

}  // namespace

class CQvCommAdbTest : public QObject
{
    Q_OBJECT

private:
    // The USB link's HID devices (so that nothing looks at the machine's).
    std::unique_ptr<CQvQueueRig> rig;
    CQvLogRecorder *log = nullptr;
    std::unique_ptr<CQvFakeAdbDevice> device;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvCommProbe> probe;

    CQvCommAdapter *adapter() const { return comm->adapter(); }

    // The adb commands and shell lines the link ran, as it logged them
    // (CQvFakeAdbDevice::link_commands): a command whose 500 ms pass before
    // the started program records it (a busy machine) is killed unrecorded.
    QStringList link_commands() const { return CQvFakeAdbDevice::link_commands(log->records()); }

    // The queue on interface "ADB", logged in to the one device, with the
    // chip's folder set as the launcher sets it.
    void connect_adb()
    {
        comm = rig->make_comm();
        probe = std::make_unique<CQvCommProbe>(comm);
        comm->change_comm_type(int(k_adb));
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_link_established(), k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(probe->devices.contains(qMakePair(true, ushort(0))), k_wait_ms);
        QMap<QString, QString> params{{"chip_dir", "qvchip"}, {"rw_flag", "TRUE"}};
        QVERIFY(comm->set_comm_param(&params));
        comm->set_chip_connected(true);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        QCoreApplication::processEvents();
        probe->clear();
        device->clear_record();
        log->take();
    }

    // Runs one job of these steps and waits for its end, up to wait_ms.
    SQvProbeEnd run(const QList<SQvCommStep> &steps, const QvAdapterParams &params = QvAdapterParams(),
                    int wait_ms = k_wait_ms)
    {
        const int before = probe->ends().size();
        auto *job = new SQvCommQueueParam;
        job->parent = QV_PARENT_SCRIPT;
        job->steps = steps;
        job->adapter_params = params;
        job->owner = probe.get();
        job->end_handler = &CQvCommProbe::on_end;
        job->error_handler = &CQvCommProbe::on_error;
        QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                                  Q_ARG(bool, true));
        qv_wait_until([&] { return probe->ends().size() > before; }, wait_ms);
        const QList<SQvProbeEnd> ends = probe->ends();
        return ends.size() > before ? ends.last() : SQvProbeEnd{};
    }

private slots:
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        log = rig->log();
        device = std::make_unique<CQvFakeAdbDevice>(qv_fake_adb_dir());
        device->set_devices({QStringLiteral("R58M\tdevice")});
        device->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
        device->add_node(k_folder);
    }

    void cleanup()
    {
        // The queue goes first: its thread may still be signalling the probe.
        rig->close_comm();
        comm = nullptr;
        probe.reset();
        device.reset();
        rig.reset();
    }

    void register_requests_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("word_mode");
        QTest::addColumn<QString>("params");        // addr_endian data_endian
        QTest::addColumn<QByteArray>("registers");  // at offset 0x10 on
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<quint32>>("words");
        QTest::newRow("read, words little endian")
            << "read" << true << "0 0" << QByteArray::fromHex("000000000000000000000000000000000102030405")
            << QStringList{"echo 0x01 0x01 0x02 0x02 0x10 > qvrw && cat qvrw"} << QList<quint32>{0x0201, 0x0403};
        QTest::newRow("read, words big endian")
            << "read" << true << "0 1" << QByteArray::fromHex("000000000000000000000000000000000102030405")
            << QStringList{"echo 0x01 0x01 0x02 0x02 0x10 > qvrw && cat qvrw"} << QList<quint32>{0x0102, 0x0304};
        QTest::newRow("read, one byte per word")
            << "read" << false << "0 0" << QByteArray::fromHex("000000000000000000000000000000000102030405")
            << QStringList{"echo 0x01 0x01 0x02 0x02 0x10 > qvrw && cat qvrw"} << QList<quint32>{1, 2, 3, 4};
        QTest::newRow("write, big endian address and data")
            << "write" << true << "1 1" << QByteArray()
            << QStringList{"echo 0x00 0x02 0x02 0x01 0x00 0x12 0x34 0x56 > qvrw"} << QList<quint32>{};
        QTest::newRow("list read") << "list" << true << "0 0"
                                   << QByteArray::fromHex("aabb") + QByteArray(14, '\0') + QByteArray::fromHex("cc")
                                   << QStringList{"echo 0x02 0x01 0x01 0x02 0x02 0x10 0x01 0x20 > qvrw && cat qvrw"}
                                   << QList<quint32>{0xAA, 0xBB, 0xCC};
    }

    void register_requests()
    {
        QFETCH(QString, kind);
        QFETCH(bool, word_mode);
        QFETCH(QString, params);
        QFETCH(QByteArray, registers);
        QFETCH(QStringList, lines);
        QFETCH(QList<quint32>, words);
        connect_adb();
        device->set_registers(0x10, registers);
        SQvCommStep step;
        if (kind == QLatin1String("read")) {
            step = register_step(QV_STEP_READ_REGS, 0x10, 2, 1, 2);
        } else if (kind == QLatin1String("write")) {
            step = register_step(QV_STEP_WRITE_REGS, 0x0012, 1, 2, 2);
            step.data = {0x3456};
        } else {
            step = register_step(QV_STEP_READ_LIST, 0, 0, 1, 1);
            step.entry_count = 2;
            step.entries = {SQvRegListEntry{2, 0x10}, SQvRegListEntry{1, 0x20}};
        }
        step.word_mode = word_mode;
        const QStringList endian = params.split(QLatin1Char(' '));
        const SQvProbeEnd end = run({step}, {{"addr_endian", quint16(endian.at(0).toUShort())},
                                             {"data_endian", quint16(endian.at(1).toUShort())}});
        QVERIFY2(end.ok, qPrintable(end.answer.message));
        QCOMPARE(device->shell_lines(), lines);
        QCOMPARE(words_of(end.answer), words);
        if (kind == QLatin1String("write"))
            QCOMPARE(device->registers(0x12 * 2, 2), QByteArray::fromHex("3456"));
        QVERIFY(
            log->records().contains(QStringLiteral("3|0|Checked adb adaptar parameters: endian(%1/%2) timeout(500).")
                                        .arg(endian.at(0), endian.at(1))));
    }

    void failed_reads_are_sent_again_then_fail()
    {
        connect_adb();
        device->set_answer("0x01,\n");
        const SQvProbeEnd end = run({register_step(QV_STEP_READ_REGS, 0x10, 2, 1, 2)});
        QVERIFY(!end.ok);
        QCOMPARE(end.answer.message, QStringLiteral("Read regs error"));
        QCOMPARE(device->shell_lines().count(QStringLiteral("echo 0x01 0x01 0x02 0x02 0x10 > qvrw && cat qvrw")), 4);
        QVERIFY(log->records().contains(QStringLiteral("2|1|Communication failed: Read regs error.")));
    }

    // A read the node refuses fails through the queue's resends; it never
    // ends with what the node held from the read before.
    void refused_reads_fail_with_the_nodes_verdict()
    {
        connect_adb();
        device->set_registers(0x10, QByteArray::fromHex("5a"));
        device->set_registers(0x20, QByteArray::fromHex("77"));
        SQvProbeEnd end = run({register_step(QV_STEP_READ_REGS, 0x10, 1, 1, 1)});
        QVERIFY2(end.ok, qPrintable(end.answer.message));
        QCOMPARE(words_of(end.answer), QList<quint32>{0x5A});
        device->set_option(QStringLiteral("refuse"), QStringLiteral("1"));
        end = run({register_step(QV_STEP_READ_REGS, 0x20, 1, 1, 1)});
        QVERIFY(!end.ok);
        QCOMPARE(end.answer.message, QStringLiteral("Read regs error"));
        QVERIFY(!words_of(end.answer).contains(0x5A));
    }

    void long_jobs_reach_the_link_from_the_adapter_thread()
    {
        connect_adb();
        device->set_registers(0x10, QByteArray::fromHex("5a"));
        QList<SQvCommStep> steps;
        for (int i = 0; i < 1000; ++i)
            steps << register_step(QV_STEP_READ_REGS, 0x10, 1, 1, 1);
        // A thousand round trips through the adb shell: far beyond one
        // request's time on a loaded machine under the sanitizers.
        const SQvProbeEnd end = run(steps, QvAdapterParams(), k_wait_ms + 100 * steps.size());
        QVERIFY2(end.ok, qPrintable(end.answer.message));
        QCOMPARE(words_of(end.answer), QList<quint32>{0x5A});
        QCOMPARE(device->shell_lines().count(QStringLiteral("echo 0x01 0x01 0x01 0x01 0x10 > qvrw && cat qvrw")), 1000);
    }

    void bridge_file_push_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<quint16>("event");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("pushed") << "ok" << quint16(1) << true << "Push bridge file OK";
        QTest::newRow("adb fails") << "fail" << quint16(1) << false << "Push bridge file error";
        QTest::newRow("other event") << "ok" << quint16(2) << false << "";
    }

    void bridge_file_push()
    {
        QFETCH(QString, mode);
        QFETCH(quint16, event);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QTemporaryDir pc;
        const QString local = pc.filePath(QStringLiteral("qv_bridge.bin"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bridge image");
        file.close();
        device->add_folder(QStringLiteral("data/local/tmp"));
        device->set_option(QStringLiteral("push"), mode);
        connect_adb();
        const SQvProbeEnd end = run({push_step(local + QStringLiteral("/0/data/local/tmp"), event)});
        QCOMPARE(end.ok, ok);
        if (!message.isEmpty())
            QCOMPARE(end.answer.message, message);
        QCOMPARE(device->has_file(QStringLiteral("data/local/tmp/qv_bridge.bin")), ok);
        QCOMPARE(device->commands().contains(QStringLiteral("-s R58M push %1 /data/local/tmp").arg(local)),
                 event == 1);
    }

private:
    // A write to 0x10 whose answer check `move` changes where the link's
    // requests go, then a write or read (`kind`) of 0x11: the job never
    // ends ok with its second step sent after a change of folder.
    void expect_the_job_on_its_chip(const QString &kind, bool (*move)(void *, SQvCommRxParam *))
    {
        SQvCommStep first = register_step(QV_STEP_WRITE_REGS, 0x10, 1, 1, 1);
        first.data = {0x11};
        first.check_answer = move;
        SQvCommStep second = register_step(kind == QLatin1String("write") ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS,
                                           0x11, 1, 1, 1);
        if (kind == QLatin1String("write"))
            second.data = {0x22};
        const SQvProbeEnd end = run({first, second});
        const QStringList lines = device->shell_lines();
        int first_line = -1;
        int second_line = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(QLatin1String(" 0x10 0x11 > qvrw")) && first_line < 0)
                first_line = i;
            if (lines.at(i).contains(QLatin1String("0x01 0x01 0x01 0x11")))
                second_line = i;
        }
        QVERIFY2(first_line >= 0, qPrintable(lines.join(" / ")));
        bool moved = false;
        for (int i = first_line + 1; i < second_line; ++i)
            moved = moved || lines.at(i).startsWith(QLatin1String("cd "));
        QVERIFY2(!end.ok || !moved,
                 qPrintable(QStringLiteral("%1 | %2").arg(end.answer.message, lines.join(" / "))));
    }

private slots:
    // A job reaches the chip it started on: a device folder chosen while it
    // runs takes effect for the jobs after it (or the job fails); the job's
    // later steps never go to the other chip while it ends ok.
    void a_device_folder_chosen_mid_job_does_not_take_the_jobs_steps_data()
    {
        QTest::addColumn<QString>("kind");  // of the second step
        QTest::newRow("write then write") << "write";
        QTest::newRow("write then read") << "read";
    }

    void a_device_folder_chosen_mid_job_does_not_take_the_jobs_steps()
    {
        QFETCH(QString, kind);
        const QString other = QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0035");
        device->add_node(other);
        connect_adb();
        QCOMPARE(adapter()->get_chip_dir_list() ? *adapter()->get_chip_dir_list() : QStringList(),
                 QStringList({"2-0034", "2-0035"}));
        g_switching_comm = comm;
        g_switch_to = QStringLiteral("2-0035");
        expect_the_job_on_its_chip(kind, &switch_device_folder);
    }

    // A step that reached the folder chosen meanwhile has an answer of
    // another chip: the job fails before the requester's check sees it.
    void an_answer_from_a_folder_chosen_meanwhile_is_not_handed_on_data()
    {
        QTest::addColumn<QString>("kind");  // of the second step
        QTest::newRow("then a write") << "write";
        QTest::newRow("then a read") << "read";
    }

    void an_answer_from_a_folder_chosen_meanwhile_is_not_handed_on()
    {
        QFETCH(QString, kind);
        device->add_node(QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0035"));
        connect_adb();
        device->set_option(QStringLiteral("slow_shell"), QStringLiteral("cd"));
        device->set_option(QStringLiteral("slow_shell_ms"), QStringLiteral("1500"));
        g_switching_comm = comm;
        g_fake_device = device.get();
        g_new_folder_cd = QStringLiteral("cd 'sys/bus/i2c/drivers/qvchip/2-0035'");
        g_later_answer_seen = false;
        SQvCommStep first = register_step(QV_STEP_WRITE_REGS, 0x10, 1, 1, 1);
        first.data = {0x11};
        first.check_answer = &choose_folder_from_another_thread;
        SQvCommStep second = register_step(kind == QLatin1String("write") ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS,
                                           0x11, 1, 1, 1);
        if (kind == QLatin1String("write"))
            second.data = {0x22};
        second.check_answer = &note_later_answer;
        const SQvProbeEnd end = run({first, second});
        QVERIFY(g_chooser != nullptr);
        QVERIFY(g_chooser->wait(k_wait_ms));
        g_chooser.reset();
        const QStringList lines = device->shell_lines();
        QVERIFY2(lines.contains(g_new_folder_cd), qPrintable(lines.join(" / ")));
        QVERIFY2(!end.ok && !g_later_answer_seen,
                 qPrintable(QStringLiteral("%1 | %2").arg(end.answer.message, lines.join(" / "))));
    }

    // The same for a device the link moves to while the job runs: the
    // job's later steps never reach the other device's chip while it ends
    // ok.
    void a_device_moved_to_mid_job_does_not_take_the_jobs_steps_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<QString>("kind");  // of the second step
        QTest::newRow("wired mode chosen, second phone on the cable, then a write") << "wired" << "write";
        QTest::newRow("wired mode chosen, second phone on the cable, then a read") << "wired" << "read";
        QTest::newRow("Wi-Fi switch, one other phone left, then a write") << "wireless" << "write";
    }

    void a_device_moved_to_mid_job_does_not_take_the_jobs_steps()
    {
        QFETCH(QString, move);
        QFETCH(QString, kind);
        CQvFixedIpv4Provider pc({QStringLiteral("192.168.3.9")});
        device->set_ifconfig(QStringLiteral("          inet addr:192.168.3.20  Bcast:192.168.3.255\n"));
        connect_adb();
        g_switching_comm = comm;
        g_move = move;
        g_tree_chip_folder = device->state_dir() + QStringLiteral("/tree/sys/bus/i2c/drivers/qvchip");
        g_fake_device = device.get();
        expect_the_job_on_its_chip(kind, &move_to_another_device);
    }

    // An address wider than the 32 bits a step carries cannot be put in
    // its bytes as it is: a request at such a width reaches the register
    // it names, or fails; it never reaches another and ends ok.
    void addresses_wider_than_a_word_reach_their_register_or_fail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("addr_bytes");
        QTest::newRow("write at 5-byte addresses") << "write" << 5;
        QTest::newRow("write at 8-byte addresses") << "write" << 8;
        QTest::newRow("read at 5-byte addresses") << "read" << 5;
        QTest::newRow("read at 6-byte addresses") << "read" << 6;
        QTest::newRow("list read at 5-byte addresses") << "list" << 5;
    }

    void addresses_wider_than_a_word_reach_their_register_or_fail()
    {
        QFETCH(QString, kind);
        QFETCH(int, addr_bytes);
        connect_adb();
        device->set_registers(0x10, QByteArray::fromHex("77"));
        SQvCommStep step = register_step(kind == QLatin1String("write") ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS,
                                         0x10, 1, quint8(addr_bytes), 1);
        if (kind == QLatin1String("write")) {
            step.data = {0x5A};
        } else if (kind == QLatin1String("list")) {
            step.kind = QV_STEP_READ_LIST;
            step.count = 0;
            step.entry_count = 1;
            step.entries = {SQvRegListEntry{1, 0x10}};
        }
        // Big-endian addresses, as the node reads them.
        const SQvProbeEnd end = run({step}, {{"addr_endian", quint16(1)}});
        const QString said = QStringLiteral("%1 | %2").arg(end.answer.message, device->shell_lines().join(" / "));
        if (!end.ok)
            return;
        if (kind == QLatin1String("write"))
            QVERIFY2(device->registers(0x10, 1) == QByteArray::fromHex("5a"), qPrintable(said));
        else
            QVERIFY2(words_of(end.answer) == QList<quint32>{0x77}, qPrintable(said));
    }

    // A register wider than the 32-bit word a step carries: a write puts
    // the word in the register's low bytes and zeros above, or fails; a
    // read that ends ok gives the register's value, never a fold of its
    // bytes into a word.
    void registers_wider_than_a_word_hold_their_value_or_fail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<quint16>("data_endian");
        QTest::addColumn<QByteArray>("chip");  // the register's bytes: before a write, or read
        QTest::addColumn<QByteArray>("sound");  // the bytes a sound write leaves
        QTest::newRow("write of 5 bytes, big endian")
            << "write" << 5 << quint16(1) << QByteArray(5, '\0') << QByteArray::fromHex("0011223344");
        QTest::newRow("write of 8 bytes, little endian")
            << "write" << 8 << quint16(0) << QByteArray(8, '\0') << QByteArray::fromHex("4433221100000000");
        QTest::newRow("read of 5 bytes holding 2^32, big endian")
            << "read" << 5 << quint16(1) << QByteArray::fromHex("0100000000") << QByteArray();
        QTest::newRow("read of 8 bytes holding 2^32 + 1, little endian")
            << "read" << 8 << quint16(0) << QByteArray::fromHex("0100000001000000") << QByteArray();
    }

    void registers_wider_than_a_word_hold_their_value_or_fail()
    {
        QFETCH(QString, kind);
        QFETCH(int, data_bytes);
        QFETCH(quint16, data_endian);
        QFETCH(QByteArray, chip);
        QFETCH(QByteArray, sound);
        connect_adb();
        device->set_registers(quint64(0x10) * quint64(data_bytes), chip);
        const bool write = kind == QLatin1String("write");
        SQvCommStep step =
            register_step(write ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS, 0x10, 1, 1, quint8(data_bytes));
        if (write)
            step.data = {0x11223344};
        const SQvProbeEnd end = run({step}, {{"data_endian", data_endian}});
        const QByteArray held = device->registers(quint64(0x10) * quint64(data_bytes), data_bytes);
        const QString said = QStringLiteral("%1 | words %2 | chip %3")
                                 .arg(end.answer.message)
                                 .arg(words_of(end.answer).isEmpty() ? QString()
                                                                     : QString::number(words_of(end.answer).at(0), 16))
                                 .arg(QString::fromLatin1(held.toHex()));
        if (write) {
            QVERIFY2(held == sound || held == chip, qPrintable(said));
            QVERIFY2(!end.ok || held == sound, qPrintable(said));
        } else {
            QVERIFY2(!end.ok, qPrintable(said));
        }
    }

    void requests_beyond_the_buffers_are_refused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("word_mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("refused");
        QTest::newRow("largest read") << 0 << true << 255 << 1 << 4 << 0 << false;
        QTest::newRow("read answer beyond 1024 bytes") << 0 << true << 255 << 1 << 5 << 0 << true;
        QTest::newRow("read answer beyond 256 words") << 0 << false << 200 << 1 << 2 << 0 << true;
        QTest::newRow("write data beyond 1024 bytes") << 1 << true << 200 << 1 << 8 << 0 << true;
        QTest::newRow("list table beyond 1024 bytes") << 5 << true << 255 << 4 << 1 << 255 << true;
        QTest::newRow("list answer beyond 256 words") << 5 << true << 3 << 1 << 1 << 3 << true;
        QTest::newRow("list with fewer entries than it says") << 5 << true << 3 << 1 << 1 << 2 << true;
    }

    void requests_beyond_the_buffers_are_refused()
    {
        QFETCH(int, kind);
        QFETCH(bool, word_mode);
        QFETCH(int, count);
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(int, entries);
        QFETCH(bool, refused);
        connect_adb();
        auto *request = new SQvRegBaseParam;
        request->kind = quint8(kind);
        request->word_mode = word_mode;
        request->addr_bytes = quint8(addr_bytes);
        request->data_bytes = quint8(data_bytes);
        request->address = 0x10;
        if (kind == QV_STEP_READ_LIST) {
            request->entry_count = quint8(count);
            for (int i = 0; i < entries; ++i)
                request->entries.append(SQvRegListEntry{255, quint32(i)});
        } else {
            request->count = quint32(count);
            for (int i = 0; kind == QV_STEP_WRITE_REGS && i < count; ++i)
                request->data.append(quint32(i));
        }
        // The builders that check their steps before sending ask the same.
        QCOMPARE(CQvRequestFit::fits(2, *request), !refused);
        QvAdapterParams params;
        const SQvCommRxParam answer = *adapter()->operate_regs(request, &params);
        QCOMPARE(device->shell_lines().isEmpty(), refused);
        if (refused) {
            QVERIFY(!answer.ok);
            QCOMPARE(answer.message, QStringLiteral("Invalid args"));
        } else {
            QVERIFY2(answer.ok, qPrintable(answer.message));
            QCOMPARE(int(answer.len), count);
        }
    }

    void adb_answers_data()
    {
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<quint8>("plug");
        QTest::addColumn<quint8>("ok");
        QTest::addColumn<quint8>("word_mode");
        QTest::addColumn<quint8>("data_bytes");
        QTest::addColumn<quint8>("data_endian");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<quint32>>("words");
        const QByteArray four = QByteArray::fromHex("01020304");
        QTest::newRow("words little endian") << quint8(0) << quint8(0) << quint8(1) << quint8(1) << quint8(2)
                                             << quint8(0) << four << QList<quint32>{0x0201, 0x0403};
        QTest::newRow("words big endian") << quint8(5) << quint8(0) << quint8(1) << quint8(1) << quint8(2) << quint8(1)
                                          << four << QList<quint32>{0x0102, 0x0304};
        QTest::newRow("bytes") << quint8(0) << quint8(0) << quint8(1) << quint8(0) << quint8(2) << quint8(0) << four
                               << QList<quint32>{1, 2, 3, 4};
        QTest::newRow("half a word left over")
            << quint8(0) << quint8(0) << quint8(1) << quint8(1) << quint8(4) << quint8(0)
            << QByteArray::fromHex("010203040506") << QList<quint32>{0x04030201};
        QTest::newRow("no data width") << quint8(0) << quint8(0) << quint8(1) << quint8(1) << quint8(0) << quint8(0)
                                       << four << QList<quint32>{};
        QTest::newRow("write") << quint8(1) << quint8(0) << quint8(1) << quint8(1) << quint8(2) << quint8(0) << four
                               << QList<quint32>{};
        QTest::newRow("failed read") << quint8(0) << quint8(0) << quint8(0) << quint8(1) << quint8(2) << quint8(0)
                                     << four << QList<quint32>{};
        QTest::newRow("device lost") << quint8(0) << quint8(1) << quint8(0) << quint8(1) << quint8(2) << quint8(0)
                                     << four << QList<quint32>{};
        QList<quint32> many;
        for (int i = 0; i < QV_RX_DATA_WORDS; ++i)
            many.append(quint32(i & 0xFF));
        QByteArray all;
        for (int i = 0; i < QV_ADB_DATA_BYTES; ++i)
            all.append(char(i & 0xFF));
        QTest::newRow("1024 bytes, one per word")
            << quint8(0) << quint8(0) << quint8(1) << quint8(0) << quint8(1) << quint8(0) << all << many;
        QTest::newRow("1024 bytes as words of one")
            << quint8(5) << quint8(0) << quint8(1) << quint8(1) << quint8(1) << quint8(0) << all << many;
    }

    void adb_answers()
    {
        QFETCH(quint8, kind);
        QFETCH(quint8, plug);
        QFETCH(quint8, ok);
        QFETCH(quint8, word_mode);
        QFETCH(quint8, data_bytes);
        QFETCH(quint8, data_endian);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<quint32>, words);
        SQvAdbRxParam rx;
        rx.plug = plug;
        rx.ok = ok;
        rx.word_mode = word_mode;
        rx.len = quint16(bytes.size());
        std::memcpy(rx.data, bytes.constData(), size_t(bytes.size()));
        rx.message = QStringLiteral("from the link");
        SQvCommRxParam answer;
        answer.state = 7;
        answer.len = 99;
        CQvCommAdapter::unpack_adb_answer(rx, kind, data_bytes, data_endian, &answer);
        QCOMPARE(words_of(answer), words);
        QCOMPARE(answer.message, QStringLiteral("from the link"));
        QCOMPARE(answer.ok, ok != 0);
        QCOMPARE(answer.plug, plug != 0);
        QCOMPARE(answer.state, quint32(0));
    }

    void adb_services_follow_the_interface()
    {
        connect_adb();
        CQvCommAdapter *adb = adapter();
        QStringList devices;
        QVERIFY(adb->find_adb_devices(&devices));
        QCOMPARE(devices, QStringList{"R58M"});
        QVERIFY(adb->get_chip_dir_list() != nullptr);
        QCOMPARE(*adb->get_chip_dir_list(), QStringList{"2-0034"});
        QString message;
        bool flag = false;
        QVERIFY(!adb->check_wireless_adb(&message, &flag));
        QVERIFY(flag);
        QCOMPARE(message, QStringLiteral("Failed to connect to wireless ADB: it is now in wired ADB mode."));
        QVERIFY(!comm->check_wireless_adb(&message, &flag));
        QCOMPARE(adb->get_adb_mode(), 0);
        QVERIFY(adb->enable_adb_logout(true));
        QVERIFY(comm->enter_wired_adb());
        QTRY_COMPARE_WITH_TIMEOUT(probe->devices.size(), 1, k_wait_ms);  // found again
        QVERIFY(comm->is_link_established());
        QVERIFY(adb->is_device_open());

        // On another interface the services answer nothing and run no adb.
        log->take();
        comm->change_comm_type(0);
        QTRY_VERIFY_WITH_TIMEOUT(link_commands().contains(QStringLiteral("disconnect")), k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        device->clear_record();
        log->take();
        QVERIFY(!adb->find_adb_devices(&devices));
        QVERIFY(adb->get_chip_dir_list() == nullptr);
        QVERIFY(!adb->connect_wireless_adb());
        QCOMPARE(adb->get_adb_mode(), 0);
        QVERIFY(!adb->check_wireless_adb(&message, &flag));
        QVERIFY(!adb->enter_wired_adb());
        QVERIFY(!adb->enable_adb_logout(true));
        QVERIFY2(device->record().isEmpty(), qPrintable(device->record().join(QLatin1Char('|'))));
        QVERIFY2(link_commands().isEmpty(), qPrintable(link_commands().join(QLatin1Char('|'))));
    }

    void wireless_through_the_queue()
    {
        CQvFixedIpv4Provider pc({QStringLiteral("10.0.0.5"), QStringLiteral("192.168.3.9")});
        device->set_ifconfig(QStringLiteral("          inet addr:192.168.3.20  Bcast:192.168.3.255\n"));
        device->set_registers(0x10, QByteArray::fromHex("77"));
        connect_adb();
        QSignalSpy wireless(comm, &CQvCommOperate::sig_wire_enter_in_wireless_mode);
        QVERIFY(adapter()->connect_wireless_adb());
        QCOMPARE(adapter()->get_adb_mode(), 1);
        QVERIFY(device->commands().contains(QStringLiteral("connect 192.168.3.20:5555")));

        // Cable and Wi-Fi both listed: a plug event signals it, requests fail.
        comm->device_on_changed(true);
        QTRY_COMPARE_WITH_TIMEOUT(wireless.count(), 1, k_wait_ms);
        SQvProbeEnd end = run({register_step(QV_STEP_READ_REGS, 0x10, 1, 1, 1)});
        QVERIFY(!end.ok);
        QCOMPARE(end.answer.message, QStringLiteral("Adb more devices"));

        // The cable is pulled: the next request goes over Wi-Fi.
        device->set_devices({QStringLiteral("192.168.3.20:5555\tdevice")});
        end = run({register_step(QV_STEP_READ_REGS, 0x10, 1, 1, 1)});
        QVERIFY2(end.ok, qPrintable(end.answer.message));
        QCOMPARE(words_of(end.answer), QList<quint32>{0x77});
        QCOMPARE(adapter()->get_adb_mode(), 1);
    }

    void lost_device_ends_the_link()
    {
        connect_adb();
        QVERIFY(device->kill_shell());
        const SQvProbeEnd end = run({register_step(QV_STEP_READ_REGS, 0x10, 1, 1, 1)});
        QVERIFY(!end.ok);
        QTRY_VERIFY_WITH_TIMEOUT(!comm->is_link_established(), k_wait_ms);
        QVERIFY(log->records().contains(QStringLiteral("0|0|Lost adb device.")));
        QTRY_VERIFY_WITH_TIMEOUT(probe->devices.contains(qMakePair(false, ushort(0))), k_wait_ms);
    }

    void unplugged_device_logs_out_unless_a_job_runs()
    {
        connect_adb();
        device->set_devices({});
        QVERIFY(adapter()->enable_adb_logout(false));
        comm->device_on_changed(false);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QVERIFY(comm->is_link_established());
        QVERIFY(!link_commands().contains(QStringLiteral("disconnect")));

        QVERIFY(adapter()->enable_adb_logout(true));
        comm->device_on_changed(false);
        QTRY_VERIFY_WITH_TIMEOUT(!comm->is_link_established(), k_wait_ms);
        QVERIFY(link_commands().contains(QStringLiteral("disconnect")));
    }

    void leaving_adb_disconnects_quietly()
    {
        connect_adb();
        const qint64 shell = device->shell_pid();
        comm->change_comm_type(0);
        QTRY_COMPARE_WITH_TIMEOUT(link_commands(), QStringList{"disconnect"}, k_wait_ms);
        // The adapter's lock is free once the interface change is over; the
        // forced log-out of the link being left had no answer of its own.
        QVERIFY(adapter()->get_chip_dir_list() == nullptr);
        QVERIFY(!log->records().contains(QStringLiteral("0|0|Lost adb device.")));
        // A forced log-out leaves the shell to the link, which ends it when it goes.
        QVERIFY(::kill(static_cast<pid_t>(shell), 0) == 0);
        rig->close_comm();
        comm = nullptr;
        QVERIFY(::kill(static_cast<pid_t>(shell), 0) != 0);
    }
};

QTEST_GUILESS_MAIN(CQvCommAdbTest)
#include "test_comm_adb.moc"
