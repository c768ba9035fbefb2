#include "registers/chip_register.h"

#include "core/convert.h"
#include "core/global_consts.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "registers/attribute_reader.h"
#include "registers/bit_segment.h"
#include "registers/chip_reg_field.h"
#include "widgets/box_background.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPalette>
#include <QSet>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

QFont normal_font()
{
    return QFont(QStringLiteral("times"), 8, QFont::Normal);
}

QPalette base_palette(const QColor &colour)
{
    QPalette palette;
    palette.setBrush(QPalette::All, QPalette::Base, colour);
    return palette;
}

// Gives a value box the background colour (and the font) it should show,
// touching only what differs: a new palette or font makes the box polish,
// lay out its text and repaint again.
void show_box_look(QWidget *box, const QColor &colour, const QFont *font)
{
    if (font != nullptr && !(box->testAttribute(Qt::WA_SetFont) && box->font() == *font)) {
        box->setFont(*font);
    }
    if (!box->autoFillBackground()) {
        box->setAutoFillBackground(true);
    }
    if (!box->testAttribute(Qt::WA_SetPalette) || box->palette().brush(QPalette::Active, QPalette::Base) != colour
        || box->palette().brush(QPalette::Disabled, QPalette::Base) != colour
        || box->palette().brush(QPalette::Inactive, QPalette::Base) != colour) {
        box->setPalette(base_palette(colour));
    }
    qv_show_box_background(box, colour);
}

template <typename Widget>
void delete_alive(QPointer<Widget> &widget)
{
    if (!widget.isNull()) {
        delete widget.data();
    }
}

}  // namespace

CQvChipRegister::CQvChipRegister(QObject *parent, CQvGlobalFunction *global_function_arg, bool debug_mode_arg,
                                 const QString &fold_icon_arg, const QString &unfold_icon_arg)
    : QObject(parent),
      fold_icon(fold_icon_arg),
      unfold_icon(unfold_icon_arg),
      debug_mode(debug_mode_arg),
      global_function(global_function_arg)
{
}

CQvChipRegister::~CQvChipRegister()
{
    // Each field once, also when it is listed for several segments; a
    // field's destructor takes it out of the lists of its other registers.
    const QList<CQvChipRegField *> listed = fields;
    fields.clear();
    QSet<CQvChipRegField *> done;
    for (CQvChipRegField *field : listed) {
        if (field != nullptr && !done.contains(field)) {
            done.insert(field);
            delete field;
        }
    }
    release_widgets();
}

void CQvChipRegister::release_widgets(bool keep_placed_plain)
{
    // Layouts first: they only refer to the widgets they hold.
    delete_alive(group_box);
    delete_alive(title_grid);
    delete_alive(field_form);
    delete_alive(fold_button);
    delete_alive(name_label);
    delete_alive(value_box);
    if (!keep_placed_plain || plain_value_box.isNull() || plain_value_box->parentWidget() == nullptr) {
        delete_alive(plain_value_box);
    }
    delete_alive(read_button);
    delete_alive(write_button);
    delete_alive(separator);
    delete_alive(field_area);
}

bool CQvChipRegister::load_attributes(const QMap<QString, QString> *attributes)
{
    if (attributes == nullptr) {
        return false;
    }
    return load_attributes(CQvAttributeReader(*attributes));
}

bool CQvChipRegister::load_attributes(const CQvAttributeReader &read)
{
    read.text("name", name);
    read.text("group", group);
    read.flag("enable", enable);
    read.flag("readable", readable);
    read.flag("writable", writable);
    read.flag("continuable", continuable);
    read.flag("prefix_showable", prefix_showable);
    read.flag("storable", storable);
    read.flag("refreshable", refreshable);
    read.flag("scanable", scanable);
    read.flag("debug", debug);
    read.flag("wrap", wrap);
    default_given = read.number("default", default_value);
    read.number("last_value", last_value);
    read.number("value", value);
    read.number("base_addr", base_addr);
    read.number("addr", addr);
    read.width("addr_bits", addr_bits);
    read.width("data_bits", data_bits);
    return true;
}

bool CQvChipRegister::set_name(const QString &text)
{
    name = text;
    return true;
}

bool CQvChipRegister::set_group(const QString &text)
{
    group = text;
    return true;
}

bool CQvChipRegister::set_enable(bool flag)
{
    enable = flag;
    return true;
}

bool CQvChipRegister::set_readable(bool flag)
{
    readable = flag;
    return true;
}

bool CQvChipRegister::set_writable(bool flag)
{
    writable = flag;
    return true;
}

bool CQvChipRegister::set_continuable(bool flag)
{
    continuable = flag;
    return true;
}

bool CQvChipRegister::set_prefix_showable(bool flag)
{
    prefix_showable = flag;
    return true;
}

bool CQvChipRegister::set_storable(bool flag)
{
    storable = flag;
    kept_apart = false;
    return true;
}

bool CQvChipRegister::set_refreshable(bool flag)
{
    refreshable = flag;
    return true;
}

void CQvChipRegister::hold_for_loop(const void *loop, bool keep_history, bool fields_follow)
{
    loop_holds.insert(loop, qMakePair(keep_history, fields_follow));
    take_loop_needs();
}

void CQvChipRegister::take_loop_needs()
{
    bool history = false;
    bool shared = false;
    bool follow = false;
    for (auto it = loop_holds.cbegin(); it != loop_holds.cend(); ++it) {
        history = history || it.value().first;
        // A loop with a history of its own keeps its samples there.
        shared = shared || (it.value().first && loop_histories.count(it.key()) == 0);
        follow = follow || it.value().second;
    }
    storable = history;
    kept_apart = history && !shared;
    refreshable = follow;
    row_display = false;
}

const QList<quint32> *CQvChipRegister::get_loop_history(const void *loop)
{
    const auto made = loop_histories.emplace(loop, CQvValueHistory());
    if (made.second && loop_holds.contains(loop)) {
        take_loop_needs();
    }
    return &made.first->second.values();
}

