#ifndef QV_WIDGETS_CONTROL_SIGNAL_H
#define QV_WIDGETS_CONTROL_SIGNAL_H

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QtGlobal>

// The value record of a value control: the raw value and the text the
// control shows for it. Every control owns exactly one and emits a pointer
// to it with m_value_changed; receivers copy what they keep.
struct SQvControlSignal
{
    quint32 value = 0;
    QString text;
};

Q_DECLARE_METATYPE(SQvControlSignal *)

// Entry list of the combo box and the label: (raw value, shown name) pairs
// in the order given. An entry is found by value or by name, first match.
using QvEntryList = QList<QPair<quint32, QString>>;

#endif
