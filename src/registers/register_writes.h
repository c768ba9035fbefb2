#ifndef QV_REGISTERS_REGISTER_WRITES_H
#define QV_REGISTERS_REGISTER_WRITES_H

#include "comm/comm_types.h"
#include "registers/chip_register.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <memory>

class CQvJobOwner;
class CQvPageValues;

// The register writes and reads of one job, as every path that sends one
// names them when the job is built: Single Read and Single Write, the
// register bar's Read, Write, Read All, Write All and their prefix forms,
// the launchers' instant writes, field and Block Write jobs
// (CQvFieldWriteJob), the sensor launcher's sequences (Connect, Reset with
// its read-back), commands, readings and the chip's initial steps. Each
// value goes to its register's list of values sent
// (CQvChipRegister::add_sent_value), under the job's number, with the bits
// the job means to change; each read to its list of reads on their way, of
// its kind. A Reset to defaults records the defaults the chip holds once it
// ended well, which the registers take only then. Until the chip answered,
// what may change a register holds back the writes built on it
// (CQvOrderedJob). The job's register steps carry its number
// (SQvCommStep::register_record), and the chip's answer to one of them
// settles what it sent or read (the synchronisation,
// CQvChipRegister::take_written_value and take_read_value); once the queue
// freed the job, what the chip did not take or answer is forgotten.
//
// Script statements of both languages and the quick-setting page's Read,
// Write and Run take their turn too (CQvJobOrder): their words are their
// own, their reads leave the page's unwritten changes (ERead::outside), and
// the reduced language's pass-through frames are writes the page cannot
// tell the result of on the registers they name (add_blind): what is built
// on those registers waits for their answers and then finds their values
// unknown.
//
// Register objects that name one chip register (CQvChipRegister::
// share_address) record each value and read, whichever of them the job
// named or the step's address reached first.
//
// GUI thread only.
class CQvRegisterWrites
{
public:
    // The register a write step's address reaches, as the synchronisation
    // finds it (null: none).
    using FLookup = std::function<CQvChipRegister *(quint32 bus_address)>;
    // Where one job's steps reach the registers: lookup finds the register
    // at a bus address as the page names it; other_order: the job sends its
    // addresses in the other byte order than the chip reads them (the
    // page's), so that each step reaches the address its bytes name in the
    // page's order (CQvRegSyncTarget::reached_address), as the
    // synchronisation finds it. The layout gives it for a job
    // (CQvAutoLayout::register_reach).
    // data_runs: for each run of the step (CQvCommOperate::
    // data_register_runs; null: none), whether it starts at a data register
    // that moves a pointer: all its words go through that one register,
    // which takes its first word (the word at the pointer it starts from),
    // and it reaches no register after it.
    struct SReach
    {
        FLookup lookup;
        // The entry of the chip register's order at a bus address no
        // register object names (lookup finds none), where the jobs that
        // reach the address keep their turn as on a register: the one kept
        // there, made when make is set, else null (CQvOrderPlaces). Only
        // the order takes it (CQvOrderedJob); nothing is recorded there.
        std::function<CQvChipRegister *(quint32 bus_address, bool make)> place = nullptr;
        bool other_order = false;
        std::function<QList<bool>(const SQvCommStep &step)> data_runs = nullptr;
    };

    CQvRegisterWrites();

    quint64 job() const { return m_job; }
    bool is_empty() const { return m_registers.isEmpty(); }
    // The build refused the job (a write it would build on what the page
    // cannot tell; the refusal said why): it sends nothing and is dropped
    // (CQvOrderedJob), never handed to the queue.
    void refuse() { m_refused = true; }
    bool is_refused() const { return m_refused; }

    // What happened to each register while the job waited for its turn
    // (CQvHeldJob): the bits the engineer changed stand through the answers
    // of what the job reads, and of the values it sends that it did not
    // take from the page; a history emptied meanwhile takes no sample of
    // its reads.
    void set_waited(const QHash<CQvChipRegister *, CQvChipRegister::SWaited> &waited) { m_waited = waited; }
    // The job is one of the operation turn's (CQvRegisterTurn), which took
    // its place before the job was built: what the engineer changed since
    // the place was taken (CQvChipRegister::touched_in_turn) stands as
    // what changed while the job waited.
    void set_turn(const QObject *turn) { m_turn = turn; }
    quint32 waited(CQvChipRegister *reg) const;