CQvValueHistory *CQvChipRegister::history_of(const void *loop)
{
    if (loop == nullptr) {
        return &value_history;
    }
    const auto found = loop_histories.find(loop);
    return found != loop_histories.end() ? &found->second : nullptr;
}

bool CQvChipRegister::holds_sample_of(quint64 job) const
{
    if (value_history.holds(job)) {
        return true;
    }
    for (const auto &own : loop_histories) {
        if (own.second.holds(job)) {
            return true;
        }
    }
    return false;
}

bool CQvChipRegister::let_go_for_loop(const void *loop)
{
    if (loop_holds.remove(loop) == 0) {
        return false;
    }
    if (!loop_holds.isEmpty()) {
        // What those still holding it need.
        take_loop_needs();
        return false;
    }
    storable = false;
    kept_apart = false;
    refreshable = true;
    row_display = true;
    return true;
}

void CQvChipRegister::set_order_only()
{
    order_only = true;
    readable = false;
    writable = false;
}

bool CQvChipRegister::set_auto_created(bool flag)
{
    auto_created = flag;
    return true;
}

bool CQvChipRegister::set_scanable(bool flag)
{
    scanable = flag;
    return true;
}

bool CQvChipRegister::set_debug(bool flag)
{
    debug = flag;
    return true;
}

bool CQvChipRegister::set_wrap(bool flag)
{
    wrap = flag;
    return true;
}

bool CQvChipRegister::set_value_editable(bool flag)
{
    value_editable = flag;
    return true;
}

bool CQvChipRegister::set_show_base_addr(bool flag)
{
    show_base_addr = flag;
    return true;
}

bool CQvChipRegister::set_default(quint32 v)
{
    default_value = fit_value(v);
    return true;
}

bool CQvChipRegister::set_last_value(quint32 v)
{
    last_value = fit_value(v);
    last_value_job = 0;
    return true;
}

bool CQvChipRegister::set_base_addr(quint32 v)
{
    base_addr = v;
    return true;
}

bool CQvChipRegister::set_addr(quint32 v)
{
    addr = v;
    return true;
}

bool CQvChipRegister::set_addr_bits(quint8 bits)
{
    addr_bits = bits;
    return true;
}

bool CQvChipRegister::set_data_bits(quint8 bits)
{
    data_bits = bits;
    return true;
}

QGroupBox *CQvChipRegister::get_group_box() const
{
    return group_box.data();
}

CQvLineEdit *CQvChipRegister::get_value_edit() const
{
    return plain_value_box.data();
}

CQvLineEdit *CQvChipRegister::get_value_box() const
{
    if (value_box.isNull() && value_box_wanted) {
        // Made now, with the text and colour it was last asked to show.
        const SPendingLook look = value_box_pending;
        const_cast<CQvChipRegister *>(this)->make_value_box();
        value_box_pending = look;
    }
    if (!value_box.isNull()) {
        show_pending_value_box();
        value_box_handed_out = true;
    }
    return value_box.data();
}

bool CQvChipRegister::value_box_unseen() const
{
    // A box that reports edits back, sits on a page or went to a caller is
    // always kept up to date.
    if (value_box.isNull()) {
        return value_box_wanted;
    }
    return !value_box_reports && !value_box_handed_out && value_box->parentWidget() == nullptr
           && !value_box->isVisible();
}

void CQvChipRegister::show_pending_value_box() const
{
    if (!value_box_pending.due || value_box.isNull()) {
        return;
    }
    const SPendingLook look = value_box_pending;
    value_box_pending = SPendingLook();
    if (look.text_due) {
        const bool was_enabled = value_box->is_signal_enabled();
        value_box->set_signal_enabled(false);
        value_box->set_value(look.value);
        value_box->set_signal_enabled(was_enabled);
    }
    show_box_look(value_box.data(), look.changed ? QColor(Qt::yellow) : QColor(Qt::lightGray), nullptr);
}

CQvLabel *CQvChipRegister::get_name_label() const
{
    return name_label.data();
}

QToolButton *CQvChipRegister::get_fold_button() const
{
    return fold_button.data();
}

QToolButton *CQvChipRegister::get_read_button() const
{
    return read_button.data();
}

QToolButton *CQvChipRegister::get_write_button() const
{
    return write_button.data();
}

QGridLayout *CQvChipRegister::get_group_grid() const
{
    return group_grid.data();
}

QFormLayout *CQvChipRegister::get_field_form() const
{
    return field_form.data();
}

QWidget *CQvChipRegister::get_field_area() const
{
    return field_area.data();
}

bool CQvChipRegister::add_field(CQvChipRegField *field)
{
    fields.append(field);
    return true;
}

void CQvChipRegister::forget_field(CQvChipRegField *field)
{
    fields.removeAll(field);
}

void CQvChipRegister::log(const QString &message, qint32 type) const
{
    if (global_function != nullptr) {
        global_function->print_log(message, EQvLogType(type), true);
    }
}

QString CQvChipRegister::addr_text() const
{
    return value_to_hex_text(addr_bits, get_bus_addr(), true);
}

QString CQvChipRegister::data_text(quint32 v) const
{
    return value_to_hex_text(data_bits, v, true);
}

void CQvChipRegister::log_modification(quint32 from, quint32 to) const
{
    log(QStringLiteral("Modified register \"%0(%1)\" from \"%2\" to \"%3\".")
            .arg(name, addr_text(), data_text(from), data_text(to)),
        int(EQvLogType::Info));
}

bool CQvChipRegister::set_value(quint32 v, bool log_flag)
{
    // A value set from outside with logging is the engineer's (a loaded
    // file, a typed value): the whole register is the engineer's from now
    // on, whatever job is on its way.
    store_value(v, log_flag);
    if (log_flag) {
        note_page_change();
    }
    return true;
}

void CQvChipRegister::set_page_bits(quint32 v, quint32 bits)
{
    store_value(v, true);
    note_page_change(bits);
}

