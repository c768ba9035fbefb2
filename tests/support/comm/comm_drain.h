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
// signals, a page's reaction to them). The drain ends after two idle rounds
// in a row, so a job a page posts while its ends are delivered is waited
// for too. Nothing is posted as a job: the log, the probes and the board see
// nothing of a drain.
//
// False when the time ran out: a job still runs (a page that reads again
// and again keeps the queue busy: stop it first, or wait for a condition
// with qv_wait_until), or a thread does not come back. Call from the
// thread that made the object.
bool qv_drain_comm(CQvCommOperate *comm, int timeout_ms = 15000);

// The same for one object of another thread (an adapter without a queue):
// waits, bounded, until the events posted to target's thread before the
// call have run, then delivers what reached this thread meanwhile.
bool qv_drain_thread_of(QObject *target, int timeout_ms = 15000);

#endif
