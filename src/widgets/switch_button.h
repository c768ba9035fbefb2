#ifndef QV_WIDGETS_SWITCH_BUTTON_H
#define QV_WIDGETS_SWITCH_BUTTON_H

#include "widgets/control_signal.h"

#include <QLabel>
#include <QString>

// On/off switch shown as one of two pictures. A release of any mouse
// button flips it, records (state, '0' or '1') and, while the signal flag
// is on, reports m_value_changed and then m_clicked with the new state.
class CQvSwitchButton : public QLabel
{
    Q_OBJECT

public:
    CQvSwitchButton(QWidget *parent, const QString &name, bool on, bool enabled, qint32 width, qint32 height,
                    const QString &on_picture, const QString &off_picture);

    // Sets the state and shows its picture without recording or reporting.
    void set_on(bool on);
    bool is_on() const;

    QString name() const;
    quint32 value() const;
    QString value_text() const;
    bool is_signal_enabled() const;
    void set_signal_enabled(bool enabled);
    void set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);
    void m_clicked(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void show_picture();

    QString m_name;
    bool m_on = false;
    QString m_on_picture;
    QString m_off_picture;
    bool m_signal_enabled = true;
    SQvControlSignal m_record;
};

#endif
