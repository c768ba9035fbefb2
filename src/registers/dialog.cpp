/*
 * Builds a dialog from widgets that already exist: the constructor sets the window flags, has the
 * block lay out its rows, then moves each shown field's label and control from the field's row
 * layout into a form. The rows are built once, in the constructor; later changes of name, title or
 * block do not touch them. With no title bar to grab, dragging is done by the two mouse handlers,
 * which share the offset taken at the press and do nothing until the dialog is made movable.
 */
#include "registers/dialog.h"

#include "registers/chip_fld_block.h"
#include "registers/chip_reg_field.h"
#include "registers/field_control_config.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/status_button.h"

#include <QFormLayout>
#include <QMouseEvent>

#include <cmath>

namespace {

// The field's control as the class its type makes; null for the types the
// dialog does not show.
QWidget *typed_control(const CQvChipRegField *field)
{
    QWidget *control = field->get_control();
    switch (field->get_type()) {
    case QV_CONTROL_FLAG: return qobject_cast<CQvCheckBox *>(control);
    case QV_CONTROL_COMBO: return qobject_cast<CQvComboBox *>(control);
    case QV_CONTROL_LABEL: return qobject_cast<CQvLabel *>(control);
    case QV_CONTROL_STATUS: return qobject_cast<CQvStatusButton *>(control);
    case QV_CONTROL_EDIT: return qobject_cast<CQvLineEdit *>(control);
    case QV_CONTROL_SPIN:
        // Both spin box classes belong to the one spin kind, so the field itself has to say which
        // of them was made.
        if (field->is_integer_control()) {
            return qobject_cast<CQvIntSpinBox *>(control);
        }
        return qobject_cast<CQvDoubleSpinBox *>(control);
    default: return nullptr;
    }
}

// Takes the widget out of the layout (or a layout inside it) that holds it,
// so that it can move to another layout.
bool take_out(QLayout *layout, QWidget *widget)
{
    // Also ends the recursion: an item that holds a widget or a spacer has no layout and arrives
    // here as null.
    if (layout == nullptr) {
        return false;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            // Deleting the taken item leaves its widget alive. The indexes shift after takeAt, so
            // the loop must not go on.
            delete layout->takeAt(i);
            return true;
        }
        if (take_out(item->layout(), widget)) {
            return true;
        }
    }
    return false;
}

}  // namespace

CQvDialog::CQvDialog(QWidget *parent, const QString &name_arg, const QString &title_arg, CQvChipFldBlock *block_arg)
    : QDialog(parent), name(name_arg), title(title_arg), block(block_arg)
{
    init_window();
}

void CQvDialog::init_window()
{
    Qt::WindowFlags flags = windowFlags();
    flags &= ~Qt::WindowContextHelpButtonHint;
    flags |= Qt::MSWindowsFixedSizeDialogHint;
    flags |= Qt::FramelessWindowHint;
    setWindowFlags(flags);
    // No layout is installed in this case, so the caller can still set one.
    if (block == nullptr) {
        return;
    }
    // A page that is not filled yet builds the block's rows now.
    block->ensure_layout();
    auto *form = new QFormLayout(this);
    const QList<CQvChipRegField *> fields = block->get_fields();
    for (CQvChipRegField *field : fields) {
        if (field == nullptr || field->get_type() == QV_CONTROL_NONE || field->get_control() == nullptr) {
            continue;
        }
        QWidget *control = typed_control(field);
        if (control == nullptr) {
            continue;
        }
        CQvLabel *label = field->get_value_label();
        // Both widgets leave the old row first, so that no widget is held by two layouts. addRow
        // then makes the dialog their parent.
        take_out(field->get_row_layout(), label);
        take_out(field->get_row_layout(), control);
        form->addRow(label, control);
    }
}

void CQvDialog::set_title(const QString &text)
{
    title = text;
    setWindowTitle(text);
}

void CQvDialog::reset(const QString &new_name, const QString &new_title, CQvChipFldBlock *new_block)
{
    name = new_name;
    title = new_title;
    block = new_block;
    movable = false;
}

// Floor keeps the rounding even across zero, where screen coordinates turn negative: -2.7 gives
// floor(-2.2) = -3, while a plain cast would give -2.
QPoint CQvDialog::rounded(const QPointF &point)
{
    // Halves upwards.
    return QPoint(int(std::floor(point.x() + 0.5)), int(std::floor(point.y() + 0.5)));
}

void CQvDialog::mousePressEvent(QMouseEvent *event)
{
    if (!movable) {
        return;
    }
    press_window_pos = pos();
    press_screen_pos = rounded(event->screenPos());
    // The pointer's place inside the window: a press at (510, 320) on a window at (500, 300) gives
    // (10, 20), and a move to (600, 400) then puts the window at (590, 380).
    drag_offset = press_screen_pos - press_window_pos;
}

void CQvDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (!movable) {
        return;
    }
    move(rounded(event->screenPos()) - drag_offset);
}
