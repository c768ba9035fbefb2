/*
 * Keeps a radio button's checked state in step with a current value and reports that value through
 * one shared record. Values set by the program and clicks by the user both end in record_current,
 * which fills the record before it looks at the signal flag. setChecked emits no clicked(), so
 * setting a value does not also run on_clicked.
 */
#include "widgets/radio_button.h"

#include "core/global_consts.h"

CQvRadioButton::CQvRadioButton(QWidget *parent, const QString &text, quint32 on_value, quint32 value)
    : QRadioButton(parent),
      m_text(text.isEmpty() ? g_text_default_state : text),
      m_on_value(on_value),
      m_current_value(value)
{
    m_record.value = value;
    setText(m_text);
    setToolTip(m_text);
    // No listener can be connected during construction, so this only sets the checked state and
    // fills the record.
    set_value(value);
    connect(this, SIGNAL(clicked()), this, SLOT(on_clicked()));
}

void CQvRadioButton::record_current()
{
    m_record.value = m_current_value;
    m_record.text = QString::number(m_current_value);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
}

void CQvRadioButton::set_value(quint32 value)
{
    m_current_value = value;
    const bool checked = value == m_on_value;
    if (!checked && isChecked() && autoExclusive()) {
        // Qt keeps the checked button of an exclusive set checked; a value
        // that is not the on value must still clear this one.
        setAutoExclusive(false);
        setChecked(false);
        setAutoExclusive(true);
    } else {
        setChecked(checked);
    }
    record_current();
}

void CQvRadioButton::set_on_value(quint32 on_value)
{
    m_on_value = on_value;
    // Reports even though the current value stays: with current value 2, an on value going from 1
    // to 2 checks the button and reports 2.
    set_value(m_current_value);
}

void CQvRadioButton::set_text(const QString &text)
{
    m_text = text;
    setText(text);
}

void CQvRadioButton::on_clicked()
{
    // Qt has already updated the checked state when clicked() arrives.
    m_current_value = isChecked() ? m_on_value : 0u;
    record_current();
}

QString CQvRadioButton::name() const
{
    return m_text;
}

quint32 CQvRadioButton::value() const
{
    return m_record.value;
}

QString CQvRadioButton::value_text() const
{
    return m_record.text;
}

bool CQvRadioButton::is_signal_enabled() const
{
    return m_signal_enabled;
}

void CQvRadioButton::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

void CQvRadioButton::set_style_sheet(const QString &style_sheet)
{
    setStyleSheet(style_sheet);
}

void CQvRadioButton::set_enabled(bool enabled)
{
    setEnabled(enabled);
}
