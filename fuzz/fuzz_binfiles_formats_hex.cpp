// Feeds arbitrary text to the Intel HEX reader: every input is refused or
// read into blocks without reading outside a line, without a sanitizer
// report and without a hang; the blocks never overlap.
#include "binfiles/formats/hex_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<int>(size));
    CQvHexFile hex;
    if (hex.load_text(text, QStringLiteral("fuzz.hex"))) {
        quint64 end = 0;
        bool first = true;
        const QMap<quint32, QByteArray> &blocks = hex.byte_blocks();
        for (auto it = blocks.constBegin(); it != blocks.constEnd(); ++it) {
            if (!first && it.key() < end && !it.value().isEmpty())
                abort();
            if (!it.value().isEmpty() || first)
                end = quint64(it.key()) + quint64(it.value().size());
            first = false;
        }
    }
    return 0;
}
