// The adb link against the fake adb executable and its device: register
// command lines, answers, access folders, names that must not reach the
// shell, devices, log-in and log-out, a shell that dies, Wi-Fi debugging,
// the bridge-file push and what the link leaves running when it goes.

#include <QtTest>

#include <QDir>

#include <signal.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "comm/adb_comm.h"
#include "comm/adb_output.h"
#include "support/comm/fake_adb_device.h"
#include "support/comm/fixed_ipv4_provider.h"
#include "support/comm/log_recorder.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

namespace {

// Runs CQvAdbComm's public calls against a fake adb device and compares four things: the returned
// answer, the link's result code, its log and the device's own record. A typical test sets options
// on the fake, builds a link with link() or matched_link(), makes one request and checks what came
// back and which lines reached the shell. The log and the device are shared through the fixture,
// and init() rebuilds them for every data row. Options that shape matching must be set before
// matched_link(); records are cleared after it, so that only the request's own lines are compared.
const QString k_drivers = QStringLiteral("sys/bus/i2c/drivers");
const QString k_chip = QStringLiteral("qvchip");
// The access path expected after a match: driver folder, chip folder and device folder joined,
// without a leading slash. init() creates the node here, so this value must change together with
// k_drivers and k_chip.
const QString k_folder = QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0034");
const QString k_usb_serial = QStringLiteral("R58M");

QByteArray rx_bytes(const SQvAdbRxParam *rx)
{
    // Copies len bytes out of the answer, so the result stays valid when the link makes its next
    // answer. Bytes beyond len do not take part in any comparison.
    return QByteArray(reinterpret_cast<const char *>(rx->data), rx->len);
}

// "192.168.3.20" as the phone's ifconfig prints it.
QString ifconfig_text(const QString &address)
{
    // Only the address is filled in; broadcast address and mask stay those of 192.168.3.x. An
    // address from another network would give a text that contradicts itself.
    return QStringLiteral("wlan0     Link encap:Ethernet  HWaddr 02:00:00:00:00:00\n"
                          "          inet addr:%1  Bcast:192.168.3.255  Mask:255.255.255.0\n")
        .arg(address);
}

// Encodes a text the way push_bridge_file is given it: one 32-bit word per byte, then a zero word.
// "a/0" becomes 0x61, 0x2F, 0x30, 0.
QList<quint32> push_words(const QString &text)
{
    QList<quint32> words;
    // The cast to quint8 matters for bytes above 0x7F: where char is signed, 0xC3 would otherwise
    // widen to 0xFFFFFFC3 instead of 0xC3.
    for (char c : text.toLocal8Bit())
        words.append(static_cast<quint8>(c));
    // The zero ends the text. push() appends a second text after it to check that nothing behind
    // the zero is used.
    words.append(0);
    return words;
}

bool process_alive(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. The pid must be
    // positive, because kill() takes 0 and negative values as process groups or as every process.
    // A child that has ended but was not yet waited for still counts as alive.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// The answers a link emitted, copied when they came.
struct SQvAnswerLog
{
    // Held by value: the signal hands over a pointer, and its content has to be kept as it was at
    // that moment.
    QList<SQvAdbRxParam> answers;
    // Runs parallel to answers: entry i is the thread in which answer i was emitted.
    QList<QThread *> threads;
    int wireless_signals = 0;

    void watch(CQvAdbComm *link)
    {
        // The direct connection runs the lambda inside the emit, in the emitting thread. The
        // answer is thus copied before the link goes on, no event loop is needed, and a log_in()
        // made from a std::thread is recorded too. The lambda keeps a pointer to this log, so the
        // log must not be copied or moved once it watches a link.
        QObject::connect(
            link, &CQvAdbComm::sig_comm_changed, link,
            [this](SQvAdbRxParam *rx) {
                answers.append(*rx);
                threads.append(QThread::currentThread());
            },
            Qt::DirectConnection);
        // This signal carries no answer, so it is only counted. wireless_switch expects one for a
        // log-in made while both connections are listed.
        QObject::connect(
            link, &CQvAdbComm::sig_wire_enter_in_wireless_mode, link, [this] { ++wireless_signals; },
            Qt::DirectConnection);
    }
};

}  // namespace

// Qt Test runs each private slot as a test, feeds it row by row from the slot of the same name
// ending in _data, and calls init() and cleanup() around every row. Result codes recur in the
// tables: 2, 4 and 18 are a read, a write and a push that went well; 3, 5 and 19 are their
// failures; 7 is refused arguments and 17 a missing access path. The expected message is looked up
// from the code in adb_result_map.
class CQvAdbCommTest : public QObject
{
    Q_OBJECT

private:
    // Links are built with log->global(), so the recorder has to exist before a link and outlive
    // it. Each link is a local of its test and is gone before cleanup() frees the recorder.
    std::unique_ptr<CQvLogRecorder> log;
    std::unique_ptr<CQvFakeAdbDevice> device;

    // Building a link runs no adb program, as unused_link_leaves_adb_alone checks, so options may
    // still be set on the device afterwards. With a null chip_dir the link matches a device but
    // gets no access path until a chip folder is set.
    std::unique_ptr<CQvAdbComm> link(const QString &chip_dir = k_chip)
    {
        return std::make_unique<CQvAdbComm>(nullptr, log->global(), chip_dir, QString(), k_drivers, QString());
    }

    // A link matched to the one USB device, at its register node.
    std::unique_ptr<CQvAdbComm> matched_link(const QString &chip_dir = k_chip)
    {
        // enter_wired_mode() runs "disconnect" and then "devices", and the match adds shell lines
        // for the folders. All of that is already in the log and the device record when this
        // returns. Null means no match, so callers check the pointer first; a link without an
        // access path is still returned.
        auto adb = link(chip_dir);
        if (!adb->enter_wired_mode())
            return nullptr;
        return adb;
    }

    bool set(CQvAdbComm *adb, const QMap<QString, QString> &values)
    {
        // set_comm_param takes a pointer to a map it may change, so it gets a copy and the
        // caller's map stays as it was. A QMap is sorted by key: the order in which a test writes
        // its settings is not passed on.
        QMap<QString, QString> param = values;
        return adb->set_comm_param(&param);
    }

    // The adb commands and shell lines the link ran, as it logged them,
    // oldest first (see CQvFakeAdbDevice::link_commands: a command whose
    // 500 ms pass before the started program got as far as its record, on
    // a busy machine, is killed unrecorded by the fake).
    QStringList link_commands() const { return CQvFakeAdbDevice::link_commands(log->records()); }

    // The same without the shell's: the single adb commands.
    QStringList adb_runs() const
    {
        // Reads whatever the log still holds, so a test that wants the runs of a single call
        // empties it with log->take() first. Only entries that begin with "shell " are dropped:
        // "shell getprop ro.product.cpu.abi" goes, while "-s R58M shell setenforce 0" would stay.
        QStringList runs = link_commands();
        runs.erase(std::remove_if(runs.begin(), runs.end(),
                                  [](const QString &run) { return run.startsWith(QLatin1String("shell ")); }),
                   runs.end());
        return runs;
    }

    // The shell lines after the last change of folder.
    QStringList node_lines() const
    {
        // Matching ends with a "cd" into the device folder, so what follows the last one are the
        // register commands. Searching from the end also copes with several matches: from "cd
        // 'a'", "x", "cd 'b'", "y" only "y" is returned. If "cd" is the last line the result is
        // empty, and without any "cd" all lines are returned.
        QStringList lines = device->shell_lines();
        for (int i = lines.size() - 1; i >= 0; --i) {
            if (lines.at(i).startsWith(QLatin1String("cd ")))
                return lines.mid(i + 1);
        }
        return lines;
    }

    // The number of the last end marker the shells were asked to print.
    quint64 last_marker_number() const
    {
        // In the device's record a line typed into the shell starts with "$ ". For "$ echo
        // qv_cmd_end_12 $?" the text after the prefix is "12 $?", and the part before the first
        // blank gives 12. Later lines overwrite earlier ones, so the newest marker wins; 0 means
        // that none was found.
        const QString start = QStringLiteral("$ echo qv_cmd_end_");
        quint64 last = 0;
        for (const QString &line : device->record()) {
            if (line.startsWith(start))
                last = line.mid(start.size()).section(QLatin1Char(' '), 0, 0).toULongLong();
        }
        return last;
    }

private slots:
    void init()
    {
        log = std::make_unique<CQvLogRecorder>();
        device = std::make_unique<CQvFakeAdbDevice>(qv_fake_adb_dir());
        // One device line as adb prints it: serial, a tab, then the state. Tests with other
        // devices replace the whole list.
        device->set_devices({k_usb_serial + QStringLiteral("\tdevice")});
        // The node of the chip under test. Its folder is what access_path() must give after a
        // plain match.
        device->add_node(k_folder);
        // A second chip with a device folder of its own, so that changing chip_dir has somewhere
        // valid to go.
        device->add_folder(QStringLiteral("sys/bus/i2c/drivers/otherchip/1-0010"));
        // A plain file beside the device folder. It must not be taken for a device:
        // chip_folder_set_after_the_match expects the chip's listing to give 2-0034 alone.
        device->add_file(QStringLiteral("sys/bus/i2c/drivers/qvchip/uevent"), "DRIVER=qvchip\n");
    }

    void cleanup()
    {
        // Also runs when a check ended the test early. The test's link has been destroyed by then,
        // so its exit commands still found both the device and the log.
        device.reset();
        log.reset();
    }

    // ------------------------------------------------------------ registers

    void register_lines_data()
    {
        // Columns from addr_bytes to data are the arguments of the request; lines is the exact
        // shell text it must produce. node_op_codes sets what the fake node expects and has to
        // agree with rw_flag in settings, or the node would refuse the line.
        QTest::addColumn<QString>("settings");  // key=value;key=value
        QTest::addColumn<bool>("node_op_codes");
        QTest::addColumn<int>("operation");  // 0 write, 1 read, 2 list
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("bytes");  // address, or the list's table
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("result");

        // The bytes sent are operation code 0x01, address width 1, data width 1, count 2, then
        // address 0x10. The "&&" makes cat depend on the echo, so a line the node refuses does not
        // bring up the answer it still holds from before.
        QTest::newRow("kernel read with operation code")
            << "rw_flag=TRUE" << true << 1 << 1 << 1 << 2 << QByteArray::fromHex("10") << QByteArray()
            << QStringList{"echo 0x01 0x01 0x01 0x02 0x10 > qvrw && cat qvrw"} << 2;
        // Without an operation code the line starts with the widths: address width 2, data width
        // 2, count 1, then address 00 12 and data 34 56. A write asks for no output, hence no cat.
        QTest::newRow("kernel write without operation code")
            << "rw_flag=false" << false << 0 << 2 << 2 << 1 << QByteArray::fromHex("0012")
            << QByteArray::fromHex("3456") << QStringList{"echo 0x02 0x02 0x01 0x00 0x12 0x34 0x56 > qvrw"} << 4;
        // For ADSP the command word replaces echo and takes the bytes as arguments. There is
        // neither a redirection into qvrw nor a cat, since the command prints the answer itself.
        QTest::newRow("adsp read with a command of its own")
            << "call_cmd=regtool;type=ADSP;rw_flag=false" << false << 1 << 1 << 4 << 1 << QByteArray::fromHex("20")
            << QByteArray() << QStringList{"regtool 0x01 0x04 0x01 0x20"} << 2;
        // Operation code 0x02, then widths 1 and 1 and the number of entries, 2. The table follows
        // entry by entry, count before address: two registers from 0x10 and one from 0x20, so
        // three bytes are read in all.
        QTest::newRow("list read") << "rw_flag=TRUE" << true << 2 << 1 << 1 << 2 << QByteArray::fromHex("02100120")
                                   << QByteArray()
                                   << QStringList{"echo 0x02 0x01 0x01 0x02 0x02 0x10 0x01 0x20 > qvrw && cat qvrw"}
                                   << 2;
    }

