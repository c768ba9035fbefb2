/*
 * Shows a chip's registers grouped by module, one page per module in a scroll area, with buttons
 * that read or write the current module or all of them. Construction builds the buttons, then the
 * pages, then the connections; a page gets its row widgets only when it is built on demand.
 * Choosing a module sets module_regs, the address and data widths and the ready-made read_steps
 * and write_steps. The send paths fill or reuse these two step lists and end in post(), which
 * wraps one list in a job and sends it out through the m_start_comm signal. The answer comes back
 * through two static handlers, which report it with m_value_changed.
 */
#include "registers/register_bar.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/global_function.h"
#include "registers/chip_register.h"
#include "registers/lazy_page.h"
#include "registers/ordered_job.h"
#include "registers/reg_request_builder.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace {

// The one font of the bar, 8 point, so that buttons, title and address labels differ in weight
// only.
QFont bar_font(int weight)
{
    return QFont(QStringLiteral("times"), 8, weight);
}

}  // namespace

// The module map and the block lists are copied, but they hold pointers: the register lists and
// the blocks behind them stay shared and must outlive the bar. A column count of 0 becomes 1,
// since fill_module_page divides by it to pick a form. adapter_params is kept as a pointer and
// read again for each job, so later changes to it reach the next request.
CQvRegisterBar::CQvRegisterBar(QWidget *parent, CQvGlobalFunction *global_function_arg, const QString &title,
                               bool checkable, CQvCommOperate *comm_object_arg,
                               QMap<QString, quint16> *adapter_params_arg,
                               QMap<QString, QList<CQvChipRegister *> *> *modules_arg, quint16 columns_arg,
                               quint16 max_burst_bytes_arg, quint16 overhead_bytes_arg, quint16 addr_step_arg,
                               bool show_debug_regs_arg, QList<SQvRegBlock *> *prefix_blocks_arg,
                               QList<SQvRegBlock *> *suffix_blocks_arg, bool show_addr_prefix_arg,
                               const QString &read_caption, const QString &write_caption,
                               const QString &write_filter_arg)
    : QGroupBox(parent),
      global_function(global_function_arg),
      show_debug_regs(show_debug_regs_arg),
      comm_object(comm_object_arg),
      adapter_params(adapter_params_arg),
      columns(columns_arg == 0 ? 1 : columns_arg),
      max_burst_bytes(max_burst_bytes_arg),
      overhead_bytes(overhead_bytes_arg),
      show_addr_prefix(show_addr_prefix_arg),
      addr_step(addr_step_arg),
      write_filter(write_filter_arg)
{
    if (modules_arg != nullptr) {
        this->modules = *modules_arg;
    }
    if (prefix_blocks_arg != nullptr) {
        this->prefix_blocks = *prefix_blocks_arg;
    }
    if (suffix_blocks_arg != nullptr) {
        this->suffix_blocks = *suffix_blocks_arg;
    }
    job_owner = CQvJobOwner::create(this);
    // The order matters: build_buttons creates the main grid and picks the first module,
    // build_layout places the buttons in that grid, and connect_signals needs the buttons to
    // exist.
    build_buttons(read_caption, write_caption);
    build_layout(title, checkable);
    connect_signals();
}

CQvRegisterBar::~CQvRegisterBar()
{
    // The shown page goes with the scroll area; the others have no parent.
    for (const SPageLayout &layout : qAsConst(page_layouts)) {
        // set_current_module takes a page out of the scroll area before it shows the next, which
        // leaves the old one without a parent, so it has to be deleted here. The page still shown
        // has a parent at this point and is left to it; deleting by hand only what has no parent
        // avoids a double delete.
        if (!layout.page.isNull() && layout.page->parentWidget() == nullptr) {
            delete layout.page.data();
        }
    }
}

void CQvRegisterBar::log(const QString &message) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType::Info, true);
    }
}

