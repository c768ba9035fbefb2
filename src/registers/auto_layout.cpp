#include "registers/auto_layout.h"

#include "comm/comm_operate.h"
#include "comm/job_owner.h"
#include "core/convert.h"
#include "core/global_function.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/field_write_job.h"
#include "registers/order_places.h"
#include "registers/reg_request_builder.h"
#include "registers/register_bar.h"
#include "registers/register_turn.h"
#include "widgets/tab.h"

#include <QMetaMethod>
#include <QSet>

CQvAutoLayout::CQvAutoLayout(QObject *parent, CQvCommOperate *comm_object_arg,
                             QMap<QString, quint16> *adapter_params_arg, quint16 max_burst_bytes_arg,
                             quint16 overhead_bytes_arg, quint16 addr_step_arg, quint8 bar_columns_arg,
                             quint8 page_columns_arg, quint8 debug_mode_arg, CQvGlobalFunction *global_function_arg,
                             const QString &fold_icon_arg, const QString &unfold_icon_arg,
                             const QString &settings_icon_arg, const QString &read_icon_arg,
                             const QString &write_icon_arg, quint8 create_missing_arg, quint8 show_bit_range_arg)
    : QObject(parent),
      fold_icon(fold_icon_arg),
      unfold_icon(unfold_icon_arg),
      settings_icon(settings_icon_arg),
      read_icon(read_icon_arg),
      write_icon(write_icon_arg),
      comm_object(comm_object_arg),
      adapter_params(adapter_params_arg),
      max_burst_bytes(max_burst_bytes_arg),
      overhead_bytes(overhead_bytes_arg),
      addr_step(addr_step_arg),
      bar_columns(bar_columns_arg),
      page_columns(page_columns_arg == 0 ? 1 : page_columns_arg),
      debug_mode(debug_mode_arg),
      global_function(global_function_arg),
      create_missing(create_missing_arg),
      show_bit_range(show_bit_range_arg),
      job_owner(CQvJobOwner::create(this))
{
    order_places = new CQvOrderPlaces(this);
    if (comm_object_arg != nullptr) {
        connect_comm();
    }
}

CQvAutoLayout::~CQvAutoLayout()
{
    // What the queue still reports for the layout's jobs finds nobody.
    job_owner->release();
    // Widgets first, outermost first: the module tab holds the page tabs,
    // which hold the group pages; the bar holds the registers' plain value
    // boxes. Whatever the launcher's window already destroyed is gone from
    // the guarded pointers.
    if (!module_tab.isNull()) {
        delete module_tab.data();
    }
    for (const QPointer<CQvTab> &tab : qAsConst(page_tabs)) {
        if (!tab.isNull()) {
            delete tab.data();
        }
    }
    if (!register_bar.isNull()) {
        delete register_bar.data();
    }
    for (const QPointer<CQvChipRegGroup> &group : qAsConst(all_groups)) {
        if (!group.isNull()) {
            delete group.data();
        }
    }
    // A register lists the fields of its name, a field the later register
    // of each name: with two registers of one name the lists do not mirror
    // each other, so a register must not free its fields here. Every field
    // is taken out of every register and freed once, after the registers;
    // fields in no register are children of this object.
    const QList<CQvChipRegister *> owned = registers;
    registers.clear();
    by_bus_addr.clear();
    QList<CQvChipRegField *> fields;
    QSet<CQvChipRegField *> seen;
    for (CQvChipRegister *reg : owned) {
        const QList<CQvChipRegField *> listed = reg->get_fields();
        for (CQvChipRegField *field : listed) {
            reg->forget_field(field);
            if (!seen.contains(field)) {
                seen.insert(field);
                fields.append(field);
            }
        }
    }
    qDeleteAll(owned);
    qDeleteAll(fields);
    qDeleteAll(modules);
    modules.clear();
}

void CQvAutoLayout::log(const QString &message, int level) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType(level), true);
    }
}

void CQvAutoLayout::report_progress()
{
    emit m_emit_progress(qlonglong(progress));
}

