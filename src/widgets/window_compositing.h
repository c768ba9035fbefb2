#ifndef QV_WIDGETS_WINDOW_COMPOSITING_H
#define QV_WIDGETS_WINDOW_COMPOSITING_H

class QWidget;

// Whether the window system composites windows, so that a window with a
// translucent background shows what lies behind it: always on Windows,
// macOS and Wayland; on X11 only while a compositing manager runs; never on
// the other platforms (offscreen, framebuffer, VNC), nor without an
// application object. Asked again on each call: a compositing manager may
// start or stop while the program runs.
bool qv_platform_composites();

// Gives a top-level window a translucent background where the window system
// composites, so that only what it paints is seen (rounded corners,
// shadows), and an opaque background filled with its palette's window
// colour where it does not: a translucent window shows black there. Meant
// for top-level windows, whose background the window system fills.
void qv_set_translucent_background(QWidget *window, bool composites);
// The same for the platform the program runs on.
void qv_set_translucent_background(QWidget *window);

#endif
