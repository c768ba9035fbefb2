// The bootloader page's jobs: templates filled into jobs, operations posted
// one job at a time, the answer notes the queue calls on the communication
// thread, and the end of a job on the GUI thread.
#include "binfiles/boot_loader_moudle.h"

#include "comm/comm_operate.h"
#include "comm/job_order.h"
#include "comm/job_owner.h"
#include "comm/order_turn.h"
#include "core/convert.h"
#include "widgets/dialog_seam.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"
#include "widgets/text_edit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <limits>

namespace {

// Sendings of one step: the first and the queue's three resends.
constexpr qint64 k_sendings = 4;
// Step time-out of the adapter when the job names none.
constexpr qint64 k_default_timeout_ms = 500;
// Added once to a job's time limit, however many steps it has; watchdog_ms does the sum.
constexpr qint64 k_watchdog_margin_ms = 1000;
// Busy answers in a row before a status check gives up.
constexpr int k_poll_limit = 100;

// The text between the first "[" and the first "]".
QString bracket_text(const QString &text)
{
    // From "[Write steps]: start addr" this gives "Write steps". A text with no "[", no "]" or a
    // "]" before the "[" gives an empty string; a missing "]" is -1 and so falls under the second
    // test.
    const int open = text.indexOf(QLatin1Char('['));
    const int close = text.indexOf(QLatin1Char(']'));
    if (open < 0 || close <= open)
        return QString();
    return text.mid(open + 1, close - open - 1);
}

// The page whose operation holds each communication object (GUI thread
// only). Every page over one queue drives the same flash controller, whose
// accesses take several jobs each: one operation at a time on it. A page
// takes its queue when an operation begins and lets go when that operation
// has ended or the page goes. Its pointer is only compared, never followed.
QHash<const CQvCommOperate *, const CQvBootLoaderMoudle *> &board_holders()
{
    // Made on the first call, so its construction does not depend on the order in which other
    // files set up their statics.
    static QHash<const CQvCommOperate *, const CQvBootLoaderMoudle *> holders;
    return holders;
}

// Whether a progress line replaces the line before it: both count steps of
// the same kind.
bool replaces_progress(const QString &last, const QString &text)
{
    // A line "[Write steps]: ... progress(3/8)." takes the place of "... progress(2/8).", but not
    // that of an "[Erase steps]:" line, whose bracket text differs. Texts without "steps]:"
    // replace nothing.
    const QString steps = QStringLiteral("steps]:");
    return last.contains(steps) && text.contains(steps) && bracket_text(last) == bracket_text(text);
}

}  // namespace

// ---------------------------------------------------------------- operations

bool CQvBootLoaderMoudle::is_busy() const
{
    // An operation counts from begin_operation until finish_operation erases it, so one that is
    // still collecting its jobs makes the page busy too.
    return !m_operations.isEmpty();
}

bool CQvBootLoaderMoudle::is_board_busy() const
{
    // This is true as well when the holder is this page itself; board_held_by_another leaves that
    // case out.
    return m_comm != nullptr && board_holders().contains(m_comm);
}

bool CQvBootLoaderMoudle::board_held_by_another() const
{
    if (m_comm == nullptr)
        return false;
    // A queue without an entry gives null here, so a free queue and one this page holds both
    // answer false.
    const CQvBootLoaderMoudle *holder = board_holders().value(m_comm, nullptr);
    return holder != nullptr && holder != this;
}

void CQvBootLoaderMoudle::release_board()
{
    if (m_comm == nullptr)
        return;
    // Only this page's own entry goes. A page that was refused the queue also gets here, and it
    // must not free what another page still holds.
    const auto it = board_holders().constFind(m_comm);
    if (it != board_holders().constEnd() && it.value() == this)
        board_holders().erase(it);
}

bool CQvBootLoaderMoudle::refuse_while_busy()
{
    // Inside an open scope the page is busy with the very operation being built, so the calls that
    // add jobs to it have to pass. The message box belongs to calls from outside a scope.
    if (m_scope_depth > 0 || (!is_busy() && !board_held_by_another()))
        return false;
    CQvDialogSeam::critical(this, QStringLiteral("Error"), QStringLiteral("System busy!"), QMessageBox::Ok);
    return true;
}

void CQvBootLoaderMoudle::begin_operation(const QString &name)
{
    // Nested scopes join the outermost one: the depth rises each time, but only the step from 0 to
    // 1 opens an operation, and the inner names are dropped. Each begin needs its end_operation,
    // or the jobs collected are never sent.
    if (m_scope_depth++ > 0)
        return;
    if (is_busy() || board_held_by_another()) {
        // Its jobs would go out between the running operation's: nothing
        // of it is kept.
        m_building = 0;
        return;
    }
    // Each operation gets a new number, so a late timer or answer that still carries an old one
    // finds nothing in m_operations and does no harm to the next operation. 0 stays free to mean
    // that none is being built.
    m_building = ++m_next_operation;
    SOperation operation;
    operation.name = name;
    m_operations.insert(m_building, operation);
    // The queue is taken here, before a single job is sent, so that another page over it is
    // refused while this one still collects its jobs.
    if (m_comm != nullptr)
        board_holders().insert(m_comm, this);
}

void CQvBootLoaderMoudle::end_operation()
{
    // Jobs of inner scopes wait until the outermost scope closes; sending starts once the whole
    // operation is known, which take_turn depends on.
    if (--m_scope_depth > 0)
        return;
    const quint64 id = m_building;
    // Cleared before the first job goes out, so that nothing called while sending can add jobs to
    // an operation that already runs.
    m_building = 0;
    if (id == 0)
        return;
    const auto it = m_operations.constFind(id);
    if (it == m_operations.constEnd())
        return;
    // An operation that collected nothing must still be finished, or the page would stay busy and
    // keep the queue.
    if (it->jobs.isEmpty()) {
        finish_operation(id);
        return;
    }
    // The turn comes first, because post reads it from the operation when start_next sends the
    // first job.
    take_turn(id);
    start_next(id);
}

void CQvBootLoaderMoudle::take_turn(quint64 id)
{
    // Adds up the steps of the whole operation in one job that is never sent, and asks the order
    // for one place covering them all. Without it each register job would queue by itself, and
    // jobs of others could come between.
    auto it = m_operations.find(id);
    CQvJobOrder *order = m_comm != nullptr ? m_comm->job_order() : nullptr;
    if (it == m_operations.end() || order == nullptr)
        return;
    // Every job it will send, with the status checks its jobs' ends start
    // (their polls and the checks' other operations).
    SQvCommQueueParam reach;
    fill_job_header(&reach, SQvBootJobTemplate());
    for (const SPendingJob &pending : qAsConst(it->jobs)) {
        // The end handler tells whether a status check will follow the job: its template's steps
        // are then part of the reach too, though they are sent later from job_finished. A prebuilt
        // job carries its handler itself.
        FQvCommHandler on_end = pending.job_template.on_end;
        if (pending.prebuilt) {
            reach.steps += pending.prebuilt->steps;
            on_end = pending.prebuilt->end_handler;
        } else {
            append_steps(&reach, pending.job_template.operations);
        }
        const int check = check_number_of(on_end);
        if (check >= 0)
            append_steps(&reach, m_templates.value(check).operations);
    }
    // Without register steps no turn is held, and post sends the jobs straight to the queue.
    if (has_register_steps(reach))
        it->turn = order->hold_turn(reach);
}