bool CQvAutoLayout::load_reg_cfg(const QStringList &paths, const QMap<QString, QString> &digest_table, QString &message,
                                 bool block_write, bool show_base_addr)
{
    progress = 0;
    if (!parse_reg_cfg_files(paths, digest_table, message, block_write, show_base_addr)) {
        return false;
    }
    const bool built = create_module_pages();
    emit m_emit_progress(100);
    return built;
}

CQvTab *CQvAutoLayout::get_module_tab() const
{
    return module_tab.data();
}

CQvRegisterBar *CQvAutoLayout::get_register_bar() const
{
    return register_bar.data();
}

QList<CQvTab *> CQvAutoLayout::get_page_tabs() const
{
    QList<CQvTab *> tabs;
    for (const QPointer<CQvTab> &tab : page_tabs) {
        tabs.append(tab.data());
    }
    return tabs;
}

bool CQvAutoLayout::set_addr_bytes(quint8 bytes)
{
    addr_bytes = bytes;
    return true;
}

bool CQvAutoLayout::set_data_bytes(quint8 bytes)
{
    data_bytes = bytes;
    return true;
}

bool CQvAutoLayout::set_create_missing(bool flag)
{
    create_missing = flag ? 1 : 0;
    return true;
}

bool CQvAutoLayout::set_show_bit_range(bool flag)
{
    show_bit_range = flag ? 1 : 0;
    return true;
}

bool CQvAutoLayout::set_all_regs(QList<SQvRegBlock *> *blocks)
{
    if (blocks == nullptr) {
        return false;
    }
    prefix_blocks = *blocks;
    if (!register_bar.isNull()) {
        register_bar->set_prefix_steps(blocks);
    }
    return true;
}

// ---------------------------------------------------------------- pages

bool CQvAutoLayout::create_group_pages(SQvAutoLayoutData *module, bool block_write, bool show_base_addr)
{
    if (module == nullptr) {
        return false;
    }
    for (CQvChipRegGroup *group : qAsConst(module->groups)) {
        group->assign_fields_to_blocks();
        if (!group->create_layout(read_icon, write_icon, block_write, show_base_addr)) {
            return false;
        }
        progress += progress_unit;
        report_progress();
    }
    return true;
}

QString CQvAutoLayout::module_tool_tip(int index) const
{
    if (index < 0 || index >= shown_modules.size()) {
        return QString();
    }
    const QString name = shown_modules.at(index);
    const SQvAutoLayoutData *record = modules.value(name, nullptr);
    const QMap<QString, QString> basic = record != nullptr ? record->basic_cfg : QMap<QString, QString>();
    const quint32 base = text_to_value(basic.value(QStringLiteral("base_addr"), QStringLiteral("0")));
    // The width as the module's registers hold it.
    const int bits = held_bits(written_addr_bits(basic));
    return QStringLiteral("Module name: ") + name + QLatin1Char('\n') + QStringLiteral("Base address: ")
           + value_to_hex_text(bits, base, true);
}

bool CQvAutoLayout::create_module_pages()
{
    if (shown_modules.isEmpty()) {
        log(QStringLiteral("Failed to create module control: missing valid modules."), 1);
        return false;
    }
    progress_unit = float((100.0f - progress) * 0.5f / float(shown_modules.size()));
    QList<SQvTabPage> module_entries;
    bar_modules.clear();
    for (const QString &name : qAsConst(shown_modules)) {
        SQvAutoLayoutData *record = modules.value(name, nullptr);
        if (record == nullptr) {
            continue;
        }
        auto *tab = new CQvTab(nullptr, QString(), 25, 25, QStringLiteral("NORTH"), QStringLiteral("TRIANGULAR"));
        QList<SQvTabPage> pages;
        QList<CQvChipRegGroup *> shown_groups;
        for (CQvChipRegGroup *group : qAsConst(record->groups)) {
            if (group->is_page_built()) {
                pages.append(SQvTabPage{group, group->get_name(), group->get_icon()});
                shown_groups.append(group);
            }
        }
        tab->set_pages(pages);
        page_tabs.append(tab);
        progress += progress_unit;
        report_progress();
        for (int i = 0; i < shown_groups.size(); ++i) {
            const QString description = shown_groups.at(i)->get_description();
            if (!description.isEmpty()) {
                tab->setTabToolTip(i, description);
            }
        }
        module_entries.append(SQvTabPage{tab, name, record->basic_cfg.value(QStringLiteral("ico"))});
        bar_modules.insert(name, &record->registers);
    }

    register_bar =
        new CQvRegisterBar(nullptr, global_function, QString(), false, comm_object, adapter_params, &bar_modules,
                           bar_columns, max_burst_bytes, overhead_bytes, addr_step, debug_mode != 0, &prefix_blocks,
                           nullptr, true, QStringLiteral("Read"), QStringLiteral("Write"), QString());
    register_bar->set_current_module(shown_modules.first());
    register_bar->set_register_reach([this](const QvAdapterParams &job) { return register_reach(job); });

    module_tab = new CQvTab(nullptr, QString(), 35, 35, QStringLiteral("WEST"), QStringLiteral("TRIANGULAR"));
    module_tab->setFont(QFont(QStringLiteral("times"), 9, QFont::Bold));
    module_tab->add_pages(module_entries);
    module_tab->setMovable(false);
    for (int i = 0; i < module_entries.size(); ++i) {
        module_tab->setTabToolTip(i, module_tool_tip(i));
    }
    connect(module_tab.data(), &CQvTab::m_value_changed, this, &CQvAutoLayout::module_on_changed);
    return true;
}

