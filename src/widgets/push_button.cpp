/*
 * Turns each click into a record of a number and its decimal text and hands listeners a pointer to
 * that record. The record is filled even while the signal flag is off, so value() follows the last
 * click either way. The pointer leads to a member that the next click overwrites.
 */
#include "widgets/push_button.h"

#include "core/global_consts.h"

CQvPushButton::CQvPushButton(QWidget *parent, const QString &name, const QString &text, const QString &tooltip,
                             const QString &enabled_text)
    : QPushButton(parent),
      m_name(name),
      m_text(text),
      m_tooltip(tooltip),
      m_enabled(enabled_text.toUpper() == g_text_true)
{
    setText(m_text);
    setToolTip(m_tooltip);
    setEnabled(m_enabled);
    connect(this, &QPushButton::clicked, this, &CQvPushButton::on_clicked);
}

void CQvPushButton::on_clicked(bool checked)
{
    // Qt passes false for a button that is not checkable, which makes a plain click 1.
    m_record.value = checked ? 0u : 1u;
    m_record.text = QString::number(m_record.value);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
}

QString CQvPushButton::name() const
{
    return m_name;
}

QString CQvPushButton::text() const
{
    return m_text;
}

quint32 CQvPushButton::value() const
{
    return m_record.value;
}

QString CQvPushButton::value_text() const
{
    return m_record.text;
}

void CQvPushButton::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvPushButton::is_signal_enabled() const
{
    return m_signal_enabled;
}

void CQvPushButton::set_enabled(bool enabled)
{
    setEnabled(enabled);
}
