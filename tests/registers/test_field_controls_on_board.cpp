// Field controls on a register page against the simulated bridge board: a
// value read from the chip is compared with what the control shows and
// reports, and a change of the control with what the board then holds.
#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "support/comm/comm_drain.h"
#include "support/comm/sim_bridge_board.h"
#include "support/registers/chip_pages_rig.h"
#include "widgets/check_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/radio_button.h"
#include "widgets/radio_group_box.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "support/test_paths.h"

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;

// The text field of a field's control (the control itself for an edit).
QLineEdit *text_field_of(QWidget *control)
{
    auto *edit = qobject_cast<QLineEdit *>(control);
    return edit != nullptr ? edit : control->findChild<QLineEdit *>();
}

// The widget that takes the keys typed into a control's text field: the
// edit itself, or the box that holds the field.
QWidget *keys_of(QWidget *control, QLineEdit *text_field)
{
    return text_field == control ? control : text_field->parentWidget();
}

// What type_commit_and_write saw: the field's text after the typing and
// after Return, and the chip's value after the write.
struct STypedWrite
{
    QLineEdit *text_field = nullptr;
    QString while_typed;
    QString shown;
    quint32 on_board = 0;
};

// How a number typed is committed: a write while the control keeps the
// focus, Return, or leaving the control.
enum class ECommit { Write, Return, Leave };
// How an entry is taken back: Ctrl+Z, the Undo of the context menu, or an
// undo past the commit and a redo back to it.
enum class ETakeBack { UndoKey, UndoMenu, UndoRedo };

}  // namespace

Q_DECLARE_METATYPE(ECommit)
Q_DECLARE_METATYPE(ETakeBack)

class CQvFieldControlsOnBoardTest : public QObject
{
    Q_OBJECT

private:
    // Asks for a read of reg that the board answers 300 ms later, types
    // typed into text_field (keys to target) while the answer is on its way,
    // waits for the answer, commits with Return and writes the register.
    // Empty when the chip then holds written, else what went wrong.
    QString type_during_a_read_then_write(CQvChipRegister *reg, QLineEdit *text_field, QWidget *target,
                                          const QString &typed, quint32 written)
    {
        rig->board()->set_latency(300);
        const int applied = rig->applied_records;
        reg->read_on_clicked(false);
        text_field->selectAll();
        QTest::keyClicks(target, typed);
        const QString while_typed = text_field->text();
        if (rig->applied_records != applied)
            return QStringLiteral("the read was answered before the typing ended");
        if (!QTest::qWaitFor([this, applied] { return rig->applied_records > applied; }, k_wait_ms))
            return QStringLiteral("the read was not answered");
        const QString after_the_read = text_field->text();
        rig->board()->set_latency(0);
        QTest::keyClick(target, Qt::Key_Return);
        if (!rig->single_write(reg, k_wait_ms))
            return QStringLiteral("the write did not end");
        const quint32 on_board = rig->board()->register_value(k_dev, reg->get_bus_addr());
        if (on_board == written)
            return QString();
        return QStringLiteral("typed \"%1\", shown after the read \"%2\", the chip took 0x%3")
            .arg(while_typed, after_the_read, QString::number(on_board, 16));
    }

    std::unique_ptr<CQvChipPagesRig> rig;

    // The columns of a row of type_commit_and_write: the field, its
    // register and the text typed.
    static void add_typing_columns()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::addColumn<QString>("typed");
    }

    // Loads the layout file (of the test data), reads held into the row's
    // register, types the row's text into its field's control (its text
    // selected whole), commits with Return and writes the register with a
    // Single Write; fails the test where a step fails.
    void type_commit_and_write(const QString &file, quint32 held, STypedWrite *result)
    {
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(QString, typed);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QLatin1Char('/') + file}));
        rig->build_pages();
        read(reg_name, held);
        QWidget *control = rig->field(field)->get_control();
        QVERIFY(control != nullptr);
        result->text_field = text_field_of(control);
        QVERIFY(result->text_field != nullptr);
        QWidget *target = keys_of(control, result->text_field);
        target->setFocus();
        result->text_field->selectAll();
        QTest::keyClicks(target, typed);
        result->while_typed = result->text_field->text();
        QTest::keyClick(target, Qt::Key_Return);
        result->shown = result->text_field->text();
        QVERIFY(rig->single_write(rig->reg(reg_name), k_wait_ms));
        result->on_board = rig->board()->register_value(k_dev, rig->reg(reg_name)->get_bus_addr());
    }

    template <typename Control>
    Control *control(const QString &field) const
    {
        CQvChipRegField *found = rig->field(field);
        return found == nullptr ? nullptr : qobject_cast<Control *>(found->get_control());
    }

    // Modules WIDE24 (24-bit register D at 0x50) and NARROW (E, F, H, L at
    // 0x51..0x54), their pages built.
    void load()
    {
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/controls_wide.xml"),
                                    qv_test_data_dir() + QStringLiteral("/controls_narrow.xml")}));
        rig->build_pages();
    }

    // The board's value of the register, read into the page.
    void read(const QString &name, quint32 on_board)
    {
        CQvChipRegister *r = rig->reg(name);
        rig->board()->set_register_value(k_dev, r->get_bus_addr(), on_board);
        QVERIFY(rig->single_read(r));
        QCOMPARE(r->get_value(), on_board);
    }

    // Single Write of the register; the board's value afterwards.
    quint32 write(const QString &name)
    {
        CQvChipRegister *r = rig->reg(name);
        if (!rig->single_write(r, k_wait_ms)) {
            return 0xDEADDEADu;
        }
        return rig->board()->register_value(k_dev, r->get_bus_addr());
    }

