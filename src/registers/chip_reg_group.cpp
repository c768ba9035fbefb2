/*
 * Shows registers or blocks of fields as one scrollable page, laid out in rows with a fixed number
 * of columns. Registers and blocks are added first, assign_fields_to_blocks then hands the
 * registers' fields to the blocks, and create_layout chooses between a page of blocks and a page
 * of registers. That choice is only recorded, with its icons and flags. The page is filled once,
 * by ensure_built, which the first show event, collapse_registers and the content getters all go
 * through. Blocks are deleted with the group, registers are not.
 */
#include "registers/chip_reg_group.h"

#include "core/convert.h"
#include "core/global_function.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QShowEvent>

namespace {

// The control shows the field's value without reporting it back.
void show_field_value(CQvChipRegField *field)
{
    if (field == nullptr || field->get_control() == nullptr) {
        return;
    }
    // With the signal off, showing the value is not reported as a change, which the field would
    // write into its registers. Afterwards it is switched on whatever its state was before.
    field->set_ctrl_emit_flag(false);
    field->set_control_value();
    field->set_ctrl_emit_flag(true);
}

}  // namespace

// A column count of 0 becomes 1, because place divides by it.
CQvChipRegGroup::CQvChipRegGroup(QWidget *parent, CQvGlobalFunction *global_function_arg, quint8 columns_arg)
    : QScrollArea(parent), columns(columns_arg == 0 ? 1 : columns_arg), global_function(global_function_arg)
{
    init_view();
}

CQvChipRegGroup::~CQvChipRegGroup()
{
    // Blocks that were never placed have no parent; placed ones leave
    // their page as they go.
    for (const QPointer<CQvChipFldBlock> &block : qAsConst(blocks)) {
        // A block that was destroyed elsewhere has left a null pointer here and is passed over.
        if (!block.isNull()) {
            delete block.data();
        }
    }
}

void CQvChipRegGroup::init_view()
{
    setAlignment(Qt::AlignTop);
    setBackgroundRole(QPalette::Base);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

void CQvChipRegGroup::log(const QString &message, int level) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType(level), true);
    }
}

// A key that is missing leaves its member as it was, so defaults and earlier values survive. False
// only without a map.
bool CQvChipRegGroup::set_attributes(const QMap<QString, QString> *attributes)
{
    if (attributes == nullptr) {
        return false;
    }
    auto text = [attributes](const char *key, QString &member) {
        const auto found = attributes->constFind(QLatin1String(key));
        if (found != attributes->constEnd()) {
            member = found.value();
        }
    };
    auto flag = [attributes](const char *key, bool &member) {
        const auto found = attributes->constFind(QLatin1String(key));
        if (found != attributes->constEnd()) {
            member = is_true_text(found.value());
        }
    };
    text("name", name);
    text("ico", icon);
    text("title", title);
    text("description", description);
    flag("checkable", checkable);
    flag("checked", checked);
    return true;
}

bool CQvChipRegGroup::add_register(CQvChipRegister *reg)
{
    // The loops over the registers use each entry unchecked, so null must be kept out here.
    if (reg == nullptr) {
        return false;
    }
    registers.append(reg);
    return true;
}

// Takes ownership of an accepted block, which the destructor deletes. A refused one stays with the
// caller: null, or any block offered once 255 are held.
bool CQvChipRegGroup::add_block(CQvChipFldBlock *block)
{
    if (block == nullptr || blocks.size() >= 255) {
        return false;
    }
    blocks.append(block);
    return true;
}

// Keeps one entry per added block, in order; a block destroyed since then appears as null, so
// callers must check.
QList<CQvChipFldBlock *> CQvChipRegGroup::get_blocks() const
{
    QList<CQvChipFldBlock *> list;
    list.reserve(blocks.size());
    for (const QPointer<CQvChipFldBlock> &block : blocks) {
        list.append(block.data());
    }
    return list;
}

