#ifndef QV_REGISTERS_VIRTUAL_REG_FIELD_H
#define QV_REGISTERS_VIRTUAL_REG_FIELD_H

#include "widgets/control_signal.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class CQvGlobalFunction;
class CQvLabel;
class CQvLineEdit;
class CQvVirtualReg;
class CQvVirtualRegSubField;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QWidget;

// One virtual field: a value of up to 32 bits made of sub-field segments,
// with a default and a last (committed) value, shown as a body of sub-field
// rows, three to a row, optionally framed in a group box with a header row
// (fold button, name, value edit). The field and its sub-fields follow one
// another: a sub-field's control writes its bits into the field, and a new
// field value is spread into the sub-fields (update_sub_fields).
//
// GUI thread only. The field deletes, while they still exist, the widgets
// and layouts of its last build; an earlier build stays with its page.
class CQvVirtualRegField : public QObject
{
    Q_OBJECT

public:
    using AttributeMap = QMap<QString, QString>;

    static constexpr int k_history_capacity = 200;

    CQvVirtualRegField(QObject *parent, bool header, CQvGlobalFunction *global_function);
    ~CQvVirtualRegField() override;

    // "name"; "len", "order" (decimal, 16 bits); "readable", "writable"
    // (flags); "value", "default" (numbers). Absent keys change nothing;
    // false only without a map.
    bool parse_attributes(const AttributeMap *attributes);
    bool add_register_reference(const AttributeMap &reference);
    bool add_register(CQvVirtualReg *reg);
    void add_sub_field(CQvVirtualRegSubField *sub_field);

    // Bits start.. (length bits) of value, and value with those bits
    // cleared. A segment beyond width logs an error naming this field and
    // takes (or clears) only its bits below width. A length of 32 or more
    // takes every bit; a start of 32 or more selects none.
    quint32 get_segment(quint32 v, quint16 width, quint8 start, quint8 length) const;
    quint32 clear_segment(quint32 v, quint16 width, quint8 start, quint8 length) const;

    // Group box (header flag) or bare body with the sub-field rows. False
    // without sub-fields.
    bool create_layout();
    // Value edit colour (light grey: committed, yellow: changed) and, with
    // set_edit, its value. Does nothing without the header.
    bool refresh_display(bool set_edit);
    // Spreads the value into the sub-fields; with commit they commit too.
    bool update_sub_fields(bool commit);
    // With commit, last value := value; history; display; sub-fields.
    bool commit_value(bool commit);

    QString get_name() const { return name; }
    bool is_header() const { return header; }
    bool is_folded() const { return folded; }
    bool is_readable() const { return readable; }
    bool is_writable() const { return writable; }
    bool is_detail() const { return detail; }
    bool set_detail(bool flag);
    bool is_history_on() const { return history_on; }
    bool set_history_on(bool flag);
    quint16 get_order() const { return order; }
    quint16 get_len() const { return len; }
    quint16 get_width() const { return width; }
    bool set_width(quint16 bits);
    quint32 get_last_value() const { return last_value; }
    bool set_last_value(quint32 v);
    quint32 get_default() const { return default_value; }
    quint32 get_value() const { return value; }
    // Stores the value only (sub-fields write their bits this way).
    bool set_value(quint32 v);
    QList<quint32> get_history() const { return history; }
    QList<CQvVirtualReg *> get_registers() const;
    QList<CQvVirtualRegSubField *> get_sub_fields() const;
    QList<AttributeMap> get_register_references() const { return register_references; }
    CQvLabel *get_name_label() const;
    CQvLineEdit *get_value_edit() const;
    QWidget *get_body() const;
    QGroupBox *get_group_box() const;
    QFormLayout *get_body_layout() const;
    QWidget *get_header_button(const QString &key) const { return header_buttons.value(key).data(); }
    // What the register places: the group box with the header flag, the
    // body without.
    QWidget *get_placed_widget() const;

public slots:
    void fold_on_clicked();
    // A value typed into the value edit.
    void refresh_field(SQvControlSignal *signal);

private:
    void log_segment(const char *action, quint8 start, quint8 length, quint16 width) const;
    void create_header(QGridLayout *grid);
    bool create_value_edit();
    bool create_sub_field_rows(QFormLayout *rows);
    // Frees the widgets of the last build that still exist; those a page
    // holds only with placed_too. Forgets them all.
    void release_widgets(bool placed_too);

    bool header = false;
    bool folded = false;
    bool readable = true;
    bool writable = true;
    bool detail = false;
    bool history_on = false;
    quint16 order = 0;
    quint16 len = 0;
    quint16 width = 8;
    quint32 last_value = 0;
    quint32 default_value = 0;
    quint32 value = 0;
    QString name;
    QPointer<CQvLabel> name_label;
    QPointer<CQvLineEdit> value_edit;
    QPointer<QWidget> body;
    QPointer<QGroupBox> group_box;
    QPointer<QGridLayout> group_grid;
    QPointer<QFormLayout> body_layout;
    CQvGlobalFunction *global_function = nullptr;
    QList<quint32> history;
    QList<QPointer<CQvVirtualReg>> registers;
    QList<QPointer<CQvVirtualRegSubField>> sub_fields;
    QList<AttributeMap> register_references;
    QMap<QString, QPointer<QWidget>> header_buttons;
};

// One tool button of a virtual field's header row.
struct SQvHeaderButtonInfo
{
    quint16 width = 0;
    quint16 height = 0;
    quint16 column = 0;
    QString key;
    QString tooltip;
    QString icon;
    void (CQvVirtualRegField::*slot)() = nullptr;
};

// The header buttons of every virtual field: the fold button.
extern const QList<SQvHeaderButtonInfo> virtual_field_header_buttons;
// Folded flag -> icon of the fold button.
extern const QMap<bool, QString> virtual_field_fold_icons;

// length bits from start set (set) or cleared in an otherwise full word
// (!set). A length of 32 or more covers every bit from start; a start of 32
// or more covers none.
quint32 make_segment_mask(quint8 start, quint8 length, bool set);

#endif
