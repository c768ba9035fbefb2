#ifndef QV_TESTS_SCRIPTS_BOARD_REQUESTS_H
#define QV_TESTS_SCRIPTS_BOARD_REQUESTS_H

#include "support/comm/sim_bridge_board.h"

// Requests the simulated board took of one command (0x10 register access,
// 0x71 frame).
inline int requests_of(const CQvSimBridgeBoard &board, quint8 command)
{
    int count = 0;
    for (const SQvSimBridgeRequest &request : board.requests())
        count += request.command == command ? 1 : 0;
    return count;
}

#endif
