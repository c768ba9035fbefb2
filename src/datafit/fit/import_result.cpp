/*
 * Answers table cells on demand, from the lines' points or the stored texts, and copies those
 * points into vectors for the chart.
 */
#include "datafit/fit/import_result.h"

#include "datafit/fit/import_limits.h"
#include "datafit/fit/number_text.h"

double SQvImportResult::cell_value(int row, int column) const
{
    const int line = column == 0 ? 0 : column - 1;
    if (line < lines.size() && row >= 0 && row < lines.at(line).size()) {
        const QPointF &point = lines.at(line).at(row);
        return column == 0 ? point.x() : point.y();
    }
    // Without stored texts, cell_text() fails this same bounds test and returns an empty text, so
    // the two methods cannot call each other endlessly.
    return finite_number(cell_text(row, column));
}

QString SQvImportResult::cell_text(int row, int column) const
{
    if (!texts_from_numbers())
        return cells.value(row).value(column);
    const int line = column == 0 ? 0 : column - 1;
    if (line < lines.size() && row >= 0 && row < lines.at(line).size())
        return general_exact_text(cell_value(row, column));
    return QString();
}

QStringList SQvImportResult::row_texts(int row) const
{
    if (!texts_from_numbers())
        return cells.value(row);
    QStringList texts;
    if (row < 0 || row >= row_count)
        return texts;
    for (int c = 0; c < column_count; ++c)
        texts << cell_text(row, c);
    return texts;
}

void SQvImportResult::make_chart_points(const QFutureInterfaceBase *stop)
{
    chart_points.clear();
    chart_points.reserve(lines.size());
    for (const QList<QPointF> &line : qAsConst(lines)) {
        // Tested once per line, so a line already begun is copied whole.
        if (qv_import_stopped(stop)) {
            chart_points.clear();
            return;
        }
        chart_points.append(line.toVector());
    }
}
