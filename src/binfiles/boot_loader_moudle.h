#ifndef QV_BINFILES_BOOT_LOADER_MOUDLE_H
#define QV_BINFILES_BOOT_LOADER_MOUDLE_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

#include "binfiles/boot_types.h"
#include "binfiles/formats/pair_addr_data.h"
#include "comm/comm_types.h"
#include "core/log_operate.h"

class CQvCheckBox;
class CQvCommOperate;
class CQvGlobalFunction;
class CQvIntSpinBox;
class CQvJobOwner;
class CQvLineEdit;
class CQvModuleGenerator;
class CQvOrderTurn;
class CQvMoudleBlock;
class CQvPushButton;
class CQvTextEdit;
class QComboBox;
class QGroupBox;
class QScrollArea;
class QTimer;
struct SQvControlSignal;

// The firmware-download page of a chip launcher: a scrollable form of
// control blocks generated from a layout file beside a log pane titled
// "Log Info". Through its controls the engineer erases flash sectors or the
// whole chip, reads and writes single words or blocks of words and writes
// firmware images.
//
// The page drives the chip's flash controller register by register. Each
// erase, read or write is a job of the communication queue (requester kind
// 4) built from one of twenty job templates; the templates, the memory map
// and the other tables come from the configuration in the layout file
// (CQvBootConfigReader) or from a derived page. An action template that
// ends with a status read names a check handler as its end handler: the
// check template's first operation polls the status until the controller
// is ready (at most 100 busy answers, counted per check), then its other
// operations run and report the result in the log pane.
//
// An operation (an erase of several sectors, a file write of many words)
// is a sequence of jobs posted one at a time: the next job goes out only
// when the previous one and its status check ended well. After the first
// failure nothing more of the operation is sent (no check code, no closing
// job) and the log pane shows "[Error]: <operation> stopped at addr = <a>.".
// One operation at a time runs over a communication object, whichever page
// over it asked: while it runs every such page refuses a new one with
// "System busy!" (is_board_busy).
// A job that reads or writes chip registers takes its turn in the order
// the register pages keep on them (CQvJobOrder), as the pages', scripts'
// and quick-setting page's jobs do, and the registers take what it writes
// and reads; SoC commands and boot-protocol frames go out at once. An
// operation holds its place in that order on every register its jobs and
// their status checks reach from its start to its end (CQvOrderTurn): a
// register write the engineer makes meanwhile goes out after its last
// job, not between two of its jobs.
// Before each job goes out the page checks the link (a refused job never
// answers), and a watchdog per job (steps x 4 sendings x step time-out +
// 1 s, from when the queue takes the job up) stops the operation the same
// way; answers arriving after that are ignored.
//
// Its file tools update the chip from a HEX file, a SoC application bin or
// a text file of register pairs picked into lists of recent files, and turn
// a HEX file into a bin container or a C header and a bin container into a
// C header (boot_loader_files.cpp).
//
// Threads: the page lives on the GUI thread, and no thread waits for
// another. Its jobs name the page's guard: the answer notes (step checks)
// run on the communication thread while the page cannot go and leave their
// text with the job; the error, end and check handlers run on the page's
// thread with a copy of the answer, as does comm_on_finished for the jobs
// that report their end by signal (a queued connection). At each job's end
// its note becomes the pending text, which the page shows after the job's
// own lines, job by job in order.
class CQvBootLoaderMoudle : public QSplitter
{
    Q_OBJECT

public:
    // comm and adapter_params may be null; the map is not owned.
    CQvBootLoaderMoudle(QWidget *parent, bool direct_write, bool check_code, quint8 addr_bytes, quint8 data_bytes,
                        quint16 frame_limit, const QString &user_mode, const QString &ui_version,
                        const QString &chip_model, const QString &layout_file, const QString &layout_digest,
                        CQvGlobalFunction *global, CQvCommOperate *comm, QMap<QString, quint16> *adapter_params,
                        const QList<SQvBootImageArea> &image_areas);
    ~CQvBootLoaderMoudle() override;

    // Whether an operation of the page runs: from its first job being sent
    // to the end of its last one. While it does, a new operation is refused
    // with "System busy!", so that no job of it goes out between the first
    // one's (an erase between the words of a file write, say).
    bool is_busy() const;
    // Whether an operation of any page over the same communication object
    // runs. While one does, every other page over it refuses a new
    // operation with "System busy!": one flash access is several jobs, and
    // another page's job between them would read or write another word.
    bool is_board_busy() const;

    // --- memory operations
    virtual bool read_step(quint32 address);
    virtual bool write_step(quint32 address, quint32 data);
    virtual bool read_words(quint32 address, quint32 count);
    virtual bool write_file(quint32 start, QList<quint32> words);

