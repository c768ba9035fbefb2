#ifndef QV_LAUNCHER_CHIP_LAUNCH_H
#define QV_LAUNCHER_CHIP_LAUNCH_H

#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/pair_addr_data.h"
#include "comm/comm_types.h"
#include "core/log_operate.h"
#include "registers/reg_block.h"
#include "widgets/control_host.h"
#include "widgets/control_signal.h"
#include "widgets/tab.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

class QCloseEvent;
class QEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QProgressBar;
class QSplitter;
class QToolButton;

class CQvBarLayout;
class CQvGlobalFunction;
class CQvHelpAbout;
class CQvLineEdit;
class CQvSwitchButton;
class CQvTextEdit;
class CQvToolBar;

// Chip-side objects; they stay null until a chip launcher's start-up
// creates them.
class CQvAutoLayout;
class CQvBinHeaderExport;
class CQvChipRegField;
class CQvCommOperate;
class CQvJobOwner;
class CQvChipRegister;
class CQvDevicePlugDetect;
class CQvQuickSetting;

// The launcher base window from which every tool derives its main window.
// Construction builds the frame all tools share: title and icon (handed to
// the window once it has painted its first frame), the central tabs for
// the tool's pages, the bottom tabs with the "Log" view, the register-bar
// toggle and the map from the control names of the layout files to the
// launcher's operations; the about window is made when it is first wanted. Everything that
// reads files or creates the log is done afterwards by the start-up
// operations, which each tool calls in its own start-up; the tool sets
// `started` once its frame is ready. A tool customises the base through the
// virtual hooks.
class CQvChipLaunch : public QMainWindow, public CQvControlHost
{
    Q_OBJECT

public:
    using field_slot = void (CQvChipLaunch::*)(SQvControlSignal *);
    using control_slot = void (CQvChipLaunch::*)(QVariant);

    CQvChipLaunch(QWidget *parent, const QString &name, const QString &version, const QString &edition,
                  const QString &user_mode, const QString &extra, quint16 usb_report_size, quint16 usb_follow_up_wait);
    ~CQvChipLaunch() override;

    // Frame.
    void init_ui();
    void update_title();
    void update_icon();
    void update_title_and_icon();
    void init_connections();
    void move_to_screen_center();
    // The about window of the Help menu, made when it is first wanted with
    // the name, mode and version the launcher was made with.
    CQvHelpAbout *about_window();

    // Start-up operations.
    bool init_log(QString *error);
    bool init_bar_layout(QString *error);
    bool init_control_layout(QString *error);
    bool init_splitter();
    bool connect_field_controls();
    bool init_style_sheet(const QString &path);
    void init_copy_right();

    // Chip-launcher start-up.
    bool init_comm(QString *message);
    bool init_register_layout(QString *error);
    void connect_field_writes();
    // Debug mode only: the quick-setting page (the tool places it). True;
    // the error text, when given, is cleared.
    bool init_quick_setting(QString *error = nullptr);
    bool init_status_bar();
    // The generic start-up of a chip launcher, from the log to the welcome
    // line. Not virtual: a tool with a start-up of its own hides it.
    bool start_application();

    // Communication control.
    void update_mode_status(bool connected);
    void update_device_addr_list(bool send_paths);
    void update_comm_limit();
    // Hands the register widths and byte orders to the quick-setting page.
    void update_quick_setting_params();
    // Checks that exactly one wireless adb device is there; on a failure
    // the box (when given) shows the reason and offers to try again.
    void connect_wireless_adb(QMessageBox *box);
    bool build_register_page();
    // Inside the end or error handler of a job that names the launcher's
    // guard (run by the queue on this thread): whether the job ran on the
    // link in use now, no plug event, link switch or reset having come since
    // (CQvCommOperate::link_generation). An end from another link acts on
    // nothing: the board it ran on may have gone, another come in. True
    // outside such a handler.
    bool ended_job_on_current_link() const;

    // Field writes.
    bool make_write_step(SQvCommStep &step, quint32 kind, quint32 address, quint32 value);
    bool build_field_write_job(const QList<CQvChipRegField *> &fields, bool by_signal, bool synchronise,
                               FQvCommHandler on_error, FQvCommHandler on_end);

    // Save dialog of the chip configuration files: refuses system folders
    // and asks to choose again; a name without a suffix gets the chosen
    // filter's. A null text when no path was chosen.
    QString get_save_file_path(const QString &caption, const QString &filter);

