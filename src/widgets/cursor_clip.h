#ifndef QV_WIDGETS_CURSOR_CLIP_H
#define QV_WIDGETS_CURSOR_CLIP_H

#include <QRect>

// Keeps the mouse cursor inside a screen rectangle while something is
// dragged. There is no system-wide confinement to ask for: the drag's move
// handler calls keep_inside, which puts a cursor that has left the
// rectangle back onto its nearest edge. Where the platform cannot move the
// cursor (offscreen, Wayland) nothing happens.
class CQvCursorClip
{
public:
    // Confines the cursor to the rectangle (inclusive corners, screen
    // coordinates) from now on.
    void confine(const QRect &screen_rect);
    void release();
    bool is_confined() const;
    QRect rect() const;
    // Puts the cursor back inside when it is outside; nothing while not
    // confined.
    void keep_inside() const;

    // The point of the rectangle nearest to pos.
    static QPoint nearest_inside(const QPoint &pos, const QRect &rect);

private:
    QRect m_rect;
    bool m_confined = false;
};

#endif
