// Recording soak: an hour of readings at 250 a second (900000 lines) sent
// through the custom graph page's record path (the page's answer handling,
// its record tasks on the thread pool and the append of each line), as fast
// as it goes, 16 address rows with 32-bit values. Lines per second and the
// process's peak memory; then every line is counted: 900000 lines and one
// header per file (a new file after 600000 lines, so two files). A missing
// line fails the benchmark.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/log_recorder.h"
#include "widgets/line_edit.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

constexpr int k_rows = 16;
constexpr qint64 k_lines = 900000;

// Resident memory now, in MiB.
double resident_mib()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(getpagesize()) / (1024.0 * 1024.0) : 0;
}

double peak_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

qint64 count_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 lines = 0;
    char buffer[1 << 16];
    qint64 read = 0;
    while ((read = file.read(buffer, sizeof buffer)) > 0) {
        for (qint64 i = 0; i < read; ++i)
            lines += buffer[i] == '\n' ? 1 : 0;
    }
    return lines;
}

void BM_RecordSoak(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder.path());
    {
        CQvLogRecorder log;
        QMap<QString, quint16> params{{QStringLiteral("dev_addr"), 0x34}};
        // No register map: the layout makes a register for each address.
        CQvAutoLayout layout(nullptr, nullptr, &params, 42, 10, 1, 2, 2, 0, log.global(), QString(), QString(),
                             QString(), QString(), QString(), 1, 1);
        layout.set_addr_bytes(2);
        layout.set_data_bytes(4);
        CQvCustomGraphModule page(2, 4, &params, nullptr, &layout, log.global(), nullptr, nullptr, nullptr, nullptr);
        page.get_line_num_box()->setValue(k_rows);
        for (int i = 0; i < k_rows; ++i)
            page.get_address_edits().at(i)->set_value(quint32(0x10 + i));
        CQvDataGraphModule *panel = page.get_panel();
        panel->get_record_box()->click();
        // Start finds the registers. Without a communication object each
        // reading job of the loop ends here at once: its tag comes back with
        // the next answer below, as the queue's answer would bring it.
        void *reading = nullptr;
        QObject::connect(&page, &CQvCustomGraphModule::m_start_comm, [&reading](SQvCommQueueParam *job, bool) {
            reading = job->user;
            delete job;
        });
        panel->get_start_button()->click();
        QList<CQvChipRegister *> registers = layout.get_regs_by_addr({0x10});
        for (int i = 1; i < k_rows; ++i)
            registers << layout.get_regs_by_addr({quint32(0x10 + i)});

        double resident_at_tenth = 0;
        double elapsed = 0;
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            for (qint64 line = 0; line < k_lines; ++line) {
                for (int i = 0; i < k_rows; ++i) {
                    // The answer of a read: the register commits it and its
                    // history takes it.
                    registers.at(i)->set_value(quint32(line * 16 + i), false);
                    registers.at(i)->refresh_fields(true);
                }
                page.comm_on_finished(true, QV_PARENT_CUSTOM_GRAPH, nullptr, reading);
                if (line == k_lines / 10)
                    resident_at_tenth = resident_mib();
                if ((line & 1023) == 0)
                    QApplication::processEvents();
            }
            page.wait_for_record();
            elapsed = double(clock.nsecsElapsed()) / 1e9;
            state.SetIterationTime(elapsed);
        }
        const double resident_at_end = resident_mib();
        panel->get_record_box()->click();
        panel->get_start_button()->click();

        qint64 lines = 0;
        const QStringList files = QDir(QStringLiteral("./Record")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        int file_count = 0;
        for (const QString &sub : files) {
            const QDir dir(QStringLiteral("./Record/") + sub);
            for (const QString &name : dir.entryList(QDir::Files)) {
                lines += count_lines(dir.filePath(name));
                ++file_count;
            }
        }
        state.counters["lines_per_s"] = double(k_lines) / elapsed;
        state.counters["peak_mib"] = peak_mib();
        state.counters["resident_mib_at_10pct"] = resident_at_tenth;
        state.counters["resident_mib_at_end"] = resident_at_end;
        state.counters["files"] = file_count;
        state.counters["lines_counted"] = double(lines);
        if (file_count != 2 || lines != k_lines + 2)
            state.SkipWithError("lines are missing");
    }
    QDir::setCurrent(saved);
}
BENCHMARK(BM_RecordSoak)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
