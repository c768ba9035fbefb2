#ifndef QV_TESTS_SUPPORT_COMM_BRIDGE_RIG_H
#define QV_TESTS_SUPPORT_COMM_BRIDGE_RIG_H

#include <QObject>
#include <QString>

#include <memory>

#include "comm/boot_codec.h"
#include "comm/bridge_framing.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"
#include "comm/usb_comm.h"
#include "support/comm/log_recorder.h"
#include "support/comm/sim_bridge_board.h"

// The parts of a bridge link under test, for a test class to derive from:
// the codecs, the frame library, the framing and the simulated board
// installed as the HID devices. A test's init() calls set_up_bridge() and
// its cleanup() tear_down_bridge(), which ends them in the order their
// links need.
class CQvBridgeRig : public QObject
{
protected:
    std::unique_ptr<CQvLogRecorder> log;
    std::unique_ptr<CQvGlobalCodec> global_codec;
    std::unique_ptr<CQvProtocolLibrary> library;
    std::unique_ptr<CQvBootCodec> boot_codec;
    std::unique_ptr<CQvBridgeFraming> framing;
    std::unique_ptr<CQvSimBridgeBoard> board;

    // Builds every part and loads the stand-in frame library; false when
    // the library does not load.
    bool set_up_bridge();
    void tear_down_bridge();

    // The link as the launchers set it up (one report read at a time, and
    // 1 ms for each further report) to a stocked board of this release
    // (0x2001 speaks the library's format).
    std::unique_ptr<CQvUsbComm> launcher_link(quint16 release);
    // The named request's outcome (see qv_bridge_outcome).
    QString outcome(CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout);
    // Each request has its own answer again (see qv_bridge_back_in_step);
    // the outcomes are logged when it has not.
    bool back_in_step(CQvUsbComm *usb, quint8 ui);
    // The board loses the answers of this many reads in a row (registers
    // 0x40 and 0x41 of device 0x34 in turn, 10 ms each; the first the named
    // request when one is given): true when each failed and every answer
    // is owed.
    bool lose_read_answers(CQvUsbComm *usb, quint8 ui, int lost, const QString &first = QString());
    // A "release" column with a row for each frame format.
    static void add_both_formats();
};

#endif
