/*
 * Lets one equaliser band treat six controls of different classes as plain doubles. A control's
 * meta-object class name selects its kind, and that kind picks the change signal to connect and
 * the way to read or write it. Registering a control fills its slot, connects its signal to the
 * band's emitters and takes its first value. Later user changes run through the emitters, which
 * pass them on as band signals unless these are switched off. The controls hold the real values;
 * m_values keeps only the last one read or written.
 */
#include "widgets/single_eq.h"

#include "widgets/button_group.h"
#include "widgets/check_box.h"
#include "widgets/circle_box.h"
#include "widgets/combo_box.h"
#include "widgets/double_spin_slider_box.h"
#include "widgets/dsp_double_spin_box.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// These numbers are the values stored in g_eq_control_kinds, so the map and the switches below
// must agree on them.
enum EKind {
    kDspSpinBox = 0,
    kComboBox = 1,
    kSpinSlider = 2,
    kCircleBox = 3,
    kButtonGroup = 4,
    kPushButton = 5,
    kLineEdit = 6,
    kGroupBox = 7,
    kCheckBox = 8
};

// A class outside the map is treated as the DSP spin box (kind 0): it is
// read and written only when it really is one.
int kind_of(const QObject *control)
{
    // The name must match exactly: a QPushButton subclass with its own Q_OBJECT is not found and
    // gets kind 0, so its checked state is not read.
    return g_eq_control_kinds.value(QString::fromLatin1(control->metaObject()->className()), kDspSpinBox);
}

// The low 32 bits of v truncated toward zero, through a 64-bit integer.
quint32 low_bits(double v)
{
    // The bound lies just below 2^63 (about 9.22e18), because converting NaN or a double beyond
    // the integer's range is undefined.
    if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) {
        return 0;
    }
    // Negative values wrap: -1.0 gives 4294967295, and 4294967297.0 gives 1.
    return static_cast<quint32>(static_cast<quint64>(static_cast<qint64>(v)));
}

qint32 to_int32(double v)
{
    // The limits apply before truncation, so 2147483647.9 still gives 2147483647. Values beyond
    // them become 0 and are not clamped.
    if (!std::isfinite(v) || v <= -2147483649.0 || v >= 2147483648.0) {
        return 0;
    }
    return static_cast<qint32>(v);
}

}  // namespace

const QMap<QString, int> g_eq_control_kinds = {
    {QStringLiteral("CQvDspDoubleSpinBox"), kDspSpinBox},
    {QStringLiteral("CQvComboBox"), kComboBox},
    {QStringLiteral("CQvDoubleSpinSliderBox"), kSpinSlider},
    {QStringLiteral("CQvCircleBox"), kCircleBox},
    {QStringLiteral("CQvButtonGroup"), kButtonGroup},
    {QStringLiteral("QPushButton"), kPushButton},
    {QStringLiteral("QLineEdit"), kLineEdit},
    {QStringLiteral("QGroupBox"), kGroupBox},
    {QStringLiteral("CQvCheckBox"), kCheckBox},
};

CQvSingleEQ::CQvSingleEQ(QObject *parent, const QString &name) : QObject(parent)
{
    init(name);
}

void CQvSingleEQ::init(const QString &name)
{
    m_name = name;
    m_ready = false;
    for (int i = 0; i < 6; ++i) {
        m_controls[i] = nullptr;
        m_values[i] = 0;
    }
    m_signal_enabled = true;
}

QString CQvSingleEQ::name() const
{
    return m_name;
}

bool CQvSingleEQ::is_signal_enabled() const
{
    return m_signal_enabled;
}

void CQvSingleEQ::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

// The index counts from 0, so control 1 is slot 0. A null control leaves the slot and its stored
// value as they were.
bool CQvSingleEQ::set_control(int index, QObject *control, std::initializer_list<Emitter> emitters)
{
    if (control == nullptr) {
        return false;
    }
    // A plain pointer without ownership: the control must stay alive as long as the band reads or
    // writes it.
    m_controls[index] = control;
    // Qt calls slots in the order of connection, so the emitters run in the order listed by the
    // caller, with the general update last.
    for (Emitter emitter : emitters) {
        connect_control(control, emitter);
    }
    m_values[index] = control_value(control);
    return true;
}

bool CQvSingleEQ::set_control_1(QObject *control)
{
    // Switching the band on or off decides whether count_oct_nums gives 0, hence the slope check
    // before the update.
    return set_control(0, control, {&CQvSingleEQ::emit_check_oct_nums, &CQvSingleEQ::emit_update});
}

bool CQvSingleEQ::set_control_2(QObject *control)
{
    return set_control(1, control,
                       {&CQvSingleEQ::emit_check_oct_nums, &CQvSingleEQ::emit_type, &CQvSingleEQ::emit_update});
}

bool CQvSingleEQ::set_control_3(QObject *control)
{
    // Controls 3 to 5 play no part in count_oct_nums beyond having to exist, so a change of theirs
    // reports only an update.
    return set_control(2, control, {&CQvSingleEQ::emit_update});
}

