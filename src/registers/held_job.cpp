#include "registers/held_job.h"

#include "registers/chip_register.h"

#include <QHash>

CQvHeldJob::CQvHeldJob(QObject *context, const QVector<CQvOrderedJob::SNeed> &needs, SQvCommQueueParam *job,
                       std::shared_ptr<CQvJobOwner> guard, CQvOrderedJob::FBuild build, CQvOrderedJob::FPost post,
                       const QObject *turn)
    : QObject(context), m_job(job), m_guard(std::move(guard)), m_build(std::move(build)), m_post(std::move(post)),
      m_turn(turn)
{
    // One place in each register's order, built on its value when any use
    // of the register by the job is.
    QHash<CQvChipRegister *, bool> built_on_value;
    QList<CQvChipRegister *> order;
    for (const CQvOrderedJob::SNeed &need : needs) {
        auto it = built_on_value.find(need.reg);
        if (it == built_on_value.end()) {
            built_on_value.insert(need.reg, need.built_on_value);
            order.append(need.reg);
        } else if (need.built_on_value) {
            it.value() = true;
        }
    }
    for (CQvChipRegister *reg : qAsConst(order)) {
        m_registers.append(reg);
        // Queued: the register finishes what it does (an answer, a Reset
        // taking effect) before the job is built on it.
        reg->add_waiting_job(
            this, built_on_value.value(reg),
            [this]() { QMetaObject::invokeMethod(this, &CQvHeldJob::try_send, Qt::QueuedConnection); }, turn);
        connect(reg, &QObject::destroyed, this, &CQvHeldJob::try_send, Qt::QueuedConnection);
    }
}

CQvHeldJob::~CQvHeldJob()
{
    // Gone unsent: the jobs waiting behind it may go.
    for (const QPointer<CQvChipRegister> &reg : qAsConst(m_registers)) {
        if (!reg.isNull()) {
            reg->take_waiting_job(this);
        }
    }
    delete m_job;
}

void CQvHeldJob::try_send()
{
    if (m_job == nullptr) {
        return;
    }
    for (const QPointer<CQvChipRegister> &reg : qAsConst(m_registers)) {
        if (!reg.isNull() && !reg->may_go(this)) {
            return;
        }
    }
    QHash<CQvChipRegister *, CQvChipRegister::SWaited> waited;
    const QList<QPointer<CQvChipRegister>> registers = m_registers;
    m_registers.clear();
    for (const QPointer<CQvChipRegister> &reg : registers) {
        if (!reg.isNull()) {
            waited.insert(reg.data(), reg->take_waiting_job(this));
        }
    }
    SQvCommQueueParam *job = m_job;
    m_job = nullptr;
    CQvRegisterWrites writes;
    writes.set_waited(waited);
    writes.set_turn(m_turn.data());
    CQvOrderedJob::go_out(job, m_guard, m_build, m_post, writes, true);
    deleteLater();
}