    // Chip configuration files: the registers of the register model saved
    // as text lines ("0x<address>,0x<value>") or as a register bin
    // container, and loaded back. A load changes exactly the registers the
    // file names, and only after the whole file was read. Failures leave
    // their reason in error.
    bool save_json_file(const QString &path, QString &error);
    // Without pairs the selected registers of the register model (and
    // extra_regs) are saved; a width of 0 takes the register bar's.
    bool save_regs_to_bin(const QString &path, QString &error, const QList<pair_addr_data> *pairs = nullptr,
                          quint32 addr_bytes = 0, quint32 data_bytes = 0);
    bool save_regs_to_txt(const QString &path, QString &error);
    bool load_regs_from_bin(const QString &path, QString &error, quint32 addr_bytes, quint32 data_bytes);
    bool load_regs_from_txt(const QString &path, QString &error);
    // The text parser, also used by the text-to-bin tool. Appends the pairs
    // read before a failure.
    bool parse_reg_txt(const QString &path, QList<pair_addr_data> &pairs, QString &error);
    // Writes loaded values into the registers of those addresses (a later
    // pair of one address wins) and keeps the pairs of extra_regs'
    // addresses in loaded_extra_regs. Refuses (false, nothing applied) the
    // pairs that find_bad_reg_pair finds fault with.
    bool apply_reg_pairs(const QList<pair_addr_data> &pairs);
    // The index of the first pair that cannot be applied as it stands, -1
    // when there is none: its value is wider than its register, or its
    // address belongs to more than one register of the map, so that the
    // pair cannot say which one it means (then clash names them).
    int find_bad_reg_pair(const QList<pair_addr_data> &pairs, QStringList *clash) const;
    // Save filters: only modified registers with save_modified_only; never
    // a register made on the fly, nor one in excluded_addr_ranges.
    bool is_reg_saved(CQvChipRegister *reg) const;
    bool is_reg_addr_valid(quint32 addr, CQvChipRegister *reg) const;
    // Emission of the field controls of every register of the layout.
    void set_regs_emit_flag(bool flag);
    // Turns a register bin container of this chip into a C header (register
    // form) with the register bar's widths.
    bool export_bin_to_header(const QString &header_path, const QString &bin_path, QString &error);

    // Plain forwarder of the register layout's progress to progress_handler.
    void progress_on_changed(qlonglong progress);

    // Control host of the bar builder and the tool bar.
    bool has_control_slot(const QString &name) const override;
    void invoke_control_slot(const QString &name, const QVariant &value) override;
    void set_toolbar_visible(const QString &title, bool visible) override;

    // Frame size in bytes of each link kind (numbers of g_protocol_types).
    static const QMap<int, quint16> link_frame_sizes;
    // Text and tool tip of the register-bar toggle, keyed by the hidden state.
    static const QMap<bool, QPair<QString, QString>> reg_toggle_texts;

    // Hooks, in slot order.
    virtual void tab_changed_handler(int index);
    virtual bool load_file(const QString &path, QString &error);
    virtual bool save_file(const QString &path, QString &error);
    virtual bool close_handler(QString &reason);
    virtual void connect_handler(bool connect);
    virtual bool comm_switch_check(int link, QString &reason);
    virtual void comm_switched_handler(int link);
    virtual bool spare_check(int first, QString &reason);
    virtual bool device_addr_check(quint8 address, QString &reason);
    virtual void device_changed_handler(bool plugged, quint16 device);
    virtual void init_handler();
    virtual void reset_handler();
    virtual void comm_finished_handler(bool ok, SQvCommRxParam *answer);
    virtual void message_begin_handler(EQvMessageType kind);
    virtual void message_end_handler(EQvMessageType kind, EQvMessageValue answer);
    virtual void booting_handler();
    virtual void register_bar_handler();
    virtual void progress_handler(qlonglong progress);
    virtual void file_loaded_handler();
    virtual void regs_synchronized_handler(SQvCommStep *step, SQvCommRxParam *answer);
    virtual bool save_json_handler(const QString &path, QString &error);
    virtual void device_addr_switched_handler();
    virtual bool apply_style_sheet(const QString &path);
    virtual void write_field(CQvChipRegField *field, SQvControlSignal *value);

signals:
    void m_start_comm(SQvCommQueueParam *job, bool start = true);
    // The answer record travels as a copy to the communication thread.
    void m_message_changed(EQvMessageValue answer, QvAnswerPtr request);

public slots:
    void hide_reg_on_clicked(bool checked);
    void central_tab_on_changed(int index);
    void append_log(const QString &colour, const QString &text);
    void firmware_on_changed(const QString &firmware);
    void device_on_changed(bool plugged, ushort protocol);
    void comm_status_on_changed(bool ok, const QString &status);
    void comm_schedule_on_changed(uchar progress);
    void comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user);
    void synchronize_regs_status();
    void message_on_handled(SQvMessageParam *message, SQvCommRxParam *answer);
    void menu_load_on_clicked(QVariant value);
    void menu_save_on_clicked(QVariant value);
    void menu_exit_on_clicked(QVariant value);
    void menu_about_on_clicked(QVariant value);
    void menu_instruction_on_clicked(QVariant value);
    void menu_oss_licenses_on_clicked(QVariant value);
    void menu_txt2bin_on_clicked(QVariant value);
    void menu_bin_to_h_on_clicked(QVariant value);
    void menu_view_on_clicked(QVariant value);
    void connect_on_clicked(QVariant value);
    void comm_mode_on_changed(QVariant value);
    void device_addr_on_changed(QVariant value);
    void drv_path_on_changed(QVariant value);
    void chip_path_on_changed(QVariant value);
    void wifi_on_clicked(QVariant value);
    void init_on_clicked(QVariant value);
    void reset_on_clicked(QVariant value);
    void register_bar_on_finished(bool ok);
    // Also the 25th hook.
    virtual void slot_wire_enter_in_wireless_mode();
    void instant_writing_operation(CQvChipRegField *field, SQvControlSignal *value);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Notes the window's first paint (see update_icon).
    bool event(QEvent *event) override;

