#ifndef QV_REGISTERS_VIRTUAL_REG_SUB_FIELD_H
#define QV_REGISTERS_VIRTUAL_REG_SUB_FIELD_H

#include "widgets/control_signal.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class CQvGlobalFunction;
class CQvLabel;
class CQvVirtualRegField;
class QFormLayout;
class QWidget;

// One bit segment of one or more virtual fields, shown with its own value
// control. Its "Fld" entries place it: "name" of the virtual field, "bitr"
// first bit in the field's value, "bitf" first bit in the sub-field's own
// value, "len" bits. A change of the control is written into the virtual
// field(s) (update_field); a new field value is spread back into the
// sub-fields by the field (CQvVirtualRegField::update_sub_fields).
//
// The control is built by the bit fields' control factory with the
// sub-field rules (no slider or radio group, plain status lamp, edit with
// its range, label with the unit, normal-weight font on editing controls).
//
// GUI thread only. The sub-field deletes its caption, control and layout
// while they still exist. Built again, it keeps only the new widgets: the
// earlier ones stay with the page that holds them.
class CQvVirtualRegSubField : public QObject
{
    Q_OBJECT

public:
    using AttributeMap = QMap<QString, QString>;

    static constexpr qint32 k_history_capacity = 200;

    CQvVirtualRegSubField(QObject *parent, CQvGlobalFunction *global_function);
    ~CQvVirtualRegSubField() override;

    // Takes the attributes that are present; false only without a map.
    bool parse_attributes(const AttributeMap *attributes);
    bool add_segment(const AttributeMap &segment);
    bool add_control_details(const AttributeMap &details);
    bool add_field(CQvVirtualRegField *field);
    bool set_default(quint32 v);
    bool set_value(quint32 v);
    // last value := value.
    void commit_value();
    // Remembers the virtual field's body layout that holds this layout.
    bool set_placed_in(QFormLayout *layout);

    // Row grid (bit label, caption) and control in a new form layout. False,
    // with a warning, without "Fld" entries or for a type without control.
    bool create_layout();
    // The control of the type, connected to update_field. True for
    // "Memory", which has none.
    bool create_control();
    // The control shows the value.
    bool set_control_value();
    // Caption colour (black: committed, red: changed) and tooltip.
    bool refresh_caption();
    // History (when on), control and caption.
    bool refresh();
    bool append_history();
    bool store_history();
    bool set_control_tooltip();
    // "Current: v\nLast: l\nDefault: d".
    QString tooltip_text() const;
    // The name, and " (unit)" when there is a unit.
    QString caption_text() const;

    QString get_name() const { return name; }
    QString get_unit() const { return unit; }
    QString get_tooltip() const { return tooltip; }
    bool is_enable() const { return enable; }
    bool is_readable() const { return readable; }
    bool is_writable() const { return writable; }
    bool is_integer_spin() const { return integer_spin; }
    bool is_bit_label() const { return bit_label_on; }
    bool set_bit_label(bool flag);
    bool is_history_on() const { return history_on; }
    bool set_history_on(bool flag);
    quint8 get_len() const { return len; }
    qint32 get_history_capacity() const { return history_capacity; }
    bool set_history_capacity(qint32 capacity);
    quint32 get_default() const { return default_value; }
    quint32 get_last_value() const { return last_value; }
    quint32 get_value() const { return value; }
    qint32 get_type() const { return control_type; }
    QList<quint32> get_history() const { return history; }
    QList<CQvVirtualRegField *> get_fields() const;
    int field_count() const { return fields.size(); }
    QList<AttributeMap> get_segments() const { return segments; }
    QList<AttributeMap> get_control_details() const { return control_details; }
    QWidget *get_control() const;
    CQvLabel *get_name_label() const;
    CQvLabel *get_bit_label() const;
    QFormLayout *get_layout() const;
    QFormLayout *get_placed_in() const;

public slots:
    // A report of the control, written into the virtual field(s).
    void update_field(SQvControlSignal *signal);

private:
    void log(const QString &message) const;
    // Frees the widgets of the last build that still exist; those a page
    // holds only with placed_too. Forgets them all.
    void release_widgets(bool placed_too);

    bool integer_spin = true;
    bool enable = false;
    bool bit_label_on = true;
    bool readable = false;
    bool writable = false;
    bool history_on = false;
    quint8 len = 0;
    qint32 history_capacity = k_history_capacity;
    quint32 default_value = 0;
    quint32 last_value = 0;
    quint32 value = 0;
    QString name;
    QString unit;
    QString tooltip;
    QPointer<CQvLabel> name_label;
    QPointer<CQvLabel> bit_label;
    QPointer<QWidget> control;
    QPointer<QFormLayout> layout;
    QPointer<QFormLayout> placed_in;
    qint32 control_type = 11;
    CQvGlobalFunction *global_function = nullptr;
    QList<quint32> history;
    // Null once a field is gone.
    QList<QPointer<CQvVirtualRegField>> fields;
    QList<AttributeMap> segments;
    QList<AttributeMap> control_details;
};

#endif
