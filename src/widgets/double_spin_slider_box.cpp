#include "widgets/double_spin_slider_box.h"

#include "core/global_consts.h"
#include "widgets/double_spin_box.h"
#include "widgets/return_key.h"
#include "widgets/spin_box_rules.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>
#include <limits>

namespace {

double slider_interval(double interval)
{
    return interval == 0 ? 0.5 : interval;
}

QString number_text(double number)
{
    return QString::number(number, 'g', 6);
}

}  // namespace

CQvDoubleSpinSliderBox::CQvDoubleSpinSliderBox(double interval, double minimum, double maximum, quint32 start,
                                               quint32 raw_value, const QString &name, bool flag, const QString &unit,
                                               QWidget *parent)
    : QWidget(parent),
      m_flag(flag),
      m_interval(slider_interval(interval)),
      m_minimum(minimum),
      m_maximum(maximum),
      m_initial_value(minimum + raw_value * m_interval),
      m_has_initial_raw(true),
      m_initial_raw(raw_value),
      m_start(start),
      m_unit(unit),
      m_name(name.isEmpty() ? g_text_default_state : name)
{
    rebuild();
    connect_parts();
    set_layout_kind(0);
}

CQvDoubleSpinSliderBox::CQvDoubleSpinSliderBox(QWidget *parent, double interval, double minimum, double maximum,
                                               double initial_value, const QString &unit, bool flag)
    : QWidget(parent),
      m_flag(flag),
      m_interval(slider_interval(interval)),
      m_minimum(minimum),
      m_maximum(maximum),
      m_initial_value(initial_value),
      m_unit(unit)
{
    rebuild();
    connect_parts();
}

void CQvDoubleSpinSliderBox::connect_parts()
{
    connect(m_slider, SIGNAL(valueChanged(int)), this, SLOT(set_doublespinbox_value(int)));
    connect(m_spin_box, SIGNAL(valueChanged(double)), this, SLOT(set_slider_value(double)));
}

quint32 CQvDoubleSpinSliderBox::raw_of(double number) const
{
    // Nearest raw value, halves away from zero.
    return low_32_bits(std::round((number - m_minimum) / m_interval));
}

int CQvDoubleSpinSliderBox::position_of_raw(quint32 raw) const
{
    // The last position stands for the raw maximum, also where the scale
    // does not divide it.
    if (raw >= m_spin_box->raw_maximum()) {
        return m_slider_top;
    }
    return static_cast<int>(raw / m_scale);
}

quint32 CQvDoubleSpinSliderBox::raw_at(int position) const
{
    if (position >= m_slider_top) {
        return m_spin_box->raw_maximum();
    }
    const qint64 raw = qint64(position) * m_scale;
    return static_cast<quint32>(qBound<qint64>(m_start, raw, m_spin_box->raw_maximum()));
}

bool CQvDoubleSpinSliderBox::holds_as_shown(quint32 raw, double number) const
{
    return raw >= m_start && raw <= m_spin_box->raw_maximum() && m_spin_box->held_number_of(raw) == number;
}

QString CQvDoubleSpinSliderBox::record_text_of(quint32 raw) const
{
    if (raw >= m_start && raw <= m_spin_box->raw_maximum()) {
        return number_text(m_spin_box->held_number_of(raw));
    }
    return number_text(m_minimum + double(raw) * m_interval);
}

double CQvDoubleSpinSliderBox::number_at(int position) const
{
    return m_spin_box->held_number_of(raw_at(position));
}

qint32 CQvDoubleSpinSliderBox::decimals_from_step(double interval)
{
    return step_decimals(interval);
}

