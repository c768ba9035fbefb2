#include "widgets/dsp_double_spin_box.h"

#include "core/global_consts.h"
#include "widgets/line_edit.h"
#include "widgets/return_key.h"
#include "widgets/spin_box_rules.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>

#include <cmath>

CQvDspDoubleSpinBox::CQvDspDoubleSpinBox(QWidget *parent, double step, double minimum, double maximum, double value,
                                         const QString &unit, bool edit_mode_disabled)
    : QDoubleSpinBox(parent)
{
    init_settings(step, minimum, maximum, value, unit, edit_mode_disabled);
    apply_settings();
    init_connections();
}

void CQvDspDoubleSpinBox::init_settings(double step, double minimum, double maximum, double value, const QString &unit,
                                        bool edit_mode_disabled)
{
    store_settings(step, minimum, maximum, value, unit, edit_mode_disabled);
    m_line_edit = new CQvLineEdit(nullptr, QString(), QString(), 0, 6, 8, false, false, true, false, 0, 255);
    m_line_edit->set_select_all(true);
    m_line_edit->setReadOnly(false);
    m_signal_enabled = true;
}

void CQvDspDoubleSpinBox::apply_numbers()
{
    setDecimals(m_decimals);
    setMinimum(m_minimum);
    setMaximum(m_maximum);
    setValue(m_value);
    setSingleStep(m_step);
    setSuffix(m_unit);
    setToolTip(range_tooltip());
}

void CQvDspDoubleSpinBox::apply_settings()
{
    // The field first, so that it shows the number at once. Handing the spin
    // box its own field again would have it delete the field.
    if (lineEdit() != m_line_edit) {
        setLineEdit(m_line_edit);
    }
    apply_numbers();
    setKeyboardTracking(false);
}

void CQvDspDoubleSpinBox::init_connections()
{
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &CQvDspDoubleSpinBox::on_changed);
    if (!m_edit_mode_disabled) {
        connect(m_line_edit, SIGNAL(m_double_clicked(bool)), this, SLOT(on_double_clicked(bool)));
    }
    m_edit_mode = false;
    connect(m_line_edit, SIGNAL(m_edit_finished(QString)), this, SLOT(on_input_changed(QString)));
}

void CQvDspDoubleSpinBox::configure(double step, double minimum, double maximum, double value, const QString &unit,
                                    bool edit_mode_disabled)
{
    store_settings(step, minimum, maximum, value, unit, edit_mode_disabled);
    apply_numbers();
}

void CQvDspDoubleSpinBox::store_settings(double step, double minimum, double maximum, double value, const QString &unit,
                                         bool edit_mode_disabled)
{
    store_numbers(step, minimum, maximum, value);
    m_unit = unit;
    m_edit_mode_disabled = edit_mode_disabled;
}

void CQvDspDoubleSpinBox::store_numbers(double step, double minimum, double maximum, double value)
{
    m_step = step;
    m_minimum = minimum;
    m_maximum = maximum;
    m_value = value;
    m_decimals = decimals_from_step(step);
}

void CQvDspDoubleSpinBox::set_values(double step, double minimum, double maximum, double value)
{
    store_numbers(step, minimum, maximum, value);
    apply_settings();
}

void CQvDspDoubleSpinBox::set_range(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setMinimum(minimum);
    setMaximum(maximum);
    refresh_range();
}

void CQvDspDoubleSpinBox::refresh_range()
{
    m_minimum = minimum();
    m_maximum = maximum();
    setToolTip(range_tooltip());
}

void CQvDspDoubleSpinBox::set_step(double step)
{
    m_step = step;
    setSingleStep(step);
}

bool CQvDspDoubleSpinBox::is_signal_enabled() const
{
    return m_signal_enabled;
}

void CQvDspDoubleSpinBox::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvDspDoubleSpinBox::is_edit_mode() const
{
    return m_edit_mode;
}

QString CQvDspDoubleSpinBox::range_tooltip() const
{
    return g_text_left_bracket + QString::number(m_minimum, 'f', m_decimals) + QStringLiteral(", ")
           + QString::number(m_maximum, 'f', m_decimals) + g_text_right_bracket;
}

qint32 CQvDspDoubleSpinBox::decimals_from_step(double step)
{
    return step_decimals(step);
}

template <typename Run>
void CQvDspDoubleSpinBox::commit(Run &&run)
{
    if (m_commit_depth++ == 0) {
        m_reported = value();
    }
    run();
    if (--m_commit_depth == 0 && value() != m_reported) {
        emit valueChanged(value());
    }
}

void CQvDspDoubleSpinBox::on_changed(double value)
{
    if (m_quiet) {
        return;
    }
    m_reported = value;
    if (m_signal_enabled) {
        emit m_value_changed(value);
    }
}

void CQvDspDoubleSpinBox::on_double_clicked(bool checked)
{
    Q_UNUSED(checked)
    m_edit_mode = !m_edit_mode;
    show_edit_mode(m_line_edit, m_edit_mode);
}

double CQvDspDoubleSpinBox::typed_number(const QString &text, bool *ok) const
{
    QString number = text;
    if (!m_unit.isEmpty()) {
        number.remove(m_unit, Qt::CaseSensitive);
    }
    return read_shown_number<double>(number, locale(), ok);
}

