#ifndef QV_WIDGETS_CIRCLE_BOX_H
#define QV_WIDGETS_CIRCLE_BOX_H

#include <QColor>
#include <QWidget>

class CQvDspDoubleSpinBox;
class CQvGaugeProgress;
class QResizeEvent;

// One DSP parameter as a round gauge with the number in its middle: the
// gauge fills the widget and a button-less DSP spin box with a transparent
// background floats over its centre. A change of the number moves the
// gauge; a change made on the gauge moves the number by whole steps. The
// number is reported as sig_value_changed.
class CQvCircleBox : public QWidget
{
    Q_OBJECT

public:
    CQvCircleBox(QWidget *parent = nullptr, double minimum = 0, double maximum = 100, double step = 0.5,
                 double value = 0);

    // Creates the gauge and the spin box when there are none, then sets both
    // to the stored range, step and value.
    void build_controls();
    void init_connections();

    // The spin box's value (the stored value while there is no spin box).
    double value() const;

    // Each stores its numbers and sets both children up again.
    void set_parameters(double minimum, double maximum, double step, double value);
    void set_range(double minimum, double maximum);
    void set_minimum(double minimum);
    void set_maximum(double maximum);
    void set_step(double step);
    void set_value(double value);
    // Shows a number in the spin box only; the stored value stays.
    void set_spin_value(double value);

    void set_editable(bool editable);
    void set_text_color(const QColor &color);
    void set_bg_color(const QColor &color);
    void set_progress_color(const QColor &color);
    void set_progress_bg_color(const QColor &color);
    void set_circle_color_start(const QColor &color);
    void set_circle_color_end(const QColor &color);

    // Deletes the gauge and the spin box and stores the numbers; the next
    // build_controls (or setter) creates a new pair.
    void reset_parameters(double minimum, double maximum, double step, double value);

    CQvGaugeProgress *gauge() const;
    CQvDspDoubleSpinBox *spin_box() const;

signals:
    void sig_value_changed(double value);

public slots:
    void slot_spin_value_changed(double value);
    void slot_progress_value_changed(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place_spin_box();

    CQvGaugeProgress *m_gauge = nullptr;
    CQvDspDoubleSpinBox *m_spin_box = nullptr;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_step = 0.5;
    double m_value = 0;
};

#endif
