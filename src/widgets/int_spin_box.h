#ifndef QV_WIDGETS_INT_SPIN_BOX_H
#define QV_WIDGETS_INT_SPIN_BOX_H

#include "widgets/spin_box_base.h"

#include <QSpinBox>

// Value control for a register field whose step is a whole number. It keeps
// a raw value and shows the scaled number
//     minimum + (raw - start) * interval
// or, when both formulas are given, forward(raw), with the reverse formula
// mapping a shown number back to its raw value (see CQvSpinBoxBase for
// commit, snapping, stepping and the edit mode). A negative number of a
// complement field is recorded as its two's complement text in bits bits.
// A raw value outside the range shows its whole number, beyond 32 bits too
// (raw 5000000 in steps of 1000 shows 5000000000).
class CQvIntSpinBox : public CQvSpinBoxBase<QSpinBox, qint32>
{
    Q_OBJECT

public:
    CQvIntSpinBox(QWidget *parent, const QString &name, bool editable, const QString &forward_formula,
                  const QString &reverse_formula, qint32 bits, bool complement, quint32 start, qint32 interval,
                  qint32 minimum, qint32 maximum, quint32 raw_value, bool no_double_click);

    qint32 shown_from_raw(quint32 raw) const override;
    quint32 raw_from_shown(qint32 number) const override;
    bool shows_as(quint32 raw, qint32 number) const override;
    double number_of_raw(quint32 raw) const override;
    void apply_range() override;
    QString range_tooltip() const;

signals:
    void m_value_changed(SQvControlSignal *signal);
    void m_double_clicked(bool edit_mode);

public slots:
    void on_changed(int number);
    void on_double_clicked(bool);
    void on_finished();

protected:
    void report_value() override;
    void report_edit_mode() override;
    QString outside_text(quint32 raw) const override;
    QString record_text() const override;
    QString record_text_of(quint32 raw) const override;

private:
    // The number of a raw value without formulas, in 64 bits.
    qint64 whole_number_of(quint32 raw) const;

    qint32 m_bits = 0;
    bool m_complement = false;
};

#endif
