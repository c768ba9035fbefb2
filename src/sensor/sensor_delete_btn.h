#ifndef QV_SENSOR_SENSOR_DELETE_BTN_H
#define QV_SENSOR_SENSOR_DELETE_BTN_H

#include <QPushButton>

// The small red round button with a white minus sign that removes a card
// of the sensor layout editor.
class CQvSensorDeleteBtn : public QPushButton
{
    Q_OBJECT

public:
    explicit CQvSensorDeleteBtn(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

#endif
