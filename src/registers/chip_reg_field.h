#ifndef QV_REGISTERS_CHIP_REG_FIELD_H
#define QV_REGISTERS_CHIP_REG_FIELD_H

#include "registers/value_history.h"
#include "widgets/control_signal.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class CQvAttributeReader;
class CQvChipRegister;
class CQvGlobalFunction;
class CQvLabel;
class CQvValueControl;
class QFormLayout;
class QWidget;

// A named bit field: a run of bits in one register, or pieces of several
// registers joined into one value ("Reg" segments: "name" of the register,
// "bitr" lowest bit in the register, "bitf" lowest bit in the field, "len"
// bits), shown through one value control ("Det" settings, see
// CQvFieldControlFactory). A report of the control is written into the
// registers (update_register) and passed on as m_fld_changed; a register
// that was read back distributes its bits into the field
// (CQvChipRegister::update_fields), which then refreshes its history, label
// and control (refresh_from_register).
//
// GUI thread only. The field owns its control, row layout and labels until
// a page takes them; destroying it destroys those that still exist and
// takes it out of the field lists of its registers.
class CQvChipRegField : public QObject
{
    Q_OBJECT

public:
    using Segment = QMap<QString, QString>;

    // A segment's "bitr", "bitf" and "len" as numbers (decimal, low 8 bits;
    // a text that is no decimal number counts as 0).
    struct SegmentBits
    {
        quint8 bitr = 0;
        quint8 bitf = 0;
        quint8 len = 0;
    };

    static constexpr qint32 k_history_capacity = 200;

    CQvChipRegField(QObject *parent, CQvGlobalFunction *global_function);
    ~CQvChipRegField() override;

    // Takes the attributes of a field element that are present. False only
    // without a map.
    bool load_attributes(const QMap<QString, QString> *attributes);
    // The same from a reader (straight from a loaded element); true.
    bool load_attributes(const CQvAttributeReader &read);
    bool add_segment(const Segment &segment);
    bool add_control_settings(const QMap<QString, QString> &settings);
    bool add_register(CQvChipRegister *reg);
    // Stands for a segment whose register the map does not describe: the
    // register list keeps one entry per segment (a null one here), so that
    // the segments after it keep their registers; the segment's bits are
    // neither read nor written.
    bool add_missing_register();
    // Whether segment i named a register the map does not describe.
    bool is_register_missing(int i) const { return missing_registers.contains(i); }

    QString get_block() const { return block; }
    bool set_block(const QString &text);
    QString get_name() const { return name; }
    bool set_name(const QString &text);
    QString get_unit() const { return unit; }
    bool set_unit(const QString &text);
    QString get_tooltip() const { return tooltip; }
    bool set_tooltip(const QString &text);
    bool is_readable() const { return readable; }
    bool is_writable() const { return writable; }
    bool is_enable() const { return enable; }
    bool set_enable(bool flag);
    bool is_storable() const { return storable; }
    bool set_storable(bool flag);
    bool is_refreshable() const { return refreshable; }
    bool set_refreshable(bool flag);
    bool is_show_bit_range() const { return show_bit_range; }
    bool set_show_bit_range(bool flag);
    // The launcher writes the field's registers to the chip as soon as its
    // control changes. Off by default; no configuration attribute sets it,
    // a launcher marks the fields it wants.
    bool is_instant_write() const { return instant_write; }
    bool set_instant_write(bool flag);
    quint32 get_default() const { return default_value; }
    bool set_default(quint32 v);
    // The field element of the map gave a "default" or a "value".
    bool is_default_given() const { return default_given; }
    quint32 get_last_value() const { return last_value; }
    bool set_last_value(quint32 v);
    quint8 get_len() const { return len; }
    bool set_len(quint8 bits);
    qint32 get_type() const { return type; }
    bool set_type(qint32 code);
    quint32 get_value() const { return value; }
    bool is_integer_control() const { return integer_control; }
    qint32 get_history_capacity() const { return history_capacity; }

    QWidget *get_control() const;
    // The control commits what was typed into it and not committed yet, so
    // that a write takes the value the control shows.
    void commit_control() const;
    CQvValueControl *get_value_control() const;
    CQvLabel *get_value_label() const;
    CQvLabel *get_bit_label() const;
    QFormLayout *get_row_layout() const;
    QFormLayout *get_parent_form() const;
    // Stores the form only when none is stored yet; whether it stored it.
    bool set_parent_form(QFormLayout *form);

    QList<CQvChipRegister *> get_registers() const;
    QList<Segment> get_reg_segments() const { return reg_segments; }
    // The register of segment i (null once that register is gone) and the
    // segment's numbers; i must be below register_count or segment_count.
    int register_count() const { return registers.size(); }
    CQvChipRegister *register_at(int i) const;
    // The first register of the list that exists (the field is shown under
    // it), null when there is none.
    CQvChipRegister *first_register() const;
    int segment_count() const { return segment_bits.size(); }
    SegmentBits segment_bits_at(int i) const { return segment_bits.at(i); }
    QList<QMap<QString, QString>> get_control_settings() const { return control_settings; }
    // Read-back values, oldest first.
    const QList<quint32> *get_value_history() const { return &value_history.values(); }
    void clear_value_history() { value_history.clear(); }
    // Values no job brought.
    void set_value_history(const QList<quint32> &values) { value_history.assign(values); }
    // What the answers of the job numbered job added to the history and is
    // still there goes (a reading that failed).
    void take_back_answers(quint64 job) { value_history.take_back(job); }
    // The job ended well (CQvValueHistory::settle).
    void settle_answers(quint64 job) { value_history.settle(job); }

