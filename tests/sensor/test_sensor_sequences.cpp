// Connect and reset sequences, the chip loading process, control commands
// and work modes of the sensor launcher, against the simulated bridge
// board.

#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "registers/dialog.h"
#include "registers/register_bar.h"
#include "support/comm/comm_drain.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/combo_box.h"
#include "widgets/push_button.h"
#include "widgets/switch_button.h"
#include "widgets/tab.h"
#include "widgets/tool_bar.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <functional>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;
const QString k_register_config = QStringLiteral("qsr301_sensor_cfg.xml");

// The reference launcher with hooks and commands a test sets.
class CSequenceLaunch : public CQvSensorRefLaunch
{
public:
    using CQvSensorRefLaunch::CQvSensorRefLaunch;

    bool connect_error_ok = true;
    bool load_at_choice = true;
    QList<quint32> step_weights;
    int failing_step = -1;
    QStringList steps_run;

    bool connect_error_operation(void *, SQvCommRxParam *, QString &error) override
    {
        error = QStringLiteral("hook refused");
        return connect_error_ok;
    }
    bool chip_chosen_check() override { return load_at_choice; }
    bool create_loading_process(quint32, const QString &) override
    {
        for (int i = 0; i < step_weights.size(); ++i)
            loading_steps.append({step_weights.at(i), static_cast<module_handler>(&CSequenceLaunch::loading_step)});
        return !step_weights.isEmpty();
    }
    bool loading_step(QString &error)
    {
        steps_run << QString::number(steps_run.size());
        if (steps_run.size() - 1 == failing_step) {
            error = QStringLiteral("step %1 failed").arg(failing_step);
            return false;
        }
        return true;
    }
};

