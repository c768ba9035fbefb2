#ifndef QV_SENSOR_SENSOR_SLD2D_H
#define QV_SENSOR_SENSOR_SLD2D_H

#include "sensor/sensor_touch_widget.h"

#include <QPointer>

class QSpinBox;

// A 2-D slider (touch pad) of the sensor layout editor: X channels are
// numbered from the start channel, Y channels after them. Draws its X and Y
// axes itself. Starts with 2 x 2 channels.
class CQvSensorSld2d : public CQvSensorTouchWidget
{
    Q_OBJECT

public:
    CQvSensorSld2d(QWidget *parent, quint8 start_channel, quint8 cs_count);

    quint8 x_count() const { return m_x_count; }
    quint8 y_count() const { return m_y_count; }
    // The spin boxes that update_lay() reads; not owned.
    void set_channel_spin_boxes(QSpinBox *x_spin_box, QSpinBox *y_spin_box);

public slots:
    // Sets both counts and the start channel and rebuilds; the CS count
    // stays.
    void create_layout(uchar x_count, uchar y_count, uchar start_channel);
    void update_lay() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void build_channels(const QStringList &cs_names) override;
    void build_pattern() override;
    QSize widget_size() const override;

private:
    quint8 m_x_count = 2;
    quint8 m_y_count = 2;
    QPointer<QSpinBox> m_x_spin;
    QPointer<QSpinBox> m_y_spin;
};

#endif
