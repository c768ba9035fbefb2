// Register scripts: parsing a long script, and the interpreter's own time
// per statement when statements end at once (print-only runs).
#include "scripts/interpreter.h"
#include "scripts/pd_interpreter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTextEdit>

namespace {

// Takes the jobs of a script that sends none.
class CQvNoQueue : public QObject
{
    Q_OBJECT

public slots:
    void start_comm(SQvCommQueueParam *job, bool start)
    {
        Q_UNUSED(start);
        delete job;
    }

signals:
    void m_comm_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user);
};

// lines statements of the full language: reads, writes, delays, prints, and
// a loop with an if every 20 lines.
QString full_script(int lines)
{
    QStringList text;
    while (text.size() < lines) {
        const int i = text.size();
        switch (i % 20) {
        case 0:
            text << QStringLiteral("repeat_3:") << QStringLiteral("\twrite_regs_0x20_1_0xFF")
                 << QStringLiteral("\tif_read_regs_0x21_1_0x01:") << QStringLiteral("\t\tprint_ready")
                 << QStringLiteral("\t\tbreak") << QStringLiteral("\telse:") << QStringLiteral("\t\tprint_waiting");
            break;
        case 7:
            text << QStringLiteral("// a comment line");
            break;
        case 8:
            text << QStringLiteral("delay_100");
            break;
        default:
            text << (i % 2 == 0 ? QStringLiteral("read_regs_0x%1_2_0x5A,0x3C").arg(i % 256, 0, 16)
                                : QStringLiteral("print_line %1 // comment").arg(i));
            break;
        }
    }
    return text.mid(0, lines).join(QLatin1Char('\n'));
}

QString reduced_script(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i) {
        switch (i % 4) {
        case 0:
            text << QStringLiteral("read_regs_0x%1_2_0x5A,0x3C").arg(i % 256, 0, 16);
            break;
        case 1:
            text << QStringLiteral("write_regs_0x20_3_1,2,3");
            break;
        case 2:
            text << QStringLiteral("repeat_3:");
            break;
        default:
            text << QStringLiteral("\tdelay_1");
            break;
        }
    }
    return text.join(QLatin1Char('\n'));
}

// Parses the text again and again; the statements are destroyed outside
// the timing.
template <class Interpreter>
void measure_parse(benchmark::State &state, Interpreter &interpreter, QTextEdit &view, const QString &text)
{
    for (auto _ : state) {
        QString error;
        if (!interpreter.parse_script(text, &error))
            state.SkipWithError("syntax error");
        state.PauseTiming();
        interpreter.finish_script();
        view.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_parse_full_script(benchmark::State &state)
{
    QvAdapterParams params;
    QTextEdit view;
    CQvInterpreter interpreter(nullptr, nullptr, 1, 1, 1, &params, &view);
    measure_parse(state, interpreter, view, full_script(int(state.range(0))));
}
BENCHMARK(BM_parse_full_script)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_parse_reduced_script(benchmark::State &state)
{
    QvAdapterParams params;
    QTextEdit view;
    CQvPDInterpreter interpreter(nullptr, nullptr, 1, 1, &params, &view);
    measure_parse(state, interpreter, view, reduced_script(int(state.range(0))));
}
BENCHMARK(BM_parse_reduced_script)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_run_prints(benchmark::State &state)
{
    const bool with_view = state.range(1) != 0;
    QvAdapterParams params;
    CQvNoQueue comm;
    QTextEdit view;
    CQvInterpreter interpreter(nullptr, &comm, 1, 1, 1, &params, with_view ? &view : nullptr);
    QStringList lines;
    for (int i = 0; i < state.range(0); ++i)
        lines << QStringLiteral("print_line %1").arg(i);
    const QString text = lines.join(QLatin1Char('\n'));
    for (auto _ : state) {
        state.PauseTiming();
        view.clear();
        interpreter.parse_script(text, nullptr);
        state.ResumeTiming();
        interpreter.run_script();
        while (interpreter.is_running())
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_run_prints)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond);

}  // namespace

#include "bench_scripts.moc"
