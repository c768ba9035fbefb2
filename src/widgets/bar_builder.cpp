/*
 * Fills a main window's menu bar and status bar from the children of the Menu and Status elements
 * of an XML layout. load_layout() turns the document into two element lists, from which the build
 * methods create actions and widgets and register them by name in maps. The later calls that
 * check, enable or add actions work on the action map, so they reach just what has been registered
 * by then.
 */
#include "widgets/bar_builder.h"

#include "core/global_consts.h"
#include "core/xml_operate.h"
#include "widgets/control_host.h"
#include "widgets/layout_file.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <limits>

namespace {

const QString k_menu_tag = QStringLiteral("Menu");
const QString k_status_tag = QStringLiteral("Status");
const QString k_view_menu = QStringLiteral("View");
const QString k_menu_view_slot = QStringLiteral("menu_view");
const QString k_copy_right_content = QStringLiteral("str_copy_right");

// The gap between status-bar widgets, as the status bar itself keeps it.
constexpr int k_status_spacing = 6;

const QString k_progress_style =
    QStringLiteral("QProgressBar{border: 1px solid #FFFFFF;height: 30;background: lightgray;text-align: center;"
                   "color: rgb(0, 0, 0);border-radius: 10px;}"
                   "QProgressBar::chunk{border-radius: 2px;background-color: cyan;width: 8px;margin: 0.8px;}");

// A number attribute: decimal, text that is no number reads as 0, a
// missing attribute gives fallback.
int number_attribute(const QDomElement &element, const QString &name, int fallback)
{
    return element.hasAttribute(name) ? element.attribute(name).toInt() : fallback;
}

void set_up_progress_bar(QProgressBar *bar, const QDomElement &item)
{
    // The range has to be set before the value, because QProgressBar ignores a value outside its
    // current range.
    bar->setRange(number_attribute(item, QStringLiteral("min"), 0), number_attribute(item, QStringLiteral("max"), 100));
    bar->setTextVisible(item.attribute(QStringLiteral("visible")).toUpper() == g_text_true);
    bar->setOrientation(Qt::Horizontal);
    bar->setValue(number_attribute(item, QStringLiteral("value"), 0));
    bar->setFixedWidth(number_attribute(item, QStringLiteral("width"), 300));
    bar->setFixedHeight(number_attribute(item, QStringLiteral("height"), 20));
    bar->setStyleSheet(k_progress_style);
}

// The style text picks the weight. If it is not listed in g_font_weights, the item gets g_font_bar
// and its font and size attributes are not read.
QFont status_font(const QDomElement &item)
{
    const QString style = item.attribute(QStringLiteral("style")).toLower();
    const auto weight = g_font_weights.constFind(style);
    if (weight == g_font_weights.constEnd()) {
        return g_font_bar;
    }
    return QFont(item.attribute(QStringLiteral("font")), item.attribute(QStringLiteral("size")).toInt(), weight.value(),
                 false);
}

}  // namespace

// Joins the children of every element with this tag into one list, so several sections act as one.
// Without a document the list is empty and the build loops add nothing.
QList<QDomElement> collect_child_elements(const CQvXmlOperate *xml, const QString &tag)
{
    QList<QDomElement> children;
    if (xml == nullptr) {
        return children;
    }
    for (const QDomElement &element : xml->get_elements_by_tag(tag)) {
        children.append(element_children(element));
    }
    return children;
}

// The start of the name, matched with case, picks the widget type: "lbl_state" gives a QLabel.
// Combo boxes and progress bars ignore the text. Any other name gives null, which is stored in the
// map too, so its readers must check for it. The widget has no parent until the caller places it.
QWidget *create_status_widget(QMap<QString, QWidget *> &widgets, const QString &name, const QString &text)
{
    QWidget *widget = nullptr;
    if (name.startsWith(QLatin1String("lbl"))) {
        widget = new QLabel(text);
    } else if (name.startsWith(QLatin1String("txt"))) {
        widget = new QLineEdit(text);
    } else if (name.startsWith(QLatin1String("btn"))) {
        widget = new QPushButton(text);
    } else if (name.startsWith(QLatin1String("cmb"))) {
        widget = new QComboBox;
    } else if (name.startsWith(QLatin1String("progress"))) {
        widget = new QProgressBar;
    }
    widgets.insert(name, widget);
    return widget;
}

