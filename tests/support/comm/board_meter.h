#ifndef QV_TESTS_SUPPORT_COMM_BOARD_METER_H
#define QV_TESTS_SUPPORT_COMM_BOARD_METER_H

// CPU time measurement for benchmarks that run against the simulated
// bridge board: the CPU time of the calling thread and of the process, and
// a meter that sits in front of the board as the HID device interface and
// sums the CPU time spent inside the board's calls (waiting for an answer
// costs none), so that a benchmark can report the program's own share.

#include "comm/hid_device_interface.h"
#include "support/comm/sim_bridge_board.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <sys/resource.h>
#include <time.h>

namespace qv_bench {

inline double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline double process_cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The board behind a meter: the CPU time spent inside the board's calls,
// summed over the threads that call it. Waiting for an answer costs none.
class CBoardMeter : public CQvHidDeviceInterface
{
public:
    explicit CBoardMeter(CQvHidDeviceInterface *board) : m_board(board) { }

    double seconds() const { return double(m_nanoseconds.load()) / 1e9; }

    QList<SQvHidDeviceInfo> enumerate(quint16 vendor_id, quint16 product_id) override
    {
        const double start = thread_cpu_seconds();
        auto result = m_board->enumerate(vendor_id, product_id);
        add(start);
        return result;
    }
    SQvHidHandle *open(quint16 vendor_id, quint16 product_id, const QString &serial_number) override
    {
        const double start = thread_cpu_seconds();
        SQvHidHandle *result = m_board->open(vendor_id, product_id, serial_number);
        add(start);
        return result;
    }
    int write(SQvHidHandle *handle, const quint8 *data, int length) override
    {
        const double start = thread_cpu_seconds();
        const int result = m_board->write(handle, data, length);
        add(start);
        return result;
    }
    int read_timeout(SQvHidHandle *handle, quint8 *data, int length, int timeout_ms) override
    {
        const double start = thread_cpu_seconds();
        const int result = m_board->read_timeout(handle, data, length, timeout_ms);
        add(start);
        return result;
    }
    int manufacturer_string(SQvHidHandle *handle, QString *text, int max_chars) override
    {
        const double start = thread_cpu_seconds();
        const int result = m_board->manufacturer_string(handle, text, max_chars);
        add(start);
        return result;
    }
    void close(SQvHidHandle *handle) override
    {
        const double start = thread_cpu_seconds();
        m_board->close(handle);
        add(start);
    }

private:
    void add(double start) { m_nanoseconds += static_cast<long long>((thread_cpu_seconds() - start) * 1e9); }

    CQvHidDeviceInterface *m_board;
    std::atomic<long long> m_nanoseconds{0};
};

// What a reading loop did while the event loop ran for a while: the board's
// requests, the time, and the CPU time of the process less the board's.
struct SRefreshFigures
{
    long long readings = 0;
    double elapsed = 0;
    double own_cpu = 0;
    double board_cpu = 0;
};

// Lets a started reading loop warm up for a second, then runs the event loop
// for `seconds` and measures it.
inline SRefreshFigures measure_refresh(const CBoardMeter &meter, CQvSimBridgeBoard *board, int seconds)
{
    QEventLoop warm;
    QTimer::singleShot(1000, &warm, &QEventLoop::quit);
    warm.exec();
    const qint64 reads_before = board->requests().size();
    const double cpu_before = process_cpu_seconds();
    const double board_before = meter.seconds();
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    SRefreshFigures figures;
    figures.elapsed = double(clock.nsecsElapsed()) / 1e9;
    figures.readings = board->requests().size() - reads_before;
    figures.board_cpu = meter.seconds() - board_before;
    figures.own_cpu = process_cpu_seconds() - cpu_before - figures.board_cpu;
    return figures;
}

}  // namespace qv_bench

#endif
