// Feeds arbitrary bytes to the .xlsx import: it must end on every input
// without a crash, a sanitizer report or a hang. Input that is no zip
// archive is taken as the worksheet's cells and, after a line "--", the
// shared strings part, and put into a well-formed archive first, so that
// the XML readers are reached past the archive's checksums too.
#include "datafit/data_file_reader.h"
#include "../tests/datafit/xlsx_fixture.h"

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
        const int split = bytes.indexOf("\n--\n");
        fixture.sheet_data = split < 0 ? bytes : bytes.left(split);
        fixture.raw_shared_strings = split < 0 ? QByteArray() : bytes.mid(split + 4);
        fixture.stored = true;
        bytes = fixture.bytes();
    }
    CQvDataFileReader::read_sheet_data(bytes, QStringLiteral("fuzz.xlsx"));
    return 0;
}
