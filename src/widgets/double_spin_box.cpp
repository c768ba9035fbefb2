#include "widgets/double_spin_box.h"

#include "widgets/formula_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

qint32 signed_32(double x)
{
    return static_cast<qint32>(low_32_bits(x));
}

// Decimals shown for an interval: enough for every step to show (0.25
// gives 2, 1e-05 gives 5, 1.5e-05 gives 6), at least 1 (1 gives 1).
qint32 decimals_of_interval(double interval)
{
    return std::max(1, step_decimals(interval));
}

}  // namespace

CQvDoubleSpinBox::CQvDoubleSpinBox(QWidget *parent, const QString &name, bool editable, const QString &forward_formula,
                                   const QString &reverse_formula, quint32 start, double interval, double minimum,
                                   double maximum, quint32 raw_value, bool no_double_click)
    : CQvSpinBoxBase(parent, name, forward_formula, reverse_formula, start, interval, minimum, maximum, raw_value,
                     no_double_click)
{
    install_text_field(1, editable, g_font_spin);
    apply_range();
    update_record(m_raw_value);

    connect(this, SIGNAL(editingFinished()), this, SLOT(on_finished()));
    connect(this, SIGNAL(valueChanged(double)), this, SLOT(on_changed(double)));
    if (!m_no_double_click) {
        connect(m_line_edit, SIGNAL(m_double_clicked(bool)), this, SLOT(on_double_clicked(bool)));
    }
}

void CQvDoubleSpinBox::reconfigure(const QString &name, const QString &forward_formula, const QString &reverse_formula,
                                   quint32 start, double interval, double minimum, double maximum, quint32 raw_value,
                                   bool no_double_click)
{
    store_settings(name, forward_formula, reverse_formula, start, interval, minimum, maximum, raw_value,
                   no_double_click);
    m_unit.clear();
    m_signal_enabled = true;
    apply_range();
    update_record(m_raw_value);
}

void CQvDoubleSpinBox::updateValue(int raw)
{
    set_value(static_cast<quint32>(raw));
}

double CQvDoubleSpinBox::shown_from_raw(quint32 raw) const
{
    if (has_formulas()) {
        return calc_formula_uint(m_forward_formula, raw);
    }
    // Signed: a raw value below start (shown when the chip holds one) lies
    // below the minimum, not far above the maximum.
    const double steps = double(qint64(raw) - qint64(m_start));
    return steps * m_interval + m_minimum;
}

quint32 CQvDoubleSpinBox::raw_from_shown(double number) const
{
    // A result within rounding noise of a whole number is that number:
    // 0.3 / 0.1 is slightly below 3 but gives raw 3, and so does a reverse
    // formula "val*100" for 0.03. Only the noise goes, so that a wide field
    // keeps every raw value (617283.5 / 0.5 gives 1234567, not six digits
    // of it) and a real fraction is cut at any size.
    if (has_formulas()) {
        return low_32_bits(calc_formula_whole(m_reverse_formula, number));
    }
    const double steps = std::floor(grid_steps_whole(number, m_minimum, m_interval));
    if (!(steps >= 0)) {
        return m_start;
    }
    // Past the last 32-bit raw value the grid ends there.
    return raw_maximum_within_32_bits(double(m_start) + steps);
}

bool CQvDoubleSpinBox::shows_as(quint32 raw, double number) const
{
    const double grid_value = shown_from_raw(raw);
    return std::isfinite(grid_value) && std::isfinite(number)
           && spin_rounding(grid_value, decimals()) == spin_rounding(number, decimals());
}

double CQvDoubleSpinBox::held_number_of(quint32 raw) const
{
    return qBound(minimum(), spin_rounding(shown_from_raw(raw), decimals()), maximum());
}

void CQvDoubleSpinBox::apply_range()
{
    m_decimals = decimals_of_interval(m_interval);
    if (has_formulas()) {
        const qint32 upper =
            std::max(0, signed_32(calc_formula_whole(m_reverse_formula, m_maximum)));
        const qint32 lower =
            std::max(0, signed_32(calc_formula_whole(m_reverse_formula, m_minimum)));
        m_raw_maximum = m_start + static_cast<quint32>(upper) - static_cast<quint32>(lower);
    } else {
        // Nearest whole number of steps, halves up; a grid that runs past
        // the last 32-bit raw value ends there.
        const double steps = std::floor(std::fabs(m_maximum - m_minimum) / std::fabs(m_interval) + 0.5);
        m_raw_maximum = raw_maximum_within_32_bits(double(m_start) + steps);
    }
    apply_spin_range(std::fabs(m_interval));
    setDecimals(m_decimals);
    setSuffix(m_unit);
    setToolTip(range_tooltip());
    show_raw_held();
}

QString CQvDoubleSpinBox::range_tooltip() const
{
    return g_text_left_bracket + QString::number(m_minimum, 'f', m_decimals) + m_unit + QStringLiteral(", ")
           + QString::number(m_maximum, 'f', m_decimals) + m_unit + g_text_right_bracket;
}

void CQvDoubleSpinBox::on_changed(double number)
{
    if (!record_shown(number)) {
        return;
    }
    report_if_enabled();
}

void CQvDoubleSpinBox::on_double_clicked(bool)
{
    toggle_edit_mode();
}

void CQvDoubleSpinBox::on_finished()
{
    snap_to_grid();
}

void CQvDoubleSpinBox::report_value()
{
    emit m_value_changed(&m_record);
}

void CQvDoubleSpinBox::report_edit_mode()
{
    emit m_double_clicked(m_edit_mode);
}
