// The driver-bridge client against the fake kernel driver library, loaded by
// path as the program loads the bridge library; variants lack one export.

#include <QtTest>

#include <QTemporaryDir>

#include <memory>

#include "comm/win_driver_comm.h"
#include "core/global_function.h"
#include "core/log_operate.h"
#include "support/fake_driver_library.h"

namespace {

// The read and write codes go both to the fake in init() and to the client in its SQvBridgeConfig,
// and the two sides must agree for register requests to be recognised. k_pass_code belongs to
// neither setting, so a request with it reaches the pass-through handler instead.
constexpr quint32 k_read_code = 0x80102001u;
constexpr quint32 k_write_code = 0x40102002u;
constexpr quint32 k_pass_code = 0xC0102003u;

// The order matters: tests compare the whole load log with a list built from this one, so it must
// follow the order in which the client looks the exports up. It also supplies the rows of
// library_without_one_export(), so a new export added here gets its own missing-export case.
const QStringList k_exports = {"qv_check_device", "qv_init",   "qv_read_regs",
                               "qv_send_ioctl",   "qv_uninit", "qv_write_regs"};

// Answers a pass-through request with the sum of its input bytes in every
// reply byte.
int sum_handler(uint32_t, const uint8_t *in, uint32_t in_len, uint8_t *out, uint32_t out_len, void *)
{
    // The sum is kept to eight bits and wraps at 256. The input 01 02 03 10 gives 0x16, and an
    // empty input gives 0.
    quint8 sum = 0;
    for (uint32_t i = 0; i < in_len; ++i)
        sum = static_cast<quint8>(sum + in[i]);
    for (uint32_t i = 0; i < out_len; ++i)
        out[i] = sum;
    return 1;
}

// Only address and count vary between tests; the other fields stay fixed. The count is in 32-bit
// registers, so a count of 3 yields a 12-byte answer.
SQvWinDriverCommRegOperateCfg request(quint32 address, quint32 count)
{
    return SQvWinDriverCommRegOperateCfg{0x34, 1, 0, 4, 0, address, count};
}

// Copies the bytes out, so the result stays valid when a later call rewrites the answer record.
// Only the first len bytes are taken, which lets one comparison check both length and content.
QByteArray answer_bytes(const SQvWinDriverCommRxParam *answer)
{
    return QByteArray(reinterpret_cast<const char *>(answer->data), answer->len);
}

}  // namespace

// Each test slot runs between init() and cleanup() with a fresh log writer, global object and log
// spy, while the loaded fake library and the log folder last for the whole run. A client hands out
// one answer record again and again, so tests read a value before the next call changes it, or
// rely on the fields that a failed call leaves alone.
class CQvWinDriverCommTest : public QObject
{
    Q_OBJECT

private:
    CQvFakeDriverLibrary fake;
    QTemporaryDir log_dir;
    std::unique_ptr<CQvLogOperate> log_writer;
    std::unique_ptr<CQvGlobalFunction> global;
    std::unique_ptr<QSignalSpy> log_spy;

    // The client loads the library and looks up its exports while it is being constructed, but
    // does not log in; tests do that themselves. It holds a plain pointer to global, so it must go
    // before cleanup() destroys that object, which a local variable in the test ensures.
    std::unique_ptr<CQvWinDriverComm> client(const QString &variant = QString(), int32_t mode = 1)
    {
        return std::make_unique<CQvWinDriverComm>(nullptr, global.get(), CQvFakeDriverLibrary::path(variant),
                                                  CQvFakeDriverLibrary::test_class(),
                                                  SQvBridgeConfig{mode, k_read_code, k_write_code});
    }

