/*
 * Maps unsigned 32-bit raw values to the signed whole numbers of a spin box and back, through a
 * pair of formulas or a linear grid of start, interval and minimum. shown_from_raw and
 * raw_from_shown are the two directions, and apply_range derives the largest raw value from the
 * shown limits. Separate wider conversions serve numbers that do not fit 32 bits, and changes
 * leave as signals carrying the record.
 */
#include "widgets/int_spin_box.h"

#include "core/convert.h"
#include "widgets/formula_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// |interval| as a step size that fits the spin box (|INT_MIN| does not).
int step_size(qint32 interval)
{
    // The value is widened before qAbs because the magnitude of INT_MIN, 2147483648, overflows an
    // int; the next line cuts it to 2147483647.
    const qint64 size = qAbs(static_cast<qint64>(interval));
    return static_cast<int>(std::min<qint64>(size, std::numeric_limits<int>::max()));
}

qint32 signed_32(double x)
{
    return static_cast<qint32>(low_32_bits(x));
}

}  // namespace

CQvIntSpinBox::CQvIntSpinBox(QWidget *parent, const QString &name, bool editable, const QString &forward_formula,
                             const QString &reverse_formula, qint32 bits, bool complement, quint32 start,
                             qint32 interval, qint32 minimum, qint32 maximum, quint32 raw_value, bool no_double_click)
    : CQvSpinBoxBase(parent, name, forward_formula, reverse_formula, start, interval, minimum, maximum, raw_value,
                     no_double_click),
      m_bits(bits),
      m_complement(complement)
{
    install_text_field(2, editable, g_font_caption);
    apply_range();
    update_record(m_raw_value);

    // These string-based connections are resolved at run time: a misspelt signal or slot still
    // compiles and only prints a warning.
    connect(this, SIGNAL(editingFinished()), this, SLOT(on_finished()));
    connect(this, SIGNAL(valueChanged(int)), this, SLOT(on_changed(int)));
    if (!m_no_double_click) {
        connect(m_line_edit, SIGNAL(m_double_clicked(bool)), this, SLOT(on_double_clicked(bool)));
    }
}

// On the grid, raw 5 with start 2, interval -10 and minimum 100 shows 3 * -10 + 100 = 70. The sum
// is unsigned because signed overflow would be undefined.
qint32 CQvIntSpinBox::shown_from_raw(quint32 raw) const
{
    if (has_formulas()) {
        return signed_32(calc_formula_whole(m_forward_formula, raw));
    }
    // 32-bit two's complement arithmetic, wrapping.
    const quint32 shown = (raw - m_start) * static_cast<quint32>(m_interval) + static_cast<quint32>(m_minimum);
    return static_cast<qint32>(shown);
}

quint32 CQvIntSpinBox::raw_from_shown(qint32 number) const
{
    if (has_formulas()) {
        // A result within rounding noise of a whole number is that number
        // (90 * 0.7 gives 62.99999999999999, which stands for 63).
        return low_32_bits(calc_formula_whole(m_reverse_formula, number));
    }
    // The grid needs a nonzero interval. Division drops the remainder, so 57 on a grid of tens
    // from 0 gives 5 steps, the raw value that shows 50.
    const qint64 steps = (static_cast<qint64>(number) - m_minimum) / m_interval;
    if (steps >= 0) {
        // Past the last 32-bit raw value the grid ends there.
        return raw_maximum_within_32_bits(double(m_start) + double(steps));
    }
    // Numbers before the minimum lie below m_start, reached by modular addition: -2 steps from
    // start 5 give 3.
    return static_cast<quint32>(steps) + m_start;
}

// Tests the pair in the forward direction, because the reverse one loses remainders: 57 reverses
// to a raw value showing 50, so the pair fails.
bool CQvIntSpinBox::shows_as(quint32 raw, qint32 number) const
{
    return shown_from_raw(raw) == number;
}

void CQvIntSpinBox::apply_range()
{
    if (has_formulas()) {
        const qint32 upper =
            std::max(0, signed_32(calc_formula_whole(m_reverse_formula, m_maximum)));
        const qint32 lower =
            std::max(0, signed_32(calc_formula_whole(m_reverse_formula, m_minimum)));
        m_raw_maximum = m_start + static_cast<quint32>(upper) - static_cast<quint32>(lower);
    } else {
        // A grid that runs past the last 32-bit raw value ends there.
        const qint64 span = qAbs(static_cast<qint64>(m_maximum) - m_minimum);
        // Only whole steps count: 0 to 105 by 10 gives 10 steps. Both terms are below 2^32, so the
        // double sum is exact before it is limited.
        m_raw_maximum =
            raw_maximum_within_32_bits(double(m_start) + double(span / qAbs(static_cast<qint64>(m_interval))));
    }
    apply_spin_range(step_size(m_interval));
    setSuffix(m_unit);
    setToolTip(range_tooltip());
    show_raw_held();
}

QString CQvIntSpinBox::range_tooltip() const
{
    return g_text_left_bracket + QString::number(m_minimum) + m_unit + QStringLiteral(", ") + QString::number(m_maximum)
           + m_unit + g_text_right_bracket;
}

// Unlike shown_from_raw this does not wrap: raw 3000000 with interval 1000, start 0 and minimum 0
// stays 3000000000 instead of -1294967296. A formula result that is not finite falls back to the
// wrapped number.
double CQvIntSpinBox::number_of_raw(quint32 raw) const
{
    if (has_formulas()) {
        const double number = std::trunc(calc_formula_whole(m_forward_formula, raw));
        return std::isfinite(number) ? number : double(shown_from_raw(raw));
    }
    return double(whole_number_of(raw));
}

qint64 CQvIntSpinBox::whole_number_of(quint32 raw) const
{
    // Held in 64 bits at every size: |raw - start| * |interval| stays below
    // 2^63 - 2^31.
    return (qint64(raw) - qint64(m_start)) * qint64(m_interval) + qint64(m_minimum);
}

QString CQvIntSpinBox::outside_text(quint32 raw) const
{
    if (has_formulas()) {
        // No decimals are lost here, since number_of_raw has already cut to a whole number.
        return locale().toString(number_of_raw(raw), 'f', 0);
    }
    return locale().toString(whole_number_of(raw));
}

QString CQvIntSpinBox::record_text() const
{
    // From the number itself: the text is written as the locale writes it.
    if (m_complement && !is_outside_range() && QSpinBox::value() < 0) {
        return QString::number(mask_bits(QSpinBox::value(), m_bits));
    }
    return CQvSpinBoxBase::record_text();
}

QString CQvIntSpinBox::record_text_of(quint32 raw) const
{
    // The same masking rule as in record_text, applied to a given raw value instead of the number
    // in the box. The two have to stay in step, or one value would be recorded in two ways.
    if (m_complement && in_raw_range(raw)) {
        const qint32 number = held_number_of(raw);
        if (number < 0) {
            return QString::number(mask_bits(number, m_bits));
        }
    }
    return CQvSpinBoxBase::record_text_of(raw);
}

void CQvIntSpinBox::on_changed(int number)
{
    if (record_shown(number)) {
        report_if_enabled();
    }
}

void CQvIntSpinBox::on_double_clicked(bool)
{
    toggle_edit_mode();
}

void CQvIntSpinBox::on_finished()
{
    snap_to_grid();
}

void CQvIntSpinBox::report_value()
{
    // Receivers get the address of the member itself, so they have to copy what they want to keep
    // beyond the next change or the widget's lifetime.
    emit m_value_changed(&m_record);
}

void CQvIntSpinBox::report_edit_mode()
{
    emit m_double_clicked(m_edit_mode);
}