bool CQvAutoLayout::switch_module(int index)
{
    if (index < 0 || index >= shown_modules.size()) {
        log(QStringLiteral("Failed to switch module: illegal module index(%1).").arg(index), 1);
        return false;
    }
    const QString name = shown_modules.at(index);
    const SQvAutoLayoutData *record = modules.value(name, nullptr);
    if (record != nullptr) {
        current_module = *record;
    }
    if (!register_bar.isNull()) {
        register_bar->set_current_module(name);
    }
    return true;
}

void CQvAutoLayout::module_on_changed(int index)
{
    switch_module(index);
}

// ------------------------------------------------------------- requests

void CQvAutoLayout::connect_comm()
{
    // The communication object lives in the communication thread: the job
    // crosses as a queued call.
    connect(this, &CQvAutoLayout::m_start_comm, comm_object, &CQvCommOperate::start_comm);
}

void CQvAutoLayout::post(SQvCommQueueParam *job)
{
    // Without a receiver nobody would take the job (and delete it).
    static const QMetaMethod signal = QMetaMethod::fromSignal(&CQvAutoLayout::m_start_comm);
    if (!isSignalConnected(signal)) {
        delete job;
        return;
    }
    emit m_start_comm(job, true);
}

SQvCommQueueParam *CQvAutoLayout::new_register_job() const
{
    auto *job = new SQvCommQueueParam;
    job->sync_regs = true;
    if (adapter_params != nullptr) {
        job->adapter_params = *adapter_params;
    }
    return job;
}

void CQvAutoLayout::post_single(CQvChipRegister *reg, bool write)
{
    if (reg == nullptr) {
        return;
    }
    SQvCommStep step;
    step.kind = write ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS;
    // Each module has its own widths: the register's, not those of the
    // module loaded first.
    step.addr_bytes = reg->get_addr_bytes();
    step.data_bytes = reg->get_data_bytes();
    step.delay = 0;
    step.count = 1;
    step.address = reg->get_bus_addr();
    if (write) {
        step.data.append(reg->get_value());
    }
    step.registers.append(reg);
    SQvCommQueueParam *job = new_register_job();
    job->steps.append(step);
    // The layout hears of the job's end: what the chip did not take or
    // answer is forgotten then.
    job->owner_guard = job_owner;
    // A write sends what the page holds now, when it is clicked
    // (CQvPageValues).
    send_in_turn(
        job, this, [this](SQvCommQueueParam *ready) { post(ready); }, CQvChipRegister::ERead::plain, write);
}

void CQvAutoLayout::read_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    post_single(qobject_cast<CQvChipRegister *>(sender()), false);
}

void CQvAutoLayout::write_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    post_single(qobject_cast<CQvChipRegister *>(sender()), true);
}

void CQvAutoLayout::block_read_on_clicked(bool checked)
{
    // A block offers no Block Read: nothing is asked of the chip.
    Q_UNUSED(checked)
}

