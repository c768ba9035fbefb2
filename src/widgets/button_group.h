#ifndef QV_WIDGETS_BUTTON_GROUP_H
#define QV_WIDGETS_BUTTON_GROUP_H

#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QButtonGroup;

// One button of a CQvButtonGroup.
struct SQvButtonItem
{
    QString icon;          // icon file while the button is not selected
    QString checked_icon;  // icon file while it is selected
    QString text;
    QString tool_tip;
};

// A row or column of checkable push buttons of which one is selected, like
// a segmented switch. A change of selection is reported with the index of
// the new button.
class CQvButtonGroup : public QWidget
{
    Q_OBJECT

public:
    CQvButtonGroup(QWidget *parent, const QList<SQvButtonItem> &items, int current_index = 0, bool swap_icons = false,
                   bool use_styles = false, const QString &style = QString(),
                   const QString &selected_style = QString());

    void set_items(const QList<SQvButtonItem> &items);
    void set_items(const QList<SQvButtonItem> &items, int current_index);
    void set_items(const QList<SQvButtonItem> &items, int current_index, bool swap_icons, bool use_styles,
                   const QString &style, const QString &selected_style);

    // Lays the buttons out in a column (true) or a row (false); only the
    // first call has an effect.
    void set_vertical(bool vertical);
    // Selects as a click would, without changing which button is checked.
    void set_current_index(int index);

    int current_index() const { return m_current_index; }
    int item_count() const { return m_items.size(); }
    QList<SQvButtonItem> items() const { return m_items; }
    bool is_vertical() const { return m_vertical; }
    QString item_text(uint index) const;
    QString item_tool_tip(uint index) const;
    QButtonGroup *button_group() const { return m_button_group; }

signals:
    void m_button_changed(uint index);

public slots:
    void on_button_clicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void init_members(const QList<SQvButtonItem> &items, int current_index, bool swap_icons, bool use_styles,
                      const QString &style, const QString &selected_style);
    void take_over(const QList<SQvButtonItem> &items, int current_index, bool swap_icons, bool use_styles,
                   const QString &style, const QString &selected_style);
    void build_buttons();
    void select(int index);
    bool has_item(int index) const;

    int m_current_index = 0;
    bool m_swap_icons = false;
    bool m_use_styles = false;
    bool m_vertical = false;
    QString m_style;
    QString m_selected_style;
    QList<SQvButtonItem> m_items;
    QButtonGroup *m_button_group = nullptr;
    QBoxLayout *m_layout = nullptr;
};

#endif