    // --- file tools: updates from a HEX, bin or text file, transforms
    virtual bool update_from_hex();
    virtual bool update_from_bin();
    virtual void hex_to_bin(const QString &source);
    virtual void bin_to_header(const QString &source);
    virtual void hex_to_header(const QString &source);
    bool update_from_txt();

    // Recent-file lists: one record per tool, keyed by the tool's button.
    bool select_file(const QString &combo_name, const QString &button_name, const QString &path);
    void add_recent_file(QComboBox *combo, CQvPushButton *button, const QString &path);
    bool refill_file_combo(QComboBox *combo, const QStringList &paths);
    bool file_path_of(CQvPushButton *button, QString *path) const;

    // The bytes of a HEX file in address order (pack false: one element per
    // byte), or packed into words of the data width (pack true); the start
    // address of each block when block_addresses is given. Blocks must
    // follow each other without a gap.
    bool read_hex_image(bool pack, const QString &path, QList<quint32> *image, QList<quint32> *block_addresses);
    // The application image of a SoC application bin packed into words, and
    // its start address.
    bool load_app_bin_image(const QString &path, QList<quint32> *words, quint32 *start);
    // Bytes (low 8 bits of each element) into words of the data width, least
    // significant byte first; bytes that fill no whole word go into a last
    // word filled up with 0xFF (erased flash).
    bool pack_image(const QList<int> &bytes, QList<quint32> *words) const;
    // Whether an image of kind "Boot" or "Firmware" suits the chip; a
    // firmware image gets the kind's start address.
    bool check_boot_image(const QString &kind, quint32 *start, quint32 first_address, const QList<quint32> &words);
    // One word per line, eight hexadecimal digits.
    bool read_word_lines(const QString &path, QList<quint32> *words);
    // One register address and value per line.
    bool read_pair_lines(const QString &path, QList<pair_addr_data> *pairs, QString *message) const;

    bool erase_sectors(quint32 address, quint32 count);
    bool write_check_code(const QString &kind, const QList<quint32> &words);
    bool find_erase_region(quint32 address, quint32 count, QString *region_name, QString *range_name) const;
    bool address_in_range(quint32 address, const QString &name) const;
    // Whether count words from start lie wholly in the range of their kind
    // and, where they fall in flash, in the sectors the kind's image area
    // erases.
    bool image_fits(quint32 start, int count, const QString &kind, const SQvBootImageArea &area) const;
    static quint32 calc_check_value(const QList<quint32> &words, quint32 base);

    // --- jobs
    void run_template(const SQvBootJobTemplate &job_template, bool fill, const QString &name, bool use_controls,
                      const QVector<quint32> &record, quint32 value = 0, quint32 value2 = 0);
    void fill_operations(QList<SQvBootOperation> &operations, const QString &name, bool use_controls, quint32 value,
                         quint32 value2);
    void send_template_job(const SQvBootJobTemplate &job_template, const QVector<quint32> &record);
    bool fill_job_header(SQvCommQueueParam *job, const SQvBootJobTemplate &job_template) const;
    void fill_step(SQvCommStep &step, const SQvBootOperation &operation) const;
    // A step of each enabled operation into job.
    void append_steps(SQvCommQueueParam *job, const QList<SQvBootOperation> &operations) const;
    bool write_words_direct(quint32 start, const QList<quint32> &words);
    bool write_pairs(const QList<QPair<quint32, quint32>> &pairs);
    bool send_soc_commands(const QList<SQvBootSocCommand> &commands, const QVector<quint32> &record);
    bool control_value(const SQvBootOperation &operation, quint32 *value) const;
    bool lookup_value_table(quint32 value, const QString &name, quint32 *word) const;
    bool lookup_address_table(quint32 value, quint32 *address, quint32 *word, SQvBootOperation &operation) const;

    // --- page services
    void print_line(const QString &text);
    QString get_save_file_name(QWidget *parent, const QString &caption, const QString &filter);
    bool find_region_by_size(int count, QString *kind) const;

    // The callbacks the configuration may name, by name.
    static const QvBootCallbackTable &callback_table();

