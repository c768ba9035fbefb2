#ifndef QV_WIDGETS_PUSH_BUTTON_H
#define QV_WIDGETS_PUSH_BUTTON_H

#include "widgets/control_signal.h"

#include <QPushButton>
#include <QString>

// Push button that reports each click as the value 1 (text '1'); a
// checkable button reports 0 for a click that checks it. Enabled exactly
// when its enabled text reads "TRUE" in any case.
class CQvPushButton : public QPushButton
{
    Q_OBJECT

public:
    CQvPushButton(QWidget *parent, const QString &name, const QString &text, const QString &tooltip,
                  const QString &enabled_text);

    QString name() const;
    // The text given at construction.
    QString text() const;
    quint32 value() const;
    QString value_text() const;
    void set_signal_enabled(bool enabled);
    bool is_signal_enabled() const;
    void set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);

public slots:
    void on_clicked(bool checked);

private:
    QString m_name;
    QString m_text;
    QString m_tooltip;
    bool m_signal_enabled = true;
    bool m_enabled = false;
    SQvControlSignal m_record;
};

#endif
