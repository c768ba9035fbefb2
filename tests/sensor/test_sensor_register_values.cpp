// What the reference sensor launcher's register pages show, against what
// the simulated bridge board holds and what a Write sends: the page shows
// one value per register, and Write sends it.

#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "scripts/interpreter.h"
#include "scripts/pd_interpreter.h"
#include "scripts/quick_setting.h"
#include "support/comm/comm_drain.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"

#include <QFile>
#include <QPalette>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;

CQvChipRegister *reg_at(CQvSensorBaseLaunch *launch, quint32 address)
{
    const QList<CQvChipRegister *> found = launch->auto_layout->get_regs_by_addr({address});
    return found.isEmpty() ? nullptr : found.first();
}

// Parses script and starts it on interpreter (of the full or the reduced
// language); empty, or why it did not start.
template <typename Interpreter>
QString start_script(Interpreter &interpreter, const QString &script)
{
    QString error;
    if (!interpreter.parse_script(script, &error))
        return QStringLiteral("not parsed: %1").arg(error);
    interpreter.set_stop_flag(false);
    return interpreter.run_script() ? QString() : QStringLiteral("not started");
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

// An answer the chip's side never accepts: the step fails after the
// queue's repeats, and so does its job.
bool refuse_answer(void *, SQvCommRxParam *)
{
    return false;
}

// QSR301's sensor configuration with a Reset that writes CTRL (0x01), then
// SLD0_TH0 (0x03) its default 0x6864, as a chip that goes back to its
// defaults (the simulated board keeps what it is sent). A refused Reset
// fails at its first step: the chip keeps what it held. Without
// writes_th0 the Reset writes CTRL alone.
bool write_reset_sequence(CQvSensorRefFixture &fixture, CQvSensorBaseLaunch *launch, bool refused,
                          bool writes_th0 = true)
{
    launch->rx_handlers.insert(QStringLiteral("refuse"), &refuse_answer);
    const QString th0 = writes_th0 ? QStringLiteral("<Item comm_type=\"WRITE_REGS\" init_position=\"0x03\" "
                                                    "offset_num=\"1\" comm_data_lst=\"0x6864\" delay=\"0\"/>")
                                   : QString();
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Reset>"
                       "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" "
                       "comm_data_lst=\"0x20\" delay=\"0\" rx_handler=\"%1\"/>%2</Reset></SensorCfg>\n")
            .arg(refused ? QStringLiteral("refuse") : QString(), th0);
    return fixture.load_register_config_text(text.toUtf8());
}

// A command of one write step: words from a register of one-byte address
// (16-bit data) on.
SQvSensorControlCommand write_command(const QString &name, quint32 address, const QList<quint32> &words)
{
    SQvSensorControlCommand command;
    command.name = name;
    SQvCommStep write;
    write.kind = QV_STEP_WRITE_REGS;
    write.addr_bytes = 1;
    write.data_bytes = 2;
    write.address = address;
    write.count = quint32(words.size());
    write.data = words;
    command.steps = {write};
    return command;
}

// The engineer types a value into the register's value box.
void type_value(CQvChipRegister *reg, quint32 value)
{
    SQvControlSignal typed;
    typed.value = value;
    reg->refresh_field(&typed);
}

// QSR301 connected with the Reset above (refused or not), SLD0_TH0
// (0x03, default 0x6864) at a value on chip and page, committed, and its two
// threshold fields: TOUCH_TH_X_SLD0_R (bits 0..7, default 100) and
// CLICK_INTERVAL_TIME_TH_SLD0 (bits 8..15, default 104).
struct SThresholdRig
{
    CQvSensorRefLaunch *launch = nullptr;
    CQvChipRegister *th0 = nullptr;
    CQvChipRegField *touch = nullptr;
    CQvChipRegField *click = nullptr;

