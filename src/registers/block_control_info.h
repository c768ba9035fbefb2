#ifndef QV_REGISTERS_BLOCK_CONTROL_INFO_H
#define QV_REGISTERS_BLOCK_CONTROL_INFO_H

#include <QString>
#include <QtGlobal>

// One control of a generated parameter block, as the layout generator read
// it from a "Ctl" element and its "Cfg" and "Position" children. Every text
// is kept as written; the block decides what it means for the control's
// type. Texts start empty and numbers 0.
struct SQvBlockControlInfo
{
    // "Ctl" attributes.
    QString enabled;  // flag: enabled only for "TRUE" in any case
    QString name;     // key of the control in the block's maps
    QString title;    // caption text
    QString type;     // control type name, exact case
    QString tooltip;
    QString default_value;  // "default": initial value text
    QString limit;          // flag: fixed width

    // "Cfg" attributes.
    quint32 bits = 0;  // width of an edit (its low 8 bits are used)
    quint32 min = 0;
    quint32 max = 0;
    quint32 start = 0;   // integer spin box
    quint32 single = 0;  // integer spin box step
    QString cfg_type;    // display format name of an edit
    QString is_signed;   // "signed": flag
    QString select_all;  // flag
    QString prefix;      // flag
    QString editable;    // flag

    // "Position" attributes.
    quint32 row = 0;
    quint32 col = 0;
    quint32 rows = 0;
    quint32 cols = 0;
};

#endif
