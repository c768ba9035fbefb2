// Saving a large script file after an edit: the editor's text is matched
// line by line with the file as it was read, so that untouched lines keep
// their bytes, then written. A file of 200,000 lines whose ends mix CR LF,
// LF and CR, with one line in every `step` edited, a line removed and a new
// line put in beside some of them (so the changed lines number about three
// in `step` lines in all), and with one block of new lines pasted into the
// middle; and with lines moved.
#include "scripts/script_codec.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int k_lines = 200000;

QByteArray file_bytes()
{
    const char *const ends[] = {"\r\n", "\n", "\r\n", "\r"};
    QByteArray bytes;
    for (int i = 0; i < k_lines; ++i)
        bytes += "write_regs_0x" + QByteArray::number(i, 16) + "_1_0x5A" + ends[i % 4];
    return bytes;
}

// The text with one line in every step edited, and beside every other such
// line one removed and one new.
QString scattered_edits(const QString &text, int step)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList edited;
    edited.reserve(lines.size() + lines.size() / step);
    for (int i = 0; i < lines.size(); ++i) {
        if (i % step != step / 2) {
            edited << lines.at(i);
            continue;
        }
        edited << lines.at(i) + QStringLiteral(" // edited");
        if ((i / step) % 2 == 0) {
            edited << QStringLiteral("print_new_%1").arg(i);
            ++i;  // the line after it removed
        }
    }
    return edited.join(QLatin1Char('\n'));
}

QString pasted_block(const QString &text, int count)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList block;
    for (int i = 0; i < count; ++i)
        block << QStringLiteral("print_pasted_%1").arg(i);
    const int at = lines.size() / 2;
    lines = lines.mid(0, at) + block + lines.mid(at);
    lines.first() += QStringLiteral(" // edited");
    return lines.join(QLatin1Char('\n'));
}

// The text with count lines from the first tenth moved to nine tenths.
QString moved_block(const QString &text, int count)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    const int from = lines.size() / 10;
    const QStringList block = lines.mid(from, count);
    lines.erase(lines.begin() + from, lines.begin() + from + count);
    const int to = lines.size() * 9 / 10;
    lines = lines.mid(0, to) + block + lines.mid(to);
    return lines.join(QLatin1Char('\n'));
}

QString reversed(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    std::reverse(lines.begin(), lines.end());
    return lines.join(QLatin1Char('\n'));
}

void save(benchmark::State &state, const QString &edited, const SQvScriptFormat &format)
{
    QByteArray bytes;
    for (auto _ : state) {
        const auto written = qv_script_encode_file(edited, format, &bytes);
        benchmark::DoNotOptimize(written);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_save_scattered_edits(benchmark::State &state)
{
    SQvScriptFormat format;
    const QString text = qv_script_decode_file(file_bytes(), &format);
    save(state, scattered_edits(text, int(state.range(0))), format);
}
// About 600, 6,000 and 60,000 changed lines.
BENCHMARK(BM_save_scattered_edits)->Arg(1000)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_save_pasted_block(benchmark::State &state)
{
    SQvScriptFormat format;
    const QString text = qv_script_decode_file(file_bytes(), &format);
    save(state, pasted_block(text, int(state.range(0))), format);
}
BENCHMARK(BM_save_pasted_block)->Arg(1100)->Arg(100000)->Unit(benchmark::kMillisecond);

// Lines that both texts have in another order: the search for equal lines
// at its worst.
void BM_save_moved_block(benchmark::State &state)
{
    SQvScriptFormat format;
    const QString text = qv_script_decode_file(file_bytes(), &format);
    save(state, moved_block(text, int(state.range(0))), format);
}
BENCHMARK(BM_save_moved_block)->Arg(5000)->Arg(20000)->Arg(50000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_save_reversed(benchmark::State &state)
{
    SQvScriptFormat format;
    const QString text = qv_script_decode_file(file_bytes(), &format);
    save(state, reversed(text), format);
}
BENCHMARK(BM_save_reversed)->Unit(benchmark::kMillisecond);

void BM_save_unchanged(benchmark::State &state)
{
    SQvScriptFormat format;
    const QString text = qv_script_decode_file(file_bytes(), &format);
    save(state, text, format);
}
BENCHMARK(BM_save_unchanged)->Unit(benchmark::kMillisecond);

void BM_load(benchmark::State &state)
{
    const QByteArray bytes = file_bytes();
    for (auto _ : state) {
        SQvScriptFormat format;
        benchmark::DoNotOptimize(qv_script_decode_file(bytes, &format).size());
    }
}
BENCHMARK(BM_load)->Unit(benchmark::kMillisecond);

}  // namespace
