#ifndef QV_WIDGETS_SPIN_BOX_BASE_H
#define QV_WIDGETS_SPIN_BOX_BASE_H

#include "core/global_consts.h"
#include "widgets/control_signal.h"
#include "widgets/line_edit.h"
#include "widgets/return_key.h"
#include "widgets/spin_box_rules.h"
#include "widgets/value_control.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QList>
#include <QPair>
#include <QScopedValueRollback>
#include <QString>
#include <QValidator>

#include <algorithm>
#include <type_traits>

class QKeyEvent;
class QWheelEvent;

// What the integer and the double spin box share. QtBox is QSpinBox or
// QDoubleSpinBox, Number its value type (qint32 or double).
//
// The box keeps a raw value on a grid from start to a raw maximum and shows
// a scaled number (the subclass maps between the two). The raw value is the
// record: a raw value the box shows (set, stepped, snapped) is reported as
// it is, whatever the shown number rounds to, and a typed number stands for
// the grid value it is the shown form of (see raw_of_number). Typed text is
// committed on Return and on loss of focus but to a popup (a number beyond
// the range as the nearer end of it; text that is no number restores the raw value held
// before the typing), a finished edit snaps to the nearer grid value, and the mouse wheel works only in the edit mode that a
// double click on the text switches on (a second double click or Return
// switches it off). Stepping moves the raw value, never beyond its ends.
//
// Every commit (Return, focus loss, a step by key, wheel or button) ends
// by reporting the raw value the box then shows when it is not the one last
// reported: Qt reports no change it takes for none (two numbers within
// 1e-12 of each other, the number it held behind a value outside the
// range), and reports the number it holds again on Return. A raw value
// outside the range (set, or held at construction or with new settings)
// shows its own number, and a commit without an edit keeps it. Numbers are
// shown and read as the box's locale writes them, with no group
// separators.
//
// The subclass carries the Qt signals: it emits m_value_changed in
// report_value and m_double_clicked in report_edit_mode, and connects its
// slots in its constructor after install_text_field and apply_range.
template <typename QtBox, typename Number>
class CQvSpinBoxBase : public QtBox, public CQvValueControl
{
public:
    // Value-control contract. set_value refuses raw values outside
    // start ... raw maximum (false); the box then shows the number of that
    // raw value all the same, outside its range, so that it never shows a
    // value the chip does not hold, and reports nothing. It emits only
    // through the shown number's change.
    bool set_value(quint32 value) override
    {
        if (value < m_start || value > m_raw_maximum) {
            show_outside(value);
            return false;
        }
        return show_raw(value);
    }

    // While a number is typed and not committed, the raw value becomes the
    // one held and known, with the text the box shows for it (a commit
    // reports the typed number where it differs from it, and text that is
    // no number shows it again and reports nothing); the text typed stays.
    // A raw value outside the range shown before is no longer held: a
    // commit without a number shows the reading. Where the typing is then
    // taken back (the text the box held brought back by an undo or a redo),
    // the commit shows the raw value held and reports nothing.
    bool hold_value(quint32 value) override
    {
        if (!is_typing()) {
            return set_value(value);
        }
        m_reading_held = true;
        m_outside = false;
        m_raw_value = value;
        m_record.value = value;
        m_record.text = record_text_of(value);
        note_reported();
        return in_raw_range(value);
    }

    // Whether the user typed text not committed yet: an entry in the text
    // field (CQvLineEdit::typed_by_hand, the number shown typed again
    // too), or text other than the number of the raw value held (over a
    // raw value shown outside the range: other than its number). Typing
    // taken back after a reading was held behind it is none.
    bool is_typing() const
    {
        if (entry_taken_back(m_line_edit, m_reading_held)) {
            return false;
        }
        if (m_line_edit->typed_by_hand()) {
            return true;
        }
        return m_outside ? m_line_edit->text() != shown_text() : has_typed_text();
    }

    bool emit_value() override
    {
        if (m_signal_enabled) {
            note_reported();
            report_value();
        }
        return m_signal_enabled;
    }