// A repeated name replaces the earlier map entry: the older action lives on with its parent but
// can no longer be reached by name.
QAction *add_named_action(QMap<QString, QAction *> &actions, const QString &name, const QString &text, QObject *parent)
{
    auto *action = new QAction(text, parent);
    actions.insert(name, action);
    return action;
}

// A null window is allowed: the layout is then just loaded, and build() can fill a window later.
// main_window stays null in that case, so add_view_actions() does nothing.
CQvBarLayout::CQvBarLayout(QMainWindow *window, const QString &path, const QString &digest) : main_window(window)
{
    load_layout(path, digest);
    if (main_window != nullptr) {
        build_menu_bar(main_window);
        build_status_bar(main_window);
    }
}

CQvBarLayout::~CQvBarLayout()
{
    // Deleting null is harmless, so this also holds when no document was loaded.
    delete xml;
}

bool CQvBarLayout::is_loaded() const
{
    return xml != nullptr;
}

void CQvBarLayout::load_layout(const QString &path, const QString &digest)
{
    xml = load_checked_layout(path, digest);
    // Both lists come from the one document that was loaded and checked.
    menu_elements = collect_child_elements(xml, k_menu_tag);
    status_elements = collect_child_elements(xml, k_status_tag);
}

// Adds to what the bars already hold. A window given to the constructor is filled by then, and a
// second call would repeat its menus.
void CQvBarLayout::build(QMainWindow *window)
{
    if (window != nullptr) {
        build_menu_bar(window);
        build_status_bar(window);
    }
}

void CQvBarLayout::build_menu_bar(QMainWindow *window)
{
    for (const QDomElement &element : qAsConst(menu_elements)) {
        QMenu *menu = window->menuBar()->addMenu(element.attribute(g_xml_name));
        build_menu(menu, element, window);
    }
}

// Calls itself for nested elements: each child becomes an action, and a child with elements of its
// own also gets a submenu. The name is both the text and the map key, so equal names at different
// levels share one entry.
void CQvBarLayout::build_menu(QWidget *target, const QDomElement &element, QMainWindow *window)
{
    for (const QDomElement &child : element_children(element)) {
        const QString name = child.attribute(g_xml_name);
        const QString slot_name = child.attribute(QStringLiteral("slot"));
        const QString shortcut = child.attribute(QStringLiteral("shortcut"));
        const QString tooltip = child.attribute(g_xml_tooltip);

        QAction *action = add_named_action(actions, name, name, window);
        if (!shortcut.isEmpty()) {
            action->setShortcut(QKeySequence(shortcut, QKeySequence::NativeText));
        }
        if (!tooltip.isEmpty()) {
            action->setStatusTip(tooltip);
        }
        bind_to_control_host<bool>(window, action, &QAction::triggered, slot_name);
        if (!child.firstChildElement().isNull()) {
            // Parented to the window because QAction::setMenu() does not take ownership of the
            // menu.
            auto *sub_menu = new QMenu(window);
            build_menu(sub_menu, child, window);
            action->setMenu(sub_menu);
        }
        target->addAction(action);
    }
}

