#ifndef QV_SENSOR_SENSOR_BASE_LAUNCH_H
#define QV_SENSOR_SENSOR_BASE_LAUNCH_H

#include "launcher/chip_launch.h"
#include "registers/chip_register.h"
#include "sensor/sensor_channel_links.h"
#include "sensor/sensor_chip_record.h"
#include "sensor/sensor_control_command.h"
#include "sensor/sensor_graph_config.h"
#include "sensor/sensor_graph_groups.h"
#include "sensor/sensor_graph_settings.h"
#include "sensor/sensor_launch_types.h"
#include "sensor/sensor_linkage.h"
#include "sensor/sensor_record_plan.h"
#include "sensor/sensor_recorder.h"
#include "sensor/sensor_sequence.h"

#include <QDomElement>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QFormLayout;
class QLabel;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QTimer;

class CQvAutoLayout;
class CQvChipRegField;
class CQvChipRegister;
class CQvComboBox;
class CQvCustomGraphModule;
class CQvDataGraphModule;
class CQvDialog;
class CQvLabel;
class CQvSensorGraphicModule;
class CQvXmlOperate;

// The main window of the capacitive-sensor tool and the base of the
// chip-specific sensor launchers. Its start-up runs in two steps
// (start_log, then start_application) and builds no chip page: once the
// chip is known (the launcher's name is a chip name, or the engineer picks
// one in the chip-choice dialog) the chip's pages load as modules behind a
// progress dialog. A chip launcher supplies the chip's particulars through
// the protected settings and the virtual hooks; with their defaults the
// launcher builds the register page and, in debug mode, the quick-setting
// page.
class CQvSensorBaseLaunch : public CQvChipLaunch
{
    Q_OBJECT

public:
    // A module handler: takes the error text, false stops the loading.
    using module_handler = bool (CQvSensorBaseLaunch::*)(QString &);
    struct SLoadingStep
    {
        quint32 weight = 0;
        module_handler handler = nullptr;
    };

    // Starts a program detached from this one; replaced by the tests.
    using FQvDetachedStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
    static FQvDetachedStarter set_detached_starter(FQvDetachedStarter starter);
    // Tells the application to quit; replaced by the tests (a quit without
    // a running event loop would end every later loop of the process).
    static std::function<void()> set_application_quitter(std::function<void()> quitter);
    static void quit_application();
    static bool start_detached(const QString &program, const QStringList &arguments);

    // The module handlers in loading order, with their weights.
    static const QList<SLoadingStep> module_handlers;
    // The help-menu entries and the launcher operations they run.
    static const QMap<QString, CQvChipLaunch::control_slot> help_menu_slots;
    // User-mode texts (lower case) and their levels, in look-up order.
    static const QList<SQvSensorUserLevel> user_levels;

    CQvSensorBaseLaunch(QWidget *parent, const QString &name, const QString &version, const QString &release,
                        const QString &user_mode, const QString &extra, quint16 usb_report_size,
                        quint16 usb_follow_up_wait);
    ~CQvSensorBaseLaunch() override;

protected:
    // An accepted close lets the record task in flight end and starts no
    // other: the window goes once control is back in the event loop, its
    // derived parts before this one. Code that deletes a launcher directly
    // closes it first.
    void closeEvent(QCloseEvent *event) override;

public:
    // --- start-up
    // Log and central splitter; on a failure a warning box and the
    // application told to quit.
    bool start_log();
    // Everything else, up to the welcome line; hides the base's generic
    // start-up.
    bool start_application();

    // Finds, checks and loads the sensor configuration XML.
    bool load_register_config(const QString &name);
    // Selects a work mode in "cmb_work_mode" without running its command.
    void set_work_mode_combo(const QString &text);
    // The tool bar's "cmb_work_mode"; null without one.
    QComboBox *work_mode_box() const;
    // The name is an item of "cmb_work_mode" (case ignored).
    bool is_work_mode(const QString &name) const;
    // A command of such a name was handed to the queue and has not ended.
    bool work_mode_pending() const;
    // "cmb_work_mode" shows the mode the chip holds (current_mode), unless
    // a later work mode is on its way.
    void show_current_mode();
    // The chip took the command: a work mode is the mode it holds now
    // (current_mode), shown unless a later work mode is on its way.
    void take_mode(const QString &command);
    // The element's children in the document as it was loaded and checked
    // (the file is not read again); empty for a document never loaded.
    QList<QDomElement> reload_child_elements(CQvXmlOperate *document, const QDomElement &element);