// Orders the list in place by bus address, which lets neighbours meet in one burst. The comparison
// dereferences both entries, so nulls must be out of the list beforehand, as build_buttons does
// for all_regs.
void CQvRegisterBar::sort_by_bus_addr(QList<CQvChipRegister *> &registers)
{
    // Stable: registers at one bus address keep their order.
    std::stable_sort(registers.begin(), registers.end(), [](const CQvChipRegister *a, const CQvChipRegister *b) {
        return a->get_bus_addr() < b->get_bus_addr();
    });
}

// Picks the first module in key order as the current one, gathers the registers of all modules for
// the "all" requests, and creates the grid and the buttons. The buttons get their parent later,
// when build_layout adds them to a layout.
void CQvRegisterBar::build_buttons(const QString &read_caption, const QString &write_caption)
{
    if (!modules.isEmpty()) {
        current_module = modules.firstKey();
        QList<CQvChipRegister *> *first = modules.first();
        if (first != nullptr) {
            module_regs = *first;
            for (auto it = modules.constBegin(); it != modules.constEnd(); ++it) {
                if (it.value() != nullptr) {
                    // Lists are appended in key order, and the sort below is stable, so of two
                    // registers at one bus address the one from the module with the smaller key
                    // comes first and is the one that goes out.
                    all_regs.append(*it.value());
                }
            }
            // The sort reads the address of each entry, so null entries must go first.
            all_regs.removeAll(nullptr);
            sort_by_bus_addr(all_regs);
        }
    }
    read_skip_list.clear();
    write_skip_list.clear();
    read_all_skip_list.clear();
    write_all_skip_list.clear();
    fixed_width = 0;

    main_grid = new QGridLayout(this);
    main_grid->setVerticalSpacing(2);
    main_grid->setHorizontalSpacing(2);

    auto make_button = [this](const QString &caption, const QString &tip) {
        auto *button = new QPushButton(caption);
        button->setToolTip(tip);
        button->setFont(bar_font(QFont::Bold));
        button->setFixedHeight(28);
        return button;
    };
    btn_read = make_button(read_caption, QStringLiteral("Read current module"));
    btn_write = make_button(write_caption, QStringLiteral("Write current module"));
    // With a single module the two "all" buttons are not created. Other methods test btn_read_all
    // alone for null, which is enough because both are created together.
    if (modules.size() > 1) {
        btn_read_all = make_button(QStringLiteral("Read All"), QStringLiteral("Read all modules"));
        btn_write_all = make_button(QStringLiteral("Write All"), QStringLiteral("Write all modules"));
    }
}

void CQvRegisterBar::build_layout(const QString &title, bool checkable)
{
    setTitle(title);
    setFont(bar_font(QFont::Normal));
    setCheckable(checkable);
    // A checkable bar starts unchecked, and Qt keeps the children of an unchecked group box
    // disabled. As post() refuses a disabled button, nothing is sent until the bar is checked.
    setChecked(!checkable);

    scroll_area = new QScrollArea;
    scroll_area->setBackgroundRole(QPalette::Base);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setWidgetResizable(true);
    main_grid->addWidget(scroll_area, 0, 0);

    // Needs the scroll area from above, because it ends by showing the current module's page in
    // it.
    build_module_pages();

    button_panel = new QWidget;
    button_grid = new QGridLayout(button_panel);
    // One column stacks the buttons; with more columns read and write stand side by side, the
    // "all" pair in a second row.
    if (columns == 1) {
        button_grid->addWidget(btn_read, 0, 0, 1, 1);
        button_grid->addWidget(btn_write, 1, 0, 1, 1);
        if (btn_read_all != nullptr) {
            button_grid->addWidget(btn_read_all, 2, 0, 1, 1);
            button_grid->addWidget(btn_write_all, 3, 0, 1, 1);
        }
    } else {
        button_grid->addWidget(btn_read, 0, 0, 1, 1);
        button_grid->addWidget(btn_write, 0, 1, 1, 1);
        if (btn_read_all != nullptr) {
            button_grid->addWidget(btn_read_all, 1, 0, 1, 1);
            button_grid->addWidget(btn_write_all, 1, 1, 1, 1);
        }
    }
    main_grid->addWidget(button_panel, 1, 0, Qt::AlignBottom);
}

