// The driver bridge's exports, through the fake kernel driver built from the
// same code: what reaches the driver, what comes back, results and state.

#include <QtTest>

#include "bridge/regio_relay.h"
#include "support/fake_driver_library.h"

namespace {

// The three codes differ, so the code recorded with a driver call tells whether it came from a
// register read, a register write or a pass-through request.
constexpr quint32 k_read_code = 0x80102001u;
constexpr quint32 k_write_code = 0x40102002u;
constexpr quint32 k_pass_code = 0xC0102003u;

// Only the mode varies between tests. The two codes must be the ones init() gives the fake driver,
// or it would not take the requests for register calls.
SQvBridgeConfig config(int32_t mode)
{
    return SQvBridgeConfig{mode, k_read_code, k_write_code};
}

// The four fixed fields in the middle never reach the driver: the request bytes expected below
// hold dev, address and count alone.
SQvWinDriverCommRegOperateCfg request(quint32 dev, quint32 address, quint32 count)
{
    return SQvWinDriverCommRegOperateCfg{dev, 1, 0, 4, 0, address, count};
}

// Takes two hex digits for each byte, in memory order, so the word 0x34 is written 34000000 with
// its low byte first.
QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Answers a pass-through request with its input reversed, preceded by 0xA5.
int reverse_handler(uint32_t, const uint8_t *in, uint32_t in_len, uint8_t *out, uint32_t out_len, void *user)
{
    // The user pointer is the test's own counter. It goes up on every run of the handler, whatever
    // the lengths, so a test can tell whether a request got this far.
    ++*static_cast<int *>(user);
    // A request may ask for no reply at all, and then there is no room even for the marker.
    if (out_len > 0)
        out[0] = 0xA5;
    // Both bounds are needed, as the input may be longer or shorter than the room after the
    // marker. Input 1, 2 with an out_len of 3 gives A5 02 01; with a longer reply the bytes after
    // that are left as they were.
    for (uint32_t i = 0; i < in_len && i + 1 < out_len; ++i)
        out[i + 1] = in[in_len - 1 - i];
    return 1;
}

}  // namespace

// Each test runs between init() and cleanup() on one shared fake. The usual order is to list
// interfaces, call the bridge's init, make the calls, then look at what the fake recorded. A test
// that leaves out open_device() does so because init itself, or the lack of a device, is its
// subject.
class CQvBridgeExportsTest : public QObject
{
    Q_OBJECT

private:
    // Loaded once for the whole run, so its state would pass from one test to the next without the
    // reset in init().
    CQvFakeDriverLibrary fake;
    GUID guid = CQvFakeDriverLibrary::test_class();

    // One interface that opens, initialised in the given mode.
    void open_device(int32_t mode)
    {
        // The interface has to be listed before the bridge's init, which does the searching and
        // opening.
        fake.add_interface("/dev/fake0", true);
        const SQvBridgeConfig cfg = config(mode);
        // A failed QCOMPARE returns from this helper only. The test is marked as failed, but the
        // calling slot still runs on, without a device.
        QCOMPARE(fake.init(&guid, &cfg), int32_t(QV_BRIDGE_OK));
    }

private slots:
    // When this slot fails, Qt Test runs none of the tests, so they need not check that the
    // library is there.
    void initTestCase() { QVERIFY2(fake.load(), qPrintable(fake.error())); }

    void init()
    {
        // The reset comes first, so each test starts from a bare fake and then gets the same codes
        // as config() hands to the bridge.
        fake.reset();
        fake.set_register_codes(k_read_code, k_write_code);
    }

    void cleanup()
    {
        // This also runs after a test that stopped at a failed check, so its device does not stay
        // open for the next one. With nothing open the call is harmless.
        fake.uninit();
        // Nothing taken inside a call outlives it.
        QCOMPARE(fake.live_allocations(), 0u);
        // Init takes a device list to search, and has to give it back on the paths that fail as
        // well.
        QCOMPARE(fake.live_lists(), 0u);
    }