    // --- chip choice and module loading
    bool show_chip_dialog(bool show);
    void set_chip_name(const QString &name);
    // Loads the chip's modules, once per chip (see lifecycle.loading).
    bool load_modules();
    bool show_loading_dialog(bool show);
    void finish_loading(bool ok, const QString &error);

    // --- module pages
    bool init_register_page(QString &error);
    bool init_quick_setting_page(QString &error);
    void register_mode_fields();
    void register_channel_fields();
    void register_channel_status_fields();
    bool add_channel_labels();
    // The form row of a field, building the group page that holds the field
    // when that page has not been shown yet (group pages are built on first
    // show); null for a field of no group.
    static QFormLayout *field_form(CQvAutoLayout *layout, CQvChipRegField *field);
    void create_data_graph_page(const SQvSensorGraphSettings &settings, const SQvSensorGraphConfig &config);
    void init_refresh_interval_box();
    bool update_quick_setting_interval();
    // Turns the graph configuration into the chart and lamp records of the
    // data graph page.
    void build_graph_lists(const SQvSensorGraphConfig &config, QList<SQvGraphChartInfo> &charts,
                           QList<SQvGraphStatusInfo> &statuses);

    // --- overrides of the base's hooks
    void tab_changed_handler(int index) override;
    bool save_file(const QString &path, QString &error) override;
    bool close_handler(QString &reason) override;
    void connect_handler(bool connect) override;
    bool comm_switch_check(int link, QString &reason) override;
    void comm_switched_handler(int link) override;
    void device_changed_handler(bool plugged, quint16 device) override;
    void reset_handler() override;
    void comm_finished_handler(bool ok, SQvCommRxParam *answer) override;
    void message_begin_handler(EQvMessageType kind) override;
    void message_end_handler(EQvMessageType kind, EQvMessageValue answer) override;
    void progress_handler(qlonglong progress) override;
    bool save_json_handler(const QString &path, QString &error) override;
    // The slider configuration C source of the layout editor's widgets.
    bool export_c_source(const QString &path, QString &error);
    void slot_wire_enter_in_wireless_mode() override;
    // Sends nothing while the controls take values the chip holds.
    void write_field(CQvChipRegField *field, SQvControlSignal *value) override;

    // --- hooks of the sensor launcher, in this order
    virtual bool create_loading_process(quint32 chip_id, const QString &chip_text);
    virtual bool register_module_check(SQvSensorRegisterModule &record);
    virtual bool quick_setting_module_check();
    virtual bool bootloader_module_check(SQvSensorModuleRecord &record);
    virtual bool graph_module_check(SQvSensorGraphSettings &settings, SQvSensorGraphConfig &config);
    virtual bool mode_fields_check(QList<SQvSensorLinkage> &records);
    virtual bool channel_fields_check(SQvSensorChannelModes &settings);
    virtual bool channel_status_check(SQvSensorChannelStatus &texts);
    virtual bool status_refresh_check(SQvSensorRefreshBox &settings);
    virtual bool connect_error_operation(void *owner, SQvCommRxParam *answer, QString &error);
    virtual bool connect_end_operation(void *owner, SQvCommRxParam *answer, QString &error);
    virtual bool reset_error_operation(void *owner, SQvCommRxParam *answer, QString &error);
    virtual bool reset_end_operation(void *owner, SQvCommRxParam *answer, QString &error);
    virtual bool mode_error_operation(void *owner, SQvCommRxParam *answer, const QString &command, QString &error);
    virtual bool mode_end_operation(void *owner, SQvCommRxParam *answer, const QString &command, QString &error);
    virtual bool reading_finished_handler(SQvCommRxParam *answer);
    virtual bool clear_cache_operation();
    virtual void write_record_header();
    virtual QString build_record_line(const QMap<quint16, QList<quint32>> &snapshot, const QString &time);
    virtual bool refresh_state_handler(bool running);
    virtual bool create_bootloader_page(const SQvSensorModuleRecord &record, QString &error);
    virtual void link_changed_handler(int link);
    virtual bool control_command_check();
    virtual bool graph_page_created_handler();
    virtual bool chip_chosen_check();
    virtual bool reading_processed_handler();
    virtual bool chip_dialog_handler();
    virtual bool pages_created_handler();

