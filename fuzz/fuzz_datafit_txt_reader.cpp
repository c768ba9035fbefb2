// Feeds arbitrary bytes to the reader of text data files: it must end on
// every input without a crash, a sanitizer report or a hang, and what it
// accepts must be a consistent table of finite numbers.
#include "datafit/data_file_reader.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const SQvImportOutcome outcome = CQvDataFileReader::read_txt_data(content, QStringLiteral("fuzz.txt"));
    if (!outcome.ok)
        return 0;
    const SQvImportResult &result = outcome.result;
    if (result.cells.size() != result.row_count || result.lines.size() != result.column_count - 1)
        std::abort();
    for (const QList<QPointF> &line : result.lines) {
        if (line.size() != result.row_count)
            std::abort();
        for (const QPointF &point : line) {
            if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
                std::abort();
        }
    }
    return 0;
}
