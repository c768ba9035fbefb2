#ifndef QV_COMM_ORDER_TURN_H
#define QV_COMM_ORDER_TURN_H

#include "comm/comm_types.h"

#include <functional>

class QObject;

// The place an operation made of several jobs (a register-pair file, one
// job per pair, with the status checks after them) holds in the order of
// the chip's registers (CQvJobOrder::hold_turn). From when it is taken to
// when it is let go, the jobs of other requesters on those registers wait
// behind it, and the operation's own jobs, sent through it, go out in it
// one after another: a write the engineer makes while the operation runs
// goes to the chip after the operation's last job, and builds on what that
// job left.
//
// Destroying it lets the place go: the jobs waiting behind it may go. The
// operation keeps it for as long as it runs and destroys it at every end
// (its last job ended, a failure, a stop, the page gone). GUI thread only.
class CQvOrderTurn
{
public:
    using FPost = std::function<void(SQvCommQueueParam *job)>;

    virtual ~CQvOrderTurn();

    // One of the operation's jobs, as CQvJobOrder::send_in_order sends a
    // job, in the operation's place on the registers it holds: it waits
    // only for the jobs that were waiting there before the place was
    // taken. On a register the place does not hold yet, the operation
    // takes its place there now, where it stands by when it was taken:
    // after the jobs waiting there that came before it, ahead of those
    // that came after it.
    virtual void send_in_turn(SQvCommQueueParam *job, QObject *context, const FPost &post) = 0;
};

#endif
