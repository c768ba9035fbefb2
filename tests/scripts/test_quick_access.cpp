// The quick-setting page's Read and Write through the communication queue,
// its adapter and the USB HID bridge link, built as in production, with the
// simulated bridge board (no latency) installed as the process's HID
// devices.
#include "board_requests.h"
#include "dialog_answers.h"

#include "comm/comm_operate.h"
#include "core/convert.h"
#include "scripts/quick_setting.h"
#include "support/comm/comm_drain.h"
#include "support/comm/queue_rig.h"
#include "support/wait_until.h"
#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Upper limit for a wait; the waits return as soon as their condition holds, so a generous value
// costs time only on failure.
constexpr int k_wait_ms = 20000;
constexpr quint16 k_device = 1;  // the page's device address
// Start of the line that ends a job's output; the time follows it, so tests match this prefix
// only.
const QString k_closing = QStringLiteral("************************* Finished at ");

int register_requests(const CQvSimBridgeBoard &board)
{
    // Counts one kind of request. Tests that must prove complete silence look at board->requests()
    // instead, which is not filtered.
    return requests_of(board, 0x10);
}

}  // namespace

class CQvQuickAccessTest : public QObject
{
    Q_OBJECT

private:
    // Owns the test's surroundings; board, log and comm are plain pointers obtained from it and
    // must not be used once it is reset.
    std::unique_ptr<CQvQueueRig> rig;
    CQvSimBridgeBoard *board = nullptr;
    CQvLogRecorder *log = nullptr;
    CQvCommOperate *comm = nullptr;
    std::unique_ptr<CQvQuickSetting> page;

    // QVERIFY returns only from this helper: a failed link marks the test as failed, but the
    // calling test function goes on.
    void link() { QVERIFY(rig->link(k_wait_ms)); }

    void set(const QString &key, quint32 value) { page->line_edit(key)->set_value(value); }
    // Number fields such as the repeat count or the block length take effect only while their
    // active_ box is checked, so tests set both.
    void check(const QString &key, bool on = true) { page->check_box(key)->setChecked(on); }
    // click() runs the page's handler before it returns, so a refusal's warning can be checked
    // right after the press.
    void press(const QString &key) { page->push_button(key)->click(); }

    // The log view's lines.
    QStringList lines() const
    {
        const QString text = page->log_view()->document()->toPlainText();
        // Splitting an empty text would give a list with one empty string, and tests for an empty
        // log would fail.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // One closing line is written per shown job, so this counts the jobs whose output is complete.
    int closings() const { return page->log_view()->document()->toPlainText().count(k_closing); }

    // Presses the button and waits for the job's closing line.
    bool press_and_wait(const QString &key)
    {
        // Taken before the press, so closing lines of earlier jobs in the same log do not end the
        // wait.
        const int before = closings();
        press(key);
        qv_wait_until([&] { return closings() != before; }, k_wait_ms);
        // False on a timeout as well as when more than one closing line has come.
        return closings() == before + 1;
    }

private slots:
    // Builds a new rig, queue and page for each test function and data row, so no register value,
    // log line or setting carries over. The queue is made before the page, which takes its
    // pointer.
    void init()
    {
        rig = std::make_unique<CQvQueueRig>();
        board = rig->board();
        comm = rig->make_comm();
        log = rig->log();
        page = std::make_unique<CQvQuickSetting>(nullptr, comm, 42, 10);
    }

    void cleanup()
    {
        // The queue goes first: its jobs call back into the page.
        rig->close_comm();
        comm = nullptr;
        // The page goes before the rig that supplied its queue.
        page.reset();
        rig.reset();
    }

    void one_read()
    {
        link();
        board->set_register_value(k_device, 0x10, 0x5A);
        set(QStringLiteral("reg_addr"), 0x10);
        QVERIFY(press_and_wait(QStringLiteral("read_reg")));
        const QStringList shown = lines();
        // One line for the register and the closing line.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0), QStringLiteral("1 Read: 0x10=0x5A"));
        // The time ends in milliseconds and changes from run to run, so the closing line is
        // checked by its form.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\*{25} Finished at \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d$"))
                     .match(shown.at(1))
                     .hasMatch(),
                 qPrintable(shown.at(1)));
        QCOMPARE(register_requests(*board), 1);
        // The job runs quiet: the queue's own lines stay out of the log.
        QVERIFY(!log->records().join(QLatin1Char('\n')).contains(QStringLiteral("Requested to read regs")));
    }

