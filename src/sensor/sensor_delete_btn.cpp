/*
 * Paints a small fixed-size button from its style sheet and draws a line across it.
 */
#include "sensor/sensor_delete_btn.h"

#include <QPainter>
#include <QStyleOption>

CQvSensorDeleteBtn::CQvSensorDeleteBtn(QWidget *parent) : QPushButton(parent)
{
    setFixedSize(20, 20);
    setStyleSheet(QStringLiteral("border-width: 0px;border-style: solid;border-color: red;border-radius: "
                                 "10px;background-color: red;"));
}

void CQvSensorDeleteBtn::paintEvent(QPaintEvent *)
{
    // A widget that overrides paintEvent has to draw its style sheet background itself, so this
    // comes before the line.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(3, 9, 17, 9);
}