    // --- state, read by the chip launchers and the tests
    bool chip_identified = false;
    bool module_tabs = false;
    bool custom_graph_wanted = false;
    bool refresh_running = false;
    bool refresh_requested = false;
    bool refresh_all_groups = false;
    bool global_reading = false;
    bool range_reading_off = false;
    bool status_reading = false;
    bool cache_clear_pending = false;
    bool first_record_pending = false;
    bool reset_to_defaults = false;
    bool sequence_flag = false;

    QList<SQvSensorChipChoice> chip_choices;
    QStringList candidate_chips;
    quint8 channel_count = 0;
    quint32 selected_chip_id = 0;
    QString chip_name;
    QString chip_family;
    QList<SQvSensorChipRecord> chip_records;

    quint8 user_level = 0;
    quint32 user_mask = 0;

    QString current_mode;
    QList<SQvSensorControlCommand> control_commands;
    QStringList pending_commands;
    QList<SQvSensorLinkage> mode_fields;
    QMap<QString, CQvChipRegField *> linkage_source_fields;

    QPointer<CQvDialog> chip_dialog;
    CQvXmlOperate *sensor_config = nullptr;
    QPointer<CQvDataGraphModule> data_graph_page;
    QPointer<CQvCustomGraphModule> custom_graph_page;
    QPointer<CQvSensorGraphicModule> layout_editor_page;
    QPointer<QProgressDialog> loading_dialog;
    QWidget *current_page = nullptr;
    QPointer<CQvTab> own_tabs;
    QPointer<QLabel> lbl_chip_name;
    QPointer<QPushButton> btn_reset;
    QPointer<QPushButton> btn_wifi;
    QPointer<QSpinBox> refresh_interval_box;
    // Those whose field has no form row have no parent: the launcher owns
    // them.
    QList<QPointer<CQvLabel>> channel_status_labels;

    // Settings of the chip launcher.
    QString cn_guide_path;
    QString cn_guide_md5;
    QString en_guide_path;
    QString en_guide_md5;
    QStringList editor_field_templates;
    QString record_folder;
    QString record_name_part;
    QString record_suffix;
    // The JSON register files' texts and their registers per file.
    QString json_hw_platform;
    QString json_soc_id;
    QString json_sensor_name;
    QString json_version;
    QString json_type;
    QString json_enable_data;
    quint32 json_regs_per_file = 0;
    SQvSensorGraphSettings graph_settings;
    SQvSensorGraphConfig graph_config;
    SQvSensorRefreshBox refresh_box;
    SQvSensorChannelModes channel_modes;
    SQvSensorChannelStatus channel_status;

    QList<SLoadingStep> loading_steps;
    QList<quint8> loading_percents;
    // The loading dialog's bar, which the progress goes to.
    QPointer<QProgressBar> loading_bar;