    void compared_reads_data()
    {
        // The compare value and the text it adds to a line; the register itself holds 0x5A in both
        // rows.
        QTest::addColumn<quint32>("compare");
        QTest::addColumn<QString>("mark");
        QTest::newRow("equal") << 0x5Au << QStringLiteral(" (Equal)");
        QTest::newRow("not equal") << 0x3Cu << QStringLiteral(" (Not equal to 0x3C)");
    }

    void compared_reads()
    {
        QFETCH(quint32, compare);
        QFETCH(QString, mark);
        link();
        board->set_register_value(k_device, 0x10, 0x5A);
        set(QStringLiteral("reg_addr"), 0x10);
        set(QStringLiteral("compare"), compare);
        set(QStringLiteral("repeat"), 3);
        check(QStringLiteral("active_compare"));
        check(QStringLiteral("active_repeat"));
        QVERIFY(press_and_wait(QStringLiteral("read_reg")));
        const QStringList shown = lines();
        QCOMPARE(shown.size(), 4);
        // The line number runs on over the repeats, and an unequal value does not stop them: all
        // three lines carry the same mark.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(shown.at(i), QStringLiteral("%1 Read: 0x10=0x5A").arg(i + 1) + mark);
        // Every repeat asks the board again; the value is not read once and shown three times.
        QCOMPARE(register_requests(*board), 3);
    }

