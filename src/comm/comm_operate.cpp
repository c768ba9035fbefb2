#include "comm/comm_operate.h"

#include "comm/job_order.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <optional>

#include "comm/comm_adapter.h"
#include "comm/firmware_check.h"
#include "comm/job_owner.h"
#include "comm/reg_sync_target.h"
#include "comm/steps_sent.h"
#include "core/convert.h"
#include "core/quiet_log_scope.h"

namespace {

enum { IIC = 0, SPI = 1, ADB = 2, MIPI = 3, WIN = 5 };

// Jobs with more steps than this reach the adapter by queued signal.
constexpr quint32 k_direct_steps = 999;
// Resends of a failed step before its job fails.
constexpr quint8 k_resends = 3;
// Steps sent, and milliseconds spent, in one turn of the communication
// thread before it takes its other events again.
constexpr int k_steps_per_turn = 16;
constexpr qint64 k_turn_ms = 5;

// How long the destructor waits for the communication thread before it
// says so.
constexpr unsigned long k_thread_stop_ms = 10000;

// The login command: module 1, event 0x20, answered with the firmware
// identity; its time-out in milliseconds.
constexpr quint16 k_login_module = 1;
constexpr quint16 k_login_event = 0x20;
constexpr quint16 k_login_timeout = 2000;

// The end of a job that a reset, or the end of its link or chip connection,
// cut short.
const QString k_connection_ended = QStringLiteral("Communication reset");

QString dec(quint64 value)
{
    return QString::number(value);
}

// The end message of a job whose failed step may not be sent again alone:
// the link's message, then why (the register at addr_bits of width).
QString resend_refusal(const QString &message, const SQvPointerRegister &refused, int addr_bits)
{
    const QString reason =
        QStringLiteral("not sent again: register %1 of device %2 moves a pointer with every access, set by register "
                       "%3, which the job does not write before it; the pointer may have moved, and written words "
                       "may already be on the chip")
            .arg(value_to_hex_text(addr_bits, refused.data_register, true),
                 value_to_hex_text(8, refused.device, true),
                 value_to_hex_text(addr_bits, refused.address_register, true));
    return message.isEmpty() ? reason : message + QStringLiteral("; ") + reason;
}

// The job end whose handler runs on this thread now.
thread_local const SQvJobEnd *t_ended_job = nullptr;

uchar progress(quint64 numerator, quint64 denominator)
{
    return denominator == 0 ? uchar(0) : static_cast<uchar>(numerator * 100 / denominator);
}

// The words a good answer to a register or list read in word mode holds:
// one per register. -1 for other steps, for raw-byte reads (their bytes
// per register depend on the link) and for registers reached as SoC
// commands (their answers carry the SoC head).
int expected_words(const SQvCommStep &step, const QvAdapterParams &params)
{
    if (!step.word_mode || params.value(QStringLiteral("dev_protocol"), 0) != 0)
        return -1;
    qint64 registers = -1;
    if (step.kind == QV_STEP_READ_REGS) {
        registers = step.count;
    } else if (step.kind == QV_STEP_READ_LIST) {
        registers = 0;
        const int entries = qMin(int(step.entry_count), step.entries.size());
        for (int e = 0; e < entries; ++e)
            registers += step.entries.at(e).num;
    }
    return registers < 0 ? -1 : int(qMin<qint64>(registers, QV_RX_DATA_WORDS));
}

}  // namespace

// The adapter's answers reach the queue through this: it posts a copy to
// the communication object while there is one.
struct CQvCommOperate::SAnswerPost
{
    QMutex lock;
    CQvCommOperate *target = nullptr;
    QThread *adapter_thread = nullptr;
};

