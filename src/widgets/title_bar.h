#ifndef QV_WIDGETS_TITLE_BAR_H
#define QV_WIDGETS_TITLE_BAR_H

#include <QWidget>

class QLabel;
class QPushButton;

// A 30-pixel title bar with the window icon, the window title and up to
// three buttons (minimise, maximise/restore, close). Installed as event
// filter on its window it follows the window's title, icon and state; a
// press on it hands the window to the system to be moved.
class CQvTitleBar : public QWidget
{
    Q_OBJECT

public:
    explicit CQvTitleBar(QWidget *parent = nullptr, bool with_minimize = true, bool with_maximize = true,
                         bool with_close = true);

    void set_buttons_shown(bool with_minimize, bool with_maximize, bool with_close);

    QLabel *icon_label() const { return m_icon_label; }
    QLabel *title_label() const { return m_title_label; }
    QPushButton *minimize_button() const { return m_minimize_button; }
    QPushButton *maximize_button() const { return m_maximize_button; }
    QPushButton *close_button() const { return m_close_button; }

public slots:
    void on_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void init_ui();
    void init_layout();
    QPushButton *init_button(const QString &object_name, const QString &tool_tip, const QString &icon_file);
    void update_maximize();

    bool m_with_minimize;
    bool m_with_maximize;
    bool m_with_close;
    QLabel *m_icon_label = nullptr;
    QLabel *m_title_label = nullptr;
    QPushButton *m_minimize_button = nullptr;
    QPushButton *m_maximize_button = nullptr;
    QPushButton *m_close_button = nullptr;
};

#endif