    // While set, a refresh from the registers also shows the new value in
    // the field's control and label tooltip (a page that reads the field
    // many times a second turns it off). True after construction.
    bool control_display = true;

    // Stores the value; nothing else.
    bool set_value(quint32 v);
    // What register i of the field (the register of segment i) holds once
    // the field value v is put into base, that register's value: only the
    // segment's bits that lie in the register change, and the result keeps
    // to the register's width. A field over one register puts the low
    // "len" bits of v at "bitr" ("bitf" is not used). base itself for a
    // segment without a register.
    quint32 put_into_register(int i, quint32 base, quint32 v) const;
    // The bits of register i that segment i takes (those put_into_register
    // may change); 0 for a segment without a register.
    quint32 register_bits(int i) const;
    // The field's value as its registers hold it now: the bits of each
    // segment from its register, the others from v (a segment whose
    // register the map does not describe). committed: from what each
    // register last committed (what the chip holds of it) instead of what
    // its page shows.
    quint32 take_from_registers(quint32 v, bool committed = false) const;
    // last_value = value.
    void commit_value();
    // Makes default, value and last value agree once the attributes are
    // read: a value that is not 0 becomes the default, else a default that
    // is not 0 becomes the value; then the value is committed.
    void settle_values();
    // History, label and control after a register distributed its value
    // into the field; address is that register's addr. The history takes
    // only what the chip answered: the value committed, when the register
    // committed one (committed), with the number of the job whose answer
    // it is (0: none known). A field over several registers takes here
    // only answers of no known job, when its last listed register was
    // answered; those of a known job come through record_answer.
    void refresh_from_register(quint32 address, bool committed, quint64 job = 0);
    // A register of the field committed the answer of the job numbered
    // job (whether or not its fields follow it). A field over several
    // registers, while it keeps a history, takes one value per job, made
    // of that job's answers alone: once every register of it committed
    // the job's answer, whichever came last; never one part from an
    // earlier reading.
    void record_answer(quint64 job);
    // Text colour (black: committed, red: changed) and tooltip of the label.
    void update_value_label();
    // The label text: the name without the part it shares with the first
    // register's name ("GAIN_L" in "CTRL_L" reads "GAIN"), and the unit.
    QString display_name() const;

    // Creates and connects the control for the field's type (control
    // settings as CQvFieldControlFactory reads them). True for "Memory",
    // which has no control; false for a type without a control.
    bool create_control();
    // Builds row_layout: bit label (when show_bit_range), value label and
    // control. False, with a warning, without segments or for a type
    // without a control.
    bool create_row();
    // Whether create_row would build a row, without building anything.
    // When it would not, the warning of create_row is logged here, once;
    // create_row then fails without repeating it.
    bool check_row();
    // The control shows the field's value.
    void set_control_value();
    // The control reports its current value; false without a control.
    bool emit_ctrl_value();
    // The control's value signal on or off; false without a control.
    bool set_ctrl_emit_flag(bool flag);

public slots:
    // A report of the control, written into the registers.
    void update_register(SQvControlSignal *signal);
    void slot_ctrl_on_changed(SQvControlSignal *signal);

signals:
    void m_fld_changed(CQvChipRegField *field, SQvControlSignal *signal);

private:
    void log(const QString &message, qint32 type) const;
    void release_row(bool placed_too);
    // The warning of a row that cannot be built, unless check_row gave it.
    void warn_row(bool segments_missing) const;

    QString block;
    QString name;
    QString unit;
    QString tooltip;
    bool readable = false;
    bool writable = false;
    bool enable = true;
    bool storable = false;
    bool refreshable = true;
    bool show_bit_range = true;
    bool instant_write = false;
    bool integer_control = true;
    bool row_problem_reported = false;
    bool default_given = false;
    qint32 history_capacity = k_history_capacity;
    quint32 default_value = 0;
    quint32 last_value = 0;
    // The job whose value a field over several registers took last.
    quint64 recorded_job = 0;
    quint32 value = 0;
    quint8 len = 8;
    qint32 type = 11;
    QPointer<QWidget> control;
    QPointer<QFormLayout> row_layout;
    QPointer<QFormLayout> parent_form;
    QPointer<CQvLabel> value_label;
    QPointer<CQvLabel> bit_label;
    QList<QPointer<CQvChipRegister>> registers;
    QList<int> missing_registers;
    QList<Segment> reg_segments;
    QList<SegmentBits> segment_bits;
    QList<QMap<QString, QString>> control_settings;
    CQvValueHistory value_history;
    CQvGlobalFunction *global_function = nullptr;
};

#endif
