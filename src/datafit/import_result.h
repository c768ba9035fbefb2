#ifndef QV_DATAFIT_IMPORT_RESULT_H
#define QV_DATAFIT_IMPORT_RESULT_H

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QStringList>

// A table read from a data file, handed from the import task to the data
// page: the cell texts row by row, and one data line per Y column with its
// points in row order.
struct SQvImportResult
{
    qint32 row_count = 0;
    qint32 column_count = 0;
    QList<QStringList> cells;
    QList<QList<QPointF>> lines;
};

Q_DECLARE_METATYPE(SQvImportResult)

#endif
