#ifndef QV_WIDGETS_CHECK_BOX_H
#define QV_WIDGETS_CHECK_BOX_H

#include "widgets/control_signal.h"
#include "widgets/value_control.h"

#include <QCheckBox>
#include <QString>

// Check box whose two states stand for two raw values (control kind
// "Flag"): checked exactly when the value equals the checked value. Every
// change of the checked state, by a click or by set_value, records the
// state's value with the text '1' or '0' and reports it while the signal
// flag is on. A box that stands for a register field shows other values
// (set_show_other_values): partly checked, recorded without a report; a
// click then checks it.
class CQvCheckBox : public QCheckBox, public CQvValueControl
{
    Q_OBJECT

public:
    // Unchecked value 0.
    CQvCheckBox(QWidget *parent, const QString &text, quint32 checked_value, quint32 value, const QString &name);
    CQvCheckBox(QWidget *parent, const QString &text, quint32 checked_value, quint32 unchecked_value, quint32 value,
                const QString &name);

    // Checks the box exactly when the value is the checked value; only a
    // change of state is recorded and reported. With set_show_other_values
    // a value that is neither the checked nor the unchecked one makes the
    // box partly checked and is recorded as it stands, unreported. Always
    // true.
    bool set_value(quint32 value) override;
    // A value of neither state is shown (partly checked) instead of as
    // unchecked: for a box that stands for what a chip holds. Off after
    // construction.
    void set_show_other_values(bool flag);
    bool emit_value() override;
    void set_signal_enabled(bool enabled) override;
    bool is_signal_enabled() const;
    quint32 value() const override;

    // '1' or '0' after the first change, empty before.
    QString value_text() const;
    QString name() const;
    void set_checked_value(quint32 checked_value);
    // Stores the text as the name and shows it on the box.
    void set_text(const QString &text);
    // Stores new settings without changing what the box shows.
    void reset(const QString &text, quint32 checked_value, quint32 unchecked_value, quint32 value, const QString &name);

    void set_style_sheet(const QString &style_sheet);
    void set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);

public slots:
    void on_clicked(bool checked);

protected:
    void nextCheckState() override;

private:
    void apply_settings();

    QString m_text;
    QString m_name;
    quint32 m_checked_value = 1;
    quint32 m_unchecked_value = 0;
    quint32 m_value = 0;
    bool m_signal_enabled = true;
    bool m_show_other_values = false;
    SQvControlSignal m_record;
};

#endif
