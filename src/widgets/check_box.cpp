#include "widgets/check_box.h"

CQvCheckBox::CQvCheckBox(QWidget *parent, const QString &text, quint32 checked_value, quint32 value,
                         const QString &name)
    : CQvCheckBox(parent, text, checked_value, 0, value, name)
{
}

CQvCheckBox::CQvCheckBox(QWidget *parent, const QString &text, quint32 checked_value, quint32 unchecked_value,
                         quint32 value, const QString &name)
    : QCheckBox(parent)
    , m_text(text)
    , m_name(name)
    , m_checked_value(checked_value)
    , m_unchecked_value(unchecked_value)
    , m_value(value)
{
    apply_settings();
    connect(this, &QCheckBox::toggled, this, &CQvCheckBox::on_clicked);
}

void CQvCheckBox::apply_settings()
{
    m_record.value = m_value;
    setText(m_text);
    setToolTip(m_text);
    setChecked(m_value == m_checked_value);
}

bool CQvCheckBox::set_value(quint32 value)
{
    m_value = value;
    setChecked(value == m_checked_value);
    return true;
}

void CQvCheckBox::on_clicked(bool checked)
{
    Q_UNUSED(checked)
    const bool on = isChecked();
    m_value = on ? m_checked_value : m_unchecked_value;
    m_record.value = m_value;
    m_record.text = on ? QStringLiteral("1") : QStringLiteral("0");
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
}

bool CQvCheckBox::emit_value()
{
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    return m_signal_enabled;
}

void CQvCheckBox::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvCheckBox::is_signal_enabled() const
{
    return m_signal_enabled;
}

quint32 CQvCheckBox::value() const
{
    return m_record.value;
}

QString CQvCheckBox::value_text() const
{
    return m_record.text;
}

QString CQvCheckBox::name() const
{
    return m_name;
}

void CQvCheckBox::set_checked_value(quint32 checked_value)
{
    m_checked_value = checked_value;
    setChecked(m_value == checked_value);
}

void CQvCheckBox::set_text(const QString &text)
{
    m_name = text;
    setText(text);
}

void CQvCheckBox::reset(const QString &text, quint32 checked_value, quint32 unchecked_value, quint32 value,
                        const QString &name)
{
    m_text = text;
    m_checked_value = checked_value;
    m_unchecked_value = unchecked_value;
    m_value = value;
    m_name = name;
    m_signal_enabled = true;
}

void CQvCheckBox::set_style_sheet(const QString &style_sheet)
{
    setStyleSheet(style_sheet);
}

void CQvCheckBox::set_enabled(bool enabled)
{
    setEnabled(enabled);
}