    void register_lines()
    {
        QFETCH(QString, settings);
        QFETCH(bool, node_op_codes);
        QFETCH(int, operation);
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(int, count);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        QFETCH(int, result);

        // Set before the match, so the node is in its final mode when the first register line
        // comes.
        device->set_option(QStringLiteral("rw_flag"), node_op_codes ? QStringLiteral("1") : QStringLiteral("0"));
        auto adb = matched_link();
        QVERIFY(adb);
        QMap<QString, QString> param;
        // Every part must hold an "=", because kv.at(1) is read without a check.
        // "call_cmd=regtool;type=ADSP" gives two settings.
        for (const QString &pair : settings.split(QLatin1Char(';'))) {
            const QStringList kv = pair.split(QLatin1Char('='));
            param.insert(kv.at(0), kv.at(1));
        }
        QVERIFY(set(adb.get(), param));
        log->take();

        // A quiet job has switched logging off: the lines are logged all the same.
        log->global()->log_enabled.store(false);
        // The pointers stay valid for the whole test because the fetched arrays are locals. In the
        // read rows data is empty, and d is not passed on.
        const auto *b = reinterpret_cast<const quint8 *>(bytes.constData());
        const auto *d = reinterpret_cast<const quint8 *>(data.constData());
        SQvAdbRxParam *rx = nullptr;
        if (operation == 0)
            rx = adb->write_regs(quint8(addr_bytes), quint8(data_bytes), quint32(count), b, d, 500);
        else if (operation == 1)
            rx = adb->read_regs(quint8(addr_bytes), quint8(data_bytes), quint32(count), b, 500);
        else
            rx = adb->read_reg_list(quint8(addr_bytes), quint8(data_bytes), quint32(count), b, 500);
        // Switched on again before the checks, so that the state does not depend on whether one of
        // them fails.
        log->global()->log_enabled.store(true);

        // An exact comparison: one extra line to the node would fail it. The end markers typed
        // after each command do not count, as shell_lines() leaves them out.
        QCOMPARE(node_lines(), lines);
        QCOMPARE(adb->result(), result);
        QCOMPARE(rx->ok, quint8(1));
        QCOMPARE(rx->plug, quint8(0));
        QCOMPARE(rx->message, adb_result_map.value(result));
        const QStringList records = log->take();
        // The sent command must be logged word for word, with its shell prefix. For what was
        // received, the next check only asks that some record of it exists.
        QVERIFY2(records.contains(QStringLiteral("3|0|tx:adb shell ") + lines.join(QLatin1Char('\n'))),
                 qPrintable(records.join(QLatin1Char('\n'))));
        QVERIFY(std::any_of(records.cbegin(), records.cend(),
                            [](const QString &r) { return r.startsWith(QLatin1String("3|0|rx:")); }));
    }

    void writes_reach_the_registers()
    {
        device->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
        auto adb = matched_link();
        QVERIFY(adb);
        QVERIFY(set(adb.get(), {{"rw_flag", "TRUE"}}));
        const quint8 address = 0x10;
        const quint8 data[] = {0xA1, 0xB2, 0xC3, 0xD4};
        QCOMPARE(adb->write_regs(1, 2, 2, &address, data, 500)->ok, quint8(1));
        // The fake addresses its memory in bytes, not registers. Register 0x10 with 2-byte words
        // starts at byte 0x20, and two words cover four bytes. The same multiplication by the data
        // width appears wherever a test sets or reads registers.
        QCOMPARE(device->registers(0x10 * 2, 4), QByteArray::fromHex("a1b2c3d4"));
        // Reading the same two words back checks that the byte order of an answer matches that of
        // a write.
        const SQvAdbRxParam *rx = adb->read_regs(1, 2, 2, &address, 500);
        QCOMPARE(rx->ok, quint8(1));
        QCOMPARE(rx_bytes(rx), QByteArray::fromHex("a1b2c3d4"));
    }

    void read_answers_data()
    {
        // Every row answers the same request, two words of two bytes, so exactly four items are
        // right. A wrong number or form of items gives 3, while an answer without anything like an
        // item gives 6.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("in_pieces");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("four items") << QByteArray("0x01,0x02,0x03,0x04,\n") << false << 2
                                    << QByteArray::fromHex("01020304");
        // The first piece alone holds too few items. The row passes only if the link waits for the
        // command's end before it judges the answer.
        QTest::newRow("four items in two pieces 300 ms apart")
            << QByteArray("0x01,0x02,0x03,0x04,\n") << true << 2 << QByteArray::fromHex("01020304");
        // Two items are half of what was asked for. The read fails as a whole, and no part of it
        // is handed out as good.
        QTest::newRow("two items") << QByteArray("0x01,0x02,\n") << false << 3 << QByteArray();
        QTest::newRow("five items") << QByteArray("0x01,0x02,0x03,0x04,0x05,\n") << false << 3 << QByteArray();
        QTest::newRow("error text") << QByteArray("read failed\n") << false << 6 << QByteArray();
        QTest::newRow("error text with a comma") << QByteArray("read failed, no ack\n") << false << 6 << QByteArray();
        // The command itself succeeds here, so silence has to be told from a good read by the
        // missing items.
        QTest::newRow("nothing") << QByteArray() << false << 6 << QByteArray();
        // A value that is no register's byte is not skipped: the values
        // after it would move into the wrong registers.
        QTest::newRow("a value of three digits among four items")
            << QByteArray("0x01,0x02,0x1FF,0x03,0x04,\n") << false << 3 << QByteArray();
        QTest::newRow("a value of one digit among four items")
            << QByteArray("0x01,0x2,0x03,0x04,0x05,\n") << false << 3 << QByteArray();
        // Four items are well formed and the fifth lacks only its comma. Taking the first four
        // would hide that the answer was longer than the request.
        QTest::newRow("a fifth value without its comma")
            << QByteArray("0x01,0x02,0x03,0x04,0x05\n") << false << 3 << QByteArray();
        // Sets the line between 3 and 6: a malformed value still counts as a wrong item, unlike
        // plain error text.
        QTest::newRow("only a value of one digit") << QByteArray("0x5,\n") << false << 3 << QByteArray();
        // Nor is an item cut or garbled out of the form the node prints.
        QTest::newRow("an item without its 0x among five")
            << QByteArray("0x01,0x02,03,0x04,0x05,\n") << false << 3 << QByteArray();
        QTest::newRow("an item cut to x02 among five")
            << QByteArray("0x01,x02,0x03,0x04,0x05,\n") << false << 3 << QByteArray();
        QTest::newRow("an item written 0X among five")
            << QByteArray("0x01,0X02,0x03,0x04,0x05,\n") << false << 3 << QByteArray();
    }

