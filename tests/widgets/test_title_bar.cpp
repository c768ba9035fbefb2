/*
 * Checks the title bar CQvTitleBar on a plain widget and as part of CQvCustomWindow. SFramedWindow
 * joins a bar to a window by hand; the tests then click its buttons, double-click the bar or
 * change the window's title and icon, and look at the window's state or at the bar's labels. The
 * custom window brings its own bar, and there the tests look at the layout and at dragging, with
 * mouse events sent straight to the widgets by send_mouse(). The working directory has to be set
 * first, which initTestCase() does.
 */
#include "widgets/custom_window.h"
#include "widgets/title_bar.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/test_paths.h"

namespace {
// A window with a title bar installed the way the windows of the program do it.
struct SFramedWindow
{
    explicit SFramedWindow(bool with_minimize = true, bool with_maximize = true, bool with_close = true)
    {
        window.resize(300, 200);
        bar = new CQvTitleBar(&window, with_minimize, with_maximize, with_close);
        // Title and icon changes reach a window as events; the filter lets the bar see them there.
        window.installEventFilter(bar);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(bar);
        layout->addStretch();
    }

    QWidget window;
    // Belongs to the window as its child widget, so it must not be deleted here.
    CQvTitleBar *bar = nullptr;
};

// Takes a position local to the widget and works out the global one from where the widget is at
// that moment, which matters once a drag has moved the window.
void send_mouse(QWidget *to, QEvent::Type type, Qt::MouseButton button, const QPoint &pos)
{
    // The last button argument is the set still held down. After a release that is none, while a
    // press or a move passes the given button as held.
    QMouseEvent event(type, pos, to->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}
}  // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttons_data();
    void buttons();
    void close_only_ignores_double_click();
    void double_click_toggles_maximised();
    void follows_title_and_icon();
    void button_actions();
    void custom_window_layout();
    void custom_window_drag_data();
    void custom_window_drag();
};

void TestTitleBar::initTestCase()
{
    // Applies to the whole process and runs before the other tests, so that relative picture paths
    // resolve from this directory when the bars are built.
    QVERIFY(QDir::setCurrent(qv_source_dir() + QStringLiteral("/resources/program")));
}

void TestTitleBar::buttons_data()
{
    QTest::addColumn<QString>("object_name");
    QTest::addColumn<QString>("tool_tip");

    QTest::newRow("minimise") << "minimizeButton"
                              << "Minimize";
    QTest::newRow("maximise") << "maximizeButton"
                              << "Maximize";
    QTest::newRow("close") << "closeButton"
                           << "Close";
}

void TestTitleBar::buttons()
{
    QFETCH(QString, object_name);
    QFETCH(QString, tool_tip);

    // A bar can be built without a window to control.
    CQvTitleBar bar(nullptr, true, true, true);
    QCOMPARE(bar.height(), 30);
    auto *button = bar.findChild<QPushButton *>(object_name);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), tool_tip);
    QCOMPARE(button->size(), QSize(30, 30));
    QVERIFY(button->isFlat());
    QVERIFY(!button->icon().isNull());  // picture from the Resource folder
}

