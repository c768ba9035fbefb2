// Register groups of the sensor launcher's graphs: groups, tails and curves
// from the graph configuration, lamps by user level, the registers a
// reading reads by link kind, the display flags while the graph refreshes
// and after it stops, clearing, and the record columns of the groups.

#include <QtTest>

#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "sensor/sensor_graph_groups.h"

#include <memory>
#include <vector>

namespace {

// Registers at bus addresses 1..count, named "R<address>", and fields by
// name; the lookups find them as the register layout does.
struct SModel
{
    // Owns the registers. The groups under test keep raw pointers to them, so the model has to
    // outlive any groups built from it.
    std::vector<std::unique_ptr<CQvChipRegister>> regs;
    // Owns the fields that were given no register, such as DEBUG_STATE.
    std::vector<std::unique_ptr<CQvChipRegField>> loose;
    // Finds fields by name without owning them. Being a QMap it iterates in name order, so STATE_A
    // comes before STATE_B although STATE_B is added first.
    QMap<QString, CQvChipRegField *> fields;

    // The 16 data bits set here are what record_value_bits() is later expected to report, and they
    // make 0xFFFF appear as -1 in the recorded line.
    explicit SModel(int count)
    {
        for (int a = 1; a <= count; ++a) {
            regs.push_back(std::make_unique<CQvChipRegister>(nullptr, nullptr, false, QString(), QString()));
            regs.back()->set_name(QStringLiteral("R%1").arg(a));
            regs.back()->set_addr(quint32(a));
            regs.back()->set_data_bits(16);
        }
    }

    // Address 1 sits at index 0. An address outside 1..count makes at() throw instead of returning
    // a wrong register.
    CQvChipRegister *reg(int address) { return regs.at(size_t(address - 1)).get(); }

    // A field of the register at address (or of none).
    CQvChipRegField *field(const QString &name, int address = 0)
    {
        auto *f = new CQvChipRegField(nullptr, nullptr);
        f->set_name(name);
        if (address > 0)
            reg(address)->add_field(f);
        else
            loose.emplace_back(f);
        fields.insert(name, f);
        return f;
    }

    // Returns registers in the order asked for and leaves out addresses that have none, so the
    // result can be shorter than the request. The lambda captures this and must not be called
    // after the model is gone.
    CQvSensorGraphGroups::RegLookup regs_of()
    {
        return [this](const QList<quint32> &addresses) {
            QList<CQvChipRegister *> found;
            for (quint32 a : addresses) {
                for (const auto &r : regs) {
                    if (r->get_bus_addr() == a) {
                        found << r.get();
                        break;
                    }
                }
            }
            return found;
        };
    }

    // The result is keyed by name, so the order of the request is lost, and an unknown name is
    // simply absent, not mapped to null. Code that needs the configured order has to keep the name
    // list beside it.
    CQvSensorGraphGroups::FieldLookup fields_of()
    {
        return [this](const QStringList &names) {
            QMap<QString, CQvChipRegField *> found;
            for (const QString &name : names) {
                if (fields.contains(name))
                    found.insert(name, fields.value(name));
            }
            return found;
        };
    }
};

// Makes each curve a register curve (source_kind 0) named after its address, so address 3 gives
// "C3". The tests use these names to tell which curves survived the build.
SQvGraphChartInfo chart_of(const QString &name, const QList<int> &register_sources)
{
    SQvGraphChartInfo chart;
    chart.name = name;
    for (int source : register_sources) {
        SQvGraphCurveInfo curve;
        curve.source_kind = 0;
        curve.source_number = source;
        curve.plot_item.name = QStringLiteral("C%1").arg(source);
        chart.curves << curve;
    }
    return chart;
}

// Keeps order and duplicates, so comparisons against the result also check the reading order and
// repeated reads.
QList<int> addresses_of(const QList<CQvChipRegister *> &regs)
{
    QList<int> list;
    for (const CQvChipRegister *r : regs)
        list << int(r->get_bus_addr());
    return list;
}

// Channels 1..8 (per channel, tail fields TOUCH and PROX on 7 and 8), a
// plain group 10, 11 shown to users, a debug group 12; a lamp item for
// users and one for debug only; status registers 20, 21; range 1..3.
struct SGraph
{
    // 24 registers cover every address used by the groups and the status list, while address 99 of
    // the Noise chart stays without a register.
    SModel model{24};
    SQvSensorGraphConfig config;

