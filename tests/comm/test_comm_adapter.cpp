// The communication adapter on its own: its parameter readers, which link
// each interface and request kind reaches (the simulated bridge board for
// the bridge interfaces, the fake kernel driver behind the driver bridge),
// the records it takes over, and how it hands its answers back.

#include <QtTest>

#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>

#include "comm/comm_adapter.h"
#include "support/comm/comm_drain.h"
#include "support/comm/fake_adb_device.h"
#include "support/comm/log_recorder.h"
#include "support/comm/sim_bridge_board.h"
#include "support/fake_driver_library.h"
#include "support/test_paths.h"

namespace {

// The read and write codes go both to the fake driver, in init(), and to the adapter's
// SQvBridgeConfig, in make_adapter(). The two places must agree, or the fake would not take the
// adapter's register calls for what they are.
constexpr quint32 k_read_code = 0x80102001u;
constexpr quint32 k_write_code = 0x40102002u;
// Not part of the bridge configuration: a request carries this code itself in ioctl_code, and the
// fake hands such calls to pass_through().
constexpr quint32 k_pass_code = 0xC0102003u;
// Upper limit for the waits on queued signals. QTRY_COMPARE_WITH_TIMEOUT returns as soon as the
// values match, so a long limit costs time only when a test fails.
constexpr int k_wait_ms = 10000;

// The order matters: the values index the columns of kinds and reaches in
// each_interface_reaches_its_link_data(), and the test casts the column number back to this type.
enum ERequest { READ, WRITE, LIST, GLOBAL, SOC, BOOT };

// The pass-through peer: a SoC reply is the request's 21-byte header with
// the result code in byte 18, then the words 0x11223344 + k; other requests
// get their input bytes back, then 0xEE.
struct SPassThrough
{
    // Read anew at each call through the user pointer, so a test may set it after init() has
    // registered the peer.
    quint8 soc_code = 0;
};

int pass_through(uint32_t, const uint8_t *in, uint32_t in_len, uint8_t *out, uint32_t out_len, void *user)
{
    const auto *peer = static_cast<const SPassThrough *>(user);
    // The length is tested first, so that a short request, such as the two bytes of the global
    // command test, is not read beyond its end.
    const bool soc = in_len >= 21 && in[14] == 0x08 && in[15] == 0x01;
    // Echo with padding: two bytes A1 B2 with room for three come back as A1 B2 EE. A SoC reply
    // starts from the same echo, which is how it gets the request's header.
    for (uint32_t i = 0; i < out_len; ++i)
        out[i] = i < in_len ? in[i] : 0xEE;
    if (soc && out_len >= 21) {
        out[18] = peer->soc_code;
        // The bound writes whole words only. With out_len 29 the words go to offsets 21 and 25,
        // since 25 + 3 is still below 29; with 28 the second would be left out.
        for (uint32_t i = 21; i + 3 < out_len; i += 4) {
            const quint32 word = 0x11223344u + (i - 21) / 4;
            std::memcpy(out + i, &word, 4);
        }
    }
    // The driver call succeeds whatever soc_code is, so a failed answer in the SoC tests comes
    // from the result code in byte 18 and not from a failed call.
    return 1;
}

// Builds a register request on the heap. operate_regs() takes it over, also when it refuses the
// request, so the callers never delete it. The widths are defaults that a test may overwrite
// before it passes the request on.
SQvRegBaseParam *register_request(quint8 kind, quint32 address, quint32 count, const QList<quint32> &data)
{
    auto *request = new SQvRegBaseParam;
    request->kind = kind;
    request->addr_bytes = 1;
    request->data_bytes = 2;
    request->address = address;
    request->count = count;
    // QList shares its storage on copy: until this record is freed, the caller's list is not
    // detached. The tests use that to see that the adapter has let the record go.
    request->data = data;
    if (kind == QV_STEP_READ_LIST) {
        request->entry_count = 1;
        request->entries = {SQvRegListEntry{2, quint32(address)}};
    }
    return request;
}

}  // namespace

class CQvCommAdapterTest : public QObject
{
    Q_OBJECT

private:
    // Loaded once for the whole run and shared by the tests, so init() and cleanup() both reset it
    // to keep one test's registers, calls and planned failures from the next.
    CQvFakeDriverLibrary fake;
    // adb on interface "ADB" is the fake, with no device.
    CQvFakeAdbDevice adb_device{qv_fake_adb_dir()};
    // The fake holds this object's address as its user pointer, so it has to be a member that
    // outlives the calls; init() assigns new contents in place.
    SPassThrough peer;
    // The adapter uses the log and the board, so it is declared after them: members are destroyed
    // in reverse order, and it goes first even without cleanup().
    std::unique_ptr<CQvSimBridgeBoard> board;
    std::unique_ptr<CQvLogRecorder> log;
    std::unique_ptr<CQvCommAdapter> adapter;
    // Shared by the requests that need no special settings. It has no ui_protocol and no
    // dev_protocol, so those take their defaults; the time-out of 100 keeps unanswered requests
    // short.
    QvAdapterParams params{{"dev_addr", 0x34}, {"timeout", 100}};