    void set_signal_enabled(bool enabled) override { m_signal_enabled = enabled; }
    bool is_signal_enabled() const { return m_signal_enabled; }
    quint32 value() const override { return m_record.value; }

    double shown_number() const override { return number_of_raw(m_record.value); }

    // An entry of the number shown, typed again by hand, is committed too:
    // its write ends it, so a reading after it is shown, not held behind it.
    void commit_typed() override
    {
        if (has_text_to_commit()) {
            commit([this] {
                commit_typed_text();
                snap_typed_number();
            });
        }
    }

    // Shows a number of the spin box range and takes the raw value it
    // stands for (raw_of_number); false outside minimum() ... maximum().
    bool set_shown_value(Number number)
    {
        if (number < this->minimum() || number > this->maximum()) {
            return false;
        }
        leave_outside();
        m_raw_value = raw_of_number(number);
        update_record(m_raw_value);
        {
            const QScopedValueRollback<bool> own(m_showing_own_raw, true);
            this->setValue(number);
        }
        settle(m_raw_value);
        hold_shown_text();
        return true;
    }

    // Shows a raw value without a range check.
    bool show_raw(quint32 raw)
    {
        leave_outside();
        update_record(raw);
        take_raw(raw);
        hold_shown_text();
        return true;
    }

    // Whether the box shows a raw value outside its range (set_value).
    bool is_outside_range() const { return m_outside; }

    // Whether a change of the shown number now is no report of its own: a
    // change inside a commit is reported once, by the commit, at its end
    // (a step over typed text takes the text quietly too). Whoever follows
    // the shown number reports as the box does.
    bool is_quiet() const { return m_quiet || (!m_reporting_record && m_commit_depth > 0); }

    // The range of the shown number, as the settings "min_val" and
    // "max_val" give it: the raw range follows, so that the box never holds
    // a raw value beyond the numbers it shows. As with Qt's own setters, a
    // raw value held in the old range is kept within the new one (the
    // nearer end, reported when it changes); one shown outside stays.
    // These hide QtBox's setters: narrow the box through its own type.
    void setMinimum(Number minimum) { setRange(minimum, m_maximum); }
    void setMaximum(Number maximum) { setRange(m_minimum, maximum); }
    void setRange(Number minimum, Number maximum)
    {
        const bool was_inside = !m_outside && in_raw_range(m_raw_value);
        m_minimum = minimum;
        m_maximum = maximum;
        apply_range();
        if (was_inside && !in_raw_range(m_raw_value)) {
            commit([this] { show_raw(qBound(m_start, m_raw_value, m_raw_maximum)); });
        }
    }

    // Settings as (value text, key text) pairs: "start", "single" (interval),
    // "min_val", "max_val" and "unit"; other keys are ignored.
    void configure(const QList<QPair<QString, QString>> &settings)
    {
        for (const auto &setting : settings) {
            const QString &text = setting.first;
            const QString &key = setting.second;
            if (key == g_xml_start) {
                m_start = text.toUInt();
            } else if (key == g_xml_single) {
                m_interval = spin_interval(read_spin_number<Number>(text));
            } else if (key == g_xml_min_val) {
                m_minimum = read_spin_number<Number>(text);
            } else if (key == g_xml_max_val) {
                m_maximum = read_spin_number<Number>(text);
            } else if (key == g_xml_unit) {
                m_unit = text;
            }
        }
        apply_range();
    }

    virtual Number shown_from_raw(quint32 raw) const = 0;
    // The number of a raw value, also where the spin box's own type would
    // not hold it (outside the range).
    virtual double number_of_raw(quint32 raw) const { return double(shown_from_raw(raw)); }
    // The number the spin box holds once it shows raw, a raw value of its
    // range: the grid value as Qt takes it, kept within the range (the
    // double box rounds it to its decimals first).
    virtual Number held_number_of(quint32 raw) const
    {
        return qBound(this->minimum(), shown_from_raw(raw), this->maximum());
    }
    // The raw value below (or at) a number, by the mapping alone.
    virtual quint32 raw_from_shown(Number number) const = 0;
    // Whether the box shows raw's number as it shows number (the double box
    // rounds both to its decimals).
    virtual bool shows_as(quint32 raw, Number number) const = 0;

