/*
 * Copies the widget's state, palette and rectangle into a style option for its style to draw with.
 */
#include "widgets/style_paint.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

void qv_paint_widget_primitive(QWidget *widget)
{
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}
