#ifndef QV_WIDGETS_STATUS_BUTTON_H
#define QV_WIDGETS_STATUS_BUTTON_H

#include "widgets/control_signal.h"
#include "widgets/value_control.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

// Round status lamp (control kind "Status") that the user cannot operate:
// lit while the raw value equals the on value, drawn as three concentric
// discs (rim, ring, lamp) in a square of kReferenceSize drawing units. It
// can count how often the value turned to the on value.
class CQvStatusButton : public QAbstractButton, public CQvValueControl
{
    Q_OBJECT

public:
    static constexpr double kReferenceSize = 1000.0;

    // Default colours: lamp on (12, 240, 200) to (0, 160, 0), off black.
    CQvStatusButton(QWidget *parent, const QString &name, qint32 size, quint32 on_value, quint32 value,
                    const QString &kind_text, quint8 option_byte, qint32 option_1, qint32 option_2);
    CQvStatusButton(QWidget *parent, const QString &name, qint32 size, quint32 on_value, const QColor &on_centre,
                    const QColor &on_edge, const QColor &off_centre, const QColor &off_edge, quint32 value,
                    const QString &kind_text, quint8 option_byte, qint32 option_1, qint32 option_2);

    // Minimum size, colours (ring and rim take their defaults with four
    // colours), a disabled checkable button; then shows the initial value.
    void set_appearance(qint32 size, const QColor &on_centre, const QColor &on_edge, const QColor &off_centre,
                        const QColor &off_edge);
    void set_appearance(qint32 size, const QColor &on_centre, const QColor &on_edge, const QColor &off_centre,
                        const QColor &off_edge, const QColor &ring, const QColor &rim);

    // Records the value, lights the lamp for the on value and reports the
    // record (also an unchanged value) while the signal flag is on.
    bool set_value(quint32 value) override;
    // The lamp reports nothing here.
    bool emit_value() override;
    void set_signal_enabled(bool enabled) override;
    quint32 value() const override;

    // Counting off, signal flag on, count 0, record back to the initial
    // value; the drawing follows at the next set_value.
    void reset();
    // Turning counting off clears the count. Always true.
    bool set_counting(bool counting);
    bool is_counting() const;
    quint32 toggle_count() const;
    QString name() const;

    void set_on_edge_color(const QColor &color);
    void set_on_centre_color(const QColor &color);
    void set_off_centre_color(const QColor &color);
    void set_off_edge_color(const QColor &color);
    bool set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_signal_enabled = true;
    QString m_name;
    SQvControlSignal m_record;
    quint32 m_initial_value = 0;
    double m_reference_size = kReferenceSize;
    quint32 m_on_value = 1;
    QString m_kind_text;
    quint8 m_option_byte = 0;
    bool m_counting = false;
    qint32 m_option_1 = 0;
    qint32 m_option_2 = 0;
    quint32 m_toggle_count = 0;
    QColor m_on_centre;
    QColor m_on_edge;
    QColor m_off_centre;
    QColor m_off_edge;
    QColor m_ring;
    QColor m_rim;
    qint32 m_rim_radius = 400;
    qint32 m_ring_radius = 350;
    qint32 m_lamp_radius = 300;
};

#endif
