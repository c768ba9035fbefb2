#ifndef QV_WIDGETS_TAB_H
#define QV_WIDGETS_TAB_H

#include <QList>
#include <QString>
#include <QTabWidget>

class QPushButton;

// One page for a CQvTab: the page widget (taken as a Qt child when its tab
// is added; the record does not own it), the tab title and an icon file
// path (empty for no icon).
struct SQvTabPage
{
    QWidget *page = nullptr;
    QString title;
    QString icon;
};

// Tab widget of the workbench windows. Position and shape are given as
// texts ("NORTH", "West", "Rounded", ...), pages as a list of SQvTabPage,
// and an optional corner button calls a plain function with the current
// tab index. Every current-tab change is forwarded as m_value_changed(int).
class CQvTab : public QTabWidget
{
    Q_OBJECT

public:
    using RefreshHandler = void (*)(int);

    CQvTab(QWidget *parent, const QString &name, int icon_width, int icon_height, const QString &position,
           const QString &shape, const QString &spare = QString(), const QList<SQvTabPage> &pages = {},
           bool with_refresh_button = false, RefreshHandler refresh_handler = nullptr);

    // Unknown texts print "ValueError: Set tab position with an invalid value '<text>'"
    // to standard output and change nothing.
    void set_tab_position(const QString &position);
    void set_tab_shape(const QString &shape);

    void add_pages(const QList<SQvTabPage> &pages);
    // Removes every tab (the old page widgets are not deleted), then adds pages.
    void set_pages(const QList<SQvTabPage> &pages);
    void set_icon_size(int width, int height);
    bool set_refresh_handler(RefreshHandler handler);

    // Receives the tab widget's currentChanged(int).
    void current_on_changed(int index);

    QString name() const { return m_name; }
    QList<SQvTabPage> pages() const { return m_pages; }
    int current_index() const { return m_current_index; }
    QPushButton *refresh_button() const { return m_refresh_button; }

signals:
    void m_value_changed(int index);

public slots:
    void on_clicked();

private:
    void create_refresh_button(bool with_button, RefreshHandler handler);
    void init_ui(int icon_width, int icon_height, const QString &position, const QString &shape,
                 const QList<SQvTabPage> &pages);
    void init_connections();

    QString m_name;
    QList<SQvTabPage> m_pages;
    int m_current_index = 0;
    QPushButton *m_refresh_button = nullptr;
    RefreshHandler m_refresh_handler = nullptr;
};

#endif
