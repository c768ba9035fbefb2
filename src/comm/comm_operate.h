#ifndef QV_COMM_COMM_OPERATE_H
#define QV_COMM_COMM_OPERATE_H

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

#include "comm/comm_types.h"
#include "comm/link_generation.h"
#include "comm/pointer_registers.h"
#include "comm/regio_relay_api.h"
#include "core/global_function.h"

class QThread;
class QTimer;
class CQvCommAdapter;
class CQvJobOrder;
class CQvRegSyncTarget;
struct SQvFirmwareImage;

// Threads, what lives in each, and who may wait for whom:
// - GUI thread: the launchers, every page, the register model with its
//   widgets, the script interpreters. No thread ever waits for it: what
//   another thread has for an object there is posted (a queued signal or
//   call, CQvJobOwner::post) and carries its own copy of any answer.
// - Communication thread: this object, its timers, the answer checks of the
//   running job's steps and the handlers of its own jobs (log-in, firmware
//   download, cache poll). It waits for no other thread's event loop: it
//   calls the adapter directly for jobs of up to 999 steps (each request is
//   bounded by its link's time-out), its signals reach other threads queued,
//   and it holds a job owner's lock only while that owner's answer check
//   runs (CQvJobOwner::run_if_alive; checks never wait for anyone).
// - Adapter thread: the adapter with its links. It runs the requests posted
//   to it by queued signal (jobs of more than 999 steps, boot steps) and
//   answers by queued call. Its lock keeps the links to one caller at a
//   time; a caller waits on it at most for the request in progress.
// - adb worker thread: the adb link's own worker. The thread that calls the
//   adb link waits for the worker to run the command; the worker never
//   waits for anyone.
// - Logger thread: the log writer, reached by queued calls.
// - Global thread pool: recording tasks, whose results reach the GUI thread
//   by queued call.
// Short waits on locks remain (a job owner letting go while its check runs,
// the synchronisation records, the adapter's lock for the launcher's adb
// queries); none of them is held while its holder waits for another
// thread. The destructor, on the GUI thread, waits for the communication
// thread to end after the request in flight, which its link's time-out
// bounds.
//
// The communication object of a chip launcher: the one place through which
// every page talks to the chip. It keeps a first-in, first-out list of
// jobs, runs them one at a time and step by step through the adapter (which
// it creates and owns), checks each answer, resends a failed step up to
// three times (alone, or, for a step on a register that moves a pointer,
// from the step that sets the pointer: add_pointer_register, or the job's
// pointer_registers), reports
// progress, status and the end of each job, keeps register objects in step
// with the answers, and logs the link in when a device comes (identity
// check of the bridge's firmware).
//
// Requesters post jobs with a queued signal connected to start_comm, or
// call start_comm from their own thread, which decides at once whether the
// job is taken. They hear of the end through m_comm_finished (queued), or
// through the job's handlers: a job that names its owner's guard
// (SQvCommQueueParam::owner_guard) has them run on the owner's thread with
// a copy of the answer, and not at all once the owner is gone; a job
// without one (the object's own jobs) has them called in the communication
// thread. Answers cross threads as values: a receiver of m_comm_finished
// (or m_message_request) in another thread reads its own copy of the answer
// during its slot, valid whatever the queue does meanwhile, however the
// connection was made (see QvAnswerPtr); a receiver that keeps an answer
// beyond its slot copies it. The state queries read atomic flags, and
// reset, append_step(s), change_comm_type and the poll timer calls made
// from another thread are queued into the communication thread.
//
// Jobs of up to 999 steps call the adapter directly from the communication
// thread; longer jobs and every boot step reach the adapter by queued
// signal. Steps run one after another from a loop (no stack level per
// step) that hands the thread back to its other events after a few steps,
// and while a step waits for its delay or for a queued answer, so that a
// stop, a reset or a new job is seen inside a long job.
//
// Link generations. Which link a job ran on is a number, the link
// generation (CQvLinkGeneration), that changes when something happens to
// the link: as a link gives the answer that its device is lost (in the
// thread that hears it, before another device can be opened: a device
// pulled, another one or the same one plugged again, is another link), at
// every plug answer the queue acts on that brings the link up, every link
// switch and every reset. The link and the chip connection end with their
// generation at once, before the queue hears of the loss. The queue stamps
// each job with the generation when it takes it and again when the job
// starts (a job taken on a link that has ended since starts only when it
// still passes, else it ends as failed unsent), and gives it back with the
// end (SQvJobEnd::link_generation, for
// the handlers of a job that names its owner's guard). An end whose
// generation is no longer link_generation() comes from a link that has gone
// since, with another board perhaps in: its requester lets it change
// nothing. The requester compares two records of what happened (the job's
// stamp, the current generation); the link's state when the end arrives
// (is_link_established) proves nothing, since a new board logs in the same
// way. set_chip_connected(connected, generation) sets the flag only while
// that generation is the current one, decided under the lock that each
// change of generation takes, so a Connect whose end stood a moment ago
// cannot outlive a reset that came since. A job is taken for the device
// generation of that moment: a requester's for the device there, the
// queue's own (a log-in, an enter-boot, a download, a verify) for the
// device whose answer, end or question brought it about. A job whose
// device was lost before it starts ends unsent ("Communication reset"),
// whatever device is there by then, and every request a job sends carries
// its device generation: one for a device that was lost since is never
// sent (the queue fails the job before it, the adapter refuses a request
// already on its way), so nothing made for one
// device reaches the next.
//
// Chip connections. A Disconnect ends the chip connection, and so does the
// end of its link (CQvLinkGeneration records each end on the process's
// connection clock; a job carries the clock's reading from when it was
// made, SQvCommQueueParam::asked_at). A job that needs the chip connection
// sends nothing once the connection it was asked for on ended: the
// running job fails before its next step ("Communication reset"), a job
// waiting in the queue fails when its turn comes, and one handed over
// later (it waited in the registers' order) is refused, also when the
// chip was connected again in between. A job started on one connection
// never sends on a later one.
//
// Sound behaviour where the plain rules would stall or corrupt:
// - a held step (hold not 0) ends its job as failed at once;
// - reset ends the running job as failed exactly once; answers that still
//   arrive for it are dropped; each waiting job ends as failed too, through
//   its handlers, and is freed; a job that one of these handlers posts is
//   taken after the reset and runs;
// - a job taken in another thread is judged again in the communication
//   thread; one that no longer passes ends as failed, sending nothing;
// - the step's delay is a timer, so the thread stays responsive meanwhile;
// - a job whose owner is gone ends before its next sending, without a
//   handler.
class CQvCommOperate : public QObject
{
    Q_OBJECT

public:
    // The adapter parameters, steps and the firmware table are as the
    // records say. addr_stride: address distance of consecutive registers;
    // max_payload, next_timeout: the USB link's settings (64 and 1 in the
    // launchers); dll_path, guid, config: the driver-bridge client's. The
    // parent must be null: the object moves into its own thread.
    CQvCommOperate(QObject *parent, CQvGlobalFunction *global, const QvFirmwareTable &fw_table, quint8 addr_stride,
                   quint16 max_payload, quint16 next_timeout, const QString &dll_path, GUID guid,
                   SQvBridgeConfig config);
    // Ends the communication thread (after the request in flight; a running
    // job stops between two steps) and the adapter's, then frees every job
    // and record. Safe from any thread, whatever the jobs and threads are
    // doing: nothing is posted into a thread to end it (see the .cpp). From
    // the communication thread itself the thread ends after the event in
    // hand.
    ~CQvCommOperate() override;

