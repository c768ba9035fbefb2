// The sensor launcher's graph reading loop against the simulated bridge
// board: registers read again and again into value histories with the
// display flags of a refresh, flags back after Stop, clearing, status
// lamps, the end of a reading job, and the record files of a run.

#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "support/comm/comm_drain.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/line_edit.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QtTest>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;

// The reference launcher with a data graph page: one chart of the four
// channel registers with the scan period (a field of CTRL) as its tail, one
// chart of the identity register, and a timed lamp of the identity field.
class CGraphLaunch : public CQvSensorRefLaunch
{
public:
    CGraphLaunch(const QString &name, const QString &user_mode) : CQvSensorRefLaunch(name, user_mode)
    {
        record_folder = QStringLiteral("./Record");
        record_name_part = QStringLiteral("_data_record_");
        record_suffix = QStringLiteral(".csv");
        record_time_format = QStringLiteral("hh:mm:ss:zzz");
    }

    bool status_box = false;
    int readings = 0;
    int clears = 0;

    bool graph_module_check(SQvSensorGraphSettings &settings, SQvSensorGraphConfig &config) override
    {
        settings.save_bit_control = false;
        SQvSensorGraphGroup channels;
        channels.shown_to_users = true;
        channels.per_channel = true;
        channels.addresses = {0x10, 0x11, 0x12, 0x13, 0x01};
        channels.field_names = QStringList{QStringLiteral("SCANPERIOD")};
        SQvSensorGraphGroup identity;
        identity.shown_to_users = true;
        identity.addresses = {0x00};
        config.groups = {channels, identity};
        SQvGraphChartInfo chart;
        chart.name = QStringLiteral("Channels");
        for (int a : {0x10, 0x11, 0x12, 0x13}) {
            SQvGraphCurveInfo curve;
            curve.source_number = a;
            curve.plot_item.name = QStringLiteral("CH%1").arg(a - 0x10);
            chart.curves << curve;
        }
        SQvGraphCurveInfo tail;
        tail.source_kind = 1;
        tail.source_name = QStringLiteral("SCANPERIOD");
        tail.plot_item.name = QStringLiteral("Scan");
        chart.curves << tail;
        SQvGraphChartInfo id_chart;
        id_chart.name = QStringLiteral("Identity");
        SQvGraphCurveInfo id_curve;
        id_curve.source_number = 0x00;
        id_curve.plot_item.name = QStringLiteral("ID");
        id_chart.curves << id_curve;
        config.charts = {chart, id_chart};
        SQvSensorStatusItem lamp;
        lamp.timed = true;
        lamp.level_mask = 0x2;
        lamp.title = QStringLiteral("Identity");
        lamp.field_names = QStringList{QStringLiteral("ID")};
        config.status_items = {lamp};
        config.status_addresses = {0x00};
        return true;
    }
    bool status_refresh_check(SQvSensorRefreshBox &box) override
    {
        box = {QStringLiteral("Interval (ms):"), 10, 10000, 2000, 10};
        return status_box;
    }
    bool reading_processed_handler() override
    {
        ++readings;
        return true;
    }
    bool clear_cache_operation() override
    {
        ++clears;
        return true;
    }
};

CQvChipRegister *reg_at(CQvSensorBaseLaunch *launch, quint32 address)
{
    const QList<CQvChipRegister *> regs = launch->auto_layout->get_regs_by_addr({address});
    return regs.isEmpty() ? nullptr : regs.first();
}

// A started launcher on a linked board with a connected chip.
CGraphLaunch *start_linked(CQvSensorRefFixture &fixture)
{
    auto *launch = fixture.start<CGraphLaunch>(QStringLiteral("QSR301"));
    if (launch == nullptr || !launch->data_graph_page || !fixture.link())
        return nullptr;
    launch->comm->set_chip_connected(true);
    launch->data_graph_page->get_shown_charts() = {0, 1};
    return launch;
}

} // namespace

