#ifndef QV_REGISTERS_AUTO_LAYOUT_H
#define QV_REGISTERS_AUTO_LAYOUT_H

#include "comm/comm_types.h"
#include "comm/job_order.h"
#include "comm/reg_sync_target.h"
#include "registers/auto_layout_data.h"
#include "registers/reg_block.h"
#include "registers/ordered_job.h"
#include "registers/page_values.h"
#include "registers/register_writes.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class CQvChipRegField;
class CQvChipRegGroup;
class CQvChipRegister;
class CQvCommOperate;
class CQvGlobalFunction;
class CQvJobOwner;
class CQvOrderPlaces;
class CQvRegisterBar;
class CQvRegisterTurn;
class CQvTab;
class CQvXmlTree;

// The register layout of a chip launcher: loads the chip's register
// configuration files (one module per file: "BasicCfg", "Groups",
// "Registers", "Fields"), owns the registers, fields and module records
// made from them, lays out the register pages (a page tab per shown module,
// a page per group) and the module tab that holds them, makes the register
// bar, turns Single Read, Single Write and Block Write into communication
// jobs, reports the progress of loading, answers look-ups of registers and
// fields, and writes finished register steps into the registers.
//
// Pages are laid out at load from the data; their widgets are made when a
// page is first shown (see CQvChipRegGroup and CQvRegisterBar).
//
// GUI thread only. Jobs leave through the queued signal m_start_comm,
// connected to the communication object's start_comm when one is given;
// the receiver owns them. The communication object hands finished register
// steps to synchronize_registers (its register synchronisation target). Everything the layout makes lives until it is
// destroyed, also what the launcher placed in its window (unless the window
// went first).
class CQvAutoLayout : public QObject, public CQvRegSyncTarget, public CQvJobOrder
{
    Q_OBJECT

public:
    CQvAutoLayout(QObject *parent, CQvCommOperate *comm_object, QMap<QString, quint16> *adapter_params,
                  quint16 max_burst_bytes, quint16 overhead_bytes, quint16 addr_step, quint8 bar_columns,
                  quint8 page_columns, quint8 debug_mode, CQvGlobalFunction *global_function, const QString &fold_icon,
                  const QString &unfold_icon, const QString &settings_icon, const QString &read_icon,
                  const QString &write_icon, quint8 create_missing, quint8 show_bit_range);
    ~CQvAutoLayout() override;

    // Reads the files (in order; digest_table: path to lower-case MD5
    // text, empty in debug mode) and builds the module pages and the bar.
    // On a file that cannot be read, false with its path in message.
    bool load_reg_cfg(const QStringList &paths, const QMap<QString, QString> &digest_table, QString &message,
                      bool block_write, bool show_base_addr);

    // The steps of loading, public for the launcher's own checks.
    bool parse_reg_cfg_files(const QStringList &paths, const QMap<QString, QString> &digest_table, QString &message,
                             bool block_write, bool show_base_addr);
    // True when the table is empty or has no entry for the path; else
    // whether the digest of the file (or of the bytes read from it, which
    // the load compares) equals the entry.
    static bool check_reg_cfg_digest(const QString &path, const QMap<QString, QString> &digest_table);
    static bool check_reg_cfg_digest(const QString &path, const QByteArray &bytes,
                                     const QMap<QString, QString> &digest_table);
    static bool read_basic_cfg(const CQvXmlTree *document, QMap<QString, QString> *basic_cfg);
    QList<CQvChipRegGroup *> read_groups(const CQvXmlTree *document);
    QList<CQvChipRegister *> read_registers(const CQvXmlTree *document, const QMap<QString, QString> &basic_cfg);
    QList<CQvChipRegField *> read_fields(const CQvXmlTree *document);
    QList<CQvChipRegGroup *> assign_registers_to_groups(QList<CQvChipRegGroup *> groups,
                                                        const QList<CQvChipRegister *> &registers);
    // A segment naming a register the file lacks keeps its place in the
    // field's register list (a null entry) and is reported as a warning.
    void link_fields_to_registers(const QList<CQvChipRegister *> &registers, const QList<CQvChipRegField *> &fields);
    static void link_registers_to_fields(const QList<CQvChipRegister *> &registers,
                                         const QList<CQvChipRegField *> &fields);
    // The start values of a file's registers and fields, once they are
    // linked: a register's default, value and last value are its own
    // default with the defaults of its fields put in where the map gives
    // them; each field then takes what its registers hold. A register
    // default that its fields' defaults contradict, and a field default that
    // the other defaults of its register change, are logged as warnings.
    void settle_start_values(const QList<CQvChipRegister *> &registers, const QList<CQvChipRegField *> &fields);
    static QMap<QString, CQvChipRegGroup *> map_groups_by_name(const QList<CQvChipRegGroup *> &groups);
    static QHash<QString, CQvChipRegister *> map_registers_by_name(const QList<CQvChipRegister *> &registers);
    bool create_group_pages(SQvAutoLayoutData *module, bool block_write, bool show_base_addr);
    bool create_module_pages();
    bool switch_module(int index);
    // "Module name: ...\nBase address: 0x..." of shown module index.
    QString module_tool_tip(int index) const;

