// What the reference sensor launcher's register pages show, against what
// the simulated bridge board holds and what a Write sends: the page shows
// one value per register, and Write sends it.

#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/comm_drain.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"

#include <QFile>
#include <QPushButton>
#include <QtTest>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;

CQvChipRegister *reg_at(CQvSensorBaseLaunch *launch, quint32 address)
{
    const QList<CQvChipRegister *> found = launch->auto_layout->get_regs_by_addr({address});
    return found.isEmpty() ? nullptr : found.first();
}

// Every group page of every module built, so that the fields have controls.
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

// The reference launcher linked to its board, every page built, the chip
// counted as connected and the queue idle; null when any of it failed.
CQvSensorRefLaunch *connected_launch(CQvSensorRefFixture &fixture, const QString &layout = QString())
{
    CQvSensorRefLaunch *launch = fixture.start_linked(layout);
    if (launch == nullptr || !build_pages(launch))
        return nullptr;
    launch->comm->set_chip_connected(true);
    return qv_drain_comm(launch->comm) ? launch : nullptr;
}

}  // namespace

class TestSensorRegisterValues : public QObject
{
    Q_OBJECT

private slots:
    // QSR301 (User) gives defaults to its fields, none to its registers:
    // each register starts where its fields' defaults put it, the bar shows
    // that in grey, and Write sends it; the fields keep their defaults.
    void write_sends_the_fields_defaults_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<quint32>("start");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QList<quint32>>("defaults");