void CQvBootLoaderMoudle::add_pending(SPendingJob pending)
{
    // When begin_operation refused, m_building is 0, no entry is found and the job is dropped
    // without a word. Callers therefore need not ask whether their scope really opened an
    // operation.
    auto it = m_operations.find(m_building);
    if (it != m_operations.end())
        it->jobs.append(std::move(pending));
}

void CQvBootLoaderMoudle::start_next(quint64 id)
{
    auto it = m_operations.find(id);
    if (it == m_operations.end())
        return;
    // next is raised in job_finished after a job has ended. With two jobs it is 0, then 1, and at
    // 2 the operation is finished. An operation that stopped has no entry left, and the call ends
    // above.
    if (it->next >= it->jobs.size()) {
        finish_operation(id);
        return;
    }
    // Each waiting job is built once; its template is not kept past that.
    SPendingJob pending = std::move(it->jobs[it->next]);
    // An empty job stays in the slot, so that the size of the list and the meaning of next do not
    // change.
    it->jobs[it->next] = SPendingJob();
    SQvCommQueueParam *job = nullptr;
    if (pending.prebuilt) {
        // The queue gets a copy of its own as a plain pointer, while the prebuilt job stays with
        // its shared pointer and goes with pending.
        job = new SQvCommQueueParam(*pending.prebuilt);
    } else {
        job = new SQvCommQueueParam;
        fill_job_header(job, pending.job_template);
        append_steps(job, pending.job_template.operations);
    }
    // The context follows the job through the queue and back. From here post is in charge of both
    // pointers, whatever way it ends.
    auto *context = new SJobContext;
    context->record = pending.record;
    context->operation = id;
    context->stage = EStage::Action;
    context->address = pending.address;
    context->address_from_step = pending.address_from_step;
    post(id, context, job);
}

void CQvBootLoaderMoudle::post(quint64 id, SJobContext *context, SQvCommQueueParam *job)
{
    // Takes over job and context: they are deleted here or passed on. A sent context lives in
    // m_contexts until the job's end reaches job_finished, or until go_out gives the job up.
    auto it = m_operations.find(id);
    if (it == m_operations.end()) {
        delete job;
        delete context;
        return;
    }
    if (m_comm == nullptr) {
        // Nothing is sent and nothing is said without a queue.
        delete job;
        delete context;
        finish_operation(id);
        return;
    }
    // Read now, because the branch below deletes the context before it reports the stop.
    const quint32 address = context->address;
    if (job->steps.isEmpty()) {
        // The queue refuses it with its own message; it never answers.
        delete context;
        emit m_start_comm(job, true);
        stop_operation(id, address);
        return;
    }
    // The job's own handlers move into the context and the page's two take their place. Every end
    // then passes job_on_end or job_on_error first, which call the kept handler and decide how the
    // operation goes on.
    context->on_error = job->error_handler;
    context->on_end = job->end_handler;
    job->error_handler = &job_on_error;
    job->end_handler = &job_on_end;
    job->owner = this;
    job->owner_guard = m_job_owner;
    // This pointer is the way back from a job to its context: running_context reads it while the
    // job runs, ended_context and comm_on_finished once it has ended.
    job->user = context;
    // Being in this set is the proof that a context still exists. The end callbacks look a pointer
    // up here before they follow it.
    m_contexts.insert(context);
    // One job of an operation is out at a time, and live names it. An end that carries another
    // context is too late and changes nothing.
    it->live = context;
    CQvJobOrder *order = has_register_steps(*job) ? m_comm->job_order() : nullptr;
    if (order == nullptr) {
        go_out(id, context, job);
        return;
    }
    // Its steps reach the chip's registers that the register pages, the
    // scripts and the quick-setting page act on: it takes its turn there,
    // in the operation's place, and the registers take what it writes and
    // reads. While it waits its watchdog does not run; it is dropped with
    // the page. (The place lives through the call: the job may end the
    // operation as it goes out.)
    const auto ready = [this, id, context](SQvCommQueueParam *job_ready) { go_out(id, context, job_ready); };
    const std::shared_ptr<CQvOrderTurn> turn = it->turn;
    // With a held turn the job goes within the operation's place; without one it queues in the
    // order like a job that stands alone. Both call go_out when it may be sent.
    if (turn != nullptr)
        turn->send_in_turn(job, this, ready);
    else
        order->send_in_order(job, this, ready);
}

bool CQvBootLoaderMoudle::has_register_steps(const SQvCommQueueParam &job)
{
    // One register step among others is enough. Jobs made up of other kinds, such as SoC control
    // steps, go past the order.
    for (const SQvCommStep &step : job.steps) {
        if (step.kind == QV_STEP_READ_REGS || step.kind == QV_STEP_WRITE_REGS || step.kind == QV_STEP_READ_LIST)
            return true;
    }
    return false;
}

void CQvBootLoaderMoudle::go_out(quint64 id, SJobContext *context, SQvCommQueueParam *job)
{
    // Runs at once from post or much later, when the job's turn comes. The operation, the link and
    // the chip may all have changed in between, so each is looked at here and not in post.
    auto it = m_operations.find(id);
    if (it == m_operations.end() || it->live != context) {
        // The operation stopped while the job waited for its turn.
        delete job;
        // The context is deleted only if it was still in the set; whoever takes it out frees it,
        // so it cannot be freed twice.
        if (m_contexts.remove(context))
            delete context;
        return;
    }
    // Each flag lifts one demand: a job with run_without_chip still needs the link unless
    // run_without_link is set as well.
    const bool linked = job->run_without_link || m_comm->is_link_established();
    const bool connected = job->run_without_chip || m_comm->is_chip_connected();
    if (!linked || !connected) {
        // The queue would refuse it: a refused job never answers.
        const quint32 address = context->address;
        // live has to be cleared before the context is deleted, because stop_operation sets the
        // stopped flag on whatever live points to.
        it->live = nullptr;
        m_contexts.remove(context);
        delete context;
        delete job;
        stop_operation(id, address);
        return;
    }
    // One timer serves all jobs of the operation: it is made when the first one goes out,
    // restarted for each job and given up in finish_operation.
    if (it->watchdog == nullptr) {
        it->watchdog = new QTimer(this);
        it->watchdog->setSingleShot(true);
        connect(it->watchdog, &QTimer::timeout, this, [this, id]() {
            // The timer knows the operation by number and looks it up again. Between two jobs live
            // is null, and a time-out arriving then stops nothing.
            const auto found = m_operations.constFind(id);
            if (found != m_operations.constEnd() && found->live != nullptr)
                stop_operation(id, found->live->address);
        });
    }
    // It measures the job's own answers: it runs from when the queue takes
    // the job up, not while the jobs queued before it run.
    const int ms = watchdog_ms(job);
    // on_start holds the guard itself and passes the work on through it. It does not touch the
    // timer directly, as a QTimer has to be started from its own thread.
    const std::shared_ptr<CQvJobOwner> guard = m_job_owner;
    job->on_start = [guard, this, id, context, ms]() {
        guard->post([this, id, context, ms]() {
            // When this runs the job may already have ended and the next one gone out. Comparing
            // live with the context keeps an old start from setting this job's time on another
            // job.
            const auto found = m_operations.constFind(id);
            if (found != m_operations.constEnd() && found->live == context && found->watchdog != nullptr)
                found->watchdog->start(ms);
        });
    };
    // The queue decides at once whether it takes the job: a job it refuses
    // (the link went down since the check above) never starts and never
    // answers, so the operation stops here rather than stay busy.
    if (!m_comm->start_comm(job, true)) {
        const quint32 address = context->address;
        // Looked up again, since the iterator from the top may no longer hold after the call into
        // the queue. As above, live is cleared before the context goes.
        const auto found = m_operations.find(id);
        if (found != m_operations.end() && found->live == context)
            found->live = nullptr;
        if (m_contexts.remove(context))
            delete context;
        stop_operation(id, address);
    }
}

