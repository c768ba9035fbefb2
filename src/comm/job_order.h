#ifndef QV_COMM_JOB_ORDER_H
#define QV_COMM_JOB_ORDER_H

#include "comm/comm_types.h"

#include <functional>
#include <memory>

class CQvOrderTurn;
class QObject;

// The order of the jobs on the chip's registers, as a requester that cannot
// see the registers reaches it (the script statements, the quick-setting
// page, the bootloader page and the DSP page): the register model (the register layout) keeps one order per chip
// register, and a job of register steps built elsewhere takes its place in
// the order of every register its steps reach, like the jobs of the pages.
//
// GUI thread only: send_in_order is called, and calls post, on it.
class CQvJobOrder
{
public:
    using FPost = std::function<void(SQvCommQueueParam *job)>;

    virtual ~CQvJobOrder();

    // Hands the job (its steps fixed: the words its writes send are its
    // own) to post when no job waits before it on any register its steps
    // reach: at once, or later, when it is its turn. A job that waits is
    // owned here and dropped unsent with context.
    virtual void send_in_order(SQvCommQueueParam *job, QObject *context, const FPost &post) = 0;
    // Takes a place in the order of every register the steps of reach
    // reach (the steps of all the jobs an operation is made of, with the
    // adapter parameters they are sent with), those made there while the
    // place is held included, for an operation of several
    // jobs, which then sends them through the place (CQvOrderTurn): null
    // when they reach none.
    virtual std::unique_ptr<CQvOrderTurn> hold_turn(const SQvCommQueueParam &reach) = 0;
};

#endif
