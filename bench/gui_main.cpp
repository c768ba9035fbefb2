// Entry point of the benchmark programs that need an application object:
// those that draw or fill widgets (an application with the offscreen
// platform, which renders without a display), and those whose objects run
// in threads of their own (a core application where no widgets are linked).
#ifdef QT_WIDGETS_LIB
#include <QApplication>
using QvBenchApplication = QApplication;
#else
#include <QCoreApplication>
using QvBenchApplication = QCoreApplication;
#endif
#include <QByteArray>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QvBenchApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
