// Feeds arbitrary bytes to the DSP memory files: as a map file loaded with
// and without a trailer function, and as dump words through the binary and
// the CSV writer. The binary dump must read back as the words, the CSV dump
// must hold one line per word with its address and value, and a load must
// give two words per 4 bytes (and two more with a trailer). A loaded map
// file is written back byte for byte, as a map file of its values and as a
// binary dump of its words.
#include "pages/dsp_memory_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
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
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));

    // A map file to load.
    QList<quint32> words;
    const CQvDspMemoryFile::ELoad plain = CQvDspMemoryFile::load_words(bytes, QvDspTrailerFn(), &words);
    check(plain == CQvDspMemoryFile::ELoad::Words ? words.size() == bytes.size() / 2 : words.isEmpty());
    int values = -1;
    const QvDspTrailerFn trailer = [&values](const QList<quint32> &list) {
        values = list.size();
        quint32 sum = 0;
        for (const quint32 v : list)
            sum = sum * 31u + v;
        return sum;
    };
    const CQvDspMemoryFile::ELoad with_trailer = CQvDspMemoryFile::load_words(bytes, trailer, &words);
    check(with_trailer == plain);
    if (plain == CQvDspMemoryFile::ELoad::Words) {
        check(values == bytes.size() / 4);
        check(words.size() == bytes.size() / 2 + 2);
        check(words.last() == (words.at(words.size() - 2) >> 16));
        words = words.mid(0, words.size() - 2);
        check(CQvDspMemoryFile::dump_bin(words) == bytes);
        QStringList cells;
        for (int k = 0; k + 1 < words.size(); k += 2)
            cells << QString::number(words.at(k + 1) * 65536u + words.at(k), 16).rightJustified(8, QLatin1Char('0'));
        check(CQvDspMemoryFile::map_bytes(cells) == bytes);
    }

    // The same bytes as dump words: 16-bit words, the first two as start.
    QList<quint32> dump;
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        dump.append(quint32(quint8(bytes.at(i))) | (quint32(quint8(bytes.at(i + 1))) << 8));
    const quint32 start = dump.isEmpty() ? 0 : dump.takeFirst() * 2u;
    const QByteArray bin = CQvDspMemoryFile::dump_bin(dump);
    check(bin.size() == dump.size() * 2);
    for (int i = 0; i < dump.size(); ++i)
        check((quint32(quint8(bin.at(2 * i))) | (quint32(quint8(bin.at(2 * i + 1))) << 8)) == dump.at(i));
    const QByteArray csv = CQvDspMemoryFile::dump_csv(dump, start);
    check(csv.count('\r') == dump.size() + 1 && !csv.contains('\n'));
    const QList<QByteArray> lines = csv.split('\r');
    check(lines.first() == "Address(I2C), Address(DSP), Data" && lines.last().isEmpty());
    for (int i = 0; i < dump.size(); ++i) {
        const QList<QByteArray> cells = lines.at(i + 1).split(',');
        check(cells.size() == 3);
        bool ok[3] = {false, false, false};
        const quint32 address = cells.at(0).toUInt(&ok[0], 16);
        cells.at(1).toUInt(&ok[1], 16);
        const quint32 word = cells.at(2).toUInt(&ok[2], 16);
        check(ok[0] && ok[1] && ok[2] && address == start + quint32(i) && word == dump.at(i));
    }

    // The bytes as the name chosen in the save dialog.
    const QStringList paths = CQvDspMemoryFile::output_paths(QString::fromUtf8(bytes));
    check(paths.size() == 1 || paths.size() == 2);
    return 0;
}