    // The records logged so far as "level|shown|text", then forgotten.
    QStringList take_log()
    {
        // The signal carries text, level and the shown flag in that order; the string puts level
        // and flag first. An error shown to the user reads "2|1|load dll fail!".
        QStringList records;
        for (const QList<QVariant> &record : *log_spy)
            records << QStringLiteral("%1|%2|%3")
                           .arg(static_cast<int>(record.at(1).value<EQvLogType>()))
                           .arg(record.at(2).toBool() ? 1 : 0)
                           .arg(record.at(0).toString());
        // Clearing here means a comparison covers just the records made since the previous
        // take_log(), so tests also call it to drop the load messages.
        log_spy->clear();
        return records;
    }

    // A resolved export is logged at level 0 and not shown, while a missing one is logged at level
    // 2 and shown.
    static QString resolved(const QString &name) { return "0|0|get win dll " + name + " function success!"; }
    static QString unresolved(const QString &name) { return "2|1|get win dll " + name + " function fail!"; }

private slots:
    void initTestCase()
    {
        // The spies store signal arguments as QVariant, and the tests take the answer pointer back
        // with value<>(), so the pointer type has to be known to the meta-type system first.
        qRegisterMetaType<SQvWinDriverCommRxParam *>();
        // The test loads the same library path that client() passes on, so what is set up through
        // fake is what the client meets.
        QVERIFY2(fake.load(), qPrintable(fake.error()));
        QVERIFY(log_dir.isValid());
    }

    void init()
    {
        // The reset comes first, to drop the state left by an earlier test; the codes and the one
        // openable interface are then set on a clean fake.
        fake.reset();
        fake.set_register_codes(k_read_code, k_write_code);
        fake.add_interface("/dev/fake0", true);
        // Built in order of dependence: the global object takes the log writer, and the spy takes
        // the global object.
        log_writer = std::make_unique<CQvLogOperate>(nullptr, false, "test", "1", log_dir.path() + "/Log");
        global = std::make_unique<CQvGlobalFunction>(nullptr, log_writer.get(), false);
        log_spy = std::make_unique<QSignalSpy>(global.get(), &CQvGlobalFunction::m_print_log);
    }

    void cleanup()
    {
        fake.reset();
        // Torn down in the reverse order of init(), so neither the spy nor the global object
        // outlives what it points to.
        log_spy.reset();
        global.reset();
        log_writer.reset();
    }

    void loading_resolves_every_export_by_name()
    {
        // Construction alone must produce the records; there is no log-in here.
        auto comm = client();
        QStringList expected;
        for (const QString &name : k_exports)
            expected << resolved(name);
        QCOMPARE(take_log(), expected);
    }

    void reads_after_log_in()
    {
        auto comm = client();
        // Drops the export records of the construction, so that the later log checks see the
        // log-in alone.
        take_log();
        QSignalSpy answers(comm.get(), &CQvWinDriverComm::sig_comm_changed);

        // No device yet: the library answers "Invalid handle".
        SQvWinDriverCommRegOperateCfg req = request(0x10, 3);
        SQvWinDriverCommRxParam *answer = comm->read_regs(&req);
        QCOMPARE(answer->ok, quint8(0));
        // plug tells the two kinds of answer apart: 1 for a log-in, log-out or device event, 0 for
        // the result of a register or pass-through request.
        QCOMPARE(answer->plug, quint8(0));
        QCOMPARE(answer->message, QString("Invalid handle"));
        // The failed read came back through the return value, so the signal has not fired.
        QCOMPARE(answers.size(), 0);

        QVERIFY(comm->log_in());
        QCOMPARE(answers.size(), 1);
        const auto *plug = answers.at(0).at(0).value<SQvWinDriverCommRxParam *>();
        QCOMPARE(plug, answer);  // the one record
        QCOMPARE(plug->plug, quint8(1));
        QCOMPARE(plug->ok, quint8(1));
        QCOMPARE(plug->message, QString("Communication success"));
        QCOMPARE(take_log(), QStringList{"0|1|Win Driver log in OK"});

        // The values are chosen so that byte order shows: registers are stored low byte first, so
        // 0x04030201 becomes 01 02 03 04 and the three registers together read 01 to 0C.
        fake.set_reg(0x10, 0x04030201);
        fake.set_reg(0x11, 0x08070605);
        fake.set_reg(0x12, 0x0C0B0A09);
        answer = comm->read_regs(&req);
        QCOMPARE(answer->ok, quint8(1));
        QCOMPARE(answer->plug, quint8(0));
        QCOMPARE(answer->len, quint16(12));
        QCOMPARE(answer_bytes(answer), QByteArray::fromHex("0102030405060708090A0B0C"));
        QCOMPARE(answer->message, QString("Communication success"));

        // A failed read keeps the data of the earlier answer.
        fake.fail_ioctls(1);
        // Another address and a smaller count make a wrongly updated answer visible: a rewritten
        // length would be 4 instead of 12.
        SQvWinDriverCommRegOperateCfg other = request(0x40, 1);
        answer = comm->read_regs(&other);
        QCOMPARE(answer->ok, quint8(0));
        QCOMPARE(answer->message, QString("Read register error"));
        QCOMPARE(answer->len, quint16(12));
        QCOMPARE(answer_bytes(answer), QByteArray::fromHex("0102030405060708090A0B0C"));
        QCOMPARE(answers.size(), 1);  // register answers are returned, not emitted
        // Neither the reads nor the failed one log anything, unlike a failed send_ioctl().
        QCOMPARE(take_log(), QStringList());
    }