    // Where a word the job writes comes from.
    enum class EWord {
        // Built on the page when the job was asked for (the page's value
        // of the click, a field's value put into what the register holds):
        // the changes the engineer made while the job waited are not in it.
        built,
        // A word of the job's own (a script's, a sequence's, a default).
        own
    };
    // The job sends v to the register; bits: those it means to change.
    // Every object at its address records it (CQvChipRegister::
    // add_sent_value), each with its own record of what the engineer
    // changed (an object keeps the bits of its own width, see
    // CQvChipRegister::note_page_change): where an object shares the page
    // value of reg, the page keeps, through the answer, the bits the
    // engineer changed there while the job waited and, for a word built on
    // the page, its changes the word does not carry; an object of another
    // direction keeps every change of its page.
    // step: the index of the job's step that sends it (-1: none, what the
    // job as a whole leaves: a Reset's defaults).
    void add(CQvChipRegister *reg, quint32 v, quint32 bits, EWord word, int step);
    // The job sends the register a pass-through frame, whose result the
    // page cannot tell (CQvChipRegister::add_blind_write).
    void add_blind(CQvChipRegister *reg);
    // The job reads the register; step: the index of the job's step that
    // reads it (-1: none told); loop: the reading loop whose reading it is
    // (CQvChipRegister::add_pending_read).
    void add_read(CQvChipRegister *reg, CQvChipRegister::ERead kind = CQvChipRegister::ERead::plain, int step = -1,
                  const void *loop = nullptr);
    // Every write step of the list, whole registers, and every read step,
    // range or list read (of the kind reads): value k of the step's data
    // (or read k) to register k of its register list, or, for a step
    // without one, to the register that reach finds at the address the
    // step reaches + k * stride (the first count addresses; a list read's
    // runs one after another), as the synchronisation pairs them, and each
    // register a pass-through step names (visit_steps) a blind write
    // (add_blind). page: the words of the write steps that name their
    // registers were built on the page when the job was asked for, each
    // meaning to change the bits it carries from there (CQvPageValues::
    // carried; null: none); every other word is the job's own.
    // first_step: the index of steps' first one among the job's steps;
    // loop: the reading loop whose reads they are (add_read).
    void add_steps(const QList<SQvCommStep> &steps, quint8 stride, const SReach &reach,
                   CQvChipRegister::ERead reads = CQvChipRegister::ERead::plain, const CQvPageValues *page = nullptr,
                   int first_step = 0, const void *loop = nullptr);
    // Calls visit(step, index, register, k) (index: the step's in steps)
    // for register k of every write and read
    // step, paired as add_steps pairs them (a null register where reach
    // finds none), and of every pass-through step (CQvRegSyncTarget::
    // passes_through: the count registers from its address on, stride
    // apart; its frame carries the address in a layout of its own, not in
    // the job's address order), which add_steps records as blind writes.
    using FVisit = std::function<void(const SQvCommStep &step, int index, CQvChipRegister *reg, int k)>;
    static void visit_steps(const QList<SQvCommStep> &steps, quint8 stride, const SReach &reach, const FVisit &visit);

    // Numbers the job's register steps and hands the job a guard that,
    // once the queue freed the job, has the registers forget what the job
    // sent or read and the chip did not take or answer, each told how many
    // times the queue sent each of the job's steps (SQvCommQueueParam::
    // steps_sent): a write whose last sending has no answer may have
    // reached the chip
    // (CQvChipRegister::forget_sent_values). guard:
    // the job owner's (its posts run after the job's synchronisation
    // records and handlers), which the job's owner_guard becomes in every
    // other respect. Without a guard nothing stays recorded as sent.
    void attach(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard) const;
    // The number attach gave the job's register steps (0: none).
    static quint64 number_of(const SQvCommQueueParam &job);

private:
    quint64 m_job;
    QVector<QPointer<CQvChipRegister>> m_registers;
    QHash<CQvChipRegister *, CQvChipRegister::SWaited> m_waited;
    const QObject *m_turn = nullptr;
    bool m_refused = false;
};

#endif