    QMap<QString, SQvAutoLayoutData *> get_fld_map() const { return modules; }
    QList<CQvChipRegister *> get_registers() const { return registers; }
    quint8 get_addr_bytes() const { return addr_bytes; }
    quint8 get_data_bytes() const { return data_bytes; }
    bool set_addr_bytes(quint8 bytes);
    bool set_data_bytes(quint8 bytes);
    CQvTab *get_module_tab() const;
    CQvRegisterBar *get_register_bar() const;
    QList<CQvTab *> get_page_tabs() const;
    QStringList get_shown_modules() const { return shown_modules; }
    SQvAutoLayoutData get_current_module() const { return current_module; }
    bool get_create_missing() const { return create_missing != 0; }
    bool set_create_missing(bool flag);
    bool get_show_bit_range() const { return show_bit_range != 0; }
    bool set_show_bit_range(bool flag);

    // Blocks the register bar puts ahead of its requests (not owned);
    // false for no list. The launcher calls it before load_reg_cfg.
    bool set_all_regs(QList<SQvRegBlock *> *prefix_blocks);

    // The first register at each bus address, in order. An unknown address
    // gets a register made for it when create-missing is on ("REG_0x1A"),
    // else adds nothing.
    QList<CQvChipRegister *> get_regs_by_addr(const QList<quint32> &addresses);
    // The first register of each name; a missing name is logged.
    QList<CQvChipRegister *> get_regs_by_name(const QStringList &names);
    // Fields by name, walking the modules in name order (a later module's
    // field replaces an earlier one of the same name).
    QMap<QString, CQvChipRegField *> get_flds_by_name(const QStringList &names);
    // One write job of the fields' bits (one step per register touched per
    // field, each built on what the register holds once the writes before
    // it, of this job and of earlier ones on their way, are done; only the
    // field's bits change). With synchronise the registers' committed
    // values move only when the chip took the step; without it they are
    // committed here. False for no field.
    bool write_fields(const QList<CQvChipRegField *> &fields, bool synchronise);

    // Hands a job whose steps and owner_guard are set to post in its turn
    // on the registers its steps reach (CQvOrderedJob::send_steps; the
    // address step apart for steps that name no registers): its writes and
    // reads are recorded when it goes out (CQvRegisterWrites); with
    // page_values the write steps that name their registers send the
    // page's values of now, the click (CQvPageValues; field_bits: those of
    // a field's write).
    // The job's owner_guard hears of its end; without one
    // nothing stays recorded. A job that waits goes with context. loop:
    // the reading loop whose reads they are (CQvChipRegister::
    // add_pending_read).
    // turn: the operation the job is one of (CQvOrderedJob::set_turn).
    void send_in_turn(SQvCommQueueParam *job, QObject *context, const CQvOrderedJob::FPost &post,
                      CQvChipRegister::ERead reads = CQvChipRegister::ERead::plain, bool page_values = false,
                      const void *loop = nullptr, CQvRegisterTurn *turn = nullptr,
                      const CQvPageValues::FFieldBits &field_bits = nullptr) const;
    // A job built where the registers cannot be seen (a script statement,
    // the quick-setting page): in its turn on the registers its steps
    // reach, its words its own; its reads keep the page's unwritten
    // changes (CQvChipRegister::ERead::outside).
    void send_in_order(SQvCommQueueParam *job, QObject *context, const FPost &post) override;
    // The same for a job of the operation that holds turn, in its place.
    void send_in_order(SQvCommQueueParam *job, QObject *context, const FPost &post, CQvRegisterTurn *turn);
    // A place (CQvRegisterTurn) on the registers the steps of reach reach
    // (none for another device on the link, which its jobs do not reach),
    // in the order's entries at the addresses they reach that no register
    // object names (CQvOrderPlaces), and on every register object made
    // later at an address they or the operation's jobs reach, while it is
    // held.
    std::unique_ptr<CQvOrderTurn> hold_turn(const SQvCommQueueParam &reach) override;
    // Where the steps of a job with these adapter parameters reach the
    // registers: the register at each bus address the chip reads, in the
    // page's address order, as the synchronisation finds it (none is made
    // here); valid while the layout lives.
    CQvRegisterWrites::SReach register_reach(const QvAdapterParams &job) const;

