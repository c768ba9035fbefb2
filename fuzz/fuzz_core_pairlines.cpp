// Feeds arbitrary bytes to the register pair-line reader with the options of
// the chip configuration files and of the bootloader's pair files. Nothing
// may crash or hang, and every set of pairs it accepts must come back the
// same after being written out and read again.
#include "core/pair_lines.h"
#include "core/pair_text_builder.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void round_trip(const QList<QPair<quint32, quint32>> &pairs, const SQvPairLineOptions &options)
{
    QList<SQvPairTextEntry> entries;
    for (const auto &p : pairs)
        entries << SQvPairTextEntry{p.first, p.second, 32, 32};
    QList<QPair<quint32, quint32>> again;
    QString message;
    check(parse_pair_lines(build_pair_text(entries, {}, SQvPairTextFormat()), options, &again, &message));
    check(again == pairs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));

    SQvPairLineOptions config;
    config.skip_contained_lines = true;
    config.skip_container = QStringLiteral("const reg_t table[] = {\n");
    config.skip_brace_lines = true;
    config.skip_blank_lines = true;
    SQvPairLineOptions boot;
    boot.count_physical_lines = true;
    boot.require_pairs = true;

    for (const SQvPairLineOptions &options : {config, boot}) {
        QList<QPair<quint32, quint32>> pairs;
        QString message;
        const bool ok = parse_pair_lines(text, options, &pairs, &message);
        check(pairs.size() <= text.count('\n') + 1);
        if (ok)
            round_trip(pairs, SQvPairLineOptions());
        else
            check(!message.isEmpty() || (options.require_pairs && pairs.isEmpty()));
    }
    return 0;
}