int CQvBootLoaderMoudle::watchdog_ms(const SQvCommQueueParam *job) const
{
    // The longest time the job may take if each step needs all its sendings. Three steps with a
    // time-out of 500 and a delay of 10 each give 3 * 4 * 500 + 4 * 30 + 1000 = 7120 ms.
    qint64 timeout = job->adapter_params.value(QStringLiteral("timeout"), quint16(k_default_timeout_ms));
    // A time-out given as 0 counts as the default; otherwise nothing but the delays and the margin
    // would remain, and the watchdog would stop jobs that are still waiting for an answer.
    if (timeout == 0)
        timeout = k_default_timeout_ms;
    qint64 delays = 0;
    for (const SQvCommStep &step : job->steps)
        delays += step.delay;
    // Worked out in 64 bits, because many steps with long time-outs can pass the int that
    // QTimer::start takes; the next line cuts the result down to that range.
    const qint64 ms = qint64(job->steps.size()) * k_sendings * timeout + k_sendings * delays + k_watchdog_margin_ms;
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max()));
}

void CQvBootLoaderMoudle::stop_operation(quint64 id, quint32 address)
{
    const auto it = m_operations.constFind(id);
    if (it == m_operations.constEnd())
        return;
    // Copied, since finish_operation erases the entry and the log line below still needs the name.
    const QString name = it->name;
    // The context is not deleted here, as the queue may still run its job. The flag silences its
    // notes and handlers, and job_finished frees the context when the job's end arrives.
    if (it->live != nullptr) {
        // Whatever its job still does is no longer the operation's.
        it->live->stopped.store(true);
    }
    // The operation is gone before the line is sent out, so whoever reacts to the line finds the
    // page no longer busy with it.
    finish_operation(id);
    emit m_sig_print_log(QStringLiteral("[Error]: %1 stopped at addr = %2.").arg(name, value_hex(address)),
                         QStringLiteral("red"));
}

void CQvBootLoaderMoudle::finish_operation(quint64 id)
{
    const auto it = m_operations.find(id);
    if (it == m_operations.end())
        return;
    // deleteLater and not delete: this can run inside the timer's own timeout call, by way of
    // stop_operation.
    if (it->watchdog != nullptr) {
        it->watchdog->stop();
        it->watchdog->deleteLater();
    }
    // The entry's share in the turn goes with it, so the operation no longer keeps its place in
    // the order.
    m_operations.erase(it);
    // Its last job has ended, or stays ahead in the queue of anything posted
    // from now on: the next operation over this queue may begin.
    if (m_operations.isEmpty())
        release_board();
}

void CQvBootLoaderMoudle::post_to_page(std::function<void()> call)
{
    // The call waits in the event loop of the page's thread, whichever thread posts it. Qt drops
    // it if the page is destroyed first.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void CQvBootLoaderMoudle::finish_later(SJobContext *context, ENext next, const SQvBootJobTemplate &job_template,
                                       bool with_record)
{
    // Ends are worked off later because the callers are still inside the queue's callback. The
    // template is captured by value: it may be a temporary of the caller, or the check_template
    // inside the context that job_finished is about to free.
    post_to_page(
        [this, context, next, job_template, with_record]() { job_finished(context, next, job_template, with_record); });
}

void CQvBootLoaderMoudle::job_finished(SJobContext *context, ENext next, const SQvBootJobTemplate &job_template,
                                       bool with_record)
{
    // Taking the context out of the set tests that it is alive and claims it in one go. A second
    // end for the same job stops here.
    if (!m_contexts.remove(context))
        return;
    // Owns the context from here on, so that each of the returns below frees it.
    std::unique_ptr<SJobContext> own(context);
    const quint64 id = context->operation;
    auto it = m_operations.find(id);
    if (it == m_operations.end() || it->live != context)
        return;  // an answer after the operation stopped
    // The job is over, so stop_operation must not mark it any more and post can set the next one.
    it->live = nullptr;
    if (it->watchdog != nullptr)
        it->watchdog->stop();

    switch (next) {
    // Only a job that ended well moves the operation on. Failed leaves the remaining jobs unsent,
    // and they go with the operation.
    case ENext::Done:
        ++it->next;
        start_next(id);
        return;
    case ENext::Failed: stop_operation(id, context->address); return;
    case ENext::Poll:
    case ENext::Final: break;
    }

    // The status check goes on: the first operation alone polls the status
    // again; once the controller is ready the others run, reported by signal.
    SQvBootJobTemplate check = job_template;
    // For a template of status, read and write, Poll sends the status step alone, and Final sends
    // read and write with the status step switched off, since append_steps leaves disabled
    // operations out.
    if (next == ENext::Poll) {
        check.operations = job_template.operations.mid(0, 1);
    } else {
        check.by_signal = true;
        if (!check.operations.isEmpty())
            check.operations[0].enabled = false;
    }
    auto *job = new SQvCommQueueParam;
    fill_job_header(job, check);
    append_steps(job, check.operations);
    // This holds for Final alone. A Poll that comes out without steps goes on to post, which stops
    // the operation.
    if (next == ENext::Final && job->steps.isEmpty()) {
        // Nothing follows the status: the check ended well.
        delete job;
        // No further job will bring the text out, so what the action's note left behind is shown
        // now.
        show_pending();
        ++it->next;
        start_next(id);
        return;
    }
    // Each follow-up job has a context of its own, because the one it follows is freed when this
    // method returns.
    auto *follow = new SJobContext;
    if (with_record)
        follow->record = context->record;
    follow->operation = id;
    follow->stage = next == ENext::Poll ? EStage::Poll : EStage::Final;
    follow->address = context->address;
    follow->address_from_step = false;
    // The count goes along from context to context; with a fresh count each time the poll limit
    // would never be reached.
    follow->polls = context->polls;
    // The full template is kept, not the shortened one just sent: the last round still needs the
    // operations after the status.
    follow->check_template = job_template;
    follow->with_record = with_record;
    // Posted under the same number and without raising next, so the next job of the operation
    // waits until the check is through.
    post(id, follow, job);
}

void CQvBootLoaderMoudle::show_pending()
{
    if (m_log_pane == nullptr)
        return;
    QString pending;
    // Swapped out first, so that a text is shown once. Without a log pane the method returns above
    // and the text stays pending.
    pending.swap(m_pending_log);
    if (!pending.isEmpty())
        add_log_text(pending, QStringLiteral("black"), true);
}

