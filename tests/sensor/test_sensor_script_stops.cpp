// A script of the full language on the reference sensor launcher's queue,
// against the simulated bridge board, stopped or cut off mid-way: what the
// script's log says it wrote against what the chip took.

#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "scripts/interpreter.h"
#include "scripts/pd_interpreter.h"
#include "scripts/quick_setting.h"
#include "scripts/script_file.h"
#include "support/comm/comm_drain.h"
#include "support/comm/thread_hold.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/switch_button.h"
#include "widgets/text_edit.h"
#include "widgets/value_control.h"

#include <QDeadlineTimer>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;

bool build_pages(CQvSensorBaseLaunch *launch)
{
    for (SQvAutoLayoutData *module : launch->auto_layout->get_fld_map()) {
        for (CQvChipRegGroup *group : module->groups) {
            if (!group->ensure_built())
                return false;
        }
    }
    return true;
}

// SLD0_TH0 (0x03) holds 0x1357 on the page and on a slow board (80 ms an
// answer); TOUCH_TH_X_SLD0_R (its bits 0..7) is written by Block Write.
struct SBlockWritesRig
{
    CQvSensorRefLaunch *launch = nullptr;
    CQvChipRegister *th0 = nullptr;
    CQvSimBridgeBoard *board = nullptr;
    CQvChipRegField *touch = nullptr;

    bool start(CQvSensorRefFixture &fixture)
    {
        launch = fixture.start_linked(QStringLiteral("qsr301_sensor_cfg.xml"));
        if (launch == nullptr || !build_pages(launch))
            return false;
        launch->comm->set_chip_connected(true);
        if (!qv_drain_comm(launch->comm))
            return false;
        board = fixture.board();
        board->set_register_value(k_dev, 0x03, 0x1357);
        th0 = launch->auto_layout->get_regs_by_addr({0x03}).value(0, nullptr);
        touch = launch->auto_layout->get_flds_by_name({QStringLiteral("TOUCH_TH_X_SLD0_R")})
                    .value(QStringLiteral("TOUCH_TH_X_SLD0_R"));
        if (th0 == nullptr || touch == nullptr || touch->get_value_control() == nullptr)
            return false;
        th0->set_value(0x1357, false);
        th0->refresh_fields(true);
        touch->set_instant_write(false);
        board->clear_history();
        board->set_latency(80);
        return true;
    }

    // A quick-setting page on the launcher's queue, set up as the launcher
    // sets up its own (one-byte addresses, two-byte data, the board's
    // device).
    std::unique_ptr<CQvQuickSetting> quick_setting_page() const
    {
        auto made =
            std::make_unique<CQvQuickSetting>(nullptr, launch->comm, launch->comm_limit, launch->frame_overhead);
        made->set_comm_setting_visible(false);
        made->set_reg_addr_bytes(1);
        made->set_reg_data_bytes(2);
        made->set_addr_interval(1);
        made->set_device_addr(quint8(k_dev));
        return made;
    }

    // The page's Run of the script, in a file of its own.
    static void run_on_page(CQvQuickSetting *page, const QString &script)
    {
        page->tool_button(QStringLiteral("new_file"))->click();
        page->script_files().last()->editor->setPlainText(script);
        page->tool_button(QStringLiteral("run_file"))->click();
    }

    // The chip and the script's log agree on 0x5566 and the last write: a
    // line "Write: 0x03=0x5566" for each 0x5566 the chip took, 0x7788 never
    // went, and the page holds what the chip holds. Empty when they do,
    // else what the chip took and the log.
    QString log_against_chip(const CQvSensorRefFixture &fixture, const QString &log) const
    {
        const QStringList requests = fixture.requests_at(0x03);
        if (requests.count(QStringLiteral("W5566")) == log.count(QStringLiteral("Write: 0x03=0x5566"))
            && !requests.contains(QStringLiteral("W7788"))
            && th0->get_last_value() == board->register_value(k_dev, 0x03))
            return QString();
        return QStringLiteral("chip took %1 (holds 0x%2, the page 0x%3); log:\n%4")
            .arg(requests.join(' '))
            .arg(board->register_value(k_dev, 0x03), 0, 16)
            .arg(th0->get_last_value(), 0, 16)
            .arg(log);
    }

