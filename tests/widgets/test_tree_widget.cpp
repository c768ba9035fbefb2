/*
 * Checks a widget that pairs a tree of page titles with a tab widget holding the pages. Each test
 * builds its page records with make_pages, hands them to the constructor and compares the tree,
 * the tabs and the stored records, which have to grow together. Clicks on the tree must switch the
 * tab, the button must hide and show the tree, and the tree's width must follow its widest title.
 */
#include "widgets/tab.h"
#include "widgets/tree_widget.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Fills each record in field order: a new label as the page, the title, a fixed text, and a tip
// made from the title, so "EQ" gets "EQ tip".
QList<SQvTreePage> make_pages(const QStringList &titles)
{
    QList<SQvTreePage> pages;
    for (const QString &title : titles)
        pages.append({new QLabel(title), title, QStringLiteral("spare"), title + QStringLiteral(" tip")});
    return pages;
}

// Measures the bounding box in the default font, not the text advance; width_rule expects the tree
// to be sized by the same measure.
int text_width(const QString &text)
{
    return QFontMetrics(QFont()).boundingRect(text).width();
}
}  // namespace

class TestTreeWidget : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void click_shows_page_data();
    void click_shows_page();
    void hide_button_toggles();
    void width_rule();
};

void TestTreeWidget::construction()
{
    CQvTreeWidget widget(nullptr, "dsp", make_pages({"Mixer", "EQ", "Limiter"}));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    QTreeWidget *tree = widget.tree();
    QCOMPARE(tree->topLevelItemCount(), 3);
    QStringList titles;
    for (int i = 0; i < 3; ++i)
        titles << tree->topLevelItem(i)->text(0);
    QCOMPARE(titles, QStringList({"Mixer", "EQ", "Limiter"}));
    QCOMPARE(tree->topLevelItem(1)->toolTip(0), QString("EQ tip"));
    QCOMPARE(tree->topLevelItem(1)->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(tree->header()->isHidden());
    QCOMPARE(tree->contextMenuPolicy(), Qt::NoContextMenu);

    CQvTab *tab = widget.tab();
    QCOMPARE(tab->name(), QString("dsp.tab"));
    // Children of an unshown window are not visible either, so this check means something only
    // after the window is exposed.
    QVERIFY(!tab->tabBar()->isVisible());
    QCOMPARE(tab->count(), 3);
    QCOMPARE(tab->currentIndex(), 0);
    QCOMPARE(widget.hide_button()->width(), 10);

    // An empty name must give an empty tab name, not ".tab", and an empty page list is accepted.
    CQvTreeWidget unnamed(nullptr, QString(), {});
    QCOMPARE(unnamed.tab()->name(), QString());
    QCOMPARE(unnamed.tree()->topLevelItemCount(), 0);
}

void TestTreeWidget::click_shows_page_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<int>("shown");

    QTest::newRow("third entry") << QStringList({"A", "B", "C"}) << 2 << 2;
    // Pages are chosen by title, not by row: both entries are called "A", so a click on row 0
    // shows tab 2, the last page of that title.
    QTest::newRow("shared title, the later page") << QStringList({"A", "B", "A"}) << 0 << 2;
}

void TestTreeWidget::click_shows_page()
{
    QFETCH(QStringList, titles);
    QFETCH(int, clicked);
    QFETCH(int, shown);

    CQvTreeWidget widget(nullptr, "dsp", make_pages(titles));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QTreeWidget *tree = widget.tree();
    // The item rectangle is in viewport coordinates, so the click goes to the viewport and not to
    // the tree itself.
    const QRect rect = tree->visualItemRect(tree->topLevelItem(clicked));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCOMPARE(widget.tab()->currentIndex(), shown);
}

void TestTreeWidget::hide_button_toggles()
{
    CQvTreeWidget widget(nullptr, "dsp", make_pages({"A"}));
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QToolButton *button = widget.hide_button();
    QCOMPARE(button->text(), QString("<"));
    QCOMPARE(button->toolTip(), QString("Hide DSP directory"));

    button->click();
    QVERIFY(widget.tree_hidden());
    QVERIFY(!widget.tree()->isVisible());
    QCOMPARE(button->text(), QString(">"));
    QCOMPARE(button->toolTip(), QString("Show DSP directory"));

    button->click();
    QVERIFY(!widget.tree_hidden());
    QVERIFY(widget.tree()->isVisible());
    QCOMPARE(button->text(), QString("<"));
    QCOMPARE(button->toolTip(), QString("Hide DSP directory"));
}

void TestTreeWidget::width_rule()
{
    const QString long_title = QStringLiteral("Dynamic range compressor");
    CQvTreeWidget widget(nullptr, "dsp", make_pages({"EQ", long_title}));
    QCOMPARE(widget.tree()->width(), text_width(long_title) + 60);
    // Equal minimum and maximum fix the width, so a layout cannot stretch or shrink the tree.
    QCOMPARE(widget.tree()->minimumWidth(), widget.tree()->maximumWidth());

    const QString longer = long_title + QStringLiteral(" with side chain");
    QVERIFY(widget.add_page(longer, new QLabel, "tip"));
    QCOMPARE(widget.tree()->width(), text_width(longer) + 60);
    QCOMPARE(widget.pages().size(), 3);
    QCOMPARE(widget.pages().last().title, longer);
    QVERIFY(widget.pages().last().tool_tip.isEmpty());  // the stored record keeps no tool tip
    QCOMPARE(widget.tree()->topLevelItem(2)->toolTip(0), QString("tip"));

    // An entry with its own font is measured in that font.
    QFont big;
    big.setPixelSize(400);
    // Makes sure the two letters at 400 pixels really are wider than the longest title, or the
    // check below would not show which font was used.
    QVERIFY(QFontMetrics(big).boundingRect("EQ").width() > text_width(longer));
    widget.tree()->topLevelItem(0)->setFont(0, big);
    // "X" is narrow, so the new width can come only from measuring the older entries again, each
    // in its own font.
    QVERIFY(widget.add_pages(make_pages({"X"})));
    QCOMPARE(widget.tree()->width(), QFontMetrics(big).boundingRect("EQ").width() + 60);
    QCOMPARE(widget.tab()->count(), 4);
    QCOMPARE(widget.tree()->topLevelItemCount(), 4);
}

QTEST_MAIN(TestTreeWidget)
#include "test_tree_widget.moc"