public:
    QMap<QString, field_slot> field_slots;
    QMap<QString, control_slot> control_slots;
    bool wifi_connecting = false;
    bool wire_choice_pending = false;
    bool message_box_open = false;
    // Requests that came while a box was open, each with its own copy of
    // the answer record: shown in order once that box closed.
    struct SWaitingMessage
    {
        SQvMessageParam message;
        bool has_answer = false;
        SQvCommRxParam answer;
    };
    QList<SWaitingMessage> waiting_messages;
    bool save_modified_only = false;
    bool txt_block_mode = false;
    bool reg_cfg_option = false;
    quint8 extra_addr_bytes = 1;
    quint8 extra_data_bytes = 1;
    QvFirmwareTable comm_list;
    QString instruction_path;
    QString instruction_md5;
    QString copy_right_text;
    QString first_release_year;
    QString bridge_library_path;
    QString txt_header;
    CQvDevicePlugDetect *plug_detect = nullptr;
    CQvCommOperate *comm = nullptr;
    // The launcher as the owner of its jobs: their handlers run on its
    // thread, and none once it is closing.
    std::shared_ptr<CQvJobOwner> job_owner;
    // While comm_finished_handler runs: the user pointer of the job whose
    // end it handles.
    void *finished_job_user = nullptr;
    QMap<QString, quint16> adapter_params;
    CQvAutoLayout *auto_layout = nullptr;
    CQvBarLayout *bar_layout = nullptr;
    CQvToolBar *tool_bar = nullptr;
    CQvLogOperate *log = nullptr;
    // Debug mode only; the tool places it among its pages (and it may go
    // with them).
    QPointer<CQvQuickSetting> quick_setting;
    QStringList reg_cfg_files;
    QStringList reload_field_names;
    QMap<QString, QString> file_digests;
    QString load_filter;
    QString save_filter;
    QString tag_prefix;
    QString tag_suffix;
    quint16 comm_limit = 42;
    quint16 frame_overhead = 10;
    quint16 usb_report_size = 64;
    quint16 usb_follow_up_wait = 1;
    quint8 reg_addr_step = 1;
    quint8 reg_addr_bytes = 2;
    quint8 reg_data_bytes = 2;
    bool debug_mode = false;
    bool started = false;
    QToolButton *reg_toggle = nullptr;
    bool reg_hidden = false;
    CQvTab *central_tabs = nullptr;
    QList<SQvTabPage> central_pages;
    // The "Registers" page: the central tabs own it once the window is
    // built; until then (or if it never is) the launcher frees it.
    QPointer<QWidget> register_page;

    // Link and device state.
    QComboBox *cmb_comm_mode = nullptr;
    int link_kind = -1;
    QComboBox *cmb_adb_type = nullptr;
    QComboBox *cmb_device_addr = nullptr;
    QString link_name;
    int adb_type = -1;
    QString adb_type_name;
    QStringList device_addrs;
    QStringList qcom_device_addrs;
    bool link_switch_enabled = true;
    bool device_addr_enabled = true;

    // Status widgets.
    QLabel *lbl_firmware = nullptr;
    QLabel *lbl_mode_status = nullptr;
    QLabel *lbl_comm_status = nullptr;
    QProgressBar *progress_comm_status = nullptr;
    CQvSwitchButton *switch_connect = nullptr;

    // Path edits.
    CQvLineEdit *txt_drv_path = nullptr;
    CQvLineEdit *txt_chip_path = nullptr;
    QLineEdit *txt_push_path = nullptr;

    CQvGlobalFunction *global_function = nullptr;
    CQvTab *bottom_tabs = nullptr;
    CQvTextEdit *log_view = nullptr;
    // The exporter of the last bin-to-header conversion (owned).
    CQvBinHeaderExport *header_exporter = nullptr;
    CQvBinFile bin_file;
    // Pairs saved after the registers of the register model, and the pairs
    // of their addresses that the last loaded file held.
    QList<pair_addr_data> extra_regs;
    QList<pair_addr_data> loaded_extra_regs;
    QString icon_path;
    QString title;
    QSplitter *splitter = nullptr;
    QList<quint32> load_bin_types;
    QList<quint32> save_bin_types;
    QList<QPair<quint32, quint32>> excluded_addr_ranges;
    QString txt_symbol_pattern;
    QString txt_number_pattern;
    // Blocks the register bar puts ahead of Read All and Write All.
    QList<SQvRegBlock *> all_regs;
    QMessageBox *wireless_box = nullptr;
    std::array<quint32, 7> driver_config = {};
    QString app_name;
    QString app_version;
    QString app_edition;
    QString user_mode;
    QString app_extra;
    bool register_bar_ok = false;

