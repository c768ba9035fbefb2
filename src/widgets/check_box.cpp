/*
 * Maps raw numbers onto the state of a check box and back. A number given to set_value is compared
 * with the checked value, and a change of state leads to on_clicked, through Qt's toggled signal
 * or, where signals are blocked, by a direct call. on_clicked rewrites the shared record and emits
 * its address while reporting is on. m_value holds the number last set and m_record what was last
 * recorded, so the two can differ.
 */
#include "widgets/check_box.h"

#include <QSignalBlocker>

CQvCheckBox::CQvCheckBox(QWidget *parent, const QString &text, quint32 checked_value, quint32 value,
                         const QString &name)
    : CQvCheckBox(parent, text, checked_value, 0, value, name)
{
}

CQvCheckBox::CQvCheckBox(QWidget *parent, const QString &text, quint32 checked_value, quint32 unchecked_value,
                         quint32 value, const QString &name)
    : QCheckBox(parent),
      m_text(text),
      m_name(name),
      m_checked_value(checked_value),
      m_unchecked_value(unchecked_value),
      m_value(value)
{
    // Runs before the connect, so the initial state is not reported and value_text() stays empty
    // until a change is recorded.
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
    if (m_show_other_values && value != m_checked_value && value != m_unchecked_value) {
        // Neither state stands for the value: the box shows itself partly
        // checked and records the value, reporting nothing, instead of
        // showing (and reporting) the unchecked value the chip does not
        // hold.
        {
            const QSignalBlocker blocker(this);
            setCheckState(Qt::PartiallyChecked);
        }
        m_record.value = value;
        m_record.text = QString::number(value);
        return true;
    }
    const Qt::CheckState state = value == m_checked_value ? Qt::Checked : Qt::Unchecked;
    if (checkState() == Qt::PartiallyChecked) {
        // Leaving the partly checked state is a change of state, also into
        // the checked one (which Qt does not signal as a toggle).
        {
            const QSignalBlocker blocker(this);
            // Qt turned tristate on when the partly checked state was set; it goes off again so
            // that clicks alternate between two states.
            setTristate(false);
            setCheckState(state);
        }
        // Called by hand because the blocked change emitted nothing. The handler reads
        // isChecked(), so the new state must be set first.
        on_clicked(state == Qt::Checked);
        return true;
    }
    // An unchanged state emits no toggled signal. With values 1 and 0, an unchecked box and other
    // values not shown, set_value(7) stores 7 in m_value while value() still returns 0.
    setChecked(state == Qt::Checked);
    return true;
}

// Switching the flag off leaves a partly checked box as it is until the next set_value or click.
void CQvCheckBox::set_show_other_values(bool flag)
{
    m_show_other_values = flag;
    if (flag && m_value != m_checked_value && m_value != m_unchecked_value) {
        const QSignalBlocker blocker(this);
        setCheckState(Qt::PartiallyChecked);
    }
}

void CQvCheckBox::nextCheckState()
{
    // A click on a partly checked box checks it; the box offers two states
    // to the user.
    if (checkState() == Qt::PartiallyChecked) {
        {
            const QSignalBlocker blocker(this);
            setTristate(false);
            setCheckState(Qt::Checked);
        }
        on_clicked(true);
        return;
    }
    QCheckBox::nextCheckState();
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

// Judges the stored value again: if 4 is stored and the box is unchecked, a new checked value of 4
// checks it and records 4.
void CQvCheckBox::set_checked_value(quint32 checked_value)
{
    m_checked_value = checked_value;
    set_value(m_value);
}

void CQvCheckBox::set_text(const QString &text)
{
    m_name = text;
    setText(text);
}

// The record is kept, so value() returns the old number until the next recorded change.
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
