#ifndef QV_REGISTERS_REGISTER_BAR_H
#define QV_REGISTERS_REGISTER_BAR_H

#include "comm/comm_types.h"
#include "registers/reg_block.h"
#include "registers/register_writes.h"

#include <QGroupBox>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class CQvJobOwner;
class CQvChipRegister;
class CQvCommOperate;
class CQvGlobalFunction;
class CQvLabel;
class CQvLazyPage;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QWidget;

// The narrow panel beside the register pages: for the current module every
// register as a row of its address and its value box, and the buttons Read
// and Write (current module) and, with more than one module, Read All and
// Write All. Each button turns a register list into the steps of one job
// (CQvRegRequestBuilder) and posts it to the communication queue; the
// values come back through the queue's register synchronisation. What a
// write sends is recorded as on its way (CQvRegisterWrites) until the chip
// took it or the job is gone.
//
// The rows, widths and requests of every module are worked out when the bar
// is made; a module page's widgets are made when the page is first shown or
// a caller asks for its boxes. GUI thread only, the job handlers too.
class CQvRegisterBar : public QGroupBox
{
    Q_OBJECT

public:
    // modules: module name to register list (lists not owned; the map is
    // copied). columns: register columns of a module page (0 counts as 1).
    // prefix_blocks, suffix_blocks: copied lists of blocks not owned.
    CQvRegisterBar(QWidget *parent, CQvGlobalFunction *global_function, const QString &title, bool checkable,
                   CQvCommOperate *comm_object, QMap<QString, quint16> *adapter_params,
                   QMap<QString, QList<CQvChipRegister *> *> *modules, quint16 columns, quint16 max_burst_bytes,
                   quint16 overhead_bytes, quint16 addr_step, bool show_debug_regs, QList<SQvRegBlock *> *prefix_blocks,
                   QList<SQvRegBlock *> *suffix_blocks, bool show_addr_prefix, const QString &read_caption,
                   const QString &write_caption, const QString &write_filter);
    ~CQvRegisterBar() override;

    // Makes a module current: its page is shown, its first register gives
    // the bar's address and data widths and its requests are rebuilt.
    bool set_current_module(const QString &name);
    QString get_current_module() const { return current_module; }

    // The request builder with the bar's own arguments left to the caller.
    QList<SQvCommStep> build_steps(QList<CQvChipRegister *> registers, quint16 addr_bytes, quint16 data_bytes,
                                   quint16 overhead_bytes, quint16 max_burst_bytes, const QString &filter,
                                   quint16 addr_step, bool read, const QList<quint32> &skip_list,
                                   QList<SQvRegBlock *> *prefix_blocks, QList<SQvRegBlock *> *suffix_blocks) const;
    // Read or write steps of any registers (sorted by bus address here)
    // with the bar's widths and burst settings; the result is also kept.
    QList<SQvCommStep> build_read_steps(QList<CQvChipRegister *> registers);
    QList<SQvCommStep> build_write_steps(QList<CQvChipRegister *> registers);
    QList<SQvCommStep> get_last_read_steps() const { return last_read_steps; }
    QList<SQvCommStep> get_last_write_steps() const { return last_write_steps; }

    bool set_max_burst_bytes(quint16 bytes);
    quint16 get_max_burst_bytes() const { return max_burst_bytes; }
    void set_addr_bytes(const quint16 &bytes);
    void set_data_bytes(const quint16 &bytes);
    void set_addr_step(const quint16 &step);
    quint16 get_addr_bytes() const { return addr_bytes; }
    quint16 get_data_bytes() const { return data_bytes; }
    quint16 get_overhead_bytes() const { return overhead_bytes; }
    quint16 get_addr_step() const { return addr_step; }
    // Sets the overhead and rebuilds the current module's requests.
    bool set_overhead_bytes(quint16 bytes);
    bool set_read_skip_list(const QList<quint32> &list);
    bool set_write_skip_list(const QList<quint32> &list);
    bool set_read_all_skip_list(const QList<quint32> &list);
    bool set_write_all_skip_list(const QList<quint32> &list);
    // False for no list; else the blocks put ahead of every request.
    bool set_prefix_steps(QList<SQvRegBlock *> *blocks);
    // Finds the registers a job's steps of a fixed block reach by their
    // addresses, for the record of the values a Write sends (the registers
    // of the bar's rows are named by the steps themselves).
    using FReach = std::function<CQvRegisterWrites::SReach(const QvAdapterParams &job)>;
    void set_register_reach(const FReach &reach) { register_reach = reach; }
    void set_buttons_enabled(bool enabled);

    QScrollArea *get_scroll_area() const { return scroll_area; }
    // Every address box and value box of the module pages, in placing
    // order; asking makes the pages that are not made yet.
    QList<CQvLabel *> get_address_boxes();
    QList<QWidget *> get_value_boxes();
    // The page of a module (made on demand), null for an unknown name.
    QWidget *get_module_page(const QString &name);
    quint16 get_fixed_width() const { return fixed_width; }