void CQvDoubleSpinSliderBox::rebuild()
{
    if (m_slider == nullptr) {
        m_slider = new QSlider(this);
    }
    if (m_spin_box == nullptr) {
        m_spin_box = new CQvDoubleSpinBox(this, QString(), true, QString(), QString(), 0, 0.5, 0, 10, 0, false);
    }

    const qint32 decimals = decimals_from_step(m_interval);
    const double lowest = m_minimum + m_start * m_interval;
    setToolTip(QStringLiteral("[%1, %2]")
                   .arg(QString::number(lowest, 'f', decimals), QString::number(m_maximum, 'f', decimals)));

    // The slider is set up below to the spin box's raw value; its changes on
    // the way (a new range moves it) stand for no value of their own.
    const QSignalBlocker blocker(m_slider);
    quint32 raw = m_initial_raw;
    if (!m_has_initial_raw) {
        // The start number's grid step, within the grid (no wrap of 32
        // bits): the grid's top is the spin box's, set up first.
        {
            const QSignalBlocker spin_blocker(m_spin_box);
            m_spin_box->reconfigure(QString(), QString(), QString(), m_start, m_interval, lowest, m_maximum, m_start,
                                    false);
        }
        const double steps = std::round((m_initial_value - m_minimum) / m_interval);
        const quint32 top = m_spin_box->raw_maximum();
        raw = !(steps >= double(m_start)) ? m_start : steps >= double(top) ? top : static_cast<quint32>(steps);
    }
    {
        // The chip's raw value stays what it is: the numbers the spin box
        // passes on the way to it (a new range caps it first) are no change.
        const QSignalBlocker spin_blocker(m_has_initial_raw ? m_spin_box : nullptr);
        m_spin_box->reconfigure(QString(), QString(), QString(), m_start, m_interval, lowest, m_maximum, raw, false);
    }
    m_spin_box->setAlignment(Qt::AlignHCenter);

    // The slider covers start ... raw maximum; where those do not fit its
    // int positions, each position stands for m_scale raw values.
    const quint32 top = m_spin_box->raw_maximum();
    // The fewest raw values per position that fit (1 up to a raw maximum
    // of 2^31 - 1).
    const quint64 positions = quint64(std::numeric_limits<int>::max());
    m_scale = quint32(qMax<quint64>(1, (quint64(top) + positions - 1) / positions));
    m_slider_top = static_cast<int>(top / m_scale);
    m_slider->setMinimum(static_cast<int>(qMin(m_start, top) / m_scale));
    m_slider->setMaximum(m_slider_top);
    m_slider->setValue(raw < m_start ? m_slider->minimum() : position_of_raw(raw));
    m_slider->installEventFilter(this);

    // The number as the spin box shows it (0.05 with one decimal is 0.1), as
    // every later change of the spin box records it.
    m_record.value = raw;
    m_record.text = record_text_of(raw);
}

bool CQvDoubleSpinSliderBox::set_value(quint32 value)
{
    if (!m_spin_box->set_value(value)) {
        // The spin box shows the number all the same, outside its range:
        // the control's value is the one given too, so that it never
        // reports back a value the chip does not hold. The slider waits at
        // its nearer end; nothing is reported.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(value < m_start ? m_slider->minimum() : m_slider->maximum());
        m_record.value = value;
        m_record.text = record_text_of(value);
        return false;
    }
    if (m_record.value != value) {
        // The spin box's number did not change (it still held it from before
        // a value outside the range), so it reported nothing: the slider and
        // the record follow without a report, as they would for an equal
        // number, with the number the spin box holds.
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(position_of_raw(value));
        m_record.value = value;
        m_record.text = record_text_of(value);
    }
    return true;
}

bool CQvDoubleSpinSliderBox::hold_value(quint32 value)
{
    if (!m_spin_box->is_typing()) {
        return set_value(value);
    }
    const bool taken = m_spin_box->hold_value(value);
    const QSignalBlocker blocker(m_slider);
    if (taken) {
        m_slider->setValue(position_of_raw(value));
    } else {
        m_slider->setValue(value < m_start ? m_slider->minimum() : m_slider->maximum());
    }
    // The text the control shows for the reading once a commit shows it,
    // so that a commit that ends by showing it (an emptied field, a lone
    // sign, typing taken back) reports nothing.
    m_record.value = value;
    m_record.text = record_text_of(value);
    return taken;
}

