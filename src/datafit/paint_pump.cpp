/*
 * Runs the event loop once the interval has passed, measured from the end of the previous run.
 */
#include "datafit/paint_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

CQvPaintPump::CQvPaintPump(int interval_ms) : m_interval_ms(interval_ms)
{
    m_clock.start();
}

void CQvPaintPump::tick_now()
{
    if (m_clock.elapsed() < m_interval_ms)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_clock.restart();
}
