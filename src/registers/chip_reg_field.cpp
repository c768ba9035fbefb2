/*
 * Holds the value of one bit field, maps it to and from the registers that carry it, and builds
 * its control row. An edit runs from the control through update_register into the registers;
 * take_from_registers goes the other way and joins the field from its segments. registers and
 * segment_bits run in parallel: index i in both means the same segment, so they must be filled in
 * the same order. value is the current number and last_value the committed one, and the label
 * turns red while they differ. Registers can go before the field, so their pointers are tested
 * before use.
 */
#include "registers/chip_reg_field.h"

#include "core/convert.h"
#include "core/global_function.h"
#include "core/global_names.h"
#include "registers/attribute_reader.h"
#include "registers/bit_segment.h"
#include "registers/chip_register.h"
#include "registers/field_control_factory.h"
#include "widgets/label.h"
#include "widgets/value_control.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QPalette>
#include <QWidget>

namespace {

const QString k_underscore = QStringLiteral("_");

}  // namespace

CQvChipRegField::CQvChipRegField(QObject *parent, CQvGlobalFunction *global_function_arg)
    : QObject(parent), global_function(global_function_arg)
{
}

CQvChipRegField::~CQvChipRegField()
{
    // Registers that still exist are told while the field is whole, before its row is taken down.
    for (const QPointer<CQvChipRegister> &reg : qAsConst(registers)) {
        if (!reg.isNull()) {
            reg->forget_field(this);
        }
    }
    release_row(true);
}

// With placed_too false, a row layout that already has a parent is only forgotten together with
// its widgets, while an unplaced row is deleted. With true, layout and widgets are deleted
// wherever they stand.
void CQvChipRegField::release_row(bool placed_too)
{
    // A row that a page holds stays with that page unless the field goes.
    if (!placed_too && !row_layout.isNull() && row_layout->parent() != nullptr) {
        row_layout.clear();
        control.clear();
        value_label.clear();
        bit_label.clear();
        return;
    }
    // The row layout first: it only refers to the widgets it holds.
    if (!row_layout.isNull()) {
        delete row_layout.data();
    }
    // The pointers are read right before each delete, so a widget that its page has already
    // destroyed arrives here as null.
    auto release = [placed_too](QWidget *widget) {
        if (widget != nullptr && (placed_too || widget->parentWidget() == nullptr)) {
            delete widget;
        }
    };
    release(control.data());
    release(value_label.data());
    release(bit_label.data());
    control.clear();
    value_label.clear();
    bit_label.clear();
}

bool CQvChipRegField::load_attributes(const QMap<QString, QString> *attributes)
{
    if (attributes == nullptr) {
        return false;
    }
    return load_attributes(CQvAttributeReader(*attributes));
}

bool CQvChipRegField::load_attributes(const CQvAttributeReader &read)
{
    read.text("block", block);
    read.text("name", name);
    read.text("unit", unit);
    read.text("tooltip", tooltip);
    read.flag("enable", enable);
    read.flag("storable", storable);
    read.flag("refreshable", refreshable);
    read.flag("readable", readable);
    read.flag("writable", writable);
    const bool has_default = read.number("default", default_value);
    read.number("last_value", last_value);
    const bool has_value = read.number("value", value);
    // Stays true once set: loading further attributes without a default or value does not take it
    // back.
    default_given = default_given || has_default || has_value;
    read.width("len", len);
    if (const QString *type_name = read.find("type")) {
        // An unknown type name leaves type unchanged.
        const auto found = g_control_types.constFind(*type_name);
        if (found != g_control_types.constEnd()) {
            type = found.value();
        }
    }
    return true;
}

// The segment is kept twice: as text, because the bit label shows "bitr" as written, and as
// numbers, parsed once for the bit arithmetic. A "len" that is no decimal number becomes 0, and
// such a segment carries no bits.
bool CQvChipRegField::add_segment(const Segment &segment)
{
    reg_segments.append(segment);
    SegmentBits bits;
    bits.bitr = qv_segment_number(segment, QStringLiteral("bitr"));
    bits.bitf = qv_segment_number(segment, QStringLiteral("bitf"));
    bits.len = qv_segment_number(segment, QStringLiteral("len"));
    segment_bits.append(bits);
    return true;
}

bool CQvChipRegField::add_control_settings(const QMap<QString, QString> &settings)
{
    control_settings.append(settings);
    return true;
}

bool CQvChipRegField::add_register(CQvChipRegister *reg)
{
    registers.append(reg);
    return true;
}