    // Groups and charts are listed in parallel: chart 0 belongs to group 0, and so on. A new group
    // therefore needs its chart at the same index, and the expected chart counts change with it.
    SGraph()
    {
        model.field(QStringLiteral("TOUCH"), 7);
        model.field(QStringLiteral("PROX"), 8);
        model.field(QStringLiteral("STATE_B"), 20);
        model.field(QStringLiteral("STATE_A"), 21);
        model.field(QStringLiteral("DEBUG_STATE"));

        SQvSensorGraphGroup channels;
        channels.shown_to_users = true;
        channels.per_channel = true;
        // With the channel count of 4 and two tail fields, the first four and the last two
        // addresses are kept; 5 and 6 drop out.
        channels.addresses = {1, 2, 3, 4, 5, 6, 7, 8};
        channels.field_names = QStringList{QStringLiteral("TOUCH"), QStringLiteral("PROX")};
        SQvSensorGraphGroup plain;
        plain.shown_to_users = true;
        plain.addresses = {10, 11};
        SQvSensorGraphGroup debug_only;
        debug_only.addresses = {12};
        config.groups = {channels, plain, debug_only};

        // The two zeros only reserve places for the tail curves, which the next lines turn into
        // field curves. Their names stay "C0", which is why the expected curve list ends in two of
        // them.
        SQvGraphChartInfo raw = chart_of(QStringLiteral("Raw"), {1, 2, 3, 4, 5, 6, 0, 0});
        raw.curves[6].source_kind = 1;
        raw.curves[6].source_name = QStringLiteral("TOUCH");
        raw.curves[7].source_kind = 1;
        raw.curves[7].source_name = QStringLiteral("PROX");
        config.charts = {raw, chart_of(QStringLiteral("Noise"), {10, 99}), chart_of(QStringLiteral("Debug"), {12})};

        SQvSensorStatusItem users;
        users.timed = true;
        // Bit n stands for user level n, matching the 1u << level in build(): level 1 gives 0x2,
        // which meets 0x3, while level 2 gives 0x4 and meets only the debug item.
        users.level_mask = 0x3;  // customer and user
        users.title = QStringLiteral("State");
        // STATE_B stands before STATE_A to tell configured order from name order, and MISSING
        // names no field in the model, which exercises the failed lookup.
        users.field_names =
            QStringList{QStringLiteral("STATE_B"), QStringLiteral("STATE_A"), QStringLiteral("MISSING")};
        SQvSensorStatusItem debug;
        debug.level_mask = 0x4;
        debug.title = QStringLiteral("Debug");
        debug.field_names = QStringList{QStringLiteral("DEBUG_STATE")};
        config.status_items = {users, debug};
        config.status_addresses = {20, 21};
        config.first_address = 1;
        config.last_address = 3;
    }

    // Builds groups from the current config, so a test may change config and build again on the
    // same registers and histories. The chart and lamp lists are optional and may be null. The
    // returned groups point into this model.
    CQvSensorGraphGroups build(bool debug, quint8 level, QList<SQvGraphChartInfo> *charts = nullptr,
                               QList<SQvGraphStatusInfo> *lamps = nullptr, bool range_off = false)
    {
        CQvSensorGraphGroups groups;
        CQvSensorGraphGroups::SInputs inputs;
        inputs.channel_count = 4;
        inputs.debug = debug;
        inputs.level = level;
        inputs.level_mask = 1u << level;
        inputs.range_reading_off = range_off;
        groups.build(config, inputs, model.regs_of(), model.fields_of(), charts, lamps);
        return groups;
    }
};

}  // namespace

