// A write clicked while it must wait its turn on SLD0_TH0 goes out with the
// values of the click; what the engineer changes on the page after the
// click and does not write stays the page's, unwritten, through the held
// write's answer.

#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "scripts/interpreter.h"
#include "support/comm/comm_drain.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/value_control.h"

#include <QTextEdit>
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

void type_value(CQvChipRegister *reg, quint32 value)
{
    SQvControlSignal typed;
    typed.value = value;
    reg->refresh_field(&typed);
}

}  // namespace

class TestSensorHeldClickValues : public QObject
{
    Q_OBJECT

private slots:
    // QSR301 on a slow board (120 ms), SLD0_TH0 (0x03) at 0x1357 on chip and
    // page. Something on its way holds the write on 0x03 (a Block Write of
    // TOUCH_TH_X_SLD0_R = 0x11, or a Reset to defaults that writes CTRL and
    // then 0x03 = 0x6864). The engineer types 0x4433 and clicks Single Write,
    // the bar's Write or its Write All; while that waits, the engineer
    // types 0x5566 into the register's box, or sets TOUCH_TH_X_SLD0_R (bits
    // 0..7) to 0x99, and writes nothing. The held write sends 0x4433; the page keeps the
    // later edit, unwritten.
    void a_held_write_sends_the_values_of_the_click_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QStringList>("requests");  // at 0x03
        QTest::addColumn<quint32>("page");
        for (const QString &holder : {QStringLiteral("Block Write"), QStringLiteral("Reset to defaults")}) {
            for (const QString &writer :
                 {QStringLiteral("Single Write"), QStringLiteral("bar Write"), QStringLiteral("bar Write All")}) {
                for (const QString &later : {QStringLiteral("typed"), QStringLiteral("field")}) {
                    const QString first = holder == QLatin1String("Block Write") ? QStringLiteral("W1311")
                                                                                 : QStringLiteral("W6864");
                    QTest::addRow("%s, %s, %s after the click", qPrintable(holder), qPrintable(writer),
                                  qPrintable(later))
                        << holder << writer << later << QStringList{first, QStringLiteral("W4433")}
                        << (later == QLatin1String("typed") ? 0x5566u : 0x4499u);
                }
            }
        }
    }

    void a_held_write_sends_the_values_of_the_click()
    {
        QFETCH(QString, holder);
        QFETCH(QString, writer);
        QFETCH(QString, later);
        QFETCH(QStringList, requests);
        QFETCH(quint32, page);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = fixture.start_linked(QStringLiteral("qsr301_sensor_cfg.xml"));
        QVERIFY(launch != nullptr && build_pages(launch));
        launch->comm->set_chip_connected(true);
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.load_register_config_text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Reset>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" comm_data_lst=\"0x20\" delay=\"0\"/>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x03\" offset_num=\"1\" comm_data_lst=\"0x6864\" "
            "delay=\"0\"/></Reset></SensorCfg>\n"));
        const QList<CQvChipRegister *> found = launch->auto_layout->get_regs_by_addr({0x03});
        QVERIFY(!found.isEmpty());
        CQvChipRegister *th0 = found.first();
        CQvChipRegField *touch =
            launch->auto_layout->get_flds_by_name({QStringLiteral("TOUCH_TH_X_SLD0_R")}).value("TOUCH_TH_X_SLD0_R");
        QVERIFY(touch != nullptr && touch->get_value_control() != nullptr);
        touch->set_instant_write(false);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_register_value(k_dev, 0x03, 0x1357);
        th0->set_value(0x1357, false);
        th0->refresh_fields(true);
        board->clear_history();
        board->set_latency(120);

        if (holder == QLatin1String("Block Write")) {
            touch->get_value_control()->set_value(0x11);
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
        } else {
            launch->reset_to_defaults = true;
            launch->reset_handler();
        }
        type_value(th0, 0x4433);
        QCOMPARE(th0->get_value(), 0x4433u);
        if (writer == QLatin1String("Single Write"))
            th0->write_on_clicked(false);
        else
            launch->auto_layout->get_register_bar()->write_request(writer.endsWith(QLatin1String("All")));
        if (later == QLatin1String("typed"))
            type_value(th0, 0x5566);
        else
            touch->get_value_control()->set_value(0x99);
        QCOMPARE(th0->get_value(), page);
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.requests_at(0x03), requests);
        QCOMPARE(board->register_value(k_dev, 0x03), 0x4433u);
        QCOMPARE(th0->get_last_value(), 0x4433u);
        QCOMPARE(th0->get_value(), page);
    }

    // The same board and SLD0_TH0 at 0x1357. A Block Write of
    // TOUCH_TH_X_SLD0_R = 0x11 is on its way; the engineer types 0x4433 and
    // clicks Single Write (it waits for the Block Write's answer); then two
    // more jobs of other kinds follow, in the order of the row: a Reset to
    // defaults (writes CTRL, then 0x03 = 0x6864), a script on the
    // launcher's queue that writes 0x5566, the bar's Read. The chip takes
    // them in the order they were clicked and ends with the last one's
    // value; the page shows what the chip holds.
    void jobs_of_four_kinds_go_out_in_the_order_clicked_data()
    {
        QTest::addColumn<QStringList>("then");
        QTest::addColumn<QStringList>("requests");  // at 0x03
        QTest::addColumn<quint32>("chip");
        QTest::newRow("Reset, script write")
            << QStringList{"Reset", "script"} << QStringList{"W1311", "W4433", "W6864", "W5566"} << 0x5566u;
        QTest::newRow("script write, Reset")
            << QStringList{"script", "Reset"} << QStringList{"W1311", "W4433", "W5566", "W6864"} << 0x6864u;
        QTest::newRow("Reset, bar Read")
            << QStringList{"Reset", "Read"} << QStringList{"W1311", "W4433", "W6864", "R"} << 0x6864u;
        QTest::newRow("script write, bar Read")
            << QStringList{"script", "Read"} << QStringList{"W1311", "W4433", "W5566", "R"} << 0x5566u;
    }

    void jobs_of_four_kinds_go_out_in_the_order_clicked()
    {
        QFETCH(QStringList, then);
        QFETCH(QStringList, requests);
        QFETCH(quint32, chip);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = fixture.start_linked(QStringLiteral("qsr301_sensor_cfg.xml"));
        QVERIFY(launch != nullptr && build_pages(launch));
        launch->comm->set_chip_connected(true);
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.load_register_config_text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Reset>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" comm_data_lst=\"0x20\" delay=\"0\"/>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x03\" offset_num=\"1\" comm_data_lst=\"0x6864\" "
            "delay=\"0\"/></Reset></SensorCfg>\n"));
        CQvChipRegister *th0 = launch->auto_layout->get_regs_by_addr({0x03}).value(0);
        CQvChipRegField *touch =
            launch->auto_layout->get_flds_by_name({QStringLiteral("TOUCH_TH_X_SLD0_R")}).value("TOUCH_TH_X_SLD0_R");
        QVERIFY(th0 != nullptr && touch != nullptr && touch->get_value_control() != nullptr);
        touch->set_instant_write(false);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_register_value(k_dev, 0x03, 0x1357);
        th0->set_value(0x1357, false);
        th0->refresh_fields(true);
        QTextEdit view;
        QvAdapterParams params = launch->adapter_params;
        auto interpreter = std::make_unique<CQvInterpreter>(nullptr, launch->comm, 1, 2, 1, &params, &view);
        board->clear_history();
        board->set_latency(120);

        touch->get_value_control()->set_value(0x11);
        QVERIFY(launch->auto_layout->write_fields({touch}, true));
        type_value(th0, 0x4433);
        th0->write_on_clicked(false);
        for (const QString &job : then) {
            if (job == QLatin1String("Reset")) {
                launch->reset_to_defaults = true;
                launch->reset_handler();
            } else if (job == QLatin1String("script")) {
                QString error;
                QVERIFY2(interpreter->parse_script(QStringLiteral("write_regs_0x03_1_0x5566"), &error),
                         qPrintable(error));
                interpreter->set_stop_flag(false);
                QVERIFY(interpreter->run_script());
            } else {
                launch->auto_layout->get_register_bar()->click_read();
            }
        }
        QVERIFY(fixture.wait([&] { return !interpreter->is_running(); }));
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.requests_at(0x03), requests);
        QCOMPARE(board->register_value(k_dev, 0x03), chip);
        QCOMPARE(th0->get_last_value(), chip);
        QCOMPARE(th0->get_value(), chip);
        if (then.contains(QStringLiteral("script")))
            QVERIFY2(view.toPlainText().contains(QStringLiteral("Write: 0x03=0x5566")),
                     qPrintable(view.toPlainText()));
    }
    // The same board and SLD0_TH0 at 0x1357. A Block Write of
    // TOUCH_TH_X_SLD0_R (bits 0..7) = 0x11 is on its way, a Block Write of
    // CLICK_INTERVAL_TIME_TH_SLD0 (bits 8..15) = 0x22 waits for its answer,
    // and a Reset to defaults (writes CTRL, then 0x03 = 0x6864) waits behind
    // it. Then the engineer changes the register on the page and writes
    // nothing. The chip ends at the default; the page keeps the change made
    // after the Reset was clicked over it, unwritten.
    void an_edit_after_a_held_reset_stands_over_its_defaults_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<quint32>("page");
        QTest::newRow("TOUCH = 0x99") << QStringLiteral("TOUCH") << 0x6899u;
        QTest::newRow("CLICK = 0x77") << QStringLiteral("CLICK") << 0x7764u;
        QTest::newRow("typed 0x5555") << QStringLiteral("typed") << 0x5555u;
    }

    void an_edit_after_a_held_reset_stands_over_its_defaults()
    {
        QFETCH(QString, edit);
        QFETCH(quint32, page);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = fixture.start_linked(QStringLiteral("qsr301_sensor_cfg.xml"));
        QVERIFY(launch != nullptr && build_pages(launch));
        launch->comm->set_chip_connected(true);
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.load_register_config_text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Reset>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" comm_data_lst=\"0x20\" delay=\"0\"/>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x03\" offset_num=\"1\" comm_data_lst=\"0x6864\" "
            "delay=\"0\"/></Reset></SensorCfg>\n"));
        CQvChipRegister *th0 = launch->auto_layout->get_regs_by_addr({0x03}).value(0);
        const QMap<QString, CQvChipRegField *> fields = launch->auto_layout->get_flds_by_name(
            {QStringLiteral("TOUCH_TH_X_SLD0_R"), QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0")});
        CQvChipRegField *touch = fields.value(QStringLiteral("TOUCH_TH_X_SLD0_R"));
        CQvChipRegField *click = fields.value(QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0"));
        QVERIFY(th0 != nullptr && touch != nullptr && click != nullptr && touch->get_value_control() != nullptr
                && click->get_value_control() != nullptr);
        touch->set_instant_write(false);
        click->set_instant_write(false);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_register_value(k_dev, 0x03, 0x1357);
        th0->set_value(0x1357, false);
        th0->refresh_fields(true);
        board->clear_history();
        board->set_latency(120);

        touch->get_value_control()->set_value(0x11);
        QVERIFY(launch->auto_layout->write_fields({touch}, true));
        click->get_value_control()->set_value(0x22);
        QVERIFY(launch->auto_layout->write_fields({click}, true));
        launch->reset_to_defaults = true;
        launch->reset_handler();
        if (edit == QLatin1String("TOUCH"))
            touch->get_value_control()->set_value(0x99);
        else if (edit == QLatin1String("CLICK"))
            click->get_value_control()->set_value(0x77);
        else
            type_value(th0, 0x5555);
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY(fixture.log.has(QStringLiteral("0 Reseted successfully.")));
        QCOMPARE(fixture.requests_at(0x03), (QStringList{"W1311", "W2211", "W6864"}));
        QCOMPARE(board->register_value(k_dev, 0x03), 0x6864u);
        QCOMPARE(th0->get_last_value(), 0x6864u);
        QCOMPARE(th0->get_value(), page);
    }
    // The same board and SLD0_TH0 at 0x1357. TOUCH_TH_X_SLD0_R (bits 0..7)
    // writes itself when changed (instant write), or is written by Single
    // Write or the bar's Write; CLICK_INTERVAL_TIME_TH_SLD0 (bits 8..15)
    // is not written. Something on its way holds the write on 0x03 (a
    // Block Write of TOUCH = 0x11, or a Reset to defaults that writes 0x03
    // = 0x6864); the engineer sets TOUCH to 0x22 (its write waits), then
    // CLICK to 0x77 and writes nothing. The write carries TOUCH's change
    // on the page as it stood at the click over what the chip holds
    // (0x1322 or 0x6822); CLICK's change never reaches the chip and stays
    // on the page.
    void a_held_write_carries_no_later_edit_of_another_field_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("requests");  // at 0x03
        QTest::addColumn<quint32>("chip");
        for (const QString &writer :
             {QStringLiteral("instant write"), QStringLiteral("Single Write"), QStringLiteral("bar Write")}) {
            QTest::addRow("Block Write, %s", qPrintable(writer))
                << QStringLiteral("Block Write") << writer << QStringList{"W1311", "W1322"} << 0x1322u;
            QTest::addRow("Reset to defaults, %s", qPrintable(writer))
                << QStringLiteral("Reset to defaults") << writer << QStringList{"W6864", "W6822"} << 0x6822u;
        }
    }

    void a_held_write_carries_no_later_edit_of_another_field()
    {
        QFETCH(QString, holder);
        QFETCH(QString, writer);
        QFETCH(QStringList, requests);
        QFETCH(quint32, chip);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = fixture.start_linked(QStringLiteral("qsr301_sensor_cfg.xml"));
        QVERIFY(launch != nullptr && build_pages(launch));
        launch->comm->set_chip_connected(true);
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.load_register_config_text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Reset>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" comm_data_lst=\"0x20\" delay=\"0\"/>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x03\" offset_num=\"1\" comm_data_lst=\"0x6864\" "
            "delay=\"0\"/></Reset></SensorCfg>\n"));
        CQvChipRegister *th0 = launch->auto_layout->get_regs_by_addr({0x03}).value(0);
        const QMap<QString, CQvChipRegField *> fields = launch->auto_layout->get_flds_by_name(
            {QStringLiteral("TOUCH_TH_X_SLD0_R"), QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0")});
        CQvChipRegField *touch = fields.value(QStringLiteral("TOUCH_TH_X_SLD0_R"));
        CQvChipRegField *click = fields.value(QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0"));
        QVERIFY(th0 != nullptr && touch != nullptr && click != nullptr && touch->get_value_control() != nullptr
                && click->get_value_control() != nullptr);
        touch->set_instant_write(false);
        click->set_instant_write(false);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_register_value(k_dev, 0x03, 0x1357);
        th0->set_value(0x1357, false);
        th0->refresh_fields(true);
        board->clear_history();
        board->set_latency(120);

        if (holder == QLatin1String("Block Write")) {
            touch->get_value_control()->set_value(0x11);
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
        } else {
            launch->reset_to_defaults = true;
            launch->reset_handler();
        }
        touch->set_instant_write(writer == QLatin1String("instant write"));
        touch->get_value_control()->set_value(0x22);
        if (writer == QLatin1String("Single Write"))
            th0->write_on_clicked(false);
        else if (writer == QLatin1String("bar Write"))
            launch->auto_layout->get_register_bar()->write_request(false);
        click->get_value_control()->set_value(0x77);
        QCOMPARE(th0->get_value() >> 8, 0x77u);
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.requests_at(0x03), requests);
        QCOMPARE(board->register_value(k_dev, 0x03), chip);
        QCOMPARE(th0->get_last_value(), chip);
        QCOMPARE(th0->get_value(), 0x7722u);
    }
};

QTEST_MAIN(TestSensorHeldClickValues)
#include "test_sensor_held_click_values.moc"
