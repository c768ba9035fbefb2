/*
 * Supplies the plates and the fixed size for a count widget that starts with one channel.
 */
#include "sensor/sensor_in_ear.h"

#include <QLabel>

CQvSensorInEar::CQvSensorInEar(QWidget *parent, quint8 start_channel, quint8 cs_count)
    : CQvSensorCountWidget(parent, start_channel, cs_count, 1)
{
    // Called here because these overrides are not yet in effect while the base constructor runs.
    rebuild();
}

void CQvSensorInEar::build_pattern()
{
    auto *back = new QLabel(this);
    back->setGeometry(50, 50, 180, 50);
    back->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(246, 195, 160);}"));
    add_pattern(back);
    // Created second, so it is drawn over the first plate.
    auto *front = new QLabel(this);
    front->setGeometry(60, 40, 180, 50);
    front->setStyleSheet(QStringLiteral("QLabel{background-color: rgb(239, 144, 78);}"));
    add_pattern(front);
}

QSize CQvSensorInEar::widget_size() const
{
    return QSize(630, 130);
}