    // Writes one finished register step into the registers (the step's own
    // registers, else the registers at its addresses, addr_stride apart):
    // value k to register k, a read with set_value and refresh_fields, a
    // write with take_written_value (what the chip took is committed and
    // settled; the page keeps what changed on it since the write was
    // built). Words of another width than the register's, or in another
    // byte order than the page's, are no value of it and are left (a write
    // of them is logged: the page cannot tell what the chip holds). With
    // emit_field_signals false the registers' field controls
    // stay silent meanwhile. The communication object calls it for jobs
    // that end by signal, the launcher for the records it takes after
    // m_synchronize_regs.
    void synchronize_registers(const SQvRegSyncRecord &record, quint8 addr_stride) override;
    // A reading (the job numbered job) that failed part way: what the
    // answers of its steps that succeeded added to the value histories, of
    // every register and field they reached, goes again where it is still
    // there; nothing else of the histories changes.
    void take_back_answers(quint64 job);
    // True while synchronize_registers writes a step into the registers: a
    // field control that reports now shows what the chip answered (or
    // took), not an edit of the user.
    bool is_synchronizing() const { return synchronizing > 0; }

signals:
    void m_emit_progress(qlonglong percent);
    void m_start_comm(SQvCommQueueParam *job, bool start = true);

public slots:
    void module_on_changed(int index);
    void read_on_clicked(bool checked);
    void write_on_clicked(bool checked);
    void block_read_on_clicked(bool checked);
    void block_write_on_clicked(bool checked);

private:
    void connect_comm();
    void log(const QString &message, int level) const;
    void report_progress();
    void post(SQvCommQueueParam *job);
    SQvCommQueueParam *new_register_job() const;
    // Single Read or Single Write of one register.
    void post_single(CQvChipRegister *reg, bool write);
    CQvChipRegister *find_or_make(quint32 address, bool make);
    // The width of a module's addresses and of its registers' data as its
    // file writes them (reg_addr_bits and reg_bits, 8 when not given; text
    // other than a plain decimal number is 0, a number past 32 bits
    // 4294967295).
    static quint32 written_addr_bits(const QMap<QString, QString> &basic_cfg);
    static quint32 written_data_bits(const QMap<QString, QString> &basic_cfg);
    // A width as a register holds it: any width past 255 bits, as far past
    // what a request carries, takes 255 (32 bytes) rather than wrapping.
    static quint8 held_bits(quint32 bits) { return quint8(qMin<quint32>(bits, 255)); }
    // A step's words that are no value of reg (synchronize_registers): v,
    // the step's word for reg's address (a write's), covers: it is wider
    // than reg and in the page's byte order; step_index: the step's index in
    // its job, sending: which sending of it (SQvRegSyncRecord).
    void leave_foreign_words(CQvChipRegister *reg, const SQvCommStep &step, quint32 v, bool covers,
                             int step_index = -1, quint32 sending = 0) const;
    // Whether a job with these adapter parameters reaches the device these
    // registers are of (CQvCommOperate::reaches_device; without a device
    // number on either side, it does).
    bool reaches_registers(const QvAdapterParams &job) const;
    // A job that sends its addresses in job_order reaches other addresses
    // than they name in the page's order.
    bool other_address_order(quint16 job_order) const;
    void index_registers(const QList<CQvChipRegister *> &list);
    // register_reach, with the bus addresses it looks up noted as the
    // turn's (CQvRegisterTurn::reach).
    CQvRegisterWrites::SReach turn_reach(CQvRegisterTurn *turn, const QvAdapterParams &job) const;
    // A register object just made, or indexed: the places of the held
    // turns that reach its address go on it.
    void give_turns(CQvChipRegister *reg);
    void store_module(const QString &name, SQvAutoLayoutData *record, bool shown);
    void free_objects(const QList<CQvChipRegGroup *> &groups, const QList<CQvChipRegister *> &registers);

    QMap<QString, SQvAutoLayoutData *> modules;
    QStringList shown_modules;
    QList<CQvChipRegister *> registers;
    quint8 addr_bytes = 1;
    quint8 data_bytes = 1;
    SQvAutoLayoutData current_module;
    QString fold_icon;
    QString unfold_icon;
    QString settings_icon;
    QString read_icon;
    QString write_icon;
    QList<QPointer<CQvTab>> page_tabs;
    QPointer<CQvTab> module_tab;
    QPointer<CQvRegisterBar> register_bar;
    CQvCommOperate *comm_object = nullptr;
    QMap<QString, quint16> *adapter_params = nullptr;
    quint16 max_burst_bytes = 0;
    quint16 overhead_bytes = 0;
    quint16 addr_step = 1;
    quint8 bar_columns = 1;
    quint8 page_columns = 1;
    quint8 debug_mode = 0;
    CQvGlobalFunction *global_function = nullptr;
    float progress = 0;
    float progress_unit = 0;
    QList<SQvRegBlock *> prefix_blocks;
    quint8 create_missing = 0;
    quint8 show_bit_range = 0;
    // The turns held on these registers (hold_turn) while they live.
    QList<QPointer<CQvRegisterTurn>> live_turns;
    // The order at the addresses no register object names (a child).
    CQvOrderPlaces *order_places = nullptr;

    // Every group made (pages placed in a tab go with it).
    QList<QPointer<CQvChipRegGroup>> all_groups;
    // Bus address to the first register of the list at that address.
    QHash<quint32, CQvChipRegister *> by_bus_addr;
    // Module name to register list, as the register bar takes it.
    QMap<QString, QList<CQvChipRegister *> *> bar_modules;
    bool widths_set = false;
    // Registers of the file being read that were left out: its fields'
    // bits in them are left out too.
    QStringList left_out_registers;
    int synchronizing = 0;
    // Names the layout in the jobs it posts.
    std::shared_ptr<CQvJobOwner> job_owner;
};

#endif
