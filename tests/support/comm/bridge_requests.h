#ifndef QV_TESTS_SUPPORT_COMM_BRIDGE_REQUESTS_H
#define QV_TESTS_SUPPORT_COMM_BRIDGE_REQUESTS_H

#include <QString>
#include <QStringList>

#include "comm/comm_types.h"

class CQvBridgeFraming;
class CQvSimBridgeBoard;
class CQvUsbComm;

// Requests by name through the bridge framing and the USB link to the
// simulated board, as the adapter sends them (2-byte addresses and data):
//   "read 34/40"    one register of device 0x34 at 0x40
//   "read 34/10*4"  four of them from 0x10 on
//   "write 34/40"   0x5A5A into it
//   "soc 20000000"  a SoC read of two words at 0x20000000
//   "global 20/01"  command 0x20, sub-command 0x01, no data
//   "boot E2/40"    a boot block write at 0x40 (E4: image check of
//                   length 0 with boot word 1, which fails)
// ui is the frame format of register, SoC and global requests (3 built-in,
// 4 frame library). The answer's words are first set to 0xDEAD and its
// length to 0; the result is the exchange's.
bool qv_bridge_request(CQvBridgeFraming *framing, CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout,
                       SQvCommRxParam *answer);

// The outcome of a named request as text: "ok" followed by its answer's
// words in hexadecimal ("ok 1111", "ok" for none), or "failed"; the
// answer's message into message when given.
QString qv_bridge_outcome(CQvBridgeFraming *framing, CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout,
                          QString *message = nullptr);

// Reads of registers 0x40 and 0x41 of device 0x34 in turn (300 ms each),
// up to ten, until three in a row have their own answers (the board's
// values): true then, and false as soon as one has another's. Each
// outcome goes to outcomes (qv_bridge_outcome, or the failure's message).
bool qv_bridge_back_in_step(CQvBridgeFraming *framing, CQvUsbComm *usb, CQvSimBridgeBoard *board, quint8 ui,
                            QStringList *outcomes);

// The SoC parameters of the "soc" requests: word 1, module 2, event 0x11,
// device 0x34.
SQvSocAdapterParam qv_bridge_soc_param(quint16 timeout);

// What the named requests find on the board: registers 0x40 and 0x41 of
// device 0x34 hold 0x1111 and 0x2222, register 0x40 of device 0x36 0x2222,
// registers 0x00-0x03 and 0x10-0x13 of device 0x34 their own address plus
// 0x100; SoC words 0xA0, 0xA1 at 0x20000000 and 0xB0, 0xB1 at 0x20001000;
// global commands 20/01 and 20/02 are answered 20/11 with AA BB and CC DD.
void qv_stock_bridge_board(CQvSimBridgeBoard *board);

#endif
