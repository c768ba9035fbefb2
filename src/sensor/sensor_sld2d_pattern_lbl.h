#ifndef QV_SENSOR_SENSOR_SLD2D_PATTERN_LBL_H
#define QV_SENSOR_SENSOR_SLD2D_PATTERN_LBL_H

#include <QLabel>

// Electrode picture of a 2-D slider (touch pad): green X electrodes in
// columns and orange Y electrodes in rows, 60 pixels apart, each a strip
// with a chain of diamonds.
class CQvSensorSld2dPatternLbl : public QLabel
{
    Q_OBJECT

public:
    CQvSensorSld2dPatternLbl(QWidget *parent, quint8 x_count, quint8 y_count);

    quint8 x_count() const { return m_x_count; }
    quint8 y_count() const { return m_y_count; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint8 m_x_count;
    quint8 m_y_count;
};

#endif