void CQvChipRegister::store_value(quint32 v, bool log_flag)
{
    const quint32 kept = fit_value(v);
    if (log_flag && global_function != nullptr && global_function->logs_here() && !fields.isEmpty()
        && (debug_mode || !debug)) {
        log_modification(value, kept);
    }
    value = kept;
}

quint32 CQvChipRegister::fit_value(quint32 v) const
{
    return data_bits == 0 ? v : v & qv_bit_mask(data_bits);
}

quint32 CQvChipRegister::get_sent_value() const
{
    return sent_values.isEmpty() ? last_value : sent_values.last().value;
}

bool CQvChipRegister::add_sent_value(quint64 job, quint32 v, quint32 bits, quint32 touched, bool from_page, int step)
{
    const bool first = sent_values.isEmpty() || sent_values.last().job != job;
    const quint32 within = fit_value(bits);
    SSentValue sent;
    sent.job = job;
    sent.value = fit_value(v);
    sent.bits = within;
    sent.touched = fit_value(touched);
    sent.pending = page_changes & ~within;
    sent.from_page = from_page ? 1 : 0;
    sent.step = step;
    sent_values.append(sent);
    return first;
}

bool CQvChipRegister::add_blind_write(quint64 job)
{
    const bool first = sent_values.isEmpty() || sent_values.last().job != job;
    // What it leaves the page cannot tell: it changes no bit a later step
    // of the job may build on.
    SSentValue sent;
    sent.job = job;
    sent.value = get_sent_value();
    sent.blind = 1;
    sent_values.append(sent);
    return first;
}

void CQvChipRegister::take_blind_write(quint64 job)
{
    SSentValue sent;
    if (!settle_sent_values(job, true, &sent)) {
        // Nobody recorded the frame here: it wrote the register all the
        // same.
        set_value_unknown();
        return;
    }
    notify_waiting();
}

bool CQvChipRegister::settle_sent_values(quint64 job, bool blind, SSentValue *taken, int step)
{
    const auto of_answer = [job, blind, step](const SSentValue &sent) {
        return sent.job == job && (sent.blind != 0) == blind && (step < 0 || sent.step < 0 || sent.step <= step);
    };
    int at = 0;
    while (at < sent_values.size() && !of_answer(sent_values.at(at))) {
        ++at;
    }
    if (job == 0 || at == sent_values.size()) {
        return false;
    }
    for (int i = 0; i <= at; ++i) {
        if (sent_values.at(i).blind) {
            set_value_unknown();
        }
    }
    *taken = sent_values.at(at);
    sent_values.remove(0, at + 1);
    return true;
}

void CQvChipRegister::share_address(CQvChipRegister *other)
{
    if (other == nullptr || other == this || same_address.contains(other)) {
        return;
    }
    // Each of the group learns of the newcomer, and it of each of them.
    const QVector<QPointer<CQvChipRegister>> members = same_address;
    same_address.append(other);
    other->same_address.append(this);
    for (const QPointer<CQvChipRegister> &member : members) {
        if (!member.isNull() && member != other && !other->same_address.contains(member)) {
            member->same_address.append(other);
            other->same_address.append(member);
        }
    }
    // One page value per chip register and direction: the newcomer takes
    // that of the earliest object it shares it with.
    CQvChipRegister *earliest = nullptr;
    for (const QPointer<CQvChipRegister> &member : qAsConst(other->same_address)) {
        if (!member.isNull() && other->shares_page_with(member.data())) {
            earliest = member.data();
            break;
        }
    }
    if (earliest != nullptr) {
        other->take_page_of(earliest);
    }
}

void CQvChipRegister::take_page_of(const CQvChipRegister *earliest)
{
    if (earliest->default_value != default_value) {
        log(QStringLiteral("The default %1 of register \"%2\" disagrees with the default %3 of \"%4\" at the same "
                           "address: it starts from %3.")
                .arg(data_text(default_value), name, data_text(earliest->default_value), earliest->name),
            int(EQvLogType::Warning));
    }
    default_value = fit_value(earliest->default_value);
    // Its fields' defaults are their shares of the default, their values
    // and last values their shares of the page's.
    store_value(default_value, false);
    for (CQvChipRegField *field : qAsConst(fields)) {
        field->set_default(field->take_from_registers(field->get_default()));
    }
    store_value(earliest->value, false);
    last_value = fit_value(earliest->last_value);
    last_value_job = earliest->last_value_job;
    page_changes = fit_value(earliest->page_changes);
    show_on_page(true);
}

void CQvChipRegister::add_waiting_job(const QObject *job, bool built_on_value, std::function<void()> wake,
                                      const QObject *turn)
{
    // In the operation's place: after its jobs waiting already, before the
    // place itself and whatever waits behind it.
    auto at = waiting_jobs.end();
    if (turn != nullptr) {
        at = std::find_if(waiting_jobs.begin(), waiting_jobs.end(),
                          [turn](const SWaitingJob &waiting) { return waiting.job == turn; });
    }
    const quint64 taken = at != waiting_jobs.end() ? at->taken : next_place_number();
    waiting_jobs.insert(at, SWaitingJob{job, taken, built_on_value, std::move(wake), {}});
}

void CQvChipRegister::hold_turn(const QObject *turn, quint64 taken)
{
    const bool held = std::any_of(waiting_jobs.cbegin(), waiting_jobs.cend(),
                                  [turn](const SWaitingJob &waiting) { return waiting.job == turn; });
    if (held) {
        return;
    }
    // Ahead of the jobs that came after the operation: they wait behind it
    // on every register it holds, here too.
    const auto at = std::find_if(waiting_jobs.begin(), waiting_jobs.end(),
                                 [taken](const SWaitingJob &waiting) { return waiting.taken > taken; });
    waiting_jobs.insert(at, SWaitingJob{turn, taken, false, {}, {}});
}

quint32 CQvChipRegister::touched_in_turn(const QObject *turn) const
{
    for (const SWaitingJob &waiting : waiting_jobs) {
        if (waiting.job == turn) {
            return waiting.waited.touched;
        }
    }
    return 0;
}