Q_DECLARE_METATYPE(QList<quint16>)

class CQvSensorGraphGroupsTest : public QObject
{
    Q_OBJECT

private slots:
    // Four channels and two tail names cut addresses 1..8 to 1, 2, 3, 4, 7, 8, and the eight Raw
    // curves are cut the same way. Registers 7 and 8 count as split because their tail fields are
    // plotted in place of the whole register.
    void per_channel_group_takes_its_channels_and_its_tail()
    {
        SGraph graph;
        QList<SQvGraphChartInfo> charts;
        const CQvSensorGraphGroups groups = graph.build(false, 1, &charts);
        QCOMPARE(groups.group_regs.size(), 2);
        QCOMPARE(addresses_of(groups.group_regs.at(0)), (QList<int>{1, 2, 3, 4, 7, 8}));
        QCOMPARE(groups.split_addresses, (QList<quint32>{7, 8}));
        QCOMPARE(addresses_of(groups.split_regs), (QList<int>{7, 8}));
        QCOMPARE(groups.tail_names, (QStringList{"TOUCH", "PROX"}));
        QCOMPARE(groups.tail_fields.size(), 2);

        QCOMPARE(charts.size(), 2);
        const SQvGraphChartInfo &raw = charts.at(0);
        QStringList curves;
        for (const SQvGraphCurveInfo &curve : raw.curves)
            curves << curve.plot_item.name;
        QCOMPARE(curves, (QStringList{"C1", "C2", "C3", "C4", "C0", "C0"}));
        // These compare pointers, not contents: the curve must refer to the register's or field's
        // own history, so that later readings reach the chart.
        QVERIFY(raw.curves.at(0).history == graph.model.reg(1)->get_value_history());
        QVERIFY(raw.curves.at(4).history == graph.model.fields.value("TOUCH")->get_value_history());
        QVERIFY(raw.curves.at(5).history == graph.model.fields.value("PROX")->get_value_history());
        // A register curve whose address is no group register keeps none.
        QVERIFY(charts.at(1).curves.at(0).history == graph.model.reg(10)->get_value_history());
        QVERIFY(charts.at(1).curves.at(1).history == nullptr);
    }

    void groups_hidden_from_users_exist_only_in_debug_mode()
    {
        SGraph graph;
        QList<SQvGraphChartInfo> charts;
        CQvSensorGraphGroups user = graph.build(false, 1, &charts);
        QCOMPARE(charts.size(), 2);
        QVERIFY(!user.all_regs.contains(graph.model.reg(12)));
        // Neither read with every group nor recorded.
        QVERIFY(!user.registers_to_read(0, false, false, {0, 1}, true).contains(graph.model.reg(12)));
        CQvSensorRecordPlan plan;
        user.build_record_plan(&plan, 0xFFFF);
        QVERIFY(!plan.header().contains("R12"));

        charts.clear();
        // Debug mode brings in group 2 together with its chart; the list is cleared beforehand so
        // that the count of 3 covers this build alone.
        CQvSensorGraphGroups debug = graph.build(true, 2, &charts);
        QCOMPARE(charts.size(), 3);
        QCOMPARE(charts.at(2).name, QStringLiteral("Debug"));
        QCOMPARE(addresses_of(debug.group_regs.at(2)), QList<int>{12});
        debug.build_record_plan(&plan, 0xFFFF);
        QVERIFY(plan.header().contains("R12"));
    }

