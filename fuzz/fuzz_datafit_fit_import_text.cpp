// Feeds arbitrary bytes to the reader of text data files: it must end on
// every input without a crash, a sanitizer report or a hang, and what it
// accepts must be a consistent table of finite numbers whose cell texts read
// back as their numbers (the 6-significant-digit form where it does). Each
// line is also checked against the record pattern as a regular expression:
// the reader accepts a line exactly when the pattern does.
#include "datafit/fit/data_file_reader.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check_lines(const QByteArray &content)
{
    // A Y value may leave out the digits on one side of its point.
    static const QString y = QStringLiteral("[-+]?(\\d+(\\.\\d*)?|\\.\\d+)");
    static const QRegularExpression pattern(QStringLiteral("^-?\\d+(\\.\\d+)?:\\s*") + y + QStringLiteral("(\\s+") + y
                                            + QStringLiteral(")*\\s*$"));
    int start = 0;
    while (start < content.size()) {
        int end = start;
        while (end < content.size() && content.at(end) != '\n' && content.at(end) != '\r')
            ++end;
        const QString line = QString::fromUtf8(content.mid(start, end - start));
        if (CQvDataFileReader::is_record_line(line) != pattern.match(line).hasMatch())
            std::abort();
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
    check_lines(content);
    const SQvImportOutcome outcome = CQvDataFileReader::read_txt_data(content, QStringLiteral("fuzz.txt"));
    if (!outcome.ok)
        return 0;
    const SQvImportResult &result = outcome.result;
    if (result.row_count < 1 || result.lines.size() != result.column_count - 1)
        std::abort();
    for (const QList<QPointF> &line : result.lines) {
        if (line.size() != result.row_count)
            std::abort();
        for (const QPointF &point : line) {
            if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
                std::abort();
        }
    }
    for (int r = 0; r < result.row_count; ++r) {
        const QStringList texts = result.row_texts(r);
        if (texts.size() != result.column_count)
            std::abort();
        for (int c = 0; c < texts.size(); ++c) {
            // A cell's text reads back as its number: six significant
            // digits where they do, else more.
            const double value = result.cell_value(r, c);
            const QString six = QString::number(value, 'g', 6);
            if (texts.at(c).toDouble() != value || (six.toDouble() == value && texts.at(c) != six))
                std::abort();
        }
    }
    return 0;
}
