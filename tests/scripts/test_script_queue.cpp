// Scripts of both languages against the communication queue, its adapter
// and the USB HID bridge link, built as in production, with the simulated
// bridge board (no latency) installed as the process's HID devices.
#include "board_requests.h"
#include "script_view.h"

#include "comm/comm_operate.h"
#include "scripts/interpreter.h"
#include "scripts/pd_interpreter.h"
#include "support/comm/comm_drain.h"
#include "support/comm/queue_rig.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Upper bound of a wait, not a pause: the waits come back as soon as their condition holds, so a
// large value costs time in failing tests alone.
constexpr int k_wait_ms = 10000;
// Device address of the scripts' jobs and of the board's registers. The pointer register test
// expects the text "device 0x34" literally, so a change here has to be made there too.
constexpr quint16 k_device = 0x34;

// Runs until the interpreter is idle; false after the wait.
template <class Interpreter>
bool wait_end(Interpreter &interpreter, int wait_ms = k_wait_ms)
{
    // The lambda reads the interpreter by reference, so the interpreter has to outlive the wait.
    // The result says that the run ended, not that it succeeded: a run stopped by an error line
    // also leaves the interpreter idle.
    return qv_wait_until([&] { return !interpreter.is_running(); }, wait_ms);
}

}  // namespace

// Qt Test calls init before and cleanup after each test function and each row of its data, so a
// test starts with a fresh board, queue, view and pair of interpreters. A slot ending in _data
// fills the table that the slot of the same name reads with QFETCH. Most expectations are exact
// lines of the script view, checked together with what the board recorded, so a line that claims
// more than was sent fails.
class CQvScriptQueueTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvQueueRig> rig;
    // The board and the queue are taken from the rig as plain pointers and are not deleted by this
    // class. init sets both again for each test.
    CQvSimBridgeBoard *board = nullptr;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<QTextEdit> view;
    // The interpreters get the address of this map, so it has to outlive them; as a member
    // declared before them it does.
    QvAdapterParams params{{QStringLiteral("dev_addr"), k_device}, {QStringLiteral("timeout"), 200}};
    std::unique_ptr<CQvInterpreter> full;
    // Shares the view and the parameters with the full interpreter. A test that runs both
    // languages at once needs a second view, or their lines would mix.
    std::unique_ptr<CQvPDInterpreter> reduced;

    // Plugs the board in, waits for the login and reports the chip
    // connection.
    void link(bool chip = true)
    {
        // If the link fails, QVERIFY returns from this helper at once and the chip connection is
        // not reported.
        QVERIFY(rig->link(k_wait_ms));
        // With false the bridge link is up but the chip counts as not connected, the state in
        // which the queue refuses register jobs although the board is there.
        comm->set_chip_connected(chip);
    }

    // Posts another requester's read of register 0x10 whose step waits the
    // delay first (the queue stays busy meanwhile), and waits until it runs.
    void post_slow_read(EQvParentType requester, quint16 delay)
    {
        // Allocated on the heap because the queued call below uses it after this function may have
        // moved on. The pointer is handed over with the call and not deleted here.
        auto *job = new SQvCommQueueParam;
        job->parent = requester;
        job->by_signal = 1;
        job->adapter_params = params;
        SQvCommStep step;
        step.addr_bytes = 1;
        step.data_bytes = 1;
        step.count = 1;
        step.address = 0x10;
        step.delay = delay;
        job->steps << step;
        // The queued call is only posted here: a true result means that the method was found and
        // the event queued, not that the job began. That is why the idle state is polled
        // afterwards.
        QVERIFY(QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                                          Q_ARG(bool, true)));
        // Tells that this job started only if the queue was idle before. Callers therefore post
        // the slow read first, right after linking, and the scripts' jobs after it.
        QTRY_VERIFY_WITH_TIMEOUT(!comm->is_idle(), k_wait_ms);
    }

    // Parses, starts and waits for the end. False means a refused script, a refused start or a run
    // longer than the wait. A run that ends in an error line still gives true, so tests of failing
    // requests check the lines as well.
    bool run_full(const QString &text)
    {
        QString error;
        // The error text is dropped here; tests that check it call parse_script themselves.
        if (!full->parse_script(text, &error))
            return false;
        full->set_stop_flag(false);
        return full->run_script() && wait_end(*full);
    }

    // Index 0 is "Started" and the last line is "Finished" for a script that ran, so the output
    // begins at index 1. A start refused for want of statements leaves "Finished" alone. A new run
    // starts the view afresh, as the second script of reduced_frames_on_the_board relies on.
    QStringList lines() const { return script_view_lines(*view); }

