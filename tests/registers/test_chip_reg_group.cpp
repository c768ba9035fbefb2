/*
 * Builds register pages with Qt Test, laid out either register by register or in field blocks, and
 * checks the resulting widgets, log records and signals. Two rigs assemble the registers, fields
 * and blocks. A test then assigns fields to blocks where blocks matter, calls create_layout, and
 * only afterwards looks at boxes, forms and controls. Log records pile up in the rig until take()
 * removes them, so a test that compares records must drain earlier ones first.
 */
#include "register_rig.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_group.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

const QString k_fold = QStringLiteral(".\\Resource\\fold.ico");
const QString k_unfold = QStringLiteral(".\\Resource\\unfold.ico");

// Number of items in each row of the group's content form.
QList<int> row_sizes(CQvChipRegGroup *group)
{
    QList<int> sizes;
    QFormLayout *form = group->get_content_form();
    // count() gives layout items, not form rows, so the result matches the rows only while each
    // row is one item that spans the form.
    for (int i = 0; i < form->count(); ++i) {
        auto *row = qobject_cast<QGridLayout *>(form->itemAt(i)->layout());
        // An item that is not a grid is recorded as -1 instead of being skipped, so an unexpected
        // widget in the form makes the comparison fail.
        sizes << (row != nullptr ? row->count() : -1);
    }
    return sizes;
}

// A group with registers R0.. each holding one "Spin" field F<i> of block
// "B<i>" (or of no block).
struct SGroupRig
{
    CQvRegisterRig regs;
    CQvChipRegGroup *group = nullptr;
    QList<CQvChipRegister *> registers;
    QList<CQvChipRegField *> fields;

    // Makes one register, one field and, if asked, one block per index, so count is the number of
    // items to place in either mode.
    SGroupRig(int count, quint8 columns, bool with_blocks)
    {
        group = new CQvChipRegGroup(nullptr, regs.log.global(), columns);
        QMap<QString, QString> attributes{{QStringLiteral("name"), QStringLiteral("Page")}};
        group->set_attributes(&attributes);
        for (int i = 0; i < count; ++i) {
            CQvChipRegister *reg =
                regs.make_register(QStringLiteral("R%1").arg(i), quint32(i), 8, false, k_fold, k_unfold);
            CQvChipRegField *field = regs.make_field(QStringLiteral("F%1").arg(i), QStringLiteral("Spin"), 8);
            // The block name is set in both modes. Without with_blocks the group has no block to
            // match it, and rows() then expects assign_fields_to_blocks() to return false.
            field->set_block(QStringLiteral("B%1").arg(i));
            CQvRegisterRig::link(field, reg, 0, 0, 8);
            group->add_register(reg);
            registers << reg;
            fields << field;
            if (with_blocks) {
                auto *block = new CQvChipFldBlock(nullptr, regs.log.global(), k_fold, k_unfold);
                QMap<QString, QString> names{{QStringLiteral("name"), QStringLiteral("B%1").arg(i)}};
                block->set_attributes(&names);
                group->add_block(block);
            }
        }
    }

    // The body runs before the members are destroyed, so the group goes away while regs and the
    // log it was given still exist.
    ~SGroupRig() { delete group; }
};

// A block and one 4-bit "Spin" field F of register R, not yet added.
struct SFieldBlock
{
    CQvRegisterRig regs;
    CQvChipRegField *field = nullptr;
    // Must stay declared after regs: the block is constructed with the log inside regs and has to
    // be destroyed before it.
    CQvChipFldBlock block;

    // Only the fold icon path can be varied; block_headers() passes an empty one to get a header
    // without a fold button.
    explicit SFieldBlock(const QString &fold = k_fold) : block(nullptr, regs.log.global(), fold, k_unfold)
    {
        CQvChipRegister *reg = regs.make_register(QStringLiteral("R"), 1);
        field = regs.make_field(QStringLiteral("F"), QStringLiteral("Spin"), 4);
        CQvRegisterRig::link(field, reg, 0, 0, 4);
    }
};

}  // namespace