void CQvAutoLayout::block_write_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    auto *block = qobject_cast<CQvChipFldBlock *>(sender());
    if (block != nullptr) {
        write_fields(block->get_fields(), true);
    }
}

bool CQvAutoLayout::write_fields(const QList<CQvChipRegField *> &fields, bool synchronise)
{
    log(QStringLiteral("Write fields: input(%1).").arg(fields.size()), 3);
    if (fields.isEmpty()) {
        return false;
    }
    // Each step builds on what its register holds once the steps before it
    // (of this job and of earlier ones still on their way) are written.
    CQvFieldWriteJob writes(synchronise);
    for (CQvChipRegField *field : fields) {
        // A number typed into the field's box, or into the value box of a
        // register it lies in, and not committed yet is what the page
        // shows. (An instant write, which the box's own report starts
        // while the user types, leaves the typing alone.)
        for (const CQvChipRegister *reg : field->get_registers()) {
            if (reg != nullptr) {
                reg->commit_typed();
            }
        }
        field->commit_control();
        writes.add_field(field);
    }
    SQvCommQueueParam *job = new_register_job();
    job->sync_regs = synchronise;
    writes.send(job, job_owner, this, [this](SQvCommQueueParam *ready) { post(ready); });
    return true;
}

void CQvAutoLayout::send_in_turn(SQvCommQueueParam *job, QObject *context, const CQvOrderedJob::FPost &post,
                                 CQvChipRegister::ERead reads, bool page_values, const void *loop,
                                 CQvRegisterTurn *turn, const CQvPageValues::FFieldBits &field_bits) const
{
    if (job == nullptr) {
        return;
    }
    const std::shared_ptr<CQvJobOwner> guard = job->owner_guard;
    const CQvRegisterWrites::SReach reach =
        turn != nullptr ? turn_reach(turn, job->adapter_params) : register_reach(job->adapter_params);
    CQvOrderedJob::send_steps(job, guard, context, quint8(addr_step), reach, reads, page_values, post, loop, turn,
                              field_bits);
}

std::unique_ptr<CQvOrderTurn> CQvAutoLayout::hold_turn(const SQvCommQueueParam &reach)
{
    auto turn = std::make_unique<CQvRegisterTurn>(this);
    if (reaches_registers(reach.adapter_params)) {
        CQvRegisterTurn *held = turn.get();
        // Also where no register object names the address yet.
        CQvRegisterWrites::SReach holds = turn_reach(held, reach.adapter_params);
        holds.lookup = [places = order_places, lookup = holds.lookup](quint32 address) {
            CQvChipRegister *reg = lookup(address);
            return reg != nullptr ? reg : places->place(address, true);
        };
        CQvRegisterWrites::visit_steps(reach.steps, quint8(addr_step), holds,
                                       [held](const SQvCommStep &, int, CQvChipRegister *reg, int) { held->hold(reg); });
        live_turns.append(held);
    }
    return turn;
}

CQvRegisterWrites::SReach CQvAutoLayout::turn_reach(CQvRegisterTurn *turn, const QvAdapterParams &job) const
{
    CQvRegisterWrites::SReach reach = register_reach(job);
    reach.lookup = [noted = QPointer<CQvRegisterTurn>(turn), lookup = reach.lookup](quint32 address) {
        if (!noted.isNull()) {
            noted->reach(address);
        }
        return lookup(address);
    };
    return reach;
}

void CQvAutoLayout::give_turns(CQvChipRegister *reg)
{
    live_turns.removeAll(QPointer<CQvRegisterTurn>());
    for (const QPointer<CQvRegisterTurn> &turn : qAsConst(live_turns)) {
        if (turn->reaches(reg->get_bus_addr())) {
            turn->hold(reg);
        }
    }
}

void CQvAutoLayout::send_in_order(SQvCommQueueParam *job, QObject *context, const FPost &post)
{
    send_in_order(job, context, post, nullptr);
}

