#ifndef QV_PAGES_DSP_MAP_MODULE_H
#define QV_PAGES_DSP_MAP_MODULE_H

#include <QFont>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "comm/comm_types.h"
#include "core/log_operate.h"
#include "pages/dsp_access.h"
#include "pages/dsp_memory_file.h"

class CQvCommOperate;
class CQvDspLineEdit;
class CQvJobOwner;
class CQvGlobalFunction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The page through which an engineer looks into the memory of the DSP in
// an audio chip. DSP memory is addressed in 16-bit words (RAM from 0x8000,
// ROM from 0); a 32-bit value takes two consecutive words, low word first.
// Every access goes through two chip registers: a write of the address
// register sets the DSP address, reads and writes of the data register
// move words from there on, in bursts.
//
// The page shows "DSP Configuration", a grid of read-only cells holding the
// 32-bit configuration words, each labelled with its address, and, with the
// test panel on, "DSP Test": reads of a few words, a fill of all RAM, dumps
// of RAM, ROM, code RAM or data RAM into .bin or .csv files, a load of a map
// file into data RAM and a save of the cells as a map file.
//
// Jobs go to the communication queue with requester kind 5, carry the
// data register as a register that moves a pointer (whichever way they
// reach the queue: the queue given to the page or the owner's handling of
// m_start_comm; a page given the queue names it there when it reads its
// settings too, a page without it in a job without steps that it hands to
// whatever takes m_start_comm, as that is connected), and name the page's
// guard: their answer checks run in the communication thread and only
// collect words, compare, log and emit signals; their end and error handlers
// run in the page's thread and write dump files, log and emit the refresh
// signals whose slots change the widgets. A page given the queue sends each
// job in its turn on the chip registers its steps reach
// (CQvJobOrder::send_in_order, when the queue has a register layout): after
// the jobs on the address and data registers clicked before it (a field
// write waiting for its turn, a script), before those clicked after it, and
// the register pages take what it writes and reads there (a burst through
// the data register reaches that register alone). It is the page's running
// job while it waits; a reset of its link drops it unsent.
//
// One job at a time: while a job of the page that the queue accepted runs,
// the buttons of the test panel are disabled and read_configuration,
// read_words and write_words return false. A job the queue refuses, or drops
// when its link is reset, leaves nothing locked. A page closed while its job
// still waits or runs is no longer reached by the job's callbacks: the queue
// ends the job before its next sending, without a handler.
class CQvDspMapModule : public QScrollArea
{
    Q_OBJECT

public:
    using QvKeyMap = QMap<QString, quint32>;
    using QvCell = QPair<QLabel *, CQvDspLineEdit *>;

    // Memory-map form: cfg_start is the DSP address of the configuration
    // area; the memory map gives "start_addr", "exec_addr", "ram_end_addr"
    // and "rom_end_addr".
    CQvDspMapModule(QWidget *parent, CQvGlobalFunction *global, CQvCommOperate *comm, QvAdapterParams *adapter_params,
                    bool show_test, quint32 cfg_start, int addr_bits, int cfg_words, int columns,
                    const QvKeyMap &comm_params, const QvKeyMap &memory_map, const QvKeyMap &reg_map,
                    const QvDspTrailerFn &trailer = QvDspTrailerFn());
    // Size form: byte addresses and sizes; the memory map stays empty.
    CQvDspMapModule(QWidget *parent, CQvGlobalFunction *global, CQvCommOperate *comm, QvAdapterParams *adapter_params,
                    bool show_test, quint32 cfg_start_byte, quint32 code_addr, int addr_bits, quint32 cfg_bytes,
                    quint32 ram_bytes, quint32 rom_bytes, int columns, const QvKeyMap &comm_params,
                    const QvKeyMap &reg_map, const QvDspTrailerFn &trailer = QvDspTrailerFn());
    ~CQvDspMapModule() override;

    // Reads the configuration area into the cells. False when nothing was
    // posted.
    bool read_configuration();
    // Writes count words (word j of words to start + j) to DSP memory; with
    // check, the SRAM check steps come first when the maps allow it. The end
    // handler is called with this page as owner. False when nothing was
    // posted (no word, a job of the page still running).
    bool write_words(quint32 count, quint32 start, const QList<quint32> &words, FQvCommHandler end_handler, bool check);
    bool write_words(quint32 count, quint32 start, const QList<quint32> *words, FQvCommHandler end_handler, bool check);
    // Reads count words from start into the words received. A Read that
    // fails or is refused (but for a job of the page still running) leaves
    // nothing of an earlier read shown as the chip's: the test Read's fields
    // are emptied, the configuration cells keep their texts, marked. So do
    // the cells after a configuration Read of another number of words than
    // they hold (the test Read's fields are left as they are then).
    bool read_words(quint32 count, quint32 start, FQvCommHandler end_handler);

