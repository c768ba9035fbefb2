/*
 * Loads small register configuration files into a register layout and checks what comes out of
 * them. A test typically writes XML through CQvLayoutRig into the rig's temporary folder, calls
 * its load, and reads the result back from the layout: module records, registers and fields, tabs
 * and pages, the progress signal and the log. load tells whether a module got its place in the
 * module tab, so a map can be loaded and load still return false. Each rig is local to its test,
 * so no state passes from one to the next; within a test, signal spies and digest tables must be
 * ready before load.
 */
#include "comm/request_fit.h"
#include "core/file_check.h"
#include "core/path_util.h"
#include "layout_rig.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_group.h"
#include "registers/register_bar.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/tab.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "support/idle_pipe.h"
#include "support/test_paths.h"

namespace {

// A register with one 8-bit "Spin" field of the same name in a block "B".
QString spin_register(const QString &name, const QString &group, const QString &addr)
{
    // The element carries no default, so a register made with it has no start value of its own.
    // The address is passed as text because the files may write it in hex or in decimal, and the
    // tests use both "0x10" and "1".
    return QStringLiteral("<Reg name=\"%1\" group=\"%2\" addr=\"%3\"/>").arg(name, group, addr);
}

QString spin_field(const QString &reg, const QString &block = QStringLiteral("B"))
{
    // The field's name is "F_" and the register's name, which is what the tests look up: register
    // "R0" has the field "F_R0". Its one segment puts bits 0 to 7 of the field on bits 0 to 7 of
    // the register.
    return QStringLiteral("<Field name=\"F_%1\" block=\"%2\" type=\"Spin\"><Reg name=\"%1\" bitr=\"0\" bitf=\"0\" "
                          "len=\"8\"/></Field>")
        .arg(reg, block);
}

QString shown_basic(const QString &module)
{
    // The showable entry is what gives a module its tab. Some tests leave it out and write the
    // module name alone: the registers and fields are then loaded all the same, but load returns
    // false.
    return QStringLiteral("<module>%1</module><showable>True</showable>").arg(module);
}

// Module "M", with these settings beside its name, of one register "R" at
// 0x10 on page "G": whether it loads.
bool load_one_register_map(CQvLayoutRig &rig, const QString &settings)
{
    // The settings are further elements of BasicCfg, such as "<reg_bits>40</reg_bits>", and go in
    // unchanged behind the module name. A width given there can cost the map its only register, in
    // which case this returns false although the file was read.
    const QString path =
        rig.write(QStringLiteral("m.xml"),
                  reg_cfg(shown_basic(QStringLiteral("M")) + settings,
                          QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"),
                          spin_register(QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("0x10")),
                          spin_field(QStringLiteral("R"))));
    return rig.load({path});
}

// The registers that a request of a width wider than its number is refused
// for, of the loaded one-register map's "R" and the register the layout
// makes for 0x1A, which the map does not name; each named with its widths
// ("R: 40-bit data, 5 bytes"). address: the address widths, else the data
// widths. Empty when the layout does not make a register for 0x1A.
QStringList refused_widths(CQvLayoutRig &rig, bool address)
{
    // The rig's layout is built with create_missing 1, so asking for an address that the map lacks
    // makes a register there. The call thus changes the layout: the register at 0x1A exists from
    // here on, and a later call for the same address is expected to give a register of the same
    // widths.
    const QList<CQvChipRegister *> made = rig.layout->get_regs_by_addr({0x1A});
    if (made.size() != 1 || !made.first()->is_auto_created()) {
        // One text is returned instead of an empty list, because the callers expect exactly 0 or 2
        // entries. A register that was not made then fails both kinds of row and is named in the
        // message.
        return {QStringLiteral("no register made for 0x1A")};
    }
    QStringList refused;
    // "R" is null when its address did not fit the module. It is skipped rather than counted, so a
    // caller that expects two refusals also notices that it is gone.
    for (const CQvChipRegister *reg : QList<const CQvChipRegister *>{rig.reg(QStringLiteral("R")), made.first()}) {
        if (reg == nullptr) {
            continue;
        }
        SQvRegBaseParam request;
        // The width that is not being asked about is set to one byte, so a refusal can only come
        // from the other one. With address false and 40-bit registers, the request has 1 address
        // byte and 5 data bytes.
        request.addr_bytes = address ? reg->get_addr_bytes() : 1;
        request.data_bytes = address ? 1 : reg->get_data_bytes();
        if (!CQvRequestFit::width_problem(request).isEmpty()) {
            refused << QStringLiteral("%1: %2-bit %3, %4 bytes")
                           .arg(reg->get_name())
                           .arg(int(address ? reg->get_addr_bits() : reg->get_data_bits()))
                           .arg(address ? QStringLiteral("address") : QStringLiteral("data"))
                           .arg(int(address ? reg->get_addr_bytes() : reg->get_data_bytes()));
        }
    }
    return refused;
}

}  // namespace

// Qt Test runs the private slots as tests and uses a slot ending in _data to fill the table for
// the slot of the same name without that ending. A renamed test must take its _data slot along, or
// its QFETCH calls find no columns. The class has no data members.
class CQvAutoLayoutLoaderTest : public QObject
{
    Q_OBJECT

private slots:
    void amp_module_data()
    {
        QTest::addColumn<bool>("enciphered");
        QTest::newRow("plain") << false;
        QTest::newRow("enciphered") << true;
    }

    void amp_module()
    {
        QFETCH(bool, enciphered);
        CQvLayoutRig rig;
        // The enciphered row writes the same fixture enciphered as a whole, under the same name.
        // The checks below do not look at the flag, so both forms must give the same modules,
        // registers and pages.
        const QString path =
            rig.write(QStringLiteral("amp.xml"), CQvLayoutRig::read_fixture(QStringLiteral("amp.xml")), enciphered);
        QVERIFY(rig.load({path}));

        QCOMPARE(rig.layout->get_shown_modules(), QStringList{QStringLiteral("AMP")});
        QCOMPARE(rig.layout->get_fld_map().keys(), QStringList{QStringLiteral("AMP")});
        const SQvAutoLayoutData *amp = rig.layout->get_fld_map().value(QStringLiteral("AMP"));
        QCOMPARE(amp->basic_cfg.value(QStringLiteral("vendor_note")), QStringLiteral("kept"));
        QCOMPARE(amp->registers.size(), 3);  // the comment makes none
        QCOMPARE(amp->fields.size(), 4);
        QCOMPARE(rig.layout->get_registers(), amp->registers);
        // The layout's byte counts follow the widths of the file: 16-bit addresses take 2 bytes
        // and 8-bit data takes 1. The rig's constructor gives the layout other settings, but no
        // widths from this file, so they are known only after a load.
        QCOMPARE(rig.layout->get_addr_bytes(), quint8(2));
        QCOMPARE(rig.layout->get_data_bytes(), quint8(1));

        // The file's base address and widths win; value and last value are
        // the default.
        CQvChipRegister *ctrl = rig.reg(QStringLiteral("CTRL_L"));
        QVERIFY(ctrl != nullptr);
        QCOMPARE(ctrl->get_base_addr(), 0x1000u);
        QCOMPARE(ctrl->get_addr(), 0x10u);
        // The bus address is the module's base address plus the register's own: 0x1000 + 0x10 =
        // 0x1010. get_addr keeps the number as the file has it, so the two must not be mixed up
        // when looking for a register.
        QCOMPARE(ctrl->get_bus_addr(), 0x1010u);
        QCOMPARE(ctrl->get_addr_bits(), quint8(16));
        QCOMPARE(ctrl->get_data_bits(), quint8(8));
        QCOMPARE(ctrl->get_value(), 0x3Cu);
        QCOMPARE(ctrl->get_last_value(), 0x3Cu);
        QCOMPARE(ctrl->get_default(), 0x3Cu);
        QVERIFY(!ctrl->is_value_editable());
        QVERIFY(!rig.reg(QStringLiteral("SHDN"))->is_continuable());

        CQvChipRegField *gain = rig.field(QStringLiteral("GAIN_L"));
        QVERIFY(gain != nullptr);
        // Field and register must know each other. The field's list leads to the registers its
        // bits go to, and the register's list leads to the fields that are refreshed when its
        // value changes; one link alone would leave one direction dead.
        QCOMPARE(gain->get_registers(), QList<CQvChipRegister *>{ctrl});
        QCOMPARE(ctrl->get_fields(), QList<CQvChipRegField *>{gain});
        QVERIFY(!gain->is_show_bit_range());
        CQvChipRegField *shutdown = rig.field(QStringLiteral("SHDN_EN"));
        QCOMPARE(shutdown->get_value(), 1u);
        QCOMPARE(shutdown->get_last_value(), 1u);

        // Module tab, page tab, group page; the page is filled when asked.
        CQvTab *modules = rig.layout->get_module_tab();
        QVERIFY(modules != nullptr);
        QCOMPARE(modules->count(), 1);
        QCOMPARE(modules->tabText(0), QStringLiteral("AMP"));
        QCOMPARE(modules->tabToolTip(0), QStringLiteral("Module name: AMP\nBase address: 0x1000"));
        QVERIFY(!modules->isMovable());
        // The tabs are nested: each module is a tab whose widget is again a CQvTab, and each page
        // of that one is the CQvChipRegGroup itself. A changed nesting makes these casts return
        // null, which the checks catch before the pointers are used.
        auto *pages = qobject_cast<CQvTab *>(modules->widget(0));
        QVERIFY(pages != nullptr);
        QCOMPARE(pages->count(), 1);
        QCOMPARE(pages->tabText(0), QStringLiteral("Gain"));
        QCOMPARE(pages->tabToolTip(0), QStringLiteral("Output gain"));
        auto *group = qobject_cast<CQvChipRegGroup *>(pages->widget(0));
        QVERIFY(group != nullptr);
        // A page exists after the load but holds no controls yet. get_content_box is the call that
        // fills it, so the checks for an unfilled group and a missing control have to come before
        // that call, and everything about the spin box after it.
        QVERIFY(group->is_page_built());
        QVERIFY(!group->is_filled());
        QVERIFY(gain->get_control() == nullptr);
        QVERIFY(group->get_content_box() != nullptr);
        QVERIFY(group->is_filled());

        auto *spin = qobject_cast<CQvIntSpinBox *>(gain->get_control());
        QVERIFY(spin != nullptr);
        // The spin box covers 0 to 15, the range of a four-bit value. The default 0x3C has the
        // bits 0011 1100, and shifted right by two, as pages_wait_to_be_shown does for this field,
        // it gives 15, so this field starts at its maximum.
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 15);
        QCOMPARE(spin->toolTip(), QStringLiteral("Left channel gain"));
        QCOMPARE(gain->get_value_label()->text(), QStringLiteral("GAIN (dB)"));
        QVERIFY(group->isAncestorOf(spin));

