#ifndef QV_PAGES_DSP_MEMORY_FILE_H
#define QV_PAGES_DSP_MEMORY_FILE_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What the owner of a DSP map page computes from a memory file before it is
// loaded: one 32-bit value from the file's 32-bit values (two words each,
// low word first). The page appends the result to the words it writes.
using QvDspTrailerFn = std::function<quint32(const QList<quint32> &)>;

// The files of the DSP map page, as bytes:
// - the memory dump, binary (every word as 2 bytes, low byte first, no
//   header) or CSV (lines ended by a single carriage return: the header
//   "Address(I2C), Address(DSP), Data", then per word its DSP address, its
//   byte offset and its value, each "0x" and lower-case hexadecimal);
// - the map file: 32-bit values of 4 bytes each, least significant first,
//   no header; read back as input of a load, each 4-byte group gives two
//   16-bit words, low word first.
// The page writes them whole (qv_write_whole_file): a failed write leaves a
// file already there as it was.
class CQvDspMemoryFile
{
public:
    enum class ELoad {
        Words,       // words were read
        Empty,       // the file holds no byte: nothing to load
        NotMultiple  // its length is not a multiple of 4
    };

    // First DSP address of RAM.
    static constexpr quint32 k_ram_start = 0x8000;
    // The largest map file that is read: millions of words, far beyond any
    // DSP's RAM.
    static constexpr qint64 k_max_map_file_bytes = qint64(64) << 20;

    static QByteArray dump_bin(const QList<quint32> &words);
    // start: the DSP address of the first word. The byte offset is
    // (address - 0x8000) * 2 for a dump from above 0, address * 2 for one
    // from 0, as an unsigned 32-bit number.
    static QByteArray dump_csv(const QList<quint32> &words, quint32 start);

    // The values of hexadecimal texts (a text that is no number gives 0).
    static QByteArray map_bytes(const QStringList &hex_texts);

    // The words of a map file; with a trailer function, its result and then
    // its upper 16 bits follow the file's words.
    static ELoad load_words(const QByteArray &bytes, const QvDspTrailerFn &trailer, QList<quint32> *words);

    // The output files for a name chosen in the dump's save dialog: for a
    // name whose suffix is "bin&csv", the name with that final suffix made
    // ".bin", then the same with ".csv"; otherwise the name alone.
    static QStringList output_paths(const QString &chosen);
    // The dump writer writes only names that end in ".bin" or ".csv"
    // (case-sensitive).
    static bool is_bin_name(const QString &path);
    static bool is_csv_name(const QString &path);
};

#endif
