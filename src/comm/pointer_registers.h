#ifndef QV_COMM_POINTER_REGISTERS_H
#define QV_COMM_POINTER_REGISTERS_H

#include <QList>
#include <QMutex>
#include <QtGlobal>

#include <optional>

#include "comm/comm_types.h"

// The chip registers that move a pointer: a memory behind the chip (the
// DSP's) reached through two registers, where a write of the address
// register sets a word pointer and every read or write of the data register
// moves words from the pointer on and steps it on. A step that reaches such
// a data register does something else when it is sent a second time (the
// words go to, or come from, the next addresses): it may be sent again only
// after the step that sets its pointer.
//
// Register reads, writes and list reads reach the registers of their runs
// on the device of their job, each run from the register the chip reads its
// first address as (CQvRegSyncTarget::reached_address: a job may send its
// addresses in the other byte order than the chip's); a pass-through frame
// (CQvRegSyncTarget::passes_through) reaches the count registers from
// address it names on whatever device it goes to, which it does not name:
// on every device. Other steps reach none. A step's frame carries the low
// addr_bytes bytes of its addresses: registers are compared in those bits
// (0x172 in a one-byte frame is 0x72); a run that passes the top of them
// may reach the registers from 0 on (it moves their pointer) but is never
// sure to (it never counts as setting one).
//
// The chip's settings name these registers with their device, or on every
// device (SQvPointerRegister::every_device) (add), to the
// queue itself or in the jobs built from them; the communication queue asks
// resend_start for every failed step of every job, whichever page, script or
// file built it. Thread safe.
class CQvPointerRegisters
{
public:
    // Every access to the pair's data register moves the pointer that a
    // write of its address register sets, on its device. Adding a pair
    // again changes nothing.
    void add(const SQvPointerRegister &pair);
    void add(const QList<SQvPointerRegister> &pairs);
    bool is_empty() const;

    // The index of the step of steps from which the failed step failed may
    // be sent again: failed itself when it moves no pointer (or sets the
    // pointer it moves itself, writing the address register before the data
    // register); otherwise the latest step before it that writes the address
    // register, further back while a step in between moves a pointer whose
    // setting lies further back still. -1 when the job holds no such step
    // before it: the step may not be sent again; *refused (when not null)
    // then names the pointer register the step it stopped at moves.
    // addr_stride: address distance of consecutive registers in a run (0
    // counts as 1). device: the device the job's register steps reach; a
    // pair's device is that device when the two numbers agree in the bits
    // the link carries to the bus, or when the pair is on every device (the
    // pair *refused names then carries the job's device). addr_endian: the byte order the job sends
    // its register addresses in ("addr_endian" of its adapter parameters);
    // none when its frames carry each address as a word (a SoC command),
    // which reaches the register it names in any order.
    qint64 resend_start(const QList<SQvCommStep> &steps, quint32 failed, quint8 addr_stride, SQvDeviceReach device,
                        std::optional<quint16> addr_endian, SQvPointerRegister *refused = nullptr) const;

    // For each run of the step (that of a register read or write; each
    // entry of a list read, in order), whether it starts at a data register
    // (compared as resend_start compares it): every word of the run goes
    // through that one register, the pointer stepping on, not the register
    // address (a DSP burst); the run reaches no register after it. Empty for
    // steps of other kinds. device and addr_endian as for resend_start.
    QList<bool> data_register_runs(const SQvCommStep &step, SQvDeviceReach device,
                                   std::optional<quint16> addr_endian) const;

private:
    // How the steps of a job reach the registers of one pair.
    struct SReach
    {
        quint32 stride = 1;
        SQvDeviceReach device;
        bool other_order = false;  // the job's address byte order is not the chip's
    };

    // Whether the step moves the pointer of the pair without setting it
    // before (in its own run).
    static bool moves_unset(const SQvCommStep &step, const SQvPointerRegister &pair, const SReach &reach);
    // Whether the step writes the address register of the pair.
    static bool sets(const SQvCommStep &step, const SQvPointerRegister &pair, const SReach &reach);

    mutable QMutex m_lock;
    QList<SQvPointerRegister> m_pairs;
};

#endif
