/*
 * Keeps a small state number for a push button and looks up its text, icon and style sheet in a
 * map. A click or set_checked changes the state, applies the look and then reports, so a receiver
 * already finds the button in its new look. The state is the class's own and does not use Qt's
 * checked property.
 */
#include "widgets/check_button.h"

#include "core/global_consts.h"
#include "core/path_util.h"

#include <QIcon>

CQvCheckButton::CQvCheckButton(QWidget *parent, const QString &name, const QMap<quint8, SQvCheckLook> &looks,
                               quint8 state)
    : QPushButton(parent), m_name(name), m_looks(looks), m_state(state)
{
    m_record.value = m_state;
    apply_look();
    connect(this, &QPushButton::clicked, this, &CQvCheckButton::on_clicked);
}

void CQvCheckButton::apply_look()
{
    // With an empty map the text is cleared; with a filled map that lacks the state, the default
    // text is shown. Both cases keep the current icon and style sheet.
    SQvCheckLook look;
    if (!m_looks.isEmpty()) {
        look.text = g_text_default_state;
        const auto found = m_looks.constFind(m_state);
        if (found != m_looks.constEnd()) {
            look = found.value();
        }
    }
    setText(look.text);
    setToolTip(look.text);
    if (!look.icon_path.isEmpty()) {
        setIcon(QIcon(qv_local_path(look.icon_path)));
    }
    if (!look.style_sheet.isEmpty()) {
        setStyleSheet(look.style_sheet);
    }
}

void CQvCheckButton::record_state()
{
    m_record.value = m_state;
    m_record.text = QString::number(m_state);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
}

void CQvCheckButton::set_checked(quint8 state)
{
    m_state = state;
    apply_look();
    record_state();
}

void CQvCheckButton::on_clicked()
{
    // Flips the lowest bit only: 0 becomes 1 and 1 becomes 0, while a state of 2 set by
    // set_checked would become 3.
    m_state ^= 1u;
    apply_look();
    record_state();
}

// Leaves the record's text alone; only record_state writes it.
void CQvCheckButton::refresh()
{
    m_record.value = m_state;
    apply_look();
}

quint8 CQvCheckButton::is_checked() const
{
    return m_state;
}

QString CQvCheckButton::name() const
{
    return m_name;
}

quint32 CQvCheckButton::value() const
{
    return m_record.value;
}

QString CQvCheckButton::value_text() const
{
    return m_record.text;
}

void CQvCheckButton::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvCheckButton::is_signal_enabled() const
{
    return m_signal_enabled;
}

void CQvCheckButton::set_enabled(bool enabled)
{
    setEnabled(enabled);
}
