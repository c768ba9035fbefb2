/*
 * Builds the widgets of one field block and handles its fold and write buttons. Fields and
 * attributes are collected first; create_layout then makes the header, the separator and the rows
 * in one go, either called directly or through ensure_layout with the settings defer_layout kept.
 * The rows are built once, so a field added later gets none. Two flags carry the fold: collapsed
 * picks the icon and rows_shown the visibility. Both can change before there is a widget, and the
 * build then starts from them.
 */
#include "registers/chip_fld_block.h"

#include "core/global_function.h"
#include "core/path_util.h"
#include "registers/chip_reg_field.h"
#include "widgets/label.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QToolButton>
#include <QWidget>

CQvChipFldBlock::CQvChipFldBlock(QWidget *parent, CQvGlobalFunction *global_function_arg, const QString &fold_icon_arg,
                                 const QString &unfold_icon_arg)
    : QGroupBox(parent), fold_icon(fold_icon_arg), unfold_icon(unfold_icon_arg), global_function(global_function_arg)
{
}

// A key that is absent leaves its member as it was, so a second map can add to the first.
bool CQvChipFldBlock::set_attributes(const QMap<QString, QString> *attributes)
{
    if (attributes == nullptr) {
        return false;
    }
    const auto found_name = attributes->constFind(QStringLiteral("name"));
    if (found_name != attributes->constEnd()) {
        name = found_name.value();
    }
    const auto found_description = attributes->constFind(QStringLiteral("description"));
    if (found_description != attributes->constEnd()) {
        description = found_description.value();
    }
    return true;
}

void CQvChipFldBlock::add_field(CQvChipRegField *field)
{
    // Nulls are dropped here, which lets add_field_rows use the pointers without a check.
    if (field != nullptr && !fields.contains(field)) {
        fields.append(field);
    }
}

void CQvChipFldBlock::log(const QString &message) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType::Info, true);
    }
}

// Once the block is built the kept settings are not read again, so a later call has no effect on
// it.
void CQvChipFldBlock::defer_layout(const QString &read_icon, const QString &write_icon, bool block_write)
{
    layout_due = true;
    due_read_icon = read_icon;
    due_write_icon = write_icon;
    due_block_write = block_write;
}

// A block that was neither deferred nor built stays unbuilt and gives false.
bool CQvChipFldBlock::ensure_layout()
{
    if (layout_due && !layout_built) {
        create_layout(due_read_icon, due_write_icon, due_block_write);
    }
    return layout_built && layout_result;
}

bool CQvChipFldBlock::create_layout(const QString &read_icon, const QString &write_icon, bool block_write)
{
    Q_UNUSED(read_icon)
    if (layout_built) {
        return layout_result;
    }
    // Tested before layout_built is set: an empty block does not count as built and can still be
    // built after add_field.
    if (fields.isEmpty()) {
        return false;
    }
    layout_built = true;
    layout_result = true;
    // Built from the outside in: each widget joins the block (and the page
    // the block may already stand on) once, as it is placed, instead of
    // again with every enclosing layout.
    outer_grid = new QGridLayout(this);
    header_grid = new QGridLayout;
    header_grid->setHorizontalSpacing(5);
    create_header(write_icon, block_write);
    outer_grid->addLayout(header_grid, 0, 0);

    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    outer_grid->addWidget(separator, 1, 0);

    // The rows get a widget of their own, so that one setVisible folds them all while header and
    // separator stay.
    field_area = new QWidget;
    outer_grid->addWidget(field_area, 2, 0, 98, 1);
    field_form = new QFormLayout(field_area);
    field_form->setVerticalSpacing(3);
    add_field_rows();
    // A fold chosen before the block was built.
    field_area->setVisible(rows_shown);
    return true;
}

void CQvChipFldBlock::create_header(const QString &write_icon, bool block_write)
{
    // With either icon missing there is no button and fold_button stays null, which the later code
    // tests for.
    if (!fold_icon.isEmpty() && !unfold_icon.isEmpty()) {
        fold_button = new QToolButton;
        fold_button->setToolTip(QStringLiteral("Collapse/Expand"));
        fold_button->setIcon(QIcon(qv_local_path(collapsed ? unfold_icon : fold_icon)));
        fold_button->setFixedSize(20, 20);
        connect(fold_button, &QToolButton::clicked, this, &CQvChipFldBlock::fold_on_clicked);
    }
    title_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"));
    title_label->setText(name);
    title_label->setFont(QFont(QStringLiteral("times"), 10, QFont::Bold));
    title_label->setToolTip(description);
    title_label->set_style_sheet(QStringLiteral("color:") + QStringLiteral("purple"));

    write_button = new QToolButton;
    write_button->setToolTip(QStringLiteral("Block Write"));
    write_button->setIcon(QIcon(qv_local_path(write_icon)));
    write_button->setFixedSize(25, 25);
    connect(write_button, &QToolButton::clicked, this, &CQvChipFldBlock::write_on_clicked);

    // Title and write button take columns 1 and 2 after a fold button, and 0 and 1 without one.
    int column = 0;
    if (fold_button != nullptr) {
        header_grid->addWidget(fold_button, 0, column++, Qt::AlignVCenter);
    }
    header_grid->addWidget(title_label, 0, column++, Qt::AlignVCenter);
    if (block_write) {
        header_grid->addWidget(write_button, 0, column, Qt::AlignVCenter);
    } else {
        // Not placed: the block owns it.
        write_button->setParent(this);
        write_button->hide();
    }
}

// A field that cannot build its row is left out and the others still get theirs. addRow gives the
// row layout a parent, and by that parent the field later knows that a page holds its row.
void CQvChipFldBlock::add_field_rows()
{
    for (CQvChipRegField *field : qAsConst(fields)) {
        if (!field->create_row()) {
            continue;
        }
        field_form->addRow(field->get_row_layout());
        field->set_parent_form(field_form);
    }
}

void CQvChipFldBlock::show_fold_state()
{
    if (fold_button != nullptr) {
        fold_button->setIcon(QIcon(qv_local_path(collapsed ? unfold_icon : fold_icon)));
    }
    // Kept even when the area does not exist yet; create_layout applies it at the end.
    rows_shown = !collapsed;
    if (field_area != nullptr) {
        field_area->setVisible(rows_shown);
    }
}

// The new state comes from collapsed alone, not from the button's argument.
void CQvChipFldBlock::fold_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    collapsed = !collapsed;
    show_fold_state();
}

void CQvChipFldBlock::set_expanded(bool expanded)
{
    // The fold button exists exactly when both icons are given, built or
    // not yet built.
    if (!fold_icon.isEmpty() && !unfold_icon.isEmpty()) {
        collapsed = !expanded;
        if (fold_button != nullptr) {
            fold_button->setIcon(QIcon(qv_local_path(collapsed ? unfold_icon : fold_icon)));
        }
    }
    // The rows follow the call even without icons. collapsed then keeps its value, so rows_shown
    // is the flag that tells whether the rows are visible.
    rows_shown = expanded;
    if (field_area != nullptr) {
        field_area->setVisible(expanded);
    }
    // Both texts go in with one arg call, so a "%1" inside the block name is not replaced in turn.
    log(QStringLiteral("%0 the block(%1).")
            .arg(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"), name));
}

void CQvChipFldBlock::read_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    log(QStringLiteral("Clicked the block(%0) \"Block Read\" button.").arg(name));
    emit m_read_clicked(true);
}

void CQvChipFldBlock::write_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    log(QStringLiteral("Clicked the block(%0) \"Block Write\" button.").arg(name));
    // Listeners get true for each click, whatever the button passed.
    emit m_write_clicked(true);
}