    void writes_and_keeps_the_earlier_data()
    {
        auto comm = client();
        QVERIFY(comm->log_in());
        // Seeds the record with data that the writes must leave alone; it reads back low byte
        // first as DD CC BB AA.
        fake.set_reg(0x20, 0xAABBCCDD);
        SQvWinDriverCommRegOperateCfg read = request(0x20, 1);
        comm->read_regs(&read);

        SQvWinDriverCommRegOperateCfg req = request(0x40, 2);
        quint32 words[2] = {0x102, 0xABC};
        // The answer is the same record that the read filled, which is why its data can still be
        // checked after a write.
        SQvWinDriverCommRxParam *answer = comm->write_regs(&req, words);
        QCOMPARE(answer->ok, quint8(1));
        QCOMPARE(answer->plug, quint8(0));
        QCOMPARE(answer->message, QString("Communication success"));
        QCOMPARE(answer_bytes(answer), QByteArray::fromHex("DDCCBBAA"));
        // The two words land in consecutive registers, starting at the requested address.
        QCOMPARE(fake.reg(0x40), 0x102u);
        QCOMPARE(fake.reg(0x41), 0xABCu);

        fake.fail_ioctls(1);
        answer = comm->write_regs(&req, words);
        QCOMPARE(answer->ok, quint8(0));
        QCOMPARE(answer->message, QString("Write register error"));

        // Null arguments reach the library, which refuses them.
        answer = comm->write_regs(&req, nullptr);
        QCOMPARE(answer->ok, quint8(0));
        QCOMPARE(answer->message, QString("Invalid parameter"));
        QCOMPARE(answer_bytes(answer), QByteArray::fromHex("DDCCBBAA"));
    }

