/*
 * Turns a raw value into text and shows it. The constructor, refresh and set_entries go through
 * set_value, which stores the value in m_record, has form_text make the text, then shows and
 * reports it. For the significant type alone, form_text asks entry_name, which indexes the formula
 * table or searches the given pairs.
 */
#include "widgets/label.h"

#include "core/convert.h"
#include "core/global_consts.h"
#include "widgets/formula_helpers.h"

#include <limits>

CQvLabel::CQvLabel(QWidget *parent, const QString &name, const QString &value_type, bool prefix, quint8 bits,
                   const QvEntryList &entries, quint32 start, quint32 end, const QString &formula, const QString &unit,
                   bool complement, quint32 value, const QString &round)
    : QLabel(parent),
      m_name(name.isEmpty() ? g_text_default_state : name),
      m_value_type(value_type),
      m_prefix(prefix),
      m_bits(bits),
      m_entries(entries),
      m_start(start),
      m_end(end),
      m_formula(formula),
      m_unit(unit.isEmpty() ? QString() : g_text_blank + unit),
      m_complement(complement),
      m_round(round)
{
    // Given entries win over a formula. An end below start builds nothing, which keeps the
    // unsigned subtraction in build_formula_entries from wrapping.
    if (m_entries.isEmpty() && !m_formula.isEmpty() && m_end >= m_start) {
        build_formula_entries();
    }
    set_value(value);
}

void CQvLabel::build_formula_entries()
{
    // Counted in 64 bits: start 0 with end 0xFFFFFFFF gives 2^32 values, which would wrap to 0 in
    // 32 bits.
    const quint64 count = quint64(m_end) - m_start + 1;
    const int built = int(qMin<quint64>(count, kPrecomputedEntries));
    const QList<double> raws = evenly_spaced_values(m_start, m_start + double(built - 1), built);
    m_entries.reserve(built);
    for (double raw : raws) {
        const quint32 value = quint32(raw);
        m_entries.append(qMakePair(value, formula_entry_text(value)));
    }
    m_formula_entries = true;
}

QString CQvLabel::formula_entry_text(quint32 raw) const
{
    double result = 0;
    const qint64 input = m_complement ? to_signed_value(m_bits, raw) : qint64(raw);
    // Without complement, raw 3000000000 exceeds 2147483647 and goes to the unsigned branch, as a
    // cast to qint32 would change it.
    if (input >= std::numeric_limits<qint32>::min() && input <= std::numeric_limits<qint32>::max()) {
        result = calc_formula_int(m_formula, qint32(input));
    } else {
        result = calc_formula_uint(m_formula, quint32(input));
    }
    if (!m_round.isEmpty()) {
        result = round_value(result, m_round.toInt());
    }
    // Six significant digits: 1234567 shows as 1.23457e+06. The unit already carries its leading
    // blank.
    return QString::number(result, 'g', 6) + m_unit;
}

QString CQvLabel::entry_name(quint32 raw) const
{
    if (m_formula_entries) {
        // The empty name makes set_value fall back to hexadecimal.
        if (raw < m_start || raw > m_end) {
            return QString();
        }
        // With start 10 and end 1000, raw 12 reads entry 2, while raw 300 has index 290, past the
        // 256 built, and is evaluated now.
        const quint32 index = raw - m_start;
        if (index < quint32(m_entries.size())) {
            return m_entries.at(int(index)).second;
        }
        return formula_entry_text(raw);
    }
    // With duplicate values the first pair wins.
    for (const auto &entry : m_entries) {
        if (entry.first == raw) {
            return entry.second;
        }
    }
    return QString();
}

QString CQvLabel::form_text(quint32 raw) const
{
    const QString type = m_value_type.toUpper();
    if (type == g_format_hexadecimal) {
        return value_to_hex_text(m_bits, raw, m_prefix);
    }
    if (type == g_format_bin) {
        return value_to_bin_text(m_bits, raw, m_prefix);
    }
    if (type == g_format_significant) {
        return entry_name(raw);
    }
    return QString::number(raw);
}

bool CQvLabel::set_value(quint32 value)
{
    m_record.value = value;
    m_record.text = form_text(value);
    if (m_record.text.isEmpty()) {
        // No entry stands for the value (or it is too wide for its binary
        // digits): the label shows the raw value itself rather than the
        // text of a value it no longer holds, and reports nothing.
        m_record.text = value_to_hex_text(m_bits, value, true);
        setText(m_record.text);
        return false;
    }
    setText(m_record.text);
    // Receivers get a pointer to the label's own record, which the next set_value overwrites.
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    return true;
}

bool CQvLabel::emit_value()
{
    return true;
}

void CQvLabel::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvLabel::is_signal_enabled() const
{
    return m_signal_enabled;
}

quint32 CQvLabel::value() const
{
    return m_record.value;
}

QString CQvLabel::name() const
{
    return m_name;
}

void CQvLabel::refresh()
{
    set_value(m_record.value);
}

void CQvLabel::set_entries(const QvEntryList &entries)
{
    if (entries.isEmpty()) {
        return;
    }
    m_entries = entries;
    // Cleared before set_value, so that entry_name searches the new pairs by value instead of
    // indexing them from m_start.
    m_formula_entries = false;
    set_value(m_record.value);
}

void CQvLabel::set_style_sheet(const QString &style_sheet)
{
    setStyleSheet(style_sheet);
}

void CQvLabel::set_enabled(bool enabled)
{
    setEnabled(enabled);
}
