// Recording soak of the sensor launcher's record files: 900000 readings
// (one hour at 250 readings a second) of 16 channel registers, 2 tail
// fields and 2 lamps, each line built from the column plan and appended
// as the record task does (header check, line, append, line count), with
// the disk syncs of a running recording. Reports lines per second and the
// growth of the peak resident memory; the line count is checked.
#include "sensor/sensor_record_plan.h"
#include "sensor/sensor_recorder.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Peak resident memory of the process in KiB (VmHWM).
long peak_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

void BM_RecordSoak(benchmark::State &state)
{
    const qint64 readings = state.range(0);
    for (auto _ : state) {
        QTemporaryDir folder;
        CQvSensorRecordPlan plan;
        QStringList channels;
        for (int i = 0; i < 16; ++i)
            channels << QStringLiteral("CH%1_RAW").arg(i);
        channels << QStringLiteral("TOUCH") << QStringLiteral("PROX");
        plan.add_group(0, channels);
        plan.set_status(CQvSensorRecordPlan::widen_key(-1), {QStringLiteral("STATE_A"), QStringLiteral("STATE_B")});
        CQvSensorRecordPlan::SFormat format;
        format.value_bits = 32;
        format.data_bits = 32;
        format.save_bit = 24;
        format.save_bit_shown = true;

        CQvSensorRecorder recorder;
        recorder.set_names(folder.path(), QStringLiteral("ref"), QStringLiteral("_data_record_"),
                           QStringLiteral(".csv"));
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
        QvSensorSnapshot snapshot;
        QList<quint32> values;
        for (int i = 0; i < 18; ++i)
            values << quint32(0x12345 * (i + 1));
        const long peak_before = peak_kib();
        quint64 lines = 0;
        int files = 0;
        for (qint64 n = 0; n < readings; ++n) {
            values[int(n % 16)] = quint32(n * 2654435761u);
            snapshot.insert(0, values);
            snapshot.insert(65535, {quint32(n & 1), quint32((n >> 1) & 1)});
            if (recorder.update_record_path(stamp, QStringLiteral("next_%1").arg(files)))
                ++files;
            if (recorder.get_line_count() == 0 && n > 0)
                ++files;
            // As the launcher's record task: header check, line, append.
            QString buffer;
            if (recorder.header_needed())
                buffer = QString::fromUtf8(plan.header());
            buffer += QString::fromUtf8(plan.line(snapshot, QStringLiteral("10:00:00:000"), format, true));
            const quint32 before = recorder.get_line_count();
            if (!recorder.write_record_file(buffer.toUtf8()))
                state.SkipWithError("append failed");
            lines += recorder.get_line_count() >= before ? recorder.get_line_count() - before : 0;
            if (n % 250 == 0)
                recorder.sync_due();
        }
        recorder.sync();
        const long peak_after = peak_kib();
        // One header per file and one line per reading.
        if (lines != quint64(readings) + quint64(files))
            state.SkipWithError("line count");
        state.counters["peak_growth_kib"] = double(peak_after - peak_before);
        state.counters["files"] = files;
    }
    state.SetItemsProcessed(state.iterations() * readings);
}

}  // namespace

BENCHMARK(BM_RecordSoak)->Arg(900000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