    // One Block Write per value, each after the one before (which a later
    // one waits for, to build on what it leaves).
    bool block_writes(const QList<quint32> &values)
    {
        for (quint32 value : values) {
            touch->get_value_control()->set_value(value);
            if (!launch->auto_layout->write_fields({touch}, true))
                return false;
        }
        return true;
    }
};

// A script of the full language on the launcher's queue, with its log.
struct SOwnScript
{
    explicit SOwnScript(CQvSensorBaseLaunch *launch)
        : params(launch->adapter_params), interpreter(nullptr, launch->comm, 1, 2, 1, &params, &view)
    {
    }

    bool run(const QString &script)
    {
        QString error;
        if (!interpreter.parse_script(script, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        interpreter.set_stop_flag(false);
        return interpreter.run_script();
    }

    QTextEdit view;
    QvAdapterParams params;
    CQvInterpreter interpreter;
};

const QString k_two_writes = QStringLiteral("write_regs_0x03_1_0x5566\nwrite_regs_0x03_1_0x7788");

}  // namespace

class TestSensorScriptStops : public QObject
{
    Q_OBJECT

private slots:
    // SLD0_TH0 (0x03) holds 0x1357 on a slow board (80 ms an answer). A
    // Block Write of TOUCH_TH_X_SLD0_R (bits 0..7) = 0x11 is on the board
    // (with a second one, 0x22, waiting for it to build on what it leaves);
    // a script of two writes (0x5566, then 0x7788) is run behind them: its
    // first write is on its way to the queue, which is busy with the Block
    // Write, or waits its turn in the register order ("waits"), or is on
    // the board itself. The engineer clicks Stop,
    // or Disconnect. The program is busy (a redraw, a long log) for a moment
    // while the answer before it comes ("busy"), or not. Whatever the click
    // does to the write, the run ends, and the script's log and the chip
    // agree: a write the chip took is logged "Write: 0x03=0x5566", one it
    // did not take is not (a refused one says why), and the second write
    // never goes.
    void a_stopped_script_logs_the_write_the_chip_took_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("on_board");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("block_writes");
        for (const int block_writes : {1, 2}) {
            for (const char *action : {"Stop", "Disconnect"}) {
                for (const bool on_board : {false, true}) {
                    for (const bool busy : {false, true}) {
                        QTest::addRow("%d Block Write(s), %s while the write %s, %s", block_writes, action,
                                      on_board ? "is on the board" : "waits", busy ? "busy" : "idle")
                            << QString::fromLatin1(action) << on_board << busy << block_writes;
                    }
                }
            }
        }
    }

