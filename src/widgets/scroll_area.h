#ifndef QV_WIDGETS_SCROLL_AREA_H
#define QV_WIDGETS_SCROLL_AREA_H

#include <QScrollArea>

// A scroll area that remembers whether it holds the keyboard focus.
class CQvScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    CQvScrollArea();

    bool has_focus() const { return m_has_focus; }
    void reset_focus() { m_has_focus = false; }

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_has_focus = false;
};

#endif