    void passes_requests_through()
    {
        auto comm = client();
        QVERIFY(comm->log_in());
        take_log();
        fake.set_passthrough(sum_handler, nullptr);

        SQvWinDriverCommIoctlCfg cfg;
        cfg.ioctl_code = k_pass_code;
        cfg.out_len = 5;
        // The handler adds 1 + 2 + 3 + 16 = 22, or 0x16, and fills all five reply bytes with it.
        cfg.in_data = {1, 2, 3, 0x10};
        SQvWinDriverCommRxParam *answer = comm->send_ioctl(&cfg);
        QCOMPARE(answer->ok, quint8(1));
        QCOMPARE(answer->plug, quint8(0));
        QCOMPARE(answer->len, quint16(5));
        QCOMPARE(answer_bytes(answer), QByteArray::fromHex("1616161616"));
        QCOMPARE(answer->message, QString("Communication success"));
        const QList<SQvFakeDriverCall> calls = fake.calls();
        // The log-in made no recorded call, so the list holds just the pass-through request, with
        // code, input and reply size unchanged.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].code, k_pass_code);
        QCOMPARE(calls[0].in, QByteArray::fromHex("01020310"));
        QCOMPARE(calls[0].out_len, 5u);

        // Fails the next request alone. The message then changes, while the five reply bytes of
        // the earlier success stay in the record.
        fake.fail_ioctls(1);
        answer = comm->send_ioctl(&cfg);
        QCOMPARE(answer->ok, quint8(0));
        QCOMPARE(answer->message, QString("Iocontrol error"));
        QCOMPARE(answer_bytes(answer), QByteArray::fromHex("1616161616"));
        QCOMPARE(take_log(), QStringList{"2|1|Win Driver send_ioctl error!"});

        // A null request calls nothing and fails with the code as it was.
        answer = comm->send_ioctl(nullptr);
        QCOMPARE(answer->ok, quint8(0));
        QCOMPARE(answer->message, QString("Iocontrol error"));
        // The two calls are the successful request and the one made to fail; the null request
        // added none.
        QCOMPARE(fake.call_count(), 2u);
    }

    // A request that makes no call never passes for the success before it.
    void a_request_without_a_call_after_a_success_fails()
    {
        auto comm = client();
        QVERIFY(comm->log_in());
        fake.set_passthrough(sum_handler, nullptr);
        SQvWinDriverCommIoctlCfg cfg;
        cfg.ioctl_code = k_pass_code;
        cfg.out_len = 2;
        cfg.in_data = {1, 2};
        SQvWinDriverCommRegOperateCfg req = request(0x20, 1);
        // Both kinds of request run on one client. Each round starts with a real success, so that
        // ok is 1 before the null request has to bring it back to 0.
        for (const bool passthrough : {true, false}) {
            SQvWinDriverCommRxParam *answer = passthrough ? comm->send_ioctl(&cfg) : comm->read_regs(&req);
            QCOMPARE(answer->ok, quint8(1));
            // The count goes on growing across the rounds, so it is compared with a snapshot and
            // not with a fixed number.
            const quint32 calls = fake.call_count();
            answer = passthrough ? comm->send_ioctl(nullptr) : comm->read_regs(nullptr);
            QCOMPARE(answer->ok, quint8(0));
            QCOMPARE(answer->plug, quint8(0));
            QCOMPARE(answer->message, QString("Communication success"));  // the code as it was
            QCOMPARE(fake.call_count(), calls);
        }
    }

