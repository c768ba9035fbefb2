/*
 * Couples a round gauge and a spin box that show the same parameter. Setters store their numbers
 * and run build_controls, which creates the pair if it is absent and passes the stored settings to
 * both. After that the two children drive each other through the two slots, and sig_value_changed
 * is emitted from the spin box's side. The stored m_value does not follow these edits, so value()
 * asks the spin box while there is one.
 */
#include "widgets/circle_box.h"

#include "widgets/dsp_double_spin_box.h"
#include "widgets/gauge_progress.h"

#include <QFont>
#include <QHBoxLayout>
#include <QResizeEvent>

#include <cmath>

namespace {

const QString kFontFamily = QStringLiteral("times");
constexpr int kFontWeight = 50;

}  // namespace

CQvCircleBox::CQvCircleBox(QWidget *parent, double minimum, double maximum, double step, double value)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum), m_step(step), m_value(value)
{
    build_controls();
    init_connections();
}

void CQvCircleBox::build_controls()
{
    bool created = false;
    if (m_gauge == nullptr && m_spin_box == nullptr) {
        // After reset_parameters the widget still has its layout, and Qt refuses a second one, so
        // the existing layout is used again.
        auto *box_layout = qobject_cast<QHBoxLayout *>(layout());
        if (box_layout == nullptr) {
            box_layout = new QHBoxLayout(this);
        }
        m_gauge = new CQvGaugeProgress(this);
        box_layout->addWidget(m_gauge);
        box_layout->setContentsMargins(0, 0, 0, 0);
        // These numbers are placeholders; configure() below passes the real step, range and value.
        // The spin box stays out of the layout because it has to lie over the gauge.
        m_spin_box = new CQvDspDoubleSpinBox(this, 0.5, 0, 10, 0, QString(), false);
        m_spin_box->setAlignment(Qt::AlignCenter);
        m_spin_box->setFont(QFont(kFontFamily, 8, kFontWeight));
        m_spin_box->setStyleSheet(
            QStringLiteral("CQvDspDoubleSpinBox {background-color: transparent; border: 0px; color: white;}"));
        m_spin_box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        created = true;
    }

    // One number of decimals, derived from the step, serves both the gauge and the tooltip.
    const qint32 decimals = CQvDspDoubleSpinBox::decimals_from_step(m_step);
    const QString tooltip =
        QStringLiteral("[%1, %2]")
            .arg(QString::number(m_minimum, 'f', decimals), QString::number(m_maximum, 'f', decimals));
    if (m_gauge != nullptr) {
        m_gauge->setMinValue(m_minimum);
        m_gauge->setMaxValue(m_maximum);
        m_gauge->setPrecision(decimals);
        m_gauge->setValue(m_value);
    }
    if (m_spin_box != nullptr) {
        m_spin_box->configure(m_step, m_minimum, m_maximum, m_value, QString(), true);
    }
    setToolTip(tooltip);

    if (created) {
        // A pair made after reset_parameters is wired and placed like the
        // first one; the spin box floats over the gauge.
        init_connections();
        // Qt does not show a child by itself when it is created under a visible parent, and no
        // layout does it for the spin box.
        m_spin_box->show();
        m_spin_box->raise();
        place_spin_box();
    }
}

void CQvCircleBox::init_connections()
{
    if (m_spin_box == nullptr) {
        return;
    }
    // The constructor comes here twice, once through build_controls; the unique connection keeps
    // each slot from running twice per signal. On creation the wiring follows the setup, so the
    // initial numbers are not reported.
    connect(m_spin_box, SIGNAL(valueChanged(double)), this, SLOT(slot_spin_value_changed(double)),
            Qt::UniqueConnection);
    connect(m_gauge, SIGNAL(valueChanged(int)), this, SLOT(slot_progress_value_changed(int)), Qt::UniqueConnection);
}

void CQvCircleBox::slot_spin_value_changed(double value)
{
    if (m_gauge != nullptr) {
        m_gauge->setValue(value);
    }
    emit sig_value_changed(value);
}

// Takes the number from the gauge itself, since the signal's int cannot carry a fraction. Steps
// count from the spin box's current number, not from the minimum: with step 0.5, current 2 and
// gauge 3.3, the quotient 2.6 rounds to 3 steps and gives 3.5.
void CQvCircleBox::slot_progress_value_changed(int value)
{
    Q_UNUSED(value)
    if (m_spin_box == nullptr || m_gauge == nullptr) {
        return;
    }
    const double current = m_spin_box->value();
    // Whole steps, halves rounded up.
    const double steps = std::floor((m_gauge->getValue() - current) / m_step + 0.5);
    // A step of 0 makes the quotient infinite or not a number; the spin box then keeps its value.
    if (!std::isfinite(steps)) {
        return;
    }
    m_spin_box->setValue(current + steps * m_step);
}