bool CQvSingleEQ::set_control_4(QObject *control)
{
    return set_control(3, control, {&CQvSingleEQ::emit_update});
}

bool CQvSingleEQ::set_control_5(QObject *control)
{
    return set_control(4, control, {&CQvSingleEQ::emit_update});
}

bool CQvSingleEQ::set_control_6(QObject *control)
{
    return set_control(5, control, {&CQvSingleEQ::emit_check_oct_nums, &CQvSingleEQ::emit_update});
}

bool CQvSingleEQ::set_value(int index, double value)
{
    // Some controls signal a write too (QLineEdit emits textChanged), so emitters can run inside
    // this call, before m_values is updated. Switch the signals off first for a silent write.
    const bool done = set_control_value(m_controls[index], value);
    if (done) {
        // Stores the value as requested, which the control may have rounded; the next read_value
        // replaces it with what the control holds.
        m_values[index] = value;
    }
    return done;
}

bool CQvSingleEQ::set_value_1(const double &value)
{
    return set_value(0, value);
}

bool CQvSingleEQ::set_value_2(const double &value)
{
    return set_value(1, value);
}

bool CQvSingleEQ::set_value_3(const double &value)
{
    return set_value(2, value);
}

bool CQvSingleEQ::set_value_4(const double &value)
{
    return set_value(3, value);
}

bool CQvSingleEQ::set_value_5(const double &value)
{
    return set_value(4, value);
}

bool CQvSingleEQ::set_value_6(const double &value)
{
    return set_value(5, value);
}

double CQvSingleEQ::read_value(int index)
{
    m_values[index] = control_value(m_controls[index]);
    return m_values[index];
}

double CQvSingleEQ::value_1()
{
    return read_value(0);
}

double CQvSingleEQ::value_2()
{
    return read_value(1);
}

double CQvSingleEQ::value_3()
{
    return read_value(2);
}

double CQvSingleEQ::value_4()
{
    return read_value(3);
}

double CQvSingleEQ::value_5()
{
    return read_value(4);
}

double CQvSingleEQ::value_6()
{
    return read_value(5);
}

bool CQvSingleEQ::is_ready()
{
    m_ready = true;
    for (QObject *control : m_controls) {
        m_ready = m_ready && control != nullptr;
    }
    return m_ready;
}

bool CQvSingleEQ::count_oct_nums(qint32 &count)
{
    if (!is_ready()) {
        return false;
    }
    count = 0;
    m_values[0] = control_value(m_controls[0]);
    // The fraction is dropped here, so 1.9 counts as on, while 0 and 2 count as off.
    if (std::trunc(m_values[0]) != 1) {
        return true;
    }
    const double type = control_value(m_controls[1]);
    // Compared exactly, without truncation: a type of 0.5 takes the fixed 12.
    if (type != 0 && type != 1) {
        count = 12;
        return true;
    }
    QObject *slope_control = m_controls[5];
    switch (kind_of(slope_control)) {
    case kComboBox:
        if (auto *combo = qobject_cast<CQvComboBox *>(slope_control)) {
            // Uses the text shown, not the combo's value(). "24" gives 24; a text with a unit,
            // such as "24 dB", is no number and gives 0.
            count = to_int32(combo->currentText().toDouble());
        }
        break;
    case kDspSpinBox: count = to_int32(control_value(slope_control)); break;
    // A slope control of another kind leaves the count at 0, still with a true result.
    default: break;
    }
    return true;
}

void CQvSingleEQ::emit_update()
{
    // Changes made while the flag is off are dropped, not reported later.
    if (m_signal_enabled) {
        emit m_update_signal();
    }
}

void CQvSingleEQ::emit_type()
{
    if (m_signal_enabled) {
        emit m_type_signal();
    }
}

void CQvSingleEQ::emit_check_oct_nums()
{
    if (m_signal_enabled) {
        emit m_check_oct_nums_signal();
    }
}

