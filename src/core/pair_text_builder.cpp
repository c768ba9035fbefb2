/*
 * Writes register pairs as text by making one plain line per entry and then framing it, either
 * with the tag texts or as an indented line of a block. The block is closed before the extras,
 * which therefore follow the "}" line.
 */
#include "core/pair_text_builder.h"

#include "core/convert.h"

namespace {

QString pair_line(const SQvPairTextEntry &entry)
{
    return QStringLiteral("%1,%2\n").arg(value_to_hex_text(entry.addr_bits, entry.addr, true),
                                         value_to_hex_text(entry.data_bits, entry.value, true));
}

QString framed(const QString &line, const SQvPairTextFormat &format)
{
    return format.tag_mode ? format.tag_prefix + line + format.tag_suffix : line;
}

}  // namespace

QByteArray build_pair_text(const QList<SQvPairTextEntry> &regs, const QList<SQvPairTextEntry> &extras,
                           const SQvPairTextFormat &format)
{
    const bool block = format.block_mode && !format.tag_mode;
    QString text;
    // Room for 32-bit pairs: 22 characters with the line end, plus the tab and comma of a block
    // line. It is only an estimate; longer text still grows.
    text.reserve((regs.size() + extras.size()) * 24 + format.header.size() + 4);
    if (block) {
        text += format.header;
        // The first pair starts a line of its own, so that the reader skips
        // the header's lines and reads the pair.
        if (!format.header.isEmpty() && !format.header.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    }
    for (const SQvPairTextEntry &entry : regs) {
        const QString line = pair_line(entry);
        if (block) {
            text += QLatin1Char('\t');
            // The line end is cut off so that the block's comma can stand before it.
            text += line.left(line.indexOf(QLatin1Char('\n')));
            text += QLatin1String(",\n");
        } else {
            text += framed(line, format);
        }
    }
    if (block)
        text += QLatin1String("}\n");
    for (const SQvPairTextEntry &entry : extras)
        text += framed(pair_line(entry), format);
    return text.toUtf8();
}
