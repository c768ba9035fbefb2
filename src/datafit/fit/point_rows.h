#ifndef QV_DATAFIT_FIT_POINT_ROWS_H
#define QV_DATAFIT_FIT_POINT_ROWS_H

#include <QMetaType>
#include <QPair>
#include <QVector>
#include <QtGlobal>

// The table rows of the points of one data line. A row gives the line a
// point only when its X cell and the line's cell hold numbers, so the
// points are the rows with some left out: they are kept as runs of
// consecutive rows, one run for a whole table.
struct SQvPointRows
{
    // Per run: the index of its first point and that point's row (both
    // counted from 0), in point order.
    QVector<QPair<qint32, qint32>> runs;

    // The rows 0 .. count - 1 give points 0 .. count - 1.
    static SQvPointRows whole(qint32 count);
    // Appends the next point, at `row` (below the rows of the points before).
    void append(qint32 point, qint32 row);
    // The row of a point (the row after the last run's rows for a point
    // beyond them).
    qint32 row_of(qint32 point) const;
    // A row put in at `row`: the points at that row and below move down one.
    void insert_row(qint32 row);
};

Q_DECLARE_METATYPE(SQvPointRows)

#endif
