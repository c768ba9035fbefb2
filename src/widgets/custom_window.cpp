/*
 * Builds a frameless dialog with its own title bar and moves it by hand while the left button is
 * held.
 */
#include "widgets/custom_window.h"

#include "widgets/title_bar.h"

#include <QMouseEvent>
#include <QVBoxLayout>

CQvCustomWindow::CQvCustomWindow(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_layout = new QVBoxLayout(this);
    m_title_bar = new CQvTitleBar(this, false, false, true);
    installEventFilter(m_title_bar);
    m_layout->addWidget(m_title_bar);
    m_layout->setSpacing(0);
    m_layout->setMargin(2);
}

void CQvCustomWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    const QPoint at = event->localPos().toPoint();
    m_press_x = at.x();
    m_press_y = at.y();
}

void CQvCustomWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The pointer's distance from the press point in window coordinates is the move: pressed at
    // (10, 10) and now at (15, 12) shifts the window by (5, 2).
    move(pos() + event->localPos().toPoint() - QPoint(m_press_x, m_press_y));
}

void CQvCustomWindow::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_dragging = false;
}
