/*
 * Checks how CQvBarLayout turns an XML layout into menus, actions and status bar items on a main
 * window. Each test makes a window of its own and builds the layout into it through the
 * constructor, then finds the results from the window's side (menu bar, status bar) or through
 * status_widgets and the set_ calls. CQvTestHostWindow records the operations that triggered
 * actions reach, so a test can follow an action from its trigger to the bound name and value.
 * Other tests feed files that must be refused and check that the window stays bare.
 */
#include "control_host_window.h"
#include "layout_test_support.h"
#include "core/file_check.h"
#include "core/global_consts.h"
#include "widgets/bar_builder.h"

#include <QBoxLayout>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "support/idle_pipe.h"

namespace {

const QStringList k_host_slots = {QStringLiteral("menu_file_open"), QStringLiteral("menu_tool_txt2bin"),
                                  QStringLiteral("menu_help_about"), QStringLiteral("menu_view")};

// Reads menuWidget() because QMainWindow::menuBar() would create an empty bar when there is none.
// A window without menus thus gives an empty list and stays unchanged.
QStringList menu_titles(QMainWindow *window)
{
    QStringList titles;
    if (auto *bar = qobject_cast<QMenuBar *>(window->menuWidget())) {
        for (QAction *action : bar->actions()) {
            titles << action->text();
        }
    }
    return titles;
}

// The index counts from 0 in menu bar order and must exist. Use it only once a layout has been
// built: menuBar() creates a bar when there is none, and at() asserts on a bad index.
QMenu *top_menu(QMainWindow *window, int index)
{
    return window->menuBar()->actions().at(index)->menu();
}

// The counter goes down only on a matching text, since && skips the right side otherwise. With
// "About" and occurrence 1, the first match compares 1 and leaves 0, and the second match compares
// 0 and is returned. Null when there are too few matches.
QAction *entry(QMenu *menu, const QString &text, int occurrence = 0)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text && occurrence-- == 0) {
            return action;
        }
    }
    return nullptr;
}

// The layout of the status bar that holds the widget, and its index there.
QBoxLayout *status_layout_of(QStatusBar *status_bar, QWidget *widget, int *index)
{
    // The search goes through nested widgets too, while indexOf() sees only the direct items of a
    // layout. The result is therefore the innermost layout holding the widget; in the others the
    // index is -1.
    for (QBoxLayout *layout : status_bar->findChildren<QBoxLayout *>()) {
        *index = layout->indexOf(widget);
        if (*index >= 0) {
            return layout;
        }
    }
    return nullptr;
}

// The empty labels that stand as spacers in the status bar.
int spacer_count(QMainWindow *window, const QMap<QString, QWidget *> &items)
{
    int count = 0;
    for (QLabel *label : window->statusBar()->findChildren<QLabel *>()) {
        // An empty text alone does not make a spacer: lbl_copy_right is a real item with no text,
        // so labels listed among the items are left out.
        if (label->text().isEmpty() && !items.values().contains(label)) {
            ++count;
        }
    }
    return count;
}

}  // namespace

// Qt Test runs the private slots in this order, and a slot with a matching _data slot once for
// each row. No state passes between tests, as the class has no fields.
class TestBarBuilder : public QObject
{
    Q_OBJECT

private slots:
    void builds_menus_and_actions_data();
    void builds_menus_and_actions();
    void builds_status_items();
    void status_items_and_spacers_data();
    void status_items_and_spacers();
    void triggered_action_reaches_bound_operation();
    void window_without_control_map_gets_unbound_actions();
    void unusable_layout_builds_nothing_data();
    void unusable_layout_builds_nothing();
    void layout_that_is_no_regular_file_data();
    void layout_that_is_no_regular_file();
    void view_entries_show_and_hide_tool_bars();
    void view_entries_need_a_menu_titled_view();
    void shortcuts_switch_together();
    void duplicate_names_reach_the_later_action();
    void build_again_adds_a_second_copy();
    void thousands_of_status_items();
};

void TestBarBuilder::builds_menus_and_actions_data()
{
    // Both rows go through the same checks, so the enciphered file has to build exactly what the
    // plain one does.
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << fixture(QStringLiteral("bar_layout.xml"));
    QTest::newRow("enciphered") << fixture(QStringLiteral("bar_layout_enciphered.xml"));
}