void CQvRegisterBar::connect_signals()
{
    connect(btn_read, &QPushButton::clicked, this, &CQvRegisterBar::btn_read_on_clicked);
    connect(btn_write, &QPushButton::clicked, this, &CQvRegisterBar::btn_write_on_clicked);
    if (btn_read_all != nullptr) {
        connect(btn_read_all, &QPushButton::clicked, this, &CQvRegisterBar::btn_read_all_on_clicked);
        connect(btn_write_all, &QPushButton::clicked, this, &CQvRegisterBar::btn_write_all_on_clicked);
    }
    if (comm_object != nullptr) {
        // A queued call into the communication thread.
        connect(this, QOverload<SQvCommQueueParam *, bool>::of(&CQvRegisterBar::m_start_comm), comm_object,
                &CQvCommOperate::start_comm);
    }
}

// The size is cut to whole millimetres and compared squared, which avoids a root. A 276 x 156 mm
// screen gives 76176 + 24336 = 100512, below 117649, so its boxes become 16 pixels wider. Without
// a screen the answer is 0.
int CQvRegisterBar::extra_width() const
{
    // Small screens (a diagonal of at most 343 mm) get wider value boxes.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return 0;
    }
    const QSizeF size = screen->physicalSize();
    const qint64 w = qint64(size.width());
    const qint64 h = qint64(size.height());
    return w * w + h * h <= 117649 ? 16 : 0;
}

void CQvRegisterBar::build_module_pages()
{
    for (auto it = modules.constBegin(); it != modules.constEnd(); ++it) {
        if (it.value() != nullptr) {
            build_module_page(it.value());
        }
    }
    // Each build_module_page call above leaves its own registers, widths and steps in the members,
    // so the current module has to be set again after the loop.
    set_current_module(current_module);
    setFixedWidth(fixed_width);
}

// Prepares a page without creating its rows: it works out the widths and the list of registers to
// show, and leaves the widgets to fill_module_page. That way the bar's width is known before any
// page is built.
void CQvRegisterBar::build_module_page(QList<CQvChipRegister *> *registers)
{
    module_regs = *registers;
    take_widths(module_regs);
    rebuild_module_requests();

    SPageLayout layout;
    // Only the list is passed in, so its module name is found by comparing list pointers.
    for (auto it = modules.constBegin(); it != modules.constEnd(); ++it) {
        if (it.value() == registers) {
            layout.module = it.key();
            break;
        }
    }
    layout.addr_bytes = addr_bytes;
    layout.extra_width = extra_width();
    const int shown_bytes = show_addr_prefix ? addr_bytes + 1 : addr_bytes;
    // 22 pixels for each address byte, plus one byte's worth for the prefix, but at least 70. A
    // 4-byte address with prefix gives 22 * 5 = 110; a 2-byte one gives 66 and is raised to 70.
    layout.label_width = qMax(70, 22 * shown_bytes);
    int widest = 0;
    for (CQvChipRegister *reg : qAsConst(module_regs)) {
        // A row needs a register that can be read or written and has a value edit; debug registers
        // appear only if the bar was told to show them. This decides the display alone: the
        // requests are built from module_regs, not from these rows.
        if (reg == nullptr || !(reg->is_readable() || reg->is_writable()) || !reg->has_value_edit()
            || (!show_debug_regs && reg->is_debug())) {
            continue;
        }
        layout.rows.append(reg);
        widest = qMax(widest, 2 * layout.label_width + layout.extra_width);
    }
    // Each column holds a label and a value box, with 90 pixels on top for the rest. With 70 pixel
    // labels, 16 extra and 2 columns that is (140 + 16) * 2 + 90 = 402; a page with no rows gives
    // 90.
    fixed_width = quint16(widest * columns + 90);

    page_layouts.append(layout);
    const int index = page_layouts.size() - 1;
    // The callback keeps the index and not a reference, because page_layouts grows as further
    // modules are added and its entries may move in memory.
    auto *page = new CQvLazyPage([this, index](QWidget *) { fill_module_page(page_layouts[index]); });
    page_layouts[index].page = page;
    module_pages.insert(layout.module, page);
}

