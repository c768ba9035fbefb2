// Reading measurement tables: text files of 100k and 1M lines, and a
// 100k-row .xlsx workbook.
#include "datafit/data_file_reader.h"
#include "../../tests/datafit/xlsx_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &bench_dir()
{
    static QTemporaryDir dir;
    return dir;
}

QString text_file(int lines)
{
    const QString path = bench_dir().filePath(QStringLiteral("data_%1.txt").arg(lines));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk;
        for (int i = 0; i < lines; ++i) {
            chunk += QByteArray::number(i * 0.5) + ':' + QByteArray::number(i * 1.25 + 0.125) + ' '
                     + QByteArray::number(-i * 3.5) + '\n';
            if (chunk.size() > (1 << 20)) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.write(chunk);
    }
    return path;
}

QString xlsx_file(int rows)
{
    const QString path = bench_dir().filePath(QStringLiteral("data_%1.xlsx").arg(rows));
    if (!QFile::exists(path)) {
        QList<QList<double>> values;
        values.reserve(rows);
        for (int i = 0; i < rows; ++i)
            values.append({i * 0.5, i * 1.25 + 0.125, -i * 3.5});
        SXlsxFixture fixture;
        fixture.sheet_data = SXlsxFixture::number_rows(values);
        fixture.dimension = QStringLiteral("A1:C%1").arg(rows);
        fixture.write(path);
    }
    return path;
}

void BM_import_text(benchmark::State &state)
{
    const QString path = text_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SQvImportOutcome outcome = CQvDataFileReader::read_txt_file(path);
        if (!outcome.ok)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(outcome.result.row_count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_import_text)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_import_xlsx(benchmark::State &state)
{
    const QString path = xlsx_file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SQvImportOutcome outcome = CQvDataFileReader::read_sheet_file(path);
        if (!outcome.ok)
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(outcome.result.row_count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_import_xlsx)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
