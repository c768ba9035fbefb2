#ifndef QV_TESTS_WIDGETS_CONTROL_RECORDER_H
#define QV_TESTS_WIDGETS_CONTROL_RECORDER_H

#include "widgets/control_signal.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

// Keeps a copy of every record a control emits with m_value_changed (the
// record itself is overwritten by the next change) and the address passed.
class CQvControlRecorder
{
public:
    using Seen = QList<QPair<quint32, QString>>;

    template <typename Control>
    explicit CQvControlRecorder(Control *control)
    {
        QObject::connect(control, &Control::m_value_changed, &m_context, [this](SQvControlSignal *record) {
            seen.append(qMakePair(record->value, record->text));
            addresses.append(record);
        });
    }

    void clear()
    {
        seen.clear();
        addresses.clear();
    }

    Seen seen;
    QList<const SQvControlSignal *> addresses;

private:
    QObject m_context;
};

inline QPair<quint32, QString> seen(quint32 value, const QString &text)
{
    return qMakePair(value, text);
}

#endif