class TestSensorGraphReading : public QObject
{
    Q_OBJECT

private slots:
    void readings_fill_the_histories_and_stop_restores_the_flags()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        for (quint32 a = 0x10; a <= 0x13; ++a)
            fixture.board()->set_register_value(k_dev, a, 0x100 + a);
        // The scan period sits at bits 7 and up of CTRL in the reference map.
        fixture.board()->set_register_value(k_dev, 0x01, 7u << 7);

        launch->update_graph_regs(true);
        QVERIFY(launch->refresh_running);
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        CQvChipRegister *ctrl = reg_at(launch, 0x01);
        QVERIFY(ch0 != nullptr && ctrl != nullptr);
        QVERIFY(fixture.wait([&] { return launch->readings >= 3; }));
        // Chart registers keep histories without updating the pages; the
        // split register feeds its field's history.
        QVERIFY(ch0->is_storable());
        QVERIFY(!ch0->is_refreshable());
        QVERIFY(!ch0->row_display);
        QCOMPARE(ch0->get_value_history()->last(), 0x110u);
        QVERIFY(ctrl->is_refreshable());
        const QMap<QString, CQvChipRegField *> scan =
            launch->auto_layout->get_flds_by_name({QStringLiteral("SCANPERIOD")});
        QVERIFY(scan.value("SCANPERIOD") != nullptr);
        QCOMPARE(scan.value("SCANPERIOD")->get_value_history()->last(), 7u);
        QVERIFY(!scan.value("SCANPERIOD")->control_display);