bool CQvSingleEQ::connect_control(QObject *control, Emitter emitter)
{
    if (control == nullptr) {
        return false;
    }
    // Each change signal is connected to the emitter with its arguments
    // dropped.
    const auto call = [this, emitter]() { (this->*emitter)(); };
    // With this as the context object, each connection ends when either the band or the control is
    // destroyed.
    switch (kind_of(control)) {
    case kDspSpinBox:
        if (auto *box = qobject_cast<CQvDspDoubleSpinBox *>(control)) {
            connect(box, &CQvDspDoubleSpinBox::m_value_changed, this, call);
        }
        break;
    case kComboBox:
        if (auto *combo = qobject_cast<CQvComboBox *>(control)) {
            connect(combo, &CQvComboBox::m_value_changed, this, call);
        }
        break;
    case kSpinSlider:
        if (auto *box = qobject_cast<CQvDoubleSpinSliderBox *>(control)) {
            connect(box, &CQvDoubleSpinSliderBox::m_value_changed, this, call);
        }
        break;
    case kCircleBox:
        if (auto *box = qobject_cast<CQvCircleBox *>(control)) {
            connect(box, &CQvCircleBox::sig_value_changed, this, call);
        }
        break;
    case kButtonGroup:
        if (auto *group = qobject_cast<CQvButtonGroup *>(control)) {
            connect(group, &CQvButtonGroup::m_button_changed, this, call);
        }
        break;
    case kPushButton:
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            // clicked comes from the user, not from setChecked, so a value written by
            // set_control_value causes no report here.
            connect(button, &QAbstractButton::clicked, this, call);
        }
        break;
    case kLineEdit:
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            connect(edit, &QLineEdit::textChanged, this, call);
        }
        break;
    case kGroupBox:
        if (auto *group = qobject_cast<QGroupBox *>(control)) {
            connect(group, &QGroupBox::clicked, this, call);
        }
        break;
    case kCheckBox:
        if (auto *box = qobject_cast<CQvCheckBox *>(control)) {
            connect(box, &CQvCheckBox::m_value_changed, this, call);
        }
        break;
    default: break;
    }
    return true;
}

bool CQvSingleEQ::set_control_value(QObject *control, double value)
{
    if (control == nullptr) {
        return false;
    }
    switch (kind_of(control)) {
    case kDspSpinBox:
        if (auto *box = qobject_cast<CQvDspDoubleSpinBox *>(control)) {
            box->setValue(value);
        }
        break;
    case kComboBox:
        if (auto *combo = qobject_cast<CQvComboBox *>(control)) {
            // Takes an unsigned value, so a negative number arrives wrapped by low_bits.
            combo->set_value(low_bits(value));
        }
        break;
    case kSpinSlider:
        if (auto *box = qobject_cast<CQvDoubleSpinSliderBox *>(control)) {
            box->set_shown_value(value);
        }
        break;
    case kCircleBox:
        if (auto *box = qobject_cast<CQvCircleBox *>(control)) {
            box->set_spin_value(value);
        }
        break;
    case kButtonGroup:
        if (auto *group = qobject_cast<CQvButtonGroup *>(control)) {
            // Unlike the combo box, the group takes a signed index, so -1 is passed as -1.
            group->set_current_index(to_int32(value));
        }
        break;
    case kPushButton:
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            // Any non-zero value checks the button, which must be checkable for this to have an
            // effect.
            button->setChecked(value != 0);
        }
        break;
    case kLineEdit:
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // Six significant digits: 1234567 is written as 1.23457e+06 and reads back as 1234570.
            edit->setText(QString::number(value, 'g', 6));
        }
        break;
    case kGroupBox:
        if (auto *group = qobject_cast<QGroupBox *>(control)) {
            group->setChecked(value != 0);
        }
        break;
    case kCheckBox:
        if (auto *box = qobject_cast<CQvCheckBox *>(control)) {
            box->set_value(low_bits(value));
        }
        break;
    default: break;
    }
    // Also reached when no cast matched, so true means only that the control was not null.
    return true;
}

double CQvSingleEQ::control_value(QObject *control)
{
    if (control == nullptr) {
        return 0;
    }
    switch (kind_of(control)) {
    case kDspSpinBox:
        if (auto *box = qobject_cast<CQvDspDoubleSpinBox *>(control)) {
            return box->value();
        }
        break;
    case kComboBox:
        if (auto *combo = qobject_cast<CQvComboBox *>(control)) {
            return combo->value();
        }
        break;
    case kSpinSlider:
        if (auto *box = qobject_cast<CQvDoubleSpinSliderBox *>(control)) {
            return box->value();
        }
        break;
    case kCircleBox:
        if (auto *box = qobject_cast<CQvCircleBox *>(control)) {
            return box->value();
        }
        break;
    case kButtonGroup:
        if (auto *group = qobject_cast<CQvButtonGroup *>(control)) {
            // The cast makes a negative index large: -1 reads as 4294967295, not as the number
            // set_control_value was given.
            return static_cast<quint32>(group->current_index());
        }
        break;
    case kPushButton:
        if (auto *button = qobject_cast<QPushButton *>(control)) {
            return button->isChecked() ? 1 : 0;
        }
        break;
    case kLineEdit:
        if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            // Reads a decimal point whatever the locale: "1.5" gives 1.5, while "1,5" and an empty
            // field give 0.
            return edit->text().toDouble();
        }
        break;
    case kGroupBox:
        if (auto *group = qobject_cast<QGroupBox *>(control)) {
            return group->isChecked() ? 1 : 0;
        }
        break;
    case kCheckBox:
        if (auto *box = qobject_cast<CQvCheckBox *>(control)) {
            return box->value();
        }
        break;
    default: break;
    }
    // A caller cannot tell this 0 from a real one; count_oct_nums therefore checks is_ready before
    // it reads.
    return 0;
}