    void read_answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, in_pieces);
        QFETCH(int, result);
        QFETCH(QByteArray, bytes);
        auto adb = matched_link();
        QVERIFY(adb);
        // Replaces what the node would print from its registers, so the address that is read does
        // not matter here.
        device->set_answer(answer);
        device->set_option(QStringLiteral("split_output"), in_pieces ? QStringLiteral("1") : QStringLiteral("0"));
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 2, 2, &address, 500);
        QCOMPARE(adb->result(), result);
        QCOMPARE(rx->message, adb_result_map.value(result));
        // ok follows from the result code alone. Bytes are compared only for a good read, as a
        // failed one promises none.
        QCOMPARE(rx->ok, quint8(result == 2));
        if (result == 2)
            QCOMPARE(rx_bytes(rx), bytes);
    }

    // A line of the node's answer that looks like the end marker of a
    // command the link no longer waits for (one that ended, or one not yet
    // written) is part of the answer, and does not cut it.
    void marker_lines_in_an_answer_data()
    {
        // Added to the number of the read's own end marker. None of the offsets is 0, since that
        // marker would rightly end the answer.
        QTest::addColumn<int>("offset");  // from the read's own command number
        QTest::newRow("the command before, ended") << -1;
        QTest::newRow("the command after") << 1;
        QTest::newRow("a command far ahead") << 40;
    }

    void marker_lines_in_an_answer()
    {
        QFETCH(int, offset);
        auto adb = matched_link();
        QVERIFY(adb);
        // Numbers rise by one per command, so the coming read will use last + 1. A zero would mean
        // that the match left no marker in the record, and the guess would have no basis.
        const quint64 last = last_marker_number();
        QVERIFY(last > 0);
        const quint64 own = last + 1;
        // The answer has two good items on each side of the foreign marker. Were it cut there,
        // either half would pass for a complete read of two registers; uncut, the four items make
        // it fail, which is what the test wants. Offset -1 becomes the largest quint64 and wraps
        // in the addition: with own = 7 the marker number is 6.
        device->set_answer(QByteArray("0xAA,0xBB,\n") + CQvAdbOutput::end_marker(own + quint64(qint64(offset)))
                           + " 0\n0x5A,0x6B,\n");
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 2, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs error"));
        QCOMPARE(rx->ok, quint8(0));
        // Confirms that own was the number the read really used. Without this the offsets could be
        // relative to the wrong command and the test would prove nothing.
        QCOMPARE(device->record().last(), QStringLiteral("$ echo qv_cmd_end_%1 $?").arg(own));

        // Two items and nothing else: the read is its own again.
        device->set_answer("0x5A,0x6B,\n");
        // A good read right after shows that the failed one left no stray output behind for the
        // next command.
        rx = adb->read_regs(1, 1, 2, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs OK"));
        QCOMPARE(rx_bytes(rx), QByteArray::fromHex("5a6b"));
    }

    // The marker of a command given up that comes while the link is idle
    // is owed no more: a line like it in a later answer does not cut that
    // answer.
    void a_marker_that_came_while_idle_is_owed_no_more()
    {
        auto adb = matched_link();
        QVERIFY(adb);
        device->set_registers(0x10, QByteArray::fromHex("1122"));
        // 6500 ms is beyond the 5 s a request waits, so the read gives up while its output and its
        // marker are still to come.
        device->delay_next_output(6500);
        // Worked out before the read is made: its marker will carry the number after the last one
        // in the record.
        const QByteArray marker = CQvAdbOutput::end_marker(last_marker_number() + 1);
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 2, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Adb response timeout"));
        // The shell takes the marker's line once the late answer is out, and
        // prints the marker.
        const QString marker_line = QStringLiteral("$ echo %1 $?").arg(QString::fromLatin1(marker));
        // The link makes no request during this wait, so the late output and the marker reach it
        // while it is idle.
        QVERIFY(qv_wait_until([&] { return device->record().contains(marker_line); }, 15000));
        // If the link still expected the old marker, it would drop everything up to it and take
        // 0x5A,0x6B as a good answer. Reading the whole text gives too many items, hence the
        // error.
        device->set_answer("0xAA,0xBB,\n" + marker + " 0\n0x5A,0x6B,\n");
        rx = adb->read_regs(1, 1, 2, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs error"));
    }

    void written_data_check_data()
    {
        // With check_write_output_flag on, a write counts as done only if the command printed the
        // written bytes. The second row prints nothing and must fail, though the command itself
        // ended well.
        QTest::addColumn<QString>("echo");
        QTest::addColumn<int>("result");
        QTest::newRow("written bytes printed") << "1" << 4;
        QTest::newRow("nothing printed") << "0" << 5;
    }

    void written_data_check()
    {
        QFETCH(QString, echo);
        QFETCH(int, result);
        device->set_option(QStringLiteral("write_echo"), echo);
        auto adb = matched_link();
        QVERIFY(adb);
        QVERIFY(set(adb.get(), {{"call_cmd", "regtool"}, {"type", "ADSP"}, {"check_write_output_flag", "true"}}));
        // One word 0x3456 to the 2-byte address 0x0012. The widths 2 and 2 with count 1 passed
        // below must fit the lengths of these arrays.
        const quint8 address[] = {0x00, 0x12};
        const quint8 data[] = {0x34, 0x56};
        const SQvAdbRxParam *rx = adb->write_regs(2, 2, 1, address, data, 500);
        QCOMPARE(adb->result(), result);
        QCOMPARE(rx->ok, quint8(result == 4));
    }

    // Each answer belongs to its command: output that comes after the wait
    // for it ended is not taken for the next read's.
    void late_output_is_not_the_next_reads_data()
    {
        // late_ms must lie above the 5 s wait, so that the first request times out, but leave the
        // second request time to see the old output through. With 6500 ms the first output comes
        // about 1.5 s into the second request.
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("late_ms");
        QTest::addColumn<QString>("message");
        QTest::newRow("a read answered after its 5 s") << "read" << 6500 << "Adb response timeout";
        QTest::newRow("a write's verdict after its 5 s") << "write" << 6500 << "Adb response timeout";
    }

    void late_output_is_not_the_next_reads()
    {
        QFETCH(QString, first);
        QFETCH(int, late_ms);
        QFETCH(QString, message);
        device->set_option(QStringLiteral("write_echo"), QStringLiteral("1"));
        auto adb = matched_link();
        QVERIFY(adb);
        // The written-data check is off: the write waits for its exit status.
        if (first == "write")
            QVERIFY(set(adb.get(), {{"call_cmd", "regtool"}, {"type", "ADSP"}}));
        // The two registers hold different values, so a late answer to the first read would show
        // up as AA BB in the second one.
        device->set_registers(0x10 * 2, QByteArray::fromHex("aabb"));
        device->set_registers(0x11 * 2, QByteArray::fromHex("1122"));
        device->delay_next_output(late_ms);
        const quint8 first_address[] = {0x00, 0x10};
        const quint8 written[] = {0x34, 0x56};
        QElapsedTimer timer;
        timer.start();
        const SQvAdbRxParam *rx = first == "read" ? adb->read_regs(2, 2, 1, first_address, 500)
                                                  : adb->write_regs(2, 2, 1, first_address, written, 500);
        QCOMPARE(rx->message, message);
        // The limit of 4500 ms leaves some slack below the 5 s and still catches a request that
        // gives up after the 500 ms it was passed.
        QVERIFY2(timer.elapsed() >= 4500, "a request gives up only after 5 s without its answer");

        const quint8 second_address[] = {0x00, 0x11};
        // Sent while the first command is still running in the same shell. The read has to skip
        // the late output, end marker included, before its own answer starts.
        rx = adb->read_regs(2, 2, 1, second_address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs OK"));
        QCOMPARE(rx_bytes(rx), QByteArray::fromHex("1122"));
    }

    // The node's own verdict: a command line the node refuses, or a node
    // that is gone, fails the request whatever it printed or left in the
    // node before, and whatever the written-data check says.
    void node_verdicts_data()
    {
        // refusal is the name of a fake option to switch on, or node_gone, which removes the
        // node's file instead. The result is 3 for reads and lists and 5 for writes, whichever way
        // the node refused.
        QTest::addColumn<bool>("adsp");
        QTest::addColumn<int>("operation");  // 0 write, 1 read, 2 list
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<QString>("refusal");  // rw_flag, refuse, node_gone
        QTest::addColumn<int>("result");
        // The link sends no operation code while the node now wants one. The line is refused,
        // though the same one was accepted a moment before.
        QTest::newRow("read, the node expects operation codes") << false << 1 << 1 << "rw_flag" << 3;
        QTest::newRow("read of words, the node refuses") << false << 1 << 2 << "refuse" << 3;
        QTest::newRow("list read of 4-byte words, the node refuses") << false << 2 << 4 << "refuse" << 3;
        QTest::newRow("read, the node is gone") << false << 1 << 1 << "node_gone" << 3;
        QTest::newRow("write, the node is gone") << false << 0 << 1 << "node_gone" << 5;
        QTest::newRow("write of words, the node refuses") << false << 0 << 2 << "refuse" << 5;
        QTest::newRow("adsp read, the command refuses") << true << 1 << 4 << "refuse" << 3;
        QTest::newRow("adsp write, the command refuses") << true << 0 << 1 << "refuse" << 5;
    }

    void node_verdicts()
    {
        QFETCH(bool, adsp);
        QFETCH(int, operation);
        QFETCH(int, data_bytes);
        QFETCH(QString, refusal);
        QFETCH(int, result);
        const QByteArray old_value(data_bytes, '\x5A');
        // Old and new register hold different bytes, 5A and 77. An answer left over from the first
        // read can then not pass for the second. With 4-byte words they start at bytes 0x40 and
        // 0x80.
        device->set_registers(0x10 * quint64(data_bytes), old_value);
        device->set_registers(0x20 * quint64(data_bytes), QByteArray(data_bytes, '\x77'));
        auto adb = matched_link();
        QVERIFY(adb);
        if (adsp)
            QVERIFY(set(adb.get(), {{"call_cmd", "regtool"}, {"type", "ADSP"}}));
        if (operation == 2) {
            // A list read is told from a write by its operation code.
            device->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
            QVERIFY(set(adb.get(), {{"rw_flag", "TRUE"}}));
        }
        const quint8 dw = quint8(data_bytes);
        // List entries: a count byte, then the 1-byte address. These name one register each, the
        // same ones that old_address and new_address name.
        const quint8 entries_old[] = {1, 0x10};
        const quint8 entries_new[] = {1, 0x20};
        const quint8 old_address = 0x10;
        const quint8 new_address = 0x20;
        const QByteArray written(data_bytes, '\x33');
        // Reads go to the address they are given, but a write always goes to old_address. The
        // checks below can therefore use the old register both to show that a refused write
        // changed nothing and that the repeated one arrived.
        auto request = [&](const quint8 *address, const quint8 *entries) {
            if (operation == 0)
                return adb->write_regs(1, dw, 1, &old_address, reinterpret_cast<const quint8 *>(written.constData()),
                                       500);
            if (operation == 1)
                return adb->read_regs(1, dw, 1, address, 500);
            return adb->read_reg_list(1, dw, 1, entries, 500);
        };
        // A good read first: the node holds its answer.
        const SQvAdbRxParam *rx = operation == 2 ? adb->read_reg_list(1, dw, 1, entries_old, 500)
                                                 : adb->read_regs(1, dw, 1, &old_address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs OK"));
        QCOMPARE(rx_bytes(rx), old_value);

        // A missing node is made by deleting its file, since the fake has no option for it. The
        // other refusals are options of the same name.
        if (refusal == QLatin1String("node_gone"))
            device->remove_file(k_folder + QStringLiteral("/qvrw"));
        else
            device->set_option(refusal, QStringLiteral("1"));
        rx = request(&new_address, entries_new);
        QCOMPARE(rx->message, adb_result_map.value(result));
        QCOMPARE(adb->result(), result);
        QCOMPARE(rx->ok, quint8(0));
        // A refusal is not a lost device: plug stays 0, so a caller does not treat the link as
        // gone.
        QCOMPARE(rx->plug, quint8(0));
        QCOMPARE(device->registers(0x10 * quint64(data_bytes), data_bytes), old_value);

        // Once the node takes lines again, the same request is its own.
        if (refusal == QLatin1String("node_gone"))
            device->add_node(k_folder);
        else
            device->set_option(refusal, QStringLiteral("0"));
        // The repeated request shows that a refusal leaves shell, folder and link usable, without
        // a new match.
        rx = request(&new_address, entries_new);
        QCOMPARE(rx->ok, quint8(1));
        if (operation == 0)
            QCOMPARE(device->registers(0x10 * quint64(data_bytes), data_bytes), written);
        else
            QCOMPARE(rx_bytes(rx), QByteArray(data_bytes, '\x77'));
    }

    // Without operation codes (the link's setting off, as the program
    // leaves it) the node tells a read from a write by the length of the
    // line: a list read whose table is as long as a write's address and
    // data is a write to the node. A list read never changes a register,
    // and is never ok with anything but the registers it named.
    void a_list_read_is_never_a_write_data()
    {
        // Each table is as long as the address and data of a write with the same widths and count.
        // That holds when entries * (addr_bytes + 1) equals addr_bytes + entries * data_bytes: for
        // two entries with widths 2 and 2, both sides are 6.
        QTest::addColumn<bool>("adsp");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<QByteArray>("table");  // count byte, then the address, per entry
        QTest::addColumn<bool>("write_echo");     // the node prints what a write wrote
        // The table 02 10 means two registers from 0x10. Read as a write, the same two bytes are
        // address 0x02 and data 0x10.
        QTest::newRow("one entry of bytes at 1-byte addresses")
            << false << 1 << 1 << QByteArray::fromHex("0210") << false;
        QTest::newRow("one entry of bytes at 2-byte addresses")
            << false << 2 << 1 << QByteArray::fromHex("010003") << false;
        // As a list these are one word at 0x0003 and one at 0x0010. As a write they are address
        // 0x0100 with the words 0x0301 and 0x0010.
        QTest::newRow("two entries of words at 2-byte addresses")
            << false << 2 << 2 << QByteArray::fromHex("010003010010") << false;
        QTest::newRow("two entries of words at 2-byte addresses, a node that echoes writes")
            << false << 2 << 2 << QByteArray::fromHex("010003010010") << true;
        // Twelve table bytes, like a 3-byte address and three 3-byte words. Taken as a write the
        // address is 0x010000, far from the registers the list names.
        QTest::newRow("three entries of 3-byte words at 3-byte addresses")
            << false << 3 << 3 << QByteArray::fromHex("010000040100000501000006") << false;
        QTest::newRow("adsp: one entry of bytes at 1-byte addresses")
            << true << 1 << 1 << QByteArray::fromHex("0210") << false;
        QTest::newRow("adsp: two entries of words at 2-byte addresses, a command that echoes writes")
            << true << 2 << 2 << QByteArray::fromHex("010003010010") << true;
    }

    void a_list_read_is_never_a_write()
    {
        QFETCH(bool, adsp);
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(QByteArray, table);
        QFETCH(bool, write_echo);
        device->set_option(QStringLiteral("write_echo"), write_echo ? QStringLiteral("1") : QStringLiteral("0"));
        // Large enough for the farthest mistaken write: address 0x010000 times 3 bytes is offset
        // 0x30000, inside 0x40000. The registers named by the tables lie in the first 0x1000
        // bytes, which get a varying pattern so that an answer from the wrong place is noticed.
        QByteArray memory(0x40000, '\0');
        for (int i = 0; i < 0x1000; ++i)
            memory[i] = char(0xC0 ^ (i * 7));
        device->set_registers(0, memory);
        auto adb = matched_link();
        QVERIFY(adb);
        if (adsp)
            QVERIFY(set(adb.get(), {{"call_cmd", "regtool"}, {"type", "ADSP"}}));
        // One entry is its count byte plus the address, so the number of entries follows from the
        // table's length.
        const int row = addr_bytes + 1;
        const int entries = table.size() / row;
        QByteArray expected;
        // Builds the right answer from the memory image. Addresses are big endian and count
        // registers, so they are scaled by the data width: for 01 0003 01 0010 with 2-byte words,
        // bytes 6 and 7 are followed by bytes 0x20 and 0x21.
        for (int e = 0; e < entries; ++e) {
            quint64 address = 0;
            for (int i = 0; i < addr_bytes; ++i)
                address = (address << 8) | quint8(table.at(e * row + 1 + i));
            expected += memory.mid(int(address) * data_bytes, quint8(table.at(e * row)) * data_bytes);
        }
        // The link may refuse such a request or answer it. Both are accepted, as long as an ok
        // answer holds the right bytes and no register changes.
        const SQvAdbRxParam *rx = adb->read_reg_list(quint8(addr_bytes), quint8(data_bytes), quint32(entries),
                                                     reinterpret_cast<const quint8 *>(table.constData()), 500);
        const QStringList lines = node_lines();
        // Ok only with the named registers' bytes.
        if (rx->ok != 0)
            QCOMPARE(rx_bytes(rx).toHex(), expected.toHex());
        // Compares the whole memory and not just the named registers, because a mistaken write
        // lands at an address the list does not name.
        const QByteArray after = device->registers(0, memory.size());
        int changed = 0;
        while (changed < memory.size() && after.at(changed) == memory.at(changed))
            ++changed;
        // When nothing changed, changed equals the size, which is no valid index. The message may
        // be put together even if the check passes, so qMin keeps its two lookups inside the
        // arrays.
        QVERIFY2(changed == memory.size(),
                 qPrintable(QStringLiteral("byte %1 of the registers changed from %2 to %3 by: %4")
                                .arg(changed)
                                .arg(quint8(memory.at(qMin(changed, memory.size() - 1))), 2, 16, QLatin1Char('0'))
                                .arg(quint8(after.at(qMin(changed, memory.size() - 1))), 2, 16, QLatin1Char('0'))
                                .arg(lines.join(QLatin1Char('\n')))));
    }

    // The device goes away while the node runs the command: the request
    // ends with the device-lost answer, never with an answer of its own.
    void unplugged_mid_command_data()
    {
        QTest::addColumn<bool>("adsp");
        QTest::addColumn<int>("operation");  // 0 write, 1 read, 2 list
        QTest::newRow("read") << false << 1;
        QTest::newRow("write") << false << 0;
        QTest::newRow("list read") << false << 2;
        QTest::newRow("adsp write") << true << 0;
    }

    void unplugged_mid_command()
    {
        QFETCH(bool, adsp);
        QFETCH(int, operation);
        auto adb = matched_link();
        QVERIFY(adb);
        if (adsp)
            QVERIFY(set(adb.get(), {{"call_cmd", "regtool"}, {"type", "ADSP"}}));
        if (operation == 2) {
            // A list read goes out only with operation codes.
            device->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
            QVERIFY(set(adb.get(), {{"rw_flag", "TRUE"}}));
        }
        // Attached after the match, so the log holds nothing but what the unplugging causes.
        SQvAnswerLog answers;
        answers.watch(adb.get());
        device->set_option(QStringLiteral("unplug"), QStringLiteral("1"));
        const quint8 address = 0x10;
        const quint8 data = 0x33;
        const quint8 entries[] = {1, 0x10};
        const SQvAdbRxParam *rx = operation == 0   ? adb->write_regs(1, 1, 1, &address, &data, 500)
                                  : operation == 1 ? adb->read_regs(1, 1, 1, &address, 500)
                                                   : adb->read_reg_list(1, 1, 1, entries, 500);
        QCOMPARE(rx->message, QStringLiteral("Adb device lost"));
        // plug 1 with ok 0 is how a loss is told; a device found is plug 1 with ok 1, and a
        // register answer has plug 0.
        QCOMPARE(rx->plug, quint8(1));
        QCOMPARE(rx->ok, quint8(0));
        // The loss is both returned to the caller and emitted. It must be emitted once, or
        // listeners would handle one unplugging twice.
        QCOMPARE(answers.answers.size(), 1);
        QVERIFY(!adb->matched());
        QVERIFY(log->records().contains(QStringLiteral("0|0|Lost adb device.")));
    }

    void refused_requests_data()
    {
        // with_bytes false passes a null pointer: as the data of a write, as the address of a
        // read. The operation numbers are 0 for write, 1 for read and 2 for list.
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<bool>("with_bytes");
        QTest::newRow("write without data") << 0 << 1 << 1 << false;
        QTest::newRow("list without entries") << 2 << 0 << 1 << true;
        QTest::newRow("read without address") << 1 << 1 << 1 << false;
        // 255 registers of 5 bytes make 1275 bytes, more than 1024, while the count itself still
        // fits its byte.
        QTest::newRow("answer beyond 1024 bytes") << 1 << 255 << 5 << true;
        QTest::newRow("write beyond 1024 bytes") << 0 << 255 << 5 << true;
        // Only 256 bytes of answer, so the size limit does not apply. The count is sent as one
        // byte, and 256 does not fit.
        QTest::newRow("count beyond its byte") << 1 << 256 << 1 << true;
        // 600 entries of a count byte and a 1-byte address make a table of 1200 bytes.
        QTest::newRow("table beyond 1024 bytes") << 2 << 600 << 1 << true;
    }

    void refused_requests()
    {
        QFETCH(int, operation);
        QFETCH(int, count);
        QFETCH(int, data_bytes);
        QFETCH(bool, with_bytes);
        auto adb = matched_link();
        QVERIFY(adb);
        device->clear_record();
        // Shorter than what the oversized rows ask for (1275 bytes of data, 1200 of table). The
        // refusal has to come from the numbers, before any byte past the buffer is read.
        const QByteArray buffer(1024, '\x01');
        const auto *bytes = with_bytes ? reinterpret_cast<const quint8 *>(buffer.constData()) : nullptr;
        SQvAdbRxParam *rx = nullptr;
        if (operation == 0)
            rx = adb->write_regs(1, quint8(data_bytes), quint32(count), reinterpret_cast<const quint8 *>("\x10"), bytes,
                                 500);
        else if (operation == 1)
            rx = adb->read_regs(with_bytes ? 1 : 0, quint8(data_bytes), quint32(count), bytes, 500);
        else
            rx = adb->read_reg_list(1, quint8(data_bytes), quint32(count), bytes, 500);
        QCOMPARE(adb->result(), 7);
        QCOMPARE(rx->message, QStringLiteral("Adb invalid args"));
        QCOMPARE(rx->ok, quint8(0));
        // The record was cleared after the match, so an empty list shows that a refused request is
        // stopped before the shell.
        QVERIFY(device->shell_lines().isEmpty());
    }

    void no_access_path_leaves_the_shell_alone()
    {
        // Matching works without a chip folder, but no node is looked up. This is the state
        // between finding a device and being told its chip.
        auto adb = matched_link(QString());
        QVERIFY(adb);
        QVERIFY(adb->access_path().isEmpty());
        device->clear_record();
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
        QCOMPARE(adb->result(), 17);
        QCOMPARE(rx->message, QStringLiteral("Invalid access path"));
        // Checks the full record and not only the shell lines: not even an end marker may be sent
        // for a request that cannot go out.
        QVERIFY(device->record().isEmpty());
    }

    void types_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("call_cmd");
        // The settings ask for regtool, but a KERNEL link keeps echo, because it writes to the
        // node by redirection.
        QTest::newRow("KERNEL") << "KERNEL" << 0 << "echo";
        QTest::newRow("ADSP") << "ADSP" << 1 << "regtool";
        // SPI reports the same code as KERNEL yet takes the given command word, so the code alone
        // does not tell which command is used.
        QTest::newRow("SPI") << "SPI" << 0 << "regtool";
    }

    void types()
    {
        QFETCH(QString, type);
        QFETCH(int, code);
        QFETCH(QString, call_cmd);
        // No match is needed: settings are taken before a device is there.
        auto adb = link();
        QVERIFY(set(adb.get(), {{"call_cmd", "regtool"}, {"type", type}}));
        QCOMPARE(adb->type(), code);
        QCOMPARE(adb->call_cmd(), call_cmd);
    }

    // ------------------------------------------------------------ folders

    void folders_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("access_path");
        QTest::addColumn<QString>("error");
        QTest::newRow("listed device folder") << "dev_addr"
                                              << "3-0050" << true << "sys/bus/i2c/drivers/qvchip/3-0050"
                                              << "";
        // 5-0011 is not in the chip's listing. The setting is still accepted and falls back to the
        // first device folder, 2-0034, unlike an unknown chip or driver folder.
        QTest::newRow("unknown device folder takes the first") << "dev_addr"
                                                               << "5-0011" << true << k_folder << "";
        QTest::newRow("other chip folder") << "chip_dir"
                                           << "otherchip" << true << "sys/bus/i2c/drivers/otherchip/1-0010"
                                           << "";
        // The access path becomes empty and does not stay on the old chip, so later requests
        // cannot reach a node the settings no longer name.
        QTest::newRow("unknown chip folder") << "chip_dir"
                                             << "nochip" << false << ""
                                             << "2|1|Invalid chip directory: nochip.";
        QTest::newRow("unknown driver folder") << "drv_dir"
                                               << "sys/bus/spi/drivers" << false << ""
                                               << "2|1|Invalid driver directory: sys/bus/spi/drivers.";
    }

    void folders()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(QString, access_path);
        QFETCH(QString, error);
        // Gives the chip a second device folder before the match. The match must still pick
        // 2-0034, the first, and the dev_addr row can then choose the other.
        device->add_node(QStringLiteral("sys/bus/i2c/drivers/qvchip/3-0050"));
        auto adb = matched_link();
        QVERIFY(adb);
        QCOMPARE(adb->access_path(), k_folder);
        log->take();
        QCOMPARE(set(adb.get(), {{key, value}}), accepted);
        QCOMPARE(adb->access_path(), access_path);
        if (!error.isEmpty())
            QVERIFY2(log->take().contains(error), qPrintable(error));
        if (accepted) {
            // The new shell takes its line in its own time.
            QTRY_COMPARE_WITH_TIMEOUT(device->shell_lines().last(), QStringLiteral("cd '%1'").arg(access_path), 10000);
            // The last part of the path is the device folder, for instance 1-0010 after the change
            // to otherchip. It must come from the listing of the chip that is now set.
            QVERIFY(adb->chip_dirs().contains(access_path.section(QLatin1Char('/'), -1)));
        }
    }

    void chip_folder_set_after_the_match()
    {
        auto adb = matched_link(QString());
        QVERIFY(adb);
        QVERIFY(adb->access_path().isEmpty());
        // The device is already matched, so this setting has to start the search for the node
        // itself; no second log-in follows.
        QVERIFY(set(adb.get(), {{"chip_dir", k_chip}}));
        QCOMPARE(adb->access_path(), k_folder);
        QCOMPARE(adb->chip_dirs(), QStringList{"2-0034"});
        QVERIFY(log->records().contains(QStringLiteral("0|0|Matched to valid adb access path: %1.").arg(k_folder)));
    }

    void a_folder_setting_reports_what_it_found_data()
    {
        // key and value may each hold several parts joined by commas, which the test pairs by
        // position. An empty access_path means that the setting must be reported as not done.
        QTest::addColumn<QString>("chip");  // the chip folder the link starts with
        QTest::addColumn<QString>("key");   // the setting made again, with its value as it stands
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("added");  // a folder the device gains before that (empty: none)
        QTest::addColumn<QString>("access_path");
        QTest::addColumn<QString>("error");
        const QString late_node = QStringLiteral("sys/bus/i2c/drivers/latechip/3-0011");
        QTest::newRow("the chip folder, its node there") << k_chip << "chip_dir" << k_chip << "" << k_folder << "";
        QTest::newRow("the chip folder, its node come since") << "latechip"
                                                              << "chip_dir"
                                                              << "latechip" << late_node << late_node << "";
        QTest::newRow("the chip folder, still missing") << "latechip"
                                                        << "chip_dir"
                                                        << "latechip"
                                                        << ""
                                                        << ""
                                                        << "2|1|Invalid chip directory: latechip.";
        // The folder exists but has no device folder inside. The error is the same as for a
        // missing one, as no node can be reached either way.
        QTest::newRow("the chip folder, without a device folder") << "emptychip"
                                                                  << "chip_dir"
                                                                  << "emptychip"
                                                                  << ""
                                                                  << ""
                                                                  << "2|1|Invalid chip directory: emptychip.";
        QTest::newRow("the driver folder, the node come since")
            << "latechip"
            << "drv_dir" << k_drivers << late_node << late_node << "";
        // The driver folder itself exists here. The error names the setting that was made, and
        // that setting did not lead to a node.
        QTest::newRow("the driver folder, the chip folder still missing")
            << "latechip"
            << "drv_dir" << k_drivers << ""
            << ""
            << "2|1|Invalid driver directory: sys/bus/i2c/drivers.";
        QTest::newRow("the chip folder and the driver folder together, the node come since")
            << "latechip"
            << "drv_dir,chip_dir" << k_drivers + ",latechip" << late_node << late_node << "";
        // Looked for once, for both settings.
        QTest::newRow("the chip folder and the driver folder together, still missing")
            << "latechip"
            << "drv_dir,chip_dir" << k_drivers + ",latechip"
            << ""
            << ""
            << "2|1|Invalid driver directory: sys/bus/i2c/drivers.";
    }

    // A folder setting is done when the register node can be reached: the
    // same value set again while there is no access path is tried again,
    // and reports what it found.
    void a_folder_setting_reports_what_it_found()
    {
        QFETCH(QString, chip);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, added);
        QFETCH(QString, access_path);
        QFETCH(QString, error);
        device->add_folder(QStringLiteral("sys/bus/i2c/drivers/emptychip"));
        auto adb = matched_link(chip);
        QVERIFY(adb);
        // Checks the starting point: except for k_chip, the link must begin without an access
        // path, or there would be nothing to try again.
        QCOMPARE(adb->access_path().isEmpty(), chip != k_chip);
        if (!added.isEmpty())
            device->add_node(added);
        // The checks below count how often the driver folder is listed and compare the remaining
        // shell lines exactly. The lines of the match must be gone for both.
        device->clear_record();
        log->take();
        QMap<QString, QString> settings;
        const QStringList keys = key.split(QLatin1Char(','));
        const QStringList values = value.split(QLatin1Char(','));
        for (int i = 0; i < keys.size(); ++i)
            settings.insert(keys.at(i), values.at(i));
        // The setting's return value must agree with whether an access path results. That is the
        // rule this test is about.
        QCOMPARE(set(adb.get(), settings), !access_path.isEmpty());
        QCOMPARE(adb->access_path(), access_path);
        const QStringList records = log->take();
        // Compares the full list of errors, so a failed search made for two settings at once may
        // be reported only once.
        QCOMPARE(records.filter(QStringLiteral("|Invalid ")), error.isEmpty() ? QStringList() : QStringList{error});
        // One listing serves both settings. A second one would mean that the search ran once per
        // setting.
        QVERIFY(device->shell_lines().filter(QStringLiteral("ls '%1'").arg(k_drivers)).size() <= 1);
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
        QCOMPARE(rx->message,
                 access_path.isEmpty() ? QStringLiteral("Invalid access path") : QStringLiteral("Read regs OK"));
        // A setting in place is not looked for again.
        if (chip == k_chip)
            QCOMPARE(device->shell_lines(), QStringList{"echo 0x01 0x01 0x01 0x10 > qvrw && cat qvrw"});
    }

    // The device folder is chosen among those the chip folder's listing
    // found: with none, setting it again is not done either.
    void a_device_folder_set_again_without_a_listing_is_not_done()
    {
        device->add_folder(QStringLiteral("sys/bus/i2c/drivers/emptychip"));
        auto adb = matched_link(QStringLiteral("emptychip"));
        QVERIFY(adb);
        QVERIFY(!set(adb.get(), {{"dev_addr", "3-0011"}}));
        // The folder comes after the chip was listed. Setting dev_addr does not list again, so the
        // link cannot know of it yet.
        device->add_node(QStringLiteral("sys/bus/i2c/drivers/emptychip/3-0011"));
        // Drops the error of the first attempt, so that the one found below belongs to the second.
        log->take();
        QVERIFY(!set(adb.get(), {{"dev_addr", "3-0011"}}));
        QVERIFY(adb->access_path().isEmpty());
        QVERIFY(log->take().contains(QStringLiteral("2|1|Invalid device address: 3-0011.")));
        // Set again, the chip folder finds it.
        QVERIFY(set(adb.get(), {{"chip_dir", "emptychip"}}));
        QCOMPARE(adb->access_path(), QStringLiteral("sys/bus/i2c/drivers/emptychip/3-0011"));
    }

    // Register commands name the node by itself, so the shell's folder
    // counts: a shell left in a device folder (by a log-out that kept it,
    // or by a change of folder that came after its wait) must not keep the
    // next search from finding the node.
    void a_shell_left_in_a_device_folder_still_finds_the_node_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the link switched away and back (forced log-out, log-in)") << "log out";
        QTest::newRow("the change into the device folder came 6.5 s late, the chip folder set again") << "late cd";
    }

    void a_shell_left_in_a_device_folder_still_finds_the_node()
    {
        QFETCH(QString, how);
        device->set_registers(0x10, QByteArray::fromHex("5a"));
        auto adb = link();
        // In this branch a forced log-out leaves the shell running, as the log_out rows show, and
        // the shell stays in the device folder. The second log-in must find the node from there.
        if (how == "log out") {
            QVERIFY(adb->log_in());
            QCOMPARE(adb->access_path(), k_folder);
            adb->disconnect_adb();
            QVERIFY(adb->log_out(true));
            QVERIFY(adb->log_in());
        } else {
            // A change of folder that takes 6500 ms outlasts the link's wait. The link gives up on
            // it, while the shell still carries it out later.
            device->set_option(QStringLiteral("slow_shell"), QStringLiteral("cd"));
            device->set_option(QStringLiteral("slow_shell_ms"), QStringLiteral("6500"));
            QVERIFY(adb->log_in());
            // The folder change was not confirmed, so there is no access path even though the node
            // exists.
            QVERIFY(adb->access_path().isEmpty());
            device->set_option(QStringLiteral("slow_shell"), QString());
            // The late change of folder is done once the shell takes the
            // next line (its end marker).
            QVERIFY(qv_wait_until(
                [&] {
                    const QStringList lines = device->record();
                    return !lines.isEmpty() && lines.last().startsWith(QLatin1String("$ echo qv_cmd_end_"))
                           && lines.at(lines.size() - 2).startsWith(QLatin1String("$ cd "));
                },
                15000));
            // The same value as before, set to start a new search; this works because there is no
            // access path yet.
            QVERIFY(set(adb.get(), {{"chip_dir", k_chip}}));
        }
        QCOMPARE(adb->access_path(), k_folder);
        const quint8 address = 0x10;
        // Reading a known value goes further than comparing the path: it shows that the shell
        // really stands in the folder where qvrw is.
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs OK"));
        QCOMPARE(rx_bytes(rx), QByteArray::fromHex("5a"));
    }

    // A device that goes away while the link looks for its folders (at
    // log-in) is not reported found: the link's last word on it is lost.
    void a_device_lost_while_its_folders_are_listed_is_not_found()
    {
        // Holds the listing of the driver folder for 3 s, which opens a window in which the device
        // can be taken away.
        device->set_option(QStringLiteral("slow_shell"), QStringLiteral("ls '%1'").arg(k_drivers));
        device->set_option(QStringLiteral("slow_shell_ms"), QStringLiteral("3000"));
        auto adb = link();
        SQvAnswerLog answers;
        answers.watch(adb.get());
        // log_in() blocks until its search ends, so it runs in a thread of its own while this one
        // removes the device.
        std::thread caller([&] { adb->log_in(); });
        const bool listing = qv_wait_without_events(
            [&] { return device->shell_lines().contains(QStringLiteral("ls '%1'").arg(k_drivers)); }, 15000);
        // The list is emptied before the shell is killed, so a link that looks again after losing
        // its shell finds no device to match.
        device->set_devices({});
        const bool killed = listing && device->kill_shell();
        // Joined before the first check: a failed QVERIFY returns from the test, and destroying a
        // std::thread that is still joinable ends the whole program.
        caller.join();
        QVERIFY(listing);
        QVERIFY(killed);
        QVERIFY(!adb->matched());
        QVERIFY(!answers.answers.isEmpty());
        // Looks at the last answer only. A "found" may have come before it, but the loss must be
        // the final word.
        QCOMPARE(answers.answers.last().message, QStringLiteral("Adb device lost"));
        QCOMPARE(answers.answers.last().ok, quint8(0));
    }

    // A folder setting cleared, or one that names no folder, leaves no
    // access path, however often it is made, and a device folder chosen
    // then finds none either: no request goes to the node of the folders
    // before.
    void a_folder_that_leaves_no_node_leaves_no_access_path_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("driver folder cleared") << "drv_dir"
                                               << "";
        QTest::newRow("chip folder cleared") << "chip_dir"
                                             << "";
        QTest::newRow("chip folder not there") << "chip_dir"
                                               << "nochip";
    }

    void a_folder_that_leaves_no_node_leaves_no_access_path()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        auto adb = matched_link();
        QVERIFY(adb);
        QCOMPARE(adb->access_path(), k_folder);
        const quint8 address = 0x10;
        // The second round sets a value the link already has. It has to fail again and must not be
        // taken as done because nothing changed.
        for (int time = 1; time <= 2; ++time) {
            const QByteArray step = QByteArray::number(time);
            QVERIFY2(!set(adb.get(), {{key, value}}), step.constData());
            QCOMPARE(adb->access_path(), QString());
            // 2-0034 exists under the folders set before. A link that kept their listing would
            // find it here and bring the old node back.
            QVERIFY2(!set(adb.get(), {{"dev_addr", "2-0034"}}), step.constData());
            QCOMPARE(adb->access_path(), QString());
            device->clear_record();
            QCOMPARE(adb->read_regs(1, 1, 1, &address, 500)->message, QStringLiteral("Invalid access path"));
            QVERIFY(device->shell_lines().filter(QStringLiteral("qvrw")).isEmpty());
        }
    }

    void unsafe_names_data()
    {
        // Names end up in shell lines such as ls '...', so characters with a meaning there are
        // refused: a semicolon starts another command, a quote ends the quoting, and ".." leaves
        // the driver folder. A command word starting with "-" would be read as an option.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("driver folder") << "drv_dir"
                                       << "sys;reboot"
                                       << "2|1|Invalid driver directory: sys;reboot.";
        QTest::newRow("chip folder with a blank") << "chip_dir"
                                                  << "qv chip"
                                                  << "2|1|Invalid chip directory: qv chip.";
        QTest::newRow("chip folder upwards") << "chip_dir"
                                             << "../../../data"
                                             << "2|1|Invalid chip directory: ../../../data.";
        QTest::newRow("device folder with quotes") << "dev_addr"
                                                   << "2-0034'$(reboot)'"
                                                   << "2|1|Invalid device address: 2-0034'$(reboot)'.";
        QTest::newRow("command word") << "call_cmd"
                                      << "echo;reboot"
                                      << "2|1|Invalid adb command word: echo;reboot.";
        QTest::newRow("command with an option") << "call_cmd"
                                                << "-x"
                                                << "2|1|Invalid adb command word: -x.";
    }

    void unsafe_names()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, error);
        auto adb = matched_link();
        QVERIFY(adb);
        const QString before = adb->access_path();
        log->take();
        QVERIFY(!set(adb.get(), {{key, value}}));
        QCOMPARE(adb->result(), 7);
        QVERIFY2(log->take().contains(error), qPrintable(error));
        // A refused name changes nothing, so the old access path stays. This differs from a
        // well-formed name that leads nowhere, which clears it.
        QCOMPARE(adb->access_path(), before);
        QCOMPARE(adb->call_cmd(), QStringLiteral("echo"));
        // Nothing of it reached the device, not even with the next command.
        const quint8 address = 0x10;
        // A further command goes out so that anything held back from the refused setting would now
        // appear in the record.
        adb->read_regs(1, 1, 1, &address, 500);
        for (const QString &line : device->record())
            QVERIFY2(!line.contains(value), qPrintable(line));
    }

    // ------------------------------------------------------------ devices

    void device_lists_data()
    {
        // A null output leaves the fake's device list in force. Only a non-null one, even without
        // any text, replaces what "adb devices" prints.
        QTest::addColumn<QString>("output");  // null: the device file
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<bool>("warning");
        QTest::newRow("wireless device") << QString() << QStringList{"192.168.1.7:5555\tdevice"} << true
                                         << QStringList{"192.168.1.7:5555"} << false;
        // Neither line counts: the first device is not in the state "device", and the second has a
        // serial with a hyphen, which the list does not take.
        QTest::newRow("offline and hyphenated")
            << QString() << QStringList{"R58M\toffline", "emulator-5554\tdevice"} << false << QStringList() << false;
        QTest::newRow("header only") << QString() << QStringList() << false << QStringList() << false;
        // Without even the header line adb itself did not answer, so a warning is logged. A header
        // with no devices below it is a normal empty list.
        QTest::newRow("no output at all") << "" << QStringList() << false << QStringList() << true;
    }

    void device_lists()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, lines);
        QFETCH(bool, found);
        QFETCH(QStringList, serials);
        QFETCH(bool, warning);
        device->set_devices(lines);
        if (!output.isNull())
            device->set_devices_output(output);
        auto adb = link();
        log->take();
        // Filled beforehand to check that the list is replaced, also when no device is found.
        QStringList list{"stale"};
        QCOMPARE(adb->find_devices(&list), found);
        QCOMPARE(list, serials);
        QCOMPARE(log->take().contains(QStringLiteral("1|1|ADB failed to find device.")), warning);
        // A null list gives false even in the row where a device is there, so the result cannot be
        // used as a mere test for a device.
        QVERIFY(!adb->find_devices(nullptr));
    }

    // A program that starts slowly (a busy machine) changes nothing: a
    // command killed before it reached the device was still run by the
    // link, and the shell's own start does not eat the first command's
    // wait.
    void log_in_matches_one_device_data()
    {
        // stall names the adb commands the fake starts late, separated by commas; stall_ms is the
        // delay. 800 ms is chosen to exceed the 500 ms after which such a command is killed.
        QTest::addColumn<QString>("stall");  // option "stall" of the fake
        QTest::addColumn<int>("stall_ms");
        QTest::newRow("every program starts at once") << "" << 0;
        QTest::newRow("getprop starts after its 500 ms") << "shell getprop" << 800;
        QTest::newRow("root and remount start after their 500 ms") << "root,remount" << 800;
        // The shell has no 500 ms limit. Its late start must not be counted against the first
        // command typed into it.
        QTest::newRow("the shell answers after 1.5 s") << "shell" << 1500;
    }

    void log_in_matches_one_device()
    {
        QFETCH(QString, stall);
        QFETCH(int, stall_ms);
        device->set_option(QStringLiteral("stall"), stall);
        device->set_option(QStringLiteral("stall_ms"), QString::number(stall_ms));
        auto adb = link();
        SQvAnswerLog answers;
        answers.watch(adb.get());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(adb->log_in());
        // A log-in takes at least a second even when every program starts at once, so callers
        // should not expect it to return quickly.
        QVERIFY(timer.elapsed() >= 1000);
        QVERIFY(adb->matched());
        QCOMPARE(adb->device(), k_usb_serial);
        QCOMPARE(adb->access_path(), k_folder);
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers.at(0).plug, quint8(1));
        QCOMPARE(answers.answers.at(0).ok, quint8(1));
        QCOMPARE(answers.answers.at(0).message, QStringLiteral("Adb device found"));
        QVERIFY(log->records().contains(QStringLiteral("0|0|Matched to adb device: R58M.")));
        // Looks at what the link logged and not at the device's record. In the getprop row the
        // program is killed before the fake could record it.
        QVERIFY(link_commands().contains(QStringLiteral("shell getprop ro.product.cpu.abi")));
        // A second log-in with the device matched changes nothing.
        QVERIFY(adb->log_in());
        // Still one answer: logging in again with a device matched must not report it as found a
        // second time.
        QCOMPARE(answers.answers.size(), 1);
    }

    void answers_that_come_late_are_waited_for_to_their_end_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("slow");   // option "slow_shell" of the fake
        QTest::addColumn<QString>("stall");  // option "stall" of the fake
        QTest::addColumn<int>("late_ms");
        // The two listings a log-in types into the shell, spelled exactly as the link sends them.
        // The fake delays a line by this text, so another quoting here would delay nothing.
        const QString drivers = QStringLiteral("ls '%1'").arg(k_drivers);
        const QString chip = QStringLiteral("ls '%1/%2'").arg(k_drivers, k_chip);
        QTest::newRow("the driver folder listed 1.5 s late") << "log in" << drivers << "" << 1500;
        QTest::newRow("the chip folder listed 1.5 s late") << "log in" << chip << "" << 1500;
        QTest::newRow("both listed 1.5 s late") << "log in" << drivers + "," + chip << "" << 1500;
        QTest::newRow("the change into the device folder 1.5 s late") << "log in"
                                                                      << "cd"
                                                                      << "" << 1500;
        // The remaining rows delay an adb program and not a shell line, through stall in place of
        // slow. 2.6 s and 3.4 s are both within the 5 s limit.
        QTest::newRow("the device list 2.6 s late") << "find devices"
                                                    << ""
                                                    << "devices" << 2600;
        QTest::newRow("the phone's addresses 3.4 s late") << "connect wireless"
                                                          << ""
                                                          << "shell ifconfig" << 3400;
    }

    // A command whose output the link goes by ends at its own end, within
    // the 5 s a register command has: the device found at log-in gets its
    // register node however late its folders are listed, a device list
    // that comes late lists the device, and late addresses are read.
    void answers_that_come_late_are_waited_for_to_their_end()
    {
        QFETCH(QString, operation);
        QFETCH(QString, slow);
        QFETCH(QString, stall);
        QFETCH(int, late_ms);
        // Gives the link the computer's address for the wireless row, in the same network as the
        // phone's. It has to live until connect_wireless() is done.
        CQvFixedIpv4Provider pc({QStringLiteral("192.168.3.9")});
        device->set_ifconfig(ifconfig_text(QStringLiteral("192.168.3.20")));
        device->set_option(QStringLiteral("slow_shell"), slow);
        device->set_option(QStringLiteral("slow_shell_ms"), QString::number(late_ms));
        auto adb = link();
        if (operation == "log in") {
            SQvAnswerLog answers;
            answers.watch(adb.get());
            QVERIFY(adb->log_in());
            QCOMPARE(answers.answers.size(), 1);
            QCOMPARE(answers.answers.at(0).message, QStringLiteral("Adb device found"));
            QCOMPARE(adb->access_path(), k_folder);
            const quint8 address = 0x10;
            QCOMPARE(adb->read_regs(1, 1, 1, &address, 500)->message, QStringLiteral("Read regs OK"));
            return;
        }
        // Set after the log-in branch has returned, so that branch runs without stalled programs.
        device->set_option(QStringLiteral("stall"), stall);
        device->set_option(QStringLiteral("stall_ms"), QString::number(late_ms));
        if (operation == "find devices") {
            QStringList serials;
            QVERIFY(adb->find_devices(&serials));
            QCOMPARE(serials, QStringList{k_usb_serial});
            return;
        }
        QVERIFY(adb->log_in());
        QVERIFY(adb->connect_wireless());
        QCOMPARE(adb->adb_mode(), 1);
    }

    void log_in_with_two_devices()
    {
        device->set_devices({QStringLiteral("R58M\tdevice"), QStringLiteral("A1B2\tdevice")});
        auto adb = link();
        SQvAnswerLog answers;
        answers.watch(adb.get());
        // log_in() returns true although nothing was matched. Whether there is a device must be
        // asked with matched().
        QVERIFY(adb->log_in());
        QVERIFY(!adb->matched());
        QVERIFY(answers.answers.isEmpty());
        QVERIFY(log->records().contains(QStringLiteral("2|0|Cannot support more then one adb device.")));
    }

    // adb refuses the shell while a second device is there whose serial the
    // device list does not take. A match whose shell never ran is no
    // match: the device is not reported found, or the link finds it again
    // once the second device is gone.
    void a_match_whose_shell_did_not_start_is_not_kept_data()
    {
        // Both serials are of a kind the link's device list leaves out. The link sees one device
        // and matches it, while adb sees two and will not open a shell without being told which.
        QTest::addColumn<QString>("second");
        QTest::newRow("an emulator") << "emulator-5554\tdevice";
        QTest::newRow("a device paired over the network") << "adb-R58M-x1Yz._adb-tls-connect._tcp\tdevice";
    }

    void a_match_whose_shell_did_not_start_is_not_kept()
    {
        QFETCH(QString, second);
        device->set_devices({k_usb_serial + QStringLiteral("\tdevice"), second});
        auto adb = link();
        SQvAnswerLog answers;
        answers.watch(adb.get());
        QVERIFY(adb->log_in());
        // Notes what the link claimed at first. Either claim is allowed, but a device reported as
        // found must be readable afterwards.
        const bool reported_found =
            !answers.answers.isEmpty() && answers.answers.last().plug == 1 && answers.answers.last().ok == 1;

        // The second device goes; the engineer's next requests and the
        // link's log-ins, as the plug watch makes them.
        device->set_devices({k_usb_serial + QStringLiteral("\tdevice")});
        const quint8 address = 0x10;
        device->set_registers(0x10, QByteArray::fromHex("5a"));
        QString messages;
        bool read = false;
        // Up to three rounds of log-out, log-in and read, stopping at the first good read. The
        // messages of all rounds are gathered for the failure text.
        for (int attempt = 0; attempt < 3 && !read; ++attempt) {
            adb->log_out(false);
            adb->log_in();
            const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
            messages += rx->message + QLatin1Char(';');
            read = rx->ok == 1 && rx_bytes(rx) == QByteArray::fromHex("5a");
        }
        // This check comes first because its message gives the whole picture when a device was
        // reported found but cannot be read. The next one asks for a good read in any case.
        QVERIFY2(read || !reported_found,
                 qPrintable(QStringLiteral("found at first: %1; reads after: %2; matched %3, access path \"%4\"")
                                .arg(reported_found)
                                .arg(messages)
                                .arg(adb->matched())
                                .arg(adb->access_path())));
        QVERIFY2(read, qPrintable(messages));
    }

    void log_in_from_another_thread()
    {
        auto adb = link();
        SQvAnswerLog answers;
        answers.watch(adb.get());
        // Written by the other thread and read after join(), so it needs no lock. The pointer is
        // only compared and not followed, because its thread has ended by then.
        QThread *caller = nullptr;
        std::thread other([&] {
            caller = QThread::currentThread();
            adb->log_in();
        });
        other.join();
        QCOMPARE(answers.answers.size(), 1);
        // The answer must be emitted in the thread that called log_in() and not be handed over to
        // the thread that owns the link.
        QCOMPARE(answers.threads.at(0), caller);
        QVERIFY(adb->matched());
    }

    void log_out_data()
    {
        // cleared means that the match and the access path are gone; answered means that a loss
        // was reported. The two differ in the forced row: the caller asked for the log-out, so it
        // is not told of a lost device.
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("device_gone");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<bool>("answered");
        QTest::newRow("forced") << true << false << true << true << false;
        QTest::newRow("device still listed") << false << false << true << false << false;
        QTest::newRow("device gone") << false << true << true << true << true;
        // With log-out switched off, neither force nor a missing device has an effect. The match
        // stays for the job that is running.
        QTest::newRow("while a job runs") << true << true << false << false << false;
    }

    void log_out()
    {
        QFETCH(bool, forced);
        QFETCH(bool, device_gone);
        QFETCH(bool, enabled);
        QFETCH(bool, cleared);
        QFETCH(bool, answered);
        auto adb = matched_link();
        QVERIFY(adb);
        const qint64 shell = device->shell_pid();
        QVERIFY(process_alive(shell));
        SQvAnswerLog answers;
        answers.watch(adb.get());
        if (device_gone)
            device->set_devices({});
        adb->set_logout_enabled(enabled);
        device->clear_record();
        log->take();
        // True in all four rows, even where nothing was logged out. The call returns false while a
        // switch to wireless is pending, as wireless_switch checks.
        QVERIFY(adb->log_out(forced));
        QCOMPARE(adb->matched(), !cleared);
        QCOMPARE(adb->access_path().isEmpty(), cleared);
        QCOMPARE(answers.answers.size(), answered ? 1 : 0);
        // "adb disconnect" is run only when the device was really lost. It is read before
        // log->take() below empties the log.
        QCOMPARE(adb_runs().contains(QStringLiteral("disconnect")), answered);
        QCOMPARE(log->take().contains(QStringLiteral("0|0|Lost adb device.")), answered);
        if (answered) {
            QCOMPARE(answers.answers.at(0).message, QStringLiteral("Adb device lost"));
            QCOMPARE(answers.answers.at(0).plug, quint8(1));
            QCOMPARE(answers.answers.at(0).ok, quint8(0));
            // The shell ends some time after the log-out, hence the retrying check. In the other
            // rows the shell must be left running, also after a forced log-out.
            QTRY_VERIFY_WITH_TIMEOUT(!process_alive(shell), 5000);
        } else {
            QVERIFY(process_alive(shell));
        }
    }

    void shell_that_dies()
    {
        auto adb = matched_link();
        QVERIFY(adb);
        SQvAnswerLog answers;
        answers.watch(adb.get());
        QVERIFY(process_alive(device->shell_pid()));
        // The device stays in the list; only its shell is gone. The link must notice this from the
        // dead process, during the next request.
        QVERIFY(device->kill_shell());
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
        QCOMPARE(rx->plug, quint8(1));
        QCOMPARE(rx->ok, quint8(0));
        QCOMPARE(rx->message, QStringLiteral("Adb device lost"));
        QCOMPARE(answers.answers.size(), 1);
        QCOMPARE(answers.answers.at(0).message, QStringLiteral("Adb device lost"));
        QVERIFY(!adb->matched());
        // The next request has no access path; a log-in finds the device again.
        QCOMPARE(adb->read_regs(1, 1, 1, &address, 500)->message, QStringLiteral("Invalid access path"));
        // The loss must leave the link in a state from which an ordinary log-in brings back
        // device, shell and access path.
        QVERIFY(adb->log_in());
        QVERIFY(adb->matched());
        QCOMPARE(adb->read_regs(1, 1, 1, &address, 500)->ok, quint8(1));
    }

    // ------------------------------------------------------------ wireless

    void wireless_switch()
    {
        // The computer has two addresses, and only the second shares the phone's network under the
        // mask 255.255.255.0. The link must not stop at the first one.
        CQvFixedIpv4Provider pc({QStringLiteral("10.0.0.5"), QStringLiteral("192.168.3.9")});
        device->set_ifconfig(ifconfig_text(QStringLiteral("192.168.3.20")));
        auto adb = matched_link();
        QVERIFY(adb);
        SQvAnswerLog answers;
        answers.watch(adb.get());
        device->clear_record();
        QVERIFY(adb->connect_wireless());
        // The order is fixed: the phone's address is read first, then its adb is switched to port
        // 5555, and only then can the connection be made.
        QCOMPARE(device->commands(), (QStringList{"shell ifconfig wlan0", "tcpip 5555", "connect 192.168.3.20:5555"}));
        QVERIFY(log->records().contains(QStringLiteral("0|1|Connected to wireless ADB: ip-192.168.3.20")));
        QCOMPARE(adb->adb_mode(), 1);
        // The mode is wireless already, but the cable's device is still the matched one. Pending
        // marks this state until one of the two devices is left.
        QVERIFY(adb->switch_pending());

        // Both connections are listed: requests wait, the log-out too.
        const quint8 address = 0x10;
        QCOMPARE(adb->read_regs(1, 1, 1, &address, 500)->message, QStringLiteral("Adb more devices"));
        // While the switch is pending the log-out is refused, so the plug watch cannot drop the
        // link between its two devices.
        QVERIFY(!adb->log_out(false));
        QVERIFY(adb->log_in());
        QCOMPARE(answers.wireless_signals, 1);
        QString message;
        bool flag = false;
        QVERIFY(!adb->check_wireless(&message, &flag));
        QCOMPARE(message, QStringLiteral("Failed to connect to wireless ADB: ADB more devices.\n"
                                         "Please unplug the USB cable for wireless debugging."));
        QVERIFY(!flag);

        // The cable is pulled: the next request moves over to the wireless device.
        device->set_devices({QStringLiteral("192.168.3.20:5555\tdevice")});
        // Taken before the request, to show afterwards that the wireless device got a shell of its
        // own.
        const qint64 usb_shell = device->shell_pid();
        // No log-in is made: the read itself notices that one device is left, matches it, finds
        // its node and then reads.
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs OK"));
        QCOMPARE(adb->device(), QStringLiteral("192.168.3.20:5555"));
        QVERIFY(!adb->switch_pending());
        QCOMPARE(adb->adb_mode(), 1);
        QVERIFY(device->shell_pid() != usb_shell);
        QVERIFY(adb->check_wireless(&message, &flag));
        // Neither the register requests nor the move to the other device emitted an answer.
        // Listeners are not told of a loss when the cable is pulled on purpose.
        QVERIFY(answers.answers.isEmpty());

        // Back to the cable. "adb disconnect" ends the wireless connection;
        // one that started too late for its 500 ms (a busy machine) leaves
        // both listed and the link refuses, as it should: it is asked again.
        device->set_devices({k_usb_serial + QStringLiteral("\tdevice"), QStringLiteral("192.168.3.20:5555\tdevice")});
        QTRY_VERIFY_WITH_TIMEOUT(adb->enter_wired_mode(), 30000);
        QCOMPARE(adb->device(), k_usb_serial);
        QCOMPARE(adb->adb_mode(), 0);
        // The wireless connection must be gone from adb itself and not merely be ignored by the
        // link.
        QCOMPARE(device->devices(), QStringList{"R58M\tdevice"});
    }

    void wireless_failures_data()
    {
        // The rows fail one check after the other: no phone address, no computer address, and two
        // addresses in different networks.
        QTest::addColumn<QString>("ifconfig");
        QTest::addColumn<QStringList>("pc");
        QTest::addColumn<QString>("warning");
        QTest::newRow("phone without wifi") << "" << QStringList{"192.168.3.9"} << "phone not connected to valid wifi.";
        QTest::newRow("pc without network")
            << ifconfig_text("192.168.3.20") << QStringList() << "pc not connected to valid wifi.";
        QTest::newRow("different networks")
            << ifconfig_text("192.168.3.20") << QStringList{"10.0.0.5"} << "phone and pc in different wifi.";
    }

    void wireless_failures()
    {
        QFETCH(QString, ifconfig);
        QFETCH(QStringList, pc);
        QFETCH(QString, warning);
        CQvFixedIpv4Provider addresses(pc);
        if (!ifconfig.isEmpty())
            device->set_ifconfig(ifconfig);
        auto adb = matched_link();
        QVERIFY(adb);
        device->clear_record();
        QVERIFY(!adb->connect_wireless());
        QVERIFY(log->records().contains(QStringLiteral("1|1|Failed to connect to wireless ADB: ") + warning));
        QCOMPARE(adb->adb_mode(), 0);
        // All three causes are found before "tcpip" is run, so the phone's adb stays on the cable
        // after a failed attempt.
        QVERIFY(!adb_runs().contains(QStringLiteral("tcpip 5555")));
    }

    // "adb tcpip" and "adb connect" count by how adb ended and what it
    // said: a failed step leaves the link wired, on its cable, as it was.
    void wireless_steps_that_fail_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("connect_run");
        QTest::newRow("connect refused") << "connect"
                                         << "refused"
                                         << "failed to connect to '192.168.3.20:5555': Connection refused" << true;
        // The exit status says success here, so the link must also read the text adb printed to
        // see that the connection failed.
        QTest::newRow("connect refused, an older adb ending with 0")
            << "connect"
            << "refused_old"
            << "failed to connect to '192.168.3.20:5555': Connection refused" << true;
        // When this first step fails, "connect" must not be tried at all.
        QTest::newRow("tcpip refused") << "tcpip"
                                       << "fail"
                                       << "error: closed" << false;
    }

    void wireless_steps_that_fail()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, said);
        QFETCH(bool, connect_run);
        CQvFixedIpv4Provider pc({QStringLiteral("192.168.3.9")});
        device->set_ifconfig(ifconfig_text(QStringLiteral("192.168.3.20")));
        device->set_option(key, value);
        device->set_registers(0x10, QByteArray::fromHex("5a"));
        auto adb = matched_link();
        QVERIFY(adb);
        // The pid is compared at the end: the same shell must still serve the cable, without a new
        // match in between.
        const qint64 shell = device->shell_pid();
        log->take();
        QVERIFY(!adb->connect_wireless());
        const QStringList records = log->take();
        QVERIFY2(records.contains(QStringLiteral("1|1|Failed to connect to wireless ADB: ") + said),
                 qPrintable(records.join(QLatin1Char('\n'))));
        QVERIFY(!records.contains(QStringLiteral("0|1|Connected to wireless ADB: ip-192.168.3.20")));
        QCOMPARE(records.contains(QStringLiteral("3|0|tx:adb connect 192.168.3.20:5555")), connect_run);
        QCOMPARE(adb->adb_mode(), 0);
        QVERIFY(!adb->switch_pending());

        // The next read stays on the cable's shell, in wired mode.
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Read regs OK"));
        QCOMPARE(rx_bytes(rx), QByteArray::fromHex("5a"));
        QCOMPARE(adb->device(), k_usb_serial);
        QCOMPARE(device->shell_pid(), shell);
        QCOMPARE(adb->adb_mode(), 0);
        // The log was emptied after the failed attempt, so a match recorded now would have been
        // caused by the read.
        QVERIFY(log->take().filter(QStringLiteral("Matched to adb device")).isEmpty());
    }

    // The switch was set up, but the one device left is the cable's: the
    // link moves over to it in wired mode.
    void move_over_takes_the_mode_from_the_serial()
    {
        CQvFixedIpv4Provider pc({QStringLiteral("192.168.3.9")});
        device->set_ifconfig(ifconfig_text(QStringLiteral("192.168.3.20")));
        auto adb = matched_link();
        QVERIFY(adb);
        QVERIFY(adb->connect_wireless());
        QCOMPARE(adb->adb_mode(), 1);
        // The cable's device remains and the wireless one is gone, the reverse of what the switch
        // prepared for. The mode has to follow the device actually matched, so it goes from 1 back
        // to 0.
        device->set_devices({k_usb_serial + QStringLiteral("\tdevice")});
        const quint8 address = 0x10;
        QCOMPARE(adb->read_regs(1, 1, 1, &address, 500)->message, QStringLiteral("Read regs OK"));
        QVERIFY(!adb->switch_pending());
        QCOMPARE(adb->device(), k_usb_serial);
        QCOMPARE(adb->adb_mode(), 0);
    }

    // The wireless device, once the only one, is moved over to; when its
    // register node is not found there, no register command goes out
    // without it.
    void a_move_over_without_a_register_node_sends_no_command()
    {
        CQvFixedIpv4Provider pc({QStringLiteral("192.168.3.9")});
        device->set_ifconfig(ifconfig_text(QStringLiteral("192.168.3.20")));
        auto adb = matched_link();
        QVERIFY(adb);
        QVERIFY(adb->connect_wireless());
        device->set_devices({QStringLiteral("192.168.3.20:5555\tdevice")});
        // Deletes the device folder from the fake's tree on disk, together with the node in it.
        // The wireless device is then there but has nothing to read from.
        QVERIFY(QDir(device->state_dir() + QStringLiteral("/tree/") + k_folder).removeRecursively());
        device->clear_record();
        const quint8 address = 0x10;
        const SQvAdbRxParam *rx = adb->read_regs(1, 1, 1, &address, 500);
        QCOMPARE(rx->message, QStringLiteral("Invalid access path"));
        // The move itself counts as done although the node is missing: the link belongs to the new
        // device and just has no access path.
        QCOMPARE(adb->device(), QStringLiteral("192.168.3.20:5555"));
        QVERIFY(adb->access_path().isEmpty());
        // Without the folder change a register line would run wherever the shell happens to stand,
        // so none may be sent.
        QVERIFY(device->shell_lines().filter(QStringLiteral("qvrw")).isEmpty());
    }

    void check_wireless_data()
    {
        // both_given tells whether the flag pointer is passed besides the message. The flag is set
        // in one case only: a wired device alone.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("both_given");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("flag");
        QTest::newRow("only wireless") << QStringList{"192.168.3.20:5555\tdevice"} << true << true << "untouched"
                                       << false;
        QTest::newRow("only wired") << QStringList{"R58M\tdevice"} << true << false
                                    << "Failed to connect to wireless ADB: it is now in wired ADB mode." << true;
        // Without the flag pointer the wired case leaves the message alone too and is told only by
        // the return value.
        QTest::newRow("only wired, message alone")
            << QStringList{"R58M\tdevice"} << false << false << "untouched" << false;
        // Two devices are explained in the message even when no flag pointer is given.
        QTest::newRow("both, message alone")
            << QStringList{"R58M\tdevice", "192.168.3.20:5555\tdevice"} << false << false
            << "Failed to connect to wireless ADB: ADB more devices.\nPlease unplug the USB cable for wireless "
               "debugging."
            << false;
        QTest::newRow("none") << QStringList() << true << false << "untouched" << false;
    }

    void check_wireless()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, both_given);
        QFETCH(bool, result);
        QFETCH(QString, message);
        QFETCH(bool, flag);
        device->set_devices(lines);
        auto adb = link();
        // A text the link would not produce, so that an untouched message can be told from one
        // that was cleared.
        QString text = QStringLiteral("untouched");
        bool out = false;
        QCOMPARE(adb->check_wireless(&text, both_given ? &out : nullptr), result);
        QCOMPARE(text, message);
        QCOMPARE(out, flag);
    }

    void enter_wired_mode_with_two_devices()
    {
        device->set_devices({QStringLiteral("R58M\tdevice"), QStringLiteral("A1B2\tdevice")});
        auto adb = link();
        QVERIFY(!adb->enter_wired_mode());
        QVERIFY(!adb->matched());
        QVERIFY(log->records().contains(QStringLiteral("2|0|Cannot support more then one adb device.")));
        // "disconnect" comes before "devices", so that a wireless connection left from earlier
        // does not count as a second device.
        QCOMPARE(adb_runs(), (QStringList{"disconnect", "devices"}));
    }

    // ------------------------------------------------------------ push

    void push_data()
    {
        // The result is 18 for a pushed file and 19 for a failed push. on_device_before decides
        // whether an rm is expected among the shell lines.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("on_device_before");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("stall");  // option "stall" of the fake
        QTest::addColumn<QString>("slow");   // option "slow_shell" of the fake
        QTest::newRow("pushed") << "ok" << false << 18 << ""
                                << "";
        QTest::newRow("replaces the file on the device") << "ok" << true << 18 << ""
                                                         << "";
        QTest::newRow("adb fails") << "fail" << false << 19 << ""
                                   << "";
        // Part of the file has arrived and is listed on the device. The listing alone is therefore
        // no proof of success; how adb ended counts as well.
        QTest::newRow("killed half-way") << "kill" << false << 19 << ""
                                         << "";
        QTest::newRow("setenforce starts after its 500 ms") << "ok" << false << 18 << "shell setenforce"
                                                            << "";
        // A busy device (or machine): its shell answers late, and the link
        // waits for each answer the push depends on.
        QTest::newRow("the device lists the file late") << "ok" << false << 18 << ""
                                                        << "ls";
        QTest::newRow("the device removes the old file late") << "ok" << true << 18 << ""
                                                              << "rm";
    }

    void push()
    {
        QFETCH(QString, mode);
        QFETCH(bool, on_device_before);
        QFETCH(int, result);
        QFETCH(QString, stall);
        QFETCH(QString, slow);
        device->set_option(QStringLiteral("stall"), stall);
        device->set_option(QStringLiteral("slow_shell"), slow);
        QTemporaryDir pc;
        const QString local = pc.filePath(QStringLiteral("qv_bridge.bin"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4099 bytes with a distinct ending, so a file cut short differs from the whole one in its
        // last bytes.
        const QByteArray image = QByteArray(4096, '\x5A') + "end";
        file.write(image);
        file.close();
        // The target folder has to exist on the fake. The link does not create it, as the expected
        // shell lines show.
        device->add_folder(QStringLiteral("data/local/tmp"));
        if (on_device_before)
            device->add_file(QStringLiteral("data/local/tmp/qv_bridge.bin"), "old");
        device->set_option(QStringLiteral("push"), mode);
        auto adb = matched_link();
        QVERIFY(adb);
        device->clear_record();
        // The format is local path, "/0", then the device folder, which starts with its own slash.
        QList<quint32> words = push_words(local + QStringLiteral("/0/data/local/tmp"));
        words.append(push_words(QStringLiteral("ignored after the zero")));
        const SQvAdbRxParam *rx = adb->push_bridge_file(&words);
        QCOMPARE(adb->result(), result);
        QCOMPARE(rx->message, adb_result_map.value(result));
        QCOMPARE(rx->ok, quint8(result == 18));
        QCOMPARE(rx->plug, quint8(0));
        // The first ls finds out whether an old file is there, and only then is it removed. The
        // second ls looks for the new file after the push, and chmod comes last.
        QStringList lines{"ls '/data/local/tmp/qv_bridge.bin'"};
        if (on_device_before)
            lines << "rm '/data/local/tmp/qv_bridge.bin'";
        lines << "ls '/data/local/tmp/qv_bridge.bin'"
              << "chmod 0777 '/data/local/tmp'";
        QCOMPARE(device->shell_lines(), lines);
        // SELinux is relaxed before the push, which reaches the device:
        // both for the matched device only.
        const QString push = QStringLiteral("-s %1 push %2 /data/local/tmp").arg(k_usb_serial, local);
        const QString relax = QStringLiteral("-s %1 shell setenforce 0").arg(k_usb_serial);
        const QStringList ran = link_commands();
        // contains() is needed besides the comparison: indexOf() gives -1 for a missing command,
        // which would count as coming before the push.
        QVERIFY2(ran.contains(relax) && ran.indexOf(relax) < ran.indexOf(push),
                 qPrintable(ran.join(QLatin1Char('|'))));
        // Asks the device's record and not the link's log, so the push must have reached the fake
        // and not just been attempted.
        QVERIFY(device->commands().contains(push));
        if (result == 18)
            QCOMPARE(device->file(QStringLiteral("data/local/tmp/qv_bridge.bin")), image);
        if (mode == QLatin1String("kill"))  // a part arrived and is listed, yet the push failed
            QVERIFY(device->has_file(QStringLiteral("data/local/tmp/qv_bridge.bin")));
    }

    // The device has not removed the old file within the wait for it: its
    // removal may still come after the push and take the new file with
    // it. Nothing is pushed, and the push fails.
    void a_removal_that_does_not_end_stops_the_push()
    {
        QTemporaryDir pc;
        const QString local = pc.filePath(QStringLiteral("qv_bridge.bin"));
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("new");
        file.close();
        device->add_folder(QStringLiteral("data/local/tmp"));
        device->add_file(QStringLiteral("data/local/tmp/qv_bridge.bin"), "old");
        device->set_option(QStringLiteral("slow_shell"), QStringLiteral("rm"));
        // 8 s is longer than the link waits for a shell line, so the push has to be decided while
        // the rm is still running.
        device->set_option(QStringLiteral("slow_shell_ms"), QStringLiteral("8000"));
        auto adb = matched_link();
        QVERIFY(adb);
        QList<quint32> words = push_words(local + QStringLiteral("/0/data/local/tmp"));
        const SQvAdbRxParam *rx = adb->push_bridge_file(&words);
        QCOMPARE(rx->message, QStringLiteral("Push bridge file error"));
        // The link's own log is searched, as it would show a push even if that had been killed
        // before the fake recorded it.
        QVERIFY(!link_commands().contains(QStringLiteral("-s %1 push %2 /data/local/tmp").arg(k_usb_serial, local)));
    }

    // The local path ends where it names a regular file: no "/0" inside
    // it, nor inside the device folder, is taken for the separator.
    void push_paths_data()
    {
        // The text given to the link is the local path, "/0" and the folder. The rows place
        // further "/0" in it, so neither the first nor the last one is a safe guess.
        QTest::addColumn<QString>("local");  // in a temporary folder
        QTest::addColumn<QString>("folder");
        // The first "/0" is the start of "/0cfg". The text before it names a folder, not a regular
        // file, so the search must go on.
        QTest::newRow("folder of the file starts with 0") << "0cfg/qv_bridge.bin"
                                                          << "/data/local/tmp";
        // The text ends in "/0/storage/emulated/0": the last "/0" belongs to the device folder,
        // and cutting there would leave a local path that does not exist.
        QTest::newRow("device folder ends in /0") << "qv_bridge.bin"
                                                  << "/storage/emulated/0";
        QTest::newRow("both, and a file starting with 0") << "0cfg/00/0qv.bin"
                                                          << "/storage/emulated/0/0fw";
    }

    void push_paths()
    {
        QFETCH(QString, local);
        QFETCH(QString, folder);
        QTemporaryDir pc;
        const QString path = pc.filePath(local);
        // The rows name files in subfolders such as 0cfg/00, which a new temporary folder does not
        // have.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bridge image");
        file.close();
        device->add_folder(folder);
        auto adb = matched_link();
        QVERIFY(adb);
        QList<quint32> words = push_words(path + QStringLiteral("/0") + folder);
        const SQvAdbRxParam *rx = adb->push_bridge_file(&words);
        QCOMPARE(rx->message, QStringLiteral("Push bridge file OK"));
        QVERIFY(device->commands().contains(QStringLiteral("-s %1 push %2 %3").arg(k_usb_serial, path, folder)));
        const QString name = QFileInfo(path).fileName();
        // On the device the file keeps its bare name. The local subfolders are not repeated under
        // the target folder.
        QCOMPARE(device->file(folder + QLatin1Char('/') + name), QByteArray("bridge image"));
    }

    void push_refusals_data()
    {
        // The rows break one part each: the device folder, the file name, the separator, or the
        // local path. The two files exist so that their rows are not refused merely for a missing
        // file.
        QTest::addColumn<QString>("text");  // %dir%: a temporary folder that holds a.bin and a'b.bin
        QTest::newRow("device folder with a command") << "%dir%/a.bin/0/data;reboot";
        QTest::newRow("file name with a quote") << "%dir%/a'b.bin/0/data";
        QTest::newRow("no device folder") << "%dir%/a.bin";
        // A path starting with "-" would be read by adb as an option and not as a file.
        QTest::newRow("option as local path") << "-a/0/data";
        QTest::newRow("local path is a folder") << "%dir%/0/data/local/tmp";
        QTest::newRow("no such local file") << "%dir%/missing.bin/0/data/local/tmp";
    }

    void push_refusals()
    {
        QFETCH(QString, text);
        QTemporaryDir pc;
        // Created empty, as only their existence matters. The second name holds a quote, which
        // would end the quoting in the shell line.
        for (const QString &name : {QStringLiteral("a.bin"), QStringLiteral("a'b.bin")}) {
            QFile file(pc.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        text.replace(QStringLiteral("%dir%"), pc.path());
        device->add_folder(QStringLiteral("data/local/tmp"));
        auto adb = matched_link();
        QVERIFY(adb);
        device->clear_record();
        QList<quint32> words = push_words(text);
        const SQvAdbRxParam *rx = adb->push_bridge_file(&words);
        QCOMPARE(adb->result(), 7);
        QCOMPARE(rx->ok, quint8(0));
        QVERIFY(device->record().isEmpty());
        // The error repeats the whole text as given, which shows the user what was wrong with it.
        QVERIFY(log->records().contains(QStringLiteral("2|1|Invalid bridge file: %1.").arg(text)));
        // A null list gives the general push error and not the one for invalid arguments.
        QCOMPARE(adb->push_bridge_file(nullptr)->message, QStringLiteral("Push bridge file error"));
    }

    // ------------------------------------------------------------ exit

    void unused_link_leaves_adb_alone()
    {
        auto adb = link();
        // Settings are stored without starting adb, since no device has been looked for.
        QVERIFY(set(adb.get(), {{"type", "KERNEL"}, {"rw_flag", "true"}}));
        const quint8 address = 0x10;
        QCOMPARE(adb->read_regs(1, 1, 1, &address, 500)->message, QStringLiteral("Invalid access path"));
        adb.reset();
        // Not even "adb disconnect" is run at the end, unlike for a link that had a device. A
        // program that never used adb leaves other users of it alone.
        QVERIFY(device->record().isEmpty());
    }

    void exit_ends_only_its_own_children()
    {
        QProcess outside;
        outside.start(qv_fake_adb_dir() + QStringLiteral("/adb"), {QStringLiteral("shell")});
        QVERIFY(outside.waitForStarted(5000));
        // Waits until the fake has noted this shell as the newest. Otherwise its late start could
        // replace the link's shell in shell_pid() further down.
        QTRY_VERIFY_WITH_TIMEOUT(device->shell_pid() == outside.processId(), 5000);
        auto adb = matched_link();
        QVERIFY(adb);
        const qint64 own = device->shell_pid();
        QVERIFY(own != outside.processId());
        log->take();
        adb.reset();
        // Checked at once, without retrying: the destructor must return only after its shell has
        // ended.
        QVERIFY(!process_alive(own));
        QCOMPARE(outside.state(), QProcess::Running);
        // The log was emptied just before, so this is all the link ran while it was destroyed. No
        // command that would stop adb for other programs is among it.
        QCOMPARE(adb_runs(), QStringList{"disconnect"});
        // Closing its input lets the outside shell end by itself. It is waited for, so that the
        // QProcess is not destroyed while still running.
        outside.closeWriteChannel();
        QVERIFY(outside.waitForFinished(5000));
    }
};

// Runs with a QCoreApplication and so needs no display. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CQvAdbCommTest)
#include "test_adb_comm.moc"
