// The reference sensor launcher in debug mode, its own quick-setting page
// (with the settings the launcher gives it) against the simulated bridge
// board: every register line the page's log shows names a register and the
// value the chip holds there.

#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "scripts/interpreter.h"
#include "scripts/quick_setting.h"
#include "support/comm/comm_drain.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/line_edit.h"
#include "widgets/text_edit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;

}  // namespace

class TestSensorQuickSettingLines : public QObject
{
    Q_OBJECT

private slots:
    // SLD0_TH0 .. SLD0_TH2 (0x03 .. 0x05, 16 bits each) hold 0x1357,
    // 0x2468 and 0x0ACE. The engineer reads two or three registers from
    // 0x03 with the page's Read (Continue), or two with a script run on the
    // page, or writes two with a script. Each line "Read: A=V" or "Write: A=V" is what the
    // chip holds at A, and the register page shows the same.
    void each_line_names_the_register_the_chip_answered_for_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("frame_size");
        QTest::newRow("Read, Continue 2") << QString() << 2 << 0;
        // A request of 14 bytes carries two registers: the read goes out as
        // two steps, the second from the register after the first two.
        QTest::newRow("Read, Continue 3, two a frame") << QString() << 3 << 14;
        QTest::newRow("script read of two") << QStringLiteral("read_regs_0x03_2_0x1357,0x2468") << 2 << 0;
        QTest::newRow("script write of two") << QStringLiteral("write_regs_0x03_2_0x1111,0x2222") << 2 << 0;
    }

    void each_line_names_the_register_the_chip_answered_for()
    {
        QFETCH(QString, script);
        QFETCH(int, count);
        QFETCH(int, frame_size);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start<CQvSensorRefLaunch>(QStringLiteral("QSR301"), QStringLiteral("DEBUG"));
        QVERIFY(launch != nullptr && launch->load_register_config(QStringLiteral("qsr301_sensor_cfg.xml")));
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        QVERIFY(qv_drain_comm(launch->comm));
        CQvQuickSetting *quick = launch->quick_setting;
        QVERIFY(quick != nullptr);
        CQvSimBridgeBoard *board = fixture.board();
        const QMap<quint32, quint32> chip{{0x03, 0x1357}, {0x04, 0x2468}, {0x05, 0x0ACE}};
        for (auto it = chip.constBegin(); it != chip.constEnd(); ++it)
            board->set_register_value(k_dev, it.key(), it.value());

        if (frame_size != 0)
            quick->frame_size = quint16(frame_size);
        board->clear_history();
        if (script.isEmpty()) {
            quick->line_edit(QStringLiteral("reg_addr"))->set_value(0x03);
            quick->check_box(QStringLiteral("active_coutinue"))->setChecked(true);
            quick->line_edit(QStringLiteral("coutinue"))->set_value(count);
            quick->push_button(QStringLiteral("read_reg"))->click();
        } else {
            QString error;
            QVERIFY2(quick->interpreter()->parse_script(script, &error), qPrintable(error));
            QVERIFY(quick->interpreter()->run_script());
            QVERIFY(fixture.wait([&] { return !quick->interpreter()->is_running(); }));
        }
        QVERIFY(qv_drain_comm(launch->comm));

        const QString log = quick->log_view()->toPlainText();
        const QRegularExpression pair(QStringLiteral("(Read|Write): 0x([0-9A-F]+)=0x([0-9A-F]+)"));
        int lines = 0;
        for (auto match = pair.globalMatch(log); match.hasNext();) {
            const QRegularExpressionMatch line = match.next();
            const quint32 address = line.captured(2).toUInt(nullptr, 16);
            const quint32 value = line.captured(3).toUInt(nullptr, 16);
            ++lines;
            QVERIFY2(board->register_value(k_dev, address) == value,
                     qPrintable(QStringLiteral("\"%1\": the chip holds 0x%2 there; log:\n%3")
                                    .arg(line.captured(0))
                                    .arg(board->register_value(k_dev, address), 4, 16, QLatin1Char('0'))
                                    .arg(log)));
            const CQvChipRegister *reg = launch->auto_layout->get_regs_by_addr({address}).value(0, nullptr);
            QVERIFY(reg != nullptr);
            QCOMPARE(reg->get_last_value(), value);
        }
        QCOMPARE(lines, count);
        if (frame_size != 0) {
            // The read went out in parts.
            int reads = 0;
            for (const SQvSimBridgeRequest &request : board->requests())
                reads += !request.boot && request.command == 0x10 && request.sub_command == 0x01 ? 1 : 0;
            QCOMPARE(reads, 2);
        }
    }

    // The chip's DSP port on the launcher's device: SLD0_TH0 (0x03) is its
    // address register and SLD0_TH1 (0x04) its data register, as the chip's
    // settings name them to the queue; the DSP's pointer is at 0x10 and its
    // words there are 0xD000 on. The engineer reads from 0x04 with the
    // page's Read (Continue): every word of a burst from the data register
    // goes through it, also when the read goes out in parts (a request of 14
    // bytes carries two registers): each part starts at the data register
    // again, the DSP's words come back in order, no register after it is
    // reached, and each line names the data register.
    void a_read_from_the_data_register_stays_on_it_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("frame_size");
        QTest::newRow("Continue 2") << 2 << 0;
        QTest::newRow("Continue 3, two a frame") << 3 << 14;
    }

    void a_read_from_the_data_register_stays_on_it()
    {
        QFETCH(int, count);
        QFETCH(int, frame_size);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start<CQvSensorRefLaunch>(QStringLiteral("QSR301"), QStringLiteral("DEBUG"));
        QVERIFY(launch != nullptr && launch->load_register_config(QStringLiteral("qsr301_sensor_cfg.xml")));
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        QVERIFY(qv_drain_comm(launch->comm));
        CQvQuickSetting *quick = launch->quick_setting;
        QVERIFY(quick != nullptr);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_dsp_port(k_dev, 0x03, 0x04);
        launch->comm->add_pointer_register(k_dev, 0x04, 0x03);
        for (quint32 i = 0; i < 8; ++i)
            board->set_dsp_word(0x10 + i, quint16(0xD000 + i));
        board->set_register_value(k_dev, 0x05, 0x0ACE);
        board->set_register_value(k_dev, 0x06, 0x0BCD);
        // The pointer at 0x10: a write of the address register sets it.
        {
            auto *job = new SQvCommQueueParam;
            job->adapter_params = quick->params();
            SQvCommStep step;
            step.kind = QV_STEP_WRITE_REGS;
            step.addr_bytes = 1;
            step.data_bytes = 2;
            step.address = 0x03;
            step.count = 1;
            step.data << 0x10;
            job->steps << step;
            QVERIFY(launch->comm->start_comm(job, true));
            QVERIFY(qv_drain_comm(launch->comm));
        }
        QCOMPARE(board->dsp_pointer(), 0x10u);
        if (frame_size != 0)
            quick->frame_size = quint16(frame_size);
        board->clear_history();
        quick->line_edit(QStringLiteral("reg_addr"))->set_value(0x04);
        quick->check_box(QStringLiteral("active_coutinue"))->setChecked(true);
        quick->line_edit(QStringLiteral("coutinue"))->set_value(count);
        quick->push_button(QStringLiteral("read_reg"))->click();
        QVERIFY(qv_drain_comm(launch->comm));

        const QString log = quick->log_view()->toPlainText();
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << QStringLiteral("Read: 0x04=0x%1").arg(QString::number(0xD000 + i, 16).toUpper());
        QStringList seen;
        const QRegularExpression pair(QStringLiteral("(Read|Write): 0x([0-9A-F]+)=0x([0-9A-F]+)"));
        for (auto match = pair.globalMatch(log); match.hasNext();)
            seen << match.next().captured(0);
        QVERIFY2(seen == expected && board->dsp_pointer() == 0x10u + quint32(count),
                 qPrintable(QStringLiteral("pointer 0x%1; log:\n%2").arg(board->dsp_pointer(), 0, 16).arg(log)));
    }

    // The chip's DSP port as above (address register 0x03, data register
    // 0x04, the pointer set to 0x10). The engineer writes 0x4321 to 0x04
    // with the page's Write and Repeat 3; the answer to one of the three
    // data writes is lost or late. A data write is not sent again alone:
    // the job stops there, and the page says so (its log tells that the
    // write failed, beside a "Write:" line for each write the chip
    // answered). Ending with the answered lines and the end banner alone,
    // the page shows a write that stopped short (and left one more word in
    // the DSP's memory than it lists) as a finished one.
    void a_repeated_write_to_the_data_register_logs_what_the_chip_took_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("delay_ms");
        for (const int access : {1, 2, 3}) {
            for (const int delay_ms : {-1, 1000})
                QTest::addRow("write %d, %s", access, delay_ms < 0 ? "lost" : "late") << access << delay_ms;
        }
    }

    void a_repeated_write_to_the_data_register_logs_what_the_chip_took()
    {
        QFETCH(int, access);
        QFETCH(int, delay_ms);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start<CQvSensorRefLaunch>(QStringLiteral("QSR301"), QStringLiteral("DEBUG"));
        QVERIFY(launch != nullptr && launch->load_register_config(QStringLiteral("qsr301_sensor_cfg.xml")));
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        QVERIFY(qv_drain_comm(launch->comm));
        CQvQuickSetting *quick = launch->quick_setting;
        QVERIFY(quick != nullptr);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_dsp_port(k_dev, 0x03, 0x04);
        launch->comm->add_pointer_register(k_dev, 0x04, 0x03);
        {
            auto *job = new SQvCommQueueParam;
            job->adapter_params = quick->params();
            SQvCommStep step;
            step.kind = QV_STEP_WRITE_REGS;
            step.addr_bytes = 1;
            step.data_bytes = 2;
            step.address = 0x03;
            step.count = 1;
            step.data << 0x10;
            job->steps << step;
            QVERIFY(launch->comm->start_comm(job, true));
            QVERIFY(qv_drain_comm(launch->comm));
        }
        QCOMPARE(board->dsp_pointer(), 0x10u);
        board->clear_history();
        board->fault_dsp_data_answer(access, delay_ms);
        quick->line_edit(QStringLiteral("reg_addr"))->set_value(0x04);
        quick->line_edit(QStringLiteral("reg_data"))->set_value(0x4321);
        quick->check_box(QStringLiteral("active_repeat"))->setChecked(true);
        quick->line_edit(QStringLiteral("repeat"))->set_value(3);
        quick->push_button(QStringLiteral("write_reg"))->click();
        QVERIFY(qv_drain_comm(launch->comm));
        QTRY_VERIFY_WITH_TIMEOUT(quick->log_view()->toPlainText().contains(QLatin1String("Finished")), 10000);
        const QString log = quick->log_view()->toPlainText();
        const int lines = log.count(QStringLiteral("Write: 0x04=0x4321"));
        const int words = int(board->dsp_pointer() - 0x10u);
        QCOMPARE(words, access);
        QCOMPARE(lines, access - 1);
        QVERIFY2(log.contains(QLatin1String("rror")) || log.contains(QLatin1String("ail")),
                 qPrintable(QStringLiteral("%1 words reached the DSP, %2 lines; log:\n%3").arg(words).arg(lines).arg(log)));
    }
};

QTEST_MAIN(TestSensorQuickSettingLines)
#include "test_sensor_quick_setting_lines.moc"
