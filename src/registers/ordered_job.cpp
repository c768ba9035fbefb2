#include "registers/ordered_job.h"

#include "registers/chip_register.h"
#include "registers/held_job.h"
#include "registers/page_values.h"
#include "registers/register_turn.h"

void CQvOrderedJob::add(CQvChipRegister *reg, bool built_on_value)
{
    if (reg != nullptr) {
        // A place in the order of the chip register, whichever object
        // names it.
        reg->for_each_at_address([this, built_on_value](CQvChipRegister *at) { m_needs.append({at, built_on_value}); });
    }
}

void CQvOrderedJob::add_steps(const QList<SQvCommStep> &steps, quint8 stride, const CQvRegisterWrites::SReach &reach,
                              bool built_on_value)
{
    CQvRegisterWrites::SReach order = reach;
    if (reach.place && reach.lookup) {
        // The chip register's order, also where no register object names
        // the address.
        m_place = reach.place;
        order.lookup = [this, &reach](quint32 address) {
            CQvChipRegister *reg = reach.lookup(address);
            if (reg == nullptr) {
                reg = reach.place(address, false);
                if (reg == nullptr) {
                    m_unplaced.append(address);
                }
            }
            return reg;
        };
    }
    CQvRegisterWrites::visit_steps(
        steps, stride, order, [this, built_on_value](const SQvCommStep &step, int, CQvChipRegister *reg, int) {
            const bool page_write = built_on_value && step.kind == QV_STEP_WRITE_REGS && !step.registers.isEmpty();
            // A write of the page's values takes a number typed into the
            // register's value box or one of its fields and not committed
            // yet, as the page shows it (send_steps takes the values then).
            if (page_write && reg != nullptr) {
                reg->commit_typed();
            }
            add(reg, page_write);
        });
}

bool CQvOrderedJob::must_wait() const
{
    return waits(m_needs);
}

bool CQvOrderedJob::waits(const QVector<SNeed> &needs) const
{
    for (const SNeed &need : needs) {
        if (!need.reg->may_send_now(need.built_on_value, m_turn)) {
            return true;
        }
    }
    return false;
}

void CQvOrderedJob::send(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, QObject *context,
                         const FBuild &build, const FPost &post) const
{
    if (job == nullptr || !post) {
        delete job;
        return;
    }
    // Where the job keeps its turn at an address without a register object
    // (a place of the order made for it): where it waits, or holds the
    // operation's place. Nothing waits where none is kept yet.
    QVector<SNeed> placed;
    const auto take_places = [this, &placed]() {
        for (quint32 address : m_unplaced) {
            if (CQvChipRegister *entry = m_place(address, true)) {
                placed.append({entry, false});
            }
        }
    };
    if (m_turn != nullptr) {
        take_places();
        for (const SNeed &need : m_needs) {
            m_turn->hold(need.reg);
        }
        for (const SNeed &need : qAsConst(placed)) {
            m_turn->hold(need.reg);
        }
    }
    if (!must_wait() && !waits(placed)) {
        CQvRegisterWrites writes;
        writes.set_turn(m_turn);
        go_out(job, guard, build, post, writes, false);
        return;
    }
    if (m_turn == nullptr) {
        take_places();
    }
    new CQvHeldJob(context, placed.isEmpty() ? m_needs : m_needs + placed, job, guard, build, post, m_turn);
}

void CQvOrderedJob::go_out(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, const FBuild &build,
                           const FPost &post, CQvRegisterWrites &writes, bool waited)
{
    if (build) {
        build(job, writes);
    }
    writes.attach(job, guard);
    // A job its build refused said why; one that waited and whose
    // registers went meanwhile has nothing to send.
    if (writes.is_refused() || (waited && job->steps.isEmpty())) {
        delete job;
        return;
    }
    post(job);
}

void CQvOrderedJob::send_steps(SQvCommQueueParam *job, const std::shared_ptr<CQvJobOwner> &guard, QObject *context,
                               quint8 stride, const CQvRegisterWrites::SReach &reach, CQvChipRegister::ERead reads,
                               bool page_values, const FPost &post, const void *loop, CQvRegisterTurn *turn,
                               const CQvPageValues::FFieldBits &field_bits)
{
    if (job == nullptr) {
        return;
    }
    CQvOrderedJob order;
    order.set_turn(turn);
    order.add_steps(job->steps, stride, reach, page_values);
    // The values of the click, the typing just committed with them.
    CQvPageValues page(field_bits);
    if (page_values) {
        page.take(job->steps);
    }
    order.send(
        job, guard, context,
        [stride, reach, reads, page_values, page, loop](SQvCommQueueParam *ready, CQvRegisterWrites &writes) {
            // A page value built on a register the page does not know
            // fails the job whole: it sends nothing.
            if (page_values && !page.build(ready->steps)) {
                ready->steps.clear();
                writes.refuse();
                return;
            }
            writes.add_steps(ready->steps, stride, reach, reads, page_values ? &page : nullptr, 0, loop);
        },
        post);
}