void CQvBootLoaderMoudle::add_log_text(const QString &text, const QString &colour, bool progress)
{
    if (m_log_pane == nullptr)
        return;
    // Writes the text to the pane while it fits. Once the row limit is hit, texts are held in
    // m_held_lines instead, so that none is lost or overtakes an earlier one while the question is
    // open.
    if (!m_log_full) {
        QTextDocument *document = m_log_pane->document();
        const bool replace = progress && replaces_progress(document->lastBlock().text(), text);
        // Rows the text adds: a plain line adds 1, a text with one line break 2, and a one-line
        // progress text that replaces the last row adds 0.
        const int lines = text.count(QLatin1Char('\n')) + (replace ? 0 : 1);
        // An empty document takes a text of any length. Otherwise even the longest allowed log
        // could refuse a text that no clearing would make fit.
        if (document->isEmpty() || document->blockCount() + lines <= QV_BOOT_LOG_ROWS) {
            if (replace) {
                // Selects the last row and the break before it, so that the whole row goes.
                // Without the step over the break an empty row would stay above the new text.
                QTextCursor cursor(document);
                cursor.movePosition(QTextCursor::End);
                cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
                cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            }
            m_log_pane->append_text(text, colour);
            return;
        }
        // Full: the question comes from the event loop, since a job's end
        // may be what brought the text here.
        m_log_full = true;
        // The call is posted to the application, which outlives the page, so Qt does not drop it
        // with the page. The QPointer turns null in that case and the question is left out.
        const QPointer<CQvBootLoaderMoudle> page(this);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [page]() {
                if (!page.isNull())
                    page->ask_log_rows();
            },
            Qt::QueuedConnection);
    }
    // The text that did not fit lands here too. Progress lines replace each other as they do in
    // the pane, so a long write or erase holds one line and not one for each step.
    if (progress && !m_held_lines.isEmpty() && replaces_progress(m_held_lines.last().text, text)) {
        m_held_lines.last() = SHeldLine{text, colour, progress};
        return;
    }
    m_held_lines.append(SHeldLine{text, colour, progress});
}

// ---------------------------------------------------------------- templates

void CQvBootLoaderMoudle::run_template(const SQvBootJobTemplate &job_template, bool fill, const QString &name,
                                       bool use_controls, const QVector<quint32> &record, quint32 value, quint32 value2)
{
    // The address is for the stop line of a failed job. It is the given value or, with controls,
    // the value of the first operation whose control is found; it stays 0 if there is none.
    quint32 address = value;
    if (use_controls) {
        address = 0;
        for (const SQvBootOperation &operation : job_template.operations) {
            if (control_value(operation, &address))
                break;
        }
    }
    queue_template(job_template, fill, name, use_controls, record, value, value2, address);
}

void CQvBootLoaderMoudle::queue_template(const SQvBootJobTemplate &job_template, bool fill, const QString &name,
                                         bool use_controls, const QVector<quint32> &record, quint32 value,
                                         quint32 value2, quint32 address, const QvGivenControls &given)
{
    COperationScope scope(this, QStringLiteral("Job"));
    SPendingJob pending;
    // Filling works on this copy. Data is appended to the operations, so filling the caller's
    // template itself would make it grow with each run.
    pending.job_template = job_template;
    if (fill)
        fill_operations_given(pending.job_template.operations, name, use_controls, value, value2, given);
    pending.record = record;
    pending.address = address;
    add_pending(std::move(pending));
}

void CQvBootLoaderMoudle::send_template_job(const SQvBootJobTemplate &job_template, const QVector<quint32> &record)
{
    // Sends the template as it stands, with nothing filled in. The address is 0, so a stop names
    // address 0 in its line.
    queue_template(job_template, false, QString(), false, record, 0, 0, 0);
}

void CQvBootLoaderMoudle::fill_operations(QList<SQvBootOperation> &operations, const QString &name, bool use_controls,
                                          quint32 value, quint32 value2)
{
    // With no given controls each value is read from the widgets at the moment of the call.
    fill_operations_given(operations, name, use_controls, value, value2, QvGivenControls());
}

void CQvBootLoaderMoudle::fill_operations_given(QList<SQvBootOperation> &operations, const QString &name,
                                                bool use_controls, quint32 value, quint32 value2,
                                                const QvGivenControls &given)
{
    // No value until the first control is found (or the given value): an
    // operation before it stays as it is. A value of 0x80000000 or more is
    // an address like any other.
    bool have_value = false;
    quint32 current = 0;
    // The value found last carries on to the operations after it. If the first names an edit
    // holding 0x1000 and the second has no control, both work with 0x1000, until a later operation
    // brings a value of its own.
    for (SQvBootOperation &operation : operations) {
        if (use_controls) {
            quint32 found = 0;
            // An empty control name is not looked up, so that an entry under an empty key could
            // not stand in for a control.
            const auto given_value =
                operation.control_name.isEmpty() ? given.constEnd() : given.constFind(operation.control_name);
            // A value handed in goes before what the widget shows now.
            if (given_value != given.constEnd()) {
                current = given_value.value();
                have_value = true;
            } else if (control_value(operation, &found)) {
                current = found;
                have_value = true;
            }
        } else {
            current = value;
            have_value = true;
        }
        if (!have_value)
            continue;
        // The table is picked by name and turns the current value into the word to send. If no
        // range fits, the operation keeps its data and stays enabled, unlike with the address
        // table.
        if (operation.from_value_table) {
            quint32 word = 0;
            if (lookup_value_table(current, name, &word))
                operation.data.append(word);
        } else if (operation.from_address_table) {
            quint32 address = 0;
            quint32 word = 0;
            // A hit sets both the address and the word. A miss disables the operation inside the
            // lookup, so no step is made of it.
            if (lookup_address_table(current, &address, &word, operation)) {
                operation.address = address;
                operation.data.append(word);
            }
        } else if (use_controls) {
            // Without controls the name of the control chooses instead: "addr" takes the first
            // value, "data" the second, and a name with neither adds nothing. "addr" is tested
            // first and wins if both occur.
            operation.data.append(current);
        } else if (operation.control_name.contains(QLatin1String("addr"))) {
            operation.data.append(value);
        } else if (operation.control_name.contains(QLatin1String("data"))) {
            operation.data.append(value2);
        }
    }
}

bool CQvBootLoaderMoudle::control_value(const SQvBootOperation &operation, quint32 *value) const
{
    // On false the caller's value is left untouched, and run_template relies on this to keep its
    // 0. False means no control name, a type other than "edit" or "spin", or a name the page has
    // no such widget for.
    if (operation.control_name.isEmpty())
        return false;
    quint32 found = 0;
    if (operation.control_type == QLatin1String("edit")) {
        const CQvLineEdit *edit = m_edits.value(operation.control_name);
        if (edit == nullptr)
            return false;
        found = edit->value();
    } else if (operation.control_type == QLatin1String("spin")) {
        const CQvIntSpinBox *box = m_spin_boxes.value(operation.control_name);
        if (box == nullptr)
            return false;
        found = shown_count(box);
    } else {
        return false;
    }
    if (value != nullptr)
        *value = found;
    return true;
}

bool CQvBootLoaderMoudle::lookup_value_table(quint32 value, const QString &name, quint32 *word) const
{
    // Both ends of a range belong to it, and the first range that fits wins. With 0 to 9 and 9 to
    // 20, the value 9 takes the word of the first.
    for (const SQvBootValueTable &table : m_value_tables) {
        if (table.name != name)
            continue;
        for (const SQvBootValueRange &range : table.ranges) {
            if (range.lower <= value && value <= range.upper) {
                if (word != nullptr)
                    *word = range.value;
                return true;
            }
        }
        // The first table with the name decides. A second one of the same name is not searched,
        // even if the value lies in it.
        return false;
    }
    return false;
}

bool CQvBootLoaderMoudle::lookup_address_table(quint32 value, quint32 *address, quint32 *word,
                                               SQvBootOperation &operation) const
{
    for (const SQvBootAddressRange &range : m_address_ranges) {
        if (range.lower <= value && value <= range.upper) {
            if (address != nullptr)
                *address = range.address;
            if (word != nullptr)
                *word = range.data;
            return true;
        }
    }
    // An address outside every range must not be sent with the template's old address, so the
    // operation is switched off. The method is const for the page, but it does change the
    // operation passed in.
    operation.enabled = false;
    return false;
}