// Creates the address labels and value boxes of one page, once: the filled flag is set before the
// work starts, so a further call returns at once.
void CQvRegisterBar::fill_module_page(SPageLayout &layout)
{
    if (layout.filled || layout.page.isNull()) {
        return;
    }
    layout.filled = true;
    QWidget *content = layout.page->get_content();
    auto *grid = new QGridLayout(content);
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(2);
    // The forms are in place before their rows come, so that each box
    // joins the page once.
    QList<QFormLayout *> forms;
    for (int i = 0; i < columns; ++i) {
        forms.append(new QFormLayout);
        grid->addLayout(forms.last(), 0, i);
    }
    const quint8 bits = quint8(layout.addr_bytes * 8);
    int k = 0;
    for (CQvChipRegister *reg : qAsConst(layout.rows)) {
        // The boxes are created on first use; a register that already has one keeps it.
        if (reg->get_value_edit() == nullptr) {
            reg->create_value_boxes();
        }
        CQvLineEdit *edit = reg->get_value_edit();
        if (edit == nullptr) {
            continue;
        }
        // Either the full bus address or the address without the module base, as the register
        // itself asks.
        const quint32 shown = reg->is_show_base_addr() ? reg->get_bus_addr() : reg->get_addr();
        auto *address = new CQvLabel(nullptr, QString(), QStringLiteral("Hexadecimal"), show_addr_prefix, bits,
                                     QvEntryList(), 0, 20, QString(), QString(), false, shown);
        address->set_value(shown);
        address->setToolTip(reg->get_name());
        address->setFixedWidth(layout.label_width);
        address->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        address->setFont(bar_font(QFont::Bold));
        layout.address_boxes.append(address);

        edit->setFixedWidth(layout.label_width + layout.extra_width);
        edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        layout.value_boxes.append(edit);

        // Registers are dealt out in turn: with 2 columns the first, third and fifth go left, the
        // second and fourth right. k counts only rows really added, so a register without a box
        // leaves no gap.
        QFormLayout *form = forms.at(k % columns);
        form->addRow(address, edit);
        form->setHorizontalSpacing(screen_width_percent(0));
        ++k;
    }
}

// Builds the page first, so the caller gets it with its rows in place. An unknown name gives null.
QWidget *CQvRegisterBar::get_module_page(const QString &name)
{
    CQvLazyPage *page = qobject_cast<CQvLazyPage *>(module_pages.value(name, nullptr));
    if (page != nullptr) {
        page->ensure_built();
    }
    return page;
}

// Forces every page to be built, since the labels do not exist before that. Each page's list is
// read only after ensure_built, which fills it. The result follows module key order, then row
// order.
QList<CQvLabel *> CQvRegisterBar::get_address_boxes()
{
    QList<CQvLabel *> boxes;
    for (SPageLayout &layout : page_layouts) {
        if (!layout.page.isNull()) {
            layout.page->ensure_built();
        }
        boxes.append(layout.address_boxes);
    }
    return boxes;
}

QList<QWidget *> CQvRegisterBar::get_value_boxes()
{
    QList<QWidget *> boxes;
    for (SPageLayout &layout : page_layouts) {
        if (!layout.page.isNull()) {
            layout.page->ensure_built();
        }
        boxes.append(layout.value_boxes);
    }
    return boxes;
}

