/*
 * Keeps the value of one slice of one or more virtual fields and the widgets that show it.
 * Attributes, segments, control details and fields are gathered first; create_layout then builds
 * the caption and the control from them. From there values run two ways: a report from the control
 * enters update_field, which merges the bits into each linked field, while set_value followed by
 * refresh brings a value from outside to the control and caption. Both ways share value, and
 * last_value is the reference that decides the caption colour. Widgets are held through QPointer,
 * because a page may delete them before this object goes.
 */
#include "registers/virtual_reg_sub_field.h"

#include "core/global_consts.h"
#include "core/global_function.h"
#include "core/global_names.h"
#include "registers/attribute_reader.h"
#include "registers/bit_segment.h"
#include "registers/field_control_factory.h"
#include "registers/virtual_reg_field.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/status_button.h"

#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QPalette>
#include <QWidget>

namespace {

// Keys into a segment's attribute map. bitr counts in the field's value and bitf in the
// sub-field's own value, so the two are not interchangeable.
const QString k_bitr = QStringLiteral("bitr");
const QString k_bitf = QStringLiteral("bitf");
const QString k_len = QStringLiteral("len");

// hold_value belongs to the concrete widget classes and not to QWidget, hence the cast. A control
// of another class gives null, and the function returns false without touching it.
template <typename T>
bool show_in(QWidget *control, quint32 value)
{
    T *target = qobject_cast<T *>(control);
    if (target == nullptr) {
        return false;
    }
    // A number typed into the control and not committed yet stays.
    target->hold_value(value);
    return true;
}

}  // namespace

CQvVirtualRegSubField::CQvVirtualRegSubField(QObject *parent, CQvGlobalFunction *global_function_arg)
    : QObject(parent), global_function(global_function_arg)
{
}

// Passing true deletes even widgets that a page holds. Those the page has already deleted read as
// null through their QPointer, so nothing is deleted twice.
CQvVirtualRegSubField::~CQvVirtualRegSubField()
{
    release_widgets(true);
}

void CQvVirtualRegSubField::release_widgets(bool placed_too)
{
    // A layout that a virtual field placed stays, with its widgets, in that
    // field's body when the sub-field is built again; when the sub-field
    // goes, they go too.
    const bool placed = !layout.isNull() && layout->parent() != nullptr;
    // With no layout left, placed is false, and each widget is then judged by its own parent.
    if (placed_too || !placed) {
        // Deleting a Qt layout also deletes its nested layouts but not the widgets it arranges, so
        // the labels and the control need the loop below.
        delete layout.data();
        for (QWidget *widget :
             {static_cast<QWidget *>(name_label.data()), static_cast<QWidget *>(bit_label.data()), control.data()}) {
            // Widgets added to a layout that is not yet installed get no parent from it, so nobody
            // else would free them. One that has a parent widget is left to that parent unless
            // placed_too is set.
            if (widget != nullptr && (placed_too || widget->parentWidget() == nullptr)) {
                delete widget;
            }
        }
    }
    // Clearing a QPointer only forgets the object. Widgets that stay on a page live on, but this
    // sub-field no longer updates them.
    layout.clear();
    name_label.clear();
    bit_label.clear();
    control.clear();
}

void CQvVirtualRegSubField::log(const QString &message) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType::Warning, true);
    }
}

bool CQvVirtualRegSubField::parse_attributes(const AttributeMap *attributes)
{
    if (attributes == nullptr) {
        return false;
    }
    const CQvAttributeReader read(*attributes);
    read.text("name", name);
    read.text("unit", unit);
    read.flag("enable", enable);
    read.flag("readable", readable);
    read.flag("writable", writable);
    read.number("default", default_value);
    read.number("last_value", last_value);
    read.number("value", value);
    read.width("len", len);
    read.text("tooltip", tooltip);
    // A missing type attribute, or a type the table does not hold, leaves control_type as it was;
    // neither makes the parse fail.
    const auto found = g_control_types.constFind(attributes->value(QStringLiteral("type")));
    if (attributes->contains(QStringLiteral("type")) && found != g_control_types.constEnd()) {
        control_type = found.value();
    }
    return true;
}