quint64 CQvChipRegister::next_place_number()
{
    static quint64 last = 0;
    return ++last;
}

bool CQvChipRegister::may_go(const QObject *job) const
{
    if (waiting_jobs.isEmpty() || waiting_jobs.first().job != job) {
        return false;
    }
    return !waiting_jobs.first().built_on_value || !is_changing();
}

CQvChipRegister::SWaited CQvChipRegister::take_waiting_job(const QObject *job)
{
    SWaited waited;
    for (int i = 0; i < waiting_jobs.size(); ++i) {
        if (waiting_jobs.at(i).job == job) {
            waited = waiting_jobs.at(i).waited;
            waiting_jobs.remove(i);
            break;
        }
    }
    notify_waiting();
    return waited;
}

void CQvChipRegister::notify_waiting() const
{
    if (!waiting_jobs.isEmpty() && may_go(waiting_jobs.first().job) && waiting_jobs.first().wake) {
        waiting_jobs.first().wake();
    }
}

bool CQvChipRegister::add_pending_read(quint64 job, quint32 touched, ERead kind, const QSet<const void *> &cleared,
                                       int step, const void *loop)
{
    const bool first = pending_reads.isEmpty() || pending_reads.last().job != job;
    // A loop's reading keeps its sample when a loop that keeps the history
    // holds the register now, whatever happens to the loop until it lands,
    // unless a Clear of it came since it was asked for. The reading of a
    // loop that names itself goes to its own history only, on whichever
    // object at the address it lands: where it keeps none, the reading
    // adds no sample here.
    const bool reading = kind == ERead::background;
    const void *own = reading ? loop : nullptr;
    const bool keeps = own == nullptr ? shared_takes_samples()
                                      : loop_histories.count(own) != 0 && loop_holds.value(own).first;
    const bool kept = reading && keeps && history_capacity != 0 && !cleared.contains(own);
    pending_reads.append({job, fit_value(touched), kind, kept, step, own});
    if (kind != ERead::background) {
        ++changing_reads;
    }
    return first;
}

void CQvChipRegister::count_changing_reads()
{
    changing_reads = int(std::count_if(pending_reads.cbegin(), pending_reads.cend(),
                                       [](const SPendingRead &read) { return read.kind != ERead::background; }));
}

void CQvChipRegister::note_page_change(quint32 bits)
{
    const quint32 changed = fit_value(bits);
    // One page value per chip register and direction: the others that
    // name it show the edit and hold it as a change of the engineer's.
    for_each_at_address(
        [this, changed](CQvChipRegister *at) {
            if (at != this) {
                at->set_value((at->value & ~changed) | (value & changed), false);
                at->show_on_page(false);
            }
            at->mark_page_change(changed);
        },
        EAt::page);
}

void CQvChipRegister::mark_page_change(quint32 bits)
{
    // An edit of a wider register at the address reaches this one's bits only.
    const quint32 changed = fit_value(bits);
    page_changes |= changed;
    for (SSentValue &sent : sent_values) {
        sent.touched |= changed;
    }
    for (SPendingRead &read : pending_reads) {
        read.touched |= changed;
    }
    for (SWaitingJob &waiting : waiting_jobs) {
        waiting.waited.touched |= changed;
    }
}

void CQvChipRegister::commit_answer(quint32 taken, quint32 kept, quint64 job, SSample sample)
{
    const quint32 shown = fit_value((value & kept) | (taken & ~kept));
    // Elsewhere the page shows what the chip holds now: no change of the
    // engineer's there, for the jobs still on their way either.
    page_changes &= kept;
    for (SSentValue &later : sent_values) {
        later.touched &= kept;
        later.pending &= page_changes;
    }
    for (SPendingRead &later : pending_reads) {
        later.touched &= kept;
    }
    for (SWaitingJob &waiting : waiting_jobs) {
        waiting.waited.touched &= kept;
    }
    store_value(shown, true);
    last_value = taken;
    show_new_value(true, job, sample);
}

bool CQvChipRegister::refuses_built_write(const QString &what, bool page_value, quint32 own_bits) const
{
    // The engineer's own bits, set before or after the write the page
    // cannot tell and not yet taken by the chip, are built on nothing the
    // chip held.
    const quint32 built_on = page_value ? ~page_changes : ~own_bits;
    if ((unknown_bits & built_on) == 0) {
        return false;
    }
    log(QStringLiteral("Failed to write %1: a write the page cannot tell the result of reached register "
                       "\"%2\" (%3), and the page cannot tell what the chip holds there; read the register first.")
            .arg(what, name, addr_text()),
        int(EQvLogType::Error));
    return true;
}

void CQvChipRegister::take_read_value(quint32 v, quint64 job, int step, quint32 sending)
{
    SPendingRead read;
    // The read of this step, and those before it that got no answer.
    int at = 0;
    while (at < pending_reads.size()
           && !(job != 0 && pending_reads.at(at).job == job
                && (step < 0 || pending_reads.at(at).step < 0 || pending_reads.at(at).step == step))) {
        ++at;
    }
    if (at == pending_reads.size()) {
        if (SAnsweredStep *answered = answered_before(job, step, true)) {
            take_repeat(answered, v, sending);
            return;
        }
        // Nobody recorded the read: the chip's value whole.
        unknown_bits = 0;
        store_value(v, true);
        commit_fields(true, job, unrecorded_sample());
        return;
    }
    read = pending_reads.at(at);
    pending_reads.remove(0, at + 1);
    // The chip's value is known again.
    unknown_bits = 0;
    note_answered({job, step, sending, true, true, true, fit_value(v), fit_value(0xFFFFFFFFu)});
    const bool changing = changing_reads > 0;
    if (changing) {
        count_changing_reads();
    }
    // A read the engineer did not ask of the register leaves every change
    // of the page's own that the chip has not taken.
    const bool unasked = read.kind == ERead::background || read.kind == ERead::outside;
    const quint32 kept = unasked ? read.touched | page_changes : read.touched;
    // Only a loop's reading brings samples; one kept apart for its loop
    // none to the fields' histories, which other loops draw.
    const bool reading = read.kind == ERead::background;
    commit_answer(fit_value(v), kept, job, {reading && read.loop == nullptr, read.kept, read.loop});
    if (changing) {
        notify_waiting();
    }
}

