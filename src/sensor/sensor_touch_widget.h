#ifndef QV_SENSOR_SENSOR_TOUCH_WIDGET_H
#define QV_SENSOR_SENSOR_TOUCH_WIDGET_H

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPoint;
class QSpinBox;

namespace QtCharts {
class QPieSeries;
}

// Common part of the touch widgets of the sensor layout editor: per channel
// a label (electrode bar or index), a read-only channel edit "CH%0" and a
// combo box of CS pins "CS0", "CS1", ..., plus a picture of the electrode
// pattern. Every layout change rebuilds all children; the three lists are
// emptied and refilled in place, so pointers to them stay valid for the
// widget's lifetime.
class CQvSensorTouchWidget : public QWidget
{
    Q_OBJECT

public:
    quint8 cs_count() const { return m_cs_count; }
    quint8 start_channel() const { return m_start_channel; }
    // Total number of channels (X plus Y of a 2-D slider).
    int channel_total() const { return m_channel_edits.size(); }

    QList<QLabel *> *channel_labels() { return &m_channel_labels; }
    QList<QLineEdit *> *channel_edits() { return &m_channel_edits; }
    QList<QComboBox *> *cs_combos() { return &m_cs_combos; }
    // The pattern widgets: one, or the two plain labels of the in-ear
    // detector.
    const QList<QWidget *> &pattern_widgets() const { return m_patterns; }

signals:
    // Channel number and CS index of a channel whose CS pick changed.
    void m_sig_cs_changed(uchar channel, uchar cs);

public slots:
    // Rebuilds with the channel count(s) of the spin box(es) set with
    // set_channel_spin_box(); does nothing while none is set.
    virtual void update_lay() = 0;
    // Connected to every CS combo's currentIndexChanged(int).
    void emit_cs_changed_signal(int index);

protected:
    CQvSensorTouchWidget(QWidget *parent, quint8 start_channel, quint8 cs_count);

    // Deletes the old children (deleteLater), builds the channels and the
    // pattern through the hooks below and fixes the widget's size.
    void rebuild();
    virtual void build_channels(const QStringList &cs_names) = 0;
    virtual void build_pattern() = 0;
    virtual QSize widget_size() const = 0;

    // Helpers for build_channels(): each child is shown and appended to its
    // list.
    QLabel *add_channel_label(const QRect &geometry, const QString &style, const QString &text = QString());
    QLineEdit *add_channel_edit(const QPoint &pos, int channel);
    QComboBox *add_cs_combo(const QPoint &pos, const QStringList &cs_names);
    void add_pattern(QWidget *pattern);
    // Ring slider and button: a transparent 280 x 280 chart view at (0, 0)
    // holding one pie series with the given hole size, which is returned
    // for the slices.
    QtCharts::QPieSeries *add_pie_pattern(qreal hole_size);

    quint8 m_start_channel;
    quint8 m_cs_count;

private:
    QList<QLabel *> m_channel_labels;
    QList<QLineEdit *> m_channel_edits;
    QList<QComboBox *> m_cs_combos;
    QList<QWidget *> m_patterns;
};

#endif
