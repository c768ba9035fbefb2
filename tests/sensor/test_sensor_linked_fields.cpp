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
    CLinkLaunch(const QString &name, const QString &user_mode_arg) : CQvSensorRefLaunch(name, user_mode_arg)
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
    bool channel_fields_check(SQvSensorChannelModes &settings) override
    {
        SQvSensorChannelOption gain;
        gain.field_prefix = QStringLiteral("GAIN");
        gain.low = QStringLiteral("0");
        gain.high = QStringLiteral("3");
        gain.formula = QStringLiteral("val*STEP");
        gain.placeholder = QStringLiteral("STEP");
        gain.indexes = {{0, 1, QStringLiteral("1")}, {2, 15, QStringLiteral("val")}};
        settings.mode_prefix = QStringLiteral("MODE");
        settings.options = {gain};
        return true;
    }
    bool channel_status_check(SQvSensorChannelStatus &texts) override
    {
        texts.label_text = QStringLiteral("Capacitance: 0pF");
        texts.first_prefix = QStringLiteral("CAP1");
        texts.second_prefix = QStringLiteral("CAP2");
        texts.option_prefix = QStringLiteral("OPT");
        texts.ranges = {{2, 0, 2, 1, 3, QStringLiteral("val*10"), QStringLiteral("val*100")}};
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

// The launcher started on chip QSR304 with every group page filled; null
// when a start-up step failed.
CLinkLaunch *start_links(CQvSensorRefFixture &fixture, bool cyclic = false)
{
    auto *launch = fixture.make<CLinkLaunch>(QStringLiteral("QSR304"));
    launch->cyclic = cyclic;
    if (!launch->start_log())
        return nullptr;
    launch->show_chip_dialog(true);
    if (!launch->start_application() || launch->auto_layout == nullptr)
        return nullptr;
    fill_pages(launch);
    return launch;
}

// Entries 0 to count - 1, each named after its value.
QvEntryList numbered_entries(quint32 count)
{
    QvEntryList entries;
    for (quint32 i = 0; i < count; ++i)
        entries.append({i, QString::number(i)});
    return entries;
}

}  // namespace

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
        CLinkLaunch *launch = start_links(fixture, cyclic);
        QVERIFY(launch != nullptr);
        CQvComboBox *source = combo_of(launch, QStringLiteral("SRC"));
        CQvComboBox *target = combo_of(launch, QStringLiteral("TGT"));
        QVERIFY(source != nullptr && target != nullptr);
        source->set_items(numbered_entries(16));
        target->set_items(numbered_entries(16));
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

    // A target of more than 1024 entries shows a window of them around its
    // current entry: the entry chosen is the one the table gives in the
    // whole list, and the field takes its value.
    void a_choice_in_a_long_list_takes_its_own_entry()
    {
        CQvSensorRefFixture fixture;
        CLinkLaunch *launch = start_links(fixture);
        QVERIFY(launch != nullptr);
        CQvComboBox *source = combo_of(launch, QStringLiteral("SRC"));
        CQvComboBox *target = combo_of(launch, QStringLiteral("TGT"));
        QVERIFY(source != nullptr && target != nullptr);
        source->set_items(numbered_entries(16));
        QvEntryList long_list;
        for (quint32 i = 0; i < 1100; ++i)
            long_list.append({3 * i, QStringLiteral("e%1").arg(i)});
        target->set_items(long_list);
        target->set_value(45);  // entry 15
        QVERIFY(target->count() < long_list.size());
        QCOMPARE(target->currentText(), QStringLiteral("e15"));

        // 6 lies in "4~15": entry 6 - 4, whose value is 6.
        source->set_value(6);
        QCOMPARE(target->currentText(), QStringLiteral("e2"));
        QCOMPARE(target->value(), 6u);
        CQvChipRegField *field = launch->auto_layout->get_flds_by_name({QStringLiteral("TGT")}).value("TGT");
        QVERIFY(field != nullptr);
        QCOMPARE(field->get_value(), 6u);
    }

    void channel_mode_and_option_rebuild_the_channel()
    {
        CQvSensorRefFixture fixture;
        CLinkLaunch *launch = start_links(fixture);
        QVERIFY(launch != nullptr);
        CQvComboBox *mode = combo_of(launch, QStringLiteral("MODE_CH0"));
        CQvComboBox *option = combo_of(launch, QStringLiteral("OPT_CH0"));
        CQvComboBox *gain = combo_of(launch, QStringLiteral("GAIN_CH0"));
        CQvComboBox *cap1 = combo_of(launch, QStringLiteral("CAP1_CH0"));
        CQvComboBox *cap2 = combo_of(launch, QStringLiteral("CAP2_CH0"));
        QVERIFY(mode && option && gain && cap1 && cap2);
        mode->set_items(numbered_entries(16));
        option->set_items(numbered_entries(16));
        const auto texts_of = [](QComboBox *box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        QVERIFY(!texts_of(gain).join(',').contains(QLatin1String("15")));
        QVERIFY(!texts_of(cap1).join(',').contains(QLatin1String("20")));
        QVERIFY(!texts_of(cap2).join(',').contains(QLatin1String("300")));
        // Mode 5: the gain entries become 0, 5, 10, 15 (the placeholder is
        // the mode), and entry 5 of the index table is taken ("val").
        mode->set_value(5);
        const QStringList gains = texts_of(gain);
        QVERIFY2(gains.join(',').contains(QLatin1String("15")), qPrintable(gains.join(',')));
        QCOMPARE(gain->currentIndex(), 5);
        // Option 2 rebuilds both capacitance boxes from their formulas.
        option->set_value(2);
        QVERIFY2(texts_of(cap1).join(',').contains(QLatin1String("20")), qPrintable(texts_of(cap1).join(',')));
        QVERIFY2(texts_of(cap2).join(',').contains(QLatin1String("300")), qPrintable(texts_of(cap2).join(',')));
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