bool CQvBootLoaderMoudle::fill_job_header(SQvCommQueueParam *job, const SQvBootJobTemplate &job_template) const
{
    // Sets what all jobs of a template share, without steps. The two handlers put in here are
    // moved to the context when post sends the job.
    if (job == nullptr)
        return false;
    job->parent = QV_PARENT_BOOTLOADER;
    // running_context compares this pointer to tell the page's own jobs from others on the queue.
    // The cast is needed because the method is const and the owner field is not.
    job->owner = const_cast<CQvBootLoaderMoudle *>(this);
    job->sync_regs = false;
    job->quiet = true;
    job->no_progress = true;
    job->by_signal = job_template.by_signal ? 1 : 0;
    job->error_handler = job_template.on_error;
    job->end_handler = job_template.on_end;
    job->run_without_chip = job_template.run_without_chip;
    // Without a parameter map the job keeps the parameters it was made with, and watchdog_ms then
    // falls back to its default time-out if they name none.
    if (m_adapter_params != nullptr)
        job->adapter_params = *m_adapter_params;
    return true;
}

void CQvBootLoaderMoudle::append_steps(SQvCommQueueParam *job, const QList<SQvBootOperation> &operations) const
{
    // Steps keep the order of the operations. If all are disabled the job gets none, a case that
    // post and job_finished look for.
    for (const SQvBootOperation &operation : operations) {
        if (!operation.enabled)
            continue;
        SQvCommStep step;
        fill_step(step, operation);
        job->steps.append(step);
    }
}

void CQvBootLoaderMoudle::fill_step(SQvCommStep &step, const SQvBootOperation &operation) const
{
    // Starts from a fresh step, so nothing of an earlier use stays. The operation's on_answer
    // becomes the step's check, which is how the note functions come to see the answer.
    step = SQvCommStep();
    step.addr_bytes = m_addr_bytes;
    step.data_bytes = m_data_bytes;
    step.count = 1;
    step.delay = 0;
    step.kind = operation.kind;
    step.address = operation.address;
    step.data = operation.data;
    step.check_answer = operation.on_answer;
}

bool CQvBootLoaderMoudle::write_words_direct(quint32 start, const QList<quint32> &words)
{
    if (refuse_while_busy())
        return false;
    // This makes sure a frame holds at least one word. The block size below divides by
    // m_data_bytes, and with a block of 0 the loop over the words would never move on.
    if (m_data_bytes == 0 || m_frame_limit < QV_BOOT_FRAME_OVERHEAD + m_data_bytes) {
        emit m_sig_print_log(QStringLiteral("The frame limit %1 leaves no room for words of %2 bytes.")
                                 .arg(m_frame_limit)
                                 .arg(m_data_bytes),
                             QStringLiteral("red"));
        return false;
    }
    // Each block carries its first address in the address bytes, and the
    // chip steps on from there: the last word must lie within them too, or
    // the words past it would go on at 0.
    const quint64 last_address = m_addr_bytes >= 4 ? 0xFFFFFFFFull : (quint64(1) << (8 * m_addr_bytes)) - 1;
    // With 2 address bytes the last address is 0xFFFF. Two words of 4 bytes from 0xFFF8 end with
    // the one at 0xFFFC and pass; three would need 0x10000 and are refused. The sum is made in 64
    // bits so that it cannot wrap, and an empty list is left out because its size minus one is
    // negative.
    if (!words.isEmpty()
        && quint64(start) + quint64(words.size() - 1) * m_data_bytes > last_address) {
        emit m_sig_print_log(QStringLiteral("The %1 words from %2 pass the last address %3, please check the address.")
                                 .arg(words.size())
                                 .arg(value_hex(start), value_hex(quint32(last_address))),
                             QStringLiteral("red"));
        return false;
    }
    // Opened after the checks, so a refused write begins no operation and takes no queue.
    COperationScope scope(this, QStringLiteral("Direct write"));
    const int block = (m_frame_limit - QV_BOOT_FRAME_OVERHEAD) / m_data_bytes;
    auto job = std::make_shared<SQvCommQueueParam>();
    job->parent = QV_PARENT_BOOTLOADER;
    job->owner = this;
    job->by_signal = 0;
    if (m_adapter_params != nullptr)
        job->adapter_params = *m_adapter_params;
    job->quiet = true;
    job->no_progress = true;
    job->sync_regs = false;
    job->error_handler = &update_on_failed;
    job->end_handler = &update_on_finished;
    // A write from a data register that moves a pointer puts every word
    // through it: each part of the write starts at it again.
    quint32 stride = m_data_bytes;
    if (m_comm != nullptr) {
        // A trial step for the question below; it is never sent. A count of 1 is enough, as the
        // answer depends on where the write starts.
        SQvCommStep first;
        first.kind = QV_STEP_WRITE_REGS;
        first.addr_bytes = m_addr_bytes;
        first.data_bytes = m_data_bytes;
        first.count = 1;
        first.address = start;
        const QList<bool> runs = m_comm->data_register_runs(first, job->adapter_params);
        // With a stride of 0 every block is sent to the start address. An empty answer leaves the
        // usual stride, so each block follows the one before it.
        if (!runs.isEmpty() && runs.first())
            stride = 0;
    }
    // If 16 bytes fit after the overhead and words have 4 bytes, a block is 4 words: ten words go
    // as steps of 4, 4 and 2, at start, start + 16 and start + 32. An empty list gives no step,
    // and post then stops the operation.
    for (int offset = 0; offset < words.size(); offset += block) {
        SQvCommStep step;
        step.kind = QV_STEP_WRITE_REGS;
        step.addr_bytes = m_addr_bytes;
        step.data_bytes = m_data_bytes;
        step.delay = 0;
        step.count = quint32(qMin(block, words.size() - offset));
        step.data = words.mid(offset, int(step.count));
        step.address = start + quint32(offset) * stride;
        job->steps.append(step);
    }
    SPendingJob pending;
    pending.prebuilt = job;
    pending.address = start;
    // Until a step fails the address is the start of the write; job_on_error then puts in the
    // address of the failed step, so that the stop line names the block that went wrong.
    pending.address_from_step = true;
    add_pending(std::move(pending));
    // True says that the write was handed on, not that it is done. The result comes later through
    // update_on_finished or update_on_failed.
    return true;
}

bool CQvBootLoaderMoudle::write_pairs(const QList<QPair<quint32, quint32>> &pairs)
{
    if (refuse_while_busy())
        return false;
    COperationScope scope(this, QStringLiteral("Write pairs"));
    // Each pair is a job of its own, so each gets its own log line, and a pair that fails leaves
    // the later ones unsent.
    for (int i = 0; i < pairs.size(); ++i) {
        const QPair<quint32, quint32> &pair = pairs.at(i);
        SQvBootOperation operation;
        operation.enabled = true;
        operation.kind = QV_STEP_WRITE_REGS;
        operation.address = pair.first;
        operation.data = {pair.second};
        operation.on_answer = &note_pair_write;
        SPendingJob pending;
        // Reported by signal, so the end arrives in comm_on_finished, which shows the note and
        // starts the next pair.
        pending.job_template.by_signal = true;
        pending.job_template.operations = {operation};
        // The layout the pair note reads: running number from 1, address, data. The first pair is
        // logged as "1[Write]".
        pending.record = {quint32(i + 1), pair.first, pair.second};
        pending.address = pair.first;
        add_pending(std::move(pending));
    }
    return false;
}

