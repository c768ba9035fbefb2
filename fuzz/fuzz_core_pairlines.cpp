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

// The pairs written out plain and in block form under the reader's header,
// then read again with the reader's options: the same pairs.
void round_trip(const QList<QPair<quint32, quint32>> &pairs, const SQvPairLineOptions &options)
{
    QList<SQvPairTextEntry> entries;
    for (const auto &p : pairs)
        entries << SQvPairTextEntry{p.first, p.second, 32, 32};
    SQvPairTextFormat block;
    block.block_mode = true;
    block.header = options.skip_container;
    for (const SQvPairTextFormat &format : {SQvPairTextFormat(), block}) {
        if (format.block_mode && !options.skip_brace_lines)
            continue;
        QList<QPair<quint32, quint32>> again;
        QString message;
        const bool ok = parse_pair_lines(build_pair_text(entries, {}, format), options, &again, &message);
        check(ok || (options.require_pairs && pairs.isEmpty()));
        check(again == pairs);
    }
}

// Lines of the text: each "\n", "\r\n" or lone "\r" ends one.
int line_count(const QByteArray &text)
{
    int lines = 1;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\n' || (text.at(i) == '\r' && (i + 1 == text.size() || text.at(i + 1) != '\n')))
            ++lines;
    }
    return lines;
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
        check(pairs.size() <= line_count(text));
        if (ok)
            round_trip(pairs, options);
        else
            check(!message.isEmpty() || (options.require_pairs && pairs.isEmpty()));
    }
    return 0;
}