    // The raw value a shown or typed number stands for. A number that is the
    // shown form of a grid value gives that value's raw: the raw value held
    // when it is one of them (where the decimals cannot tell neighbours
    // apart it stays), else the one next to raw_from_shown. Any other
    // number gives raw_from_shown.
    quint32 raw_of_number(Number number) const
    {
        if (in_raw_range(m_raw_value) && stands_for(m_raw_value, number)) {
            return m_raw_value;
        }
        const quint32 below = raw_from_shown(number);
        for (const qint64 candidate : {qint64(below), qint64(below) + 1, qint64(below) - 1}) {
            if (candidate >= 0 && candidate <= qint64(m_raw_maximum) && in_raw_range(quint32(candidate))
                && shows_as(quint32(candidate), number)) {
                return quint32(candidate);
            }
        }
        return below;
    }
    // Works out the raw maximum and the spin box range from the settings and
    // shows the raw value again (outside the new range by its own number).
    virtual void apply_range() = 0;

    // The record takes the raw value and the text shown now, unit excluded.
    void update_record(quint32 raw)
    {
        m_reading_held = false;
        m_record.value = raw;
        m_record.text = record_text();
        note_known();
    }

    QString name() const { return m_name; }
    QString value_text() const { return m_record.text; }
    quint32 raw_maximum() const { return m_raw_maximum; }
    bool is_edit_mode() const { return m_edit_mode; }
    void set_style_sheet(const QString &style_sheet) { this->setStyleSheet(style_sheet); }
    void set_enabled(bool enabled) { this->setEnabled(enabled); }

    // A number typed and not committed yet is taken first, as a commit
    // takes it (snapped to the grid), and the step goes on from it: the
    // number shown typed again by hand too, also over a reading held
    // behind it that the number stands for (one beyond the end it shows).
    void stepBy(int steps) override
    {
        commit([this, steps] {
            // A field that shows the number of the raw value held has
            // nothing to commit. What the typed text commits is no report
            // of its own: the step reports where it ends.
            if (has_text_to_commit()) {
                const QScopedValueRollback<bool> quiet(m_quiet, true);
                commit_typed_text();
                snap_typed_number();
            }
            leave_outside();
            take_raw(step_raw_value(m_raw_value, steps, m_start, m_raw_maximum));
        });
    }

    // The step buttons and keys follow the raw value, not the shown number:
    // where the decimals cannot tell neighbours apart, raw 1 shows the
    // minimum too and still steps down. While the user is typing
    // (is_typing: the number shown typed again too, also with a reading at
    // or beyond an end held behind it) both ways step: the step commits
    // the entry first and goes on from it (4 on a grid of 5 from 0 steps
    // down from 5), within the range.
    typename QtBox::StepEnabled stepEnabled() const override
    {
        if (this->isReadOnly() || this->wrapping()) {
            return QtBox::stepEnabled();
        }
        if (is_typing()) {
            return QtBox::StepUpEnabled | QtBox::StepDownEnabled;
        }
        typename QtBox::StepEnabled enabled = QtBox::StepNone;
        if (m_raw_value < m_raw_maximum) {
            enabled |= QtBox::StepUpEnabled;
        }
        if (m_raw_value > m_start) {
            enabled |= QtBox::StepDownEnabled;
        }
        return enabled;
    }

    // While a raw value outside the range is shown, Qt reads its text,
    // left as it is, as the number it held behind it: a commit without an
    // edit keeps the raw value outside, also where its number, rounded to
    // the decimals, lies in the range.
    Number valueFromText(const QString &text) const override
    {
        if (m_outside && (text == shown_text() || text == textFromValue(QtBox::value()))) {
            return m_outside_held;
        }
        return QtBox::valueFromText(text);
    }