void CQvAutoLayout::send_in_order(SQvCommQueueParam *job, QObject *context, const FPost &post, CQvRegisterTurn *turn)
{
    if (job == nullptr) {
        return;
    }
    // A job for another device on the link reaches none of these registers
    // (one whose number differs only in bits the frame does not carry
    // reaches the same device).
    if (!reaches_registers(job->adapter_params)) {
        post(job);
        return;
    }
    // What it writes or reads of these registers is what the chip holds:
    // the registers take its answers as they take any other.
    job->sync_regs = true;
    const std::shared_ptr<CQvJobOwner> owner = job->owner_guard;
    if (owner == nullptr) {
        send_in_turn(job, context, post, CQvChipRegister::ERead::outside, false, nullptr, turn);
        return;
    }
    // The registers forget what the job sent once it was freed, on this
    // layout's thread, also when its requester (a statement) went first.
    // The job stays its requester's in every other respect.
    job->owner_guard = job_owner;
    send_in_turn(
        job, context,
        [owner, post](SQvCommQueueParam *ready) {
            const std::shared_ptr<CQvJobOwner> records = ready->owner_guard;
            ready->owner_guard = std::shared_ptr<CQvJobOwner>(owner.get(), [owner, records](CQvJobOwner *) {});
            post(ready);
        },
        CQvChipRegister::ERead::outside, false, nullptr, turn);
}

CQvRegisterWrites::SReach CQvAutoLayout::register_reach(const QvAdapterParams &job) const
{
    CQvRegisterWrites::SReach reach;
    reach.lookup = [this](quint32 address) { return by_bus_addr.value(address, nullptr); };
    reach.place = [places = order_places](quint32 address, bool make) { return places->place(address, make); };
    reach.other_order = CQvRegSyncTarget::carries_address_order(job)
                        && other_address_order(job.value(QStringLiteral("addr_endian"), 0));
    if (comm_object != nullptr) {
        reach.data_runs = [comm = comm_object, job](const SQvCommStep &step) {
            return comm->data_register_runs(step, job);
        };
    }
    return reach;
}

bool CQvAutoLayout::reaches_registers(const QvAdapterParams &job) const
{
    const QString device = QStringLiteral("dev_addr");
    if (adapter_params == nullptr || !adapter_params->contains(device) || !job.contains(device)) {
        return true;
    }
    return comm_object != nullptr ? comm_object->reaches_device(job, *adapter_params)
                                  : adapter_params->value(device) == job.value(device);
}

bool CQvAutoLayout::other_address_order(quint16 job_order) const
{
    const quint16 page_order = adapter_params != nullptr ? adapter_params->value(QStringLiteral("addr_endian"), 0) : 0;
    return CQvRegSyncTarget::other_address_order(job_order, page_order);
}

// ------------------------------------------------------------- look-ups

void CQvAutoLayout::index_registers(const QList<CQvChipRegister *> &list)
{
    for (CQvChipRegister *reg : list) {
        CQvChipRegister *first = by_bus_addr.value(reg->get_bus_addr(), nullptr);
        if (first == nullptr) {
            by_bus_addr.insert(reg->get_bus_addr(), reg);
            order_places->join(reg);
        } else {
            // One chip register, however many objects name it.
            first->share_address(reg);
        }
    }
    for (CQvChipRegister *reg : list) {
        give_turns(reg);
    }
}

CQvChipRegister *CQvAutoLayout::find_or_make(quint32 address, bool make)
{
    CQvChipRegister *reg = by_bus_addr.value(address, nullptr);
    if (reg != nullptr || !make) {
        return reg;
    }
    reg = new CQvChipRegister(nullptr, global_function, false, QString(), QString());
    reg->set_base_addr(0);
    reg->set_addr(address);
    reg->set_addr_bits(held_bits(quint32(addr_bytes) * 8));
    reg->set_data_bits(held_bits(quint32(data_bytes) * 8));
    reg->set_refreshable(false);
    reg->set_auto_created(true);
    reg->set_name(QStringLiteral("REG_") + value_to_hex_text(addr_bytes * 8, address, true));
    // No request can name it: the engineer learns why it stays as it is.
    if (!CQvRegRequestBuilder::address_fits(reg)) {
        log(QStringLiteral("Register 0x%1 does not fit the module's %2-bit addresses: it is never read or written.")
                .arg(QString::number(address, 16).toUpper())
                .arg(int(reg->get_addr_bits())),
            1);
    }
    registers.append(reg);
    by_bus_addr.insert(address, reg);
    order_places->join(reg);
    give_turns(reg);
    return reg;
}

