/*
 * Anchors the interface's virtual destructor in one translation unit.
 */
#include "comm/order_turn.h"

CQvOrderTurn::~CQvOrderTurn() = default;
