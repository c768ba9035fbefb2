/*
 * Keeps the value of one virtual field in step with its sub-fields and with the widgets that show
 * it. A value arrives through set_value, through typing (refresh_field) or with the initial load;
 * commit_value and refresh_field then spread it into the sub-fields with get_segment and
 * clear_segment and recolour the value edit. The difference between value and last_value is what
 * marks the field as changed. create_layout builds the widgets afresh and may run once per
 * register page, so the widget pointers are QPointers and refer to the latest build.
 */
#include "registers/virtual_reg_field.h"

#include "core/convert.h"
#include "core/global_consts.h"
#include "core/global_function.h"
#include "registers/attribute_reader.h"
#include "registers/bit_segment.h"
#include "registers/virtual_reg.h"
#include "registers/virtual_reg_sub_field.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/widget_pictures.h"

#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

// create_header makes one button per entry and connects its slot, so a further button needs an
// entry here, a column not yet taken and a slot without parameters.
const QList<SQvHeaderButtonInfo> virtual_field_header_buttons = {
    {20, 20, 0, QStringLiteral("fold"), QStringLiteral("Collapse/Expand"), g_icon_fold,
     &CQvVirtualRegField::fold_on_clicked},
};

const QMap<bool, QString> virtual_field_fold_icons = {
    {false, g_icon_fold},
    {true, g_icon_unfold},
};

// For start 4 and length 3 the mask is 0x00000070 when set, and 0xFFFFFF8F when not, ready to be
// ANDed onto a value.
quint32 make_segment_mask(quint8 start, quint8 length, bool set)
{
    const quint32 mask = qv_shift_left(qv_bit_mask(length), start);
    return set ? mask : ~mask;
}

namespace {

const QString k_fold_key = QStringLiteral("fold");
const QString k_name = QStringLiteral("name");
const QString k_bitr = QStringLiteral("bitr");
const QString k_bitf = QStringLiteral("bitf");
const QString k_len = QStringLiteral("len");

// A decimal text cut to 16 bits; one that is no number gives 0.
quint16 decimal16(const QString &text)
{
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    // 65537 becomes 1, since only the low 16 bits stay; a negative text fails the conversion and
    // gives 0.
    return ok ? quint16(number & 0xFFFFu) : quint16(0);
}

void fill_base(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Base, colour);
    widget->setAutoFillBackground(true);
    widget->setPalette(palette);
}

}  // namespace

CQvVirtualRegField::CQvVirtualRegField(QObject *parent, bool header_arg, CQvGlobalFunction *global_function_arg)
    : QObject(parent), header(header_arg), global_function(global_function_arg)
{
}

CQvVirtualRegField::~CQvVirtualRegField()
{
    // true takes the placed widget off its page as well, because its buttons and edit would have
    // no field behind them.
    release_widgets(true);
}

void CQvVirtualRegField::release_widgets(bool placed_too)
{
    // What the register placed (group box or body) stays with its page when
    // the field is built again; when the field goes, it goes too.
    QWidget *placed = get_placed_widget();
    // The placed widget gets a parent when the register's layout is set on a page widget. Until
    // then it counts as not taken, and a rebuild deletes it.
    const bool taken = placed != nullptr && placed->parentWidget() != nullptr;
    if (placed_too || !taken) {
        // The group box (built with the header only) holds the group grid,
        // the header and the body; the body holds its layout and the
        // sub-field rows.
        delete group_box.data();
        // Deleting the group box has already deleted the body inside it and set this QPointer to
        // null. The same holds for the layouts and the label below, so each delete here reaches
        // only what no deleted parent owned.
        delete body.data();
        delete group_grid.data();
        delete body_layout.data();
        delete name_label.data();
    }
    // The pointers are cleared even when the widgets stay on a page; from then on refreshes and
    // folding reach the new build and not the earlier one.
    group_box.clear();
    body.clear();
    group_grid.clear();
    body_layout.clear();
    name_label.clear();
    value_edit.clear();
    header_buttons.clear();
}

QWidget *CQvVirtualRegField::get_placed_widget() const
{
    // Null before the first build and after the page that held the widget has deleted it.
    return header ? static_cast<QWidget *>(group_box.data()) : body.data();
}

bool CQvVirtualRegField::parse_attributes(const AttributeMap *attributes)
{
    if (attributes == nullptr) {
        return false;
    }
    const CQvAttributeReader read(*attributes);
    read.text("name", name);
    // The contains test separates an absent key, which leaves the number as it was, from a key
    // with unreadable text, which sets it to 0.
    if (attributes->contains(k_len)) {
        len = decimal16(attributes->value(k_len));
    }
    if (attributes->contains(QStringLiteral("order"))) {
        order = decimal16(attributes->value(QStringLiteral("order")));
    }
    read.flag("readable", readable);
    read.flag("writable", writable);
    read.number("value", value);
    read.number("default", default_value);
    return true;
}

