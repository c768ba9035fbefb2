#ifndef QV_WIDGETS_VALUE_CONTROL_H
#define QV_WIDGETS_VALUE_CONTROL_H

#include <QtGlobal>

// The four operations that the register model uses on every value control
// that stands for a register field (check box, combo box, label, status
// button, line edit, spin boxes, radio group). Each such control derives
// from its Qt widget and from this interface, owns one SQvControlSignal and
// reports user changes with the signal m_value_changed(SQvControlSignal*).
//
// Rules shared by all of them:
// - the signal flag is on after construction and changes only through
//   set_signal_enabled;
// - a user change first updates the record and the display, then emits
//   m_value_changed once with the record's address while the flag is on;
// - with the flag off the record and display still follow every change,
//   only the signal is held back, so emit_value can report it later.
class CQvValueControl
{
public:
    virtual ~CQvValueControl() = default;

    // Shows the raw value. False when the control refuses it (no text for
    // it, outside the raw range); the display then stays as it was.
    virtual bool set_value(quint32 value) = 0;
    // Reports the current record as if the user had just chosen it (when
    // the signal flag is on) and returns the signal flag. Display-only
    // controls emit nothing here and return true.
    virtual bool emit_value() = 0;
    virtual void set_signal_enabled(bool enabled) = 0;
    // The raw value held in the record.
    virtual quint32 value() const = 0;
    // Commits text typed and not committed yet, as Return would, so that
    // whoever reads the record next reads what the control shows. Controls
    // without typed text have nothing to commit.
    virtual void commit_typed() {}
    // Takes the raw value as set_value does, except where the user is
    // typing: there the typed text is the user's and stays on show, not
    // committed, and the value becomes the one held (what the commit of the
    // text is compared with and what a commit of no number keeps).
    // Controls without typed text show it as set_value does.
    virtual bool hold_value(quint32 value) { return set_value(value); }
    // The number the control shows for the raw value it holds: the raw
    // value itself unless the control shows it scaled. Every reader of the
    // number a control shows takes it here, not from the Qt widget (a spin
    // box holds another number behind a raw value shown outside its range).
    virtual double shown_number() const { return value(); }
};

#endif