    // Shows values in the cells, in address order; with reference, each cell
    // first takes its value as reference text.
    void show_cfg_values(const QList<quint32> &values, bool reference);
    bool find_cfg_cell(const QString &label, QvCell *cell) const;
    QvKeyMap memory_map() const;
    QMap<QString, QvCell> cfg_cells() const;

    // The dump's save dialog; fills the output files. False when cancelled,
    // when the dump writer would write none of them, or (asking nothing)
    // while a job of the page runs.
    bool choose_save_files(const QString &title);
    // Asks for the output files, then reads count words from the start
    // address (hexadecimal text) into them.
    bool read_to_file(const QString &title, const QString &start_text, quint32 count);

    // A job of the page runs (GUI thread).
    bool is_busy() const;
    // The words received by the last read, as the refresh slots see them
    // (GUI thread, while no job runs).
    QList<quint32> received_words() const;
    // The output files of the last chosen dump.
    QStringList out_paths() const;
    // Words the RAM and the ROM hold, from the maps.
    quint32 ram_words() const;
    quint32 rom_words() const;

    // Hooks of a derived page for its own configuration ("Save Cfg" and
    // "Load Cfg"); empty here.
    virtual void save_test_cfg();
    virtual void load_test_cfg();

    // Job handlers, handed to the queue as callbacks (owner: the page); each
    // returns false at once for a null owner.
    static bool dsp_map_error_handler(void *owner, SQvCommRxParam *answer);
    static bool dsp_map_end_handler(void *owner, SQvCommRxParam *answer);
    static bool dsp_map_sram_value1_check_handler(void *owner, SQvCommRxParam *answer);
    static bool dsp_map_sram_value2_check_handler(void *owner, SQvCommRxParam *answer);
    static bool dsp_map_read_data(void *owner, SQvCommRxParam *answer);
    static bool dsp_map_save_data_to_file(void *owner, SQvCommRxParam *answer);
    static bool dsp_map_save_data_to_display(void *owner, SQvCommRxParam *answer);
    static bool dsp_map_save_data_to_map_display(void *owner, SQvCommRxParam *answer);
    static bool dsp_write_reg(void *owner, SQvCommRxParam *answer);

signals:
    void m_start_comm(SQvCommQueueParam *job, bool start = true);
    void m_refresh_test_read_edit(bool ok = true);
    void m_refresh_map_configuration(bool ok = true);
    void m_refresh_dsp_write_reg(bool ok = true);
    // Once for a job with the SRAM check steps, at its end: whether both
    // check reads passed.
    void sig_sram_check_end(bool ok);
    void sig_dsp_rw_result(bool ok);
    void sig_test_save_cfg(QVariant value);
    void sig_test_load_cfg(QVariant value);

public slots:
    void on_test_read_clicked();
    void on_test_write_all_ram_clicked();
    void on_test_read_all_ram_clicked();
    void on_test_read_all_rom_clicked();
    void on_test_read_code_ram_clicked();
    void on_test_read_data_ram_clicked();
    void on_test_load_data_ram_clicked();
    void on_test_save_map_clicked();
    void on_test_save_cfg_clicked();
    void on_test_load_cfg_clicked();

    bool dsp_map_save_data_to_display_refresh_interface(bool ok = true);
    bool dsp_map_save_data_to_map_display_refresh_interface(bool ok = true);
    bool dsp_write_reg_refresh_interface(bool ok = true);

protected:
    // A connection to m_start_comm gets the data register of a page without
    // the queue at once, before the page's first job (post_job).
    void connectNotify(const QMetaMethod &signal) override;

private:
    void init_members(CQvGlobalFunction *global, CQvCommOperate *comm, QvAdapterParams *adapter_params, bool show_test,
                      int columns, const QvKeyMap &comm_params, const QvKeyMap &reg_map, const QvDspTrailerFn &trailer);
    void read_settings();
    void build_page();
    void build_cfg_grid();
    void build_test_panel();
    void init_connections();

