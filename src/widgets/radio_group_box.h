#ifndef QV_WIDGETS_RADIO_GROUP_BOX_H
#define QV_WIDGETS_RADIO_GROUP_BOX_H

#include "widgets/control_signal.h"
#include "widgets/group_box.h"
#include "widgets/value_control.h"

#include <QList>
#include <QPair>
#include <QString>

class CQvRadioButton;
class QGridLayout;

// Group of radio buttons, one per (name, value) entry, laid out in a grid
// (control kind "RadioGroup"); the checked button's entry value is the raw
// value. The buttons fill a column of entries / columns buttons before the
// next column starts; the last column takes the rest. A column count of 0
// is taken as 1.
class CQvRadioGroupBox : public CQvGroupBox, public CQvValueControl
{
    Q_OBJECT

public:
    using Entries = QList<QPair<QString, quint32>>;
    using Buttons = QList<QPair<CQvRadioButton *, quint32>>;

    CQvRadioGroupBox(QWidget *parent, const QString &name, bool checkable, qint32 columns, const Entries &entries,
                     quint32 value);

    // Checks every entry with the value, in order, reporting each; true
    // when an entry has it, or when it is the recorded value already. A
    // value no entry has unchecks every button and is recorded without a
    // report (false).
    bool set_value(quint32 value) override;
    bool emit_value() override;
    void set_signal_enabled(bool enabled) override;
    bool is_signal_enabled() const;
    quint32 value() const override;

    QString value_text() const;
    QString name() const;
    Buttons buttons() const;
    // Renames and revalues the buttons in order; a list shorter than the
    // buttons changes nothing. The checked button and value stay.
    void set_entries(const Entries &entries);
    void set_vertical_spacing(int pixels);

signals:
    void m_value_changed(SQvControlSignal *signal);

public slots:
    void on_clicked();

private:
    void build_buttons(bool checkable, const Entries &entries);
    void connect_buttons();
    void check_entries_of(quint32 value);
    void uncheck_all();

    QString m_name;
    Buttons m_buttons;
    quint32 m_current_value = 0;
    qint32 m_columns = 1;
    bool m_signal_enabled = true;
    QGridLayout *m_grid = nullptr;
    SQvControlSignal m_record;
};

#endif
