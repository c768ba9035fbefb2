/*
 * Paints a round marker and turns the mouse events on it into signals. A drag is reported as
 * m_left_press(true), a series of m_current_pos and m_left_press(false), with the position
 * corrected to the limits on each reported move. Hovering and set_highlighted write the same flag,
 * which paintEvent reads. The context menu is filled on its first request and reused afterwards,
 * and its entries report through one slot.
 */
#include "widgets/tool_button.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

const QColor kPointColour(141, 141, 141);
const QString kDisableEntry = QStringLiteral("DisEnable");

// Nearest whole number, halves away from zero.
int rounded(double x)
{
    return static_cast<int>(std::lround(x));
}

}  // namespace

CQvToolButton::CQvToolButton(const QString &name, bool menu_enabled, QWidget *parent)
    : QToolButton(parent), m_name(name), m_menu_enabled(menu_enabled)
{
    m_highlighted = false;
    m_menu_pending = true;
    // A child of the button, so it is deleted with it.
    m_menu = new QMenu(this);
    setToolTip(name);
    setFixedSize(kSide, kSide);
    // With this policy Qt emits customContextMenuRequested; without it menu_on_requested would not
    // be called.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &CQvToolButton::menu_on_requested);
}

// To be called before the first drag: the limits start at 0, and with all four at 0 a move would
// put the 20-pixel button at (-20, -20).
void CQvToolButton::set_drag_limits(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void CQvToolButton::set_highlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

QString CQvToolButton::band_name() const
{
    return m_name;
}

void CQvToolButton::set_menu_items(const QStringList &items)
{
    if (items != m_menu_items) {
        m_menu_items = items;
    }
}

void CQvToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Brings the pressed marker above siblings that overlap it.
        raise();
        emit m_left_press(true);
    }
    QToolButton::mousePressEvent(event);
}

void CQvToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Releases stop here: the button never reports a click.
    if (event->button() == Qt::LeftButton) {
        emit m_left_press(false);
    }
}

// Left and top are inclusive, right and bottom exclusive. With m_right = 400 and a width of 20, a
// button at x = 381 has its last pixel at 400 and is moved to 380, where that pixel is 399. Right
// and bottom are tested last, so they win when the limits lie closer together than the button's
// size.
void CQvToolButton::keep_inside_limits()
{
    if (mapToParent(QPoint(0, 0)).x() <= m_left) {
        move(m_left, y());
    }
    if (mapToParent(QPoint(width() - 1, height() - 1)).x() >= m_right) {
        move(m_right - width(), y());
    }
    if (mapToParent(QPoint(0, 0)).y() <= m_top) {
        move(x(), m_top);
    }
    if (mapToParent(QPoint(width() - 1, height() - 1)).y() >= m_bottom) {
        move(x(), m_bottom - height());
    }
}

void CQvToolButton::mouseMoveEvent(QMouseEvent *event)
{
    // Only the left button held alone counts as a drag; a second button pressed with it stops the
    // reports.
    if (event->buttons() != Qt::LeftButton) {
        return;
    }
    keep_inside_limits();
    const QPointF local = event->localPos();
    // Mapped after the correction, so it uses the button's new position. The point itself is not
    // clamped and may lie outside the limits.
    emit m_current_pos(mapToParent(QPoint(rounded(local.x()), rounded(local.y()))));
}

void CQvToolButton::enterEvent(QEvent *event)
{
    Q_UNUSED(event)
    m_highlighted = true;
    emit m_mouse_enter(m_name, true);
    setCursor(Qt::PointingHandCursor);
    update();
}

// Also clears a highlight that was set through set_highlighted.
void CQvToolButton::leaveEvent(QEvent *event)
{
    Q_UNUSED(event)
    m_highlighted = false;
    emit m_mouse_enter(m_name, false);
    setCursor(Qt::ArrowCursor);
    update();
}

void CQvToolButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const int cx = width() / 2;
    const int cy = height() / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(kPointColour, Qt::SolidPattern), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    // At a side of 20 the centre is 10, so the ring's rectangle starts at 2 and is 16 wide; the
    // filled centre starts at 6 and is 8 wide.
    painter.drawEllipse(QRect(cx - 8, cy - 8, 16, 16));
    if (m_highlighted) {
        painter.setBrush(QBrush(kPointColour, Qt::SolidPattern));
        painter.drawEllipse(QRect(cx - 4, cy - 4, 8, 8));
    }
}

void CQvToolButton::menu_on_requested(const QPoint &pos)
{
    Q_UNUSED(pos)
    if (m_menu == nullptr) {
        return;
    }
    if (m_menu_pending && m_menu_enabled) {
        // A receiver connected directly may still give the entries now.
        emit m_get_context_menu(m_name);
        QAction *disable = m_menu->addAction(kDisableEntry);
        connect(disable, &QAction::triggered, this, &CQvToolButton::action_on_triggered);
        m_menu->addSeparator();
        for (const QString &item : qAsConst(m_menu_items)) {
            QAction *action = m_menu->addAction(item);
            connect(action, &QAction::triggered, this, &CQvToolButton::action_on_triggered);
        }
        m_menu_pending = false;
    }
    // The menu is a window of its own and needs screen coordinates, while pos is relative to the
    // button.
    m_menu->move(QCursor::pos());
    m_menu->show();
}

void CQvToolButton::action_on_triggered()
{
    // sender() is set only during a signal, so a direct call of this slot does nothing.
    if (auto *action = qobject_cast<QAction *>(sender())) {
        emit m_context_menu_action(m_name, action->text());
    }
}
