#ifndef QV_WIDGETS_TOOL_BUTTON_H
#define QV_WIDGETS_TOOL_BUTTON_H

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QToolButton>

class QEvent;
class QMenu;
class QMouseEvent;
class QPaintEvent;

// Band point of the equaliser chart: a 20 by 20 pixel round marker that
// the user drags with the left mouse button. It does not move with the
// cursor: it reports presses (m_left_press) and the cursor position in its
// parent's coordinates (m_current_pos), keeps itself inside the drag
// limits the chart sets, and the chart moves it when the owner has updated
// the band. Its context menu holds "DisEnable" and the entries given
// before it was first opened.
class CQvToolButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int kSide = 20;

    CQvToolButton(const QString &name, bool menu_enabled, QWidget *parent = nullptr);

    // Limits in the parent's pixel coordinates.
    void set_drag_limits(qint32 left, qint32 top, qint32 right, qint32 bottom);
    // Draws the filled centre while true.
    void set_highlighted(bool highlighted);
    QString band_name() const;
    // Entries after "DisEnable"; only those given before the menu is first
    // opened are shown.
    void set_menu_items(const QStringList &items);

signals:
    void m_current_pos(QPoint pos);
    void m_left_press(bool pressed);
    void m_mouse_enter(QString name, bool entered);
    void m_get_context_menu(QString name);
    void m_context_menu_action(QString name, QString action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void menu_on_requested(const QPoint &pos);
    void action_on_triggered();

private:
    void keep_inside_limits();

    QMenu *m_menu = nullptr;
    QStringList m_menu_items;
    QString m_name;
    qint32 m_left = 0;
    qint32 m_top = 0;
    qint32 m_right = 0;
    qint32 m_bottom = 0;
    bool m_highlighted = false;
    bool m_menu_pending = true;
    bool m_menu_enabled = false;
};

#endif