// Uses only the widths and limits passed in and leaves the bar's stored steps alone; the bar adds
// just its pointer rule.
QList<SQvCommStep> CQvRegisterBar::build_steps(QList<CQvChipRegister *> registers, quint16 addr_bytes_arg,
                                               quint16 data_bytes_arg, quint16 overhead_bytes_arg,
                                               quint16 max_burst_bytes_arg, const QString &filter,
                                               quint16 addr_step_arg, bool read, const QList<quint32> &skip_list,
                                               QList<SQvRegBlock *> *prefix_blocks_arg,
                                               QList<SQvRegBlock *> *suffix_blocks_arg) const
{
    return CQvRegRequestBuilder::build_steps(std::move(registers), addr_bytes_arg, data_bytes_arg, overhead_bytes_arg,
                                             max_burst_bytes_arg, filter, addr_step_arg, read, skip_list,
                                             prefix_blocks_arg, suffix_blocks_arg, pointer_rule());
}

// Builds steps from the bar's present widths, limits and suffix blocks. The prefix is an argument
// so that one request can use other blocks than the stored ones.
QList<SQvCommStep> CQvRegisterBar::make_steps(const QList<CQvChipRegister *> &registers, const QString &filter,
                                              bool read, const QList<quint32> &skip_list,
                                              const QList<SQvRegBlock *> *prefix) const
{
    return CQvRegRequestBuilder::build_steps(registers, addr_bytes, data_bytes, overhead_bytes, max_burst_bytes, filter,
                                             addr_step, read, skip_list, prefix, &suffix_blocks, pointer_rule());
}

// Asks the communication object about a read step of just this one register and takes the first
// flag of the answer. Without a communication object or adapter parameters, or with an empty
// answer, no register counts as moving a pointer.
bool CQvRegisterBar::moves_pointer(const CQvChipRegister *reg) const
{
    if (comm_object == nullptr || adapter_params == nullptr) {
        return false;
    }
    SQvCommStep step;
    step.kind = QV_STEP_READ_REGS;
    step.address = reg->get_bus_addr();
    step.count = 1;
    step.addr_bytes = reg->get_addr_bytes();
    const QList<bool> runs = comm_object->data_register_runs(step, *adapter_params);
    return !runs.isEmpty() && runs.first();
}

// The returned function holds this bar by pointer, so it must not be kept beyond the bar's life.
std::function<bool(const CQvChipRegister *)> CQvRegisterBar::pointer_rule() const
{
    return [this](const CQvChipRegister *reg) { return moves_pointer(reg); };
}

// Steps for a free choice of registers, with no skip list and no fixed blocks. The list is a copy,
// so sorting it does not disturb the caller's order. The result is kept in last_read_steps, apart
// from the read_steps that the button sends.
QList<SQvCommStep> CQvRegisterBar::build_read_steps(QList<CQvChipRegister *> registers)
{
    last_read_steps.clear();
    if (registers.isEmpty()) {
        return last_read_steps;
    }
    sort_by_bus_addr(registers);
    last_read_steps =
        CQvRegRequestBuilder::build_steps(registers, addr_bytes, data_bytes, overhead_bytes, max_burst_bytes, QString(),
                                          addr_step, true, {}, nullptr, nullptr, pointer_rule());
    return last_read_steps;
}

// The write counterpart of build_read_steps; the write filter still applies here, so some of the
// given registers may get no step.
QList<SQvCommStep> CQvRegisterBar::build_write_steps(QList<CQvChipRegister *> registers)
{
    last_write_steps.clear();
    if (registers.isEmpty()) {
        return last_write_steps;
    }
    sort_by_bus_addr(registers);
    last_write_steps =
        CQvRegRequestBuilder::build_steps(registers, addr_bytes, data_bytes, overhead_bytes, max_burst_bytes,
                                          write_filter, addr_step, false, {}, nullptr, nullptr, pointer_rule());
    return last_write_steps;
}

// Keeps a second copy of both step lists, because an "all" request overwrites read_steps or
// write_steps; restore_module_requests brings the module's own back from it.
void CQvRegisterBar::rebuild_module_requests()
{
    read_steps = make_steps(module_regs, QString(), true, read_skip_list, &prefix_blocks);
    saved_read_steps = read_steps;
    write_steps = make_steps(module_regs, write_filter, false, write_skip_list, &prefix_blocks);
    saved_write_steps = write_steps;
}