    void lamps_follow_the_user_level()
    {
        SGraph graph;
        QList<SQvGraphStatusInfo> lamps;
        const CQvSensorGraphGroups user = graph.build(false, 1, nullptr, &lamps);
        QCOMPARE(lamps.size(), 1);
        QCOMPARE(lamps.at(0).title, QStringLiteral("State"));
        QCOMPARE(lamps.at(0).lamp_names, (QStringList{"STATE_B", "STATE_A", "MISSING"}));
        // One history per lamp; a missing field has none.
        QCOMPARE(lamps.at(0).histories.size(), 3);
        QVERIFY(lamps.at(0).histories.at(0) == graph.model.fields.value("STATE_B")->get_value_history());
        QVERIFY(lamps.at(0).histories.at(2) == nullptr);
        // timed_names keeps the configured order and the missing name, while timed_fields holds
        // just the fields found, sorted by name.
        QCOMPARE(user.timed_names, (QStringList{"STATE_B", "STATE_A", "MISSING"}));
        QCOMPARE(user.timed_fields.keys(), (QStringList{"STATE_A", "STATE_B"}));
        QCOMPARE(addresses_of(user.status_regs), (QList<int>{20, 21}));

        lamps.clear();
        const CQvSensorGraphGroups debug = graph.build(true, 2, nullptr, &lamps);
        QCOMPARE(lamps.size(), 1);
        QCOMPARE(lamps.at(0).title, QStringLiteral("Debug"));
        // The Debug item is not marked as timed, so it shows a lamp without adding a timed name.
        QVERIFY(debug.timed_names.isEmpty());
    }