    // Builds the adapter and brings it onto the interface under test. Type 0 is logged in
    // directly, the other types are reached through change_comm_type().
    void make_adapter(quint32 comm_type)
    {
        adapter = std::make_unique<CQvCommAdapter>(nullptr, nullptr, 0, log->global(), 64, 1,
                                                   CQvFakeDriverLibrary::path(), CQvFakeDriverLibrary::test_class(),
                                                   SQvBridgeConfig{1, k_read_code, k_write_code});
        if (comm_type != 0)
            adapter->change_comm_type(comm_type);
        else
            adapter->log_in(false);
        // Drops what construction and log-in have logged and written, so that a test can compare
        // the whole log or count board requests from zero. The fake driver's calls are not cleared
        // here.
        log->take();
        board->clear_history();
    }

    // Something left for the board or the driver.
    int sent() const { return board->written_reports().size() + int(fake.call_count()); }

    // One request of the kind; the records' lists are shared with data, so
    // that the test sees when the adapter has freed them.
    SQvCommRxParam issue(ERequest kind, QList<quint32> &data)
    {
        // The answer is returned as a copy, so the caller can keep it across later requests.
        switch (kind) {
        case READ:
        case WRITE:
        case LIST:
            return *adapter->operate_regs(register_request(kind == READ    ? QV_STEP_READ_REGS
                                                           : kind == WRITE ? QV_STEP_WRITE_REGS
                                                                           : QV_STEP_READ_LIST,
                                                           0x10, 2, data),
                                          &params);
        // The list is handed over by pointer and stays the caller's; no record is allocated for
        // it, unlike the other kinds.
        case GLOBAL: {
            SQvGlobalAdapterParam global;
            global.module = 0x01;
            global.event = 0x01;
            global.ioctl_code = k_pass_code;
            global.out_count = 4;
            return *adapter->send_global_command(&data, &global);
        }
        // The SoC record shares the caller's list just as a register record does. No protocol is
        // given here, which soc_framing_follows_the_last_protocol() relies on.
        case SOC: {
            auto *request = new SQvSocBaseParam;
            request->address = 0x20;
            request->count = 2;
            request->data = data;
            SQvSocAdapterParam soc;
            soc.timeout = 100;
            soc.ioctl_code = k_pass_code;
            soc.out_count = 2;
            return *adapter->send_soc_command(request, &soc);
        }
        // The board runs its application and gives no answer to this, so on a bridge interface the
        // call lasts for the time-out in params.
        case BOOT: {
            auto *request = new SQvBootBaseParam;
            request->command = 0xE0;
            return *adapter->send_boot_command(request, &params);
        }
        }
        return SQvCommRxParam();
    }

private slots:
    // When initTestCase() fails, Qt Test runs none of the test functions, so the others can take
    // the fake library as loaded.
    void initTestCase() { QVERIFY2(fake.load(), qPrintable(fake.error())); }

    // Runs before every data row, not just once for each slot. The fake is reset before it is set
    // up, as the reset would otherwise drop the codes and the interface again.
    void init()
    {
        fake.reset();
        fake.set_register_codes(k_read_code, k_write_code);
        // The one interface of the fake driver, so its index is 0, the value that
        // leaving_the_driver_bridge_logs_it_out() expects while it is open.
        fake.add_interface("/dev/fake0", true);
        peer = SPassThrough();
        fake.set_passthrough(pass_through, &peer);
        board = std::make_unique<CQvSimBridgeBoard>();
        // Has to be in place before a test calls make_adapter(), whose log-in looks for the board.
        board->install();
        log = std::make_unique<CQvLogRecorder>();
    }

    // Qt Test calls this after a failed test too. The adapter goes first because it still refers
    // to the log, the board and the driver; the fake is reset last, when nothing has it open.
    void cleanup()
    {
        adapter.reset();
        log.reset();
        board.reset();
        fake.reset();
    }