    // A space typed among the digits of a fraction box (a group separator
    // in some locales, a slip in others) stays where it was typed until the
    // commit reads the whole text: Qt would take the digits before it for
    // the number, show that number with its decimals and so make decimals
    // of the digits typed after it ("5 000" became 5.0000).
    QValidator::State validate(QString &input, int &pos) const override
    {
        if (std::is_floating_point<Number>::value) {
            QStringRef core(&input);
            if (!this->prefix().isEmpty() && core.startsWith(this->prefix()))
                core = core.mid(this->prefix().size());
            if (!this->suffix().isEmpty() && core.endsWith(this->suffix()))
                core.chop(this->suffix().size());
            const auto space = [](QChar c) { return c.isSpace(); };
            const auto digits = std::find_if_not(core.begin(), core.end(), space);
            if (std::any_of(digits, core.end(), space))
                return QValidator::Intermediate;
        }
        return QtBox::validate(input, pos);
    }

    // While a raw value outside the range is shown, the text field shows
    // its number instead of the number the spin box holds behind it (any
    // other number, typed over it, shows as itself). Qt leaves the group
    // separators in -2147483648.
    QString textFromValue(Number number) const override
    {
        QString text = m_outside && number == m_outside_held ? outside_text(m_outside_raw)
                                                             : QtBox::textFromValue(number);
        if (!this->isGroupSeparatorShown()) {
            text.remove(this->locale().groupSeparator());
        }
        return text;
    }

protected:
    CQvSpinBoxBase(QWidget *parent, const QString &name, const QString &forward_formula, const QString &reverse_formula,
                   quint32 start, Number interval, Number minimum, Number maximum, quint32 raw_value,
                   bool no_double_click)
        : QtBox(parent)
    {
        // A number being typed is no value yet: the box changes its value
        // when the edit ends (Return, focus loss, a step, a commit before a
        // write), so that nobody following it (an instant write to the
        // chip) takes the start of a number ("2", "20" on the way to "200").
        this->setKeyboardTracking(false);
        store_settings(name, forward_formula, reverse_formula, start, interval, minimum, maximum, raw_value,
                       no_double_click);
    }

    virtual void report_value() = 0;
    virtual void report_edit_mode() = 0;
    // The number of a raw value outside the range as the box shows it: the
    // whole number, also where the spin box's own type would not hold it.
    virtual QString outside_text(quint32 raw) const { return QtBox::textFromValue(shown_from_raw(raw)); }
    // The record's text for the text shown: unit excluded.
    virtual QString record_text() const { return text_before_unit(this->text(), m_unit); }
    // The record's text once the box shows raw (as show_raw_held shows
    // it), worked out without showing it: the text typed stays meanwhile.
    // In the range it is the text of the number Qt holds for raw
    // (held_number_of), as the field shows it.
    virtual QString record_text_of(quint32 raw) const
    {
        QString number = in_raw_range(raw) ? QtBox::textFromValue(held_number_of(raw)) : outside_text(raw);
        if (!this->isGroupSeparatorShown()) {
            number.remove(this->locale().groupSeparator());
        }
        return text_before_unit(this->prefix() + number + this->suffix(), m_unit);
    }

    void store_settings(const QString &name, const QString &forward_formula, const QString &reverse_formula,
                        quint32 start, Number interval, Number minimum, Number maximum, quint32 raw_value,
                        bool no_double_click)
    {
        m_name = name.isEmpty() ? g_text_default_state : name;
        m_forward_formula = forward_formula;
        m_reverse_formula = reverse_formula;
        m_start = start;
        m_interval = spin_interval(interval);
        m_minimum = minimum;
        m_maximum = maximum;
        m_raw_value = raw_value;
        m_no_double_click = no_double_click;
    }

    // Creates the text field (a plain CQvLineEdit showing first_value until
    // the box shows its number) and hands it to the spin box.
    void install_text_field(quint32 first_value, bool editable, const QFont &font)
    {
        m_line_edit =
            new CQvLineEdit(nullptr, QString(), QString(), first_value, 0, 8, false, false, true, false, 0, 255);
        m_line_edit->set_select_all(true);
        m_line_edit->setReadOnly(!editable);
        m_line_edit->setFont(font);
        this->setLineEdit(m_line_edit);
    }