void TestTitleBar::close_only_ignores_double_click()
{
    SFramedWindow framed(false, false, true);
    framed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    QVERIFY(!framed.bar->minimize_button());
    QVERIFY(!framed.bar->maximize_button());
    // The accessors above return null; the search by name shows that the buttons were not created
    // at all, rather than just left out of the accessors.
    QVERIFY(!framed.bar->findChild<QPushButton *>("minimizeButton"));
    QVERIFY(!framed.bar->findChild<QPushButton *>("maximizeButton"));
    QVERIFY(framed.bar->close_button());

    // With no maximise button the same gesture that toggles a full bar must leave the window as it
    // is, neither maximised nor closed.
    QTest::mouseDClick(framed.bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
    QVERIFY(!framed.window.isMaximized());
    QVERIFY(framed.window.isVisible());
}

void TestTitleBar::double_click_toggles_maximised()
{
    SFramedWindow framed;
    QPushButton *maximize = framed.bar->maximize_button();
    framed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    framed.window.resize(320, 220);
    // The property names what the next click will do, not the present state: "maximize" while the
    // window is normal, "restore" once it is maximised. The tool tip changes along with it.
    QCOMPARE(maximize->property("maximizeProperty").toString(), QString("maximize"));

    QTest::mouseDClick(framed.bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
    QVERIFY(framed.window.isMaximized());
    QCOMPARE(maximize->toolTip(), QString("Restore"));
    QCOMPARE(maximize->property("maximizeProperty").toString(), QString("restore"));

    QTest::mouseDClick(framed.bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
    QVERIFY(!framed.window.isMaximized());
    QCOMPARE(maximize->toolTip(), QString("Maximize"));
    QCOMPARE(maximize->property("maximizeProperty").toString(), QString("maximize"));
}

void TestTitleBar::follows_title_and_icon()
{
    SFramedWindow framed;
    framed.window.setWindowTitle("Register map");
    QCOMPARE(framed.bar->title_label()->text(), QString("Register map"));

    QPixmap red(16, 16);
    // One flat colour, so the sampled pixel stays red even if the label shows the icon at another
    // size.
    red.fill(Qt::red);
    framed.window.setWindowIcon(QIcon(red));
    const QPixmap shown = framed.bar->icon_label()->pixmap(Qt::ReturnByValue);
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.toImage().pixelColor(5, 5), QColor(Qt::red));
}

void TestTitleBar::button_actions()
{
    SFramedWindow framed;
    framed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));

    framed.bar->maximize_button()->click();
    QVERIFY(framed.window.isMaximized());
    framed.bar->maximize_button()->click();
    QVERIFY(!framed.window.isMaximized());
    framed.bar->minimize_button()->click();
    QVERIFY(framed.window.isMinimized());
    // Undoes the minimising, so that closing acts on a normal window. Close comes last because it
    // hides the window the other buttons need.
    framed.window.showNormal();
    framed.bar->close_button()->click();
    QVERIFY(!framed.window.isVisible());
}

void TestTitleBar::custom_window_layout()
{
    CQvCustomWindow window;
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    CQvTitleBar *bar = window.title_bar();
    QVERIFY(bar);
    QVERIFY(bar->close_button());
    QVERIFY(!bar->minimize_button());
    QVERIFY(!bar->maximize_button());
    // The bar is the first item, with the content below it and no gap; the margins leave a
    // two-pixel edge around both.
    QCOMPARE(window.window_layout()->itemAt(0)->widget(), bar);
    QCOMPARE(window.window_layout()->spacing(), 0);
    QCOMPARE(window.window_layout()->contentsMargins(), QMargins(2, 2, 2, 2));
    // No event filter is installed by the test here: the window connects its own bar.
    window.setWindowTitle("Tips");
    QCOMPARE(bar->title_label()->text(), QString("Tips"));
}

void TestTitleBar::custom_window_drag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("press_on_bar");
    QTest::addColumn<int>("moved_by");

    QTest::newRow("left on the body") << int(Qt::LeftButton) << false << 40;
    QTest::newRow("left on the title bar") << int(Qt::LeftButton) << true << 40;
    QTest::newRow("right on the body") << int(Qt::RightButton) << false << 0;
}

void TestTitleBar::custom_window_drag()
{
    QFETCH(int, button);
    QFETCH(bool, press_on_bar);
    QFETCH(int, moved_by);

    CQvCustomWindow window;
    window.resize(300, 200);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read after the window is exposed, as the window system may have placed it elsewhere than
    // asked.
    const QPoint start = window.pos();
    const auto mouse_button = Qt::MouseButton(button);

    // A press on the title bar is handed on to the window (the system move
    // is refused offscreen, so the window's own drag takes it).
    if (press_on_bar)
        send_mouse(window.title_bar(), QEvent::MouseButtonPress, mouse_button, QPoint(50, 10));
    else
        send_mouse(&window, QEvent::MouseButtonPress, mouse_button, QPoint(50, 100));
    // The moves go to the window, so a press on the bar is converted to window coordinates. With
    // the bar inside the two-pixel margins, (50, 10) on it becomes (52, 12).
    const QPoint pressed_at = press_on_bar ? window.title_bar()->mapTo(&window, QPoint(50, 10)) : QPoint(50, 100);
    send_mouse(&window, QEvent::MouseMove, mouse_button, pressed_at + QPoint(40, 0));
    // The same local point now lies 40 pixels further right on the screen if the window has moved.
    // The comparison below therefore also shows that the release does not drag the window any
    // further.
    send_mouse(&window, QEvent::MouseButtonRelease, mouse_button, pressed_at + QPoint(40, 0));
    QCOMPARE(window.pos(), start + QPoint(moved_by, 0));

    // After the release further moves do nothing.
    send_mouse(&window, QEvent::MouseMove, Qt::NoButton, pressed_at + QPoint(80, 0));
    QCOMPARE(window.pos(), start + QPoint(moved_by, 0));
}

QTEST_MAIN(TestTitleBar)
#include "test_title_bar.moc"