    // --- state, readable from any thread
    bool is_idle() const { return m_idle.load(); }
    bool is_link_established() const { return m_link->link_up(); }
    // Whether a job with these parameters reaches the device the others
    // name: the numbers their frames put on the bus agree, each in the bits
    // its own frame carries (CQvCommAdapter::register_device_bits).
    bool reaches_device(const QvAdapterParams &job, const QvAdapterParams &other) const;
    bool is_chip_connected() const { return m_link->chip_connected(); }
    // The launcher's connect sequence succeeded, or the engineer
    // disconnected the chip (false: the connection ends, and every job
    // asked for on it with it). Any thread: the flag changes at once, and
    // again in the communication thread after the calls queued there
    // before (a reset asked for first does not undo it).
    void set_chip_connected(bool connected);
    // The same, only while the link generation is still the given one (the
    // one the launcher's connect sequence ran on): false, the flag
    // untouched, when the link changed since. Any thread; it takes effect
    // at once.
    bool set_chip_connected(bool connected, quint64 generation);
    // The generation of the link in use (see above). Any thread.
    quint64 link_generation() const { return m_link->current(); }
    // True while no usable device is there, as the link found after the
    // last device event or link switch, or said in its last plug answer.
    bool is_device_absent() const { return m_device_absent.load(); }
    // True from a bridge firmware download being asked for until the bridge
    // reports a matching firmware (it goes and comes meanwhile), the upgrade
    // is declined or given up, or another device is plugged.
    bool is_firmware_updating() const { return m_upgrade_requested.load(); }
    // The adapter's current interface number (g_protocol_types).
    int get_comm_type() const;
    quint8 addr_stride() const { return m_addr_stride; }
    // The adapter, for the launcher's queries (is_device_open and the adb
    // services).
    CQvCommAdapter *adapter() const { return m_adapter; }

