// Feeds arbitrary bytes to the .xls import (the compound file, the
// workbook's records, the shared strings, the cells): it must end on every
// input without a crash, a sanitizer report or a hang. Input that is no
// compound file is taken as a workbook stream and put into a well-formed
// compound file first, so that the record reader is reached directly too.
#include "../tests/datafit/fit/xls_fixture.h"
#include "datafit/fit/data_file_reader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    if (!bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
        if (bytes.size() > 48 * 1024)
            return 0;  // more than the small compound file below holds
        bytes = SXlsFixture::compound_file(bytes);
    }
    CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("fuzz.xls"));
    return 0;
}
