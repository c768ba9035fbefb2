/*
 * Tests the path between a field's control, the field and the registers its segments lie in.
 * Downwards, a control change or a direct update_register call puts the reported value into the
 * registers and then passes it on through m_fld_changed. Upwards, refresh_fields on a register
 * takes its value apart into fields and controls, and nothing may be written back on the way.
 * Further tests cover the attributes, display names, row layouts and value history of a field.
 * Objects come from a CQvRegisterRig, and fields have to be linked to a register before a row can
 * be created for them.
 */
#include "register_rig.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTest>

namespace {

using Settings = QList<QMap<QString, QString>>;

// Builds the log line expected when register CTRL at 0x10 changes. The values are passed as text,
// so their hex format is part of the check.
QString modified(const QString &from, const QString &to)
{
    return QStringLiteral("0|1|Modified register \"CTRL(0x10)\" from \"%1\" to \"%2\".").arg(from, to);
}

// Asks for the Active group explicitly. A widget that is not in an active window would otherwise
// answer with the colours of another group.
QColor text_colour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Text);
}

QColor base_colour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Base);
}

// An 8-bit register CTRL at 0x10 holding 0x0F (committed) with a 4-bit
// field GAIN at bits 4-7.
struct SNibble
{
    CQvRegisterRig rig;
    // Plain pointers to objects made by rig; nothing is deleted here.
    CQvChipRegister *reg = nullptr;
    CQvChipRegField *field = nullptr;

    // Value and last value are set to the same number, so the register starts out unmodified. In
    // debug mode its value can be edited as well.
    explicit SNibble(const QString &type = QStringLiteral("Spin"), bool debug_mode = false)
    {
        reg = rig.make_register(QStringLiteral("CTRL"), 0x10, 8, debug_mode);
        reg->set_value(0x0F, false);
        reg->set_last_value(0x0F);
        reg->set_value_editable(debug_mode);
        field = rig.make_field(QStringLiteral("GAIN"), type, 4);
        // The numbers are the first bit in the register, the first bit in the field, and the
        // length: bits 0..3 of GAIN lie in bits 4..7 of CTRL.
        CQvRegisterRig::link(field, reg, 4, 0, 4);
    }
};

}  // namespace

class CQvChipRegFieldTest : public QObject
{
    Q_OBJECT

private slots:
    // Follows one change from the control down to the register: 0xA in bits 4..7 over the
    // untouched 0xF gives 0xAF.
    void a_control_change_reaches_the_register_first()
    {
        SNibble nibble;
        QVERIFY(nibble.reg->create_layout(QString(), QString(), false));
        nibble.rig.log.take();
        quint32 seen = 0;
        CQvChipRegField *sender = nullptr;
        // The listener reads the register at the moment the signal arrives. Whoever reacts to the
        // signal may rely on the register being up to date, so the write has to come before the
        // report.
        connect(nibble.field, &CQvChipRegField::m_fld_changed, nibble.field,
                [&](CQvChipRegField *field, SQvControlSignal *signal) {
                    sender = field;
                    seen = nibble.reg->get_value();
                    QCOMPARE(signal->value, 0xAu);
                });

        QVERIFY(nibble.field->get_value_control()->set_value(0xA));
        QCOMPARE(nibble.reg->get_value(), 0xAFu);
        QCOMPARE(seen, 0xAFu);
        QCOMPARE(sender, nibble.field);
        QCOMPARE(nibble.rig.log.take(), QStringList{modified(QStringLiteral("0x0F"), QStringLiteral("0xAF"))});
        // A value that differs from the last committed one is marked: yellow background on the
        // register's box and edit, red text on the field's label.
        QCOMPARE(base_colour(nibble.reg->get_value_box()), QColor(Qt::yellow));
        QCOMPARE(base_colour(nibble.reg->get_value_edit()), QColor(Qt::yellow));
        QCOMPARE(nibble.reg->get_value_box()->text(), QStringLiteral("0xAF"));
        QCOMPARE(text_colour(nibble.field->get_value_label()), QColor(Qt::red));
        QCOMPARE(nibble.field->get_value_label()->toolTip(), QStringLiteral("Current: 10\nLast: 0\nDefault: 0"));
        // Nothing is committed until a read.
        QCOMPARE(nibble.reg->get_last_value(), 0x0Fu);
        QVERIFY(nibble.field->get_value_history()->isEmpty());

        // The same value again writes nothing but is passed on again.
        QSignalSpy changes(nibble.field, &CQvChipRegField::m_fld_changed);
        // Repeats the report without a change. Listeners hear it again, but the register and the
        // log must stay as they are.
        QVERIFY(nibble.field->emit_ctrl_value());
        QCOMPARE(changes.size(), 1);
        QVERIFY(nibble.rig.log.take().isEmpty());
        QCOMPARE(nibble.reg->get_value(), 0xAFu);

        // A read makes the colours plain again.
        nibble.reg->refresh_fields(true);
        QCOMPARE(base_colour(nibble.reg->get_value_box()), QColor(Qt::lightGray));
        QCOMPARE(text_colour(nibble.field->get_value_label()), QColor(Qt::black));
    }