    // Answer notes (a step's answer check): one line into the pending log text.
    static bool note_single_write(void *owner, SQvCommRxParam *answer);
    static bool note_single_read(void *owner, SQvCommRxParam *answer);
    static bool note_read(void *owner, SQvCommRxParam *answer);
    static bool note_erase(void *owner, SQvCommRxParam *answer);
    static bool note_pair_write(void *owner, SQvCommRxParam *answer);
    static bool note_write_progress(void *owner, SQvCommRxParam *answer);
    static bool note_erase_progress(void *owner, SQvCommRxParam *answer);
    static bool note_check_enable(void *owner, SQvCommRxParam *answer);
    static bool note_check_code(void *owner, SQvCommRxParam *answer);
    // Error handlers: one red line.
    static bool read_step_on_error(void *owner, SQvCommRxParam *answer);
    static bool write_step_on_error(void *owner, SQvCommRxParam *answer);
    static bool erase_sector_on_error(void *owner, SQvCommRxParam *answer);
    static bool erase_chip_on_error(void *owner, SQvCommRxParam *answer);
    // End handlers.
    static bool step_on_finished(void *owner, SQvCommRxParam *answer);
    static bool erase_chip_on_finished(void *owner, SQvCommRxParam *answer);
    static bool update_on_failed(void *owner, SQvCommRxParam *answer);
    static bool update_on_finished(void *owner, SQvCommRxParam *answer);
    // Check handlers: the status poll of check template N.
    static bool check_1(void *owner, SQvCommRxParam *answer);
    static bool check_3(void *owner, SQvCommRxParam *answer);
    static bool check_5(void *owner, SQvCommRxParam *answer);
    static bool check_7(void *owner, SQvCommRxParam *answer);
    static bool check_9(void *owner, SQvCommRxParam *answer);
    static bool check_11(void *owner, SQvCommRxParam *answer);
    static bool check_13(void *owner, SQvCommRxParam *answer);
    static bool check_17(void *owner, SQvCommRxParam *answer);
    static bool check_19(void *owner, SQvCommRxParam *answer);

signals:
    void m_sig_print_log(QString text, QString colour);
    void m_start_comm(SQvCommQueueParam *job, bool start);

public slots:
    void print_log(const QString &text, const QString &colour);
    void align_addr(SQvControlSignal *signal);
    void change_max_num(SQvControlSignal *signal);
    void on_btn_erase_sector_clicked();
    void on_btn_erase_chip_clicked();
    void on_btn_single_read_clicked();
    void on_btn_single_write_clicked();
    void on_btn_block_read_clicked();
    void comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user);
    void on_btn_configuraion_file_load_clicked();
    void on_btn_transform_file_load_clicked();
    void cmb_select_files_changed();
    void on_btn_update_configuraion_file_clicked();
    void on_btn_transform_file_clicked();

protected:
    // One job in flight: its user record and what the page needs to go on
    // with the operation once it ends. The job's user pointer points here.
    enum class EStage { Action, Poll, Final };
    struct SJobContext
    {
        QVector<quint32> record;  // the user record
        quint64 operation = 0;    // the operation the job belongs to
        EStage stage = EStage::Action;
        quint32 address = 0;                // named when the operation stops here
        bool address_from_step = false;     // a failed step names its own address
        std::atomic<bool> stopped{false};   // the operation stopped; the job's end is ignored
        FQvCommHandler on_error = nullptr;  // the job's own handlers
        FQvCommHandler on_end = nullptr;
        SQvBootJobTemplate check_template;  // the whole check template of a poll
        bool with_record = true;            // the check's jobs carry the record
        int polls = 0;                      // busy answers of the check so far
        QString note;                       // the last answer note of the job (communication thread)
    };
    // One job of an operation that waits for its turn.
    struct SPendingJob
    {
        SQvBootJobTemplate job_template;
        QVector<quint32> record;
        quint32 address = 0;
        bool address_from_step = false;
        std::shared_ptr<SQvCommQueueParam> prebuilt;  // a whole job built beforehand
    };
    struct SOperation
    {
        QString name;
        QList<SPendingJob> jobs;
        int next = 0;
        SJobContext *live = nullptr;  // the job in flight
        QTimer *watchdog = nullptr;
        // Its place in the register order, held from its start to its end
        // (take_turn).
        std::shared_ptr<CQvOrderTurn> turn;
    };

    // The status check of a check template after an action job or a poll:
    // busy polls again (the check's 100th busy answer gives up; each check
    // counts from its action's status read), ready runs
    // the template's other operations. False without an answer, operations
    // or job.
    bool check_status(SQvCommRxParam *answer, const SQvBootJobTemplate &job_template, SJobContext *context,
                      bool with_record);
    // Checks with template check_number after the action job that is ending.
    bool start_check(SQvCommRxParam *answer, int check_number);

    // Which controls, tables and templates the page has; a derived page may
    // fill them.
    QMap<QString, CQvLineEdit *> m_edits;
    QMap<QString, CQvIntSpinBox *> m_spin_boxes;
    QMap<QString, QComboBox *> m_combo_boxes;
    QMap<QString, CQvCheckBox *> m_check_boxes;
    QMap<QString, CQvPushButton *> m_buttons;
    QMap<QString, CQvMoudleBlock *> m_blocks;

    QVector<SQvBootJobTemplate> m_templates;
    quint32 m_soc_command = 0;
    QList<SQvBootRegion> m_regions;
    QList<SQvBootValueTable> m_value_tables;
    QList<SQvBootAddressRange> m_address_ranges;
    QList<SQvBootImageArea> m_image_areas;
    QList<SQvBootSizeClass> m_size_classes;
    QList<SQvBootFileRecord> m_file_records;
    QMap<QString, qint32> m_start_addresses;
    QMap<QString, qint32> m_expected_addresses;
    quint32 m_boot_check = 0;
    bool m_boot_check_base_set = false;  // else the "Boot" image area's check base
    quint32 m_boot_check_base = 0;
    QString m_transform_save_path;
    QString m_config_filter;

    bool m_direct_write = false;
    bool m_check_code = false;
    quint8 m_addr_bytes = 1;
    quint8 m_data_bytes = 1;
    quint16 m_frame_limit = 42;
    QString m_user_mode;
    QString m_ui_version;
    QString m_chip_model;
    QString m_layout_file;
    QString m_layout_digest;
    CQvGlobalFunction *m_global = nullptr;
    CQvCommOperate *m_comm = nullptr;
    QMap<QString, quint16> *m_adapter_params = nullptr;

    CQvTextEdit *m_log_pane = nullptr;

    // Takes the configuration over (the templates and tables).
    void apply_config(const SQvBootConfig &config);