    // The addresses column is the exact reading order. Charts follow the order in which they are
    // listed as shown, so {1, 0} puts 10 and 11 before the channels.
    void registers_by_link_kind_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("range_off");
        QTest::addColumn<bool>("status_shown");
        QTest::addColumn<QList<quint16>>("shown");
        QTest::addColumn<bool>("all_groups");
        QTest::addColumn<QList<int>>("addresses");
        QTest::newRow("IIC, shown charts")
            << 0 << false << false << QList<quint16>{1, 0} << false << QList<int>{10, 11, 1, 2, 3, 4, 7, 8};
        QTest::newRow("IIC, status lamps first")
            << 0 << false << true << QList<quint16>{1} << false << QList<int>{20, 21, 10, 11};
        // The shown chart comes first and all groups follow, so 10 and 11 appear twice.
        // registers_to_read leaves such repeats in; unique_registers removes them.
        QTest::newRow("IIC, all groups") << 0 << false << false << QList<quint16>{1} << true
                                         << QList<int>{10, 11, 1, 2, 3, 4, 7, 8, 10, 11};
        QTest::newRow("IIC, a chart index without group")
            << 0 << false << false << QList<quint16>{7} << false << QList<int>{};
        QTest::newRow("SPI reads nothing") << 1 << false << true << QList<quint16>{0} << false << QList<int>{};
        // Range reading replaces the whole selection: neither the status registers nor the shown
        // chart is added to 1..3. With it off, the next row gets the same order as IIC.
        QTest::newRow("ADB, range reading") << 2 << false << true << QList<quint16>{0} << false << QList<int>{1, 2, 3};
        QTest::newRow("ADB, range reading off")
            << 2 << true << true << QList<quint16>{1} << false << QList<int>{20, 21, 10, 11};
        QTest::newRow("driver bridge reads nothing")
            << 5 << false << false << QList<quint16>{0} << false << QList<int>{};
    }

    void registers_by_link_kind()
    {
        QFETCH(int, link);
        QFETCH(bool, range_off);
        QFETCH(bool, status_shown);
        QFETCH(QList<quint16>, shown);
        QFETCH(bool, all_groups);
        QFETCH(QList<int>, addresses);
        SGraph graph;
        // range_off goes both into the build, which decides whether range registers exist, and
        // into the reading call below; the two have to agree.
        const CQvSensorGraphGroups groups = graph.build(false, 1, nullptr, nullptr, range_off);
        QCOMPARE(addresses_of(groups.registers_to_read(link, range_off, status_shown, shown, all_groups)), addresses);
        // Range registers are made only while range reading is on.
        QCOMPARE(groups.range_regs.isEmpty(), range_off);
    }

    void display_flags_while_refreshing_and_after()
    {
        SGraph graph;
        CQvSensorGraphGroups groups = graph.build(false, 1);
        const QList<CQvChipRegister *> to_read = groups.registers_to_read(0, false, true, {0}, false);
        QCOMPARE(addresses_of(to_read), (QList<int>{20, 21, 1, 2, 3, 4, 7, 8}));
        // The 2 covers the status registers 20 and 21 at the front of the list; what follows is
        // treated as chart registers. The order from registers_to_read must therefore be kept up
        // to this call.
        groups.switch_refresh_flags(to_read, 2);

        // Status registers: the pages follow, no history.
        for (int a : {20, 21}) {
            CQvChipRegister *r = graph.model.reg(a);
            QVERIFY(r->is_refreshable());
            QVERIFY(!r->is_storable());
            QVERIFY(!r->row_display);
        }
        // Chart registers: histories only.
        for (int a : {1, 4}) {
            CQvChipRegister *r = graph.model.reg(a);
            QVERIFY(!r->is_refreshable());
            QVERIFY(r->is_storable());
            QVERIFY(!r->row_display);
        }
        // Split registers: histories, and their fields are fed.
        for (int a : {7, 8}) {
            CQvChipRegister *r = graph.model.reg(a);
            QVERIFY(r->is_refreshable());
            QVERIFY(r->is_storable());
            QVERIFY(!r->row_display);
        }
        // Tail and status fields: histories without following on the page.
        for (const char *name : {"TOUCH", "PROX", "STATE_A", "STATE_B"}) {
            CQvChipRegField *f = graph.model.fields.value(QLatin1String(name));
            QVERIFY(f->is_storable());
            QVERIFY(!f->control_display);
            QVERIFY(!f->is_refreshable());
        }

        // Takes the same list as the switch, so each register changed for the refresh is put back
        // to showing its row and keeping no history.
        groups.restore_flags(to_read);
        for (CQvChipRegister *r : to_read) {
            QVERIFY(r->is_refreshable());
            QVERIFY(!r->is_storable());
            QVERIFY(r->row_display);
        }
        for (const char *name : {"TOUCH", "PROX"}) {
            CQvChipRegField *f = graph.model.fields.value(QLatin1String(name));
            QVERIFY(!f->is_storable());
            QVERIFY(f->control_display);
            QVERIFY(f->is_refreshable());
        }
        // Unlike the tail fields, the status fields stay non-refreshable after the restore.
        for (const char *name : {"STATE_A", "STATE_B"}) {
            CQvChipRegField *f = graph.model.fields.value(QLatin1String(name));
            QVERIFY(!f->is_storable());
            QVERIFY(f->control_display);
            QVERIFY(!f->is_refreshable());
        }
    }

    // A register in a status place and in a chart place feeds its lamp's
    // fields and keeps its history; a reading reads it once.
    void a_register_in_two_places_does_what_each_needs()
    {
        SGraph graph;
        CQvSensorGraphGroups groups = graph.build(false, 1);
        CQvChipRegister *status = graph.model.reg(20);
        CQvChipRegister *chart = graph.model.reg(1);
        // Register 20 is in the status part (index 0) and again in the chart part (index 3). The
        // flags must combine: refreshable from the first place, storable from the second. Register
        // 1 repeats within the chart part alone and stays non-refreshable.
        const QList<CQvChipRegister *> to_read{status, graph.model.reg(21), chart, status, chart};
        groups.switch_refresh_flags(to_read, 2);
        QVERIFY(status->is_refreshable());
        QVERIFY(status->is_storable());
        QVERIFY(!status->row_display);
        QVERIFY(!chart->is_refreshable());
        QVERIFY(chart->is_storable());
        // The first occurrence of each register decides its position: 20, 21, 1, 20, 1 becomes 20,
        // 21, 1.
        QCOMPARE(addresses_of(CQvSensorGraphGroups::unique_registers(to_read)), (QList<int>{20, 21, 1}));
    }

    void clearing_empties_group_and_tail_histories()
    {
        SGraph graph;
        CQvSensorGraphGroups groups = graph.build(false, 1);
        // Every register and field gets values first, so what is left after clearing shows exactly
        // how far clear_histories reaches.
        for (const auto &r : graph.model.regs)
            r->set_value_history({1, 2});
        for (CQvChipRegField *f : qAsConst(graph.model.fields))
            f->set_value_history({3});
        groups.clear_histories();
        QVERIFY(graph.model.reg(1)->get_value_history()->isEmpty());
        QVERIFY(graph.model.reg(11)->get_value_history()->isEmpty());
        QVERIFY(graph.model.fields.value("TOUCH")->get_value_history()->isEmpty());
        // Registers and fields outside the groups keep theirs.
        QCOMPARE(graph.model.reg(20)->get_value_history()->size(), 2);
        QCOMPARE(graph.model.fields.value("STATE_A")->get_value_history()->size(), 1);

        // Without tail fields the group registers are still emptied.
        graph.config.groups[0].field_names.clear();
        // The groups have to be built again, since the earlier object still reflects the old
        // config. Register 2 stays in the group as one of the first four channels.
        groups = graph.build(false, 1);
        QVERIFY(groups.tail_fields.isEmpty());
        graph.model.reg(2)->set_value_history({5});
        groups.clear_histories();
        QVERIFY(graph.model.reg(2)->get_value_history()->isEmpty());
    }

    void record_columns_of_the_groups()
    {
        SGraph graph;
        const CQvSensorGraphGroups groups = graph.build(false, 1);
        CQvSensorRecordPlan plan;
        groups.build_record_plan(&plan, CQvSensorRecordPlan::widen_key(-1));
        // Columns run group by group, with split registers 7 and 8 replaced by their fields. The
        // status columns come last in name order, and MISSING gets none.
        QCOMPARE(plan.header(), QByteArray("Time,R1,R2,R3,R4,TOUCH,PROX,R10,R11,STATE_A,STATE_B\n"));
        QCOMPARE(groups.record_value_bits(), 16);

        for (int a : {1, 2, 3, 4, 10, 11})
            graph.model.reg(a)->set_value_history({quint32(a)});
        // Replaces the 1 set by the loop: 0xFFFF read as a signed 16-bit number is -1, the first
        // value expected in the line.
        graph.model.reg(1)->set_value_history({0xFFFF});
        graph.model.fields.value("TOUCH")->set_value_history({1});
        graph.model.fields.value("PROX")->set_value_history({0});
        graph.model.fields.value("STATE_A")->set_value_history({2});
        graph.model.fields.value("STATE_B")->set_value_history({3});
        QvSensorSnapshot snapshot;
        snapshot.insert(0, groups.take_group_values(0));
        snapshot.insert(1, groups.take_group_values(1));
        // Status values sit under 65535, well apart from the group indexes 0 and 1. This key has
        // to match the one given to build_record_plan, or the status columns would not find their
        // values.
        snapshot.insert(65535, groups.take_status_values());
        // Group 2 is the debug group, which this user build does not have; an index past the last
        // group gives an empty result.
        QVERIFY(groups.take_group_values(2).isEmpty());
        CQvSensorRecordPlan::SFormat format;
        // The width comes from the groups, so the sign of a value is taken from the top bit of a
        // 16-bit register.
        format.value_bits = groups.record_value_bits();
        QCOMPARE(plan.line(snapshot, QStringLiteral("t"), format, true), QByteArray("t,-1,2,3,4,1,0,10,11,2,3\n"));
    }
};

QTEST_MAIN(CQvSensorGraphGroupsTest)
#include "test_sensor_graph_groups.moc"