bool CQvDoubleSpinSliderBox::emit_value()
{
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    return m_signal_enabled;
}

void CQvDoubleSpinSliderBox::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

bool CQvDoubleSpinSliderBox::is_signal_enabled() const
{
    return m_signal_enabled;
}

quint32 CQvDoubleSpinSliderBox::value() const
{
    return m_record.value;
}

double CQvDoubleSpinSliderBox::shown_number() const
{
    return m_minimum + double(m_record.value) * m_interval;
}

void CQvDoubleSpinSliderBox::commit_typed()
{
    // The slider follows the spin box's commit.
    m_spin_box->commit_typed();
}

bool CQvDoubleSpinSliderBox::set_shown_value(double number)
{
    const double position = std::round((number - m_minimum) / m_interval);
    if (!(position >= 0 && position <= 4294967295.0)) {
        return false;
    }
    return set_value(static_cast<quint32>(position));
}

void CQvDoubleSpinSliderBox::set_layout_kind(quint32 kind)
{
    m_layout_kind = kind;
    if (kind > 3) {
        return;
    }
    delete layout();

    QBoxLayout *box = nullptr;
    m_slider->setOrientation(kind == 3 ? Qt::Vertical : Qt::Horizontal);
    switch (kind) {
    case 0:
        box = new QVBoxLayout;
        box->addWidget(m_slider);
        box->addWidget(m_spin_box);
        break;
    case 1:
        box = new QHBoxLayout;
        box->addWidget(m_spin_box);
        box->addWidget(m_slider);
        break;
    case 2:
        box = new QHBoxLayout;
        box->addWidget(m_slider);
        box->addWidget(m_spin_box);
        break;
    default: {
        box = new QVBoxLayout;
        auto *row = new QHBoxLayout;
        row->addWidget(m_slider);
        box->addLayout(row);
        box->addWidget(m_spin_box);
        break;
    }
    }
    box->setContentsMargins(0, 0, 0, 0);
    setLayout(box);
}

void CQvDoubleSpinSliderBox::set_config(double interval, double minimum, double maximum, double initial_value,
                                        const QString &unit, bool flag)
{
    m_interval = slider_interval(interval);
    m_minimum = minimum;
    m_maximum = maximum;
    m_initial_value = initial_value;
    m_has_initial_raw = false;
    m_unit = unit;
    m_flag = flag;
    rebuild();
}

void CQvDoubleSpinSliderBox::set_interval(double interval)
{
    m_interval = slider_interval(interval);
    rebuild();
}

void CQvDoubleSpinSliderBox::set_minimum(double minimum)
{
    m_minimum = minimum;
    rebuild();
}

void CQvDoubleSpinSliderBox::set_maximum(double maximum)
{
    m_maximum = maximum;
    rebuild();
}

void CQvDoubleSpinSliderBox::set_unit(const QString &unit)
{
    m_unit = unit;
    rebuild();
}

void CQvDoubleSpinSliderBox::set_initial_value(double initial_value)
{
    m_initial_value = initial_value;
    m_has_initial_raw = false;
    rebuild();
}

void CQvDoubleSpinSliderBox::set_initial_raw(quint32 raw)
{
    m_initial_value = m_minimum + raw * m_interval;
    m_has_initial_raw = true;
    m_initial_raw = raw;
    rebuild();
}

void CQvDoubleSpinSliderBox::set_flag(bool flag)
{
    m_flag = flag;
    rebuild();
}

void CQvDoubleSpinSliderBox::set_range(double interval, double minimum, double maximum, double initial_value)
{
    m_interval = slider_interval(interval);
    m_minimum = minimum;
    m_maximum = maximum;
    if (initial_value < minimum) {
        initial_value = minimum;
    } else if (initial_value > maximum) {
        initial_value = maximum;
    }
    m_initial_value = initial_value;
    m_has_initial_raw = false;
    rebuild();
}

double CQvDoubleSpinSliderBox::interval() const
{
    return m_interval;
}