    // All rows start from 0x0F with a four-bit field. The first expected value puts 0xA into bits
    // 4..7 and gives 0xAF.
    void reports_into_one_register_data()
    {
        QTest::addColumn<int>("bitr");
        QTest::addColumn<quint32>("report");
        QTest::addColumn<quint32>("reg_value");
        QTest::addColumn<QStringList>("errors");

        QTest::newRow("nibble") << 4 << 0xAu << 0xAFu << QStringList();
        QTest::newRow("zero") << 4 << 0x0u << 0x0Fu << QStringList();
        // Bits above the field's width stay out of the register.
        QTest::newRow("wider than the field") << 4 << 0x1Fu << 0xFFu << QStringList();
        // Here the segment starts at bit 0. Only the lowest four of the 32 ones are taken, so the
        // register keeps 0x0F.
        QTest::newRow("all ones") << 0 << 0xFFFFFFFFu << 0x0Fu << QStringList();
        // A segment past the register's width: the error, and only the
        // register's own bits of the segment change; the others stay.
        QTest::newRow("segment past the width")
            << 6 << 0x3u << 0xCFu
            << QStringList{
                   QStringLiteral("2|1|Failed to clear segment of register \"CTRL\": start(6) + len(4) > bits(8).")};
    }

    // For the segment at bit 6, only bits 6 and 7 exist in the register. The report 0x3 fills
    // both, which adds 0xC0 to 0x0F and gives 0xCF. The field's other two bits have no place to
    // go, and the error is logged once.
    void reports_into_one_register()
    {
        QFETCH(int, bitr);
        QFETCH(quint32, report);
        QFETCH(quint32, reg_value);
        QFETCH(QStringList, errors);

        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        reg->set_value(0x0F, false);
        CQvChipRegField *field = rig.make_field(QStringLiteral("GAIN"), QStringLiteral("Edit"), 4);
        CQvRegisterRig::link(field, reg, bitr, 0, 4);
        // None of the rows reports 5, so each report is a real change for the field, the zero
        // included.
        field->set_value(0x5);
        SQvControlSignal signal{report, QString()};
        field->update_register(&signal);
        QCOMPARE(reg->get_value(), reg_value);
        // The field keeps the report as it came, 0x1F for example, even where it is wider than the
        // field. The cut to four bits happens on the way into the register.
        QCOMPARE(field->get_value(), report);
        QStringList log = rig.log.take();
        // Needs a non-empty log. The modification line is therefore expected in every row, also
        // where the register ends up at the 0x0F it started with.
        log.removeLast();  // the modification line
        QCOMPARE(log, errors);
    }

    // While a field is not refreshable, a report changes neither the field nor its register.
    void ignores_reports_while_not_refreshable()
    {
        SNibble nibble;
        nibble.field->set_refreshable(false);
        SQvControlSignal signal{0xA, QString()};
        nibble.field->update_register(&signal);
        QCOMPARE(nibble.field->get_value(), 0u);
        QCOMPARE(nibble.reg->get_value(), 0x0Fu);
        // Null is passed with the field still not refreshable. The only check is that the call
        // returns.
        nibble.field->update_register(nullptr);
    }