    void replies_larger_than_the_answer_are_refused_data()
    {
        QTest::addColumn<bool>("passthrough");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<bool>("accepted");
        // The answer holds 1024 bytes, which is 256 registers of 4 bytes. The rows take the last
        // size that fits and the first that does not: 257 registers would need 1028 bytes.
        QTest::newRow("read of 256 registers") << false << 256u << true;
        QTest::newRow("read of 257 registers") << false << 257u << false;
        // 2^30 registers times 4 bytes is 2^32, which wraps to 0 in 32 bits. A size check on the
        // wrapped product would let this request through.
        QTest::newRow("read of 2^30 registers") << false << 0x40000000u << false;
        QTest::newRow("reply of 1024 bytes") << true << 1024u << true;
        QTest::newRow("reply of 1025 bytes") << true << 1025u << false;
        // The largest value that a 32-bit length can hold; cut to the 16 bits of len it would read
        // 65535.
        QTest::newRow("reply of 4 GiB - 1") << true << UINT32_MAX << false;
    }
    void replies_larger_than_the_answer_are_refused()
    {
        QFETCH(bool, passthrough);
        QFETCH(quint32, size);
        QFETCH(bool, accepted);
        auto comm = client();
        QVERIFY(comm->log_in());
        fake.set_passthrough(sum_handler, nullptr);
        // Marks the first register alone. In an accepted read, byte 0 is then 0x99 and byte 1023,
        // the top byte of register 255, is 0.
        fake.set_reg(0, 0x99);

        SQvWinDriverCommRxParam *answer = nullptr;
        SQvWinDriverCommRegOperateCfg req = request(0, size);
        SQvWinDriverCommIoctlCfg cfg;
        cfg.ioctl_code = k_pass_code;
        cfg.out_len = size;
        cfg.in_data = {7};
        answer = passthrough ? comm->send_ioctl(&cfg) : comm->read_regs(&req);
        if (accepted) {
            QCOMPARE(answer->ok, quint8(1));
            QCOMPARE(answer->len, quint16(1024));
            // The pass-through input is the single byte 7, so its sum fills the reply from the
            // first byte to the last.
            QCOMPARE(answer->data[0], quint8(passthrough ? 7 : 0x99));
            QCOMPARE(answer->data[1023], quint8(passthrough ? 7 : 0));
        } else {
            QCOMPARE(answer->ok, quint8(0));
            QCOMPARE(answer->message, QString("Invalid parameter"));
            // The length is still 0 because this client has had no successful request yet; a
            // refusal writes no data.
            QCOMPARE(answer->len, quint16(0));
            QCOMPARE(fake.call_count(), 0u);  // the library was not called
        }
    }

    void log_in_failure_answers_with_the_library_code()
    {
        // No interface of the class opens: the library answers 2.
        fake.reset();
        // The interface is listed but cannot be opened, so the log-in finds a device of the class
        // and still fails.
        fake.add_interface("/dev/fake0", false);
        auto comm = client();
        take_log();
        QSignalSpy answers(comm.get(), &CQvWinDriverComm::sig_comm_changed);
        // log_in() returns true although no device was opened. The outcome is in the emitted
        // answer, so callers must look at ok there and not at the return value.
        QVERIFY(comm->log_in());
        QCOMPARE(answers.size(), 1);
        const auto *answer = answers.at(0).at(0).value<SQvWinDriverCommRxParam *>();
        QCOMPARE(answer->plug, quint8(1));
        QCOMPARE(answer->ok, quint8(0));
        QCOMPARE(answer->message, QString("Invalid parameter"));
        QCOMPARE(take_log(), QStringList{"0|1|Win Driver log in error"});
    }