    // The reason the queue would refuse the job now ("communication link
    // not established.", "chip connection not established.", "invalid
    // communication." or, for a job that needs the chip connection and was
    // made before the connection in use ended, "Communication reset"),
    // empty when it would take it. Any thread.
    QString refusal(const SQvCommQueueParam &job) const;

    // While a handler of a job that names its owner's guard runs on the
    // owner's thread: the job's user pointer and the step it ended at. Null
    // on any thread outside such a handler.
    static const SQvJobEnd *ended_job();

    // --- the running job, for answer checks and the handlers of jobs
    // without an owner's guard (communication thread only)
    // The running job (also while its end callbacks run); null when none.
    const SQvCommQueueParam *current_job() const;
    quint32 current_step_index() const { return m_step_index; }
    // The step being sent; null when no job runs.
    const SQvCommStep *current_step() const;

    // --- registers that move a pointer
    // The chip's settings name a pointer-moving register: on device, every
    // read or write of data_register moves the pointer a write of
    // address_register sets; the chip reads register addresses in the byte
    // order addr_endian ("addr_endian": 0 little-endian, else big-endian).
    // From then on no step of any job that reaches data_register of that
    // device, in whichever order the job sends its addresses, is sent again
    // alone: after a failed answer its job is sent again from the step that
    // sets the pointer, or, when the job holds none before it, fails and
    // says so, in its end's message too (CQvPointerRegisters). A job that
    // carries such registers
    // (SQvCommQueueParam::pointer_registers) names them the same way when
    // it is handed to start_comm, taken or not; a job without steps that
    // names some only names them (refused without a warning). Any thread;
    // it holds for every step that fails afterwards.
    void add_pointer_register(quint16 device, quint32 data_register, quint32 address_register,
                              quint16 addr_endian = 0);
    // For each run of a register step of a job with these adapter
    // parameters (a read or write; each entry of a list read), whether it
    // starts at a data register that moves a pointer: all its words go
    // through that one register (CQvPointerRegisters::data_register_runs).
    // Any thread.
    QList<bool> data_register_runs(const SQvCommStep &step, const QvAdapterParams &job) const;

    // --- register synchronisation
    // The object that writes answers into the registers (null: none). The
    // target must be a QObject; records go to it in its thread. True.
    bool set_auto_layout(CQvRegSyncTarget *layout);
    // The order of the jobs on the chip's registers that the target keeps
    // (CQvJobOrder), for requesters that cannot see the registers; null
    // without a target, or when it keeps none. GUI thread (the target's).
    CQvJobOrder *job_order();
    // The oldest synchronisation record into *record; false (record
    // untouched) when there is none. Any thread.
    bool take_sync_record(SQvRegSyncRecord *record);

    // --- link
    bool set_comm_param(QMap<QString, QString> *params);
    bool change_comm_type(int comm_type);
    bool check_wireless_adb(QString *error, bool *final_failure);
    bool enter_wired_adb();
    bool enable_adb_logout(bool enabled);

    // --- the running job's steps
    // Appends to the running job. False when no job runs. From another
    // thread the append is queued (and dropped when the job ended first).
    bool append_step(const SQvCommStep &step);
    bool append_steps(const QList<SQvCommStep> &steps);

    void start_poll_timer();
    void stop_poll_timer();

    // Link and chip flags cleared, synchronisation records dropped, the
    // running job and every waiting job ended as failed ("Communication
    // reset"), the queue idle; with emit,
    // m_dev_changed(false, 0). From another thread it is queued.
    void reset(bool emit_dev = true);

    // The firmware identity check of a login answer (the login step's answer
    // check); owner is the communication object.
    static bool login_check_answer(void *owner, SQvCommRxParam *answer);

