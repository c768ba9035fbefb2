#ifndef QV_WIDGETS_CUSTOM_WINDOW_H
#define QV_WIDGETS_CUSTOM_WINDOW_H

#include <QDialog>

class CQvTitleBar;
class QVBoxLayout;

// A frameless dialog with a title bar (close button only) above its
// content; a left-button drag anywhere on it moves it. Derived windows put
// their content into layout() below the bar.
class CQvCustomWindow : public QDialog
{
    Q_OBJECT

public:
    explicit CQvCustomWindow(QWidget *parent = nullptr);

    QVBoxLayout *window_layout() const { return m_layout; }
    CQvTitleBar *title_bar() const { return m_title_bar; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    CQvTitleBar *m_title_bar = nullptr;
    bool m_dragging = false;
    int m_press_x = 0;
    int m_press_y = 0;
};

#endif