// Waits, bounded, for a condition that another thread makes true, while
// nothing posted to this thread runs.
template <typename F>
bool wait_blocked(F condition)
{
    QDeadlineTimer deadline(15000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

// A chip whose pages load at its first good Connect, by its own loading
// process: a step of its own, then the register module. The step of its own
// takes its time: the jobs handed over before it ran end meanwhile, their
// ends waiting for this thread.
class CConnectLoadingLaunch : public CQvSensorRefLaunch
{
public:
    using CQvSensorRefLaunch::CQvSensorRefLaunch;

    int own_steps = 0;
    int register_steps = 0;
    // What the step of its own waits for (the queue idle when none).
    std::function<bool()> jobs_done;
    // Asks for the loading again from inside it: what the requests gave.
    bool ask_again = false;
    QList<bool> asked;

    bool chip_chosen_check() override { return false; }
    bool create_loading_process(quint32, const QString &) override
    {
        reg_cfg_files = select_register_files(file_digests, chip_name, user_mode);
        loading_steps = {{1, static_cast<module_handler>(&CConnectLoadingLaunch::own_step)},
                         {7, static_cast<module_handler>(&CConnectLoadingLaunch::register_step)}};
        return true;
    }
    bool own_step(QString &);
    bool register_step(QString &error)
    {
        ++register_steps;
        return init_register_module_handler(error);
    }
};

bool CConnectLoadingLaunch::own_step(QString &)
{
    ++own_steps;
    if (ask_again) {
        ask_again = false;
        asked << run_loading_process(chip_records.value(0)) << load_modules();
    }
    wait_blocked([this] { return (!jobs_done || jobs_done()) && comm->is_idle(); });
    return true;
}

// A launcher under its family name with the commands, linked, its
// chip-choice dialog open, QSR301's chip record and widths set. Null when a
// step failed.
template <typename L>
L *start_family(CQvSensorRefFixture &fixture, const QList<SQvSensorControlCommand> &commands = {})
{
    auto *launch = fixture.make<L>();
    launch->control_commands = commands;
    if (!launch->start_log())
        return nullptr;
    fixture.log.attach(launch->global_function);
    launch->show_chip_dialog(true);
    if (!launch->start_application() || !launch->load_register_config(k_register_config) || !fixture.link()
        || !launch->chip_dialog)
        return nullptr;
    SQvSensorChipRecord record;
    record.chip_id = 0x3001;
    record.chip_text = QStringLiteral("QSR301");
    launch->chip_records = {record};
    // The chip's widths, which its register map would give.
    launch->reg_addr_bytes = 1;
    launch->reg_data_bytes = 2;
    return launch;
}

// QSR301's button of the chip-choice dialog clicked.
void choose_qsr301(CQvSensorBaseLaunch *launch)
{
    for (CQvPushButton *button : launch->chip_dialog->findChildren<CQvPushButton *>()) {
        if (button->text() == QLatin1String("QSR301"))
            button->click();
    }
}

// The loading launcher under its family name with the commands, linked,
// its chip QSR301 chosen in the dialog: nothing is loaded before a Connect.
// Null when a step failed.
CConnectLoadingLaunch *start_chosen(CQvSensorRefFixture &fixture,
                                    const QList<SQvSensorControlCommand> &commands = {})
{
    auto *launch = start_family<CConnectLoadingLaunch>(fixture, commands);
    if (launch == nullptr)
        return nullptr;
    choose_qsr301(launch);
    if (launch->selected_chip_id != 0x3001 || !launch->central_pages.isEmpty())
        return nullptr;
    return launch;
}

int lines_with(const CQvLaunchLog &log, const QString &line)
{
    int count = 0;
    for (const QString &logged : log.lines())
        count += logged == line ? 1 : 0;
    return count;
}

SQvCommStep write_step(quint32 address, quint32 value)
{
    SQvCommStep step;
    step.kind = QV_STEP_WRITE_REGS;
    step.addr_bytes = 1;
    step.data_bytes = 2;
    step.address = address;
    step.count = 1;
    step.data = {value};
    return step;
}

// A read whose answer the chip's side never accepts: the step fails after
// the queue's repeats, and so does its job.
bool refuse_answer(void *, SQvCommRxParam *)
{
    return false;
}

SQvCommStep read_step(quint32 address, quint32 count)
{
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.addr_bytes = 1;
    step.data_bytes = 2;
    step.address = address;
    step.count = count;
    return step;
}

SQvCommStep refused_step()
{
    SQvCommStep step = read_step(0x01, 1);
    step.check_answer = &refuse_answer;
    return step;
}

// The reference launcher on QSR301 with the commands, started, linked,
// the chip connected; null when a step failed.
CSequenceLaunch *start_with_commands(CQvSensorRefFixture &fixture, const QList<SQvSensorControlCommand> &commands)
{
    auto *launch = fixture.make<CSequenceLaunch>(QStringLiteral("QSR301"));
    launch->control_commands = commands;
    if (!launch->start_log())
        return nullptr;
    fixture.log.attach(launch->global_function);
    launch->show_chip_dialog(true);
    if (!launch->start_application() || !fixture.link())
        return nullptr;
    launch->comm->set_chip_connected(true);
    return launch;
}

}  // namespace

class TestSensorSequences : public QObject
{
    Q_OBJECT

private slots:
    void connect_accepted_sets_the_chip_connection()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CSequenceLaunch>(k_register_config);
        QVERIFY(launch != nullptr);
        launch->connect_handler(true);
        QVERIFY(fixture.wait([&] { return fixture.log.has(QStringLiteral("0 Connected successfully.")); }));
        QVERIFY(launch->comm->is_chip_connected());
        // The connect sequence read the identity register.
        QVERIFY(fixture.board()->requests().size() > 0);
        launch->connect_handler(false);
        QVERIFY(!launch->comm->is_chip_connected());
    }

    void connect_refused_without_link_turns_the_switch_off()
    {
        CQvSensorRefFixture fixture;
        // No board: the link the launcher's start tries cannot come up.
        fixture.board()->unplug();
        auto *launch = fixture.start<CSequenceLaunch>(QStringLiteral("QSR301"));
        QVERIFY(launch != nullptr);
        QVERIFY(launch->load_register_config(k_register_config));
        QVERIFY(launch->switch_connect != nullptr);
        launch->switch_connect->set_on(true);
        launch->lbl_mode_status->setText(QStringLiteral("IIC"));
        launch->connect_handler(true);
        QVERIFY(!launch->switch_connect->is_on());
        QVERIFY(launch->lbl_mode_status->text().isEmpty());
        QVERIFY(!launch->comm->is_chip_connected());
    }

    void connect_errors_are_logged_with_their_hook()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start<CSequenceLaunch>(QStringLiteral("QSR301"));
        QVERIFY(launch != nullptr);
        SQvCommRxParam answer;
        QVERIFY(launch->sensor_base_connect_error_handler(launch, &answer));
        QVERIFY(fixture.log.has(QStringLiteral("2 Failed to connect: chip verification failed.")));

        launch->chip_dialog = new CQvDialog(launch, QString(), QString(), nullptr);
        launch->chip_dialog->show();
        launch->connect_error_ok = false;
        QVERIFY(!launch->sensor_base_connect_error_handler(launch, &answer));
        QVERIFY(fixture.log.has(QStringLiteral("2 Failed to connect: UI layout is not initialized.")));
        QVERIFY(fixture.log.has(QStringLiteral("2 Failed to execute operation of connect error: hook refused.")));
        QVERIFY(!launch->sensor_base_connect_error_handler(nullptr, &answer));
    }

    void reset_sends_the_sequence_and_reads_back()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CSequenceLaunch>(k_register_config);
        QVERIFY(launch != nullptr);
        launch->comm->set_chip_connected(true);
        fixture.board()->set_register_value(k_dev, 0x12, 0x0055);
        launch->reset_handler();
        QVERIFY(fixture.wait([&] { return fixture.log.has(QStringLiteral("0 Reseted successfully.")); }));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0x20u);
        // The read steps after the sequence brought the chip's values in.
        const QList<CQvChipRegister *> regs = launch->auto_layout->get_regs_by_addr({0x12});
        QCOMPARE(regs.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(regs.first()->get_value(), 0x55u, 5000);
    }

    void reset_to_defaults_sends_only_the_sequence()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CSequenceLaunch>(k_register_config);
        QVERIFY(launch != nullptr);
        launch->comm->set_chip_connected(true);
        launch->reset_to_defaults = true;
        const QList<CQvChipRegister *> regs = launch->auto_layout->get_register_bar()->get_all_regs();
        QVERIFY(!regs.isEmpty());
        for (CQvChipRegister *reg : regs)
            reg->set_value(reg->get_default() + 1, false);
        fixture.board()->set_register_value(k_dev, 0x12, 0x0055);
        const int requests_before = fixture.board()->requests().size();
        launch->reset_handler();
        QVERIFY(fixture.wait([&] { return fixture.log.has(QStringLiteral("0 Reseted successfully.")); }));
        // One write, no reads.
        QCOMPARE(fixture.board()->requests().size() - requests_before, 1);
        for (CQvChipRegister *reg : regs)
            QCOMPARE(reg->get_value(), reg->get_default());
    }

    // The register configuration file is rewritten (its Connect and Reset
    // write 0x55 to CTRL, 0x01) or removed after it was loaded and checked:
    // Connect and Reset send the sequences that were checked (Connect reads
    // the identity, 0x00; Reset writes 0x20 to CTRL), never the file's
    // bytes of now.
    void sequences_are_the_ones_checked_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("removed");
        QTest::newRow("Reset, file rewritten") << true << false;
        QTest::newRow("Reset, file removed") << true << true;
        QTest::newRow("Connect, file rewritten") << false << false;
        QTest::newRow("Connect, file removed") << false << true;
    }

    void sequences_are_the_ones_checked()
    {
        QFETCH(bool, reset);
        QFETCH(bool, removed);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CSequenceLaunch>(k_register_config);
        QVERIFY(launch != nullptr);
        const QString path = fixture.work_path() + QStringLiteral("/Config/qsr301/qsr301_sensor_cfg.xml");
        if (removed) {
            QVERIFY(QFile::remove(path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const QByteArray write =
                "<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" comm_data_lst=\"0x55\" "
                "delay=\"0\"/>";
            file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><Connect>" + write
                       + "</Connect><Reset>" + write + "</Reset></SensorCfg>\n");
            file.close();
        }
        const int requests = fixture.board()->requests().size();
        if (reset) {
            launch->comm->set_chip_connected(true);
            launch->reset_handler();
        } else {
            launch->switch_connect->set_on(true);
            launch->connect_handler(true);
        }
        const QString done = reset ? QStringLiteral("0 Reseted successfully.") : QStringLiteral("0 Connected successfully.");
        QVERIFY2(fixture.wait([&] { return fixture.log.has(done); }), qPrintable(fixture.log.lines().join('\n')));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.board()->requests().size() > requests);
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), reset ? 0x20u : 0u);
        if (!reset)
            QVERIFY(fixture.requests_at(0x00).contains(QStringLiteral("R")));
    }

    // Without a register configuration file loaded, there is no sequence to
    // send: Connect and Reset fail and say why.
    void no_sequences_fail_connect_and_reset()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CSequenceLaunch>();
        QVERIFY(launch != nullptr);
        QVERIFY(launch->sensor_config == nullptr);
        launch->comm->set_chip_connected(true);
        launch->reset_handler();
        QVERIFY(fixture.log.has(QStringLiteral("2 Failed to reset: no register configuration file is loaded.")));
        launch->comm->set_chip_connected(false);
        launch->switch_connect->set_on(true);
        launch->connect_handler(true);
        QVERIFY(fixture.log.has(QStringLiteral("2 Failed to connect: no register configuration file is loaded.")));
        QVERIFY(!launch->switch_connect->is_on());
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!launch->comm->is_chip_connected());
        QVERIFY(!fixture.log.has(QStringLiteral("0 Reseted successfully.")));
        QVERIFY(!fixture.log.has(QStringLiteral("0 Connected successfully.")));
    }

    void loading_process_data()
    {
        QTest::addColumn<QList<quint32>>("weights");
        QTest::addColumn<int>("failing");
        QTest::addColumn<QList<quint8>>("percents");
        QTest::addColumn<QList<qlonglong>>("progress");
        QTest::addColumn<QString>("error");
        QTest::newRow("three equal steps")
            << QList<quint32>{1, 1, 1} << -1 << QList<quint8>{33, 33, 33} << QList<qlonglong>{33, 66, 99} << QString();
        QTest::newRow("second step fails") << QList<quint32>{1, 1, 1} << 1 << QList<quint8>{33, 33}
                                           << QList<qlonglong>{33} << QStringLiteral("step 1 failed");
        QTest::newRow("no steps") << QList<quint32>{} << -1 << QList<quint8>{} << QList<qlonglong>{}
                                  << QStringLiteral("Create abnormal loading process error.");
        QTest::newRow("weights of zero") << QList<quint32>{0, 0} << -1 << QList<quint8>{0, 0} << QList<qlonglong>{0, 0}
                                         << QString();
    }

    void loading_process()
    {
        QFETCH(QList<quint32>, weights);
        QFETCH(int, failing);
        QFETCH(QList<quint8>, percents);
        QFETCH(QList<qlonglong>, progress);
        QFETCH(QString, error);
        CQvSensorRefFixture fixture;
        // The chip's pages are left to its loading process.
        auto *launch = fixture.make<CSequenceLaunch>(QStringLiteral("QSR301"));
        launch->load_at_choice = false;
        QVERIFY(launch->start_log());
        fixture.log.attach(launch->global_function);
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        launch->step_weights = weights;
        launch->failing_step = failing;
        launch->loading_percents.clear();
        QSignalSpy spy(launch, &CQvSensorBaseLaunch::sig_loading_progress);
        fixture.seam.answers = {int(QMessageBox::Close)};
        SQvSensorChipRecord record;
        record.chip_id = 0x3001;
        QCOMPARE(launch->run_loading_process(record), error.isEmpty());
        QCOMPARE(launch->loading_percents, percents);
        QList<qlonglong> seen;
        for (const QList<QVariant> &args : spy)
            seen << args.first().toLongLong();
        QCOMPARE(seen, progress);
        if (!error.isEmpty())
            QVERIFY(fixture.log.has(QStringLiteral("2 ") + error));
    }

    void commands_by_name_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("failing");
        QTest::newRow("good command") << true << false;
        QTest::newRow("failing command") << true << true;
        QTest::newRow("no chip connection") << false << false;
    }

    void commands_by_name()
    {
        QFETCH(bool, connected);
        QFETCH(bool, failing);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CSequenceLaunch>();
        QVERIFY(launch != nullptr);
        launch->comm->set_chip_connected(connected);
        SQvSensorControlCommand first;
        first.name = QStringLiteral("Scan");
        first.description = QStringLiteral("fast scan");
        first.steps = {write_step(0x01, 0x31)};
        SQvSensorControlCommand second = first;
        second.description.clear();
        second.steps = {write_step(0x01, 0x99)};
        launch->control_commands = {first, second};
        launch->current_mode = QStringLiteral("Normal");
        if (failing)
            fixture.board()->set_device_absent(k_dev, true);

        QPushButton button(QStringLiteral("SCAN"));
        QObject::connect(&button, &QPushButton::clicked, launch,
                         [launch]() { launch->control_button_on_clicked(QVariant()); });
        button.click();
        QVERIFY(fixture.log.has(QStringLiteral("0 Clicked the \"Scan\" button: fast scan.")));
        if (!connected) {
            // The queue refused the job: no name waits for an end.
            QVERIFY(launch->pending_commands.isEmpty());
            QVERIFY(fixture.wait([&] {
                for (const QString &line : fixture.log.lines()) {
                    if (line.contains(QStringLiteral("chip connection not established.")))
                        return true;
                }
                return false;
            }));
            return;
        }
        QCOMPARE(launch->pending_commands, QStringList{"Scan"});
        if (failing) {
            QVERIFY(fixture.wait(
                [&] { return fixture.log.has(QStringLiteral("2 Failed to switch to \"Scan\" mode.")); }, 30000));
            QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
        } else {
            QVERIFY(fixture.wait(
                [&] { return fixture.log.has(QStringLiteral("0 Switched to \"Scan\" mode successfully.")); }));
            QCOMPARE(launch->current_mode, QStringLiteral("Scan"));
            // The first record of that name ran.
            QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0x31u);
        }
        QVERIFY(launch->pending_commands.isEmpty());
    }

    void a_failed_mode_puts_the_combo_back_without_a_second_job()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start<CSequenceLaunch>(QStringLiteral("QSR301"));
        QVERIFY(launch != nullptr);
        QVERIFY(launch->tool_bar != nullptr);
        auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(combo != nullptr);
        launch->set_work_mode_combo(QStringLiteral("Normal"));
        launch->pending_commands = QStringList{QStringLiteral("Sleep")};
        combo->setCurrentText(QStringLiteral("Sleep"));
        fixture.log.clear();
        launch->pending_commands = QStringList{QStringLiteral("Sleep")};
        SQvCommRxParam answer;
        QVERIFY(launch->sensor_base_mode_error_handler(launch, &answer));
        QCOMPARE(combo->currentText(), QStringLiteral("Normal"));
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
        QVERIFY(launch->pending_commands.isEmpty());
        // Putting the combo back ran no command.
        for (const QString &line : fixture.log.lines())
            QVERIFY2(!line.contains(QStringLiteral("Switch to")), qPrintable(line));
        QVERIFY(!launch->sensor_base_mode_end_handler(launch, &answer));
    }

    // The chip is not connected: the queue refuses the job, the chip and
    // the stored mode stay on the old mode, and so does the combo box.
    void a_refused_mode_change_puts_the_combo_back()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.make<CSequenceLaunch>(QStringLiteral("QSR301"));
        SQvSensorControlCommand sleep;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        sleep.steps = {write_step(0x01, 0x55)};
        launch->control_commands = {sleep};
        QVERIFY(launch->start_log());
        fixture.log.attach(launch->global_function);
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        QVERIFY(fixture.link());
        QVERIFY(!launch->comm->is_chip_connected());
        auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(combo != nullptr);
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));

        combo->setCurrentText(QStringLiteral("Sleep"));
        QVERIFY(fixture.log.has(QStringLiteral("0 Switch to \"Sleep\" mode.")));
        QCOMPARE(combo->currentText(), QStringLiteral("Normal"));
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
        QVERIFY(launch->pending_commands.isEmpty());
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0u);
        // Putting the combo back ran no command.
        int switches = 0;
        for (const QString &line : fixture.log.lines())
            switches += line.contains(QStringLiteral("Switch to")) ? 1 : 0;
        QCOMPARE(switches, 1);
    }

    // Two work modes chosen one after the other, each job ending well or
    // refused: once both have ended the combo shows the mode the chip
    // took, and the stored mode is the same.
    void the_combo_shows_the_mode_the_chip_took_data()
    {
        QTest::addColumn<bool>("sleep_taken");
        QTest::addColumn<bool>("scan_taken");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<quint32>("chip");
        QTest::newRow("Sleep refused, Scan taken") << false << true << "Scan" << 0x22u;
        QTest::newRow("Sleep taken, Scan refused") << true << false << "Sleep" << 0x11u;
        QTest::newRow("both refused") << false << false << "Normal" << 0x0u;
        QTest::newRow("both taken") << true << true << "Scan" << 0x22u;
    }

    void the_combo_shows_the_mode_the_chip_took()
    {
        QFETCH(bool, sleep_taken);
        QFETCH(bool, scan_taken);
        QFETCH(QString, mode);
        QFETCH(quint32, chip);
        CQvSensorRefFixture fixture;
        SQvSensorControlCommand sleep;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        sleep.steps = {sleep_taken ? write_step(0x01, 0x11) : refused_step()};
        SQvSensorControlCommand scan = sleep;
        scan.name = QStringLiteral("Scan");
        scan.steps = {scan_taken ? write_step(0x01, 0x22) : refused_step()};
        CSequenceLaunch *launch = start_with_commands(fixture, {sleep, scan});
        QVERIFY(launch != nullptr);
        auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(combo != nullptr);
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));

        // Both are handed over before either job ends here.
        combo->setCurrentText(QStringLiteral("Sleep"));
        combo->setCurrentText(QStringLiteral("Scan"));
        QCOMPARE(launch->pending_commands, (QStringList{"Sleep", "Scan"}));
        QVERIFY(fixture.wait([&] { return launch->pending_commands.isEmpty(); }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), chip);
        QCOMPARE(combo->currentText(), mode);
        QCOMPARE(launch->current_mode, mode);
        // Showing the mode ran no command.
        int switches = 0;
        for (const QString &line : fixture.log.lines())
            switches += line.contains(QStringLiteral("Switch to")) ? 1 : 0;
        QCOMPARE(switches, 2);
    }

    // A button's command that is no work mode ("Calib") ends well, then a
    // work mode does not take: the combo and the stored mode stay on the
    // last work mode the chip took.
    // A button's command, a work mode or a chip's initial steps with a step
    // of more registers than one request carries: refused with the step
    // named, and nothing sent, not even the steps in front of it.
    void steps_one_request_cannot_carry_are_not_sent_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("record");
        const QString step = QStringLiteral("step 2 reads 300 registers from 0x00, which one request cannot carry.");
        QTest::newRow("button") << "button" << "2 Refused the \"Calib\" command: " + step;
        QTest::newRow("work mode") << "work mode" << "2 Refused the \"Sleep\" command: " + step;
        QTest::newRow("initial steps") << "initial steps" << "2 Refused the initial steps of \"QSR301\": " + step;
    }

    void steps_one_request_cannot_carry_are_not_sent()
    {
        QFETCH(QString, source);
        QFETCH(QString, record);
        const QList<SQvCommStep> steps{write_step(0x01, 0x20), read_step(0x00, 300)};
        SQvSensorControlCommand calib;
        calib.control_name = QStringLiteral("btn_calib");
        calib.name = QStringLiteral("Calib");
        calib.steps = steps;
        SQvSensorControlCommand sleep = calib;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        CQvSensorRefFixture fixture;
        CConnectLoadingLaunch *launch = start_chosen(fixture, {calib, sleep});
        QVERIFY(launch != nullptr);
        if (source == QLatin1String("initial steps"))
            launch->chip_records.first().initial_steps = steps;
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(fixture.wait([&] { return launch->comm->is_chip_connected(); }));
        QVERIFY(qv_drain_comm(launch->comm));
        const int requests = fixture.board()->request_count();

        auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(combo != nullptr);
        const QString mode = launch->current_mode;
        QPushButton button(QStringLiteral("Calib"));
        QObject::connect(&button, &QPushButton::clicked, launch,
                         [launch]() { launch->control_button_on_clicked(QVariant()); });
        if (source == QLatin1String("button"))
            button.click();
        else if (source == QLatin1String("work mode"))
            combo->setCurrentText(QStringLiteral("Sleep"));
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY2(fixture.log.has(record), qPrintable(fixture.log.lines().join(QLatin1Char('\n'))));
        if (source != QLatin1String("initial steps"))
            QCOMPARE(fixture.board()->request_count(), requests);
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0u);
        QVERIFY(launch->pending_commands.isEmpty());
        QCOMPARE(launch->current_mode, mode);
        QCOMPARE(combo->currentText(), mode);
        for (const QString &line : fixture.log.lines())
            QVERIFY2(!line.contains(QStringLiteral("Invalid args")) && !line.contains(QStringLiteral("Switched to")),
                     qPrintable(line));
    }

    void a_command_that_is_no_mode_leaves_the_mode_data()
    {
        QTest::addColumn<bool>("queue_refuses");
        QTest::newRow("Sleep refused by the queue") << true;
        QTest::newRow("Sleep failing on the chip") << false;
    }

    void a_command_that_is_no_mode_leaves_the_mode()
    {
        QFETCH(bool, queue_refuses);
        CQvSensorRefFixture fixture;
        SQvSensorControlCommand calib;
        calib.control_name = QStringLiteral("btn_calib");
        calib.name = QStringLiteral("Calib");
        calib.steps = {write_step(0x01, 0x33)};
        SQvSensorControlCommand sleep;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        sleep.steps = {queue_refuses ? write_step(0x01, 0x11) : refused_step()};
        CSequenceLaunch *launch = start_with_commands(fixture, {calib, sleep});
        QVERIFY(launch != nullptr);
        auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(combo != nullptr);
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));

        QPushButton button(QStringLiteral("Calib"));
        QObject::connect(&button, &QPushButton::clicked, launch,
                         [launch]() { launch->control_button_on_clicked(QVariant()); });
        button.click();
        QVERIFY(fixture.wait([&] { return launch->pending_commands.isEmpty(); }, 30000));
        QVERIFY(fixture.log.has(QStringLiteral("0 Switched to \"Calib\" mode successfully.")));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0x33u);
        QCOMPARE(combo->currentText(), QStringLiteral("Normal"));
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));

        if (queue_refuses)
            launch->comm->set_chip_connected(false);
        combo->setCurrentText(QStringLiteral("Sleep"));
        QVERIFY(fixture.wait([&] { return launch->pending_commands.isEmpty(); }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0x33u);
        QCOMPARE(combo->currentText(), QStringLiteral("Normal"));
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
    }

    void sequence_values_the_registers_cannot_hold_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("addr_bytes");  // 0: the register file's (1)
        const QString write = QStringLiteral("<Item comm_type=\"WRITE_REGS\" init_position=\"%1\" offset_num=\"%2\" "
                                             "comm_data_lst=\"%3\" delay=\"0\"/>");
        const QString read = QStringLiteral("<Item comm_type=\"READ_REGS\" init_position=\"%1\" offset_num=\"%2\" "
                                            "comm_data_lst=\"%3\" delay=\"0\"/>");
        QTest::newRow("reset value wider than 16 bits")
            << "Reset" << write.arg("0x01", "1", "0x12345")
            << "2 Refused the \"Reset\" sequence: step 1 writes 0x12345, which does not fit 2 data bytes." << 0;
        QTest::newRow("reset register wider than 8 bits")
            << "Reset" << write.arg("0x101", "1", "0x5")
            << "2 Refused the \"Reset\" sequence: step 1 addresses 0x101, which does not fit 1 address bytes." << 0;
        QTest::newRow("second step of the reset")
            << "Reset" << write.arg("0x02", "1", "0x7") + write.arg("0x01", "2", "0x1,70000")
            << "2 Refused the \"Reset\" sequence: step 2 writes 70000, which does not fit 2 data bytes." << 0;
        QTest::newRow("connect value beyond 32 bits")
            << "Connect" << write.arg("0x01", "1", "0x100000005")
            << "2 Refused the \"Connect\" sequence: step 1 writes 0x100000005, which does not fit 2 data bytes." << 0;
        // A number is ASCII digits: any other text than a number (or an empty
        // one) was read as 0 and sent.
        const QString full_width_12 = QString::fromUtf16(u"\uFF11\uFF12");
        QTest::newRow("reset value in full-width digits")
            << "Reset" << write.arg("0x01", "1", full_width_12)
            << QStringLiteral("2 Refused the \"Reset\" sequence: step 1 has the data word %1, which is not a number.")
                   .arg(full_width_12) << 0;
        const QString arabic_16 = QString::fromUtf16(u"\u0661\u0666");
        QTest::newRow("connect register in Arabic-Indic digits")
            << "Connect" << write.arg(arabic_16, "1", "0x1")
            << QStringLiteral("2 Refused the \"Connect\" sequence: step 1 addresses %1, which is not a number.")
                   .arg(arabic_16) << 0;
        const QString full_width_1 = QString::fromUtf16(u"\uFF11");
        QTest::newRow("count of the second step in a full-width digit")
            << "Reset" << write.arg("0x02", "1", "0x7") + write.arg("0x01", full_width_1, "0x1")
            << QStringLiteral(
                   "2 Refused the \"Reset\" sequence: step 2 has the register count %1, which is not a number.")
                   .arg(full_width_1) << 0;
        const QString full_width_100 = QString::fromUtf16(u"\uFF11\uFF10\uFF10");
        QTest::newRow("delay in full-width digits")
            << "Reset"
            << QStringLiteral("<Item comm_type=\"WRITE_REGS\" init_position=\"0x01\" offset_num=\"1\" "
                              "comm_data_lst=\"0x1\" delay=\"%1\"/>")
                   .arg(full_width_100)
            << QStringLiteral("2 Refused the \"Reset\" sequence: step 1 has the delay %1, which is not a number.")
                   .arg(full_width_100) << 0;
        QTest::newRow("a blank before a data word")
            << "Reset" << write.arg("0x01", "2", "0x1, 0x2")
            << "2 Refused the \"Reset\" sequence: step 1 has the data word  0x2, which is not a number." << 0;
        // A run of registers whose last one is past the last address.
        QTest::newRow("reset write of two from 0xFF")
            << "Reset" << write.arg("0x01", "1", "0x7") + write.arg("0xFF", "2", "0x1,0x2")
            << "2 Refused the \"Reset\" sequence: step 2 writes 2 registers from 0xFF, which do not fit 1 address "
               "bytes."
            << 0;
        QTest::newRow("connect read of two past 0xFF")
            << "Connect" << read.arg("0xFF", "3", "0,0,0")
            << "2 Refused the \"Connect\" sequence: step 1 reads 3 registers from 0xFF, which do not fit 1 address "
               "bytes."
            << 0;
        QTest::newRow("reset write past 0xFFFF")
            << "Reset" << write.arg("0xFFFE", "3", "0x1,0x2,0x3")
            << "2 Refused the \"Reset\" sequence: step 1 writes 3 registers from 0xFFFE, which do not fit 2 address "
               "bytes."
            << 2;
        // More registers than one request carries: the step in front of it
        // would reach the chip before the adapter refused it.
        const QString zeros = QStringLiteral("0,").repeated(299) + QStringLiteral("0");
        QTest::newRow("connect read of 300 registers")
            << "Connect" << write.arg("0x01", "1", "0x20") + read.arg("0x100", "300", zeros)
            << "2 Refused the \"Connect\" sequence: step 2 reads 300 registers from 0x0100, which one request "
               "cannot carry."
            << 2;
        QTest::newRow("reset write of 256 registers")
            << "Reset" << write.arg("0x01", "1", "0x20") + write.arg("0x00", "256", zeros)
            << "2 Refused the \"Reset\" sequence: step 2 writes 256 registers from 0x00, which one request cannot "
               "carry."
            << 0;
        // text_to_value gives 0 for it: a write of no register at all.
        QTest::newRow("connect count beyond 32 bits")
            << "Connect" << write.arg("0x01", "0x100000001", "0x1")
            << "2 Refused the \"Connect\" sequence: step 1 writes 0x100000001 registers from 0x01, which do not fit "
               "1 address bytes."
            << 0;
    }

    // A value the chip would get cut short is not sent: no register
    // changes, no success is reported, and the step is named.
    void sequence_values_the_registers_cannot_hold()
    {
        QFETCH(QString, tag);
        QFETCH(QString, items);
        QFETCH(QString, record);
        QFETCH(int, addr_bytes);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CSequenceLaunch>(k_register_config);
        QVERIFY(launch != nullptr);
        if (addr_bytes != 0)
            launch->reg_addr_bytes = quint8(addr_bytes);
        launch->comm->set_chip_connected(tag == QLatin1String("Reset"));
        // The file with these sequences, loaded and checked as the chip's.
        QVERIFY(fixture.load_register_config_text(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SensorCfg><%1>%2</%1></SensorCfg>\n")
                .arg(tag, items)
                .toUtf8()));
        launch->switch_connect->set_on(true);
        const int requests = fixture.board()->requests().size();
        if (tag == QLatin1String("Reset"))
            launch->reset_handler();
        else
            launch->connect_handler(true);
        QVERIFY2(fixture.log.has(record), qPrintable(fixture.log.lines().join(QLatin1Char('\n'))));
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->requests().size(), requests);
        for (quint32 address : {0x01u, 0x02u, 0xFFu, 0x100u, 0x101u, 0xFFFEu, 0xFFFFu, 0x10000u})
            QCOMPARE(fixture.board()->register_value(k_dev, address), 0u);
        QVERIFY(!fixture.log.has(QStringLiteral("0 Reseted successfully.")));
        QVERIFY(!fixture.log.has(QStringLiteral("0 Connected successfully.")));
        if (tag == QLatin1String("Connect")) {
            QVERIFY(!launch->switch_connect->is_on());
            QVERIFY(!launch->comm->is_chip_connected());
        }
    }

    void linked_combo_options_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("enabled");
        // Entries "e0".."e7"; select by range and index formula.
        QTest::newRow("select, first range") << 1 << 2u << "e0" << true;
        QTest::newRow("select, index formula") << 1 << 6u << "e2" << true;
        QTest::newRow("select, no range holds") << 1 << 9u << "e5" << true;
        // Enable: the later record holding the value wins.
        QTest::newRow("enable, later record wins") << 2 << 1u << "e5" << true;
        QTest::newRow("enable, only the first holds") << 2 << 300u << "e5" << false;
    }

    void linked_combo_options()
    {
        QFETCH(int, kind);
        QFETCH(quint32, value);
        QFETCH(QString, selected);
        QFETCH(bool, enabled);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.make<CSequenceLaunch>(QStringLiteral("QSR301"));
        QvEntryList entries;
        for (quint32 i = 0; i < 8; ++i)
            entries.append({i, QStringLiteral("e%1").arg(i)});
        CQvComboBox target(nullptr, QStringLiteral("TARGET"), QString(), false, false, false, 5, entries);
        QCOMPARE(target.text(), QStringLiteral("e5"));
        SQvSensorLinkOption low;
        SQvSensorLinkOption high;
        SQvSensorLinkEntry entry;
        entry.kind = kind;
        entry.control_type = QStringLiteral("combo");
        if (kind == QV_LINK_SELECT) {
            low.range = QStringLiteral("0~3");
            low.index = QStringLiteral("0");
            high.range = QStringLiteral("4~7");
            high.index = QStringLiteral("val-4");
        } else {
            low.range = QStringLiteral("1~0x1FF");
            low.enable = false;
            high.range = QStringLiteral("0~255");
            high.enable = true;
        }
        entry.options = {&low, &high};
        QVERIFY(launch->apply_linked_combo(value, entry, &target));
        QCOMPARE(target.text(), selected);
        QCOMPARE(target.isEnabled(), enabled);
    }

    void linked_combo_rebuilds()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.make<CSequenceLaunch>(QStringLiteral("QSR301"));
        CQvComboBox target(nullptr, QStringLiteral("TARGET"), QString(), false, false, false, 0,
                           QvEntryList{{0, QStringLiteral("a")}});
        SQvSensorLinkOption drive;
        drive.range = QStringLiteral("0~7");
        drive.formula = QStringLiteral("val*DRIVE");
        drive.formula_range = QStringLiteral("0~2");
        SQvSensorLinkEntry entry;
        entry.kind = QV_LINK_REBUILD;
        entry.options = {&drive};
        QVERIFY(launch->apply_linked_combo(3, entry, &target));
        // "DRIVE" became 3: the entries are 0, 3 and 6.
        QStringList texts;
        for (int i = 0; i < target.count(); ++i)
            texts << target.itemText(i);
        QVERIFY2(texts.join(',').contains(QLatin1String("6")), qPrintable(texts.join(',')));

        SQvSensorLinkOption items;
        items.range = QStringLiteral("5");
        items.items = QStringList{QStringLiteral("low"), QStringLiteral("high")};
        entry.options = {&items};
        QVERIFY(launch->apply_linked_combo(5, entry, &target));
        // The items come first, the formula's entries follow them.
        QCOMPARE(target.itemText(0), QStringLiteral("low"));
        QCOMPARE(target.itemText(1), QStringLiteral("high"));
        const int count = target.count();
        // A value outside the range leaves the entries; a "Combo" entry does
        // nothing.
        QVERIFY(launch->apply_linked_combo(6, entry, &target));
        QCOMPARE(target.count(), count);
        entry.control_type = QStringLiteral("Combo");
        entry.target_field = QStringLiteral("CAP1_CH0");
        QVERIFY(launch->apply_linkage_entry(5, entry));
    }

    // The engineer's fastest clicks on a chip whose pages load at the first
    // good Connect: Connect, Disconnect, Connect, before any end came. The
    // first Connect no longer stands when its end comes: the second one
    // loads the pages, once, and its success is the one logged. A Reset to
    // defaults then shows the chip's defaults on the page.
    void connect_disconnect_connect_loads_the_pages_once()
    {
        CQvSensorRefFixture fixture;
        CConnectLoadingLaunch *launch = start_chosen(fixture);
        QVERIFY(launch != nullptr);
        fixture.board()->set_register_value(k_dev, 0x03, 0x1357);
        // Both Connect jobs end while the loading's first step runs.
        const int requests = fixture.board()->request_count();
        launch->jobs_done = [&fixture, requests] { return fixture.board()->request_count() >= requests + 2; };

        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(launch->switch_connect->is_on());
        QVERIFY(fixture.wait([&] { return launch->register_steps > 0; }));
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(launch->own_steps, 1);
        QCOMPARE(launch->register_steps, 1);
        QCOMPARE(launch->central_tabs->pages().size(), 1);
        QCOMPARE(launch->central_tabs->pages().first().title, QStringLiteral("Registers"));
        QCOMPARE(lines_with(fixture.log, QStringLiteral("0 Connected successfully.")), 1);
        QVERIFY(launch->comm->is_chip_connected());
        QVERIFY(launch->switch_connect->is_on());

        CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
        bar->click_read();
        QVERIFY(qv_drain_comm(launch->comm));
        CQvChipRegister *th0 = launch->auto_layout->get_regs_by_addr({0x03}).value(0);
        QVERIFY(th0 != nullptr);
        QCOMPARE(th0->get_value(), 0x1357u);

        // The chip goes back to its defaults.
        fixture.board()->set_register_value(k_dev, 0x03, 0x6864);
        launch->reset_to_defaults = true;
        launch->reset_handler();
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(fixture.log.has(QStringLiteral("0 Reseted successfully.")));
        // The page shown holds the layout's register bar, with its registers.
        QVERIFY(launch->central_tabs->pages().first().page->isAncestorOf(bar));
        QCOMPARE(th0->get_value(), 0x6864u);
        QCOMPARE(th0->get_last_value(), 0x6864u);
    }

    // A request to load the chip's pages while they load joins the loading:
    // no step runs twice, and the request finds it going well.
    void a_request_to_load_during_the_loading_joins_it()
    {
        CQvSensorRefFixture fixture;
        CConnectLoadingLaunch *launch = start_chosen(fixture);
        QVERIFY(launch != nullptr);
        launch->ask_again = true;
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(fixture.wait([&] { return launch->register_steps > 0; }));
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->asked, (QList<bool>{true, true}));
        QCOMPARE(launch->own_steps, 1);
        QCOMPARE(launch->register_steps, 1);
        QCOMPARE(launch->central_tabs->pages().size(), 1);
        // And one after it ended has its result.
        QVERIFY(launch->load_modules());
        QCOMPARE(launch->register_steps, 1);
    }

    // The board is unplugged after the Connect ended well, before its end
    // reached the launcher: there is no connection to count or to load the
    // pages for, and the switch shows Disconnect.
    void a_connect_that_ended_before_an_unplug_connects_nothing()
    {
        CQvSensorRefFixture fixture;
        CConnectLoadingLaunch *launch = start_chosen(fixture);
        QVERIFY(launch != nullptr);
        const int requests = fixture.board()->request_count();
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        // Nothing reaches this thread meanwhile: the job ends, then the
        // queue hears of the unplug.
        QVERIFY(wait_blocked(
            [&] { return fixture.board()->request_count() > requests && launch->comm->is_idle(); }));
        fixture.board()->unplug();
        emit launch->plug_detect->m_device_plug(false);
        QVERIFY(wait_blocked([&] { return !launch->comm->is_link_established(); }));
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY(!launch->comm->is_chip_connected());
        QVERIFY(!launch->switch_connect->is_on());
        QVERIFY(!fixture.log.has(QStringLiteral("0 Connected successfully.")));
        QCOMPARE(launch->own_steps, 0);
        QVERIFY(launch->central_tabs->pages().isEmpty());
    }

    // A Connect, Reset or command whose end comes after a Disconnect: the
    // engineer's Disconnect stands. The end changes no flag, logs no
    // success and loads nothing; what the chip took (the defaults, the
    // mode) is still recorded.
    void an_end_after_a_disconnect_changes_nothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Connect") << QStringLiteral("Connect");
        QTest::newRow("Reset") << QStringLiteral("Reset");
        QTest::newRow("command") << QStringLiteral("command");
    }

    void an_end_after_a_disconnect_changes_nothing()
    {
        QFETCH(QString, action);
        SQvSensorControlCommand sleep;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        sleep.steps = {write_step(0x01, 0x55)};
        CQvSensorRefFixture fixture;
        CConnectLoadingLaunch *launch = start_chosen(fixture, {sleep});
        QVERIFY(launch != nullptr);
        if (action != QLatin1String("Connect")) {
            // Connected (and loaded) first.
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
            QVERIFY2(fixture.wait([&] { return launch->comm->is_chip_connected(); }),
                     qPrintable(fixture.log.lines().join(QLatin1Char('\n'))));
            QVERIFY(qv_drain_comm(launch->comm));
        }
        fixture.log.clear();
        const QString mode = launch->current_mode;
        CQvChipRegister *th0 = nullptr;
        if (action == QLatin1String("Reset")) {
            th0 = launch->auto_layout->get_regs_by_addr({0x03}).value(0);
            QVERIFY(th0 != nullptr);
            th0->set_value(0x0101, false);
            th0->refresh_fields(true);
        }
        const int requests = fixture.board()->request_count();

        if (action == QLatin1String("Connect")) {
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        } else if (action == QLatin1String("Reset")) {
            launch->reset_to_defaults = true;
            launch->reset_handler();
        } else {
            QPushButton button(QStringLiteral("Sleep"));
            QObject::connect(&button, &QPushButton::clicked, launch,
                             [launch]() { launch->control_button_on_clicked(QVariant()); });
            button.click();
            QCOMPARE(launch->pending_commands, QStringList{"Sleep"});
        }
        // The queue took the job and sends it; its end cannot reach the
        // launcher before the Disconnect.
        QVERIFY(wait_blocked([&] { return fixture.board()->request_count() > requests; }));
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(!launch->switch_connect->is_on());
        QVERIFY(qv_drain_comm(launch->comm));

        QVERIFY(!launch->switch_connect->is_on());
        QVERIFY(!launch->comm->is_chip_connected());
        const QString lines = fixture.log.lines().join(QLatin1Char('\n'));
        // The chip took the job; its end says nothing.
        for (const QString &end : {QStringLiteral("successfully"), QStringLiteral("Failed to connect"),
                                   QStringLiteral("Failed to reset"), QStringLiteral("Failed to switch")})
            QVERIFY2(!lines.contains(end), qPrintable(lines));
        QVERIFY(launch->pending_commands.isEmpty());
        // The chip took the command: its mode is the one recorded.
        QCOMPARE(launch->current_mode, action == QLatin1String("command") ? QStringLiteral("Sleep") : mode);
        if (action == QLatin1String("Connect")) {
            QCOMPARE(launch->own_steps, 0);
            QVERIFY(launch->central_tabs->pages().isEmpty());
        }
        // What the chip holds after a Reset to defaults shows all the same.
        if (th0 != nullptr) {
            QCOMPARE(th0->get_value(), 0x6864u);
            QCOMPARE(th0->get_last_value(), 0x6864u);
        }
    }

    // The family launcher with its chip-choice dialog open: a Connect
    // clicked before a chip is picked connects, and loads nothing, for no
    // chip is chosen. The chip picked afterwards gets its pages, at the
    // choice or, for a chip whose pages load at a Connect, because one
    // stands; nothing quits.
    void a_connect_before_the_chip_choice_loads_nothing_data()
    {
        QTest::addColumn<bool>("at_connect");
        QTest::newRow("pages loaded at the choice") << false;
        QTest::newRow("pages loaded at a Connect") << true;
    }

    void a_connect_before_the_chip_choice_loads_nothing()
    {
        QFETCH(bool, at_connect);
        CQvSensorRefFixture fixture;
        CQvSensorRefLaunch *launch = at_connect
                                         ? static_cast<CQvSensorRefLaunch *>(start_family<CConnectLoadingLaunch>(fixture))
                                         : start_family<CSequenceLaunch>(fixture);
        QVERIFY(launch != nullptr);
        QVERIFY(launch->chip_dialog->isVisible());

        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(fixture.wait([&] { return fixture.log.has(QStringLiteral("0 Connected successfully.")); }));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(launch->comm->is_chip_connected());
        QVERIFY(launch->central_pages.isEmpty());
        QVERIFY(launch->reg_cfg_files.isEmpty());
        QCOMPARE(fixture.quits, 0);

        choose_qsr301(launch);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->selected_chip_id, 0x3001u);
        QVERIFY(!launch->central_tabs->pages().isEmpty());
        QCOMPARE(launch->central_tabs->pages().first().title, QStringLiteral("Registers"));
        QVERIFY(launch->auto_layout != nullptr);
        QCOMPARE(fixture.quits, 0);
        QVERIFY(fixture.started_programs.isEmpty());
        QVERIFY(launch->switch_connect->is_on());
        for (const QString &line : fixture.log.lines())
            QVERIFY2(!line.contains(QLatin1String("Failed to")), qPrintable(line));
    }

    // A work mode chosen with the chip connected, its job on its way, then
    // Disconnect; the job fails (the device does not answer, or the chip
    // refuses every answer). The end no longer stands and logs nothing,
    // but the chip never took the mode: the box goes back to the mode it
    // holds, and choosing the mode again runs its command.
    void a_failed_mode_change_after_a_disconnect_puts_the_box_back_data()
    {
        QTest::addColumn<bool>("device_absent");
        QTest::newRow("device absent") << true;
        QTest::newRow("every answer refused") << false;
    }

    void a_failed_mode_change_after_a_disconnect_puts_the_box_back()
    {
        QFETCH(bool, device_absent);
        SQvSensorControlCommand sleep;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        SQvCommStep step = write_step(0x01, 0x55);
        if (!device_absent)
            step.check_answer = &refuse_answer;
        sleep.steps = {step};
        CQvSensorRefFixture fixture;
        CSequenceLaunch *launch = start_with_commands(fixture, {sleep});
        QVERIFY(launch != nullptr);
        auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(combo != nullptr);
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
        if (device_absent)
            fixture.board()->set_device_absent(k_dev, true);
        const int requests = fixture.board()->request_count();

        combo->setCurrentText(QStringLiteral("Sleep"));
        QCOMPARE(launch->pending_commands, QStringList{"Sleep"});
        QVERIFY(wait_blocked([&] { return fixture.board()->request_count() > requests; }));
        launch->switch_connect->set_on(true);
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(!launch->comm->is_chip_connected());
        QVERIFY(qv_drain_comm(launch->comm, 30000));

        QVERIFY(launch->pending_commands.isEmpty());
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
        QCOMPARE(combo->currentText(), QStringLiteral("Normal"));

        // Connected again, the mode chosen again runs its command.
        fixture.board()->set_device_absent(k_dev, false);
        launch->comm->set_chip_connected(true);
        combo->setCurrentText(QStringLiteral("Sleep"));
        QCOMPARE(launch->pending_commands, QStringList{"Sleep"});
        QVERIFY(qv_drain_comm(launch->comm, 30000));
        QCOMPARE(combo->currentText(), device_absent ? QStringLiteral("Sleep") : QStringLiteral("Normal"));
        QCOMPARE(launch->current_mode, combo->currentText());
    }

    // A work mode chosen with the chip connected, its job on its way, then
    // Disconnect (and Connect again): the job ends well on the same link,
    // so the chip took the mode although the end no longer stands. The
    // mode recorded is the chip's: a later mode change that fails puts the
    // box back to it, not to the mode before.
    void a_mode_taken_after_a_disconnect_is_the_one_recorded_data()
    {
        QTest::addColumn<bool>("connect_again");
        QTest::newRow("Disconnect") << false;
        QTest::newRow("Disconnect, Connect") << true;
    }

    void a_mode_taken_after_a_disconnect_is_the_one_recorded()
    {
        QFETCH(bool, connect_again);
        SQvSensorControlCommand sleep;
        sleep.control_name = QStringLiteral("cmb_work_mode");
        sleep.name = QStringLiteral("Sleep");
        sleep.steps = {write_step(0x01, 0x55)};
        SQvSensorControlCommand scan = sleep;
        scan.name = QStringLiteral("Scan");
        scan.steps = {refused_step()};
        CQvSensorRefFixture fixture;
        CSequenceLaunch *launch = start_with_commands(fixture, {sleep, scan});
        QVERIFY(launch != nullptr);
        auto *combo = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(combo != nullptr);
        QCOMPARE(launch->current_mode, QStringLiteral("Normal"));
        const int requests = fixture.board()->request_count();

        combo->setCurrentText(QStringLiteral("Sleep"));
        QVERIFY(wait_blocked([&] { return fixture.board()->request_count() > requests; }));
        launch->switch_connect->set_on(true);
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(!launch->comm->is_chip_connected());
        if (connect_again)
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(qv_drain_comm(launch->comm, 30000));
        QVERIFY(launch->pending_commands.isEmpty());
        QCOMPARE(fixture.board()->register_value(k_dev, 0x01), 0x55u);
        QCOMPARE(combo->currentText(), QStringLiteral("Sleep"));
        QCOMPARE(launch->current_mode, QStringLiteral("Sleep"));

        // A mode change that fails puts the box back to the chip's mode.
        launch->comm->set_chip_connected(true);
        combo->setCurrentText(QStringLiteral("Scan"));
        QCOMPARE(launch->pending_commands, QStringList{"Scan"});
        QVERIFY(qv_drain_comm(launch->comm, 30000));
        QCOMPARE(combo->currentText(), QStringLiteral("Sleep"));
        QCOMPARE(launch->current_mode, QStringLiteral("Sleep"));
    }

    void wired_or_wireless_is_refused_while_the_graph_refreshes()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start<CSequenceLaunch>(QStringLiteral("QSR301"));
        QVERIFY(launch != nullptr);
        launch->refresh_running = true;
        fixture.seam.asked.clear();
        launch->slot_wire_enter_in_wireless_mode();
        QCOMPARE(fixture.seam.asked.size(), 1);
        QCOMPARE(fixture.seam.asked.first().title, QStringLiteral("warning"));
        QCOMPARE(fixture.seam.asked.first().text, QStringLiteral("Please stop refresh of graph to switch to wire ADB"));
    }
};

QTEST_MAIN(TestSensorSequences)
#include "test_sensor_sequences.moc"