// Segments and fields are paired by position in update_field: the segment at index i describes the
// field at index i. Entries must therefore be added in the same order as those of add_field.
bool CQvVirtualRegSubField::add_segment(const AttributeMap &segment)
{
    segments.append(segment);
    return true;
}

bool CQvVirtualRegSubField::add_control_details(const AttributeMap &details)
{
    control_details.append(details);
    return true;
}

bool CQvVirtualRegSubField::add_field(CQvVirtualRegField *field)
{
    fields.append(field);
    return true;
}

// A field that has been destroyed appears as a null entry instead of being dropped, so positions
// still match the segments. Callers must test each pointer.
QList<CQvVirtualRegField *> CQvVirtualRegSubField::get_fields() const
{
    QList<CQvVirtualRegField *> list;
    list.reserve(fields.size());
    for (const QPointer<CQvVirtualRegField> &field : fields) {
        list.append(field.data());
    }
    return list;
}

bool CQvVirtualRegSubField::set_default(quint32 v)
{
    default_value = v;
    return true;
}

// Stores the number only. The control, the caption and the linked fields keep what they had;
// refresh brings the first two up to date.
bool CQvVirtualRegSubField::set_value(quint32 v)
{
    value = v;
    return true;
}

// Makes value and last_value equal, which is the condition for a black caption. The colour itself
// changes at the next refresh_caption.
void CQvVirtualRegSubField::commit_value()
{
    last_value = value;
}

// A null layout is refused and the earlier one stays remembered. The pointer is not owned, and it
// turns null by itself when the layout is destroyed.
bool CQvVirtualRegSubField::set_placed_in(QFormLayout *body_layout)
{
    if (body_layout == nullptr) {
        return false;
    }
    placed_in = body_layout;
    return true;
}

// Read only while create_layout runs, so a change shows at the next build.
bool CQvVirtualRegSubField::set_bit_label(bool flag)
{
    bit_label_on = flag;
    return true;
}

bool CQvVirtualRegSubField::set_history_on(bool flag)
{
    history_on = flag;
    return true;
}

// Does not trim the stored history; a smaller capacity takes effect at the next append_history.
bool CQvVirtualRegSubField::set_history_capacity(qint32 capacity)
{
    history_capacity = capacity;
    return true;
}

// Null before the first build, for a type without a control, and after the page has deleted the
// widget.
QWidget *CQvVirtualRegSubField::get_control() const
{
    return control.data();
}

CQvLabel *CQvVirtualRegSubField::get_name_label() const
{
    return name_label.data();
}

CQvLabel *CQvVirtualRegSubField::get_bit_label() const
{
    return bit_label.data();
}

QFormLayout *CQvVirtualRegSubField::get_layout() const
{
    return layout.data();
}

QFormLayout *CQvVirtualRegSubField::get_placed_in() const
{
    return placed_in.data();
}

QString CQvVirtualRegSubField::tooltip_text() const
{
    return QStringLiteral("Current: %1\nLast: %2\nDefault: %3")
        .arg(QString::number(value), QString::number(last_value), QString::number(default_value));
}

// With name "GAIN" and unit "dB" the text is "GAIN (dB)". The unit may have been replaced by
// create_control, so the caption is built after it.
QString CQvVirtualRegSubField::caption_text() const
{
    if (unit.isEmpty()) {
        return name;
    }
    return name + QStringLiteral(" (") + unit + QLatin1Char(')');
}

bool CQvVirtualRegSubField::create_control()
{
    const SQvFieldControlRules rules = SQvFieldControlRules::virtual_sub_field();
    const SQvFieldControlConfig config =
        CQvFieldControlFactory::read_config(control_type, len, control_details, unit, rules);
    // Leaves before unit, integer_spin or control are changed, so an illegal configuration alters
    // no member here.
    if (!config.legal) {
        return false;
    }
    unit = config.unit;
    // set_control_value later uses this flag to choose between the integer and the double spin box
    // class, so it must match the control built here.
    if (control_type == QV_CONTROL_SPIN) {
        integer_spin = config.integer_spin;
    }
    QWidget *made = CQvFieldControlFactory::create(config, name, default_value, tooltip, rules);
    if (made == nullptr) {
        // "Memory": no control, and that is fine.
        return true;
    }
    // The signal is named as text because made is only known as a QWidget here. Qt matches such a
    // connection at run time, so a changed signature fails with a runtime warning and not at
    // compile time.
    connect(made, SIGNAL(m_value_changed(SQvControlSignal *)), this, SLOT(update_field(SQvControlSignal *)));
    control = made;
    return true;
}

