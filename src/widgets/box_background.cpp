/*
 * Notes the colour last shown in a property on the box itself, so a repeated call leaves the style
 * sheet alone.
 */
#include "widgets/box_background.h"

#include <QColor>
#include <QVariant>
#include <QWidget>

namespace {

const char k_colour_property[] = "qv_box_background";

}  // namespace

void qv_show_box_background(QWidget *box, const QColor &colour)
{
    // The name includes the alpha, so colours that differ only in opacity count as different.
    const QString name = colour.name(QColor::HexArgb);
    if (box->property(k_colour_property).toString() == name) {
        return;
    }
    box->setProperty(k_colour_property, name);
    box->setStyleSheet(QStringLiteral("background-color: %1;").arg(name));
}
