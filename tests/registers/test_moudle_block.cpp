/*
 * Checks that a block built from a list of control descriptions makes the right widgets, places
 * them in its grid and folds its content away. The table-driven tests build a block with one
 * description per row and read the widget back from the grid or from the map for its type; the
 * others use fixed lists of descriptions. Only the folding test puts the block's form layout on a
 * page, because visibility needs a shown page; elsewhere the block stays unplaced. Each test makes
 * its own blocks, so no state passes from one test to the next.
 */
#include "core/global_consts.h"
#include "registers/moudle_block.h"
#include "widgets/check_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Describes a one-cell control at row 0, column 1, which leaves column 0 free for a caption beside
// it. Tests change the fields they are about afterwards. The title is what check box, button and
// caption texts are compared with later, as "Title" or "Title:".
SQvBlockControlInfo control(const QString &type, const QString &name = QStringLiteral("c"))
{
    SQvBlockControlInfo info;
    info.type = type;
    info.name = name;
    info.title = QStringLiteral("Title");
    info.row = 0;
    info.col = 1;
    info.rows = 1;
    info.cols = 1;
    return info;
}

// Turns an icon into pixels so that two icons can be compared by what they show, as QIcon has no
// equality operator. Both sides of a comparison have to go through here, so that they are asked
// for at the same size.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// The block's form layout placed on a page, as an owner places it.
struct SQvPlacedBlock
{
    // The page is declared before the block, so it is made first and destroyed last. The block
    // thus goes while the page that holds its layout and widgets still exists; swapping the two
    // members would reverse that order.
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    std::unique_ptr<CQvMoudleBlock> block;

    explicit SQvPlacedBlock(const QList<SQvBlockControlInfo> &controls)
        : block(std::make_unique<CQvMoudleBlock>(nullptr, QStringLiteral("Erase"), controls))
    {
        // Giving the page to the form makes it the page's layout. Adding the block's form layout
        // as a row then hands that layout to this one and its widgets to the page, which is what
        // lets them become visible with the page.
        auto *form = new QFormLayout(page.get());
        form->addRow(block->get_form_layout());
    }
};

}  // namespace

class CQvMoudleBlockTest : public QObject
{
    Q_OBJECT

private slots:
    void controls_by_type_data();
    void controls_by_type();
    void edit_settings_data();
    void edit_settings();
    void header_and_folding();
    void captions_and_places();
    void unknown_type_is_left_out();
    void unplaced_block_frees_its_widgets();
};