        QVERIFY(launch->close_graph_module(false));
        QVERIFY(!launch->close_graph_module(false));
        QVERIFY(fixture.wait([&] { return ch0->is_refreshable() && launch->comm->is_idle(); }));
        QVERIFY(!ch0->is_storable());
        QVERIFY(ch0->row_display);
        QVERIFY(scan.value("SCANPERIOD")->control_display);
        // No further reading once stopped.
        const int readings = launch->readings;
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->readings, readings);
    }

    void a_clear_during_a_job_clears_at_its_end()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fixture.board()->set_latency(30);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return !launch->comm->is_idle(); }));
        launch->clear_cache(QVariant());
        QVERIFY(launch->cache_clear_pending);
        QCOMPARE(launch->clears, 0);
        QVERIFY(fixture.wait([&] { return launch->clears == 1; }));
        QVERIFY(!launch->cache_clear_pending);
        launch->close_graph_module(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }));
        // While idle, a clear is done at once.
        launch->clear_cache(QVariant());
        QCOMPARE(launch->clears, 2);
    }

    void a_failed_reading_while_unplugged_ends_the_loop()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 1; }));
        fixture.board()->unplug_on_next_request();
        emit launch->plug_detect->m_device_plug(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_device_absent() && launch->comm->is_idle(); }, 30000));
        const int readings = launch->readings;
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->readings, readings);
        // The loop ended silently; the page still counts as refreshing.
        QVERIFY(launch->refresh_running);
    }

    void status_lamps_follow_their_timers()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start<CGraphLaunch>(QStringLiteral("QSR301"));
        QVERIFY(launch != nullptr && launch->data_graph_page);
        QCOMPARE(launch->status_timers.keys(), QStringList{"ID"});
        CQvChipRegField *id = launch->graph_groups.timed_fields.value(QStringLiteral("ID"));
        QVERIFY(id != nullptr);
        QTimer *timer = launch->status_timers.value(QStringLiteral("ID"));
        // A field at 0 starts no timer.
        id->set_value(0);
        *id->get_value_history() = {0};
        launch->read_status();
        QVERIFY(!timer->isActive());
        QCOMPARE(id->get_value_history()->last(), 0u);
        // A value starts it; while it runs the lamp stays at 1.
        id->set_value(5);
        launch->read_status();
        QVERIFY(timer->isActive());
        id->set_value(0);
        *id->get_value_history() = {0};
        launch->read_status();
        QCOMPARE(id->get_value_history()->last(), 1u);
    }

    void leaving_the_graph_page_stops_and_entering_resumes()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        QVERIFY(launch->central_tabs != nullptr);
        const int graph_index = launch->central_tabs->indexOf(launch->data_graph_page);
        QVERIFY(graph_index >= 0);
        launch->central_tabs->setCurrentIndex(graph_index);
        launch->tab_changed_handler(graph_index);
        QVERIFY(launch->current_page == launch->data_graph_page.data());
        launch->update_graph_regs(true);
        QVERIFY(launch->refresh_running);
        launch->central_tabs->setCurrentIndex(0);
        launch->tab_changed_handler(0);
        QVERIFY(!launch->refresh_running);
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }));
    }

    void the_custom_graph_page_is_left_and_entered_with_its_tab()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.make<CGraphLaunch>(QStringLiteral("QSR301"));
        launch->custom_graph_wanted = true;
        QVERIFY(launch->start_log());
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        QVERIFY(launch->custom_graph_page);
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        CQvCustomGraphModule *page = launch->custom_graph_page;
        const int index = launch->central_tabs->indexOf(page);
        QVERIFY(index >= 0);
        launch->central_tabs->setCurrentIndex(index);
        launch->tab_changed_handler(index);
        QVERIFY(launch->current_page == page);
        page->get_address_edits().first()->set_value(0x10);
        page->update_graph_regs(true);
        QVERIFY(page->is_refresh_running());
        launch->central_tabs->setCurrentIndex(0);
        launch->tab_changed_handler(0);
        QVERIFY(!page->is_refresh_running());
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }));
    }

    void a_run_is_recorded_end_to_end()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fixture.board()->set_register_value(k_dev, 0x10, 0xFFFF);
        fixture.board()->set_register_value(k_dev, 0x01, 3u << 7);
        launch->data_graph_page->get_record_box()->click();
        QVERIFY(!launch->data_graph_page->get_record_time().isEmpty());
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 5; }));
        launch->close_graph_module(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }));
        launch->record_future.waitForFinished();
        const QString path = launch->recorder.get_file_path();
        QVERIFY2(path.contains(QStringLiteral("Record/qsr301_data_record_")), qPrintable(path));
        QVERIFY(path.endsWith(QStringLiteral(".csv")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.first(), QByteArray("Time,CH0_CFG,CH1_CFG,CH2_CFG,CH3_CFG,SCANPERIOD,CHIP_ID,ID"));
        const QList<QByteArray> cells = lines.at(1).split(',');
        QCOMPARE(cells.size(), 8);
        QCOMPARE(cells.at(1), QByteArray("-1"));  // read as a signed 16-bit value
        QCOMPARE(cells.at(5), QByteArray("3"));
        QCOMPARE(launch->recorder.get_line_count(), quint32(lines.size() - 1));
        QVERIFY(fixture.seam.asked.isEmpty());
    }

    void an_unwritable_record_file_shows_one_box()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        launch->data_graph_page->get_record_box()->click();
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return !launch->recorder.get_file_path().isEmpty(); }));
        launch->close_graph_module(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }));
        launch->record_future.waitForFinished();
        // A folder where the file should be.
        QFile::remove(launch->recorder.get_file_path());
        QVERIFY(QDir().mkpath(launch->recorder.get_file_path()));
        fixture.seam.asked.clear();
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return !fixture.seam.asked.isEmpty(); }));
        launch->close_graph_module(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }));
        QCOMPARE(fixture.seam.asked.first().title, QStringLiteral("Error"));
        QCOMPARE(fixture.seam.asked.first().text, QStringLiteral("Failed to save data because the file was opened."));
    }
};

QTEST_MAIN(TestSensorGraphReading)
#include "test_sensor_graph_reading.moc"
