#ifndef QV_BENCH_DATAFIT_MEASURED_LINES_H
#define QV_BENCH_DATAFIT_MEASURED_LINES_H

#include <QList>
#include <QPointF>

#include <cmath>

// `lines` measured-like data lines of `count` points each: x rising from
// 500 to 3000, y a smooth curve with a wave of amplitude `wave`, line j
// raised by j.
inline QList<QList<QPointF>> measured_lines(int count, int lines, double wave = 0.3)
{
    QList<QList<QPointF>> out;
    for (int j = 0; j < lines; ++j) {
        QList<QPointF> line;
        line.reserve(count);
        for (int i = 0; i < count; ++i) {
            const double x = 500.0 + 2500.0 * i / count;
            line.append(QPointF(x, 12.0 + 0.02 * x - 3.5e-6 * x * x + wave * std::sin(x / 150.0) + j));
        }
        out.append(line);
    }
    return out;
}

#endif
