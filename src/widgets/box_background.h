#pragma once

class QColor;
class QWidget;

// Paints a value box's background in the given colour, also under the
// program's style sheet: a style sheet's background wins over the palette,
// so the box carries the colour in a sheet of its own (a box's own sheet
// wins over the application's). Does nothing when the box shows that colour
// already, since a new sheet makes the box polish and repaint.
void qv_show_box_background(QWidget *box, const QColor &colour);
