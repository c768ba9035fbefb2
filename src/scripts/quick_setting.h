#ifndef QV_SCRIPTS_QUICK_SETTING_H
#define QV_SCRIPTS_QUICK_SETTING_H

#include "comm/comm_types.h"
#include "scripts/script_file.h"
#include "scripts/script_types.h"
#include "widgets/control_signal.h"

#include <QList>
#include <QMap>
#include <QSplitter>
#include <QString>

#include <memory>
#include <set>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class CQvComboBox;
class CQvCommOperate;
class CQvInterpreter;
class CQvJobOwner;
class CQvLineEdit;
class CQvTab;
class CQvTextEdit;

// The answer check of the page's register access: called by the
// communication queue, in its thread, for every good answer of a step the
// page posted (owner: the page; the job names the page's guard). It gathers
// the step's result lines into the job's own record and accepts the answer
// whatever a comparison gave.
bool quick_setting_check_answer(void *owner, SQvCommRxParam *answer);

// The engineer's page for quick register work, in two panes. The left one
// holds the connection settings (protocol, device address, register
// address and data widths and byte orders, address interval, time-out), the
// single and block register access (Read, Write, Continue, Compare,
// Repeat) and a read-only log of the results; the right one a small editor
// of register scripts in tabs, with tools to create, load, save, run and
// stop them. The page reaches the chip only through jobs posted to the
// communication object: the access group's own and those of its script
// interpreter, which reads the page's adapter parameters live.
//
// Every control comes from the static tables of quick_setting_items.h. The
// selectors act as a user's choice would: a value that differs makes the
// control report it, with the signals below; an equal one does nothing.
//
// Threads: everything runs on the GUI thread except the answer check, which
// runs in the communication thread and writes only into the record of the
// job it checks; the page takes that record's lines once the job has ended,
// so the lines of two jobs never mix and neither thread waits for the
// other.
class CQvQuickSetting : public QSplitter
{
    Q_OBJECT

    friend bool quick_setting_check_answer(void *owner, SQvCommRxParam *answer);

public:
    // comm: not owned; without it nothing is posted. frame_size and
    // frame_overhead: bytes of one request of the current link and the
    // bytes of it that carry no register data.
    CQvQuickSetting(QWidget *parent, CQvCommOperate *comm, quint16 frame_size, quint16 frame_overhead);
    ~CQvQuickSetting() override;

    // Bytes one request of the current link may carry; the launcher
    // rewrites it whenever the link changes.
    quint16 frame_size;

    // --- selectors
    void set_device_addr(quint8 address);
    void set_reg_addr_bytes(quint8 bytes);
    void set_reg_addr_endian(quint16 order);
    void set_reg_data_bytes(quint8 bytes);
    void set_reg_data_endian(quint16 order);
    void set_comm_setting_visible(bool visible);
    // The address step of the access group and of the interpreter, without
    // touching the "addr_interval" field and without a signal.
    void set_addr_interval(qint32 interval);

    quint8 address_width() const { return m_addr_bytes; }
    quint8 data_width() const { return m_data_bytes; }
    qint32 address_interval() const;
    // The grid of the editor pane, for a container that adds widgets.
    QGridLayout *editor_layout() const { return m_editor_layout; }

    // The adapter parameters copied into every job of the page.
    const QvAdapterParams &params() const { return m_params; }
    CQvInterpreter *interpreter() const { return m_interpreter; }
    CQvTextEdit *log_view() const { return m_log_view; }
    CQvTab *script_tabs() const { return m_tabs; }
    // The open scripts, in opening order.
    const QList<SQvScriptFile *> &script_files() const { return m_files; }

    // Controls by their table key (null for an unknown key).
    CQvComboBox *combo_box(const QString &key) const { return m_combos.value(key); }
    CQvLineEdit *line_edit(const QString &key) const { return m_edits.value(key); }
    QCheckBox *check_box(const QString &key) const { return m_checks.value(key); }
    QPushButton *push_button(const QString &key) const { return m_buttons.value(key); }
    QToolButton *tool_button(const QString &key) const { return m_tools.value(key); }
    QLabel *label(const QString &key) const { return m_labels.value(key); }

    // Sets the interpreter's stop flag, as the stop tool does.
    void stop_script();

