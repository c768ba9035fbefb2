#ifndef QV_COMM_REG_SYNC_TARGET_H
#define QV_COMM_REG_SYNC_TARGET_H

#include <QList>
#include <QtGlobal>

#include "comm/comm_types.h"

// What register synchronisation needs of the register model: the object
// that owns the chip's registers (the register layout) writes the answer of
// one finished step into them. The communication object never touches a
// register itself; it hands over copies.
//
// The implementer is a QObject living in the GUI thread (the communication
// object keeps a guarded pointer to it and drops the work once it is gone).
// synchronize_registers runs in that thread, for records the communication
// object posts after each good register step of a job that reports its end
// by signal (before the end itself is reported), and for the records the
// launcher takes with take_sync_record for jobs that end through callbacks:
// one routine for both.
class CQvRegSyncTarget
{
public:
    virtual ~CQvRegSyncTarget();

    // Writes the record into the registers: the step's own register list
    // when it has one, otherwise the registers at step_addresses (missing
    // ones are skipped); value k of step_values goes to register k, each
    // with set_value (value, true) and refresh_fields (true); the walk stops
    // when the values run out. When emit_field_signals is false, the
    // registers' field controls stay silent while the values are written.
    // A pass-through frame (passes_through) leaves the registers it names
    // holding what the page cannot tell. Steps of other kinds write
    // nothing, and so does a record of a job that reached another device
    // than the registers' (its adapter_params).
    virtual void synchronize_registers(const SQvRegSyncRecord &record, quint8 addr_stride) = 0;

    // The register addresses a step covers when it has no register list:
    // reads and writes give count addresses (low 16 bits of count) from
    // address on, addr_stride apart; a list read gives, entry by entry for
    // its first entry_count entries, num addresses from addr on. Other kinds
    // give none. Each first address is the one the chip reaches
    // (reached_address): other_order, the job sends its addresses in the
    // other byte order than the chip reads them.
    static QList<quint32> step_addresses(const SQvCommStep &step, quint8 addr_stride, bool other_order);
    // The address each word of the step reaches, as step_addresses gives
    // them, except that a run flagged in data_runs (one flag per run: the
    // run of a read or write, each entry of a list read; missing flags are
    // false) goes through its first register only: that register takes the
    // run's first word, its other words reach no register (-1).
    static QList<qint64> word_addresses(const SQvCommStep &step, quint8 addr_stride, bool other_order,
                                        const QList<bool> &data_runs);

    // The address the chip reads when a job sends address in addr_bytes
    // bytes in the other byte order than the chip's (other_order; else
    // address itself): 0x105 sent little-endian reaches 0x501 of a chip
    // that reads two-byte addresses big-endian.
    static quint32 reached_address(quint32 address, quint8 addr_bytes, bool other_order);
    // Whether addresses sent in the byte order sent ("addr_endian": 0
    // little-endian, else big-endian) are read in the other order by a chip
    // that reads them in read.
    static bool other_address_order(quint16 sent, quint16 read) { return (sent != 0) != (read != 0); }
    // Whether a job's frames carry its register addresses as bytes in its
    // "addr_endian" order: a SoC command ("dev_protocol" 1) carries each as
    // a word, which reaches the register it names in any order.
    static bool carries_address_order(const QvAdapterParams &job)
    {
        return job.value(QStringLiteral("dev_protocol"), 0) != 1;
    }

    // The values to write, in register order: the step's data for a write,
    // the answer's first len words for a read or list read (at most 256).
    // Other kinds give none.
    static QList<quint32> step_values(const SQvRegSyncRecord &record);

    // Whether records of this step kind write registers at all.
    static bool writes_registers(quint32 kind);
    // A pass-through frame (a reduced script's global command, marked
    // SQvCommStep::pass_through) that names count registers from address
    // on, addr_stride apart: what it did to them its answer does not tell.
    // Other global commands name no registers, whatever their count and
    // address hold.
    static bool passes_through(const SQvCommStep &step)
    {
        return step.kind == QV_STEP_CONTROL_GLOBAL && step.pass_through && (step.count & 0xFFFFu) != 0;
    }
};

#endif
