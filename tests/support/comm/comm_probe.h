#ifndef QV_TESTS_COMM_PROBE_H
#define QV_TESTS_COMM_PROBE_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

#include "comm/comm_operate.h"

// One end of a job as a requester hears of it.
struct SQvProbeEnd
{
    bool ok = false;
    EQvParentType parent = QV_PARENT_COMM;
    SQvCommRxParam answer;
    void *user = nullptr;
};

// What a communication object tells the rest of the program, recorded in
// the thread that creates the probe (the test's), as a launcher or a page
// would hear it: every signal through a queued connection (the ends and
// message requests through automatic ones, as most receivers make them),
// in the order the communication thread sent them. Job callbacks (called in the
// communication thread) record under a lock:
//
//     CQvCommProbe probe(comm.get());
//     job->owner = &probe;
//     job->end_handler = &CQvCommProbe::on_end;
//     ...
//     QTRY_COMPARE(probe.ends().size(), 1);
//
// events() lists everything in order: "progress 50", "status 1 text",
// "finished 1 6", "dev 1 3", "fw text", "message 0 Tips text", "sync",
// "end 1 text" (callbacks).
class CQvCommProbe
{
public:
    explicit CQvCommProbe(CQvCommOperate *comm);
    ~CQvCommProbe();

    QList<int> progress;
    QList<SQvProbeEnd> finished;
    QList<QPair<bool, ushort>> devices;
    QStringList firmware;
    QList<SQvMessageParam> messages;
    int sync_signals = 0;

    // Requests the queue posted to the adapter by signal, counted as they
    // were posted.
    std::atomic<int> signal_requests{0};
    std::atomic<int> boot_requests{0};

    // Job callbacks: owner is the probe.
    static bool on_end(void *owner, SQvCommRxParam *answer);
    static bool on_error(void *owner, SQvCommRxParam *answer);
    // An answer check that accepts every answer and keeps its first word.
    static bool on_check(void *owner, SQvCommRxParam *answer);
    QList<quint32> checked() const;
    // Callback ends so far (ok flag and answer), oldest first.
    QList<SQvProbeEnd> ends() const;

    QStringList events() const;
    void clear();

private:
    void add(const QString &event);
    void add_end(bool ok, const SQvCommRxParam *answer);

    QObject m_context;
    mutable std::mutex m_mutex;
    QStringList m_events;
    QList<SQvProbeEnd> m_ends;
    QList<quint32> m_checked;
};

#endif