bool CQvVirtualRegField::add_register_reference(const AttributeMap &reference)
{
    // Stored as the plain attribute map; the layout looks the register up by the map's name once
    // the registers of the file are known.
    register_references.append(reference);
    return true;
}

bool CQvVirtualRegField::add_register(CQvVirtualReg *reg)
{
    // Null is ignored, yet the call still reports true.
    if (reg != nullptr) {
        registers.append(reg);
    }
    return true;
}

void CQvVirtualRegField::add_sub_field(CQvVirtualRegSubField *sub_field)
{
    if (sub_field != nullptr) {
        sub_fields.append(sub_field);
    }
}

QList<CQvVirtualReg *> CQvVirtualRegField::get_registers() const
{
    QList<CQvVirtualReg *> list;
    for (const QPointer<CQvVirtualReg> &reg : registers) {
        list.append(reg.data());
    }
    return list;
}

QList<CQvVirtualRegSubField *> CQvVirtualRegField::get_sub_fields() const
{
    QList<CQvVirtualRegSubField *> list;
    for (const QPointer<CQvVirtualRegSubField> &sub_field : sub_fields) {
        list.append(sub_field.data());
    }
    return list;
}

bool CQvVirtualRegField::set_detail(bool flag)
{
    // Read while the value edit is being built, so a change shows at the next create_layout and
    // not before.
    detail = flag;
    return true;
}

bool CQvVirtualRegField::set_history_on(bool flag)
{
    history_on = flag;
    return true;
}

bool CQvVirtualRegField::set_width(quint16 bits)
{
    // Bounds the segments that update_sub_fields reads from the value. It is separate from len,
    // which decides how many bytes the register takes from this field.
    width = bits;
    return true;
}

bool CQvVirtualRegField::set_last_value(quint32 v)
{
    last_value = v;
    return true;
}

bool CQvVirtualRegField::set_value(quint32 v)
{
    value = v;
    return true;
}

void CQvVirtualRegField::log_segment(const char *action, quint8 start, quint8 length, quint16 bits) const
{
    // Without a global function the message is dropped, but the callers still shorten the segment.
    if (global_function == nullptr) {
        return;
    }
    global_function->print_log(
        QStringLiteral("Failed to %1 segment of field \"%2\": start(%3) + len(%4) > bits(%5).")
            .arg(QLatin1String(action), name, QString::number(start), QString::number(length), QString::number(bits)),
        EQvLogType::Error, true);
}

// Example: with bits 8, start 6 and length 4, the end 10 lies beyond 8, so the error is logged and
// length becomes 2; v = 0xC5 then gives 0xC5 >> 6 = 3, masked with 3, which is 3.
quint32 CQvVirtualRegField::get_segment(quint32 v, quint16 bits, quint8 start, quint8 length) const
{
    if (int(start) + int(length) > int(bits)) {
        // Only the bits the field has: the rest of the segment is not there.
        log_segment("get", start, length, bits);
        length = quint8(qv_length_within(bits, start, length));
    }
    return qv_shift_right(v, start) & qv_bit_mask(length);
}

// Example: v = 0x0ABC with bits 16, start 4 and length 4 gives 0x0A0C. update_sub_fields uses it
// to make room in a sub-field's value before it ORs new bits in.
quint32 CQvVirtualRegField::clear_segment(quint32 v, quint16 bits, quint8 start, quint8 length) const
{
    if (int(start) + int(length) > int(bits)) {
        // Only the bits the field has change; its other bits stay.
        log_segment("clear", start, length, bits);
        length = quint8(qv_length_within(bits, start, length));
    }
    return v & make_segment_mask(start, length, false);
}

bool CQvVirtualRegField::create_layout()
{
    // Tested before anything is released, so a refused call leaves the last build as it is.
    if (sub_fields.isEmpty()) {
        return false;
    }
    // A field on the pages of several registers keeps the widgets of its
    // last build; the earlier ones stay with their pages.
    release_widgets(false);
    body = new QWidget;
    body_layout = new QFormLayout;
    body_layout->setVerticalSpacing(3);
    create_sub_field_rows(body_layout);
    body->setLayout(body_layout);
    // Without the header the bare body is what get_placed_widget hands to the register, and it
    // stays without a parent until it is placed.
    if (!header) {
        return true;
    }

    group_box = new QGroupBox;
    group_grid = new QGridLayout(group_box);
    auto *header_grid = new QGridLayout;
    header_grid->setHorizontalSpacing(5);
    create_header(header_grid);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    group_grid->addLayout(header_grid, 0, 0, 1, 1);
    group_grid->addWidget(line, 1, 0, 1, 1);
    // The grid belongs to the group box, so adding the body makes the box its parent: deleting the
    // box takes the body along. The body spans rows 2 to 99, below the header row and the line.
    group_grid->addWidget(body, 2, 0, 98, 1);
    // folded outlives the widgets, so a field folded before a rebuild comes up folded again.
    body->setVisible(!folded);
    return true;
}

