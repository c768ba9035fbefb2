// Feeds arbitrary bytes to the .xlsx import: it must end on every input
// without a crash, a sanitizer report or a hang. Input that is no zip
// archive is taken as the worksheet's cells and, after lines "--", the
// shared strings part, the cell formats and the number formats of the
// styles part, and put into a well-formed archive first, so that the XML
// readers are reached past the archive's checksums too.
#include "../tests/datafit/fit/xlsx_fixture.h"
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
    if (!bytes.startsWith("PK\x03\x04")) {
        SXlsxFixture fixture;
        QByteArray *const pieces[] = {&fixture.sheet_data, &fixture.raw_shared_strings, &fixture.cell_formats,
                                      &fixture.number_formats};
        int from = 0;
        for (QByteArray *piece : pieces) {
            const int split = bytes.indexOf("\n--\n", from);
            *piece = bytes.mid(from, split < 0 ? -1 : split - from);
            if (split < 0)
                break;
            from = split + 4;
        }
        fixture.stored = true;
        bytes = fixture.bytes();
    }
    CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("fuzz.xlsx"));
    return 0;
}
