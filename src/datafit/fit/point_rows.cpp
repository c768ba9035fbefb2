#include "datafit/fit/point_rows.h"

#include <algorithm>

SQvPointRows SQvPointRows::whole(qint32 count)
{
    SQvPointRows rows;
    if (count > 0)
        rows.runs.append(qMakePair(0, 0));
    return rows;
}

void SQvPointRows::append(qint32 point, qint32 row)
{
    if (!runs.isEmpty()) {
        const QPair<qint32, qint32> &last = runs.constLast();
        if (row - last.second == point - last.first)
            return;  // the run goes on
    }
    runs.append(qMakePair(point, row));
}

qint32 SQvPointRows::row_of(qint32 point) const
{
    // The last run that starts at or before the point.
    auto after = std::upper_bound(runs.cbegin(), runs.cend(), point,
                                  [](qint32 p, const QPair<qint32, qint32> &run) { return p < run.first; });
    if (after == runs.cbegin())
        return point;
    --after;
    return after->second + (point - after->first);
}

void SQvPointRows::insert_row(qint32 row)
{
    for (int i = 0; i < runs.size(); ++i) {
        QPair<qint32, qint32> &run = runs[i];
        if (run.second >= row) {
            ++run.second;
            continue;
        }
        // A run that passes the new row is cut there: its points from that
        // row on make a run one row lower. The last run's end is not kept,
        // so it is cut even where the line ends before the row.
        const qint32 split = run.first + (row - run.second);
        if (i + 1 == runs.size() || split < runs.at(i + 1).first) {
            runs.insert(i + 1, qMakePair(split, row + 1));
            ++i;
        }
    }
}