    void new_bridge_parameters_apply_at_the_next_log_in()
    {
        GUID other = CQvFakeDriverLibrary::test_class();
        // Flipping the lowest bit of Data1 gives a class that no interface of the fake belongs to,
        // so the first log-in has to fail.
        other.Data1 ^= 1;
        CQvWinDriverComm comm(nullptr, global.get(), CQvFakeDriverLibrary::path(), other,
                              SQvBridgeConfig{1, k_read_code, k_write_code});
        QSignalSpy answers(&comm, &CQvWinDriverComm::sig_comm_changed);
        comm.log_in();
        QCOMPARE(answers.size(), 1);
        // Checked before the second log-in, because both recorded signals hold a pointer to the
        // same record and the next answer overwrites ok.
        QCOMPARE(answers.at(0).at(0).value<SQvWinDriverCommRxParam *>()->ok, quint8(0));

        // Changes the class and the mode together. The successful log-in below proves that the
        // class was taken over, and the refused read proves the same for the mode.
        comm.set_bridge_param(CQvFakeDriverLibrary::test_class(), SQvBridgeConfig{2, k_read_code, k_write_code});
        comm.log_in();
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(1).at(0).value<SQvWinDriverCommRxParam *>()->ok, quint8(1));
        SQvWinDriverCommRegOperateCfg req = request(0, 1);
        QCOMPARE(comm.read_regs(&req)->message, QString("Invalid operate"));  // mode 2
    }

    void log_out_always_answers_ok()
    {
        auto comm = client();
        QSignalSpy answers(comm.get(), &CQvWinDriverComm::sig_comm_changed);
        QVERIFY(comm->log_in());
        SQvWinDriverCommRegOperateCfg req = request(0, 1);
        // Leaves a failure as the last result, to show that the log-out sets ok to 1 without
        // regard to it.
        fake.fail_ioctls(1);
        comm->read_regs(&req);  // last result: 5

        QVERIFY(comm->log_out());
        QCOMPARE(answers.size(), 2);
        const auto *answer = answers.at(1).at(0).value<SQvWinDriverCommRxParam *>();
        QCOMPARE(answer->plug, quint8(1));
        QCOMPARE(answer->ok, quint8(1));
        // The message still describes the failed read, so after a log-out ok and message do not
        // have to agree.
        QCOMPARE(answer->message, QString("Read register error"));
        // An index of -1 means that the fake has no interface open.
        QCOMPARE(fake.open_index(), -1);

        // The device is closed now.
        QCOMPARE(comm->read_regs(&req)->message, QString("Invalid handle"));
        // Logging out again with nothing open is allowed and gives one more answer.
        QVERIFY(comm->log_out());
        QCOMPARE(answers.size(), 3);
    }

    // A device event leaves the device opened at the log-in alone while it
    // is there, whatever else came or went. One pulled out (or pulled and
    // plugged again) is answered as lost; the link then logs in to what is
    // plugged now, at a removal too (a log-in that finds nothing then gives
    // no answer: the loss was answered).
    void device_events_keep_the_device_while_it_is_there_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("plugged");
        QTest::addColumn<QString>("answers");  // the plug answers' ok, in order
        // Each digit is the ok of one answer, so an empty string means that the event was passed
        // over in silence.
        QTest::newRow("still there, another device came") << "stays" << true << "";
        QTest::newRow("still there, another device went") << "stays" << false << "";
        // One answer, for the loss. The log-in that follows finds nothing and stays silent because
        // the event was a removal.
        QTest::newRow("pulled out") << "pulled" << false << "0";
        // The event was an arrival, so the failed log-in is answered as well: 0 for the loss, then
        // 0 for the log-in.
        QTest::newRow("pulled out, another device came") << "pulled" << true << "00";
        QTest::newRow("pulled and plugged again") << "replugged" << true << "01";
        // The event is a removal, yet the log-in finds the replugged device, and a success is
        // answered in either case.
        QTest::newRow("pulled and plugged again, another device went") << "replugged" << false << "01";
    }

    void device_events_keep_the_device_while_it_is_there()
    {
        QFETCH(QString, device);
        QFETCH(bool, plugged);
        QFETCH(QString, answers);
        auto comm = client();
        QVERIFY(comm->log_in());
        QString heard;
        // Connected after the log-in, so its answer is not heard. The lambda takes ok at once,
        // since two answers may follow each other within one device_changed() and share the
        // record.
        connect(comm.get(), &CQvWinDriverComm::sig_comm_changed, this,
                [&heard](SQvWinDriverCommRxParam *answer) { heard += QString::number(answer->ok); });
        if (device != "stays") {
            // The library's handle stays open on nothing.
            fake.fake_reset();
            const GUID guid = CQvFakeDriverLibrary::test_class();
            fake.set_class(&guid);
            // The interface comes back under the same name, so the name alone does not show that
            // the opened device was replaced.
            if (device == "replugged")
                fake.add_interface("/dev/fake0", true);
        }
        QVERIFY(comm->device_changed(plugged));
        QCOMPARE(heard, answers);
        // Index 0 is the single interface, either kept or opened again. A pulled device must end
        // at -1, so the stale handle has to be closed even when no new log-in succeeds.
        QCOMPARE(fake.open_index(), answers.endsWith('1') || device == "stays" ? 0 : -1);
        // Finding out whether the device is still there must not send it a request.
        QCOMPARE(fake.call_count(), 0u);
    }

    // There is no log-in and no earlier request, so the message shows the code that the client
    // starts with.
    void null_read_request_keeps_the_code()
    {
        auto comm = client();
        SQvWinDriverCommRxParam *answer = comm->read_regs(nullptr);
        QCOMPARE(answer->ok, quint8(0));
        QCOMPARE(answer->message, QString("Device not found"));  // the code after construction
        QCOMPARE(fake.call_count(), 0u);
    }

    void library_without_one_export_data()
    {
        QTest::addColumn<QString>("missing");
        for (const QString &name : k_exports)
            QTest::newRow(qPrintable(name)) << name;
    }
    void library_without_one_export()
    {
        QFETCH(QString, missing);
        // A variant is a library of its own with its own state, so the setup that init() gave to
        // fake has to be repeated on it.
        CQvFakeDriverLibrary variant(missing);
        QVERIFY2(variant.load(), qPrintable(variant.error()));
        variant.reset();
        variant.set_register_codes(k_read_code, k_write_code);
        variant.add_interface("/dev/fake0", true);

        auto comm = client(missing);
        QStringList expected;
        // One missing export must not stop the search: the names after it are still looked up and
        // logged in their places.
        for (const QString &name : k_exports)
            expected << (name == missing ? unresolved(name) : resolved(name));
        QCOMPARE(take_log(), expected);

        QSignalSpy answers(comm.get(), &CQvWinDriverComm::sig_comm_changed);
        QVERIFY(comm->log_in());
        // Without this export the log-in cannot be tried: log_in() still returns true, but no
        // answer is emitted and the missing function is logged again.
        if (missing == "qv_init") {
            QCOMPARE(answers.size(), 0);
            QCOMPARE(take_log(), QStringList{unresolved(missing)});
            return;
        }
        QCOMPARE(answers.size(), 1);
        QCOMPARE(take_log(), QStringList{"0|1|Win Driver log in OK"});

        if (missing == "qv_check_device") {
            // Whether the device is still the one opened cannot be told: a
            // device event counts it as gone, and the link logs in again to
            // the board still plugged. The missing export was told of once,
            // at loading.
            // (The answers share one record: each is read as it is given.)
            QStringList heard;
            connect(comm.get(), &CQvWinDriverComm::sig_comm_changed, this, [&heard](SQvWinDriverCommRxParam *rx) {
                heard << QStringLiteral("%1%2 %3").arg(rx->plug).arg(rx->ok).arg(rx->message);
            });
            QVERIFY(comm->device_changed(false));
            // The first digit is plug and the second is ok: first the loss, then the successful
            // new log-in. The texts are built inside the lambda, as the second answer overwrites
            // the first.
            QCOMPARE(heard, (QStringList{"10 Device not found", "11 Communication success"}));
            QCOMPARE(take_log(), (QStringList{"0|0|Lost win driver device.", "0|1|Win Driver log in OK"}));
            QCOMPARE(variant.open_index(), 0);
            variant.reset();
            return;
        }
        SQvWinDriverCommRegOperateCfg req = request(0, 1);
        quint32 word = 5;
        SQvWinDriverCommIoctlCfg cfg;
        cfg.ioctl_code = k_pass_code;
        // One reply byte and no input are enough, since the request must not get as far as the
        // library.
        cfg.out_len = 1;
        SQvWinDriverCommRxParam *answer = nullptr;
        QStringList logged;
        // Each branch uses the missing export once after a good log-in. The failed lookup is
        // logged again at that use, besides the record made at loading.
        if (missing == "qv_uninit") {
            QVERIFY(comm->log_out());
            // The log-out is still answered through the signal, but here with ok 0: the answer is
            // 1 only when the export could be called.
            QCOMPARE(answers.size(), 2);
            answer = answers.at(1).at(0).value<SQvWinDriverCommRxParam *>();
            QCOMPARE(answer->plug, quint8(1));
            logged << unresolved(missing);
        } else if (missing == "qv_read_regs") {
            answer = comm->read_regs(&req);
            logged << unresolved(missing);
        } else if (missing == "qv_write_regs") {
            answer = comm->write_regs(&req, &word);
            logged << unresolved(missing);
        } else {
            answer = comm->send_ioctl(&cfg);
            // send_ioctl() adds its own error after the missing-export record, so two records are
            // expected in this order.
            logged << unresolved(missing) << "2|1|Win Driver send_ioctl error!";
        }
        QCOMPARE(answer->ok, quint8(0));
        // No library function ran, so there is no new code to report. The text therefore says
        // success while ok is 0, and ok is the field that decides.
        QCOMPARE(answer->message, QString("Communication success"));  // the code stays that of the log-in
        QCOMPARE(take_log(), logged);
        QCOMPARE(variant.call_count(), 0u);
        variant.reset();
    }

    void missing_library_data()
    {
        QTest::addColumn<bool>("null_path");
        QTest::newRow("no such file") << false;
        QTest::newRow("null path") << true;
    }
    void missing_library()
    {
        QFETCH(bool, null_path);
        // The first path lies in the test's own temporary folder, where no such file is created.
        // The null path takes another way and has its own message.
        const QString path = null_path ? QString() : log_dir.path() + "/libnothing_here.so";
        CQvWinDriverComm comm(nullptr, global.get(), path, CQvFakeDriverLibrary::test_class(),
                              SQvBridgeConfig{1, k_read_code, k_write_code});
        // One record is expected: when the library does not load, the exports are not looked up
        // one by one.
        QCOMPARE(take_log(),
                 QStringList{null_path ? "2|1|Failed to load dll: dll path is empty." : "2|1|load dll fail!"});

        QSignalSpy answers(&comm, &CQvWinDriverComm::sig_comm_changed);
        // Both calls return true without a library, but neither emits an answer, so a caller
        // waiting for the signal hears nothing.
        QVERIFY(comm.log_in());
        QVERIFY(comm.log_out());
        QCOMPARE(answers.size(), 0);

        SQvWinDriverCommRegOperateCfg req = request(0, 1);
        quint32 word = 0;
        SQvWinDriverCommIoctlCfg cfg;
        for (SQvWinDriverCommRxParam *answer :
             {comm.read_regs(&req), comm.write_regs(&req, &word), comm.send_ioctl(&cfg), comm.read_regs(nullptr)}) {
            QCOMPARE(answer->ok, quint8(0));
            QCOMPARE(answer->plug, quint8(0));
            QCOMPARE(answer->message, QString("Load dll error"));
        }
        // The requests stay silent after the load failure was logged once; even send_ioctl()
        // leaves out its usual error record.
        QCOMPARE(take_log(), QStringList());
    }

    void windows_form_path_is_made_local()
    {
        // ".\name.dll" in the working folder stands for "./libname.so".
        const QString folder = QFileInfo(CQvFakeDriverLibrary::path()).absolutePath();
        // The working folder belongs to the whole process, so it is saved here and put back as
        // soon as the client is built. The library is loaded in the constructor, so the folder has
        // to be right only for that moment.
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        // Both the backslash and the file name have to be converted: .\qv_fake_driver.dll must
        // lead to ./libqv_fake_driver.so in the current folder.
        CQvWinDriverComm comm(nullptr, global.get(), ".\\qv_fake_driver.dll", CQvFakeDriverLibrary::test_class(),
                              SQvBridgeConfig{1, k_read_code, k_write_code});
        QVERIFY(QDir::setCurrent(saved));
        // One record for each export shows that the library was found; a failed load would have
        // left a single record.
        QCOMPARE(take_log().size(), k_exports.size());
        QSignalSpy answers(&comm, &CQvWinDriverComm::sig_comm_changed);
        comm.log_in();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).at(0).value<SQvWinDriverCommRxParam *>()->ok, quint8(1));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CQvWinDriverCommTest)
#include "test_win_driver_comm.moc"
