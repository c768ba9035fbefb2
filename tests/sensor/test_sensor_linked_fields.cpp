// Linked field controls of the sensor launcher on a chip whose fields are
// combo boxes: a source field drives a target field, a table that leads
// back to its source ends, and the channel label sums the two capacitance
// combo boxes. Against the simulated bridge board: a read shows what the
// chip holds in every control, field and register, and a linked change
// reaches the chip.

#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/comm_drain.h"
#include "support/sensor/sensor_ref_fixture.h"
#include "widgets/combo_box.h"
#include "widgets/label.h"

#include <QPushButton>
#include <QtTest>

namespace {

constexpr quint16 k_dev = CQvSensorRefFixture::k_dev_addr;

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
    // Only the way back: TGT drives SRC.
    bool reversed = false;
    int source_changes = 0;

    bool mode_fields_check(QList<SQvSensorLinkage> &records) override
    {
        SQvSensorLinkEntry to_target;
        to_target.kind = QV_LINK_SELECT;
        to_target.target_field = QStringLiteral("TGT");
        to_target.control_type = QStringLiteral("combo");
        to_target.options = {&select_low, &select_high};
        records = {{QStringLiteral("SRC"), QString(), {to_target}}};
        if (reversed)
            records.clear();
        if (cyclic || reversed) {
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
CLinkLaunch *start_links(CQvSensorRefFixture &fixture, bool cyclic = false, bool reversed = false)
{
    auto *launch = fixture.make<CLinkLaunch>(QStringLiteral("QSR304"));
    launch->cyclic = cyclic;
    launch->reversed = reversed;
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

const QStringList k_linked_fields{QStringLiteral("SRC"),      QStringLiteral("TGT"),     QStringLiteral("CAP1_CH0"),
                                  QStringLiteral("CAP2_CH0"), QStringLiteral("MODE_CH0"), QStringLiteral("OPT_CH0"),
                                  QStringLiteral("GAIN_CH0")};

// Register writes the board received.
int board_writes(CQvSimBridgeBoard *board)
{
    int writes = 0;
    for (const SQvSimBridgeRequest &request : board->requests())
        writes += !request.boot && request.command == 0x10 && request.sub_command == 0x11 ? 1 : 0;
    return writes;
}

// Every linked field as its control, the field, its register and the
// board show it; empty when all four agree.
QString disagreements(CQvSensorBaseLaunch *launch, CQvSimBridgeBoard *board)
{
    QStringList found;
    for (const QString &name : k_linked_fields) {
        CQvChipRegField *field = launch->auto_layout->get_flds_by_name({name}).value(name, nullptr);
        CQvComboBox *combo = combo_of(launch, name);
        CQvChipRegister *reg = field != nullptr ? field->register_at(0) : nullptr;
        if (field == nullptr || combo == nullptr || reg == nullptr) {
            found << name + QStringLiteral(" missing");
            continue;
        }
        const quint32 mask = (1u << field->get_len()) - 1;
        const quint8 shift = field->segment_bits_at(0).bitr;
        const quint32 chip = (board->register_value(k_dev, reg->get_bus_addr()) >> shift) & mask;
        const quint32 held = (reg->get_value() >> shift) & mask;
        if (combo->value() != chip || field->get_value() != chip || held != chip)
            found << QStringLiteral("%1: control %2, field %3, register %4, chip %5")
                         .arg(name)
                         .arg(combo->value())
                         .arg(field->get_value())
                         .arg(held)
                         .arg(chip);
    }
    return found.join(QStringLiteral("; "));
}

// The launcher on chip QSR304 with numbered entries in the linked combo
// boxes, every field written at once, on a linked board with the chip
// connected; null when a step failed.
CLinkLaunch *start_on_board(CQvSensorRefFixture &fixture, bool cyclic, bool reversed = false)
{
    CLinkLaunch *launch = start_links(fixture, cyclic, reversed);
    if (launch == nullptr || !fixture.link())
        return nullptr;
    launch->comm->set_chip_connected(true);
    for (const QString &name : {QStringLiteral("SRC"), QStringLiteral("TGT"), QStringLiteral("MODE_CH0"),
                                QStringLiteral("OPT_CH0")}) {
        CQvComboBox *combo = combo_of(launch, name);
        if (combo == nullptr)
            return nullptr;
        combo->set_items(numbered_entries(16));
    }
    for (const QString &name : k_linked_fields) {
        CQvChipRegField *field = launch->auto_layout->get_flds_by_name({name}).value(name, nullptr);
        if (field == nullptr)
            return nullptr;
        field->set_instant_write(true);
    }
    if (!qv_drain_comm(launch->comm))
        return nullptr;
    return launch;
}

// The board holds these values, and the register bar's Read has brought
// them to the page; false when the read did not end.
bool read_board(CLinkLaunch *launch, CQvSimBridgeBoard *board, quint32 ctrl, quint32 mode, quint32 ch0_mode)
{
    board->set_register_value(k_dev, 0x01, ctrl);
    board->set_register_value(k_dev, 0x02, mode);
    board->set_register_value(k_dev, 0x11, ch0_mode);
    launch->auto_layout->get_register_bar()->get_read_button()->click();
    return qv_drain_comm(launch->comm);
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

    // The register bar reads registers whose fields drive one another: the
    // page shows the chip's values, and the read writes nothing.
    void a_read_shows_what_the_chip_holds_data()
    {
        QTest::addColumn<bool>("cyclic");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<quint32>("ctrl");
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<quint32>("ch0_cfg");
        QTest::addColumn<quint32>("ch0_mode");
        // Entry names the rebuilt lists show for the chip's values.
        QTest::addColumn<QStringList>("texts");
        // SRC 6 would select TGT 2, TGT 3 would select SRC 12.
        QTest::newRow("linked both ways") << true << false << 6u << 3u << 0u << 0u << QStringList();
        QTest::newRow("linked one way") << false << false << 6u << 3u << 0u << 0u << QStringList();
        QTest::newRow("linked back to a register read before") << false << true << 6u << 3u << 0u << 0u
                                                                << QStringList();
        QTest::newRow("source at the first range") << true << false << 2u << 9u << 0u << 0u << QStringList();
        // Mode 5 rebuilds the gains (val*5) and would choose gain 5, option
        // 2 rebuilds both capacitance lists (val*10, val*100).
        QTest::newRow("channel mode and option") << false << false << 0u << 0u << 0x31u << 0x225u
                                                 << QStringList{"CAP1_CH0=10", "CAP2_CH0=300", "GAIN_CH0=10"};
        QTest::newRow("channel option alone")
            << false << false << 0u << 0u << 0x12u << 0x020u << QStringList{"CAP1_CH0=20", "CAP2_CH0=100"};
    }

    void a_read_shows_what_the_chip_holds()
    {
        QFETCH(bool, cyclic);
        QFETCH(bool, reversed);
        QFETCH(quint32, ctrl);
        QFETCH(quint32, mode);
        QFETCH(quint32, ch0_cfg);
        QFETCH(quint32, ch0_mode);
        QFETCH(QStringList, texts);
        CQvSensorRefFixture fixture;
        CLinkLaunch *launch = start_on_board(fixture, cyclic, reversed);
        QVERIFY(launch != nullptr);
        CQvSimBridgeBoard *board = fixture.board();
        board->set_register_value(k_dev, 0x01, ctrl);
        board->set_register_value(k_dev, 0x02, mode);
        board->set_register_value(k_dev, 0x10, ch0_cfg);
        board->set_register_value(k_dev, 0x11, ch0_mode);
        board->clear_history();

        CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
        QVERIFY(bar != nullptr && bar->get_read_button() != nullptr);
        bar->get_read_button()->click();
        QVERIFY(qv_drain_comm(launch->comm));

        QCOMPARE(board_writes(board), 0);
        QCOMPARE(board->register_value(k_dev, 0x01), ctrl);
        QCOMPARE(board->register_value(k_dev, 0x11), ch0_mode);
        const QString differ = disagreements(launch, board);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        for (const QString &text : texts) {
            CQvComboBox *combo = combo_of(launch, text.section(QLatin1Char('='), 0, 0));
            QVERIFY(combo != nullptr);
            QCOMPARE(combo->currentText(), text.section(QLatin1Char('='), 1));
        }
        // The channel label sums the capacitances the chip holds.
        if (ch0_cfg != 0) {
            QCOMPARE(launch->channel_status_labels.size(), 1);
            const double sum = combo_of(launch, QStringLiteral("CAP1_CH0"))->currentText().toDouble()
                               + combo_of(launch, QStringLiteral("CAP2_CH0"))->currentText().toDouble();
            QCOMPARE(launch->channel_status_labels.first()->text(), QStringLiteral("Capacitance: %1pF").arg(sum));
        }
    }

    // A reset that puts the chip back to its defaults: the page shows the
    // defaults, also where a linked table would choose another entry for
    // one of them (TGT 0 would choose SRC 15).
    void a_reset_to_defaults_shows_the_defaults()
    {
        CQvSensorRefFixture fixture;
        CLinkLaunch *launch = start_on_board(fixture, false, true);
        QVERIFY(launch != nullptr);
        CQvSimBridgeBoard *board = fixture.board();
        QVERIFY(read_board(launch, board, 6, 3, 0x225));
        QCOMPARE(combo_of(launch, QStringLiteral("SRC"))->value(), 6u);

        // The chip took the reset: it holds its defaults.
        for (quint32 address : {0x01u, 0x02u, 0x10u, 0x11u})
            board->set_register_value(k_dev, address, 0);
        launch->reset_to_defaults = true;
        SQvCommRxParam answer;
        QVERIFY(launch->sensor_base_reset_end_handler(launch, &answer));
        QVERIFY(qv_drain_comm(launch->comm));
        const QString differ = disagreements(launch, board);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
        QCOMPARE(board->register_value(k_dev, 0x01), 0u);
        QCOMPARE(board->register_value(k_dev, 0x02), 0u);
    }

    // After a read, a choice of the engineer changes linked fields: each
    // change reaches the chip, so page and chip agree.
    void a_linked_change_reaches_the_chip_data()
    {
        QTest::addColumn<bool>("cyclic");
        QTest::addColumn<QString>("source");
        QTest::addColumn<quint32>("choice");
        QTest::newRow("linked both ways") << true << "SRC" << 5u;
        QTest::newRow("linked one way") << false << "SRC" << 7u;
        QTest::newRow("channel mode") << false << "MODE_CH0" << 3u;
    }

    void a_linked_change_reaches_the_chip()
    {
        QFETCH(bool, cyclic);
        QFETCH(QString, source);
        QFETCH(quint32, choice);
        CQvSensorRefFixture fixture;
        CLinkLaunch *launch = start_on_board(fixture, cyclic);
        QVERIFY(launch != nullptr);
        CQvSimBridgeBoard *board = fixture.board();
        QVERIFY(read_board(launch, board, 6, 3, 0x225));
        board->clear_history();

        CQvComboBox *combo = combo_of(launch, source);
        QVERIFY(combo != nullptr);
        combo->set_value(choice);
        QVERIFY(qv_drain_comm(launch->comm));
        QVERIFY(board_writes(board) > 0);
        const QString differ = disagreements(launch, board);
        QVERIFY2(differ.isEmpty(), qPrintable(differ));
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