void CQvCircleBox::resizeEvent(QResizeEvent *event)
{
    place_spin_box();
    QWidget::resizeEvent(event);
}

void CQvCircleBox::place_spin_box()
{
    if (m_spin_box == nullptr) {
        return;
    }
    // The shorter side sets the font: a widget of 200 by 160 gives 160 / 8 = 20 points.
    const int side = qMin(width(), height());
    // A box smaller than 8 pixels would ask for a font of 0 points.
    m_spin_box->setFont(QFont(kFontFamily, qMax(1, side / 8), kFontWeight));
    // The size depends on the font just set and the centring on that size, so the order of font,
    // size and move matters.
    m_spin_box->adjustSize();
    m_spin_box->move((width() - m_spin_box->width()) / 2, (height() - m_spin_box->height()) / 2);
}

double CQvCircleBox::value() const
{
    return m_spin_box != nullptr ? m_spin_box->value() : m_value;
}

void CQvCircleBox::set_parameters(double minimum, double maximum, double step, double value)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    m_value = value;
    build_controls();
}

// The rebuild hands the stored m_value to both children again, not the number the user last
// entered. The other range and step setters do the same.
void CQvCircleBox::set_range(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    build_controls();
}

void CQvCircleBox::set_minimum(double minimum)
{
    m_minimum = minimum;
    build_controls();
}

void CQvCircleBox::set_maximum(double maximum)
{
    m_maximum = maximum;
    build_controls();
}

void CQvCircleBox::set_step(double step)
{
    m_step = step;
    build_controls();
}

void CQvCircleBox::set_value(double value)
{
    m_value = value;
    build_controls();
}

// The number is not stored, so the next setter that rebuilds replaces it with m_value.
void CQvCircleBox::set_spin_value(double value)
{
    if (m_spin_box != nullptr) {
        m_spin_box->setValue(value);
    }
}

void CQvCircleBox::set_editable(bool editable)
{
    if (m_spin_box != nullptr) {
        m_spin_box->setReadOnly(!editable);
    }
}

// The new sheet replaces the one from build_controls and so repeats the transparent background and
// missing border. The colour is not stored: a pair created after reset_parameters starts with
// white text again.
void CQvCircleBox::set_text_color(const QColor &color)
{
    if (m_spin_box == nullptr) {
        return;
    }
    const QColor rgb = color.toRgb();
    m_spin_box->setStyleSheet(QStringLiteral("background-color: transparent; border: 0px; color: rgb(%1, %2, %3)")
                                  .arg(rgb.red())
                                  .arg(rgb.green())
                                  .arg(rgb.blue()));
}

void CQvCircleBox::set_bg_color(const QColor &color)
{
    if (m_gauge != nullptr) {
        m_gauge->setBgColor(color);
    }
}

void CQvCircleBox::set_progress_color(const QColor &color)
{
    if (m_gauge != nullptr) {
        m_gauge->setProgressColor(color);
    }
}

void CQvCircleBox::set_progress_bg_color(const QColor &color)
{
    if (m_gauge != nullptr) {
        m_gauge->setProgressBgColor(color);
    }
}

void CQvCircleBox::set_circle_color_start(const QColor &color)
{
    if (m_gauge != nullptr) {
        m_gauge->setCircleColorStart(color);
    }
}

void CQvCircleBox::set_circle_color_end(const QColor &color)
{
    if (m_gauge != nullptr) {
        m_gauge->setCircleColorEnd(color);
    }
}

// Deletion is immediate, so this must not be called from a slot on sig_value_changed, which runs
// while the spin box is still emitting. Pointers taken earlier from gauge() or spin_box() become
// invalid, and until the next build both return null.
void CQvCircleBox::reset_parameters(double minimum, double maximum, double step, double value)
{
    // The old pair goes now, so that the next build does not leave it
    // beside the new one.
    delete m_gauge;
    delete m_spin_box;
    m_gauge = nullptr;
    m_spin_box = nullptr;
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    m_value = value;
}

CQvGaugeProgress *CQvCircleBox::gauge() const
{
    return m_gauge;
}

CQvDspDoubleSpinBox *CQvCircleBox::spin_box() const
{
    return m_spin_box;
}