void TestBarBuilder::builds_menus_and_actions()
{
    QFETCH(QString, file);
    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, file, get_file_md5(file));
    QVERIFY(bars.is_loaded());

    QCOMPARE(menu_titles(&window), QStringList({"File", "Tool", "View", "Help"}));

    QMenu *file_menu = top_menu(&window, 0);
    QCOMPARE(file_menu->actions().size(), 2);
    QAction *open = entry(file_menu, QStringLiteral("Open"));
    QVERIFY(open);
    QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_O));
    QCOMPARE(open->statusTip(), QStringLiteral("Open a chip configuration"));
    // The window owns the action, not the menu that shows it.
    QCOMPARE(open->parent(), &window);
    QVERIFY(entry(file_menu, QStringLiteral("Exit"))->shortcut().isEmpty());

    QMenu *tool_menu = top_menu(&window, 1);
    QCOMPARE(tool_menu->actions().size(), 1);
    // A submenu appears in its parent as an action that carries a menu, so Tool has one entry and
    // the two converters lie one level below it.
    QMenu *convert = tool_menu->actions().first()->menu();
    QVERIFY(convert);
    QCOMPARE(convert->actions().size(), 2);
    QCOMPARE(convert->actions().at(0)->text(), QStringLiteral("Txt2Bin"));
    QCOMPARE(convert->actions().at(1)->text(), QStringLiteral("Bin2H"));
    // The layout leaves View empty; its entries come from add_view_actions().
    QVERIFY(top_menu(&window, 2)->actions().isEmpty());

    // The return value tells whether the name is known. Convert is in the list as well, so
    // submenus can be reached by name just like plain actions.
    for (const char *name : {"Open", "Exit", "Convert", "Txt2Bin", "Bin2H", "About"}) {
        QVERIFY2(bars.set_action_checked(QString::fromLatin1(name), false), name);
    }
    QVERIFY(!bars.set_action_checked(QStringLiteral("Nothing"), true));
}

void TestBarBuilder::builds_status_items()
{
    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout_enciphered.xml")), QString());
    const QMap<QString, QWidget *> &items = bars.status_widgets;

    // QMap returns its keys sorted, so this list is alphabetical and says nothing about the order
    // in the bar.
    QCOMPARE(items.keys(), QStringList({"btn_go", "cmb_rate", "lbl_copy_right", "lbl_mode_status",
                                        "progress_comm_status", "txt_note", "unknown_item"}));
    // An item of unknown kind keeps its key with a null widget. Code that walks status_widgets
    // must allow for null, as the last loop of this test does.
    QVERIFY(items.value(QStringLiteral("unknown_item")) == nullptr);

    auto *copy_right = qobject_cast<QLabel *>(items.value(QStringLiteral("lbl_copy_right")));
    QVERIFY(copy_right);
    QCOMPARE(copy_right->text(), QString());
    QCOMPARE(qobject_cast<QLineEdit *>(items.value(QStringLiteral("txt_note")))->text(), QStringLiteral("note"));
    QCOMPARE(qobject_cast<QPushButton *>(items.value(QStringLiteral("btn_go")))->text(), QStringLiteral("Go"));

    auto *combo = qobject_cast<QComboBox *>(items.value(QStringLiteral("cmb_rate")));
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("400k"));

    auto *progress = qobject_cast<QProgressBar *>(items.value(QStringLiteral("progress_comm_status")));
    QVERIFY(progress);
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    QCOMPARE(progress->value(), 0);
    QCOMPARE(progress->minimumSize(), QSize(300, 20));
    QCOMPARE(progress->maximumSize(), QSize(300, 20));
    QVERIFY(progress->isTextVisible());
    QCOMPARE(progress->orientation(), Qt::Horizontal);
    QVERIFY(progress->styleSheet().startsWith(QStringLiteral("QProgressBar{border: 1px solid #FFFFFF;")));

    // A known style gives the item's own font; any other the bar font.
    const QFont mode_font = items.value(QStringLiteral("lbl_mode_status"))->font();
    QCOMPARE(mode_font.family(), QStringLiteral("Courier"));
    QCOMPARE(mode_font.pointSize(), 11);
    QCOMPARE(mode_font.weight(), int(QFont::Bold));
    // The cast gives both list elements the type QWidget *, without which the element type of the
    // braced list could not be deduced.
    for (QWidget *item : {items.value(QStringLiteral("txt_note")), static_cast<QWidget *>(copy_right)}) {
        QCOMPARE(item->font().family(), g_font_bar.font().family());
        QCOMPARE(item->font().pointSize(), 8);
        QCOMPARE(item->font().weight(), int(QFont::Bold));
    }

    // isAncestorOf() accepts any depth, which is needed because the items sit in a row widget
    // inside the status bar.
    for (QWidget *widget : items) {
        QVERIFY(widget == nullptr || window.statusBar()->isAncestorOf(widget));
    }
}

