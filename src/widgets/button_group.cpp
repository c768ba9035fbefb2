/*
 * Keeps one push button per item in an exclusive QButtonGroup, with the item's index as the
 * button's id, so a click arrives as the index to select. The constructor and the set_items calls
 * store their settings and rebuild the buttons, which join a layout only once set_vertical has
 * made one. Clicks and set_current_index both end in select, which moves the icons and styles from
 * the old button to the new one and then reports the change. On a click, the group itself moves
 * the checked state.
 */
#include "widgets/button_group.h"

#include "core/path_util.h"
#include "widgets/style_paint.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QIcon>
#include <QPushButton>

CQvButtonGroup::CQvButtonGroup(QWidget *parent, const QList<SQvButtonItem> &items, int current_index, bool swap_icons,
                               bool use_styles, const QString &style, const QString &selected_style)
    : QWidget(parent)
{
    init_members(items, current_index, swap_icons, use_styles, style, selected_style);
    build_buttons();
}

// Runs before the first build_buttons, which takes a null group as the sign to create one and a
// null layout as buttons not laid out yet.
void CQvButtonGroup::init_members(const QList<SQvButtonItem> &items, int current_index, bool swap_icons,
                                  bool use_styles, const QString &style, const QString &selected_style)
{
    take_over(items, current_index, swap_icons, use_styles, style, selected_style);
    m_vertical = false;
    m_button_group = nullptr;
    m_layout = nullptr;
}

void CQvButtonGroup::take_over(const QList<SQvButtonItem> &items, int current_index, bool swap_icons, bool use_styles,
                               const QString &style, const QString &selected_style)
{
    m_items = items;
    m_current_index = current_index;
    m_swap_icons = swap_icons;
    m_use_styles = use_styles;
    m_style = style;
    m_selected_style = selected_style;
}

// Keeps the current index: if it is 3 and the new list has two items, no button starts out
// checked.
void CQvButtonGroup::set_items(const QList<SQvButtonItem> &items)
{
    m_items = items;
    build_buttons();
}

void CQvButtonGroup::set_items(const QList<SQvButtonItem> &items, int current_index)
{
    m_items = items;
    m_current_index = current_index;
    build_buttons();
}

void CQvButtonGroup::set_items(const QList<SQvButtonItem> &items, int current_index, bool swap_icons, bool use_styles,
                               const QString &style, const QString &selected_style)
{
    take_over(items, current_index, swap_icons, use_styles, style, selected_style);
    build_buttons();
}

// Asks for both the item and its button, since callers then use m_items.at(index) and
// button(index) without a check; -1 or an empty list gives false.
bool CQvButtonGroup::has_item(int index) const
{
    return index >= 0 && index < m_items.size() && m_button_group && m_button_group->button(index);
}

void CQvButtonGroup::build_buttons()
{
    if (!m_button_group) {
        m_button_group = new QButtonGroup(this);
        m_button_group->setExclusive(true);
        connect(m_button_group, SIGNAL(buttonClicked(int)), this, SLOT(on_button_clicked(int)));
    }
    const QList<QAbstractButton *> old_buttons = m_button_group->buttons();
    for (QAbstractButton *button : old_buttons) {
        m_button_group->removeButton(button);
        // Deferred deletion keeps the old button alive until control returns to the event loop, so
        // a rebuild started by a click does not destroy the button still sending it.
        button->deleteLater();
    }

    for (int i = 0; i < m_items.size(); ++i) {
        const SQvButtonItem &item = m_items.at(i);
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        m_button_group->addButton(button, i);
        if (m_swap_icons)
            button->setIcon(QIcon(qv_local_path(item.icon)));
        if (m_use_styles)
            button->setStyleSheet(m_style);
        button->setText(item.text);
        button->setToolTip(item.tool_tip);
    }

    // Checking a button from code emits no buttonClicked, so a rebuild sends no m_button_changed.
    if (has_item(m_current_index)) {
        QAbstractButton *button = m_button_group->button(m_current_index);
        button->setChecked(true);
        if (m_swap_icons)
            button->setIcon(QIcon(qv_local_path(m_items.at(m_current_index).checked_icon)));
        if (m_use_styles)
            button->setStyleSheet(m_selected_style);
    }

    if (m_layout) {
        for (QAbstractButton *button : m_button_group->buttons())
            m_layout->addWidget(button);
    }
}

void CQvButtonGroup::set_vertical(bool vertical)
{
    // Returning before m_vertical is written keeps is_vertical() in step with the layout in place.
    if (m_layout)
        return;
    m_vertical = vertical;
    if (vertical)
        m_layout = new QVBoxLayout(this);
    else
        m_layout = new QHBoxLayout(this);
    m_layout->setMargin(0);
    m_layout->setSpacing(0);
    if (!m_button_group)
        return;
    for (int i = 0; i < m_items.size(); ++i) {
        if (QAbstractButton *button = m_button_group->button(i))
            m_layout->addWidget(button);
    }
}

void CQvButtonGroup::on_button_clicked(int index)
{
    select(index);
}

void CQvButtonGroup::set_current_index(int index)
{
    select(index);
}

// Going from 2 to 0, button 2 gets the plain icon and style back and button 0 takes the selected
// ones. Either index may lack a button, for example the previous one after a shorter list was set.
void CQvButtonGroup::select(int index)
{
    if (index == m_current_index)
        return;
    const int previous = m_current_index;
    if (m_swap_icons) {
        if (has_item(previous))
            m_button_group->button(previous)->setIcon(QIcon(qv_local_path(m_items.at(previous).icon)));
        if (has_item(index))
            m_button_group->button(index)->setIcon(QIcon(qv_local_path(m_items.at(index).checked_icon)));
    }
    if (m_use_styles) {
        if (has_item(previous))
            m_button_group->button(previous)->setStyleSheet(m_style);
        if (has_item(index))
            m_button_group->button(index)->setStyleSheet(m_selected_style);
    }
    // Stored before the signal, so a slot that asks for current_index() gets the new one.
    m_current_index = index;
    emit m_button_changed(static_cast<uint>(index));
}

QString CQvButtonGroup::item_text(uint index) const
{
    return index < static_cast<uint>(m_items.size()) ? m_items.at(static_cast<int>(index)).text : QString();
}

QString CQvButtonGroup::item_tool_tip(uint index) const
{
    return index < static_cast<uint>(m_items.size()) ? m_items.at(static_cast<int>(index)).tool_tip : QString();
}

void CQvButtonGroup::paintEvent(QPaintEvent *event)
{
    qv_paint_widget_primitive(this);
    QWidget::paintEvent(event);
}