    // The map gives three keys and leaves the rest out, so the checks show both sides: addr_endian
    // 1 arrives as dev_comm, while the protocol falls back to 3 and the time-out to 500.
    void parameter_readers_take_defaults_and_log_one_line()
    {
        make_adapter(0);
        QvAdapterParams map{{"dev_addr", 0x34}, {"addr_endian", 1}, {"module", 7}};
        SQvRegAdapterParam reg;
        QVERIFY(adapter->check_usb_param(&map, &reg));
        QCOMPARE(reg.ui_protocol, quint16(3));
        QCOMPARE(reg.dev_comm, quint16(1));
        QCOMPARE(reg.dev_addr, quint16(0x34));
        QCOMPARE(reg.timeout, quint16(500));
        SQvRegAdapterParam adb;
        QVERIFY(adapter->check_adb_param(&map, &adb));
        SQvRegAdapterParam win;
        QVERIFY(adapter->check_win_param(&map, &win));
        QCOMPARE(win.dev_addr, quint16(0x34));
        SQvBootAdapterParam boot;
        QVERIFY(adapter->check_boot_param(&map, &boot));
        SQvGlobalAdapterParam global;
        QVERIFY(adapter->check_global_param(&map, &global));
        QCOMPARE(global.module, quint16(7));
        // The whole list is compared, letter for letter and in call order: each reader logs
        // exactly one line, and a change of wording breaks this test. The win line prints the
        // address in decimal, so 0x34 shows as 52.
        QCOMPARE(log->take(),
                 (QStringList{"3|0|Checked usb adaptar parameters: protocol(3/0) addr(0x34) endian(1/0) timeout(500).",
                              "3|0|Checked adb adaptar parameters: endian(1/0) timeout(500).",
                              "3|0|Checked win adaptar parameters: addr(52) endian(1/0).",
                              "3|0|Checked boot adaptar parameters: protocol(3) timeout(500).",
                              "3|0|Checked global adaptar parameters: protocol(3) module(7) event(0) timeout(500)."}));

        // A null map and a null target record are each refused with false.
        QVERIFY(!adapter->check_usb_param(nullptr, &reg));
        QVERIFY(!adapter->check_boot_param(&map, nullptr));
        // Here the adapter gets a null log pointer. The win reader then refuses a map that it
        // accepted above, while the usb reader still works without one.
        CQvCommAdapter bare(nullptr, nullptr, 5, nullptr, 64, 1, QString(), GUID{}, SQvBridgeConfig{});
        QVERIFY(!bare.check_win_param(&map, &win));
        QVERIFY(bare.check_usb_param(&map, &reg));
    }

    // Sends one request of one kind on one interface and checks two separate facts: whether
    // anything went out to a peer, and whether the answer is good. A boot command on IIC, for
    // example, goes out but fails.
    void each_interface_reaches_its_link()
    {
        QFETCH(quint32, comm_type);
        QFETCH(int, kind);
        QFETCH(bool, reaches);
        QFETCH(bool, ok);
        make_adapter(comm_type);
        QList<quint32> data{0x0102, 0x0304};
        // Compared with a count taken before, since the log-in may have left calls on the driver
        // side that make_adapter() does not clear.
        const int before = sent();
        const SQvCommRxParam answer = issue(ERequest(kind), data);
        QCOMPARE(sent() > before, reaches);
        QCOMPARE(answer.ok, ok);
        QVERIFY(!answer.plug);
        // The request and its lists are gone.
        QVERIFY(data.isDetached());
    }

