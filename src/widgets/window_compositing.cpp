/*
 * Derives from Qt's platform name whether windows are composited, and sets a window's background
 * attributes to match; the one-argument overload passes that answer to the two-argument one.
 */
#include "widgets/window_compositing.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef QV_HAVE_X11EXTRAS
#include <QX11Info>
#endif

bool qv_platform_composites()
{
    // Without an application object there is no platform to ask about.
    if (QGuiApplication::instance() == nullptr)
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("windows") || platform == QLatin1String("cocoa")
        || platform.startsWith(QLatin1String("wayland")))
        return true;
#ifdef QV_HAVE_X11EXTRAS
    // QX11Info applies to xcb only; a build without it answers false for xcb too.
    if (platform == QLatin1String("xcb"))
        return QX11Info::isCompositingManagerRunning();
#endif
    return false;
}

void qv_set_translucent_background(QWidget *window, bool composites)
{
    if (window == nullptr)
        return;
    window->setAttribute(Qt::WA_TranslucentBackground, composites);
    // The translucent attribute also set this one; cleared, a window's
    // background is filled with its palette's window colour again.
    if (!composites)
        window->setAttribute(Qt::WA_NoSystemBackground, false);
}

void qv_set_translucent_background(QWidget *window)
{
    qv_set_translucent_background(window, qv_platform_composites());
}
