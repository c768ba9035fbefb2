#ifndef QV_WIDGETS_STYLE_PAINT_H
#define QV_WIDGETS_STYLE_PAINT_H

class QWidget;

// Paints the QStyle::PE_Widget primitive over a widget derived directly
// from QWidget, so that a style sheet's background for it is drawn. Call it
// from paintEvent before the base handling.
void qv_paint_widget_primitive(QWidget *widget);

#endif