    // Chooses the first firmware table entry of this version and, when its
    // file passes the check, has the bridge restart into its boot loader for
    // the download. True when the version is already the chosen one or the
    // download was asked for. Any thread; the choice is made in the
    // communication thread.
    bool select_firmware(const QString &name);

signals:
    void m_comm_schedule_changed(uchar progress);
    void m_comm_status_changed(bool ok, const QString &status);
    // The answer is declared QvAnswerPtr (an SQvCommRxParam*): receivers in
    // other threads get their own copy, however they connected.
    void m_comm_finished(bool ok, EQvParentType parent, QvAnswerPtr answer, void *user);
    void m_synchronize_regs();
    void m_operate_regs(SQvRegBaseParam *request, QvAdapterParams *params);
    void m_control_global(QList<quint32> *data, SQvGlobalAdapterParam *param);
    void m_control_boot(SQvBootBaseParam *request, QvAdapterParams *params);
    void m_control_soc(SQvSocBaseParam *request, SQvSocAdapterParam *param);
    void m_fw_changed(const QString &version);
    void m_dev_changed(bool linked, ushort protocol = 0);
    void m_message_request(SQvMessageParam *message, QvAnswerPtr answer);
    void sig_is_booting();
    void sig_wire_enter_in_wireless_mode();

public slots:
    // Accepts (copies and queues) or refuses the job; deletes it in every
    // case. Any thread: the queue's state now decides, and a job taken from
    // another thread is queued in the communication thread.
    bool start_comm(SQvCommQueueParam *job, bool start = true);
    // Sends the current step of the running job.
    void send_comm_command();
    // An answer of the adapter: a plug answer (log-in and log-out), or the
    // answer to the step in flight.
    void comm_on_received(SQvCommRxParam *answer);
    // A device came (true) or went (false): log the adapter in or out.
    void device_on_changed(bool plugged);
    // The user's answer to a question of the firmware check (the answer
    // record that came with the question): an accepted upgrade starts the
    // download, anything else leaves the link down. Only the answer to the
    // open question counts, and only while the device it was asked for is
    // still plugged; one that comes while a job runs is acted on once the
    // queue is idle.
    void message_on_changed(EQvMessageValue value, SQvCommRxParam *answer);
    // Posts one cache poll job.
    void get_cache_data();

private:
    enum class ENext { None, SendStep, StartJob };

    bool in_comm_thread() const;
    // The job needs the chip connection and was made before the chip
    // connection in use ended (SQvCommQueueParam::asked_at).
    bool asked_on_ended_connection(const SQvCommQueueParam &job) const;
    bool running_job_is_quiet() const;
    // Runs the pending work (steps, job starts) until a step waits, or
    // until the turn is over and the rest is posted (continue_later).
    void drive();
    void continue_later();
    // Copies and queues a job that was taken.
    void enqueue(SQvCommQueueParam *job, bool start);
    void count_waiting();
    // Ends the running job without a handler or signal: its owner is gone.
    void drop_job();
    void schedule(ENext next);
    void start_next_job();
    void go_idle();
    void retire_current_job();
    void send_current_step();
    void dispatch_step();
    void handle_step_answer(const SQvCommRxParam &answer);
    bool answer_is_good(SQvCommRxParam *answer);
    void synchronize(const SQvCommRxParam &answer);
    void finish_job(bool ok);
    // Reports the end of a job (the answer is m_answer) through
    // m_comm_finished or its handler.
    void report_job_end(SQvCommQueueParam *job, bool ok, quint32 step_index);
    // Ends jobs that were taken but never started as failed with the
    // message, oldest first, and frees them.
    void end_unstarted_jobs(QList<SQvCommQueueParam *> jobs, const QString &message);
    void end_unstarted_job(SQvCommQueueParam *job, const QString &message);
    void fail_job(const QString &message);
    // Fails the running job when link settings changed where its requests
    // go (CQvCommAdapter::target_changes) since its first step went out:
    // its later steps, or the answer in hand, may be another chip's.
    bool fail_if_target_moved();
    // The device the running job's register steps reach: the one its
    // parameters name ("dev_addr") in the bits the link carries
    // (CQvCommAdapter::register_device_bits).
    SQvDeviceReach job_device() const;
    // A plug answer, the number-th the link gave (CQvCommAdapter::plug_answers).
    void on_plug_answer(const SQvCommRxParam &answer, quint64 number);
    // The link is one over a bridge board (IIC, SPI or MIPI).
    bool bridge_link() const;
    // Takes the device-absent flag from the bridge link's open board.
    void record_device_state();
    // An answer the adapter gave: to a request it ran by signal
    // (from_request), or a plug answer; plugs: the plug answers the link had
    // given then.
    void on_adapter_answer(const SQvCommRxParam &answer, bool from_request, quint64 plugs);
    // The device generation a job taken in this thread now is made for: the
    // one set for what is acted on (m_made_for), else the running job's,
    // else the one there now.
    quint64 device_made_for() const;
    // A job of the object itself (login, firmware): runs without link and
    // chip connection, requester 0, ends through its callbacks.
    SQvCommQueueParam *new_own_job();
    void post_login_job(quint16 ui_protocol);
    bool check_firmware(SQvCommRxParam *answer);
    bool ask_to_upgrade(const QString &name, SQvCommRxParam *answer);
    void give_up_upgrade();
    // A new plug (or link): the open question and the upgrade state belong
    // to the device that was there, unless the bridge was sent away by the
    // upgrade itself, or left while its download ran and comes back in its
    // boot loader.
    void new_plug(bool logged_in, bool boot_loader);
    void end_upgrade();

