/*
 * Checks a button group widget through its public interface: which button looks selected, which
 * clicks are reported, how the layout direction is chosen and what a new item list replaces.
 * make_items() builds the input lists, and looks() turns the icons and styles of a group into a
 * short string that a test can compare whole. The icons are named by relative paths, so
 * initTestCase() has to set the current directory before a test loads them.
 */
#include "widgets/button_group.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "support/test_paths.h"

namespace {
// The icon paths use backslashes while looks() loads the same picture with a forward slash, so its
// comparison matches only if both spellings reach one file.
const QString k_plain = QStringLiteral(".\\Resource\\minus.png");
const QString k_checked = QStringLiteral(".\\Resource\\close.png");
const QString k_style = QStringLiteral("background: grey");
const QString k_selected_style = QStringLiteral("background: green");

// make_items(3) gives the texts "item 0" to "item 2" and the tips "tip 0" to "tip 2". The prefix
// changes the texts only.
QList<SQvButtonItem> make_items(int count, const QString &prefix = QStringLiteral("item"))
{
    QList<SQvButtonItem> items;
    for (int i = 0; i < count; ++i)
        items.append({k_plain, k_checked, QStringLiteral("%1 %2").arg(prefix).arg(i), QStringLiteral("tip %1").arg(i)});
    return items;
}

QImage image_of(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Which look each button shows: 'c' checked icon and selected style, 'p' the plain ones.
QString looks(const CQvButtonGroup &group)
{
    // Icons are compared as 16x16 images because QIcon has no equality operator. A button whose
    // icon and style disagree yields '?', which no expected string contains, so a half-applied
    // change fails the comparison.
    QString result;
    const QImage checked = image_of(QIcon(QStringLiteral("Resource/close.png")));
    for (int i = 0; i < group.item_count(); ++i) {
        const QAbstractButton *button = group.button_group()->button(i);
        const bool checked_icon = image_of(button->icon()) == checked;
        const bool selected_style = button->styleSheet() == k_selected_style;
        result += checked_icon && selected_style ? 'c' : (!checked_icon && !selected_style ? 'p' : '?');
    }
    return result;
}
}  // namespace

class TestButtonGroup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selection_data();
    void selection();
    void set_current_index_keeps_checks();
    void layout_direction_fixed();
    void items_and_texts();
    void set_items_rebuilds();
};

void TestButtonGroup::initTestCase()
{
    QVERIFY(QDir::setCurrent(qv_source_dir() + QStringLiteral("/resources/program")));
}

void TestButtonGroup::selection_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("looks_before");
    QTest::addColumn<QString>("looks_after");
    QTest::addColumn<QList<uint>>("reported");

    // The second click lands on the button that is already current, so two clicks give one report.
    QTest::newRow("1 then 2, 2 again") << 1 << QList<int>({2, 2}) << "pcp"
                                       << "ppc" << QList<uint>({2});
    // A start index that matches no button leaves all three unchecked and plain, so even the first
    // click is a change.
    QTest::newRow("start beyond the items") << 5 << QList<int>({0}) << "ppp"
                                            << "cpp" << QList<uint>({0});
    QTest::newRow("negative start") << -1 << QList<int>({1, 0}) << "ppp"
                                    << "cpp" << QList<uint>({1, 0});
}

// Compares looks and check marks before the clicks, then looks, reported indexes and current index
// after them. With a start of 5 or -1, i == start is false for each button, so the loop expects no
// check mark.
void TestButtonGroup::selection()
{
    QFETCH(int, start);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, looks_before);
    QFETCH(QString, looks_after);
    QFETCH(QList<uint>, reported);

    CQvButtonGroup group(nullptr, make_items(3), start, true, true, k_style, k_selected_style);
    QCOMPARE(looks(group), looks_before);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(group.button_group()->button(i)->isChecked(), i == start);

    QSignalSpy spy(&group, &CQvButtonGroup::m_button_changed);
    for (int index : clicks)
        group.button_group()->button(index)->click();

    QCOMPARE(looks(group), looks_after);
    QList<uint> got;
    for (const QList<QVariant> &args : spy)
        got.append(args.at(0).toUInt());
    QCOMPARE(got, reported);
    QCOMPARE(group.current_index(), clicks.last());
}

// Setting the index in code moves the look and emits the signal once, but does not touch the check
// marks. Repeating the same index emits nothing.
void TestButtonGroup::set_current_index_keeps_checks()
{
    CQvButtonGroup group(nullptr, make_items(3), 0, true, true, k_style, k_selected_style);
    QSignalSpy spy(&group, &CQvButtonGroup::m_button_changed);
    group.set_current_index(2);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(group.current_index(), 2);
    QCOMPARE(looks(group), QString("ppc"));
    QVERIFY(group.button_group()->button(0)->isChecked());  // the check mark stays where it was
    group.set_current_index(2);
    QCOMPARE(spy.count(), 1);
}

// There is no layout until set_vertical() is first called. That first call fixes the direction:
// the later false leaves the group vertical.
void TestButtonGroup::layout_direction_fixed()
{
    CQvButtonGroup group(nullptr, make_items(3), 0);
    QVERIFY(!group.layout());
    QVERIFY(!group.is_vertical());
    group.set_vertical(true);
    group.set_vertical(false);
    QVERIFY(group.is_vertical());
    auto *layout = qobject_cast<QVBoxLayout *>(group.layout());
    QVERIFY(layout);
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->spacing(), 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(layout->itemAt(i)->widget(), group.button_group()->button(i));
}

void TestButtonGroup::items_and_texts()
{
    CQvButtonGroup group(nullptr, make_items(3), 0);
    QCOMPARE(group.item_count(), 3);
    QCOMPARE(group.item_text(2), QString("item 2"));
    QCOMPARE(group.item_tool_tip(1), QString("tip 1"));
    // Index 3 is one past the last item and must give an empty string.
    QCOMPARE(group.item_text(3), QString());
    QCOMPARE(group.item_tool_tip(3), QString());
    QCOMPARE(group.button_group()->button(1)->text(), QString("item 1"));
    QCOMPARE(group.button_group()->button(1)->toolTip(), QString("tip 1"));
    // Without swapped icons and styles the buttons stay plain.
    QVERIFY(group.button_group()->button(0)->icon().isNull());
    QVERIFY(group.button_group()->button(0)->styleSheet().isEmpty());
    QVERIFY(group.button_group()->exclusive());
}

void TestButtonGroup::set_items_rebuilds()
{
    CQvButtonGroup group(nullptr, make_items(3), 0);
    group.set_vertical(false);
    QPointer<QAbstractButton> old_button = group.button_group()->button(0);

    group.set_items(make_items(2, "new"), 1);
    // deleteLater() only posts an event, and no event loop runs here, so the deletion is delivered
    // by hand before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!old_button);
    QCOMPARE(group.button_group()->buttons().size(), 2);
    QCOMPARE(group.layout()->count(), 2);
    // The horizontal direction chosen before set_items() still holds for the new buttons.
    QVERIFY(qobject_cast<QHBoxLayout *>(group.layout()));
    QCOMPARE(group.button_group()->button(0)->text(), QString("new 0"));
    QVERIFY(group.button_group()->button(1)->isChecked());

    // A click on a new button is reported as before.
    QSignalSpy spy(&group, &CQvButtonGroup::m_button_changed);
    group.button_group()->button(0)->click();
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestButtonGroup)
#include "test_button_group.moc"