// The first register speaks for the whole list. If the list is empty or starts with null, the
// previous widths stay in force.
void CQvRegisterBar::take_widths(const QList<CQvChipRegister *> &registers)
{
    if (!registers.isEmpty() && registers.first() != nullptr) {
        addr_bytes = registers.first()->get_addr_bytes();
        data_bytes = registers.first()->get_data_bytes();
    }
}

// Returns false for an unknown name or one with a null list; the page, registers and steps then
// stay as they were.
bool CQvRegisterBar::set_current_module(const QString &name)
{
    if (!modules.contains(name)) {
        return false;
    }
    current_module = name;
    QList<CQvChipRegister *> *list = modules.value(name);
    if (list == nullptr) {
        return false;
    }
    module_regs = *list;
    // Requests of the current module use its own widths, those of its
    // first register.
    take_widths(module_regs);
    rebuild_module_requests();
    // QScrollArea::setWidget deletes the widget it replaces. Taking the old page out first keeps
    // it alive, so that it can be shown again later.
    scroll_area->takeWidget();
    QWidget *page = module_pages.value(current_module, nullptr);
    if (page != nullptr) {
        scroll_area->setWidget(page);
    }
    return true;
}

// Only stores the limit. Steps already built keep the old one until they are next built, for
// instance by a click on the read button.
bool CQvRegisterBar::set_max_burst_bytes(quint16 bytes)
{
    max_burst_bytes = bytes;
    return true;
}

// Holds until the next set_current_module, which takes the widths from the module's first register
// again.
void CQvRegisterBar::set_addr_bytes(const quint16 &bytes)
{
    addr_bytes = bytes;
}

void CQvRegisterBar::set_data_bytes(const quint16 &bytes)
{
    data_bytes = bytes;
}

void CQvRegisterBar::set_addr_step(const quint16 &step)
{
    addr_step = step;
}

// Unlike the setters above, this one rebuilds the module's steps at once, so a request sent
// without a click uses the new overhead too.
bool CQvRegisterBar::set_overhead_bytes(quint16 bytes)
{
    overhead_bytes = bytes;
    rebuild_module_requests();
    return true;
}

// Takes effect when the module's steps are next built; the current read_steps do not change.
bool CQvRegisterBar::set_read_skip_list(const QList<quint32> &list)
{
    read_skip_list = list;
    return true;
}

bool CQvRegisterBar::set_write_skip_list(const QList<quint32> &list)
{
    write_skip_list = list;
    return true;
}

// Needs no rebuild, since the steps for all modules are made afresh for each request.
bool CQvRegisterBar::set_read_all_skip_list(const QList<quint32> &list)
{
    read_all_skip_list = list;
    return true;
}

bool CQvRegisterBar::set_write_all_skip_list(const QList<quint32> &list)
{
    write_all_skip_list = list;
    return true;
}

// Copies the list but not the blocks, which must stay alive as long as steps are built from them.
// A null list is refused and the old blocks stay.
bool CQvRegisterBar::set_prefix_steps(QList<SQvRegBlock *> *blocks)
{
    if (blocks == nullptr) {
        return false;
    }
    prefix_blocks = *blocks;
    return true;
}

// This also stops requests made from code, because post() checks the enabled state of the read or
// write button.
void CQvRegisterBar::set_buttons_enabled(bool enabled)
{
    btn_read->setEnabled(enabled);
    btn_write->setEnabled(enabled);
    if (btn_read_all != nullptr) {
        btn_read_all->setEnabled(enabled);
        btn_write_all->setEnabled(enabled);
    }
}

// Emits the signal directly, so the handler runs and rebuilds the steps even if the button is
// disabled; post() then drops the request.
void CQvRegisterBar::click_read()
{
    emit btn_read->clicked(false);
}

