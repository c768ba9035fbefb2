#ifndef QV_REGISTERS_ORDERED_JOB_H
#define QV_REGISTERS_ORDERED_JOB_H

#include "comm/comm_types.h"
#include "registers/chip_register.h"
#include "registers/page_values.h"
#include "registers/register_writes.h"

#include <QVector>

#include <functional>
#include <memory>

class CQvJobOwner;
class CQvRegisterTurn;
class QObject;

// One communication job on the chip's registers, sent in the order the
// engineer acted. Every path that writes a register or reads it back goes
// through it: Single Read and Single Write, the register bar, field and
// Block Write jobs, the launchers' instant writes, the sensor launcher's
// Reset with its read-back, Connect, commands, readings (range and list
// reads) and initial steps, and, through CQvJobOrder, the script
// statements of both languages, the quick-setting page's Read, Write
// and Run, the bootloader page's jobs and the DSP page's jobs.
//
// Each chip register has one order of the jobs on it, kept by every
// register object that names it (CQvChipRegister::share_address). A job goes out (is built
// and handed to its poster) when no job waits for its turn before it on any
// of its registers; a job that builds a write on what a register holds (the
// page's value, or the chip's with a field's bits) also waits until
// everything on its way that may change that register answered (a write, a
// pass-through frame, a read that tells what the chip holds, a Reset's
// read-back: CQvChipRegister::may_send_now). Until then the job
// waits (CQvHeldJob) and is built when it goes out, on what the chip holds
// then; a write of the page's values sends those of the click
// (CQvPageValues). Reads and writes of words fixed in advance only keep
// their turn.
//
// GUI thread only.
class CQvOrderedJob
{
public:
    // Fills the job's steps when it goes out, naming in writes what they
    // send and read (CQvRegisterWrites), which the job then carries.
    using FBuild = std::function<void(SQvCommQueueParam *job, CQvRegisterWrites &writes)>;
    using FPost = std::function<void(SQvCommQueueParam *job)>;

    // The job reads the register, or writes it a word of its own: it keeps
    // its turn.
    void add_turn(CQvChipRegister *reg) { add(reg, false); }
    // The job writes the register a value built on what it holds.
    void add_built(CQvChipRegister *reg) { add(reg, true); }
    // The registers of the steps, as the synchronisation pairs them
    // (CQvRegisterWrites::add_steps): the write steps that name their
    // registers are built on their values when built_on_value, the rest
    // keep their turn. At an address no register object names, the job
    // keeps its turn in the order's entry there (SReach::place), which it
    // takes when it waits or is one of an operation's: one that goes out at
    // once leaves nothing behind.
    void add_steps(const QList<SQvCommStep> &steps, quint8 stride, const CQvRegisterWrites::SReach &reach,
                   bool built_on_value);

    // The job is one of an operation's that holds its place in the order
    // (CQvRegisterTurn): on each of its registers it goes out in that place,
    // which the operation takes there now where it holds none yet.
    void set_turn(CQvRegisterTurn *turn) { m_turn = turn; }

    // A job before it waits, or something that may change a register it
    // builds on is on its way.
    bool must_wait() const;

    // Builds the job, gives it the guard that ends the registers' knowledge
    // of it once the queue freed it (guard: the job owner's, on whose
    // thread the queue reports the job's steps and end) and hands it to
    // post, at once when it need not wait; otherwise the job (owned from
    // here on) waits, as a child of context, and goes out in its turn (or
    // is dropped with context). A job its build refused
    // (CQvRegisterWrites::refuse), or whose build gives no step once it
    // waited (its registers went), is dropped.
    void send(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, QObject *context, const FBuild &build,
              const FPost &post) const;

    // A job whose steps are set, sent in its turn on the registers they
    // reach (add_steps): with page_values its write steps that name their
    // registers carry the page's values of now, when it is asked for, with
    // what the chip's value became since in the bits the engineer had not
    // set then (field_bits: nor a field's write sets; null: a write of
    // whole registers) (CQvPageValues). A word built on a bit the page
    // cannot tell drops the job, which said why. Its reads are of the kind reads, of
    // the reading loop loop (CQvRegisterWrites::add_read). The rest as
    // send.
    // turn: the operation the job is one of (set_turn).
    static void send_steps(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, QObject *context,
                           quint8 stride, const CQvRegisterWrites::SReach &reach, CQvChipRegister::ERead reads,
                           bool page_values, const FPost &post, const void *loop = nullptr,
                           CQvRegisterTurn *turn = nullptr, const CQvPageValues::FFieldBits &field_bits = nullptr);

    struct SNeed
    {
        CQvChipRegister *reg = nullptr;
        bool built_on_value = false;
    };

    // Builds the job with writes (the waiting job's record, once waited)
    // and hands it to post, or drops it as send says.
    static void go_out(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, const FBuild &build,
                       const FPost &post, CQvRegisterWrites &writes, bool waited);

private:
    void add(CQvChipRegister *reg, bool built_on_value);
    // A job placed on needs waits.
    bool waits(const QVector<SNeed> &needs) const;

    QVector<SNeed> m_needs;
    // The addresses of the steps without a register object, and no entry
    // of the order kept there yet; place makes one.
    QVector<quint32> m_unplaced;
    std::function<CQvChipRegister *(quint32 bus_address, bool make)> m_place;
    CQvRegisterTurn *m_turn = nullptr;
};

#endif