    // WIDE has bits 0..7 in A and bits 8..11 in the low nibble of B. The report 0xABC thus gives A
    // = 0xBC and turns B from 0x50 into 0x5A, leaving B's upper nibble alone.
    void a_field_over_two_registers()
    {
        CQvRegisterRig rig;
        CQvChipRegister *a = rig.make_register(QStringLiteral("A"), 0x10);
        CQvChipRegister *b = rig.make_register(QStringLiteral("B"), 0x11);
        b->set_value(0x50, false);
        CQvChipRegField *wide = rig.make_field(QStringLiteral("WIDE"), QStringLiteral("Edit"), 12);
        wide->set_storable(true);
        CQvRegisterRig::link(wide, a, 0, 0, 8);
        CQvRegisterRig::link(wide, b, 0, 8, 4);
        QVERIFY(a->create_layout(QString(), QString(), false));
        QVERIFY(!b->create_layout(QString(), QString(), false));  // shown under A only

        SQvControlSignal signal{0xABC, QString()};
        wide->update_register(&signal);
        QCOMPARE(a->get_value(), 0xBCu);
        QCOMPARE(b->get_value(), 0x5Au);

        a->set_value(0x12, false);
        a->refresh_fields(true);
        // Only A was read again, so its 0x12 is joined with the 0xA still standing in B.
        QCOMPARE(wide->get_value(), 0xA12u);
        // Half of the field is old at this point. Recording 0xA12 now would store a value the chip
        // never had as a whole.
        QVERIFY(wide->get_value_history()->isEmpty());
        b->set_value(0x05, false);
        b->refresh_fields(true);
        QCOMPARE(wide->get_value(), 0x512u);
        // Once both registers have been read, exactly one entry is added, and only then is the
        // field's last value checked as committed.
        QCOMPARE(*wide->get_value_history(), QList<quint32>{0x512});
        QCOMPARE(wide->get_last_value(), 0x512u);
        QCOMPARE(wide->get_value_control()->value(), 0x512u);
        // Only the distributions' own reports reached the field: no write-back.
        QCOMPARE(a->get_value(), 0x12u);
        QCOMPARE(b->get_value(), 0x05u);
    }

    // With 0xC5 the low nibble 5 goes to A and makes 0xF5. The segment in B asks for field bits
    // 6..9, of which only 6 and 7 exist.
    void a_segment_past_the_field_carries_the_bits_the_field_has()
    {
        CQvRegisterRig rig;
        CQvChipRegister *a = rig.make_register(QStringLiteral("A"), 0x10);
        CQvChipRegister *b = rig.make_register(QStringLiteral("B"), 0x11);
        a->set_value(0xFF, false);
        b->set_value(0xFF, false);
        CQvChipRegField *wide = rig.make_field(QStringLiteral("WIDE"), QStringLiteral("Edit"), 8);
        CQvRegisterRig::link(wide, a, 0, 0, 4);
        CQvRegisterRig::link(wide, b, 0, 6, 4);  // field bits 6..9 of an 8-bit field
        rig.log.take();
        SQvControlSignal signal{0xC5, QString()};
        wide->update_register(&signal);
        QCOMPARE(a->get_value(), 0xF5u);
        // Field bits 6 and 7 (both set) reach B's bits 0 and 1; B's bits 2
        // and 3 would carry field bits the field does not have.
        QCOMPARE(b->get_value(), 0xF3u);
        // The error names the register the helper ran on.
        QVERIFY(rig.log.take().contains(
            QStringLiteral("2|1|Failed to get segment of register \"B\": start(6) + len(4) > bits(8).")));
    }

    // Spreads one register value over three fields with controls. As each control is set it could
    // report back and rewrite the register with a half-updated value, and this test makes sure
    // that doesn't happen.
    void a_distributed_read_writes_nothing_back()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvChipRegField *low = rig.make_field(QStringLiteral("LOW"), QStringLiteral("Edit"), 4);
        CQvChipRegField *high = rig.make_field(QStringLiteral("HIGH"), QStringLiteral("Spin"), 4);
        CQvChipRegField *flag = rig.make_field(QStringLiteral("TOP"), QStringLiteral("Flag"), 1);
        CQvRegisterRig::link(low, reg, 0, 0, 4);
        CQvRegisterRig::link(high, reg, 4, 0, 4);
        // TOP overlaps the highest bit of HIGH on purpose: both have to be filled from the same
        // register value. With 0xA5, LOW gets 5, HIGH gets 0xA and TOP gets 1.
        CQvRegisterRig::link(flag, reg, 7, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        rig.log.take();
        QSignalSpy changes(low, &CQvChipRegField::m_fld_changed);

        reg->set_value(0xA5, false);
        reg->refresh_fields(true);
        QCOMPARE(reg->get_value(), 0xA5u);
        QCOMPARE(low->get_value(), 0x5u);
        QCOMPARE(high->get_value(), 0xAu);
        QCOMPARE(flag->get_value(), 0x1u);
        QCOMPARE(low->get_value_control()->value(), 0x5u);
        QCOMPARE(high->get_value_control()->value(), 0xAu);
        // A write back from any of the three fields would have left a modification line here.
        QVERIFY(rig.log.take().isEmpty());
        // Reports are ignored by a field that is not refreshable, so after the distribution it has
        // to be refreshable again, or later input would be lost.
        QVERIFY(low->is_refreshable());
        // The controls still report what they were given.
        QCOMPARE(changes.size(), 1);

        // With the field signals muted nothing is reported.
        reg->set_fields_emit_flag(false);
        reg->set_value(0x3C, false);
        reg->refresh_fields(true);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(low->get_value_control()->value(), 0xCu);
        reg->set_fields_emit_flag(true);
        // After the mute is lifted, one explicit report gets through. It carries the value already
        // shown, so the register stays at 0x3C.
        QVERIFY(low->emit_ctrl_value());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(reg->get_value(), 0x3Cu);
    }

