/*
 * Anchors the interface's virtual destructor in one translation unit.
 */
#include "comm/job_order.h"

CQvJobOrder::~CQvJobOrder() = default;
