#ifndef QV_PAGES_FORM_WIDGET_INFO_H
#define QV_PAGES_FORM_WIDGET_INFO_H

#include <QRect>
#include <QString>

// What every widget creator of the DSP form reader reads first from a
// `widget` element: its `name` attribute and its `property` children.
struct SQvFormWidgetInfo
{
    QString name;
    QString title;           // "title" or "windowTitle"
    QString text;            // "text"
    bool checkable = false;  // "checkable"
    bool enabled = true;     // "enabled"
    QRect geometry;          // "geometry"; the empty rectangle at 0, 0 when absent
};

#endif