    // In debug mode one change logs a second line. It names 0xAF on both sides because the
    // register holds the new value by then.
    void a_change_in_debug_mode_logs_two_lines()
    {
        SNibble nibble(QStringLiteral("Spin"), true);
        QVERIFY(nibble.reg->create_layout(QString(), QString(), false));
        nibble.rig.log.take();
        QVERIFY(nibble.field->get_value_control()->set_value(0xA));
        QCOMPARE(nibble.rig.log.take(), (QStringList{modified(QStringLiteral("0x0F"), QStringLiteral("0xAF")),
                                                     modified(QStringLiteral("0xAF"), QStringLiteral("0xAF"))}));
        QCOMPARE(nibble.reg->get_value(), 0xAFu);
    }

    // The field's last part after an underscore is dropped if the register's last part is the
    // same: A_B_C in X_C becomes A_B. A unit follows in brackets. CTRL without an underscore does
    // not match L, so GAIN_L keeps its full name.
    void display_name_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("label");

        QTest::newRow("shared side") << "GAIN_L"
                                     << "CTRL_L"
                                     << ""
                                     << "GAIN";
        QTest::newRow("shared side with unit") << "GAIN_L"
                                               << "CTRL_L"
                                               << "dB"
                                               << "GAIN (dB)";
        QTest::newRow("other side") << "GAIN_L"
                                    << "CTRL_R"
                                    << ""
                                    << "GAIN_L";
        QTest::newRow("register without part") << "GAIN_L"
                                               << "CTRL"
                                               << ""
                                               << "GAIN_L";
        QTest::newRow("several parts") << "A_B_C"
                                       << "X_C"
                                       << ""
                                       << "A_B";
        // Both names end in an underscore, so their last parts are empty and equal. They count as
        // shared, and the trailing underscore goes away.
        QTest::newRow("empty last parts") << "GAIN_"
                                          << "CTRL_"
                                          << ""
                                          << "GAIN";
        QTest::newRow("no register") << "GAIN_L"
                                     << ""
                                     << "V"
                                     << "GAIN_L (V)";
    }

    void display_name()
    {
        QFETCH(QString, field);
        QFETCH(QString, reg);
        QFETCH(QString, unit);
        QFETCH(QString, label);

        CQvRegisterRig rig;
        CQvChipRegField *made = rig.make_field(field, QStringLiteral("Flag"), 1);
        made->set_unit(unit);
        if (!reg.isEmpty()) {
            CQvRegisterRig::link(made, rig.make_register(reg, 0x10), 0, 0, 1);
        }
        QCOMPARE(made->display_name(), label);
        // The label is created along with the row, and a row needs a register, so the row without
        // one stops at the name.
        if (!reg.isEmpty()) {
            QVERIFY(made->create_row());
            QCOMPARE(made->get_value_label()->text(), label);
        }
    }

    // Starts from a field with other values and loads a full set of attributes over it. A null map
    // is refused with false.
    void loads_the_attributes_present()
    {
        CQvRegisterRig rig;
        CQvChipRegField *field = rig.make_field(QStringLiteral("OLD"), QString(), 8);
        QVERIFY(!field->load_attributes(nullptr));
        // The flags come in different spellings: FALSE and no give false; TRUE, true and True give
        // true. The numbers mix hex, binary and decimal.
        const QMap<QString, QString> attributes{{"block", "Gain"},     {"name", "GAIN"},      {"unit", "dB"},
                                                {"tooltip", "tip"},    {"enable", "FALSE"},   {"storable", "TRUE"},
                                                {"refreshable", "no"}, {"readable", "true"},  {"writable", "True"},
                                                {"default", "0x3"},    {"last_value", "0b1"}, {"value", "5"},
                                                {"len", "300"},        {"type", "Combo"}};
        QVERIFY(field->load_attributes(&attributes));
        QCOMPARE(field->get_block(), QStringLiteral("Gain"));
        QCOMPARE(field->get_name(), QStringLiteral("GAIN"));
        QCOMPARE(field->get_unit(), QStringLiteral("dB"));
        QCOMPARE(field->get_tooltip(), QStringLiteral("tip"));
        QVERIFY(!field->is_enable());
        QVERIFY(field->is_storable());
        QVERIFY(!field->is_refreshable());
        QVERIFY(field->is_readable());
        QVERIFY(field->is_writable());
        QCOMPARE(field->get_default(), 3u);
        QCOMPARE(field->get_last_value(), 1u);
        QCOMPARE(field->get_value(), 5u);
        // 300 is 256 + 44, and the length is stored in eight bits.
        QCOMPARE(field->get_len(), quint8(44));  // low 8 bits of 300
        QCOMPARE(field->get_type(), 4);
        // Type names are exact; an unknown one leaves the type.
        const QMap<QString, QString> lower{{"type", "spin"}};
        // An unknown type name is no failure: the call still returns true.
        QVERIFY(field->load_attributes(&lower));
        QCOMPARE(field->get_type(), 4);
    }

    void values_settle_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<quint32>("settled");

        QTest::newRow("value wins") << "5"
                                    << "3" << 5u;
        QTest::newRow("default fills a zero value") << "0"
                                                    << "3" << 3u;
        QTest::newRow("both zero") << "0"
                                   << "0" << 0u;
    }

    // Value, default and last value all end up the same. A zero value counts as not given and
    // takes the default, so "0" with "3" settles at 3. A value other than zero wins and overwrites
    // the default too: "5" with "3" gives 5 for all three.
    void values_settle()
    {
        QFETCH(QString, value);
        QFETCH(QString, fallback);
        QFETCH(quint32, settled);

        CQvRegisterRig rig;
        CQvChipRegField *field = rig.make_field(QStringLiteral("F"), QStringLiteral("Spin"), 4);
        const QMap<QString, QString> attributes{{"value", value}, {"default", fallback}};
        field->load_attributes(&attributes);
        // Has to follow load_attributes, since it works on what was loaded.
        field->settle_values();
        QCOMPARE(field->get_default(), settled);
        QCOMPARE(field->get_value(), settled);
        QCOMPARE(field->get_last_value(), settled);
    }

    // Three fields without a usual row. LOOSE has no register and UNTYPED has no valid type; both
    // fail and leave no layout behind. A Memory field succeeds, but its form stays empty.
    void rows_that_fail()
    {
        CQvRegisterRig rig;
        CQvChipRegField *loose = rig.make_field(QStringLiteral("LOOSE"), QStringLiteral("Flag"), 1);
        QVERIFY(!loose->create_row());
        QVERIFY(loose->get_row_layout() == nullptr);

        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvChipRegField *untyped = rig.make_field(QStringLiteral("UNTYPED"), QString(), 1);
        CQvRegisterRig::link(untyped, reg, 0, 0, 1);
        QVERIFY(!untyped->create_row());
        QVERIFY(untyped->get_row_layout() == nullptr);
        QVERIFY(untyped->get_control() == nullptr);
        // Without a control there is nothing to report or to mute, and both calls say so by
        // returning false.
        QVERIFY(!untyped->emit_ctrl_value());
        QVERIFY(!untyped->set_ctrl_emit_flag(false));

        CQvChipRegField *memory = rig.make_field(QStringLiteral("MEM"), QStringLiteral("Memory"), 1);
        CQvRegisterRig::link(memory, reg, 1, 0, 1);
        QVERIFY(memory->create_row());
        QVERIFY(memory->get_row_layout() != nullptr);
        QCOMPARE(memory->get_row_layout()->rowCount(), 0);
        QVERIFY(memory->get_control() == nullptr);
        QVERIFY(memory->get_value_label() == nullptr);
        QVERIFY(!memory->emit_ctrl_value());

        // The whole log is compared, in order. The Memory field must not add a line, since its
        // empty row is no error.
        QCOMPARE(
            rig.log.take(),
            (QStringList{
                QStringLiteral("1|1|Failed to create layout of field \"LOOSE\": missing register description info."),
                QStringLiteral("1|1|Failed to create layout of field \"UNTYPED\": illegal control type(11).")}));
    }

    // The bit text shows the first and the last bit, the last being start + length - 1: start 3
    // with four bits gives Bit3-6. A single bit shows one number only.
    void row_layout_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("bitr");
        QTest::addColumn<int>("len");
        QTest::addColumn<bool>("bit_range");
        QTest::addColumn<QString>("bit_text");
        QTest::addColumn<bool>("lamp_grid");
        QTest::addColumn<bool>("fixed_height");

        QTest::newRow("one bit") << "Flag"
                                 << "3" << 1 << true << "Bit3" << false << true;
        QTest::newRow("four bits") << "Spin"
                                   << "3" << 4 << true << "Bit3-6" << false << true;
        // The start is shown as written while the end is worked out as a number, 3 + 1 - 1 = 3.
        // The texts 03 and 3 differ, so the range form is used even for a single bit.
        QTest::newRow("bit text as written") << "Edit"
                                             << "03" << 1 << true << "Bit03-3" << false << true;
        QTest::newRow("no bit range") << "Combo"
                                      << "3" << 4 << false << "" << false << true;
        QTest::newRow("lamp") << "Status"
                              << "0" << 1 << true << "Bit0" << true << true;
        QTest::newRow("label") << "Label"
                               << "0" << 8 << true << "Bit0-7" << false << true;
        QTest::newRow("spin slider") << "SpinSlide"
                                     << "0" << 8 << true << "Bit0-7" << false << false;
        QTest::newRow("radio group") << "RadioGroup"
                                     << "0" << 2 << true << "Bit0-1" << false << false;
    }

    // A row is a form of two lines: a grid with the labels on top, the control below it.
    void row_layout()
    {
        QFETCH(QString, type);
        QFETCH(QString, bitr);
        QFETCH(int, len);
        QFETCH(bool, bit_range);
        QFETCH(QString, bit_text);
        QFETCH(bool, lamp_grid);
        QFETCH(bool, fixed_height);

        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvChipRegField *field = rig.make_field(QStringLiteral("F"), type, quint8(len));
        field->set_show_bit_range(bit_range);
        field->set_tooltip(QStringLiteral("what it does"));
        // The segment is added as text instead of through link(), so that a start such as 03
        // arrives exactly as written.
        field->add_segment({{"name", "CTRL"}, {"bitr", bitr}, {"len", QString::number(len)}});
        field->add_register(reg);
        QVERIFY(field->create_row());

        QFormLayout *row = field->get_row_layout();
        QCOMPARE(row->rowCount(), 2);
        auto *line = qobject_cast<QGridLayout *>(row->itemAt(0, QFormLayout::SpanningRole)->layout());
        QVERIFY(line != nullptr);
        // Without a bit label the name label moves to column 0, and the stretch factors move with
        // it.
        const int label_column = bit_range ? 1 : 0;
        QCOMPARE(line->itemAtPosition(0, label_column)->widget(), field->get_value_label());
        QCOMPARE(line->columnStretch(label_column), 1);
        QCOMPARE(line->columnStretch(label_column + 1), 10);
        if (bit_range) {
            QCOMPARE(field->get_bit_label()->text(), bit_text);
            QCOMPARE(line->itemAtPosition(0, 0)->widget(), field->get_bit_label());
        } else {
            QVERIFY(field->get_bit_label() == nullptr);
        }
        QLayoutItem *second = row->itemAt(1, QFormLayout::SpanningRole);
        if (lamp_grid) {
            auto *grid = qobject_cast<QGridLayout *>(second->layout());
            QVERIFY(grid != nullptr);
            QCOMPARE(grid->itemAtPosition(0, 0)->widget(), field->get_control());
        } else {
            QCOMPARE(second->widget(), field->get_control());
        }
        // A fixed height means that minimum and maximum are both 25. The row's flag is compared
        // with the whole condition, so the tall controls must not have both limits at 25.
        QCOMPARE(field->get_control()->minimumHeight() == 25 && field->get_control()->maximumHeight() == 25,
                 fixed_height);
        QCOMPARE(field->get_control()->toolTip(), QStringLiteral("what it does"));
        QCOMPARE(field->get_control()->objectName(), QString());
    }

    void emission_flag_data()
    {
        QTest::addColumn<QString>("type");
        // Separates the controls a user can change from the label and the lamp, which only show a
        // value.
        QTest::addColumn<bool>("emits");  // emit_value reports and returns the flag

        QTest::newRow("check box") << "Flag" << true;
        QTest::newRow("edit") << "Edit" << true;
        QTest::newRow("spin box") << "Spin" << true;
        QTest::newRow("label") << "Label" << false;
        QTest::newRow("lamp") << "Status" << false;
    }

    void emission_flag()
    {
        QFETCH(QString, type);
        QFETCH(bool, emits);

        SNibble nibble(type);
        QVERIFY(nibble.field->create_row());
        QSignalSpy changes(nibble.field, &CQvChipRegField::m_fld_changed);
        QVERIFY(nibble.field->set_ctrl_emit_flag(false));
        // Muted controls that can report return the flag, so false. The label and the lamp have
        // nothing to report and return true regardless of the flag.
        QCOMPARE(nibble.field->emit_ctrl_value(), !emits);
        nibble.field->set_value(1);
        // Pushes the field's value into the control, which a control that can report would
        // normally announce. While muted it must stay silent.
        nibble.field->set_control_value();
        QCOMPARE(changes.size(), 0);
        QVERIFY(nibble.field->set_ctrl_emit_flag(true));
        QVERIFY(nibble.field->emit_ctrl_value());
        QCOMPARE(changes.size(), emits ? 1 : 0);
    }

    // An interval with a fraction selects the floating spin box for the same Spin type.
    void a_fractional_interval_gives_a_floating_spin_box()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvChipRegField *field =
            rig.make_field(QStringLiteral("GAIN"), QStringLiteral("Spin"), 4, {{{"interval", "0.5"}, {"unit", "dB"}}});
        CQvRegisterRig::link(field, reg, 0, 0, 4);
        QVERIFY(field->create_row());
        QVERIFY(!field->is_integer_control());
        // Compares the exact class name from the meta object, because a cast would also accept a
        // derived class.
        QCOMPARE(QString::fromLatin1(field->get_control()->metaObject()->className()),
                 QStringLiteral("CQvDoubleSpinBox"));
        QCOMPARE(field->get_unit(), QStringLiteral("dB"));
        QCOMPARE(field->get_value_label()->text(), QStringLiteral("GAIN (dB)"));
        reg->set_value(0x6, false);
        reg->refresh_fields(true);
        // The interval affects the display only: value() still gives the raw 6 from the register's
        // low nibble.
        QCOMPARE(field->get_value_control()->value(), 0x6u);
    }

    // A field that lies in one register gets a history entry with each read, without waiting for
    // other registers.
    void single_register_history()
    {
        SNibble nibble;
        nibble.field->set_storable(true);
        // Only the upper nibble belongs to GAIN, so the three register values are recorded as 1, 2
        // and 3.
        for (quint32 v : {0x10u, 0x20u, 0x30u}) {
            nibble.reg->set_value(v, false);
            nibble.reg->refresh_fields(true);
        }
        QCOMPARE(*nibble.field->get_value_history(), (QList<quint32>{1, 2, 3}));
        QCOMPARE(nibble.field->get_last_value(), 3u);
        // A value the page shows without the chip's answer (a loaded file)
        // is no reading.
        nibble.reg->set_value(0x40, false);
        nibble.reg->refresh_fields(false);
        QCOMPARE(nibble.field->get_value(), 4u);
        QCOMPARE(*nibble.field->get_value_history(), (QList<quint32>{1, 2, 3}));
    }

    // The first parent form set stays. A second one is refused with false and doesn't replace it.
    void parent_form_is_kept_once()
    {
        CQvRegisterRig rig;
        CQvChipRegField *field = rig.make_field(QStringLiteral("F"), QStringLiteral("Flag"), 1);
        QFormLayout first;
        QFormLayout second;
        QVERIFY(field->set_parent_form(&first));
        QVERIFY(!field->set_parent_form(&second));
        QCOMPARE(field->get_parent_form(), &first);
    }
};

QTEST_MAIN(CQvChipRegFieldTest)
#include "test_chip_reg_field.moc"