    // The launcher's lifecycle, in one place. Each member is recorded where
    // its event happens, never taken from other values: which chip the
    // page values stand for, what a job's end may still change.
    enum class ELoadingPhase { not_started, running, ended };
    struct SLifecycle
    {
        // The engineer's actions on the chip's connection, counted as they
        // happen: each Connect and Disconnect begins a new one. A Connect,
        // Reset or command job carries the one it was started in (as its
        // user pointer), and the queue stamps it with the link generation
        // it ran on, which changes whenever the link goes or comes, at a
        // link switch and at a queue reset. Its end stands while no newer
        // action began and the link is the one it ran on
        // (ended_job_on_current_link); one that no longer stands changes no
        // flag, logs no success and loads nothing (a good Reset to defaults
        // still shows the defaults the chip holds while that chip is the
        // one linked, and a good mode change the mode it holds; a failed
        // mode change still puts the mode box back).
        // A Connect whose end reaches the launcher after an unplug, or
        // after an unplug and another board's log-in, connects nothing.
        quintptr action = 0;
        // A chip was chosen (its name the launcher's own, or a button of
        // the chip-choice dialog): a Connect before it loads no pages.
        bool chip_chosen = false;
        // The loading of the chip's pages (load_modules, or the chip's own
        // loading process): one per chip. A request to load while it runs
        // joins it; one after it ended has its result.
        ELoadingPhase loading = ELoadingPhase::not_started;
        bool loading_ok = false;
        // The reading job of the graph loop the queue holds (its user
        // pointer, 0 for none): one at a time, and only its end starts the
        // next one. Whether the loop runs is refresh_running; a loop
        // stopped with no reading held gives the register pages their
        // flags back at once, one with a reading held at that reading's
        // end.
        quintptr reading = 0;
        // The Resets on their way, oldest first (they end in the order they
        // were sent): for each, the number under which it recorded in the
        // registers the defaults the chip holds once it ended well
        // (CQvRegisterWrites; 0 for a Reset that reads the chip back
        // instead). The registers take them only then, keeping what the
        // engineer changed meanwhile; a write built meanwhile waits for the
        // Reset's end.
        struct SReset
        {
            quint64 id = 0;
            quint64 defaults = 0;
        };
        QList<SReset> resets;
        quint64 reset_count = 0;
    };
    SLifecycle lifecycle;
    // Inside the handler of a Connect, Reset or command job: whether its
    // end still stands. command: a command job's end that no longer stands
    // is taken off pending_commands here.
    bool ended_job_stands(bool command);

    // Graph reading: the register groups, the registers of the next
    // reading, the steps of the last one, the list-read entries (adb with
    // range reading off) and the status job's steps; one lamp timer per
    // timed status field.
    CQvSensorGraphGroups graph_groups;
    QList<CQvChipRegister *> regs_to_read;
    // The registers whose flags the loop switched for a refresh; they get
    // the register pages' flags back when the loop stops or reads them no
    // more.
    QList<CQvChipRegister *> switched_regs;
    QList<SQvCommStep> last_read_steps;
    // The last reading job's tag (its user pointer; the one the queue holds
    // is lifecycle.reading).
    quintptr reading_tag = 0;
    // What a reading was posted for: the charts and lamps shown then (its
    // registers), the page's record stamp and the loop it belongs to. Its
    // line takes those columns, in that recording, or is not written.
    struct SReadingPlan
    {
        QList<quint16> shown_charts;
        bool status_shown = false;
        QString record_stamp;
        quint32 loop = 0;
    };
    // The plan of the registers to read, and of the reading the queue holds.
    SReadingPlan planned_reading;
    SReadingPlan reading_plan;
    // The plan of the reading whose end is being handled; none for the end
    // of another job.
    std::optional<SReadingPlan> ended_reading;
    // Counts the loops started (Start, or a tab entered again).
    quint32 refresh_loop = 0;
    // Whether the reading held was dropped unreported: asked of the
    // communication thread, one question at a time.
    void check_dropped_reading();
    bool drop_check_posted = false;
    // The reading held waits for its turn on its registers (a write before
    // it waits to go out): the queue has not been handed it yet.
    bool reading_waits = false;
    // The number the register steps of the reading the queue holds carry
    // (0: none): the histories know the entries its answers brought by it,
    // and a reading that fails takes them back, so that a reading lands
    // whole or not at all.
    quint64 reading_job = 0;
    QList<SQvRegListEntry> list_read_entries;
    QList<SQvCommStep> status_read_steps;
    QMap<QString, QTimer *> status_timers;
    // The charts are redrawn at most every k_chart_redraw_ms; a redraw still
    // due when readings stop runs from the timer.
    static constexpr int k_chart_redraw_ms = 40;
    QElapsedTimer chart_clock;
    QPointer<QTimer> chart_timer;

