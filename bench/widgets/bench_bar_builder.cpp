// Building the status bar of a bar layout with many status items: the time
// must grow linearly with the number of items.
#include "core/file_check.h"
#include "widgets/bar_builder.h"

#include <QCoreApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString status_layout(int items)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("status_%1.xml").arg(items));
    if (!QFile::exists(path)) {
        QByteArray text = "<Layout><Status>";
        for (int i = 0; i < items; ++i)
            text += "<Item name=\"lbl_" + QByteArray::number(i) + "\" content=\"item\" space_length=\"1\"/>";
        text += "</Status></Layout>";
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
    return path;
}

void build_status_bar(benchmark::State &state)
{
    const QString path = status_layout(static_cast<int>(state.range(0)));
    const QString digest = get_file_md5(path);
    for (auto _ : state) {
        QMainWindow window;
        CQvBarLayout bars(&window, path, digest);
        benchmark::DoNotOptimize(bars.status_widgets.size());
        // What the event loop would do before the window goes.
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(build_status_bar)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
