// A sensor launcher with the bootloader page and the data graph page, its
// reading loop running against the simulated bridge board (answers after 0
// to 5 ms): Connect, control-button clicks and work-mode changes delivered
// through the event loop never freeze the window, every job handed over
// ends through its handler, and closing the launcher while it reads ends
// within a bound. A watchdog fails the test when the GUI thread stays away
// from its event loop too long: a hang ends the run, it never waits it out.

#include "binfiles/boot_loader_moudle.h"
#include "comm/comm_operate.h"
#include "pages/data_graph_module.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/switch_button.h"
#include "widgets/tool_bar.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr int k_watchdog_ms = 10000;
constexpr int k_deliveries = 200;
constexpr int k_closes = 30;
constexpr int k_close_ms = 10000;

qint64 now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ends the process with a failure when the GUI thread has not come back to
// its event loop within the bound. The GUI thread beats through a timer of
// its own, so a thread stuck anywhere (waiting for another thread, in a
// destructor) stops the beat.
class CGuiWatchdog
{
public:
    explicit CGuiWatchdog(const char *what) : m_what(what)
    {
        m_last.store(now_ms());
        m_beat.setInterval(20);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_last.store(now_ms()); });
        m_beat.start();
        m_thread = std::thread([this] { watch(); });
    }
    ~CGuiWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    CGuiWatchdog(const CGuiWatchdog &) = delete;
    CGuiWatchdog &operator=(const CGuiWatchdog &) = delete;

    // Work of the GUI thread outside its event loop that is not a hang.
    void beat() { m_last.store(now_ms()); }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; })) {
            const qint64 away = now_ms() - m_last.load();
            if (away > k_watchdog_ms) {
                std::fprintf(stderr, "FAIL!  : %s: the GUI thread has not come back for %lld ms\n", m_what,
                             static_cast<long long>(away));
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
        }
    }

    const char *m_what;
    QTimer m_beat;
    std::atomic<qint64> m_last{0};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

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

// The reference launcher with a bootloader page, a data graph page of the
// four channel registers, three work modes and a control button; it counts
// the ends of its connect and command jobs.
class CBusyLaunch : public CQvSensorRefLaunch
{
public:
    CBusyLaunch(const QString &name, const QString &user_mode_arg) : CQvSensorRefLaunch(name, user_mode_arg)
    {
        record_folder = QStringLiteral("./Record");
        record_name_part = QStringLiteral("_data_record_");
        record_suffix = QStringLiteral(".csv");
        record_time_format = QStringLiteral("hh:mm:ss:zzz");
        quint32 value = 0x20;
        for (const QString &mode : {QStringLiteral("Normal"), QStringLiteral("Sleep"), QStringLiteral("Scan")}) {
            SQvSensorControlCommand command;
            command.name = mode;
            command.control_name = QStringLiteral("cmb_work_mode");
            command.steps = {write_step(0x01, value++)};
            control_commands << command;
        }
        SQvSensorControlCommand button;
        button.name = QStringLiteral("Calibrate");
        button.control_name = QStringLiteral("btn_calibrate");
        button.steps = {write_step(0x02, 1), write_step(0x02, 0)};
        control_commands << button;
    }

    int connect_ends = 0;
    int command_ends = 0;
    int readings = 0;

    bool bootloader_module_check(SQvSensorModuleRecord &record) override
    {
        record.value = 1;
        record.file_name = QStringLiteral("Layout/qsr30_boot_cfg.xml");
        return true;
    }
    bool graph_module_check(SQvSensorGraphSettings &settings, SQvSensorGraphConfig &config) override
    {
        settings.save_bit_control = false;
        SQvSensorGraphGroup channels;
        channels.shown_to_users = true;
        channels.per_channel = true;
        channels.addresses = {0x10, 0x11, 0x12, 0x13};
        config.groups = {channels};
        SQvGraphChartInfo chart;
        chart.name = QStringLiteral("Channels");
        for (int a : {0x10, 0x11, 0x12, 0x13}) {
            SQvGraphCurveInfo curve;
            curve.source_number = a;
            curve.plot_item.name = QStringLiteral("CH%1").arg(a - 0x10);
            chart.curves << curve;
        }
        config.charts = {chart};
        return true;
    }
    bool connect_error_operation(void *owner, SQvCommRxParam *answer, QString &error) override
    {
        ++connect_ends;
        return CQvSensorRefLaunch::connect_error_operation(owner, answer, error);
    }
    bool connect_end_operation(void *owner, SQvCommRxParam *answer, QString &error) override
    {
        ++connect_ends;
        return CQvSensorRefLaunch::connect_end_operation(owner, answer, error);
    }
    bool mode_error_operation(void *owner, SQvCommRxParam *answer, const QString &command, QString &error) override
    {
        ++command_ends;
        return CQvSensorRefLaunch::mode_error_operation(owner, answer, command, error);
    }
    bool mode_end_operation(void *owner, SQvCommRxParam *answer, const QString &command, QString &error) override
    {
        ++command_ends;
        return CQvSensorRefLaunch::mode_end_operation(owner, answer, command, error);
    }
    bool reading_processed_handler() override
    {
        ++readings;
        return true;
    }
};