    // Bridge firmware download (comm_operate_firmware.cpp).
    SQvFirmwareEntry chosen_firmware() const;
    void choose_firmware(const SQvFirmwareEntry &entry);
    bool check_firmware_file(SQvFirmwareImage *image);
    void request_message(EQvMessageType type, const QString &title, const QString &text, SQvCommRxParam *answer);
    void firmware_not_matched();
    bool question_is_open(quint64 number) const;
    void act_on_answer(EQvMessageValue value);
    void act_on_waiting_answer();
    SQvCommQueueParam *new_boot_job();
    void run_boot_sequence();
    void check_boot_information(const SQvCommRxParam &answer);
    void post_enter_boot_job();
    void post_start_job();
    void post_verify_and_start();
    static bool boot_information_end(void *owner, SQvCommRxParam *answer);
    static bool download_end(void *owner, SQvCommRxParam *answer);
    static bool download_error(void *owner, SQvCommRxParam *answer);
    static bool verify_end(void *owner, SQvCommRxParam *answer);
    static bool enter_boot_error(void *owner, SQvCommRxParam *answer);
    static bool boot_error(void *owner, SQvCommRxParam *answer);
    static bool verify_error(void *owner, SQvCommRxParam *answer);
    void do_reset(bool emit_dev);
    // The link changed (a plug answer acted on, a link switch, a reset):
    // the new generation.
    quint64 next_link_generation();
    void report_answer(const SQvCommRxParam &answer);
    // The log line of a register read, write or list read.
    static QString register_request_text(const SQvCommStep &step);
    void expect_signal_answer();
    static bool poll_check_answer(void *owner, SQvCommRxParam *answer);
    void log(const QString &text, EQvLogType type, bool display, bool force = false);

    CQvGlobalFunction *m_global;
    QvFirmwareTable m_fw_table;
    quint8 m_addr_stride;
    CQvCommAdapter *m_adapter = nullptr;
    QThread *m_thread = nullptr;

    std::atomic<bool> m_idle{true};
    // The link generation with the link and chip flags: the adapter's, which
    // moves it as a link loses its device.
    CQvLinkGeneration *m_link = nullptr;
    std::atomic<bool> m_device_absent{false};
    bool m_progress_on = true;
    bool m_status_on = true;
    bool m_queued_mode = false;
    bool m_emit_field_signals = true;

