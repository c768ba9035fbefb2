#ifndef QV_DATAFIT_FIT_UNREAD_CELL_H
#define QV_DATAFIT_FIT_UNREAD_CELL_H

#include <QList>
#include <QMetaType>
#include <QtGlobal>

// A cell of a data line whose text is no number ("4,82", "5.61 mm"): its row
// gives the line no point, and a point range across the row is not fitted.
// Either the line's own cell or the row's X cell is the one that is none.
struct SQvUnreadCell
{
    qint32 line = 0;      // the data line, whose column is headed "Y<line>"
    qint32 before = 0;    // index in the line of the first point after the row
    qint32 row = 0;       // the table row, counted from 0
    bool x_cell = false;  // the X cell is no number (else the line's cell)

    // The first of `cells` on `line` between the points `first` and `last`
    // of the line, or null when there is none.
    static const SQvUnreadCell *find_in_range(const QList<SQvUnreadCell> &cells, int line, int first, int last)
    {
        for (const SQvUnreadCell &cell : cells) {
            if (cell.line == line && cell.before > first && cell.before <= last)
                return &cell;
        }
        return nullptr;
    }
};

Q_DECLARE_METATYPE(SQvUnreadCell)

#endif
