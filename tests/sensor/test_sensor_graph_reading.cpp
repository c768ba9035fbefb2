// The sensor launcher's graph reading loop against the simulated bridge
// board: registers read again and again into value histories with the
// display flags of a refresh, flags back after Stop, clearing, status
// lamps, the end of a reading job, and the record files of a run.

#include "comm/comm_operate.h"
#include "core/convert.h"
#include "comm/device_plug_detect.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/comm_drain.h"
#include "support/file_size_limit.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "support/wait_until.h"
#include "widgets/check_button.h"
#include "widgets/line_edit.h"
#include "widgets/status_button.h"
#include "widgets/switch_button.h"
#include "widgets/value_control.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <atomic>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;

// The reference launcher with a data graph page: one chart of the four
// channel registers with the scan period (a field of CTRL) as its tail, one
// chart of the identity register, and a timed lamp of the identity field.
class CGraphLaunch : public CQvSensorRefLaunch
{
public:
    CGraphLaunch(const QString &name, const QString &user_mode_arg) : CQvSensorRefLaunch(name, user_mode_arg)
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

// The same launcher whose panel has the launcher as its owner, so that
// charts shown or hidden while the loop runs change what it reads.
class COwnedPanelLaunch : public CGraphLaunch
{
public:
    using CGraphLaunch::CGraphLaunch;

    bool graph_module_check(SQvSensorGraphSettings &settings, SQvSensorGraphConfig &config) override
    {
        CGraphLaunch::graph_module_check(settings, config);
        settings.parent = this;
        return true;
    }
};

// The same launcher whose record line hook, run by the record task, counts
// the lines it builds once the test has seen the window close, and whether
// it is running.
class CLineHookLaunch : public CGraphLaunch
{
public:
    using CGraphLaunch::CGraphLaunch;

    std::atomic<bool> closed{false};
    std::atomic<bool> in_hook{false};
    std::atomic<int> lines_after_close{0};

    QString build_record_line(const QMap<quint16, QList<quint32>> &snapshot, const QString &time) override
    {
        in_hook.store(true);
        if (closed.load())
            ++lines_after_close;
        const QString line = CGraphLaunch::build_record_line(snapshot, time);
        in_hook.store(false);
        return line;
    }
};

// The same launcher whose lamps show the scan period as well as the
// identity.
class CTwoLampLaunch : public CGraphLaunch
{
public:
    using CGraphLaunch::CGraphLaunch;

    bool graph_module_check(SQvSensorGraphSettings &settings, SQvSensorGraphConfig &config) override
    {
        CGraphLaunch::graph_module_check(settings, config);
        config.status_items[0].field_names << QStringLiteral("SCANPERIOD");
        return true;
    }
};

// The same launcher with a register in two places of a reading: the
// identity chart charts CH0 as well (variant 1), or the status addresses
// begin with one that has no register (variant 2).
class CVariantLaunch : public CGraphLaunch
{
public:
    using CGraphLaunch::CGraphLaunch;

    static inline int variant = 0;

    bool graph_module_check(SQvSensorGraphSettings &settings, SQvSensorGraphConfig &config) override
    {
        CGraphLaunch::graph_module_check(settings, config);
        if (variant == 1) {
            config.groups[1].addresses << 0x10;
            SQvGraphCurveInfo again;
            again.source_number = 0x10;
            again.plot_item.name = QStringLiteral("CH0 again");
            config.charts[1].curves << again;
        } else if (variant == 2) {
            config.status_addresses.prepend(0x20);
        }
        return true;
    }
};

// The lines of a record file, the header first.
QList<QByteArray> record_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The board's channels at base + address, the scan period 3 and the
// identity 0x1234; the record cells the channels and the scan period give.
QMap<QByteArray, QByteArray> set_board_values(CQvSimBridgeBoard *board, quint32 base)
{
    QMap<QByteArray, QByteArray> cells;
    for (quint32 a = 0x10; a <= 0x13; ++a) {
        board->set_register_value(k_dev, a, base + a);
        cells.insert(QByteArray("CH") + QByteArray::number(a - 0x10) + "_CFG", QByteArray::number(base + a));
    }
    board->set_register_value(k_dev, 0x01, 3u << 7);
    cells.insert("SCANPERIOD", "3");
    board->set_register_value(k_dev, 0x00, 0x1234);
    return cells;
}

CQvChipRegister *reg_at(CQvSensorBaseLaunch *launch, quint32 address)
{
    const QList<CQvChipRegister *> regs = launch->auto_layout->get_regs_by_addr({address});
    return regs.isEmpty() ? nullptr : regs.first();
}

// The history of reg that a page's curves draw: the one the custom graph
// page's loop keeps apart (custom), else the one the data graph page draws.
const QList<quint32> *drawn(CQvChipRegister *reg, CQvCustomGraphModule *custom = nullptr)
{
    return custom != nullptr ? reg->get_loop_history(custom) : reg->get_value_history();
}

// A started launcher on a linked board with a connected chip.
CGraphLaunch *start_linked(CQvSensorRefFixture &fixture)
{
    auto *launch = fixture.start_linked<CGraphLaunch>();
    if (launch == nullptr || !launch->data_graph_page)
        return nullptr;
    launch->comm->set_chip_connected(true);
    launch->data_graph_page->get_shown_charts() = {0, 1};
    return launch;
}

// The engineer goes to the tab at index.
void enter_tab(CGraphLaunch *launch, int index)
{
    launch->central_tabs->setCurrentIndex(index);
    launch->tab_changed_handler(index);
}

// The engineer goes to the data graph page's tab; its index, or -1 (and
// the tab kept) where there is none.
int enter_graph_tab(CGraphLaunch *launch)
{
    const int index = launch->central_tabs->indexOf(launch->data_graph_page);
    if (index >= 0)
        enter_tab(launch, index);
    return index;
}

// The engineer clicks Disconnect (the switch showing the chip connected);
// true once the chip is no longer taken as connected.
bool click_disconnect(CGraphLaunch *launch)
{
    launch->switch_connect->set_on(true);
    QTest::mouseClick(launch->switch_connect, Qt::LeftButton);
    return !launch->comm->is_chip_connected();
}

// The registers at addresses whose page flags are not back (refreshable,
// shown in their row, keeping no history), in hex; empty when all are.
QString flags_not_back(CGraphLaunch *launch, const QList<quint32> &addresses)
{
    QStringList found;
    for (quint32 a : addresses) {
        CQvChipRegister *reg = reg_at(launch, a);
        if (!reg->is_refreshable() || !reg->row_display || reg->is_storable())
            found << QString::number(a, 16);
    }
    return found.join(' ');
}

// The engineer loads register values from a text file holding text; false,
// with the reason in error, when the file could not be written or loaded.
bool load_values_file(CQvSensorRefFixture &fixture, CGraphLaunch *launch, const QByteArray &text, QString &error)
{
    const QString path = fixture.work_path() + QStringLiteral("/loaded.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    file.close();
    return launch->load_regs_from_txt(path, error);
}

// Once a loop over CH0_CFG (the chip at 0x0123) ended after a file loaded
// 0x0777 into it: the loop drew only what the chip answered, the page keeps
// the loaded value, and neither the chip nor its last answer took it.
void check_loaded_value_kept_apart(CQvSensorRefFixture &fixture, CQvChipRegister *ch0,
                                   const QList<quint32> *history)
{
    for (quint32 value : *history)
        QCOMPARE(value, 0x0123u);
    QCOMPARE(ch0->get_value(), 0x0777u);
    QCOMPARE(ch0->get_last_value(), 0x0123u);
    QCOMPARE(fixture.board()->register_value(k_dev, 0x10), 0x0123u);
}

// Ends the loop as the engineer does: Stop on the custom graph page, or
// the data graph page closed. True once the queue has drained.
bool end_loop(CGraphLaunch *launch, bool custom)
{
    if (custom)
        launch->custom_graph_page->get_panel()->get_start_button()->click();
    else
        launch->close_graph_module(false);
    return qv_drain_comm(launch->comm);
}

// Every register page filled, as once the user has seen them.
void fill_pages(CGraphLaunch *launch)
{
    for (SQvAutoLayoutData *module : launch->auto_layout->get_fld_map()) {
        for (CQvChipRegGroup *group : module->groups)
            group->get_content_box();
    }
}

// CAP1_CH0 set to 5 was written over CH0_CFG's 0x0AB0: the chip, the
// register and its committed value hold 0x0AB5, the field and its
// committed value 5.
void check_cap1_written(CQvSensorRefFixture &fixture, CQvChipRegister *ch0, CQvChipRegField *cap1)
{
    QCOMPARE(fixture.board()->register_value(k_dev, 0x10), 0x0AB5u);
    QCOMPARE(ch0->get_value(), 0x0AB5u);
    QCOMPARE(ch0->get_last_value(), 0x0AB5u);
    QCOMPARE(cap1->get_value(), 5u);
    QCOMPARE(cap1->get_last_value(), 5u);
}

// The loop running on a linked board whose CH0_CFG holds value and whose
// answers come latency ms late, every page filled, two readings done; with
// CH0_CFG and its field CAP1_CH0 (bits 0..3). False when a step failed.
struct SLoopOnCh0
{
    CGraphLaunch *launch = nullptr;
    CQvChipRegister *ch0 = nullptr;
    CQvChipRegField *cap1 = nullptr;

    bool start(CQvSensorRefFixture &fixture, quint32 value, int latency)
    {
        launch = start_linked(fixture);
        if (launch == nullptr)
            return false;
        fill_pages(launch);
        ch0 = reg_at(launch, 0x10);
        cap1 = launch->auto_layout->get_flds_by_name({QStringLiteral("CAP1_CH0")}).value(QStringLiteral("CAP1_CH0"));
        if (ch0 == nullptr || cap1 == nullptr || cap1->get_value_control() == nullptr
            || ch0->get_value_edit() == nullptr)
            return false;
        fixture.board()->set_register_value(k_dev, 0x10, value);
        fixture.board()->set_latency(latency);
        launch->update_graph_regs(true);
        return fixture.wait([this] { return launch->readings >= 2; });
    }
};

// A launcher with the custom graph page, started and linked to the board;
// nullptr when a step failed.
CGraphLaunch *start_with_custom_graph(CQvSensorRefFixture &fixture)
{
    auto *launch = fixture.make<CGraphLaunch>(QStringLiteral("QSR301"));
    launch->custom_graph_wanted = true;
    if (!launch->start_log())
        return nullptr;
    launch->show_chip_dialog(true);
    if (!launch->start_application() || launch->custom_graph_page == nullptr || !fixture.link())
        return nullptr;
    return launch;
}

// As start_with_custom_graph(), the chip then connected.
CGraphLaunch *start_connected_with_custom_graph(CQvSensorRefFixture &fixture)
{
    CGraphLaunch *launch = start_with_custom_graph(fixture);
    if (launch != nullptr)
        launch->comm->set_chip_connected(true);
    return launch;
}

// Both graph pages, linked, the chip connected: the data graph page shows
// its first two charts (open). Set up, the custom graph page has the rows
// identity (0x00) and CH0_CFG (0x10), with those registers' histories each
// page draws. False when a step failed.
struct STwoPages
{
    CGraphLaunch *launch = nullptr;
    CQvCustomGraphModule *custom = nullptr;
    CQvDataGraphModule *page = nullptr;
    int graph_index = -1;
    int custom_index = -1;
    // The data graph page's.
    const QList<quint32> *identity = nullptr;
    const QList<quint32> *ch0 = nullptr;
    // The custom graph page's.
    const QList<quint32> *custom_identity = nullptr;
    const QList<quint32> *custom_ch0 = nullptr;

    bool open(CQvSensorRefFixture &fixture)
    {
        launch = start_connected_with_custom_graph(fixture);
        if (launch == nullptr)
            return false;
        custom = launch->custom_graph_page;
        page = launch->data_graph_page;
        page->get_shown_charts() = {0, 1};
        graph_index = launch->central_tabs->indexOf(page);
        custom_index = launch->central_tabs->indexOf(custom);
        return graph_index >= 0 && custom_index >= 0;
    }
    bool set_up(CQvSensorRefFixture &fixture)
    {
        if (!open(fixture))
            return false;
        custom->get_line_num_box()->setValue(2);
        custom->get_address_edits().at(0)->set_value(0x00);
        custom->get_address_edits().at(1)->set_value(0x10);
        if (reg_at(launch, 0x00) == nullptr || reg_at(launch, 0x10) == nullptr)
            return false;
        identity = reg_at(launch, 0x00)->get_value_history();
        ch0 = reg_at(launch, 0x10)->get_value_history();
        custom_identity = drawn(reg_at(launch, 0x00), custom);
        custom_ch0 = drawn(reg_at(launch, 0x10), custom);
        return true;
    }
    const QList<quint32> *identity_of(bool custom_page) const { return custom_page ? custom_identity : identity; }
    const QList<quint32> *ch0_of(bool custom_page) const { return custom_page ? custom_ch0 : ch0; }
    // The engineer goes to the page's tab.
    void enter(bool custom_page) const { enter_tab(launch, custom_page ? custom_index : graph_index); }
    QPushButton *start_button(bool custom_page) const
    {
        return custom_page ? custom->get_panel()->get_start_button() : page->get_start_button();
    }
    // The engineer clicks the page's Stop. False unless every job ends.
    bool stop(CQvSensorRefFixture &fixture, bool custom_page) const
    {
        start_button(custom_page)->click();
        return fixture.wait([this] { return launch->comm->is_idle(); }, 30000) && qv_drain_comm(launch->comm);
    }
    // The engineer enters the page's tab and clicks its Start; once two
    // readings have landed the board answers latency_ms late, and one more
    // reading lands so. False where a wait ended first.
    bool start_then_slow(CQvSensorRefFixture &fixture, bool custom_page, int latency_ms) const
    {
        enter(custom_page);
        start_button(custom_page)->click();
        const QList<quint32> *drawn_ch0 = ch0_of(custom_page);
        if (!fixture.wait([drawn_ch0] { return drawn_ch0->size() >= 2; }))
            return false;
        fixture.board()->set_latency(latency_ms);
        const int samples = drawn_ch0->size();
        return fixture.wait([drawn_ch0, samples] { return drawn_ch0->size() > samples; }, 30000);
    }
};

// One reading loop over CH0_CFG (0x10), linked, the chip connected, not
// yet started: the data graph page's (its first two charts shown) or, with
// custom, the custom graph page's (its first row CH0_CFG). False when a
// step failed.
struct SOneLoop
{
    bool custom = false;
    CGraphLaunch *launch = nullptr;
    CQvChipRegister *ch0 = nullptr;
    CQvCustomGraphModule *custom_page = nullptr;
    // The Start/Stop panel of the loop's page.
    CQvDataGraphModule *panel = nullptr;
    // The history the loop's page draws.
    const QList<quint32> *history = nullptr;

    bool open(CQvSensorRefFixture &fixture, bool custom_loop)
    {
        custom = custom_loop;
        launch = start_connected_with_custom_graph(fixture);
        if (launch == nullptr)
            return false;
        ch0 = reg_at(launch, 0x10);
        custom_page = launch->custom_graph_page;
        if (ch0 == nullptr || custom_page == nullptr)
            return false;
        panel = custom ? custom_page->get_panel() : launch->data_graph_page.data();
        if (custom)
            custom_page->get_address_edits().at(0)->set_value(0x10);
        else
            launch->data_graph_page->get_shown_charts() = {0, 1};
        history = drawn(ch0, custom ? custom_page : nullptr);
        return true;
    }
    bool running() const { return custom ? custom_page->is_refresh_running() : launch->refresh_running; }
};

}  // namespace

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