    // A write is a single driver call. Its input is dev, address and count as 32-bit words
    // followed by the values, here 12 + 2 * 4 = 20 bytes.
    void write_hands_the_driver_header_and_words()
    {
        open_device(1);
        const SQvWinDriverCommRegOperateCfg req = request(0x34, 0x40, 2);
        const quint32 values[2] = {0x102, 0xABC};
        QCOMPARE(fake.write_regs(&req, values), int32_t(QV_BRIDGE_OK));

        const QList<SQvFakeDriverCall> calls = fake.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].code, k_write_code);
        QCOMPARE(calls[0].in, bytes("34000000"
                                    "40000000"
                                    "02000000"
                                    "02010000"
                                    "BC0A0000"));
        // A write asks for no reply, so its success is judged by the call's result alone.
        QCOMPARE(calls[0].out_len, 0u);
        // Addresses count registers and not bytes: the second value lands at 0x41, not at 0x44.
        QCOMPARE(fake.reg(0x40), 0x102u);
        QCOMPARE(fake.reg(0x41), 0xABCu);
    }

    // A read sends the three header words and gets back the register words with no header before
    // them, so three registers need 3 * 4 = 12 reply bytes.
    void read_sends_the_header_and_returns_the_reply()
    {
        open_device(1);
        // Four different bytes in one word show up a swapped byte order, which 0xFFFFFFFF could
        // not.
        fake.set_reg(0x10, 0x11223344);
        fake.set_reg(0x11, 0xA5);
        fake.set_reg(0x12, 0xFFFFFFFF);
        const SQvWinDriverCommRegOperateCfg req = request(0x1A, 0x10, 3);
        quint32 values[3] = {};
        QCOMPARE(fake.read_regs(&req, values), int32_t(QV_BRIDGE_OK));
        QCOMPARE(values[0], 0x11223344u);
        QCOMPARE(values[1], 0xA5u);
        QCOMPARE(values[2], 0xFFFFFFFFu);

        const QList<SQvFakeDriverCall> calls = fake.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].code, k_read_code);
        QCOMPARE(calls[0].in, bytes("1A000000"
                                    "10000000"
                                    "03000000"));
        QCOMPARE(calls[0].out_len, 12u);
    }

    // A count of 0 is neither an error nor a shortcut. The driver still gets its one call, with a
    // reply length of 0, and the caller's word is not touched.
    void read_of_nothing_sends_the_header_alone()
    {
        open_device(1);
        const SQvWinDriverCommRegOperateCfg req = request(0x34, 0x7, 0);
        quint32 value = 0xDEADBEEF;
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_OK));
        QCOMPARE(value, 0xDEADBEEFu);
        const QList<SQvFakeDriverCall> calls = fake.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].in, bytes("34000000"
                                    "07000000"
                                    "00000000"));
        QCOMPARE(calls[0].out_len, 0u);
    }

    void reply_bytes_the_driver_left_are_zero()
    {
        open_device(1);
        fake.set_reg(0, 1);
        fake.set_reg(1, 2);
        fake.set_reg(2, 3);
        // Eight bytes are two of the three words asked for. The third must come back as 0, not as
        // the register's 3 nor the caller's 0xFFFFFFFF, and the short reply still counts as
        // success.
        fake.set_reply_limit(8);
        const SQvWinDriverCommRegOperateCfg req = request(0, 0, 3);
        quint32 values[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        QCOMPARE(fake.read_regs(&req, values), int32_t(QV_BRIDGE_OK));
        QCOMPARE(values[0], 1u);
        QCOMPARE(values[1], 2u);
        QCOMPARE(values[2], 0u);
    }

    // In mode 0 the bridge answers register calls itself: reads give zeros and writes succeed
    // without effect. It still needs an open device for that.
    void mode_zero_keeps_registers_away_from_the_driver()
    {
        open_device(0);
        // The register is not zero, so a read that did reach the driver would show.
        fake.set_reg(0x20, 0x55);
        const SQvWinDriverCommRegOperateCfg req = request(0x34, 0x20, 3);
        quint32 values[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        QCOMPARE(fake.read_regs(&req, values), int32_t(QV_BRIDGE_OK));
        QCOMPARE(values[0], 0u);
        QCOMPARE(values[1], 0u);
        QCOMPARE(values[2], 0u);
        QCOMPARE(values[3], 0xFFFFFFFFu);  // only count words are written

        const quint32 words[3] = {7, 8, 9};
        QCOMPARE(fake.write_regs(&req, words), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.call_count(), 0u);
        // Had the write gone through, this register would now hold 7.
        QCOMPARE(fake.reg(0x20), 0x55u);

        // Pass-through requests ignore the mode.
        int handled = 0;
        fake.set_passthrough(reverse_handler, &handled);
        const quint8 in[2] = {1, 2};
        quint8 out[3] = {};
        QCOMPARE(fake.send_ioctl(k_pass_code, 2, 3, in, out), int32_t(QV_BRIDGE_OK));
        QCOMPARE(handled, 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 3), bytes("A50201"));
        // This is the only call the driver has seen in the whole test, the pass-through one.
        QCOMPARE(fake.call_count(), 1u);
    }

    void other_modes_refuse_register_calls()
    {
        // Init accepts a mode it has no register path for and opens the device. The refusal comes
        // only with the register calls.
        open_device(2);
        const SQvWinDriverCommRegOperateCfg req = request(0x34, 0x20, 2);
        // The start values are not zero, so an untouched buffer can be told from the zeros of mode
        // 0.
        quint32 values[2] = {0xAAAAAAAA, 0xBBBBBBBB};
        QCOMPARE(fake.read_regs(&req, values), int32_t(QV_BRIDGE_INVALID_OPERATE));
        QCOMPARE(values[0], 0xAAAAAAAAu);
        QCOMPARE(fake.write_regs(&req, values), int32_t(QV_BRIDGE_INVALID_OPERATE));
        // The argument check comes first.
        QCOMPARE(fake.read_regs(&req, nullptr), int32_t(QV_BRIDGE_INVALID_PARAM));
        QCOMPARE(fake.call_count(), 0u);

        int handled = 0;
        fake.set_passthrough(reverse_handler, &handled);
        quint8 out[1] = {};
        // A null input is fine as long as its length is 0. The one reply byte has room for the
        // marker only.
        QCOMPARE(fake.send_ioctl(k_pass_code, 0, 1, nullptr, out), int32_t(QV_BRIDGE_OK));
        QCOMPARE(out[0], quint8(0xA5));
    }

    void calls_without_a_device_answer_invalid_handle()
    {
        // The same request succeeds below in mode 0 once a device is open, so it is the missing
        // device alone that gets it refused.
        const SQvWinDriverCommRegOperateCfg req = request(0x34, 0, 1);
        quint32 value = 0x12345678;
        quint8 out[4] = {9, 9, 9, 9};
        // Before any init, in mode 0 as well.
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(fake.write_regs(&req, &value), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(fake.send_ioctl(k_pass_code, 0, 4, nullptr, out), int32_t(QV_BRIDGE_INVALID_HANDLE));

        open_device(0);
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.uninit(), int32_t(QV_BRIDGE_OK));
        // An index of -1 means that the fake has no interface open.
        QCOMPARE(fake.open_index(), -1);
        // The successful read in mode 0 has set the word to 0. It is put back so that the check
        // further down can show that the refused calls left it alone.
        value = 0x12345678;
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(fake.write_regs(&req, &value), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(fake.send_ioctl(k_pass_code, 0, 4, nullptr, out), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(value, 0x12345678u);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 4), bytes("09090909"));

        // A second uninit does nothing.
        const quint32 closes = fake.close_count();
        QCOMPARE(fake.uninit(), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.close_count(), closes);
        QCOMPARE(fake.call_count(), 0u);

        // And init works again afterwards.
        const SQvBridgeConfig cfg = config(0);
        // Uninit closes the device but does not take the interface off the list, so the search
        // finds it again.
        QCOMPARE(fake.init(&guid, &cfg), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_OK));
    }

    // One argument is valid in each row, so the null one must be the reason for the refusal.
    void null_init_arguments_keep_the_configuration_data()
    {
        QTest::addColumn<bool>("null_guid");
        QTest::newRow("no class") << true;
        QTest::newRow("no configuration") << false;
    }
    void null_init_arguments_keep_the_configuration()
    {
        QFETCH(bool, null_guid);
        open_device(1);
        // This mode differs from the active one on purpose. If it were taken over despite the null
        // class, the read below would be answered without the driver and the call count would be
        // 0.
        const SQvBridgeConfig zero_mode = config(0);
        if (null_guid)
            QCOMPARE(fake.init(nullptr, &zero_mode), int32_t(QV_BRIDGE_INVALID_PARAM));
        else
            QCOMPARE(fake.init(&guid, nullptr), int32_t(QV_BRIDGE_INVALID_PARAM));
        // The arguments are checked before the earlier device is closed. An init that gets past
        // that check and then fails does lose the device, as
        // second_init_closes_the_earlier_device() shows.
        QCOMPARE(fake.open_index(), 0);  // the device stays open

        // Still mode 1 with the earlier read code.
        const SQvWinDriverCommRegOperateCfg req = request(1, 2, 1);
        quint32 value = 0;
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.call_count(), 1u);
        QCOMPARE(fake.calls()[0].code, k_read_code);
    }

    // The opens column holds one flag for each interface in search order. Path queries fail from
    // the index in detail_failure_from on, and UINT32_MAX lets them all work. A result of 0 is
    // success, and attempts counts the opens tried, the successful one included.
    void init_finds_the_first_interface_that_opens_data()
    {
        QTest::addColumn<QList<bool>>("opens");
        QTest::addColumn<quint32>("detail_failure_from");
        QTest::addColumn<bool>("other_class");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("open_index");
        QTest::addColumn<quint32>("attempts");

        QTest::newRow("first opens") << QList<bool>{true, true} << UINT32_MAX << false << 0 << 0 << 1u;
        // Interfaces 0 and 1 refuse and 2 opens, which makes three attempts.
        QTest::newRow("later one opens") << QList<bool>{false, false, true} << UINT32_MAX << false << 0 << 2 << 3u;
        QTest::newRow("none opens") << QList<bool>{false, false} << UINT32_MAX << false << 2 << -1 << 2u;
        // An empty list is not the same as a list that cannot be had, which
        // unavailable_device_list() covers and which has another result.
        QTest::newRow("no interface") << QList<bool>{} << UINT32_MAX << false << 2 << -1 << 0u;
        QTest::newRow("other class") << QList<bool>{true} << UINT32_MAX << true << 2 << -1 << 0u;
        // Interface 0 is tried and refuses. The query for interface 1 then fails, which ends the
        // search although that interface would have opened, so there is one attempt.
        QTest::newRow("path query fails: later ones untried")
            << QList<bool>{false, true} << 1u << false << 2 << -1 << 1u;
        // More members than an 8-bit index could count.
        QList<bool> many;
        // Three hundred refusals put the interface that opens at index 300. An index that wrapped
        // at 256 would start over at 0 and never get there.
        for (int i = 0; i < 300; ++i)
            many.append(false);
        many.append(true);
        QTest::newRow("301st opens") << many << UINT32_MAX << false << 0 << 300 << 301u;
    }
    void init_finds_the_first_interface_that_opens()
    {
        QFETCH(QList<bool>, opens);
        QFETCH(quint32, detail_failure_from);
        QFETCH(bool, other_class);
        QFETCH(int, result);
        QFETCH(int, open_index);
        QFETCH(quint32, attempts);

        // Interfaces are searched in the order they are added, so the loop index is also the index
        // that open_index() reports.
        for (int i = 0; i < opens.size(); ++i)
            fake.add_interface("/dev/fake" + QByteArray::number(i), opens[i]);
        fake.set_detail_failure(detail_failure_from);
        GUID cls = guid;
        // A single bit in the last byte is enough for another class, so a comparison that stopped
        // short of the full GUID would be noticed. The change is made to a copy because guid is
        // shared by the tests.
        if (other_class)
            cls.Data4[7] ^= 1;
        const SQvBridgeConfig cfg = config(1);
        QCOMPARE(fake.init(&cls, &cfg), int32_t(result));
        QCOMPARE(fake.open_index(), open_index);
        QCOMPARE(fake.open_attempts(), attempts);

        const SQvWinDriverCommRegOperateCfg req = request(0, 0, 1);
        quint32 value = 0;
        // The read shows that init's result and the bridge's state agree: a failed search leaves
        // no handle that a later call could use.
        QCOMPARE(fake.read_regs(&req, &value),
                 int32_t(result == QV_BRIDGE_OK ? QV_BRIDGE_OK : QV_BRIDGE_INVALID_HANDLE));
    }

    void unavailable_device_list()
    {
        // This interface would open, so only the missing list can make init fail. The search ends
        // before any open is tried.
        fake.add_interface("/dev/fake0", true);
        fake.set_list_unavailable(1);
        const SQvBridgeConfig cfg = config(1);
        QCOMPARE(fake.init(&guid, &cfg), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(fake.open_attempts(), 0u);
        QCOMPARE(fake.open_index(), -1);
    }

    void second_init_closes_the_earlier_device()
    {
        open_device(0);
        const SQvBridgeConfig cfg = config(1);
        // The interface is exclusive: reopening it works only once the
        // earlier handle is closed.
        QCOMPARE(fake.init(&guid, &cfg), int32_t(QV_BRIDGE_OK));
        // The earlier handle was closed once, and by init itself, as the test never calls uninit.
        QCOMPARE(fake.close_count(), 1u);
        QCOMPARE(fake.open_index(), 0);
        const SQvWinDriverCommRegOperateCfg req = request(0, 0, 1);
        quint32 value = 0;
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.call_count(), 1u);  // now in mode 1

        // A failed init leaves no device behind.
        fake.set_list_unavailable(1);
        QCOMPARE(fake.init(&guid, &cfg), int32_t(QV_BRIDGE_INVALID_HANDLE));
        // The earlier device was closed before the search failed, and it is not opened again.
        QCOMPARE(fake.open_index(), -1);
        QCOMPARE(fake.read_regs(&req, &value), int32_t(QV_BRIDGE_INVALID_HANDLE));
    }

    // The check tells whether the device init opened is still there, and
    // changes nothing: a device pulled out stays open on nothing until
    // uninit or the next init, and the driver hears nothing of the check.
    void check_tells_whether_the_open_device_is_still_there()
    {
        QCOMPARE(fake.check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));  // nothing open yet
        open_device(1);
        QCOMPARE(fake.check_device(), int32_t(QV_BRIDGE_OK));

        // Pulled out, then the same path plugged again: another device.
        fake.fake_reset();
        fake.set_class(&guid);
        QCOMPARE(fake.check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));
        fake.add_interface("/dev/fake0", true);
        // The path is back but the device behind it is new, so a check that compared paths alone
        // would wrongly answer OK.
        QCOMPARE(fake.check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));
        QCOMPARE(fake.close_count(), 0u);
        QCOMPARE(fake.call_count(), 0u);

        // The next init lets go of the old handle and opens the new device.
        const SQvBridgeConfig cfg = config(1);
        QCOMPARE(fake.init(&guid, &cfg), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.check_device(), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.uninit(), int32_t(QV_BRIDGE_OK));
        QCOMPARE(fake.check_device(), int32_t(QV_BRIDGE_INVALID_HANDLE));
    }

    void driver_failures_leave_the_output_alone()
    {
        open_device(1);
        int handled = 0;
        fake.set_passthrough(reverse_handler, &handled);
        // The next three driver calls fail, which the read, the write and the first pass-through
        // request use up in that order. The fourth call works again.
        fake.fail_ioctls(3);
        const SQvWinDriverCommRegOperateCfg req = request(0x34, 0x40, 2);
        quint32 values[2] = {0x5555, 0x6666};
        QCOMPARE(fake.read_regs(&req, values), int32_t(QV_BRIDGE_READ_ERROR));
        QCOMPARE(values[0], 0x5555u);
        QCOMPARE(values[1], 0x6666u);
        QCOMPARE(fake.write_regs(&req, values), int32_t(QV_BRIDGE_WRITE_ERROR));
        QCOMPARE(fake.reg(0x40), 0u);
        const quint8 in[1] = {1};
        quint8 out[2] = {7, 7};
        QCOMPARE(fake.send_ioctl(k_pass_code, 1, 2, in, out), int32_t(QV_BRIDGE_IOCTL_ERROR));
        QCOMPARE(out[0], quint8(7));
        // The failed request was counted as a call, yet it never got to the handler.
        QCOMPARE(handled, 0);
        QCOMPARE(fake.call_count(), 3u);
        // The device stays open after failures.
        QCOMPARE(fake.send_ioctl(k_pass_code, 1, 2, in, out), int32_t(QV_BRIDGE_OK));
        QCOMPARE(out[0], quint8(0xA5));
        QCOMPARE(out[1], quint8(1));
    }

    void passthrough_carries_bytes_both_ways()
    {
        open_device(1);
        int handled = 0;
        fake.set_passthrough(reverse_handler, &handled);
        const quint8 in[4] = {0x10, 0x20, 0x30, 0x40};
        // The filling shows which bytes are copied back. The marker and four input bytes make
        // five, so the sixth must turn from 0xEE into 0.
        quint8 out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        QCOMPARE(fake.send_ioctl(k_pass_code, 4, 6, in, out), int32_t(QV_BRIDGE_OK));
        // The whole reply length comes back, zeros where the driver wrote nothing.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 6), bytes("A54030201000"));
        const QList<SQvFakeDriverCall> calls = fake.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].code, k_pass_code);
        QCOMPARE(calls[0].in, bytes("10203040"));
        QCOMPARE(calls[0].out_len, 6u);
    }

    // A null buffer is refused only when its length says that there should be bytes. With both
    // lengths 0 the request is valid and does reach the driver.
    void null_buffers_with_lengths_are_refused_data()
    {
        QTest::addColumn<bool>("null_in");
        QTest::addColumn<quint32>("in_len");
        QTest::addColumn<bool>("null_out");
        QTest::addColumn<quint32>("out_len");
        QTest::addColumn<int>("result");
        QTest::newRow("null input with length") << true << 3u << false << 2u << 2;
        QTest::newRow("null output with length") << false << 3u << true << 2u << 2;
        QTest::newRow("both null, no lengths") << true << 0u << true << 0u << 0;
    }
    void null_buffers_with_lengths_are_refused()
    {
        QFETCH(bool, null_in);
        QFETCH(quint32, in_len);
        QFETCH(bool, null_out);
        QFETCH(quint32, out_len);
        QFETCH(int, result);
        open_device(1);
        int handled = 0;
        fake.set_passthrough(reverse_handler, &handled);
        const quint8 in[4] = {1, 2, 3, 4};
        quint8 out[4] = {};
        QCOMPARE(fake.send_ioctl(k_pass_code, in_len, out_len, null_in ? nullptr : in, null_out ? nullptr : out),
                 int32_t(result));
        // A refused request must be stopped before the driver, so the handler runs only in the row
        // that succeeds.
        QCOMPARE(handled, result == 0 ? 1 : 0);

        const SQvWinDriverCommRegOperateCfg req = request(0, 0, 1);
        quint32 value = 0;
        QCOMPARE(fake.read_regs(nullptr, &value), int32_t(QV_BRIDGE_INVALID_PARAM));
        QCOMPARE(fake.write_regs(&req, nullptr), int32_t(QV_BRIDGE_INVALID_PARAM));
    }

    void counts_too_large_for_32_bits_are_refused_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<quint32>("count");
        // The reply would need 0x40000000 * 4 = 2^32 bytes, which wraps to 0 in 32 bits and would
        // pass for a tiny buffer.
        QTest::newRow("read of 2^30 registers") << false << 0x40000000u;
        QTest::newRow("read of the largest count") << false << UINT32_MAX;
        // The words alone still fit, 0x3FFFFFFD * 4 = 0xFFFFFFF4, but the 12 header bytes bring
        // the sum to exactly 2^32. It is the smallest count that no longer fits.
        QTest::newRow("write whose header does not fit") << true << 0x3FFFFFFDu;
        QTest::newRow("write of 2^30 registers") << true << 0x40000000u;
    }
    void counts_too_large_for_32_bits_are_refused()
    {
        QFETCH(bool, write);
        QFETCH(quint32, count);
        open_device(1);
        // Taken after open_device(), because init allocates memory too.
        const quint32 before = fake.allocation_count();
        const SQvWinDriverCommRegOperateCfg req = request(0, 0, count);
        // One word stands in for the huge buffer. That works only because the refusal comes before
        // any value is read or written.
        quint32 value = 0x77;
        const int32_t result = write ? fake.write_regs(&req, &value) : fake.read_regs(&req, &value);
        QCOMPARE(result, int32_t(QV_BRIDGE_NO_RESOURCES));
        QCOMPARE(value, 0x77u);
        QCOMPARE(fake.allocation_count(), before);  // refused before taking memory
        QCOMPARE(fake.call_count(), 0u);
    }

    void failed_allocations_answer_no_resources_data()
    {
        QTest::addColumn<QString>("call");
        // The number of allocations that succeed before one fails. With 1 the first buffer has
        // already been taken, and the bridge has to give it back on its way out.
        QTest::addColumn<int>("skip");
        QTest::newRow("init: path buffer") << "init" << 0;
        QTest::newRow("read: request") << "read" << 0;
        QTest::newRow("read: reply") << "read" << 1;
        QTest::newRow("write: buffer") << "write" << 0;
        QTest::newRow("pass-through: input") << "ioctl" << 0;
        QTest::newRow("pass-through: output") << "ioctl" << 1;
    }
    void failed_allocations_answer_no_resources()
    {
        QFETCH(QString, call);
        QFETCH(int, skip);
        int handled = 0;
        fake.set_passthrough(reverse_handler, &handled);
        // For the init row the interface is only listed, so that the call under test is the one
        // that opens it.
        if (call != "init")
            open_device(1);
        else
            fake.add_interface("/dev/fake0", true);
        // This has to come after open_device(), whose own allocation would otherwise meet the
        // failure.
        fake.fail_allocation(skip);

        const SQvBridgeConfig cfg = config(1);
        const SQvWinDriverCommRegOperateCfg req = request(0, 0, 2);
        quint32 values[2] = {0x31, 0x32};
        const quint8 in[2] = {1, 2};
        quint8 out[2] = {0x41, 0x42};
        int32_t result = -1;
        if (call == "init")
            result = fake.init(&guid, &cfg);
        else if (call == "read")
            result = fake.read_regs(&req, values);
        else if (call == "write")
            result = fake.write_regs(&req, values);
        else
            result = fake.send_ioctl(k_pass_code, 2, 2, in, out);
        QCOMPARE(result, int32_t(QV_BRIDGE_NO_RESOURCES));
        // Both buffers of a read or a pass-through request are taken before the driver is called,
        // so not even a failure on the second one leaves a request half done.
        QCOMPARE(fake.call_count(), 0u);
        QCOMPARE(values[0], 0x31u);
        QCOMPARE(out[0], quint8(0x41));
        QCOMPARE(handled, 0);
        if (call == "init")
            QCOMPARE(fake.open_index(), -1);
        // cleanup() checks that whatever was taken before the failure is back.
    }
};

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CQvBridgeExportsTest)
#include "test_bridge_exports.moc"
