#ifndef QV_REGISTERS_FIELD_CONTROL_CONFIG_H
#define QV_REGISTERS_FIELD_CONTROL_CONFIG_H

#include "widgets/control_signal.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QtGlobal>

// Control kinds of a field's "type" attribute (values of g_control_types).
enum EQvFieldControlType : qint32 {
    QV_CONTROL_MEMORY = 0,
    QV_CONTROL_FLAG = 1,
    QV_CONTROL_COMBO = 4,
    QV_CONTROL_LABEL = 5,
    QV_CONTROL_STATUS = 6,
    QV_CONTROL_EDIT = 7,
    QV_CONTROL_SPIN = 8,
    QV_CONTROL_SPIN_SLIDE = 9,
    QV_CONTROL_RADIO_GROUP = 10,
    QV_CONTROL_NONE = 11,
};

// How one kind of owner builds its controls. The defaults are the bit
// field's rules; a virtual sub-field builds no slider or radio group, lights
// its lamp in the default colours, checks the range of its edit, shows its
// unit in a label and sets a normal-weight font on its editing controls.
struct SQvFieldControlRules
{
    bool slider_and_radio = true;  // kinds 9 and 10 make controls (else illegal)
    bool status_colours = true;    // "on_color" and "off_color" are read
    bool edit_range = false;       // "min" and "max" bound a line edit
    bool label_unit = false;       // a label shows the unit after its value
    bool set_font = false;         // check box, spin boxes, combo and edit get font
    QFont font;

    // The rules of a virtual sub-field.
    static SQvFieldControlRules virtual_sub_field()
    {
        SQvFieldControlRules rules;
        rules.slider_and_radio = false;
        rules.status_colours = false;
        rules.edit_range = true;
        rules.label_unit = true;
        rules.set_font = true;
        rules.font = QFont(QStringLiteral("times"), 8, QFont::Normal);
        return rules;
    }
};

// The settings of one field's control, read from its "Det" attribute maps
// with their defaults: what the control factory passes to the control's
// constructor. Only the members of the field's kind are read.
struct SQvFieldControlConfig
{
    qint32 type = QV_CONTROL_NONE;
    quint8 len = 8;  // the field's width in bits
    // False for a kind that makes no control and is no "Memory" field.
    bool legal = false;
    // The field's unit after a "unit" setting of its kind replaced it.
    QString unit;

    // "Flag" and "Status".
    quint32 checked_value = 1;
    quint32 unchecked_value = 0;

    // "Spin"/"Slide" (integer or floating) and "SpinSlide".
    bool integer_spin = true;
    quint32 start = 0;
    qint32 int_interval = 1;
    qint32 int_minimum = 0;
    qint32 int_maximum = 0;
    double interval = 1;
    double minimum = 0;
    double maximum = 0;
    bool complement = false;  // integer spin box and label

    // "Label".
    QString value_type = QStringLiteral("Hexadecimal");
    bool prefix = true;
    QString formula;  // label and combo box
    quint32 end = 0;
    QString round;
    QvEntryList entries;  // label and combo box

    // "Value"/"Combo": start and end reach the box as their low 16 bits.
    quint16 combo_start = 0;
    quint16 combo_end = 0;
    bool is_signed = false;  // combo box and line edit

    // "RadioGroup": (name, value) per button.
    QList<QPair<QString, quint32>> buttons;

    // "Edit".
    qint32 display_format = 3;
    bool edit_range = false;
    qint64 edit_minimum = 0;
    qint64 edit_maximum = 0;

    // "Status".
    qint32 size = 25;
    bool coloured = true;
    QColor on_centre = QColor(12, 240, 200);
    QColor on_edge = QColor(0, 160, 0);
    QColor off_centre = QColor(0, 0, 0);
    QColor off_edge = QColor(0, 0, 0);
};

#endif
