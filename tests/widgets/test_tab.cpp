/*
 * Checks the tab widget: parsing of position and shape names, icons, page replacement, the refresh
 * button and index reporting. Bad names are judged by the text captured from standard output
 * together with the position or shape that results. Pages come from make_pages, and index changes
 * are followed with a QSignalSpy attached after construction. Icon lookup relies on the working
 * folder that initTestCase sets before the first test.
 */
#include "support/stdout_capture.h"
#include "widgets/tab.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "support/test_paths.h"

namespace {
// record_refresh is a plain function with no object to store its calls in, so they go to this
// global. It outlives a data row, and refresh_button() must clear it first.
QList<int> g_refresh_calls;
void record_refresh(int index)
{
    g_refresh_calls.append(index);
}

const QString k_icon = QStringLiteral(".\\Resource\\close.png");

// Makes one page per entry of icons, where an empty string means no icon. Numbering restarts at 0
// on each call, so two calls both produce a "page 0". The labels have no parent until a tab widget
// takes them.
QList<SQvTabPage> make_pages(const QStringList &icons)
{
    QList<SQvTabPage> pages;
    for (int i = 0; i < icons.size(); ++i)
        pages.append({new QLabel(QString::number(i)), QStringLiteral("page %1").arg(i), icons.at(i)});
    return pages;
}

const QString k_error = QStringLiteral("ValueError: Set tab position with an invalid value '%1'");
}  // namespace

class TestTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void position_data();
    void position();
    void shape_data();
    void shape();
    void icons_per_entry();
    void set_pages_replaces();
    void refresh_button_data();
    void refresh_button();
    void built_quietly();
};

void TestTab::initTestCase()
{
    // Pictures are found relative to the working folder, as in the program folder.
    QVERIFY(QDir::setCurrent(qv_source_dir() + QStringLiteral("/resources/program")));
}

// An empty printed column marks an accepted name, whatever its letter case. Unknown names expect
// the message and, on a new tab widget, North.
void TestTab::position_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("printed");

    QTest::newRow("north") << "north" << int(QTabWidget::North) << "";
    QTest::newRow("North") << "North" << int(QTabWidget::North) << "";
    QTest::newRow("NORTH") << "NORTH" << int(QTabWidget::North) << "";
    QTest::newRow("WEST") << "WEST" << int(QTabWidget::West) << "";
    QTest::newRow("south") << "south" << int(QTabWidget::South) << "";
    QTest::newRow("East") << "East" << int(QTabWidget::East) << "";
    QTest::newRow("Top") << "Top" << int(QTabWidget::North) << k_error.arg("Top");
    // The name is decoded from UTF-8 on both sides, so the row fails if the printed message loses
    // the accented letter.
    QTest::newRow("non-ASCII, as UTF-8") << QString::fromUtf8("Nörd") << int(QTabWidget::North)
                                         << k_error.arg(QString::fromUtf8("Nörd"));
}

void TestTab::position()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(QString, printed);

    CQvStdoutCapture capture;
    CQvTab tab(nullptr, "tabs", 25, 25, text, "Rounded");
    QCOMPARE(capture.stop(), printed);
    QCOMPARE(int(tab.tabPosition()), expected);

    // Later calls change an existing position the same way.
    tab.set_tab_position("WEST");
    CQvStdoutCapture again;
    tab.set_tab_position(text);
    QCOMPARE(again.stop(), printed);
    QCOMPARE(int(tab.tabPosition()), printed.isEmpty() ? expected : int(QTabWidget::West));
}

void TestTab::shape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("printed");

    QTest::newRow("TRIANGULAR") << "TRIANGULAR" << int(QTabWidget::Triangular) << "";
    QTest::newRow("Rounded") << "Rounded" << int(QTabWidget::Rounded) << "";
    // A bad shape falls back to Rounded, and its message still speaks of the tab position; the row
    // fixes that exact wording.
    QTest::newRow("unknown, worded as position") << "Square" << int(QTabWidget::Rounded) << k_error.arg("Square");
}

void TestTab::shape()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(QString, printed);

    CQvStdoutCapture capture;
    CQvTab tab(nullptr, "tabs", 25, 25, "North", text);
    QCOMPARE(capture.stop(), printed);
    QCOMPARE(int(tab.tabShape()), expected);
}