    void a_stopped_script_logs_the_write_the_chip_took()
    {
        QFETCH(QString, action);
        QFETCH(bool, on_board);
        QFETCH(bool, busy);
        QFETCH(int, block_writes);
        CQvSensorRefFixture fixture;
        SBlockWritesRig rig;
        QVERIFY(rig.start(fixture));
        auto [launch, th0, board, touch] = rig;
        Q_UNUSED(touch);
        SOwnScript own(launch);
        // A second one waits for the first: built on what it leaves.
        QVERIFY(rig.block_writes(block_writes == 2 ? QList<quint32>{0x11, 0x22} : QList<quint32>{0x11}));
        QVERIFY(own.run(k_two_writes));
        const int before = on_board ? block_writes + 1 : 1;
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x03).size() >= before; }));
        // The script's write is behind the Block Write, or on the board.
        QCOMPARE(fixture.requests_at(0x03).size(), before);
        if (action == QLatin1String("Stop")) {
            own.interpreter.set_stop_flag(true);
        } else {
            launch->switch_connect->set_on(true);
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
            QVERIFY(!launch->comm->is_chip_connected());
        }
        if (busy)
            QThread::msleep(400);  // the answer on its way comes meanwhile
        const bool ended = fixture.wait([&] { return !own.interpreter.is_running(); });
        QVERIFY2(ended, qPrintable(QStringLiteral("the run never ended (queue %1); chip took %2; log:\n%3")
                                       .arg(launch->comm->is_idle() ? QStringLiteral("idle") : QStringLiteral("busy"),
                                            fixture.requests_at(0x03).join(' '), own.view.toPlainText())));
        // Every job posted on the way has ended, and none still waits for
        // its turn on the register to go out later.
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(th0->may_send_now(false));
        const QString seen = rig.log_against_chip(fixture, own.view.toPlainText());
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    // Stop at every moment of every statement kind: SLD0_TH0 (0x03) on a
    // slow board (80 ms an answer) with a Block Write of its low byte on
    // the board and a second one waiting for it. The script's first register statement (a write, a read, a
    // write after a delay, the condition of an if, a write in a loop or in
    // nested loops) waits its turn behind the Block Write ("waits"), or its
    // request is on the board ("on board"). The engineer clicks Stop once,
    // twice, Stop and then Run at once on the quick-setting page, or Stop
    // and then Disconnect. The
    // run ends; the last line (0x7788) never goes; every 0x5566 the chip
    // took has its log line and no line is logged for one it did not take;
    // the page shows what the chip holds.
    void stop_at_every_moment_of_every_statement_kind_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("on_board");
        QTest::addColumn<int>("clicks");
        const QString last = QStringLiteral("\nwrite_regs_0x03_1_0x7788");
        const QList<QPair<const char *, QString>> scripts = {
            {"write", QStringLiteral("write_regs_0x03_1_0x5566")},
            {"read", QStringLiteral("read_regs_0x03_1_0x1322\nwrite_regs_0x03_1_0x5566")},
            {"delay, write", QStringLiteral("delay_300\nwrite_regs_0x03_1_0x5566")},
            {"if condition", QStringLiteral("if_read_regs_0x03_1_0x1322:\n\twrite_regs_0x03_1_0x5566")},
            {"if else", QStringLiteral("if_read_regs_0x03_1_0x0000:\n\tprint_no\nelse:\n\twrite_regs_0x03_1_0x5566")},
            {"repeat", QStringLiteral("repeat_3:\n\twrite_regs_0x03_1_0x5566")},
            {"repeat with delay", QStringLiteral("repeat_2:\n\tdelay_10\n\twrite_regs_0x03_1_0x5566")},
            {"repeat with if",
             QStringLiteral("repeat_2:\n\tif_read_regs_0x03_1_0x1322:\n\t\twrite_regs_0x03_1_0x5566")},
        };
        for (const auto &script : scripts) {
            for (const bool on_board : {false, true}) {
                for (const int clicks : {1, 2, 3, 4}) {
                    QTest::addRow("%s, %s, %s", script.first, on_board ? "on board" : "waits",
                                  clicks == 1   ? "Stop"
                                  : clicks == 2 ? "Stop twice"
                                  : clicks == 3 ? "Stop then Run"
                                                : "Stop then Disconnect")
                        << script.second + last << on_board << clicks;
                }
            }
        }
    }

    void stop_at_every_moment_of_every_statement_kind()
    {
        QFETCH(QString, script);
        QFETCH(bool, on_board);
        QFETCH(int, clicks);
        CQvSensorRefFixture fixture;
        SBlockWritesRig rig;
        QVERIFY(rig.start(fixture));
        auto [launch, th0, board, touch] = rig;
        Q_UNUSED(touch);
        std::unique_ptr<CQvQuickSetting> page = rig.quick_setting_page();
        CQvInterpreter &full = *page->interpreter();
        QTextEdit &view = *page->log_view();
        QVERIFY(rig.block_writes({0x11, 0x22}));
        SBlockWritesRig::run_on_page(page.get(), script);
        QVERIFY(full.is_running());
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x03).size() >= (on_board ? 3 : 1); }));
        if (!on_board)
            QVERIFY(!th0->may_send_now(false));
        page->tool_button(QStringLiteral("stop_file"))->click();
        if (clicks == 2)
            page->tool_button(QStringLiteral("stop_file"))->click();
        if (clicks == 3)
            page->tool_button(QStringLiteral("run_file"))->click();
        if (clicks == 4) {
            launch->switch_connect->set_on(true);
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        }
        const bool ended = fixture.wait([&] { return !full.is_running(); });
        QVERIFY2(ended, qPrintable(QStringLiteral("the run never ended; chip took %1; log:\n%2")
                                       .arg(fixture.requests_at(0x03).join(' '), view.toPlainText())));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(th0->may_send_now(false));
        // Run at once after a Stop that ended the run starts the script
        // again (its own run, logged from the start, to its last line).
        const bool again = clicks == 3 && fixture.requests_at(0x03).contains(QStringLiteral("W7788"));
        if (again)
            QVERIFY(fixture.wait([&] { return !full.is_running(); }));
        QVERIFY(qv_drain_comm(launch->comm));
        const QString log = view.toPlainText();
        if (again) {
            QCOMPARE(th0->get_last_value(), board->register_value(k_dev, 0x03));
            return;
        }
        const QString seen = rig.log_against_chip(fixture, log);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        QVERIFY2(log.contains(QStringLiteral("Finished at")), qPrintable(log));
    }

    // Two interpreters at once on SLD0_TH0, behind the two Block Writes:
    // the quick-setting page's writes 0x5566 and its own writes 0x6677,
    // each followed by a last write that must never go. The engineer stops
    // one, the other, or both, in either order, or closes the page (it is
    // destroyed with its run). Every run ends; each log holds one line for
    // each of its writes the chip took, and none for one it did not take.
    void two_interpreters_stopped_in_any_order_data()
    {
        QTest::addColumn<QString>("order");
        QTest::newRow("page only") << "p";
        QTest::newRow("own only") << "o";
        QTest::newRow("page, then own") << "po";
        QTest::newRow("own, then page") << "op";
        QTest::newRow("page closed, own stopped") << "co";
    }

    void two_interpreters_stopped_in_any_order()
    {
        QFETCH(QString, order);
        CQvSensorRefFixture fixture;
        SBlockWritesRig rig;
        QVERIFY(rig.start(fixture));
        auto [launch, th0, board, touch] = rig;
        Q_UNUSED(touch);
        std::unique_ptr<CQvQuickSetting> page = rig.quick_setting_page();
        SOwnScript own_script(launch);
        CQvInterpreter &own = own_script.interpreter;
        QTextEdit &own_view = own_script.view;
        QVERIFY(rig.block_writes({0x11, 0x22}));
        SBlockWritesRig::run_on_page(page.get(), k_two_writes);
        QVERIFY(page->interpreter()->is_running());
        QVERIFY(own_script.run(QStringLiteral("write_regs_0x03_1_0x6677\nwrite_regs_0x03_1_0x8899")));
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x03).size() >= 1; }));
        QVERIFY(!th0->may_send_now(false));
        QString page_log;
        for (const QChar which : order) {
            if (which == QLatin1Char('p'))
                page->tool_button(QStringLiteral("stop_file"))->click();
            else if (which == QLatin1Char('o'))
                own.set_stop_flag(true);
            else
                page.reset();
        }
        if (order.contains(QLatin1Char('p')))
            QVERIFY(fixture.wait([&] { return !page->interpreter()->is_running(); }));
        if (order.contains(QLatin1Char('o')))
            QVERIFY(fixture.wait([&] { return !own.is_running(); }));
        QVERIFY(fixture.wait([&] { return !own.is_running() && (page == nullptr || !page->interpreter()->is_running()); }));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(th0->may_send_now(false));
        const QStringList requests = fixture.requests_at(0x03);
        const QString logs = own_view.toPlainText() + (page != nullptr ? page->log_view()->toPlainText() : QString());
        for (const char *value : {"5566", "6677"}) {
            if (QLatin1String(value) == QLatin1String("5566") && page == nullptr)
                continue;
            const int took = requests.count(QStringLiteral("W") + value);
            const int logged = logs.count(QStringLiteral("Write: 0x03=0x") + value);
            QVERIFY2(took == logged, qPrintable(QStringLiteral("%1: chip took %2; logs:\n%3")
                                                    .arg(value, requests.join(' '), logs)));
        }
        QCOMPARE(th0->get_last_value(), board->register_value(k_dev, 0x03));
    }

    // The queue's thread is slow for a moment: the script's write has been
    // taken by the queue (judged in the program's thread) but waits in the
    // queue's thread. The engineer clicks Stop, then the link goes (the chip
    // connection lost, or Disconnect), before the queue's thread takes the
    // write up and judges it again. The run ends with the reason; the chip
    // gets nothing of the script and the log shows no write.
    void a_stopped_write_the_queue_refuses_afterwards_ends_the_run_data()
    {
        QTest::addColumn<bool>("disconnect");
        QTest::newRow("chip connection lost") << false;
        QTest::newRow("Disconnect") << true;
    }

    void a_stopped_write_the_queue_refuses_afterwards_ends_the_run()
    {
        QFETCH(bool, disconnect);
        CQvSensorRefFixture fixture;
        SBlockWritesRig rig;
        QVERIFY(rig.start(fixture));
        auto [launch, th0, board, touch] = rig;
        Q_UNUSED(touch);
        SOwnScript own(launch);
        CQvThreadHold hold(10000);
        QVERIFY(hold.hold(launch->comm));
        QVERIFY(own.run(k_two_writes));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        own.interpreter.set_stop_flag(true);
        if (disconnect) {
            launch->switch_connect->set_on(true);
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        } else {
            launch->comm->set_chip_connected(false);
        }
        hold.release();
        const bool ended = fixture.wait([&] { return !own.interpreter.is_running(); });
        QVERIFY2(ended, qPrintable(own.view.toPlainText()));
        QVERIFY(qv_drain_comm(launch->comm));
        const QString log = own.view.toPlainText();
        const QString seen = rig.log_against_chip(fixture, log);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
        // The write was taken and then refused: the run says why.
        QVERIFY2(log.contains(QStringLiteral("Error: ")), qPrintable(log));
    }

    // The same two Block Writes: the first is on the board, the second
    // waits for its answer and the script's write waits its turn behind the
    // second. The first's answer comes while the program is busy; the
    // engineer clicks Stop, and the queue's thread, slow for a moment (a
    // loaded machine), tells whether it is idle only after the program has
    // handed the second Block Write and the script's write to it. Either
    // the write never goes, or it goes and the log says so; the run ends.
    // The script runs in the full language, in the reduced one, or on a
    // quick-setting page on the launcher's queue, set up as the launcher
    // sets up its own, with the page's Run and Stop.
    void a_stop_answered_late_logs_the_write_the_chip_took_data()
    {
        QTest::addColumn<QString>("runner");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("line");
        const QString full = QStringLiteral("Write: 0x03=0x5566");
        const QString frame = QStringLiteral("Write: 0x03=0x66");
        const QString writes = k_two_writes;
        QTest::newRow("write") << "full" << writes << full;
        QTest::newRow("write in a loop")
            << "full" << QStringLiteral("repeat_1:\n\twrite_regs_0x03_1_0x5566\nwrite_regs_0x03_1_0x7788") << full;
        QTest::newRow("reduced write") << "reduced" << QStringLiteral("write_regs_0x03_1_0x66\nwrite_regs_0x03_1_0x88")
                                       << frame;
        QTest::newRow("write, the quick-setting page's Run") << "page" << writes << full;
    }

    void a_stop_answered_late_logs_the_write_the_chip_took()
    {
        QFETCH(QString, runner);
        QFETCH(QString, script);
        QFETCH(QString, line);
        const bool reduced = runner == QLatin1String("reduced");
        const bool on_page = runner == QLatin1String("page");
        CQvSensorRefFixture fixture;
        SBlockWritesRig rig;
        QVERIFY(rig.start(fixture));
        auto [launch, th0, board, touch] = rig;
        Q_UNUSED(touch);
        SOwnScript own(launch);
        CQvPDInterpreter frames(nullptr, launch->comm, 1, 1, &own.params, &own.view);
        frames.set_target_byte(2);
        std::unique_ptr<CQvQuickSetting> page = rig.quick_setting_page();
        CQvInterpreter &full = on_page ? *page->interpreter() : own.interpreter;
        QTextEdit &view = on_page ? *page->log_view() : own.view;
        board->set_reply(0x71, 0x60, 0x60, QByteArray());
        // The script's first write as the board takes it, and whether the
        // run is on.
        const auto went = [&, board = board] {
            if (!reduced)
                return fixture.requests_at(0x03).count(QStringLiteral("W5566"));
            int sent = 0;
            for (const SQvSimBridgeRequest &request : board->requests())
                sent += request.command == 0x71 ? 1 : 0;
            return sent;
        };
        const auto running = [&] { return reduced ? frames.is_running() : full.is_running(); };
        QVERIFY(rig.block_writes({0x11, 0x22}));
        if (on_page) {
            SBlockWritesRig::run_on_page(page.get(), script);
            QVERIFY(full.is_running());
        } else {
            QString error;
            QVERIFY2(reduced ? frames.parse_script(script, &error) : full.parse_script(script, &error),
                     qPrintable(error));
            QVERIFY(reduced ? frames.run_script() : full.run_script());
        }
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x03).size() >= 1; }));
        QCOMPARE(fixture.requests_at(0x03), QStringList{QStringLiteral("W1311")});
        QVERIFY(!th0->may_send_now(false));
        // Busy: no event of this thread runs while the first Block Write
        // ends on the queue's thread.
        QDeadlineTimer busy(10000);
        while (!launch->comm->is_idle() && !busy.hasExpired())
            QThread::msleep(1);
        QVERIFY(launch->comm->is_idle());
        QCOMPARE(went(), 0);
        // The queue's thread is slow for a moment: what is posted to it
        // (the Stop's question whether the queue is idle, then the jobs)
        // waits there in the order it came.
        CQvThreadHold hold(10000);
        QVERIFY(hold.hold(launch->comm));
        if (on_page)
            page->tool_button(QStringLiteral("stop_file"))->click();
        else if (reduced)
            frames.set_stop_flag(true);
        else
            full.set_stop_flag(true);
        // The first's end is taken here; the second and the script's write
        // go to the queue.
        QVERIFY(fixture.wait([&] { return th0->may_send_now(false); }));
        hold.release();
        // Busy again while the queue goes on with them: the script's write,
        // when the run still waits for it, reaches the board before the
        // Stop's answer is taken here.
        QDeadlineTimer sent(10000);
        while (went() == 0 && running() && !sent.hasExpired())
            QThread::msleep(1);
        const bool ended = fixture.wait([&] { return !running(); });
        QVERIFY2(ended, qPrintable(view.toPlainText()));
        QVERIFY(qv_drain_comm(launch->comm));
        const QString log = view.toPlainText();
        QVERIFY2(went() <= 1, qPrintable(fixture.requests_at(0x03).join(' ')));
        QVERIFY2((went() == 1) == log.contains(line),
                 qPrintable(QStringLiteral("chip took %1 (%2 of the script's); log:\n%3")
                                .arg(fixture.requests_at(0x03).join(' '))
                                .arg(went())
                                .arg(log)));
        QCOMPARE(th0->get_last_value(), board->register_value(k_dev, 0x03));
    }
    // SLD0_TH0 (0x03) on a slow board (80 ms an answer): a Block Write of
    // its low byte (0x11) is on the board, and behind it, clicked before
    // the engineer clicks Disconnect and the chip is connected again at once
    // (as a good Connect's end does), wait in the register order a second
    // Block Write (0x22), a script's write (0x5566, then 0x7788), or both.
    // Each was asked for on the connection that ended: none reaches the
    // chip after the Connect, the script's run ends and logs no write the
    // chip did not take, the register is free again and the page shows
    // what the chip holds.
    void jobs_held_across_disconnect_and_connect_never_reach_the_chip_data()
    {
        QTest::addColumn<bool>("second_block_write");
        QTest::addColumn<bool>("script");
        QTest::newRow("second Block Write") << true << false;
        QTest::newRow("script write") << false << true;
        QTest::newRow("second Block Write, script write") << true << true;
    }

    void jobs_held_across_disconnect_and_connect_never_reach_the_chip()
    {
        QFETCH(bool, second_block_write);
        QFETCH(bool, script);
        CQvSensorRefFixture fixture;
        SBlockWritesRig rig;
        QVERIFY(rig.start(fixture));
        auto [launch, th0, board, touch] = rig;
        Q_UNUSED(touch);
        SOwnScript own(launch);
        QVERIFY(rig.block_writes(second_block_write ? QList<quint32>{0x11, 0x22} : QList<quint32>{0x11}));
        if (script)
            QVERIFY(own.run(k_two_writes));
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x03).size() >= 1; }));
        QCOMPARE(fixture.requests_at(0x03), QStringList{QStringLiteral("W1311")});
        launch->switch_connect->set_on(true);
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(!launch->comm->is_chip_connected());
        launch->comm->set_chip_connected(true);
        if (script)
            QVERIFY(fixture.wait([&] { return !own.interpreter.is_running(); }));
        QVERIFY(fixture.wait([&] { return th0->may_send_now(false); }));
        QVERIFY(qv_drain_comm(launch->comm));
        QThread::msleep(300);
        QVERIFY(qv_drain_comm(launch->comm));
        const QStringList requests = fixture.requests_at(0x03);
        QVERIFY2(requests == QStringList{QStringLiteral("W1311")},
                 qPrintable(QStringLiteral("chip took %1; log:\n%2").arg(requests.join(' '), own.view.toPlainText())));
        const QString seen = rig.log_against_chip(fixture, own.view.toPlainText());
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }
};

QTEST_MAIN(TestSensorScriptStops)
#include "test_sensor_script_stops.moc"