CQvChipRegister::SAnsweredStep *CQvChipRegister::answered_before(quint64 job, int step, bool read)
{
    if (job == 0 || step < 0) {
        return nullptr;
    }
    for (SAnsweredStep &answered : answered_steps) {
        if (answered.job == job && answered.step == step && answered.read == read) {
            return &answered;
        }
    }
    return nullptr;
}

void CQvChipRegister::note_answered(const SAnsweredStep &answered)
{
    if (answered.job != 0 && answered.step >= 0) {
        answered_steps.append(answered);
        open_writes += answered.read ? 0 : 1;
    }
}

void CQvChipRegister::take_repeat(SAnsweredStep *answered, quint32 v, quint32 sending)
{
    answered->sending = qMax(answered->sending, sending);
    if (!answered->taken) {
        // The word is none the page can tell, again.
        set_value_unknown();
        notify_waiting();
        return;
    }
    // A read, or a write of the whole register, tells what the chip holds;
    // one of some bits, its own bits.
    unknown_bits &= answered->whole ? 0u : ~answered->bits;
    answered->word = fit_value(v);
    commit_answer(answered->word, page_changes, answered->job, {});
    notify_waiting();
}

void CQvChipRegister::take_written_value(quint32 v, quint64 job, int step, quint32 sending)
{
    if (SAnsweredStep *answered = answered_before(job, step, false)) {
        take_repeat(answered, v, sending);
        return;
    }
    SSentValue sent;
    if (!settle_sent_values(job, false, &sent, step)) {
        // Nobody said what it meant to change: the chip's value whole.
        unknown_bits = 0;
        store_value(v, true);
        commit_fields(true, job, {});
        return;
    }
    commit_sent(sent, v, job, sending);
}

bool CQvChipRegister::take_foreign_write(quint32 v, quint64 job, bool covers, int step, quint32 sending)
{
    if (SAnsweredStep *answered = answered_before(job, step, false)) {
        take_repeat(answered, v, sending);
        return answered->taken;
    }
    SSentValue sent;
    const bool recorded = settle_sent_values(job, false, &sent, step);
    if (recorded && covers && sent.from_page != 0) {
        // The word is the page's value of the register it names, which
        // this one shares in its own bits.
        commit_sent(sent, v, job, sending);
        return true;
    }
    set_value_unknown();
    if (recorded) {
        note_answered({job, sent.step, sending, false, false, false, 0, 0});
        notify_waiting();
    }
    return false;
}

void CQvChipRegister::commit_sent(const SSentValue &sent, quint32 v, quint64 job, quint32 sending)
{
    // A write of the whole register tells what the chip holds; one of some
    // bits, built on a value from before, tells its own bits only.
    const bool whole = sent.bits == fit_value(0xFFFFFFFFu);
    unknown_bits &= whole ? 0u : ~sent.bits;
    note_answered({job, sent.step, sending, false, true, whole, fit_value(v), sent.bits});
    // The page keeps what the engineer changed since the write was built,
    // and the changes of its own it held then outside the write's bits.
    commit_answer(fit_value(v), sent.touched | sent.pending, job, {});
    notify_waiting();
}

void CQvChipRegister::forget_sent_values(quint64 job, const QVector<quint32> &times_sent)
{
    const auto of_job = [job](const auto &entry) { return entry.job == job; };
    const bool any_sent = std::any_of(times_sent.cbegin(), times_sent.cend(), [](quint32 n) { return n > 0; });
    const auto times = [&times_sent](int step) { return step >= 0 ? times_sent.value(step) : 0u; };
    // A pass-through frame whose answer did not come may have reached the
    // chip; so may a write that went out, or one answered before and sent
    // again since: where its word differs from the committed value, the
    // page cannot tell what the chip holds. An edit of the engineer's not
    // yet written there is no value of the chip's either: a write built on
    // the committed value would put the old bit back.
    bool frame = false;
    quint32 unsure = 0;
    for (const SSentValue &sent : qAsConst(sent_values)) {
        if (sent.job != job) {
            continue;
        }
        // A value of no step of its own (a Reset's defaults) is what the
        // job as a whole leaves: the chip may hold it once any step went out.
        const bool went_out = sent.step < 0 ? any_sent : times(sent.step) > 0;
        frame = frame || sent.blind != 0;
        if (sent.blind != 0) {
            unsure |= 0xFFFFFFFFu;
        } else if (went_out) {
            unsure |= sent.value ^ last_value;
        }
    }
    for (const SAnsweredStep &answered : qAsConst(answered_steps)) {
        if (answered.job == job && !answered.read && times(answered.step) > answered.sending) {
            unsure |= answered.taken ? answered.word ^ last_value : 0xFFFFFFFFu;
        }
    }
    unsure = fit_value(unsure);
    if (unsure != 0) {
        set_value_unknown(unsure);
        log(QStringLiteral("%1 to register \"%2\" (%3) has no answer the page hears of: it cannot tell what the chip "
                           "holds now; read it.")
                .arg(frame ? QStringLiteral("A pass-through frame") : QStringLiteral("A write"), name, addr_text()),
            int(EQvLogType::Warning));
    }
    sent_values.erase(std::remove_if(sent_values.begin(), sent_values.end(), of_job), sent_values.end());
    answered_steps.erase(std::remove_if(answered_steps.begin(), answered_steps.end(), of_job),
                         answered_steps.end());
    open_writes = int(std::count_if(answered_steps.cbegin(), answered_steps.cend(),
                                    [](const SAnsweredStep &answered) { return !answered.read; }));
    pending_reads.erase(std::remove_if(pending_reads.begin(), pending_reads.end(), of_job), pending_reads.end());
    // A job that failed took back its answers before: what its answers
    // pushed out of the histories is gone for good now.
    value_history.settle(job);
    for (auto &own : loop_histories) {
        own.second.settle(job);
    }
    for (CQvChipRegField *field : qAsConst(fields)) {
        if (field != nullptr) {
            field->settle_answers(job);
        }
    }
    count_changing_reads();
    notify_waiting();
}