bool CQvBootLoaderMoudle::send_soc_commands(const QList<SQvBootSocCommand> &commands, const QVector<quint32> &record)
{
    if (refuse_while_busy())
        return false;
    COperationScope scope(this, QStringLiteral("SoC command"));
    auto job = std::make_shared<SQvCommQueueParam>();
    fill_job_header(job.get(), SQvBootJobTemplate());
    // Without a parameter map no step is added, and post then stops the operation for its empty
    // job.
    if (m_adapter_params != nullptr) {
        // Keys the map lacks read as 0; the launcher's map stays as it is.
        const QMap<QString, quint16> &params = *m_adapter_params;
        const auto key = [&params](const char *name) { return params.value(QLatin1String(name), 0); };
        for (const SQvBootSocCommand &command : commands) {
            SQvCommStep step;
            step.kind = QV_STEP_CONTROL_SOC;
            step.delay = 0;
            step.address = command.address;
            step.count = command.count;
            step.data = command.data;
            step.expected = command.expected;
            step.check_answer = command.check;
            // The map holds 16-bit values, and the narrow fields take their lowest 8 bits; word
            // and timeout take the value whole.
            step.soc_param.dev_addr = quint8(key("dev_addr"));
            step.soc_param.ack = quint8(key("ack"));
            step.soc_param.dev_comm = quint8(key("soc_dev_comm"));
            step.soc_param.module = command.module;
            step.soc_param.event = command.event;
            step.soc_param.word = key("soc_version");
            step.soc_param.timeout = key("timeout");
            step.soc_param.ioctl_code = m_soc_command;
            // A command that brings no data asks for count words back; one that brings data asks
            // for none.
            step.soc_param.out_count = command.data.isEmpty() ? qint32(command.count) : 0;
            job->steps.append(step);
        }
    }
    SPendingJob pending;
    pending.prebuilt = job;
    pending.record = record;
    // The address of the first command stands for the whole job in a stop line, and it is 0 for an
    // empty list.
    pending.address = commands.isEmpty() ? 0 : commands.first().address;
    add_pending(std::move(pending));
    return false;
}

// ---------------------------------------------------------------- status checks

bool CQvBootLoaderMoudle::check_status(SQvCommRxParam *answer, const SQvBootJobTemplate &job_template,
                                       SJobContext *context, bool with_record)
{
    // False means that nothing was scheduled and the caller has to end the context itself. After
    // true exactly one finish_later is under way, and a second would be too many.
    if (answer == nullptr || job_template.operations.isEmpty() || context == nullptr)
        return false;
    if (answer->data[0] != 0) {
        // The count is the check's own: it begins at the action's status
        // read, whatever checks ran before.
        ++context->polls;
        // The action's own status read counts as the first. Up to 99 busy answers each lead to
        // another poll; the 100th gives up with the red line and fails the operation.
        if (context->polls < k_poll_limit) {
            finish_later(context, ENext::Poll, job_template, with_record);
        } else {
            emit m_sig_print_log(QStringLiteral("[Error]: check time out."), QStringLiteral("red"));
            finish_later(context, ENext::Failed, SQvBootJobTemplate(), with_record);
        }
    } else {
        // A first word of 0 means ready: the remaining operations of the template come next.
        finish_later(context, ENext::Final, job_template, with_record);
    }
    return true;
}

bool CQvBootLoaderMoudle::start_check(SQvCommRxParam *answer, int check_number)
{
    // The context comes from m_handling, which job_on_end sets around the handler's call. Outside
    // of it the pointer is null and no check starts. An unknown number gives an empty template,
    // with the same result.
    return check_status(answer, m_templates.value(check_number), m_handling, true);
}

CQvBootLoaderMoudle::SJobContext *CQvBootLoaderMoudle::running_context() const
{
    // Communication thread: the job the queue runs now, when it is the page's.
    if (m_comm == nullptr)
        return nullptr;
    // Several pages can share a queue. The owner is compared first, because user is an SJobContext
    // of this page only in a job this page posted.
    const SQvCommQueueParam *job = m_comm->current_job();
    if (job == nullptr || job->owner != static_cast<const void *>(this))
        return nullptr;
    return static_cast<SJobContext *>(job->user);
}

CQvBootLoaderMoudle::SJobContext *CQvBootLoaderMoudle::ended_context() const
{
    const SQvJobEnd *end = CQvCommOperate::ended_job();
    if (end == nullptr)
        return nullptr;
    // The pointer may belong to another page or to a context already freed, so it is looked up in
    // the set and not followed.
    auto *context = static_cast<SJobContext *>(end->user);
    return m_contexts.contains(context) ? context : nullptr;
}

void CQvBootLoaderMoudle::take_note(SJobContext *context)
{
    // An empty note leaves the pending text as it is; any other replaces it.
    if (context != nullptr && !context->note.isEmpty())
        m_pending_log = context->note;
}

namespace {

// Ties a check function to the key of its template in m_templates.
struct SCheckHandler
{
    FQvCommHandler handler;
    int number;
};

}  // namespace

int CQvBootLoaderMoudle::check_number_of(FQvCommHandler handler)
{
    // Handlers are told apart by their address. A check missing from this list would be taken for
    // a plain end handler: job_on_end would start its check and then also report the job as done.
    static const SCheckHandler checks[] = {
        {&check_1, 1},   {&check_3, 3},   {&check_5, 5},   {&check_7, 7},   {&check_9, 9},
        {&check_11, 11}, {&check_13, 13}, {&check_17, 17}, {&check_19, 19},
    };
    for (const SCheckHandler &check : checks) {
        if (check.handler == handler)
            return check.number;
    }
    return -1;
}

bool CQvBootLoaderMoudle::run_check(void *owner, SQvCommRxParam *answer, int check_number)
{
    // Turns the plain owner pointer back into the page. Callbacks are static functions with a
    // fixed signature, so each number needs a small function of its own below.
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    if (page == nullptr || answer == nullptr)
        return false;
    return page->start_check(answer, check_number);
}

bool CQvBootLoaderMoudle::check_1(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 1);
}
bool CQvBootLoaderMoudle::check_3(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 3);
}
bool CQvBootLoaderMoudle::check_5(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 5);
}
bool CQvBootLoaderMoudle::check_7(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 7);
}
bool CQvBootLoaderMoudle::check_9(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 9);
}
bool CQvBootLoaderMoudle::check_11(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 11);
}
bool CQvBootLoaderMoudle::check_17(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 17);
}
bool CQvBootLoaderMoudle::check_19(void *owner, SQvCommRxParam *answer)
{
    return run_check(owner, answer, 19);
}

bool CQvBootLoaderMoudle::check_13(void *owner, SQvCommRxParam *answer)
{
    // The erase-chip check's jobs carry no user record.
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    if (page == nullptr || answer == nullptr)
        return false;
    // Passing false leaves the record out of the poll and of the jobs that follow it, so their
    // notes show empty fields.
    return page->check_status(answer, page->m_templates.value(13), page->m_handling, false);
}

// ---------------------------------------------------------------- callbacks of every job

