#ifndef QV_SENSOR_SENSOR_COUNT_WIDGET_H
#define QV_SENSOR_SENSOR_COUNT_WIDGET_H

#include "sensor/sensor_touch_widget.h"

#include <QPointer>

class QSpinBox;

// A touch widget with one channel count: the 1-D slider, the ring slider,
// the button and the in-ear detector.
class CQvSensorCountWidget : public CQvSensorTouchWidget
{
    Q_OBJECT

public:
    quint8 channel_count() const { return m_channel_count; }
    // The spin box that update_lay() reads; not owned.
    void set_channel_spin_box(QSpinBox *spin_box);

public slots:
    // Sets channel count and start channel and rebuilds; the CS count stays.
    void create_layout(uchar channel_count, uchar start_channel);
    void update_lay() override;

protected:
    CQvSensorCountWidget(QWidget *parent, quint8 start_channel, quint8 cs_count, quint8 channel_count);
    // Index label, edit and combo of each channel in columns of seven rows
    // (ring slider, button, in-ear detector).
    void build_channels(const QStringList &cs_names) override;

    quint8 m_channel_count;

private:
    QPointer<QSpinBox> m_channel_spin;
};

#endif