protected:
    // A job of the launcher (requester kind 1, owned by the launcher, a copy
    // of the adapter parameters) with these steps.
    SQvCommQueueParam *make_job(const QList<SQvCommStep> &steps, bool synchronise);

private:
    // Runs work in the communication thread and done with its result back
    // in the GUI thread (nothing without a communication object).
    template <typename R>
    void in_comm_thread(std::function<R(CQvCommOperate *)> work, std::function<void(R)> done);
    void connect_wireless_adb(QMessageBox *box, std::function<void()> done);
    // One message box of the communication object, with the hooks around
    // it; a question's answer goes back with the record.
    void show_message(const SQvMessageParam &request, SQvCommRxParam *answer);
    void refill_device_addrs(const QStringList &texts);
    void set_path_edits_enabled(bool drv_and_chip, bool push);
    void send_path(const QString &key, const QString &text, const QString &accepted);
    void wifi_connected(bool connected);
    void wifi_finished();
    void wire_or_wireless_answered(bool wireless);

    // Made on first use (about_window).
    CQvHelpAbout *m_about = nullptr;
    QString m_about_name;
    // Whether the window has painted its first frame, and whether the icon
    // of icon_path waits for it.
    bool m_first_frame_painted = false;
    bool m_icon_pending = false;
    void apply_icon();

    // Appends the records waiting for the log view in one edit.
    void flush_log_view();
    // Holds the window's repaints until the events already waiting are
    // handled.
    void hold_window_paint();
    bool m_paint_held = false;

    // The device-address text in effect (a refused switch goes back to it).
    QString m_device_addr_text;
    // Link switches made so far: what the communication thread answers to
    // a query made before the last one is dropped.
    quint32 m_link_switches = 0;
    // Records for the log view (colour, text) and whether their flush is
    // posted.
    QList<QPair<QString, QString>> m_pending_log;
    bool m_log_flush_posted = false;

    // print_log through the global services object, once it exists.
    void print_log(const QString &text, EQvLogType type, bool display = true);
    // The close check shared by the close event and the Exit entry.
    bool ask_close();
    // Set while Exit closes the window it was given leave to close: the
    // close event then neither asks nor logs a second time.
    bool m_close_granted = false;
    // Finds a layout file through the digest table and hands its local path
    // and expected digest (none in debug mode) to build; on failure the
    // error names the path found.
    bool load_layout_file(const QString &name, QString *error,
                          const std::function<bool(const QString &, const QString &)> &build);
    // The first two refusals of loading and saving chip configuration files.
    bool chip_file_allowed(const QString &failed, const QString &filter);
    // The registers a save writes, in register-list order (text files also
    // leave out debug registers outside debug mode).
    QList<CQvChipRegister *> regs_to_save(bool text) const;
    // The registers of the map at each bus address (registers made on the
    // fly left out).
    QHash<quint32, QList<CQvChipRegister *>> regs_by_bus_addr() const;

protected:
    // False, with the reason, when two of the registers share a bus
    // address: a file of (address, value) pairs could not tell them apart.
    bool check_distinct_addresses(const QList<CQvChipRegister *> &regs, QString &error) const;

private:
    // Address and data width in bytes of the register bar; 0 and 0 without.
    QPair<quint32, quint32> register_bar_widths() const;
    // The parameter map of CQvBinFile::load_bin for a file of this chip.
    QVariantMap bin_load_param(const QString &path, quint32 addr_bytes, quint32 data_bytes) const;
};

#endif
