/*
 * Tracks whether the area holds keyboard focus, through a flag both focus events write.
 */
#include "widgets/scroll_area.h"

CQvScrollArea::CQvScrollArea() : QScrollArea(nullptr) { }

void CQvScrollArea::focusInEvent(QFocusEvent *event)
{
    Q_UNUSED(event)
    m_has_focus = true;
}

void CQvScrollArea::focusOutEvent(QFocusEvent *event)
{
    Q_UNUSED(event)
    m_has_focus = false;
}
