// Intel HEX load of a 16 MB image (one million 16-byte records, an extended
// address every 64 KiB) with and without building the block map of byte
// lists, against srec_cat converting the same file to a binary image.
#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/hex_file.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr quint32 k_base = 0x08000000;
// 1,048,576 records of 16 bytes make 16,777,216 bytes, which fill the addresses from 0x08000000 to
// 0x08FFFFFF without a gap.
constexpr int k_records = 1 << 20;

void append_record(QByteArray &text, quint16 offset, quint8 type, const char *data, int size)
{
    static const char digits[] = "0123456789ABCDEF";
    unsigned char head[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(offset >> 8),
                             static_cast<unsigned char>(offset & 0xFF), type};
    unsigned sum = 0;
    text.append(':');
    // Everything that goes through here is both written as two digits and added to the sum. The
    // colon and the checksum bypass it, because the format leaves them out of the sum.
    auto put = [&](unsigned char b) {
        sum += b;
        text.append(digits[b >> 4]).append(digits[b & 0xF]);
    };
    for (unsigned char b : head)
        put(b);
    for (int i = 0; i < size; ++i)
        put(static_cast<unsigned char>(data[i]));
    // The two's complement of the sum, so that all bytes of a record add up to 0 modulo 256. The
    // first address record has the bytes 02 00 00 04 08 00, which sum to 0x0E, and so ends in F2.
    // The outer mask turns 0x100 into 0 when the low byte of the sum is 0.
    const auto check = static_cast<unsigned char>((0x100 - (sum & 0xFF)) & 0xFF);
    text.append(digits[check >> 4]).append(digits[check & 0xF]).append("\r\n");
}

// The HEX file, written once for all benchmarks of this program.
const QString &hex_file()
{
    // Static like the path, because the directory is deleted with this object and the file has to
    // last for all benchmarks.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath("image.hex");
        QByteArray text;
        // A data record takes 45 characters: the colon, 8 for the head, 32 for the data, 2 for the
        // checksum and 2 for the line end.
        text.reserve(k_records * 45);
        char data[16];
        for (int r = 0; r < k_records; ++r) {
            const quint32 address = k_base + quint32(r) * 16;
            // True for every 4,096th record, the first included, since a record holds only the low
            // 16 address bits. Record 4096 has the address 0x08010000, so the upper half 0x0801
            // goes out before it.
            if ((address & 0xFFFF) == 0) {
                const char upper[2] = {static_cast<char>(address >> 24), static_cast<char>((address >> 16) & 0xFF)};
                append_record(text, 0, 4, upper, 2);
            }
            for (int i = 0; i < 16; ++i)
                data[i] = static_cast<char>((r * 131 + i * 7) & 0xFF);
            append_record(text, static_cast<quint16>(address & 0xFFFF), 0, data, 16);
        }
        text.append(":00000001FF\r\n");
        QFile out(file);
        // The lambda runs once, so an empty path from a failed write stays for the whole program.
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return QString();
        return file;
    }();
    return path;
}

void BM_HexLoad(benchmark::State &state)
{
    const QString file = hex_file();
    for (auto _ : state) {
        CQvHexFile hex;
        // Asks for the whole image in the one block that starts at k_base, so a load that split it
        // at the 64 KiB borders would count as failed.
        if (!hex.load_file(file) || hex.byte_blocks().value(k_base).size() != k_records * 16)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(hex.byte_blocks());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * k_records * 16);
}
BENCHMARK(BM_HexLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HexLoadBlockMap(benchmark::State &state)
{
    const QString file = hex_file();
    for (auto _ : state) {
        CQvHexFile hex;
        if (!hex.load_file(file))
            state.SkipWithError("load failed");
        const QMap<quint32, QList<int>> blocks = hex.blocks();
        benchmark::DoNotOptimize(blocks.first().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * k_records * 16);
}
BENCHMARK(BM_HexLoadBlockMap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: srec_cat (Debian srecord) reading the same file and writing
// the binary image.
void BM_SrecCatToBinary(benchmark::State &state)
{
    const QString srec_cat = QStandardPaths::findExecutable("srec_cat");
    if (srec_cat.isEmpty()) {
        state.SkipWithError("srec_cat is not installed");
        return;
    }
    const QString file = hex_file();
    QTemporaryDir dir;
    const QString out = dir.filePath("image.bin");
    for (auto _ : state) {
        QProcess process;
        // The negative offset moves the image down to address 0. A binary file has no addresses,
        // so the output would otherwise begin with 128 MiB of filler.
        process.start(srec_cat,
                      {file, "-Intel", "-offset", QStringLiteral("-0x%1").arg(k_base, 0, 16), "-o", out, "-Binary"});
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            state.SkipWithError("srec_cat failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * k_records * 16);
}
// Real time matters here because the work is done in a child process, whose CPU time is not this
// thread's. Starting that process is part of the figure.
BENCHMARK(BM_SrecCatToBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
