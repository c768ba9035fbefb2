#ifndef QV_WIDGETS_FRAMELESS_WIDGET_H
#define QV_WIDGETS_FRAMELESS_WIDGET_H

#include <QWidget>

class QWindow;

// Where a point of a frameless window lies, in the codes the window system
// uses for its own frame: client area, caption (drag) or one of the resize
// edges and corners.
enum EQvHitArea : int {
    e_hit_client = 0,
    e_hit_caption = 2,
    e_hit_left = 10,
    e_hit_right = 11,
    e_hit_top = 12,
    e_hit_top_left = 13,
    e_hit_top_right = 14,
    e_hit_bottom = 15,
    e_hit_bottom_left = 16,
    e_hit_bottom_right = 17
};

// A top-level widget without the system frame that the user resizes at its
// edges and corners and drags by a title-bar widget of the program's
// choosing; the moves and resizes are left to the window system.
class CQvFramelessWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CQvFramelessWidget(QWidget *parent = nullptr);

    void set_border_width(int width);
    void set_resizable(bool resizable);
    // The widget whose free area drags the window (expected at the top-left
    // corner); null removes the caption area.
    void set_title_bar(QWidget *title_bar);

    int border_width() const { return m_border_width; }
    bool resizable() const { return m_resizable; }
    QWidget *title_bar() const { return m_title_bar; }

    // Decides the area of a point given in the window's coordinates: a
    // resize edge or corner within border_width of the edges (when
    // resizable), else the caption when the point lies on the free area of
    // the title bar, else the client area.
    static EQvHitArea hit_test(const QPoint &pos, const QSize &size, int border_width, bool resizable,
                               const QWidget *title_bar);
    // The same for a point in screen coordinates, with this widget's settings.
    EQvHitArea hit_test_global(const QPoint &global_pos) const;

signals:
    void titleDblClick();
    void sig_window_state_change(bool not_normal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool nativeEvent(const QByteArray &event_type, void *message, long *result) override;

private:
    void window_state_on_changed();
    bool window_event(QEvent *event);

    bool m_resizable = true;
    int m_border_width = 8;
    QWidget *m_title_bar = nullptr;
};

#endif