private:
    void init_settings(bool direct_write, bool check_code, quint8 addr_bytes, quint8 data_bytes, quint16 frame_limit,
                       const QString &user_mode, const QString &ui_version, const QString &chip_model,
                       const QString &layout_file, CQvCommOperate *comm, QMap<QString, quint16> *adapter_params,
                       const QList<SQvBootImageArea> &image_areas);
    void create_layout();
    void create_log_pane(QGroupBox *group);
    void load_config();
    void init_connections();
    void log(const QString &text, EQvLogType type) const;
    // A control's value; 0 when the control is missing.
    quint32 edit_value(const QString &name) const;
    quint32 spin_value(const QString &name) const;
    // The number a count box shows, as a count (0 for a missing box).
    static quint32 shown_count(const CQvIntSpinBox *box);

    // Operations: one scope per user operation; nested operations join the
    // outermost one, which starts once it closes.
    class COperationScope
    {
    public:
        COperationScope(CQvBootLoaderMoudle *page, const QString &name) : m_page(page) { page->begin_operation(name); }
        ~COperationScope() { m_page->end_operation(); }
        COperationScope(const COperationScope &) = delete;
        COperationScope &operator=(const COperationScope &) = delete;

    private:
        CQvBootLoaderMoudle *m_page;
    };
    enum class ENext { Done, Failed, Poll, Final };
    enum class ENote {
        SingleWrite,
        SingleRead,
        Read,
        Erase,
        PairWrite,
        WriteProgress,
        EraseProgress,
        CheckEnable,
        CheckCode
    };
    // True, after the "System busy!" box, when a new operation must wait
    // for the running one: at the outermost call while an operation of this
    // page, or of another page over the same communication object, runs.
    bool refuse_while_busy();
    // Whether an operation of another page holds the communication object.
    bool board_held_by_another() const;
    // Lets the communication object go when this page holds it.
    void release_board();
    // Whether count words from address (one at least) are whole words of
    // one region of the memory map; else the red line that names the
    // address and what was asked of it ("read", "write", "erase").
    bool words_in_memory(quint32 address, quint32 count, const QString &what);
    void begin_operation(const QString &name);
    void end_operation();
    void add_pending(SPendingJob pending);
    // Values that stand for the controls of those names in a fill from the
    // controls: what an operation was given, checked and logs.
    using QvGivenControls = QHash<QString, quint32>;
    // run_template with the address that a stop of the operation names.
    void queue_template(const SQvBootJobTemplate &job_template, bool fill, const QString &name, bool use_controls,
                        const QVector<quint32> &record, quint32 value, quint32 value2, quint32 address,
                        const QvGivenControls &given = QvGivenControls());
    void fill_operations_given(QList<SQvBootOperation> &operations, const QString &name, bool use_controls,
                               quint32 value, quint32 value2, const QvGivenControls &given);
    // The operation takes its place in the queue's register order
    // (CQvJobOrder::hold_turn) on every register its jobs and their status
    // checks reach, before its first job goes out: the jobs that other
    // requesters post meanwhile on those registers wait until it ended,
    // and its own go out in its place one after another.
    void take_turn(quint64 id);
    void start_next(quint64 id);
    // Posts the operation's job: a job with register steps through the
    // queue's register order (CQvCommOperate::job_order), in the
    // operation's place there (take_turn), when there is one, else at once.
    void post(quint64 id, SJobContext *context, SQvCommQueueParam *job);
    // Hands the job to the queue once it is its turn, with its watchdog
    // (started when the queue takes the job up); stops the operation when the queue would refuse it.
    void go_out(quint64 id, SJobContext *context, SQvCommQueueParam *job);
    // Whether the job reads or writes chip registers (not only SoC commands
    // or boot-protocol frames).
    static bool has_register_steps(const SQvCommQueueParam &job);
    void stop_operation(quint64 id, quint32 address);
    void finish_operation(quint64 id);
    // The end of a job, on the GUI thread: the operation goes on, stops or
    // continues its status check with job_template.
    void job_finished(SJobContext *context, ENext next, const SQvBootJobTemplate &job_template, bool with_record);
    void finish_later(SJobContext *context, ENext next, const SQvBootJobTemplate &job_template, bool with_record);
    void show_pending();
    // Every line of the log pane goes in here. When the pane cannot take
    // the text without going past QV_BOOT_LOG_ROWS lines, the page asks
    // (once, from the event loop, never inside a job's end) whether to save
    // the log before it is cleared; what arrives meanwhile waits and goes
    // in after the clear. A progress line replaces the previous one of the
    // same kind.
    void add_log_text(const QString &text, const QString &colour, bool progress);
    void ask_log_rows();
    int watchdog_ms(const SQvCommQueueParam *job) const;
    QString value_hex(quint32 value) const;
    QString data_hex(quint32 value) const;
    // The HEX source of a transform in the container's save form; false
    // when the name is empty, the HEX file does not read, the page has no
    // adapter map or the container refuses the values.
    bool build_app_items(const QString &source, QMap<int, QVariantMap> *items);
    // Bytes of a container file as a C header (application form) at the
    // save path of the transform, with its line in the pane, which names
    // the kind of the source ("hex" or "bin").
    void save_app_header(const QString &source_kind, const QByteArray &bytes);
    quint32 boot_check_base() const;
    // The file the update tool acts on; false without the tool or a file.
    bool update_file_path(QString *path) const;
    // Where an update's words go: the image's start and the offset edit
    // while no start addresses are configured, else *start as it stands
    // unless the kind's check moves it; false when the check refuses.
    bool place_update(quint32 image_start, quint32 first_address, const QList<quint32> &words, quint32 *start);
    void post_to_page(std::function<void()> call);

    // Every job of the page ends through these (on the page's thread), which
    // call the job's own handlers and go on with the operation.
    static bool job_on_error(void *owner, SQvCommRxParam *answer);
    static bool job_on_end(void *owner, SQvCommRxParam *answer);
    static int check_number_of(FQvCommHandler handler);
    static bool run_check(void *owner, SQvCommRxParam *answer, int check_number);
    static bool note(void *owner, SQvCommRxParam *answer, ENote kind);
    static bool red_line(void *owner, const QString &text);
    static bool update_result(void *owner, bool ok);
    // Communication thread: the context of the job the queue runs now; null
    // when none or not ours.
    SJobContext *running_context() const;
    // In a handler: the context of the job that ended; null when not ours.
    SJobContext *ended_context() const;
    // The job's last note becomes the pending text.
    void take_note(SJobContext *context);

    std::unique_ptr<CQvModuleGenerator> m_generator;
    QScrollArea *m_scroll_area = nullptr;
    QGroupBox *m_log_group = nullptr;

    // The page as the owner of its jobs.
    std::shared_ptr<CQvJobOwner> m_job_owner;

    // GUI thread only.
    QString m_pending_log;
    // Lines that came while the pane was full, in order.
    struct SHeldLine
    {
        QString text;
        QString colour;
        bool progress = false;
    };
    // The pane is full: the question is on its way or up, and new lines wait
    // in m_held_lines.
    bool m_log_full = false;
    QList<SHeldLine> m_held_lines;
    QSet<SJobContext *> m_contexts;
    // The context whose end a check handler handles now.
    SJobContext *m_handling = nullptr;
    QHash<quint64, SOperation> m_operations;
    quint64 m_next_operation = 0;
    int m_scope_depth = 0;
    quint64 m_building = 0;
};

#endif