void CQvBarLayout::build_status_bar(QMainWindow *window)
{
    if (window == nullptr) {
        return;
    }
    // The items go into one row of their own, which then enters the status
    // bar at once: the status bar lays out all its widgets again on every
    // addition, so adding thousands of items one by one would take minutes.
    // The row has the status bar's spacing, and its stretch is the sum of
    // its items' stretches, so the space is shared as if they sat in the
    // status bar directly.
    QStatusBar *status_bar = window->statusBar();
    auto *row = new QWidget(status_bar);
    row->setObjectName(QStringLiteral("status_items"));
    auto *row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(k_status_spacing);
    // Summed in 64 bits, since many large stretches could overflow an int; the sum is capped at
    // the int maximum when the row is added.
    qint64 row_stretch = 0;
    auto add_to_row = [&](QWidget *widget, int stretch) {
        row_layout->addWidget(widget, stretch);
        // A negative stretch counts as 0, so that it cannot reduce the share earned by the other
        // items.
        row_stretch += std::max(0, stretch);
    };

    for (const QDomElement &item : qAsConst(status_elements)) {
        const QString name = item.attribute(g_xml_name);
        const QString content = item.attribute(QStringLiteral("content"));
        // The key str_copy_right is not shown as text; such a widget starts empty.
        QWidget *widget =
            create_status_widget(status_widgets, name, content == k_copy_right_content ? QString() : content);
        // A name with an unknown start has no widget, so the item is skipped along with its gap.
        if (widget == nullptr) {
            continue;
        }
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (const QDomElement &entry : element_children(item)) {
                combo->addItem(entry.attribute(g_xml_name));
            }
        } else if (auto *bar = qobject_cast<QProgressBar *>(widget)) {
            set_up_progress_bar(bar, item);
        }
        widget->setFont(status_font(item));

        const int space = item.attribute(QStringLiteral("space_length")).toInt();
        // The gap is an empty label in front of the widget. With space_length 2 and column 1 the
        // pair adds 3 to the row's stretch, two thirds of it for the gap.
        if (space != 0) {
            add_to_row(new QLabel, space);
        }
        add_to_row(widget, item.attribute(QStringLiteral("column")).toInt());
    }

    // No item gave a widget, so the row is deleted, which also detaches it from the status bar.
    if (row_layout->isEmpty()) {
        delete row;
        return;
    }
    status_bar->addWidget(row, static_cast<int>(std::min<qint64>(row_stretch, std::numeric_limits<int>::max())));
}

bool CQvBarLayout::set_action_checked(const QString &name, bool checked)
{
    QAction *action = actions.value(name);
    // value() gives null for an unknown name without inserting an entry. A result of true says
    // that the name was found; an action that is not checkable still shows no tick.
    if (action == nullptr) {
        return false;
    }
    action->setChecked(checked);
    return true;
}

bool CQvBarLayout::set_action_enabled(const QString &name, bool enabled)
{
    QAction *action = actions.value(name);
    if (action == nullptr) {
        return false;
    }
    action->setEnabled(enabled);
    return true;
}

void CQvBarLayout::add_view_actions(const QStringList &names)
{
    if (main_window == nullptr) {
        return;
    }
    // menuWidget() is used because menuBar() would create a bar where the window has none.
    auto *menu_bar = qobject_cast<QMenuBar *>(main_window->menuWidget());
    if (menu_bar == nullptr) {
        return;
    }
    QMenu *view_menu = nullptr;
    for (QAction *entry : menu_bar->actions()) {
        // The first entry titled exactly "View" is taken. If it is a plain action, its menu is
        // null and the call ends as if nothing had matched.
        if (entry->text() == k_view_menu) {
            view_menu = entry->menu();
            break;
        }
    }
    if (view_menu == nullptr) {
        return;
    }
    for (const QString &name : names) {
        // Owned by the menu, so the entries go with the window.
        QAction *action = add_named_action(actions, name, name, view_menu);
        view_menu->addAction(action);
        action->setCheckable(true);
        action->setChecked(true);
        // triggered is not emitted by setChecked(), so neither the initial tick nor
        // set_action_checked() calls the bound slot.
        bind_to_control_host<bool>(main_window, action, &QAction::triggered, k_menu_view_slot);
    }
}

void CQvBarLayout::set_shortcuts_enabled(bool enabled)
{
    // A repeated call with the same state changes nothing, so actions enabled or disabled singly
    // in between keep their state.
    if (enabled == shortcuts_enabled) {
        return;
    }
    for (QAction *action : qAsConst(actions)) {
        // The whole action is switched, not just its key, so its menu entry is disabled too.
        // Actions without a shortcut are left alone. Switching back on also enables actions that
        // set_action_enabled() had disabled.
        if (!action->shortcut().toString(QKeySequence::PortableText).isEmpty()) {
            action->setEnabled(enabled);
        }
    }
    shortcuts_enabled = enabled;
}
