#include "datafit/data_file_reader.h"

#include "datafit/number_text.h"
#include "datafit/sheet_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <QVector>

namespace {

// X, a colon, then Y values: numbers separated by white space. Each single
// white-space character separates two values, so a blank right after the
// colon, two in a row or one at the end stand for a value 0.
const QRegularExpression &record_pattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^-?\\d+(\\.\\d+)?:\\s*[-+]?\\d+(\\.\\d+)?(\\s+[-+]?\\d+(\\.\\d+)?)*\\s*$"));
    return pattern;
}

// The white space that \s of the record pattern stands for.
bool is_separator(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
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
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("Open the file %0 error").arg(path));
    return read_txt_data(file.readAll(), path);
}

SQvImportOutcome CQvDataFileReader::read_txt_data(const QByteArray &content, const QString &path)
{
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // Per accepted line its X, then its Y values: y_count + 1 numbers a line.
    QVector<double> numbers;
    int y_count = -1;
    qint32 accepted = 0;
    const int size = text.size();
    int start = 0;
    // A line ends at LF, CR or CR LF; text after the last line end is one
    // more line when it is not empty.
    while (start < size) {
        int end = start;
        while (end < size && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QStringRef line = text.midRef(start, end - start);
        start = end + 1;
        if (end + 1 < size && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n'))
            ++start;

        const auto format_error = [accepted]() {
            return failure(QStringLiteral("The data format is abnormal. LINE:%0").arg(accepted));
        };
        if (!record_pattern().match(line).hasMatch())
            return format_error();
        const int colon = line.indexOf(QLatin1Char(':'));
        const QStringRef y_part = line.mid(colon + 1);
        int pieces = 1;
        for (const QChar c : y_part)
            pieces += is_separator(c) ? 1 : 0;
        if (y_count < 0)
            y_count = pieces;
        else if (pieces != y_count)
            return failure(QStringLiteral("The data length of 'Y' does not match. LINE:%0").arg(accepted));

        bool ok = false;
        numbers.append(finite_number(line.left(colon), &ok));
        if (!ok)
            return format_error();
        int piece_start = 0;
        for (int j = 0; j < pieces; ++j) {
            int piece_end = piece_start;
            while (piece_end < y_part.size() && !is_separator(y_part.at(piece_end)))
                ++piece_end;
            const QStringRef piece = y_part.mid(piece_start, piece_end - piece_start);
            // An empty piece stands for 0; any other must be a finite number.
            numbers.append(piece.isEmpty() ? 0.0 : finite_number(piece, &ok));
            if (!piece.isEmpty() && !ok)
                return format_error();
            piece_start = piece_end + 1;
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
            bool finite = false;
            finite_number(text, &finite);
            if (!finite || !is_number_cell(text))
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
        const double x = finite_number(texts.first());
        for (int j = 1; j < texts.size(); ++j)
            result.lines[j - 1].append(QPointF(x, finite_number(texts.at(j))));
    }
    result.cells = rows;
    return outcome;
}
