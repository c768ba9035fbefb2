/*
 * Keeps a switch state and shows the picture that belongs to it. A mouse release and set_on both
 * change the state and reload the picture, but only the release writes the record. value() and
 * value_text() therefore tell the last release and can differ from is_on() after set_on.
 */
#include "widgets/switch_button.h"

#include "core/path_util.h"

#include <QImage>
#include <QPixmap>

CQvSwitchButton::CQvSwitchButton(QWidget *parent, const QString &name, bool on, bool enabled, qint32 width,
                                 qint32 height, const QString &on_picture, const QString &off_picture)
    : QLabel(parent), m_name(name), m_on(on), m_on_picture(on_picture), m_off_picture(off_picture)
{
    show_picture();
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setScaledContents(true);
    setFixedSize(width, height);
    setEnabled(enabled);
}

void CQvSwitchButton::show_picture()
{
    // Read from disk at each change; a picture that cannot be loaded leaves the label empty.
    const QImage image(qv_local_path(m_on ? m_on_picture : m_off_picture));
    setPixmap(QPixmap::fromImage(image));
}

void CQvSwitchButton::set_on(bool on)
{
    m_on = on;
    show_picture();
}

bool CQvSwitchButton::is_on() const
{
    return m_on;
}

QString CQvSwitchButton::name() const
{
    return m_name;
}

quint32 CQvSwitchButton::value() const
{
    return m_record.value;
}

QString CQvSwitchButton::value_text() const
{
    return m_record.text;
}

bool CQvSwitchButton::is_signal_enabled() const
{
    return m_signal_enabled;
}

void CQvSwitchButton::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

void CQvSwitchButton::set_enabled(bool enabled)
{
    setEnabled(enabled);
}

// The position is not tested, so a press inside that is released outside flips the switch too. The
// record is filled before the signals, as receivers get its address.
void CQvSwitchButton::mouseReleaseEvent(QMouseEvent *event)
{
    setFocus(Qt::OtherFocusReason);
    m_on = !m_on;
    show_picture();
    m_record.value = m_on ? 1u : 0u;
    m_record.text = QString::number(m_record.value);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
        emit m_clicked(m_on);
    }
    QLabel::mouseReleaseEvent(event);
}