private slots:
    // The order matters: the queue and the board come from the rig, and the interpreters are given
    // the queue and the view, so both have to exist first.
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        board = rig->board();
        comm = rig->make_comm();
        view = std::make_unique<QTextEdit>();
        // As constructed here, addresses and values are one byte wide and shown with two digits,
        // as in 0x10=0x5A. Tests of other widths call the setters before parse_script, because
        // parsing checks the numbers against the widths.
        full = std::make_unique<CQvInterpreter>(nullptr, comm, 1, 1, 1, &params, view.get());
        reduced = std::make_unique<CQvPDInterpreter>(nullptr, comm, 1, 1, &params, view.get());
        reduced->set_target_byte(2);
    }

    // Takes things down in the reverse order of use: the interpreters hold pointers to the queue
    // and the view, so they go first and the rig, which the queue came from, goes last.
    void cleanup()
    {
        full.reset();
        reduced.reset();
        view.reset();
        rig.reset();
        comm = nullptr;
    }

    void reads_and_writes_on_the_board()
    {
        link();
        board->set_register_value(k_device, 0x10, 0x5A);
        board->set_register_value(k_device, 0x11, 0x3D);
        // Guards the register after the two that are written: the write below has a count of 3 but
        // two values, so 0x22 has to keep 0x77.
        board->set_register_value(k_device, 0x22, 0x77);
        // The read compares value by value: 0x10 holds 0x5A and matches, 0x11 holds 0x3D against
        // 0x3C and does not. A mismatch is only reported; the write after it still runs.
        QVERIFY(run_full(QStringLiteral("read_regs_0x10_2_0x5A,0x3C\nwrite_regs_0x20_3_0x1,0x2\nprint_end")));
        QCOMPARE(lines(),
                 (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x10=0x5A (Equal)"),
                              QStringLiteral("Read: 0x11=0x3D (Not equal to 0x3C)"), QStringLiteral("Write: 0x20=0x01"),
                              QStringLiteral("Write: 0x21=0x02"), QStringLiteral("end"), QStringLiteral("Finished")}));
        QCOMPARE(board->register_value(k_device, 0x20), 1u);
        QCOMPARE(board->register_value(k_device, 0x21), 2u);
        QCOMPARE(board->register_value(k_device, 0x22), 0x77u);
        // The 0x10 here is not the register: accesses to 0x20 and 0x21 are counted under it as
        // well. The read of two registers and the write of two give 2 requests, so a statement is
        // one request however many registers it covers.
        QCOMPARE(requests_of(*board, 0x10), 2);
    }

    // The line pads to two hex digits per byte: a 2-byte address gives 0x0010 and a 4-byte value
    // 0x0000005A. With two compare values for a count of 1 no verdict is shown, and the line ends
    // in the blank that would precede it, so the trailing space in the expected text is
    // deliberate.
    void wide_registers()
    {
        link();
        board->set_register_value(k_device, 0x10, 0x5A);
        full->set_addr_bytes(2);
        full->set_data_bytes(4);
        QVERIFY(run_full(QStringLiteral("read_regs_0x10_1_0x5A,0x3C")));
        QCOMPARE(lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x0010=0x0000005A "),
                                       QStringLiteral("Finished")}));
    }

    void lines_show_what_the_board_got_data()
    {
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("numbers filling 1-byte registers")
            << 1 << 1 << QStringLiteral("write_regs_0xFF_1_0xFF") << QStringList{"Write: 0xFF=0xFF"};
        QTest::newRow("16-bit registers") << 2 << 2 << QStringLiteral("write_regs_0x1234_2_0xFFFF,0x1")
                                          << QStringList{"Write: 0x1234=0xFFFF", "Write: 0x1235=0x0001"};
        // The read follows the write in the same script, so its verdict also shows that the value
        // arrived at the full 24-bit address.
        QTest::newRow("24-bit addresses")
            << 3 << 1 << QStringLiteral("write_regs_0x123456_1_0x7\nread_regs_0x123456_1_0x7")
            << QStringList{"Write: 0x123456=0x07", "Read: 0x123456=0x07 (Equal)"};
        // The last register written follows from the values sent, not from the count alone. 0xFD
        // with two values ends at 0xFE; 0xFF with a count of 2 but one value stays at 0xFF and is
        // accepted. With two values the same statement would reach 0x100 and is refused, as a row
        // of wide_numbers_are_refused_data shows.
        QTest::newRow("registers up to the last address")
            << 1 << 1 << QStringLiteral("write_regs_0xFD_2_0x1,0x2\nwrite_regs_0xFF_2_0x3")
            << QStringList{"Write: 0xFD=0x01", "Write: 0xFE=0x02", "Write: 0xFF=0x03"};
        // Only the values the count takes are sent.
        QTest::newRow("a value beyond the count")
            << 1 << 1 << QStringLiteral("write_regs_0x20_1_0x1,0x1FF") << QStringList{"Write: 0x20=0x01"};
    }

    // Every line names a register and a value: the board holds that value
    // in that register.
    void lines_show_what_the_board_got()
    {
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        link();
        full->set_addr_bytes(quint8(addr_bytes));
        full->set_data_bytes(quint8(data_bytes));
        QVERIFY(run_full(text));
        // The fetched list hides the method of the same name, hence this->.
        QCOMPARE(this->lines(), QStringList{"Started"} + lines + QStringList{"Finished"});
        // Captures the hex digits of the address and of the value. There is no end anchor, so a
        // verdict may follow: "Read: 0x123456=0x07 (Equal)" gives 123456 and 07.
        const QRegularExpression pair(QStringLiteral("^(?:Read|Write): 0x([0-9A-F]+)=0x([0-9A-F]+)"));
        for (const QString &line : lines) {
            const QRegularExpressionMatch match = pair.match(line);
            QVERIFY(match.hasMatch());
            // Compares with what the register holds after the whole script. A new row must not
            // write two different values to one register, or its earlier line would fail here.
            QCOMPARE(board->register_value(k_device, match.captured(1).toUInt(nullptr, 16)),
                     match.captured(2).toUInt(nullptr, 16));
        }
    }

    void wide_numbers_are_refused_data()
    {
        QTest::addColumn<bool>("pd");  // the reduced language
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");

        const QString error = QStringLiteral("Line %1, \"%2\": the %3 %4 does not fit in %5.");
        QTest::newRow("write address wider than 1 byte")
            << false << 1 << 1 << "write_regs_0x130_1_0x5"
            << error.arg(1).arg("write_regs_0x130_1_0x5", "address", "0x130", "1 byte");
        QTest::newRow("write value wider than 1 byte")
            << false << 1 << 1 << "print_a\nwrite_regs_0x30_1_0x1FF"
            << error.arg(2).arg("write_regs_0x30_1_0x1FF", "value", "0x1FF", "1 byte");
        QTest::newRow("16-bit registers, address")
            << false << 2 << 2 << "write_regs_0x12345_2_0x1,0x2"
            << error.arg(1).arg("write_regs_0x12345_2_0x1,0x2", "address", "0x12345", "2 bytes");
        QTest::newRow("16-bit registers, second value")
            << false << 2 << 2 << "write_regs_0x30_2_0x1,0x12345"
            << error.arg(1).arg("write_regs_0x30_2_0x1,0x12345", "value", "0x12345", "2 bytes");
        QTest::newRow("read address wider than 1 byte")
            << false << 1 << 1 << "read_regs_0x130_1_0x7"
            << error.arg(1).arg("read_regs_0x130_1_0x7", "address", "0x130", "1 byte");
        // Each number fits in a byte by itself, but two values from 0xFF on end at 0xFF + 2 - 1 =
        // 0x100. The message names that computed address, not the one typed.
        QTest::newRow("write past the last address")
            << false << 1 << 1 << "write_regs_0xFF_2_0x1,0x2"
            << error.arg(1).arg("write_regs_0xFF_2_0x1,0x2", "last register's address", "0x100", "1 byte");
        // A read covers its whole count even with fewer compare values: 0xFE + 3 - 1 = 0x100,
        // although one value is given.
        QTest::newRow("read past the last address")
            << false << 1 << 1 << "read_regs_0xFE_3_0x1"
            << error.arg(1).arg("read_regs_0xFE_3_0x1", "last register's address", "0x100", "1 byte");
        QTest::newRow("if condition") << false << 1 << 1 << "if_read_regs_0x130_1_0x7:\n\tprint_a"
                                      << error.arg(1).arg("if_read_regs_0x130_1_0x7:", "address", "0x130", "1 byte");
        // A nested statement is reported at its line in the script, here 3, and quoted without its
        // leading tabs.
        QTest::newRow("write in a loop's if")
            << false << 1 << 1 << "repeat_2:\n\tif_read_regs_0x30_1_0x7:\n\t\twrite_regs_0x30_1_0x100"
            << error.arg(3).arg("write_regs_0x30_1_0x100", "value", "0x100", "1 byte");
        // The reduced frames carry the address in as many bytes as the data
        // width and one byte of each value.
        QTest::newRow("reduced write, address wider than the data width")
            << true << 2 << 1 << "write_regs_0x1234_1_0x5"
            << error.arg(1).arg("write_regs_0x1234_1_0x5", "address", "0x1234", "1 byte");
        QTest::newRow("reduced read, address wider than the data width")
            << true << 2 << 1 << "read_regs_0x1234_1_0x5"
            << error.arg(1).arg("read_regs_0x1234_1_0x5", "address", "0x1234", "1 byte");
        QTest::newRow("reduced read past the last address")
            << true << 2 << 1 << "read_regs_0xFF_2_0x1"
            << error.arg(1).arg("read_regs_0xFF_2_0x1", "last register's address", "0x100", "1 byte");
        QTest::newRow("reduced write, value wider than a byte")
            << true << 2 << 2 << "write_regs_0x30_1_0x100"
            << error.arg(1).arg("write_regs_0x30_1_0x100", "value", "0x100", "1 byte");
        QTest::newRow("reduced write in a loop")
            << true << 1 << 1 << "repeat_2:\n\tdelay_1\n\twrite_regs_0x30_1_0x1234"
            << error.arg(3).arg("write_regs_0x30_1_0x1234", "value", "0x1234", "1 byte");
    }

    // A statement whose address or value does not fit what its request
    // carries is refused by name: the script does not run and the board
    // gets nothing.
    void wide_numbers_are_refused()
    {
        QFETCH(bool, pd);
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(QString, text);
        QFETCH(QString, error);
        link();
        // These are the registers a truncated address would hit: 0x130 cut to a byte is 0x30 and
        // 0x1234 is 0x34. The value 0x77 is written by no row, so a request that slipped through
        // would show.
        board->set_register_value(k_device, 0x30, 0x77);
        board->set_register_value(k_device, 0x34, 0x77);
        QString shown;
        if (pd) {
            reduced->set_addr_bytes(quint8(addr_bytes));
            reduced->set_data_bytes(quint8(data_bytes));
            QVERIFY(!reduced->parse_script(text, &shown));
            // A refused script leaves no statements behind, not even the good ones before the
            // faulty line, so run_script has nothing to start and returns false.
            QCOMPARE(reduced->statement_count(), 0);
            QVERIFY(!reduced->run_script());
        } else {
            full->set_addr_bytes(quint8(addr_bytes));
            full->set_data_bytes(quint8(data_bytes));
            QVERIFY(!full->parse_script(text, &shown));
            QCOMPARE(full->statement_count(), 0);
            QVERIFY(!full->run_script());
        }
        QCOMPARE(shown, error);
        // Jobs reach the queue asynchronously. Draining it first gives a request that was posted
        // after all the time to reach the board before the checks that there was none.
        QVERIFY(qv_drain_comm(comm));
        QCOMPARE(lines(), QStringList{QStringLiteral("Finished")});
        QVERIFY(board->requests().isEmpty());
        QCOMPARE(board->register_value(k_device, 0x30), 0x77u);
        QCOMPARE(board->register_value(k_device, 0x34), 0x77u);

        // The same widths take a script whose numbers fit.
        QString none;
        // The refusal does not stick: the same interpreter accepts 0xFF, the largest value of one
        // byte, and a successful parse leaves the error text empty.
        if (pd)
            QVERIFY(reduced->parse_script(QStringLiteral("write_regs_0x30_1_0xFF"), &none));
        else
            QVERIFY(full->parse_script(QStringLiteral("write_regs_0x30_1_0xFF"), &none));
        QVERIFY(none.isEmpty());
    }

    // Numbers past 32 bits are refused as syntax errors, not with the message about widths.
    // 0x123456780 needs 33 bits and 0x100000000 is the first number that does. Cut to 32 bits they
    // would be 0x23456780 and 0, and the second would look like a valid compare value.
    void numbers_beyond_32_bits_reach_no_register()
    {
        link();
        board->set_register_value(k_device, 0x40, 0);
        QString error;
        QVERIFY(!full->parse_script(QStringLiteral("write_regs_0x123456780_1_0x5"), &error));
        QCOMPARE(error, QStringLiteral("Syntax error: line-1."));
        QVERIFY(!full->parse_script(QStringLiteral("print_a\nread_regs_0x40_1_0x100000000"), &error));
        QCOMPARE(error, QStringLiteral("Syntax error: line-2."));
        QVERIFY(!full->run_script());
        QVERIFY(board->requests().isEmpty());
        QCOMPARE(board->register_value(k_device, 0), 0u);
    }

    void digits_of_other_scripts_are_syntax_errors_data()
    {
        QTest::addColumn<bool>("pd");  // the reduced language
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");

        const auto text = [](const char16_t *utf16) { return QString::fromUtf16(utf16); };
        // Full-width digits as a Chinese input method types them, Arabic-
        // Indic and Devanagari digits, superscripts, and ASCII digits mixed
        // with them, in every number of every statement kind.
        QTest::newRow("write value, full-width") << false << text(u"write_regs_0x10_1_\uFF11\uFF12") << 1;
        QTest::newRow("write value, Arabic-Indic") << false << text(u"write_regs_0x10_1_\u0661\u0662") << 1;
        // The value begins with a good digit: the parser must not take the 1 and ignore the rest.
        // The mixed address and count rows check the same for their numbers.
        QTest::newRow("write second value, mixed") << false << text(u"write_regs_0x10_2_1,1\uFF12") << 1;
        QTest::newRow("write value, full-width after 0x") << false << text(u"write_regs_0x10_1_0x\uFF11") << 1;
        QTest::newRow("write address, mixed") << false << text(u"write_regs_0x1\uFF10_1_0x1") << 1;
        QTest::newRow("write count, Devanagari") << false << text(u"write_regs_0x10_\u0967_0x1") << 1;
        QTest::newRow("read address, full-width") << false << text(u"print_a\nread_regs_\uFF11\uFF16_1_0") << 2;
        QTest::newRow("read count, Arabic-Indic") << false << text(u"read_regs_0x10_\u0662_0") << 1;
        QTest::newRow("read compare value, full-width") << false << text(u"read_regs_0x10_1_\uFF10") << 1;
        // The second line is a valid write. It must not run either, since the script is refused as
        // a whole.
        QTest::newRow("delay, full-width") << false << text(u"delay_\uFF11\uFF10\uFF10\nwrite_regs_0x10_1_1") << 1;
        QTest::newRow("delay, superscripts") << false << text(u"delay_\u00B9\u00B2") << 1;
        QTest::newRow("repeat, full-width") << false << text(u"repeat_\uFF13:\n\twrite_regs_0x10_1_1") << 1;
        QTest::newRow("repeat, Arabic-Indic") << false << text(u"repeat_\u0663:\n\twrite_regs_0x10_1_1") << 1;
        QTest::newRow("loop body") << false << text(u"repeat_2:\n\tdelay_1\n\twrite_regs_0x10_1_\uFF11") << 3;
        QTest::newRow("if condition") << false << text(u"if_read_regs_0x\uFF11\uFF10_1_0:\n\tprint_a") << 1;
        QTest::newRow("if branch") << false << text(u"if_read_regs_0x10_1_0:\n\twrite_regs_0x10_1_\u0661") << 2;
        QTest::newRow("else branch") << false
                                     << text(u"if_read_regs_0x10_1_0:\n\tprint_a\nelse:\n\tdelay_\uFF15") << 4;
        QTest::newRow("if in a loop") << false << text(u"repeat_2:\n\tif_read_regs_0x10_1_\uFF10:\n\t\tbreak") << 2;

        QTest::newRow("reduced write value, full-width") << true << text(u"write_regs_0x10_1_\uFF11\uFF12") << 1;
        QTest::newRow("reduced write address, Arabic-Indic") << true << text(u"write_regs_\u0661\u0666_1_1") << 1;
        QTest::newRow("reduced read address, full-width") << true << text(u"read_regs_\uFF11\uFF16_1_0") << 1;
        QTest::newRow("reduced read count, mixed") << true << text(u"read_regs_0x10_1\uFF10_0") << 1;
        QTest::newRow("reduced delay, full-width") << true << text(u"delay_\uFF11\uFF10\uFF10") << 1;
        QTest::newRow("reduced repeat, full-width") << true << text(u"repeat_\uFF13:\n\twrite_regs_0x10_1_1") << 1;
        QTest::newRow("reduced loop body") << true << text(u"repeat_2:\n\twrite_regs_0x10_1_\u0661") << 2;
    }

    // A number is the ASCII digits of its base: any other digit is a syntax
    // error at its line, nothing of the script runs and the board gets
    // nothing (the digits were once read arithmetically: with 4-byte
    // registers full-width 12 wrote 717663, delay 100 waited 32891 ms and
    // repeat 3 made 65244 passes).
    void digits_of_other_scripts_are_syntax_errors()
    {
        QFETCH(bool, pd);
        QFETCH(QString, text);
        QFETCH(int, line);
        link();
        board->set_register_value(k_device, 0x10, 0x77);
        // Four bytes hold any 32-bit number, so for the full language the width check cannot
        // refuse a wrongly read digit in place of the syntax check.
        full->set_addr_bytes(4);
        full->set_data_bytes(4);
        QString error;
        if (pd) {
            QVERIFY(!reduced->parse_script(text, &error));
            QCOMPARE(reduced->statement_count(), 0);
            QVERIFY(!reduced->run_script());
        } else {
            QVERIFY(!full->parse_script(text, &error));
            QCOMPARE(full->statement_count(), 0);
            QVERIFY(!full->run_script());
        }
        // Both languages give the same message, so one expectation serves the two branches above.
        QCOMPARE(error, QStringLiteral("Syntax error: line-%1.").arg(line));
        QVERIFY(qv_drain_comm(comm));
        QCOMPARE(lines(), QStringList{QStringLiteral("Finished")});
        QVERIFY(board->requests().isEmpty());
        QCOMPARE(board->register_value(k_device, 0x10), 0x77u);
    }

    // A delay does not pause the script where it stands but is carried to the next request. The
    // print after it therefore comes first in the view, and the "Delay: 60ms" line appears just
    // before the read that waited. The elapsed time is checked from below only, since a loaded
    // machine may take longer.
    void delay_goes_to_the_next_request()
    {
        link();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(run_full(QStringLiteral("delay_60\nprint_a\nread_regs_0x10_1_0")));
        QVERIFY(timer.elapsed() >= 60);
        QCOMPARE(lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("a"), QStringLiteral("Delay: 60ms"),
                                       QStringLiteral("Read: 0x10=0x00 (Equal)"), QStringLiteral("Finished")}));
    }

    void syntax_error_sends_nothing()
    {
        link();
        QString error;
        // The third statement lacks its compare value. The two valid lines before it must not
        // reach the board, so the text has to be parsed to its end before anything is sent.
        QVERIFY(!full->parse_script(QStringLiteral("read_regs_1_1_1\nwrite_regs_1_1_1\nread_regs_1_1_\n"), &error));
        QCOMPARE(error, QStringLiteral("Syntax error: line-3."));
        QVERIFY(!full->run_script());
        QVERIFY(qv_drain_comm(comm));
        QCOMPARE(lines(), QStringList{QStringLiteral("Finished")});
        QVERIFY(board->requests().isEmpty());
    }

    void blocks_on_the_board_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("requests");

        // On pass 1 the register reads 0, so the write sets it to 1; on pass 2 the read matches,
        // "ready" is printed and the break leaves the loop, not just the if. That makes two reads
        // and one write, 3 requests, with three passes unused.
        QTest::newRow("break in an if in a loop")
            << QStringLiteral("repeat_5:\n\tif_read_regs_0x21_1_0x01:\n\t\tprint_ready\n\t\tbreak\n"
                              "\twrite_regs_0x21_1_0x01\nprint_after")
            << QStringList{"Read: 0x21=0x00 (Not equal to 0x01)", "Write: 0x21=0x01", "Read: 0x21=0x01 (Equal)",
                           "ready", "after"}
            << 3;
        // A count of 0 does not merely skip the loop: the print after it does not run either, and
        // no error line is shown.
        QTest::newRow("repeat_0 ends the run silently")
            << QStringLiteral("print_a\nrepeat_0:\n\tread_regs_0x10_1_1\nprint_never") << QStringList{"a"} << 0;
        // A return inside a loop ends the whole script, not the pass: one write out of three, and
        // nothing after the loop.
        QTest::newRow("return in a loop") << QStringLiteral("repeat_3:\n\twrite_regs_0x20_1_0x1\n\treturn\nprint_never")
                                          << QStringList{"Write: 0x20=0x01"} << 1;
        // The branches flip the register, so the condition has to be read anew on each pass: 0
        // becomes 1, 1 becomes 0, 0 becomes 1. Three reads and three writes give 6 requests.
        QTest::newRow("an if in a loop on every pass")
            << QStringLiteral("repeat_3:\n\tif_read_regs_0x10_1_0x00:\n\t\twrite_regs_0x10_1_0x01\n\telse:\n"
                              "\t\twrite_regs_0x10_1_0x00")
            << QStringList{"Read: 0x10=0x00 (Equal)", "Write: 0x10=0x01",        "Read: 0x10=0x01 (Not equal to 0x00)",
                           "Write: 0x10=0x00",        "Read: 0x10=0x00 (Equal)", "Write: 0x10=0x01"}
            << 6;
    }

    void blocks_on_the_board()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(int, requests);
        link();
        QVERIFY(run_full(text));
        QCOMPARE(this->lines(), QStringList{"Started"} + lines + QStringList{"Finished"});
        // Counts reads and writes alike, whichever register they name.
        QCOMPARE(requests_of(*board, 0x10), requests);
    }

    // A failed request ends the whole run from inside a loop: the second pass and the print after
    // the loop are both missing, which leaves Started, a, the error and Finished.
    void failed_read_in_a_block_ends_the_run()
    {
        link();
        board->set_device_absent(k_device, true);
        QVERIFY(run_full(QStringLiteral("repeat_2:\n\tprint_a\n\tread_regs_0x10_1_1\nprint_never")));
        const QStringList shown = lines();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(1), QStringLiteral("a"));
        // The prefix "Error: " is 7 characters long, so a longer line has a message after it. The
        // wording comes from the link and is left open.
        QVERIFY2(shown.at(2).startsWith(QLatin1String("Error: ")) && shown.at(2).size() > 7, qPrintable(shown.at(2)));
        QCOMPARE(script_view_colour(*view, 2), QColor(Qt::red));
        QCOMPARE(shown.at(3), QStringLiteral("Finished"));
    }

    void refused_jobs_end_the_run_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("line");
        QTest::newRow("no link") << false << QStringLiteral("Error: communication link not established.");
        QTest::newRow("no chip connection") << true << QStringLiteral("Error: chip connection not established.");
    }

    // Without a link the chip is not reported as connected either, yet the link message is
    // expected, so the link is the first thing checked. The delay's line is shown before the
    // refusal because it belongs to the request that is then refused.
    void refused_jobs_end_the_run()
    {
        QFETCH(bool, linked);
        QFETCH(QString, line);
        if (linked)
            link(false);
        QVERIFY(run_full(QStringLiteral("delay_5\nwrite_regs_0x10_1_1\nprint_never")));
        QCOMPARE(lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Delay: 5ms"), line,
                                       QStringLiteral("Finished")}));
        QCOMPARE(script_view_colour(*view, 2), QColor(Qt::red));
        QVERIFY(board->requests().isEmpty());
    }

    void reduced_frames_on_the_board()
    {
        link(false);
        // The reduced language sends command 0x71, with sub-command 0x61 for reads and 0x60 for
        // writes. A read's answer holds its values from byte 4 on, one byte each, here 0x5A and
        // 0x3D.
        board->set_reply(0x71, 0x61, 0x61, QByteArray::fromHex("000000005a3d"));
        board->set_reply(0x71, 0x60, 0x60, QByteArray());
        QString error;
        // The read needs no chip connection; the write does.
        QVERIFY(reduced->parse_script(QStringLiteral("read_regs_0x10_2_0x5A,0x3C\nwrite_regs_0x20_2_0x1,0x2"), &error));
        QVERIFY(reduced->run_script());
        QVERIFY(wait_end(*reduced));
        QCOMPARE(lines(),
                 (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x10=0x5A (Equal)"),
                              QStringLiteral("Read: 0x11=0x3D (Not equal to 0x3C)"),
                              QStringLiteral("Error: chip connection not established."), QStringLiteral("Finished")}));
        QList<SQvSimBridgeRequest> requests = board->requests();
        // The read alone reached the board; the write was refused by the queue before a frame was
        // sent.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().command, quint8(0x71));
        QCOMPARE(requests.first().sub_command, quint8(0x61));
        // Byte 0 repeats the sub-command and byte 10 is the low byte of the start address. Zeros
        // fill the read frame up to 38 bytes.
        QCOMPARE(requests.first().payload, QByteArray::fromHex("6100000000020002000010") + QByteArray(27, '\0'));

        comm->set_chip_connected(true);
        // Forgets the read of the first script, so that the single request checked below is the
        // write.
        board->clear_history();
        QVERIFY(reduced->parse_script(QStringLiteral("write_regs_0x20_2_0x1,0x2"), &error));
        QVERIFY(reduced->run_script());
        QVERIFY(wait_end(*reduced));
        QCOMPARE(lines().mid(1, 2),
                 (QStringList{QStringLiteral("Write: 0x20=0x01"), QStringLiteral("Write: 0x21=0x02")}));
        requests = board->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().sub_command, quint8(0x60));
        // The layout is that of the read, with the values from byte 14 on, here 01 and 02, and
        // zeros up to 48 bytes.
        QCOMPARE(requests.first().payload,
                 QByteArray::fromHex("60000000000200020000200000000102") + QByteArray(32, '\0'));
    }

    void reduced_write_lines_show_what_the_frame_carried_data()
    {
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // The frame carries one byte of the value, 0xFF, while the line pads it to the register's
        // width, 0x00FF.
        QTest::newRow("16-bit registers, a byte of value") << 2 << 2 << "write_regs_0x1234_1_0xFF"
                                                           << "Write: 0x1234=0x00FF";
        // The address field has the data width's bytes: the whole address
        // goes out.
        QTest::newRow("address wider than the address width") << 1 << 2 << "write_regs_0x1234_1_0x5"
                                                              << "Write: 0x1234=0x0005";
        QTest::newRow("32-bit registers") << 4 << 4 << "write_regs_0x12345678_1_0x7"
                                          << "Write: 0x12345678=0x00000007";
    }

    // Rebuilds the expected line from the bytes the board received, so the line cannot claim an
    // address or a value the frame did not hold.
    void reduced_write_lines_show_what_the_frame_carried()
    {
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(QString, text);
        QFETCH(QString, line);
        link();
        board->set_reply(0x71, 0x60, 0x60, QByteArray());
        reduced->set_addr_bytes(quint8(addr_bytes));
        reduced->set_data_bytes(quint8(data_bytes));
        QString error;
        QVERIFY(reduced->parse_script(text, &error));
        QVERIFY(reduced->run_script());
        QVERIFY(wait_end(*reduced));
        QCOMPARE(lines(), (QStringList{QStringLiteral("Started"), line, QStringLiteral("Finished")}));
        const QList<SQvSimBridgeRequest> requests = board->requests();
        QCOMPARE(requests.size(), 1);
        const QByteArray payload = requests.first().payload;
        quint32 address = 0;
        // The address lies from byte 10 on, low byte first and as wide as the data: bytes 34 12
        // give 0x34 + (0x12 << 8) = 0x1234. At four bytes it fills 10 to 13, right up to the value
        // at 14.
        for (int i = 0; i < data_bytes; ++i)
            address |= quint32(quint8(payload.at(10 + i))) << (8 * i);
        // rightJustified pads but does not cut by default: with an address width of 1 the four
        // digits of 0x1234 stay whole, as the second row expects.
        QCOMPARE(line,
                 QStringLiteral("Write: 0x%1=0x%2")
                     .arg(QString::number(address, 16).toUpper().rightJustified(2 * addr_bytes, '0'))
                     .arg(QString::number(quint8(payload.at(14)), 16).toUpper().rightJustified(2 * data_bytes, '0')));
    }

    void each_requester_takes_its_own_answer()
    {
        link();
        // The two languages read the same address but get different answers, 0x11 from the
        // register and 0x22 from the prepared frame, so an answer taken by the wrong script would
        // show in its line.
        board->set_register_value(k_device, 0x10, 0x11);
        board->set_reply(0x71, 0x61, 0x61, QByteArray::fromHex("0000000022"));
        // A job of the quick-setting page waits in the queue first: a long
        // delay keeps the queue busy while both scripts post theirs.
        QList<QPair<int, quint32>> page_answers;
        // As a page connects: queued, so that it reads its own copy.
        connect(
            comm, &CQvCommOperate::m_comm_finished, this,
            [&](bool ok, EQvParentType parent, SQvCommRxParam *answer, void *) {
                // The signal names the requester, and a receiver has to filter by it: the scripts'
                // jobs run on the same queue.
                if (parent == QV_PARENT_QUICK_SETTING)
                    page_answers << qMakePair(int(ok), answer->data[0]);
            },
            Qt::QueuedConnection);
        post_slow_read(QV_PARENT_QUICK_SETTING, 150);

        // A view of its own keeps the two scripts' lines apart. It is declared before the
        // interpreter that writes to it, so it is destroyed after it.
        QTextEdit reduced_view;
        CQvPDInterpreter second(nullptr, comm, 1, 1, &params, &reduced_view);
        QVERIFY(full->parse_script(QStringLiteral("read_regs_0x10_1_0x11"), nullptr));
        QVERIFY(second.parse_script(QStringLiteral("read_regs_0x10_1_0x22"), nullptr));
        QVERIFY(full->run_script());
        QVERIFY(second.run_script());
        // All three jobs end before the answers are read here: each reads
        // the answer of its own job, not the queue's last one.
        QVERIFY(qv_wait_without_events([&] { return requests_of(*board, 0x71) > 0 && comm->is_idle(); }, k_wait_ms));
        QVERIFY(wait_end(*full));
        QVERIFY(wait_end(second));
        QTRY_COMPARE_WITH_TIMEOUT(page_answers.size(), 1, k_wait_ms);
        QCOMPARE(page_answers.first(), qMakePair(1, 0x11u));
        QCOMPARE(lines().mid(1, 1), QStringList{QStringLiteral("Read: 0x10=0x11 (Equal)")});
        QCOMPARE(script_view_lines(reduced_view).mid(1, 1), QStringList{QStringLiteral("Read: 0x10=0x22 (Equal)")});
    }

    // Two interpreters of one language on one queue, both waiting when the
    // first job ends: each takes the answer of its own job only.
    void two_interpreters_take_only_their_own_answers()
    {
        link();
        // Different registers with different values: an interpreter that took the other's answer
        // would show the wrong value beside its register.
        board->set_register_value(k_device, 0x20, 0x11);
        board->set_register_value(k_device, 0x21, 0x22);
        QTextEdit other_view;
        CQvInterpreter other(nullptr, comm, 1, 1, 1, &params, &other_view);
        QVERIFY(full->parse_script(QStringLiteral("read_regs_0x20_1_0x11"), nullptr));
        QVERIFY(other.parse_script(QStringLiteral("read_regs_0x21_1_0x22"), nullptr));
        QVERIFY(full->run_script());
        QVERIFY(other.run_script());
        QVERIFY(wait_end(*full));
        QVERIFY(wait_end(other));
        QCOMPARE(lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x20=0x11 (Equal)"),
                                       QStringLiteral("Finished")}));
        QCOMPARE(script_view_lines(other_view),
                 (QStringList{QStringLiteral("Started"), QStringLiteral("Read: 0x21=0x22 (Equal)"),
                              QStringLiteral("Finished")}));
        QCOMPARE(requests_of(*board, 0x10), 2);
    }

    // A reset must not leave a waiting script hanging: its read fails, the error line is shown and
    // the run ends.
    void a_reset_ends_a_waiting_read_of_the_script()
    {
        link();
        // A long job of another requester runs; the script's read waits
        // behind it. The reset ends the long one and fails the waiting read
        // through its handlers, so the script ends by itself with the error.
        post_slow_read(QV_PARENT_LAUNCHER, 10000);
        QVERIFY(full->parse_script(QStringLiteral("read_regs_0x10_1_1\nprint_never"), nullptr));
        QVERIFY(full->run_script());
        // The queue took the script's read (behind the slow one).
        const QString added = QStringLiteral("0|0|Added communication to the queue(1): steps(1).");
        // Both jobs have one step and log the same text, so the slow read gives the first record
        // and the script's read the second. Resetting before the second record could miss the
        // script's read.
        QTRY_COMPARE_WITH_TIMEOUT(rig->log()->records().count(added), 2, k_wait_ms);
        comm->reset(false);
        QVERIFY(wait_end(*full, k_wait_ms));
        QCOMPARE(lines(), (QStringList{QStringLiteral("Started"), QStringLiteral("Error: Communication reset"),
                                       QStringLiteral("Finished")}));
        // Neither read was sent: the slow one was still in its delay, which comes before its
        // request, and the script's was still waiting behind it.
        QCOMPARE(requests_of(*board, 0x10), 0);
    }

    // The chip's DSP port: address register 0x70, data register 0x72, as the
    // chip's settings name them to the queue. Each statement is a job of its
    // own, so a data access whose answer is lost or late has no address
    // write before it in its job: it is not sent again alone (the words
    // would land twice, or come from the next addresses), the line fails.
    void a_statement_on_a_pointer_register_is_not_sent_again_alone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QList<quint32>>("memory");
        const QString write = "write_regs_0x70_1_0x8100\nwrite_regs_0x72_3_0x11,0x22,0x33\nprint_never";
        const QString read = "write_regs_0x70_1_0x8100\nread_regs_0x72_2_0x8100,0x8101\nprint_never";
        // The burst landed exactly once: three new words, then three that still hold their own
        // address. Sent again without its address write it would go on from the moved pointer and
        // overwrite 0x8103 to 0x8105.
        const QList<quint32> written{0x11, 0x22, 0x33, 0x8103, 0x8104, 0x8105};
        const QList<quint32> untouched{0x8100, 0x8101, 0x8102, 0x8103, 0x8104, 0x8105};
        // A negative delay stands for an answer that does not come at all, 1000 for one that comes
        // late. The result has to be the same, since the queue cannot know whether the chip moved
        // its pointer.
        for (const int delay_ms : {-1, 1000}) {
            const char *how = delay_ms < 0 ? "lost" : "late";
            QTest::addRow("write, %s", how) << write << delay_ms << QStringList{"Write: 0x70=0x8100"} << written;
            QTest::addRow("read, %s", how) << read << delay_ms << QStringList{"Write: 0x70=0x8100"} << untouched;
        }
    }

    void a_statement_on_a_pointer_register_is_not_sent_again_alone()
    {
        QFETCH(QString, text);
        QFETCH(int, delay_ms);
        QFETCH(QStringList, shown);
        QFETCH(QList<quint32>, memory);
        link();
        board->set_dsp_port(k_device, 0x70, 0x72);
        // Tells the queue that 0x72 depends on the pointer in 0x70. The board's port is set up
        // separately above; without this call the queue would treat 0x72 as a plain register.
        comm->add_pointer_register(k_device, 0x72, 0x70);
        // Each word holds its own address, so a read or write at a shifted address can be told
        // from the right one.
        for (quint32 address = 0x8100; address < 0x8106; ++address)
            board->set_dsp_word(address, quint16(address));
        // Needed before parsing: the address 0x8100 is itself a register value and would not fit
        // in one byte.
        full->set_data_bytes(2);
        board->fault_dsp_data_answer(1, delay_ms);
        QVERIFY(run_full(text));
        const QStringList seen = lines();
        QCOMPARE(seen.mid(0, 2), QStringList{"Started"} + shown);
        // Started, the address write, the error and Finished: a failed burst shows no data line at
        // all, even though the write did reach the chip's memory.
        QCOMPARE(seen.size(), 4);
        QVERIFY2(seen.at(2).startsWith(QLatin1String("Error: ")), qPrintable(seen.at(2)));
        // The engineer reads why, not only the link's message.
        QVERIFY2(seen.at(2).contains(QLatin1String("of device 0x34 moves a pointer")), qPrintable(seen.at(2)));
        QCOMPARE(script_view_colour(*view, 2), QColor(Qt::red));
        QCOMPARE(seen.at(3), QStringLiteral("Finished"));
        QList<quint32> words;
        for (quint32 address = 0x8100; address < 0x8106; ++address)
            words << board->dsp_word(address);
        // For the writes this tells one burst from two. The reads leave the memory alone either
        // way, so there the error line and the log record are the proof.
        QCOMPARE(words, memory);
        QVERIFY(rig->log()->records().contains(
            "2|1|Communication failed: step 1 of 1 may not be sent again without the step it depends on, which its "
            "job does not hold."));
    }

    // The reduced language's frames pass through to the chip: a read or
    // write frame on the data register 0x72 whose answer is lost is not sent
    // again alone either (it has no address write before it in its job).
    // Without the chip's settings naming the register it is, as before.
    void a_reduced_frame_on_a_pointer_register_is_not_sent_again_alone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("registered");
        const QString write = "write_regs_0x72_1_0x11";
        const QString read = "read_regs_0x72_1_0x11";
        QTest::newRow("write") << write << true;
        QTest::newRow("read") << read << true;
        // The counterpart: the same frame on a register the queue was not told about may be
        // repeated, so the lost answer is made good and the script succeeds.
        QTest::newRow("write, a plain register") << write << false;
    }

    void a_reduced_frame_on_a_pointer_register_is_not_sent_again_alone()
    {
        QFETCH(QString, text);
        QFETCH(bool, registered);
        link();
        if (registered)
            comm->add_pointer_register(k_device, 0x72, 0x70);
        board->set_reply(0x71, 0x61, 0x61, QByteArray::fromHex("0000000011"));
        board->set_reply(0x71, 0x60, 0x60, QByteArray());
        // Loses the first answer only, so a repeated frame would get its reply.
        board->drop_answers(1);
        QString error;
        QVERIFY(reduced->parse_script(text, &error));
        QVERIFY(reduced->run_script());
        QVERIFY(wait_end(*reduced));
        int frames = 0;
        for (const SQvSimBridgeRequest &request : board->requests())
            frames += request.command == 0x71 ? 1 : 0;
        // Sent once, or again (and the link may ask again for an answer owed).
        QVERIFY2(registered ? frames == 1 : frames > 1, qPrintable(QString::number(frames)));
        const QStringList seen = lines();
        QCOMPARE(seen.size(), 3);
        // Compared with the flag rather than just verified, so that the row with a plain register
        // also proves that no error is shown.
        QCOMPARE(seen.at(1).startsWith(QLatin1String("Error: ")), registered);
        QCOMPARE(rig->log()->records().contains(
                     "2|1|Communication failed: step 1 of 1 may not be sent again without the step it depends on, "
                     "which its job does not hold."),
                 registered);
    }

    // The chip's DSP port: address register 0x70, data register 0x72, as the
    // chip's settings name them to the queue; the register after the data
    // register (0x73) holds 0x5A5A. A statement's burst from the data
    // register moves every word through that register (the chip keeps 0x73
    // as it was): the lines show what the chip got, so each word is the
    // data register's, and none names 0x73 or a register after it as
    // written or read with a DSP word.
    void a_burst_from_the_data_register_names_no_register_after_it_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        // On plain registers the address in the lines goes up by one per value; here each line
        // keeps 0x72 and the words come from 0x8100, 0x8101 and 0x8102.
        QTest::newRow("read") << "write_regs_0x70_1_0x8100\nread_regs_0x72_3_0x8100,0x8101,0x8102"
                              << QStringList{"Write: 0x70=0x8100", "Read: 0x72=0x8100 (Equal)",
                                             "Read: 0x72=0x8101 (Equal)", "Read: 0x72=0x8102 (Equal)"};
        QTest::newRow("write") << "write_regs_0x70_1_0x8100\nwrite_regs_0x72_3_0x11,0x22,0x33"
                               << QStringList{"Write: 0x70=0x8100", "Write: 0x72=0x0011", "Write: 0x72=0x0022",
                                              "Write: 0x72=0x0033"};
    }

    void a_burst_from_the_data_register_names_no_register_after_it()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        link();
        board->set_dsp_port(k_device, 0x70, 0x72);
        comm->add_pointer_register(k_device, 0x72, 0x70);
        // Set beforehand so that a word which spilled into the next register, or a line that named
        // it, could be told from its own content.
        board->set_register_value(k_device, 0x73, 0x5A5A);
        for (quint32 address = 0x8100; address < 0x8106; ++address)
            board->set_dsp_word(address, quint16(address));
        // DSP words are 16 bits wide, so with two data bytes each value of a statement is one
        // word.
        full->set_data_bytes(2);
        QVERIFY(run_full(text));
        QCOMPARE(board->register_value(k_device, 0x73), 0x5A5Au);
        QCOMPARE(lines(), QStringList{"Started"} + shown + QStringList{"Finished"});
    }

    // Stopping in the middle of a loop does not cut it short: all 1000 passes run and are shown
    // before the interpreter becomes idle, so a caller that sets the flag has to wait for the end.
    void stop_waits_for_a_loop_of_reads()
    {
        link();
        QVERIFY(full->parse_script(QStringLiteral("repeat_1000:\n\tread_regs_0x10_1_0\nprint_never"), nullptr));
        QVERIFY(full->run_script());
        // Makes sure that the loop is well under way, so that the flag is set during the run and
        // not before it.
        QTRY_VERIFY_WITH_TIMEOUT(requests_of(*board, 0x10) >= 5, k_wait_ms);
        full->set_stop_flag(true);
        // A thousand round trips to the board may take longer than the usual wait.
        QVERIFY(wait_end(*full, 60000));
        QCOMPARE(requests_of(*board, 0x10), 1000);
        const QStringList shown = lines();
        QCOMPARE(shown.count(QStringLiteral("Read: 0x10=0x00 (Equal)")), 1000);
        QCOMPARE(shown.last(), QStringLiteral("Finished"));
    }
};

// The view is a widget and needs a QApplication, which this macro creates in a build with Qt
// Widgets. The moc include after it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_MAIN(CQvScriptQueueTest)
#include "test_script_queue.moc"