// Qt Test runs this before controls_by_type() and then calls that once per row. The column types
// must match its QFETCH types, and the cells of a row must follow the column order. For an edit, a
// combo box and a double spin box the test does not read the state, so those rows leave it empty.
void CQvMoudleBlockTest::controls_by_type_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("enabled_text");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<QString>("default_text");
    QTest::addColumn<QString>("widget");  // class of the control made
    QTest::addColumn<bool>("in_map");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("width");      // fixed width, 0 for none
    QTest::addColumn<QString>("state");  // checked / flat / value, by type

    QTest::newRow("check 1") << "check"
                             << "c"
                             << ""
                             << ""
                             << "1"
                             << "CQvCheckBox" << true << true << 0 << "checked";
    QTest::newRow("check 0") << "check"
                             << "c"
                             << ""
                             << ""
                             << "0"
                             << "CQvCheckBox" << true << true << 0 << "unchecked";
    // Of the default texts tried here just "1" ticks the box: 2 does not count as true, although
    // it is not zero.
    QTest::newRow("check 2") << "check"
                             << "c"
                             << ""
                             << ""
                             << "2"
                             << "CQvCheckBox" << true << true << 0 << "unchecked";
    // A check box takes no notice of the enabled and limit texts: with FALSE and TRUE it is still
    // enabled and keeps a free width. An empty default leaves it unticked.
    QTest::newRow("check empty") << "check"
                                 << "c"
                                 << "FALSE"
                                 << "TRUE"
                                 << ""
                                 << "CQvCheckBox" << true << true << 0 << "unchecked";
    QTest::newRow("int spin disabled") << "intspinbox"
                                       << "c"
                                       << ""
                                       << ""
                                       << "7"
                                       << "CQvIntSpinBox" << true << false << 0 << "7";
    // Letter case does not matter in the enabled and limit texts, as the rows with "true", "True"
    // and "TRUE" show. A limited control gets a fixed width that depends on its type: 160 for an
    // int spin box or edit, 260 for a combo box, 80 for a button.
    QTest::newRow("int spin enabled and limited") << "intspinbox"
                                                  << "c"
                                                  << "true"
                                                  << "TRUE"
                                                  << "7"
                                                  << "CQvIntSpinBox" << true << true << 160 << "7";
    // The default is read as a decimal number, so "0x7" does not convert and the box shows 0 and
    // not 7. A conversion that accepts a base prefix would break this row.
    QTest::newRow("int spin 0x is no decimal") << "intspinbox"
                                               << "c"
                                               << "TRUE"
                                               << ""
                                               << "0x7"
                                               << "CQvIntSpinBox" << true << true << 0 << "0";
    QTest::newRow("edit disabled") << "edit"
                                   << "c"
                                   << ""
                                   << ""
                                   << "10"
                                   << "CQvLineEdit" << true << false << 0 << "";
    QTest::newRow("edit limited") << "edit"
                                  << "c"
                                  << "TRUE"
                                  << "True"
                                  << "10"
                                  << "CQvLineEdit" << true << true << 160 << "";
    QTest::newRow("combo disabled") << "combo"
                                    << "c"
                                    << ""
                                    << ""
                                    << ""
                                    << "QComboBox" << true << false << 0 << "";
    QTest::newRow("combo limited") << "combo"
                                   << "c"
                                   << "TRUE"
                                   << "TRUE"
                                   << ""
                                   << "QComboBox" << true << true << 260 << "";
    QTest::newRow("button disabled") << "button"
                                     << "c"
                                     << ""
                                     << ""
                                     << ""
                                     << "CQvPushButton" << true << false << 0 << "raised";
    QTest::newRow("button limited") << "button"
                                    << "c"
                                    << "TRUE"
                                    << "TRUE"
                                    << ""
                                    << "CQvPushButton" << true << true << 80 << "raised";
    // An empty name makes the button flat, but it is still enabled and still stored in the map,
    // under the empty key.
    QTest::newRow("button without name is flat") << "button"
                                                 << ""
                                                 << "TRUE"
                                                 << ""
                                                 << ""
                                                 << "CQvPushButton" << true << true << 0 << "flat";
    // The double spin box and the label are in none of the five maps that the test adds up, so
    // in_map is false for them. The texts FALSE and TRUE leave both enabled and of free width.
    QTest::newRow("double spin always enabled") << "doublespinbox"
                                                << "c"
                                                << "FALSE"
                                                << "TRUE"
                                                << "3"
                                                << "CQvDoubleSpinBox" << false << true << 0 << "";
    // A label does not show its default text either: it is given 3 and shows 0.
    QTest::newRow("label always enabled") << "label"
                                          << "c"
                                          << "FALSE"
                                          << "TRUE"
                                          << "3"
                                          << "CQvLabel" << false << true << 0 << "0";
}

