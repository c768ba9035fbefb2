#ifndef QV_WIDGETS_RADIO_BUTTON_H
#define QV_WIDGETS_RADIO_BUTTON_H

#include "widgets/control_signal.h"

#include <QRadioButton>
#include <QString>

// Radio button that stands for one value, its on value: checked while its
// current value equals it. Records (current value, its decimal text) and
// reports it while the signal flag is on.
class CQvRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    // An empty text becomes "QvDefault".
    CQvRadioButton(QWidget *parent, const QString &text, quint32 on_value, quint32 value);

    // Checked exactly when the value is the on value; records and reports.
    void set_value(quint32 value);
    // New on value, then set_value with the current value.
    void set_on_value(quint32 on_value);
    // Stores and shows the text; the tool tip stays.
    void set_text(const QString &text);

    // The text.
    QString name() const;
    quint32 value() const;
    QString value_text() const;
    bool is_signal_enabled() const;
    void set_signal_enabled(bool enabled);
    void set_style_sheet(const QString &style_sheet);
    void set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);

public slots:
    void on_clicked();

private:
    void record_current();

    QString m_text;
    quint32 m_on_value = 1;
    quint32 m_current_value = 0;
    bool m_signal_enabled = true;
    SQvControlSignal m_record;
};

#endif
