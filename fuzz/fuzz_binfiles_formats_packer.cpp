// Feeds arbitrary bytes to the record packer's unpack, with both byte
// orders: every bin is refused or decoded without reading outside it.
//
// Bit 0 of the first byte puts the right check sum in front, bit 1 picks
// the byte order.
#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_packer.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    if (data[0] & 1)
        put_check_sum32(bytes);
    CQvBinPacker packer((data[0] >> 1) & 1);
    QList<SQvPackerRegBin> reg_bins;
    QList<SQvPackerRegBlock> reg_blocks;
    QList<SQvPackerAppBin> app_bins;
    QList<SQvPackerDataBin> data_bins;
    packer.unpack(bytes, reg_bins, reg_blocks, app_bins, data_bins);
    return 0;
}