void CQvRegisterBar::click_write()
{
    emit btn_write->clicked(false);
}

// Hidden buttons stay enabled, so click_read, click_write and the request methods keep working.
void CQvRegisterBar::hide_module_buttons()
{
    if (btn_read != nullptr && btn_write != nullptr) {
        btn_read->hide();
        btn_write->hide();
    }
}

// Makes the module's registers refreshable again and puts back the steps saved at the last rebuild
// or click, which undoes the effect of an "all" request on read_steps and write_steps.
void CQvRegisterBar::restore_module_requests()
{
    for (CQvChipRegister *reg : qAsConst(module_regs)) {
        if (reg != nullptr) {
            reg->set_refreshable(true);
        }
    }
    read_steps = saved_read_steps;
    write_steps = saved_write_steps;
}

// Without all, or where there are no "all" buttons or registers, it sends read_steps as they
// stand, without rebuilding them. After an "all" request these are still the steps for all
// modules, until restore_module_requests, a rebuild or a click on Read replaces them.
void CQvRegisterBar::read_request(bool all)
{
    if (!all || btn_read_all == nullptr || all_regs.isEmpty()) {
        post_read_request();
        return;
    }
    const QList<SQvCommStep> steps = make_steps(all_regs, QString(), true, read_all_skip_list, &prefix_blocks);
    if (!steps.isEmpty()) {
        read_steps = steps;
        post_read_request();
    }
}

// If all modules are asked for and no step results, nothing is sent; it does not fall back to
// writing the current module.
void CQvRegisterBar::write_request(bool all)
{
    if (all && btn_read_all != nullptr) {
        const QList<SQvCommStep> steps = make_steps(all_regs, write_filter, false, write_all_skip_list, &prefix_blocks);
        if (!steps.isEmpty()) {
            write_steps = steps;
            post_write_request();
        }
        return;
    }
    post_write_request();
}

// The given blocks stand in for the stored prefix in this request alone; null means no prefix. The
// suffix blocks still follow.
void CQvRegisterBar::read_all_with_prefix(QList<SQvRegBlock *> *blocks)
{
    if (all_regs.isEmpty()) {
        return;
    }
    const QList<SQvCommStep> steps = make_steps(all_regs, QString(), true, read_all_skip_list, blocks);
    if (!steps.isEmpty()) {
        read_steps = steps;
        post_read_request();
    }
}

void CQvRegisterBar::write_all_with_prefix(QList<SQvRegBlock *> *blocks)
{
    if (all_regs.isEmpty()) {
        return;
    }
    const QList<SQvCommStep> steps = make_steps(all_regs, write_filter, false, write_all_skip_list, blocks);
    if (!steps.isEmpty()) {
        write_steps = steps;
        post_write_request();
    }
}

void CQvRegisterBar::btn_read_on_clicked()
{
    log(QStringLiteral("Clicked the Register Bar \"Read\" button."));
    QList<CQvChipRegister *> *list = modules.value(current_module, nullptr);
    if (list != nullptr) {
        module_regs = *list;
    }
    // Reads the module's list anew, so registers added since are included, and sorts the bar's own
    // copy. With an address step of 2, registers at 0x10, 0x14 and 0x12 become neighbours only
    // once sorted.
    sort_by_bus_addr(module_regs);
    read_steps = make_steps(module_regs, QString(), true, read_skip_list, &prefix_blocks);
    saved_read_steps = read_steps;
    post_read_request();
}

void CQvRegisterBar::btn_write_on_clicked()
{
    log(QStringLiteral("Clicked the Register Bar \"Write\" button."));
    QList<CQvChipRegister *> *list = modules.value(current_module, nullptr);
    if (list != nullptr) {
        module_regs = *list;
    }
    sort_by_bus_addr(module_regs);
    write_steps = make_steps(module_regs, write_filter, false, write_skip_list, &prefix_blocks);
    // Saved as well, so that restore_module_requests returns to what this click sent.
    saved_write_steps = write_steps;
    post_write_request();
}