bool CQvVirtualRegSubField::create_layout()
{
    // update_field takes the first segment when a single field is linked, so no control is laid
    // out without one.
    if (segments.isEmpty()) {
        log(QStringLiteral("Failed to create layout of subfield \"%1\": missing register description info.").arg(name));
        return false;
    }
    // A further build (the sub-field shown in one more field) replaces the
    // earlier one, which stays with its page.
    release_widgets(false);
    // The earlier widgets are already released, so after a failure the getters for layout, labels
    // and control return null.
    if (!create_control()) {
        log(QStringLiteral("Failed to create layout of subfield \"%1\": illegal control type(%2).")
                .arg(name, QString::number(control_type)));
        return false;
    }
    // The new layout has no parent until a caller places it; up to then release_widgets frees it
    // together with its widgets.
    layout = new QFormLayout;
    // A type without a control still succeeds, with an empty layout and no labels. refresh_caption
    // then returns false, as there is no caption to colour.
    if (control.isNull()) {
        return true;
    }

    auto *row = new QGridLayout;
    row->setHorizontalSpacing(5);
    int column = 0;
    if (bit_label_on) {
        bit_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"), true, 8, QvEntryList(), 0, 20, QString(),
                                 QString(), false, 0, QString());
        // Only the first segment is shown, even when the sub-field is spread over several fields.
        bit_label->setText(qv_bit_range_text(segments.first()));
        bit_label->setFont(g_font_caption);
        bit_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        bit_label->set_style_sheet(QStringLiteral("color:Green"));
        row->addWidget(bit_label, 0, 0, 1, 1, Qt::AlignLeft);
        row->setColumnStretch(0, 1);
        column = 1;
    }
    name_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"), true, 8, QvEntryList(), 0, 20, QString(),
                              QString(), false, 0, QString());
    name_label->setText(caption_text());
    name_label->setFont(g_font_caption);
    name_label->setToolTip(tooltip_text());
    row->addWidget(name_label, 0, column, 1, 1, Qt::AlignLeft);
    row->setColumnStretch(column, 1);
    // The column after the caption stays empty and takes most of the spare width, which keeps the
    // labels together at the left. With a bit label the caption is in column 1 and the stretch of
    // 10 goes to column 2; without one they are 0 and 1.
    row->setColumnStretch(column + 1, 10);

    layout->addRow(row);
    // The left alignment inside a grid of its own keeps the lamp at its preferred size, where a
    // widget added straight to the form row could be stretched across it.
    if (control_type == QV_CONTROL_STATUS) {
        auto *lamp = new QGridLayout;
        lamp->setHorizontalSpacing(5);
        lamp->addWidget(control, 0, 0, Qt::AlignLeft);
        layout->addRow(lamp);
    } else {
        layout->addRow(control);
    }
    return true;
}

// Sends value to the control through the class that matches control_type. False means there is no
// control, the type has no case here, or the widget is not of the expected class.
bool CQvVirtualRegSubField::set_control_value()
{
    QWidget *target = control.data();
    if (target == nullptr) {
        return false;
    }
    switch (control_type) {
    case QV_CONTROL_FLAG: return show_in<CQvCheckBox>(target, value);
    case QV_CONTROL_COMBO: return show_in<CQvComboBox>(target, value);
    case QV_CONTROL_LABEL: return show_in<CQvLabel>(target, value);
    case QV_CONTROL_STATUS: return show_in<CQvStatusButton>(target, value);
    case QV_CONTROL_EDIT: return show_in<CQvLineEdit>(target, value);
    case QV_CONTROL_SPIN:
        return integer_spin ? show_in<CQvIntSpinBox>(target, value) : show_in<CQvDoubleSpinBox>(target, value);
    default: return false;
    }
}