    // Recording. The record task reads the plan, the format and the buffer
    // while it runs; the GUI thread changes them only after waiting for it.
    QString record_time_format;
    QString record_buffer;
    quint16 record_data_bits = 32;
    quint16 record_save_bit = 32;
    quint8 snapshot_extra_key = 255;
    QvSensorSnapshot record_snapshot;
    // The cells of record_snapshot without a value, and those of the line
    // the record task writes.
    QvSensorEmptyCells record_empty_cells;
    QvSensorEmptyCells record_line_empty_cells;
    CQvSensorRecordPlan record_plan;
    CQvSensorRecordPlan::SFormat record_format;
    bool record_status_shown = false;
    CQvSensorRecorder recorder;
    // The record task calls the line hooks of the whole launcher: it ends
    // before a closed window goes (its derived parts first), and none
    // starts after the window was closed.
    QFuture<bool> record_future;
    bool window_closed = false;
    QPointer<QTimer> record_sync_timer;
    bool record_box_open = false;

    QMap<QString, qint32> comm_keywords;
    QvRxHandlerMap rx_handlers;

    // The repaint timer that runs once the pages are shown.
    QPointer<QTimer> repaint_timer;

signals:
    void sig_loading_progress(qlonglong value);

public slots:
    void slot_loading_progress(qlonglong value);
    // Field values of the layout editor into the register page's controls
    // (a value of 0 takes the field's default; a touch time follows the
    // scan period shown).
    void update_fld(QMap<QString, quint32> fields);
    bool init_register_module_handler(QString &error);
    bool init_quick_setting_module_handler(QString &error);
    bool init_bootloader_module_handler(QString &error);
    bool init_graph_module_handler(QString &error);
    bool init_custom_graph_module_handler(QString &error);
    void chinese_instruction_on_clicked(QVariant value = QVariant());
    void english_instruction_on_clicked(QVariant value = QVariant());
    void tab_on_changed(int index);
    bool choose_chip();
    // Reading loop of the data graph page.
    void clear_cache(QVariant value);
    bool close_graph_module(QVariant value);
    void update_graph_regs(QVariant value);
    // One reading of the graph registers (or the global command).
    void refresh_regs();
    // Control commands of the tool bar, reached through the control map.
    void control_button_on_clicked(QVariant value = QVariant());
    void work_mode_on_changed(QVariant value = QVariant());
    // Field controls linked to others, reached through the field map.
    void linked_control_on_changed(SQvControlSignal *value);
    void channel_mode_on_changed(SQvControlSignal *value);
    void capacitance_on_changed(SQvControlSignal *value);
    void channel_option_on_changed(SQvControlSignal *value);

public:
    // --- graph reading and recording
    void process_reading();
    void read_status();
    bool post_global_command(SQvCommQueueParam *job);
    void restore_graph_flags();
    void clear_graph_histories();
    bool take_group_snapshot(const QList<CQvChipRegister *> &registers, quint16 index);
    bool take_status_snapshot(const QMap<QString, CQvChipRegField *> &fields, quint16 key);
    void update_record_path();
    // Runs on the global thread pool.
    bool record_task(const QvSensorSnapshot &snapshot, const QString &time);
    QString format_record_value(quint32 raw, int width) const;
    bool write_record_file();

