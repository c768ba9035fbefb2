/*
 * Turns a raw value into a lit or dark lamp. The constructors record the value and call
 * set_appearance, which ends in set_value. set_value compares the new value with the record for
 * counting, stores it, sets the button's checked state from it and may emit the record. paintEvent
 * takes lit or dark from the checked state, not from the record, so a record changed elsewhere, as
 * in reset, does not move the lamp.
 */
#include "widgets/status_button.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

const QColor kOnCentre(12, 240, 200);
const QColor kOnEdge(0, 160, 0);
const QColor kOffCentre(0, 0, 0);
const QColor kOffEdge(0, 0, 0);
const QColor kRing(140, 140, 140);
const QColor kRim(100, 100, 100);

}  // namespace

CQvStatusButton::CQvStatusButton(QWidget *parent, const QString &name, qint32 size, quint32 on_value, quint32 value,
                                 const QString &kind_text, quint8 option_byte, qint32 option_1, qint32 option_2)
    : CQvStatusButton(parent, name, size, on_value, kOnCentre, kOnEdge, kOffCentre, kOffEdge, value, kind_text,
                      option_byte, option_1, option_2)
{
}

CQvStatusButton::CQvStatusButton(QWidget *parent, const QString &name, qint32 size, quint32 on_value,
                                 const QColor &on_centre, const QColor &on_edge, const QColor &off_centre,
                                 const QColor &off_edge, quint32 value, const QString &kind_text, quint8 option_byte,
                                 qint32 option_1, qint32 option_2)
    : QAbstractButton(parent),
      m_name(name),
      m_initial_value(value),
      m_on_value(on_value),
      m_kind_text(kind_text),
      m_option_byte(option_byte),
      m_option_1(option_1),
      m_option_2(option_2)
{
    // Recorded before set_appearance, so that the set_value call in there finds no change from the
    // start value.
    m_record.value = value;
    set_appearance(size, on_centre, on_edge, off_centre, off_edge);
}

void CQvStatusButton::set_appearance(qint32 size, const QColor &on_centre, const QColor &on_edge,
                                     const QColor &off_centre, const QColor &off_edge)
{
    set_appearance(size, on_centre, on_edge, off_centre, off_edge, kRing, kRim);
}

// A later call also puts the record back to the initial value, through the set_value at its end.
void CQvStatusButton::set_appearance(qint32 size, const QColor &on_centre, const QColor &on_edge,
                                     const QColor &off_centre, const QColor &off_edge, const QColor &ring,
                                     const QColor &rim)
{
    setMinimumSize(size, size);
    // Must come before set_value: Qt ignores setChecked on a button that is not checkable.
    setCheckable(true);
    setEnabled(false);
    m_on_centre = on_centre;
    m_on_edge = on_edge;
    m_off_centre = off_centre;
    m_off_edge = off_edge;
    m_ring = ring;
    m_rim = rim;
    m_rim_radius = 400;
    m_ring_radius = 350;
    m_lamp_radius = 300;
    // setChecked repaints only when the state changes, so new colours under an unchanged state
    // need this request.
    update();
    set_value(m_initial_value);
}

bool CQvStatusButton::set_value(quint32 value)
{
    // The record still holds the old value here, so the test must stay before the store. With on
    // value 1, counting on and record 0, the values 1, 1, 0, 1 add 2: the repeated 1 is no change.
    if (value != m_record.value && m_counting && value == m_on_value) {
        ++m_toggle_count;
    }
    m_record.value = value;
    setChecked(value == m_on_value);
    if (m_signal_enabled) {
        emit m_value_changed(&m_record);
    }
    return true;
}

bool CQvStatusButton::emit_value()
{
    return true;
}

void CQvStatusButton::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

quint32 CQvStatusButton::value() const
{
    return m_record.value;
}

void CQvStatusButton::reset()
{
    m_counting = false;
    m_signal_enabled = true;
    m_toggle_count = 0;
    m_record.value = m_initial_value;
}

bool CQvStatusButton::set_counting(bool counting)
{
    m_counting = counting;
    if (!counting) {
        m_toggle_count = 0;
    }
    return true;
}

bool CQvStatusButton::is_counting() const
{
    return m_counting;
}

quint32 CQvStatusButton::toggle_count() const
{
    return m_toggle_count;
}

QString CQvStatusButton::name() const
{
    return m_name;
}

void CQvStatusButton::set_on_edge_color(const QColor &color)
{
    m_on_edge = color;
}

void CQvStatusButton::set_on_centre_color(const QColor &color)
{
    m_on_centre = color;
}

void CQvStatusButton::set_off_centre_color(const QColor &color)
{
    m_off_centre = color;
}

void CQvStatusButton::set_off_edge_color(const QColor &color)
{
    m_off_edge = color;
}

bool CQvStatusButton::set_enabled(bool enabled)
{
    setEnabled(enabled);
    return true;
}

// The press is not passed to QAbstractButton, so a mouse click does not toggle the lamp even after
// set_enabled(true).
void CQvStatusButton::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
}

void CQvStatusButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));

    const int side = qMin(width(), height());
    painter.translate(width() / 2, height() / 2);
    // The reference size is a double, which keeps the fraction. A 100 x 60 widget gives side 60
    // and scale 0.06, so the rim radius of 400 units becomes 24 pixels.
    painter.scale(side / m_reference_size, side / m_reference_size);

    // The gradient spans the reference size, not the disc: the lamp's edge at 300 of 1000 units is
    // only 30% of the way to the edge colour, about (8, 216, 140) for the default lit lamp.
    QRadialGradient gradient(QPointF(0, 0), m_reference_size, QPointF(0, 0));
    gradient.setColorAt(1, m_rim);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), m_rim_radius, m_rim_radius);

    gradient.setColorAt(1, m_ring);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), m_ring_radius, m_ring_radius);

    const bool lit = isChecked();
    // Until here the gradient has one stop, which paints rim and ring in a flat colour. A centre
    // stop set earlier would shade them too.
    gradient.setColorAt(0, lit ? m_on_centre : m_off_centre);
    gradient.setColorAt(1, lit ? m_on_edge : m_off_edge);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), m_lamp_radius, m_lamp_radius);
}

void CQvStatusButton::resizeEvent(QResizeEvent *event)
{
    Q_UNUSED(event)
    update();
}