// The colour compares value with last_value, not with the default. With last_value 3, a change to
// 5 turns the caption red, and going back to 3 turns it black again without a commit.
bool CQvVirtualRegSubField::refresh_caption()
{
    if (name_label.isNull()) {
        return false;
    }
    // A label draws its text in WindowText: both roles get the colour.
    const QColor colour = value == last_value ? QColor(Qt::black) : QColor(Qt::red);
    QPalette palette = name_label->palette();
    palette.setBrush(QPalette::All, QPalette::Text, colour);
    palette.setBrush(QPalette::All, QPalette::WindowText, colour);
    name_label->setPalette(palette);
    name_label->setAutoFillBackground(true);
    name_label->setToolTip(tooltip_text());
    return true;
}

// Keeps the newest entries: with a capacity of 3, a history of 1, 2, 3 becomes 2, 3, 4 when 4 is
// added. It does not look at history_on.
bool CQvVirtualRegSubField::append_history()
{
    history.append(value);
    while (history.size() > history_capacity) {
        history.removeFirst();
    }
    return true;
}

// Records on request even while history_on is false; only a capacity of 0 prevents it. refresh, by
// contrast, needs both.
bool CQvVirtualRegSubField::store_history()
{
    if (history_capacity == 0) {
        return false;
    }
    return append_history();
}

// Returns true even when no control or caption exists, so it can be called before a build and for
// a sub-field without a control.
bool CQvVirtualRegSubField::refresh()
{
    if (history_on && history_capacity != 0) {
        append_history();
    }
    set_control_value();
    refresh_caption();
    return true;
}

bool CQvVirtualRegSubField::set_control_tooltip()
{
    if (control.isNull() || tooltip.isEmpty()) {
        return false;
    }
    control->setToolTip(tooltip);
    return true;
}

// Writes the bits of a control's report into each linked field that still exists, leaving the rest
// of the field's value as it was. last_value is not touched, so the caption shows the change as
// uncommitted.
void CQvVirtualRegSubField::update_field(SQvControlSignal *signal)
{
    // A report of the number already held ends here, so the fields are neither rewritten nor
    // redrawn for it.
    if (signal == nullptr || signal->value == value) {
        return;
    }
    value = signal->value;
    // The single field takes the low bits of value. With bitr 4 and len 4, a report of 5 is
    // shifted to 0x50, and a field value of 0x1234 becomes 0x1254.
    if (fields.size() == 1) {
        CQvVirtualRegField *field = fields.first().data();
        if (field != nullptr) {
            const AttributeMap &segment = segments.first();
            const quint8 bitr = qv_segment_number(segment, k_bitr);
            const quint8 bits = qv_segment_number(segment, k_len);
            // Only the segment's bits go in: a control that reports more
            // bits than the segment has leaves the neighbouring bits alone.
            const quint32 kept = field->clear_segment(field->get_value(), field->get_width(), bitr, bits);
            field->set_value(kept | qv_shift_left(value & qv_bit_mask(bits), bitr));
            field->refresh_display(true);
        }
    } else if (fields.size() > 1) {
        // Each field takes its own part of value, starting at bitf. For an 8-bit value 0xAB, a
        // segment with bitf 4, len 4 and bitr 0 puts 0xA into the lowest four bits of its field,
        // and one with bitf 0, len 4 and bitr 12 puts 0xB into the top four of a 16-bit field.
        for (int i = 0; i < fields.size() && i < segments.size(); ++i) {
            CQvVirtualRegField *field = fields.at(i).data();
            // A destroyed field is skipped but still counts as a position, so the fields after it
            // keep their own segments.
            if (field == nullptr) {
                continue;
            }
            const AttributeMap &segment = segments.at(i);
            const quint8 bitr = qv_segment_number(segment, k_bitr);
            const quint8 bitf = qv_segment_number(segment, k_bitf);
            const quint8 bits = qv_segment_number(segment, k_len);
            const quint32 kept = field->clear_segment(field->get_value(), field->get_width(), bitr, bits);
            const quint32 part = field->get_segment(value, len, bitf, bits);
            field->set_value(kept | qv_shift_left(part, bitr));
            field->refresh_display(true);
        }
    }
    // Runs even when no field was written, because value itself has changed and the colour and
    // tooltip depend on it.
    refresh_caption();
}