void TestBarBuilder::status_items_and_spacers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stretch");
    QTest::addColumn<int>("spacer_stretch");  // -1: no spacer just before
    QTest::newRow("column 1, no spacer") << "lbl_copy_right" << 1 << -1;
    QTest::newRow("spacer of 2") << "lbl_mode_status" << 0 << 2;
    QTest::newRow("space_length 0") << "txt_note" << 0 << -1;
    // An unusable space_length counts as no spacer and leaves the item itself in place.
    QTest::newRow("space_length not a number") << "btn_go" << 0 << -1;
}

void TestBarBuilder::status_items_and_spacers()
{
    QFETCH(QString, name);
    QFETCH(int, stretch);
    QFETCH(int, spacer_stretch);

    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());
    // Of the items in this layout, only lbl_mode_status has a spacer before it, hence one in all.
    QCOMPARE(spacer_count(&window, bars.status_widgets), 1);

    QWidget *item = bars.status_widgets.value(name);
    int index = -1;
    QBoxLayout *layout = status_layout_of(window.statusBar(), item, &index);
    QVERIFY(layout);
    QCOMPARE(layout->stretch(index), stretch);
    // The first item has no neighbour before it, and itemAt(-1) would give null, so the index is
    // checked first.
    auto *before = qobject_cast<QLabel *>(index > 0 ? layout->itemAt(index - 1)->widget() : nullptr);
    // The neighbour may be an ordinary label item; it is a spacer only when status_widgets does
    // not list it.
    const bool spacer_before = before != nullptr && !bars.status_widgets.values().contains(before);
    QCOMPARE(spacer_before, spacer_stretch >= 0);
    if (spacer_before) {
        QCOMPARE(layout->stretch(index - 1), spacer_stretch);
    }
}

void TestBarBuilder::triggered_action_reaches_bound_operation()
{
    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());

    entry(top_menu(&window, 1)->actions().first()->menu(), QStringLiteral("Txt2Bin"))->trigger();
    QCOMPARE(window.calls.size(), 1);
    QCOMPARE(window.calls.first().name, QStringLiteral("menu_tool_txt2bin"));
    // The value is the checked state that triggered() carries, which is false for an action that
    // cannot be checked.
    QCOMPARE(window.calls.first().value.type(), QVariant::Bool);
    QCOMPARE(window.calls.first().value.toBool(), false);
    QCOMPARE(window.calls.first().source, QStringLiteral("Txt2Bin"));

    // A slot name the map does not hold, and an action without one.
    entry(top_menu(&window, 0), QStringLiteral("Exit"))->trigger();
    entry(top_menu(&window, 1)->actions().first()->menu(), QStringLiteral("Bin2H"))->trigger();
    // Still one call: neither of the two triggers above reached the window.
    QCOMPARE(window.calls.size(), 1);

    QAction *open = entry(top_menu(&window, 0), QStringLiteral("Open"));
    // Made checkable only after the build. trigger() flips the state before it emits, so the first
    // trigger carries true, which shows that the value comes from the signal and is not fixed when
    // the action is bound.
    open->setCheckable(true);
    open->trigger();
    QCOMPARE(window.calls.size(), 2);
    QCOMPARE(window.calls.last().name, QStringLiteral("menu_file_open"));
    QCOMPARE(window.calls.last().value, QVariant(true));
}

void TestBarBuilder::window_without_control_map_gets_unbound_actions()
{
    // A plain QMainWindow is no CQvControlHost, so there is nothing to bind to. The menus are
    // built all the same, and the trigger has only to return without harm.
    QMainWindow window;
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());
    QAction *open = entry(top_menu(&window, 0), QStringLiteral("Open"));
    QVERIFY(open);
    open->trigger();

    CQvBarLayout no_window(nullptr, fixture(QStringLiteral("bar_layout.xml")), QString());
    // is_loaded() speaks of the file and not of the window: the layout loads even though there is
    // nowhere to build it.
    QVERIFY(no_window.is_loaded());
    QVERIFY(no_window.status_widgets.isEmpty());
}

void TestBarBuilder::unusable_layout_builds_nothing_data()
{
    add_unusable_layout_rows(fixture(QStringLiteral("bar_layout.xml")));
}

void TestBarBuilder::unusable_layout_builds_nothing()
{
    QFETCH(QString, file);
    QFETCH(QString, digest);
    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, file, digest);
    QVERIFY(!bars.is_loaded());
    QVERIFY(menu_titles(&window).isEmpty());
    QVERIFY(bars.status_widgets.isEmpty());
    QVERIFY(window.findChildren<QAction *>().isEmpty());
    QVERIFY(!bars.set_action_enabled(QStringLiteral("Open"), false));
    // An explicit build after a failed load must add nothing either.
    bars.build(&window);
    QVERIFY(menu_titles(&window).isEmpty());
}