// Each test builds its own rig, so no state passes from one to the next. A slot ending in _data
// supplies the table for the slot of the same name.
class CQvChipRegGroupTest : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("blocks");
        QTest::addColumn<QList<int>>("rows");
        // Items fill a row up to the column count and the rest go into a shorter last row: 7 items
        // in 3 columns give 3, 3 and 1.
        QTest::newRow("7 blocks, 3 columns") << 7 << 3 << true << QList<int>{3, 3, 1};
        QTest::newRow("3 blocks, 3 columns") << 3 << 3 << true << QList<int>{3};
        QTest::newRow("5 registers, 2 columns") << 5 << 2 << false << QList<int>{2, 2, 1};
        // A column count of 0 must still place everything, so two blocks give two rows of one.
        QTest::newRow("zero columns count as one") << 2 << 0 << true << QList<int>{1, 1};
    }

    void rows()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(bool, blocks);
        QFETCH(QList<int>, rows);
        SGroupRig rig(count, quint8(columns), blocks);
        // The return value tells whether the group has blocks at all, not whether a field matched
        // one; blocks_without_fields() covers that difference.
        QCOMPARE(rig.group->assign_fields_to_blocks(), blocks);
        QVERIFY(rig.group->create_layout(QString(), QString(), true, false));
        QVERIFY(rig.group->is_page_built());
        QCOMPARE(row_sizes(rig.group), rows);
        QCOMPARE(rig.group->widget(), rig.group->get_content_box());
        // Block pages also make the registers' value boxes for the bar.
        for (CQvChipRegister *reg : qAsConst(rig.registers)) {
            QVERIFY(reg->get_value_edit() != nullptr);
        }
    }

    void wrap_starts_a_row()
    {
        SGroupRig rig(3, 2, false);
        // Without the wrap, three registers in two columns would give rows of 2 and 1. The wrap on
        // R1 closes the first row after R0, so R1 and R2 share the second and the sizes become 1
        // and 2.
        rig.registers.at(1)->set_wrap(true);
        QVERIFY(rig.group->create_layout(QString(), QString(), true, false));
        QCOMPARE(row_sizes(rig.group), (QList<int>{1, 2}));
        auto *second = qobject_cast<QGridLayout *>(rig.group->get_content_form()->itemAt(1)->layout());
        QCOMPARE(second->itemAtPosition(0, 0)->widget(), rig.registers.at(1)->get_group_box());
        QCOMPARE(second->itemAtPosition(0, 1)->widget(), rig.registers.at(2)->get_group_box());
    }

    void blocks_without_fields()
    {
        // Fields name no block of the group: the page counts as not built.
        SGroupRig rig(2, 2, true);
        for (CQvChipRegField *field : qAsConst(rig.fields)) {
            field->set_block(QStringLiteral("elsewhere"));
        }
        // Both calls still return true although nothing can be placed. It is is_page_built() that
        // reveals the empty page, whose content box exists but whose form has no rows.
        QVERIFY(rig.group->assign_fields_to_blocks());
        QVERIFY(rig.group->create_layout(QString(), QString(), true, false));
        QVERIFY(!rig.group->is_page_built());
        QVERIFY(rig.group->get_content_box() != nullptr);
        QCOMPARE(row_sizes(rig.group), QList<int>{});
    }

    void empty_group()
    {
        CQvRegisterRig regs;
        CQvChipRegGroup group(nullptr, regs.log.global(), 2);
        group.set_name(QStringLiteral("Empty"));
        // Unlike a page whose fields match no block, a group with no registers makes create_layout
        // fail: it logs one record naming the group and leaves no content box behind.
        QVERIFY(!group.create_layout(QString(), QString(), true, false));
        QCOMPARE(regs.log.take(), QStringList{QStringLiteral(
                                      "1|1|Failed to create layout of group \"Empty\": missing valid registers.")});
        QVERIFY(group.get_content_box() == nullptr);
        QVERIFY(!group.assign_fields_to_blocks());
    }

    void field_warnings_when_laid_out()
    {
        // A field without a usable type is reported when the page is laid
        // out, once, and has no row when the page is filled.
        SGroupRig rig(2, 2, true);
        // The type is changed after the rig has linked the field and before layout, so it is
        // create_layout that meets the unusable value.
        rig.fields.at(1)->set_type(11);
        rig.group->assign_fields_to_blocks();
        // Drops whatever was logged so far, so that the next comparison sees only what
        // create_layout writes.
        rig.regs.log.take();
        QVERIFY(rig.group->create_layout(QString(), QString(), true, false));
        QCOMPARE(rig.regs.log.take(),
                 QStringList{QStringLiteral("1|1|Failed to create layout of field \"F1\": illegal control type(11).")});
        QVERIFY(rig.group->get_content_box() != nullptr);
        // The previous take() emptied the log, so an empty result here shows that asking for the
        // content box did not repeat the warning.
        QVERIFY(rig.regs.log.take().isEmpty());
        QVERIFY(rig.fields.at(1)->get_control() == nullptr);
        // The block still shows its header.
        QCOMPARE(row_sizes(rig.group), QList<int>{2});
    }

    void registers_without_rows()
    {
        SGroupRig rig(2, 2, false);
        // R0 loses its only usable field. A register without rows is left out of the page, so one
        // item remains instead of two, whereas a block in the same situation keeps its place.
        rig.fields.at(0)->set_type(11);
        QVERIFY(rig.group->create_layout(QString(), QString(), true, false));
        QVERIFY(rig.group->is_page_built());
        QCOMPARE(row_sizes(rig.group), QList<int>{1});
        SGroupRig none(1, 2, false);
        // With the only register left out, create_layout still returns true but the page counts as
        // not built.
        none.fields.first()->set_type(3);
        QVERIFY(none.group->create_layout(QString(), QString(), true, false));
        QVERIFY(!none.group->is_page_built());
    }

    void filled_with_current_values()
    {
        // The page shows what the registers hold when it is made, without
        // the controls reporting it back.
        SGroupRig rig(1, 2, false);
        CQvChipRegister *reg = rig.registers.first();
        QVERIFY(rig.group->create_layout(QString(), QString(), true, true));
        // create_layout alone does not fill the page; that has happened by the time the window has
        // been shown.
        QVERIFY(!rig.group->is_filled());
        reg->set_value(0x42, false);
        reg->refresh_fields(true);
        // The fields were refreshed at 0x42 and the register then moves to 0x43 without a refresh.
        // The two now differ, so the checks below can tell that the spin box shows the field's
        // value and the value box the register's.
        reg->set_value(0x43, false);
        // Attached after the values are set, so it counts only reports sent while the page is
        // being shown and filled.
        QSignalSpy reports(rig.fields.first(), &CQvChipRegField::m_fld_changed);
        rig.group->resize(400, 300);
        rig.group->show();
        // show() only requests the window; waiting for exposure runs the event loop until it is
        // really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(rig.group));
        QVERIFY(rig.group->is_filled());
        QCOMPARE(qobject_cast<CQvIntSpinBox *>(rig.fields.first()->get_control())->value(), 0x42);
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x43"));
        QCOMPARE(reg->get_value_box()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::yellow));
        // isVisible() needs every ancestor to be shown, so it works here. Tests that never show
        // the window check isHidden(), which reflects the widget's own state.
        QVERIFY(reg->get_group_box()->isVisible());
        QVERIFY(reports.isEmpty());
        QVERIFY(reg->is_show_base_addr());
    }

    void checkable_group()
    {
        SGroupRig rig(1, 1, true);
        QMap<QString, QString> attributes{{QStringLiteral("checkable"), QStringLiteral("true")},
                                          {QStringLiteral("checked"), QStringLiteral("False")},
                                          {QStringLiteral("title"), QStringLiteral("Bias")}};
        QVERIFY(rig.group->set_attributes(&attributes));
        rig.group->assign_fields_to_blocks();
        QVERIFY(rig.group->create_layout(QString(), QString(), true, false));
        QGroupBox *box = rig.group->get_content_box();
        QVERIFY(box->isCheckable());
        QVERIFY(!box->isChecked());
        QCOMPARE(box->title(), QStringLiteral("Bias"));
        // Created after the layout, so setting the initial check state cannot add to the count.
        QSignalSpy toggled(rig.group, &CQvChipRegGroup::m_value_changed);
        box->setChecked(true);
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.first().first().toBool(), true);
        // A title set after the layout has to reach the box that already exists.
        rig.group->set_title(QStringLiteral("Other"));
        QCOMPARE(box->title(), QStringLiteral("Other"));
    }

    void collapse_registers()
    {
        SGroupRig rig(2, 2, false);
        QVERIFY(rig.group->create_layout(QString(), QString(), true, false));
        // One call on the group has to reach every register, so the first is checked through its
        // flag and the second through its hidden field area.
        rig.group->collapse_registers(true);
        QVERIFY(rig.registers.at(0)->is_collapsed());
        QVERIFY(rig.registers.at(1)->get_field_area()->isHidden());
        rig.group->collapse_registers(false);
        QVERIFY(!rig.registers.at(1)->is_collapsed());
    }

    void block_headers_data()
    {
        QTest::addColumn<QString>("fold");
        QTest::addColumn<bool>("block_write");
        QTest::addColumn<QStringList>("header");
        QTest::newRow("both") << k_fold << true
                              << QStringList{QStringLiteral("fold"), QStringLiteral("label"), QStringLiteral("write")};
        QTest::newRow("no Block Write") << k_fold << false
                                        << QStringList{QStringLiteral("fold"), QStringLiteral("label")};
        // An empty fold icon path leaves the fold button out of the header, and the label comes
        // first.
        QTest::newRow("no fold icon") << QString() << true
                                      << QStringList{QStringLiteral("label"), QStringLiteral("write")};
    }

    void block_headers()
    {
        QFETCH(QString, fold);
        QFETCH(bool, block_write);
        QFETCH(QStringList, header);
        SFieldBlock rig(fold);
        CQvChipFldBlock &block = rig.block;
        QMap<QString, QString> attributes{{QStringLiteral("name"), QStringLiteral("Levels")},
                                          {QStringLiteral("description"), QStringLiteral("Channel levels")}};
        QVERIFY(block.set_attributes(&attributes));
        // Layout fails while the block has no field, and this failure must not prevent the later
        // call from succeeding.
        QVERIFY(!block.create_layout(QString(), QString(), block_write));  // no field yet
        block.add_field(rig.field);
        // Adding the same field twice keeps a single entry, which is why the form ends up with one
        // row.
        block.add_field(rig.field);
        QCOMPARE(block.get_fields().size(), 1);
        QVERIFY(block.create_layout(QString(), QStringLiteral(".\\Resource\\upload.ico"), block_write));
        QStringList placed;
        QGridLayout *grid = block.get_header_grid();
        // Empty cells are skipped, so placed records the left to right order of the header widgets
        // and not their exact columns.
        for (int column = 0; column < grid->columnCount(); ++column) {
            QLayoutItem *item = grid->itemAtPosition(0, column);
            if (item == nullptr) {
                continue;
            }
            if (item->widget() == block.get_fold_button()) {
                placed << QStringLiteral("fold");
            } else if (item->widget() == block.get_title_label()) {
                placed << QStringLiteral("label");
            } else if (item->widget() == block.get_write_button()) {
                placed << QStringLiteral("write");
            }
        }
        QCOMPARE(placed, header);
        QCOMPARE(block.get_title_label()->text(), QStringLiteral("Levels"));
        QCOMPARE(block.get_title_label()->toolTip(), QStringLiteral("Channel levels"));
        // The write button exists in every case, even when block_write is false; it is then merely
        // absent from the header row.
        QCOMPARE(block.get_write_button()->toolTip(), QStringLiteral("Block Write"));
        QCOMPARE(block.title(), QString());
        QCOMPARE(block.get_field_form()->rowCount(), 1);
    }

    void folding()
    {
        SFieldBlock rig;
        CQvChipFldBlock &block = rig.block;
        block.add_field(rig.field);
        QVERIFY(block.create_layout(QString(), QString(), true));
        // Each click flips the state whatever the argument is: the same false first collapses the
        // block and then expands it again.
        block.fold_on_clicked(false);
        QVERIFY(block.is_collapsed());
        QVERIFY(block.get_field_area()->isHidden());
        block.fold_on_clicked(false);
        QVERIFY(!block.is_collapsed());
        QVERIFY(!block.get_field_area()->isHidden());
        // Clicks on the fold button log nothing, while set_expanded() writes one record per
        // change. The block was given no name, so the parentheses in those records are empty.
        QVERIFY(rig.regs.log.take().isEmpty());
        block.set_expanded(false);
        QVERIFY(block.get_field_area()->isHidden());
        block.set_expanded(true);
        QCOMPARE(rig.regs.log.take(), (QStringList{QStringLiteral("0|1|Collapsed the block()."),
                                                   QStringLiteral("0|1|Expanded the block().")}));
    }

    void fold_before_the_block_is_built()
    {
        SFieldBlock rig;
        CQvChipFldBlock &block = rig.block;
        block.add_field(rig.field);
        // Only stores the layout request. The collapsed state set before anything is built has to
        // be remembered and applied when ensure_layout() creates the field area.
        block.defer_layout(QString(), QString(), true);
        block.set_expanded(false);
        QVERIFY(block.is_collapsed());
        QVERIFY(block.ensure_layout());
        QVERIFY(block.get_field_area()->isHidden());
    }

    void block_buttons()
    {
        CQvRegisterRig regs;
        CQvChipFldBlock block(nullptr, regs.log.global(), k_fold, k_unfold);
        QMap<QString, QString> attributes{{QStringLiteral("name"), QStringLiteral("Mode")}};
        block.set_attributes(&attributes);
        // A null map is refused and leaves the earlier name in place, as "Mode" in the log records
        // below shows.
        QVERIFY(!block.set_attributes(nullptr));
        QSignalSpy reads(&block, &CQvChipFldBlock::m_read_clicked);
        QSignalSpy writes(&block, &CQvChipFldBlock::m_write_clicked);
        // The handlers are called directly on a block that has no layout, so signals and records
        // do not depend on the buttons being placed.
        block.read_on_clicked(false);
        block.write_on_clicked(false);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(writes.size(), 1);
        // The handler was given false but the signal carries true, so the button's checked state
        // is not what gets passed on.
        QCOMPARE(writes.first().first().toBool(), true);
        QCOMPARE(regs.log.take(), (QStringList{QStringLiteral("0|1|Clicked the block(Mode) \"Block Read\" button."),
                                               QStringLiteral("0|1|Clicked the block(Mode) \"Block Write\" button.")}));
    }
};

// Supplies main() with the application object the widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(CQvChipRegGroupTest)
#include "test_chip_reg_group.moc"
