/*
 * Converts between DSP words, held one per quint32, and the bytes of dump and map files, and
 * derives the dump's file names. The functions work on memory alone and keep no state between
 * calls, so they can be called in any order. Bytes are put together and taken apart with shifts,
 * which makes the file layout independent of the host's byte order.
 */
#include "pages/dsp_memory_file.h"

namespace {

// Shared by output_paths and the name checks, so both names made from a "bin&csv" choice pass
// is_bin_name or is_csv_name.
const QString k_bin_suffix = QStringLiteral(".bin");
const QString k_csv_suffix = QStringLiteral(".csv");
const QString k_both_suffix = QStringLiteral(".bin&csv");

// "0x" and the value in lower-case hexadecimal without leading zeros.
void append_hex(QByteArray &out, quint32 value)
{
    static const char digits[] = "0123456789abcdef";
    char text[8];
    int n = 0;
    // Digits come out lowest first and are appended in reverse; the do-while makes 0 give "0x0",
    // and 32 bits fill at most the 8 places.
    do {
        text[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    out.append("0x", 2);
    while (n > 0)
        out.append(text[--n]);
}

}  // namespace

QByteArray CQvDspMemoryFile::dump_bin(const QList<quint32> &words)
{
    QByteArray bytes;
    bytes.resize(words.size() * 2);
    char *out = bytes.data();
    for (const quint32 word : words) {
        *out++ = char(word & 0xFF);
        *out++ = char((word >> 8) & 0xFF);
    }
    return bytes;
}

QByteArray CQvDspMemoryFile::dump_csv(const QList<quint32> &words, quint32 start)
{
    QByteArray text;
    // Three numbers of up to ten characters, two commas and the line end.
    text.reserve(40 + words.size() * 34);
    text.append("Address(I2C), Address(DSP), Data\r");
    quint32 address = start;
    for (const quint32 word : words) {
        // The start picks the formula for the whole dump: from 0x8000, address 0x8001 gives 2; a
        // start of 0x100 wraps to 0xFFFF0200.
        const quint32 offset = start != 0 ? (address - k_ram_start) * 2u : address * 2u;
        append_hex(text, address);
        text.append(',');
        append_hex(text, offset);
        text.append(',');
        append_hex(text, word);
        text.append('\r');
        ++address;
    }
    return text;
}

QByteArray CQvDspMemoryFile::map_bytes(const QStringList &hex_texts)
{
    QByteArray bytes;
    bytes.reserve(hex_texts.size() * 4);
    for (const QString &text : hex_texts) {
        bool ok = false;
        quint32 value = text.trimmed().toUInt(&ok, 16);
        // A bad text still yields four bytes, so the values after it keep their positions.
        if (!ok)
            value = 0;
        for (int k = 0; k < 4; ++k)
            bytes.append(char((value >> (8 * k)) & 0xFF));
    }
    return bytes;
}

CQvDspMemoryFile::ELoad CQvDspMemoryFile::load_words(const QByteArray &bytes, const QvDspTrailerFn &trailer,
                                                     QList<quint32> *words)
{
    words->clear();
    // Must come before the length check, which 0 bytes would pass.
    if (bytes.isEmpty())
        return ELoad::Empty;
    if (bytes.size() % 4 != 0)
        return ELoad::NotMultiple;
    const int count = bytes.size() / 2;
    words->reserve(count + 2);
    // Read as unsigned, since a signed char of 0x80 or more would spread its sign into the upper
    // bits.
    const auto *in = reinterpret_cast<const quint8 *>(bytes.constData());
    for (int i = 0; i < count; ++i)
        words->append(quint32(in[2 * i]) | (quint32(in[2 * i + 1]) << 8));
    if (trailer) {
        QList<quint32> values;
        values.reserve(count / 2);
        // Bytes 78 56 34 12 became words 0x5678 and 0x1234, joined here to 0x12345678.
        for (int k = 0; k + 1 < count; k += 2)
            values.append(words->at(k + 1) * 65536u + words->at(k));
        const quint32 result = trailer(values);
        words->append(result);
        words->append(result >> 16);
    }
    return ELoad::Words;
}

QStringList CQvDspMemoryFile::output_paths(const QString &chosen)
{
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || chosen.mid(dot + 1) != QLatin1String("bin&csv"))
        return QStringList{chosen};
    // Only the final suffix changes: folders keep their names.
    const QString stem = chosen.left(dot);
    return QStringList{stem + k_bin_suffix, stem + k_csv_suffix};
}

bool CQvDspMemoryFile::is_bin_name(const QString &path)
{
    return path.endsWith(k_bin_suffix, Qt::CaseSensitive);
}

bool CQvDspMemoryFile::is_csv_name(const QString &path)
{
    return path.endsWith(k_csv_suffix, Qt::CaseSensitive);
}