    bool start(CQvSensorRefFixture &fixture, bool reset_refused, quint32 value, bool reset_writes_th0 = true)
    {
        launch = connected_launch(fixture, QStringLiteral("qsr301_sensor_cfg.xml"));
        if (launch == nullptr || !write_reset_sequence(fixture, launch, reset_refused, reset_writes_th0))
            return false;
        th0 = reg_at(launch, 0x03);
        const QMap<QString, CQvChipRegField *> fields = launch->auto_layout->get_flds_by_name(
            {QStringLiteral("TOUCH_TH_X_SLD0_R"), QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0")});
        touch = fields.value(QStringLiteral("TOUCH_TH_X_SLD0_R"));
        click = fields.value(QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0"));
        if (th0 == nullptr || touch == nullptr || click == nullptr || touch->get_value_control() == nullptr)
            return false;
        fixture.board()->set_register_value(k_dev, 0x03, value);
        th0->set_value(value, false);
        th0->refresh_fields(true);
        return true;
    }
};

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

    // SLD0_TH0 at 0x1357 (default 0x6864): a Reset to defaults is on its
    // way when the engineer sets TOUCH_TH_X_SLD0_R (bits 0..7) to 0x42 and
    // writes it (a field job, Block Write, or the field's instant write).
    // What the Reset will leave is not what the chip holds before the
    // chip took it: the write changes only its field of what the chip
    // holds once the Reset ended, 0x6842 when it went well. When it failed
    // after its first write went out, the chip may have been reset or not:
    // the page cannot tell, and the write is refused (the page keeps
    // 0x1342 as the engineer's change).
    void a_field_write_behind_a_reset_to_defaults_changes_only_its_field_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("reset_fails");
        QTest::addColumn<quint32>("chip");
        for (const QString &writer : {QStringLiteral("field job"), QStringLiteral("Block Write"),
                                     QStringLiteral("instant write")}) {
            QTest::addRow("%s, Reset failed", qPrintable(writer)) << writer << true << 0x1342u;
            QTest::addRow("%s, Reset done", qPrintable(writer)) << writer << false << 0x6842u;
        }
    }

    void a_field_write_behind_a_reset_to_defaults_changes_only_its_field()
    {
        QFETCH(QString, writer);
        QFETCH(bool, reset_fails);
        QFETCH(quint32, chip);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, reset_fails, 0x1357));
        auto [launch, th0, touch, click] = rig;