// The null entry keeps the later registers at the index of their segments. The position is noted
// before the append, when size() is still the index the entry will get.
bool CQvChipRegField::add_missing_register()
{
    missing_registers.append(registers.size());
    registers.append(nullptr);
    return true;
}

bool CQvChipRegField::set_block(const QString &text)
{
    block = text;
    return true;
}

bool CQvChipRegField::set_name(const QString &text)
{
    name = text;
    return true;
}

bool CQvChipRegField::set_unit(const QString &text)
{
    unit = text;
    return true;
}

bool CQvChipRegField::set_tooltip(const QString &text)
{
    tooltip = text;
    return true;
}

bool CQvChipRegField::set_enable(bool flag)
{
    enable = flag;
    return true;
}

bool CQvChipRegField::set_storable(bool flag)
{
    storable = flag;
    return true;
}

bool CQvChipRegField::set_refreshable(bool flag)
{
    refreshable = flag;
    return true;
}

bool CQvChipRegField::set_instant_write(bool flag)
{
    instant_write = flag;
    return true;
}

bool CQvChipRegField::set_show_bit_range(bool flag)
{
    show_bit_range = flag;
    return true;
}

bool CQvChipRegField::set_default(quint32 v)
{
    default_value = v;
    return true;
}

bool CQvChipRegField::set_last_value(quint32 v)
{
    last_value = v;
    return true;
}

bool CQvChipRegField::set_len(quint8 bits)
{
    len = bits;
    return true;
}

bool CQvChipRegField::set_type(qint32 code)
{
    type = code;
    return true;
}

// Changes the number only; registers, label and control are not touched.
bool CQvChipRegField::set_value(quint32 v)
{
    value = v;
    return true;
}

void CQvChipRegField::commit_value()
{
    last_value = value;
}

// Zero counts as not given. With value 5 and default 3 the default becomes 5; with value 0 and
// default 3 the value becomes 3; with both 0 nothing changes. The commit comes last so that
// last_value takes the settled number and the field starts without a difference.
void CQvChipRegField::settle_values()
{
    if (value != 0) {
        default_value = value;
    } else if (default_value != 0) {
        value = default_value;
    }
    commit_value();
}

CQvValueControl *CQvChipRegField::get_value_control() const
{
    return CQvFieldControlFactory::value_control(control.data());
}

QWidget *CQvChipRegField::get_control() const
{
    return control.data();
}

// The cast gives null when there is no control or it is not a CQvValueControl; nothing is
// committed then.
void CQvChipRegField::commit_control() const
{
    if (auto *value_control = dynamic_cast<CQvValueControl *>(control.data())) {
        value_control->commit_typed();
    }
}

CQvLabel *CQvChipRegField::get_value_label() const
{
    return value_label.data();
}

CQvLabel *CQvChipRegField::get_bit_label() const
{
    return bit_label.data();
}

QFormLayout *CQvChipRegField::get_row_layout() const
{
    return row_layout.data();
}

QFormLayout *CQvChipRegField::get_parent_form() const
{
    return parent_form.data();
}

// i must be a valid index, and the result is null for a register that is missing or gone.
CQvChipRegister *CQvChipRegField::register_at(int i) const
{
    return registers.at(i).data();
}

CQvChipRegister *CQvChipRegField::first_register() const
{
    for (const QPointer<CQvChipRegister> &reg : registers) {
        if (!reg.isNull()) {
            return reg.data();
        }
    }
    return nullptr;
}

// The first form is kept as long as it exists; only after it is destroyed can another one take its
// place.
bool CQvChipRegField::set_parent_form(QFormLayout *form)
{
    if (!parent_form.isNull()) {
        return false;
    }
    parent_form = form;
    return true;
}

// Null entries stay in the list, so that its indexes still match the segments.
QList<CQvChipRegister *> CQvChipRegField::get_registers() const
{
    QList<CQvChipRegister *> list;
    list.reserve(registers.size());
    for (const QPointer<CQvChipRegister> &reg : registers) {
        list.append(reg.data());
    }
    return list;
}

void CQvChipRegField::log(const QString &message, qint32 level) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType(level), true);
    }
}