bool CQvBootLoaderMoudle::job_on_end(void *owner, SQvCommRxParam *answer)
{
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    SJobContext *context = page != nullptr ? page->ended_context() : nullptr;
    if (context == nullptr)
        return false;
    page->take_note(context);
    // The stop line is already out, so no handler runs. The context still goes through
    // finish_later, since that is where it is freed.
    if (context->stopped.load()) {
        page->finish_later(context, ENext::Failed, SQvBootJobTemplate(), false);
        return true;
    }
    if (context->stage == EStage::Poll) {
        // A poll goes on counting until the controller is ready.
        if (!page->check_status(answer, context->check_template, context, context->with_record))
            page->finish_later(context, ENext::Failed, SQvBootJobTemplate(), false);
        return true;
    }
    const FQvCommHandler handler = context->on_end;
    const int check = check_number_of(handler);
    if (check >= 0) {
        // The handler's signature has no room for the context, so it is passed by way of this
        // field and taken back right after the call. A pointer left here would soon point to a
        // freed context.
        page->m_handling = context;
        const bool checking = handler(owner, answer);
        page->m_handling = nullptr;
        if (!checking) {
            // No status check to run: an empty check template checks nothing.
            const bool nothing_to_check = page->m_templates.value(check).operations.isEmpty() && answer != nullptr;
            page->finish_later(context, nothing_to_check ? ENext::Done : ENext::Failed, SQvBootJobTemplate(), false);
        }
        return true;
    }
    // The handler's answer is not looked at: a job that came to its end counts as done whatever it
    // returns. It may still set m_pending_log, as erase_chip_on_finished does, and the text is
    // shown just below.
    if (handler != nullptr)
        handler(owner, answer);
    // The job's own lines first, then its pending text.
    page->show_pending();
    page->finish_later(context, ENext::Done, SQvBootJobTemplate(), false);
    return true;
}

bool CQvBootLoaderMoudle::job_on_error(void *owner, SQvCommRxParam *answer)
{
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    SJobContext *context = page != nullptr ? page->ended_context() : nullptr;
    if (context == nullptr)
        return false;
    page->take_note(context);
    // After a stop, the operation has had its line, and a second error for the same job would only
    // confuse.
    if (!context->stopped.load()) {
        const SQvJobEnd *end = CQvCommOperate::ended_job();
        // Jobs of several blocks name the step that failed. The other jobs keep the address they
        // were posted with.
        if (context->address_from_step && end != nullptr)
            context->address = end->step.address;
        if (context->on_error != nullptr)
            context->on_error(owner, answer);
    }
    // The job's own error line is out by now; the general stop line follows when job_finished runs
    // from the event loop.
    page->finish_later(context, ENext::Failed, SQvBootJobTemplate(), false);
    return true;
}

void CQvBootLoaderMoudle::comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user)
{
    // The end of jobs reported by signal. Requests from other parts of the program are left out
    // first, and the lookup in m_contexts then leaves out those of other bootloader pages.
    if (requester != QV_PARENT_BOOTLOADER)
        return;
    auto *context = static_cast<SJobContext *>(user);
    if (!m_contexts.contains(context))
        return;  // another page's job
    take_note(context);
    // Shown before the result is looked at, so the text a failed job noted still appears, ahead of
    // its stop line.
    show_pending();
    if (context->stopped.load() || !ok) {
        job_finished(context, ENext::Failed, SQvBootJobTemplate(), false);
        return;
    }
    if (context->stage == EStage::Poll) {
        // A busy or ready answer is scheduled by check_status through the event loop. Only when it
        // declines is the context ended here.
        if (!check_status(answer, context->check_template, context, context->with_record))
            job_finished(context, ENext::Failed, SQvBootJobTemplate(), false);
        return;
    }
    job_finished(context, ENext::Done, SQvBootJobTemplate(), false);
}

// ---------------------------------------------------------------- answer notes

QString CQvBootLoaderMoudle::value_hex(quint32 value) const
{
    // The width follows the chip's address size: 2 address bytes give a 16-bit text, 4 give a
    // 32-bit one.
    return value_to_hex_text(8 * m_addr_bytes, value, true);
}

QString CQvBootLoaderMoudle::data_hex(quint32 value) const
{
    return value_to_hex_text(8 * m_data_bytes, value, true);
}

bool CQvBootLoaderMoudle::note(void *owner, SQvCommRxParam *answer, ENote kind)
{
    // Communication thread, while the page cannot go (its jobs name its
    // guard); the text travels with the job to its end.
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    if (page == nullptr)
        return true;
    SJobContext *context = page->running_context();
    // A stopped operation writes nothing more. The flag is set on the GUI thread and read here on
    // the communication thread.
    if (context != nullptr && context->stopped.load())
        return true;
    const QVector<quint32> record = context != nullptr ? context->record : QVector<quint32>();
    // A missing answer reads as 0, and the notes that show data then show 0.
    const quint32 word = answer != nullptr ? answer->data[0] : 0;
    // The record's words as texts; missing words stay empty.
    const auto at = [&record](int index, const std::function<QString(quint32)> &format) {
        return index < record.size() ? format(record.at(index)) : QString();
    };
    const auto address = [page](quint32 v) { return page->value_hex(v); };
    const auto data = [page](quint32 v) { return page->data_hex(v); };
    const auto decimal = [](quint32 v) { return QString::number(v); };
    // Start addresses of progress lines are shown with 32 bits, whatever the address size of the
    // chip.
    const auto wide = [](quint32 v) { return value_to_hex_text(32, v, true); };
    const bool have = !record.isEmpty();
    const QString answer_text = page->data_hex(word);
    QString text;
    bool result = true;
    switch (kind) {
    case ENote::SingleWrite:
        text = QStringLiteral("1[Write]: Addr = %1, Data = %2.").arg(at(0, address), at(1, data));
        break;
    case ENote::SingleRead:
        text = QStringLiteral("1[Read]: Addr = %1, Data = %2.").arg(at(1, address), have ? answer_text : QString());
        // The word read also goes into the page's data field. This is posted through the guard, as
        // widgets may only be touched on the GUI thread, and the field is looked up there because
        // it may not exist.
        if (have) {
            page->m_job_owner->post([page, word]() {
                CQvLineEdit *edit = page->m_edits.value(QStringLiteral("txt_single_operation_data"));
                if (edit != nullptr)
                    edit->set_value(word);
            });
        }
        break;
    case ENote::Read:
        text = QStringLiteral("%1[Read]: Addr = %2, Data = %3.")
                   .arg(at(0, decimal), at(1, address), have ? answer_text : QString());
        break;
    case ENote::Erase:
        text = QStringLiteral("%1[Erase]: Addr = %2.").arg(at(0, decimal), at(1, address));
        // Without a record the erase and the two check-code notes answer false, while the other
        // notes answer true.
        result = have;
        break;
    case ENote::PairWrite:
        text = QStringLiteral("%1[Write]: Addr = %2, Data = %3.").arg(at(0, decimal), at(1, address), at(2, data));
        break;
    // Record {start, 3, 8} ends in "progress(3/8)." The "steps]:" in this text and in the erase
    // one is what replaces_progress looks for, so the wording of both must keep it.
    case ENote::WriteProgress:
        text = QStringLiteral("[Write steps]: start addr = %1, progress(%2/%3).")
                   .arg(at(0, wide), at(1, decimal), at(2, decimal));
        break;
    case ENote::EraseProgress:
        text = QStringLiteral("[Erase steps]: start addr = %1, progress(%2/%3).")
                   .arg(at(0, wide), at(1, decimal), at(2, decimal));
        break;
    case ENote::CheckEnable:
        text = QStringLiteral("[Write]: Check code enable addr = %1, Data = %2.").arg(at(0, address), at(1, data));
        result = have;
        break;
    case ENote::CheckCode:
        text = QStringLiteral("[Write]: Check code addr = %1, Data = %2.").arg(at(0, address), at(1, data));
        result = have;
        break;
    }
    // The text waits in the context until take_note fetches it at the job's end. Each step's note
    // overwrites the one before, so a job leaves one line. Without a context it is posted straight
    // to the pending text.
    if (context != nullptr)
        context->note = text;
    else
        page->m_job_owner->post([page, text]() { page->m_pending_log = text; });
    return result;
}