void TestBarBuilder::layout_that_is_no_regular_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("with_digest");  // else as in debug mode, without one
    // Four kinds, each with and without a digest, make eight rows.
    for (const char *kind : {"named pipe", "link to a named pipe", "folder", "device"}) {
        QTest::addRow("%s", kind) << kind << false;
        QTest::addRow("%s, with the layout's digest", kind) << kind << true;
    }
}

// The layout files are named in the program's table: a name that stands
// for a pipe nobody writes, a folder or a device is refused at once and
// builds nothing; the window is never held in open(2). A reader that
// waits for the pipe is let go once the bound is out.
void TestBarBuilder::layout_that_is_no_regular_file()
{
    QFETCH(QString, kind);
    QFETCH(bool, with_digest);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.xml"));
    CQvIdlePipe idle(pipe, 10000);
    QVERIFY(idle.made());
    // The link and the folder are created under this name; the pipe and device rows point path
    // elsewhere.
    QString path = dir.filePath(QStringLiteral("layout.xml"));
    if (kind == QLatin1String("named pipe"))
        path = pipe;
    else if (kind == QLatin1String("link to a named pipe"))
        QVERIFY(QFile::link(pipe, path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("layout.xml")));
    else
        path = QStringLiteral("/dev/null");
    const QString digest = with_digest ? get_file_md5(fixture(QStringLiteral("bar_layout.xml"))) : QString();
    CQvTestHostWindow window(k_host_slots);
    QElapsedTimer timer;
    timer.start();
    CQvBarLayout bars(&window, path, digest);
    // Read straight after the constructor, so that only the load is timed. The limit of 5000 ms
    // lies below the pipe's 10000, so a load that waited until the pipe let it go fails the check.
    const qint64 took = timer.elapsed();
    idle.done();
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
    QVERIFY(!bars.is_loaded());
    QVERIFY(menu_titles(&window).isEmpty());
}

void TestBarBuilder::view_entries_show_and_hide_tool_bars()
{
    CQvTestHostWindow window(k_host_slots);
    QList<QPair<QString, bool>> shown;
    // Calls arrive here by way of the "menu_view" operation: the window passes the action's text
    // and checked state on to set_toolbar_visible(), which calls this function.
    window.toolbar_visibility = [&shown](const QString &title, bool visible) { shown.append({title, visible}); };
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());

    bars.add_view_actions({QStringLiteral("IICCfg"), QStringLiteral("ADBCfg")});
    QMenu *view = top_menu(&window, 2);
    QCOMPARE(view->actions().size(), 2);
    for (QAction *action : view->actions()) {
        QVERIFY(action->isCheckable());
        QVERIFY(action->isChecked());
    }

    // The entries start checked, so the first trigger reports false (hide) and the second true
    // (show), both under the title ADBCfg.
    view->actions().at(1)->trigger();
    view->actions().at(1)->trigger();
    // The inner parentheses keep the commas of the template arguments and braces from splitting
    // the macro's arguments.
    QCOMPARE(shown, (QList<QPair<QString, bool>>{{"ADBCfg", false}, {"ADBCfg", true}}));
    QVERIFY(bars.set_action_checked(QStringLiteral("IICCfg"), false));
    QVERIFY(!view->actions().at(0)->isChecked());
}

void TestBarBuilder::view_entries_need_a_menu_titled_view()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bars.xml"));
    // The title differs from "View" only in case, which is enough for it not to match. The root
    // element is Bars where the other generated layouts have Layout, and the file still loads.
    QVERIFY(write_layout(path, "<Bars><Menu><Menu name=\"view\"><Action name=\"x\"/></Menu></Menu></Bars>"));

    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, path, QString());
    QVERIFY(bars.is_loaded());
    bars.add_view_actions({QStringLiteral("IICCfg")});
    // Only the layout's own action x is there; the next check shows that the refused entry was not
    // registered by name either.
    QCOMPARE(top_menu(&window, 0)->actions().size(), 1);
    QVERIFY(!bars.set_action_checked(QStringLiteral("IICCfg"), true));
}