// Takes the widget from the grid and checks it there first. The branches by type then look it up
// in its own map and compare pointers, so the map must hold the very widget that was placed and
// not a second one.
void CQvMoudleBlockTest::controls_by_type()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, enabled_text);
    QFETCH(QString, limit);
    QFETCH(QString, default_text);
    QFETCH(QString, widget);
    QFETCH(bool, in_map);
    QFETCH(bool, enabled);
    QFETCH(int, width);
    QFETCH(QString, state);

    SQvBlockControlInfo info = control(type, name);
    info.enabled = enabled_text;
    info.limit = limit;
    info.default_value = default_text;
    info.tooltip = QStringLiteral("tip");
    // The upper limit leaves room for the default 7 of the int spin box rows.
    info.max = 100;
    info.single = 1;
    CQvMoudleBlock block(nullptr, QStringLiteral("Erase"), {info});
    QCOMPARE(block.get_error(), QString());

    // The control sits in the full place, row 0 and column 1.
    QLayoutItem *item = block.get_grid_layout()->itemAtPosition(0, 1);
    // An empty cell gives no item, and an item that is a layout or a spacer gives no widget.
    // QVERIFY leaves the function in both cases, before the pointer is used below.
    QVERIFY(item != nullptr && item->widget() != nullptr);
    QWidget *made = item->widget();
    // The meta object names the class the widget was really made as, so a plain QLineEdit in place
    // of a CQvLineEdit fails here.
    QCOMPARE(QString::fromLatin1(made->metaObject()->className()), widget);
    QCOMPARE(made->isEnabled(), enabled);
    // A fixed width shows as equal minimum and maximum. With width 0 only the maximum is checked,
    // because a minimum may still be set: an unlimited int spin box has one of 30, which its
    // branch below expects.
    if (width != 0) {
        QCOMPARE(made->minimumWidth(), width);
        QCOMPARE(made->maximumWidth(), width);
    } else {
        QCOMPARE(made->maximumWidth(), QWIDGETSIZE_MAX);
    }

    // The sum shows a control that was entered in more than one map: it would be 2, while a lookup
    // in the expected map alone would still succeed.
    const int in_maps = block.get_check_boxes().size() + block.get_int_spin_boxes().size()
                        + block.get_line_edits().size() + block.get_combo_boxes().size()
                        + block.get_push_buttons().size();
    QCOMPARE(in_maps, in_map ? 1 : 0);
    if (type == "check") {
        QCOMPARE(block.get_check_boxes().value(name), made);
        QCOMPARE(block.get_check_boxes().value(name)->isChecked(), state == "checked");
        QCOMPARE(made->font().weight(), int(QFont::Bold));
        QCOMPARE(block.get_check_boxes().value(name)->text(), QStringLiteral("Title"));
    } else if (type == "intspinbox") {
        QCOMPARE(block.get_int_spin_boxes().value(name), made);
        QCOMPARE(QString::number(block.get_int_spin_boxes().value(name)->value()), state);
        QCOMPARE(made->minimumWidth(), width == 0 ? 30 : width);
    } else if (type == "edit") {
        QCOMPARE(block.get_line_edits().value(name), made);
    } else if (type == "combo") {
        QCOMPARE(block.get_combo_boxes().value(name), made);
        QCOMPARE(block.get_combo_boxes().value(name)->count(), 0);
    } else if (type == "button") {
        CQvPushButton *button = block.get_push_buttons().value(name);
        QCOMPARE(button, made);
        QCOMPARE(button->isFlat(), state == "flat");
        QCOMPARE(button->text(), QStringLiteral("Title"));
    } else if (type == "label") {
        QCOMPARE(qobject_cast<QLabel *>(made)->text(), state);
    }
    if (type != "label" && type != "doublespinbox") {
        QCOMPARE(made->toolTip(), QStringLiteral("tip"));
    }
}

// The default text is read as hexadecimal whatever the display format: 1A is shown as 0x1A or, in
// the normal format, as 1 * 16 + 10 = 26. The min and max columns are of type uint, so their cells
// are written 0u or 5u; a plain 0 is an int and would not match the column.
void CQvMoudleBlockTest::edit_settings_data()
{
    QTest::addColumn<QString>("cfg_type");
    QTest::addColumn<QString>("default_text");
    QTest::addColumn<uint>("min");
    QTest::addColumn<uint>("max");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    // 8 bits: the edit's own range is 0 to 255.
    QTest::newRow("display format in lower case") << "hexadecimal"
                                                  << "1A" << 0u << 0u << "0x1A" << 0 << 255;
    // (-1: the edit's own range for the format, not checked.)
    QTest::newRow("unlisted display format is normal") << "hex"
                                                       << "1A" << 0u << 0u << "26" << 0 << -1;
    // The maximum is applied when it is greater than the minimum. With 5 and 5 it is not, so the
    // edit keeps the 255 of its 8 bits; 9 and 5 two rows below end the same way.
    QTest::newRow("minimum equal to maximum sets only the minimum") << "HEXADECIMAL"
                                                                    << "10" << 5u << 5u << "0x10" << 5 << 255;
    // Here both limits are taken. The default 1 lies below the minimum 5 and is still shown as
    // 0x01, so the default is not raised to fit the range.
    QTest::newRow("maximum above minimum") << "HEXADECIMAL"
                                           << "1" << 5u << 9u << "0x01" << 5 << 9;
    QTest::newRow("maximum below minimum") << "HEXADECIMAL"
                                           << "1" << 9u << 5u << "0x01" << 9 << 255;
    // Text that does not convert gives the value 0, shown with two digits, and not an empty edit.
    QTest::newRow("default that is no hexadecimal number") << "HEXADECIMAL"
                                                           << "xyz" << 0u << 0u << "0x00" << 0 << 255;
}

