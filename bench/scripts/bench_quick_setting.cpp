// Quick-setting page: the job of its largest press (Continue 255, Repeat
// 65535, frame 42, data width 4: 2,097,120 steps), built as the Read button
// builds it, with its heap use per step, alone and while the queue holds its
// own copy; and the result lines of answered steps counted and formatted
// per second, as the answer check does under the page's lock.
#include "comm/comm_types.h"
#include "scripts/quick_access.h"
#include "scripts/quick_setting.h"
#include "widgets/line_edit.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QMutex>
#include <QMutexLocker>

#include <malloc.h>

#include <memory>

namespace {

// Bytes of the heap in use.
double heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// A page set up for the largest press.
std::unique_ptr<CQvQuickSetting> largest_press_page()
{
    auto page = std::make_unique<CQvQuickSetting>(nullptr, nullptr, 42, 10);
    page->set_reg_data_bytes(4);
    page->line_edit(QStringLiteral("coutinue"))->set_value(255);
    page->line_edit(QStringLiteral("repeat"))->set_value(65535);
    page->check_box(QStringLiteral("active_coutinue"))->setChecked(true);
    page->check_box(QStringLiteral("active_repeat"))->setChecked(true);
    return page;
}

void release(SQvCommQueueParam *job)
{
    delete static_cast<qint32 *>(job->user);
    delete job;
}

void BM_largest_press_job(benchmark::State &state)
{
    auto page = largest_press_page();
    double steps = 0;
    double bytes = 0;
    for (auto _ : state) {
        const double before = heap_in_use();
        SQvCommQueueParam *job = page->build_access_job(true);
        state.PauseTiming();
        steps = double(job->steps.size());
        bytes = heap_in_use() - before;
        release(job);
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    state.counters["bytes_per_step"] = bytes / steps;
}
BENCHMARK(BM_largest_press_job)->Unit(benchmark::kMillisecond)->Iterations(3);

// The job and the queue's copy of it side by side, as when the queue takes
// the job: it copies the record and gives the copy a step list of its own
// before the posted record is freed.
void BM_largest_press_job_and_queue_copy(benchmark::State &state)
{
    auto page = largest_press_page();
    double steps = 0;
    double bytes = 0;
    for (auto _ : state) {
        const double before = heap_in_use();
        SQvCommQueueParam *job = page->build_access_job(true);
        auto copy = std::make_unique<SQvCommQueueParam>(*job);
        copy->steps.detach();
        state.PauseTiming();
        steps = double(job->steps.size());
        bytes = heap_in_use() - before;
        release(job);
        copy.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    state.counters["bytes_per_step"] = bytes / steps;
}
BENCHMARK(BM_largest_press_job_and_queue_copy)->Unit(benchmark::kMillisecond)->Iterations(3);

// Answers of 8 registers of 4 bytes (a block read on a frame of 42): lines
// counted and formatted, the text emptied after every 65535 lines as at the
// end of a job. skip: lines below it are counted only.
void answer_lines(benchmark::State &state, qint32 skip)
{
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.count = 8;
    step.addr_bytes = 1;
    step.data_bytes = 4;
    step.address = 0x40;
    SQvCommRxParam answer;
    answer.ok = true;
    answer.len = 8;
    for (int i = 0; i < 8; ++i)
        answer.data[i] = 0x89ABCDEFu + quint32(i);
    QMutex lock;
    QString text;
    quint32 counter = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        {
            QMutexLocker locker(&lock);
            counter = qv_append_access_lines(&text, counter, skip, step, answer, 1);
        }
        lines += 8;
        if (counter >= 65535) {
            benchmark::DoNotOptimize(text.size());
            text.clear();
            counter = 0;
        }
    }
    state.SetItemsProcessed(lines);
}

void BM_answer_lines_formatted(benchmark::State &state)
{
    answer_lines(state, 0);
}
BENCHMARK(BM_answer_lines_formatted);

void BM_answer_lines_skipped(benchmark::State &state)
{
    answer_lines(state, 1 << 30);
}
BENCHMARK(BM_answer_lines_skipped);

}  // namespace
