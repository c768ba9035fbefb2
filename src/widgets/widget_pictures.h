#ifndef QV_WIDGETS_WIDGET_PICTURES_H
#define QV_WIDGETS_WIDGET_PICTURES_H

// Registers the pictures compiled into the widget library (the fold and
// unfold buttons, g_icon_fold and g_icon_unfold; the clear and save entries
// of the text views, g_icon_clear and g_icon_save) with the resource system.
// The library is static: a user of the pictures calls this before it
// loads one. Calling it again does nothing.
void qv_init_widget_pictures();

#endif