// Gives base with segment i replaced by the field's bits; base comes back unchanged when there is
// no register or segment for i. For one 8-bit register with base 0xFF, bitr 4, len 2 and v 1,
// clearing leaves 0xCF and the part adds 0x10, giving 0xDF. A field with a single register ignores
// bitf and puts in its low len bits. With several registers the part is cut out of v at bitf: from
// a 12-bit v of 0xABC, bitf 8 and len 4 take 0xA.
quint32 CQvChipRegField::put_into_register(int i, quint32 base, quint32 v) const
{
    const CQvChipRegister *reg = i < registers.size() ? registers.at(i).data() : nullptr;
    if (reg == nullptr || i >= segment_bits.size()) {
        return base;
    }
    const SegmentBits bits = segment_bits.at(i);
    const quint32 kept = reg->clear_segment(base, reg->get_data_bits(), bits.bitr, bits.len);
    // Only the segment's bits go in, so that a value with more bits than
    // the field has leaves the neighbouring bits alone.
    const quint32 part = registers.size() == 1 ? v & qv_bit_mask(bits.len)
                                               : reg->get_segment(v, len, bits.bitf, bits.len);
    return reg->fit_value(kept | qv_shift_left(part, bits.bitr));
}

// The mask of the register bits that segment i covers. In an 8-bit register, bitr 6 and len 4
// leave 2 bits inside, so the mask is 3 shifted by 6, or 0xC0.
quint32 CQvChipRegField::register_bits(int i) const
{
    const CQvChipRegister *reg = i < registers.size() ? registers.at(i).data() : nullptr;
    if (reg == nullptr || i >= segment_bits.size()) {
        return 0;
    }
    const SegmentBits bits = segment_bits.at(i);
    // As put_into_register clears them: the part that lies in the register.
    const quint32 within = qv_length_within(reg->get_data_bits(), bits.bitr, bits.len);
    return reg->fit_value(qv_shift_left(qv_bit_mask(within), bits.bitr));
}

// Builds the field's value from its registers, from their committed values if asked. With several
// registers v is the starting point, and bits that no register supplies keep what v had. For a
// 12-bit field and v 0, a first segment (bitf 0, len 8) holding 0x34 and a second (bitf 8, len 4)
// holding 2 give 0x034 and then 0x234.
quint32 CQvChipRegField::take_from_registers(quint32 v, bool committed) const
{
    const auto held = [committed](const CQvChipRegister *reg) {
        return committed ? reg->get_last_value() : reg->get_value();
    };
    // The two lists can differ in length; the smaller count keeps every index valid in both.
    const int count = qMin(registers.size(), segment_bits.size());
    // The segment of a single register is the whole value, so neither v nor bitf has a part in it.
    if (registers.size() == 1 && count == 1) {
        const CQvChipRegister *reg = registers.first().data();
        if (reg == nullptr) {
            return v;
        }
        const SegmentBits bits = segment_bits.first();
        return reg->get_segment(held(reg), reg->get_data_bits(), bits.bitr, bits.len);
    }
    for (int i = 0; i < count; ++i) {
        const CQvChipRegister *reg = registers.at(i).data();
        if (reg == nullptr) {
            continue;
        }
        const SegmentBits bits = segment_bits.at(i);
        const quint32 part = reg->get_segment(held(reg), reg->get_data_bits(), bits.bitr, bits.len);
        // The mask drops what runs past the field: a part 0xF at bitf 10 is 0x3C00, of which a
        // 12-bit field keeps 0xC00.
        v = reg->clear_segment(v, len, bits.bitf, bits.len) | (qv_shift_left(part, bits.bitf) & qv_bit_mask(len));
    }
    return v;
}

void CQvChipRegField::update_register(SQvControlSignal *signal)
{
    if (signal == nullptr || !refreshable) {
        return;
    }
    const quint32 reported = signal->value;
    // A control that reports the number the field already holds causes no register update.
    if (reported == value) {
        return;
    }
    value = reported;
    // A field without registers or segments still takes the new value; only its label shows the
    // change.
    if (registers.size() == 1 && !segment_bits.isEmpty()) {
        CQvChipRegister *reg = registers.first();
        if (reg != nullptr) {
            // The register gets its value with the new bits merged in, along with the mask of the
            // bits that belong to this field.
            reg->set_page_bits(put_into_register(0, reg->get_value(), value), register_bits(0));
            reg->update_value_display(true);
        }
    } else if (registers.size() > 1) {
        const int count = qMin(registers.size(), segment_bits.size());
        for (int i = 0; i < count; ++i) {
            CQvChipRegister *reg = registers.at(i);
            if (reg == nullptr) {
                continue;
            }
            reg->set_page_bits(put_into_register(i, reg->get_value(), value), register_bits(i));
            reg->update_value_display(true);
        }
    }
    update_value_label();
}

