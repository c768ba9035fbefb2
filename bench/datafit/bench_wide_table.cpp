// A text table of many Y columns and two rows, imported into the fitting
// main page (table, line choice, chart) and the page torn down again: the
// time must grow linearly with the number of cells.
#include "core/global_function.h"
#include "core/log_operate.h"
#include "datafit/data_input.h"
#include "datafit/k58340_main_widget.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The folder is created on the first call and kept until the program exits, so a table written for
// one column count is still there when the benchmark function is entered again.
QTemporaryDir &wide_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// Each row is its number as x, a colon, then the column index modulo 10 for each Y value: 3
// columns give "0:0 1 2" and "1:0 1 2".
QString wide_file(int columns)
{
    const QString path = wide_dir().filePath(QStringLiteral("wide_%1.txt").arg(columns));
    if (!QFile::exists(path)) {
        QByteArray text;
        for (int row = 0; row < 2; ++row) {
            text += QByteArray::number(row) + ':';
            for (int c = 0; c < columns; ++c)
                text += (c ? " " : "") + QByteArray::number(c % 10);
            text += '\n';
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    return path;
}

void BM_wide_table_import_and_teardown(benchmark::State &state)
{
    const int columns = static_cast<int>(state.range(0));
    const QString path = wide_file(columns);
    CQvLogOperate log(nullptr, false, QStringLiteral("bench"), QStringLiteral("1"),
                      wide_dir().filePath(QStringLiteral("Log")));
    CQvGlobalFunction services(nullptr, &log, false);
    for (auto _ : state) {
        auto page = std::make_unique<CQvK58340MainWidget>(nullptr, &services);
        page->resize(1200, 640);
        page->show();
        QEventLoop loop;
        // The wait below ends when the page reports its box hidden (false); a true leaves the loop
        // running.
        QObject::connect(page->data_page(), &CQvDataInput::sig_show_box, &loop, [&loop](bool show) {
            if (!show)
                loop.quit();
        });
        if (!page->data_page()->import_txt_file(path))
            state.SkipWithError("import failed");
        loop.exec();
        // The teardown is inside the timed loop with no pause, so destroying the page counts
        // towards the measured time.
        page.reset();
    }
    // Two rows of one x and `columns` Y values: 2000 columns make 4002 cells per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * (columns + 1));
}
BENCHMARK(BM_wide_table_import_and_teardown)->Arg(2000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