        // The bar lists the module's three registers.
        QVERIFY(rig.layout->get_register_bar() != nullptr);
        // The bar is filled for the whole module and not for the page that was just asked for, so
        // its number of boxes equals the size of the module's register list checked above.
        QCOMPARE(rig.layout->get_register_bar()->get_value_boxes().size(), 3);
    }

    void module_tool_tips_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<QString>("address");
        // The tool tip pads the base address to one hex digit for every four address bits, rounded
        // up: 16 bits give 4 digits, 24 bits give 6. The last row is held to 255 bits, which makes
        // 64 digits: 62 zeros and then "12".
        QTest::newRow("16 bits") << QStringLiteral("16") << QStringLiteral("0x0012");
        QTest::newRow("24 bits") << QStringLiteral("24") << QStringLiteral("0x000012");
        QTest::newRow("absent") << QString() << QStringLiteral("0x12");
        // Registers hold at most 255 bits; so does the tool tip, which a
        // file cannot make billions of digits long.
        QTest::newRow("huge") << QStringLiteral("4294967295")
                              << QStringLiteral("0x") + QString(62, QLatin1Char('0')) + QStringLiteral("12");
    }

    void module_tool_tips()
    {
        QFETCH(QString, bits);
        QFETCH(QString, address);
        CQvLayoutRig rig;
        // The empty row leaves the element out altogether instead of writing an empty one. The
        // expected "0x12" is the two digits of an 8-bit address, the width that without_basic_cfg
        // finds when a file gives none.
        const QString setting =
            bits.isEmpty() ? QString() : QStringLiteral("<reg_addr_bits>%1</reg_addr_bits>").arg(bits);
        const QString path = rig.write(
            QStringLiteral("m.xml"),
            reg_cfg(shown_basic(QStringLiteral("M")) + QStringLiteral("<base_addr>0x12</base_addr>") + setting,
                    QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"),
                    spin_register(QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("1")),
                    spin_field(QStringLiteral("R"))));
        QVERIFY(rig.load({path}));
        QCOMPARE(rig.layout->get_module_tab()->tabToolTip(0),
                 QStringLiteral("Module name: M\nBase address: ") + address);
    }

    // A file with no BasicCfg still gives a module. Its name is taken from the file name in upper
    // case, "main.xml" becoming "MAIN", and its addresses are 8 bits wide with a base of 0. With
    // nothing to say that it is showable, it gets no tab and no register bar, and load returns
    // false while register "R" stays available.
    void without_basic_cfg()
    {
        CQvLayoutRig rig;
        const QString path = rig.write(QStringLiteral("main.xml"),
                                       QStringLiteral("<Chip><Registers>%1</Registers><Fields>%2</Fields></Chip>")
                                           .arg(spin_register(QStringLiteral("R"), QString(), QStringLiteral("0x10")),
                                                spin_field(QStringLiteral("R"))));
        QVERIFY(!rig.load({path}));
        QCOMPARE(rig.layout->get_fld_map().keys(), QStringList{QStringLiteral("MAIN")});
        QVERIFY(rig.layout->get_shown_modules().isEmpty());
        QCOMPARE(rig.layout->get_addr_bytes(), quint8(1));
        QCOMPARE(rig.layout->get_data_bytes(), quint8(1));
        CQvChipRegister *reg = rig.reg(QStringLiteral("R"));
        QCOMPARE(reg->get_bus_addr(), 0x10u);
        QCOMPARE(reg->get_addr_bits(), quint8(8));
        QVERIFY(rig.layout->get_module_tab() == nullptr);
        QVERIFY(rig.layout->get_register_bar() == nullptr);
        QVERIFY(rig.log.take().contains(QStringLiteral("1|1|Failed to create module control: missing valid modules.")));
    }

    void empty_path_list()
    {
        CQvLayoutRig rig;
        // The spy must exist before the load, since a signal sent earlier is not recorded. Even
        // with no file to read and a false result, the layout ends with one report of 100, so that
        // a progress display comes to its end.
        QSignalSpy progress(rig.layout.get(), &CQvAutoLayout::m_emit_progress);
        QVERIFY(!rig.load({}));
        QVERIFY(rig.log.take().contains(QStringLiteral("1|1|Failed to create module control: missing valid modules.")));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first().first().toLongLong(), 100);
    }

    // The word "true" counts in upper, lower and mixed case. Other ways of saying yes, such as
    // "1", leave the module hidden, and so does an empty element.
    void showable_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("upper") << QStringLiteral("TRUE") << true;
        QTest::newRow("lower") << QStringLiteral("true") << true;
        QTest::newRow("first letter") << QStringLiteral("True") << true;
        QTest::newRow("one") << QStringLiteral("1") << false;
        QTest::newRow("yes") << QStringLiteral("yes") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void showable_texts()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        CQvLayoutRig rig;
        const QString path =
            rig.write(QStringLiteral("m.xml"),
                      reg_cfg(QStringLiteral("<module>M</module><showable>%1</showable>").arg(text),
                              QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"),
                              spin_register(QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("1")),
                              spin_field(QStringLiteral("R"))));
        // One flag serves both checks because this map has a single module: hiding it empties the
        // shown list, and an empty shown list makes the load return false.
        QCOMPARE(rig.load({path}), shown);
        QCOMPARE(rig.layout->get_shown_modules().size(), shown ? 1 : 0);
    }

    void default_group()
    {
        CQvLayoutRig rig;
        // "R1" names a group that the file does not describe and "R3" names none. Both are
        // expected in an extra group without a name, which is appended behind "A" and "C" and
        // makes the third entry of the record.
        const QString path = rig.write(
            QStringLiteral("m.xml"),
            reg_cfg(shown_basic(QStringLiteral("M")), QStringLiteral("<Group name=\"A\"/><Group name=\"C\"/>"),
                    spin_register(QStringLiteral("R1"), QStringLiteral("Zed"), QStringLiteral("1"))
                        + spin_register(QStringLiteral("R2"), QStringLiteral("A"), QStringLiteral("2"))
                        + spin_register(QStringLiteral("R3"), QString(), QStringLiteral("3")),
                    spin_field(QStringLiteral("R1")) + spin_field(QStringLiteral("R2"))
                        + spin_field(QStringLiteral("R3"))));
        // Group "C" has neither blocks nor registers: its page fails, so
        // the module gets no tab.
        QVERIFY(!rig.load({path}));
        QVERIFY(rig.log.take().contains(
            QStringLiteral("1|1|Failed to create layout of group \"C\": missing valid registers.")));
        const SQvAutoLayoutData *record = rig.layout->get_fld_map().value(QStringLiteral("M"));
        QCOMPARE(record->groups.size(), 3);
        CQvChipRegGroup *fallback = record->groups.last();
        QCOMPARE(fallback->get_name(), QString());
        // The icon is the third picture path that the rig hands the layout's constructor, so the
        // extra group takes its look from the launcher's settings and not from the file.
        QCOMPARE(fallback->get_icon(), QStringLiteral(".\\Resource\\set.ico"));
        QVERIFY(!fallback->is_checkable());
        QCOMPARE(fallback->get_registers(),
                 (QList<CQvChipRegister *>{rig.reg(QStringLiteral("R1")), rig.reg(QStringLiteral("R3"))}));
        // Grouping goes by the exact name: "R2" is the only register that asks for "A", so the
        // stray registers must not turn up here.
        QCOMPARE(record->groups.first()->get_registers(), QList<CQvChipRegister *>{rig.reg(QStringLiteral("R2"))});
    }

    void default_group_page()
    {
        CQvLayoutRig rig;
        // This is the map of default_group without the empty group "C", so the module does get its
        // tab. The extra group becomes a page behind "A", with an empty tab text because it has no
        // name.
        const QString path =
            rig.write(QStringLiteral("m.xml"),
                      reg_cfg(shown_basic(QStringLiteral("M")), QStringLiteral("<Group name=\"A\"/>"),
                              spin_register(QStringLiteral("R1"), QStringLiteral("Zed"), QStringLiteral("1"))
                                  + spin_register(QStringLiteral("R2"), QStringLiteral("A"), QStringLiteral("2")),
                              spin_field(QStringLiteral("R1")) + spin_field(QStringLiteral("R2"))));
        QVERIFY(rig.load({path}));
        auto *pages = qobject_cast<CQvTab *>(rig.layout->get_module_tab()->widget(0));
        QCOMPARE(pages->count(), 2);
        QCOMPARE(pages->tabText(0), QStringLiteral("A"));
        QCOMPARE(pages->tabText(1), QString());
    }

    void no_group_at_all()
    {
        // The module is shown, with no page; its registers are in no group.
        CQvLayoutRig rig;
        const QString path =
            rig.write(QStringLiteral("m.xml"),
                      reg_cfg(shown_basic(QStringLiteral("M")), QString(),
                              spin_register(QStringLiteral("R1"), QStringLiteral("A"), QStringLiteral("1")),
                              spin_field(QStringLiteral("R1"))));
        QVERIFY(rig.load({path}));
        // The extra group for stray registers is made only beside groups that the file describes.
        // Here there are none, so the record has no group at all and "R1" belongs to no page, yet
        // the empty page tab is enough for the load to succeed.
        QVERIFY(rig.layout->get_fld_map().value(QStringLiteral("M"))->groups.isEmpty());
        QCOMPARE(qobject_cast<CQvTab *>(rig.layout->get_module_tab()->widget(0))->count(), 0);
        // No page made the register's value boxes: the bar shows no row.
        QVERIFY(rig.layout->get_register_bar()->get_value_boxes().isEmpty());
    }

    void digests_data()
    {
        QTest::addColumn<QString>("second_digest");  // "right", "wrong", "absent"
        QTest::addColumn<bool>("empty_table");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("right digest") << QStringLiteral("right") << false << true;
        QTest::newRow("wrong digest") << QStringLiteral("wrong") << false << false;
        // Digests are compared letter by letter. get_file_md5 gives lower case, so the same digest
        // in upper case counts as a mismatch, and a table has to be written in lower case.
        QTest::newRow("upper-case digest") << QStringLiteral("upper") << false << false;
        // A path that the table does not list is loaded without a comparison, and an empty table
        // turns the comparison off for every path, even with a wrong digest at hand. A file is
        // refused only when it is listed with another digest.
        QTest::newRow("path not in the table") << QStringLiteral("absent") << false << true;
        QTest::newRow("empty table") << QStringLiteral("wrong") << true << true;
    }

    void digests()
    {
        QFETCH(QString, second_digest);
        QFETCH(bool, empty_table);
        QFETCH(bool, loaded);
        CQvLayoutRig rig;
        const QString first = rig.write(
            QStringLiteral("one.xml"),
            reg_cfg(shown_basic(QStringLiteral("ONE")), QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"),
                    spin_register(QStringLiteral("R1"), QStringLiteral("G"), QStringLiteral("1")),
                    spin_field(QStringLiteral("R1"))));
        const QString second = rig.write(
            QStringLiteral("two.xml"),
            reg_cfg(shown_basic(QStringLiteral("TWO")), QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"),
                    spin_register(QStringLiteral("R2"), QStringLiteral("G"), QStringLiteral("2")),
                    spin_field(QStringLiteral("R2"))));
        // This file is not XML and has no entry in the table. It is passed only in the rows that
        // fail, behind the file with the wrong digest: the message must still name the second
        // path, which shows that the load stops at the first failure.
        const QString third = rig.write(QStringLiteral("three.xml"), QStringLiteral("not looked at"));
        QMap<QString, QString> table;
        table.insert(first, get_file_md5(first));
        if (second_digest == QStringLiteral("right")) {
            table.insert(second, get_file_md5(second));
        } else if (second_digest == QStringLiteral("wrong")) {
            table.insert(second, QStringLiteral("0123456789abcdef0123456789abcdef"));
        } else if (second_digest == QStringLiteral("upper")) {
            table.insert(second, get_file_md5(second).toUpper());
        }
        // The table is cleared last, after the wrong digest was put in, so that the "empty table"
        // row goes through the same steps as "wrong digest" and differs in nothing but the missing
        // entries.
        if (empty_table) {
            table.clear();
        }
        const QStringList paths = loaded ? QStringList{first, second} : QStringList{first, second, third};
        QCOMPARE(rig.load(paths, table), loaded);
        if (loaded) {
            QCOMPARE(rig.layout->get_shown_modules(), (QStringList{QStringLiteral("ONE"), QStringLiteral("TWO")}));
            return;
        }
        // The failing path is reported; the file before it stays loaded.
        QCOMPARE(rig.message, second);
        QVERIFY(rig.log.take().contains(
            QStringLiteral("2|1|Failed to parse the register configuration file in %1: checksum mismatch.")
                .arg(second)));
        QCOMPARE(rig.layout->get_fld_map().keys(), QStringList{QStringLiteral("ONE")});
        QCOMPARE(rig.layout->get_registers().size(), 1);
        // The tabs are made once the files have been read. A load that ends early makes none, so
        // there is no module tab even though "ONE" was read and is showable.
        QVERIFY(rig.layout->get_module_tab() == nullptr);
    }

    void unreadable_files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not XML") << "not XML";
        QTest::newRow("missing") << "missing";
        QTest::newRow("named pipe nobody writes") << "pipe";
        QTest::newRow("link to a named pipe") << "link to pipe";
        QTest::newRow("folder") << "folder";
    }

    // A file that is no regular file is refused at once, as one that cannot
    // be read: a named pipe held the load in open(2) until someone wrote.
    void unreadable_files()
    {
        QFETCH(QString, kind);
        CQvLayoutRig rig;
        // For the row "missing" this path stays as it is and no file is made. The other rows
        // replace it with a file, a pipe, a link or a folder that they create first.
        QString path = rig.folder.path() + QStringLiteral("/missing.xml");
        std::unique_ptr<CQvIdlePipe> pipe;
        if (kind == QLatin1String("not XML")) {
            path = rig.write(QStringLiteral("bad.xml"), QStringLiteral("<Chip><BasicCfg>"));
        } else if (kind.contains(QLatin1String("pipe"))) {
            const QString fifo = rig.folder.path() + QStringLiteral("/pipe.xml");
            pipe = std::make_unique<CQvIdlePipe>(fifo, 10000);
            QVERIFY(pipe->made());
            path = fifo;
            if (kind.startsWith(QLatin1String("link"))) {
                path = rig.folder.path() + QStringLiteral("/link.xml");
                // The link points to the pipe, so a check that looks only at the link itself and
                // not at what it leads to would let this row through.
                QVERIFY(QFile::link(fifo, path));
            }
        } else if (kind == QLatin1String("folder")) {
            path = rig.folder.path() + QStringLiteral("/folder.xml");
            QVERIFY(QDir().mkpath(path));
        }
        QSignalSpy progress(rig.layout.get(), &CQvAutoLayout::m_emit_progress);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.load({path}));
        // The limit is in milliseconds. The time is checked before the result's details so that a
        // load which waited is reported as such, with its own text.
        QVERIFY2(clock.elapsed() < 5000, "the load waited for the file");
        if (pipe)
            pipe->done();
        QCOMPARE(rig.message, path);
        QVERIFY(rig.log.take().contains(
            QStringLiteral("2|1|Failed to parse the register configuration file in \"%1\": illegal format.")
                .arg(path)));
        // An unreadable first file ends the load before any progress is reported. This differs
        // from an empty list of paths, which reports 100.
        QVERIFY(progress.isEmpty());
    }

    void module_replaced()
    {
        CQvLayoutRig rig;
        const QString first = rig.write(
            QStringLiteral("one.xml"),
            reg_cfg(shown_basic(QStringLiteral("AMP")), QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"),
                    spin_register(QStringLiteral("OLD"), QStringLiteral("G"), QStringLiteral("1")),
                    spin_field(QStringLiteral("OLD"))));
        const QString second = rig.write(
            QStringLiteral("two.xml"),
            reg_cfg(shown_basic(QStringLiteral("AMP")), QStringLiteral("<Group name=\"H\"><Block name=\"B\"/></Group>"),
                    spin_register(QStringLiteral("NEW"), QStringLiteral("H"), QStringLiteral("2")),
                    spin_field(QStringLiteral("NEW"))));
        // Both files call their module "AMP". The later one takes over the record and the tab, so
        // the page is "H" and not "G", and the name is listed once among the shown modules. The
        // first file's register leaves the record but stays in the layout's overall list, which is
        // why that list has 2 entries and the record 1.
        QVERIFY(rig.load({first, second}));
        const SQvAutoLayoutData *record = rig.layout->get_fld_map().value(QStringLiteral("AMP"));
        QCOMPARE(record->registers, QList<CQvChipRegister *>{rig.reg(QStringLiteral("NEW"))});
        QCOMPARE(rig.layout->get_registers().size(), 2);
        QCOMPARE(rig.layout->get_shown_modules(), QStringList{QStringLiteral("AMP")});
        QCOMPARE(rig.layout->get_module_tab()->count(), 1);
        auto *pages = qobject_cast<CQvTab *>(rig.layout->get_module_tab()->widget(0));
        QCOMPARE(pages->tabText(0), QStringLiteral("H"));
    }

    // A module needs at least one register and one field. A Fields section that holds only a
    // comment counts as empty, just like a Registers section with nothing in it.
    void files_yielding_no_module_data()
    {
        QTest::addColumn<QString>("registers");
        QTest::addColumn<QString>("fields");
        QTest::newRow("no registers") << QString() << spin_field(QStringLiteral("R"));
        QTest::newRow("no fields") << spin_register(QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("1"))
                                   << QStringLiteral("<!-- none -->");
    }

    void files_yielding_no_module()
    {
        QFETCH(QString, registers);
        QFETCH(QString, fields);
        CQvLayoutRig rig;
        const QString path =
            rig.write(QStringLiteral("m.xml"),
                      reg_cfg(shown_basic(QStringLiteral("M")),
                              QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"), registers, fields));
        QVERIFY(!rig.load({path}));
        QVERIFY(rig.layout->get_fld_map().isEmpty());
        // In the row without fields the file does describe a register. It must not be left in the
        // layout's list, because no module record would stand behind it.
        QVERIFY(rig.layout->get_registers().isEmpty());
        // The widths come from a file that yielded a module only.
        QCOMPARE(rig.layout->get_addr_bytes(), quint8(1));
    }

    void several_sections_and_tags()
    {
        // Sections may repeat and entries may have any tag; other elements
        // of the root are ignored, and so are other children of a field.
        CQvLayoutRig rig;
        const QString path = rig.write(
            QStringLiteral("m.xml"),
            QStringLiteral("<Root><BasicCfg><module>X</module></BasicCfg><Registers><A name=\"R1\" addr=\"1\"/>"
                           "</Registers><Other><Reg name=\"IGNORED\"/></Other><Registers><B name=\"R2\" addr=\"2\"/>"
                           "</Registers><BasicCfg><module>Y</module><reg_bits>16</reg_bits></BasicCfg>"
                           "<Fields><Any name=\"F\" type=\"Spin\"><Reg name=\"R1\" bitr=\"0\" bitf=\"0\" len=\"4\"/>"
                           "<Note/><Reg name=\"R2\" bitr=\"0\" bitf=\"4\" len=\"4\"/></Any></Fields></Root>"));
        QVERIFY(!rig.load({path}));
        // Of two BasicCfg sections the later value wins, so the module is "Y" and not "X". The
        // load itself returns false because neither section says that the module is showable.
        QCOMPARE(rig.layout->get_fld_map().keys(), QStringList{QStringLiteral("Y")});
        QCOMPARE(rig.layout->get_registers().size(), 2);
        // The width is given in the last BasicCfg, after both Registers sections, and still
        // applies to "R2". Settings are therefore valid for the whole file wherever they stand,
        // and 16 bits make 2 data bytes.
        QCOMPARE(rig.reg(QStringLiteral("R2"))->get_data_bits(), quint8(16));
        QCOMPARE(rig.layout->get_data_bytes(), quint8(2));
        CQvChipRegField *field = rig.field(QStringLiteral("F"));
        // The Note element between the two segments must not take an index, since segments and
        // registers are paired by position: index 0 is "R1" with field bits 0 to 3, index 1 is
        // "R2" with field bits 4 to 7.
        QCOMPARE(field->get_reg_segments().size(), 2);
        QCOMPARE(field->get_registers(),
                 (QList<CQvChipRegister *>{rig.reg(QStringLiteral("R1")), rig.reg(QStringLiteral("R2"))}));
        QCOMPARE(rig.reg(QStringLiteral("R2"))->get_fields(), QList<CQvChipRegField *>{field});
    }

    void registers_of_one_name()
    {
        // A segment finds the later of two registers of one name, and only
        // that one lists the field (once), so that the earlier one's reads
        // do not reach a field that writes the other. A segment naming no
        // register keeps its place as a null entry, with a warning. The
        // layout frees every field once.
        CQvLayoutRig rig;
        const QString path = rig.write(
            QStringLiteral("m.xml"),
            reg_cfg(
                QStringLiteral("<module>M</module>"), QString(),
                QStringLiteral("<Reg name=\"Q\" addr=\"0\"/><Reg name=\"R\" addr=\"1\"/><Reg name=\"R\" addr=\"2\"/>"),
                QStringLiteral("<Field name=\"F\" type=\"Spin\"><Reg name=\"Q\" bitr=\"0\" bitf=\"0\" len=\"2\"/>"
                               "<Reg name=\"R\" bitr=\"0\" bitf=\"2\" len=\"2\"/><Reg name=\"R\" bitr=\"2\" bitf=\"4\" "
                               "len=\"2\"/><Reg name=\"GONE\"/></Field>")));
        // The result is not checked: this map has no showable entry, so the load returns false
        // although everything below is loaded.
        rig.load({path});
        const QList<CQvChipRegister *> regs = rig.layout->get_registers();
        CQvChipRegField *field = rig.field(QStringLiteral("F"));
        // The list has one entry for each segment, in file order, and not one for each register.
        // The two segments on "R" give the later register twice, and "GONE" leaves a null at index
        // 3, so code that walks this list has to test every entry.
        QCOMPARE(field->get_registers(), (QList<CQvChipRegister *>{regs.at(0), regs.at(2), regs.at(2), nullptr}));
        QVERIFY(field->is_register_missing(3));
        QVERIFY(!field->is_register_missing(2));
        QCOMPARE(regs.at(0)->get_fields(), QList<CQvChipRegField *>{field});
        QCOMPARE(regs.at(1)->get_fields(), QList<CQvChipRegField *>{});
        QCOMPARE(regs.at(2)->get_fields(), QList<CQvChipRegField *>{field});
        QVERIFY(rig.log.take().contains(
            QStringLiteral("1|1|Field \"F\" names the register \"GONE\" that the register configuration file does "
                           "not describe: those bits of the field are left out.")));
        // A QPointer turns null when its object is deleted, so it must be set while the layout
        // still exists. After the reset the plain pointer field is dangling and must not be used
        // any more.
        QPointer<CQvChipRegField> watched(field);
        rig.layout.reset();
        QVERIFY(watched.isNull());
    }

    void field_past_register_width_data()
    {
        QTest::addColumn<QString>("reg_bits");
        QTest::addColumn<QString>("segments");
        QTest::addColumn<QStringList>("errors");
        // The range in the text runs from bitr to bitr + len - 1. A segment of 16 bits from bit 15
        // covers 15 + 16 - 1 = 30, and one of 4 bits from bit 6 ends at 9. The row with one bit at
        // bit 7 ends at 7, the last bit of 8, and fits.
        const QString error = QStringLiteral("2|1|Field \"F\" does not fit in the register \"%1\": %2.");
        QTest::newRow("whole 16-bit register") << "16"
                                               << "<Reg name=\"R\" bitr=\"0\" bitf=\"0\" len=\"16\"/>" << QStringList();
        QTest::newRow("top bit of an 8-bit register")
            << "8"
            << "<Reg name=\"R\" bitr=\"7\" bitf=\"0\" len=\"1\"/>" << QStringList();
        QTest::newRow("16 bits from bit 15 of a 16-bit register")
            << "16"
            << "<Reg name=\"R\" bitr=\"15\" bitf=\"0\" len=\"16\"/>"
            << QStringList{error.arg(QStringLiteral("R"), QStringLiteral("bits 15-30 of a register of 16 bits"))};
        QTest::newRow("second register of a field")
            << "8"
            << "<Reg name=\"R\" bitr=\"0\" bitf=\"0\" len=\"4\"/><Reg name=\"S\" bitr=\"6\" bitf=\"4\" len=\"4\"/>"
            << QStringList{error.arg(QStringLiteral("S"), QStringLiteral("bits 6-9 of a register of 8 bits"))};
    }

    void field_past_register_width()
    {
        // The map is loaded all the same; the log names the field and the
        // register that do not fit.
        QFETCH(QString, reg_bits);
        QFETCH(QString, segments);
        QFETCH(QStringList, errors);
        CQvLayoutRig rig;
        const QString path =
            rig.write(QStringLiteral("m.xml"),
                      reg_cfg(QStringLiteral("<module>M</module><reg_bits>%1</reg_bits>").arg(reg_bits), QString(),
                              QStringLiteral("<Reg name=\"R\" addr=\"0\"/><Reg name=\"S\" addr=\"1\"/>"),
                              QStringLiteral("<Field name=\"F\" type=\"Spin\" len=\"16\">%1</Field>").arg(segments)));
        rig.load({path});
        QVERIFY(rig.field(QStringLiteral("F")) != nullptr);
        QCOMPARE(rig.field(QStringLiteral("F"))->get_registers().first(), rig.reg(QStringLiteral("R")));
        // Filtering keeps only the lines about fields that do not fit, so the other lines that
        // such a load logs, such as the one on missing valid modules, do not disturb the
        // comparison.
        QCOMPARE(rig.log.take().filter(QStringLiteral("does not fit")), errors);
    }

    void sensor_test_maps_fit()
    {
        QDirIterator it(qv_sensor_ref_data_dir() + QStringLiteral("/Config"), {QStringLiteral("*_regs.xml")},
                        QDir::Files, QDirIterator::Subdirectories);
        int maps = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            CQvLayoutRig rig;
            rig.load({path});
            // The result of load is not used, since a map whose module is not shown returns false.
            // A module record is the sign that the file was read, and the path in the message
            // tells which map failed.
            QVERIFY2(!rig.layout->get_fld_map().isEmpty(), qPrintable(path));
            QCOMPARE(rig.log.take().filter(QStringLiteral("does not fit")), QStringList());
            ++maps;
        }
        // With a wrong or empty folder the loop would not run once and the test would pass without
        // checking anything.
        QVERIFY(maps > 0);
    }

    // A register whose bus address the module's address width cannot
    // carry would be reached at another address by every request: it is
    // left out, and so are its fields' bits in it.
    void registers_past_the_address_width_are_left_out_data()
    {
        QTest::addColumn<QString>("basic");
        QTest::addColumn<QStringList>("addresses");  // of R0, R1, ...
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("warnings");

        const QString reg_warning = QStringLiteral(
            "1|1|Register \"%1\" at %2 does not fit the module's %3-bit addresses: the register is left out.");
        const QString field_warning = QStringLiteral(
            "1|1|Field \"F_%1\" names the register \"%1\", which was left out: those bits of the field are left out.");
        // The text lines come in the order in which they are logged: the register first, then the
        // field that names it. The call with two strings fills %1 and %2, and the number then
        // takes %3.
        const auto left_out = [&](const QString &name, const QString &address, int bits) {
            return QStringList{reg_warning.arg(name, address).arg(bits), field_warning.arg(name)};
        };
        QTest::newRow("8 bits") << "" << QStringList{"0xFE", "0xFF", "0x100"} << QStringList{"R0", "R1"}
                                << left_out("R2", "0x100", 8);
        QTest::newRow("12 bits") << "<reg_addr_bits>12</reg_addr_bits>" << QStringList{"0xFFF", "0x1000"}
                                 << QStringList{"R0"} << left_out("R1", "0x1000", 12);
        // The base address counts: 0xFF00 + 0x100 = 0x10000 needs 17 bits, while 0xFF00 + 0xFF =
        // 0xFFFF just fits. The register left out is the first one here, so one that does not fit
        // must not stop those after it.
        QTest::newRow("16 bits and a base")
            << "<reg_addr_bits>16</reg_addr_bits><base_addr>0xFF00</base_addr>" << QStringList{"0x100", "0xFF"}
            << QStringList{"R1"} << left_out("R0", "0x10000", 16);
        // The sum 0xFFFFFF00 + 0x100 is 0x100000000. Added up in 32 bits it would wrap to 0 and
        // seem to fit, so it has to be computed wider, and the log shows the full sum.
        QTest::newRow("32 bits, base and address past 2^32")
            << "<reg_addr_bits>32</reg_addr_bits><base_addr>0xFFFFFF00</base_addr>" << QStringList{"0xFF", "0x100"}
            << QStringList{"R0"} << left_out("R1", "0x100000000", 32);
        QTest::newRow("24 bits, all fit") << "<reg_addr_bits>24</reg_addr_bits>" << QStringList{"0xFFFFFF", "0x0"}
                                          << QStringList{"R0", "R1"} << QStringList();
    }

    void registers_past_the_address_width_are_left_out()
    {
        QFETCH(QString, basic);
        QFETCH(QStringList, addresses);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, warnings);
        CQvLayoutRig rig;
        QString registers;
        QString fields;
        for (int i = 0; i < addresses.size(); ++i) {
            // The names follow the position of the address in the row, which is how the kept and
            // warnings columns refer to them: the third address belongs to "R2".
            const QString name = QStringLiteral("R%1").arg(i);
            registers += spin_register(name, QStringLiteral("G"), addresses.at(i));
            fields += spin_field(name);
        }
        const QString path =
            rig.write(QStringLiteral("m.xml"),
                      reg_cfg(shown_basic(QStringLiteral("M")) + basic,
                              QStringLiteral("<Group name=\"G\"><Block name=\"B\"/></Group>"), registers, fields));
        QVERIFY(rig.load({path}));
        QStringList names;
        for (CQvChipRegister *reg : rig.layout->get_registers()) {
            names << reg->get_name();
        }
        // The registers that are kept stay in the order of the file. The load succeeds in every
        // row, because at least one register remains for page "G".
        QCOMPARE(names, kept);
        QCOMPARE(rig.log.take().filter(QStringLiteral("left out")), warnings);
        // The fields of the registers left out are there, with nowhere to
        // put their bits.
        for (int i = 0; i < addresses.size(); ++i) {
            const QString name = QStringLiteral("R%1").arg(i);
            CQvChipRegField *field = rig.field(QStringLiteral("F_") + name);
            QVERIFY(field != nullptr);
            QCOMPARE(field->get_registers().first() != nullptr, kept.contains(name));
        }
    }

    // Addresses wider than the 32-bit number every register request
    // carries: the map loads, and the log says that its registers can never
    // be read or written (each request would be refused when sent). A width
    // the file gives beyond 255 bits is as wide as it says: 264-bit
    // addresses were read as their low 8 bits, so the map loaded without a
    // word in the log and its registers were read and written with 1-byte
    // addresses; 256 bits were read as 0, and the register at 0x10 was left
    // out as not fitting "0-bit addresses".
    void address_widths_beyond_8_bits_of_text_are_reported_as_written_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<bool>("reported");
        QTest::newRow("0 bits") << "0" << false;
        QTest::newRow("32 bits") << "32" << false;
        QTest::newRow("33 bits") << "33" << true;
        QTest::newRow("40 bits") << "40" << true;
        QTest::newRow("64 bits") << "64" << true;
        QTest::newRow("255 bits") << "255" << true;
        QTest::newRow("256 bits") << "256" << true;
        QTest::newRow("264 bits") << "264" << true;
        QTest::newRow("288 bits") << "288" << true;
        QTest::newRow("past 32 bits of text") << "4294967296" << true;
    }

    void address_widths_beyond_8_bits_of_text_are_reported_as_written()
    {
        QFETCH(QString, bits);
        QFETCH(bool, reported);
        CQvLayoutRig rig;
        const bool loaded =
            load_one_register_map(rig, QStringLiteral("<reg_addr_bits>%1</reg_addr_bits>").arg(bits));
        // The log is taken once and kept, as the checks below need it for their failure texts as
        // well as for the comparison.
        const QStringList logged = rig.log.take();
        // 0 bits name no register but 0: the map's one register is left out.
        QVERIFY2(loaded == (bits != QLatin1String("0")), qPrintable(logged.join(QStringLiteral(" / "))));
        const QStringList wider = logged.filter(QStringLiteral("wider than"));
        // The width goes in as the text of the file. Even 4294967296, which does not fit a 32-bit
        // number, must appear in the log digit for digit and not as the 255 bits that a register
        // holds at most.
        const QString expected = QStringLiteral("1|1|Module \"M\" takes %1-bit addresses, wider than the 32 bits of a "
                                                "register request: its registers are never read or written.")
                                     .arg(bits);
        const CQvChipRegister *kept = rig.reg(QStringLiteral("R"));
        // A plain comparison would show only the two lists. The text here adds whether "R" was
        // kept and with how many bits, which tells a width that was cut short from a warning that
        // is missing.
        QVERIFY2(wider == (reported ? QStringList{expected} : QStringList()),
                 qPrintable(QStringLiteral("R %1; log: %2")
                                .arg(kept ? QStringLiteral("kept, %1-bit").arg(int(kept->get_addr_bits()))
                                          : QStringLiteral("left out"))
                                .arg(logged.join(QStringLiteral(" / ")))));
        // At 0 bits the register "R" is gone, so the checks of its width have nothing to look at.
        if (!loaded)
            return;
        // A register of the map that is kept, or made for an address the map
        // does not name, is never asked for with an address narrower than
        // the map's (a 255-bit map made its registers 256 bits, read as 0).
        const QStringList refused = refused_widths(rig, true);
        // Both registers are refused or neither is. At 33 bits an address takes 5 bytes, one more
        // than the 32 bits of a request hold; at 32 bits it takes 4 and passes.
        QVERIFY2(refused.size() == (reported ? 2 : 0), qPrintable(refused.join(QStringLiteral(" / "))));
        QCOMPARE(rig.layout->get_regs_by_addr({0x1A}).first()->get_addr_bytes(), rig.layout->get_addr_bytes());
    }

    // Data widths held by every register of a map: a width the file gives
    // beyond 255 bits was cut to its low 8 bits (264 bits made 8-bit
    // registers that were read and written as one byte, 256 bits 0-bit
    // ones), and one past 32 bits of text read as 0. Held as 255 bits, a
    // register as wide is refused on every request, as one of 40 bits is.
    void data_widths_beyond_8_bits_of_text_are_held_data()
    {
        QTest::addColumn<QString>("bits");
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("refused");
        QTest::newRow("8 bits") << "8" << 8 << false;
        QTest::newRow("32 bits") << "32" << 32 << false;
        QTest::newRow("40 bits") << "40" << 40 << true;
        QTest::newRow("255 bits") << "255" << 255 << true;
        // The held width stops at 255, the largest number that fits the 8 bits of a quint8. Up to
        // there the width of the file is kept as it is.
        QTest::newRow("256 bits") << "256" << 255 << true;
        QTest::newRow("264 bits") << "264" << 255 << true;
        QTest::newRow("past 32 bits of text") << "4294967296" << 255 << true;
    }

    void data_widths_beyond_8_bits_of_text_are_held()
    {
        QFETCH(QString, bits);
        QFETCH(int, held);
        QFETCH(bool, refused);
        CQvLayoutRig rig;
        QVERIFY(load_one_register_map(rig, QStringLiteral("<reg_bits>%1</reg_bits>").arg(bits)));
        QVERIFY(rig.reg(QStringLiteral("R")) != nullptr);
        // The width is turned into an int because QCOMPARE wants both sides of one type, and the
        // column is an int.
        QCOMPARE(int(rig.reg(QStringLiteral("R"))->get_data_bits()), held);
        // The register made for an address the map does not name takes the
        // map's width in whole bytes; a request for either is refused when
        // the width is past 32 bits.
        const QStringList refusals = refused_widths(rig, false);
        // Refusal follows the byte count: 32 bits are 4 bytes and pass, 40 bits are 5 and are
        // refused. The 255 bits that stand for larger widths take 32 bytes, so they are refused as
        // well.
        QVERIFY2(refusals.size() == (refused ? 2 : 0), qPrintable(refusals.join(QStringLiteral(" / "))));
        QCOMPARE(rig.layout->get_regs_by_addr({0x1A}).first()->get_data_bytes(), rig.layout->get_data_bytes());
    }

    void start_values_data()
    {
        // Register R (0x10) and S (0x11), 8 bits; fields A (R bits 0..3) and
        // B (R bits 4..7) unless the row lays out fields of its own.
        QTest::addColumn<QString>("r_default");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QList<quint32>>("registers");  // R, S
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<quint32>>("starts");
        QTest::addColumn<QStringList>("warnings");

        // The two texts are whole attributes placed into the tags of "A" and "B". An empty text
        // leaves the attribute out, which is not the same as a default of 0.
        const auto pair = [](const QString &a, const QString &b) {
            return QStringLiteral("<Field name=\"A\" type=\"Spin\" len=\"4\" %1><Reg name=\"R\" bitr=\"0\" bitf=\"0\" "
                                  "len=\"4\"/></Field><Field name=\"B\" type=\"Spin\" len=\"4\" %2><Reg name=\"R\" "
                                  "bitr=\"4\" bitf=\"0\" len=\"4\"/></Field>")
                .arg(a, b);
        };
        const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
        const QString r_warning =
            QStringLiteral("1|1|The default %1 of register \"R\" disagrees with the defaults of its fields: the register "
                           "starts at %2.");
        const QString f_warning = QStringLiteral(
            "1|1|The default %1 of field \"%2\" disagrees with the other defaults of register \"R\": the field starts "
            "at %3.");

        // Each default is shifted to its field's place and the parts are joined: 0x5 at bit 0 and
        // 0xA at bit 4 give 0xA5. No register default was given, so there is nothing to disagree
        // with.
        QTest::newRow("the fields' defaults make the register")
            << "" << pair("default=\"5\"", "default=\"0xA\"") << QList<quint32>{0xA5, 0} << ab
            << QList<quint32>{0x5, 0xA} << QStringList();
        // Only the low 8 bits are kept, 0x1A5 & 0xFF = 0xA5, and the fields then read 0x5 and 0xA
        // out of that.
        QTest::newRow("a register default wider than the register")
            << "0x1A5" << pair("", "") << QList<quint32>{0xA5, 0} << ab << QList<quint32>{0x5, 0xA}
            << QStringList{QStringLiteral(
                   "1|1|The default 0x1A5 of register \"R\" disagrees with its 8 bits: the register keeps 0xA5.")};
        QTest::newRow("fields without defaults take the register's")
            << "0x3C" << pair("", "") << QList<quint32>{0x3C, 0} << ab << QList<quint32>{0xC, 0x3} << QStringList();
        QTest::newRow("one field's default, the other from the register")
            << "0x3C" << pair("default=\"0xC\"", "") << QList<quint32>{0x3C, 0} << ab << QList<quint32>{0xC, 0x3}
            << QStringList();
        QTest::newRow("register and fields agree")
            << "0xA5" << pair("default=\"5\"", "default=\"10\"") << QList<quint32>{0xA5, 0} << ab
            << QList<quint32>{0x5, 0xA} << QStringList();
        // The field wins in its own bits and the register default fills the others: the low 2 of
        // 0x12 is replaced by 5, which gives 0x15, and "B" reads the 1 that remains at bit 4.
        QTest::newRow("a register default that the fields contradict")
            << "0x12" << pair("default=\"5\"", "") << QList<quint32>{0x15, 0} << ab << QList<quint32>{0x5, 0x1}
            << QStringList{r_warning.arg(QStringLiteral("0x12"), QStringLiteral("0x15"))};
        // A default of 0 that is written in the file counts like any other and clears the low four
        // bits, 0xFF to 0xF0. Were it taken for a missing one, the register would stay at 0xFF.
        QTest::newRow("a field's default of 0 given in the map")
            << "0xFF" << pair("default=\"0\"", "") << QList<quint32>{0xF0, 0} << ab << QList<quint32>{0x0, 0xF}
            << QStringList{r_warning.arg(QStringLiteral("0xFF"), QStringLiteral("0xF0"))};
        QTest::newRow("a field's value stands for its default")
            << "" << pair("value=\"7\"", "") << QList<quint32>{0x07, 0} << ab << QList<quint32>{0x7, 0x0}
            << QStringList();
        // The field keeps its low 4 bits, 0x1F & 0xF = 0xF. Field defaults are logged in decimal,
        // hence 31 and 15, while those of registers are logged in hex.
        QTest::newRow("a field default wider than the field")
            << "" << pair("default=\"0x1F\"", "") << QList<quint32>{0x0F, 0} << ab << QList<quint32>{0xF, 0x0}
            << QStringList{f_warning.arg(QStringLiteral("31"), QStringLiteral("A"), QStringLiteral("15"))};
        // "A" covers bits 0 to 3 and "C" bits 2 to 5. The 5 of "A" is 0101; the 0 of "C", which
        // comes later, clears bits 2 and 3 and leaves 0001. "A" is then read back from the
        // register and starts at 1.
        QTest::newRow("fields over each other")
            << ""
            << QStringLiteral("<Field name=\"A\" type=\"Spin\" len=\"4\" default=\"5\"><Reg name=\"R\" bitr=\"0\" "
                              "bitf=\"0\" len=\"4\"/></Field><Field name=\"C\" type=\"Spin\" len=\"4\" "
                              "default=\"0\"><Reg name=\"R\" bitr=\"2\" bitf=\"0\" len=\"4\"/></Field>")
            << QList<quint32>{0x01, 0} << QStringList{QStringLiteral("A"), QStringLiteral("C")}
            << QList<quint32>{0x1, 0x0} << QStringList{f_warning.arg(QStringLiteral("5"), QStringLiteral("A"),
                                                                      QStringLiteral("1"))};
        // The low half of 0xAB, 0xB, goes to bits 4 to 7 of "R" and the high half, 0xA, to bits 0
        // to 3 of "S". "R" keeps the low 0xF of its default and becomes 0xBF, which "L" reads as
        // 0xF.
        QTest::newRow("a field over two registers")
            << "0x0F"
            << QStringLiteral("<Field name=\"W\" type=\"Spin\" len=\"8\" default=\"0xAB\"><Reg name=\"R\" "
                              "bitr=\"4\" bitf=\"0\" len=\"4\"/><Reg name=\"S\" bitr=\"0\" bitf=\"4\" "
                              "len=\"4\"/></Field><Field name=\"L\" type=\"Spin\" len=\"4\"><Reg name=\"R\" "
                              "bitr=\"0\" bitf=\"0\" len=\"4\"/></Field>")
            << QList<quint32>{0xBF, 0x0A} << QStringList{QStringLiteral("W"), QStringLiteral("L")}
            << QList<quint32>{0xAB, 0xF} << QStringList{r_warning.arg(QStringLiteral("0x0F"), QStringLiteral("0xBF"))};
    }

    void start_values()
    {
        // A page shows one value per register: the register starts where its
        // fields' defaults put it, and every field where its register puts it.
        QFETCH(QString, r_default);
        QFETCH(QString, fields);
        QFETCH(QList<quint32>, registers);
        QFETCH(QStringList, names);
        QFETCH(QList<quint32>, starts);
        QFETCH(QStringList, warnings);
        CQvLayoutRig rig;
        const QString r_attribute =
            r_default.isEmpty() ? QString() : QStringLiteral(" default=\"%1\"").arg(r_default);
        const QString path = rig.write(
            QStringLiteral("m.xml"),
            reg_cfg(shown_basic(QStringLiteral("M")), QStringLiteral("<Group name=\"G\"/>"),
                    QStringLiteral("<Reg name=\"R\" group=\"G\" addr=\"0x10\"%1/><Reg name=\"S\" group=\"G\" "
                                   "addr=\"0x11\"/>")
                        .arg(r_attribute),
                    fields));
        QVERIFY(rig.load({path}));
        const QList<CQvChipRegister *> regs{rig.reg(QStringLiteral("R")), rig.reg(QStringLiteral("S"))};
        // Default, value and last value must be the same after a load; otherwise a register would
        // look changed before anyone touched it.
        for (int i = 0; i < regs.size(); ++i) {
            QCOMPARE(regs.at(i)->get_default(), registers.at(i));
            QCOMPARE(regs.at(i)->get_value(), registers.at(i));
            QCOMPARE(regs.at(i)->get_last_value(), registers.at(i));
        }
        for (int i = 0; i < names.size(); ++i) {
            CQvChipRegField *field = rig.field(names.at(i));
            QVERIFY(field != nullptr);
            QCOMPARE(field->get_default(), starts.at(i));
            QCOMPARE(field->get_value(), starts.at(i));
            QCOMPARE(field->get_last_value(), starts.at(i));
        }
        QCOMPARE(rig.log.take().filter(QStringLiteral("disagrees")), warnings);

        // The register's page shows the same: box and controls.
        CQvChipRegGroup *group = rig.layout->get_fld_map().value(QStringLiteral("M"))->groups.first();
        // The value box and the controls belong to the page, which is not filled by the load
        // alone, so it has to be built before they can be read.
        QVERIFY(group->ensure_built());
        QCOMPARE(regs.first()->get_value_box()->value(), registers.first());
        for (int i = 0; i < names.size(); ++i) {
            CQvChipRegField *field = rig.field(names.at(i));
            // Only fields whose first segment lies in "R" are compared.
            if (field->get_registers().first() == regs.first()) {
                QCOMPARE(field->get_value_control()->value(), starts.at(i));
            }
        }
    }

    // Every register map of the tests lays its fields side by side: no bit
    // of a register belongs to two fields, or twice to one; and the defaults
    // of each map agree with each other.
    void test_maps_lay_fields_side_by_side_data()
    {
        QTest::addColumn<QString>("path");
        QStringList paths;
        QDirIterator it(qv_source_dir() + QStringLiteral("/tests"), {QStringLiteral("*.xml"), QStringLiteral("*.XML")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            // Maps are found by their content, since the folder also holds other XML files. The
            // tag is looked for as plain bytes, so an enciphered map would not be picked up.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains("<Fields>")) {
                paths << path;
            }
        }
        // The order in which a folder is walked is not fixed. Sorting keeps the rows in the same
        // order on every run and machine.
        paths.sort();
        for (const QString &path : qAsConst(paths)) {
            // A row is named by its path relative to the source folder, so the name stays the same
            // wherever that folder lies.
            QTest::newRow(qPrintable(QDir(qv_source_dir()).relativeFilePath(path))) << path;
        }
    }

    void test_maps_lay_fields_side_by_side()
    {
        QFETCH(QString, path);
        CQvLayoutRig rig;
        rig.load({path});
        QVERIFY(!rig.layout->get_fld_map().isEmpty());
        for (CQvChipRegister *reg : rig.layout->get_registers()) {
            // The map is new for each register and notes which field took which bit, as bit number
            // to field name. A second field on the same bit finds the entry and both names are
            // reported.
            QMap<int, QString> owners;
            for (CQvChipRegField *field : reg->get_fields()) {
                // The index is used for the register list and the segment list at once, so it
                // stops at the end of the shorter one.
                const int count = qMin(field->register_count(), field->segment_count());
                for (int i = 0; i < count; ++i) {
                    // A field may spread over several registers. Its other segments are counted
                    // when the outer loop comes to their registers; counted here, bit 0 of one
                    // would clash with bit 0 of another.
                    if (field->register_at(i) != reg) {
                        continue;
                    }
                    const CQvChipRegField::SegmentBits bits = field->segment_bits_at(i);
                    // A segment covers bitr up to but not including bitr + len: 4 bits from bit 4
                    // are bits 4 to 7. Segments of one field are entered too, so a field that uses
                    // a bit twice is reported with its own name on both sides.
                    for (int bit = bits.bitr; bit < int(bits.bitr) + int(bits.len); ++bit) {
                        QVERIFY2(!owners.contains(bit), qPrintable(QStringLiteral("%1 bit %2: %3 and %4")
                                                                       .arg(reg->get_name())
                                                                       .arg(bit)
                                                                       .arg(owners.value(bit), field->get_name())));
                        owners.insert(bit, field->get_name());
                    }
                }
            }
        }
        // Defaults agree, but for a map that names one chip register twice
        // with two defaults on purpose, which is told so.
        QStringList disagreeing = rig.log.take().filter(QStringLiteral("disagrees"));
        // The lines about a shared address are set apart first and must number exactly one for
        // twice_shared.xml and none elsewhere. What remains in the list is a real disagreement
        // within a map and has to be empty.
        const QStringList shared = disagreeing.filter(QStringLiteral("at the same address"));
        for (const QString &line : shared)
            disagreeing.removeOne(line);
        QCOMPARE(shared.size(), path.endsWith(QLatin1String("twice_shared.xml")) ? 1 : 0);
        QCOMPARE(disagreeing, QStringList());
    }

    void debug_mode_settings_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::newRow("normal") << false;
        QTest::newRow("debug") << true;
    }

    void debug_mode_settings()
    {
        QFETCH(bool, debug);
        // The flag reaches the layout's constructor, so it is fixed before any file is read. It
        // switches two things at once: fields show their bit range, and register values can be
        // typed in.
        CQvLayoutRig rig(debug);
        const QString path =
            rig.write(QStringLiteral("amp.xml"), CQvLayoutRig::read_fixture(QStringLiteral("amp.xml")));
        QVERIFY(rig.load({path}));
        QCOMPARE(rig.field(QStringLiteral("GAIN_L"))->is_show_bit_range(), debug);
        QCOMPARE(rig.reg(QStringLiteral("CTRL_L"))->is_value_editable(), debug);
    }

    void progress_of_one_file()
    {
        CQvLayoutRig rig;
        QString registers;
        QString fields;
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("R%1").arg(i);
            // Three registers go to "G1" and two to "G2", so the map has five registers, five
            // fields and two groups that share out the progress.
            registers += spin_register(name, i < 3 ? QStringLiteral("G1") : QStringLiteral("G2"), QString::number(i));
            fields += spin_field(name);
        }
        const QString path =
            rig.write(QStringLiteral("m.xml"),
                      reg_cfg(shown_basic(QStringLiteral("M")),
                              QStringLiteral("<Group name=\"G1\"><Block name=\"B\"/></Group><Group name=\"G2\"/>"),
                              registers, fields));
        QSignalSpy progress(rig.layout.get(), &CQvAutoLayout::m_emit_progress);
        QVERIFY(rig.load({path}));
        QList<qlonglong> values;
        for (const QList<QVariant> &report : qAsConst(progress)) {
            values << report.first().toLongLong();
        }
        // The reports climb by 5 up to 25 and reach 50 by way of the middle, 37.5, which is
        // reported as the whole number 37. The rest is halved, 75, and the last report is 100.
        QCOMPARE(values, (QList<qlonglong>{0, 5, 10, 15, 20, 25, 37, 50, 75, 100}));
    }

    void progress_of_two_files()
    {
        // step 33: the second file starts at 100 - 2 * 33 = 34; a file
        // without fields takes its whole share before it is left.
        CQvLayoutRig rig;
        const QString first =
            rig.write(QStringLiteral("one.xml"),
                      reg_cfg(QStringLiteral("<module>A</module>"), QString(),
                              spin_register(QStringLiteral("R"), QString(), QStringLiteral("1")), QString()));
        const QString second =
            rig.write(QStringLiteral("two.xml"),
                      reg_cfg(shown_basic(QStringLiteral("B")), QStringLiteral("<Group name=\"G\"/>"),
                              spin_register(QStringLiteral("S"), QStringLiteral("G"), QStringLiteral("1")),
                              spin_field(QStringLiteral("S"))));
        QSignalSpy progress(rig.layout.get(), &CQvAutoLayout::m_emit_progress);
        // The first file has no fields and gives no module, but that does not end the load as an
        // unreadable file would: the second file is read and its module is shown.
        QVERIFY(rig.load({first, second}));
        QList<qlonglong> values;
        for (const QList<QVariant> &report : qAsConst(progress)) {
            values << report.first().toLongLong();
        }
        // First file: 1, then 1 + 33/6 = 6, then the rest of 33: 34.
        // Second file: 34, then 33/6 per step five times, the group's
        // remainder, then half of what is left for its module tab, 100.
        QCOMPARE(values, (QList<qlonglong>{1, 6, 34, 34, 39, 45, 50, 56, 61, 67, 83, 100}));
    }

    void pictures_are_delivered_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *name : {"fold", "unfold", "set", "download", "upload"}) {
            QTest::newRow(name) << QStringLiteral(".\\Resource\\%1.ico").arg(QLatin1String(name));
        }
    }

    void pictures_are_delivered()
    {
        // The pictures the launchers hand the register layout.
        QFETCH(QString, path);
        // The paths are written with backslashes, as the rig passes them, and go through
        // qv_local_path before they are opened below the program folder. A picture that is missing
        // or cannot be decoded gives a null QImage.
        const QImage picture(qv_program_dir() + QStringLiteral("/") + qv_local_path(path));
        QVERIFY(!picture.isNull());
        // The pictures must be square, whatever their size is.
        QCOMPARE(picture.width(), picture.height());
    }

    void pages_wait_to_be_shown()
    {
        CQvLayoutRig rig;
        const QString path =
            rig.write(QStringLiteral("amp.xml"), CQvLayoutRig::read_fixture(QStringLiteral("amp.xml")));
        QVERIFY(rig.load({path}));
        CQvChipRegister *ctrl = rig.reg(QStringLiteral("CTRL_L"));
        QVERIFY(ctrl->get_value_edit() == nullptr);
        // A register can say that it will have an edit before the edit exists. Code that runs
        // before the page is shown must therefore expect null from get_value_edit even where
        // has_value_edit is true.
        QVERIFY(ctrl->has_value_edit());

        // A read before the page is shown: the page shows it when it is made.
        ctrl->set_value(0x20, false);
        // The fields take over 0x20 here, before the register moves on to 0x24. In the other order
        // the spin box would show 0x24 >> 2 = 9 instead of 8, and the test could no longer tell
        // the value that was read from the one still to be written.
        ctrl->refresh_fields(true);
        ctrl->set_value(0x24, false);  // changed, not yet written
        CQvTab *modules = rig.layout->get_module_tab();
        modules->resize(600, 400);
        // Showing the tab is what fills its current page. No other call asks for the content, so
        // the group and its spin box can be looked up only from here on.
        modules->show();
        // Made as the page is shown, and shown with it, row by row.
        auto *group = qobject_cast<CQvChipRegGroup *>(qobject_cast<CQvTab *>(modules->widget(0))->widget(0));
        QVERIFY(group->is_filled());
        auto *spin = qobject_cast<CQvIntSpinBox *>(rig.field(QStringLiteral("GAIN_L"))->get_control());
        QVERIFY(spin->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(modules));
        QCOMPARE(spin->value(), 0x20 >> 2);
        QVERIFY(spin->isVisible());
        // The edit shows the pending value in hex without a prefix, while the spin box shows what
        // was read. The yellow background expected below marks that difference, a value that was
        // changed but not written.
        QCOMPARE(ctrl->get_value_edit()->text(), QStringLiteral("24"));
        QCOMPARE(ctrl->get_value_edit()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::yellow));
    }
};

// The macro supplies main with the application object that the widgets need. The moc file is
// included after it because the class with Q_OBJECT stands in this source and not in a header.
QTEST_MAIN(CQvAutoLayoutLoaderTest)
#include "test_auto_layout_loader.moc"