    bool has_formulas() const { return !m_forward_formula.isEmpty() && !m_reverse_formula.isEmpty(); }

    void apply_spin_range(Number step)
    {
        QtBox::setMinimum(qMin(m_minimum, m_maximum));
        QtBox::setMaximum(qMax(m_minimum, m_maximum));
        this->setSingleStep(step);
    }

    bool in_raw_range(quint32 raw) const { return m_start <= raw && raw <= m_raw_maximum; }

    // Whether number is what the box shows for raw: the shown form of its
    // grid value or, for the raw value held, the end of the spin box range
    // that keeps a grid value beyond it (255 / 0.4 rounds up to raw 638,
    // 255.2, shown as 255.0).
    bool stands_for(quint32 raw, Number number) const
    {
        if (shows_as(raw, number)) {
            return true;
        }
        const Number grid_value = shown_from_raw(raw);
        return raw == m_raw_value && (grid_value < this->minimum() || grid_value > this->maximum())
               && number == qBound(this->minimum(), grid_value, this->maximum());
    }

    // Shows the raw value held after new settings: one outside the range as
    // set_value shows it, by its own number.
    void show_raw_held()
    {
        if (in_raw_range(m_raw_value)) {
            show_raw(m_raw_value);
        } else {
            show_outside(m_raw_value);
        }
    }

    // The shown number changed (typing, stepping, snapping, setValue): the
    // record follows it, with the raw value the box shows when it set the
    // number itself, else the raw value the number stands for (a commit
    // reporting the record keeps its raw value); the raw value stays until
    // a commit. Returns false, changing nothing, when Qt reports again the
    // number it held while a raw value outside the range is shown (Return
    // without an edit): that raw value stays. True means the record is to
    // be reported (when the signal flag is on).
    bool record_shown(Number number)
    {
        if (!m_reporting_record) {
            if (m_outside && number == m_outside_held) {
                return false;
            }
            // A number typed over it stays as typed until it is committed.
            m_outside = false;
            m_record.value = m_showing_own_raw ? m_raw_value : raw_of_number(number);
        }
        m_record.text = record_text();
        // Qt reports the number it holds again on Return: nothing new.
        if (is_quiet()
            || (!m_reporting_record && m_record.value == m_reported && m_record.text == m_reported_text)) {
            return false;
        }
        note_reported();
        return true;
    }

    // The record is reported (or would be with the signal flag on).
    void note_reported()
    {
        m_reported = m_record.value;
        m_reported_text = m_record.text;
    }

    // Outside a commit the record takes what the box is given: whoever
    // gives it knows it.
    void note_known()
    {
        if (m_commit_depth == 0) {
            note_reported();
        }
    }

    // A commit: Return, focus loss, a finished edit or a step. Commits nest
    // (Return finishes the edit); the outermost one ends by reporting the
    // record when it is not the one last reported (its raw value, or the
    // text of a number typed and now shown in full), as a change of the
    // shown number, so that whoever follows the number follows too. A
    // record the box took before the commit (set_value, a value set with
    // the signal flag off) counts as reported.
    template <typename Commit>
    void commit(Commit &&run)
    {
        if (m_commit_depth++ == 0) {
            note_reported();
        }
        run();
        if (--m_commit_depth > 0) {
            return;
        }
        hold_shown_text();
        if (m_record.value != m_reported || m_record.text != m_reported_text) {
            const QScopedValueRollback<bool> as_is(m_reporting_record, true);
            emit this->valueChanged(QtBox::value());
        }
    }

    // The box shows the value it holds (set, given or committed): the text
    // field's text is the held text that an undo may bring back, in every
    // path (a commit without an edit too), and no reading waits behind an
    // entry.
    void hold_shown_text()
    {
        m_reading_held = false;
        m_line_edit->hold_shown_text();
    }

    // Takes raw as the box's raw value and shows its number. The record
    // keeps raw however the number rounds. Where Qt reports no change of the
    // number (a step the decimals cannot show, or one from a raw value
    // outside the range back onto the number the box held), the record
    // takes raw alone; a commit then reports it.
    void take_raw(quint32 raw)
    {
        m_raw_value = raw;
        {
            const QScopedValueRollback<bool> own(m_showing_own_raw, true);
            this->setValue(shown_from_raw(raw));
        }
        settle(raw);
    }