quint32 CQvChipRegister::get_segment(quint32 v, quint8 bits, quint8 start, quint8 len) const
{
    if (int(start) + int(len) > int(bits)) {
        log(QStringLiteral("Failed to get segment of register \"%1\": start(%2) + len(%3) > bits(%4).")
                .arg(name, QString::number(start), QString::number(len), QString::number(bits)),
            int(EQvLogType::Error));
        len = quint8(qv_length_within(bits, start, len));
    }
    return qv_shift_right(v, start) & qv_bit_mask(len);
}

quint32 CQvChipRegister::clear_segment(quint32 v, quint8 bits, quint8 start, quint8 len) const
{
    if (int(start) + int(len) > int(bits)) {
        log(QStringLiteral("Failed to clear segment of register \"%1\": start(%2) + len(%3) > bits(%4).")
                .arg(name, QString::number(start), QString::number(len), QString::number(bits)),
            int(EQvLogType::Error));
        len = quint8(qv_length_within(bits, start, len));
    }
    return v & ~qv_shift_left(qv_bit_mask(len), start);
}

void CQvChipRegister::update_fields(bool update_last, quint64 job, bool sample)
{
    for (CQvChipRegField *field : qAsConst(fields)) {
        const int count = field->register_count();
        // The field's value with its share of a value of this register put
        // in: a field over one register is its segment; a field over
        // several takes every segment that lies in this register (a field
        // may have several runs of bits in one register), found by the
        // register itself, as another register may carry the same name.
        const auto share = [this, field, count](quint32 reg_value, quint32 field_value) {
            if (count == 1 && field->segment_count() > 0) {
                const CQvChipRegField::SegmentBits bits = field->segment_bits_at(0);
                return get_segment(reg_value, data_bits, bits.bitr, bits.len);
            }
            const int segments = count > 1 ? qMin(count, field->segment_count()) : 0;
            for (int i = 0; i < segments; ++i) {
                if (field->register_at(i) != this) {
                    continue;
                }
                const CQvChipRegField::SegmentBits bits = field->segment_bits_at(i);
                const quint32 part = get_segment(reg_value, data_bits, bits.bitr, bits.len);
                // The field keeps to its own width too.
                field_value = clear_segment(field_value, field->get_len(), bits.bitf, bits.len)
                              | (qv_shift_left(part, bits.bitf) & qv_bit_mask(field->get_len()));
            }
            return field_value;
        };
        field->set_value(share(value, field->get_value()));
        if (update_last) {
            // The field commits what the chip holds of each of its
            // registers: the page may show a change the chip does not
            // hold, here or in another register of the field that has not
            // been answered.
            field->set_last_value(field->take_from_registers(field->get_last_value(), true));
        }
        field->refresh_from_register(addr, update_last && sample, job);
    }
}

void CQvChipRegister::refresh_fields(bool update_last, quint64 job)
{
    commit_fields(update_last, job, unrecorded_sample());
}

void CQvChipRegister::commit_fields(bool update_last, quint64 job, SSample sample)
{
    if (update_last) {
        last_value = value;
        page_changes = 0;
        for (SSentValue &sent : sent_values) {
            sent.touched = 0;
            sent.pending = 0;
        }
        for (SPendingRead &read : pending_reads) {
            read.touched = 0;
        }
        for (SWaitingJob &waiting : waiting_jobs) {
            waiting.waited.touched = 0;
        }
    }
    show_new_value(update_last, job, sample);
}

void CQvChipRegister::show_new_value(bool committed, quint64 job, SSample sample)
{
    // The history holds what the chip answered, never a value of the
    // page's (a loaded file, an edit), and of that only the samples of
    // readings (SSample).
    if (committed) {
        last_value_job = job;
        CQvValueHistory *history = sample.register_ ? history_of(sample.loop) : nullptr;
        if (history != nullptr && history_capacity != 0) {
            history->append(last_value, job, history_capacity);
        }
        for (CQvChipRegField *field : qAsConst(fields)) {
            if (field != nullptr && sample.fields) {
                field->record_answer(job);
            }
        }
    }
    show_on_page(committed, job, sample.fields);
}

void CQvChipRegister::clear_value_histories(const QList<CQvChipRegister *> &registers, const void *loop)
{
    QList<CQvChipRegister *> cleared;
    for (CQvChipRegister *reg : registers) {
        if (reg != nullptr && !cleared.contains(reg)) {
            cleared << reg;
        }
    }
    // The readings on their way that will answer every one of them, keep
    // their samples there and answered none yet, and the jobs waiting for
    // their turn on every one of them that no Clear met on only some of
    // theirs: they land in all of them.
    QSet<quint64> whole;
    QSet<const QObject *> whole_waiting;
    if (!cleared.isEmpty()) {
        for (const SPendingRead &read : qAsConst(cleared.first()->pending_reads)) {
            whole.insert(read.job);
        }
        for (const SWaitingJob &waiting : qAsConst(cleared.first()->waiting_jobs)) {
            whole_waiting.insert(waiting.job);
        }
    }
    for (CQvChipRegister *reg : qAsConst(cleared)) {
        const CQvValueHistory *history = reg->history_of(loop);
        QSet<quint64> reads;
        for (const SPendingRead &read : qAsConst(reg->pending_reads)) {
            if (read.kept && read.loop == loop && history != nullptr && !history->holds(read.job)) {
                reads.insert(read.job);
            }
        }
        whole.intersect(reads);
        QSet<const QObject *> waits;
        for (const SWaitingJob &waiting : qAsConst(reg->waiting_jobs)) {
            if (!waiting.waited.histories_cleared.contains(loop)) {
                waits.insert(waiting.job);
            }
        }
        whole_waiting.intersect(waits);
    }
    // Every other one lands in none of them. The other histories and the
    // readings that go there stay as they are.
    for (CQvChipRegister *reg : qAsConst(cleared)) {
        if (CQvValueHistory *history = reg->history_of(loop)) {
            history->clear();
        }
        for (SPendingRead &read : reg->pending_reads) {
            if (read.loop == loop && !whole.contains(read.job)) {
                read.kept = false;
            }
        }
        for (SWaitingJob &waiting : reg->waiting_jobs) {
            if (!whole_waiting.contains(waiting.job)) {
                waiting.waited.histories_cleared.insert(loop);
            }
        }
    }
}