// Passed on also when update_register ignored the signal, as for an unchanged value or a field
// that is not refreshable.
void CQvChipRegField::slot_ctrl_on_changed(SQvControlSignal *signal)
{
    emit m_fld_changed(this, signal);
}

// Shows value and last_value as they stand and reads no register, so both must be up to date
// before the call. The history entry is made even when control_display is off.
void CQvChipRegField::refresh_from_register(quint32 address, bool committed, quint64 job)
{
    if (committed && storable && history_capacity != 0) {
        if (registers.size() == 1) {
            // One register means that each committed refresh is a complete value. A field over
            // several registers is refreshed once for each of them and must not record every time.
            value_history.append(last_value, job, history_capacity);
        } else if (job == 0) {
            // No job known: when the last register that exists was
            // distributed (a known job's value is recorded by
            // record_answer).
            const CQvChipRegister *last = nullptr;
            for (auto it = registers.crbegin(); it != registers.crend() && last == nullptr; ++it) {
                last = it->data();
            }
            if (last != nullptr && address == last->get_addr()) {
                value_history.append(last_value, job, history_capacity);
            }
        }
    }
    if (!control_display) {
        return;
    }
    update_value_label();
    set_control_value();
}

// Records a field of several registers once for a job, when all its existing registers have their
// value from that job. With three registers and job 7, the calls after the first two answers
// return in the loop, the third one records, and recorded_job turns away any further call for job
// 7.
void CQvChipRegField::record_answer(quint64 job)
{
    if (job == 0 || job == recorded_job || registers.size() < 2 || !storable || history_capacity == 0) {
        return;
    }
    for (const QPointer<CQvChipRegister> &reg : qAsConst(registers)) {
        if (!reg.isNull() && reg->get_last_value_job() != job) {
            return;
        }
    }
    recorded_job = job;
    // The value is joined from the registers' committed values; last_value only fills bits that no
    // register supplies.
    value_history.append(take_from_registers(last_value, true), job, history_capacity);
}

void CQvChipRegField::update_value_label()
{
    if (value_label.isNull()) {
        return;
    }
    // Set only what changed: a new palette or tooltip makes the label
    // polish and repaint again.
    const QColor colour = value == last_value ? QColor(Qt::black) : QColor(Qt::red);
    // A label without a palette of its own gets one even if the inherited colour already matches.
    if (!value_label->testAttribute(Qt::WA_SetPalette)
        || value_label->palette().color(QPalette::Active, QPalette::Text) != colour) {
        QPalette palette;
        palette.setBrush(QPalette::All, QPalette::Text, colour);
        value_label->setPalette(palette);
    }
    const QString tip = QStringLiteral("Current: %1\nLast: %2\nDefault: %3")
                            .arg(QString::number(value), QString::number(last_value), QString::number(default_value));
    if (value_label->toolTip() != tip) {
        value_label->setToolTip(tip);
    }
}

// Drops the last part of the name when the first existing register ends in the same one:
// "GAIN_CH1" in register "CTRL_CH1" with unit "dB" becomes "GAIN (dB)". If either name has no
// underscore, the field's name stays whole.
QString CQvChipRegField::display_name() const
{
    QString text = name;
    const CQvChipRegister *first = first_register();
    if (first != nullptr && name.contains(k_underscore) && first->get_name().contains(k_underscore)) {
        const QString own_last = name.split(k_underscore).last();
        const QString reg_last = first->get_name().split(k_underscore).last();
        if (own_last == reg_last) {
            text = name.left(name.size() - own_last.size() - 1);
        }
    }
    if (!unit.isEmpty()) {
        text += QStringLiteral(" (") + unit + QLatin1Char(')');
    }
    return text;
}

// False means an illegal configuration only. A type that needs no control gives true and leaves
// control null, which create_row tells apart afterwards.
bool CQvChipRegField::create_control()
{
    const SQvFieldControlConfig config = CQvFieldControlFactory::read_config(type, len, control_settings, unit);
    if (!config.legal) {
        return false;
    }
    // Must be set before create_row asks display_name for the label text, which shows the unit.
    unit = config.unit;
    if (type == QV_CONTROL_SPIN) {
        integer_control = config.integer_spin;
    }
    // A control made after a read or an edit shows the field as it is now
    // (at load its value is its default).
    QWidget *made = CQvFieldControlFactory::create(config, name, value, tooltip);
    if (made == nullptr) {
        // "Memory": no control, and that is fine.
        return true;
    }
    // The signal is looked up by name at run time because QWidget itself does not declare it.
    // Directly connected slots run in the order of connection, so update_register has stored the
    // value and updated the registers before m_fld_changed goes out.
    connect(made, SIGNAL(m_value_changed(SQvControlSignal *)), this, SLOT(update_register(SQvControlSignal *)));
    connect(made, SIGNAL(m_value_changed(SQvControlSignal *)), this, SLOT(slot_ctrl_on_changed(SQvControlSignal *)));
    control = made;
    return true;
}