bool CQvBootLoaderMoudle::note_single_write(void *owner, SQvCommRxParam *answer)
{
    // Like the functions after it, this fixes the kind of note, which the queue's callback
    // signature cannot carry.
    return note(owner, answer, ENote::SingleWrite);
}
bool CQvBootLoaderMoudle::note_single_read(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::SingleRead);
}
bool CQvBootLoaderMoudle::note_read(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::Read);
}
bool CQvBootLoaderMoudle::note_erase(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::Erase);
}
bool CQvBootLoaderMoudle::note_pair_write(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::PairWrite);
}
bool CQvBootLoaderMoudle::note_write_progress(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::WriteProgress);
}
bool CQvBootLoaderMoudle::note_erase_progress(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::EraseProgress);
}
bool CQvBootLoaderMoudle::note_check_enable(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::CheckEnable);
}
bool CQvBootLoaderMoudle::note_check_code(void *owner, SQvCommRxParam *answer)
{
    return note(owner, answer, ENote::CheckCode);
}

// ---------------------------------------------------------------- error and end handlers

bool CQvBootLoaderMoudle::red_line(void *owner, const QString &text)
{
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    // Shared by the error handlers below. job_on_error calls them before the operation is stopped,
    // so their line stands above the general stop line.
    if (page == nullptr)
        return false;
    emit page->m_sig_print_log(text, QStringLiteral("red"));
    return true;
}

bool CQvBootLoaderMoudle::read_step_on_error(void *owner, SQvCommRxParam *)
{
    return red_line(owner, QStringLiteral("Read step error."));
}
bool CQvBootLoaderMoudle::write_step_on_error(void *owner, SQvCommRxParam *)
{
    return red_line(owner, QStringLiteral("Write step error."));
}
bool CQvBootLoaderMoudle::erase_sector_on_error(void *owner, SQvCommRxParam *)
{
    return red_line(owner, QStringLiteral("Erase sector step error."));
}
bool CQvBootLoaderMoudle::erase_chip_on_error(void *owner, SQvCommRxParam *)
{
    return red_line(owner, QStringLiteral("Erase chip step error."));
}

bool CQvBootLoaderMoudle::step_on_finished(void *, SQvCommRxParam *)
{
    // Nothing to do here: job_on_end shows the pending text and moves the operation on by itself.
    return true;
}

bool CQvBootLoaderMoudle::erase_chip_on_finished(void *owner, SQvCommRxParam *)
{
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    // Replaces the note that take_note may just have put there; show_pending brings it out right
    // after this handler returns.
    if (page != nullptr)
        page->m_pending_log = QStringLiteral("[Erase]:  Erase chip success!");
    return true;
}

bool CQvBootLoaderMoudle::update_result(void *owner, bool ok)
{
    // Finds the file record that belongs to the update button, to name the kind of file in the log
    // line.
    auto *page = static_cast<CQvBootLoaderMoudle *>(owner);
    if (page == nullptr || page->m_log_pane == nullptr)
        return false;
    CQvPushButton *button = page->m_buttons.value(QStringLiteral("btn_update_configuraion_file"));
    if (button == nullptr)
        return false;
    for (const SQvBootFileRecord &record : qAsConst(page->m_file_records)) {
        if (record.button != button)
            continue;
        // "fw/app.hex" gives "hex". Without a dot lastIndexOf is -1, the cut starts at 0 and the
        // whole path is named.
        const QString suffix = record.current_path.mid(record.current_path.lastIndexOf(QLatin1Char('.')) + 1);
        if (ok)
            emit page->m_sig_print_log(QStringLiteral("Update %1 file sucessfully").arg(suffix),
                                       QStringLiteral("black"));
        else
            emit page->m_sig_print_log(QStringLiteral("Failed to update %1 file").arg(suffix), QStringLiteral("red"));
        // One line for the first record of the button. If no record has it, nothing is logged and
        // the method still returns true.
        break;
    }
    return true;
}

bool CQvBootLoaderMoudle::update_on_failed(void *owner, SQvCommRxParam *)
{
    return update_result(owner, false);
}

bool CQvBootLoaderMoudle::update_on_finished(void *owner, SQvCommRxParam *)
{
    return update_result(owner, true);
}

const QvBootCallbackTable &CQvBootLoaderMoudle::callback_table()
{
    // Notes, error handlers and end handlers share one signature, so the compiler cannot tell them
    // apart; the role beside each name does. A new check needs a line here and one in
    // check_number_of.
    static const QvBootCallbackTable table = {
        {QStringLiteral("note_single_write"), {EQvBootCallbackRole::Note, &note_single_write}},
        {QStringLiteral("note_single_read"), {EQvBootCallbackRole::Note, &note_single_read}},
        {QStringLiteral("note_read"), {EQvBootCallbackRole::Note, &note_read}},
        {QStringLiteral("note_erase"), {EQvBootCallbackRole::Note, &note_erase}},
        {QStringLiteral("note_pair_write"), {EQvBootCallbackRole::Note, &note_pair_write}},
        {QStringLiteral("note_write_progress"), {EQvBootCallbackRole::Note, &note_write_progress}},
        {QStringLiteral("note_erase_progress"), {EQvBootCallbackRole::Note, &note_erase_progress}},
        {QStringLiteral("note_check_enable"), {EQvBootCallbackRole::Note, &note_check_enable}},
        {QStringLiteral("note_check_code"), {EQvBootCallbackRole::Note, &note_check_code}},
        {QStringLiteral("read_step_on_error"), {EQvBootCallbackRole::Error, &read_step_on_error}},
        {QStringLiteral("write_step_on_error"), {EQvBootCallbackRole::Error, &write_step_on_error}},
        {QStringLiteral("erase_sector_on_error"), {EQvBootCallbackRole::Error, &erase_sector_on_error}},
        {QStringLiteral("erase_chip_on_error"), {EQvBootCallbackRole::Error, &erase_chip_on_error}},
        {QStringLiteral("update_on_failed"), {EQvBootCallbackRole::Error, &update_on_failed}},
        {QStringLiteral("step_on_finished"), {EQvBootCallbackRole::End, &step_on_finished}},
        {QStringLiteral("erase_chip_on_finished"), {EQvBootCallbackRole::End, &erase_chip_on_finished}},
        {QStringLiteral("update_on_finished"), {EQvBootCallbackRole::End, &update_on_finished}},
        {QStringLiteral("check_1"), {EQvBootCallbackRole::End, &check_1}},
        {QStringLiteral("check_3"), {EQvBootCallbackRole::End, &check_3}},
        {QStringLiteral("check_5"), {EQvBootCallbackRole::End, &check_5}},
        {QStringLiteral("check_7"), {EQvBootCallbackRole::End, &check_7}},
        {QStringLiteral("check_9"), {EQvBootCallbackRole::End, &check_9}},
        {QStringLiteral("check_11"), {EQvBootCallbackRole::End, &check_11}},
        {QStringLiteral("check_13"), {EQvBootCallbackRole::End, &check_13}},
        {QStringLiteral("check_17"), {EQvBootCallbackRole::End, &check_17}},
        {QStringLiteral("check_19"), {EQvBootCallbackRole::End, &check_19}},
    };
    return table;
}
