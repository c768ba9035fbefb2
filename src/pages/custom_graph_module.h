#ifndef QV_PAGES_CUSTOM_GRAPH_MODULE_H
#define QV_PAGES_CUSTOM_GRAPH_MODULE_H

#include "comm/comm_types.h"
#include "pages/graph_types.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class CQvAutoLayout;
class CQvChipRegister;
class CQvCommOperate;
class CQvDataGraphModule;
class CQvGlobalFunction;
class CQvJobOwner;
class CQvLineEdit;
class CQvRegisterBar;
class QLabel;
class QSpinBox;
class QTimer;

// The four ways the custom graph draws a raw value (by mode name): as an
// unsigned number, as a signed number of the page's data width, and two
// scaled forms of the signed number. The owner handed to each function must
// be a custom graph page; any other owner counts as width 0.
const QList<SQvGraphConversion> &custom_graph_value_kinds();

// A tab page on which the user types up to 16 register addresses and
// watches their values as curves of one chart while the page reads them
// from the chip again and again (requester kind 7 of the communication
// queue). It embeds a data graph panel with one chart and puts the address
// rows into the panel's extra box. While the panel's Record switch is on,
// every good answer appends one CSV line to a record file under "./Record",
// on a task of the global thread pool, one task at a time.
//
// The read loop: Start -> update_graph_regs -> refresh_regs -> answer ->
// comm_on_finished -> refresh_regs ... until Stop or until the tab is left;
// the answer in flight is still shown and recorded, with the rows it read,
// in the recording it was made for (none when another began since). A
// reading that fails
// with the device gone, or that the queue refuses for want of a link, ends
// the loop as Stop does, and the panel shows it stopped. Only the loop started
// last goes on: an answer of a loop that was stopped meanwhile ends that
// loop, also when a new one has started since. Pages that share a
// communication object hear of each other's ends: each takes only those of
// its own readings.
//
// The curves, the record lines and the snapshot take the histories the
// page's loop keeps apart in the registers (CQvChipRegister::
// get_loop_history): its readings fill only those, and its Start and Clear
// empty only those; the histories the other pages draw stay as they are.
//
// GUI thread. Destroying the page waits for a running record task.
class CQvCustomGraphModule : public QWidget
{
    Q_OBJECT

public:
    static constexpr int k_rows = 16;
    static constexpr quint32 k_rows_per_file = 600000;
    // While the loop runs the chart is redrawn at most once in this time (10
    // times a second); answers in between only grow the value histories.
    // Stop draws the last answer at once, and so does an answer that comes
    // after Stop.
    static constexpr int k_redraw_ms = 100;

    // The communication object receives the page's jobs (queued) and tells
    // it their end; the layout finds the registers of the addresses and the
    // bar turns them into read steps. The two controls (each may be null)
    // stay disabled while the graph refreshes. Each job takes the
    // launcher's settings (adapter_params, which outlive the page) as they
    // are then.
    CQvCustomGraphModule(quint8 addr_bytes, quint8 data_bytes, const QMap<QString, quint16> *adapter_params,
                         CQvCommOperate *comm, CQvAutoLayout *layout, CQvGlobalFunction *global,
                         CQvRegisterBar *register_bar, QWidget *locked_first, QWidget *locked_second, QWidget *parent);
    ~CQvCustomGraphModule() override;

    // The owner's tab left the page / came back to it.
    void tab_on_left();
    void tab_on_entered();
    bool is_graph_refreshing() const;
    // A new byte count (a null pointer changes nothing).
    void set_addr_bytes(const quint8 *bytes);
    void set_data_bytes(const quint8 *bytes);
    quint8 get_addr_bytes() const { return m_addr_bytes; }
    quint8 get_data_bytes() const { return m_data_bytes; }

    CQvDataGraphModule *get_panel() const { return m_panel; }
    const QList<QLabel *> &get_address_labels() const { return m_labels; }
    const QList<CQvLineEdit *> &get_address_edits() const { return m_edits; }
    QSpinBox *get_line_num_box() const { return m_line_num; }
    // The register of each address row (null for a hidden row or an address
    // without register).
    const QList<CQvChipRegister *> &get_row_registers() const { return m_row_registers; }
    bool is_refresh_running() const { return m_refresh_running; }
    QString get_record_file() const { return m_record_file; }
    QString get_record_folder() const { return m_record_folder; }
    // Appends to the current record file since it was made: the lines it
    // holds under its header. Both wait for a running record task first.
    quint32 get_rows_in_file();
    void set_rows_in_file(quint32 rows);
    // Waits until the last record task has finished.
    void wait_for_record();

signals:
    void m_start_comm(SQvCommQueueParam *job, bool start = true);

public slots:
    void slot_line_num_spinbox_value_changed(int lines);
    void update_graph_regs(QVariant);
    void refresh_regs();
    void clear_cache(QVariant);
    void close_graph_module(QVariant);
    void modify_bits_of_addr(uchar bytes);
    // The end of a job; only the page's own readings (requester kind 7) are
    // looked at.
    void comm_on_finished(bool ok, EQvParentType parent, SQvCommRxParam *answer, void *user);

private:
    struct SRecordShared;
    struct SRecordJob;
    // What a reading was posted for: its loop, the rows it read (their
    // addresses, registers and address width) and the record stamp then.
    // Its line takes those columns, in that recording, or is not written.
    struct SReading
    {
        quintptr loop = 0;
        QList<quint32> addresses;
        QList<CQvChipRegister *> registers;
        int addr_bits = 0;
        QString record_stamp;
        // The number its register steps carry, once it was handed to the
        // queue: the histories know the entries its answers brought by it.
        quint64 job = 0;
    };

