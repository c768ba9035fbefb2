/*
 * Lets the user move and resize a frameless window by turning mouse positions into hit areas. Both
 * input paths meet in hit_test: on Windows nativeEvent answers the system's hit-test message with
 * the area code, elsewhere eventFilter passes the QWindow's events to window_event, which starts a
 * system move or resize. Border width, resizable flag and title bar are read afresh at each test,
 * and a change of window state rewrites the resizable flag.
 */
#include "widgets/frameless_widget.h"

#include "widgets/style_paint.h"
#include "widgets/window_compositing.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

CQvFramelessWidget::CQvFramelessWidget(QWidget *parent) : QWidget(parent)
{
    qv_set_translucent_background(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The widget filters its own events too, which is how eventFilter gets to see
    // WindowStateChange.
    installEventFilter(this);
#ifdef Q_OS_WIN
    // Keep the native styles of a framed window so that the system still
    // snaps, maximises and animates it; the frame itself is removed in
    // WM_NCCALCSIZE.
    const HWND hwnd = reinterpret_cast<HWND>(winId());
    // This has to follow setWindowFlags: changing the flags can recreate the native window, which
    // would drop styles added by hand.
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    SetWindowLongW(hwnd, GWL_STYLE, style | WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX);
#endif
}

void CQvFramelessWidget::set_border_width(int width)
{
    m_border_width = width;
}

void CQvFramelessWidget::set_resizable(bool resizable)
{
    m_resizable = resizable;
}

void CQvFramelessWidget::set_title_bar(QWidget *title_bar)
{
    m_title_bar = title_bar;
}

EQvHitArea CQvFramelessWidget::hit_test(const QPoint &pos, const QSize &size, int border_width, bool resizable,
                                        const QWidget *title_bar)
{
    const int x = pos.x();
    const int y = pos.y();
    if (resizable) {
        const bool left = x < border_width;
        const bool right = x > size.width() - border_width;
        const bool top = y < border_width;
        const bool bottom = y > size.height() - border_width;
        // Corners come before plain edges, because a corner point satisfies both of its edges.
        // With a width of 200 and a border of 8, x from 0 to 7 is left and x from 193 is right.
        if (left && top)
            return e_hit_top_left;
        if (left && bottom)
            return e_hit_bottom_left;
        if (right && top)
            return e_hit_top_right;
        if (right && bottom)
            return e_hit_bottom_right;
        if (left)
            return e_hit_left;
        if (right)
            return e_hit_right;
        if (top)
            return e_hit_top;
        if (bottom)
            return e_hit_bottom;
    }
    // pos serves unchanged as a title-bar coordinate, so the bar has to sit at the window's
    // origin. A visible child under the point, such as a button, turns it into client area and so
    // keeps its clicks.
    if (title_bar && QRect(0, 0, title_bar->width(), title_bar->height()).contains(pos) && !title_bar->childAt(pos))
        return e_hit_caption;
    return e_hit_client;
}

EQvHitArea CQvFramelessWidget::hit_test_global(const QPoint &global_pos) const
{
    return hit_test(mapFromGlobal(global_pos), size(), m_border_width, m_resizable, m_title_bar);
}

bool CQvFramelessWidget::nativeEvent(const QByteArray &event_type, void *message, long *result)
{
    if (event_type != "windows_generic_MSG")
        return false;
#ifdef Q_OS_WIN
    const MSG *msg = static_cast<const MSG *>(message);
    switch (msg->message) {
    case WM_NCCALCSIZE: *result = 0; return true;
    case WM_NCHITTEST: {
        // The screen position is packed as two signed 16-bit halves. Left of or above the primary
        // screen they are negative: 0xFFF6 has to be read as -10, not 65526.
        const QPoint global(static_cast<qint16>(msg->lParam & 0xFFFF),
                            static_cast<qint16>((msg->lParam >> 16) & 0xFFFF));
        *result = 0;
        const EQvHitArea area = hit_test_global(global);
        if (area == e_hit_client)
            return false;
        *result = area;
        return true;
    }
    case WM_POWERBROADCAST:
        if (msg->wParam == PBT_APMSUSPEND)
            showMinimized();
        else if (msg->wParam == PBT_APMRESUMEAUTOMATIC)
            showNormal();
        return false;
    default: return false;
    }
#else
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
#endif
}

bool CQvFramelessWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowStateChange)
        window_state_on_changed();
#ifndef Q_OS_WIN
    else if (watched == windowHandle() && window_event(event))
        return true;
#endif
    return QWidget::eventFilter(watched, event);
}

// Away from Windows no hit-test message arrives: the window's own mouse
// events are looked at before any child widget sees them, and a press on an
// edge or on the caption is handed to the window system.
bool CQvFramelessWidget::window_event(QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    QWindow *handle = windowHandle();
    const EQvHitArea area = hit_test_global(mouse->globalPos());

    if (type == QEvent::MouseButtonDblClick) {
        if (area != e_hit_caption)
            return false;
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        return true;
    }

    Qt::Edges edges;
    switch (area) {
    // startSystemMove and startSystemResize return false where the platform does not support them;
    // the press then goes on to the widgets.
    case e_hit_caption: return handle->startSystemMove();
    case e_hit_client: return false;
    case e_hit_left: edges = Qt::LeftEdge; break;
    case e_hit_right: edges = Qt::RightEdge; break;
    case e_hit_top: edges = Qt::TopEdge; break;
    case e_hit_bottom: edges = Qt::BottomEdge; break;
    case e_hit_top_left: edges = Qt::TopEdge | Qt::LeftEdge; break;
    case e_hit_top_right: edges = Qt::TopEdge | Qt::RightEdge; break;
    case e_hit_bottom_left: edges = Qt::BottomEdge | Qt::LeftEdge; break;
    case e_hit_bottom_right: edges = Qt::BottomEdge | Qt::RightEdge; break;
    }
    return handle->startSystemResize(edges);
}

void CQvFramelessWidget::window_state_on_changed()
{
    // In these states the edges must not resize. With the flag off hit_test skips its edge checks,
    // so the outermost pixels of the title bar count as caption. The flag is set before the
    // signal, so slots already see the new value.
    const bool not_normal = (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    m_resizable = !not_normal;
    emit sig_window_state_change(not_normal);
}

void CQvFramelessWidget::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
#ifndef Q_OS_WIN
    // The QWindow exists only once the native window has been created, hence the installation
    // here. Showing the widget again does not stack filters, as Qt keeps one entry per filter
    // object.
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this);
#endif
}

void CQvFramelessWidget::paintEvent(QPaintEvent *event)
{
    qv_paint_widget_primitive(this);
    QWidget::paintEvent(event);
}