    // After the box set the number of raw: where Qt saw no change it
    // reported nothing (the number held, or one it takes for it); the
    // record holds raw with the text shown (not a number typed and then
    // shown in full, or an emptied field).
    void settle(quint32 raw)
    {
        if (m_record.value != raw || m_record.text != record_text()) {
            m_record.value = raw;
            m_record.text = record_text();
            note_known();
        }
    }

    void report_if_enabled()
    {
        if (m_signal_enabled) {
            report_value();
        }
    }

    void toggle_edit_mode()
    {
        m_edit_mode = !m_edit_mode;
        show_edit_mode(m_line_edit, m_edit_mode);
        if (m_signal_enabled) {
            report_edit_mode();
        }
    }

    // A finished edit shows the nearer of the two grid values around the
    // typed number, by position on the number line (or the grid value the
    // number is the shown form of), and takes its raw value, so that
    // stepping goes on from the grid value shown.
    void snap_to_grid()
    {
        commit([this] { snap_typed_number(); });
    }

    void snap_typed_number()
    {
        // A value outside the range that the user did not change stays.
        if (m_outside) {
            return;
        }
        const Number typed = QtBox::value();
        const quint32 raw = raw_of_number(typed);
        if (raw > m_raw_maximum) {
            // Qt keeps the number within the range.
            this->setValue(shown_from_raw(raw));
            m_raw_value = raw_of_number(QtBox::value());
            return;
        }
        take_raw(nearer_grid_raw(raw, typed));
    }

    // The grid value a number stands for, from raw, the one below it (or
    // at it): raw where the box shows the number for it, even where its
    // rounding lies as near the next grid value, else the nearer of raw
    // and the next one (above the raw maximum there is none).
    quint32 nearer_grid_raw(quint32 raw, Number number) const
    {
        if (stands_for(raw, number) || raw >= m_raw_maximum) {
            return raw;
        }
        return upper_grid_value_is_nearer(number, shown_from_raw(raw), shown_from_raw(raw + 1)) ? raw + 1 : raw;
    }

    // Shows raw, a value outside start ... raw maximum: the record takes it
    // with the text shown; nothing is reported.
    void show_outside(quint32 raw)
    {
        m_outside = true;
        m_outside_raw = raw;
        m_outside_held = QtBox::value();
        // Stepping goes on from it, towards the nearer end of the range.
        m_raw_value = raw;
        refresh_text();
        update_record(raw);
        hold_shown_text();
    }

    // Back to the spin box's own number (the text follows with the value
    // that is set next, or at once when none is).
    void leave_outside()
    {
        if (m_outside) {
            m_outside = false;
            refresh_text();
        }
    }

    // The text field shows textFromValue again (setting the suffix redraws
    // it without a value change).
    void refresh_text() { this->setSuffix(this->suffix()); }

    // Whether the field shows anything but the number of the raw value held
    // (a number typed, taken by keyboard tracking or not).
    bool has_typed_text() const
    {
        return m_outside || !stands_for(m_raw_value, QtBox::value()) || m_line_edit->text() != shown_text();
    }

    // Whether a commit has anything to take: text other than the number
    // of the raw value held, or an entry by hand (the number shown typed
    // again). Every commit that is no key of the user's own (a write while
    // typing, a step, hiding the box) asks this.
    bool has_text_to_commit() const { return has_typed_text() || m_line_edit->typed_by_hand(); }

    // The text the box shows for the number it holds.
    QString shown_text() const { return this->prefix() + textFromValue(QtBox::value()) + this->suffix(); }

    // Takes the text field's text (see take_typed_text); the field then
    // shows the number committed, also where Qt saw no change of its number
    // (-0.5 typed in a box from 0, which held 0 from the "-0" typed before).
    void commit_typed_text()
    {
        take_typed_text();
        if (m_line_edit->text() != shown_text()) {
            refresh_text();
        }
    }