void CQvChipRegister::take_back_answers(quint64 job)
{
    value_history.take_back(job);
    for (auto &own : loop_histories) {
        own.second.take_back(job);
    }
    for (CQvChipRegField *field : qAsConst(fields)) {
        if (field != nullptr) {
            field->take_back_answers(job);
        }
    }
}

void CQvChipRegister::show_on_page(bool committed, quint64 job, bool sample)
{
    if (!refreshable) {
        return;
    }
    if (row_display) {
        update_value_display(true);
    }
    set_fields_refreshable(false);
    update_fields(committed, job, sample);
    set_fields_refreshable(true);
}

void CQvChipRegister::set_fields_refreshable(bool flag)
{
    for (CQvChipRegField *field : qAsConst(fields)) {
        field->set_refreshable(flag);
    }
}

void CQvChipRegister::set_fields_emit_flag(bool flag)
{
    for (CQvChipRegField *field : qAsConst(fields)) {
        field->set_ctrl_emit_flag(flag);
    }
}

void CQvChipRegister::update_value_display(bool set_boxes)
{
    if (value_box.isNull() && !value_box_wanted && plain_value_box.isNull()) {
        return;
    }
    const QColor colour = value_colour();
    if (value_box_unseen()) {
        // Laying out the text of a box nobody sees is the dearest part of
        // a bulk load; the box catches up when it is placed or handed out.
        value_box_pending.due = true;
        if (set_boxes) {
            value_box_pending.text_due = true;
            value_box_pending.value = value;
        }
        value_box_pending.changed = value != last_value;
    } else if (!value_box.isNull()) {
        show_pending_value_box();
        if (set_boxes) {
            // A value the engineer is typing into the box stays.
            value_box->hold_value(value);
        }
        // An editable box reports the value to refresh_field, which leaves
        // the register as it is for an equal value.
        show_box_look(value_box.data(), colour, nullptr);
    }
    if (!plain_value_box.isNull()) {
        plain_value_box->hold_value(value);
        static const QFont font = normal_font();
        show_box_look(plain_value_box.data(), colour, &font);
    }
}

QColor CQvChipRegister::value_colour() const
{
    return value == last_value ? QColor(Qt::lightGray) : QColor(Qt::yellow);
}

QString CQvChipRegister::title_text() const
{
    if (addr_bits > 16) {
        return name;
    }
    const quint32 shown = show_base_addr ? get_bus_addr() : addr;
    return name + QLatin1Char('(') + value_to_hex_text(addr_bits, shown, false) + QLatin1Char(')');
}

bool CQvChipRegister::create_layout(const QString &read_icon, const QString &write_icon, bool show_base)
{
    show_base_addr = show_base;
    if (fields.isEmpty()) {
        return false;
    }
    // A second build replaces the first one.
    release_widgets(true);

    group_box = new QGroupBox;
    group_box->setEnabled(enable);
    group_grid = new QGridLayout(group_box);
    title_grid = new QGridLayout;
    title_grid->setHorizontalSpacing(5);

    // Title row.
    if (!fold_icon.isEmpty() && !unfold_icon.isEmpty()) {
        fold_button = new QToolButton;
        fold_button->setToolTip(QStringLiteral("Collapse/Expand"));
        fold_button->setIcon(QIcon(qv_local_path(fold_icon)));
        fold_button->setFixedSize(20, 20);
        connect(fold_button.data(), &QToolButton::clicked, this, &CQvChipRegister::fold_on_clicked);
    }
    name_label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"));
    name_label->setText(title_text());
    name_label->setFont(QFont(QStringLiteral("times"), 10, QFont::Bold));
    name_label->setToolTip(QStringLiteral("Address: ") + value_to_hex_text(addr_bits, addr, true)
                           + QStringLiteral("\nDefault: ") + data_text(default_value));
    name_label->set_style_sheet(QStringLiteral("color:purple"));

    // Value boxes.
    make_value_box();
    if (plain_value_box.isNull()) {
        make_plain_value_box();
    }

    // Buttons.
    read_button = new QToolButton;
    read_button->setToolTip(QStringLiteral("Single Read"));
    read_button->setIcon(QIcon(qv_local_path(read_icon)));
    read_button->setFixedSize(25, 25);
    connect(read_button.data(), &QToolButton::clicked, this, &CQvChipRegister::read_on_clicked);
    write_button = new QToolButton;
    write_button->setToolTip(QStringLiteral("Single Write"));
    write_button->setIcon(QIcon(qv_local_path(write_icon)));
    write_button->setFixedSize(25, 25);
    connect(write_button.data(), &QToolButton::clicked, this, &CQvChipRegister::write_on_clicked);

    // Placement.
    int column = 0;
    if (!fold_button.isNull()) {
        title_grid->addWidget(fold_button, 0, column++, Qt::AlignVCenter);
    }
    title_grid->addWidget(name_label, 0, column++, Qt::AlignVCenter);
    title_grid->addWidget(value_box, 0, column++, Qt::AlignVCenter);
    if (readable) {
        title_grid->addWidget(read_button, 0, column++, Qt::AlignVCenter);
    }
    if (writable) {
        title_grid->addWidget(write_button, 0, column++, Qt::AlignVCenter);
    }

    field_form = new QFormLayout;
    field_form->setVerticalSpacing(3);
    if (!build_field_rows()) {
        return false;
    }

    separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    group_grid->addLayout(title_grid, 0, 0, 1, 1);
    group_grid->addWidget(separator, 1, 0, 1, 1);
    field_area = new QWidget;
    field_area->setLayout(field_form);
    group_grid->addWidget(field_area, 2, 0, 98, 1);
    field_area->setVisible(!collapsed);
    return true;
}

