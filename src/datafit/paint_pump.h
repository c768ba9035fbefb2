#ifndef QV_DATAFIT_PAINT_PUMP_H
#define QV_DATAFIT_PAINT_PUMP_H

#include <QElapsedTimer>

// Keeps the window painting during a long piece of work in the GUI thread
// (a table of a million rows rebuilt, a calculated column of 200k values):
// tick(), called often, lets the event loop handle what is pending except
// user input once `interval_ms` have passed since it last did. Input waits
// until the work is done, as under a wait box. Work that ticks must leave
// what it works on consistent for painting, and guard it against timers and
// queued calls that would change it meanwhile.
class CQvPaintPump
{
public:
    explicit CQvPaintPump(int interval_ms = 15);

    void tick()
    {
        if (++m_calls % 256 == 0)
            tick_now();
    }
    void tick_now();

private:
    QElapsedTimer m_clock;
    int m_interval_ms;
    unsigned m_calls = 0;
};

#endif
