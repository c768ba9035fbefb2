#ifndef QV_DATAFIT_FIT_IMPORT_RESULT_H
#define QV_DATAFIT_FIT_IMPORT_RESULT_H

#include <QList>
#include <QMetaType>
#include <QPointF>
#include <QStringList>
#include <QVector>

class QFutureInterfaceBase;

// A table read from a data file, handed from the import task to the data
// page: one data line per Y column with its points in row order (row r of
// every line is the point of table row r), and the cell texts.
//
// A spreadsheet gives the text of every cell, row by row, in `cells`. A text
// file leaves `cells` empty: each of its cells shows its number in general
// form with 6 significant digits where those give the number back (2.50 as
// "2.5"), else with the digits that do (1234567 as "1234567"), made from the
// number only when it is asked for.
struct SQvImportResult
{
    qint32 row_count = 0;
    qint32 column_count = 0;
    QList<QStringList> cells;
    QList<QList<QPointF>> lines;
    // The lines as the chart holds them, made by the import task: a line
    // list of a million points walked and copied into fresh memory in the
    // GUI thread kept the window from painting for a large part of a second.
    QVector<QVector<QPointF>> chart_points;

    // Whether the cells show their numbers (no texts of their own).
    bool texts_from_numbers() const { return cells.isEmpty(); }
    // The number behind a cell: column 0 is X, column c the Y of line c - 1;
    // a cell that no line holds reads its text.
    double cell_value(int row, int column) const;
    // The text a cell shows.
    QString cell_text(int row, int column) const;
    QStringList row_texts(int row) const;
    // Fills chart_points from lines; stops (chart_points left empty) once
    // `stop` is given up (qv_import_stopped).
    void make_chart_points(const QFutureInterfaceBase *stop = nullptr);
};

Q_DECLARE_METATYPE(SQvImportResult)

#endif
