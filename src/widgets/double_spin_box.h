#ifndef QV_WIDGETS_DOUBLE_SPIN_BOX_H
#define QV_WIDGETS_DOUBLE_SPIN_BOX_H

#include "widgets/spin_box_base.h"

#include <QDoubleSpinBox>

// Value control for a register field whose step has a fraction: the
// floating-point sibling of CQvIntSpinBox. It shows
//     minimum + (raw - start) * interval
// (or forward(raw) with both formulas) with as many decimals as the
// interval's six-digit text has after its point (1 when it has none); see
// CQvSpinBoxBase for commit, snapping, stepping and the edit mode. A number
// is shown rounded to those decimals: 1/2048 shows as 0.000488281, and that
// number, shown or typed, stands for raw 1.
class CQvDoubleSpinBox : public CQvSpinBoxBase<QDoubleSpinBox, double>
{
    Q_OBJECT

    // The spin-slider box hands Return that reaches it to this box.
    friend class CQvDoubleSpinSliderBox;

public:
    CQvDoubleSpinBox(QWidget *parent, const QString &name, bool editable, const QString &forward_formula,
                     const QString &reverse_formula, quint32 start, double interval, double minimum, double maximum,
                     quint32 raw_value, bool no_double_click);

    // Sets the box up again with new settings; the unit becomes empty and
    // the signal flag on, the text field and its connections stay (so a
    // changed no_double_click changes nothing).
    void reconfigure(const QString &name, const QString &forward_formula, const QString &reverse_formula, quint32 start,
                     double interval, double minimum, double maximum, quint32 raw_value, bool no_double_click);

    double shown_from_raw(quint32 raw) const override;
    quint32 raw_from_shown(double number) const override;
    bool shows_as(quint32 raw, double number) const override;
    // The grid value rounded to the decimals (as Qt rounds every number it
    // holds: a hair below zero is -0, shown as 0.0), kept within the range.
    double held_number_of(quint32 raw) const override;
    void apply_range() override;
    QString range_tooltip() const;

signals:
    void m_value_changed(SQvControlSignal *signal);
    void m_double_clicked(bool edit_mode);

public slots:
    void on_changed(double number);
    void on_double_clicked(bool);
    void on_finished();
    // set_value with the argument taken as an unsigned raw value.
    void updateValue(int raw);

protected:
    void report_value() override;
    void report_edit_mode() override;

private:
    qint32 m_decimals = 1;
};

#endif