void CQvVirtualRegField::create_header(QGridLayout *grid)
{
    qv_init_widget_pictures();
    for (const SQvHeaderButtonInfo &info : virtual_field_header_buttons) {
        auto *button = new QToolButton;
        button->setToolTip(info.tooltip);
        // The fold button takes its icon from the present state and not from the table, so that it
        // agrees with the visibility create_layout gives the body.
        button->setIcon(QIcon(info.key == k_fold_key ? virtual_field_fold_icons.value(folded) : info.icon));
        button->setFixedSize(info.width, info.height);
        // With this as the receiver, the connection ends when the field is destroyed, even if the
        // button lives on for a moment.
        connect(button, &QToolButton::clicked, this, info.slot);
        grid->addWidget(button, 0, info.column, Qt::AlignVCenter);
        header_buttons.insert(info.key, button);
    }

    name_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"), true, 8, QvEntryList(), 0, 20, QString(),
                              QString(), false, 0, QString());
    name_label->setText(name);
    name_label->setFont(QFont(QStringLiteral("times"), 10, QFont::Bold));
    name_label->set_style_sheet(QStringLiteral("color:") + QStringLiteral("purple"));
    grid->addWidget(name_label, 0, 1, Qt::AlignVCenter);

    if (create_value_edit()) {
        grid->addWidget(value_edit, 0, 2, Qt::AlignVCenter);
    }
}

bool CQvVirtualRegField::create_value_edit()
{
    // The edit is built with the default value; the current value gets into it through
    // refresh_display with set_edit, for example from commit_value.
    value_edit = new CQvLineEdit(nullptr, QString(), QString(), default_value, 3, quint8(len & 0xFFu), false, true,
                                 true, false, 0, 255);
    value_edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    fill_base(value_edit, Qt::lightGray);
    value_edit->setReadOnly(true);
    value_edit->setFont(QFont(QStringLiteral("times"), 8, QFont::Bold));
    // Typing is open only with the detail flag on a writable field. Otherwise the edit stays
    // read-only and is not connected to refresh_field, so it merely displays.
    if (detail && writable) {
        value_edit->setReadOnly(false);
        value_edit->setFont(QFont(QStringLiteral("times"), 8, QFont::Normal));
        connect(value_edit.data(), &CQvLineEdit::m_value_changed, this, &CQvVirtualRegField::refresh_field);
    }
    return !value_edit.isNull();
}

bool CQvVirtualRegField::create_sub_field_rows(QFormLayout *rows)
{
    if (rows == nullptr || sub_fields.isEmpty()) {
        return false;
    }
    int counter = 0;
    QGridLayout *grid = nullptr;
    // Two sub-fields share the width in two stretched columns; from three on, three columns are
    // stretched in each row.
    const int stretched = qMin(sub_fields.size(), 3);
    for (const QPointer<CQvVirtualRegSubField> &pointer : qAsConst(sub_fields)) {
        CQvVirtualRegSubField *sub_field = pointer.data();
        if (sub_field == nullptr) {
            continue;
        }
        // A sub-field that names no existing field is shown in the field
        // its first entry names.
        if (sub_field->field_count() == 0) {
            const QList<CQvVirtualRegSubField::AttributeMap> segments = sub_field->get_segments();
            if (segments.isEmpty() || segments.first().value(k_name) != name) {
                continue;
            }
        }
        if (!sub_field->create_layout()) {
            continue;
        }
        // Positions 0, 1 and 2 fill the first row and 3 opens the second. counter grows only after
        // a sub-field was built, so the skipped ones leave no hole, and column 0 comes first,
        // which gives grid a value before it is used.
        const int column = counter % 3;
        ++counter;
        if (column == 0) {
            grid = new QGridLayout;
            rows->addRow(grid);
            grid->setHorizontalSpacing(5);
            for (int c = 0; c < stretched; ++c) {
                grid->setColumnStretch(c, 1);
            }
        }
        // Either side can lock the control: a read-only field disables its sub-fields' controls
        // even where the sub-field itself is writable.
        if (sub_field->get_control() != nullptr) {
            sub_field->get_control()->setEnabled(writable && sub_field->is_writable());
        }
        if (grid != nullptr) {
            grid->addLayout(sub_field->get_layout(), 0, column);
            sub_field->set_placed_in(rows);
        }
    }
    return counter > 0;
}