// Matches fields to blocks by block name. A field whose name fits no block is left out, and when
// two blocks share a name the later one gets nothing here. A field listed by two of the registers
// is handed to its block twice.
bool CQvChipRegGroup::assign_fields_to_blocks()
{
    if (blocks.isEmpty()) {
        return false;
    }
    // First block of each name.
    QHash<QString, CQvChipFldBlock *> by_name;
    for (const QPointer<CQvChipFldBlock> &block : qAsConst(blocks)) {
        if (!block.isNull() && !by_name.contains(block->get_name())) {
            by_name.insert(block->get_name(), block.data());
        }
    }
    for (CQvChipRegister *reg : qAsConst(registers)) {
        const QList<CQvChipRegField *> fields = reg->get_fields();
        for (CQvChipRegField *field : fields) {
            CQvChipFldBlock *block = by_name.value(field->get_block(), nullptr);
            if (block != nullptr) {
                block->add_field(field);
            }
        }
    }
    return true;
}

// Blocks take precedence: as soon as one was added, the registers get no boxes of their own on the
// page. block_write matters only for blocks, show_base_addr only for registers.
bool CQvChipRegGroup::create_layout(const QString &read_icon, const QString &write_icon, bool block_write,
                                    bool show_base_addr)
{
    if (!blocks.isEmpty()) {
        return create_block_layout(read_icon, write_icon, block_write);
    }
    if (!registers.isEmpty()) {
        return create_register_layout(read_icon, write_icon, show_base_addr);
    }
    log(QStringLiteral("Failed to create layout of group \"%1\": missing valid registers.").arg(name), 1);
    return false;
}

bool CQvChipRegGroup::create_block_layout(const QString &read_icon, const QString &write_icon, bool block_write)
{
    due = Way::blocks;
    due_read_icon = read_icon;
    due_write_icon = write_icon;
    due_block_write = block_write;
    for (const QPointer<CQvChipFldBlock> &block : qAsConst(blocks)) {
        if (block.isNull()) {
            continue;
        }
        // The block is given the icons and the flag now, since fill later calls its ensure_layout
        // without arguments.
        block->defer_layout(read_icon, write_icon, block_write);
        const QList<CQvChipRegField *> fields = block->get_fields();
        if (fields.isEmpty()) {
            continue;
        }
        // Set before any widget exists: it tells that the page will have content, whatever
        // check_row finds below.
        page_built = true;
        for (CQvChipRegField *field : fields) {
            // Logs the warning for a row that cannot be built now, not only when the page is first
            // shown.
            field->check_row();
        }
    }
    // The register bar shows the registers' value boxes although their
    // own boxes are not on this page.
    for (CQvChipRegister *reg : qAsConst(registers)) {
        if (!reg->get_fields().isEmpty()) {
            reg->set_value_boxes_due(true);
        }
    }
    return true;
}

bool CQvChipRegGroup::create_register_layout(const QString &read_icon, const QString &write_icon, bool show_base_addr)
{
    due = Way::registers;
    due_read_icon = read_icon;
    due_write_icon = write_icon;
    due_show_base_addr = show_base_addr;
    for (CQvChipRegister *reg : qAsConst(registers)) {
        reg->set_show_base_addr(show_base_addr);
        if (reg->check_layout()) {
            page_built = true;
        }
        if (!reg->get_fields().isEmpty()) {
            reg->set_value_boxes_due(true);
        }
    }
    return true;
}

// Does nothing when the box exists. The title is put on the box here only for a checkable group.
void CQvChipRegGroup::make_content_box()
{
    if (!content_box.isNull()) {
        return;
    }
    content_box = new QGroupBox;
    content_form = new QFormLayout(content_box);
    content_form->setVerticalSpacing(2);
    if (checkable) {
        content_box->setCheckable(true);
        content_box->setChecked(checked);
        content_box->setTitle(title);
        // Connected last, so that setting the initial checked state does not emit m_value_changed.
        connect(content_box.data(), &QGroupBox::toggled, this, &CQvChipRegGroup::m_value_changed);
    }
}

// counter is the next free column of row. With 3 columns, items A, B and C take columns 0, 1 and
// 2; D finds counter at 3, 3 % 3 is 0, so it opens a new row and counter restarts at 1. An item
// with wrap opens a row early, and the next item goes beside it.
void CQvChipRegGroup::place(QWidget *item, bool wrap, int &counter, QGridLayout *&row)
{
    if (counter % columns == 0 || wrap || row == nullptr) {
        row = new QGridLayout;
        for (int c = 0; c < columns; ++c) {
            // Equal stretch gives empty columns their share of the width too, so a lone item does
            // not spread over the row.
            row->setColumnStretch(c, 1);
        }
        row->setHorizontalSpacing(2);
        content_form->addRow(row);
        row->addWidget(item, 0, 0, 1, 1);
        counter = 1;
    } else {
        row->addWidget(item, 0, counter, 1, 1);
        ++counter;
    }
}

