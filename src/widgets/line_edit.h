#ifndef QV_WIDGETS_LINE_EDIT_H
#define QV_WIDGETS_LINE_EDIT_H

#include "widgets/control_signal.h"
#include "widgets/value_control.h"

#include <QLineEdit>
#include <QMap>
#include <QString>

class QRegExpValidator;

// Value type (display format) -> text that such a value carries in front
// when the prefix flag is on: only BINARY (4) has one, "0b". Hexadecimal
// text gets its "0x" from value_to_hex_text instead.
extern const QMap<qint32, QString> g_value_type_prefixes;

// One-line text field for a register field (control kind "Edit") and the
// program's plain text field. The value type (a code of g_display_formats:
// 0 NORMAL, 1 FLOAT, 2 DECIMAL, 3 HEXADECIMAL, 4 BINARY, 5 SIGNIFICANT,
// 6 SPIN_NORMAL) selects the pattern of what may be typed and the range of
// a typed number; a SPIN_NORMAL number is typed as the spin boxes show it,
// in the edit's locale (its decimal separator, minus sign and digits). A
// DECIMAL, HEXADECIMAL or BINARY number may be typed with as many digits
// as the 64-bit range has (with its prefix, 0x or 0b, in the form the edit
// shows it): one beyond the range is kept at its nearer end, never cut to
// the digits the range has room for. An entry is committed on Enter, when
// editing finishes and on every focus loss but to a popup (a menu, which
// ends no entry): the text becomes a raw value,
// is rewritten in its normal form (prefix, case, width) and, when it
// differs from the committed text, is reported through m_value_changed and
// m_edit_finished while the signal flag is on. The range binds what is
// typed only: a value set beyond it shows whole and stays until an entry
// replaces it (leaving the edit without one commits nothing).
class CQvLineEdit : public QLineEdit, public CQvValueControl
{
    Q_OBJECT

public:
    // The usual plain text field: CQvLineEdit(parent) (value 0, type 0,
    // 8 bits, unsigned, no select all, prefix on, no extra range).
    explicit CQvLineEdit(QWidget *parent = nullptr, const QString &name = QString(), const QString &unit = QString(),
                         quint32 value = 0, qint32 value_type = 0, quint8 bits = 8, bool is_signed = false,
                         bool select_all = false, bool prefix = true, bool range_flag = false, qint64 minimum = 0,
                         qint64 maximum = 255);

    // Applies new settings as the constructor does (new validator, new
    // range) and shows the value, reporting it when the signal flag is on.
    void reset_format(const QString &name, const QString &unit, quint32 value, qint32 value_type, quint8 bits,
                      bool is_signed, bool select_all, bool prefix, bool range_flag, qint64 minimum, qint64 maximum);

    // Shows the raw value in the value type's form; always true. Reports
    // m_value_changed and m_edit_finished when the signal flag is on.
    bool set_value(quint32 value) override;
    // Emits m_value_changed (not m_edit_finished) when the flag is on.
    bool emit_value() override;
    void set_signal_enabled(bool enabled) override;
    bool is_signal_enabled() const;
    quint32 value() const override;
    // Text typed and not committed yet is committed as Return commits it.
    void commit_typed() override;
    // While the edit holds an entry (see has_entry), the value becomes the
    // one held (what a commit compares the typed text with) and the typed
    // text stays; otherwise as set_value.
    bool hold_value(quint32 value) override;

    // On: the record holds a whole number of bits bits whatever the value
    // type. A type without a number base (NORMAL, FLOAT, SIGNIFICANT,
    // SPIN_NORMAL) then commits only text that is a whole number in
    // decimal, one beyond bits bits as the nearer end of them; other text
    // commits nothing and the value held shows again. Off after
    // construction: a free text field's record holds 0 for such types.
    // A signed field takes negative numbers as their two's complement in
    // its bits (one beyond it as the nearer end) and shows them signed. The
    // number may be typed as the edit's locale writes it: its digits, signs
    // and group marks where they belong (1.234 in de_DE; not FLOAT, whose
    // "." is its point). Turning it on shows the value held in that form
    // (nothing is reported).
    void set_whole_numbers(bool on);

    QString name() const;
    QString unit() const;
    // The committed text.
    QString value_text() const;
    // Shows the text and makes it the committed text without reporting it;
    // the committed value stays.
    void set_shown_text(const QString &text);