    void take_typed_text()
    {
        // Typing taken back after a reading was held behind it commits
        // nothing: the reading shows, known already.
        if (entry_taken_back(m_line_edit, m_reading_held)) {
            show_raw_held();
            note_reported();
            return;
        }
        const QString field = m_line_edit->text();
        // Over a raw value outside the range, a commit without an edit (or
        // of an emptied field) keeps that raw value.
        if (m_outside && (field.isEmpty() || field == shown_text())) {
            refresh_text();
            return;
        }
        // An empty field shows the raw value held as it is, not its
        // six-digit text (1000.00048828125 is no 1000), also where its grid
        // value lies a hair beyond an end the spin box rounds or bounds.
        if (field.isEmpty()) {
            show_raw_held();
            return;
        }
        // Read wide, so that a whole number beyond 32 bits is a number
        // beyond the range too.
        using Wide = typename std::conditional<std::is_integral<Number>::value, qint64, double>::type;
        bool ok = false;
        const Wide number = read_shown_number<Wide>(committed_number_text(field, m_unit), this->locale(), &ok);
        if (!ok) {
            // Text that is no number commits nothing: the raw value held
            // before the typing shows again (keyboard tracking may have
            // shown a prefix of the text meanwhile).
            show_raw_held();
            return;
        }
        // A number beyond the range commits the nearer end of it. Over a
        // raw value outside the range, the number the spin box held behind
        // it is no change to Qt; the commit reports it.
        set_shown_value(Number(qBound(Wide(this->minimum()), number, Wide(this->maximum()))));
    }

    void wheelEvent(QWheelEvent *event) override
    {
        if (m_edit_mode) {
            QtBox::wheelEvent(event);
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!is_return_key(event)) {
            QtBox::keyPressEvent(event);
            return;
        }
        commit([this, event] {
            commit_typed_text();
            if (!m_no_double_click && m_edit_mode) {
                toggle_edit_mode();
            }
            QtBox::keyPressEvent(event);
        });
    }

    // A focus loss that ends no entry (a popup) goes to the text field
    // alone, which commits nothing either: Qt's own handling would take the
    // text typed so far.
    void focusOutEvent(QFocusEvent *event) override
    {
        if (!focus_loss_ends_entry(event)) {
            QCoreApplication::sendEvent(m_line_edit, event);
            QWidget::focusOutEvent(event);
            return;
        }
        commit([this, event] {
            commit_typed_text();
            QtBox::focusOutEvent(event);
        });
    }

    // Hidden with a number typed (a page tab or a fold button takes no
    // focus): the edit ends as at focus loss, before Qt would take the text
    // on its own, unsnapped and unbounded.
    void hideEvent(QHideEvent *event) override
    {
        if (has_text_to_commit()) {
            commit([this] {
                commit_typed_text();
                emit this->editingFinished();
            });
        }
        QtBox::hideEvent(event);
    }

    QString m_name;
    quint32 m_raw_value = 0;
    quint32 m_start = 0;
    quint32 m_raw_maximum = 0;
    Number m_minimum = 0;
    Number m_maximum = 0;
    Number m_interval = 1;
    QString m_unit;
    CQvLineEdit *m_line_edit = nullptr;
    bool m_no_double_click = false;
    bool m_edit_mode = false;
    bool m_outside = false;
    quint32 m_outside_raw = 0;
    // The spin box's own number while it shows one outside the range.
    Number m_outside_held = 0;
    bool m_signal_enabled = true;
    // True while the box shows the number of its own raw value.
    bool m_showing_own_raw = false;
    // True while the box reports its record as it is (commit).
    bool m_reporting_record = false;
    // True while a change of the shown number is no report of its own (the
    // commit that holds it reports).
    bool m_quiet = false;
    // The record last reported (or held when a commit began).
    quint32 m_reported = 0;
    QString m_reported_text;
    int m_commit_depth = 0;
    // A reading was held behind the typing (hold_value) and not shown yet.
    bool m_reading_held = false;
    SQvControlSignal m_record;
    QString m_forward_formula;
    QString m_reverse_formula;
};

#endif
