// Linked field controls of the sensor launcher on a chip whose fields are
// combo boxes: a source field drives a target field, a table that leads
// back to its source ends, and the channel label sums the two capacitance
// combo boxes.

#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/combo_box.h"
#include "widgets/label.h"

#include <QtTest>

namespace {

// The reference launcher with chip QSR304 and its link tables.
class CLinkLaunch : public CQvSensorRefLaunch
{
public:
    CLinkLaunch(const QString &name, const QString &user_mode) : CQvSensorRefLaunch(name, user_mode)
    {
        chip_choices.append({1, 0x3004, QStringLiteral("QSR304"), family});
        select_low.range = QStringLiteral("0~3");
        select_low.index = QStringLiteral("0");
        select_high.range = QStringLiteral("4~15");
        select_high.index = QStringLiteral("val-4");
        back.range = QStringLiteral("0~15");
        back.index = QStringLiteral("15-val");
    }

    SQvSensorLinkOption select_low;
    SQvSensorLinkOption select_high;
    SQvSensorLinkOption back;
    bool cyclic = false;
    int source_changes = 0;

    bool mode_fields_check(QList<SQvSensorLinkage> &records) override
    {
        SQvSensorLinkEntry to_target;
        to_target.kind = QV_LINK_SELECT;
        to_target.target_field = QStringLiteral("TGT");
        to_target.control_type = QStringLiteral("combo");
        to_target.options = {&select_low, &select_high};
        records = {{QStringLiteral("SRC"), QString(), {to_target}}};
        if (cyclic) {
            SQvSensorLinkEntry to_source = to_target;
            to_source.target_field = QStringLiteral("SRC");
            to_source.options = {&back};
            records.append({QStringLiteral("TGT"), QString(), {to_source}});
        }
        return true;
    }
    bool channel_status_check(SQvSensorChannelStatus &texts) override
    {
        texts.label_text = QStringLiteral("Capacitance: 0pF");
        texts.first_prefix = QStringLiteral("CAP1");
        texts.second_prefix = QStringLiteral("CAP2");
        texts.option_prefix = QStringLiteral("OPT");
        return true;
    }
};

// The register pages make their controls when first shown: every group
// page is filled here.
void fill_pages(CQvSensorBaseLaunch *launch)
{
    const auto modules = launch->auto_layout->get_fld_map();
    for (auto *module : modules) {
        for (CQvChipRegGroup *group : module->groups)
            group->get_content_box();
    }
}

CQvComboBox *combo_of(CQvSensorBaseLaunch *launch, const QString &name)
{
    CQvChipRegField *field = launch->auto_layout->get_flds_by_name({name}).value(name, nullptr);
    return field != nullptr ? qobject_cast<CQvComboBox *>(field->get_control()) : nullptr;
}

} // namespace

class TestSensorLinkedFields : public QObject
{
    Q_OBJECT

private slots:
    void source_selects_the_target_entry_data()
    {
        QTest::addColumn<bool>("cyclic");
        QTest::newRow("plain table") << false;
        QTest::newRow("table leading back to its source") << true;
    }

    void source_selects_the_target_entry()
    {
        QFETCH(bool, cyclic);
        CQvSensorRefFixture fixture;
        auto *launch = fixture.make<CLinkLaunch>(QStringLiteral("QSR304"));
        launch->cyclic = cyclic;
        QVERIFY(launch->start_log());
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        QVERIFY(launch->auto_layout != nullptr);
        fill_pages(launch);
        CQvComboBox *source = combo_of(launch, QStringLiteral("SRC"));
        CQvComboBox *target = combo_of(launch, QStringLiteral("TGT"));
        QVERIFY(source != nullptr && target != nullptr);
        QvEntryList entries;
        for (quint32 i = 0; i < 16; ++i)
            entries.append({i, QString::number(i)});
        source->set_items(entries);
        target->set_items(entries);
        // As when the engineer picks an entry: the control reports its value.
        source->set_value(6);
        // 6 lies in "4~15": entry 6 - 4 of the target.
        QCOMPARE(target->currentIndex(), 2);
        // The way back (entry 15 - value of the source) is not taken again
        // while the source's own table is applied: the chain ends.
        QCOMPARE(source->currentIndex(), cyclic ? 13 : 6);
        source->set_value(1);
        QCOMPARE(target->currentIndex(), 0);
        QCOMPARE(source->currentIndex(), cyclic ? 15 : 1);
    }

    void capacitance_label_sums_both_combo_boxes()
    {
        CQvSensorRefFixture fixture;
        auto *launch = fixture.make<CLinkLaunch>(QStringLiteral("QSR304"));
        QVERIFY(launch->start_log());
        launch->show_chip_dialog(true);
        QVERIFY(launch->start_application());
        QCOMPARE(launch->channel_status_labels.size(), 1);
        CQvComboBox *first = combo_of(launch, QStringLiteral("CAP1_CH0"));
        CQvComboBox *second = combo_of(launch, QStringLiteral("CAP2_CH0"));
        QVERIFY(first != nullptr && second != nullptr);
        first->set_items({{0, QStringLiteral("0")}, {1, QStringLiteral("1.5")}});
        second->set_items({{0, QStringLiteral("0")}, {1, QStringLiteral("2")}});
        second->setCurrentIndex(1);
        first->setCurrentIndex(1);
        QCOMPARE(launch->channel_status_labels.first()->text(), QStringLiteral("Capacitance: 3.5pF"));
    }
};

QTEST_MAIN(TestSensorLinkedFields)
#include "test_sensor_linked_fields.moc"