    // The text shown now is the held text: the one the edit (or the box it
    // serves) shows for the value it holds after a value was set, given or
    // committed; no reading waits behind an entry. The edit's own showing
    // of a value does so itself; a box holding the edit calls it wherever
    // it shows its value.
    void hold_shown_text();
    // Whether the held text is back by an undo or a redo (Ctrl+Z, the
    // context menu): the last change of the text was one of them and the
    // text is the held text. An entry so taken back is none; the held text
    // typed again is one.
    bool held_text_brought_back() const;
    // Whether the field holds an entry typed by hand: its text was changed
    // by the user (keys, paste, the context menu) since the held text was
    // shown and is not the held text brought back by an undo or a redo. The
    // held text typed again is one. Text set by the program (a spin box
    // showing its number) is none. The edit's own entries and a spin box's
    // typing (while a reading arrives) are told by it.
    bool typed_by_hand() const;

    // Each replaces one bound of a typed number outright.
    void set_minimum(qint32 minimum);
    void set_maximum(qint32 maximum);
    // The low 32 bits of the bound.
    qint32 minimum() const;
    qint32 maximum() const;

    void set_select_all(bool select_all);
    bool is_select_all() const;
    // Stores the width only; pattern and range follow at the next reset.
    void set_bits(quint8 bits);
    bool set_enabled(bool enabled);

signals:
    void m_value_changed(SQvControlSignal *signal);
    void m_edit_finished(QString text);
    void m_double_clicked(bool checked);
    void m_set_focus();

public slots:
    // Typing check: a number above the maximum is replaced by the maximum.
    void on_changed(const QString &text);
    // Commit of the current text.
    void on_finished();
    // QLineEdit's undo and redo (the context menu's entries call these by
    // name, also in a spin box's menu), noted as such: see
    // held_text_brought_back.
    void undo();
    void redo();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The undo and redo keys are noted as such (see held_text_brought_back).
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // A new locale (set on the field or the box that holds it) is the one
    // the field's numbers are typed in from then on.
    void changeEvent(QEvent *event) override;

private:
    void store_settings(const QString &name, const QString &unit, quint32 value, qint32 value_type, quint8 bits,
                        bool is_signed, bool select_all, bool prefix, bool range_flag, qint64 minimum, qint64 maximum);
    void apply_format();
    void install_validator();
    void apply_range();
    void show_unchecked(const QString &text);

    // The number of text in the edit's base (its prefix and a sign
    // allowed), beyond 64 bits the end of 64 bits on its side; false for
    // text without one.
    bool read_number(const QString &text, qint64 *number) const;
    QString limit_text(const QString &text, bool check_maximum, bool check_minimum) const;
    QString raw_to_text(quint32 value) const;
    QString format_text(const QString &text) const;
    quint32 parse_text(const QString &text) const;
    // The whole number of bits bits that text stands for in a type without
    // a number base (kept within them); false for text that is no number.
    bool read_whole_number(const QString &text, quint32 *number) const;
    // Whether numbers are whole numbers in decimal (set_whole_numbers on a
    // type without a number base), and the bits such a number has.
    bool is_whole_number_form() const;
    int whole_number_bits() const;
    bool has_range() const;
    // Whether the text is an entry to commit: text typed since the value
    // held was shown, other than that value's text or the held text typed
    // again. The held text brought back by an undo or a redo (Ctrl+Z, the
    // context menu) is none, also where a reading arrived behind the entry
    // meanwhile (the reading then shows).
    bool has_entry() const;

    QString m_name;
    QString m_unit;
    bool m_signal_enabled = true;
    bool m_prefix = true;
    bool m_select_all = false;
    bool m_typing_check = true;
    bool m_typed = false;
    // A reading was held behind an entry (hold_value) and not shown yet.
    bool m_reading_held = false;
    // The text shown for the value held when it was last set, given or
    // committed (hold_shown_text).
    QString m_held_text;
    // True during an undo or a redo, and whether the last change of the
    // text was one.
    bool m_history_step = false;
    bool m_changed_by_history = false;
    // The user changed the text since the held text was shown.
    bool m_edited = false;
    bool m_whole_numbers = false;
    // While a popup takes the focus: nothing is committed.
    bool m_popup_focus_out = false;
    quint32 m_initial_value = 0;
    qint32 m_value_type = 0;
    quint8 m_bits = 8;
    bool m_signed = false;
    quint8 m_radix = 0;
    SQvControlSignal m_record;
    qint64 m_minimum = 0;
    qint64 m_maximum = 0;
    QRegExpValidator *m_validator = nullptr;

    // Given bounds, used once by apply_range.
    bool m_range_flag = false;
    qint64 m_given_minimum = 0;
    qint64 m_given_maximum = 255;
};

#endif
