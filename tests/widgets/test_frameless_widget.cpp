/*
 * Tests a frameless window: to which area a point belongs, how window states change its
 * resizability, and what presses, double clicks and foreign native events do to it. The hit test
 * is first run as a static function on a plain size, then through a widget that supplies its own
 * size and settings. Slots that need a native window show the widget and wait for its exposure
 * before they send events or compare geometry. Mouse events go to the QWindow behind the widget,
 * from where Qt hands them on to the widgets unless they are consumed first.
 */
#include "widgets/frameless_widget.h"
#include "widgets/window_compositing.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {
// A 400 by 30 title bar with a 30 by 30 button at its right end.
struct STitleBar
{
    // The button is a child of the bar, which deletes it. It covers x 370 to 399, so the free part
    // of the bar ends at x = 369.
    STitleBar()
    {
        bar.resize(400, 30);
        button = new QPushButton(&bar);
        button->setGeometry(370, 0, 30, 30);
    }
    QWidget bar;
    QPushButton *button = nullptr;
};
}  // namespace

class TestFramelessWidget : public QObject
{
    Q_OBJECT

private slots:
    void hit_test_data();
    void hit_test();
    void construction();
    void window_state_data();
    void window_state();
    void refused_system_move_is_harmless();
    void foreign_native_events();
};

void TestFramelessWidget::hit_test_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<bool>("with_title_bar");
    QTest::addColumn<int>("area");

    QTest::newRow("top-left corner") << QPoint(3, 3) << true << false << int(e_hit_top_left);
    QTest::newRow("bottom-left corner") << QPoint(3, 296) << true << false << int(e_hit_bottom_left);
    QTest::newRow("top-right corner") << QPoint(397, 3) << true << false << int(e_hit_top_right);
    QTest::newRow("bottom-right corner") << QPoint(393, 293) << true << false << int(e_hit_bottom_right);
    QTest::newRow("left edge") << QPoint(7, 150) << true << false << int(e_hit_left);
    QTest::newRow("right edge") << QPoint(397, 150) << true << false << int(e_hit_right);
    QTest::newRow("top edge") << QPoint(200, 0) << true << false << int(e_hit_top);
    QTest::newRow("bottom edge") << QPoint(200, 295) << true << false << int(e_hit_bottom);
    // The border comparisons are strict: x < 8 and x > 392 are edges, so columns 8 and 392 are the
    // first and last inside, and 292 is the last such row.
    QTest::newRow("x = border is inside") << QPoint(8, 150) << true << false << int(e_hit_client);
    QTest::newRow("x = w - border is inside") << QPoint(392, 150) << true << false << int(e_hit_client);
    QTest::newRow("y = h - border is inside") << QPoint(200, 292) << true << false << int(e_hit_client);
    QTest::newRow("middle, no title bar") << QPoint(200, 150) << true << false << int(e_hit_client);
    QTest::newRow("edge, not resizable") << QPoint(397, 150) << false << false << int(e_hit_client);
    QTest::newRow("title bar free area") << QPoint(100, 15) << true << true << int(e_hit_caption);
    // The button has to count as client area, or a press on it would be taken for one on the
    // caption instead of a click.
    QTest::newRow("button in the title bar") << QPoint(380, 15) << true << true << int(e_hit_client);
    QTest::newRow("edge wins over title bar") << QPoint(3, 3) << true << true << int(e_hit_top_left);
    QTest::newRow("corner is caption when fixed") << QPoint(3, 3) << false << true << int(e_hit_caption);
    QTest::newRow("below the title bar") << QPoint(100, 30) << true << true << int(e_hit_client);
}

void TestFramelessWidget::hit_test()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, resizable);
    QFETCH(bool, with_title_bar);
    QFETCH(int, area);

    // The bar has no parent and is not shown; placed at (0, 0), its coordinates match those of the
    // window, and its geometry alone must do.
    STitleBar title;
    const QWidget *bar = with_title_bar ? &title.bar : nullptr;
    QCOMPARE(int(CQvFramelessWidget::hit_test(pos, QSize(400, 300), 8, resizable, bar)), area);
}