QList<CQvChipRegister *> CQvAutoLayout::get_regs_by_addr(const QList<quint32> &addresses)
{
    QList<CQvChipRegister *> found;
    found.reserve(addresses.size());
    for (quint32 address : addresses) {
        CQvChipRegister *reg = find_or_make(address, create_missing != 0);
        if (reg != nullptr) {
            found.append(reg);
        }
    }
    log(QStringLiteral("Checked registers memory: input(%1) output(%2).").arg(addresses.size()).arg(found.size()), 3);
    return found;
}

QList<CQvChipRegister *> CQvAutoLayout::get_regs_by_name(const QStringList &names)
{
    QHash<QString, CQvChipRegister *> first_of;
    for (CQvChipRegister *reg : qAsConst(registers)) {
        if (!first_of.contains(reg->get_name())) {
            first_of.insert(reg->get_name(), reg);
        }
    }
    QList<CQvChipRegister *> found;
    for (const QString &name : names) {
        CQvChipRegister *reg = first_of.value(name, nullptr);
        if (reg != nullptr) {
            found.append(reg);
        } else {
            log(QStringLiteral("Checked register name not exist: input[%1].").arg(name), 1);
        }
    }
    log(QStringLiteral("Checked registers memory: input(%1) output(%2).").arg(names.size()).arg(found.size()), 3);
    return found;
}

QMap<QString, CQvChipRegField *> CQvAutoLayout::get_flds_by_name(const QStringList &names)
{
    QMap<QString, CQvChipRegField *> found;
    const QSet<QString> wanted(names.begin(), names.end());
    bool done = names.isEmpty();
    for (auto it = modules.constBegin(); it != modules.constEnd() && !done; ++it) {
        for (CQvChipRegField *field : qAsConst(it.value()->fields)) {
            if (wanted.contains(field->get_name())) {
                found.insert(field->get_name(), field);
                if (found.size() == names.size()) {
                    done = true;
                    break;
                }
            }
        }
    }
    log(QStringLiteral("Checked fields memory: input(%1) output(%2).").arg(names.size()).arg(found.size()), 3);
    return found;
}

// ------------------------------------------------------ synchronisation

void CQvAutoLayout::leave_foreign_words(CQvChipRegister *reg, const SQvCommStep &step, quint32 v, bool covers,
                                        int step_index, quint32 sending) const
{
    // A read left the chip as it was: the page still shows what it holds.
    // A write changed it in a way the page cannot tell, unless the word is
    // the page's value of a wider register at the address, which carries
    // this one's (CQvChipRegister::take_foreign_write): it says so, and
    // builds nothing on the register's value until it knows it again.
    if (step.kind != QV_STEP_WRITE_REGS && !passes_through(step)) {
        return;
    }
    if (passes_through(step)) {
        // A pass-through frame settles what it recorded as sent.
        reg->take_blind_write(step.register_record);
    } else if (reg->take_foreign_write(v, step.register_record, covers, step_index, sending)) {
        return;
    }
    const QString how = step.kind == QV_STEP_WRITE_REGS
                            ? QStringLiteral("in words of %1 byte(s) or in another byte order").arg(int(step.data_bytes))
                            : QStringLiteral("by a pass-through frame");
    log(QStringLiteral("Register \"%1\" (0x%2) was written %3: the page cannot tell what the chip holds now; "
                       "read it.")
            .arg(reg->get_name(), QString::number(reg->get_bus_addr(), 16).toUpper(), how),
        1);
}

