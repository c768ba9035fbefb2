#ifndef QV_WIDGETS_DOUBLE_SPIN_SLIDER_BOX_H
#define QV_WIDGETS_DOUBLE_SPIN_SLIDER_BOX_H

#include "widgets/control_signal.h"
#include "widgets/value_control.h"

#include <QString>
#include <QWidget>

class CQvDoubleSpinBox;
class QSlider;

// Value control of a slider and a double spin box kept in step. The raw
// value is the slider position (on a grid of more than 2^31 raw values each
// position stands for as few of them as fit the slider's positions, two or
// three, the last one for the raw maximum); the
// spin box shows
//     minimum + raw value * interval.
// Moving either part moves the other and reports the position and the shown
// number with m_value_changed. Like the spin box, the slider answers the
// mouse wheel only while the spin box is in its edit mode. A raw value
// outside the spin box's range (set_value) is shown and becomes the
// control's value all the same, with the slider at its nearer end and
// nothing reported.
//
// An interval of 0 is stored as 0.5, as the double spin box stores it.
class CQvDoubleSpinSliderBox : public QWidget, public CQvValueControl
{
    Q_OBJECT

public:
    // For register fields: shows minimum + raw_value * interval and lays the
    // slider out above the spin box.
    CQvDoubleSpinSliderBox(double interval, double minimum, double maximum, quint32 start, quint32 raw_value,
                           const QString &name, bool flag, const QString &unit, QWidget *parent);
    // For tool bars: start 0, no name, nothing laid out (set_layout_kind).
    CQvDoubleSpinSliderBox(QWidget *parent, double interval, double minimum, double maximum, double initial_value,
                           const QString &unit, bool flag);

    // Value-control contract: set_value goes through the spin box and
    // reaches the slider when the shown number changes.
    bool set_value(quint32 value) override;
    bool emit_value() override;
    void set_signal_enabled(bool enabled) override;
    bool is_signal_enabled() const;
    quint32 value() const override;
    // The number of the raw value held, as the spin box shows it.
    double shown_number() const override;
    void commit_typed() override;
    // A number typed into the spin box stays; the slider and the record
    // take the value held.
    bool hold_value(quint32 value) override;

    // Shows the slider position nearest to a shown number; false when the
    // spin box refuses that position.
    bool set_shown_value(double number);

    // 0: slider above spin box; 1: spin box, slider; 2: slider, spin box;
    // 3: vertical slider above the spin box; other kinds lay nothing out.
    void set_layout_kind(quint32 kind);

    // Each setter stores its settings and sets the box up again at the
    // initial value.
    void set_config(double interval, double minimum, double maximum, double initial_value, const QString &unit,
                    bool flag);
    void set_interval(double interval);
    void set_minimum(double minimum);
    void set_maximum(double maximum);
    void set_unit(const QString &unit);
    void set_initial_value(double initial_value);
    void set_initial_raw(quint32 raw);
    void set_flag(bool flag);
    // The initial value is first put into minimum ... maximum.
    void set_range(double interval, double minimum, double maximum, double initial_value);

    double interval() const;
    double minimum() const;
    double maximum() const;
    double initial_value() const;
    qint32 initial_raw() const;
    QString unit() const;
    bool flag() const;
    QString value_text() const;
    QString name() const;
    quint32 layout_kind() const;

    void set_spin_width(int width);

    QSlider *slider() const;
    // The raw value a slider position stands for, and its number as the
    // spin box shows it (capped at the maximum, rounded to its decimals).
    quint32 raw_at(int position) const;
    double number_at(int position) const;
    CQvDoubleSpinBox *spin_box() const;

    // Decimals for the tool tip: the digits after the point of the
    // interval's six-digit text, or the exponent of a text like "1e-07".
    static qint32 decimals_from_step(double interval);

signals:
    void m_value_changed(SQvControlSignal *signal);

public slots:
    // The slider moved to a position.
    void set_doublespinbox_value(int position);
    // The spin box shows a new number.
    void set_slider_value(double number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Builds the parts for the settings, at the chip's raw value where one
    // was given (shown outside the range where it lies there), else at the
    // start number's raw value, a start outside the grid taken at its nearer
    // end.
    void rebuild();
    void connect_parts();
    // The raw value nearest to a number (the low 32 bits of it).
    quint32 raw_of(double number) const;
    int position_of_raw(quint32 raw) const;
    // Whether number is the one the spin box holds once it shows raw, a raw
    // value of its range (held_number_of: rounded to its decimals, kept
    // within the range).
    bool holds_as_shown(quint32 raw, double number) const;
    // The record's text for a raw value, as the control shows it: in the
    // spin box's range the number the spin box holds for it (0.05 + raw 32
    // * 0.1 shows as 3.3 with one decimal), outside it the grid value.
    QString record_text_of(quint32 raw) const;
    void report(quint32 raw, double number);

    bool m_flag = true;
    double m_interval = 0.5;
    double m_minimum = 0;
    double m_maximum = 10;
    double m_initial_value = 0;
    // The chip's raw value the control was built or set up at, where given:
    // kept as it is, as a number cannot carry it on every grid (1e16 by 0.5).
    bool m_has_initial_raw = false;
    quint32 m_initial_raw = 0;
    quint32 m_start = 0;
    // Raw values per slider position (1 where start ... raw maximum fits the
    // slider's int positions) and the last position.
    quint32 m_scale = 1;
    int m_slider_top = 0;
    QString m_unit;
    QString m_name;
    QSlider *m_slider = nullptr;
    CQvDoubleSpinBox *m_spin_box = nullptr;
    SQvControlSignal m_record;
    quint32 m_layout_kind = 0;
    bool m_signal_enabled = true;
};

#endif
