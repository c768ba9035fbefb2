#ifndef QV_SCRIPTS_QUICK_ACCESS_H
#define QV_SCRIPTS_QUICK_ACCESS_H

#include "comm/comm_types.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// The arithmetic and the result lines of the quick-setting page's register
// access, free of widgets and threads.

// Registers of data_bytes bytes that one request of frame_size bytes can
// carry besides its frame_overhead bytes; 0 when not even one fits (also
// for a data width of 0).
quint32 qv_registers_per_frame(quint16 frame_size, quint16 frame_overhead, quint8 data_bytes);

// The most registers of the prototype's kind and widths, at most
// per_frame, that one request of the link of interface comm_type carries
// (CQvRequestFit); 0 when not even one does.
quint32 qv_registers_per_request(int comm_type, const SQvCommStep &prototype, quint32 per_frame);

// Why a press of Read or Write cannot go out as set, or empty. A request
// carries an address in addr_bytes bytes and a value in data_bytes bytes:
// a number that does not fit would reach another register or value, so the
// page refuses it. A read of count registers (1 for a single or compared
// read) needs each of start, start + interval, ... to fit, as the steps of
// a block carry their own start addresses; a write needs its address and
// its value to fit.
QString qv_access_width_refusal(bool read, quint32 start, quint32 count, qint32 interval, quint32 value,
                                quint8 addr_bytes, quint8 data_bytes);

// The read steps for count consecutive registers from the prototype's
// address, each a copy of the prototype (kind 0) reading at most
// per_frame registers: one step for them all when they fit, otherwise
// step i reads per_frame registers (the last the rest) from
// address + i * per_frame * interval, cut to the prototype's address
// width as the request carries it (interval 0: every step from the
// prototype's address, as a read from a data register that moves a pointer
// goes on through it). Empty when count is 0 or per_frame is 0.
QList<SQvCommStep> qv_split_block_access(const SQvCommStep &prototype, quint16 count, quint32 per_frame,
                                         qint32 interval);

// Appends to text the result lines of one answered step of the page and
// returns the line counter after them. Each line is counted; it is
// formatted and appended, ending in a line feed, only when its running
// number (the counter after it was increased) is at least skip:
//   write steps (kind other than 0): "N Write: ADDR=DATA" per register, DATA
//     the step's data word;
//   reads with expected words: one line "N Read: ADDR=WORD" and " (Equal)"
//     or " (Not equal to EXPECTED)", comparing the first answer word with
//     the first expected one;
//   other reads: "N Read: ADDR=WORD" per register, WORD the answer word.
// Register i is at the step's address + i * interval (32-bit arithmetic).
// Addresses show the step's address width, values its data width, as
// value_to_hex_text with the "0x" prefix does. At most the answer's 256
// words are read.
quint32 qv_append_access_lines(QString *text, quint32 counter, qint32 skip, const SQvCommStep &step,
                               const SQvCommRxParam &answer, qint32 interval);

#endif
