#ifndef QV_WIDGETS_CHECK_BUTTON_H
#define QV_WIDGETS_CHECK_BUTTON_H

#include "widgets/control_signal.h"

#include <QMap>
#include <QPushButton>
#include <QString>

// The look of one state of a check button. An empty icon path or style
// sheet keeps what the button showed before.
struct SQvCheckLook
{
    QString text;
    QString icon_path;
    QString style_sheet;
};

// Push button that toggles between state 0 and state 1 on every click and
// takes text, icon and style sheet of each state from its state map. Each
// click, and each set_checked, records (state, '0' or '1') and reports it
// while the signal flag is on.
class CQvCheckButton : public QPushButton
{
    Q_OBJECT

public:
    CQvCheckButton(QWidget *parent, const QString &name, const QMap<quint8, SQvCheckLook> &looks, quint8 state);

    // Sets the state and reports it, also when it did not change.
    void set_checked(quint8 state);
    // Applies the state's look again; reports nothing.
    void refresh();
    quint8 is_checked() const;

    QString name() const;
    quint32 value() const;
    QString value_text() const;
    void set_signal_enabled(bool enabled);
    bool is_signal_enabled() const;
    void set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);

public slots:
    void on_clicked();

private:
    void apply_look();
    void record_state();

    QString m_name;
    QMap<quint8, SQvCheckLook> m_looks;
    quint8 m_state = 0;
    bool m_signal_enabled = true;
    SQvControlSignal m_record;
};

#endif