    void build_chart();
    void build_panel();
    void build_address_rows();
    // Marks the loop off; from_signal unlocks the address rows too.
    void stop_loop(bool from_signal);
    // The queue refused the reading with the tag (no link, no device, the
    // chip not connected): no end will come to go on from.
    void reading_refused(quintptr tag);
    // The loop cannot go on (the device gone, a reading refused): it ends
    // as Stop ends it, and the panel shows it stopped.
    void end_loop();
    // Hands the reading with the tag to the queue.
    void hand_over(quintptr tag, SQvCommQueueParam *job);
    // The rows' registers held for the loop (their answers kept in the
    // histories, the rows standing still), or let go.
    void hold_registers(bool held);
    // Lets go of one register: it shows its value again once no loop reads it.
    void let_go(CQvChipRegister *reg);
    // Empties the rows' value histories (the page's own) and the chart.
    void clear_histories();
    // The Clear that waited for a reading, at the reading's end.
    void apply_pending_clear();
    // Registers of rows changed since, once no reading of them is on its
    // way, show new values on the register pages again.
    void release_left_registers();
    QList<CQvChipRegister *> unique_registers() const;
    void record_and_redraw(const SReading *reading);
    // header: the record header of the rows being read now; a file begun
    // under another header is not continued.
    void update_record_path(const QByteArray &header);
    // Makes the next file of the recording with the stamp, in the record
    // folder: named after the time text, with a running number when another
    // recording (another page, another program) has the name. Its count
    // starts at 0.
    void make_record_file(const QString &stamp, const QString &time);
    // Redraws the chart now, or, while the loop runs, once the redraw time
    // is up.
    void redraw();
    void redraw_timer_on_timeout();
    void start_record_task(const QByteArray &header, const QList<std::optional<quint32>> &values);
    void show_busy_file();
    void record_switched(bool on);
    void sync_timer_on_timeout();
    static bool record_task(std::shared_ptr<SRecordShared> shared, SRecordJob job);
    void log(const QString &text) const;

    quint8 m_addr_bytes;
    quint8 m_data_bytes;
    quint16 m_data_bits;
    // The launcher's settings, as they are when a job is built.
    const QMap<QString, quint16> *m_adapter_params;
    CQvCommOperate *m_comm;
    CQvAutoLayout *m_layout;
    // The page as its readings name it: their reads stay known to the
    // registers until the queue is done with them.
    std::shared_ptr<CQvJobOwner> m_job_owner;
    CQvGlobalFunction *m_global;
    CQvRegisterBar *m_register_bar;
    QPointer<QWidget> m_locked_first;
    QPointer<QWidget> m_locked_second;

    bool m_hold_registers = false;
    bool m_refresh_running = false;
    bool m_clear_pending = false;
    bool m_first_record = false;
    // Tag of the loop started last.
    quintptr m_loop_tag = 0;
    // The readings handed to the queue and not ended yet, by the tag their
    // jobs carry as user pointer (unique among all pages).
    QMap<quintptr, SReading> m_readings;
    bool m_busy_box_open = false;
    QString m_record_file;
    QString m_record_folder;
    // The recording (its stamp) whose file the record file is; empty while
    // no file could be made for the current one.
    QString m_file_stamp;
    QFuture<bool> m_record_task;
    std::shared_ptr<SRecordShared> m_shared;
    QTimer *m_sync_timer = nullptr;
    QTimer *m_redraw_timer = nullptr;
    QElapsedTimer m_redraw_clock;

    CQvDataGraphModule *m_panel = nullptr;
    QSpinBox *m_line_num = nullptr;
    QList<QLabel *> m_labels;
    QList<CQvLineEdit *> m_edits;
    QList<CQvChipRegister *> m_row_registers;
    // Registers that left the rows, still held for the loop.
    QList<CQvChipRegister *> m_left_registers;
    // The addresses of the rows shown when the loop started, in row order:
    // the columns of the record lines.
    QList<quint32> m_row_addresses;
    // The header of the current record file (empty before its first line).
    QByteArray m_file_header;
    SQvGraphChartInfo m_chart;
    SQvGraphChartEntry m_chart_entry;
};

#endif
