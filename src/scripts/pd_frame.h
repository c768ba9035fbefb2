#ifndef QV_SCRIPTS_PD_FRAME_H
#define QV_SCRIPTS_PD_FRAME_H

#include <QList>
#include <QtGlobal>

// The command frames of the reduced script language. A reduced read or write
// travels as one global command whose data words are the frame's bytes, one
// byte value (0 to 255) per word.
//
// Both frames: byte 0 the command (0x61 read, 0x60 write), bytes 1 to 4
// zero, byte 5 the target byte, byte 6 zero, byte 7 the register count,
// bytes 8 and 9 zero, from byte 10 the start address, least significant byte
// first, in as many bytes as the data width (at most 4; a 32-bit address
// has no further bytes). The write frame carries the low 8 bits of data
// value i at byte 14 + i. All other bytes are zero.

constexpr int QV_PD_READ_FRAME_BYTES = 38;
constexpr int QV_PD_WRITE_FRAME_BYTES = 48;
constexpr quint8 QV_PD_READ_COMMAND = 0x61;
constexpr quint8 QV_PD_WRITE_COMMAND = 0x60;
// The global command that carries the frames: module, and the frame's
// command byte as event.
constexpr quint16 QV_PD_MODULE = 0x71;
// The time-out of a reduced request in milliseconds.
constexpr quint16 QV_PD_TIMEOUT = 100;

// The 38 bytes of a read frame.
QList<quint32> qv_pd_read_frame(quint8 target, quint8 count, quint32 address, quint8 data_bytes);

// The 48 bytes of a write frame for the values (at most 5 are used; the
// count byte is their number).
QList<quint32> qv_pd_write_frame(quint8 target, quint32 address, quint8 data_bytes, const QList<quint32> &values);

#endif
