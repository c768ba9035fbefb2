// Feeds arbitrary bytes to the bin container's reader and to the register
// and application body readers: they must refuse or decode every input
// without reading outside it, without a sanitizer report and without a hang.
// A register container that loads is written again by the writer with its
// chip name and widths, and that must load back as the same pairs. Version
// texts (the input's first bytes, and a header's program version) must be
// written as their own numbers or refused.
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
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void round_trip(const QList<pair_addr_data> &pairs, const QString &chip, int addr_bytes, int data_bytes)
{
    const QVariantMap values{{"header_ver", g_bin_header_version},
                             {"data_type", 0u},
                             {"data_ver", 1u},
                             {"addr_bytes", uint(addr_bytes)},
                             {"data_bytes", uint(data_bytes)},
                             {"dev_addr", 0u},
                             {"reg_nums", uint(pairs.size())},
                             {"regs_info", pair_list_to_variant(pairs)}};
    CQvBinFile writer;
    QByteArray item;
    check(writer.build_bin("0.1.0", chip, {{0, values}}, item));
    QVariantMap load{{"bin_name", "again"},
                     {"valid_chip_lst", QStringList{chip}},
                     {"reg_addr_bytes", addr_bytes},
                     {"reg_bytes", data_bytes}};
    CQvBinFile reader;
    check(reader.load_bin_data(item, load));
    bool ok = false;
    check(pair_list_from_variant(load.value("reg_lst"), &ok) == pairs && ok);
}

// A version text that the writer takes is stored as its own numbers, and
// the text read back from those bytes is written as the same bytes.
void version_round_trip(const QString &text)
{
    CQvBinFile bin;
    const QString big = QStringLiteral("big");
    const QString num = QStringLiteral("num");
    const QByteArray packed = bin.version_to_bytes(text, 4, big, num);
    if (packed.isEmpty())
        return;
    check(packed.size() == 4);
    const QString rest = text.toLower().startsWith(QLatin1Char('v')) ? text.mid(1) : text;
    const QStringList parts = rest.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        bool ok = i >= parts.size();
        const uint value = ok ? 0 : parts.at(i).toUInt(&ok, 10);
        check(ok && value == uint(static_cast<unsigned char>(packed.at(3 - i))));
    }
    check(bin.version_to_bytes(bin.bytes_to_version(packed, 4, big, num), 4, big, num) == packed);
}

}  // namespace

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
    const bool loaded = bin.load_bin_data(bytes, load);
    bin.compare_data_version();

    const bin_header_dict dict = bin.header_dictionary(g_bin_header_version);
    bin.read_header_version(bytes);
    const SQvBinHeader header = bin.parse_header(dict, bytes);
    bool pairs_ok = false;
    const QList<pair_addr_data> pairs = pair_list_from_variant(load.value("reg_lst"), &pairs_ok);
    if (loaded && header.data_type == 0 && load.contains("reg_lst") && pairs_ok)
        round_trip(pairs, header.ui_chip_model.isEmpty() ? QStringLiteral("VERBOLAN") : header.ui_chip_model + header.reserved,
                   w[0], w[1]);

    version_round_trip(QString::fromUtf8(bytes.left(24)));
    if (!header.header_ver.isEmpty() && bytes.size() >= 24)
        check(bin.version_to_bytes(header.ui_ver, 4, QStringLiteral("big"), QStringLiteral("num")) == bytes.mid(20, 4));

    CQvRegBin reg_bin;
    QVariantMap widths_map{{"reg_addr_bytes", w[0]}, {"reg_bytes", w[1]}};
    reg_bin.read_reg_body(bytes, widths_map);

    CQvSocAppBin app_bin;
    SQvSocAppImage image;
    if (app_bin.parse_app_body(1, bytes, image))
        app_bin.check_app_version(image.data, "/nonexistent/qv_fuzz_reference.bin", 0, mode, 4);
    return 0;
}
