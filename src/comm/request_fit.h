#ifndef QV_COMM_REQUEST_FIT_H
#define QV_COMM_REQUEST_FIT_H

#include "comm/comm_types.h"

#include <QString>
#include <QtGlobal>

// Whether one register request fits the link that carries it: no request
// carries more than max_registers registers (its register count is 8 bits
// wide), and on the adb link the write data, the list table and the answer
// bytes fit the link's 1024-byte buffers and the answer its 256 words. The
// adapter refuses a request that does not fit, sending nothing ("Invalid
// args"); every builder that checks its steps before they are sent asks
// the same, with the adapter's interface number.
//
// On every link a request's address and, in word mode, each register's
// value are one 32-bit number: a request whose address is wider than 4
// bytes, or whose registers are in word mode, is refused as well
// (width_problem says why); the bytes above the fourth would repeat the
// number's bytes, reaching another register or folding the value.
class CQvRequestFit
{
public:
    static constexpr quint32 max_registers = 255;
    static constexpr int max_value_bytes = 4;

    // comm_type: the interface number (g_protocol_types: "IIC" 0, "SPI" 1,
    // "ADB" 2, ...).
    static bool fits(int comm_type, const SQvRegBaseParam &request);
    // A step as the queue sends it: register steps (reads, writes, list
    // reads) as their request; the other kinds carry no registers.
    static bool fits(int comm_type, const SQvCommStep &step);
    // Why the request's widths do not fit its 32-bit numbers, as "an
    // address of 5 bytes is wider than the 4 bytes of its number"; empty
    // when they fit.
    static QString width_problem(const SQvRegBaseParam &request);
    // The most registers of data_bytes bytes that one read or write of a
    // run of registers may carry on the link, both ways: on the adb link as
    // fits says; over the USB bridge, what one frame of 256 bytes holds
    // with the register head (ui_protocol 3, the built-in frames: 115 of 2
    // bytes; 4, the frame library: at most what its frame holds beside the
    // library's head, 120 of 2 bytes). 0 for a width of 0.
    static quint32 most_registers(int comm_type, int ui_protocol, int data_bytes);
};

#endif
