#ifndef QV_TESTS_QUEUE_RIG_H
#define QV_TESTS_QUEUE_RIG_H

#include <QString>

#include <memory>

#include "comm/comm_operate.h"
#include "support/comm/log_recorder.h"
#include "support/comm/sim_bridge_board.h"

// The communication object made as a launcher makes it (address step 1,
// 64-byte reports, the driver bridge on the stand-in driver's device class),
// against the simulated bridge board, with its log recorded:
//
//     CQvQueueRig rig;                          // board installed, no queue yet
//     rig.board()->set_register_value(0x34, 0x10, 0x5A);
//     CQvCommOperate *comm = rig.make_comm();
//     QVERIFY(rig.link());                      // logged in, chip connected
//     ... post jobs, then qv_drain_comm(comm) (support/comm/comm_drain.h)
//
// The board is the process's HID device interface while the rig lives. The
// queue ends before the board and the log; close_comm() ends it earlier,
// before the pages its callbacks reach.
class CQvQueueRig
{
public:
    CQvQueueRig();
    ~CQvQueueRig();

    // The one way the tests make a communication object: the log of global,
    // the firmware table and the driver bridge library's file (empty: none).
    static std::unique_ptr<CQvCommOperate> new_comm(CQvGlobalFunction *global,
                                                    const QvFirmwareTable &table = QvFirmwareTable(),
                                                    const QString &driver_library = QString());

    // Makes the queue (a queue made before is ended first).
    CQvCommOperate *make_comm(const QvFirmwareTable &table = QvFirmwareTable(),
                              const QString &driver_library = QString());
    void close_comm();
    // The queue becomes the caller's (to close it elsewhere); the rig has
    // none then.
    std::unique_ptr<CQvCommOperate> take_comm() { return std::move(m_comm); }

    // Plugs the board in and waits (bounded) until the link is established
    // and the queue idle; then the chip counts as connected and the board's
    // history and the log so far are cleared. False when the link did not
    // come in time.
    bool link(int timeout_ms = 15000);

    CQvSimBridgeBoard *board() { return &m_board; }
    CQvLogRecorder *log() { return &m_log; }
    CQvCommOperate *comm() const { return m_comm.get(); }

private:
    CQvSimBridgeBoard m_board;
    CQvLogRecorder m_log;
    std::unique_ptr<CQvCommOperate> m_comm;
};

#endif
