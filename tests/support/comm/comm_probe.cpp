/*
 * Turns what a communication object emits, and how its jobs end, into records a test can compare.
 * Signal handlers run in the context of m_context, so the public lists fill only as the creating
 * thread runs its events, while job callbacks write straight from the calling thread into
 * mutex-guarded lists. Both paths append to the same event text list, so the lock covers that list
 * on either side. Request counters take a third path, raised directly in the emitting thread.
 */
#include "support/comm/comm_probe.h"

CQvCommProbe::CQvCommProbe(CQvCommOperate *comm)
{
    QObject::connect(
        comm, &CQvCommOperate::m_comm_schedule_changed, &m_context,
        [this](uchar value) {
            progress << int(value);
            add(QStringLiteral("progress %1").arg(int(value)));
        },
        Qt::QueuedConnection);
    QObject::connect(
        comm, &CQvCommOperate::m_comm_status_changed, &m_context,
        [this](bool ok, const QString &text) { add(QStringLiteral("status %1 %2").arg(ok ? 1 : 0).arg(text)); },
        Qt::QueuedConnection);
    QObject::connect(comm, &CQvCommOperate::m_comm_finished, &m_context,
                     [this](bool ok, EQvParentType parent, SQvCommRxParam *answer, void *user) {
                         SQvProbeEnd end;
                         end.ok = ok;
                         end.parent = parent;
                         // A null answer leaves the default-built one, so a record alone does not
                         // tell the two apart.
                         if (answer != nullptr)
                             end.answer = *answer;
                         end.user = user;
                         finished << end;
                         add(QStringLiteral("finished %1 %2").arg(ok ? 1 : 0).arg(int(parent)));
                     });
    QObject::connect(
        comm, &CQvCommOperate::m_dev_changed, &m_context,
        [this](bool linked, ushort protocol) {
            devices << qMakePair(linked, protocol);
            add(QStringLiteral("dev %1 %2").arg(linked ? 1 : 0).arg(protocol));
        },
        Qt::QueuedConnection);
    QObject::connect(
        comm, &CQvCommOperate::m_fw_changed, &m_context,
        [this](const QString &version) {
            firmware << version;
            add(QStringLiteral("fw %1").arg(version));
        },
        Qt::QueuedConnection);
    QObject::connect(
        comm, &CQvCommOperate::m_message_request, &m_context, [this](SQvMessageParam *message, SQvCommRxParam *) {
            if (message == nullptr)
                return;
            // The probe takes ownership of the message, so the copy and the event text must be
            // made before the delete.
            messages << *message;
            add(QStringLiteral("message %1 %2 %3").arg(int(message->type)).arg(message->title, message->text));
            delete message;
        });
    QObject::connect(
        comm, &CQvCommOperate::m_synchronize_regs, &m_context,
        [this]() {
            ++sync_signals;
            add(QStringLiteral("sync"));
        },
        Qt::QueuedConnection);
    // Direct connections run this in whichever thread emits, without waiting for the test's event
    // loop, hence the atomic counters.
    auto count = [this]() { ++signal_requests; };
    QObject::connect(comm, &CQvCommOperate::m_operate_regs, &m_context, count, Qt::DirectConnection);
    QObject::connect(comm, &CQvCommOperate::m_control_global, &m_context, count, Qt::DirectConnection);
    QObject::connect(comm, &CQvCommOperate::m_control_soc, &m_context, count, Qt::DirectConnection);
    QObject::connect(
        comm, &CQvCommOperate::m_control_boot, &m_context,
        [this]() {
            ++signal_requests;
            // A boot request counts in both totals: two register requests and one boot request
            // give signal_requests 3 and boot_requests 1.
            ++boot_requests;
        },
        Qt::DirectConnection);
}

CQvCommProbe::~CQvCommProbe() = default;

// Takes m_mutex, which is not recursive, so it must not be called with the lock held; add_end()
// appends its event itself for that reason.
void CQvCommProbe::add(const QString &event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events << event;
}

void CQvCommProbe::add_end(bool ok, const SQvCommRxParam *answer)
{
    SQvProbeEnd end;
    end.ok = ok;
    if (answer != nullptr)
        end.answer = *answer;
    // One lock covers both lists, so a test that sees an end in ends() also finds its line in a
    // later events().
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ends << end;
    m_events << QStringLiteral("end %1 %2").arg(ok ? 1 : 0).arg(end.answer.message);
}

bool CQvCommProbe::on_end(void *owner, SQvCommRxParam *answer)
{
    static_cast<CQvCommProbe *>(owner)->add_end(true, answer);
    return true;
}

bool CQvCommProbe::on_error(void *owner, SQvCommRxParam *answer)
{
    static_cast<CQvCommProbe *>(owner)->add_end(false, answer);
    return true;
}

bool CQvCommProbe::on_check(void *owner, SQvCommRxParam *answer)
{
    auto *probe = static_cast<CQvCommProbe *>(owner);
    std::lock_guard<std::mutex> lock(probe->m_mutex);
    // A null answer is kept as 0, the same as a first word of 0.
    probe->m_checked << (answer != nullptr ? answer->data[0] : 0u);
    return true;
}

QList<quint32> CQvCommProbe::checked() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_checked;
}

QList<SQvProbeEnd> CQvCommProbe::ends() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ends;
}

QStringList CQvCommProbe::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

// Call it from the probe's own thread, since the public lists have no lock. Signals still queued
// are recorded after the clear, so drain first for a clean start.
void CQvCommProbe::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    m_ends.clear();
    m_checked.clear();
    progress.clear();
    finished.clear();
    devices.clear();
    firmware.clear();
    messages.clear();
    sync_signals = 0;
    signal_requests = 0;
    boot_requests = 0;
}
