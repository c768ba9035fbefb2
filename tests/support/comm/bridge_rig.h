#ifndef QV_TESTS_SUPPORT_COMM_BRIDGE_RIG_H
#define QV_TESTS_SUPPORT_COMM_BRIDGE_RIG_H

#include <QObject>

#include <memory>

#include "comm/boot_codec.h"
#include "comm/bridge_framing.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"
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
};

#endif
