// Start-up of the program's window to its first frame: the data-fitting
// launcher built as the program builds it (log, bar layout, central page),
// shown, until its first paint is done; against a bare QMainWindow of the
// same size shown the same way, in the same run. The ratio of the two is
// the measure (goal: at most 2). Run it under a display server
// (xvfb-run with QT_QPA_PLATFORM=xcb): with the offscreen platform the bare
// window paints at once and the ratio says nothing.
#include "datafit/k58340_launch.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

#include "support/test_paths.h"

namespace {

// A working folder with the program's layout and pictures, as the program
// folder holds them; the launchers write their logs there.
QTemporaryDir &program_copy()
{
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        filled = true;
        const QDir source(qv_program_dir());
        for (const QString &folder :
             {QStringLiteral("Layout"), QStringLiteral("Resource"), QStringLiteral("Document")}) {
            QDirIterator it(source.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const QString target = dir.filePath(source.relativeFilePath(file));
                QDir().mkpath(QFileInfo(target).path());
                QFile::copy(file, target);
            }
        }
    }
    return dir;
}

// Notes the first paint of a window.
class CFirstPaint : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// From nothing to the first frame of the window that `make` builds.
template <typename Make>
void first_frame(benchmark::State &state, Make make)
{
    const QString start = QDir::currentPath();
    QDir::setCurrent(program_copy().path());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QWidget> window(make());
        CFirstPaint first;
        window->installEventFilter(&first);
        window->show();
        while (!first.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        window->removeEventFilter(&first);
        window.reset();
        // What the window leaves to the event loop (its services object)
        // goes before the next one starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    QDir::setCurrent(start);
}

void BM_first_frame_bare_main_window(benchmark::State &state)
{
    first_frame(state, [] {
        auto *window = new QMainWindow();
        window->resize(1150, 555);
        return window;
    });
}
BENCHMARK(BM_first_frame_bare_main_window)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_first_frame_launcher(benchmark::State &state)
{
    first_frame(state, [] {
        CQvK58340Launch *launcher = create_launcher();
        // Deleted by the benchmark, not on close.
        launcher->setAttribute(Qt::WA_DeleteOnClose, false);
        return launcher;
    });
}
BENCHMARK(BM_first_frame_launcher)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace
