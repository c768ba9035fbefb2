// The sensor launcher from the chip being chosen to its pages shown, for a
// generated register map of 4000 registers, offscreen.
#include "../registers/big_register_map.h"

#include "sensor/sensor_base_launch.h"
#include "support/sensor/sensor_ref_launch.h"
#include "widgets/tab.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "support/test_paths.h"

namespace {

const QString k_chip = QStringLiteral("QSBIG");

// A program folder with the reference family's layouts and the generated
// map as the register files of chip "QSBIG" in the user mode.
class CQvBigSensorFolder
{
public:
    // The destructor body runs before the members are destroyed, so the working directory has
    // already left this folder when QTemporaryDir removes it.
    QTemporaryDir folder;
    QMap<QString, QString> digests;
    // Taken by the member initialiser, before the constructor body changes the working directory,
    // so the destructor can go back to it.
    QString start_dir = QDir::currentPath();

    CQvBigSensorFolder()
    {
        const QString data = qv_sensor_ref_data_dir();
        for (const QString &name :
             {QStringLiteral("Layout/qv_bar_layout.XML"), QStringLiteral("Layout/qv_control_layout.XML")}) {
            QFile source(data + QLatin1Char('/') + name);
            if (source.open(QIODevice::ReadOnly))
                add(name, source.readAll());
        }
        // The modules are numbered from 0, so the files run from m0.xml to one below k_modules.
        // The path spells the chip in lower case, unlike k_chip.
        for (int m = 0; m < qv_bench::k_modules; ++m)
            add(QStringLiteral("Config/qsbig/user/m%1.xml").arg(m), qv_bench::module_file(m).toUtf8());
        QDir::setCurrent(folder.path());
    }
    ~CQvBigSensorFolder() { QDir::setCurrent(start_dir); }

private:
    // The relative name serves both as the path below the folder and as the key of the digest. The
    // MD5 is computed from the bytes in memory, not from the file read back.
    void add(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        // QFile does not create missing directories, so the parent path has to exist before the
        // open.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        digests.insert(name, QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
};

class CQvBigSensorLaunch : public CQvSensorBaseLaunch
{
public:
    explicit CQvBigSensorLaunch(const QMap<QString, QString> &digests)
        : CQvSensorBaseLaunch(nullptr, k_chip, QStringLiteral("1.0.0"), QStringLiteral("Normal"),
                              QStringLiteral("User"), QString(), 64, 1)
    {
        chip_choices = {{4, 0x5001, k_chip, QStringLiteral("QSB")}};
        file_digests = digests;
    }
};

void BM_chip_chosen_to_pages_shown(benchmark::State &state)
{
    CQvBigSensorFolder folder;
    // The empty function stays installed for the whole run. The break on failure also leads to the
    // reset after the loop.
    CQvSensorBaseLaunch::set_application_quitter([] {});
    for (auto _ : state) {
        state.PauseTiming();
        auto launch = std::make_unique<CQvBigSensorLaunch>(folder.digests);
        launch->resize(1200, 800);
        launch->start_log();
        launch->start_application();
        launch->show();
        // Events left from start-up and the first show are handled while the timer is stopped, so
        // they don't count towards the chip choice.
        QCoreApplication::processEvents();
        state.ResumeTiming();

        launch->show_chip_dialog(true);
        const bool loaded = launch->choose_chip();
        // The register page as the engineer first sees it.
        QCoreApplication::processEvents();

        state.PauseTiming();
        // The pointer is tested before count(), and exactly one central tab must be there for the
        // run to count.
        if (!loaded || !launch->central_tabs || launch->central_tabs->count() != 1) {
            state.SkipWithError("the pages were not shown");
            break;
        }
        // The launcher is destroyed with the timer stopped, and each pass builds a new one on the
        // same folder.
        launch.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    CQvSensorBaseLaunch::set_application_quitter(nullptr);
}
BENCHMARK(BM_chip_chosen_to_pages_shown)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