        QTest::newRow("no defaults") << 0x01u << 0x0000u << QStringList{"SCANPERIOD"} << QList<quint32>{0};
        QTest::newRow("touch time in bits 7..14")
            << 0x02u << 0x0380u << QStringList{"TOUCH_TIME_PERIOD"} << QList<quint32>{7};
        QTest::newRow("two thresholds") << 0x03u << 0x6864u
                                        << QStringList{"TOUCH_TH_X_SLD0_R", "CLICK_INTERVAL_TIME_TH_SLD0"}
                                        << QList<quint32>{100, 104};
        QTest::newRow("two press times") << 0x04u << 0x6C6Bu
                                         << QStringList{"LONG_PRESS_TH_SLD0", "LONG_LONG_PRESS_TH_SLD0"}
                                         << QList<quint32>{107, 108};
        QTest::newRow("layout register") << 0x05u << 0x006Du
                                         << QStringList{"SUPER_LONG_PRESS_TH_SLD0", "S0_NUM", "C0_A"}
                                         << QList<quint32>{109, 0, 0};
    }

    void write_sends_the_fields_defaults()
    {
        QFETCH(quint32, address);
        QFETCH(quint32, start);
        QFETCH(QStringList, fields);
        QFETCH(QList<quint32>, defaults);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = connected_launch(fixture);
        QVERIFY(launch != nullptr);
        CQvChipRegister *reg = reg_at(launch, address);
        QVERIFY(reg != nullptr);
        const QMap<QString, CQvChipRegField *> found = launch->auto_layout->get_flds_by_name(fields);

        // What the page shows before anything was read.
        QCOMPARE(reg->get_value(), start);
        QCOMPARE(reg->get_last_value(), start);
        QCOMPARE(reg->get_value_edit()->value(), start);
        for (int i = 0; i < fields.size(); ++i) {
            CQvChipRegField *field = found.value(fields.at(i));
            QVERIFY(field != nullptr);
            QCOMPARE(field->get_value(), defaults.at(i));
            QCOMPARE(field->get_value_control()->value(), defaults.at(i));
        }

        // The board holds something else; Write sends what the page shows.
        for (quint32 a = 0x00; a <= 0x05; ++a)
            fixture.board()->set_register_value(k_dev, a, 0xEEEE);
        CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
        bar->click_write();
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->register_value(k_dev, address), start);
        QCOMPARE(reg->get_value(), start);
        QCOMPARE(reg->get_last_value(), start);
        for (int i = 0; i < fields.size(); ++i) {
            CQvChipRegField *field = found.value(fields.at(i));
            QCOMPARE(field->get_value(), defaults.at(i));
            QCOMPARE(field->get_value_control()->value(), defaults.at(i));
        }
    }

    // A field write built while the Reset sequence is on its way builds on
    // what the Reset leaves: the sequence writes 0x20 into CTRL (0x01), so
    // SCANPERIOD (CTRL bits 7..14) = 3 gives 0x01A0; with reset_to_defaults
    // the chip goes back to its defaults, so TOUCH_TH_X_SLD0_R (SLD0_TH0
    // bits 0..7) = 5 builds on the default 0x6864, not on the 0x0101 the
    // register held before, and CLICK_INTERVAL_TIME_TH_SLD0 (bits 8..15)
    // shows its default 104.
    void a_field_write_built_behind_a_reset_builds_on_what_it_leaves_data()
    {
        QTest::addColumn<bool>("to_defaults");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<quint32>("before");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("other");  // a field of the register the write leaves, if any
        QTest::addColumn<quint32>("other_value");
        QTest::addColumn<quint32>("after");
        QTest::newRow("Reset sequence") << false << 0x01u << 0x0000u << QStringLiteral("SCANPERIOD")
                                        << QString() << 0u << 0x01A0u;
        QTest::newRow("Reset to defaults") << true << 0x03u << 0x0101u << QStringLiteral("TOUCH_TH_X_SLD0_R")
                                           << QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0") << 104u << 0x6805u;
    }

    void a_field_write_built_behind_a_reset_builds_on_what_it_leaves()
    {
        QFETCH(bool, to_defaults);
        QFETCH(quint32, address);
        QFETCH(quint32, before);
        QFETCH(QString, written);
        QFETCH(QString, other);
        QFETCH(quint32, other_value);
        QFETCH(quint32, after);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = connected_launch(fixture, QStringLiteral("qsr301_sensor_cfg.xml"));
        QVERIFY(launch != nullptr);
        CQvChipRegister *reg = reg_at(launch, address);
        QVERIFY(reg != nullptr);
        fixture.board()->set_register_value(k_dev, address, before);
        reg->set_value(before, false);
        reg->refresh_fields(true);
        const QMap<QString, CQvChipRegField *> fields = launch->auto_layout->get_flds_by_name({written, other});
        CQvChipRegField *field = fields.value(written);
        CQvChipRegField *left = fields.value(other);
        QVERIFY(field != nullptr && (other.isEmpty() || left != nullptr));

        launch->reset_to_defaults = to_defaults;
        launch->reset_handler();
        field->set_value(to_defaults ? 5 : 3);
        QVERIFY(launch->build_field_write_job({field}, true, true, nullptr, nullptr));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.log.has(QStringLiteral("0 Reseted successfully.")));

        QCOMPARE(fixture.board()->register_value(k_dev, address), after);
        QCOMPARE(reg->get_value(), after);
        QCOMPARE(reg->get_last_value(), after);
        QCOMPARE(field->get_value(), to_defaults ? 5u : 3u);
        QCOMPARE(field->get_value_control()->value(), to_defaults ? 5u : 3u);
        if (left != nullptr) {
            QCOMPARE(left->get_value(), other_value);
            QCOMPARE(left->get_value_control()->value(), other_value);
        }
    }

    // A Single Write of SLD0_TH0 on its way when a Reset to defaults is
    // asked for: the chip took the write, then the reset, so the page shows
    // the default, committed, and a later field write builds on it.
    void a_write_then_a_reset_to_defaults_leaves_the_defaults()
    {
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = connected_launch(fixture, QStringLiteral("qsr301_sensor_cfg.xml"));
        QVERIFY(launch != nullptr);
        CQvChipRegister *th0 = reg_at(launch, 0x03);
        QVERIFY(th0 != nullptr);
        CQvChipRegField *touch = launch->auto_layout->get_flds_by_name({QStringLiteral("TOUCH_TH_X_SLD0_R")})
                                     .value(QStringLiteral("TOUCH_TH_X_SLD0_R"));
        QVERIFY(touch != nullptr);

        th0->set_value(0x0202, false);
        th0->write_on_clicked(false);
        launch->reset_to_defaults = true;
        launch->reset_handler();
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.log.has(QStringLiteral("0 Reseted successfully.")));
        QCOMPARE(th0->get_value(), 0x6864u);
        QCOMPARE(th0->get_last_value(), 0x6864u);
        QCOMPARE(touch->get_value(), 100u);
        QCOMPARE(touch->get_value_control()->value(), 100u);

        // The board here keeps what was written: it stands for a chip that
        // took the reset.
        fixture.board()->set_register_value(k_dev, 0x03, 0x6864);
        touch->set_value(5);
        QVERIFY(launch->build_field_write_job({touch}, true, true, nullptr, nullptr));
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x03), 0x6805u);
        QCOMPARE(th0->get_value(), 0x6805u);
        QCOMPARE(th0->get_last_value(), 0x6805u);
    }

    // A work-mode command and the Connect sequence write CTRL (0x01); a
    // field write of SCANPERIOD (CTRL bits 7..14) built while the command is
    // on its way, or after it ended, keeps what the command wrote.
    void a_field_write_keeps_what_a_command_or_connect_wrote_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("at_once");
        QTest::newRow("command on its way") << QStringLiteral("command") << true;
        QTest::newRow("command ended") << QStringLiteral("command") << false;
        QTest::newRow("Connect ended") << QStringLiteral("Connect") << false;
    }

    void a_field_write_keeps_what_a_command_or_connect_wrote()
    {
        QFETCH(QString, path);
        QFETCH(bool, at_once);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = fixture.start_linked(QStringLiteral("qsr301_sensor_cfg.xml"));
        QVERIFY(launch != nullptr);
        QVERIFY(build_pages(launch));
        SQvSensorControlCommand sleep;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        SQvCommStep write;
        write.kind = QV_STEP_WRITE_REGS;
        write.addr_bytes = 1;
        write.data_bytes = 2;
        write.address = 0x01;
        write.count = 1;
        write.data = {0x33};
        sleep.steps = {write};
        launch->control_commands = {sleep};
        // The file is read again at every Connect.
        QFile file(fixture.work_path() + QStringLiteral("/Config/qsr301/qsr301_sensor_cfg.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Connect>"
                   "<Item comm_type=\"READ_REGS\" init_position=\"0x00\" offset_num=\"1\" delay=\"0\"/>"
                   "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" comm_data_lst=\"0x33\" "
                   "delay=\"0\"/></Connect></SensorCfg>\n");
        file.close();
        fixture.board()->set_register_value(k_dev, 0x01, 0x0000);
        CQvChipRegister *ctrl = reg_at(launch, 0x01);
        QVERIFY(ctrl != nullptr);
        QCOMPARE(ctrl->get_last_value(), 0x0000u);
        CQvChipRegField *scan =
            launch->auto_layout->get_flds_by_name({QStringLiteral("SCANPERIOD")}).value(QStringLiteral("SCANPERIOD"));
        QVERIFY(scan != nullptr);

        if (path == QLatin1String("Connect")) {
            launch->connect_handler(true);
            QVERIFY(fixture.wait([&] { return fixture.log.has(QStringLiteral("0 Connected successfully.")); }));
        } else {
            launch->comm->set_chip_connected(true);
            QPushButton button(QStringLiteral("Sleep"));
            QObject::connect(&button, &QPushButton::clicked, launch,
                             [launch]() { launch->control_button_on_clicked(QVariant()); });
            button.click();
            QVERIFY(fixture.log.has(QStringLiteral("0 Clicked the \"Sleep\" button.")));
        }
        if (!at_once)
            QVERIFY(qv_drain_comm(launch->comm));
        scan->set_value(3);
        QVERIFY(launch->build_field_write_job({scan}, true, true, nullptr, nullptr));
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0x01B3u);
        QCOMPARE(ctrl->get_value(), 0x01B3u);
        QCOMPARE(ctrl->get_last_value(), 0x01B3u);
        QCOMPARE(scan->get_value(), 3u);
    }
};

QTEST_MAIN(TestSensorRegisterValues)
#include "test_sensor_register_values.moc"