    // --- connect and reset sequences, control commands, linked controls
    QList<QDomElement> get_sequence_elements(CQvXmlOperate *file, const QString &tag);
    // The steps of the sequence of this tag in the configuration file. A
    // step that names a register or writes a value the register widths
    // cannot carry refuses the sequence: no step, the reason logged and
    // *refused set.
    QList<SQvCommStep> sequence_steps(const QString &tag, bool *refused = nullptr);
    // Hands a job of the launcher to the queue in its turn on the registers
    // its steps reach (CQvOrderedJob; its reads of the kind reads): at once
    // when no job waits before it there, else once those went out. then:
    // whether the queue took it, decided when the job is handed over from
    // the queue's state (no thread waits for another); called before this
    // returns for a job that need not wait (one that reaches no register);
    // number: the one its register steps carry (0: none).
    void hand_job_to_queue(SQvCommQueueParam *job, const std::function<void(bool taken, quint64 number)> &then,
                           CQvChipRegister::ERead reads = CQvChipRegister::ERead::plain);
    // The registers of the register bar take their defaults, which the
    // chip holds after the Reset to defaults that recorded them under
    // reset (whatever reset_to_defaults says now). 0: none recorded; with
    // reset_to_defaults the page then shows them whole.
    void restore_default_regs(quint64 reset = 0);
    // A Reset ended well (inside its handler, or called by other code):
    // the registers take the defaults it recorded, if it is one to
    // defaults and show (its chip is still the one linked).
    void reset_ended(bool show = true);
    // The Reset job is on its way; defaults: the number of its recorded
    // defaults (0: none).
    void record_reset(SQvCommQueueParam *job, quint64 defaults);
    // The loading of a connected chip: its own loading process, or the
    // module loading.
    void load_connected_chip();
    bool run_loading_process(const SQvSensorChipRecord &record);
    bool apply_linkage_entry(quint32 value, const SQvSensorLinkEntry &entry);
    bool apply_linked_combo(quint32 value, const SQvSensorLinkEntry &entry, CQvComboBox *target);
    // True while the registers take what the chip answered, the defaults
    // a reset put back, or the values the graph loop read: the controls
    // then show the chip's values, a linked table chooses no entry and
    // nothing is written.
    bool showing_chip_values() const;
    int chip_values_shown = 0;
    // The registers' boxes and fields show the values they hold: what the
    // chip answered, with the engineer's changes it has not taken still
    // shown as changes. After a graph loop that kept the pages still.
    void show_register_values(const QList<CQvChipRegister *> &registers);
    // Linkage sources being applied (a table that leads back to one of
    // them is not applied again inside).
    QSet<QString> linkage_in_progress;

public slots:
    bool sensor_base_connect_error_handler(void *owner, SQvCommRxParam *answer);
    bool sensor_base_connect_end_handler(void *owner, SQvCommRxParam *answer);
    bool sensor_base_reset_error_handler(void *owner, SQvCommRxParam *answer);
    bool sensor_base_reset_end_handler(void *owner, SQvCommRxParam *answer);
    bool sensor_base_mode_error_handler(void *owner, SQvCommRxParam *answer);
    bool sensor_base_mode_end_handler(void *owner, SQvCommRxParam *answer);

private:
    // The device is gone: the reading loop ends as Stop ends it, and the
    // page shows it stopped.
    void end_refresh_loop();
    // A reading the queue refused: the loop ends, whatever the reason.
    void reading_refused();
    // A Clear that waited for the held reading, once none is held.
    void apply_pending_clear();
    void redraw_charts();
    void run_control_command(const QString &text, bool from_button);
    void record_reading(const SReadingPlan &plan);
    void stop_recording();
    void sync_record_files();
    void reset_state();
    void find_user_level();
    void connect_signals();
    void register_work_mode_controls();
    void init_status_widgets();
    void open_instruction(const QString &language, const QString &path, const QString &md5);
    void log_line(const QString &text, EQvLogType type);
    // Runs the chip's own operation at the end of a Connect or Reset; one
    // that fails is logged with its reason ("connect error" and so on
    // names it).
    using FOperation = bool (CQvSensorBaseLaunch::*)(void *, SQvCommRxParam *, QString &);
    bool operation_done(FOperation operation, void *owner, SQvCommRxParam *answer, const QString &what);
};

// The level and the mask (1 << level) of a user mode: the first entry of
// user_levels whose text equals the mode in lower case; level 0 and mask 0
// when none does.
void find_user_level(const QString &user_mode, quint8 &level, quint32 &mask);

// The percentage of each weight (weight / sum * 100, truncated to 8 bits).
QList<quint8> loading_step_percents(const QList<quint32> &weights);

// The loading-dialog value for percent p of the register loading: the
// percentages of the steps before the first register step plus p/100 of
// the register step's percentage; the sum of all when there is no register
// step, 0 when there are no steps.
qlonglong register_progress_value(const QList<quint8> &percents, int register_index, qlonglong progress);

// The register configuration files of a chip: the paths of the digest table
// whose "/"-parts include the chip name in lower case and that contain the
// user mode in lower case, in table order.
QStringList select_register_files(const QMap<QString, QString> &digests, const QString &chip_name,
                                  const QString &user_mode);

#endif
