#ifndef QV_WIDGETS_TREE_WIDGET_H
#define QV_WIDGETS_TREE_WIDGET_H

#include <QList>
#include <QString>
#include <QWidget>

class CQvTab;
class QGridLayout;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// One page of a CQvTreeWidget.
struct SQvTreePage
{
    QWidget *page = nullptr;  // taken as a Qt child when its tab is added
    QString title;            // tree entry and tab text; clicks are matched on it
    QString spare;
    QString tool_tip;  // tool tip of the tree entry
};

// Pages shown as a directory: a one-level tree of page titles, a narrow
// button that hides or shows the tree, and the pages in a tab widget whose
// own tab bar is hidden.
class CQvTreeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CQvTreeWidget(QWidget *parent = nullptr, const QString &name = QString(),
                           const QList<SQvTreePage> &pages = {});

    bool add_page(const QString &title, QWidget *page, const QString &tool_tip = QString());
    bool add_pages(const QList<SQvTreePage> &pages);

    QString name() const { return m_name; }
    bool tree_hidden() const { return m_tree_hidden; }
    QList<SQvTreePage> pages() const { return m_pages; }
    QToolButton *hide_button() const { return m_hide_button; }
    QTreeWidget *tree() const { return m_tree; }
    CQvTab *tab() const { return m_tab; }

public slots:
    void slot_btn_hide_tree_on_clicked();
    void slot_tree_item_on_clicked(QTreeWidgetItem *item, int column);

private:
    void init_members(const QString &name, const QList<SQvTreePage> &pages);
    void init_ui();
    void init_connections();
    void create_widgets();
    void fill_tabs();
    void fill_tree();
    void place_widgets();
    void fit_tree_width();
    QTreeWidgetItem *make_entry(const QString &title, const QString &tool_tip);
    void apply_toggle_texts();

    bool m_tree_hidden = false;
    QString m_name;
    QToolButton *m_hide_button = nullptr;
    QTreeWidget *m_tree = nullptr;
    QGridLayout *m_grid = nullptr;
    CQvTab *m_tab = nullptr;
    QList<SQvTreePage> m_pages;
};

#endif