void CQvChipRegister::make_value_box()
{
    value_box_pending = SPendingLook();
    value_box_handed_out = false;
    value_box_reports = value_editable && writable;
    // A box made after a read or an edit shows the register as it is now.
    value_box = new CQvLineEdit(nullptr, QString(), QString(), value, 3, data_bits, false, true, true, false, 0, 0);
    value_box->setMinimumWidth(data_bits / 4 * 10);
    value_box->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    show_box_look(value_box.data(), value_colour(), nullptr);
    value_box->setReadOnly(true);
    value_box->setFont(g_font_caption);
    if (value_editable && writable) {
        value_box->setReadOnly(false);
        value_box->setFont(normal_font());
        connect(value_box.data(), &CQvLineEdit::m_value_changed, this, &CQvChipRegister::refresh_field);
    }
}

void CQvChipRegister::make_plain_value_box()
{
    plain_value_box =
        new CQvLineEdit(nullptr, QString(), QString(), value, 3, data_bits, false, true, false, false, 0, 0);
    plain_value_box->setFont(normal_font());
    show_box_look(plain_value_box.data(), value_colour(), nullptr);
    plain_value_box->setReadOnly(true);
    plain_value_box->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

bool CQvChipRegister::check_layout()
{
    if (fields.isEmpty()) {
        return false;
    }
    bool any = false;
    for (CQvChipRegField *field : qAsConst(fields)) {
        if (field->register_count() > 1 && field->first_register() != this) {
            continue;
        }
        if (field->check_row()) {
            any = true;
        }
    }
    return any;
}

bool CQvChipRegister::create_value_boxes()
{
    if (fields.isEmpty()) {
        return false;
    }
    // Most title boxes of a bulk load are never seen: the title's box is
    // made when it is asked for, unless it takes typed values, which it
    // reports back with every value it is given.
    value_box_wanted = true;
    if (value_box.isNull() && value_editable && writable) {
        make_value_box();
    }
    if (plain_value_box.isNull()) {
        make_plain_value_box();
    }
    show_current_value();
    return true;
}

void CQvChipRegister::show_current_value()
{
    const bool was_enabled = !value_box.isNull() && value_box->is_signal_enabled();
    if (was_enabled) {
        value_box->set_signal_enabled(false);
    }
    update_value_display(true);
    if (was_enabled) {
        value_box->set_signal_enabled(true);
    }
}

bool CQvChipRegister::build_field_rows()
{
    int built = 0;
    QGridLayout *grid = nullptr;
    const int stretched = qMin(fields.size(), 3);
    for (CQvChipRegField *field : qAsConst(fields)) {
        // A field over several registers is shown once, under the register
        // of its first segment (the first one the map describes).
        if (field->register_count() > 1 && field->first_register() != this) {
            continue;
        }
        if (!field->create_row()) {
            continue;
        }
        const int column = built % 3;
        if (column == 0) {
            if (grid != nullptr) {
                field_form->addRow(grid);
            }
            grid = new QGridLayout;
            grid->setHorizontalSpacing(5);
            for (int c = 0; c < stretched; ++c) {
                grid->setColumnStretch(c, 1);
            }
        }
        if (field->get_control() != nullptr) {
            field->get_control()->setEnabled(writable);
        }
        grid->addLayout(field->get_row_layout(), 0, column);
        field->set_parent_form(field_form);
        ++built;
    }
    if (grid != nullptr) {
        field_form->addRow(grid);
    }
    return built > 0;
}

void CQvChipRegister::set_expanded(bool expanded)
{
    if (!fold_button.isNull()) {
        collapsed = !expanded;
        fold_button->setIcon(QIcon(qv_local_path(expanded ? fold_icon : unfold_icon)));
    }
    if (!field_area.isNull()) {
        field_area->setVisible(expanded);
    }
}

void CQvChipRegister::fold_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    collapsed = !collapsed;
    if (!fold_button.isNull()) {
        fold_button->setIcon(QIcon(qv_local_path(collapsed ? unfold_icon : fold_icon)));
    }
    if (!field_area.isNull()) {
        field_area->setVisible(!collapsed);
    }
}

void CQvChipRegister::read_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    log(QStringLiteral("Clicked the register(addr-%0) \"Single Read\" button.").arg(addr_text()),
        int(EQvLogType::Info));
    emit m_read_clicked(true);
}

void CQvChipRegister::write_on_clicked(bool checked)
{
    Q_UNUSED(checked)
    log(QStringLiteral("Clicked the register(addr-%0) \"Single Write\" button.").arg(addr_text()),
        int(EQvLogType::Info));
    emit m_write_clicked(true);
}

void CQvChipRegister::commit_typed() const
{
    if (!value_box.isNull() && value_box_reports) {
        value_box->commit_typed();
    }
    for (const CQvChipRegField *field : fields) {
        field->commit_control();
    }
}

void CQvChipRegister::refresh_field(SQvControlSignal *signal)
{
    if (signal == nullptr) {
        return;
    }
    const quint32 reported = fit_value(signal->value);
    log(QStringLiteral("Modified register \"%0(%1)\" from \"%2\" to \"%3\".")
            .arg(name, addr_text(), data_text(value), data_text(reported)),
        int(EQvLogType::Info));
    if (reported == value) {
        return;
    }
    value = reported;
    note_page_change();
    set_fields_refreshable(false);
    update_fields(false);
    set_fields_refreshable(true);
    update_value_display(false);
}
