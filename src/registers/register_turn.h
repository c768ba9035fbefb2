#ifndef QV_REGISTERS_REGISTER_TURN_H
#define QV_REGISTERS_REGISTER_TURN_H

#include "comm/order_turn.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

class CQvAutoLayout;
class CQvChipRegister;

// The place an operation of several jobs holds in the order of the
// registers of a layout (CQvAutoLayout::hold_turn): on each register it
// holds, an entry of its own in the register's order
// (CQvChipRegister::hold_turn) that the jobs coming after it wait behind,
// and that the operation's jobs, sent through it, wait in. Destroying it
// takes the entries off: the jobs behind them may go. GUI thread only.
class CQvRegisterTurn : public QObject, public CQvOrderTurn
{
    Q_OBJECT

public:
    explicit CQvRegisterTurn(CQvAutoLayout *layout);
    ~CQvRegisterTurn() override;

    // Takes the operation's place on reg and every register object at its
    // address, where it holds none yet, where it stands by when it was
    // taken (CQvChipRegister::hold_turn).
    void hold(CQvChipRegister *reg);
    // The operation's jobs reach the chip register at bus address: a
    // register object made there while it runs (CQvAutoLayout) gets its
    // place at once.
    void reach(quint32 address) { m_addresses.insert(address); }
    bool reaches(quint32 address) const { return m_addresses.contains(address); }

    // In the layout's order (CQvAutoLayout::send_in_order); at once once the
    // layout is gone, with the registers.
    void send_in_turn(SQvCommQueueParam *job, QObject *context, const FPost &post) override;

private:
    QPointer<CQvAutoLayout> m_layout;
    QList<QPointer<CQvChipRegister>> m_registers;
    QSet<quint32> m_addresses;
    // When it was taken (CQvChipRegister::next_place_number).
    const quint64 m_taken;
};

#endif
