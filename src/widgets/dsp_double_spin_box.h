#ifndef QV_WIDGETS_DSP_DOUBLE_SPIN_BOX_H
#define QV_WIDGETS_DSP_DOUBLE_SPIN_BOX_H

#include <QDoubleSpinBox>
#include <QString>

class CQvLineEdit;
class QFocusEvent;
class QHideEvent;
class QKeyEvent;
class QWheelEvent;

// Double spin box for one DSP parameter: a step, a range and a unit shown
// after the number. A committed text is read as the box's locale writes
// numbers and snapped to the step grid from the minimum (the nearer grid
// point, a tie going to the lower one) before the box takes it, so that
// only the grid value is reported; a commit without an edit keeps a value
// set off the grid. The mouse wheel changes the value only
// in the edit mode that a double click on the text switches on (the text
// field turns yellow); a second double click or Return switches it off. A
// step goes from the grid value the box shows to the next one. Every value
// change is reported as m_value_changed(double) while the signal flag is
// on; a commit (Return, focus loss but to a popup, a hide, a step) that leaves another
// value than the one last reported reports it, also where Qt takes the two
// numbers for equal (within 1e-12 of each other). A typed text that is no
// number in the box's locale commits nothing.
class CQvDspDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    // With edit_mode_disabled a double click never switches the edit mode
    // on. Construction reports nothing.
    explicit CQvDspDoubleSpinBox(QWidget *parent = nullptr, double step = 0.5, double minimum = 0, double maximum = 10,
                                 double value = 0, const QString &unit = QString(), bool edit_mode_disabled = false);

    // New settings; the text field and the connections stay. setValue may
    // report the new value.
    void configure(double step, double minimum, double maximum, double value, const QString &unit,
                   bool edit_mode_disabled);
    void set_values(double step, double minimum, double maximum, double value);
    // The bounds as the spin box keeps them (rounded to its decimals) are
    // read back for the tool tip.
    void set_range(double minimum, double maximum);
    // The decimals stay.
    void set_step(double step);

    bool is_signal_enabled() const;
    void set_signal_enabled(bool enabled);
    bool is_edit_mode() const;

    // "[minimum, maximum]", both with the box's decimals.
    QString range_tooltip() const;

    // Decimals that show a step: 0.25 gives 2, 1e-05 gives 5, 2 gives 0.
    static qint32 decimals_from_step(double step);

signals:
    void m_value_changed(double value);

public slots:
    void on_changed(double value);
    // Flips the edit mode and paints the text field accordingly.
    void on_double_clicked(bool checked);
    // A committed text of the field: snapped to the step grid.
    void on_input_changed(const QString &text);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Hidden with a number typed (a page tab takes no focus): the edit ends
    // as at focus loss, before Qt would take the text on its own, unsnapped
    // and unbounded.
    void hideEvent(QHideEvent *event) override;
    // From a number that shows a grid value minimum + k * step to the grid
    // value k + steps (kept within the range); from a number off the grid
    // the first step goes to the grid value next to it. The number held is
    // rounded to the decimals: adding the step to it would carry that
    // rounding on (a loaded 0.000488281 of step 1/2048 would step to
    // 0.000976562, which is not 2/2048 shown).
    void stepBy(int steps) override;
    // At an end of the range a step still takes a number typed and not
    // committed yet (see stepBy); Qt would refuse it before stepBy.
    StepEnabled stepEnabled() const override;

private:
    void init_settings(double step, double minimum, double maximum, double value, const QString &unit,
                       bool edit_mode_disabled);
    void store_settings(double step, double minimum, double maximum, double value, const QString &unit,
                        bool edit_mode_disabled);
    void store_numbers(double step, double minimum, double maximum, double value);
    void apply_settings();
    void apply_numbers();
    void init_connections();
    void refresh_range();
    // The k of the grid value minimum + k * step that the box shows as it
    // shows number; false when number shows none.
    bool shown_grid_index(double number, double *index) const;
    // The text the box shows for its value.
    QString shown_text() const;
    // The number of a committed text (the unit removed), as the locale
    // writes it; a text that is no number gives 0 with ok false.
    double typed_number(const QString &text, bool *ok) const;
    // The grid value nearer to typed; false when typed lies on the grid or
    // the box has none (step 0).
    bool grid_value_near(double typed, double *grid_value) const;
    // Puts the typed number, snapped to the grid and kept in the range (on
    // the grid or off it), into the text field before Qt reads it.
    void snap_typed_text();
    // Runs a commit; the outermost one ends by reporting the value when it
    // is not the one last reported (or held when the commit began).
    template <typename Run>
    void commit(Run &&run);

    double m_step = 0.5;
    double m_minimum = 0;
    double m_maximum = 10;
    double m_value = 0;
    QString m_unit;
    bool m_edit_mode_disabled = false;
    bool m_edit_mode = false;
    qint32 m_decimals = 1;
    CQvLineEdit *m_line_edit = nullptr;
    bool m_signal_enabled = true;
    double m_reported = 0;
    int m_commit_depth = 0;
    // True while a change of the value is no report of its own (the commit
    // that holds it reports).
    bool m_quiet = false;
};

#endif