    // A job of the page: the SRAM check steps (with check, when the maps
    // allow them), then one step per record that records hands to its
    // visitor, in order (record_count of them, as a hint).
    using FRecordVisit = std::function<void(const SQvDspAccess &)>;
    using FRecordSource = std::function<void(const FRecordVisit &)>;
    bool post_job(const FRecordSource &records, int record_count, FQvCommHandler end_handler, bool check);
    SQvCommStep step_of(const SQvDspAccess &access) const;
    // The pointer the data register moves, in the address order the page's
    // adapter parameters name now, on every device: the page's jobs go to
    // whichever chip its launcher points at when they go out; none when the
    // settings name no such registers.
    QList<SQvPointerRegister> pointer_registers() const;
    using FRefreshSignal = void (CQvDspMapModule::*)(bool);
    // A good end: the refresh signal (when given), the result signal (when
    // asked for) and the log line.
    static bool report_end(void *owner, FRefreshSignal refresh, bool report_result);
    // A Read with this end handler failed or was refused: the refresh
    // signal of what it was to show, with false.
    void show_read_failed(FQvCommHandler end_handler);
    // The end callback of every job: the given end handler, then the page
    // is free for the next job.
    static bool job_end_handler(void *owner, SQvCommRxParam *answer);
    // An SRAM check read: the value read against the register map's value
    // under expected_key.
    // A passed read sets check_bit in the checks passed; a failed one is
    // told once, at the job's end.
    static bool check_sram(void *owner, SQvCommRxParam *answer, const QString &expected_key, int check_bit);
    // At the end of a job with SRAM check steps: sig_sram_check_end once,
    // with the log line of a failed check.
    void report_sram_check();
    // Whether the burst setting of a write or read fits one request of the
    // link; logs the setting's name when it does not.
    bool burst_fits_link(bool write) const;
    // A dump of count words from start into the files the dialog gives.
    bool dump_to_file(const QString &title, quint32 start, quint32 count);
    // The code and data RAM dumps, whose size and start the panel's edits
    // give.
    void dump_typed_area(const QString &size_edit, const QString &start_edit, const QString &zero_warning,
                         const QString &title);
    // When a job of the page is over: the page is free once the refresh
    // slots have run.
    void post_job_over();
    void job_over();
    void update_test_buttons();

    // The configuration area's first DSP address, the code area's, and the
    // base of the cell labels.
    quint32 start_addr() const;
    quint32 exec_addr() const;
    quint32 cfg_base() const;
    // The first DSP address the address register cannot carry.
    quint64 address_limit() const;
    // Whether count words from start all lie below address_limit; logs
    // "<what> dsp memory error: ..." when they do not.
    bool words_fit_address_register(quint32 count, quint32 start, const QString &what) const;
    QString cfg_label(quint32 address) const;
    QString test_text(const QString &name) const;
    void warn(const QString &text) const;
    void log(const QString &text, EQvLogType type) const;

    bool m_show_test = false;
    quint32 m_cfg_start = 0;
    int m_addr_bits = 16;
    int m_cfg_words = 0;
    int m_columns = 1;
    quint32 m_code_addr = 0;
    quint32 m_ram_bytes = 0;
    quint32 m_rom_bytes = 0;
    QGroupBox *m_cfg_box = nullptr;
    QGroupBox *m_test_box = nullptr;
    QFont m_font;
    quint32 m_write_burst = 1;
    quint32 m_read_burst = 1;
    // The settings the bursts come from (empty: none).
    QString m_write_burst_key;
    QString m_read_burst_key;
    quint32 m_addr_reg = 0;
    quint32 m_data_reg = 0;
    // The settings name the address and data registers.
    bool m_port_named = false;
    quint8 m_addr_bytes = 1;
    quint8 m_data_bytes = 2;
    QvKeyMap m_comm_params;
    QvKeyMap m_memory_map;
    QvKeyMap m_reg_map;
    QMap<QString, QvCell> m_cfg_cells;
    // The same cells in address order: a label text of more digits than the
    // others ("0x10000" after "0xFFFE") sorts before them in the map.
    QList<QvCell> m_cfg_order;
    QMap<QString, QLineEdit *> m_test_widgets;
    QStringList m_read_edit_names;
    CQvGlobalFunction *m_global = nullptr;
    CQvCommOperate *m_comm = nullptr;
    QvAdapterParams *m_adapter_params = nullptr;
    QList<quint32> m_read_words;
    QStringList m_out_paths;
    quint32 m_dump_start = 0;
    QvDspTrailerFn m_trailer_fn;

    std::shared_ptr<CQvJobOwner> m_job_owner;
    // One job at a time.
    bool m_busy = false;
    // Holds the page's job while it waits for its turn in the registers'
    // order (CQvJobOrder::send_in_order); deleting it drops the job.
    QPointer<QObject> m_waiting;
    FQvCommHandler m_end_handler = nullptr;
    // The running job holds the SRAM check steps; the checks that passed
    // (1: the first read, 2: the second), set by the answer checks.
    bool m_sram_checking = false;
    int m_sram_checks_passed = 0;
    QList<QPushButton *> m_test_buttons;
};

#endif