    QList<SQvCommStep> get_read_steps() const { return read_steps; }
    QList<SQvCommStep> get_write_steps() const { return write_steps; }
    QList<SQvCommStep> get_saved_read_steps() const { return saved_read_steps; }
    QList<SQvCommStep> get_saved_write_steps() const { return saved_write_steps; }
    QList<CQvChipRegister *> get_module_regs() const { return module_regs; }
    QList<CQvChipRegister *> get_all_regs() const { return all_regs; }
    QPushButton *get_read_button() const { return btn_read; }
    QPushButton *get_write_button() const { return btn_write; }
    QPushButton *get_read_all_button() const { return btn_read_all; }
    QPushButton *get_write_all_button() const { return btn_write_all; }

    void click_read();
    void click_write();
    void hide_module_buttons();
    // Refreshable registers of the module again, and its requests as last
    // built for it.
    void restore_module_requests();
    void read_request(bool all);
    void write_request(bool all);
    void read_all_with_prefix(QList<SQvRegBlock *> *blocks);
    void write_all_with_prefix(QList<SQvRegBlock *> *blocks);

    // Job callbacks: owner is the bar, and its jobs name its guard, so they
    // run on the bar's thread and not once it is gone. False for a null
    // owner; else they emit the bar's m_value_changed with true (end) or
    // false (error).
    static bool bar_end_handler(void *owner, SQvCommRxParam *answer);
    static bool bar_error_handler(void *owner, SQvCommRxParam *answer);

public slots:
    void btn_read_on_clicked();
    void btn_write_on_clicked();
    void btn_read_all_on_clicked();
    void btn_write_all_on_clicked();

signals:
    void m_value_changed(bool ok);
    void m_start_comm(SQvCommQueueParam *job, bool start);
    void m_start_comm(SQvCommQueueParam *job);

private:
    // What a module page shows, worked out when the bar is made.
    struct SPageLayout
    {
        QString module;
        QList<CQvChipRegister *> rows;  // registers with a row, in list order
        quint16 addr_bytes = 1;         // the widths when the page was laid out
        int label_width = 70;
        int extra_width = 0;
        QPointer<CQvLazyPage> page;
        QList<CQvLabel *> address_boxes;
        QList<QWidget *> value_boxes;
        bool filled = false;
    };

    void build_buttons(const QString &read_caption, const QString &write_caption);
    void build_layout(const QString &title, bool checkable);
    void build_module_pages();
    void build_module_page(QList<CQvChipRegister *> *registers);
    void fill_module_page(SPageLayout &layout);
    void connect_signals();
    void rebuild_module_requests();
    // The widths of the first register of a list, when it has one.
    void take_widths(const QList<CQvChipRegister *> &registers);
    QList<SQvCommStep> make_steps(const QList<CQvChipRegister *> &registers, const QString &filter, bool read,
                                  const QList<quint32> &skip_list, const QList<SQvRegBlock *> *prefix) const;
    // Whether the register is a data register that moves a pointer on the
    // bar's device (CQvCommOperate::data_register_runs): a burst ends at it.
    bool moves_pointer(const CQvChipRegister *reg) const;
    std::function<bool(const CQvChipRegister *)> pointer_rule() const;
    void post_read_request();
    void post_write_request();
    void post(QPushButton *button, const QList<SQvCommStep> &steps);
    void log(const QString &message) const;
    static void sort_by_bus_addr(QList<CQvChipRegister *> &registers);
    int extra_width() const;

    CQvGlobalFunction *global_function = nullptr;
    bool show_debug_regs = false;
    CQvCommOperate *comm_object = nullptr;
    QMap<QString, quint16> *adapter_params = nullptr;
    std::shared_ptr<CQvJobOwner> job_owner;
    FReach register_reach;
    QList<CQvChipRegister *> module_regs;
    quint16 columns = 1;
    quint16 data_bytes = 1;
    quint16 addr_bytes = 1;
    quint16 fixed_width = 0;
    quint16 max_burst_bytes = 0;
    quint16 overhead_bytes = 0;
    QList<CQvChipRegister *> all_regs;
    QMap<QString, QList<CQvChipRegister *> *> modules;
    bool show_addr_prefix = true;
    QList<SQvCommStep> read_steps;
    QList<SQvCommStep> write_steps;
    QList<SQvCommStep> saved_read_steps;
    QList<SQvCommStep> saved_write_steps;
    QList<SQvRegBlock *> prefix_blocks;
    QList<SQvRegBlock *> suffix_blocks;
    QGridLayout *main_grid = nullptr;
    QWidget *button_panel = nullptr;
    QGridLayout *button_grid = nullptr;
    QPushButton *btn_read = nullptr;
    QPushButton *btn_write = nullptr;
    QPushButton *btn_read_all = nullptr;
    QPushButton *btn_write_all = nullptr;
    quint16 addr_step = 1;
    QString write_filter;
    QString current_module;
    QScrollArea *scroll_area = nullptr;
    QMap<QString, QWidget *> module_pages;
    QList<SQvCommStep> last_read_steps;
    QList<SQvCommStep> last_write_steps;
    QList<quint32> read_skip_list;
    QList<quint32> write_skip_list;
    QList<quint32> read_all_skip_list;
    QList<quint32> write_all_skip_list;
    // Module pages in the order they were laid out.
    QList<SPageLayout> page_layouts;
};

#endif