void TestTab::icons_per_entry()
{
    CQvTab tab(nullptr, "tabs", 35, 35, "North", "Rounded", QString(), make_pages({k_icon, ""}));
    QCOMPARE(tab.iconSize(), QSize(35, 35));
    // add_pages appends, so the icon entries line up as icon, none, none, icon across the four
    // tabs.
    tab.add_pages(make_pages({"", k_icon}));

    QCOMPARE(tab.count(), 4);
    QCOMPARE(tab.pages().size(), 4);
    const QList<bool> has_icon = {true, false, false, true};
    // isNull() is true for a tab without an icon, so it must differ from has_icon. The index is
    // printed on failure, since the loop hides which tab it was.
    for (int i = 0; i < tab.count(); ++i)
        QVERIFY2(tab.tabIcon(i).isNull() != has_icon.at(i), qPrintable(QString::number(i)));
    QCOMPARE(tab.pages().at(3).icon, k_icon);
}

void TestTab::set_pages_replaces()
{
    QList<SQvTabPage> old_pages = make_pages({"", "", ""});
    // A QPointer turns null when its widget is deleted, so it can show later whether the page
    // survived the replacement.
    QPointer<QWidget> old_page = old_pages.at(1).page;
    CQvTab tab(nullptr, "tabs", 25, 25, "North", "Rounded", QString(), old_pages);
    QSignalSpy spy(&tab, &CQvTab::m_value_changed);

    tab.set_pages(make_pages({"", ""}));

    QCOMPARE(tab.count(), 2);
    QCOMPARE(tab.pages().size(), 2);
    QCOMPARE(tab.pages().at(0).title, QString("page 0"));
    QVERIFY(!spy.isEmpty());
    // Counted from the end, because removing three old tabs may report further index changes
    // first. The last two must be -1, when no tab is left, then 0.
    QCOMPARE(spy.at(spy.count() - 2).at(0).toInt(), -1);  // the old tabs are gone
    QCOMPARE(spy.last().at(0).toInt(), 0);                // the first new tab
    QCOMPARE(tab.current_index(), 0);
    QVERIFY(old_page);  // left the tabs, not deleted
    // The page is no longer among the tabs, so the test deletes it itself.
    delete old_page;
}

void TestTab::refresh_button_data()
{
    QTest::addColumn<bool>("with_handler");
    QTest::addColumn<bool>("set_later");
    QTest::addColumn<QList<int>>("calls");

    // The expected 0 and 2 are the tabs current at each click, so the handler must receive the
    // index at click time, not one fixed when it was set.
    QTest::newRow("handler given") << true << false << QList<int>({0, 2});
    QTest::newRow("handler set later") << false << true << QList<int>({0, 2});
    QTest::newRow("no handler") << false << false << QList<int>();
}

void TestTab::refresh_button()
{
    QFETCH(bool, with_handler);
    QFETCH(bool, set_later);
    QFETCH(QList<int>, calls);

    g_refresh_calls.clear();
    CQvTab tab(nullptr, "tabs", 25, 25, "North", "Rounded", QString(), make_pages({"", "", ""}), true,
               with_handler ? &record_refresh : nullptr);
    // Setting the handler after construction must work with the button that already exists.
    if (set_later)
        QVERIFY(tab.set_refresh_handler(&record_refresh));
    QPushButton *button = tab.refresh_button();
    QVERIFY(button);
    QCOMPARE(tab.cornerWidget(Qt::TopRightCorner), button);
    QCOMPARE(button->toolTip(), QString("Refresh current page"));

    button->click();
    // Switching through the tab bar changes the current page as a user's click on a tab would.
    tab.tabBar()->setCurrentIndex(2);
    button->click();
    // In the row without a handler both clicks must pass without effect, leaving the list empty.
    QCOMPARE(g_refresh_calls, calls);

    // Without the button a handler has nothing to run it.
    CQvTab plain(nullptr, "tabs", 25, 25, "North", "Rounded", QString(), {}, false, &record_refresh);
    QVERIFY(!plain.refresh_button());
    // Searching the children as well rules out a button that exists but is not returned by
    // refresh_button().
    QVERIFY(!plain.findChild<QPushButton *>());
}

void TestTab::built_quietly()
{
    // The tab widget reports its first current index while the pages go in,
    // before anything is connected: the stored index stays at its start value.
    CQvTab tab(nullptr, "tabs", 25, 25, "North", "Rounded", QString(), make_pages({"", ""}));
    QCOMPARE(tab.current_index(), 0);
    QCOMPARE(tab.currentIndex(), 0);
    QSignalSpy spy(&tab, &CQvTab::m_value_changed);
    // Moving to tab 1 gives the stored index a value other than its start value, so the match
    // proves that it follows the widget once construction is over.
    tab.setCurrentIndex(1);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    QCOMPARE(tab.current_index(), 1);
}

QTEST_MAIN(TestTab)
#include "test_tab.moc"
