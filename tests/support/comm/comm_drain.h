#ifndef QV_TESTS_COMM_DRAIN_H
#define QV_TESTS_COMM_DRAIN_H

class CQvCommOperate;
class QObject;

// Waits, bounded, until the communication object has nothing left to do of
// what was asked of it before the call, and what it told this thread about
// it has been delivered here:
//
//     post(job);
//     QVERIFY(qv_drain_comm(comm));
//     QCOMPARE(probe.ends().size(), 1);   // and no more will come
//
// One round posts a marker call into the communication thread (the events
// queued there before it have run, so every job posted before has been
// taken), then into the adapter's thread (requests and plug events sent
// there before have been answered), then into the communication thread
// again, which notes whether the queue is idle (the queue is first in,
// first out: idle means every job taken before has ended); then the events
// posted to this thread so far are delivered (ends, status, synchronisation
// signals, a page's reaction to them). A round is quiet when the queue was
// idle and this thread ran no queued call during it: no end, record or
// answer came, and nothing that waited here for one (a write held until
// the writes before it were answered, woken by a queued call) went on and
// posted a job. The drain ends after two quiet rounds in a row, so every
// job a page posts on the way, at once or once what it waited for came
// back, is waited for too. Nothing is posted as a job: the log, the probes
// and the board see nothing of a drain.
//
// False when the time ran out: a job still runs (a page that reads again
// and again keeps the queue busy: stop it first, or wait for a condition
// with qv_wait_until), or a thread does not come back. Call from the
// application's main thread, which made the object.
bool qv_drain_comm(CQvCommOperate *comm, int timeout_ms = 15000);

// The same for one object of another thread (an adapter without a queue):
// waits, bounded, until the events posted to target's thread before the
// call have run, then delivers what reached this thread meanwhile.
bool qv_drain_thread_of(QObject *target, int timeout_ms = 15000);

#endif
