/*
 * Gives a series of jobs one shared place in the order of each register it holds, from hold until
 * destruction.
 */
#include "registers/register_turn.h"

#include "registers/auto_layout.h"
#include "registers/chip_register.h"

CQvRegisterTurn::CQvRegisterTurn(CQvAutoLayout *layout)
    : m_layout(layout), m_taken(CQvChipRegister::next_place_number())
{
}

CQvRegisterTurn::~CQvRegisterTurn()
{
    // The member is emptied before the walk over a copy, so nothing take_waiting_job sets off can
    // alter the list being walked.
    const QList<QPointer<CQvChipRegister>> registers = m_registers;
    m_registers.clear();
    for (const QPointer<CQvChipRegister> &reg : registers) {
        if (!reg.isNull()) {
            reg->take_waiting_job(this);
        }
    }
}

void CQvRegisterTurn::hold(CQvChipRegister *reg)
{
    if (reg == nullptr) {
        return;
    }
    reg->for_each_at_address([this](CQvChipRegister *at) {
        // Objects already held keep their single entry; m_taken dates from construction, so late
        // holds rank equally early.
        if (!m_registers.contains(at)) {
            m_registers.append(at);
            at->hold_turn(this, m_taken);
        }
    });
}

void CQvRegisterTurn::send_in_turn(SQvCommQueueParam *job, QObject *context, const FPost &post)
{
    if (m_layout.isNull()) {
        post(job);
        return;
    }
    m_layout->send_in_order(job, context, post, this);
}