bool CQvDspDoubleSpinBox::grid_value_near(double typed, double *grid_value) const
{
    const double steps = (typed - m_minimum) / m_step;
    const double whole = std::trunc(steps);
    // A step of 0 has no grid.
    if (steps == whole || !std::isfinite(steps)) {
        return false;
    }
    // Each grid value as a step computes it, so that it shows alike.
    const double lower = m_minimum + whole * m_step;
    const double upper = m_minimum + (whole + 1) * m_step;
    *grid_value = 2 * typed > lower + upper ? upper : lower;
    return true;
}

void CQvDspDoubleSpinBox::on_input_changed(const QString &text)
{
    // An empty text, or the text the box shows for its value (a commit
    // without an edit): the value stays, on the grid or not (a value set
    // off the grid).
    if (text.isEmpty() || text == shown_text()) {
        return;
    }
    commit([this, &text] {
        // A text that is no number reads as 0.
        bool ok = false;
        double grid_value = 0;
        // On the grid the spin box's own handling has set the value already.
        if (!grid_value_near(typed_number(text, &ok), &grid_value)) {
            return;
        }
        setValue(grid_value);
        m_line_edit->set_shown_text(m_line_edit->text());
    });
}

QString CQvDspDoubleSpinBox::shown_text() const
{
    return prefix() + textFromValue(value()) + suffix();
}

void CQvDspDoubleSpinBox::snap_typed_text()
{
    if (m_line_edit->text() == shown_text()) {
        return;
    }
    bool ok = false;
    const double typed = typed_number(m_line_edit->text(), &ok);
    // Text that is no number in the box's locale (1.5 in de_DE) commits
    // nothing: the value held shows again, before Qt would read a part of
    // it.
    if (!ok) {
        m_line_edit->setText(shown_text());
        return;
    }
    // On the grid or off it, the number is kept in the range.
    double grid_value = typed;
    grid_value_near(typed, &grid_value);
    const QString kept = prefix() + textFromValue(qBound(minimum(), grid_value, maximum())) + suffix();
    if (kept != m_line_edit->text()) {
        m_line_edit->setText(kept);
    }
}

void CQvDspDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    if (m_edit_mode) {
        QDoubleSpinBox::wheelEvent(event);
    }
}

bool CQvDspDoubleSpinBox::shown_grid_index(double number, double *index) const
{
    const double steps = (number - m_minimum) / m_step;
    if (!std::isfinite(steps)) {
        return false;
    }
    const double nearest = std::round(steps);
    if (spin_rounding(m_minimum + nearest * m_step, decimals()) != spin_rounding(number, decimals())) {
        return false;
    }
    *index = nearest;
    return true;
}

void CQvDspDoubleSpinBox::stepBy(int steps)
{
    commit([this, steps] {
        // A number typed and not committed yet is taken first, as Qt does,
        // snapped to the grid as a commit takes it.
        // What it commits is no report of its own: the step reports where
        // it ends.
        if (cleanText() != textFromValue(value())) {
            const QScopedValueRollback<bool> quiet(m_quiet, true);
            snap_typed_text();
            interpretText();
        }
        // From a number off the grid (a value set so, the maximum) the first
        // step goes to the grid value next to it.
        double index = 0;
        if (!shown_grid_index(value(), &index)) {
            const double steps_from_minimum = (value() - m_minimum) / m_step;
            if (!std::isfinite(steps_from_minimum)) {
                QDoubleSpinBox::stepBy(steps);
                return;
            }
            index = steps > 0 ? std::floor(steps_from_minimum) : std::ceil(steps_from_minimum);
        }
        setValue(qBound(minimum(), m_minimum + (index + steps) * m_step, maximum()));
        selectAll();
    });
}

QAbstractSpinBox::StepEnabled CQvDspDoubleSpinBox::stepEnabled() const
{
    if (isReadOnly() || wrapping() || m_line_edit->text() == shown_text()) {
        return QDoubleSpinBox::stepEnabled();
    }
    return StepUpEnabled | StepDownEnabled;
}

void CQvDspDoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (!is_return_key(event)) {
        QDoubleSpinBox::keyPressEvent(event);
        return;
    }
    commit([this, event] {
        snap_typed_text();
        if (m_edit_mode) {
            on_double_clicked(true);
        }
        QDoubleSpinBox::keyPressEvent(event);
    });
}

void CQvDspDoubleSpinBox::focusOutEvent(QFocusEvent *event)
{
    // A popup taking the focus ends no entry: the text field alone hears of
    // it (Qt's own handling would take the text typed so far).
    if (!focus_loss_ends_entry(event)) {
        QCoreApplication::sendEvent(m_line_edit, event);
        QWidget::focusOutEvent(event);
        return;
    }
    commit([this, event] {
        snap_typed_text();
        QDoubleSpinBox::focusOutEvent(event);
    });
}

void CQvDspDoubleSpinBox::hideEvent(QHideEvent *event)
{
    if (m_line_edit->text() != shown_text()) {
        commit([this] {
            snap_typed_text();
            interpretText();
            emit editingFinished();
        });
    }
    QDoubleSpinBox::hideEvent(event);
}
