#include "datafit/data_file_reader.h"

#include "datafit/sheet_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QVector>

namespace {

const QRegularExpression &record_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d+)(\\.\\d+)?:[(-?\\d+)(\\.\\d+)\\s]+$"));
    return pattern;
}

const QRegularExpression &cell_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d+)(\\.\\d+)?$"));
    return pattern;
}

QString cell_number_text(double value)
{
    return QString::number(value, 'g', 6);
}

SQvImportOutcome failure(const QString &message)
{
    SQvImportOutcome outcome;
    outcome.message = message;
    outcome.level = 2;
    return outcome;
}

}  // namespace

bool CQvDataFileReader::is_record_line(const QString &line)
{
    return record_pattern().match(line).hasMatch();
}

bool CQvDataFileReader::is_number_cell(const QString &text)
{
    return cell_pattern().match(text).hasMatch();
}

SQvImportOutcome CQvDataFileReader::read_txt_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return failure(QStringLiteral("Open the file %0 error").arg(path));

    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    // Per accepted line its X, then its Y values: y_count + 1 numbers a line.
    QVector<double> numbers;
    int y_count = -1;
    qint32 accepted = 0;
    QString line;
    while (stream.readLineInto(&line)) {
        if (!is_record_line(line))
            return failure(QStringLiteral("The data format is abnormal. LINE:%0").arg(accepted));
        const int colon = line.indexOf(QLatin1Char(':'));
        // The Y part is cut at every single blank, empty pieces kept.
        const QStringRef y_part = line.midRef(colon + 1);
        const int pieces = y_part.count(QLatin1Char(' ')) + 1;
        if (y_count < 0)
            y_count = pieces;
        else if (pieces != y_count)
            return failure(QStringLiteral("The data length of 'Y' does not match. LINE:%0").arg(accepted));
        numbers.append(line.leftRef(colon).toDouble());
        int start = 0;
        for (int j = 0; j < pieces; ++j) {
            int end = y_part.indexOf(QLatin1Char(' '), start);
            if (end < 0)
                end = y_part.size();
            numbers.append(y_part.mid(start, end - start).toDouble());  // not a number counts as 0
            start = end + 1;
        }
        ++accepted;
    }
    if (accepted == 0)
        return SQvImportOutcome();  // an empty file: nothing to say

    SQvImportOutcome outcome;
    outcome.ok = true;
    outcome.message = QStringLiteral("Open file successfly: %0").arg(path);
    SQvImportResult &result = outcome.result;
    result.row_count = accepted;
    result.column_count = y_count + 1;
    result.cells.reserve(accepted);
    for (int j = 0; j < y_count; ++j) {
        result.lines.append(QList<QPointF>());
        result.lines.last().reserve(accepted);
    }
    const double *number = numbers.constData();
    for (int k = 0; k < accepted; ++k) {
        const double x = *number++;
        QStringList row;
        row.reserve(y_count + 1);
        row.append(cell_number_text(x));
        for (int j = 0; j < y_count; ++j) {
            const double y = *number++;
            row.append(cell_number_text(y));
            result.lines[j].append(QPointF(x, y));
        }
        result.cells.append(row);
    }
    return outcome;
}

SQvImportOutcome CQvDataFileReader::read_sheet_file(const QString &path)
{
    CQvSheetReader::SSheet sheet;
    QString reason;
    if (!CQvSheetReader::read_first_sheet(path, &sheet, &reason))
        return failure(QStringLiteral("Open the file %0 error").arg(path));

    // Walk the used range row by row, left to right; the cells list is
    // sorted the same way, so a missing cell is an empty one.
    QList<QStringList> rows;
    int next = 0;
    const auto &cells = sheet.cells;
    for (qint32 r = 0; r < sheet.row_count; ++r) {
        const qint32 row = sheet.first_row + r;
        while (next < cells.size() && cells.at(next).row < row)
            ++next;
        QStringList texts;
        for (qint32 c = 0; c < sheet.column_count; ++c) {
            const qint32 column = sheet.first_column + c;
            QString text;
            if (next < cells.size() && cells.at(next).row == row && cells.at(next).column == column)
                text = cells.at(next++).text;
            if (!is_number_cell(text))
                return failure(QStringLiteral("The data format is abnormal. LINE:%0, COLUMN:%1").arg(r).arg(c));
            texts.append(text);
        }
        rows.append(texts);
    }

    SQvImportOutcome outcome;
    outcome.ok = true;
    outcome.message = QStringLiteral("Open file successfly: %0").arg(path);
    if (sheet.column_count == 0)
        return outcome;  // nothing to hand over
    SQvImportResult &result = outcome.result;
    result.row_count = sheet.row_count;
    result.column_count = sheet.column_count;
    for (int j = 1; j < sheet.column_count; ++j)
        result.lines.append(QList<QPointF>());
    for (const QStringList &texts : qAsConst(rows)) {
        const double x = texts.first().toDouble();
        for (int j = 1; j < texts.size(); ++j)
            result.lines[j - 1].append(QPointF(x, texts.at(j).toDouble()));
    }
    result.cells = rows;
    return outcome;
}