double CQvDoubleSpinSliderBox::minimum() const
{
    return m_minimum;
}

double CQvDoubleSpinSliderBox::maximum() const
{
    return m_maximum;
}

double CQvDoubleSpinSliderBox::initial_value() const
{
    return m_initial_value;
}

qint32 CQvDoubleSpinSliderBox::initial_raw() const
{
    return static_cast<qint32>(m_has_initial_raw ? m_initial_raw : raw_of(m_initial_value));
}

QString CQvDoubleSpinSliderBox::unit() const
{
    return m_unit;
}

bool CQvDoubleSpinSliderBox::flag() const
{
    return m_flag;
}

QString CQvDoubleSpinSliderBox::value_text() const
{
    return m_record.text;
}

QString CQvDoubleSpinSliderBox::name() const
{
    return m_name;
}

quint32 CQvDoubleSpinSliderBox::layout_kind() const
{
    return m_layout_kind;
}

void CQvDoubleSpinSliderBox::set_spin_width(int width)
{
    m_spin_box->setFixedWidth(width);
}

QSlider *CQvDoubleSpinSliderBox::slider() const
{
    return m_slider;
}

CQvDoubleSpinBox *CQvDoubleSpinSliderBox::spin_box() const
{
    return m_spin_box;
}

void CQvDoubleSpinSliderBox::report(quint32 raw, double number)
{
    // The spin box reports the number it holds again on Return: nothing new.
    if (m_record.value == raw && m_record.text == number_text(number)) {
        return;
    }
    m_record.value = raw;
    m_record.text = number_text(number);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
}

void CQvDoubleSpinSliderBox::set_doublespinbox_value(int position)
{
    // The raw value the position stands for.
    const quint32 raw = raw_at(position);
    bool taken = false;
    {
        const QSignalBlocker blocker(m_spin_box);
        taken = m_spin_box->set_value(raw);
    }
    // The number as the spin box shows it, where it took the raw value.
    report(raw, taken ? m_spin_box->QDoubleSpinBox::value() : double(raw) * m_interval + m_minimum);
}

void CQvDoubleSpinSliderBox::set_slider_value(double number)
{
    // The slider follows every number the spin box shows; the control
    // reports as the spin box does: a change inside the spin box's commit
    // (the typed text a step takes first, a number snapped) is reported
    // once, where the commit ends, by the spin box's report of it.
    const bool reported = !m_spin_box->is_quiet();
    // While the spin box shows a raw value outside its range, it reports
    // the number it held behind it: the control's value is that raw value
    // (Return without an edit keeps it; text that is no number, typed over
    // it, shows it again), with the slider at its nearer end.
    if (m_spin_box->is_outside_range()) {
        const quint32 raw = m_spin_box->value();
        if (m_record.value != raw) {
            const QSignalBlocker blocker(m_slider);
            m_slider->setValue(raw < m_start ? m_slider->minimum() : m_slider->maximum());
            if (reported) {
                report(raw, m_minimum + double(raw) * m_interval);
            }
        }
        return;
    }
    // The number the spin box holds for its raw value is that position; its
    // rounding may lie as near the next one (0.15 in steps of 0.1 from 0.05
    // shows as 0.2), and a top grid value beyond the maximum shows as the
    // maximum (0.875 as 0.85 up to 0.852).
    const quint32 held = m_spin_box->value();
    const quint32 raw = holds_as_shown(held, number) ? held : raw_of(number);
    {
        const QSignalBlocker blocker(m_slider);
        m_slider->setValue(position_of_raw(raw));
    }
    if (reported) {
        report(raw, number);
    }
}

void CQvDoubleSpinSliderBox::keyPressEvent(QKeyEvent *event)
{
    // Return commits the number typed into the spin box; other keys that
    // reach the box are dropped.
    if (is_return_key(event)) {
        m_spin_box->keyPressEvent(event);
    }
}

bool CQvDoubleSpinSliderBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_slider && event->type() == QEvent::Wheel && !m_spin_box->is_edit_mode()) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