        launch->reset_to_defaults = true;
        launch->reset_handler();
        touch->set_instant_write(writer == QLatin1String("instant write"));
        touch->get_value_control()->set_value(0x42);
        if (writer == QLatin1String("field job"))
            QVERIFY(launch->build_field_write_job({touch}, true, true, nullptr, nullptr));
        else if (writer == QLatin1String("Block Write"))
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY(fixture.log.has(reset_fails ? QStringLiteral("2 Failed to reset.")
                                            : QStringLiteral("0 Reseted successfully.")));
        if (reset_fails) {
            QVERIFY(!fixture.log.lines().filter(QStringLiteral("read the register first")).isEmpty());
            QCOMPARE(fixture.board()->register_value(k_dev, 0x03), 0x1357u);
            QCOMPARE(th0->get_value(), chip);
            QCOMPARE(th0->get_last_value(), 0x1357u);
            QCOMPARE(touch->get_value(), 0x42u);
            return;
        }
        QCOMPARE(fixture.board()->register_value(k_dev, 0x03), chip);
        QCOMPARE(th0->get_value(), chip);
        QCOMPARE(th0->get_last_value(), chip);
        QCOMPARE(touch->get_value(), 0x42u);
        QCOMPARE(touch->get_value_control()->value(), 0x42u);
        QCOMPARE(click->get_value(), chip >> 8);
        QCOMPARE(click->get_last_value(), chip >> 8);
    }

    // A Reset to defaults is with a slow board when the engineer changes
    // SLD0_TH0 to 0x676B (its default 0x6864 ^ 0x0F0F) and clicks Single
    // Write: the Reset's end leaves the edit on the page, and the held
    // Single Write sends it. The edit reaches the register through its
    // value (set and shown, not committed) or through a field control.
    void an_edit_made_after_a_reset_to_defaults_goes_out_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("register value") << QStringLiteral("register");
        QTest::newRow("field controls") << QStringLiteral("fields");
    }

    void an_edit_made_after_a_reset_to_defaults_goes_out()
    {
        QFETCH(QString, change);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x1357, false));
        auto [launch, th0, touch, click] = rig;
        CQvSimBridgeBoard *board = fixture.board();
        board->set_latency(150);

        launch->reset_to_defaults = true;
        launch->reset_handler();
        if (change == QLatin1String("register")) {
            th0->set_value(0x676B, true);
            th0->refresh_fields(false);
        } else {
            touch->get_value_control()->set_value(0x6B);
            click->get_value_control()->set_value(0x67);
        }
        QCOMPARE(th0->get_value(), 0x676Bu);
        th0->write_on_clicked(false);
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY(fixture.log.has(QStringLiteral("0 Reseted successfully.")));
        QCOMPARE(board->register_value(k_dev, 0x03), 0x676Bu);
        QCOMPARE(th0->get_value(), 0x676Bu);
        QCOMPARE(th0->get_last_value(), 0x676Bu);
        QCOMPARE(touch->get_value(), 0x6Bu);
        QCOMPARE(click->get_value(), 0x67u);
    }

    // A Reset to defaults ends well while the engineer changed SLD0_TH0
    // (0x0101 before) after it was sent: TOUCH_TH_X_SLD0_R set to 5, or a
    // configuration file loaded that sets the register to 0x0105. The page
    // keeps what the engineer changed, shown as changed, over the defaults
    // the chip took (committed); the rest shows the defaults.
    void a_reset_to_defaults_keeps_the_changes_made_while_it_ran_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<quint32>("page");
        QTest::newRow("field control") << QStringLiteral("field") << 0x6805u;
        QTest::newRow("file loaded") << QStringLiteral("file") << 0x0105u;
    }

    void a_reset_to_defaults_keeps_the_changes_made_while_it_ran()
    {
        QFETCH(QString, change);
        QFETCH(quint32, page);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x0101));
        auto [launch, th0, touch, click] = rig;
        const QString path = fixture.work_path() + QStringLiteral("/load.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0x03,0x0105\n");
        file.close();

        launch->reset_to_defaults = true;
        launch->reset_handler();
        if (change == QLatin1String("field")) {
            touch->get_value_control()->set_value(5);
        } else {
            QString error;
            QVERIFY2(launch->load_file(path, error), qPrintable(error));
        }
        QCOMPARE(th0->get_value(), 0x0105u);
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY(fixture.log.has(QStringLiteral("0 Reseted successfully.")));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x03), 0x6864u);
        QCOMPARE(th0->get_value(), page);
        QCOMPARE(th0->get_last_value(), 0x6864u);
        QCOMPARE(touch->get_value(), 5u);
        QCOMPARE(touch->get_value_control()->value(), 5u);
        QCOMPARE(touch->get_last_value(), 100u);
        QCOMPARE(touch->get_value_label()->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
        QCOMPARE(click->get_value(), page >> 8);
        QCOMPARE(click->get_last_value(), 104u);
    }

    // QSR301 with a DSP port behind 0x30 (address register) and 0x31 (data
    // register). A Reset to defaults whose sequence sets the pointer, reads
    // SLD0_TH0 (0x03, 0x0101 on the chip) and then the data register; the
    // engineer sets TOUCH_TH_X_SLD0_R to 5 while it runs. When the data
    // answer is lost or late the queue sends the sequence again from the
    // pointer step, and SLD0_TH0 is read a second time: the edit stands.
    void an_edit_stands_through_a_read_sent_again_from_the_pointer_data()
    {
        QTest::addColumn<int>("delay_ms");
        QTest::newRow("every answer in time") << 0;
        QTest::newRow("data answer lost") << -1;
        QTest::newRow("data answer late") << 1000;
    }

    void an_edit_stands_through_a_read_sent_again_from_the_pointer()
    {
        QFETCH(int, delay_ms);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x0101));
        auto [launch, th0, touch, click] = rig;
        Q_UNUSED(click)
        QVERIFY(fixture.load_register_config_text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Reset>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x30\" offset_num=\"1\" comm_data_lst=\"0x2\" delay=\"0\"/>"
            "<Item comm_type=\"READ_REGS\" init_position=\"0x03\" offset_num=\"1\" delay=\"0\"/>"
            "<Item comm_type=\"READ_REGS\" init_position=\"0x31\" offset_num=\"1\" delay=\"0\"/>"
            "</Reset></SensorCfg>\n"));
        fixture.board()->set_dsp_port(k_dev, 0x30, 0x31);
        launch->comm->add_pointer_register(k_dev, 0x31, 0x30);
        launch->adapter_params.insert(QStringLiteral("timeout"), 200);
        fixture.board()->set_latency(30);
        if (delay_ms != 0)
            fixture.board()->fault_dsp_data_answer(1, delay_ms);
        fixture.board()->clear_history();
        launch->reset_to_defaults = true;
        launch->reset_handler();
        touch->get_value_control()->set_value(5);
        QVERIFY(qv_drain_comm(launch->comm));
        int addresses = 0;
        for (const SQvSimDspAccess &access : fixture.board()->dsp_accesses())
            addresses += access.kind == 'A' ? 1 : 0;
        QVERIFY(delay_ms != 0 ? addresses >= 2 : addresses == 1);
        QCOMPARE(touch->get_value(), 5u);
        QCOMPARE(th0->get_value() & 0xFFu, 5u);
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
        SQvSensorControlCommand sleep = write_command(QStringLiteral("Sleep"), 0x01, {0x33});
        sleep.control_name = QStringLiteral("cmb_work_mode");
        launch->control_commands = {sleep};
        // A Connect sequence that writes CTRL.
        QVERIFY(fixture.load_register_config_text(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Connect>"
            "<Item comm_type=\"READ_REGS\" init_position=\"0x00\" offset_num=\"1\" delay=\"0\"/>"
            "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" comm_data_lst=\"0x33\" "
            "delay=\"0\"/></Connect></SensorCfg>\n"));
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

    // SLD0_TH0 at 0x1357 (default 0x6864) on a slow board. The engineer
    // sets TOUCH_TH_X_SLD0_R (bits 0..7) to 0x11 and writes it, then to 0x22
    // and writes it again (instant writes, Block Writes or field jobs): the
    // second write waits for the first one's answer. What the engineer does
    // next on the register goes out after it, and each write carries what
    // the page held at its click (a field's write its bits, over what the
    // chip holds when it goes out): a value typed into the register's box (0x4433) and sent by
    // Single Write or the bar's Write, a file that loads 0x03,0x4433 and the
    // bar's Write, a command that writes 0x4433, a Reset to defaults (whose
    // sequence writes 0x6864), a read. When the board takes none of the first
    // write's tries, the second builds on 0x1357.
    void a_job_behind_a_waiting_write_goes_after_it_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("first_lost");
        QTest::addColumn<quint32>("chip");
        QTest::addColumn<QStringList>("requests");  // at 0x03
        const QStringList writers{QStringLiteral("instant write"), QStringLiteral("Block Write"),
                                  QStringLiteral("field job")};
        const QList<std::tuple<QString, quint32, QString>> thens{
            {QStringLiteral("typed, Single Write"), 0x4433u, QStringLiteral("W4433")},
            {QStringLiteral("typed, bar Write"), 0x4433u, QStringLiteral("W4433")},
            {QStringLiteral("file loaded, bar Write"), 0x4433u, QStringLiteral("W4433")},
            {QStringLiteral("command"), 0x4433u, QStringLiteral("W4433")},
            {QStringLiteral("Reset to defaults"), 0x6864u, QStringLiteral("W6864")},
            {QStringLiteral("Single Read"), 0x1322u, QStringLiteral("R")},
            {QStringLiteral("bar Read"), 0x1322u, QStringLiteral("R")}};
        for (const QString &writer : writers) {
            for (const auto &[then, chip, last] : thens) {
                // An instant write sends the page's change of its click:
                // the value typed or loaded after it is a change of its
                // own, which the field's control, following it, writes
                // once more before the Write of it.
                const bool page_moved =
                    writer == QLatin1String("instant write")
                    && (then.startsWith(QLatin1String("typed")) || then.startsWith(QLatin1String("file")));
                QTest::addRow("%s, then %s", qPrintable(writer), qPrintable(then))
                    << writer << then << false << chip
                    << (page_moved ? QStringList{"W1311", "W1322", "W4433", last}
                                   : QStringList{"W1311", "W1322", last});
            }
        }
        QTest::newRow("first write lost, then typed, Single Write")
            << QStringLiteral("field job") << QStringLiteral("typed, Single Write") << true << 0x4433u
            << QStringList{"W1322", "W4433"};
        QTest::newRow("first write lost, then Reset to defaults")
            << QStringLiteral("instant write") << QStringLiteral("Reset to defaults") << true << 0x6864u
            << QStringList{"W1322", "W6864"};
        QTest::newRow("first write lost, then Single Read")
            << QStringLiteral("Block Write") << QStringLiteral("Single Read") << true << 0x1322u
            << QStringList{"W1322", "R"};
    }

    void a_job_behind_a_waiting_write_goes_after_it()
    {
        QFETCH(QString, writer);
        QFETCH(QString, then);
        QFETCH(bool, first_lost);
        QFETCH(quint32, chip);
        QFETCH(QStringList, requests);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x1357));
        auto [launch, th0, touch, click] = rig;
        CQvSimBridgeBoard *board = fixture.board();
        CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
        const QString path = fixture.work_path() + QStringLiteral("/load.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0x03,0x4433\n");
        file.close();
        launch->control_commands = {write_command(QStringLiteral("Thresholds"), 0x03, {0x4433})};
        QPushButton button(QStringLiteral("Thresholds"));
        QObject::connect(&button, &QPushButton::clicked, launch,
                         [launch = launch]() { launch->control_button_on_clicked(QVariant()); });
        board->clear_history();
        board->set_latency(60);

        touch->set_instant_write(writer == QLatin1String("instant write"));
        const auto write_touch = [&](quint32 value) {
            touch->get_value_control()->set_value(value);
            if (writer == QLatin1String("Block Write"))
                QVERIFY(launch->auto_layout->write_fields({touch}, true));
            else if (writer == QLatin1String("field job"))
                QVERIFY(launch->build_field_write_job({touch}, true, true, nullptr, nullptr));
        };
        // Every try of the first write (one report each) is lost.
        if (first_lost)
            board->fail_writes(4);
        write_touch(0x11);
        write_touch(0x22);
        if (then.startsWith(QLatin1String("typed")))
            type_value(th0, 0x4433);
        if (then == QLatin1String("typed, Single Write")) {
            th0->write_on_clicked(false);
        } else if (then == QLatin1String("typed, bar Write")) {
            bar->click_write();
        } else if (then == QLatin1String("file loaded, bar Write")) {
            QString error;
            QVERIFY2(launch->load_file(path, error), qPrintable(error));
            bar->click_write();
        } else if (then == QLatin1String("command")) {
            button.click();
        } else if (then == QLatin1String("Reset to defaults")) {
            launch->reset_to_defaults = true;
            launch->reset_handler();
        } else if (then == QLatin1String("Single Read")) {
            th0->read_on_clicked(false);
        } else {
            bar->click_read();
        }
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.requests_at(0x03), requests);
        QCOMPARE(board->register_value(k_dev, 0x03), chip);
        QCOMPARE(th0->get_value(), chip);
        QCOMPARE(th0->get_last_value(), chip);
        QCOMPARE(touch->get_value(), chip & 0xFFu);
        QCOMPARE(touch->get_last_value(), chip & 0xFFu);
        QCOMPARE(touch->get_value_control()->value(), chip & 0xFFu);
        QCOMPARE(click->get_value(), chip >> 8);
        QCOMPARE(click->get_last_value(), chip >> 8);
    }

    // The same slow board and first write of TOUCH_TH_X_SLD0_R (0x11), then
    // a second write (0x22, a Block Write that waits) or 0x4433 typed and
    // sent by Single Write or the bar's Write; then a script run on the
    // launcher's queue, as the quick-setting page's Run runs it, writes
    // 0x5566 or reads SLD0_TH0. The script's job takes its turn behind the
    // jobs clicked before it. A script that goes while its write is on the
    // board holds back no later write: a Block Write of 0x22 goes out after
    // it, built on what the chip took of the script's write.
    void a_script_statement_goes_after_the_jobs_before_it_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("script");
        QTest::addColumn<quint32>("chip");
        QTest::addColumn<QStringList>("requests");  // at 0x03
        QTest::addColumn<QString>("line");
        const QString write = QStringLiteral("write_regs_0x03_1_0x5566");
        const QString read = QStringLiteral("read_regs_0x03_1_0x1322");
        QTest::newRow("Block Write, script write") << QStringLiteral("Block Write") << write << 0x5566u
                                                   << QStringList{"W1311", "W1322", "W5566"}
                                                   << QStringLiteral("Write: 0x03=0x5566");
        QTest::newRow("typed, Single Write, script write") << QStringLiteral("typed, Single Write") << write
                                                           << 0x5566u << QStringList{"W1311", "W4433", "W5566"}
                                                           << QStringLiteral("Write: 0x03=0x5566");
        QTest::newRow("typed, bar Write, script write") << QStringLiteral("typed, bar Write") << write << 0x5566u
                                                        << QStringList{"W1311", "W4433", "W5566"}
                                                        << QStringLiteral("Write: 0x03=0x5566");
        QTest::newRow("Block Write, script read") << QStringLiteral("Block Write") << read << 0x1322u
                                                  << QStringList{"W1311", "W1322", "R"}
                                                  << QStringLiteral("Read: 0x03=0x1322 (Equal)");
        QTest::newRow("script write, script gone, Block Write")
            << QStringLiteral("gone") << write << 0x5522u << QStringList{"W5566", "W5522"} << QString();
    }

    void a_script_statement_goes_after_the_jobs_before_it()
    {
        QFETCH(QString, then);
        QFETCH(QString, script);
        QFETCH(quint32, chip);
        QFETCH(QStringList, requests);
        QFETCH(QString, line);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x1357));
        auto [launch, th0, touch, click] = rig;
        Q_UNUSED(click);
        CQvSimBridgeBoard *board = fixture.board();
        QTextEdit view;
        QvAdapterParams params = launch->adapter_params;
        auto interpreter = std::make_unique<CQvInterpreter>(nullptr, launch->comm, 1, 2, 1, &params, &view);
        board->clear_history();
        board->set_latency(80);
        const auto run = [&]() { QCOMPARE(start_script(*interpreter, script), QString()); };

        touch->set_instant_write(false);
        if (then == QLatin1String("gone")) {
            run();
            QVERIFY(fixture.wait([&] { return !fixture.requests_at(0x03).isEmpty(); }));
            interpreter.reset();
            touch->get_value_control()->set_value(0x22);
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
            QVERIFY(qv_drain_comm(launch->comm));
            QCOMPARE(fixture.requests_at(0x03), requests);
            QCOMPARE(board->register_value(k_dev, 0x03), chip);
            QCOMPARE(th0->get_last_value(), chip);
            return;
        }
        touch->get_value_control()->set_value(0x11);
        QVERIFY(launch->auto_layout->write_fields({touch}, true));
        if (then == QLatin1String("Block Write")) {
            touch->get_value_control()->set_value(0x22);
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
        } else {
            type_value(th0, 0x4433);
            if (then == QLatin1String("typed, Single Write"))
                th0->write_on_clicked(false);
            else
                launch->auto_layout->get_register_bar()->click_write();
        }
        run();
        QVERIFY(fixture.wait([&] { return !interpreter->is_running(); }));
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.requests_at(0x03), requests);
        QCOMPARE(board->register_value(k_dev, 0x03), chip);
        QVERIFY2(view.toPlainText().contains(line), qPrintable(view.toPlainText()));
    }

    // SLD0_TH0 (0x03) holds 0x1357 on the page and the chip. A script on the
    // launcher's queue writes 0x5566; a Block Write of TOUCH_TH_X_SLD0_R
    // (bits 0..7) = 0x22 follows, clicked after the script ended or while
    // its write was on the board. The field write builds on what the chip
    // took (0x55 above TOUCH), and the page shows what the chip holds.
    void a_field_write_after_a_script_write_data()
    {
        QTest::addColumn<bool>("script_ended");
        QTest::newRow("clicked after the script ended") << true;
        QTest::newRow("clicked while the script's write is on the board") << false;
    }

    void a_field_write_after_a_script_write()
    {
        QFETCH(bool, script_ended);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x1357));
        auto [launch, th0, touch, click] = rig;
        Q_UNUSED(click);
        CQvSimBridgeBoard *board = fixture.board();
        QTextEdit view;
        QvAdapterParams params = launch->adapter_params;
        CQvInterpreter interpreter(nullptr, launch->comm, 1, 2, 1, &params, &view);
        board->clear_history();
        board->set_latency(80);
        touch->set_instant_write(false);
        QCOMPARE(start_script(interpreter, QStringLiteral("write_regs_0x03_1_0x5566")), QString());
        if (script_ended)
            QVERIFY(fixture.wait([&] { return !interpreter.is_running(); }));
        else
            QVERIFY(fixture.wait([&] { return !fixture.requests_at(0x03).isEmpty(); }));
        touch->get_value_control()->set_value(0x22);
        QVERIFY(launch->auto_layout->write_fields({touch}, true));
        QVERIFY(fixture.wait([&] { return !interpreter.is_running(); }));
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.requests_at(0x03), (QStringList{"W5566", "W5522"}));
        QCOMPARE(board->register_value(k_dev, 0x03), 0x5522u);
        QCOMPARE(th0->get_last_value(), 0x5522u);
    }

    // SLD0_TH0 (0x03) holds 0x1357 on the page and the chip. The engineer
    // changes it on the page without writing it: 0x4433 typed into its
    // value box, or TOUCH_TH_X_SLD0_R (bits 0..7) set to 0x22. A script on
    // the launcher's queue, as the quick-setting page's Run runs it, or the
    // quick-setting page's Read, then reads the register. The read changes nothing on the chip: the page
    // keeps the edit, shown as changed over the 0x1357 the chip answered,
    // and a Single Write afterwards sends it.
    void a_script_read_keeps_an_unwritten_edit_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("script");
        QTest::addColumn<quint32>("page");
        QTest::newRow("typed value, one register read") << QStringLiteral("typed")
                                                       << QStringLiteral("read_regs_0x03_1_0x1357") << 0x4433u;
        QTest::newRow("field control, one register read") << QStringLiteral("field")
                                                         << QStringLiteral("read_regs_0x03_1_0x1357") << 0x1322u;
        QTest::newRow("typed value, read in a loop")
            << QStringLiteral("typed") << QStringLiteral("repeat_2:\n\tread_regs_0x03_1_0x1357") << 0x4433u;
        // No script: the quick-setting page's own Read of the register.
        QTest::newRow("typed value, quick-setting Read") << QStringLiteral("typed") << QString() << 0x4433u;
    }

    void a_script_read_keeps_an_unwritten_edit()
    {
        QFETCH(QString, edit);
        QFETCH(QString, script);
        QFETCH(quint32, page);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x1357));
        auto [launch, th0, touch, click] = rig;
        Q_UNUSED(click);
        CQvSimBridgeBoard *board = fixture.board();
        QTextEdit view;
        QvAdapterParams params = launch->adapter_params;
        CQvInterpreter interpreter(nullptr, launch->comm, 1, 2, 1, &params, &view);
        board->clear_history();
        board->set_latency(40);
        touch->set_instant_write(false);
        if (edit == QLatin1String("typed"))
            type_value(th0, 0x4433);
        else
            touch->get_value_control()->set_value(0x22);
        QCOMPARE(th0->get_value(), page);

        if (script.isEmpty()) {
            CQvQuickSetting quick(nullptr, launch->comm, 64, 10);
            quick.set_device_addr(quint8(k_dev));
            quick.set_reg_addr_bytes(1);
            quick.set_reg_data_bytes(2);
            quick.line_edit(QStringLiteral("reg_addr"))->set_value(0x03);
            quick.push_button(QStringLiteral("read_reg"))->click();
            QVERIFY(fixture.wait([&] { return fixture.requests_at(0x03) == QStringList{QStringLiteral("R")}; }));
            QVERIFY(qv_drain_comm(launch->comm));
        } else {
            QCOMPARE(start_script(interpreter, script), QString());
            QVERIFY(fixture.wait([&] { return !interpreter.is_running(); }));
            QVERIFY(qv_drain_comm(launch->comm));
            QVERIFY2(view.toPlainText().contains(QStringLiteral("Read: 0x03=0x1357 (Equal)")),
                     qPrintable(view.toPlainText()));
        }
        QCOMPARE(board->register_value(k_dev, 0x03), 0x1357u);
        QCOMPARE(th0->get_last_value(), 0x1357u);
        QCOMPARE(th0->get_value(), page);
        QCOMPARE(touch->get_value(), page & 0xFFu);

        th0->write_on_clicked(false);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(board->register_value(k_dev, 0x03), page);
        QCOMPARE(th0->get_last_value(), page);
    }

    // SLD0_TH0 (0x03, 16 bits) holds 0x1357 on the page and the chip. A
    // script reads 0x03 at a data width of one byte (the quick-setting page
    // set to one data byte, or to the widths of another module) or in the
    // other data byte order (the quick-setting page's order changed): its
    // answer (0x57, 0x5713) is not what the register holds. The page goes
    // on showing what the chip holds, and a write of the page or of one
    // field afterwards changes only what the engineer changed.
    void a_script_read_in_other_widths_leaves_the_register_data()
    {
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("then");
        QTest::addColumn<quint32>("chip");
        const QString narrow = QStringLiteral("read_regs_0x03_1_0x57");
        const QString other = QStringLiteral("read_regs_0x03_1_0x5713");
        QTest::newRow("one data byte, Block Write of TOUCH_TH_X_SLD0_R")
            << 1 << false << narrow << QStringLiteral("Block Write") << 0x1322u;
        QTest::newRow("one data byte, Single Write") << 1 << false << narrow << QStringLiteral("Single Write")
                                                     << 0x1357u;
        QTest::newRow("other byte order, Block Write of TOUCH_TH_X_SLD0_R")
            << 2 << true << other << QStringLiteral("Block Write") << 0x1322u;
        QTest::newRow("other byte order, Single Write") << 2 << true << other << QStringLiteral("Single Write")
                                                        << 0x1357u;
    }

    void a_script_read_in_other_widths_leaves_the_register()
    {
        QFETCH(int, data_bytes);
        QFETCH(bool, swapped);
        QFETCH(QString, script);
        QFETCH(QString, then);
        QFETCH(quint32, chip);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x1357));
        auto [launch, th0, touch, click] = rig;
        Q_UNUSED(click);
        CQvSimBridgeBoard *board = fixture.board();
        QTextEdit view;
        QvAdapterParams params = launch->adapter_params;
        if (swapped) {
            const QString order = QStringLiteral("data_endian");
            params.insert(order, params.value(order, 0) == 0 ? 1 : 0);
        }
        CQvInterpreter interpreter(nullptr, launch->comm, 1, quint8(data_bytes), 1, &params, &view);
        board->clear_history();
        touch->set_instant_write(false);

        QCOMPARE(start_script(interpreter, script), QString());
        QVERIFY(fixture.wait([&] { return !interpreter.is_running(); }));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY2(view.toPlainText().contains(QStringLiteral("(Equal)")), qPrintable(view.toPlainText()));
        if (then == QLatin1String("Block Write")) {
            touch->get_value_control()->set_value(0x22);
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
        } else {
            th0->write_on_clicked(false);
        }
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(board->register_value(k_dev, 0x03), chip);
        QCOMPARE(th0->get_last_value(), chip);
        QCOMPARE(th0->get_value(), chip);
    }

    // The reduced script language reaches the chip's registers through a
    // pass-through frame (command 0x71, 0x60 a write) that names the
    // register's address. SLD0_TH0 (0x03) at 0x1357, a slow board: Block
    // Write of TOUCH_TH_X_SLD0_R = 0x11, then 0x22 (which waits for the
    // first), or 0x4433 typed and sent by Single Write; then a reduced
    // script writes 0x03. The script's frame goes after the jobs clicked
    // before it, as a script statement of the full language does.
    void a_reduced_script_write_goes_after_the_jobs_before_it_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("requests");  // at 0x03; "P" the reduced frame
        QTest::newRow("Block Write") << QStringLiteral("Block Write") << QStringList{"W1311", "W1322", "P66"};
        QTest::newRow("typed, Single Write") << QStringLiteral("typed, Single Write")
                                             << QStringList{"W1311", "W4433", "P66"};
    }

    void a_reduced_script_write_goes_after_the_jobs_before_it()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, requests);
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, false, 0x1357));
        auto [launch, th0, touch, click] = rig;
        Q_UNUSED(click);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_reply(0x71, 0x60, 0x60, QByteArray());
        QTextEdit view;
        QvAdapterParams params = launch->adapter_params;
        CQvPDInterpreter interpreter(nullptr, launch->comm, 1, 2, &params, &view);
        board->clear_history();
        board->set_latency(80);
        touch->set_instant_write(false);

        touch->get_value_control()->set_value(0x11);
        QVERIFY(launch->auto_layout->write_fields({touch}, true));
        if (then == QLatin1String("Block Write")) {
            touch->get_value_control()->set_value(0x22);
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
        } else {
            type_value(th0, 0x4433);
            th0->write_on_clicked(false);
        }
        QCOMPARE(start_script(interpreter, QStringLiteral("write_regs_0x03_1_0x66")), QString());
        QVERIFY(fixture.wait([&] { return !interpreter.is_running(); }));
        QVERIFY(qv_drain_comm(launch->comm));

        // The register requests at 0x03 and the reduced frames (byte 10
        // the address, byte 14 the value), in the order the board took them.
        QStringList taken;
        const QStringList at = fixture.requests_at(0x03);
        int next = 0;
        for (const SQvSimBridgeRequest &request : board->requests()) {
            const QByteArray &p = request.payload;
            if (request.command == 0x71 && request.sub_command == 0x60 && p.size() > 14 && quint8(p.at(10)) == 0x03)
                taken << QStringLiteral("P") + QString::number(quint8(p.at(14)), 16).toUpper();
            else if (request.command == 0x10 && (request.sub_command == 0x01 || request.sub_command == 0x11)
                     && p.size() > 6 && quint8(p.at(6)) == 0x03 && next < at.size())
                taken << at.at(next++);
        }
        QCOMPARE(taken, requests);
    }

    // A Reset that reads the chip back (Reset to defaults off) writes CTRL
    // (0x01) and then reads every register. The chip's reset took SLD0_TH0
    // to its default 0x6864 while the page still shows 0x1357, committed.
    // TOUCH_TH_X_SLD0_R set to 0x22 and written while the Reset runs
    // (instant write, field job, Block Write, Single Write, the bar's
    // Write): the write is built once the read-back of SLD0_TH0 answered,
    // on what it read, 0x6822; the bar's Write sends CTRL as read back too.
    // When the Reset fails before it read anything back (its CTRL write went
    // out, and its answer was judged bad), the write builds on what the chip
    // held: 0x1322. The bar's Write, which sends CTRL's page value as well,
    // is refused whole: the page cannot tell what the chip took of CTRL.
    void a_write_during_a_reset_builds_on_what_it_reads_back_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("reset_fails");
        for (const QString &writer :
             {QStringLiteral("instant write"), QStringLiteral("field job"), QStringLiteral("Block Write"),
              QStringLiteral("Single Write"), QStringLiteral("bar Write")}) {
            QTest::addRow("%s, Reset done", qPrintable(writer)) << writer << false;
            QTest::addRow("%s, Reset failed", qPrintable(writer)) << writer << true;
        }
    }

    void a_write_during_a_reset_builds_on_what_it_reads_back()
    {
        QFETCH(QString, writer);
        QFETCH(bool, reset_fails);
        const quint32 chip = reset_fails ? 0x1322u : 0x6822u;
        CQvSensorRefFixture fixture;
        SThresholdRig rig;
        QVERIFY(rig.start(fixture, reset_fails, 0x1357, false));
        auto [launch, th0, touch, click] = rig;
        CQvSimBridgeBoard *board = fixture.board();
        CQvChipRegister *ctrl = reg_at(launch, 0x01);
        QVERIFY(ctrl != nullptr);
        if (!reset_fails)
            board->set_register_value(k_dev, 0x03, 0x6864);
        board->clear_history();
        board->set_latency(40);

        launch->reset_to_defaults = false;
        launch->reset_handler();
        touch->set_instant_write(writer == QLatin1String("instant write"));
        touch->get_value_control()->set_value(0x22);
        if (writer == QLatin1String("field job"))
            QVERIFY(launch->build_field_write_job({touch}, true, true, nullptr, nullptr));
        else if (writer == QLatin1String("Block Write"))
            QVERIFY(launch->auto_layout->write_fields({touch}, true));
        else if (writer == QLatin1String("Single Write"))
            th0->write_on_clicked(false);
        else if (writer == QLatin1String("bar Write"))
            launch->auto_layout->get_register_bar()->click_write();
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY(fixture.log.has(reset_fails ? QStringLiteral("2 Failed to reset.")
                                            : QStringLiteral("0 Reseted successfully.")));
        if (reset_fails && writer == QLatin1String("bar Write")) {
            QVERIFY(!fixture.log.lines().filter(QStringLiteral("read the register first")).isEmpty());
            QCOMPARE(board->register_value(k_dev, 0x01), 0x20u);
            QCOMPARE(board->register_value(k_dev, 0x03), 0x1357u);
            QCOMPARE(th0->get_value(), 0x1322u);
            QCOMPARE(th0->get_last_value(), 0x1357u);
            return;
        }
        QCOMPARE(board->register_value(k_dev, 0x03), chip);
        QCOMPARE(th0->get_value(), chip);
        QCOMPARE(th0->get_last_value(), chip);
        QCOMPARE(touch->get_value(), 0x22u);
        QCOMPARE(touch->get_last_value(), 0x22u);
        QCOMPARE(click->get_value(), chip >> 8);
        QCOMPARE(click->get_last_value(), chip >> 8);
        QCOMPARE(click->get_value_control()->value(), chip >> 8);
        if (!reset_fails) {
            QCOMPARE(board->register_value(k_dev, 0x01), 0x20u);
            QCOMPARE(ctrl->get_value(), 0x20u);
            QCOMPARE(ctrl->get_last_value(), 0x20u);
        }
    }
};

QTEST_MAIN(TestSensorRegisterValues)
#include "test_sensor_register_values.moc"
