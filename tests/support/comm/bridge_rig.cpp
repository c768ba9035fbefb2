#include "support/comm/bridge_rig.h"

#include "support/test_paths.h"

bool CQvBridgeRig::set_up_bridge()
{
    log = std::make_unique<CQvLogRecorder>();
    global_codec = std::make_unique<CQvGlobalCodec>();
    library = std::make_unique<CQvProtocolLibrary>();
    boot_codec = std::make_unique<CQvBootCodec>();
    framing = std::make_unique<CQvBridgeFraming>(log->global(), global_codec.get(), library.get(), boot_codec.get());
    board = std::make_unique<CQvSimBridgeBoard>();
    board->install();
    return library->set_library_path(qv_test_frames_library());
}

void CQvBridgeRig::tear_down_bridge()
{
    framing.reset();
    library.reset();
    board.reset();
    log.reset();
}