bool CQvVirtualRegField::refresh_display(bool set_edit)
{
    if (!header) {
        return true;
    }
    const QColor colour = value == last_value ? QColor(Qt::lightGray) : QColor(Qt::yellow);
    if (!value_edit.isNull()) {
        // refresh_field passes false, because the value came from this edit and its text need not
        // be written back while the user types.
        if (set_edit) {
            value_edit->hold_value(value);
        }
        fill_base(value_edit, colour);
    }
    return true;
}

bool CQvVirtualRegField::update_sub_fields(bool commit)
{
    // The loop runs over a copy, so a change to sub_fields while a sub-field refreshes does not
    // disturb it; entries deleted meanwhile read as null.
    const QList<QPointer<CQvVirtualRegSubField>> list = sub_fields;
    for (const QPointer<CQvVirtualRegSubField> &pointer : list) {
        CQvVirtualRegSubField *sub_field = pointer.data();
        if (sub_field == nullptr) {
            continue;
        }
        const QList<CQvVirtualRegSubField::AttributeMap> segments = sub_field->get_segments();
        const QList<CQvVirtualRegField *> linked = sub_field->get_fields();
        // With a single linked field the segment is the sub-field's whole value, so bitf plays no
        // part and nothing of the old value is kept.
        if (linked.size() == 1 && !segments.isEmpty()) {
            const quint8 bitr = qv_segment_number(segments.first(), k_bitr);
            const quint8 bits = qv_segment_number(segments.first(), k_len);
            sub_field->set_value(get_segment(value, width, bitr, bits));
        } else if (linked.size() > 1) {
            // Every entry that lies in this very field: a sub-field may take
            // several runs of bits from one field.
            const int entries = qMin(linked.size(), segments.size());
            for (int i = 0; i < entries; ++i) {
                // Entry i of the linked fields belongs to segment i; entries of other fields, or
                // null ones, are left to their own fields.
                if (linked.at(i) != this) {
                    continue;
                }
                const quint8 bitr = qv_segment_number(segments.at(i), k_bitr);
                const quint8 bitf = qv_segment_number(segments.at(i), k_bitf);
                const quint8 bits = qv_segment_number(segments.at(i), k_len);
                // Bits that other fields supplied must survive, so just the target bits are
                // replaced. Example: value 0xA5, width 8, bitr 4, len 4, bitf 8 and a 16-bit
                // sub-field holding 0x1234: kept is 0x1034, the segment is 0xA, and the result is
                // 0x1A34.
                const quint32 kept = clear_segment(sub_field->get_value(), sub_field->get_len(), bitf, bits);
                sub_field->set_value(kept | qv_shift_left(get_segment(value, width, bitr, bits), bitf));
            }
        }
        // The commit comes before the refresh, so that the sub-field is redrawn in its committed
        // state.
        if (commit) {
            sub_field->commit_value();
        }
        sub_field->refresh();
    }
    return true;
}

void CQvVirtualRegField::refresh_field(SQvControlSignal *signal)
{
    // A signal that repeats the present value ends here, which saves a pass over the sub-fields.
    if (signal == nullptr || signal->value == value) {
        return;
    }
    value = signal->value;
    // A typed value is not committed: last_value stays, and the edit turns yellow as long as the
    // two differ.
    update_sub_fields(false);
    refresh_display(false);
}

bool CQvVirtualRegField::commit_value(bool commit)
{
    // Must come before refresh_display, which compares the two values; otherwise a committed value
    // would still be drawn as changed.
    if (commit) {
        last_value = value;
    }
    if (history_on) {
        // The value is recorded with or without commit, repeats included; the entry after the
        // 200th pushes the oldest out.
        history.append(value);
        while (history.size() > k_history_capacity) {
            history.removeFirst();
        }
    }
    refresh_display(true);
    return update_sub_fields(commit);
}

void CQvVirtualRegField::fold_on_clicked()
{
    folded = !folded;
    // Without a fold button there is no header to fold under, so only the flag changes, and the
    // next build with a header applies it.
    const QPointer<QWidget> button = header_buttons.value(k_fold_key);
    if (button.isNull()) {
        return;
    }
    if (auto *tool = qobject_cast<QToolButton *>(button.data())) {
        tool->setIcon(QIcon(virtual_field_fold_icons.value(folded)));
    }
    if (!body.isNull()) {
        body->setVisible(!folded);
    }
}

CQvLabel *CQvVirtualRegField::get_name_label() const
{
    // Null before the first build, for a field without the header, and after the label's page was
    // deleted.
    return name_label.data();
}

CQvLineEdit *CQvVirtualRegField::get_value_edit() const
{
    return value_edit.data();
}

QWidget *CQvVirtualRegField::get_body() const
{
    return body.data();
}

QGroupBox *CQvVirtualRegField::get_group_box() const
{
    return group_box.data();
}

QFormLayout *CQvVirtualRegField::get_body_layout() const
{
    return body_layout.data();
}