void CQvAutoLayout::synchronize_registers(const SQvRegSyncRecord &record, quint8 addr_stride)
{
    const SQvCommStep &step = record.step;
    // An answer of another device than the registers' is none of theirs.
    if (!reaches_registers(record.adapter_params)) {
        return;
    }
    if (passes_through(step)) {
        // The frame names the registers it reaches in a layout of its own
        // (not in the job's address order); its answer tells nothing of
        // what they hold now.
        for (quint32 k = 0; k < (step.count & 0xFFFFu); ++k) {
            CQvChipRegister *reg = find_or_make(step.address + k * addr_stride, false);
            if (reg != nullptr) {
                reg->for_each_at_address([&](CQvChipRegister *at) { leave_foreign_words(at, step, 0, false); },
                                         CQvChipRegister::EAt::write_answer);
            }
        }
        return;
    }
    if (!writes_registers(step.kind)) {
        return;
    }
    QList<CQvChipRegister *> targets;
    if (!step.registers.isEmpty()) {
        targets = step.registers;
    } else {
        // One place per address, so that every value reaches the register
        // at its own address also when an address has none.
        const bool other_order = CQvRegSyncTarget::carries_address_order(record.adapter_params)
                                 && other_address_order(record.addr_endian);
        // A run from a data register that moves a pointer: its words all
        // went through that register (CQvRegisterWrites::SReach).
        const QList<qint64> addresses = word_addresses(
            step, addr_stride, other_order,
            comm_object != nullptr ? comm_object->data_register_runs(step, record.adapter_params) : QList<bool>());
        int found = 0;
        targets.reserve(addresses.size());
        for (qint64 address : addresses) {
            CQvChipRegister *reg = address >= 0 ? find_or_make(quint32(address), create_missing != 0) : nullptr;
            targets.append(reg);
            found += reg != nullptr ? 1 : 0;
        }
        log(QStringLiteral("Checked registers memory: input(%1) output(%2).").arg(addresses.size()).arg(found), 3);
    }
    const QList<quint32> values = step_values(record);
    ++synchronizing;
    const auto emit_field_signals = [&targets](bool flag) {
        for (CQvChipRegister *reg : qAsConst(targets)) {
            if (reg != nullptr) {
                reg->for_each_at_address([flag](CQvChipRegister *at) { at->set_fields_emit_flag(flag); });
            }
        }
    };
    if (!record.emit_field_signals) {
        emit_field_signals(false);
    }
    // Words in another byte order than the page's, or of another width
    // than the register's (a script's, the quick-setting page's), are no
    // value of the register.
    const quint16 page_order = adapter_params != nullptr ? adapter_params->value(QStringLiteral("data_endian"), 0) : 0;
    const int n = qMin(targets.size(), values.size());
    for (int k = 0; k < n; ++k) {
        CQvChipRegister *reg = targets.at(k);
        if (reg == nullptr) {
            continue;
        }
        // The answer is the chip register's: every object that names it
        // in the step's width takes it (one of another width at the
        // address, a 16-bit view of an 8-bit register, holds no such word),
        // in the page's byte order where the word has more than one byte.
        const quint32 v = values.at(k);
        const auto own_width = [&](CQvChipRegister *at) {
            const int width = step.data_bytes != 0 ? int(step.data_bytes) : int(at->get_data_bytes());
            const bool in_page_order = width <= 1 || record.data_endian == page_order;
            if (width == int(at->get_data_bytes()) && in_page_order) {
                return true;
            }
            leave_foreign_words(at, step, v, in_page_order && width > int(at->get_data_bytes()),
                                record.step_index, record.sending);
            return false;
        };
        if (step.kind == QV_STEP_WRITE_REGS) {
            // The chip took this value: later writes no longer build on
            // what was sent before it, and the page keeps its own changes.
            reg->for_each_at_address(
                [&](CQvChipRegister *at) {
                    if (own_width(at)) {
                        at->take_written_value(v, step.register_record, record.step_index, record.sending);
                    }
                },
                CQvChipRegister::EAt::write_answer);
            continue;
        }
        // The page keeps what the engineer changed since the read was sent.
        reg->for_each_at_address(
            [&](CQvChipRegister *at) {
                if (own_width(at)) {
                    at->take_read_value(v, step.register_record, record.step_index, record.sending);
                }
            },
            CQvChipRegister::EAt::read_answer);
    }
    if (!record.emit_field_signals) {
        emit_field_signals(true);
    }
    --synchronizing;
}

void CQvAutoLayout::take_back_answers(quint64 job)
{
    if (job == 0) {
        return;
    }
    for (CQvChipRegister *reg : qAsConst(registers)) {
        if (reg != nullptr) {
            reg->take_back_answers(job);
        }
    }
}
