#include "registers/held_field_write.h"

#include "registers/chip_register.h"

#include <QHash>

CQvHeldFieldWrite::CQvHeldFieldWrite(QObject *context, const CQvFieldWriteJob &writes, SQvCommQueueParam *job,
                                     std::shared_ptr<CQvJobOwner> guard, CQvFieldWriteJob::FPost post)
    : QObject(context), m_writes(writes), m_job(job), m_guard(std::move(guard)), m_post(std::move(post))
{
    for (CQvChipRegister *reg : m_writes.registers()) {
        if (reg == nullptr) {
            continue;
        }
        m_registers.append(reg);
        // Queued: the register finishes what it does (an answer, a Reset
        // taking effect) before the write is built on it.
        reg->add_waiting_write(this, [this]() {
            QMetaObject::invokeMethod(this, &CQvHeldFieldWrite::try_send, Qt::QueuedConnection);
        });
        connect(reg, &QObject::destroyed, this, &CQvHeldFieldWrite::try_send, Qt::QueuedConnection);
    }
}

CQvHeldFieldWrite::~CQvHeldFieldWrite()
{
    // Gone unsent: the writes waiting behind it may go.
    for (const QPointer<CQvChipRegister> &reg : qAsConst(m_registers)) {
        if (!reg.isNull()) {
            reg->take_waiting_write(this);
        }
    }
    delete m_job;
}

void CQvHeldFieldWrite::try_send()
{
    if (m_job == nullptr) {
        return;
    }
    for (const QPointer<CQvChipRegister> &reg : qAsConst(m_registers)) {
        if (!reg.isNull() && !reg->is_next_waiting(this)) {
            return;
        }
    }
    QHash<CQvChipRegister *, quint32> touched;
    for (const QPointer<CQvChipRegister> &reg : qAsConst(m_registers)) {
        if (!reg.isNull()) {
            touched.insert(reg.data(), reg->take_waiting_write(this));
        }
    }
    m_registers.clear();
    SQvCommQueueParam *job = m_job;
    m_job = nullptr;
    m_writes.attach(job, m_guard, touched);
    if (job->steps.isEmpty()) {
        // Its registers went meanwhile: nothing to write.
        delete job;
    } else {
        m_post(job);
    }
    deleteLater();
}