private slots:
    void init() { rig = std::make_unique<CQvChipPagesRig>(); }

    void cleanup() { rig.reset(); }

    // A 24-bit field in half steps keeps every raw value: what the chip
    // holds is what the box reports, and a step writes the next one.
    void double_spin_box_on_a_wide_field()
    {
        load();
        auto *box = control<CQvDoubleSpinBox>(QStringLiteral("HALF"));
        QVERIFY(box != nullptr);
        read(QStringLiteral("D"), 1234567);
        QCOMPARE(box->text(), QStringLiteral("617283.5"));
        QCOMPARE(box->value(), 1234567u);
        box->stepBy(1);
        QCOMPARE(box->text(), QStringLiteral("617284.0"));
        QCOMPARE(box->value(), 1234568u);
        QCOMPARE(write(QStringLiteral("D")), 1234568u);
    }

    // Steps of 0.00001 show as such and step.
    void double_spin_box_of_tiny_steps()
    {
        load();
        auto *box = control<CQvDoubleSpinBox>(QStringLiteral("FINE"));
        QVERIFY(box != nullptr);
        read(QStringLiteral("E"), 3);
        QCOMPARE(box->text(), QStringLiteral("0.00003"));
        box->stepBy(1);
        QCOMPARE(box->text(), QStringLiteral("0.00004"));
        QCOMPARE(write(QStringLiteral("E")), 4u);
    }

    // A value no button holds checks none; a click then writes its value.
    void radio_group_with_a_value_no_button_holds()
    {
        load();
        auto *group = control<CQvRadioGroupBox>(QStringLiteral("CHOICE"));
        QVERIFY(group != nullptr);
        const CQvRadioGroupBox::Buttons buttons = group->buttons();
        read(QStringLiteral("F"), 1);
        QVERIFY(buttons.at(1).first->isChecked());
        read(QStringLiteral("F"), 3);
        for (const auto &button : buttons) {
            QVERIFY2(!button.first->isChecked(), qPrintable(button.first->text()));
        }
        QCOMPARE(group->value(), 3u);
        buttons.at(0).first->click();
        QVERIFY(buttons.at(0).first->isChecked());
        QCOMPARE(rig->reg(QStringLiteral("F"))->get_value(), 0u);
        QCOMPARE(write(QStringLiteral("F")), 0u);
    }

    // A value that is neither the checked nor the unchecked one shows the
    // box partly checked and reports nothing; a click checks it.
    void check_box_with_a_value_of_neither_state()
    {
        load();
        auto *box = control<CQvCheckBox>(QStringLiteral("ENABLE"));
        QVERIFY(box != nullptr);
        read(QStringLiteral("K"), 1);
        QCOMPARE(box->checkState(), Qt::Checked);
        read(QStringLiteral("K"), 5);
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        QCOMPARE(box->value(), 5u);
        QCOMPARE(rig->reg(QStringLiteral("K"))->get_value(), 5u);
        box->click();
        QCOMPARE(box->checkState(), Qt::Checked);
        QCOMPARE(rig->reg(QStringLiteral("K"))->get_value(), 1u);
        QCOMPARE(write(QStringLiteral("K")), 1u);
        read(QStringLiteral("K"), 0);
        QCOMPARE(box->checkState(), Qt::Unchecked);
    }

    // Controls narrower than their field show what the chip holds, not the
    // value they showed before.
    void controls_show_values_beyond_their_range_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::addColumn<quint32>("inside");
        QTest::addColumn<QString>("inside_text");
        QTest::addColumn<quint32>("outside");
        QTest::addColumn<QString>("outside_text");

        QTest::newRow("spin box of 0 to 100") << "PERCENT"
                                              << "H" << 40u << "40" << 200u << "200";
        QTest::newRow("label of Off and On") << "SWITCH"
                                             << "L" << 1u << "On" << 2u << "0x02";
    }

    void controls_show_values_beyond_their_range()
    {
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(quint32, inside);
        QFETCH(QString, inside_text);
        QFETCH(quint32, outside);
        QFETCH(QString, outside_text);
        load();
        CQvChipRegField *target = rig->field(field);
        auto text = [&]() {
            if (auto *spin = qobject_cast<CQvIntSpinBox *>(target->get_control())) {
                return spin->text();
            }
            return qobject_cast<CQvLabel *>(target->get_control())->text();
        };
        read(reg_name, inside);
        QCOMPARE(text(), inside_text);
        read(reg_name, outside);
        QCOMPARE(text(), outside_text);
        QCOMPARE(target->get_value_control()->value(), outside);
        // Nothing went back to the chip.
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(rig->reg(reg_name)->get_value(), outside);
        QCOMPARE(rig->board()->register_value(k_dev, rig->reg(reg_name)->get_bus_addr()), outside);
        // In range again, the control follows.
        read(reg_name, inside);
        QCOMPARE(text(), inside_text);
    }

    void a_write_takes_the_number_typed_as_committed_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::addColumn<quint32>("held");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("written");
        QTest::addColumn<QString>("shown");

        for (const char *write : {"Block Write", "Single Write"}) {
            auto row = [write](const char *name) -> QTestData & { return QTest::addRow("%s, %s", write, name); };
            row("150 beyond the range") << write << "HALVES" << "M" << 20u << "150" << 200u << "100.0";
            row("-3 beyond the range") << write << "HALVES" << "M" << 20u << "-3" << 0u << "0.0";
            row("40.3 in the range") << write << "HALVES" << "M" << 20u << "40.3" << 81u << "40.5";
            row("no number") << write << "HALVES" << "M" << 20u << "12a" << 20u << "10.0";
            row("an edit") << write << "CODE" << "N" << 0x14u << "2A" << 0x2Au << "0x2A";
        }
    }

    // A number typed into a box and not committed yet (no Return, the box
    // keeps the focus), then a write of the field: the write sends what a
    // commit takes, and the box shows it committed.
    void a_write_takes_the_number_typed_as_committed()
    {
        QFETCH(QString, write);
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(quint32, held);
        QFETCH(QString, typed);
        QFETCH(quint32, written);
        QFETCH(QString, shown);
        load();
        read(reg_name, held);
        QWidget *box = rig->field(field)->get_control();
        QVERIFY(box != nullptr);
        QLineEdit *text_field = text_field_of(box);
        text_field->selectAll();
        QTest::keyClicks(box, typed);
        if (write == QLatin1String("Block Write")) {
            CQvChipFldBlock *block =
                rig->layout()->get_fld_map().value(QStringLiteral("NARROW"))->groups.first()->get_blocks().first();
            const int applied = rig->applied_records;
            block->write_on_clicked(false);
            QTRY_VERIFY_WITH_TIMEOUT(rig->applied_records > applied, k_wait_ms);
            QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        } else {
            QVERIFY(rig->single_write(rig->reg(reg_name), k_wait_ms));
        }
        CQvChipRegister *reg = rig->reg(reg_name);
        QCOMPARE(rig->board()->register_value(k_dev, reg->get_bus_addr()), written);
        QCOMPARE(text_field->text(), shown);
        QCOMPARE(rig->field(field)->get_value_control()->value(), written);
        QCOMPARE(reg->get_value(), written);
    }

    void an_edit_writes_the_number_it_shows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::addColumn<QString>("typed");
        // The typed number as the edit shows it committed.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("with_return");

        for (const bool with_return : {true, false}) {
            auto row = [with_return](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", name, with_return ? "Return" : "no Return");
            };
            row("float, 12.5") << "AS_FLOAT" << "EF" << "12.5" << "12.5" << with_return;
            row("float, 12") << "AS_FLOAT" << "EF" << "12" << "12" << with_return;
            row("normal, 77") << "AS_NORMAL" << "EN" << "77" << "77" << with_return;
            row("significant, 77") << "AS_SIGNIFICANT" << "ES" << "77" << "77" << with_return;
            row("decimal, 77") << "AS_DECIMAL" << "ED" << "77" << "77" << with_return;
            row("hexadecimal, 2A") << "AS_HEX" << "EH" << "2A" << "0x2A" << with_return;
        }
    }

    // A number typed into an edit of any value type, then a Single Write of
    // its register: the chip takes the number typed (it reads back as the
    // edit showed it) or, where the edit cannot take it, keeps the value it
    // held; never a third value.
    void an_edit_writes_the_number_it_shows()
    {
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, with_return);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/controls_edits.xml")}));
        rig->build_pages();
        read(reg_name, 0x14);
        auto *edit = qobject_cast<QLineEdit *>(rig->field(field)->get_control());
        QVERIFY(edit != nullptr);
        const QString held = edit->text();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        if (with_return) {
            QTest::keyClick(edit, Qt::Key_Return);
        }
        const QString shown_at_the_click = edit->text();
        QVERIFY(rig->single_write(rig->reg(reg_name), k_wait_ms));
        const quint32 on_board = rig->board()->register_value(k_dev, rig->reg(reg_name)->get_bus_addr());
        // What the chip holds now, read back into the page.
        QVERIFY(rig->single_read(rig->reg(reg_name)));
        const QString read_back = edit->text();
        QVERIFY2(read_back == shown || read_back == held,
                 qPrintable(QStringLiteral("held \"%1\", shown at the click \"%2\", the chip took 0x%3, read back as \"%4\"")
                                .arg(held, shown_at_the_click, QString::number(on_board, 16), read_back)));
    }

    void a_register_value_typed_is_written_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("with_return");
        for (const char *write : {"Single Write", "Block Write"}) {
            for (const bool with_return : {true, false}) {
                QTest::addRow("%s, %s", write, with_return ? "Return" : "no Return") << write << with_return;
            }
        }
    }

    // Debug mode: the register's own value box takes a typed value. Typed
    // (committed with Return or not), then a write of the register: the
    // chip takes the value the box shows.
    void a_register_value_typed_is_written()
    {
        QFETCH(QString, write);
        QFETCH(bool, with_return);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/controls_edits.xml")}));
        CQvChipRegister *reg = rig->reg(QStringLiteral("EH"));
        reg->set_value_editable(true);
        rig->build_pages();
        read(QStringLiteral("EH"), 0x14);
        CQvLineEdit *box = reg->get_value_box();
        QVERIFY(box != nullptr);
        QVERIFY(!box->isReadOnly());
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("2A"));
        if (with_return) {
            QTest::keyClick(box, Qt::Key_Return);
        }
        const QString shown_at_the_click = box->text();
        if (write == QLatin1String("Block Write")) {
            CQvChipFldBlock *block =
                rig->layout()->get_fld_map().value(QStringLiteral("EDITS"))->groups.first()->get_blocks().first();
            const int applied = rig->applied_records;
            block->write_on_clicked(false);
            QTRY_VERIFY_WITH_TIMEOUT(rig->applied_records > applied, k_wait_ms);
            QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        } else {
            QVERIFY(rig->single_write(reg, k_wait_ms));
        }
        const quint32 on_board = rig->board()->register_value(k_dev, reg->get_bus_addr());
        QVERIFY2(on_board == 0x2Au, qPrintable(QStringLiteral("shown at the click \"%1\", the chip took 0x%2, shown after \"%3\"")
                                                   .arg(shown_at_the_click, QString::number(on_board, 16), box->text())));
    }

    void a_box_wider_than_its_field_writes_what_it_shows_data()
    {
        add_typing_columns();

        QTest::newRow("0 to 300, 256") << "TO_300" << "WI" << "256";
        QTest::newRow("0 to 300, 300") << "TO_300" << "WI" << "300";
        QTest::newRow("0 to 300, 255") << "TO_300" << "WI" << "255";
        QTest::newRow("halves to 200, 150") << "HALVES_TO_200" << "WH" << "150";
        QTest::newRow("halves to 200, 127.5") << "HALVES_TO_200" << "WH" << "127.5";
        QTest::newRow("slider to 300, 280") << "SLIDE_TO_300" << "WS" << "280";
        QTest::newRow("100 down to -200, -190") << "DOWN_TO_M200" << "WD" << "-190";
        QTest::newRow("100 down to -200, -156") << "DOWN_TO_M200" << "WD" << "-156";
        QTest::newRow("100 down to -200, -150") << "DOWN_TO_M200" << "WD" << "-150";
        QTest::newRow("100 down to -200 in halves, -40") << "HALVES_DOWN" << "WF" << "-40";
    }

    // A box whose range reaches past what its 8-bit field holds: a number
    // typed, committed with Return, then a Single Write. The chip holds a
    // value that reads back as the box showed it at the write (the box may
    // keep the number within the field, but it shows what it keeps).
    void a_box_wider_than_its_field_writes_what_it_shows()
    {
        QFETCH(QString, reg_name);
        STypedWrite done;
        type_commit_and_write(QStringLiteral("controls_wider.xml"), 0x14, &done);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(rig->single_read(rig->reg(reg_name)));
        QVERIFY2(done.text_field->text() == done.shown,
                 qPrintable(QStringLiteral("shown at the click \"%1\", the chip took 0x%2, read back as \"%3\"")
                                .arg(done.shown, QString::number(done.on_board, 16), done.text_field->text())));
    }

    void a_number_the_field_holds_is_written_as_typed_data()
    {
        add_typing_columns();
        QTest::addColumn<quint32>("written");

        QTest::newRow("slider from raw 100, 200") << "SLIDE_FROM_100" << "SU" << "200" << 200u;
        QTest::newRow("slider from raw 100, 255") << "SLIDE_FROM_100" << "SU" << "255" << 255u;
        QTest::newRow("slider from raw 100, 156") << "SLIDE_FROM_100" << "SU" << "156" << 156u;
        QTest::newRow("slider from raw 100 counting down, -200") << "SLIDE_DOWN_FROM_100" << "SD" << "-200" << 200u;
        QTest::newRow("spin box from raw 100, 150") << "SPIN_FROM_100" << "SP" << "150" << 250u;
    }

    // A box whose raw values count from a start above 0, on an 8-bit field:
    // a number the field holds and the settings' range takes, typed,
    // committed with Return and written with a Single Write, reaches the
    // chip as typed (the box keeps within the field, not short of it), and
    // the box shows it, inside its range, after a read.
    void a_number_the_field_holds_is_written_as_typed()
    {
        QFETCH(QString, reg_name);
        QFETCH(QString, typed);
        QFETCH(quint32, written);
        STypedWrite done;
        type_commit_and_write(QStringLiteral("controls_from_start.xml"), 120, &done);
        if (QTest::currentTestFailed())
            return;
        QLineEdit *text_field = done.text_field;
        QVERIFY2(done.on_board == written,
                 qPrintable(QStringLiteral("typed %1, shown \"%2\" at the write, the chip took %3, not %4")
                                .arg(typed, done.shown)
                                .arg(done.on_board)
                                .arg(written)));
        QVERIFY(rig->single_read(rig->reg(reg_name)));
        auto *spin_box = qobject_cast<QAbstractSpinBox *>(text_field->parentWidget());
        QVERIFY(spin_box != nullptr);
        const QString range = spin_box->toolTip();
        QVERIFY2(text_field->text().startsWith(typed),
                 qPrintable(QStringLiteral("read back as \"%1\" (range %2)").arg(text_field->text(), range)));
    }

    void a_number_typed_beyond_an_edit_s_field_is_never_cut_data()
    {
        add_typing_columns();
        // The register holding the number typed, or the nearer end of what
        // the field holds for one beyond it (the value held, 0x14, stays
        // where the edit refuses the number instead).
        QTest::addColumn<quint32>("whole");

        QTest::newRow("decimal 8 bits, 300") << "DEC_8" << "ED" << "300" << 255u;
        QTest::newRow("decimal 8 bits, 1000") << "DEC_8" << "ED" << "1000" << 255u;
        QTest::newRow("decimal 8 bits, 2000") << "DEC_8" << "ED" << "2000" << 255u;
        QTest::newRow("signed 8 bits, 200") << "SIGNED_8" << "ES" << "200" << 0x7Fu;
        QTest::newRow("signed 8 bits, 1000") << "SIGNED_8" << "ES" << "1000" << 0x7Fu;
        QTest::newRow("signed 8 bits, -1000") << "SIGNED_8" << "ES" << "-1000" << 0x80u;
        QTest::newRow("hexadecimal 8 bits, 1FF") << "HEX_8" << "EH" << "1FF" << 0xFFu;
        QTest::newRow("binary 4 bits, 10101 (bits 4-7 keep 0x1)") << "BIN_4" << "EB" << "10101" << 0x1Fu;
        QTest::newRow("normal 8 bits, 1000") << "NORMAL_8" << "EN" << "1000" << 255u;
        // In the form the edit shows numbers.
        QTest::newRow("hexadecimal 8 bits, 0x2A") << "HEX_8" << "EH" << "0x2A" << 0x2Au;
        QTest::newRow("binary 4 bits, 0b1010") << "BIN_4" << "EB" << "0b1010" << 0x1Au;
    }

    // An Edit on a field, holding 0x14: a number typed, committed with
    // Return and written with a Single Write, reaches the chip whole (beyond
    // what the field holds: as the nearer end of the field), or not at all;
    // never as the characters the edit had room for (1000 in 8 bits as 100,
    // 0x2A as 0x02).
    void a_number_typed_beyond_an_edit_s_field_is_never_cut()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(quint32, whole);
        STypedWrite done;
        type_commit_and_write(QStringLiteral("controls_edit_widths.xml"), 0x14, &done);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(qobject_cast<QLineEdit *>(rig->field(field)->get_control()) != nullptr);
        QVERIFY2(done.on_board == whole || done.on_board == 0x14u,
                 qPrintable(QStringLiteral("typed %1 (the edit held \"%2\"), shown \"%3\", the chip took 0x%4")
                                .arg(typed, done.while_typed, done.shown, QString::number(done.on_board, 16))));
    }

    void a_negative_number_typed_into_a_signed_edit_reaches_the_chip_data()
    {
        add_typing_columns();
        QTest::addColumn<quint32>("written");

        QTest::newRow("normal, -5") << "SIGNED_NORMAL" << "SN" << "-5" << 0xFBu;
        QTest::newRow("normal, -1") << "SIGNED_NORMAL" << "SN" << "-1" << 0xFFu;
        QTest::newRow("spin form, -5") << "SIGNED_SPIN_FORM" << "SS" << "-5" << 0xFBu;
    }

    // An Edit on a field the layout calls signed, holding 0x14: a negative
    // number in the field's range, committed with Return and written with a
    // Single Write, reaches the chip as its two's complement, not as 0.
    void a_negative_number_typed_into_a_signed_edit_reaches_the_chip()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(quint32, written);
        STypedWrite done;
        type_commit_and_write(QStringLiteral("controls_edit_signed.xml"), 0x14, &done);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(qobject_cast<QLineEdit *>(rig->field(field)->get_control()) != nullptr);
        QVERIFY2(done.on_board == written, qPrintable(QStringLiteral("typed %1, shown \"%2\", the chip took 0x%3")
                                                          .arg(typed, done.shown, QString::number(done.on_board, 16))));
    }

    void a_number_typed_outlives_a_read_of_its_register_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("written");

        QTest::newRow("spin box in half steps, 40.5") << "HALVES" << "M" << "40.5" << 81u;
        QTest::newRow("spin box of 0 to 100, 40") << "PERCENT" << "H" << "40" << 40u;
        QTest::newRow("spin box of 0 to 100, 150 beyond the range") << "PERCENT" << "H" << "150" << 100u;
        QTest::newRow("spin box in half steps, 120 beyond the range") << "HALVES" << "M" << "120" << 200u;
        QTest::newRow("hexadecimal edit, 2A") << "CODE" << "N" << "2A" << 0x2Au;
    }

    // A read of a register asked for (a reading loop, another page), then,
    // while it is on its way, a number typed into one of its fields and not
    // committed yet; the chip still holds what it held. The read's answer
    // keeps what the engineer typed after the read was asked for, as it
    // keeps any edit made since: Return and a Single Write then send it.
    void a_number_typed_outlives_a_read_of_its_register()
    {
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(QString, typed);
        QFETCH(quint32, written);
        load();
        read(reg_name, 0x14);
        QWidget *control = rig->field(field)->get_control();
        QVERIFY(control != nullptr);
        QLineEdit *text_field = text_field_of(control);
        QVERIFY(text_field != nullptr);
        QWidget *target = keys_of(control, text_field);
        CQvChipRegister *reg = rig->reg(reg_name);
        const QString fault = type_during_a_read_then_write(reg, text_field, target, typed, written);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void a_value_typed_outlives_an_answer_that_changes_it_data()
    {
        QTest::addColumn<QString>("file");
        // Empty: the register's own value box (debug mode).
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("written");

        QTest::newRow("decimal edit, the value held before typed again") << "controls_edits.xml" << "AS_DECIMAL"
                                                                         << "ED" << "20" << 0x14u;
        QTest::newRow("float edit, 77") << "controls_edits.xml" << "AS_FLOAT" << "EF" << "77" << 77u;
        QTest::newRow("spin box with slider, 280 beyond the range")
            << "controls_wider.xml" << "SLIDE_TO_300" << "WS" << "280" << 255u;
        QTest::newRow("register value box, 2A") << "controls_edits.xml" << "" << "EH" << "2A" << 0x2Au;
        QTest::newRow("register value box, the value held before typed again")
            << "controls_edits.xml" << "" << "EH" << "14" << 0x14u;
    }

    // The register holds 0x14; a read is asked for and the chip answers
    // 0x33, and while the answer is on its way a number is typed into a
    // field's control or the register's value box and not committed. The
    // answer leaves the typed text alone and the commit takes it, also
    // where it is the text of the value held before the answer.
    void a_value_typed_outlives_an_answer_that_changes_it()
    {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(QString, typed);
        QFETCH(quint32, written);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QLatin1Char('/') + file}));
        CQvChipRegister *reg = rig->reg(reg_name);
        QVERIFY(reg != nullptr);
        reg->set_value_editable(field.isEmpty());
        rig->build_pages();
        read(reg_name, 0x14);
        QLineEdit *text_field = nullptr;
        QWidget *target = nullptr;
        if (field.isEmpty()) {
            text_field = reg->get_value_box();
            target = text_field;
        } else {
            QWidget *control = rig->field(field)->get_control();
            QVERIFY(control != nullptr);
            text_field = text_field_of(control);
            QVERIFY(text_field != nullptr);
            target = keys_of(control, text_field);
        }
        QVERIFY(text_field != nullptr && !text_field->isReadOnly());
        rig->board()->set_register_value(k_dev, reg->get_bus_addr(), 0x33);
        const QString fault = type_during_a_read_then_write(reg, text_field, target, typed, written);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void a_reading_after_an_undone_entry_is_not_written_back_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::newRow("decimal edit") << "AS_DECIMAL" << "ED";
        QTest::newRow("normal edit") << "AS_NORMAL" << "EN";
        QTest::newRow("hexadecimal edit") << "AS_HEX" << "EH";
    }

    // The register holds 0x14. The engineer deletes a digit of a field's
    // edit and takes it back with Ctrl+Z, then a read brings the chip's
    // 0x33. Leaving the edit and a Single Write keep 0x33 on the chip: the
    // 0x14 the engineer took the change of back is not written over it.
    void a_reading_after_an_undone_entry_is_not_written_back()
    {
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QStringLiteral("/controls_edits.xml")}));
        rig->build_pages();
        read(reg_name, 0x14);
        QWidget *control = rig->field(field)->get_control();
        QVERIFY(control != nullptr);
        QLineEdit *text_field = text_field_of(control);
        QVERIFY(text_field != nullptr);
        QWidget *target = keys_of(control, text_field);
        target->setFocus();
        const QString held = text_field->text();
        text_field->end(false);
        QTest::keyClick(target, Qt::Key_Backspace);
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text_field->text(), held);
        read(reg_name, 0x33);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(target, &leave);
        QCOMPARE(write(reg_name), 0x33u);
    }

    void the_number_held_typed_again_before_a_reading_is_an_entry_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        // What the control shows for 20, typed again.
        QTest::addColumn<QString>("retyped");
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("spin box of 0 to 100") << "controls_narrow.xml"
                                    << "PERCENT"
                                    << "H"
                                    << "20";
        row("spin box in half steps") << "controls_narrow.xml"
                                      << "HALVES"
                                      << "M"
                                      << "10.0";
        row("spin box with slider") << "controls_wider.xml"
                                    << "SLIDE_TO_300"
                                    << "WS"
                                    << "20.0";
        row("decimal edit") << "controls_edits.xml"
                            << "AS_DECIMAL"
                            << "ED"
                            << "20";
        row("hexadecimal edit") << "controls_edits.xml"
                                << "AS_HEX"
                                << "EH"
                                << "0x14";
    }

    // The register holds 20 and the control shows it. The engineer selects
    // the text and types the number shown again (to have the chip hold it);
    // before Return a read brings 51, what the chip holds now. Typed by
    // hand, the number is an entry, as in an edit: Return commits it and a
    // write puts 20 back on the chip.
    void the_number_held_typed_again_before_a_reading_is_an_entry()
    {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(QString, retyped);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QLatin1Char('/') + file}));
        rig->build_pages();
        read(reg_name, 20);
        QWidget *control = rig->field(field)->get_control();
        QVERIFY(control != nullptr);
        QLineEdit *text_field = text_field_of(control);
        QVERIFY(text_field != nullptr);
        QCOMPARE(text_field->text(), retyped);
        QWidget *target = keys_of(control, text_field);
        target->setFocus();
        text_field->selectAll();
        QTest::keyClicks(target, retyped);
        read(reg_name, 51);
        const QString after_the_read = text_field->text();
        QTest::keyClick(target, Qt::Key_Return);
        const quint32 on_chip = write(reg_name);
        QVERIFY2(on_chip == 20u, qPrintable(QStringLiteral("typed \"%1\", shown after the read \"%2\", the chip took %3")
                                                .arg(retyped, after_the_read)
                                                .arg(on_chip)));
    }

    void a_write_ends_the_entry_of_the_number_held_typed_again_data()
    {
        the_number_held_typed_again_before_a_reading_is_an_entry_data();
    }

    // The register holds 20 and the control shows it. The engineer types
    // the number shown again and writes the register without leaving the
    // control (the write takes what is typed: 20 reaches the chip). The
    // entry is over: a read that then brings 51 shows 51, and Return
    // afterwards leaves 51 on the chip at the next write.
    void a_write_ends_the_entry_of_the_number_held_typed_again()
    {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(QString, retyped);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QLatin1Char('/') + file}));
        rig->build_pages();
        read(reg_name, 20);
        QWidget *control = rig->field(field)->get_control();
        QVERIFY(control != nullptr);
        QLineEdit *text_field = text_field_of(control);
        QVERIFY(text_field != nullptr);
        QWidget *target = keys_of(control, text_field);
        target->setFocus();
        text_field->selectAll();
        QTest::keyClicks(target, retyped);
        QCOMPARE(write(reg_name), 20u);
        read(reg_name, 51);
        const QString after_the_read = text_field->text();
        QTest::keyClick(target, Qt::Key_Return);
        const quint32 on_chip = write(reg_name);
        QVERIFY2(on_chip == 51u,
                 qPrintable(QStringLiteral("typed \"%1\" and written, shown after a read of 51 \"%2\", the chip took %3")
                                .arg(retyped, after_the_read)
                                .arg(on_chip)));
    }

    void a_step_over_the_number_held_typed_again_goes_on_from_it_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        // The raw value the register holds, and the number the control
        // shows for it, typed again.
        QTest::addColumn<quint32>("held");
        QTest::addColumn<QString>("retyped");
        // The reading held behind the entry, the key, and the raw value the
        // step ends on.
        QTest::addColumn<quint32>("reading");
        QTest::addColumn<int>("key");
        QTest::addColumn<quint32>("stepped");

        struct SBox
        {
            const char *name, *file, *field, *reg;
            quint32 held;
            const char *retyped;
            // Readings in the range, at its top, beyond it (0: none) and
            // below the start (0: none).
            quint32 inside, top, beyond, below;
        };
        const SBox boxes[] = {
            {"spin box of 0 to 100", "controls_narrow.xml", "PERCENT", "H", 20u, "20", 51u, 100u, 200u, 0u},
            {"spin box in half steps", "controls_narrow.xml", "HALVES", "M", 20u, "10.0", 51u, 200u, 250u, 0u},
            {"spin box with slider", "controls_wider.xml", "SLIDE_TO_300", "WS", 20u, "20.0", 51u, 255u, 0u, 0u},
            {"spin box counting down", "controls_wider.xml", "DOWN_TO_M200", "WD", 80u, "20", 51u, 255u, 0u, 0u},
            {"spin box from raw 100", "controls_from_start.xml", "SPIN_FROM_100", "SP", 120u, "20.0", 151u, 255u,
             0u, 50u},
            {"slider from raw 100", "controls_from_start.xml", "SLIDE_FROM_100", "SU", 120u, "120.0", 151u, 255u, 0u,
             50u},
        };
        for (const SBox &box : boxes) {
            const QPair<const char *, quint32> readings[] = {{"a reading in the range", box.inside},
                                                             {"a reading at the top", box.top},
                                                             {"a reading beyond the range", box.beyond},
                                                             {"a reading below the start", box.below}};
            for (const auto &reading : readings) {
                if (reading.second == 0) {
                    continue;
                }
                auto row = [&](const char *key) -> QTestData & {
                    return QTest::addRow("%s, %s, %s", box.name, reading.first, key)
                           << box.file << box.field << box.reg << box.held << box.retyped << reading.second;
                };
                row("Up") << int(Qt::Key_Up) << box.held + 1;
                row("Down") << int(Qt::Key_Down) << box.held - 1;
                row("PageUp") << int(Qt::Key_PageUp) << box.held + 10;
            }
        }
        // The control at an end of its range, the reading beyond that end:
        // the step goes back into the range from the end shown.
        auto at_an_end = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        at_an_end("spin box of 0 to 100 at its top, a reading beyond the range, Down")
            << "controls_narrow.xml" << "PERCENT" << "H" << 100u << "100" << 200u << int(Qt::Key_Down) << 99u;
        at_an_end("spin box of 0 to 100 at its top, a reading beyond the range, PageDown")
            << "controls_narrow.xml" << "PERCENT" << "H" << 100u << "100" << 200u << int(Qt::Key_PageDown) << 90u;
        at_an_end("spin box in half steps at its top, a reading beyond the range, Down")
            << "controls_narrow.xml" << "HALVES" << "M" << 200u << "100.0" << 250u << int(Qt::Key_Down) << 199u;
        at_an_end("spin box from raw 100 at its start, a reading below the start, Up")
            << "controls_from_start.xml" << "SPIN_FROM_100" << "SP" << 100u << "0.0" << 50u << int(Qt::Key_Up)
            << 101u;
        at_an_end("slider from raw 100 at its start, a reading below the start, Up")
            << "controls_from_start.xml" << "SLIDE_FROM_100" << "SU" << 100u << "100.0" << 50u << int(Qt::Key_Up)
            << 101u;
    }

    // The register holds a value and the control shows it. The engineer
    // types the number shown again; a read then brings another value, held
    // behind the entry, also one at or beyond an end of the range. A step
    // (an arrow key, PageUp) goes on from the number the control shows, as
    // it does from any number typed, and the chip takes the number the step
    // shows at the next write; the key is not ignored.
    void a_step_over_the_number_held_typed_again_goes_on_from_it()
    {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(quint32, held);
        QFETCH(QString, retyped);
        QFETCH(quint32, reading);
        QFETCH(int, key);
        QFETCH(quint32, stepped);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QLatin1Char('/') + file}));
        rig->build_pages();
        read(reg_name, held);
        QWidget *control = rig->field(field)->get_control();
        QVERIFY(control != nullptr);
        QLineEdit *text_field = text_field_of(control);
        QVERIFY(text_field != nullptr);
        QCOMPARE(text_field->text(), retyped);
        QWidget *target = keys_of(control, text_field);
        target->setFocus();
        text_field->selectAll();
        QTest::keyClicks(target, retyped);
        read(reg_name, reading);
        const QString after_the_read = text_field->text();
        QTest::keyClick(target, Qt::Key(key));
        const QString after_the_step = text_field->text();
        const quint32 on_chip = write(reg_name);
        QVERIFY2(on_chip == stepped,
                 qPrintable(QStringLiteral("typed \"%1\", shown after a read of %2 \"%3\", after the step \"%4\", "
                                           "the chip took %5")
                                .arg(retyped)
                                .arg(reading)
                                .arg(after_the_read, after_the_step)
                                .arg(on_chip)));
    }

    void an_entry_taken_back_after_a_commit_sends_nothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        // The first number, committed while the control keeps the focus (a
        // write, Return) or by leaving it and coming back.
        QTest::addColumn<QString>("first");
        QTest::addColumn<ECommit>("commit");
        QTest::addColumn<quint32>("first_raw");
        QTest::addColumn<QString>("second");
        QTest::addColumn<ETakeBack>("take_back");

        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("spin box of 0 to 100, write") << "controls_narrow.xml"
                                           << "PERCENT"
                                           << "H"
                                           << "40" << ECommit::Write << 40u << "60" << ETakeBack::UndoKey;
        row("spin box in half steps, write") << "controls_narrow.xml"
                                             << "HALVES"
                                             << "M"
                                             << "40.5" << ECommit::Write << 81u << "60.5" << ETakeBack::UndoKey;
        row("spin box with slider, write") << "controls_wider.xml"
                                           << "SLIDE_TO_300"
                                           << "WS"
                                           << "40.0" << ECommit::Write << 40u << "60.0" << ETakeBack::UndoKey;
        row("spin box of 0 to 100, leave") << "controls_narrow.xml"
                                           << "PERCENT"
                                           << "H"
                                           << "40" << ECommit::Leave << 40u << "60" << ETakeBack::UndoKey;
        row("spin box with slider, leave") << "controls_wider.xml"
                                           << "SLIDE_TO_300"
                                           << "WS"
                                           << "40.0" << ECommit::Leave << 40u << "60.0" << ETakeBack::UndoKey;
        row("spin box of 0 to 100, write, Undo of the menu")
            << "controls_narrow.xml"
            << "PERCENT"
            << "H"
            << "40" << ECommit::Write << 40u << "60" << ETakeBack::UndoMenu;
        // Undone past the commit (an entry), then redone back to it.
        row("spin box of 0 to 100, write, undo and redo")
            << "controls_narrow.xml"
            << "PERCENT"
            << "H"
            << "40" << ECommit::Write << 40u << "" << ETakeBack::UndoRedo;
        row("spin box with slider, write, undo and redo")
            << "controls_wider.xml"
            << "SLIDE_TO_300"
            << "WS"
            << "40.0" << ECommit::Write << 40u << "" << ETakeBack::UndoRedo;
        // The text the edit holds typed again: nothing changes.
        row("decimal edit, Return") << "controls_edits.xml"
                                    << "AS_DECIMAL"
                                    << "ED"
                                    << "20" << ECommit::Return << 20u << "50" << ETakeBack::UndoKey;
        row("normal edit, Return") << "controls_edits.xml"
                                   << "AS_NORMAL"
                                   << "EN"
                                   << "20" << ECommit::Return << 20u << "50" << ETakeBack::UndoKey;
        row("hexadecimal edit, Return") << "controls_edits.xml"
                                        << "AS_HEX"
                                        << "EH"
                                        << "0x14" << ECommit::Return << 20u << "2A" << ETakeBack::UndoKey;
        row("decimal edit, Return, Undo of the menu")
            << "controls_edits.xml"
            << "AS_DECIMAL"
            << "ED"
            << "20" << ECommit::Return << 20u << "50" << ETakeBack::UndoMenu;
    }

    // The register holds 20. The engineer types a number into a field's
    // control and commits it (while the control keeps the focus, or by
    // leaving it and coming back). The engineer then types another number;
    // meanwhile a read brings 51, what the chip holds now. An undo (Ctrl+Z,
    // the context menu) takes the second entry back, or an undo past the
    // commit and a redo: the control shows the first number again. Leaving
    // it must send nothing and leave 51 on the chip, as an entry taken back
    // does elsewhere.
    void an_entry_taken_back_after_a_commit_sends_nothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(QString, first);
        QFETCH(ECommit, commit);
        QFETCH(quint32, first_raw);
        QFETCH(QString, second);
        QFETCH(ETakeBack, take_back);
        QVERIFY(rig->link_and_load({qv_test_data_dir() + QLatin1Char('/') + file}));
        rig->build_pages();
        read(reg_name, 20);
        QWidget *control = rig->field(field)->get_control();
        QVERIFY(control != nullptr);
        QLineEdit *text_field = text_field_of(control);
        QVERIFY(text_field != nullptr);
        QWidget *target = keys_of(control, text_field);
        target->setFocus();
        text_field->selectAll();
        QTest::keyClicks(target, first);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        switch (commit) {
        case ECommit::Write: QCOMPARE(write(reg_name), first_raw); break;
        case ECommit::Return:
            QTest::keyClick(target, Qt::Key_Return);
            QCOMPARE(rig->reg(reg_name)->get_value(), first_raw);
            break;
        case ECommit::Leave:
            QApplication::sendEvent(target, &leave);
            QCOMPARE(write(reg_name), first_raw);
            break;
        }
        if (take_back == ETakeBack::UndoRedo) {
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(text_field->text() != first);
            read(reg_name, 51);
            QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            text_field->selectAll();
            QTest::keyClicks(target, second);
            read(reg_name, 51);
            if (take_back == ETakeBack::UndoKey) {
                QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
            } else {
                // The entry of the context menu (a spin box's menu holds the
                // same entries of its text field).
                QScopedPointer<QMenu> menu(text_field->createStandardContextMenu());
                QAction *undo = nullptr;
                for (QAction *action : menu->actions()) {
                    if (action->text().startsWith(QLatin1String("&Undo"))) {
                        undo = action;
                    }
                }
                QVERIFY(undo != nullptr && undo->isEnabled());
                undo->trigger();
            }
        }
        QCOMPARE(text_field->text(), first);
        QApplication::sendEvent(target, &leave);
        QCOMPARE(rig->reg(reg_name)->get_value(), 51u);
        QCOMPARE(write(reg_name), 51u);
    }

    void an_undo_past_a_write_while_typing_is_an_entry_data()
    {
        // A reading arriving after the undo (0: none), the number typed
        // after it, what the box then shows and the chip takes.
        QTest::addColumn<quint32>("reading");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<quint32>("written");
        QTest::newRow("no reading meanwhile") << 0u << QString() << "20" << 20u;
        QTest::newRow("a reading of the value written meanwhile") << 40u << QString() << "20" << 20u;
        // Typed, not brought back by an undo: an entry.
        QTest::newRow("a reading meanwhile, then the number written typed again") << 51u << "40" << "40" << 40u;
    }

    // The register holds 20. The engineer types 40 into a spin box and a
    // write goes out while the box keeps the focus: the chip takes 40.
    // Ctrl+Z then brings back 20, which the box no longer shows: an entry,
    // and leaving the box sends it. A reading of what the chip holds (40,
    // the read-back of the write or a reading loop) arriving meanwhile
    // changes nothing in that; nor does the number written typed again
    // after the reading, which is an entry too.
    void an_undo_past_a_write_while_typing_is_an_entry()
    {
        QFETCH(quint32, reading);
        QFETCH(QString, retyped);
        QFETCH(QString, shown);
        QFETCH(quint32, written);
        load();
        read(QStringLiteral("H"), 20);
        auto *box = control<CQvIntSpinBox>(QStringLiteral("PERCENT"));
        QVERIFY(box != nullptr);
        QLineEdit *text_field = text_field_of(box);
        box->setFocus();
        text_field->selectAll();
        QTest::keyClicks(box, QStringLiteral("40"));
        QCOMPARE(write(QStringLiteral("H")), 40u);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text_field->text(), QStringLiteral("20"));
        if (reading != 0) {
            read(QStringLiteral("H"), reading);
        }
        if (!retyped.isEmpty()) {
            text_field->selectAll();
            QTest::keyClicks(box, retyped);
        }
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &leave);
        QCOMPARE(box->text(), shown);
        QCOMPARE(write(QStringLiteral("H")), written);
    }

    void a_reading_held_over_a_value_beyond_the_range_shows_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reg_name");
        QTest::addColumn<quint32>("beyond");
        QTest::addColumn<QString>("beyond_text");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<bool>("focus_out");
        QTest::addColumn<QString>("reading_text");

        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("0 to 100, emptied, Return") << "PERCENT"
                                         << "H" << 200u << "200"
                                         << "" << false << "9";
        row("0 to 100, emptied, focus out") << "PERCENT"
                                            << "H" << 200u << "200"
                                            << "" << true << "9";
        row("0 to 100, 200 typed again, Return") << "PERCENT"
                                                 << "H" << 200u << "200"
                                                 << "200" << false << "9";
        row("half steps, emptied, Return") << "HALVES"
                                           << "M" << 250u << "125.0"
                                           << "" << false << "4.5";
    }

    // The chip holds a value beyond the box's range: the box shows it. The
    // engineer types 7; meanwhile a read brings 9 from the chip (held
    // behind the entry). The engineer then empties the field (or types the
    // number beyond the range again) and ends the edit. The box holds 9
    // and so does the chip: the box must not show the value it held before.
    void a_reading_held_over_a_value_beyond_the_range_shows()
    {
        QFETCH(QString, field);
        QFETCH(QString, reg_name);
        QFETCH(quint32, beyond);
        QFETCH(QString, beyond_text);
        QFETCH(QString, retyped);
        QFETCH(bool, focus_out);
        QFETCH(QString, reading_text);
        load();
        read(reg_name, beyond);
        QWidget *box = rig->field(field)->get_control();
        QVERIFY(box != nullptr);
        QLineEdit *text_field = text_field_of(box);
        QCOMPARE(text_field->text(), beyond_text);
        box->setFocus();
        text_field->selectAll();
        QTest::keyClicks(box, QStringLiteral("7"));
        read(reg_name, 9);
        text_field->selectAll();
        QTest::keyClick(text_field, Qt::Key_Delete);
        QTest::keyClicks(box, retyped);
        if (focus_out) {
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(box, &leave);
        } else {
            QTest::keyClick(box, Qt::Key_Return);
        }
        const quint32 held = rig->reg(reg_name)->get_value();
        const quint32 box_value = rig->field(field)->get_value_control()->value();
        QVERIFY2(held != 9 || text_field->text() == reading_text,
                 qPrintable(QStringLiteral("shows %1, the register holds %2, the box %3")
                                .arg(text_field->text())
                                .arg(held)
                                .arg(box_value)));
    }
};

QTEST_MAIN(CQvFieldControlsOnBoardTest)
#include "test_field_controls_on_board.moc"