void CQvMoudleBlockTest::edit_settings()
{
    QFETCH(QString, cfg_type);
    QFETCH(QString, default_text);
    QFETCH(uint, min);
    QFETCH(uint, max);
    QFETCH(QString, text);
    QFETCH(int, minimum);
    QFETCH(int, maximum);

    SQvBlockControlInfo info = control(QStringLiteral("edit"), QStringLiteral("start"));
    info.cfg_type = cfg_type;
    info.default_value = default_text;
    // 0x108 & 0xFF is 8, which gives the maximum of 255 and the two hexadecimal digits that the
    // rows expect.
    info.bits = 0x108;  // the low 8 bits count
    // The prefix switch is a text like the other switches. With it the hexadecimal rows start with
    // 0x, while the row in the normal format shows a bare 26.
    info.prefix = QStringLiteral("true");
    info.min = min;
    info.max = max;
    CQvMoudleBlock block(nullptr, QStringLiteral("Erase"), {info});
    CQvLineEdit *edit = block.get_line_edits().value(QStringLiteral("start"));
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->name(), QStringLiteral("start"));
    QCOMPARE(edit->text(), text);
    QCOMPARE(edit->minimum(), minimum);
    if (maximum >= 0) {
        QCOMPARE(edit->maximum(), maximum);
    }
}

// Runs once without controls and once with a check box, as header and folding must also work over
// an empty grid. The structure is checked first, then the look of the header, and then the button
// is clicked twice to fold and unfold.
void CQvMoudleBlockTest::header_and_folding()
{
    for (const QList<SQvBlockControlInfo> &controls :
         {QList<SQvBlockControlInfo>(), QList<SQvBlockControlInfo>{control(QStringLiteral("check"))}}) {
        SQvPlacedBlock placed(controls);
        CQvMoudleBlock *block = placed.block.get();
        QFormLayout *form = block->get_form_layout();
        QCOMPARE(form->rowCount(), 2);
        QCOMPARE(form->itemAt(0, QFormLayout::SpanningRole)->layout(), block->get_header_layout());
        QCOMPARE(form->itemAt(1, QFormLayout::SpanningRole)->widget(), block->get_content());
        // The counts agree because a check box brings no caption. A combo box in the same place
        // would add its caption as a second item.
        QCOMPARE(block->get_grid_layout()->count(), controls.size());

        QGridLayout *header = block->get_header_layout();
        QToolButton *fold = block->get_fold_button();
        QCOMPARE(header->itemAtPosition(0, 0)->widget(), fold);
        QCOMPARE(header->itemAtPosition(0, 1)->widget(), block->get_title_label());
        auto *line = qobject_cast<QFrame *>(header->itemAtPosition(1, 1)->widget());
        QVERIFY(line != nullptr);
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(block->get_title_label()->text(), QStringLiteral("Erase"));
        QCOMPARE(block->get_title_label()->font().pointSize(), 13);
        QCOMPARE(fold->toolTip(), QStringLiteral("Collapse/Expand"));
        QCOMPARE(fold->size(), QSize(20, 20));

        // The two pictures are compiled in and differ.
        const QImage folded_picture = picture(QIcon(g_icon_unfold));
        const QImage shown_picture = picture(QIcon(g_icon_fold));
        // Settled before the clicks: with missing or equal pictures the icon comparisons below
        // could not tell the folded state from the shown one.
        QVERIFY(!folded_picture.isNull() && !shown_picture.isNull());
        QVERIFY(folded_picture != shown_picture);
        // The button's picture stands for what a click will do: g_icon_fold while the content is
        // shown, g_icon_unfold while it is folded.
        QCOMPARE(picture(fold->icon()), shown_picture);

        // A widget counts as visible only when its ancestors are shown too, so this has to come
        // before the first visibility check.
        placed.page->show();
        QVERIFY(!block->is_folded());
        QVERIFY(block->get_content()->isVisible());
        fold->click();
        QVERIFY(block->is_folded());
        QVERIFY(!block->get_content()->isVisible());
        // The header must outlast the content, or no button would be left to unfold the block
        // with.
        QVERIFY(fold->isVisible());
        QCOMPARE(picture(fold->icon()), folded_picture);
        fold->click();
        QVERIFY(!block->is_folded());
        QVERIFY(block->get_content()->isVisible());
        QCOMPARE(picture(fold->icon()), shown_picture);

        // The result is true both for disabling and for enabling, so it does not tell the new
        // state; the content has to be asked for that.
        QVERIFY(block->set_enabled(false));
        QVERIFY(!block->get_content()->isEnabled());
        QVERIFY(block->set_enabled(true));
    }
}

