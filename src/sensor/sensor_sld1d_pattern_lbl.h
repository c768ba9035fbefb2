#ifndef QV_SENSOR_SENSOR_SLD1D_PATTERN_LBL_H
#define QV_SENSOR_SENSOR_SLD1D_PATTERN_LBL_H

#include <QLabel>

// Electrode picture of a 1-D slider: one chevron pointing right per channel,
// 60 pixels apart.
class CQvSensorSld1dPatternLbl : public QLabel
{
    Q_OBJECT

public:
    CQvSensorSld1dPatternLbl(QWidget *parent, quint8 channel_count);

    quint8 channel_count() const { return m_channel_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint8 m_channel_count;
};

#endif