void TestBarBuilder::shortcuts_switch_together()
{
    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());
    QMenu *file_menu = top_menu(&window, 0);
    QAction *open = entry(file_menu, QStringLiteral("Open"));
    QAction *exit = entry(file_menu, QStringLiteral("Exit"));
    QAction *txt2bin = entry(top_menu(&window, 1)->actions().first()->menu(), QStringLiteral("Txt2Bin"));

    // Already on: the action the owner disabled stays so.
    QVERIFY(bars.set_action_enabled(QStringLiteral("Open"), false));
    // Shortcuts are on after a build, so this call changes nothing and does not touch Open.
    bars.set_shortcuts_enabled(true);
    QVERIFY(!open->isEnabled());

    bars.set_shortcuts_enabled(false);
    QVERIFY(!txt2bin->isEnabled());
    // Exit has no shortcut, so the switch leaves it alone.
    QVERIFY(exit->isEnabled());
    bars.set_shortcuts_enabled(true);
    // Open was disabled by name at the start, yet the change from off to on enables it: the switch
    // does not remember an earlier set_action_enabled(). An owner that wants the action off must
    // disable it again afterwards.
    QVERIFY(open->isEnabled());
    QVERIFY(txt2bin->isEnabled());
}

void TestBarBuilder::duplicate_names_reach_the_later_action()
{
    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());
    QMenu *help = top_menu(&window, 3);
    QCOMPARE(help->actions().size(), 2);
    // Both About actions exist in the menu, but a name leads to one action only, the later one;
    // the first can no longer be reached by name and stays enabled.
    QVERIFY(bars.set_action_enabled(QStringLiteral("About"), false));
    QVERIFY(entry(help, QStringLiteral("About"), 0)->isEnabled());
    QVERIFY(!entry(help, QStringLiteral("About"), 1)->isEnabled());
}

void TestBarBuilder::build_again_adds_a_second_copy()
{
    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, fixture(QStringLiteral("bar_layout.xml")), QString());
    // The constructor has already built once into this window. build() does not clear what is
    // there, so four menus become eight and one progress bar becomes two.
    bars.build(&window);
    QCOMPARE(menu_titles(&window).size(), 8);
    QCOMPARE(window.statusBar()->findChildren<QProgressBar *>().size(), 2);
}

void TestBarBuilder::thousands_of_status_items()
{
    // Built in one pass: every item in file order, each with its stretch,
    // and the status bar gives the row the sum of the stretches.
    QTemporaryDir dir;
    const int count = 4000;
    QByteArray text = "<Layout><Status>";
    // Item i shows its own number and has the stretch i % 3, so a misplaced item is noticed by its
    // text, its position or its stretch.
    for (int i = 0; i < count; ++i)
        text += "<Item name=\"lbl_" + QByteArray::number(i) + "\" content=\"" + QByteArray::number(i) + "\" column=\""
                + QByteArray::number(i % 3) + "\"/>";
    text += "</Status></Layout>";
    const QString path = dir.filePath(QStringLiteral("many.xml"));
    QVERIFY(write_layout(path, text));

    CQvTestHostWindow window(k_host_slots);
    CQvBarLayout bars(&window, path, get_file_md5(path));
    QCOMPARE(bars.status_widgets.size(), count);
    int index = -1;
    // The row is found through its first item; the layout returned is that of the row widget, not
    // of the status bar.
    QBoxLayout *row = status_layout_of(window.statusBar(), bars.status_widgets.value(QStringLiteral("lbl_0")), &index);
    QVERIFY(row);
    QCOMPARE(index, 0);
    for (int i : {1, 2, 1234, count - 1}) {
        QWidget *item = bars.status_widgets.value(QStringLiteral("lbl_%1").arg(i));
        // No item asks for a spacer, so the position in the row equals the item number; item 1234,
        // for example, has the stretch 1234 % 3 = 1.
        QCOMPARE(row->indexOf(item), i);
        QCOMPARE(row->stretch(i), i % 3);
        QCOMPARE(qobject_cast<QLabel *>(item)->text(), QString::number(i));
    }
    QWidget *row_widget = row->parentWidget();
    int row_index = -1;
    // The same search one level up: the row widget is itself an item of another layout in the
    // status bar.
    QBoxLayout *bar = status_layout_of(window.statusBar(), row_widget, &row_index);
    QVERIFY(bar);
    int stretch_sum = 0;
    for (int i = 0; i < count; ++i)
        stretch_sum += i % 3;
    // Items 0 to 3998 form 1333 groups of 0 + 1 + 2, and item 3999 adds 0, which makes 3999.
    QCOMPARE(bar->stretch(row_index), stretch_sum);
}

// Creates the QApplication that the widgets need before it runs the tests.
QTEST_MAIN(TestBarBuilder)
#include "test_bar_builder.moc"
