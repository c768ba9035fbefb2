// Feeds arbitrary bytes to the monitor data file reader: every input is
// refused or decoded without reading outside it. What it decodes is
// written again (the writer takes every record a file gave), reads back as
// the same settings and writes the same bytes once more.
//
// Bit 0 of the first byte puts the right check sum in front, so that the
// version, chip and table checks are reached.
#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/monitor_bin_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    if (data[0] & 1)
        put_check_sum32(bytes);
    CQvMonitorBinFile monitor;
    SQvMonitorParam param;
    param.chip_name = QStringLiteral("K58340");
    if (!monitor.parse_file(bytes, QStringLiteral("fuzz"), param))
        return 0;
    QByteArray again;
    check(monitor.pack_file(param, again));
    SQvMonitorParam back;
    back.chip_name = param.chip_name;
    check(monitor.parse_file(again, QStringLiteral("again"), back));
    QByteArray third;
    check(monitor.pack_file(back, third));
    check(third == again);
    return 0;
}