// A started launcher on the linked board, its chip connected by its connect
// sequence and its reading loop running; null when a step failed.
CBusyLaunch *start_reading(CQvSensorRefFixture &fixture)
{
    auto *launch = fixture.start_linked<CBusyLaunch>(QStringLiteral("qsr301_sensor_cfg.xml"));
    if (launch == nullptr || !launch->data_graph_page || launch->findChildren<CQvBootLoaderMoudle *>().size() != 1)
        return nullptr;
    launch->switch_connect->set_on(true);
    launch->connect_on_clicked(true);
    if (!fixture.wait([&] { return launch->connect_ends == 1 && launch->comm->is_chip_connected(); }))
        return nullptr;
    launch->data_graph_page->get_shown_charts() = {0};
    launch->update_graph_regs(true);
    if (!fixture.wait([&] { return launch->readings >= 2; }))
        return nullptr;
    return launch;
}

// Runs the event loop for a short while, as a user's pause between clicks.
void pause_ms(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

}  // namespace

class TestSensorThreads : public QObject
{
    Q_OBJECT

private slots:
    void clicks_while_reading_never_freeze_the_window()
    {
        CGuiWatchdog watchdog("clicks_while_reading_never_freeze_the_window");
        CQvSensorRefFixture fixture;
        CBusyLaunch *launch = start_reading(fixture);
        QVERIFY(launch != nullptr);
        auto *modes = qobject_cast<QComboBox *>(launch->tool_bar->control(QStringLiteral("cmb_work_mode")));
        QVERIFY(modes != nullptr);
        QPushButton calibrate(QStringLiteral("Calibrate"));
        QObject::connect(&calibrate, &QPushButton::clicked, launch,
                         [launch]() { launch->control_button_on_clicked(QVariant()); });

        QRandomGenerator random(46);
        // Each Connect click makes the ends of the jobs handed over before
        // it no longer stand: those still to come reach no handler. What
        // the handlers had seen then, and the jobs taken since.
        int connect_ends_then = launch->connect_ends;
        int command_ends_then = launch->command_ends;
        int connects_taken = 0;
        int commands_taken = 0;
        const int readings_before = launch->readings;
        for (int i = 0; i < k_deliveries; ++i) {
            fixture.board()->set_latency(int(random.bounded(6)));
            pause_ms(int(random.bounded(1, 12)));
            const int kind = int(random.bounded(3));
            bool delivered = false;
            QMetaObject::invokeMethod(
                launch,
                [&, kind]() {
                    const int pending = launch->pending_commands.size();
                    if (kind == 0) {
                        connect_ends_then = launch->connect_ends;
                        command_ends_then = launch->command_ends;
                        commands_taken = 0;
                        launch->switch_connect->set_on(true);
                        launch->connect_on_clicked(true);
                        connects_taken = launch->switch_connect->is_on() ? 1 : 0;
                    } else if (kind == 1) {
                        calibrate.click();
                        commands_taken += launch->pending_commands.size() - pending;
                    } else {
                        modes->setCurrentIndex((modes->currentIndex() + 1) % modes->count());
                        commands_taken += launch->pending_commands.size() - pending;
                    }
                    delivered = true;
                },
                Qt::QueuedConnection);
            QVERIFY(fixture.wait([&] { return delivered; }));
        }
        // Every job handed over ends; those after the last Connect click
        // through their handlers.
        const auto counts = [&] {
            return launch->connect_ends == connect_ends_then + connects_taken
                   && launch->command_ends == command_ends_then + commands_taken;
        };
        QVERIFY2(fixture.wait([&] { return counts() && launch->pending_commands.isEmpty(); }, 60000),
                 qPrintable(QStringLiteral("connect ends %1 of %2, command ends %3 of %4, %5 waiting")
                                .arg(launch->connect_ends)
                                .arg(connect_ends_then + connects_taken)
                                .arg(launch->command_ends)
                                .arg(command_ends_then + commands_taken)
                                .arg(launch->pending_commands.size())));

        // The reading loop went on meanwhile.
        QVERIFY(fixture.wait([&] { return launch->readings > readings_before; }));
        QVERIFY(launch->refresh_running);
    }

    void closing_while_reading_ends_within_a_bound()
    {
        CGuiWatchdog watchdog("closing_while_reading_ends_within_a_bound");
        QRandomGenerator random(4646);
        for (int i = 0; i < k_closes; ++i) {
            CQvSensorRefFixture fixture;
            CBusyLaunch *launch = start_reading(fixture);
            QVERIFY2(launch != nullptr, qPrintable(QString::number(i)));
            fixture.board()->set_latency(int(random.bounded(6)));
            pause_ms(int(random.bounded(1, 20)));
            QPointer<CBusyLaunch> alive(launch);
            QElapsedTimer clock;
            clock.start();
            launch->close();
            // The window goes once control is back in the event loop.
            QVERIFY(fixture.wait(
                [&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    return alive.isNull();
                },
                k_close_ms));
            QVERIFY2(clock.elapsed() < k_close_ms, qPrintable(QString::number(clock.elapsed())));
            watchdog.beat();
        }
    }
};

QTEST_MAIN(TestSensorThreads)
#include "test_sensor_threads.moc"