void CQvRegisterBar::btn_read_all_on_clicked()
{
    log(QStringLiteral("Clicked the Register Bar \"Read All\" button."));
    if (all_regs.isEmpty()) {
        return;
    }
    const QList<SQvCommStep> steps = make_steps(all_regs, QString(), true, read_all_skip_list, &prefix_blocks);
    if (steps.isEmpty()) {
        return;
    }
    // saved_read_steps is left alone on purpose of the restore: it still holds the current
    // module's steps.
    read_steps = steps;
    post_read_request();
}

void CQvRegisterBar::btn_write_all_on_clicked()
{
    log(QStringLiteral("Clicked the Register Bar \"Write All\" button."));
    if (all_regs.isEmpty()) {
        return;
    }
    const QList<SQvCommStep> steps = make_steps(all_regs, write_filter, false, write_all_skip_list, &prefix_blocks);
    if (steps.isEmpty()) {
        return;
    }
    write_steps = steps;
    post_write_request();
}

void CQvRegisterBar::post_read_request()
{
    post(btn_read, read_steps);
}

void CQvRegisterBar::post_write_request()
{
    post(btn_write, write_steps);
}

// The single way out for the bar's jobs. A disabled button or an empty step list ends the request
// before a job is allocated.
void CQvRegisterBar::post(QPushButton *button, const QList<SQvCommStep> &steps)
{
    if (button == nullptr || !button->isEnabled() || steps.isEmpty()) {
        return;
    }
    // Without a receiver nobody would take the job (and delete it).
    static const QMetaMethod signal =
        QMetaMethod::fromSignal(QOverload<SQvCommQueueParam *, bool>::of(&CQvRegisterBar::m_start_comm));
    if (!isSignalConnected(signal)) {
        return;
    }
    auto *job = new SQvCommQueueParam;
    job->owner = this;
    job->owner_guard = job_owner;
    job->quiet = true;
    job->parent = QV_PARENT_REGISTER_BAR;
    job->mute_field_signals = false;
    if (adapter_params != nullptr) {
        // The job gets its own copy, so a change of the parameters after this point does not alter
        // a job already under way.
        job->adapter_params = *adapter_params;
    }
    job->steps = steps;
    job->error_handler = &CQvRegisterBar::bar_error_handler;
    job->end_handler = &CQvRegisterBar::bar_end_handler;
    job->sync_regs = true;
    // In its turn on its registers; a Write sends the values the page holds
    // now, when it is clicked (CQvPageValues).
    const bool write = button == btn_write;
    // The reach is worked out from the job's copy of the parameters, so both agree; with no
    // function set, a default reach is used.
    const CQvRegisterWrites::SReach reach =
        register_reach ? register_reach(job->adapter_params) : CQvRegisterWrites::SReach();
    // The job is handed over here and must not be touched afterwards. The signal is emitted from
    // the callback, with the job it passes in, and not directly from post().
    CQvOrderedJob::send_steps(job, job_owner, this, quint8(addr_step), reach, CQvChipRegister::ERead::plain, write, [this](SQvCommQueueParam *ready) { emit m_start_comm(ready, true); });
}

// Static, so the bar comes in as a plain pointer. It must be the very CQvRegisterBar pointer that
// post() stored as owner, as the cast from void does not check it.
bool CQvRegisterBar::bar_end_handler(void *owner, SQvCommRxParam *answer)
{
    Q_UNUSED(answer)
    if (owner == nullptr) {
        return false;
    }
    emit static_cast<CQvRegisterBar *>(owner)->m_value_changed(true);
    return true;
}

// Differs from the end handler only in the value it emits: false tells listeners that the job
// failed.
bool CQvRegisterBar::bar_error_handler(void *owner, SQvCommRxParam *answer)
{
    Q_UNUSED(answer)
    if (owner == nullptr) {
        return false;
    }
    emit static_cast<CQvRegisterBar *>(owner)->m_value_changed(false);
    return true;
}
