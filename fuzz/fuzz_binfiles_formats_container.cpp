// Feeds arbitrary bytes to the bin container's reader and to the register
// and application body readers: they must refuse or decode every input
// without reading outside it, without a sanitizer report and without a hang.
//
// The first byte chooses the settings: bit 0 puts the right check sum in
// front (so that the later steps are reached), bits 1-2 the register widths
// of the load map, bit 3 a version check against a reference file, bit 4
// accepts any data version.
#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/reg_bin.h"
#include "binfiles/formats/soc_app_bin.h"

#include <QStringList>
#include <QVariantMap>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const unsigned mode = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    if (mode & 1)
        put_check_sum32(bytes);
    static const int widths[4][2] = {{1, 1}, {2, 4}, {4, 4}, {2, 1}};
    const int *w = widths[(mode >> 1) & 3];

    QVariantMap load{{"bin_name", "fuzz"},
                     {"valid_chip_lst", QStringList{"VERBOLAN", "K58340", "K58340ABCDEF"}},
                     {"reg_addr_bytes", w[0]},
                     {"reg_bytes", w[1]}};
    if (mode & 8) {
        load.insert("app_info_dict", QVariantMap{{"start_addr", 0x8000},
                                                 {"path", "/nonexistent/qv_fuzz_reference.bin"},
                                                 {"ver_addr", 0x8000 + int(mode >> 5)},
                                                 {"ver_addr_bytes", 4}});
    }
    CQvBinFile bin;
    bin.set_any_data_version(mode & 0x10);
    bin.load_bin_data(bytes, load);
    bin.compare_data_version();

    const bin_header_dict dict = bin.header_dictionary(g_bin_header_version);
    bin.read_header_version(bytes);
    bin.parse_header(dict, bytes);

    CQvRegBin reg_bin;
    QVariantMap widths_map{{"reg_addr_bytes", w[0]}, {"reg_bytes", w[1]}};
    reg_bin.read_reg_body(bytes, widths_map);

    CQvSocAppBin app_bin;
    SQvSocAppImage image;
    if (app_bin.parse_app_body(1, bytes, image))
        app_bin.check_app_version(image.data, "/nonexistent/qv_fuzz_reference.bin", 0, mode, 4);
    return 0;
}
