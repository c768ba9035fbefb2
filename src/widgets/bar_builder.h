#ifndef QV_WIDGETS_BAR_BUILDER_H
#define QV_WIDGETS_BAR_BUILDER_H

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class CQvXmlOperate;
class QAction;
class QMainWindow;
class QObject;
class QWidget;

// Builds the menu bar and the status bar of a launcher window from the bar
// layout file (plain or enciphered XML):
//
//   <Root>
//     <Menu>
//       <Menu name="File">
//         <Action name="Open" slot="menu_file_open" shortcut="Ctrl+O" tooltip="..."/>
//         <Action name="Tools"> <Action name="..."/> ... </Action>   (a sub-menu)
//       </Menu>
//     </Menu>
//     <Status>
//       <Item name="lbl_..." content="..." style="bold" font="times" size="9"
//             space_length="1" column="2"/>
//       <Item name="cmb_..."> <Entry name="..."/> ... </Item>
//       <Item name="progress_..." min="0" max="100" value="0" width="300" height="20" visible="true"/>
//     </Status>
//   </Root>
//
// Only the attributes and the nesting count below "Menu" and "Status";
// tags are not examined. An action whose "slot" names an operation of the
// window's control map (CQvControlHost) runs it with its checked state when
// triggered. A file that cannot be loaded, or that does not match the given
// digest, builds nothing at all; is_loaded() then reports false.
//
// The menus, actions and status widgets belong to the window; the builder
// keeps them by name and owns only its reader.
class CQvBarLayout
{
public:
    // digest: the expected MD5 of the file in lower-case hexadecimal, or
    // empty for no check.
    CQvBarLayout(QMainWindow *main_window, const QString &path, const QString &digest);
    ~CQvBarLayout();
    CQvBarLayout(const CQvBarLayout &) = delete;
    CQvBarLayout &operator=(const CQvBarLayout &) = delete;

    bool is_loaded() const;
    void load_layout(const QString &path, const QString &digest);

    // Builds the menus and status items of the file (once more) on window.
    void build(QMainWindow *window);
    void build_menu_bar(QMainWindow *window);
    void build_menu(QWidget *target, const QDomElement &element, QMainWindow *window);
    void build_status_bar(QMainWindow *window);

    // Act on the action registered under the name; false when there is none.
    bool set_action_checked(const QString &name, bool checked);
    bool set_action_enabled(const QString &name, bool enabled);
    // One checkable, checked entry per name in the menu titled "View", each
    // bound to the window's "menu_view" operation.
    void add_view_actions(const QStringList &names);
    // When the state changes, enables or disables every registered action
    // that has a shortcut.
    void set_shortcuts_enabled(bool enabled);

    // Every status-bar item by its name; an item whose name has no known
    // prefix is present with a null widget.
    QMap<QString, QWidget *> status_widgets;

private:
    void bind_to_host(QAction *action, const QString &slot_name);

    bool shortcuts_enabled = true;
    QMainWindow *main_window = nullptr;
    CQvXmlOperate *xml = nullptr;
    QList<QDomElement> menu_elements;
    QList<QDomElement> status_elements;
    QMap<QString, QAction *> actions;
};

// The children of every child of the reader's root whose tag is tag, in file
// order; empty for a null reader.
QList<QDomElement> collect_child_elements(const CQvXmlOperate *xml, const QString &tag);

// Creates the status widget that the name's prefix selects ("lbl" QLabel,
// "txt" QLineEdit, "btn" QPushButton, all showing text; "cmb" QComboBox;
// "progress" QProgressBar) without a parent and stores it in the map under
// the name; a name with none of these prefixes is stored with null.
QWidget *create_status_widget(QMap<QString, QWidget *> &widgets, const QString &name, const QString &text);

// Creates an action with the text and parent and stores it under the name.
QAction *add_named_action(QMap<QString, QAction *> &actions, const QString &name, const QString &text, QObject *parent);

#endif