void CQvChipRegGroup::fill()
{
    // Set before anything is built, so that a call of ensure_built during the work cannot start a
    // second fill.
    filled = true;
    setUpdatesEnabled(false);
    // The content box goes on the page first, and each block onto it
    // before it builds its rows: a widget that joins a page built so takes
    // the page's style once, not again with every enclosing box.
    // It is hidden meanwhile, and shown with all it holds when complete.
    make_content_box();
    // The scroll area owns the content box from here on.
    setWidget(content_box.data());
    content_box->hide();
    int counter = 0;
    QGridLayout *row = nullptr;
    if (due == Way::blocks) {
        for (const QPointer<CQvChipFldBlock> &block : qAsConst(blocks)) {
            // A block builds exactly when it has fields.
            if (block.isNull() || block->get_fields().isEmpty()) {
                continue;
            }
            place(block.data(), false, counter, row);
            block->ensure_layout();
            const QList<CQvChipRegField *> fields = block->get_fields();
            for (CQvChipRegField *field : fields) {
                // Only now do the controls exist, as ensure_layout has just built the rows.
                show_field_value(field);
            }
        }
        for (CQvChipRegister *reg : qAsConst(registers)) {
            reg->create_value_boxes();
        }
    } else if (due == Way::registers) {
        for (CQvChipRegister *reg : qAsConst(registers)) {
            if (!reg->create_layout(due_read_icon, due_write_icon, due_show_base_addr)) {
                // A register without a layout takes no cell; counter is unchanged and the next
                // register moves up.
                continue;
            }
            place(reg->get_group_box(), reg->is_wrap(), counter, row);
            reg->show_current_value();
            const QList<CQvChipRegField *> fields = reg->get_fields();
            for (CQvChipRegField *field : fields) {
                show_field_value(field);
            }
        }
    }
    content_box->show();
    // Painting resumes only after the box is shown, so the page appears in one go.
    setUpdatesEnabled(true);
}

// Builds on the first call after a layout was chosen; later calls only tell whether a content box
// exists.
bool CQvChipRegGroup::ensure_built()
{
    if (!filled && due != Way::none) {
        fill();
    }
    return !content_box.isNull();
}

void CQvChipRegGroup::showEvent(QShowEvent *event)
{
    ensure_built();
    QScrollArea::showEvent(event);
}

void CQvChipRegGroup::collapse_registers(bool collapse)
{
    // A page that was never shown is built here first.
    ensure_built();
    for (CQvChipRegister *reg : qAsConst(registers)) {
        reg->set_expanded(!collapse);
    }
}

bool CQvChipRegGroup::set_name(const QString &text)
{
    name = text;
    return true;
}

bool CQvChipRegGroup::set_icon(const QString &path)
{
    icon = path;
    return true;
}

bool CQvChipRegGroup::set_title(const QString &text)
{
    title = text;
    // Before the page is built the text is only stored, for make_content_box to use.
    if (!content_box.isNull()) {
        content_box->setTitle(text);
    }
    return true;
}

bool CQvChipRegGroup::set_description(const QString &text)
{
    description = text;
    return true;
}

// Read when the content box is made, as is the checked flag; a later change does not reach an
// existing box.
bool CQvChipRegGroup::set_checkable(bool flag)
{
    checkable = flag;
    return true;
}

bool CQvChipRegGroup::set_checked(bool flag)
{
    checked = flag;
    return true;
}

// May build the whole page; null as long as no layout was chosen.
QGroupBox *CQvChipRegGroup::get_content_box()
{
    ensure_built();
    return content_box.data();
}

QFormLayout *CQvChipRegGroup::get_content_form()
{
    ensure_built();
    // The form is destroyed with its box, so the box decides whether the pointer may be handed
    // out.
    return content_box.isNull() ? nullptr : content_form;
}

bool CQvChipRegGroup::reset()
{
    checkable = false;
    checked = false;
    page_built = false;
    // Only the pointer is dropped, the box is not deleted. Registers, blocks and texts are kept.
    content_box.clear();
    content_form = nullptr;
    due = Way::none;
    return true;
}
