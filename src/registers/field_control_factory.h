#ifndef QV_REGISTERS_FIELD_CONTROL_FACTORY_H
#define QV_REGISTERS_FIELD_CONTROL_FACTORY_H

#include "registers/field_control_config.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

class CQvValueControl;
class QWidget;

// The control factory of bit fields and virtual sub-fields: which value
// control a control kind gives and which settings it reads with which
// defaults. Reading the settings (read_config) is separate from making the
// widget (create), so that the settings can be checked without widgets.
// The caller connects the control's m_value_changed and places it.
class CQvFieldControlFactory
{
public:
    using SettingList = QList<QMap<QString, QString>>;

    // The settings of a control of this kind for a field of len bits whose
    // unit is unit, from its "Det" maps in file order. Most kinds read the
    // first map only; "Combo", "RadioGroup" and "Label" read all of them.
    static SQvFieldControlConfig read_config(qint32 type, quint8 len, const SettingList &settings, const QString &unit,
                                             const SQvFieldControlRules &rules = SQvFieldControlRules());

    // A new control without parent, named name, showing value first, with
    // the tooltip when it is not empty. Null for "Memory" and for kinds that
    // make no control (config.legal tells the two apart).
    static QWidget *create(const SQvFieldControlConfig &config, const QString &name, quint32 value,
                           const QString &tooltip, const SQvFieldControlRules &rules = SQvFieldControlRules());

    // The value-control side of a control made by create; null for null.
    static CQvValueControl *value_control(QWidget *control);

    // 2^len - 1 as the settings count it, in floating point.
    static double full_scale(quint8 len);
};

#endif
