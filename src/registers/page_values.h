#ifndef QV_REGISTERS_PAGE_VALUES_H
#define QV_REGISTERS_PAGE_VALUES_H

#include "comm/comm_types.h"

#include <QHash>
#include <QList>
#include <QVector>
#include <QtGlobal>

#include <functional>

class CQvChipRegister;

// What a write of the page's values carries, taken when the engineer asked
// for it (the click): Single Write, the register bar's Write and Write All
// (and their prefix forms), a field's instant write. A write that waits for
// its turn (CQvOrderedJob) sends these values when it goes out, whatever
// the engineer changed on the page since; those later changes stay the
// page's, not written (CQvRegisterWrites keeps them through the answer).
//
// Each register a write step names gets the page's value of the click. In
// the bits the engineer had not set then (changes the chip had not taken;
// for a field's write, outside the field's bits too), what the chip's
// value became since the click replaces it when the job goes out
// (CQvChipRegister::get_sent_value against the committed value of the
// click): what the jobs before it left there (a Block Write's field, a
// Reset's defaults or read-back) stays. A write that goes out at once sends
// the page's value.
//
// GUI thread only.
class CQvPageValues
{
public:
    // The bits of a register that a field's write sets (a field's instant
    // write); null: the write sends the whole register.
    using FFieldBits = std::function<quint32(const CQvChipRegister *reg)>;

    explicit CQvPageValues(FFieldBits field_bits = nullptr) : m_field_bits(std::move(field_bits)) { }

    // At the click: the page's values into the write steps that name their
    // registers, the bits of each that are the engineer's, and the
    // committed values.
    void take(QList<SQvCommStep> &steps);
    // When the job goes out: each word keeps the engineer's bits of the
    // click and takes in the others what the chip's value became since.
    // False, with an error line, when one of those others is a bit the
    // page cannot tell (CQvChipRegister::refuses_built_write): no word is
    // built on it.
    bool build(QList<SQvCommStep> &steps) const;
    // The bits the word to reg means to change: the field's write its
    // bits from the page, any other the whole register.
    quint32 carried(const CQvChipRegister *reg) const
    {
        return m_field_bits ? m_carried.value(reg) : 0xFFFFFFFFu;
    }

private:
    FFieldBits m_field_bits;
    // Of each word, in the order of the words, as the click found them.
    struct SWord
    {
        quint32 own = 0;        // the engineer's bits
        quint32 committed = 0;  // the register's committed value
    };
    QVector<SWord> m_words;
    // A field's write: its bits from the page, by register.
    QHash<const CQvChipRegister *, quint32> m_carried;
};

#endif
