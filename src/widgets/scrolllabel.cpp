/*
 * Paints a text as a ticker driven by a timer. Each tick changes only m_counter and m_wrapped and
 * asks for a repaint; paintEvent derives both text positions from them. The timer belongs to the
 * label and starts last, once font and text width are known.
 */
#include "widgets/scrolllabel.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

#include <cstdlib>

CQvScrolllabel::CQvScrolllabel(QWidget *parent, const QString &text, const QColor &colour, quint8 font_size,
                               quint16 width, quint8 interval_ms, quint8 step)
    : QLabel(parent)
{
    init_scroll(text, colour, font_size, width, interval_ms, step);
}

CQvScrolllabel::~CQvScrolllabel() = default;

void CQvScrolllabel::init_scroll(const QString &text, const QColor &colour, quint8 font_size, quint16 width,
                                 quint8 interval_ms, quint8 step)
{
    m_text = text;
    m_colour = colour;
    m_wrapped = 0;
    m_timer = new QTimer(this);
    m_timer->setInterval(interval_ms);
    connect(m_timer, &QTimer::timeout, this, &CQvScrolllabel::scroll_on_timeout);
    m_step = step;
    // Negative, so the text starts at x = step * (width / 2): width 200 with step 1 starts at 100.
    m_counter = -static_cast<qint32>(width / 2);
    m_gap = static_cast<quint16>(std::abs(static_cast<int>(width) - 100));
    m_font_size = font_size;
    m_baseline = static_cast<quint8>(static_cast<int>(font_size * 2.5));
    setFixedSize(width, font_size * 3);
    m_font = std::make_unique<QFont>(QStringLiteral("times"), font_size, 75, false);
    m_text_width = static_cast<quint16>(QFontMetrics(*m_font).horizontalAdvance(m_text));
    m_timer->start();
}

void CQvScrolllabel::scroll_on_timeout()
{
    const qint64 travelled = static_cast<qint64>(m_step) * m_counter;
    // The pass ends when the second copy reaches x = gap, just where the first copy is drawn after
    // the reset, so the restart shows no jump beyond part of a step.
    if (travelled >= static_cast<qint64>(m_wrapped) * m_gap + m_text_width) {
        m_counter = 0;
        m_wrapped = 1;
    } else {
        ++m_counter;
    }
    update();
}

void CQvScrolllabel::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.setFont(*m_font);
    const qint64 shift = static_cast<qint64>(m_step) * m_counter;
    const qint64 first = static_cast<qint64>(m_wrapped) * m_gap - shift;
    const qint64 second = m_text_width + (static_cast<qint64>(m_wrapped) + 1) * m_gap - shift;
    painter.drawText(static_cast<int>(first), m_baseline, m_text);
    painter.drawText(static_cast<int>(second), m_baseline, m_text);
    painter.end();
}