    // --- register access
    // The result lines of one access job (its user pointer): filled in the
    // communication thread as its answers come, read by the page once the
    // job has ended.
    struct SAccessLines
    {
        qint32 skip = 0;           // running number of the first line written
        qint32 addr_interval = 1;  // address step of the job's registers
        quint32 counter = 0;       // lines so far
        QString text;
    };
    // The read steps for count registers from the start address: as many
    // as the frame needs (qv_split_block_access), each part from the start
    // address again where that is a data register that moves a pointer
    // (word_interval). Empty when the frame cannot carry one register.
    QList<SQvCommStep> split_block_access(quint16 count) const;
    // The address distance between the registers an access from the start
    // address reaches: the page's interval, or 0 from a data register that
    // moves a pointer, through which every word goes
    // (qv_script_word_interval).
    qint32 word_interval() const;
    // The job a press of Read (read true) or Write posts, with its lines
    // record as user pointer (the caller owns both); null when the frame
    // cannot carry one register.
    SQvCommQueueParam *build_access_job(bool read);

signals:
    void m_start_comm(SQvCommQueueParam *job, bool start);
    void m_emit_read_grammar_signal(SQvReadGrammarMsg *message);
    void m_sig_device_addr_changed(SQvControlSignal *signal);
    void m_sig_reg_bytes_changed(SQvControlSignal *signal);
    void m_sig_data_bytes_changed(SQvControlSignal *signal);
    void m_sig_addr_interval_changed(SQvControlSignal *signal);

public slots:
    void cmb_on_changed(SQvControlSignal *signal);
    void txt_on_changed(SQvControlSignal *signal);
    void chk_on_clicked(bool checked);
    void tool_on_clicked(bool checked);
    void file_on_closed(int index);
    void file_on_changed();
    void cursor_on_changed();
    void btn_on_clicked(bool checked);
    void comm_on_finished(bool ok, EQvParentType parent, SQvCommRxParam *answer, void *user);

protected:
    // Shift+Return (or Enter) in a script starts a new line, as Return does.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Construction steps.
    void create_controls();
    void fill_state();
    void create_layout();
    QWidget *create_settings_pane();
    QWidget *create_editor_pane();
    QGroupBox *create_access_group();
    void create_connections();

    // Editor actions.
    SQvScriptFile *open_script_tab(const QString &path, bool *is_new);
    SQvScriptFile *file_of_editor(const QObject *editor) const;
    // The open script of the file at path (whatever path of it a tab was
    // opened or saved under, or the file had when it was read or written),
    // other than other_than; null when none is.
    SQvScriptFile *file_of_path(const QString &path, const SQvScriptFile *other_than = nullptr) const;
    // The tab's file goes by path from now on (its title and tip say so).
    void set_script_path(SQvScriptFile *file, const QString &path);
    SQvScriptFile *current_file() const;
    void new_file();
    void load_file();
    void save_file();
    void run_file();
    // Asks for a path when the script has none and writes it; false when
    // no path was chosen or the file could not be written. A file open in
    // another tab is replaced and its tab closed (asked first when that tab
    // holds changes not saved).
    bool save_script(SQvScriptFile *file);
    void close_script(SQvScriptFile *file);

    CQvCommOperate *m_comm;
    quint16 m_frame_overhead;
    quint8 m_addr_bytes = 1;
    quint8 m_data_bytes = 1;
    qint32 m_block_count = 0;
    qint32 m_repeat_count = 0;
    quint32 m_start_addr = 0;
    quint32 m_write_data = 0;
    quint32 m_compare_value = 0;
    bool m_continue = false;
    bool m_compare = false;
    bool m_repeat = false;
    QvAdapterParams m_params;

    CQvInterpreter *m_interpreter = nullptr;
    CQvTextEdit *m_log_view = nullptr;
    CQvTab *m_tabs = nullptr;
    QGroupBox *m_settings_group = nullptr;
    QGridLayout *m_editor_layout = nullptr;
    QMap<QString, CQvComboBox *> m_combos;
    QMap<QString, CQvLineEdit *> m_edits;
    QMap<QString, QCheckBox *> m_checks;
    QMap<QString, QPushButton *> m_buttons;
    QMap<QString, QToolButton *> m_tools;
    QMap<QString, QLabel *> m_labels;
    QList<SQvScriptFile *> m_files;

    qint32 m_addr_interval = 1;

    // The page as the owner of its jobs.
    std::shared_ptr<CQvJobOwner> m_job_owner;
    // Lines records of the jobs posted and not yet ended (user pointers).
    std::set<SAccessLines *> m_access_jobs;
};

#endif
