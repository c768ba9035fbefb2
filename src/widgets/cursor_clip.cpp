/*
 * Clamps the mouse cursor to a stored rectangle, one correction for each keep_inside call between
 * confine and release.
 */
#include "widgets/cursor_clip.h"

#include <QCursor>

void CQvCursorClip::confine(const QRect &screen_rect)
{
    // qBound needs its lower bound first, so a rectangle with swapped corners is put in order
    // here.
    m_rect = screen_rect.normalized();
    m_confined = true;
}

void CQvCursorClip::release()
{
    m_confined = false;
    m_rect = QRect();
}

bool CQvCursorClip::is_confined() const
{
    return m_confined;
}

QRect CQvCursorClip::rect() const
{
    return m_rect;
}

QPoint CQvCursorClip::nearest_inside(const QPoint &pos, const QRect &rect)
{
    return QPoint(qBound(rect.left(), pos.x(), rect.right()), qBound(rect.top(), pos.y(), rect.bottom()));
}

void CQvCursorClip::keep_inside() const
{
    if (!m_confined) {
        return;
    }
    const QPoint pos = QCursor::pos();
    const QPoint inside = nearest_inside(pos, m_rect);
    if (inside != pos) {
        QCursor::setPos(inside);
    }
}
