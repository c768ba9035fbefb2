// The ends of the sensor launcher's Connect, Reset and command jobs belong
// to the link they ran on: the window is busy while the communication
// thread ends the job, hears the board go and another come in; the window
// then handles the end, which changes nothing, against the simulated
// bridge board.

#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "support/comm/comm_drain.h"
#include "support/comm/thread_hold.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "support/wait_until.h"
#include "widgets/switch_button.h"

#include <QPushButton>
#include <QtTest>

namespace {

// The reference chip's launcher, whose pages load at its first good
// Connect.
class CLoadAtConnectLaunch : public CQvSensorRefLaunch
{
public:
    using CQvSensorRefLaunch::CQvSensorRefLaunch;
    bool chip_chosen_check() override { return false; }
};

// Started and linked, nothing loaded yet, with a command "Sleep" that
// writes 0x55 to register 0x01. Null when a step failed.
CLoadAtConnectLaunch *start_unloaded(CQvSensorRefFixture &fixture)
{
    auto *launch = fixture.start_linked<CLoadAtConnectLaunch>(QStringLiteral("qsr301_sensor_cfg.xml"));
    if (launch == nullptr || !launch->central_pages.isEmpty())
        return nullptr;
    // The chip's widths, which its register map gives once it is loaded.
    launch->reg_addr_bytes = 1;
    launch->reg_data_bytes = 2;
    SQvCommStep sleep;
    sleep.kind = QV_STEP_WRITE_REGS;
    sleep.addr_bytes = launch->reg_addr_bytes;
    sleep.data_bytes = launch->reg_data_bytes;
    sleep.address = 0x01;
    sleep.count = 1;
    sleep.data = {0x55};
    launch->control_commands.append(SQvSensorControlCommand());
    launch->control_commands.last().name = QStringLiteral("Sleep");
    launch->control_commands.last().steps = {sleep};
    return launch;
}

}  // namespace

class TestSensorLinkGeneration : public QObject
{
    Q_OBJECT

private slots:
    void an_end_from_a_board_that_went_changes_nothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Connect") << QStringLiteral("Connect");
        QTest::newRow("Reset") << QStringLiteral("Reset");
        QTest::newRow("command") << QStringLiteral("command");
    }

    void an_end_from_a_board_that_went_changes_nothing()
    {
        QFETCH(QString, action);
        CQvSensorRefFixture fixture;
        CLoadAtConnectLaunch *launch = start_unloaded(fixture);
        QVERIFY(launch != nullptr);
        CQvChipRegister *th0 = nullptr;
        if (action != QLatin1String("Connect")) {
            // Connected, the pages loaded, first.
            QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
            QVERIFY2(fixture.wait([&] { return launch->comm->is_chip_connected(); }),
                     qPrintable(fixture.log.lines().join(QLatin1Char('\n'))));
            QVERIFY(qv_drain_comm(launch->comm));
            th0 = launch->auto_layout->get_regs_by_addr({0x03}).value(0);
            QVERIFY(th0 != nullptr);
            th0->set_value(0x0101, false);
            th0->refresh_fields(true);
        }
        const QString mode = launch->current_mode;
        fixture.log.clear();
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
        // The window is busy from here on: the job ends well, the board is
        // pulled out and another is plugged in, all heard by the
        // communication thread alone.
        QVERIFY(qv_wait_without_events(
            [&] { return fixture.board()->request_count() > requests && launch->comm->is_idle(); }));
        fixture.board()->unplug();
        emit launch->plug_detect->m_device_plug(false);
        QVERIFY(qv_wait_without_events([&] { return !launch->comm->is_link_established(); }));
        fixture.board()->plug();
        emit launch->plug_detect->m_device_plug(true);
        QVERIFY(qv_wait_without_events([&] { return launch->comm->is_link_established() && launch->comm->is_idle(); }));

        // The window takes the end, the unplug and the plug, in that order.
        QVERIFY(qv_drain_comm(launch->comm));
        const QString lines = fixture.log.lines().join(QLatin1Char('\n'));
        for (const QString &end : {QStringLiteral("successfully"), QStringLiteral("Failed to connect"),
                                   QStringLiteral("Failed to reset"), QStringLiteral("Failed to switch")})
            QVERIFY2(!lines.contains(end), qPrintable(lines));
        QVERIFY(!launch->comm->is_chip_connected());
        QVERIFY(!launch->switch_connect->is_on());
        QVERIFY(launch->pending_commands.isEmpty());
        QCOMPARE(launch->current_mode, mode);
        if (action == QLatin1String("Connect"))
            QVERIFY(launch->central_pages.isEmpty());
        // The board that took the defaults is gone: the page keeps what it
        // showed.
        if (th0 != nullptr)
            QCOMPARE(th0->get_value(), 0x0101u);

        // A job handed over now is refused: the board in has not been
        // connected.
        fixture.log.clear();
        launch->reset_handler();
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY2(fixture.log.has(
                     QStringLiteral("1 Failed to add communication to the queue(0): chip connection not established.")),
                 qPrintable(fixture.log.lines().join(QLatin1Char('\n'))));
    }

    // The window takes a Connect's end after the link heard the unplug,
    // the news of it still on its way in the communication thread: the
    // link the Connect ran on ended as the link heard it, so the Connect no
    // longer stands, and no chip connection is left behind for whatever
    // board comes next.
    void a_connect_that_stood_before_an_unplug_leaves_no_connection()
    {
        CQvSensorRefFixture fixture;
        CLoadAtConnectLaunch *launch = start_unloaded(fixture);
        QVERIFY(launch != nullptr);
        const int requests = fixture.board()->request_count();
        QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
        QVERIFY(qv_wait_without_events(
            [&] { return fixture.board()->request_count() > requests && launch->comm->is_idle(); }));
        // The board goes; the communication thread hears of it, and is held
        // before it takes the link's answer.
        CQvThreadHold held(15000);
        QVERIFY(held.hold(launch->comm));
        fixture.board()->unplug();
        emit launch->plug_detect->m_device_plug(false);
        QVERIFY(held.post(launch->comm));
        held.release();
        QVERIFY(held.reached());
        // The window takes the Connect's end meanwhile (posted to it when
        // the Connect ended, before the unplug).
        QCoreApplication::sendPostedEvents();
        QVERIFY2(!fixture.log.has(QStringLiteral("0 Connected successfully.")),
                 qPrintable(fixture.log.lines().join(QLatin1Char('\n'))));
        held.release();
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!launch->comm->is_link_established());
        QVERIFY(!launch->comm->is_chip_connected());
        QVERIFY(!launch->switch_connect->is_on());

        // Another board logs in: it has not been connected.
        fixture.board()->plug();
        emit launch->plug_detect->m_device_plug(true);
        QVERIFY(fixture.wait([&] { return launch->comm->is_link_established() && launch->comm->is_idle(); }));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!launch->comm->is_chip_connected());
    }
};

QTEST_MAIN(TestSensorLinkGeneration)
#include "test_sensor_link_generation.moc"