// Builds the row without a parent, a line with the labels above the control; the caller places it
// through get_row_layout.
bool CQvChipRegField::create_row()
{
    if (reg_segments.isEmpty()) {
        warn_row(true);
        return false;
    }
    // A second build replaces the first one.
    release_row(false);
    auto *row = new QFormLayout;
    auto *line = new QGridLayout;
    line->setHorizontalSpacing(5);
    if (!create_control()) {
        // Nothing owns the two layouts yet. row_layout is set only after this point, so a failed
        // build leaves it null.
        delete line;
        delete row;
        warn_row(false);
        return false;
    }
    row_layout = row;
    // A field without a control still succeeds, with an empty row layout that the block can add
    // like any other.
    if (control.isNull()) {
        delete line;
        return true;
    }

    int column = 0;
    if (show_bit_range) {
        bit_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"));
        // The range shown is that of the first segment, also for a field with several.
        bit_label->setText(qv_bit_range_text(reg_segments.first()));
        bit_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        bit_label->set_style_sheet(QStringLiteral("color:Green"));
        line->addWidget(bit_label, 0, 0, Qt::AlignLeft);
        line->setColumnStretch(0, 1);
        column = 1;
    }
    value_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"));
    value_label->setText(display_name());
    update_value_label();
    line->addWidget(value_label, 0, column, Qt::AlignLeft);
    line->setColumnStretch(column, 1);
    // The empty column after the name takes most of the spare width, which keeps the labels
    // together on the left.
    line->setColumnStretch(column + 1, 10);

    // These two types keep their own height; the others are fixed to one line.
    if (type != QV_CONTROL_SPIN_SLIDE && type != QV_CONTROL_RADIO_GROUP) {
        control->setFixedHeight(25);
    }
    row->addRow(line);
    if (type == QV_CONTROL_STATUS) {
        auto *lamp = new QGridLayout;
        lamp->setHorizontalSpacing(5);
        // The alignment lets the control keep its preferred size instead of being stretched over
        // the row.
        lamp->addWidget(control, 0, 0, Qt::AlignLeft);
        row->addRow(lamp);
    } else {
        row->addRow(control);
    }
    return true;
}

// Silent once check_row has reported a problem. It does not set the flag itself, so without a
// check_row before, each failing create_row logs again.
void CQvChipRegField::warn_row(bool segments_missing) const
{
    if (row_problem_reported) {
        return;
    }
    if (segments_missing) {
        log(QStringLiteral("Failed to create layout of field \"%1\": missing register description info.").arg(name),
            int(EQvLogType::Warning));
    } else {
        log(QStringLiteral("Failed to create layout of field \"%1\": illegal control type(%2).")
                .arg(name, QString::number(type)),
            int(EQvLogType::Warning));
    }
}

// Tests what create_row would fail on without making a widget, so a bad field can be reported
// before its page is built.
bool CQvChipRegField::check_row()
{
    const bool segments_missing = reg_segments.isEmpty();
    if (!segments_missing && CQvFieldControlFactory::read_config(type, len, control_settings, unit).legal) {
        return true;
    }
    warn_row(segments_missing);
    // Set after warn_row, which would otherwise log nothing.
    row_problem_reported = true;
    return false;
}

void CQvChipRegField::set_control_value()
{
    CQvValueControl *target = get_value_control();
    if (target != nullptr) {
        // A number the engineer is typing stays for its commit to report:
        // the control only takes the value as the one it holds.
        target->hold_value(value);
    }
}

// False when there is no control to ask, for instance before the row is built.
bool CQvChipRegField::emit_ctrl_value()
{
    CQvValueControl *target = get_value_control();
    if (target == nullptr || type == QV_CONTROL_NONE) {
        return false;
    }
    return target->emit_value();
}

// The flag goes to the control and is not kept in the field: after false, a row built later does
// not know of it.
bool CQvChipRegField::set_ctrl_emit_flag(bool flag)
{
    CQvValueControl *target = get_value_control();
    if (target == nullptr || type == QV_CONTROL_NONE) {
        return false;
    }
    target->set_signal_enabled(flag);
    return true;
}
