#ifndef QV_DATAFIT_POOL_JOB_H
#define QV_DATAFIT_POOL_JOB_H

#include <QFuture>
#include <QFutureInterface>
#include <QThreadPool>

#include <utility>

// Runs `work` on the global thread pool and returns its future. The work
// takes values and gives a value: it holds no page and no widget, so a page
// that is closed meanwhile can go at once. It is handed the promise of its
// future, through which it reports progress and learns (isCanceled()) that
// nobody wants its result any more, which it looks at between its pieces.
// The page takes the result through a QFutureWatcher of its own: a watcher
// that goes with its page receives nothing. An exception out of the work
// (memory running out) ends it without a result.
template <typename Result, typename Work>
QFuture<Result> qv_run_in_pool(Work work)
{
    QFutureInterface<Result> promise;
    promise.reportStarted();
    QFuture<Result> future = promise.future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            if (!promise.isCanceled())
                promise.reportResult(work(promise));
        } catch (...) {
        }
        promise.reportFinished();
    });
    return future;
}

#endif