    void repeated_write()
    {
        link();
        set(QStringLiteral("reg_addr"), 0x20);
        set(QStringLiteral("reg_data"), 0x07);
        set(QStringLiteral("repeat"), 2);
        // Block and compare settings do not apply to a write.
        set(QStringLiteral("coutinue"), 5);
        // Checked on purpose: if a write took the block length of 5, it would reach the registers
        // after 0x20.
        check(QStringLiteral("active_coutinue"));
        check(QStringLiteral("active_repeat"));
        QVERIFY(press_and_wait(QStringLiteral("write_reg")));
        const QStringList shown = lines();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0), QStringLiteral("1 Write: 0x20=0x07"));
        QCOMPARE(shown.at(1), QStringLiteral("2 Write: 0x20=0x07"));
        QCOMPARE(board->register_value(k_device, 0x20), 7u);
        // The neighbour still holds 0, so the block length was ignored.
        QCOMPARE(board->register_value(k_device, 0x21), 0u);
        QCOMPARE(register_requests(*board), 2);
    }

    void block_reads_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("count");
        // A step carries up to 32 data bytes and makes one request, so this is the count divided
        // by the registers per step, rounded up.
        QTest::addColumn<int>("requests");

        // 20 registers of 1 byte fit in a single step of 32.
        QTest::newRow("20 registers of 1 byte") << 1 << 1 << 20 << 1;
        // 32 / 4 gives 8 registers a step; 100 registers fill 12 steps and leave 4 for a
        // thirteenth.
        QTest::newRow("100 registers of 4 bytes, interval 4") << 4 << 4 << 100 << 13;
        // One register more than the 32 of a full step, so a second step is needed.
        QTest::newRow("repeat off, 33 registers of 1 byte, interval 2") << 1 << 2 << 33 << 2;
    }

    // Each step reads consecutive registers on the chip from its start
    // address; the lines number the registers with the page's interval.
    void block_reads()
    {
        QFETCH(int, width);
        QFETCH(int, interval);
        QFETCH(int, count);
        QFETCH(int, requests);
        link();
        // Gives neighbouring registers different values in all four bytes. The factor stays at or
        // below 60, so no byte overflows into the next: 4 * 60 is 240. Register 0x40 is 64, and 64
        // % 61 = 3 gives 0x0306090C, of which a 1-byte read shows 0x0C.
        const auto value_at = [](quint32 address) { return 0x01020304u * (address % 61); };
        // Eight registers per counted one cover every row: with interval 4 the last step starts 96
        // * 4 = 384 after 0x40, well within the 800 filled.
        for (quint32 address = 0x40; address < 0x40 + 8 * quint32(count); ++address)
            board->set_register_value(k_device, address, value_at(address));
        // With interval 4 the hundredth register is numbered 0x40 + 99 * 4 = 460, which is too
        // large for one address byte.
        page->set_reg_addr_bytes(2);
        page->set_reg_data_bytes(quint8(width));
        set(QStringLiteral("addr_interval"), quint32(interval));
        set(QStringLiteral("reg_addr"), 0x40);
        set(QStringLiteral("coutinue"), quint32(count));
        set(QStringLiteral("repeat"), 7);  // not active
        check(QStringLiteral("active_coutinue"));
        QVERIFY(press_and_wait(QStringLiteral("read_reg")));
        const QStringList shown = lines();
        QCOMPARE(shown.size(), count + 1);
        const quint32 per_step = 32u / quint32(width);
        // Width 4 is a case of its own because shifting a 32-bit one by 32 is undefined.
        const quint32 mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
        for (int i = 0; i < count; ++i) {
            // The integer division finds the step. For i = 9 with 4-byte registers and interval 4
            // it is 9 / 8 * 8 * 4 = 32, so the step starts at 0x60.
            const quint32 step_start = 0x40 + quint32(i) / per_step * per_step * quint32(interval);
            // Within a step the chip moves on by one register. For i = 9 the value comes from
            // 0x61, while the line is numbered 0x40 + 36 = 0x64.
            const quint32 on_chip = step_start + quint32(i) % per_step;
            const QString expected = QStringLiteral("%1 Read: %2=%3")
                                         .arg(i + 1)
                                         .arg(value_to_hex_text(16, quint32(0x40 + i * interval), true),
                                              value_to_hex_text(8 * width, value_at(on_chip) & mask, true));
            QCOMPARE(shown.at(i), expected);
        }
        QCOMPARE(register_requests(*board), requests);
    }

    void lines_show_what_the_board_got_data()
    {
        QTest::addColumn<int>("data_width");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<quint32>("data");
        QTest::addColumn<int>("count");  // 0: write
        QTest::addColumn<QString>("first_line");

        // 0xFF is the largest number that fits in one byte, so address and value both sit right at
        // the limit and must be accepted.
        QTest::newRow("write filling both widths") << 1 << 0xFFu << 0xFFu << 0 << "1 Write: 0xFF=0xFF";
        // Eight 4-byte registers a step: the second step starts at 0xF8.
        QTest::newRow("block read up to the last address") << 4 << 0xF0u << 0u << 16 << "1 Read: 0xF0=0x000000F0";
    }

    // Every line names a register and a value: the board holds that value
    // in that register.
    void lines_show_what_the_board_got()
    {
        QFETCH(int, data_width);
        QFETCH(quint32, address);
        QFETCH(quint32, data);
        QFETCH(int, count);
        QFETCH(QString, first_line);
        link();
        // Every register holds its own address, so a line that names the wrong register also shows
        // a value that does not belong to it.
        for (quint32 a = 0; a < 0x100; ++a)
            board->set_register_value(k_device, a, a);
        page->set_reg_data_bytes(quint8(data_width));
        set(QStringLiteral("reg_addr"), address);
        set(QStringLiteral("reg_data"), data);
        // A count of 0 leaves the block box off and selects the write button below.
        if (count > 0) {
            set(QStringLiteral("coutinue"), quint32(count));
            check(QStringLiteral("active_coutinue"));
        }
        QVERIFY(press_and_wait(count > 0 ? QStringLiteral("read_reg") : QStringLiteral("write_reg")));
        // Drops the closing line, which has no register and would not match the pattern.
        const QStringList shown = lines().mid(0, lines().size() - 1);
        QCOMPARE(shown.size(), qMax(count, 1));
        QCOMPARE(shown.first(), first_line);
        // Captures the address and the value as hex digits, for reads and writes alike.
        const QRegularExpression pair(QStringLiteral("^\\d+ (?:Read|Write): 0x([0-9A-F]+)=0x([0-9A-F]+)$"));
        for (const QString &line : shown) {
            const QRegularExpressionMatch match = pair.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            // The line is checked against the board rather than against the input, so an address
            // or value cut down on the way would be noticed.
            QCOMPARE(board->register_value(k_device, match.captured(1).toUInt(nullptr, 16)),
                     match.captured(2).toUInt(nullptr, 16));
        }
    }

    void wide_numbers_are_refused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("addr_width");
        QTest::addColumn<int>("data_width");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<quint32>("data");
        QTest::addColumn<QString>("mode");  // the check box that is on, if any
        QTest::addColumn<QString>("warning");

        const QString write = QStringLiteral("write_reg");
        const QString read = QStringLiteral("read_reg");
        // In the rows below the number is wider than the set width; the warning must quote it in
        // full, not what would remain after cutting it.
        QTest::newRow("write to 0x1234, 1 address byte")
            << write << 1 << 1 << 0x1234u << 0x5Au << QString() << "The address 0x1234 does not fit in 1 byte.";
        QTest::newRow("write to 0x12345, 2 address bytes")
            << write << 2 << 1 << 0x12345u << 0x5Au << QString() << "The address 0x12345 does not fit in 2 bytes.";
        QTest::newRow("write 0x1FF, 1 data byte")
            << write << 1 << 1 << 0x34u << 0x1FFu << QString() << "The value 0x1FF does not fit in 1 byte.";
        QTest::newRow("write 0x123456, 2 data bytes")
            << write << 1 << 2 << 0x34u << 0x123456u << QString() << "The value 0x123456 does not fit in 2 bytes.";
        // Both numbers are too wide here, and the single warning is about the address.
        QTest::newRow("write wider than both widths")
            << write << 1 << 1 << 0x134u << 0x1FFu << QString() << "The address 0x134 does not fit in 1 byte.";
        QTest::newRow("read at 0x1234, 1 address byte")
            << read << 1 << 1 << 0x1234u << 0u << QString() << "The address 0x1234 does not fit in 1 byte.";
        QTest::newRow("compared read at 0x134") << read << 1 << 1 << 0x134u << 0u << QStringLiteral("active_compare")
                                                << "The address 0x134 does not fit in 1 byte.";
        // Its second step would start at 0x100.
        QTest::newRow("block read past the address width")
            << read << 1 << 4 << 0xF8u << 0u << QStringLiteral("active_coutinue")
            << "The 16 registers from 0xF8 do not fit in 1 byte.";
    }

    // An address or value wider than its width is refused with a warning:
    // nothing is posted, no register changes, nothing is logged.
    void wide_numbers_are_refused()
    {
        QFETCH(QString, button);
        QFETCH(int, addr_width);
        QFETCH(int, data_width);
        QFETCH(quint32, address);
        QFETCH(quint32, data);
        QFETCH(QString, mode);
        QFETCH(QString, warning);
        link();
        // These are the registers that a careless access would hit: 0x1234 and 0x134 cut to one
        // byte give 0x34, 0x12345 cut to two bytes gives 0x2345, and 0xF8 is where the block
        // starts. The marker 0x77 must survive in all of them.
        for (quint32 a : {0x34u, 0x2345u, 0xF8u})
            board->set_register_value(k_device, a, 0x77);
        // In place before the press, so that the warning is recorded here.
        CQvDialogAnswers dialogs;
        page->set_reg_addr_bytes(quint8(addr_width));
        page->set_reg_data_bytes(quint8(data_width));
        set(QStringLiteral("reg_addr"), address);
        set(QStringLiteral("reg_data"), data);
        set(QStringLiteral("coutinue"), 16);
        // The block length of 16 is set in every row but counts only in the one that switches the
        // block box on.
        if (!mode.isEmpty())
            check(mode);
        press(button);
        // Exactly one box, and it is already there when the click returns.
        QCOMPARE(dialogs.boxes(), QStringList{QStringLiteral("warning|") + warning});
        QCOMPARE(dialogs.asked.first().kind, CQvDialogSeam::EKind::Warning);
        // Lets the queue run empty first; otherwise a job posted by mistake might not have reached
        // the board when the requests are counted.
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(board->requests().size(), 0);
        QCOMPARE(closings(), 0);
        QVERIFY(lines().isEmpty());
        for (quint32 a : {0x34u, 0x2345u, 0xF8u})
            QCOMPARE(board->register_value(k_device, a), 0x77u);
    }

    // 65535 steps of two registers: 131070 lines are counted, and the log
    // keeps the last 65535 of them and the closing line.
    void only_the_last_lines_are_logged()
    {
        link();
        // Two different values make it visible which register of a pair a line belongs to.
        board->set_register_value(k_device, 0x10, 0xA1);
        board->set_register_value(k_device, 0x11, 0xB2);
        set(QStringLiteral("reg_addr"), 0x10);
        set(QStringLiteral("coutinue"), 2);
        set(QStringLiteral("repeat"), 65535);
        check(QStringLiteral("active_coutinue"));
        check(QStringLiteral("active_repeat"));
        press(QStringLiteral("read_reg"));
        // 65535 steps may take far longer than the usual limit, so press_and_wait is not used
        // here.
        qv_wait_until([&] { return closings() != 0; }, 240000);
        QCOMPARE(closings(), 1);
        const QStringList shown = lines();
        // 65535 kept lines and the closing line.
        QCOMPARE(shown.size(), 65536);
        // 131070 lines less the 65535 kept leaves 65535 dropped, so the first one shown is number
        // 65536. Register 0x10 has the odd numbers and 0x11 the even ones, so it is a line of
        // 0x11.
        QCOMPARE(shown.first(), QStringLiteral("65536 Read: 0x11=0xB2"));
        QCOMPARE(shown.at(1), QStringLiteral("65537 Read: 0x10=0xA1"));
        QCOMPARE(shown.at(65533), QStringLiteral("131069 Read: 0x10=0xA1"));
        QCOMPARE(shown.at(65534), QStringLiteral("131070 Read: 0x11=0xB2"));
        QVERIFY(shown.last().startsWith(k_closing));
        // A step reads both registers with a single request.
        QCOMPARE(register_requests(*board), 65535);
    }

    // A job whose first answer comes before the end of the job before has
    // reached the log view waits for it: the two jobs' lines never mix.
    void jobs_never_mix_their_lines()
    {
        link();
        board->set_register_value(k_device, 0x10, 0x01);
        set(QStringLiteral("reg_addr"), 0x10);
        set(QStringLiteral("repeat"), 3);
        check(QStringLiteral("active_repeat"));
        press(QStringLiteral("read_reg"));
        // The GUI thread does not handle the first job's end before the
        // second job has been posted and answered.
        QVERIFY(qv_wait_without_events([&] { return comm->is_idle() && board->requests().size() >= 3; }, k_wait_ms));
        // Changed between the two jobs, so each line tells by its value which job it came from.
        board->set_register_value(k_device, 0x10, 0x02);
        press(QStringLiteral("read_reg"));
        // An idle queue alone proves nothing, because it could be idle before the job has begun;
        // the six requests show that both jobs have been carried out.
        QVERIFY(qv_wait_without_events([&] { return comm->is_idle() && board->requests().size() >= 6; }, k_wait_ms));
        // Events are handled from here on, so the output of both jobs arrives with the second
        // already finished.
        QTRY_COMPARE_WITH_TIMEOUT(closings(), 2, k_wait_ms);
        const QStringList shown = lines();
        // Twice three reads and a closing line. The numbering starts again at 1 for the second
        // job.
        QCOMPARE(shown.size(), 8);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shown.at(i), QStringLiteral("%1 Read: 0x10=0x01").arg(i + 1));
            QCOMPARE(shown.at(i + 4), QStringLiteral("%1 Read: 0x10=0x02").arg(i + 1));
        }
        QVERIFY(shown.at(3).startsWith(k_closing));
        QVERIFY(shown.at(7).startsWith(k_closing));
    }

    // A press while a job is running is refused with a warning and is not kept for later.
    void busy_queue_refuses_a_press()
    {
        link();
        CQvDialogAnswers dialogs;
        // Keeps the first job's answer away long enough for the second press to meet a busy queue.
        board->set_latency(300);
        press(QStringLiteral("read_reg"));
        // The second press must not come before the queue has taken up the first job, or it would
        // not be refused.
        QTRY_VERIFY_WITH_TIMEOUT(!comm->is_idle(), k_wait_ms);
        press(QStringLiteral("write_reg"));
        QCOMPARE(dialogs.boxes(), QStringList{QStringLiteral("warning|System busy")});
        QCOMPARE(dialogs.asked.first().kind, CQvDialogSeam::EKind::Warning);
        QTRY_COMPARE_WITH_TIMEOUT(closings(), 1, k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(comm->is_idle(), k_wait_ms);
        QCOMPARE(lines().size(), 2);
        // Only the read reached the board; the refused write did not follow once the queue was
        // free.
        QCOMPARE(register_requests(*board), 1);
    }

    void frame_too_small_for_one_register_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("read") << QStringLiteral("read_reg");
        QTest::newRow("write") << QStringLiteral("write_reg");
    }

    // Pins the smallest usable frame for 4-byte data: 13 is refused before anything is posted,
    // while 14 makes one request. Reads and writes share the limit.
    void frame_too_small_for_one_register()
    {
        QFETCH(QString, button);
        link();
        CQvDialogAnswers dialogs;
        page->set_reg_data_bytes(4);
        page->frame_size = 13;
        press(button);
        QCOMPARE(dialogs.boxes(), QStringList{QStringLiteral("warning|The frame size 13 cannot carry one register.")});
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(board->requests().size(), 0);
        QCOMPARE(closings(), 0);

        // A frame that carries one register does.
        page->frame_size = 14;
        QVERIFY(press_and_wait(button));
        QCOMPARE(register_requests(*board), 1);
    }

    // Without a link the queue refuses the job and says why; the page shows
    // nothing.
    void refused_job_shows_nothing()
    {
        // Pressed without calling link() first. No warning box is expected here; the refusal comes
        // from the queue and is looked for in the log.
        press(QStringLiteral("read_reg"));
        QTRY_VERIFY_WITH_TIMEOUT(
            log->records()
                .join(QLatin1Char('\n'))
                .contains(
                    QStringLiteral("Failed to add communication to the queue(0): communication link not established.")),
            k_wait_ms);
        // The job must be gone from the queue before the page's silence means anything.
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(closings(), 0);
        QVERIFY(lines().isEmpty());

        // A later job is shown as usual.
        link();
        QVERIFY(press_and_wait(QStringLiteral("read_reg")));
        // Nothing was set on the page or the board, so address and value are both 0. The number is
        // 1 because the refused job left no lines or count behind.
        QCOMPARE(lines().first(), QStringLiteral("1 Read: 0x00=0x00"));
    }

    // A job that fails shows the lines it gathered, that it failed, and the
    // closing line.
    void failed_job_shows_its_lines()
    {
        link();
        // The read goes to a device of its own, which is later taken away by the same address.
        page->set_device_addr(0x22);
        board->set_register_value(0x22, 0x10, 0x33);
        set(QStringLiteral("reg_addr"), 0x10);
        set(QStringLiteral("repeat"), 3);
        check(QStringLiteral("active_repeat"));
        // The device goes away once the first read has reached the board
        // (its answer is on its way): every later read fails.
        board->set_latency(100);
        press(QStringLiteral("read_reg"));
        // Waits without handling events for the first request, so the device is not removed before
        // its first read has arrived.
        QVERIFY(qv_wait_without_events([&] { return register_requests(*board) > 0; }, k_wait_ms));
        board->set_device_absent(0x22, true);
        QTRY_COMPARE_WITH_TIMEOUT(closings(), 1, k_wait_ms);
        const QStringList shown = lines();
        // Three reads were asked for, but the first failure ends the job: one value, the error and
        // the closing line.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.first(), QStringLiteral("1 Read: 0x10=0x33"));
        QVERIFY2(shown.at(1).contains(QStringLiteral("Error: the access failed")), qPrintable(shown.at(1)));
        QVERIFY(shown.last().startsWith(k_closing));
        // Although the page's jobs run quiet, a failure is still reported in the queue's log.
        QVERIFY(log->records().join(QLatin1Char('\n')).contains(QStringLiteral("Communication failed: ")));
    }

    // The parameter map travels with each job: the device address chosen
    // on the page is the one the board is asked for.
    void jobs_carry_the_page_parameters()
    {
        link();
        // Only device 0x34 gets this value; a read sent to the default device would show 0x00.
        board->set_register_value(0x34, 0x10, 0x77);
        page->set_device_addr(0x34);
        set(QStringLiteral("reg_addr"), 0x10);
        QVERIFY(press_and_wait(QStringLiteral("read_reg")));
        QCOMPARE(lines().first(), QStringLiteral("1 Read: 0x10=0x77"));
    }
};

QTEST_MAIN(CQvQuickAccessTest)
#include "test_quick_access.moc"