CQvCommOperate::CQvCommOperate(QObject *parent, CQvGlobalFunction *global, const QvFirmwareTable &fw_table,
                               quint8 addr_stride, quint16 max_payload, quint16 next_timeout, const QString &dll_path,
                               GUID guid, SQvBridgeConfig config)
    : QObject(nullptr), m_global(global), m_fw_table(fw_table), m_addr_stride(addr_stride)
{
    // An object with a parent cannot move into its own thread.
    Q_UNUSED(parent)
    qv_register_comm_meta_types();
    m_adapter = new CQvCommAdapter(nullptr, this, 0, global, max_payload, next_timeout, dll_path, guid, config);
    m_link = m_adapter->generation();

    m_poll_timer = new QTimer(this);
    m_delay_timer = new QTimer(this);
    m_delay_timer->setSingleShot(true);
    m_delay_timer->setTimerType(Qt::PreciseTimer);

    m_answer_post = std::make_shared<SAnswerPost>();
    m_answer_post->target = this;
    m_answer_post->adapter_thread = m_adapter->thread();

    m_thread = new QThread;
    // As the thread finishes, however it was told to end, before its event
    // dispatcher goes: the calls posted to it before are taken (a job
    // posted is taken, and freed with the object; nothing is sent any
    // more), then the timers stop in their own thread. (With this object
    // as the context: one deleted in its own thread takes the connection
    // along.)
    QTimer *delay_timer = m_delay_timer;
    QTimer *poll_timer = m_poll_timer;
    connect(
        m_thread, &QThread::finished, this,
        [delay_timer, poll_timer]() {
            QCoreApplication::sendPostedEvents();
            delay_timer->stop();
            poll_timer->stop();
        },
        Qt::DirectConnection);
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);

    connect(this, &CQvCommOperate::m_operate_regs, m_adapter, &CQvCommAdapter::operate_regs, Qt::QueuedConnection);
    connect(this, &CQvCommOperate::m_control_global, m_adapter, &CQvCommAdapter::send_global_command,
            Qt::QueuedConnection);
    connect(this, &CQvCommOperate::m_control_boot, m_adapter, &CQvCommAdapter::send_boot_command, Qt::QueuedConnection);
    connect(this, &CQvCommOperate::m_control_soc, m_adapter, &CQvCommAdapter::send_soc_command, Qt::QueuedConnection);
    // The adapter's record changes with its next request: the answer is
    // copied in the thread that emits it and posted to the communication
    // thread with where it came from (the adapter's own thread runs only
    // requests posted by signal).
    // A plug answer goes with its number among the link's plug answers.
    std::shared_ptr<SAnswerPost> post = m_answer_post;
    CQvCommAdapter *adapter = m_adapter;
    connect(
        m_adapter, &CQvCommAdapter::sig_comm_changed, m_adapter,
        [post, adapter](SQvCommRxParam *answer) {
            if (answer == nullptr)
                return;
            const bool from_request = QThread::currentThread() == post->adapter_thread;
            const SQvCommRxParam copy = *answer;
            const quint64 plugs = adapter->plug_answers();
            QMutexLocker locker(&post->lock);
            CQvCommOperate *target = post->target;
            if (target == nullptr)
                return;
            QMetaObject::invokeMethod(
                target, [target, copy, from_request, plugs]() { target->on_adapter_answer(copy, from_request, plugs); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // Passed on in the thread that emits it: nothing of the adapter's thread
    // is posted into the communication thread but the guarded answers
    // above (a post may meet the thread ending; see the destructor).
    connect(m_adapter, &CQvCommAdapter::sig_wire_enter_in_wireless_mode, this,
            &CQvCommOperate::sig_wire_enter_in_wireless_mode, Qt::DirectConnection);
    connect(m_poll_timer, &QTimer::timeout, this, &CQvCommOperate::get_cache_data);
    connect(m_delay_timer, &QTimer::timeout, this, [this]() {
        // The delay of the step it was started for, recorded then: a job
        // that ended meanwhile, or another step, is not sent by it.
        const bool same_step =
            m_delayed_step.generation == m_generation && m_delayed_step.step_index == m_step_index;
        if (m_job_running && same_step && !m_stopping.load()) {
            dispatch_step();
            drive();
        }
    });
}

CQvCommOperate::~CQvCommOperate()
{
    {
        QMutexLocker locker(&m_answer_post->lock);
        m_answer_post->target = nullptr;
    }
    m_stopping.store(true);
    if (m_thread != nullptr) {
        if (QThread::currentThread() == m_thread) {
            m_delay_timer->stop();
            m_poll_timer->stop();
            m_thread->quit();
            connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        } else {
            // Nothing is posted into the communication thread to stop it.
            // A post queues its event, lets go of the queue's lock and only
            // then wakes the thread's event dispatcher: a posted call that
            // ends the thread may run (the thread being awake anyway), and
            // the thread end and delete its dispatcher, before the poster
            // wakes it (a poster held up on a loaded machine), which then
            // writes into a dispatcher that is gone. quit() tells the event
            // loop under the thread's own lock, which the loop takes before
            // it lets go of the dispatcher: safe from any thread at any
            // moment (the loop ends after the work in hand, or at once when
            // it has not begun). The timers stop in their own thread as it
            // finishes (see the constructor).
            m_thread->quit();
            if (!m_thread->wait(k_thread_stop_ms)) {
                log(QStringLiteral("Waiting for the communication thread to finish its request."), EQvLogType::Warning,
                    false, true);
                m_thread->wait();
            }
            delete m_thread;
        }
        m_thread = nullptr;
    }
    delete m_adapter;
    m_adapter = nullptr;

    qDeleteAll(m_jobs);
    m_jobs.clear();
    m_requests_out.removeAll(m_current_job);
    delete m_current_job;
    m_current_job = nullptr;
    qDeleteAll(m_requests_out);
    m_requests_out.clear();
    QMutexLocker locker(&m_sync_lock);
    qDeleteAll(m_sync_records);
    m_sync_records.clear();
}

bool CQvCommOperate::in_comm_thread() const
{
    return QThread::currentThread() == thread();
}

void CQvCommOperate::log(const QString &text, EQvLogType type, bool display, bool force)
{
    if (m_global != nullptr)
        m_global->print_log(text, type, display, force);
}

int CQvCommOperate::get_comm_type() const
{
    return m_adapter != nullptr ? int(m_adapter->get_comm_type()) : -1;
}

const SQvJobEnd *CQvCommOperate::ended_job()
{
    return t_ended_job;
}

bool CQvCommOperate::running_job_is_quiet() const
{
    return m_job_running && m_current_job != nullptr && m_current_job->quiet;
}

const SQvCommQueueParam *CQvCommOperate::current_job() const
{
    return m_current_job;
}

const SQvCommStep *CQvCommOperate::current_step() const
{
    const SQvCommQueueParam *job = current_job();
    if (job == nullptr || m_step_index >= quint32(job->steps.size()))
        return nullptr;
    return &job->steps.at(int(m_step_index));
}

// ---------------------------------------------------------------- jobs

bool CQvCommOperate::start_comm(SQvCommQueueParam *job, bool start)
{
    if (job == nullptr)
        return false;
    std::unique_ptr<SQvCommQueueParam> posted(job);
    // The device the job is made for, read before the flags that judge it:
    // one lost after this leaves the job unsent.
    posted->device_generation = in_comm_thread() ? device_made_for() : m_link->device();
    // What the requester's settings tell of the chip holds whether this job
    // is taken or not, and for the jobs of every requester after it.
    if (!posted->pointer_registers.isEmpty()) {
        m_pointer_registers.add(posted->pointer_registers);
        // A requester that names them before its first job: nothing to send.
        if (posted->steps.isEmpty())
            return false;
    }
    // The decision is the queue's state now, in whatever thread asks: a
    // requester on another thread learns at once whether its job was taken
    // and never waits for the communication thread. A job taken here stays
    // taken: it runs, or it ends as failed through its handlers (a reset
    // before it ran, or a refusal when the communication thread judges it
    // again).
    const QString reason = refusal(*posted);
    if (!reason.isEmpty()) {
        log(QStringLiteral("Failed to add communication to the queue(%1): %2")
                .arg(dec(quint64(m_waiting_jobs.load())), reason),
            EQvLogType::Warning, true);
        return false;
    }
    if (!in_comm_thread()) {
        auto taken = std::make_shared<std::unique_ptr<SQvCommQueueParam>>(std::move(posted));
        QMetaObject::invokeMethod(
            this, [this, taken, start]() { enqueue(taken->release(), start); }, Qt::QueuedConnection);
        return true;
    }
    enqueue(posted.release(), start);
    return true;
}

QString CQvCommOperate::refusal(const SQvCommQueueParam &job) const
{
    if (!m_link->link_up() && !job.run_without_link)
        return QStringLiteral("communication link not established.");
    if (!m_link->chip_connected() && !job.run_without_chip)
        return QStringLiteral("chip connection not established.");
    if (job.steps.isEmpty())
        return QStringLiteral("invalid communication.");
    if (asked_on_ended_connection(job))
        return k_connection_ended;
    return QString();
}

bool CQvCommOperate::asked_on_ended_connection(const SQvCommQueueParam &job) const
{
    return !job.run_without_chip && m_link->connection_ended_since(job.asked_at);
}

void CQvCommOperate::enqueue(SQvCommQueueParam *job, bool start)
{
    std::unique_ptr<SQvCommQueueParam> posted(job);
    if (posted == nullptr)
        return;
    // A job taken in another thread was judged by the flags of that moment;
    // a reset (or a lost chip connection) may have come between. Judged
    // again here, a job that no longer passes ends through its handlers
    // without sending anything.
    const QString reason = refusal(*posted);
    if (!reason.isEmpty()) {
        log(QStringLiteral("Failed to add communication to the queue(%1): %2").arg(dec(quint64(m_jobs.size())), reason),
            EQvLogType::Warning, true);
        // Its end names the link it was judged on.
        posted->link_generation = m_link->current();
        QList<SQvCommQueueParam *> refused{posted.release()};
        end_unstarted_jobs(refused, reason);
        return;
    }
    auto *copy = new SQvCommQueueParam(*posted);
    // The queue hands pointers into its copy's steps to the adapter: the
    // list must be its own.
    copy->steps.detach();
    copy->link_generation = m_link->current();
    m_jobs.append(copy);
    count_waiting();
    if (m_global != nullptr && m_global->logs_here())
        log(QStringLiteral("Added communication to the queue(%1): steps(%2).")
                .arg(dec(quint64(m_jobs.size())), dec(quint64(copy->steps.size()))),
            EQvLogType::Info, false);
    if (m_idle.load() && start) {
        schedule(ENext::StartJob);
        drive();
    }
}

void CQvCommOperate::count_waiting()
{
    m_waiting_jobs.store(m_jobs.size());
}

void CQvCommOperate::schedule(ENext next)
{
    m_next = next;
}

void CQvCommOperate::drive()
{
    if (m_driving)
        return;  // the loop further up the stack goes on
    m_driving = true;
    QElapsedTimer turn;
    turn.start();
    int sent = 0;
    while (m_next != ENext::None && !m_stopping.load()) {
        if (m_next == ENext::SendStep && sent > 0 && (sent >= k_steps_per_turn || turn.elapsed() >= k_turn_ms)) {
            // A long job gives the thread back to its other events (a stop,
            // a reset, new jobs) between its steps.
            continue_later();
            break;
        }
        const ENext next = m_next;
        m_next = ENext::None;
        if (next == ENext::SendStep) {
            ++sent;
            send_current_step();
        } else {
            start_next_job();
        }
    }
    m_driving = false;
}

void CQvCommOperate::continue_later()
{
    if (m_continue_posted)
        return;
    m_continue_posted = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_continue_posted = false;
            drive();
        },
        Qt::QueuedConnection);
}

void CQvCommOperate::retire_current_job()
{
    if (m_current_job == nullptr)
        return;
    // A job ended by reset while its request by signal is out stays until
    // that request's answer came (the adapter still reads its parameters):
    // the list of requests out has it.
    if (!m_requests_out.contains(m_current_job))
        delete m_current_job;
    m_current_job = nullptr;
}

void CQvCommOperate::go_idle()
{
    m_job_running = false;
    m_next = ENext::None;
    retire_current_job();
    m_idle.store(true);
    m_status_on = true;
    m_progress_on = true;
    m_emit_field_signals = true;
    m_queued_mode = false;
    m_step_index = 0;
    m_step_count = 0;
    m_adapter->enable_adb_logout(true);
    // An answer to the open question that came while the queue was busy.
    if (m_waiting_answer.waiting)
        QMetaObject::invokeMethod(
            this, [this]() { act_on_waiting_answer(); }, Qt::QueuedConnection);
}

void CQvCommOperate::start_next_job()
{
    retire_current_job();
    // A job taken for a device lost since (the queue perhaps not yet told)
    // ends unsent, whatever is plugged now: nothing made for one device
    // reaches the next. One asked for on a chip connection that ended since
    // (a Disconnect while it waited) never starts, also when the chip was
    // connected again. One taken on a link that has ended since starts only
    // when it still passes: it was judged on another link.
    const auto stale = [this](const SQvCommQueueParam &job) {
        return !m_link->admits(job.device_generation) || asked_on_ended_connection(job)
               || (job.link_generation != m_link->current() && !refusal(job).isEmpty());
    };
    while (!m_jobs.isEmpty() && stale(*m_jobs.first())) {
        std::unique_ptr<SQvCommQueueParam> job(m_jobs.takeFirst());
        count_waiting();
        end_unstarted_job(job.get(), k_connection_ended);
    }
    if (m_jobs.isEmpty()) {
        go_idle();
        return;
    }
    m_current_job = m_jobs.takeFirst();
    count_waiting();
    m_job_device = m_current_job->device_generation;
    m_current_job->link_generation = m_link->current();
    ++m_generation;
    m_job_running = true;
    m_awaiting_answer = false;
    m_idle.store(false);
    m_step_index = 0;
    m_resend_count = 0;
    m_resend_step = 0;
    m_status_on = !m_current_job->no_status;
    m_progress_on = !m_current_job->no_progress;
    m_emit_field_signals = !m_current_job->mute_field_signals;
    m_step_count = quint32(m_current_job->steps.size());
    m_job_target.reset();
    m_queued_mode = m_step_count > k_direct_steps;
    m_adapter->enable_adb_logout(false);
    if (m_current_job->on_start)
        m_current_job->on_start();
    schedule(ENext::SendStep);
}

void CQvCommOperate::send_comm_command()
{
    if (!in_comm_thread()) {
        QMetaObject::invokeMethod(
            this, [this]() { send_comm_command(); }, Qt::QueuedConnection);
        return;
    }
    schedule(ENext::SendStep);
    drive();
}

void CQvCommOperate::send_current_step()
{
    if (!m_job_running || m_current_job == nullptr || m_step_index >= m_step_count)
        return;
    if (m_current_job->owner_guard != nullptr && m_current_job->owner_guard->is_released()) {
        drop_job();
        return;
    }
    if (m_progress_on)
        emit m_comm_schedule_changed(progress(2ull * m_step_index + 1, 2ull * m_step_count));
    const SQvCommStep &step = m_current_job->steps.at(int(m_step_index));
    if (step.delay != 0) {
        // The thread goes on with its events while the step waits.
        m_delayed_step = SDelayedStep{m_generation, m_step_index};
        m_delay_timer->start(step.delay);
        return;
    }
    dispatch_step();
}

void CQvCommOperate::dispatch_step()
{
    if (!m_job_running || m_current_job == nullptr || m_step_index >= m_step_count)
        return;
    SQvCommQueueParam *job = m_current_job;
    SQvCommStep &step = job->steps[int(m_step_index)];
    // A quiet job's own records are dropped: the step's, the adapter's and
    // the links' in this thread, and on the direct path those of its answer
    // and end. Other threads log as before.
    const CQvQuietLogScope quiet(m_global, job->quiet);
    const bool logging = m_global != nullptr && m_global->logs_here();

    if (step.hold != 0) {
        log(QStringLiteral("Communication stopped: step %1 of %2 is held.")
                .arg(dec(m_step_index + 1ull), dec(m_step_count)),
            EQvLogType::Warning, true, true);
        fail_job(QStringLiteral("Communication step held"));
        return;
    }
    if (fail_if_target_moved())
        return;
    // The device the job began on was lost: nothing of the job goes to
    // whatever device is there now.
    if (!m_link->admits(m_job_device)) {
        // As when the link says so during a request: the board is gone
        // before the job's end is heard (its plug answer follows).
        m_board = EBoard::Absent;
        fail_job(k_connection_ended);
        return;
    }
    // The chip connection the job was asked for on ended (a Disconnect, or
    // the end of its link): nothing more of it goes out, also once the chip
    // is connected again.
    if (asked_on_ended_connection(*job)) {
        log(QStringLiteral("Communication stopped: the chip connection ended before step %1 of %2.")
                .arg(dec(m_step_index + 1ull), dec(m_step_count)),
            EQvLogType::Warning, true, true);
        fail_job(k_connection_ended);
        return;
    }

    // Its answer names this sending of the step.
    m_step_sending = job->steps_sent != nullptr ? job->steps_sent->note_sent(int(m_step_index)) : 0;
    const bool by_signal = step.kind == QV_STEP_CONTROL_BOOT || m_queued_mode;
    // The adapter's answer record is copied before its lock is released:
    // another caller may overwrite the record right after.
    bool answered = false;
    switch (step.kind) {
    case QV_STEP_READ_REGS:
    case QV_STEP_WRITE_REGS:
    case QV_STEP_READ_LIST: {
        if (logging)
            log(register_request_text(step), EQvLogType::Process, true);
        auto *request = new SQvRegBaseParam(step);
        request->device_generation = m_job_device;
        if (by_signal) {
            expect_signal_answer();
            emit m_operate_regs(request, &job->adapter_params);
            return;
        }
        answered = m_adapter->copy_answer([&]() { return m_adapter->operate_regs(request, &job->adapter_params); },
                                          &m_answer, &m_answer_plugs);
        break;
    }
    case QV_STEP_CONTROL_SOC: {
        if (logging)
            log(QStringLiteral("Requested to control soc: module(%1) event(%2) timeout(%3).")
                    .arg(dec(step.soc_param.module), dec(step.soc_param.event), dec(step.soc_param.timeout)),
                EQvLogType::Process, true);
        auto *request = new SQvSocBaseParam(step);
        request->device_generation = m_job_device;
        if (by_signal) {
            expect_signal_answer();
            emit m_control_soc(request, &step.soc_param);
            return;
        }
        answered = m_adapter->copy_answer([&]() { return m_adapter->send_soc_command(request, &step.soc_param); },
                                          &m_answer, &m_answer_plugs);
        break;
    }
    case QV_STEP_CONTROL_BOOT: {
        if (logging)
            log(QStringLiteral("Requested to control boot: command(%1).").arg(dec(step.boot_command)),
                EQvLogType::Process, true);
        auto *request = new SQvBootBaseParam(step);
        request->device_generation = m_job_device;
        expect_signal_answer();
        emit m_control_boot(request, &job->adapter_params);
        return;
    }
    case QV_STEP_CONTROL_GLOBAL: {
        if (logging)
            log(QStringLiteral("Requested to control global: protocol(%1) module(%2) event(%3) timeout(%4) len(%5).")
                    .arg(dec(step.global_param.ui_protocol), dec(step.global_param.module),
                         dec(step.global_param.event), dec(step.global_param.timeout), dec(quint64(step.data.size()))),
                EQvLogType::Process, true);
        step.global_param.device_generation = m_job_device;
        if (by_signal) {
            expect_signal_answer();
            emit m_control_global(&step.data, &step.global_param);
            return;
        }
        answered =
            m_adapter->copy_answer([&]() { return m_adapter->send_global_command(&step.data, &step.global_param); },
                                   &m_answer, &m_answer_plugs);
        break;
    }
    default: {
        // A kind no link knows: a failed answer, as the adapter gives for a
        // request it has no path for.
        SQvCommRxParam refused;
        refused.message = QStringLiteral("Invalid args");
        report_answer(refused);
        handle_step_answer(refused);
        return;
    }
    }
    if (!answered)
        return;
    report_answer(m_answer);
    handle_step_answer(m_answer);
}

QString CQvCommOperate::register_request_text(const SQvCommStep &step)
{
    if (step.kind == QV_STEP_READ_LIST) {
        QString text = QStringLiteral("Requested to package read regs: ");
        const int entries = qMin(int(step.entry_count), step.entries.size());
        for (int e = 0; e < entries; ++e)
            text += QStringLiteral("addr(%1) num(%2) ").arg(dec(step.entries.at(e).addr), dec(step.entries.at(e).num));
        return text + QLatin1Char('.');
    }
    return QStringLiteral("Requested to %1: addr(%2) num(%3).")
        .arg(step.kind == QV_STEP_READ_REGS ? QStringLiteral("read regs") : QStringLiteral("write regs"),
             value_to_hex_text(8 * step.addr_bytes, step.address, true), dec(step.count));
}

void CQvCommOperate::expect_signal_answer()
{
    // Set before the request leaves: its answer comes by signal, and the
    // adapter handles it quietly when the job is quiet.
    m_adapter->set_quiet_requests(m_current_job != nullptr && m_current_job->quiet);
    m_adapter->set_answer_by_signal(true);
    m_awaiting_answer = true;
    m_requests_out.append(m_current_job);
}

void CQvCommOperate::report_answer(const SQvCommRxParam &answer)
{
    if (m_status_on)
        emit m_comm_status_changed(answer.ok, answer.message);
    if (m_global != nullptr && m_global->logs_here())
        log(QStringLiteral("Received communication response: plug(%1) flag(%2) len(%3).")
                .arg(dec(answer.plug ? 1 : 0), dec(answer.ok ? 1 : 0), dec(answer.len)),
            EQvLogType::Process, true);
}

bool CQvCommOperate::answer_is_good(SQvCommRxParam *answer)
{
    if (!answer->ok)
        return false;
    const SQvCommStep &step = m_current_job->steps.at(int(m_step_index));
    // An answer with another number of registers than the step asked for
    // is not its answer, whatever the check says.
    const int words = expected_words(step, m_current_job->adapter_params);
    if (words >= 0 && int(answer->len) != words)
        return false;
    if (step.check_answer != nullptr)
        return step.check_answer(m_current_job->owner, answer);
    if (!step.expected.isEmpty()) {
        if (int(answer->len) != step.expected.size())
            return false;
        for (int i = 0; i < step.expected.size() && i < QV_RX_DATA_WORDS; ++i) {
            if (answer->data[i] != step.expected.at(i))
                return false;
        }
    }
    return true;
}

void CQvCommOperate::handle_step_answer(const SQvCommRxParam &answer)
{
    if (&answer != &m_answer)
        m_answer = answer;
    if (!m_job_running || m_current_job == nullptr)
        return;
    // An answer from where the link moved to since the job began is not
    // the job's chip's: it fails the job before the requester's check or
    // the registers see it. A failed answer is used by neither; it fails
    // the step as it is (a resend meets the same check before it goes).
    if (m_answer.ok && fail_if_target_moved())
        return;
    const quint64 generation = m_generation;
    if (m_progress_on)
        emit m_comm_schedule_changed(progress(2ull * m_step_index + 2, 2ull * m_step_count));
    bool good = false;
    const std::shared_ptr<CQvJobOwner> guard = m_current_job->owner_guard;
    if (guard == nullptr) {
        good = answer_is_good(&m_answer);
    } else if (!guard->run_if_alive([this, &good]() { good = answer_is_good(&m_answer); })) {
        // Nobody is left to judge the answer. One the queue judges itself
        // (no check of the requester's) is still what the chip did: the
        // registers take it, as they do while the requester lives.
        if (generation == m_generation && m_job_running) {
            const SQvCommStep &step = m_current_job->steps.at(int(m_step_index));
            if (m_current_job->sync_regs && step.check_answer == nullptr && answer_is_good(&m_answer))
                synchronize(m_answer);
            drop_job();
        }
        return;
    }
    // The answer check may have reset the queue (and so ended this job).
    if (generation != m_generation || !m_job_running)
        return;
    if (good) {
        // A step sent again only because a later one restarts from it leaves
        // the resends counted: they belong to the step that failed.
        if (m_step_index >= m_resend_step)
            m_resend_count = 0;
        if (m_current_job->sync_regs)
            synchronize(m_answer);
        ++m_step_index;
        if (m_step_index < m_step_count) {
            schedule(ENext::SendStep);
            return;
        }
        finish_job(true);
        return;
    }
    // Set when the step may not be sent again alone.
    std::optional<SQvPointerRegister> refused;
    if (m_resend_count < k_resends) {
        // The one rule for sending a step again, whoever built the job:
        // alone, or, for a step on a chip register that moves a pointer with
        // every sending, together with the step that sets the pointer and
        // every step after it.
        refused.emplace();
        const QvAdapterParams &params = m_current_job->adapter_params;
        std::optional<quint16> addr_endian;
        if (CQvRegSyncTarget::carries_address_order(params))
            addr_endian = params.value(QStringLiteral("addr_endian"), 0);
        const qint64 start = m_pointer_registers.resend_start(m_current_job->steps, m_step_index, m_addr_stride,
                                                              job_device(), addr_endian, &*refused);
        if (start >= 0) {
            m_resend_step = m_resend_count == 0 ? m_step_index : qMax(m_resend_step, m_step_index);
            ++m_resend_count;
            m_step_index = quint32(start);
            schedule(ENext::SendStep);
            return;
        }
        log(QStringLiteral("Communication failed: step %1 of %2 may not be sent again without the step it depends on, "
                           "which its job does not hold.")
                .arg(dec(m_step_index + 1ull), dec(m_step_count)),
            EQvLogType::Error, true, true);
    }
    m_resend_count = 0;
    if (!m_answer.ok)
        log(QStringLiteral("Communication failed: %1.").arg(m_answer.message), EQvLogType::Error, true, true);
    // The job's end tells its requester why the step was not sent again.
    if (refused.has_value())
        m_answer.message = resend_refusal(m_answer.ok ? QString() : m_answer.message, *refused,
                                          8 * m_current_job->steps.at(int(m_step_index)).addr_bytes);
    finish_job(false);
}

bool CQvCommOperate::reaches_device(const QvAdapterParams &job, const QvAdapterParams &other) const
{
    // Each number as its own frame carries it: the two may be framed in
    // different ways (the quick-setting page has protocol boxes of its own).
    const QString device = QStringLiteral("dev_addr");
    const auto on_bus = [this, &device](const QvAdapterParams &params) {
        const quint16 bits = m_adapter != nullptr ? m_adapter->register_device_bits(params) : quint16(0xFFFF);
        return quint16(params.value(device, 0) & bits);
    };
    return on_bus(job) == on_bus(other);
}

SQvDeviceReach CQvCommOperate::job_device() const
{
    // The device number as the link's frame carries it to the bus.
    SQvDeviceReach device;
    if (m_current_job == nullptr || m_adapter == nullptr) {
        device.bits = 0;
        return device;
    }
    device.number = m_current_job->adapter_params.value(QStringLiteral("dev_addr"), 0);
    device.bits = m_adapter->register_device_bits(m_current_job->adapter_params);
    return device;
}

bool CQvCommOperate::fail_if_target_moved()
{
    const quint64 now = m_adapter->target_changes();
    if (!m_job_target.has_value()) {
        m_job_target = now;
        return false;
    }
    if (*m_job_target == now)
        return false;
    log(QStringLiteral("Communication stopped: the link's device folder or command changed while step %1 of %2 ran.")
            .arg(dec(m_step_index + 1ull), dec(m_step_count)),
        EQvLogType::Error, true, true);
    fail_job(QStringLiteral("Link settings changed during the job"));
    return true;
}

void CQvCommOperate::fail_job(const QString &message)
{
    m_answer = SQvCommRxParam();
    m_answer.message = message;
    m_resend_count = 0;
    finish_job(false);
}

void CQvCommOperate::finish_job(bool ok)
{
    SQvCommQueueParam *job = m_current_job;
    m_job_running = false;
    m_awaiting_answer = false;
    ++m_generation;
    // The next job starts once the end is reported (and a callback may
    // already have posted it).
    schedule(ENext::StartJob);
    if (job == nullptr)
        return;
    report_job_end(job, ok, m_step_index);
}

void CQvCommOperate::report_job_end(SQvCommQueueParam *job, bool ok, quint32 step_index)
{
    // What its end brings about in this thread is for the job's device.
    const QScopedValueRollback<quint64> made_for(m_made_for, job->device_generation);
    if (job->by_signal != 0) {
        emit m_comm_finished(ok, job->parent, &m_answer, job->user);
        return;
    }
    const FQvCommHandler handler = ok ? job->end_handler : job->error_handler;
    if (handler == nullptr)
        return;
    if (job->owner_guard != nullptr) {
        // On the owner's thread, with the answer as it is now.
        void *owner = job->owner;
        SQvJobEnd end;
        end.user = job->user;
        end.step_index = qMin(step_index, quint32(qMax(job->steps.size() - 1, 0)));
        end.link_generation = job->link_generation;
        if (!job->steps.isEmpty())
            end.step = job->steps.at(int(end.step_index));
        // A quiet job's handler logs as quietly as the job did.
        QPointer<CQvGlobalFunction> quiet_log;
        if (job->quiet)
            quiet_log = m_global;
        job->owner_guard->post([handler, owner, answer = m_answer, end, quiet_log]() mutable {
            const CQvQuietLogScope quiet(quiet_log.data(), true);
            const SQvJobEnd *outer = t_ended_job;
            t_ended_job = &end;
            handler(owner, &answer);
            t_ended_job = outer;
        });
        return;
    }
    handler(job->owner, &m_answer);
}

void CQvCommOperate::end_unstarted_job(SQvCommQueueParam *job, const QString &message)
{
    // A job taken but never run: it ends as failed before its first step,
    // the way a running job ends, quietly when it is quiet. No job runs now,
    // so the answer the queue works on is free to carry its end.
    const CQvQuietLogScope quiet(m_global, job->quiet);
    m_answer = SQvCommRxParam();
    m_answer.message = message;
    report_job_end(job, false, 0);
}

void CQvCommOperate::drop_job()
{
    m_job_running = false;
    m_awaiting_answer = false;
    m_resend_count = 0;
    ++m_generation;
    schedule(ENext::StartJob);
}

// ---------------------------------------------------------------- answers

void CQvCommOperate::comm_on_received(SQvCommRxParam *answer)
{
    if (answer == nullptr)
        return;
    if (!in_comm_thread()) {
        const SQvCommRxParam copy = *answer;
        QMetaObject::invokeMethod(
            this,
            [this, copy]() {
                SQvCommRxParam own = copy;
                comm_on_received(&own);
            },
            Qt::QueuedConnection);
        return;
    }
    // The answer to a quiet job's request is that job's, and so is what
    // handling it logs; the jobs after it log as they are.
    const bool quiet = !answer->plug && m_awaiting_answer && running_job_is_quiet();
    {
        const CQvQuietLogScope scope(m_global, quiet);
        report_answer(*answer);
    }
    if (answer->plug) {
        // Handed over from outside the adapter: the link's latest.
        on_plug_answer(*answer, m_adapter->plug_answers());
        drive();
        return;
    }
    if (!m_awaiting_answer)
        return;
    m_answer_plugs = m_adapter->plug_answers();
    // Taken as the answer of the running job's request out.
    m_requests_out.removeOne(m_current_job);
    m_awaiting_answer = false;
    m_adapter->set_answer_by_signal(false);
    {
        const CQvQuietLogScope scope(m_global, quiet);
        handle_step_answer(*answer);
    }
    drive();
}

void CQvCommOperate::on_adapter_answer(const SQvCommRxParam &answer, bool from_request, quint64 plugs)
{
    if (!from_request) {
        // Plug answers of log-in and log-out.
        SQvCommRxParam own = answer;
        if (!own.plug) {
            comm_on_received(&own);
            return;
        }
        report_answer(own);
        on_plug_answer(own, plugs);
        drive();
        return;
    }
    // The answer of the oldest request out.
    if (m_requests_out.isEmpty())
        return;
    SQvCommQueueParam *job = m_requests_out.takeFirst();
    if (job != m_current_job) {
        // The answer to a request whose job was ended (by reset) and set
        // aside: both go.
        delete job;
        return;
    }
    if (!m_awaiting_answer)
        return;
    m_awaiting_answer = false;
    m_adapter->set_answer_by_signal(false);
    m_answer_plugs = plugs;
    {
        const CQvQuietLogScope quiet(m_global, running_job_is_quiet());
        report_answer(answer);
        if (answer.plug) {
            // The link lost its device during the request: the step fails,
            // and the loss is handled like the link's own plug answer.
            m_board = EBoard::Absent;
            QMetaObject::invokeMethod(
                this,
                [this, answer, plugs]() {
                    on_plug_answer(answer, plugs);
                    drive();
                },
                Qt::QueuedConnection);
        }
        handle_step_answer(answer);
    }
    drive();
}

// ---------------------------------------------------------------- sync

void CQvCommOperate::synchronize(const SQvCommRxParam &answer)
{
    const SQvCommStep &step = m_current_job->steps.at(int(m_step_index));
    // The registers take the words only in the byte order they were read or
    // written in.
    const quint16 data_endian = m_current_job->adapter_params.value(QStringLiteral("data_endian"), 0);
    // And at the addresses the chip reads, in whatever order they were sent.
    const quint16 addr_endian = m_current_job->adapter_params.value(QStringLiteral("addr_endian"), 0);
    if (m_current_job->by_signal == 0) {
        auto *record = new SQvRegSyncRecord;
        record->emit_field_signals = m_emit_field_signals;
        record->quiet = m_current_job->quiet;
        record->data_endian = data_endian;
        record->addr_endian = addr_endian;
        record->adapter_params = m_current_job->adapter_params;
        record->step = step;
        record->step_index = qint32(m_step_index);
        record->sending = m_step_sending;
        record->answer = answer;
        {
            QMutexLocker locker(&m_sync_lock);
            m_sync_records.append(record);
        }
        emit m_synchronize_regs();
        return;
    }
    if (!CQvRegSyncTarget::writes_registers(step.kind) && !CQvRegSyncTarget::passes_through(step))
        return;
    CQvRegSyncTarget *target = nullptr;
    QPointer<QObject> guard;
    {
        QMutexLocker locker(&m_layout_lock);
        target = m_layout;
        guard = m_layout_object;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (target == nullptr || guard.isNull() || application == nullptr)
        return;
    SQvRegSyncRecord record;
    record.emit_field_signals = m_emit_field_signals;
    record.quiet = m_current_job->quiet;
    record.data_endian = data_endian;
    record.addr_endian = addr_endian;
    record.adapter_params = m_current_job->adapter_params;
    record.step = step;
    record.step_index = qint32(m_step_index);
    record.sending = m_step_sending;
    record.answer = answer;
    const quint8 stride = m_addr_stride;
    // A quiet job stays quiet in what its answers change, also when the
    // writing runs after the job ended.
    QPointer<CQvGlobalFunction> quiet_log;
    if (record.quiet)
        quiet_log = m_global;
    // The registers belong to the GUI thread: the writing runs there, before
    // the end of the job is reported there.
    QMetaObject::invokeMethod(
        application,
        [guard, target, record, stride, quiet_log]() {
            if (guard.isNull())
                return;
            const CQvQuietLogScope quiet(quiet_log.data(), true);
            target->synchronize_registers(record, stride);
        },
        Qt::QueuedConnection);
}

bool CQvCommOperate::set_chip_connected(bool connected, quint64 generation)
{
    return m_link->set_chip_connected(connected, generation);
}

quint64 CQvCommOperate::next_link_generation()
{
    return m_link->next();
}

void CQvCommOperate::add_pointer_register(quint16 device, quint32 data_register, quint32 address_register,
                                          quint16 addr_endian)
{
    m_pointer_registers.add(SQvPointerRegister{device, data_register, address_register, addr_endian});
}

QList<bool> CQvCommOperate::data_register_runs(const SQvCommStep &step, const QvAdapterParams &job) const
{
    if (!CQvRegSyncTarget::writes_registers(step.kind))
        return {};
    // The device and the address order as handle_step_answer gives them to
    // the pointer rule.
    SQvDeviceReach device;
    device.number = job.value(QStringLiteral("dev_addr"), 0);
    device.bits = m_adapter != nullptr ? m_adapter->register_device_bits(job) : quint16(0xFFFF);
    std::optional<quint16> addr_endian;
    if (CQvRegSyncTarget::carries_address_order(job))
        addr_endian = job.value(QStringLiteral("addr_endian"), 0);
    return m_pointer_registers.data_register_runs(step, device, addr_endian);
}

void CQvCommOperate::set_chip_connected(bool connected)
{
    m_link->set_chip_connected(connected);
    // The flag again after the calls queued before; a connection that ends
    // ended above, once.
    if (!in_comm_thread())
        QMetaObject::invokeMethod(
            this, [this, connected]() { m_link->repeat_chip_connected(connected); }, Qt::QueuedConnection);
}

bool CQvCommOperate::set_auto_layout(CQvRegSyncTarget *layout)
{
    QMutexLocker locker(&m_layout_lock);
    m_layout = layout;
    m_layout_object = dynamic_cast<QObject *>(layout);
    return true;
}

CQvJobOrder *CQvCommOperate::job_order()
{
    QMutexLocker locker(&m_layout_lock);
    return m_layout_object.isNull() ? nullptr : dynamic_cast<CQvJobOrder *>(m_layout);
}

bool CQvCommOperate::take_sync_record(SQvRegSyncRecord *record)
{
    if (record == nullptr)
        return false;
    SQvRegSyncRecord *oldest = nullptr;
    {
        QMutexLocker locker(&m_sync_lock);
        if (m_sync_records.isEmpty())
            return false;
        oldest = m_sync_records.takeFirst();
    }
    *record = *oldest;
    delete oldest;
    return true;
}

// ---------------------------------------------------------------- control

bool CQvCommOperate::append_step(const SQvCommStep &step)
{
    return append_steps(QList<SQvCommStep>{step});
}

bool CQvCommOperate::append_steps(const QList<SQvCommStep> &steps)
{
    if (!in_comm_thread()) {
        const bool running = !m_idle.load();
        QMetaObject::invokeMethod(
            this, [this, steps]() { append_steps(steps); }, Qt::QueuedConnection);
        return running;
    }
    if (!m_job_running || m_current_job == nullptr)
        return false;
    m_current_job->steps.append(steps);
    m_step_count = quint32(m_current_job->steps.size());
    return true;
}

void CQvCommOperate::start_poll_timer()
{
    if (!in_comm_thread()) {
        QMetaObject::invokeMethod(
            this, [this]() { start_poll_timer(); }, Qt::QueuedConnection);
        return;
    }
    // Nothing sets a poll interval: an interval of 0 would post a job on
    // every turn of the event loop, so the timer stays off until one is set.
    if (m_poll_timer != nullptr && m_poll_timer->interval() > 0)
        m_poll_timer->start();
}

void CQvCommOperate::stop_poll_timer()
{
    if (!in_comm_thread()) {
        QMetaObject::invokeMethod(
            this, [this]() { stop_poll_timer(); }, Qt::QueuedConnection);
        return;
    }
    if (m_poll_timer != nullptr)
        m_poll_timer->stop();
}

void CQvCommOperate::reset(bool emit_dev)
{
    if (!in_comm_thread()) {
        QMetaObject::invokeMethod(
            this, [this, emit_dev]() { reset(emit_dev); }, Qt::QueuedConnection);
        return;
    }
    do_reset(emit_dev);
    drive();
}

void CQvCommOperate::do_reset(bool emit_dev)
{
    // The link, and the chip connected on it, end here.
    next_link_generation();
    m_delay_timer->stop();
    m_next = ENext::None;
    // The waiting jobs are those taken before the reset. They are set aside
    // first: a job that a handler posts while this reset ends the jobs (the
    // running job's handler below, or a waiting job's) comes after the
    // reset and is left to run.
    QList<SQvCommQueueParam *> waiting;
    waiting.swap(m_jobs);
    count_waiting();
    if (m_job_running && m_current_job != nullptr) {
        // The running job ends as failed, once; an answer still coming for
        // it is dropped.
        // (Its request by signal, when one is out, keeps the job until
        // its answer came: m_requests_out.)
        m_awaiting_answer = false;
        m_answer = SQvCommRxParam();
        m_answer.message = k_connection_ended;
        m_resend_count = 0;
        finish_job(false);
        m_next = ENext::None;
    }
    {
        QMutexLocker locker(&m_sync_lock);
        qDeleteAll(m_sync_records);
        m_sync_records.clear();
    }
    m_version_text.clear();
    go_idle();
    // A job the running job's handler posted starts once the reset is over.
    if (!m_jobs.isEmpty())
        schedule(ENext::StartJob);
    m_poll_timer->stop();
    if (emit_dev)
        emit m_dev_changed(false, 0);
    // The waiting jobs were taken: each ends as failed through its handlers
    // (or m_comm_finished), in the order they came, once the queue is idle.
    end_unstarted_jobs(waiting, k_connection_ended);
}

void CQvCommOperate::end_unstarted_jobs(QList<SQvCommQueueParam *> jobs, const QString &message)
{
    if (jobs.isEmpty())
        return;
    // A handler called here may post a job (or reset again): the job waits
    // until every end is reported, then starts from the event loop.
    const bool was_driving = m_driving;
    m_driving = true;
    while (!jobs.isEmpty()) {
        std::unique_ptr<SQvCommQueueParam> job(jobs.takeFirst());
        end_unstarted_job(job.get(), message);
    }
    m_driving = was_driving;
    if (m_next != ENext::None && !was_driving)
        continue_later();
}

bool CQvCommOperate::set_comm_param(QMap<QString, QString> *params)
{
    return m_adapter != nullptr && m_adapter->set_comm_param(params);
}

bool CQvCommOperate::change_comm_type(int comm_type)
{
    if (!in_comm_thread()) {
        QMetaObject::invokeMethod(
            this, [this, comm_type]() { change_comm_type(comm_type); }, Qt::QueuedConnection);
        return true;
    }
    m_return_expected = false;
    m_cut_board_expected = false;
    new_plug(false, false);
    m_board = EBoard::Absent;
    do_reset(true);
    m_adapter->change_comm_type(quint32(comm_type));
    // The new link starts with what it found; one without a board counts
    // its device there until it reports it lost.
    m_device_absent.store(false);
    record_device_state();
    drive();
    return true;
}

bool CQvCommOperate::check_wireless_adb(QString *error, bool *final_failure)
{
    return m_adapter != nullptr && m_adapter->check_wireless_adb(error, final_failure);
}

bool CQvCommOperate::enter_wired_adb()
{
    return m_adapter != nullptr && m_adapter->enter_wired_adb();
}

bool CQvCommOperate::enable_adb_logout(bool enabled)
{
    return m_adapter != nullptr && m_adapter->enable_adb_logout(enabled);
}

// ---------------------------------------------------------------- login

void CQvCommOperate::device_on_changed(bool plugged)
{
    if (!in_comm_thread()) {
        QMetaObject::invokeMethod(
            this, [this, plugged]() { device_on_changed(plugged); }, Qt::QueuedConnection);
        return;
    }
    // The event is that of any USB device or disk: it only makes the link
    // look for its own device, and what the link holds afterwards says
    // whether one is there.
    if (plugged)
        m_adapter->log_in(false);
    else
        m_adapter->log_out(false);
    record_device_state();
}

quint64 CQvCommOperate::device_made_for() const
{
    if (m_made_for != 0)
        return m_made_for;
    if (m_job_running && m_current_job != nullptr)
        return m_job_device;
    return m_link->device();
}

bool CQvCommOperate::bridge_link() const
{
    const int type = get_comm_type();
    return type == IIC || type == SPI || type == MIPI;
}

void CQvCommOperate::record_device_state()
{
    // A bridge link has its device while it holds the board open (a plug
    // answer still on its way from the link before a switch changes
    // nothing); the other links tell of theirs by their plug answers.
    if (bridge_link())
        m_device_absent.store(!m_adapter->is_device_open());
}

void CQvCommOperate::new_plug(bool logged_in, bool boot_loader)
{
    ++m_plug;
    if (m_cut_board_expected && (!logged_in || boot_loader)) {
        // The board whose download was cut, still out or back in its boot
        // loader: the question asked about it is still its question.
        if (m_question.number != 0) {
            m_question.plug = m_plug;
            m_question.device = device_made_for();
        }
        if (logged_in)
            m_cut_board_expected = false;
        return;
    }
    m_cut_board_expected = false;
    // The open question was asked for the device that was there.
    m_question = SQuestion();
    m_waiting_answer = SWaitingAnswer();
    if (m_return_expected) {
        // The bridge the upgrade sent away: its log-out, then its log-in.
        if (logged_in)
            m_return_expected = false;
        return;
    }
    end_upgrade();
}

void CQvCommOperate::on_plug_answer(const SQvCommRxParam &answer, quint64 number)
{
    // The link was found up after this answer was given (its log-in ran on
    // the device the link held after it): the answer is of an older plug.
    if (m_link->link_up() && number <= m_link_plug)
        return;
    if (number < m_plug_acted_on)
        return;
    m_plug_acted_on = number;
    // What the answer brings about (a log-in, a boot sequence) is for the
    // device there now.
    const QScopedValueRollback<quint64> made_for(m_made_for, m_link->device());
    // A device gone, or a link coming up, is another link; a log-in answer
    // that finds the link up leaves it as it was. A link answers a device it
    // held that went (or went and came back) as gone before any log-in.
    quint64 generation = m_link->current();
    if (!answer.ok || !m_link->link_up())
        generation = next_link_generation();
    const bool boot_loader = answer.ok && answer.state == 1;
    m_board = !answer.ok ? EBoard::Absent : boot_loader ? EBoard::BootLoader : EBoard::Application;
    // Before the launcher hears of it: its view of the upgrade follows.
    new_plug(answer.ok, boot_loader);
    if (bridge_link())
        record_device_state();
    else
        m_device_absent.store(!answer.ok);
    if (!answer.ok) {
        do_reset(m_last_plug_state != 1);
        // The adb link hears of a phone swapped during a job (its log-out
        // waits while a job runs) or beside another listed one only as the
        // loss of the phone it held: it looks again after it, as after an
        // arrival, and logs in on the phone there.
        if (get_comm_type() == ADB)
            QMetaObject::invokeMethod(
                this, [this]() { device_on_changed(true); }, Qt::QueuedConnection);
    } else if (answer.state == 0) {
        m_jump_count = 0;
        const int type = get_comm_type();
        if (type == IIC || type == SPI || type == MIPI) {
            // A board that runs its application holds a whole image.
            m_flash_incomplete = false;
            post_login_job(answer.extra);
        } else if (m_link->set_link_up(generation)) {
            // (Not when its device was lost since: that answer follows.)
            m_link_plug = number;
            emit m_comm_schedule_changed(100);
            emit m_dev_changed(true, 0);
        }
    } else if (answer.state == 1) {
        // The bridge runs its boot loader. Back after its download was cut,
        // with the question about it open, it waits for the answer.
        if (!question_is_open(m_question.number))
            run_boot_sequence();
    }
    m_last_plug_state = answer.state;
}

SQvCommQueueParam *CQvCommOperate::new_own_job()
{
    auto *job = new SQvCommQueueParam;
    job->run_without_link = true;
    job->run_without_chip = true;
    job->parent = QV_PARENT_COMM;
    job->by_signal = 0;
    job->owner = this;
    return job;
}

void CQvCommOperate::post_login_job(quint16 ui_protocol)
{
    SQvCommQueueParam *job = new_own_job();
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_GLOBAL;
    step.delay = 0;
    step.global_param.module = k_login_module;
    step.global_param.event = k_login_event;
    step.global_param.ui_protocol = ui_protocol;
    step.global_param.timeout = k_login_timeout;
    step.check_answer = &CQvCommOperate::login_check_answer;
    job->steps.append(step);
    start_comm(job, true);
}

bool CQvCommOperate::login_check_answer(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr)
        return false;
    return static_cast<CQvCommOperate *>(owner)->check_firmware(answer);
}

bool CQvCommOperate::check_firmware(SQvCommRxParam *answer)
{
    const SQvFirmwareCheckResult result = CQvFirmwareCheck::check(m_fw_table, *answer);
    m_version_text = result.version_text;
    if (result.has_chosen)
        choose_firmware(result.chosen);
    if (result.matched) {
        // Up on the link the log-in ran on, unless its device was lost
        // since (that answer follows).
        if (m_current_job == nullptr || !m_link->set_link_up(m_current_job->link_generation))
            return false;
        m_upgrade_attempts = 0;
        // The answer came from the device the link held after the plug
        // answers given until then.
        m_link_plug = m_answer_plugs;
        m_upgrade_requested = false;
        emit m_fw_changed(result.reported_version);
        emit m_dev_changed(true, answer->extra);
        // A firmware chosen while the upgrade was on its way follows.
        const QString next = m_next_firmware;
        m_next_firmware.clear();
        if (!next.isEmpty() && next != m_fw_version)
            select_firmware(next);
        return true;
    }
    if (result.known_mcu)
        return ask_to_upgrade(m_fw_version, answer);
    log(QStringLiteral(
            "The UI do not suit for the hardware platform.Current mcu type is: %1.The mcu type should be: %2.")
            .arg(result.mcu_type, result.mcu_types.join(QLatin1Char(' '))),
        EQvLogType::Error, true);
    return false;
}

bool CQvCommOperate::ask_to_upgrade(const QString &name, SQvCommRxParam *answer)
{
    if (m_upgrade_attempts <= 1) {
        const QString text =
            m_upgrade_attempts == 1
                ? QStringLiteral("Upgrade firmware failed, do you want to upgrade again?")
                : QStringLiteral("The current firmware \"%1\" does not match, do you want to upgrade the firmware?")
                      .arg(name);
        // The record that goes with the question carries its number; the
        // question belongs to the device plugged now.
        SQvCommRxParam record = answer != nullptr ? *answer : SQvCommRxParam();
        m_question = SQuestion{++m_questions_asked, m_plug, device_made_for()};
        m_waiting_answer = SWaitingAnswer();
        record.question = m_question.number;
        request_message(QV_MESSAGE_QUESTION, QStringLiteral("Tips"), text, &record);
        return true;
    }
    give_up_upgrade();
    emit m_comm_status_changed(false, QStringLiteral("Firmware upgrade failed"));
    return false;
}

// ---------------------------------------------------------------- cache poll

void CQvCommOperate::get_cache_data()
{
    if (!in_comm_thread()) {
        QMetaObject::invokeMethod(
            this, [this]() { get_cache_data(); }, Qt::QueuedConnection);
        return;
    }
    SQvCommStep step;
    const int type = get_comm_type();
    if (type == IIC) {
        step.word_mode = false;
        step.kind = QV_STEP_READ_REGS;
        step.delay = 0;
        step.addr_bytes = m_poll_step.addr_bytes;
        step.data_bytes = m_poll_step.data_bytes;
        step.count = m_poll_step.count;
        step.address = m_poll_step.address;
    } else if (type == WIN) {
        step.kind = m_poll_step.kind;
        step.global_param.ack = m_poll_step.global_param.ack;
        step.global_param.ioctl_code = m_poll_step.global_param.ioctl_code;
        step.global_param.out_count = m_poll_step.global_param.out_count;
        step.data = m_poll_step.data;
    }
    step.check_answer = &CQvCommOperate::poll_check_answer;
    auto *job = new SQvCommQueueParam;
    job->quiet = true;
    job->no_progress = true;
    job->no_status = true;
    job->by_signal = 1;
    job->sync_regs = false;
    job->parent = QV_PARENT_COMM;
    job->owner = this;
    job->adapter_params = m_poll_params;
    job->steps.append(step);
    start_comm(job, true);
}

bool CQvCommOperate::poll_check_answer(void *owner, SQvCommRxParam *answer)
{
    if (owner == nullptr || answer == nullptr)
        return false;
    auto *self = static_cast<CQvCommOperate *>(owner);
    QList<quint32> words;
    const int count = qMin(int(answer->len), QV_RX_DATA_WORDS);
    for (int i = 0; i < count; ++i)
        words.append(answer->data[i]);
    self->m_poll_cache.append(words);
    return true;
}
