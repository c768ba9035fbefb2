/*
 * Keeps a group box's settings as copies beside the state of QGroupBox. The getters return these
 * copies, which a click by the user does not change.
 */
#include "widgets/group_box.h"

#include "core/global_consts.h"

CQvGroupBox::CQvGroupBox(QWidget *parent, const QString &name, const QString &title, bool checkable, bool checked)
    : QGroupBox(parent), m_name(name), m_title(title), m_checkable(checkable), m_checked(checked)
{
    apply_settings();
}

void CQvGroupBox::apply_settings()
{
    setFont(g_font_caption);
    // This has to precede setChecked: QGroupBox ignores setChecked while not checkable, and
    // turning checkable on checks the box.
    setCheckable(m_checkable);
    setChecked(m_checked);
    if (!m_title.isEmpty()) {
        setTitle(m_title);
    }
}

void CQvGroupBox::set_settings(const QString &name, const QString &title, bool checkable, bool checked)
{
    m_name = name;
    m_title = title;
    m_checkable = checkable;
    m_checked = checked;
}

QString CQvGroupBox::name() const
{
    return m_name;
}

QString CQvGroupBox::title() const
{
    return m_title;
}

bool CQvGroupBox::is_checkable() const
{
    return m_checkable;
}

bool CQvGroupBox::is_checked() const
{
    return m_checked;
}