    // The loop read new values into registers whose page did not follow
    // them while it ran: once stopped, the register's box and its fields
    // show the value the register holds, the one the chip answered last
    // and that a Write would send.
    void after_stop_the_page_shows_the_values_read()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fill_pages(launch);
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        QVERIFY(ch0 != nullptr && ch0->get_value_box() != nullptr);
        fixture.board()->set_register_value(k_dev, 0x10, 0x0ABC);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(ch0->get_value(), 0x0ABCu);
        QCOMPARE(text_to_value(ch0->get_value_box()->text()), 0x0ABCu);
        for (CQvChipRegField *field : ch0->get_fields()) {
            const CQvChipRegField::SegmentBits bits = field->segment_bits_at(0);
            const quint32 expected = (0x0ABCu >> bits.bitr) & ((1u << bits.len) - 1);
            QCOMPARE(field->get_value(), expected);
            if (field->get_value_control() != nullptr)
                QCOMPARE(field->get_value_control()->value(), expected);
        }
    }

    // A field write of CAP1_CH0 (CH0_CFG bits 0..3) built while the loop
    // reads CH0_CFG again and again, then Stop: the chip keeps the other
    // bits, and the page, its committed value and the field show what the
    // chip holds.
    void a_write_during_the_loop_then_stop_shows_what_the_chip_holds()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fill_pages(launch);
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        QVERIFY(ch0 != nullptr);
        CQvChipRegField *cap1 =
            launch->auto_layout->get_flds_by_name({QStringLiteral("CAP1_CH0")}).value(QStringLiteral("CAP1_CH0"));
        QVERIFY(cap1 != nullptr);
        fixture.board()->set_register_value(k_dev, 0x10, 0x0AB0);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        cap1->set_value(5);
        QVERIFY(launch->build_field_write_job({cap1}, true, true, nullptr, nullptr));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));

        check_cap1_written(fixture, ch0, cap1);
        if (cap1->get_value_control() != nullptr)
            QCOMPARE(cap1->get_value_control()->value(), 5u);
    }

    // A pair file loaded while a reading of the register it sets is with a
    // slow board (answered in time, or its answer lost), on either loop:
    // the page shows the file's value as a change, the history holds only
    // what the chip answered, and the loop reads on.
    void a_file_loaded_while_a_reading_is_out_stays_out_of_the_history_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<bool>("lost");
        for (bool custom : {false, true}) {
            for (bool lost : {false, true}) {
                QTest::addRow("%s, reading answer %s", custom ? "custom graph page" : "data graph loop",
                              lost ? "lost" : "slow")
                    << custom << lost;
            }
        }
    }

    void a_file_loaded_while_a_reading_is_out_stays_out_of_the_history()
    {
        QFETCH(bool, custom);
        QFETCH(bool, lost);
        CQvSensorRefFixture fixture;
        auto *launch = start_connected_with_custom_graph(fixture);
        QVERIFY(launch != nullptr);
        fill_pages(launch);
        fixture.board()->set_register_value(k_dev, 0x10, 0x0123);
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        QVERIFY(ch0 != nullptr);
        CQvCustomGraphModule *page = launch->custom_graph_page;
        QVERIFY(page != nullptr);
        if (custom) {
            page->get_address_edits().at(0)->set_value(0x10);
            page->get_panel()->get_start_button()->click();
        } else {
            launch->data_graph_page->get_shown_charts() = {0, 1};
            launch->update_graph_regs(true);
        }
        const QList<quint32> *history = drawn(ch0, custom ? page : nullptr);
        QVERIFY(fixture.wait([&] { return history->size() >= 2; }));
        fixture.board()->set_latency(120);
        if (lost)
            fixture.board()->fault_next_answer_to(0x10, 0x01, EQvSimAnswerFault::Lost);
        // A reading on its way.
        const int before = fixture.board()->requests().size();
        QVERIFY(fixture.wait([&] { return fixture.board()->requests().size() > before; }));

        QString error;
        QVERIFY2(load_values_file(fixture, launch, "0x10,0x777\n", error), qPrintable(error));
        QCOMPARE(ch0->get_value(), 0x0777u);
        fixture.board()->set_latency(5);
        const int seen = history->size();
        QVERIFY(fixture.wait([&] { return history->size() >= seen + 2; }));
        QVERIFY(custom ? page->is_refresh_running() : launch->refresh_running);
        QVERIFY(end_loop(launch, custom));

        check_loaded_value_kept_apart(fixture, ch0, history);
    }

    // CAP1_CH0 set to 5 and written (a field write, or Single Write of
    // CH0_CFG) while the loop reads CH0_CFG (board 0x0AB0), the answer to the write or to a reading lost, broken or
    // unreadable: the chip ends holding 0x0AB5, and once the loop has read
    // it the register, its committed value and the field say so; the loop
    // reads on, and its history holds only what the chip answered.
    void a_write_whose_answer_or_a_reading_s_goes_wrong_in_the_loop_data()
    {
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("write_answer");
        QTest::addColumn<int>("fault");
        const QList<QPair<const char *, EQvSimAnswerFault>> faults{{"lost", EQvSimAnswerFault::Lost},
                                                                 {"flipped", EQvSimAnswerFault::FlippedByte},
                                                                 {"garbled", EQvSimAnswerFault::Garbled}};
        for (bool single : {false, true}) {
            for (bool write_answer : {true, false}) {
                for (const auto &fault : faults) {
                    QTest::addRow("%s, %s answer %s", single ? "Single Write" : "field write",
                                  write_answer ? "write" : "reading", fault.first)
                        << single << write_answer << int(fault.second);
                }
            }
        }
    }

    void a_write_whose_answer_or_a_reading_s_goes_wrong_in_the_loop()
    {
        QFETCH(bool, single);
        QFETCH(bool, write_answer);
        QFETCH(int, fault);
        CQvSensorRefFixture fixture;
        SLoopOnCh0 loop;
        QVERIFY(loop.start(fixture, 0x0AB0, 20));
        auto [launch, ch0, cap1] = loop;
        const QList<quint32> *history = drawn(ch0);

        // Single Write sends the register as the page shows it: the edit is
        // made on the field's control.
        if (single)
            cap1->get_value_control()->set_value(5);
        else
            cap1->set_value(5);
        fixture.board()->fault_next_answer_to(0x10, write_answer ? 0x11 : 0x01, EQvSimAnswerFault(fault));
        if (single)
            ch0->write_on_clicked(false);
        else
            QVERIFY(launch->build_field_write_job({cap1}, true, true, nullptr, nullptr));
        QVERIFY(fixture.wait([&] { return fixture.board()->register_value(k_dev, 0x10) == 0x0AB5u; }));
        QVERIFY(fixture.wait([&] { return !history->isEmpty() && history->last() == 0x0AB5u; }));
        const int seen = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= seen + 2; }));
        QVERIFY(launch->refresh_running);
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));

        check_cap1_written(fixture, ch0, cap1);
        QCOMPARE(cap1->get_value_control()->value(), 5u);
        for (quint32 value : *history)
            QVERIFY2(value == 0x0AB0u || value == 0x0AB5u, qPrintable(QString::number(value, 16)));
    }

    // Two field jobs of CAP1_CH0 (CH0_CFG bits 0..3) while the loop reads
    // CH0_CFG on a slow board: the second waits for the first one's answer,
    // and the loop's next reading waits for its turn behind it. The board
    // hears both writes with no reading between them, and the page shows
    // what the chip holds.
    void a_reading_behind_a_waiting_write_goes_after_it()
    {
        CQvSensorRefFixture fixture;
        SLoopOnCh0 loop;
        QVERIFY(loop.start(fixture, 0x0120, 30));
        auto [launch, ch0, cap1] = loop;

        fixture.board()->clear_history();
        for (quint32 value : {5u, 7u}) {
            cap1->set_value(value);
            QVERIFY(launch->build_field_write_job({cap1}, true, true, nullptr, nullptr));
        }
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x10).count(QStringLiteral("R")) >= 2; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));

        const QStringList seen = fixture.requests_at(0x10);
        const int first = seen.indexOf(QStringLiteral("W125"));
        const int second = seen.indexOf(QStringLiteral("W127"));
        QVERIFY2(first >= 0 && second == first + 1, qPrintable(seen.join(QLatin1Char(' '))));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x10), 0x0127u);
        QCOMPARE(ch0->get_value(), 0x0127u);
        QCOMPARE(ch0->get_last_value(), 0x0127u);
        QCOMPARE(cap1->get_value(), 7u);
        QCOMPARE(cap1->get_last_value(), 7u);
    }

    // CAP1_CH0 (CH0_CFG bits 0..3) set to 9 on its control while the loop
    // reads CH0_CFG (board 0x0123), no instant write: the edit stays a
    // change of the page through the readings after it, and at Stop, as the
    // control shows it. The bar's Write, while the loop runs, sends it; only
    // the answer of that write makes it the chip's.
    void an_edit_during_the_loop_stays_a_change_until_written_data()
    {
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("readings");  // waited for after the edit
        QTest::addColumn<bool>("write");
        for (int latency : {0, 30}) {
            QTest::addRow("edit, Stop, latency %d", latency) << latency << 0 << false;
            QTest::addRow("edit, readings, Stop, latency %d", latency) << latency << 2 << false;
            QTest::addRow("edit, readings, bar Write, Stop, latency %d", latency) << latency << 2 << true;
        }
    }

    void an_edit_during_the_loop_stays_a_change_until_written()
    {
        QFETCH(int, latency);
        QFETCH(int, readings);
        QFETCH(bool, write);
        CQvSensorRefFixture fixture;
        SLoopOnCh0 loop;
        QVERIFY(loop.start(fixture, 0x0123, latency));
        auto [launch, ch0, cap1] = loop;
        cap1->set_instant_write(false);

        cap1->get_value_control()->set_value(9);
        const int seen = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= seen + readings; }));
        QCOMPARE(ch0->get_value(), 0x0129u);
        if (write) {
            launch->auto_layout->get_register_bar()->click_write();
            QVERIFY(fixture.wait([&] { return ch0->get_last_value() == 0x0129u; }));
        }
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));

        const quint32 chip = write ? 0x0129u : 0x0123u;
        QCOMPARE(fixture.board()->register_value(k_dev, 0x10), chip);
        QCOMPARE(ch0->get_value(), 0x0129u);
        QCOMPARE(ch0->get_last_value(), chip);
        QCOMPARE(text_to_value(ch0->get_value_box()->text()), 0x0129u);
        QCOMPARE(cap1->get_value(), 9u);
        QCOMPARE(cap1->get_last_value(), chip & 0xFu);
        QCOMPARE(cap1->get_value_control()->value(), 9u);
    }

    // A register configuration file that sets CH0_CFG to 0x777 and the scan
    // period (CTRL bits 7 and up) to 5 is loaded while the data graph loop
    // or the custom graph page reads them (board: 0x0123, scan period 3):
    // the page shows what was loaded, the histories the charts draw hold
    // only what the chip answered.
    void a_loaded_file_stays_out_of_the_histories_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::newRow("data graph loop") << false;
        QTest::newRow("custom graph page") << true;
    }

    void a_loaded_file_stays_out_of_the_histories()
    {
        QFETCH(bool, custom);
        CQvSensorRefFixture fixture;
        auto *launch = start_connected_with_custom_graph(fixture);
        QVERIFY(launch != nullptr);
        fill_pages(launch);
        fixture.board()->set_register_value(k_dev, 0x10, 0x0123);
        fixture.board()->set_register_value(k_dev, 0x01, 3u << 7);
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        CQvChipRegField *scan = launch->auto_layout->get_flds_by_name({QStringLiteral("SCANPERIOD")})
                                    .value(QStringLiteral("SCANPERIOD"));
        QVERIFY(ch0 != nullptr && scan != nullptr);
        CQvCustomGraphModule *page = launch->custom_graph_page;
        if (custom) {
            QVERIFY(page != nullptr);
            page->get_address_edits().at(0)->set_value(0x10);
            page->get_panel()->get_start_button()->click();
            QVERIFY(page->is_refresh_running());
        } else {
            launch->data_graph_page->get_shown_charts() = {0, 1};
            launch->update_graph_regs(true);
        }
        const QList<quint32> *history = drawn(ch0, custom ? page : nullptr);
        QVERIFY(fixture.wait([&] { return history->size() >= 2; }));

        QString error;
        QVERIFY2(load_values_file(fixture, launch, "0x10,0x777\n0x01,0x280\n", error), qPrintable(error));
        QCOMPARE(ch0->get_value(), 0x0777u);
        const int seen = history->size();
        QVERIFY(fixture.wait([&] { return history->size() >= seen + 2; }));
        QVERIFY(end_loop(launch, custom));

        check_loaded_value_kept_apart(fixture, ch0, history);
        if (!custom) {
            QVERIFY(!scan->get_value_history()->isEmpty());
            for (quint32 value : *scan->get_value_history())
                QCOMPARE(value, 3u);
        }
    }

    // CAP1_CH0 (CH0_CFG bits 0..3) with instant write set to 9, then 5, on
    // its control while the loop reads CH0_CFG (board 0x0123), Stop at once
    // or after readings, on a quick and a slow board: the chip takes 0x0125,
    // and the register, its committed value, its box and the field agree.
    void an_instant_write_during_the_loop_lands_whole_data()
    {
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("readings");  // waited for after the edits
        for (int latency : {0, 30}) {
            QTest::addRow("edits, Stop, latency %d", latency) << latency << 0;
            QTest::addRow("edits, readings, Stop, latency %d", latency) << latency << 2;
        }
    }

    void an_instant_write_during_the_loop_lands_whole()
    {
        QFETCH(int, latency);
        QFETCH(int, readings);
        CQvSensorRefFixture fixture;
        SLoopOnCh0 loop;
        QVERIFY(loop.start(fixture, 0x0123, latency));
        auto [launch, ch0, cap1] = loop;
        cap1->set_instant_write(true);

        cap1->get_value_control()->set_value(9);
        cap1->get_value_control()->set_value(5);
        const int seen = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= seen + readings; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(fixture.board()->register_value(k_dev, 0x10), 0x0125u);
        QCOMPARE(ch0->get_value(), 0x0125u);
        QCOMPARE(ch0->get_last_value(), 0x0125u);
        QCOMPARE(text_to_value(ch0->get_value_box()->text()), 0x0125u);
        QCOMPARE(cap1->get_value(), 5u);
        QCOMPARE(cap1->get_last_value(), 5u);
        QCOMPARE(cap1->get_value_control()->value(), 5u);
    }

    // CAP1_CH0 set to 9 on its control (no instant write) while the loop
    // reads CH0_CFG (board 0x0123); the board is unplugged during a reading,
    // which ends the loop, plugged back, and the loop started again and
    // stopped: the edit is still a change of the page, and the bar's Write
    // sends it.
    void an_edit_outlives_an_unplug_in_the_loop()
    {
        CQvSensorRefFixture fixture;
        SLoopOnCh0 loop;
        QVERIFY(loop.start(fixture, 0x0123, 0));
        auto [launch, ch0, cap1] = loop;
        cap1->set_instant_write(false);
        CQvDataGraphModule *page = launch->data_graph_page;
        page->set_refreshing(true);

        cap1->get_value_control()->set_value(9);
        fixture.board()->unplug_on_next_request();
        QVERIFY(fixture.wait([&] { return !fixture.board()->is_plugged(); }));
        emit launch->plug_detect->m_device_plug(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_device_absent() && launch->comm->is_idle(); }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!launch->refresh_running);
        QCOMPARE(ch0->get_value(), 0x0129u);
        QCOMPARE(cap1->get_value_control()->value(), 9u);

        fixture.board()->plug();
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        const int seen = launch->readings;
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= seen + 2; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(ch0->get_value(), 0x0129u);
        QCOMPARE(ch0->get_last_value(), 0x0123u);
        QCOMPARE(cap1->get_value_control()->value(), 9u);

        launch->auto_layout->get_register_bar()->click_write();
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->register_value(k_dev, 0x10), 0x0129u);
        QCOMPARE(ch0->get_last_value(), 0x0129u);
        QCOMPARE(cap1->get_last_value(), 9u);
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
        QVERIFY(qv_drain_comm(launch->comm));
        // With no reading held, a clear is done at once.
        launch->clear_cache(QVariant());
        QCOMPARE(launch->clears, 2);
    }

    // No reading runs, but the queue is busy with another job of the
    // launcher (a command, here): a Clear clears at once, as nothing would
    // clear at its end.
    void a_clear_during_another_job_clears_at_once()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        SQvSensorControlCommand calib;
        calib.name = QStringLiteral("Calib");
        SQvCommStep write;
        write.kind = QV_STEP_WRITE_REGS;
        write.addr_bytes = 1;
        write.data_bytes = 2;
        write.address = 0x02;
        write.count = 1;
        write.data = {1};
        calib.steps = {write, write, write};
        launch->control_commands = {calib};
        launch->comm->set_chip_connected(true);
        // Each step answered just within its time-out: the command keeps the
        // queue busy long enough for a loaded machine to see it.
        fixture.board()->set_latency(300);
        QPushButton button(QStringLiteral("Calib"));
        QObject::connect(&button, &QPushButton::clicked, launch,
                         [launch]() { launch->control_button_on_clicked(QVariant()); });
        button.click();
        QVERIFY(fixture.wait([&] { return !launch->comm->is_idle(); }));
        launch->clear_cache(QVariant());
        QCOMPARE(launch->clears, 1);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->clears, 1);
        QVERIFY(!launch->cache_clear_pending);
    }

    // The board goes away during a reading, or between two: the reading in
    // flight has ended but its end has not reached the page yet (this thread
    // runs no events while it waits), so the page starts one more reading,
    // which fails.
    void a_failed_reading_while_unplugged_ends_the_loop_data()
    {
        QTest::addColumn<bool>("between_readings");
        QTest::newRow("during a reading") << false;
        QTest::newRow("between two readings") << true;
    }

    void a_failed_reading_while_unplugged_ends_the_loop()
    {
        QFETCH(bool, between_readings);
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        CQvDataGraphModule *page = launch->data_graph_page;
        page->get_start_button()->click();
        QVERIFY(page->is_refreshing());
        QVERIFY(fixture.wait([&] { return launch->readings >= 1; }));
        if (between_readings) {
            QVERIFY(qv_wait_without_events([&] { return launch->comm->is_idle(); }));
            fixture.board()->unplug();
        } else {
            fixture.board()->unplug_on_next_request();
            QVERIFY(fixture.wait([&] { return !fixture.board()->is_plugged(); }));
        }
        emit launch->plug_detect->m_device_plug(false);
        if (between_readings)
            QVERIFY(qv_wait_without_events([&] { return launch->comm->is_device_absent(); }));
        QVERIFY(fixture.wait([&] { return launch->comm->is_device_absent() && launch->comm->is_idle(); }, 30000));
        // A reading that ended well before the unplug may still be on its
        // way to the page, which then starts one more: let both land. A loop
        // that went on would keep the queue busy and the drain would fail.
        QVERIFY(qv_drain_comm(launch->comm));
        const int readings = launch->readings;
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->readings, readings);
        // The loop ended whole: the launcher and the page both hold it
        // stopped, the register flags are back and the locked buttons free.
        QVERIFY(!launch->refresh_running);
        QVERIFY(!page->is_refreshing());
        QCOMPARE(page->get_start_button()->text(), QStringLiteral("Start"));
        QVERIFY(reg_at(launch, 0x10)->is_refreshable());
        QVERIFY(!reg_at(launch, 0x10)->is_storable());
        QVERIFY(launch->btn_reset && launch->btn_reset->isEnabled());

        // Plugged back, one click on Start reads again.
        fixture.board()->plug();
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        fixture.board()->set_register_value(k_dev, 0x10, 0x4321);
        page->get_start_button()->click();
        QVERIFY(page->is_refreshing());
        QVERIFY(launch->refresh_running);
        QVERIFY(fixture.wait([&] { return launch->readings >= readings + 2; }));
        QCOMPARE(reg_at(launch, 0x10)->get_value_history()->last(), 0x4321u);
        page->get_start_button()->click();
        QVERIFY(qv_drain_comm(launch->comm));
    }

    // The data graph loop or the custom graph page reads CH0_CFG; the chip
    // goes away under it: a Disconnect, or the board out and back before
    // the page heard of it (the chip not connected again). The loop does
    // not stay marked running while it reads nothing: it ends as Stop ends
    // it (Start shown, the locked buttons free, the register's flags back);
    // once the chip is connected, one click on Start reads again.
    void a_loop_the_chip_went_from_ends_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<bool>("unplug");
        QTest::newRow("data graph loop, Disconnect") << false << false;
        QTest::newRow("data graph loop, board out and back") << false << true;
        QTest::newRow("custom graph page, Disconnect") << true << false;
        QTest::newRow("custom graph page, board out and back") << true << true;
    }

    void a_loop_the_chip_went_from_ends()
    {
        QFETCH(bool, custom);
        QFETCH(bool, unplug);
        CQvSensorRefFixture fixture;
        SOneLoop loop;
        QVERIFY(loop.open(fixture, custom));
        loop.panel->get_start_button()->click();
        QVERIFY(loop.running());
        QVERIFY(fixture.wait([&] { return loop.history->size() >= 2; }));
        QVERIFY(!loop.launch->btn_reset->isEnabled());

        if (unplug) {
            fixture.board()->unplug_on_next_request();
            QVERIFY(fixture.wait([&] { return !fixture.board()->is_plugged(); }));
            fixture.board()->plug();
            emit loop.launch->plug_detect->m_device_plug(false);
            QVERIFY(fixture.link(30000));
        } else {
            QVERIFY(click_disconnect(loop.launch));
        }
        QVERIFY(qv_drain_comm(loop.launch->comm));
        QVERIFY(qv_drain_comm(loop.launch->comm));
        fixture.board()->set_register_value(k_dev, 0x10, 0x4321);
        const auto reads_again = [&] {
            return fixture.wait([&] { return !loop.history->isEmpty() && loop.history->last() == 0x4321u; });
        };

        if (loop.launch->comm->is_chip_connected()) {
            // The link came back with the chip: the loop reads again, or it
            // ended.
            QCOMPARE(loop.panel->is_refreshing(), loop.running());
            if (loop.running()) {
                QVERIFY(reads_again());
                loop.panel->get_start_button()->click();
                QVERIFY(qv_drain_comm(loop.launch->comm));
                return;
            }
        }
        QVERIFY(!loop.running());
        QVERIFY(!loop.panel->is_refreshing());
        QCOMPARE(loop.panel->get_start_button()->text(), QStringLiteral("Start"));
        QVERIFY(loop.launch->btn_reset->isEnabled());
        if (custom)
            QVERIFY(loop.panel->get_extra_box()->isEnabled());
        else
            QVERIFY(loop.ch0->is_refreshable() && loop.ch0->row_display && !loop.ch0->is_storable());

        loop.launch->comm->set_chip_connected(true);
        loop.panel->get_start_button()->click();
        QVERIFY(loop.running());
        QVERIFY(reads_again());
        loop.panel->get_start_button()->click();
        QVERIFY(qv_drain_comm(loop.launch->comm));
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
        CQvDataGraphModule *page = launch->data_graph_page;
        CQvStatusButton *lamp = nullptr;
        for (const SQvGraphStatusGroup &group : page->get_status_groups()) {
            for (CQvStatusButton *each : group.lamps) {
                if (each->toolTip() == QLatin1String("ID"))
                    lamp = each;
            }
        }
        QVERIFY(lamp != nullptr && page->get_status_box() != nullptr);
        page->get_status_box()->setChecked(true);
        // A field at 0 starts no timer.
        id->set_value(0);
        id->set_value_history({0});
        launch->read_status();
        page->update_charts();
        QVERIFY(!timer->isActive());
        QCOMPARE(lamp->value(), 0u);
        // A value starts it; while it runs the lamp stays lit at 1, and the
        // history keeps the 0 the chip answered.
        id->set_value(5);
        launch->read_status();
        QVERIFY(timer->isActive());
        id->set_value(0);
        id->set_value_history({0});
        launch->read_status();
        page->update_charts();
        QCOMPARE(lamp->value(), 1u);
        QCOMPARE(*id->get_value_history(), QList<quint32>{0});
        // Its timer out, the lamp shows the chip's value again.
        timer->stop();
        launch->read_status();
        page->update_charts();
        QCOMPARE(lamp->value(), 0u);
    }

    void leaving_the_graph_page_stops_and_entering_resumes()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        QVERIFY(launch->central_tabs != nullptr);
        const int graph_index = enter_graph_tab(launch);
        QVERIFY(graph_index >= 0);
        QVERIFY(launch->current_page == launch->data_graph_page.data());
        launch->update_graph_regs(true);
        QVERIFY(launch->refresh_running);
        enter_tab(launch, 0);
        QVERIFY(!launch->refresh_running);
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }));
    }

    void the_custom_graph_page_is_left_and_entered_with_its_tab()
    {
        CQvSensorRefFixture fixture;
        auto *launch = start_connected_with_custom_graph(fixture);
        QVERIFY(launch != nullptr);
        CQvCustomGraphModule *page = launch->custom_graph_page;
        const int index = launch->central_tabs->indexOf(page);
        QVERIFY(index >= 0);
        enter_tab(launch, index);
        QVERIFY(launch->current_page == page);
        page->get_address_edits().first()->set_value(0x10);
        page->update_graph_regs(true);
        QVERIFY(page->is_refresh_running());
        enter_tab(launch, 0);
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

    // Recording switched off and on again in a later second while the loop
    // is stopped: the new recording's file counts its own lines, also after
    // a recording that filled its file.
    // A closed window goes with its derived parts first: once its close is
    // accepted no record task runs the line hook any more, also for the
    // readings that end before the window goes.
    void a_closed_window_runs_no_record_hook()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CLineHookLaunch>();
        QVERIFY(launch != nullptr && launch->data_graph_page);
        launch->comm->set_chip_connected(true);
        launch->data_graph_page->get_shown_charts() = {0, 1};
        launch->data_graph_page->get_record_box()->click();
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));

        QPointer<CLineHookLaunch> alive(launch);
        QVERIFY(launch->close());
        launch->closed.store(true);
        QVERIFY(!launch->in_hook.load());
        const int readings = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= readings + 2; }));
        launch->record_future.waitForFinished();
        QCOMPARE(launch->lines_after_close.load(), 0);

        QVERIFY(fixture.wait([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        }));
    }

    void a_recording_switched_on_again_counts_its_own_lines()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        QCheckBox *record = launch->data_graph_page->get_record_box();
        record->click();
        const QString first_stamp = launch->data_graph_page->get_record_time();
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        launch->close_graph_module(false);
        // The end of the reading in flight has been handled too.
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();
        // A long first recording: its file is two lines short of full.
        launch->recorder.set_line_count(CQvSensorRecorder::k_lines_per_file - 2);

        record->click();
        QVERIFY(fixture.wait([&] { return launch->data_graph_page->get_current_time_text() != first_stamp; }, 3000));
        record->click();
        const QString stamp = launch->data_graph_page->get_record_time();
        // A further file would be named after a later second than the stamp.
        QVERIFY(fixture.wait([&] { return launch->data_graph_page->get_current_time_text() != stamp; }, 3000));
        const int readings = launch->readings;
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= readings + 3; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();

        QVERIFY(stamp != first_stamp);
        const QString folder = launch->recorder.get_folder_path();
        QVERIFY2(folder.endsWith(stamp), qPrintable(folder));
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 QStringList{QStringLiteral("qsr301_data_record_%1.csv").arg(stamp)});
        const QList<QByteArray> lines = record_lines(launch->recorder.get_file_path());
        QVERIFY(lines.size() >= 4);
        QCOMPARE(launch->recorder.get_line_count(), quint32(lines.size()));
    }

    // The lamps are shown while the loop runs: the reading in flight has not
    // read the identity, whose cell stays empty; every value the record
    // holds is the board's value of the column's register or field.
    void lamps_shown_while_reading_record_each_value_under_its_name()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CTwoLampLaunch>();
        QVERIFY(launch != nullptr && launch->data_graph_page);
        launch->comm->set_chip_connected(true);
        CQvSimBridgeBoard *board = fixture.board();
        QMap<QByteArray, QByteArray> expected = set_board_values(board, 0x110);
        expected.insert("CHIP_ID", "4660");

        CQvDataGraphModule *page = launch->data_graph_page;
        page->get_shown_charts() = {0};
        page->get_record_box()->click();
        page->get_start_button()->click();
        QVERIFY(launch->refresh_running);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        page->get_status_box()->click();
        QVERIFY(page->is_status_shown());
        const int readings = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= readings + 3; }));
        page->get_start_button()->click();
        QVERIFY(!launch->refresh_running);
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();
        // The lamp shows the identity field as the register model reads it
        // from the register.
        CQvChipRegField *id = launch->graph_groups.status_fields.value(QStringLiteral("ID"));
        QVERIFY(id != nullptr && reg_at(launch, 0x00)->get_value() == 0x1234);
        expected.insert("ID", QByteArray::number(id->get_value()));

        const QList<QByteArray> lines = record_lines(launch->recorder.get_file_path());
        QVERIFY(lines.size() >= 6);
        const QList<QByteArray> names = lines.first().split(',');
        QCOMPARE(names, (QList<QByteArray>{"Time", "CH0_CFG", "CH1_CFG", "CH2_CFG", "CH3_CFG", "SCANPERIOD", "CHIP_ID",
                                           "ID", "SCANPERIOD"}));
        bool identity_recorded = false;
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines.at(i).split(',');
            QCOMPARE(cells.size(), names.size());
            for (int c = 1; c < cells.size(); ++c) {
                QVERIFY2(cells.at(c).isEmpty() || cells.at(c) == expected.value(names.at(c)),
                         qPrintable(QString::fromUtf8(lines.first() + '\n' + lines.at(i))));
            }
            identity_recorded = identity_recorded || cells.at(7) == expected.value("ID");
        }
        QVERIFY(identity_recorded);
    }

    // The scan period (CTRL bits 7 and up) is the channel chart's tail and a
    // timed lamp; the board's scan period goes from 3 to 0 while the lamp's
    // timer runs. The lamp may stay lit, but the history the chart draws
    // and the record hold only what the chip answered: 3, then 0.
    void a_lit_lamp_stays_out_of_the_charted_history()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.make<CTwoLampLaunch>(QStringLiteral("QSR301"));
        launch->status_box = true;
        QVERIFY(launch->start_log());
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        QVERIFY(launch->refresh_interval_box);
        // The lamp's timer outlasts the readings below on a loaded machine.
        launch->refresh_interval_box->setValue(10000);
        set_board_values(fixture.board(), 0x110);
        CQvChipRegField *scan = launch->graph_groups.tail_fields.value(QStringLiteral("SCANPERIOD"));
        QTimer *timer = launch->status_timers.value(QStringLiteral("SCANPERIOD"));
        QVERIFY(scan != nullptr && timer != nullptr);
        CQvDataGraphModule *page = launch->data_graph_page;
        page->get_shown_charts() = {0};
        page->get_record_box()->click();
        page->get_start_button()->click();
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        QVERIFY(timer->isActive());
        fixture.board()->set_register_value(k_dev, 0x01, 0);
        const int seen = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= seen + 3; }));
        page->get_start_button()->click();
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();

        QStringList held;
        for (quint32 value : *scan->get_value_history())
            held << QString::number(value);
        for (const QString &value : held)
            QVERIFY2(value == QLatin1String("3") || value == QLatin1String("0"), qPrintable(held.join(' ')));
        const QList<QByteArray> lines = record_lines(launch->recorder.get_file_path());
        QVERIFY(lines.size() >= 2);
        const QList<QByteArray> names = lines.first().split(',');
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines.at(i).split(',');
            for (int c = 0; c < cells.size() && c < names.size(); ++c) {
                if (names.at(c) == "SCANPERIOD" && !cells.at(c).isEmpty())
                    QVERIFY2(cells.at(c) == "3" || cells.at(c) == "0", lines.at(i).constData());
            }
        }
    }

    // Start with no chart shown, or every chart hidden while the loop
    // runs (a panel owned by the launcher; the custom graph page's chart):
    // nothing is read, and the page does not show the loop running (Stop)
    // with Reset and the page's controls locked meanwhile.
    void a_loop_that_reads_nothing_is_not_shown_running_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<bool>("hide_while_running");
        QTest::newRow("Start with no chart shown") << false << false;
        QTest::newRow("every chart hidden while running") << false << true;
        QTest::newRow("custom graph page, Start with the chart hidden") << true << false;
        QTest::newRow("custom graph page, chart hidden while running") << true << true;
    }

    void a_loop_that_reads_nothing_is_not_shown_running()
    {
        QFETCH(bool, custom);
        QFETCH(bool, hide_while_running);
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = nullptr;
        if (custom) {
            launch = start_with_custom_graph(fixture);
            QVERIFY(launch != nullptr);
        } else {
            launch = fixture.start_linked<COwnedPanelLaunch>();
            QVERIFY(launch != nullptr && launch->data_graph_page);
        }
        launch->comm->set_chip_connected(true);
        CQvCustomGraphModule *custom_page = launch->custom_graph_page;
        CQvDataGraphModule *page = custom ? custom_page->get_panel() : launch->data_graph_page.data();
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        QVERIFY(ch0 != nullptr);
        const QList<quint32> *history = drawn(ch0, custom ? custom_page : nullptr);
        const auto read_count = [&] { return custom ? history->size() : launch->readings; };
        const auto running = [&] { return custom ? custom_page->is_refresh_running() : launch->refresh_running; };
        QList<SQvGraphChartEntry> &charts = page->get_chart_entries();
        if (custom) {
            custom_page->get_address_edits().at(0)->set_value(0x10);
            // Its one chart starts shown: hidden, none is.
            if (!hide_while_running)
                charts.at(0).button->click();
        } else {
            QVERIFY(page->get_shown_charts().isEmpty());
            if (hide_while_running)
                charts.at(0).button->click();
        }
        page->get_start_button()->click();
        if (hide_while_running) {
            QVERIFY(fixture.wait([&] { return read_count() >= 2; }));
            charts.at(0).button->click();
        }
        QVERIFY(page->get_shown_charts().isEmpty());
        QVERIFY(qv_drain_comm(launch->comm));
        const int readings = read_count();
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(read_count(), readings);
        QVERIFY(!running());
        QVERIFY2(!page->is_refreshing(), qPrintable(page->get_start_button()->text()));
        QVERIFY(launch->btn_reset && launch->btn_reset->isEnabled());
        if (custom)
            QVERIFY(page->get_extra_box()->isEnabled());
    }

    // A register in two places of one reading (a status register that is
    // also charted, a register of two shown charts) is read once a reading
    // and serves each place: every curve takes one sample a reading and the
    // identity lamp lights. A status address without register takes no
    // chart register's place.
    void a_register_in_two_places_is_read_once_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("status register also charted") << 0;
        QTest::newRow("register in two shown charts") << 1;
        QTest::newRow("status address without register") << 2;
    }

    void a_register_in_two_places_is_read_once()
    {
        QFETCH(int, variant);
        CVariantLaunch::variant = variant;
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<CVariantLaunch>();
        QVERIFY(launch != nullptr && launch->data_graph_page);
        launch->comm->set_chip_connected(true);
        for (quint32 a = 0x10; a <= 0x13; ++a)
            fixture.board()->set_register_value(k_dev, a, 0x110 + a);
        fixture.board()->set_register_value(k_dev, 0x01, 3u << 7);
        fixture.board()->set_register_value(k_dev, 0x00, 0x1234);

        CQvDataGraphModule *page = launch->data_graph_page;
        page->get_shown_charts() = {0, 1};
        page->get_status_box()->click();
        QVERIFY(page->is_status_shown());
        page->get_start_button()->click();
        QVERIFY(launch->refresh_running);
        QVERIFY(fixture.wait([&] { return launch->readings >= 4; }));
        page->get_start_button()->click();
        QVERIFY(qv_drain_comm(launch->comm));

        for (quint32 a : {0x00u, 0x10u, 0x11u, 0x12u, 0x13u}) {
            const QList<quint32> history = *reg_at(launch, a)->get_value_history();
            QVERIFY2(history.size() == launch->readings, qPrintable(QStringLiteral("0x%1: %2 samples in %3 readings")
                                                                        .arg(a, 2, 16, QLatin1Char('0'))
                                                                        .arg(history.size())
                                                                        .arg(launch->readings)));
            QCOMPARE(history.last(), reg_at(launch, a)->get_value());
        }
        QCOMPARE(reg_at(launch, 0x10)->get_value(), 0x120u);
        QCOMPARE(reg_at(launch, 0x00)->get_value(), 0x1234u);
        CQvChipRegField *scan = launch->graph_groups.tail_fields.value(QStringLiteral("SCANPERIOD"));
        QVERIFY(scan != nullptr);
        QCOMPARE(scan->get_value_history()->size(), launch->readings);
        // The lamp follows the identity field, as the register model reads
        // it from the register, at every reading.
        CQvChipRegField *id = launch->graph_groups.status_fields.value(QStringLiteral("ID"));
        QVERIFY(id != nullptr);
        QCOMPARE(id->get_value_history()->size(), launch->readings);
        QCOMPARE(id->get_value_history()->last(), id->get_value());
    }

    // Another USB device (a stick) is pulled out while the bridge stays:
    // a reading that fails then (the chip did not answer) is no reason to
    // end the loop, which reads again once the chip answers.
    void a_failed_reading_after_another_device_went_keeps_the_loop()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        CQvDataGraphModule *page = launch->data_graph_page;
        page->get_start_button()->click();
        QVERIFY(fixture.wait([&] { return launch->readings >= 1; }));
        emit launch->plug_detect->m_device_plug(false);
        // The event was handled once a call posted after it has run.
        std::atomic<bool> handled{false};
        QMetaObject::invokeMethod(
            launch->comm, [&handled]() { handled.store(true); }, Qt::QueuedConnection);
        QVERIFY(fixture.wait([&] { return handled.load(); }));
        QVERIFY(!launch->comm->is_device_absent());

        fixture.board()->set_device_absent(k_dev, true);
        const int requests = fixture.board()->request_count();
        // Two requests unanswered: one reading failed at least.
        QVERIFY(fixture.wait([&] { return fixture.board()->request_count() >= requests + 2; }));
        const int readings = launch->readings;
        fixture.board()->set_device_absent(k_dev, false);
        QVERIFY(fixture.wait([&] { return launch->readings > readings; }));
        QVERIFY(page->is_refreshing());
        QVERIFY(launch->refresh_running);
        page->get_start_button()->click();
        QVERIFY(!page->is_refreshing());
        QVERIFY(qv_drain_comm(launch->comm));
    }

    // A reading whose second step fails (the board goes after it took the
    // request) puts nothing into the histories: the values its first step
    // read are taken back, so every curve keeps one sample per good
    // reading and the channels stay in step.
    void a_reading_that_fails_half_way_lands_nothing()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        const int first_requests = fixture.board()->request_count();

        // A reading reads 0x00-0x01, then 0x10-0x13: the board is pulled
        // out right after it took the second request.
        fixture.board()->unplug_after_reports(2);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return !fixture.board()->is_plugged(); }));
        emit launch->plug_detect->m_device_plug(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_device_absent() && launch->comm->is_idle(); }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(fixture.board()->request_count(), first_requests + 2);

        const int readings = launch->readings;
        for (quint32 a : {0x00u, 0x10u, 0x11u, 0x12u, 0x13u})
            QCOMPARE(reg_at(launch, a)->get_value_history()->size(), readings);
        CQvChipRegField *scan = launch->graph_groups.tail_fields.value(QStringLiteral("SCANPERIOD"));
        QVERIFY(scan != nullptr);
        QCOMPARE(scan->get_value_history()->size(), readings);
    }

    // The custom graph page reads the identity (0x00) and CH0_CFG (0x10),
    // one request each; the board is pulled out right after it took the
    // second request of a reading. The value the first request read is
    // taken back, as on the data graph page: both curves keep one sample
    // per good reading and stay in step. Stop and Start at once, the
    // reading of the loop before is handed over first and lands whole
    // before the new loop's reading fails: its samples stay.
    void a_custom_graph_reading_that_fails_half_way_lands_nothing_data()
    {
        QTest::addColumn<bool>("restarted");
        QTest::addColumn<int>("kept");  // samples each curve keeps
        QTest::newRow("the loop's first reading") << false << 0;
        QTest::newRow("after the reading of the loop before") << true << 1;
    }

    void a_custom_graph_reading_that_fails_half_way_lands_nothing()
    {
        QFETCH(bool, restarted);
        QFETCH(int, kept);
        CQvSensorRefFixture fixture;
        auto *launch = start_connected_with_custom_graph(fixture);
        QVERIFY(launch != nullptr);
        CQvCustomGraphModule *page = launch->custom_graph_page;
        QVERIFY(page != nullptr);
        page->get_line_num_box()->setValue(2);
        page->get_address_edits().at(0)->set_value(0x00);
        page->get_address_edits().at(1)->set_value(0x10);
        const QList<quint32> *identity = drawn(reg_at(launch, 0x00), page);
        const QList<quint32> *ch0 = drawn(reg_at(launch, 0x10), page);

        QPushButton *start = page->get_panel()->get_start_button();
        fixture.board()->unplug_after_reports(restarted ? 4 : 2);
        start->click();
        if (restarted) {
            start->click();
            start->click();
        }
        QVERIFY(fixture.wait([&] { return !fixture.board()->is_plugged(); }));
        emit launch->plug_detect->m_device_plug(false);
        QVERIFY(fixture.wait([&] { return launch->comm->is_device_absent() && launch->comm->is_idle(); }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!page->is_refresh_running());

        QCOMPARE(identity->size(), ch0->size());
        QCOMPARE(identity->size(), kept);
    }

    // One page's loop reads the identity (0x00) and CH0_CFG (0x10) from a
    // slow board; while one of its readings is with the board, the engineer
    // goes to the other page (the loop stops, its reading goes on) and
    // clicks its Clear, which empties that page's histories of the same
    // registers; then the chip stops answering and that reading fails. The
    // Clear stays, and the reading page's curves keep what they held, in
    // step: the failed reading takes back what it added, and nothing of the
    // other page's.
    void a_failed_reading_of_one_page_undoes_no_clear_of_the_other_data()
    {
        QTest::addColumn<bool>("custom_reads");  // the reading is the custom graph's
        QTest::newRow("custom graph reading, data graph Clear") << true;
        QTest::newRow("data graph reading, custom graph Clear") << false;
    }

    void a_failed_reading_of_one_page_undoes_no_clear_of_the_other()
    {
        QFETCH(bool, custom_reads);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        auto *launch = pages.launch;
        CQvCustomGraphModule *custom = pages.custom;
        // The reading page's histories, and the clearing page's.
        const QList<quint32> *identity = pages.identity_of(custom_reads);
        const QList<quint32> *ch0 = pages.ch0_of(custom_reads);
        const QList<quint32> *other_identity = pages.identity_of(!custom_reads);
        const QList<quint32> *other_ch0 = pages.ch0_of(!custom_reads);

        // Both pages have their charts (a run of each), and the reading
        // loop fills the histories.
        const auto run = [&](bool custom_page) {
            pages.enter(custom_page);
            pages.start_button(custom_page)->click();
            const QList<quint32> *drawn_ch0 = pages.ch0_of(custom_page);
            const int samples = drawn_ch0->size();
            QVERIFY(fixture.wait([&] { return drawn_ch0->size() >= samples + 2; }));
        };
        run(!custom_reads);
        pages.start_button(!custom_reads)->click();
        QVERIFY(qv_drain_comm(launch->comm));
        run(custom_reads);
        QVERIFY(custom->is_refresh_running() == custom_reads && launch->refresh_running == !custom_reads);
        // Slow answers: a reading the board has just taken the first
        // request of stays with it while the engineer acts.
        fixture.board()->set_latency(150);
        const int filled = ch0->size();
        QVERIFY(fixture.wait([&] { return ch0->size() > filled; }));
        const int asked = fixture.requests_at(0x00).size();
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x00).size() > asked; }));

        pages.enter(!custom_reads);
        // The data graph page's Clear (its panel here has no owner to
        // signal) or the custom graph page's.
        if (custom_reads)
            launch->clear_cache(QVariant());
        else
            custom->get_panel()->get_clear_button()->click();
        QVERIFY(other_ch0->isEmpty() && other_identity->isEmpty());
        fixture.board()->set_device_absent(k_dev, true);
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle(); }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!custom->is_refresh_running() && !launch->refresh_running);

        QCOMPARE(other_ch0->size(), 0);
        QCOMPARE(other_identity->size(), 0);
        QVERIFY(ch0->size() > filled);
        QCOMPARE(identity->size(), ch0->size());
    }

    // One page's loop reads the identity (0x00) and CH0_CFG (0x10) from a
    // slow board; while one of its readings is with the board, the engineer
    // goes to the other page's tab and clicks Start: that page's reading,
    // which reads both too, goes after it. The first reading lands whole
    // (one more sample in each of its page's histories); then the chip
    // stops answering and the second reading fails. It takes back what it
    // added, not the sample the reading before it landed.
    void a_failed_reading_keeps_the_other_page_s_reading_before_it_data()
    {
        QTest::addColumn<bool>("custom_fails");  // the failing reading is the custom graph's
        QTest::newRow("data graph reading after the custom graph's") << false;
        QTest::newRow("custom graph reading after the data graph's") << true;
    }

    void a_failed_reading_keeps_the_other_page_s_reading_before_it()
    {
        QFETCH(bool, custom_fails);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        auto *launch = pages.launch;
        CQvCustomGraphModule *custom = pages.custom;
        // The first page's histories, and the failing page's.
        const QList<quint32> *identity = pages.identity_of(!custom_fails);
        const QList<quint32> *ch0 = pages.ch0_of(!custom_fails);
        const QList<quint32> *failing_identity = pages.identity_of(custom_fails);
        const QList<quint32> *failing_ch0 = pages.ch0_of(custom_fails);
        QPushButton *second_start = pages.start_button(custom_fails);
        const auto second_running = [&] { return custom_fails ? custom->is_refresh_running() : launch->refresh_running; };

        QVERIFY(pages.start_then_slow(fixture, !custom_fails, 150));
        const int asked = fixture.requests_at(0x00).size();
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x00).size() > asked; }));

        const int samples = ch0->size();
        pages.enter(custom_fails);
        second_start->click();
        QVERIFY(custom->is_refresh_running() == custom_fails && launch->refresh_running == !custom_fails);
        QVERIFY(fixture.wait([&] { return ch0->size() > samples; }));
        fixture.board()->set_device_absent(k_dev, true);
        second_start->click();
        QVERIFY(!second_running());
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle() && launch->lifecycle.reading == 0; }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(ch0->size(), samples + 1);
        QCOMPARE(identity->size(), samples + 1);
        QCOMPARE(failing_ch0->size(), 0);
        QCOMPARE(failing_identity->size(), 0);
    }

    // The loop's next reading waits for its turn behind a field write on
    // CH0_CFG (slow board) when the engineer clicks Stop (or leaves the
    // graph tab) and Disconnect: the reading is refused, and the loop,
    // stopped already, still gives the registers their page flags back.
    // Connected again, a Read of CH1_CFG shows the chip's value in its box
    // and adds nothing to its history.
    void a_loop_stopped_while_its_reading_waits_gives_the_flags_back_data()
    {
        QTest::addColumn<bool>("stop_first");
        QTest::addColumn<bool>("tab_left");  // the graph tab left in place of Stop
        QTest::newRow("Stop, then Disconnect") << true << false;
        QTest::newRow("Disconnect, then Stop") << false << false;
        QTest::newRow("graph tab left, then Disconnect") << true << true;
    }

    void a_loop_stopped_while_its_reading_waits_gives_the_flags_back()
    {
        QFETCH(bool, stop_first);
        QFETCH(bool, tab_left);
        CQvSensorRefFixture fixture;
        SLoopOnCh0 loop;
        QVERIFY(loop.start(fixture, 0x0120, 100));
        auto [launch, ch0, cap1] = loop;
        CQvDataGraphModule *page = launch->data_graph_page;
        const int graph_index = enter_graph_tab(launch);
        QVERIFY(graph_index > 0);
        page->set_refreshing(true);
        QVERIFY(launch->refresh_running);
        // The second write waits for the first one's answer, and the next
        // reading for the second write.
        for (quint32 value : {5u, 7u}) {
            cap1->set_value(value);
            QVERIFY(launch->build_field_write_job({cap1}, true, true, nullptr, nullptr));
        }
        QVERIFY(fixture.wait([&] { return launch->reading_waits; }));
        const auto stop = [&] {
            if (tab_left) {
                enter_tab(launch, 0);
            } else {
                page->get_start_button()->click();
                QVERIFY(!page->is_refreshing());
            }
        };
        if (stop_first)
            stop();
        QVERIFY(click_disconnect(launch));
        if (!stop_first)
            stop();
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!launch->refresh_running);
        QCOMPARE(flags_not_back(launch, {0x00u, 0x01u, 0x10u, 0x11u, 0x12u, 0x13u}), QString());

        launch->comm->set_chip_connected(true);
        fixture.board()->set_latency(0);
        fixture.board()->set_register_value(k_dev, 0x11, 0x0ABC);
        CQvChipRegister *ch1 = reg_at(launch, 0x11);
        QVERIFY(fixture.wait([&] { return ch1->get_value_box() != nullptr; }));
        const int charted = ch1->get_value_history()->size();
        ch1->read_on_clicked(false);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(ch1->get_value(), 0x0ABCu);
        QCOMPARE(text_to_value(ch1->get_value_box()->text()), 0x0ABCu);
        QCOMPARE(ch1->get_value_history()->size(), charted);
    }

    // One loop's reading of CH0_CFG is still with a slow board when the
    // engineer starts the other loop on CH0_CFG: the data graph loop's, its
    // tab left for the custom graph; or the custom graph's, its row just
    // changed to CH1_CFG, its tab left for the data graph (recording). That
    // reading ends after the Start; then the chip's CH0_CFG changes: the
    // running loop's chart follows it, and so does its record.
    void a_left_loop_s_reading_leaves_the_running_loop_s_register_alone_data()
    {
        QTest::addColumn<bool>("custom_runs");
        QTest::newRow("data graph reading, custom graph running") << true;
        QTest::newRow("custom graph reading, data graph running") << false;
    }

    void a_left_loop_s_reading_leaves_the_running_loop_s_register_alone()
    {
        QFETCH(bool, custom_runs);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.open(fixture));
        auto *launch = pages.launch;
        CQvCustomGraphModule *custom = pages.custom;
        CQvDataGraphModule *page = pages.page;
        QPushButton *custom_start = custom->get_panel()->get_start_button();
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        QVERIFY(ch0 != nullptr);
        // The running loop's page draws it.
        const QList<quint32> *custom_history = drawn(ch0, custom);
        const QList<quint32> *history = custom_runs ? custom_history : ch0->get_value_history();
        fixture.board()->set_register_value(k_dev, 0x10, 0x0120);
        fixture.board()->set_latency(60);

        if (custom_runs) {
            pages.enter(false);
            page->get_start_button()->click();
            QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
            pages.enter(true);
            custom->get_address_edits().at(0)->set_value(0x10);
            custom_start->click();
            QVERIFY(custom->is_refresh_running());
        } else {
            pages.enter(true);
            custom->get_address_edits().at(0)->set_value(0x10);
            custom_start->click();
            QVERIFY(fixture.wait([&] { return custom_history->size() >= 2; }));
            // Stop, another row, Start: CH0_CFG's reading is on its way.
            custom_start->click();
            custom->get_address_edits().at(0)->set_value(0x11);
            custom_start->click();
            pages.enter(false);
            page->get_record_box()->click();
            page->get_start_button()->click();
            QVERIFY(launch->refresh_running);
        }
        // The left loop's reading has ended, and the running loop read on.
        const int reads = fixture.requests_at(0x10).size();
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x10).size() >= reads + 3; }));
        QVERIFY(fixture.wait([&] { return launch->lifecycle.reading == 0 || launch->refresh_running; }));
        fixture.board()->set_register_value(k_dev, 0x10, 0x4321);

        const bool drawn = fixture.wait([&] { return !history->isEmpty() && history->last() == 0x4321u; });
        QStringList held;
        for (quint32 value : *history)
            held << QString::number(value, 16);
        QVERIFY2(drawn, qPrintable(QStringLiteral("chip 4321, register %1, history %2")
                                       .arg(QString::number(ch0->get_value(), 16), held.join(' '))));
        if (!custom_runs) {
            const int readings = launch->readings;
            QVERIFY(fixture.wait([&] { return launch->readings >= readings + 2; }));
            launch->record_future.waitForFinished();
            const QList<QByteArray> lines = record_lines(launch->recorder.get_file_path());
            QVERIFY(lines.size() >= 2);
            QCOMPARE(lines.last().split(',').value(1), QByteArray::number(0x4321));
        }
        (custom_runs ? custom_start : page->get_start_button())->click();
        QVERIFY(qv_drain_comm(launch->comm));
    }

    // Stop and Start, or leaving the graph tab and coming back, while a
    // reading runs goes on with one loop: once stopped, only the one
    // reading in flight still ends.
    void a_restart_while_reading_keeps_one_loop_data()
    {
        QTest::addColumn<bool>("by_tab");
        QTest::newRow("Stop and Start") << false;
        QTest::newRow("tab left and entered") << true;
    }

    void a_restart_while_reading_keeps_one_loop()
    {
        QFETCH(bool, by_tab);
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fixture.board()->set_latency(5);
        CQvDataGraphModule *page = launch->data_graph_page;
        const int graph_index = enter_graph_tab(launch);
        QVERIFY(graph_index > 0);
        page->get_start_button()->click();
        QVERIFY(launch->refresh_running);
        QVERIFY(fixture.wait([&] { return launch->readings >= 1; }));

        for (int i = 0; i < 3; ++i) {
            // While the loop runs, a reading is always in flight.
            if (by_tab) {
                enter_tab(launch, 0);
                enter_tab(launch, graph_index);
            } else {
                page->get_start_button()->click();
                page->get_start_button()->click();
            }
            QVERIFY(launch->refresh_running);
            const int readings = launch->readings;
            QVERIFY(fixture.wait([&] { return launch->readings > readings; }));
        }
        page->get_start_button()->click();
        QVERIFY(!launch->refresh_running);
        const int readings = launch->readings;
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->readings, readings + 1);
    }

    // Start, Stop and Start again before the communication thread took the
    // first reading: the queue still looks idle from here, but that reading
    // is held, and no second one goes out beside it.
    void a_restart_before_the_queue_took_the_reading_sends_no_second()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        CQvDataGraphModule *page = launch->data_graph_page;
        const int graph_index = enter_graph_tab(launch);
        QVERIFY(graph_index > 0);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->readings, 0);
        // The communication thread is held (bounded) until released.
        auto release = std::make_shared<std::atomic<bool>>(false);
        QMetaObject::invokeMethod(
            launch->comm,
            [release]() {
                const QDeadlineTimer deadline(10000);
                while (!release->load() && !deadline.hasExpired())
                    QThread::msleep(1);
            },
            Qt::QueuedConnection);
        for (int click = 0; click < 4; ++click)
            page->get_start_button()->click();
        QVERIFY(!launch->refresh_running);
        QVERIFY(launch->comm->is_idle());
        release->store(true);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->readings, 1);
    }

    // A reading is with the board (its answer on its way, 60 ms late) when
    // the engineer shows the identity chart in place of the channels, with
    // a Stop and Start around the change or while the loop runs: the
    // reading is recorded with the channel values it read, under their
    // columns, and every later line holds what the later readings read (a
    // panel without owner does not tell the launcher of charts changed
    // while it runs, so the channels go on being read).
    void a_reading_in_flight_keeps_its_columns_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("new_recording");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<QByteArray>("later");
        QTest::newRow("Stop, other chart, Start") << true << false << false << QByteArray("CHIP_ID");
        // The reading belongs to the first recording: the second one's file
        // holds only its own readings.
        QTest::newRow("Stop, new recording, other chart, Start") << true << true << false << QByteArray("CHIP_ID");
        QTest::newRow("other chart while running") << false << false << true << QByteArray("CHIP_ID");
        QTest::newRow("other chart while running, panel without owner")
            << false << false << false << QByteArray("CH0_CFG");
    }

    void a_reading_in_flight_keeps_its_columns()
    {
        QFETCH(bool, restart);
        QFETCH(bool, new_recording);
        QFETCH(bool, owned);
        QFETCH(QByteArray, later);
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch =
            owned ? fixture.start_linked<COwnedPanelLaunch>() : fixture.start_linked<CGraphLaunch>();
        QVERIFY(launch != nullptr && launch->data_graph_page);
        launch->comm->set_chip_connected(true);
        CQvSimBridgeBoard *board = fixture.board();
        const QMap<QByteArray, QByteArray> first = set_board_values(board, 0x110);

        CQvDataGraphModule *page = launch->data_graph_page;
        QList<SQvGraphChartEntry> &charts = page->get_chart_entries();
        QCOMPARE(charts.size(), 2);
        charts.at(0).button->click();
        QCOMPARE(page->get_shown_charts(), QList<quint16>{0});
        page->get_record_box()->click();
        board->set_latency(60);
        const int before = board->request_count();
        page->get_start_button()->click();
        QVERIFY(launch->refresh_running);
        // Every request of the first reading is with the board; its end
        // cannot reach the launcher while no event runs here.
        const int steps = launch->last_read_steps.size();
        QVERIFY(steps > 0);
        QVERIFY(qv_wait_without_events([&] { return board->request_count() >= before + steps; }));
        QCOMPARE(launch->readings, 0);
        if (restart)
            page->get_start_button()->click();
        if (new_recording) {
            const QString stamp = page->get_record_time();
            page->get_record_box()->click();
            QVERIFY(qv_wait_without_events([&] { return page->get_current_time_text() != stamp; }, 3000));
            page->get_record_box()->click();
        }
        // The other chart shown first: with no chart shown the loop ends.
        charts.at(1).button->click();
        charts.at(0).button->click();
        QCOMPARE(page->get_shown_charts(), QList<quint16>{1});
        if (restart)
            page->get_start_button()->click();
        // The values read from now on are others.
        QMap<QByteArray, QByteArray> then = set_board_values(board, 0x220);
        then.insert("CHIP_ID", "4660");
        QVERIFY(fixture.wait([&] { return launch->readings >= 4; }));
        page->get_start_button()->click();
        QVERIFY(!launch->refresh_running);
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();

        const QList<QByteArray> lines = record_lines(launch->recorder.get_file_path());
        QVERIFY(lines.size() >= 4);
        const QList<QByteArray> names = lines.first().split(',');
        QCOMPARE(names, (QList<QByteArray>{"Time", "CH0_CFG", "CH1_CFG", "CH2_CFG", "CH3_CFG", "SCANPERIOD", "CHIP_ID",
                                           "ID"}));
        for (int i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cells = lines.at(i).split(',');
            const QString line = QString::fromUtf8(lines.first() + '\n' + lines.at(i));
            QCOMPARE(cells.size(), names.size());
            // The first line is the reading that was with the board, the
            // others read the chart shown later.
            const bool in_flight = i == 1 && !new_recording;
            const QMap<QByteArray, QByteArray> &values = in_flight ? first : then;
            const int read_column = names.indexOf(in_flight ? QByteArray("CH0_CFG") : later);
            for (int c = 1; c < cells.size(); ++c) {
                QVERIFY2(cells.at(c).isEmpty() || cells.at(c) == values.value(names.at(c)), qPrintable(line));
                QVERIFY2(c != read_column || !cells.at(c).isEmpty(), qPrintable(line));
            }
        }
        // Once stopped, every register the loop read shows new values on
        // the register pages again, those of the chart hidden too.
        QCOMPARE(flags_not_back(launch, {0x00u, 0x01u, 0x10u, 0x11u, 0x12u, 0x13u}), QString());
    }

    // Every chart hidden while the loop runs ends the loop: the registers
    // it read show new values on the register pages again, and a Read
    // brings the chip's values into their fields.
    void hiding_every_chart_ends_the_loop_with_the_flags_back()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.start_linked<COwnedPanelLaunch>();
        QVERIFY(launch != nullptr && launch->data_graph_page);
        launch->comm->set_chip_connected(true);
        CQvDataGraphModule *page = launch->data_graph_page;
        QList<SQvGraphChartEntry> &charts = page->get_chart_entries();
        charts.at(0).button->click();
        page->get_start_button()->click();
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        charts.at(0).button->click();
        QVERIFY(page->get_shown_charts().isEmpty());
        QVERIFY(!launch->refresh_running);
        QVERIFY(qv_drain_comm(launch->comm));
        const int readings = launch->readings;
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(launch->readings, readings);
        QCOMPARE(flags_not_back(launch, {0x01u, 0x10u, 0x11u, 0x12u, 0x13u}), QString());
        CQvChipRegField *scan = launch->graph_groups.tail_fields.value(QStringLiteral("SCANPERIOD"));
        QVERIFY(scan != nullptr && scan->control_display && !scan->is_storable());

        // A Read of the module shows the chip's channel values in the fields.
        fixture.board()->set_register_value(k_dev, 0x10, 0x0ABC);
        launch->auto_layout->get_register_bar()->get_read_button()->click();
        QVERIFY(qv_drain_comm(launch->comm));
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        QCOMPARE(ch0->get_value(), 0x0ABCu);
        for (CQvChipRegField *field : ch0->get_fields()) {
            const CQvChipRegField::SegmentBits bits = field->segment_bits_at(0);
            QCOMPARE(field->get_value(), (0x0ABCu >> bits.bitr) & ((1u << bits.len) - 1));
        }
    }

    // Disconnect while the loop runs: the reading on its way ends, the next
    // one is refused ("chip connection not established") and nothing is in
    // flight. Stop (the page's button, or the graph tab left) then gives
    // the registers their page flags back itself, and after a new Connect
    // a Read shows the chip's value in the register's box.
    void a_stop_after_a_disconnect_gives_the_flags_back_data()
    {
        QTest::addColumn<bool>("tab_left");
        QTest::newRow("page kept") << false;
        QTest::newRow("graph tab left") << true;
    }

    void a_stop_after_a_disconnect_gives_the_flags_back()
    {
        QFETCH(bool, tab_left);
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fill_pages(launch);
        CQvDataGraphModule *page = launch->data_graph_page;
        const int graph_index = enter_graph_tab(launch);
        QVERIFY(graph_index >= 0);
        page->get_start_button()->click();
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));

        // Connected: the switch shows Disconnect. The loop that can read no
        // more ends as Stop ends it; leaving the tab then changes nothing.
        QVERIFY(click_disconnect(launch));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!page->is_refreshing());
        if (tab_left) {
            enter_tab(launch, 0);
        }
        QVERIFY(!launch->refresh_running);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(flags_not_back(launch, {0x00u, 0x01u, 0x10u, 0x11u, 0x12u, 0x13u}), QString());
        CQvChipRegField *scan = launch->graph_groups.tail_fields.value(QStringLiteral("SCANPERIOD"));
        QVERIFY(scan != nullptr && scan->control_display && !scan->is_storable());

        launch->comm->set_chip_connected(true);
        fixture.board()->set_register_value(k_dev, 0x10, 0x0ABC);
        CQvChipRegister *ch0 = reg_at(launch, 0x10);
        QVERIFY(fixture.wait([&] { return ch0->get_value_box() != nullptr; }));
        ch0->read_on_clicked(false);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(ch0->get_value(), 0x0ABCu);
        QCOMPARE(text_to_value(ch0->get_value_box()->text()), 0x0ABCu);
    }

    // The record folder cannot be made (a file stands where it should be):
    // the readings' lines are lost, and the user is told, as for a file
    // that cannot be written; no line counts as written.
    void a_record_folder_that_cannot_be_made_shows_the_box()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        QDir(QStringLiteral("Record")).removeRecursively();
        QFile blocker(QStringLiteral("Record"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fixture.seam.asked.clear();
        launch->data_graph_page->get_record_box()->click();
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 5; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();

        QVERIFY(!fixture.seam.asked.isEmpty());
        QCOMPARE(fixture.seam.asked.first().title, QStringLiteral("Error"));
        QCOMPARE(fixture.seam.asked.first().text, QStringLiteral("Failed to save data because the file was opened."));
        QVERIFY(QFileInfo(QStringLiteral("Record")).isFile());
        QVERIFY(launch->recorder.get_file_path().isEmpty());
        QCOMPARE(launch->recorder.get_line_count(), 0u);
    }

    // The disk is full when recording starts: the first lines are lost and
    // said to be; once there is room again the file starts with its header
    // and holds every later line, each counted once.
    void a_file_whose_first_lines_a_full_disk_took_starts_with_its_header()
    {
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fixture.seam.asked.clear();
        launch->data_graph_page->get_record_box()->click();
        {
            CQvFileSizeLimit disk(0);
            QVERIFY(disk.ok());
            launch->update_graph_regs(true);
            QVERIFY(fixture.wait([&] { return !fixture.seam.asked.isEmpty(); }));
            launch->record_future.waitForFinished();
        }
        const int readings = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= readings + 4; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();

        QCOMPARE(fixture.seam.asked.first().text, QStringLiteral("Failed to save data because the file was opened."));
        const QList<QByteArray> lines = record_lines(launch->recorder.get_file_path());
        QVERIFY(lines.size() >= 3);
        QCOMPARE(lines.first(), QByteArray("Time,CH0_CFG,CH1_CFG,CH2_CFG,CH3_CFG,SCANPERIOD,CHIP_ID,ID"));
        for (const QByteArray &line : lines)
            QCOMPARE(line.count(','), 7);
        QCOMPARE(launch->recorder.get_line_count(), quint32(lines.size()));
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

    // A page's loop reads the identity (0x00) and CH0_CFG (0x10) from a
    // slow board; its next reading waits for its turn behind two field
    // writes on CH0_CFG when the engineer clicks the page's Clear, then
    // Disconnect: the waiting reading is refused and the loop ends. No
    // reading is left to end, and the Clear is done: every history the
    // page charts is empty.
    void a_clear_while_the_reading_waits_is_done_when_it_is_refused_data()
    {
        QTest::addColumn<bool>("custom");  // the custom graph page's loop
        QTest::newRow("data graph page") << false;
        QTest::newRow("custom graph page") << true;
    }

    void a_clear_while_the_reading_waits_is_done_when_it_is_refused()
    {
        QFETCH(bool, custom);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        auto *launch = pages.launch;
        fill_pages(launch);
        CQvCustomGraphModule *custom_page = pages.custom;
        CQvDataGraphModule *page = pages.page;
        pages.enter(custom);
        const QList<quint32> *identity = pages.identity_of(custom);
        const QList<quint32> *ch0 = pages.ch0_of(custom);
        CQvChipRegField *cap1 =
            launch->auto_layout->get_flds_by_name({QStringLiteral("CAP1_CH0")}).value(QStringLiteral("CAP1_CH0"));
        QVERIFY(cap1 != nullptr);
        fixture.board()->set_latency(100);
        (custom ? custom_page->get_panel()->get_start_button() : page->get_start_button())->click();
        QVERIFY(fixture.wait([&] { return ch0->size() >= 2 && identity->size() >= 2; }));

        // The second write waits for the first one's answer, and the next
        // reading for the second write.
        for (quint32 value : {5u, 7u}) {
            cap1->set_value(value);
            QVERIFY(launch->build_field_write_job({cap1}, true, true, nullptr, nullptr));
        }
        if (custom)
            QVERIFY(fixture.wait([&] { return fixture.requests_at(0x10).contains(QStringLiteral("W7")); }));
        else
            QVERIFY(fixture.wait([&] { return launch->reading_waits; }));
        if (custom)
            custom_page->get_panel()->get_clear_button()->click();
        else
            launch->clear_cache(QVariant());
        QVERIFY(click_disconnect(launch));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!launch->refresh_running && !custom_page->is_refresh_running());

        QCOMPARE(identity->size(), 0);
        QCOMPARE(ch0->size(), 0);
    }

    // The histories are full (a long run) when a reading fails half way
    // (the chip stops answering once the board took the reading's first
    // request, which reads the identity): nothing of the reading lands, and
    // every history holds what it held before, so that the curves of a
    // chart stay in step.
    void a_reading_that_fails_half_way_in_full_histories_lands_nothing_data()
    {
        QTest::addColumn<bool>("custom");  // the custom graph page's loop
        QTest::newRow("data graph page") << false;
        QTest::newRow("custom graph page") << true;
    }

    void a_reading_that_fails_half_way_in_full_histories_lands_nothing()
    {
        QFETCH(bool, custom);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        auto *launch = pages.launch;
        CQvCustomGraphModule *custom_page = pages.custom;
        pages.enter(custom);
        QPushButton *start = pages.start_button(custom);
        const QList<quint32> *identity = pages.identity_of(custom);
        const QList<quint32> *ch0 = pages.ch0_of(custom);
        CQvChipRegField *scan = launch->graph_groups.tail_fields.value(QStringLiteral("SCANPERIOD"));
        const int full = CQvChipRegister::k_history_capacity;

        start->click();
        QVERIFY(fixture.wait([&] { return identity->size() >= full && ch0->size() >= full; }, 60000));
        // A reading the board has just taken the first request of.
        fixture.board()->set_latency(100);
        int asked = fixture.requests_at(0x00).size();
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x00).size() > asked; }));
        asked = fixture.requests_at(0x00).size();
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x00).size() > asked; }));
        fixture.board()->set_device_absent(k_dev, true);
        const QList<quint32> identity_before = *identity;
        const QList<quint32> ch0_before = *ch0;
        const QList<quint32> scan_before = scan != nullptr ? *scan->get_value_history() : QList<quint32>();
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x00).size() > asked; }, 30000));
        start->click();
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle() && launch->lifecycle.reading == 0; }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!launch->refresh_running && !custom_page->is_refresh_running());

        QCOMPARE(identity->size(), ch0->size());
        QCOMPARE(*identity, identity_before);
        QCOMPARE(*ch0, ch0_before);
        if (!custom && scan != nullptr)
            QCOMPARE(*scan->get_value_history(), scan_before);
    }

    // The scan period is a field over two registers, its high byte in
    // CH0_CFG (0x10) and its low byte in CTRL (0x01), listed in that order;
    // a reading reads 0x00-0x01, then 0x10-0x13. Once CH0_CFG changed on
    // the chip, every sample the loop takes holds what the chip held in
    // both registers when it was read.
    void a_field_over_two_registers_takes_one_reading_s_value()
    {
        CQvSensorRefFixture fixture;
        const QString regs = QStringLiteral("Config/qsr301/user/qsr301_regs.xml");
        QFile file(regs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const QByteArray old_field("<Reg name=\"CTRL\" bitr=\"7\" bitf=\"0\" len=\"8\"/>");
        QVERIFY(text.contains(old_field));
        text.replace("<Field name=\"SCANPERIOD\" block=\"Chip\" type=\"Spin\" len=\"8\">",
                     "<Field name=\"SCANPERIOD\" block=\"Chip\" type=\"Spin\" len=\"16\">");
        text.replace(old_field, "<Reg name=\"CH0_CFG\" bitr=\"0\" bitf=\"8\" len=\"8\"/>" + old_field);
        text.replace("<Det start=\"0\" interval=\"1\" min=\"0\" max=\"255\"/>\n        </Field>\n        <Field name=\"TOUCH_TIME_PERIOD\"",
                     "<Det start=\"0\" interval=\"1\" min=\"0\" max=\"65535\"/>\n        </Field>\n        <Field name=\"TOUCH_TIME_PERIOD\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        auto *launch = fixture.make<CGraphLaunch>(QStringLiteral("QSR301"));
        for (auto it = launch->file_digests.begin(); it != launch->file_digests.end(); ++it) {
            if (it.key().compare(QStringLiteral("Config/qsr301/user/qsr301_regs.xml"), Qt::CaseInsensitive) == 0)
                it.value() = QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
        }
        QVERIFY(launch->start_log());
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        QVERIFY(fixture.link());
        launch->comm->set_chip_connected(true);
        launch->data_graph_page->get_shown_charts() = {0, 1};
        CQvChipRegField *scan = launch->graph_groups.tail_fields.value(QStringLiteral("SCANPERIOD"));
        QVERIFY(scan != nullptr);
        QCOMPARE(scan->register_count(), 2);
        const QList<quint32> *history = scan->get_value_history();

        fixture.board()->set_register_value(k_dev, 0x10, 0x11);
        fixture.board()->set_register_value(k_dev, 0x01, 0x22u << 7);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(!history->isEmpty());
        QCOMPARE(history->last(), 0x1122u);
        const int before = history->size();

        fixture.board()->set_register_value(k_dev, 0x10, 0x33);
        launch->data_graph_page->get_record_box()->click();
        launch->update_graph_regs(true);
        const int readings = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= readings + 2; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));
        launch->record_future.waitForFinished();
        // The record takes the same samples.
        const QList<QByteArray> lines = record_lines(launch->recorder.get_file_path());
        QVERIFY(lines.size() >= 3);
        const int column = lines.first().split(',').indexOf("SCANPERIOD");
        QVERIFY(column > 0);
        QStringList cells;
        QStringList expected_cells;
        for (int i = 1; i < lines.size(); ++i) {
            cells << QString::fromLatin1(lines.at(i).split(',').value(column));
            expected_cells << QString::number(0x3322);
        }
        QVERIFY(history->size() >= before + 2);
        QStringList samples;
        QStringList expected;
        for (int i = before; i < history->size(); ++i) {
            samples << QString::number(history->at(i), 16);
            expected << QStringLiteral("3322");
        }
        QCOMPARE(QStringLiteral("chart %1, record %2").arg(samples.join(' '), cells.join(' ')),
                 QStringLiteral("chart %1, record %2").arg(expected.join(' '), expected_cells.join(' ')));
    }

    // A page's reading is half way (its first register answered, the next
    // on its way: slow board) when the engineer stops its loop, leaves its
    // tab (and maybe clicks Clear on the other page, whose charts draw the
    // same register histories), starts it again, or disconnects. Once the
    // reading has ended, the histories of its two registers are in step:
    // the reading landed whole, or nothing of it stayed.
    void a_reading_ended_half_way_by_its_page_leaves_the_histories_in_step_data()
    {
        QTest::addColumn<bool>("custom_reads");  // the reading half way is the custom graph's
        QTest::addColumn<QString>("action");
        QTest::newRow("custom graph Stop") << true << QStringLiteral("stop");
        QTest::newRow("custom graph tab left") << true << QStringLiteral("tab");
        QTest::newRow("custom graph tab left, data graph Clear") << true << QStringLiteral("tab clear");
        QTest::newRow("data graph Stop") << false << QStringLiteral("stop");
        QTest::newRow("data graph tab left") << false << QStringLiteral("tab");
        QTest::newRow("data graph tab left, custom graph Clear") << false << QStringLiteral("tab clear");
        QTest::newRow("custom graph Stop and Start") << true << QStringLiteral("stop start");
        QTest::newRow("custom graph tab left and entered") << true << QStringLiteral("tab enter");
        QTest::newRow("data graph Stop and Start") << false << QStringLiteral("stop start");
        QTest::newRow("custom graph reading, Disconnect") << true << QStringLiteral("disconnect");
        QTest::newRow("data graph reading, Disconnect") << false << QStringLiteral("disconnect");
    }

    void a_reading_ended_half_way_by_its_page_leaves_the_histories_in_step()
    {
        QFETCH(bool, custom_reads);
        QFETCH(QString, action);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        auto *launch = pages.launch;
        CQvCustomGraphModule *custom = pages.custom;
        // The reading page's histories.
        const QList<quint32> *identity = pages.identity_of(custom_reads);
        const QList<quint32> *ch0 = pages.ch0_of(custom_reads);
        QPushButton *start = pages.start_button(custom_reads);

        if (!custom_reads) {
            // The custom graph page has charted its rows before.
            pages.enter(true);
            pages.start_button(true)->click();
            QVERIFY(fixture.wait([&] { return pages.custom_ch0->size() >= 1; }));
            QVERIFY(pages.stop(fixture, true));
        }
        QVERIFY(pages.start_then_slow(fixture, custom_reads, 300));
        // The reading's first register has answered, the second not yet.
        QVERIFY(fixture.wait([&] { return identity->size() > ch0->size(); }, 30000));
        if (action.startsWith(QStringLiteral("stop"))) {
            start->click();
        } else if (action == QStringLiteral("disconnect")) {
            QVERIFY(click_disconnect(launch));
            QVERIFY(fixture.wait([&] { return !launch->refresh_running && !custom->is_refresh_running(); }, 30000));
        } else {
            pages.enter(!custom_reads);
            if (action.endsWith(QStringLiteral("clear")) && custom_reads)
                launch->clear_cache(QVariant());
            else if (action.endsWith(QStringLiteral("clear")))
                custom->clear_cache(QVariant());
        }
        if (action.endsWith(QStringLiteral("start")) || action.endsWith(QStringLiteral("enter"))) {
            // Started again while the reading is still with the board.
            if (action.endsWith(QStringLiteral("start")))
                start->click();
            else
                pages.enter(custom_reads);
            QVERIFY(launch->refresh_running || custom->is_refresh_running());
            const int again = ch0->size();
            QVERIFY(fixture.wait([&] { return ch0->size() >= again + 2; }, 30000));
            start->click();
        }
        QVERIFY(!launch->refresh_running && !custom->is_refresh_running());
        QVERIFY(fixture.wait([&] { return launch->comm->is_idle() && launch->lifecycle.reading == 0; }, 30000));
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(QStringLiteral("identity %1, CH0_CFG %2").arg(identity->size()).arg(ch0->size()),
                 QStringLiteral("identity %1, CH0_CFG %1").arg(ch0->size()));
        const QList<quint32> *other_identity = pages.identity_of(!custom_reads);
        const QList<quint32> *other_ch0 = pages.ch0_of(!custom_reads);
        QCOMPARE(QStringLiteral("identity %1, CH0_CFG %2").arg(other_identity->size()).arg(other_ch0->size()),
                 QStringLiteral("identity %1, CH0_CFG %1").arg(other_ch0->size()));
    }

    // A write of CAP1_CH0 (CH0_CFG bits 0..3), or the register bar's Read,
    // while the loop reads: the charted histories hold one sample per
    // reading, of every register, so that the curves stay in step; the
    // write's answer and the engineer's Read are no reading.
    void a_write_during_the_loop_keeps_the_curves_in_step_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("field write") << QStringLiteral("field");
        QTest::newRow("instant write") << QStringLiteral("instant");
        QTest::newRow("register Read") << QStringLiteral("read");
    }

    void a_write_during_the_loop_keeps_the_curves_in_step()
    {
        QFETCH(QString, how);
        CQvSensorRefFixture fixture;
        CGraphLaunch *launch = start_linked(fixture);
        QVERIFY(launch != nullptr);
        fill_pages(launch);
        const QList<quint32> *identity = reg_at(launch, 0x00)->get_value_history();
        const QList<quint32> *ch0 = reg_at(launch, 0x10)->get_value_history();
        CQvChipRegField *cap1 =
            launch->auto_layout->get_flds_by_name({QStringLiteral("CAP1_CH0")}).value(QStringLiteral("CAP1_CH0"));
        QVERIFY(cap1 != nullptr);
        fixture.board()->set_register_value(k_dev, 0x10, 0x0120);
        launch->update_graph_regs(true);
        QVERIFY(fixture.wait([&] { return launch->readings >= 2; }));
        if (how == QStringLiteral("read")) {
            CQvChipRegister *reg = reg_at(launch, 0x10);
            launch->auto_layout->get_register_bar()->get_read_button()->click();
            // On its way, or waiting for its turn.
            QVERIFY(!reg->may_send_now(true));
            QVERIFY(fixture.wait([&] { return reg->may_send_now(true); }));
        } else if (how == QStringLiteral("instant")) {
            QVERIFY(cap1->get_value_control() != nullptr);
            cap1->set_instant_write(true);
            cap1->get_value_control()->set_value(5);
        } else {
            cap1->set_value(5);
            QVERIFY(launch->build_field_write_job({cap1}, true, true, nullptr, nullptr));
        }
        if (how != QStringLiteral("read"))
            QVERIFY(fixture.wait([&] { return fixture.board()->register_value(k_dev, 0x10) == 0x0125u; }));
        const int readings = launch->readings;
        QVERIFY(fixture.wait([&] { return launch->readings >= readings + 2; }));
        launch->close_graph_module(false);
        QVERIFY(qv_drain_comm(launch->comm));

        QStringList samples;
        for (quint32 v : *ch0)
            samples << QString::number(v, 16);
        QCOMPARE(QStringLiteral("%1 readings, identity %2 samples, CH0_CFG %3 samples: %4")
                     .arg(launch->readings).arg(identity->size()).arg(ch0->size()).arg(samples.join(' ')),
                 QStringLiteral("%1 readings, identity %1 samples, CH0_CFG %1 samples: %2")
                     .arg(launch->readings).arg(samples.join(' ')));
    }
    // The custom graph page stopped while its next reading is with the board
    // (nothing of it answered yet), its rows changed, and started again: the
    // new loop's curves are drawn together and stay in step, whatever the
    // reading of the loop before brings.
    void new_rows_started_while_the_last_reading_is_out_stay_in_step_data()
    {
        QTest::addColumn<QList<quint32>>("before");
        QTest::addColumn<QList<quint32>>("after");
        QTest::newRow("a row moved to another register")
            << QList<quint32>{0x00, 0x10} << QList<quint32>{0x11, 0x10};
        QTest::newRow("a row added") << QList<quint32>{0x10} << QList<quint32>{0x10, 0x11};
    }

    void new_rows_started_while_the_last_reading_is_out_stay_in_step()
    {
        QFETCH(QList<quint32>, before);
        QFETCH(QList<quint32>, after);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        CQvCustomGraphModule *custom = pages.custom;
        const auto set_rows = [&](const QList<quint32> &rows) {
            custom->get_line_num_box()->setValue(rows.size());
            for (int i = 0; i < rows.size(); ++i)
                custom->get_address_edits().at(i)->set_value(rows.at(i));
        };
        set_rows(before);
        QPushButton *start = pages.start_button(true);
        const QList<quint32> *ch0 = pages.custom_ch0;
        // A reading has ended; the next one is on its way, unanswered.
        QVERIFY(pages.start_then_slow(fixture, true, 300));
        const int ended = ch0->size();
        start->click();
        QVERIFY(!custom->is_refresh_running());
        set_rows(after);
        start->click();
        QVERIFY(custom->is_refresh_running());
        QCOMPARE(ch0->size(), 0);
        QVERIFY(ended > 0);
        QVERIFY(fixture.wait([&] { return ch0->size() >= 3; }, 30000));
        QVERIFY(pages.stop(fixture, true));

        QStringList sizes;
        QStringList expected;
        for (quint32 a : after) {
            sizes << QStringLiteral("0x%1: %2").arg(a, 0, 16).arg(drawn(reg_at(pages.launch, a), custom)->size());
            expected << QStringLiteral("0x%1: %2").arg(a, 0, 16).arg(ch0->size());
        }
        QCOMPARE(sizes.join(", "), expected.join(", "));
    }

    // The data graph page's loop charts the four channels; then the
    // engineer runs the custom graph page on CH0_CFG alone (Start, Stop,
    // Start, Stop) and goes back: the Channels chart's curves stay in step,
    // one sample per reading of the data graph page in each.
    void the_custom_graph_page_leaves_the_data_graph_curves_in_step()
    {
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.open(fixture));
        auto *launch = pages.launch;
        CQvCustomGraphModule *custom = pages.custom;
        CQvDataGraphModule *page = pages.page;
        const QList<quint32> *ch0 = reg_at(launch, 0x10)->get_value_history();
        const QList<quint32> *ch1 = reg_at(launch, 0x11)->get_value_history();

        pages.enter(false);
        page->get_start_button()->click();
        QVERIFY(fixture.wait([&] { return launch->readings >= 3; }));
        page->get_start_button()->click();
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(ch0->size(), ch1->size());

        pages.enter(true);
        custom->get_line_num_box()->setValue(1);
        custom->get_address_edits().at(0)->set_value(0x10);
        QPushButton *custom_start = custom->get_panel()->get_start_button();
        for (int run = 0; run < 2; ++run) {
            const int asked = fixture.requests_at(0x10).size();
            custom_start->click();
            QVERIFY(fixture.wait([&] { return fixture.requests_at(0x10).size() >= asked + 2; }));
            custom_start->click();
            QVERIFY(qv_drain_comm(launch->comm));
        }
        pages.enter(false);
        QVERIFY(qv_drain_comm(launch->comm));
        QCOMPARE(ch0->size(), ch1->size());
    }

    // The custom graph page has charted the identity and CH0_CFG (a run);
    // then the engineer goes to the data graph page, which charts the same
    // registers, and runs its loop (the chip's CH0_CFG changed meanwhile),
    // or clicks its Clear, and comes back: the custom graph page's curves
    // hold what its own readings brought, as before.
    void the_data_graph_page_leaves_the_custom_graph_curves_alone_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("data graph readings") << false;
        QTest::newRow("data graph Clear") << true;
    }

    void the_data_graph_page_leaves_the_custom_graph_curves_alone()
    {
        QFETCH(bool, clear);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        auto *launch = pages.launch;
        fixture.board()->set_register_value(k_dev, 0x10, 0x0120);
        pages.enter(true);
        pages.start_button(true)->click();
        QVERIFY(fixture.wait([&] { return pages.custom_ch0->size() >= 2; }));
        QVERIFY(pages.stop(fixture, true));
        const QList<quint32> identity = *pages.custom_identity;
        const QList<quint32> ch0 = *pages.custom_ch0;
        QCOMPARE(identity.size(), ch0.size());

        pages.enter(false);
        if (clear) {
            launch->clear_cache(QVariant());
        } else {
            fixture.board()->set_register_value(k_dev, 0x10, 0x0345);
            pages.start_button(false)->click();
            QVERIFY(fixture.wait([&] { return pages.ch0->size() >= 2; }));
            QVERIFY(pages.stop(fixture, false));
        }
        pages.enter(true);
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(pages.custom->get_panel()->get_chart_entries().first().histories.value(1), pages.custom_ch0);
        QCOMPARE(*pages.custom_identity, identity);
        QCOMPARE(*pages.custom_ch0, ch0);
    }

    // The data graph page's reading of CH0_CFG (0x0120 on the chip) is
    // with a slow board, its identity answered, when the engineer leaves
    // the tab for the custom graph page and clicks Start on CH0_CFG alone
    // (0x0345 on the chip now): that reading lands in the data graph
    // page's curves, and the custom graph page's chart, emptied by its
    // Start, draws its own readings only.
    void a_custom_graph_start_charts_only_its_own_readings()
    {
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        pages.custom->get_line_num_box()->setValue(1);
        pages.custom->get_address_edits().at(0)->set_value(0x10);
        fixture.board()->set_register_value(k_dev, 0x10, 0x0120);
        QVERIFY(pages.start_then_slow(fixture, false, 300));
        const int asked = fixture.requests_at(0x10).size();
        QVERIFY(fixture.wait([&] { return fixture.requests_at(0x10).size() > asked; }, 30000));
        const int before = pages.ch0->size();
        fixture.board()->set_register_value(k_dev, 0x10, 0x0345);
        pages.enter(true);
        pages.start_button(true)->click();
        QVERIFY(pages.custom->is_refresh_running());
        QVERIFY(fixture.wait([&] { return pages.custom_ch0->size() >= 2; }, 30000));
        QVERIFY(pages.stop(fixture, true));

        QCOMPARE(pages.ch0->size(), before + 1);
        QCOMPARE(pages.ch0->last(), 0x0120u);
        QCOMPARE(pages.custom->get_panel()->get_chart_entries().first().histories.value(0), pages.custom_ch0);
        QStringList charted;
        QStringList expected;
        for (quint32 value : *pages.custom_ch0) {
            charted << QString::number(value, 16);
            expected << QStringLiteral("345");
        }
        QCOMPARE(charted.join(' '), expected.join(' '));
    }

    // The two pages' loops read CH0_CFG by turns (Start, readings, Stop),
    // the chip's value another at each turn: the data graph page's curve
    // holds the readings of its turns alone, in step with CH1_CFG's, and
    // the custom graph page's those of its last turn (its Start empties
    // its curves).
    void a_register_read_by_both_pages_by_turns_keeps_each_page_s_readings_data()
    {
        QTest::addColumn<QString>("turns");  // d: a data graph turn, c: a custom graph turn
        QTest::newRow("data, custom, data") << QStringLiteral("dcd");
        QTest::newRow("custom, data, custom") << QStringLiteral("cdc");
        QTest::newRow("custom, data, custom, data") << QStringLiteral("cdcd");
    }

    void a_register_read_by_both_pages_by_turns_keeps_each_page_s_readings()
    {
        QFETCH(QString, turns);
        CQvSensorRefFixture fixture;
        STwoPages pages;
        QVERIFY(pages.set_up(fixture));
        auto *launch = pages.launch;
        // The values of each run of equal samples, oldest first.
        const auto runs = [](const QList<quint32> *history) {
            QStringList values;
            for (quint32 value : *history) {
                const QString text = QString::number(value, 16);
                if (values.isEmpty() || values.last() != text)
                    values << text;
            }
            return values.join(' ');
        };
        QStringList data_values;
        QString custom_values;
        quint32 value = 0x0100;
        for (const QChar turn : turns) {
            const bool custom_page = turn == QLatin1Char('c');
            value += 0x0111;
            fixture.board()->set_register_value(k_dev, 0x10, value);
            const QList<quint32> *ch0 = pages.ch0_of(custom_page);
            pages.enter(custom_page);
            const int samples = custom_page ? 0 : ch0->size();
            pages.start_button(custom_page)->click();
            QVERIFY(fixture.wait([&] { return ch0->size() >= samples + 2; }));
            QVERIFY(pages.stop(fixture, custom_page));
            if (custom_page)
                custom_values = QString::number(value, 16);
            else
                data_values << QString::number(value, 16);
        }

        QCOMPARE(runs(pages.ch0), data_values.join(' '));
        QCOMPARE(pages.ch0->size(), reg_at(launch, 0x11)->get_value_history()->size());
        QCOMPARE(runs(pages.custom_ch0), custom_values);
        QCOMPARE(pages.custom_identity->size(), pages.custom_ch0->size());
    }
};

QTEST_MAIN(TestSensorGraphReading)
#include "test_sensor_graph_reading.moc"