    void each_interface_reaches_its_link_data()
    {
        QTest::addColumn<quint32>("comm_type");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reaches");
        QTest::addColumn<bool>("ok");
        // The type is held apart from the row number because the two part at the end: the seventh
        // row, index 6, is type 7, which stands for an unknown interface.
        const struct
        {
            const char *name;
            quint32 type;
        } interfaces[] = {{"IIC", 0}, {"SPI", 1}, {"ADB", 2}, {"MIPI", 3}, {"UART", 4}, {"WIN", 5}, {"7", 7}};
        const char *kinds[] = {"read", "write", "list", "global", "soc", "boot"};
        // What reaches a link; a boot command reaches the bridge but a board
        // that runs its application does not answer it.
        const bool reaches[7][6] = {
            {true, true, false, true, true, true},       // IIC
            {true, true, false, true, true, true},       // SPI
            {false, false, false, false, false, false},  // ADB: the adb link, without a device
            {false, false, false, true, false, true},    // MIPI
            {false, false, false, false, false, false},  // UART
            {true, true, false, true, true, false},      // WIN
            {false, false, false, false, false, false},  // unknown
        };
        // Makes 42 rows, seven interfaces by six kinds. For MIPI, just "global" and "boot" have
        // reaches set, and of these only "global" is expected to be ok.
        for (int i = 0; i < 7; ++i) {
            for (int k = 0; k < 6; ++k) {
                const bool ok = reaches[i][k] && k != BOOT;
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(interfaces[i].name, kinds[k])))
                    << interfaces[i].type << k << reaches[i][k] << ok;
            }
        }
    }

    // Tests both sides of the limit: 256 registers are refused with nothing sent, 255 go out.
    void requests_of_more_than_255_registers_are_refused()
    {
        QFETCH(quint32, comm_type);
        make_adapter(comm_type);
        const int before = sent();
        const SQvCommRxParam *answer = adapter->operate_regs(register_request(QV_STEP_READ_REGS, 0, 256, {}), &params);
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QStringLiteral("Invalid args"));
        QCOMPARE(sent(), before);
        // 255 registers go out (their answer fits the driver bridge's record,
        // not one bridge report).
        answer = adapter->operate_regs(register_request(QV_STEP_READ_REGS, 0, 255, {}), &params);
        // The count from the start still serves, because the refused request has just been shown
        // to leave it unchanged.
        QVERIFY(sent() > before);
        if (comm_type == 5)
            QCOMPARE(int(answer->len), 255);
    }

    void requests_of_more_than_255_registers_are_refused_data()
    {
        QTest::addColumn<quint32>("comm_type");
        QTest::newRow("IIC") << 0u;
        QTest::newRow("WIN") << 5u;
    }

    // An address, and in word mode a register's value, is one 32-bit
    // number on every link: wider, its upper bytes would repeat its lower
    // ones (another register, a folded value). Such a request is refused
    // and says why; raw bytes of a wide register go out.
    void widths_beyond_a_word_are_refused_data()
    {
        // The last two rows mark the limits of the rule: four bytes is the widest that passes for
        // both address and value, and five-byte registers pass once word mode is off. The refused
        // rows cover bridge and driver, reads and writes.
        QTest::addColumn<quint32>("comm_type");
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<bool>("word_mode");
        QTest::addColumn<bool>("refused");
        QTest::newRow("IIC write of 5-byte registers") << 0u << quint8(QV_STEP_WRITE_REGS) << 1 << 5 << true << true;
        QTest::newRow("SPI read of 8-byte registers") << 1u << quint8(QV_STEP_READ_REGS) << 1 << 8 << true << true;
        QTest::newRow("IIC read at 5-byte addresses") << 0u << quint8(QV_STEP_READ_REGS) << 5 << 1 << true << true;
        QTest::newRow("WIN write of 5-byte registers") << 5u << quint8(QV_STEP_WRITE_REGS) << 1 << 5 << true << true;
        QTest::newRow("WIN read at 6-byte addresses") << 5u << quint8(QV_STEP_READ_REGS) << 6 << 2 << true << true;
        QTest::newRow("IIC read of 4-byte registers at 4-byte addresses")
            << 0u << quint8(QV_STEP_READ_REGS) << 4 << 4 << true << false;
        QTest::newRow("IIC read of 5-byte registers as bytes")
            << 0u << quint8(QV_STEP_READ_REGS) << 1 << 5 << false << false;
    }

    void widths_beyond_a_word_are_refused()
    {
        QFETCH(quint32, comm_type);
        QFETCH(quint8, kind);
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(bool, word_mode);
        QFETCH(bool, refused);
        make_adapter(comm_type);
        const int before = sent();
        SQvRegBaseParam *request = register_request(kind, 0x10, 1, kind == QV_STEP_WRITE_REGS ? QList<quint32>{0x11223344}
                                                                                           : QList<quint32>{});
        // Set after the helper has filled in its own widths of 1 and 2. The request is not yet
        // with the adapter, so it may still be changed.
        request->addr_bytes = quint8(addr_bytes);
        request->data_bytes = quint8(data_bytes);
        request->word_mode = word_mode;
        const SQvCommRxParam *answer = adapter->operate_regs(request, &params);
        // One comparison covers both kinds of row: a refused request must leave the count as it
        // was, an accepted one must raise it.
        QCOMPARE(sent() == before, refused);
        // For an accepted width the test asks only that the request goes out; whether the answer
        // is good is left open.
        if (!refused)
            return;
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QStringLiteral("Invalid args"));
        const QStringList records = log->records();
        // Looks for the fixed start of the line anywhere in the log, so the reason after it may be
        // reworded without breaking the test.
        QVERIFY2(std::any_of(records.cbegin(), records.cend(),
                             [](const QString &line) { return line.contains(QLatin1String("Register request refused: ")); }),
                 qPrintable(records.join(QLatin1Char('\n'))));
    }

    // A null parameter map, a null request, or both end in a refusal, not a crash.
    void null_requests_are_invalid_args()
    {
        make_adapter(0);
        QList<quint32> data{1, 2};
        const SQvCommRxParam *answer = adapter->operate_regs(register_request(QV_STEP_READ_REGS, 0, 1, data), nullptr);
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QStringLiteral("Invalid args"));
        // The record was valid and only its parameters were missing; the adapter must free it on
        // this path as well, or each refused call would leak one.
        QVERIFY(data.isDetached());
        QCOMPARE(adapter->send_global_command(nullptr, nullptr)->message, QStringLiteral("Invalid args"));
        QCOMPARE(adapter->send_soc_command(nullptr, nullptr)->message, QStringLiteral("Invalid args"));
        QCOMPARE(adapter->send_boot_command(nullptr, &params)->message, QStringLiteral("Invalid args"));
    }

    // With dev_protocol 1 in the map, a register read leaves as a SoC command. The checks on the
    // payload fix where address, module and event stand in the frame.
    void register_access_as_a_soc_command()
    {
        QFETCH(QvAdapterParams, map);
        QFETCH(bool, ok);
        make_adapter(0);
        // The delay sits between the time-outs of the rows: a wait of 0 ends before the answer
        // comes, while 1000 and a missing key, whose default is 500 in the usb reader, outlast
        // 150.
        board->set_latency(150);
        board->set_soc_word(0x20, 0xCAFE);
        const SQvCommRxParam *answer = adapter->operate_regs(register_request(QV_STEP_READ_REGS, 0x20, 1, {}), &map);
        QCOMPARE(answer->ok, ok);
        const QList<SQvSimBridgeRequest> requests = board->requests();
        // Exactly one request, in the failing row too: without a wait the command is still sent,
        // just once, and it is the answer that is missed.
        QCOMPARE(requests.size(), 1);
        const SQvSimBridgeRequest &soc = requests.first();
        QCOMPARE(soc.command, quint8(0x40));
        QCOMPARE(soc.sub_command, quint8(0x01));
        QCOMPARE(quint8(soc.payload.at(0)), quint8(1));      // word
        QCOMPARE(quint8(soc.payload.at(6)), quint8(4));      // one word to read
        QCOMPARE(quint8(soc.payload.at(13)), quint8(0x34));  // dev_addr
        QCOMPARE(quint8(soc.payload.at(16)), quint8(2));     // module
        QCOMPARE(quint8(soc.payload.at(17)), quint8(0x11));  // event
        if (ok)
            QCOMPARE(answer->message, QStringLiteral("Soc operation OK"));
    }

    void register_access_as_a_soc_command_data()
    {
        QTest::addColumn<QvAdapterParams>("map");
        QTest::addColumn<bool>("ok");
        // Without a time-out it waits as long as any register request.
        QTest::newRow("no timeout key") << QvAdapterParams{{"dev_protocol", 1}, {"dev_addr", 0x34}} << true;
        QTest::newRow("timeout 0: a read that does not wait")
            << QvAdapterParams{{"dev_protocol", 1}, {"dev_addr", 0x34}, {"timeout", 0}} << false;
        QTest::newRow("timeout 1000") << QvAdapterParams{{"dev_protocol", 1}, {"dev_addr", 0x34}, {"timeout", 1000}}
                                      << true;
    }

    // Protocol 2 is not a known one. The refusal has to come before anything is written, so the
    // board's history must still be as empty as make_adapter() left it.
    void unknown_device_protocol_is_invalid_args()
    {
        make_adapter(0);
        QvAdapterParams map{{"dev_protocol", 2}};
        const SQvCommRxParam *answer = adapter->operate_regs(register_request(QV_STEP_READ_REGS, 0, 1, {}), &map);
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QStringLiteral("Invalid args"));
        QVERIFY(board->written_reports().isEmpty());
    }

    // A SoC request names no protocol of its own, so the adapter uses the one that the last
    // request with a parameter map has set. Order of calls therefore matters: the boot command
    // sets 1, under which the SoC request fails unsent; the read, whose map has no ui_protocol,
    // sets the default 3 again, and the same SoC request succeeds.
    void soc_framing_follows_the_last_protocol()
    {
        make_adapter(0);
        QvAdapterParams boot_params{{"ui_protocol", 1}, {"timeout", 20}};
        auto *boot = new SQvBootBaseParam;
        boot->command = 0xE0;
        adapter->send_boot_command(boot, &boot_params);
        // Taken after the boot command, so that whatever that one wrote is not counted against the
        // SoC request.
        const int before = board->written_reports().size();
        QList<quint32> data;
        const SQvCommRxParam answer = issue(SOC, data);
        QVERIFY(!answer.ok);
        QCOMPARE(board->written_reports().size(), before);
        // A register request sets the protocol again.
        issue(READ, data);
        QVERIFY(issue(SOC, data).ok);
    }

    void answers_go_by_signal_only_for_requests_posted_by_signal()
    {
        // Type 4 has no link behind it, so each request fails without waiting for a peer. What is
        // left to test is the way the answer travels.
        make_adapter(4);
        QList<SQvCommRxParam> heard;
        QList<QThread *> threads;
        QObject context;
        connect(
            adapter.get(), &CQvCommAdapter::sig_comm_changed, &context,
            [&](SQvCommRxParam *answer) {
                // Copies the answer out of the pointer, so that the later checks do not depend on
                // how long the adapter keeps it.
                heard << *answer;
                threads << QThread::currentThread();
            },
            Qt::QueuedConnection);
        QList<quint32> data{1};
        SQvGlobalAdapterParam global;

        // A direct call returns its answer only, flag or not.
        adapter->set_answer_by_signal(true);
        QVERIFY(!adapter->send_global_command(&data, &global)->ok);
        // The connection is queued, so an empty list right after the call would prove nothing;
        // pending events have to be worked off first.
        QVERIFY(qv_drain_thread_of(adapter.get()));
        QVERIFY(heard.isEmpty());

        // Posted by signal: answered by signal too, also when failed.
        QVERIFY(QMetaObject::invokeMethod(adapter.get(), "send_global_command", Qt::QueuedConnection,
                                          Q_ARG(QList<quint32> *, &data), Q_ARG(SQvGlobalAdapterParam *, &global)));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, k_wait_ms);
        QVERIFY(!heard.first().ok);
        QVERIFY(!heard.first().plug);

        adapter->set_answer_by_signal(false);
        QVERIFY(QMetaObject::invokeMethod(adapter.get(), "send_global_command", Qt::QueuedConnection,
                                          Q_ARG(QList<quint32> *, &data), Q_ARG(SQvGlobalAdapterParam *, &global)));
        QVERIFY(qv_drain_thread_of(adapter.get()));
        // Still the one answer from before: with the flag off, the second posted request added
        // none.
        QCOMPARE(heard.size(), 1);
    }

    // Unlike the answers to requests, a plug answer is sent as a signal without
    // set_answer_by_signal() being called.
    void plug_answers_are_always_emitted()
    {
        QFETCH(quint32, comm_type);
        QFETCH(quint16, release);
        QFETCH(quint16, extra);
        board->set_application_ids(0x5D17, release == 0x2001 ? 0x1001 : 0x1001, release);
        make_adapter(comm_type);
        QList<SQvCommRxParam> heard;
        QObject context;
        // Connected after make_adapter(), so an answer from its own log-in is not heard and the
        // count of one belongs to the log-in below.
        connect(
            adapter.get(), &CQvCommAdapter::sig_comm_changed, &context,
            [&](SQvCommRxParam *answer) { heard << *answer; }, Qt::QueuedConnection);
        QVERIFY(adapter->log_in(true));
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, k_wait_ms);
        QVERIFY(heard.first().plug);
        QVERIFY(heard.first().ok);
        QCOMPARE(heard.first().state, quint16(0));
        // For the bridge, extra follows the board's release: 3 for 0x1000 and 4 for 0x2001. For
        // the driver bridge it is not compared, and the 0 in that row is just a filler.
        if (comm_type != 5)
            QCOMPARE(heard.first().extra, extra);
        QVERIFY(adapter->is_device_open());
    }

    void plug_answers_are_always_emitted_data()
    {
        QTest::addColumn<quint32>("comm_type");
        QTest::addColumn<quint16>("release");
        QTest::addColumn<quint16>("extra");
        QTest::newRow("bridge, built-in frames") << 0u << quint16(0x1000) << quint16(3);
        QTest::newRow("bridge, frame library") << 1u << quint16(0x2001) << quint16(4);
        QTest::newRow("driver bridge") << 5u << quint16(0x1000) << quint16(0);
    }

    // What "open" means depends on the interface. For type 0 it follows the board, so it ends with
    // the unplugging and log-out; types 2, 4 and 5 report open here, even ADB with no device
    // attached; an unknown type never does.
    void device_open_by_interface()
    {
        make_adapter(0);
        QVERIFY(adapter->is_device_open());
        board->unplug();
        adapter->log_out(false);
        QVERIFY(!adapter->is_device_open());
        for (quint32 type : {2u, 4u, 5u}) {
            adapter->change_comm_type(type);
            QVERIFY(adapter->is_device_open());
            QCOMPARE(adapter->get_comm_type(), type);
        }
        adapter->change_comm_type(9);
        QVERIFY(!adapter->is_device_open());
        QMap<QString, QString> settings{{"max_payload", "128"}};
        // The same settings are refused on the unknown type 9 and accepted on type 1, although the
        // board is still unplugged: the interface decides, not the device.
        QVERIFY(!adapter->set_comm_param(&settings));
        adapter->change_comm_type(1);
        QVERIFY(adapter->set_comm_param(&settings));
        QVERIFY(!adapter->set_comm_param(nullptr));
    }

    // Changing the interface has to close the driver, shown by the open index going from 0 to -1,
    // and leave the bridge link open in its place.
    void leaving_the_driver_bridge_logs_it_out()
    {
        make_adapter(5);
        QCOMPARE(fake.open_index(), 0);
        adapter->change_comm_type(0);
        QCOMPARE(fake.open_index(), -1);
        QCOMPARE(adapter->get_comm_type(), 0u);
        QVERIFY(adapter->is_device_open());
    }

    void driver_bridge_registers()
    {
        make_adapter(5);
        // Each byte has its own value, so that a wrong byte or register order would show in the
        // words and in the raw bytes.
        fake.set_reg(0x10, 0x04030201);
        fake.set_reg(0x11, 0x08070605);
        fake.set_reg(0x12, 0x0C0B0A09);
        auto *read = register_request(QV_STEP_READ_REGS, 0x10, 3, {});
        const SQvCommRxParam *answer = adapter->operate_regs(read, &params);
        QVERIFY(answer->ok);
        QCOMPARE(answer->len, quint16(3));
        QCOMPARE(answer->data[0], 0x04030201u);
        QCOMPARE(answer->data[2], 0x0C0B0A09u);
        QCOMPARE(answer->message, QStringLiteral("Communication success"));

        // Without word mode the length counts bytes: two driver registers of four bytes give 8.
        // They come lowest byte first, so 0x04030201 starts with 0x01 and the second register ends
        // with 0x08.
        auto *raw = register_request(QV_STEP_READ_REGS, 0x10, 2, {});
        raw->word_mode = false;
        answer = adapter->operate_regs(raw, &params);
        QCOMPARE(answer->len, quint16(8));
        QCOMPARE(answer->data[0], 0x01u);
        QCOMPARE(answer->data[7], 0x08u);

        // Registers without a value are written as 0.
        answer = adapter->operate_regs(register_request(QV_STEP_WRITE_REGS, 0x40, 3, {0xAB}), &params);
        QVERIFY(answer->ok);
        QCOMPARE(fake.reg(0x40), 0xABu);
        QCOMPARE(fake.reg(0x41), 0u);
        QCOMPARE(fake.reg(0x42), 0u);

        // Plans one failure, for the next driver call. The write must then report an error of its
        // own and not the success of the call before.
        fake.fail_ioctls(1);
        answer = adapter->operate_regs(register_request(QV_STEP_WRITE_REGS, 0x40, 1, {1}), &params);
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QStringLiteral("Write register error"));
    }

    // Follows one SoC command through the driver in both directions: the exact bytes that go out,
    // then the answer made from the peer's reply and its result code.
    void driver_bridge_soc_pass_through()
    {
        QFETCH(quint8, code);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        make_adapter(5);
        peer.soc_code = code;
        auto *request = new SQvSocBaseParam;
        request->address = 0x20000000;
        request->count = 1;
        request->data = {0xA1B2C3D4};
        SQvSocAdapterParam soc;
        soc.word = 0x0102;
        soc.dev_addr = 0x34;
        soc.dev_comm = 2;
        soc.module = 0x15;
        soc.event = 0x16;
        soc.ioctl_code = k_pass_code;
        soc.out_count = 2;
        const SQvCommRxParam *answer = adapter->send_soc_command(request, &soc);
        QCOMPARE(answer->ok, ok);
        QCOMPARE(answer->message, message);
        const QList<SQvFakeDriverCall> calls = fake.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().code, k_pass_code);
        // Room for the 21-byte header plus two words of four bytes, 29 in all, so pass_through()
        // fills in exactly two words.
        QCOMPARE(calls.first().out_len, 4u * 2 + 21);
        // Numbers stand lowest byte first. word 0x0102 opens as 02 01, the address ends in 20 at
        // byte 11, then come dev_comm 02, dev_addr 34, the pair 08 01 by which pass_through()
        // knows a SoC request, module 15 and event 16. The data word follows the 21-byte header as
        // D4 C3 B2 A1.
        QCOMPARE(calls.first().in, QByteArray::fromHex("020104000000000000000020023408011516000000D4C3B2A1"));
        if (ok) {
            QCOMPARE(answer->len, quint16(2));
            QCOMPARE(answer->data[0], 0x11223344u);
            QCOMPARE(answer->data[1], 0x11223345u);
        }
    }

    void driver_bridge_soc_pass_through_data()
    {
        QTest::addColumn<quint8>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("result 0") << quint8(0) << true << QStringLiteral("Communication success");
        QTest::newRow("handshake error") << quint8(0x10) << false << QStringLiteral("Handshake error");
        // A code without a text of its own still fails the answer but leaves the success message
        // standing, so callers have to go by ok and not by the message.
        QTest::newRow("code not listed") << quint8(0x77) << false << QStringLiteral("Communication success");
    }

    // With -1 the reply size, 4 * count + 21, would be 17 and too short even for the header. The
    // count is refused before a driver call is made.
    void driver_bridge_soc_refuses_a_negative_answer_count()
    {
        make_adapter(5);
        auto *request = new SQvSocBaseParam;
        SQvSocAdapterParam soc;
        soc.ioctl_code = k_pass_code;
        soc.out_count = -1;
        const SQvCommRxParam *answer = adapter->send_soc_command(request, &soc);
        QVERIFY(!answer->ok);
        QCOMPARE(answer->message, QStringLiteral("Invalid parameter"));
        QCOMPARE(fake.calls().size(), 0);
    }

    // Each word goes out as its low byte, so 0x1A1 and 0x2B2 are sent as A1 B2. The reply is
    // unpacked one byte to a word, and out_count 3 brings back the peer's padding byte as the
    // third.
    void driver_bridge_global_command()
    {
        make_adapter(5);
        QList<quint32> data{0x1A1, 0x2B2};
        SQvGlobalAdapterParam global;
        global.ioctl_code = k_pass_code;
        global.out_count = 3;
        const SQvCommRxParam *answer = adapter->send_global_command(&data, &global);
        QVERIFY(answer->ok);
        QCOMPARE(answer->len, quint16(3));
        QCOMPARE(answer->data[0], 0xA1u);
        QCOMPARE(answer->data[1], 0xB2u);
        QCOMPARE(answer->data[2], 0xEEu);
        QCOMPARE(fake.calls().first().in, QByteArray::fromHex("A1B2"));
    }

    // Calls the static unpacker directly, with no adapter or driver, so that lengths and flags can
    // be tried which the fake would not produce.
    void driver_bridge_answers_unpacked()
    {
        QFETCH(int, plug);
        QFETCH(int, ok);
        QFETCH(int, kind);
        QFETCH(bool, word_mode);
        QFETCH(QByteArray, bytes);
        QFETCH(int, rx_len);
        QFETCH(bool, answer_ok);
        QFETCH(QList<quint32>, words);
        QFETCH(QString, message);

        SQvWinDriverCommRxParam rx;
        rx.plug = quint8(plug);
        rx.ok = quint8(ok);
        rx.len = quint16(rx_len);
        std::memcpy(rx.data, bytes.constData(), size_t(bytes.size()));
        rx.message = QStringLiteral("client text");
        SQvCommRxParam answer;
        // Preset to values no row expects for the state, and to a marker text, so the test can
        // tell a field that was cleared from one that was left alone.
        answer.state = 9;
        answer.message = QStringLiteral("before");
        CQvCommAdapter::unpack_win_answer(rx, quint8(kind), word_mode, &answer);
        QCOMPARE(answer.ok, answer_ok);
        QCOMPARE(answer.plug, plug != 0);
        QCOMPARE(answer.state, quint16(0));
        QCOMPARE(int(answer.len), words.size());
        for (int i = 0; i < words.size(); ++i)
            QCOMPARE(answer.data[i], words.at(i));
        QCOMPARE(answer.message, message);
    }

    void driver_bridge_answers_unpacked_data()
    {
        QTest::addColumn<int>("plug");
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("word_mode");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rx_len");
        QTest::addColumn<bool>("answer_ok");
        QTest::addColumn<QList<quint32>>("words");
        QTest::addColumn<QString>("message");
        const QByteArray eight = QByteArray::fromHex("0102030405060708");
        QTest::newRow("log-in") << 1 << 1 << 0 << true << QByteArray() << 0 << true << QList<quint32>{}
                                << "client text";
        // Reads and writes that succeed leave the message as it was, hence "before"; the log-in
        // and the failed row take over the client's text.
        QTest::newRow("read, one word per register")
            << 0 << 1 << 0 << true << eight << 8 << true << QList<quint32>{0x04030201, 0x08070605} << "before";
        // The length rules, not the buffer: eight bytes are there, but a length of 3 gives three
        // words.
        QTest::newRow("read, one word per byte")
            << 0 << 1 << 0 << false << eight << 3 << true << QList<quint32>{1, 2, 3} << "before";
        QTest::newRow("write") << 0 << 1 << 1 << true << eight << 8 << true << QList<quint32>{} << "before";
        // A header of 21 bytes and one word. Bytes 21 and 24 are its lowest and highest, so 0x78
        // and 0x12 make 0x12000078.
        QByteArray soc(25, '\0');
        soc[21] = 0x78;
        soc[24] = 0x12;
        QTest::newRow("SoC, result 0") << 0 << 1 << 2 << true << soc << 25 << true << QList<quint32>{0x12000078}
                                       << "before";
        // Changes the result code for the next row only: the row above holds its own copy, as
        // QByteArray detaches on write.
        soc[18] = 0x30;
        QTest::newRow("SoC, read ram error")
            << 0 << 1 << 2 << true << soc << 25 << false << QList<quint32>{} << "Read ram error";
        // Four bytes do not reach the result code in byte 18, so the answer keeps the driver's ok
        // and carries no words.
        QTest::newRow("SoC, reply shorter than its header")
            << 0 << 1 << 2 << true << QByteArray(4, '\0') << 4 << true << QList<quint32>{} << "before";
        // A failed answer that claims 1024 is cut to 256 entries, all zero. The test reads
        // answer.data up to len, so an uncut length would take it, and any other reader, past the
        // end.
        QList<quint32> kept;
        for (int i = 0; i < 256; ++i)
            kept << 0;
        QTest::newRow("failed, length kept within the answer")
            << 0 << 0 << 0 << true << QByteArray() << 1024 << false << kept << "client text";
    }
};

// Supplies a QCoreApplication without a GUI; its event loop is what delivers the queued signals
// and calls in these tests.
QTEST_GUILESS_MAIN(CQvCommAdapterTest)
#include "test_comm_adapter.moc"