void TestFramelessWidget::construction()
{
    CQvFramelessWidget widget;
    QVERIFY(widget.windowFlags() & Qt::FramelessWindowHint);
    // Translucent only where the window system composites (never offscreen).
    QCOMPARE(widget.testAttribute(Qt::WA_TranslucentBackground), qv_platform_composites());
    QCOMPARE(widget.testAttribute(Qt::WA_NoSystemBackground), qv_platform_composites());
    QCOMPARE(widget.border_width(), 8);
    QVERIFY(widget.resizable());
    QVERIFY(!widget.title_bar());

    // The widget's own settings drive the hit test in screen coordinates.
    widget.resize(400, 300);
    // x = 15 lies past the default border of 8 but within 20, so the left hit shows that the new
    // width is used.
    widget.set_border_width(20);
    QCOMPARE(widget.hit_test_global(widget.mapToGlobal(QPoint(15, 150))), e_hit_left);
    widget.set_resizable(false);
    QCOMPARE(widget.hit_test_global(widget.mapToGlobal(QPoint(15, 150))), e_hit_client);
}

void TestFramelessWidget::window_state_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("maximised") << "max";
    QTest::newRow("full screen") << "full";
    QTest::newRow("minimised") << "min";
}

void TestFramelessWidget::window_state()
{
    QFETCH(QString, state);

    CQvFramelessWidget widget;
    widget.resize(400, 300);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy spy(&widget, &CQvFramelessWidget::sig_window_state_change);
    const QPoint edge = widget.mapToGlobal(QPoint(397, 150));

    if (state == "max")
        widget.showMaximized();
    else if (state == "full")
        widget.showFullScreen();
    else
        widget.showMinimized();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(!widget.resizable());
    // With resizing off there are no edges, and no title bar is set, so the point is client area
    // wherever the new window geometry puts it.
    QCOMPARE(widget.hit_test_global(edge), e_hit_client);

    widget.set_resizable(true);  // overwritten by the next change
    widget.showNormal();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(widget.resizable());
    QCOMPARE(widget.hit_test_global(widget.mapToGlobal(QPoint(397, 150))), e_hit_right);
}

// Offscreen the window system refuses to move or resize: the press then
// goes on to the widgets as usual and nothing changes.
void TestFramelessWidget::refused_system_move_is_harmless()
{
    CQvFramelessWidget widget;
    widget.resize(400, 300);
    // Declared after the widget and so destroyed first: the bar then takes itself off its parent.
    // In the other order the widget would delete a child that lives on the stack.
    STitleBar title;
    title.bar.setParent(&widget);
    title.bar.move(0, 0);
    widget.set_title_bar(&title.bar);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    const QRect before = widget.geometry();

    // With a border of 8 these are the left edge, the free part of the title bar and the
    // bottom-right corner: two resizes and a move.
    for (const QPoint &pos : {QPoint(3, 150), QPoint(100, 15), QPoint(396, 296)}) {
        QMouseEvent press(QEvent::MouseButtonPress, pos, widget.mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget.windowHandle(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, widget.mapToGlobal(pos), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget.windowHandle(), &release);
    }
    QCOMPARE(widget.geometry(), before);
    QVERIFY(!widget.isMaximized());

    // A double click on the caption maximises and restores, as the system does.
    const QPoint caption(100, 15);
    // The first double click maximises, the second restores. The bar keeps its place and size, so
    // (100, 15) is caption both times, but its global position is mapped anew as the window may
    // have moved.
    for (bool maximised : {true, false}) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, caption, widget.mapToGlobal(caption), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget.windowHandle(), &dbl);
        QCOMPARE(widget.isMaximized(), maximised);
    }
}

// Only the Windows message hook is answered; other platforms' native events
// pass untouched and change nothing.
void TestFramelessWidget::foreign_native_events()
{
    struct SProbe : CQvFramelessWidget
    {
        using CQvFramelessWidget::nativeEvent;
    } widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Starts at a value other than 0, so that a handler writing a 0 result would be noticed.
    long result = 7;
    int message = 0;
    QVERIFY(!widget.nativeEvent("xcb_generic_event_t", &message, &result));
    QCOMPARE(result, 7L);
    QVERIFY(!widget.isMinimized());
}

QTEST_MAIN(TestFramelessWidget)
#include "test_frameless_widget.moc"