// Puts four controls in rows of their own to see where control and caption land. A caption takes
// the cell left of its control: the combo box in column 3 has it in column 2, and a control in
// column 0 has no room for one.
void CQvMoudleBlockTest::captions_and_places()
{
    SQvBlockControlInfo spin = control(QStringLiteral("intspinbox"), QStringLiteral("spin"));
    spin.row = 1;
    spin.col = 2;
    spin.rows = 3;
    spin.cols = 3;
    spin.title = QString();
    SQvBlockControlInfo edit = control(QStringLiteral("edit"), QStringLiteral("edit"));
    edit.row = 4;
    edit.col = 0;
    edit.cols = 2;
    SQvBlockControlInfo combo = control(QStringLiteral("combo"), QStringLiteral("combo"));
    combo.row = 5;
    combo.col = 3;
    SQvBlockControlInfo check = control(QStringLiteral("check"), QStringLiteral("check"));
    check.row = 6;
    check.col = 2;
    CQvMoudleBlock block(nullptr, QStringLiteral("Erase"), {spin, edit, combo, check});
    QGridLayout *grid = block.get_grid_layout();

    // Gives cell and spans as one text, so that a single comparison covers four numbers. If the
    // widget is not in the grid, indexOf() gives -1, getItemPosition() leaves its arguments alone
    // and the text is made of -1 values.
    auto place = [grid](QWidget *widget) {
        int row = -1;
        int column = -1;
        int rows = -1;
        int columns = -1;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
        return QStringLiteral("%1,%2 %3x%4").arg(row).arg(column).arg(rows).arg(columns);
    };
    // The spin box takes one cell whatever its spans; its caption, with an
    // empty title, is ":".
    QCOMPARE(place(block.get_int_spin_boxes().value("spin")), QStringLiteral("1,2 1x1"));
    auto *caption = qobject_cast<QLabel *>(grid->itemAtPosition(1, 1)->widget());
    QVERIFY(caption != nullptr);
    QCOMPARE(caption->text(), QStringLiteral(":"));
    // Unlike the spin box, the edit keeps its span of two columns.
    QCOMPARE(place(block.get_line_edits().value("edit")), QStringLiteral("4,0 1x2"));
    QCOMPARE(place(block.get_combo_boxes().value("combo")), QStringLiteral("5,3 1x1"));
    QCOMPARE(qobject_cast<QLabel *>(grid->itemAtPosition(5, 2)->widget())->text(), QStringLiteral("Title:"));
    // A check box has no caption; column 1 stays empty.
    QCOMPARE(place(block.get_check_boxes().value("check")), QStringLiteral("6,2 1x1"));
    QCOMPARE(grid->itemAtPosition(6, 1), nullptr);
    // Captions: spin box and combo box; the edit in column 0 has none.
    QCOMPARE(block.get_content()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    // A grid column has stretch 0 unless it is set, so this shows that the block itself lets
    // columns 1 and 3 grow.
    QCOMPARE(grid->columnStretch(1), 1);
    QCOMPARE(grid->columnStretch(3), 1);
}

// An unknown type costs that one control and not the whole block: "Check" fails on its capital
// letter, yet the "check" after it is made. The error holds a single message, and of the two
// failures it names the later one, "slider".
void CQvMoudleBlockTest::unknown_type_is_left_out()
{
    CQvMoudleBlock block(nullptr, QStringLiteral("Erase"),
                         {control(QStringLiteral("Check"), QStringLiteral("a")),
                          control(QStringLiteral("check"), QStringLiteral("b")),
                          control(QStringLiteral("slider"), QStringLiteral("c"))});
    QCOMPARE(block.get_error(), QStringLiteral("slider is a error control type, it can not be created."));
    QCOMPARE(block.get_check_boxes().keys(), QStringList{"b"});
    // One item in the grid means that the rejected controls left neither a widget nor a caption
    // behind.
    QCOMPARE(block.get_grid_layout()->count(), 1);
}

// No page has taken over the widgets of this block, so destroying the block has to delete them, or
// they would leak.
void CQvMoudleBlockTest::unplaced_block_frees_its_widgets()
{
    auto block = std::make_unique<CQvMoudleBlock>(nullptr, QStringLiteral("Erase"),
                                                  QList<SQvBlockControlInfo>{control(QStringLiteral("edit"))});
    // A QPointer turns null when its object is destroyed, so the widgets can still be asked about
    // after the block is gone. Plain pointers would dangle.
    QPointer<QWidget> content = block->get_content();
    QPointer<QWidget> fold = block->get_fold_button();
    QPointer<QWidget> title = block->get_title_label();
    block.reset();
    QVERIFY(content.isNull());
    QVERIFY(fold.isNull());
    QVERIFY(title.isNull());
}

// Widgets need a QApplication, which this macro creates before the tests run; the variant without
// a GUI would not do here.
QTEST_MAIN(CQvMoudleBlockTest)
#include "test_moudle_block.moc"
