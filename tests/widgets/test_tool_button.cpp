// Band point: left-button presses and releases, moves that report the
// cursor and keep the point inside its drag limits, hover highlight, its
// drawing and its context menu.

#include "widgets/tool_button.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Delivers a hand-made mouse event through sendEvent, so the handlers have run by the time it
// returns. The first button argument is the one that changed, the second the set still held. The
// QPointF position lets a test send half pixels.
void send_mouse(QWidget *widget, QEvent::Type type, const QPointF &pos, Qt::MouseButton button,
                Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos.toPoint()), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Renders the point into an image and samples (10, 10), the middle of its 20 x 20 area, where a
// filled circle differs from an unfilled one.
QColor centre_colour(CQvToolButton *point)
{
    return point->grab().toImage().pixelColor(10, 10);
}

}  // namespace

class TestToolButton : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void construction();
    void left_press_and_release();
    void other_buttons_emit_nothing();
    void move_keeps_inside_limits_and_reports_data();
    void move_keeps_inside_limits_and_reports();
    void hover_highlights_and_draws_centre();
    void context_menu_filled_once();
    void context_menu_disabled_stays_empty();

private:
    QWidget *m_view = nullptr;
    CQvToolButton *m_point = nullptr;
};

// QtTest calls this before each test function and each data row, so limits, menu entries and
// highlight start fresh.
void TestToolButton::init()
{
    m_view = new QWidget();
    m_view->resize(400, 300);
    m_point = new CQvToolButton(QStringLiteral("EQ1"), true, m_view);
    m_point->move(100, 100);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestToolButton::cleanup()
{
    // Deleting the parent deletes the point too, so m_point is cleared but not deleted.
    delete m_view;
    m_view = nullptr;
    m_point = nullptr;
}

void TestToolButton::construction()
{
    QCOMPARE(m_point->size(), QSize(20, 20));
    QCOMPARE(m_point->toolTip(), QStringLiteral("EQ1"));
    QCOMPARE(m_point->band_name(), QStringLiteral("EQ1"));
    QCOMPARE(m_point->contextMenuPolicy(), Qt::CustomContextMenu);
}

void TestToolButton::left_press_and_release()
{
    // Made after the point, the sibling is stacked above it and covers 90 to 129 on both axes,
    // which takes in the whole point at 100 to 119. Until the press raises the point, childAt(105,
    // 105) would find the sibling.
    auto *sibling = new QWidget(m_view);
    sibling->setGeometry(90, 90, 40, 40);
    sibling->show();
    QSignalSpy presses(m_point, &CQvToolButton::m_left_press);
    QSignalSpy clicks(m_point, &QAbstractButton::clicked);

    QTest::mousePress(m_point, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(presses.count(), 1);
    QCOMPARE(presses.at(0).at(0).toBool(), true);
    // Raised above the sibling that covered it.
    QCOMPARE(m_view->childAt(105, 105), m_point);

    QTest::mouseRelease(m_point, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(presses.count(), 2);
    QCOMPARE(presses.at(1).at(0).toBool(), false);
    // Releases stop at the point: the base class never sees a click.
    QCOMPARE(clicks.count(), 0);
}

void TestToolButton::other_buttons_emit_nothing()
{
    m_point->set_drag_limits(0, 0, 400, 300);
    QSignalSpy presses(m_point, &CQvToolButton::m_left_press);
    QSignalSpy moves(m_point, &CQvToolButton::m_current_pos);

    QTest::mousePress(m_point, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(m_point, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(presses.count(), 0);

    // Left held together with right, right alone, and no button: none of them is a drag. The next
    // test sends the case that is, left as the single button held.
    send_mouse(m_point, QEvent::MouseMove, QPointF(12, 12), Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    send_mouse(m_point, QEvent::MouseMove, QPointF(12, 12), Qt::NoButton, Qt::RightButton);
    send_mouse(m_point, QEvent::MouseMove, QPointF(12, 12), Qt::NoButton, Qt::NoButton);
    QCOMPARE(moves.count(), 0);
}

// The start column is where the point stands before the move event, snapped where it must stand
// after it.
void TestToolButton::move_keeps_inside_limits_and_reports_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QPoint>("snapped");

    // Limits: left 50, top 40, right 300, bottom 200.
    QTest::newRow("inside stays") << QPoint(100, 100) << QPoint(100, 100);
    // The point is 20 wide: at 290 its right edge would reach 310, past 300, so it goes back to
    // 300 - 20 = 280.
    QTest::newRow("past the right snaps to right - 20") << QPoint(290, 100) << QPoint(280, 100);
    QTest::newRow("on the left limit") << QPoint(50, 100) << QPoint(50, 100);
    QTest::newRow("left of the left limit") << QPoint(20, 100) << QPoint(50, 100);
    QTest::newRow("above the top") << QPoint(100, 10) << QPoint(100, 40);
    QTest::newRow("below the bottom snaps to bottom - 20") << QPoint(100, 195) << QPoint(100, 180);
    // One event corrects both axes: 295 + 20 = 315 passes 300 and 190 + 20 = 210 passes 200.
    QTest::newRow("corner") << QPoint(295, 190) << QPoint(280, 180);
}

void TestToolButton::move_keeps_inside_limits_and_reports()
{
    QFETCH(QPoint, start);
    QFETCH(QPoint, snapped);
    m_point->set_drag_limits(50, 40, 300, 200);
    // QWidget::move knows nothing of the drag limits, so a row can start the point outside them;
    // the mouse move then brings it back.
    m_point->move(start);
    QSignalSpy moves(m_point, &CQvToolButton::m_current_pos);

    // The event corrects the point's present position and does not carry it to the cursor. In the
    // corner row the report must be (280 + 15, 180 - 4) = (295, 176); mapping before the snap
    // would give (310, 186).
    send_mouse(m_point, QEvent::MouseMove, QPointF(14.5, -3.5), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_point->pos(), snapped);
    QCOMPARE(moves.count(), 1);
    // The cursor in the point's coordinates, halves away from zero, mapped
    // to the parent after the snap.
    QCOMPARE(moves.at(0).at(0).toPoint(), snapped + QPoint(15, -4));
}

void TestToolButton::hover_highlights_and_draws_centre()
{
    QSignalSpy enters(m_point, &CQvToolButton::m_mouse_enter);
    const QColor empty = centre_colour(m_point);
    // If the unfilled centre already had the highlight colour, the comparisons below could not
    // tell the two states apart.
    QVERIFY(empty != QColor(141, 141, 141));

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(m_point, &enter);
    QCOMPARE(enters.count(), 1);
    QCOMPARE(enters.at(0).at(0).toString(), QStringLiteral("EQ1"));
    QCOMPARE(enters.at(0).at(1).toBool(), true);
    QCOMPARE(m_point->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(centre_colour(m_point), QColor(141, 141, 141));

    // Switched off while the cursor is over it: the unfilled circle.
    m_point->set_highlighted(false);
    QCOMPARE(centre_colour(m_point), empty);
    m_point->set_highlighted(true);
    QCOMPARE(centre_colour(m_point), QColor(141, 141, 141));

    // The highlight is on again here, so the return to the unfilled centre has to come from the
    // handling of Leave.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_point, &leave);
    QCOMPARE(enters.count(), 2);
    QCOMPARE(enters.at(1).at(1).toBool(), false);
    QCOMPARE(m_point->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(centre_colour(m_point), empty);
    // The ring is drawn in every state.
    QCOMPARE(m_point->grab().toImage().pixelColor(10, 2), QColor(141, 141, 141));
}

void TestToolButton::context_menu_filled_once()
{
    QSignalSpy requests(m_point, &CQvToolButton::m_get_context_menu);
    QSignalSpy chosen(m_point, &CQvToolButton::m_context_menu_action);
    // A receiver may give the entries when the menu is first asked for.
    connect(m_point, &CQvToolButton::m_get_context_menu, m_point, [this] {
        // Sender and receiver share a thread, so the connection is direct: the entries are set
        // before the request signal returns, in time to fill the menu.
        m_point->set_menu_items({QStringLiteral("Peak"), QStringLiteral("LowShelf")});
    });

    emit m_point->customContextMenuRequested(QPoint(5, 5));
    auto *menu = m_point->findChild<QMenu *>();
    QVERIFY(menu != nullptr);
    QVERIFY(menu->isVisible());
    QCOMPARE(requests.count(), 1);
    QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("DisEnable"));
    QVERIFY(actions.at(1)->isSeparator());
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Peak"));
    QCOMPARE(actions.at(3)->text(), QStringLiteral("LowShelf"));
    menu->hide();

    // Triggered against the menu order, so the recorded signals must follow the triggers. Each
    // carries the band name, then the entry's text.
    actions.at(3)->trigger();
    actions.at(0)->trigger();
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(0), (QList<QVariant>{QStringLiteral("EQ1"), QStringLiteral("LowShelf")}));
    QCOMPARE(chosen.at(1), (QList<QVariant>{QStringLiteral("EQ1"), QStringLiteral("DisEnable")}));

    // Later entries do not change the filled menu.
    m_point->set_menu_items({QStringLiteral("Other")});
    emit m_point->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(requests.count(), 1);
    QCOMPARE(menu->actions().size(), 4);
    menu->hide();
}

void TestToolButton::context_menu_disabled_stays_empty()
{
    // The false argument switches the menu off. Entries are given beforehand, so the menu cannot
    // be empty merely for lack of them. The view owns this point, and cleanup deletes it with the
    // view.
    auto *point = new CQvToolButton(QStringLiteral("EQ2"), false, m_view);
    point->set_menu_items({QStringLiteral("Peak")});
    QSignalSpy requests(point, &CQvToolButton::m_get_context_menu);
    emit point->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(requests.count(), 0);
    auto *menu = point->findChild<QMenu *>();
    QVERIFY(menu->actions().isEmpty());
    menu->hide();
}

QTEST_MAIN(TestToolButton)
#include "test_tool_button.moc"