    // The chip registers whose steps are never sent again alone.
    CQvPointerRegisters m_pointer_registers;
    quint8 m_resend_count = 0;
    // The step whose failed answer the resends counted in m_resend_count are
    // for; the steps a restart sends again before it leave the count.
    quint32 m_resend_step = 0;
    quint32 m_step_index = 0;
    // Which sending of the current step went out last (CQvStepsSent; 0:
    // the job counts none).
    quint32 m_step_sending = 0;
    quint32 m_step_count = 0;
    QList<SQvCommQueueParam *> m_jobs;
    // The size of m_jobs, for refusals decided in other threads.
    std::atomic<int> m_waiting_jobs{0};
    SQvCommQueueParam *m_current_job = nullptr;
    // The current job still runs (not ended, not reset).
    bool m_job_running = false;
    // The device generation the running job began on (CQvLinkGeneration):
    // its requests are for that device only.
    quint64 m_job_device = 0;
    // While a job's end is reported, a plug answer, a firmware choice made
    // in another thread or the answer to a question is acted on: the device
    // generation that the jobs taken meanwhile are made for (0: none set).
    quint64 m_made_for = 0;
    // CQvCommAdapter::target_changes when the running job's first step went
    // out; none before.
    std::optional<quint64> m_job_target;
    // The jobs of the requests by signal that are out, in the order they
    // went (the adapter answers them in that order), recorded as each goes
    // and taken as its answer comes. A job ended meanwhile (by reset) stays
    // here, the list's own, until its answer came: the adapter still reads
    // its parameters; that answer is dropped.
    QList<SQvCommQueueParam *> m_requests_out;
    // Generation of the running job; every job start and every end by reset
    // gives a new one, so late work for an earlier job is recognised.
    quint64 m_generation = 0;
    // The running job waits for the answer of a request by signal.
    bool m_awaiting_answer = false;
    // The answer the queue works on: copies of the adapter's answers.
    SQvCommRxParam m_answer;
    // The plug answers the link had given when m_answer came.
    quint64 m_answer_plugs = 0;
    // The plug answers the link had given when it was found up (its log-in
    // answered, or a link without log-in reported its device): those are
    // of older plugs and change nothing while it stays up.
    quint64 m_link_plug = 0;
    // The number of the latest plug answer acted on: a loss heard during a
    // request is acted on after the answers queued before it, and one
    // older than an answer acted on is of a device the link no longer holds.
    quint64 m_plug_acted_on = 0;

    ENext m_next = ENext::None;
    bool m_driving = false;
    bool m_continue_posted = false;
    std::atomic<bool> m_stopping{false};
    QTimer *m_delay_timer = nullptr;
    // The step whose delay the timer counts (its job's generation and its
    // index), recorded when it starts.
    struct SDelayedStep
    {
        quint64 generation = 0;
        quint32 step_index = 0;
    };
    SDelayedStep m_delayed_step;

    QMutex m_sync_lock;
    QList<SQvRegSyncRecord *> m_sync_records;
    QMutex m_layout_lock;
    CQvRegSyncTarget *m_layout = nullptr;
    QPointer<QObject> m_layout_object;

    QTimer *m_poll_timer = nullptr;
    SQvCommStep m_poll_step;
    QvAdapterParams m_poll_params;
    QList<QList<quint32>> m_poll_cache;

    // Login and firmware check.
    QString m_version_text;
    // The chosen entry: written in the communication thread under the lock,
    // read there without it, elsewhere with it.
    mutable QMutex m_fw_lock;
    QString m_fw_version;
    QString m_fw_file;
    QString m_fw_md5;
    std::atomic<bool> m_upgrade_requested{false};
    // A firmware chosen while an upgrade was on its way: downloaded next,
    // when the board comes back running another one.
    QString m_next_firmware;
    quint8 m_upgrade_attempts = 0;
    quint8 m_jump_count = 0;
    quint32 m_last_plug_state = 3;
    // The bridge board as the last plug answer found it.
    enum class EBoard { Absent, Application, BootLoader };
    EBoard m_board = EBoard::Absent;
    // The board's flash may hold part of an image: a download was posted
    // and no whole image has been checked (E4) since, nor has a board come
    // up running its application. Such a board is never started (E5)
    // without its image being checked first.
    bool m_flash_incomplete = false;
    // The board left while its download ran. Until a board logs in, the
    // question asked about the cut download stands (and so does the
    // upgrade once accepted); a board that comes back in its boot loader is
    // taken as that board.
    bool m_cut_board_expected = false;
    // Each plug answer (a device logged in or out) and each link switch is
    // a new plug; its number.
    quint64 m_plug = 0;
    // The bridge was sent away by the upgrade (into its boot loader, or out
    // of it after a download): its next log-out and log-in are the same
    // device coming back, not a new one.
    bool m_return_expected = false;
    // The question to the user that is open: its number (0: none) and the
    // plug and the device generation it was asked for. Its answer brings
    // the number back.
    struct SQuestion
    {
        quint64 number = 0;
        quint64 plug = 0;
        quint64 device = 0;
    };
    SQuestion m_question;
    quint64 m_questions_asked = 0;
    // An answer to the open question that came while a job ran.
    struct SWaitingAnswer
    {
        bool waiting = false;
        EQvMessageValue value = QV_MESSAGE_NO_ANSWER;
        SQvCommRxParam answer;
    };
    SWaitingAnswer m_waiting_answer;

    // Where the adapter's answers are posted; cleared before destruction.
    struct SAnswerPost;
    std::shared_ptr<SAnswerPost> m_answer_post;
};

#endif
