#ifndef QV_REGISTERS_CHIP_REGISTER_H
#define QV_REGISTERS_CHIP_REGISTER_H

#include "registers/value_history.h"
#include "widgets/control_signal.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>
#include <map>

class CQvAttributeReader;
class CQvChipRegField;
class CQvGlobalFunction;
class CQvLabel;
class CQvLineEdit;
class QColor;
class QFormLayout;
class QFrame;
class QGridLayout;
class QGroupBox;
class QToolButton;
class QWidget;

// One chip register: name, address and widths, its default, last committed
// and current value, a bounded history of read-back values, the bit fields
// that lie in it, and (once create_layout ran) its box for a register group
// page: a title row with fold button, name and address, value box and the
// Single Read and Single Write buttons, and the rows of its fields below.
//
// Read-back values come in through set_value and refresh_fields, which push
// them into the fields and their controls; a user change in a field control
// goes the other way through the field (CQvChipRegField::update_register).
// While a register distributes its value, its fields ignore what their
// controls report back, so nothing is written back into the registers.
//
// GUI thread only. Destroying a register destroys the fields it lists (each
// once) and whatever widgets of its box still exist.
class CQvChipRegister : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 k_history_capacity = 200;

    CQvChipRegister(QObject *parent, CQvGlobalFunction *global_function, bool debug_mode, const QString &fold_icon,
                    const QString &unfold_icon);
    ~CQvChipRegister() override;

    // Takes the attributes of a register element that are present: texts as
    // they stand, flags true for "TRUE" in any case, numbers as "0x"/"0b"/
    // decimal text, widths cut to 8 bits. False only without a map.
    bool load_attributes(const QMap<QString, QString> *attributes);
    // The same from a reader (straight from a loaded element); true.
    bool load_attributes(const CQvAttributeReader &read);

    QString get_name() const { return name; }
    bool set_name(const QString &text);
    QString get_group() const { return group; }
    bool set_group(const QString &text);
    bool is_enable() const { return enable; }
    bool set_enable(bool flag);
    bool is_readable() const { return readable; }
    bool set_readable(bool flag);
    bool is_writable() const { return writable; }
    bool set_writable(bool flag);
    bool is_continuable() const { return continuable; }
    bool set_continuable(bool flag);
    bool is_prefix_showable() const { return prefix_showable; }
    bool set_prefix_showable(bool flag);
    bool is_storable() const { return storable; }
    bool set_storable(bool flag);
    bool is_refreshable() const { return refreshable; }
    bool set_refreshable(bool flag);
    // The reading loops (the graph pages') hold the registers they read,
    // each with what it needs of them: its answers kept in the history,
    // the fields following them. While any loop holds the register its row
    // stands still and it has what every holder needs; one loop letting go
    // never takes what another still needs, and the last one gives the
    // register its page flags back. A loop holding it again says what it
    // needs now. A loop with a history of its own in the register
    // (get_loop_history) keeps its answers there: the history every other
    // reader takes (get_value_history) takes none of its samples.
    void hold_for_loop(const void *loop, bool keep_history, bool fields_follow);
    // True when the loop held the register and none holds it now.
    bool let_go_for_loop(const void *loop);
    bool is_held_by_loop() const { return !loop_holds.isEmpty(); }
    bool is_auto_created() const { return auto_created; }
    bool set_auto_created(bool flag);
    bool is_scanable() const { return scanable; }
    bool set_scanable(bool flag);
    bool is_debug() const { return debug; }
    bool set_debug(bool flag);
    bool is_wrap() const { return wrap; }
    bool set_wrap(bool flag);
    bool is_value_editable() const { return value_editable; }
    bool set_value_editable(bool flag);
    bool is_collapsed() const { return collapsed; }
    quint32 get_default() const { return default_value; }
    bool set_default(quint32 value);
    // The register element of the map gave a "default".
    bool is_default_given() const { return default_given; }
    quint32 get_last_value() const { return last_value; }
    bool set_last_value(quint32 value);
    // The job whose answer the last committed value is (0: none known, or
    // a value of the page's: a load, set_last_value).
    quint64 get_last_value_job() const { return last_value_job; }
    quint32 get_base_addr() const { return base_addr; }
    bool set_base_addr(quint32 value);
    quint32 get_addr() const { return addr; }
    bool set_addr(quint32 value);
    quint8 get_addr_bits() const { return addr_bits; }
    bool set_addr_bits(quint8 bits);
    quint8 get_data_bits() const { return data_bits; }
    bool set_data_bits(quint8 bits);
    // The widths in whole bytes, as a request to the chip carries them: a
    // started byte counts (12 bits take 2 bytes).
    quint8 get_addr_bytes() const { return quint8((addr_bits + 7) / 8); }
    quint8 get_data_bytes() const { return quint8((data_bits + 7) / 8); }
    quint32 get_value() const { return value; }
    qint32 get_history_capacity() const { return history_capacity; }
    // The title row shows base_addr + addr instead of addr (create_layout
    // sets it; a page that is filled later sets it when it is laid out).
    bool is_show_base_addr() const { return show_base_addr; }
    bool set_show_base_addr(bool flag);
    // base_addr + addr, modulo 2^32.
    quint32 get_bus_addr() const { return base_addr + addr; }

    QList<CQvChipRegField *> get_fields() const { return fields; }
    bool add_field(CQvChipRegField *field);
    // Takes a field that is going away out of the list.
    void forget_field(CQvChipRegField *field);
    // Read-back values, oldest first: the history the register pages, the
    // files and every loop without a history of its own draw and take.
    const QList<quint32> *get_value_history() const { return &value_history.values(); }
    // The history the reading loop keeps apart in the register (a page
    // that draws only its own readings, the custom graph's): its readings
    // (CQvRegisterWrites::add_read's loop) add their samples there and to
    // no other history of the register or its fields, and only a Clear
    // that names the loop empties it. Made empty on the first call; it
    // lives as long as the register.
    const QList<quint32> *get_loop_history(const void *loop);
    // Empties the histories of the registers, as one Clear, so that their
    // curves stay in step: a reading asked for before lands in all of them
    // or in none. A reading on its way (or waiting for its turn,
    // CQvHeldJob) that reads every one of them and answered none yet lands
    // whole; any other (one that answered some of them already, or reads
    // only some) adds nothing to any of them. loop: the histories the loop
    // keeps apart (get_loop_history), else (null) the ones every other
    // reader takes; the others stay as they are.
    static void clear_value_histories(const QList<CQvChipRegister *> &registers, const void *loop = nullptr);
    void clear_value_history() { clear_value_histories({this}); }
    // Whether a history of the register holds the sample the job's answer
    // brought.
    bool holds_sample_of(quint64 job) const;
    // Values no job brought.
    void set_value_history(const QList<quint32> &values) { value_history.assign(values); }
    // A reading that failed takes back what its answers (the job numbered
    // job) added to this register's histories and its fields' histories and
    // is still there; nothing else changes.
    void take_back_answers(quint64 job);

    // While set, refresh_fields also shows the value in the register's own
    // value boxes and colours them (a page that reads the register many
    // times a second turns it off). True after construction.
    bool row_display = true;

    QGroupBox *get_group_box() const;
    CQvLineEdit *get_value_edit() const;
    CQvLineEdit *get_value_box() const;
    CQvLabel *get_name_label() const;
    QToolButton *get_fold_button() const;
    QToolButton *get_read_button() const;
    QToolButton *get_write_button() const;
    QGridLayout *get_group_grid() const;
    QFormLayout *get_field_form() const;
    QWidget *get_field_area() const;

    // Stores v (and may first log the change when log is set). Neither the
    // history, nor the displays, nor the fields change. The register keeps
    // only the bits it has: bits of v beyond its width are dropped. With log
    // set the value is the engineer's: the whole register is noted as a
    // change of the page (note_page_change), so that no job on its way puts
    // its answer over it. Answers come in through take_read_value and
    // take_written_value instead.
    bool set_value(quint32 v, bool log);
    // A field's edit: stores v (logged) and notes only bits as the
    // engineer's change.
    void set_page_bits(quint32 v, quint32 bits);
    // v without the bits beyond the register's width (a width of 0, or of
    // 32 and more, keeps every bit).
    quint32 fit_value(quint32 v) const;

    // Every job that writes the register or reads it back goes out in the
    // order the engineer acted (CQvOrderedJob): the register keeps, oldest
    // first, the jobs that wait for their turn on it, the values that jobs
    // sent to it and the chip has not yet answered, and its reads on their
    // way, each under the number of its job (see CQvRegisterWrites, which
    // every path that sends a register write or read goes through).
    //
    // A value sent is not what the chip holds before the chip took it, nor
    // is the page's value while a job that may have changed the register
    // (a Reset that reads the chip back, a sequence's write) has not
    // answered: a write built on what the register holds waits until
    // nothing that may change it is on its way (may_send_now).

    // Register objects that name one chip register (two modules, or one
    // module twice, at one bus address of the chip) keep one order: every
    // job on one of them takes its place on each (CQvOrderedJob), what it
    // sends or reads is recorded on each (CQvRegisterWrites), and the
    // chip's answer reaches each (the synchronisation), whichever of them
    // the job named. The layout that holds them links them.
    //
    // The values are shared only where the objects stand for the same
    // direction of the address: a read-only and a write-only object at one
    // address (a status and a command) share the order, but what the chip
    // answers a read belongs to the readable objects and what it took of a
    // write to the writable ones; and objects of the same direction share
    // one page value and one record of the engineer's changes (an edit in
    // one is an edit of the chip register, note_page_change).
    // A newcomer that shares the page value of an object already linked
    // starts from that value: the earliest such object's default, value,
    // last committed value and unwritten changes (a register's default
    // that disagrees gets a warning line).
    void share_address(CQvChipRegister *other);
    // other (at this one's address) shares this one's page value.
    bool shares_page_with(const CQvChipRegister *other) const { return takes(other, EAt::page); }
    // Which of the objects at an address a visit reaches.
    enum class EAt {
        every,        // the order: every object that names the address
        read_answer,  // the readable objects: what a read answers
        write_answer, // the writable objects: what a write sent
        page          // those of this one's direction: its page value
    };
    // An entry of the order alone, at a bus address that no register
    // object names (CQvAutoLayout::order_place): the jobs that reach the
    // address keep their turn in it as on a register; it takes no answer,
    // shares no page value and holds none.
    void set_order_only();
    // Calls visit for this register, when at names it, then for every other
    // at its address that at names. An answer no object of its direction
    // takes reaches none: what a read answers is no value of a write-only
    // register, what a write sent none of a read-only one.
    template <class FVisit>
    void for_each_at_address(const FVisit &visit, EAt at = EAt::every)
    {
        if (takes(this, at)) {
            visit(this);
        }
        for (const QPointer<CQvChipRegister> &other : same_address) {
            if (!other.isNull() && takes(other.data(), at)) {
                visit(other.data());
            }
        }
    }

    // The kinds of read a job sends.
    enum class ERead {
        // Its answer commits what the chip holds; the page keeps what the
        // engineer changed since the read was asked for. Until its answer
        // no write is built on the register: the chip may hold what the
        // page has not heard of (a script statement's write).
        plain,
        // The same, for a read of what a job that may have changed the
        // register left (a Reset's read-back): until its answer, no write
        // is built on the register.
        after_change,
        // A reading the engineer did not ask of the register (the reading
        // loop's): the page keeps every change of its own the chip has not
        // taken, as it keeps those made since the read was asked for.
        background,
        // A read that a job from outside the pages asks of the address (a
        // script statement, the quick-setting page): the page keeps every
        // change of its own the chip has not taken, as for background, and
        // until its answer no write is built on the register, as for plain.
        outside
    };

    // The newest value sent and not committed, else the last committed.
    quint32 get_sent_value() const;
    // Job sends v; bits: the bits it means to change (a field's segment;
    // every bit for a whole-register write). The changes of the page's own
    // that it holds outside bits (an edit not written, a write that
    // failed) are kept with it: v does not carry them. touched: bits the
    // engineer changed before, while the job waited to be built. True for
    // the job's first value here (a job's values are added while it is
    // built, one job after another). from_page: v was built on the page's
    // value (a Write of the page, a field's write), which this object
    // shares where the write names another object at the address: a word
    // of the written register's that covers every bit of this one carries
    // this one's value (take_foreign_write). step: the index of the job's
    // step that sends it (-1: what the job as a whole leaves, a Reset's
    // defaults; see forget_sent_values).
    bool add_sent_value(quint64 job, quint32 v, quint32 bits = 0xFFFFFFFFu, quint32 touched = 0,
                        bool from_page = false, int step = -1);
    // Job sends a write whose result the page cannot tell (a pass-through
    // frame that names the register). Until it is settled it may change
    // the register as any write on its way does (is_changing); its answer
    // (take_blind_write), or its loss (forget_sent_values, or a later
    // answer that settles it), leaves the page not knowing what the chip
    // holds (set_value_unknown). True for the job's first value here.
    bool add_blind_write(quint64 job);
    // The chip answered a pass-through frame of the job numbered job that
    // names the register: its write recorded here and every value sent
    // before it are settled, and the page does not know what the chip
    // holds.
    void take_blind_write(quint64 job);
    // The engineer changed these bits of the page: a load, a control, a
    // field, a typed value. Recorded as it happens: the page keeps them,
    // as a change of its own, through the answers of the writes already on
    // their way, and until a read or a write that carries them commits
    // them.
    void note_page_change(quint32 bits = 0xFFFFFFFFu);
    // The bits the page holds as changes of the engineer's that the chip
    // has not taken.
    quint32 get_page_changes() const { return page_changes; }
    // The chip took a write of v by the job numbered job (the step's
    // register_record; the queue runs the jobs in the order they were sent):
    // v is committed (last value, history, fields' last values), and what
    // the job sent up to it and every value sent before it are settled.
    // The page takes v except where the engineer changed it since the write
    // was built, and where it held a change of its own outside the write's
    // bits; there it keeps what it shows, shown as changed where that
    // differs from v. A write whose job recorded nothing here is taken
    // whole, as a read is. Fields and boxes show the result. step: the
    // index of the job's step answered (-1: none told); sending: which
    // sending of the step (SQvRegSyncRecord::sending). The answer of a step
    // the register heard before (the queue sent the step again, restarting
    // from a pointer step before it) is a repeat: the chip holds its word
    // again, which the register commits, and the page keeps every change
    // of the engineer's the chip has not taken (take_repeat); it takes no
    // other step's value.
    void take_written_value(quint32 v, quint64 job, int step = -1, quint32 sending = 0);
    // The chip took a write of the job numbered job in words of another
    // width or byte order than the register's (v: the word); covers: the
    // word is wider than the register, in the page's byte order. The job's
    // oldest value here and every value sent before it are settled. Where
    // that value was built on the page (add_sent_value's from_page) and the
    // word covers the register, the page value the word carried is what the
    // chip holds: the register takes it as take_written_value does, and
    // true. Otherwise the page cannot tell what the chip holds
    // (set_value_unknown), and false. step, sending: as take_written_value's;
    // a repeat is taken as the first answer of its step was.
    bool take_foreign_write(quint32 v, quint64 job, bool covers, int step = -1, quint32 sending = 0);
    // Job reads the register (touched: bits the engineer changed while the
    // job waited to be sent); true for the job's first read here.
    // cleared: the histories emptied while the job waited (SWaited): the
    // answer adds no sample to them. step: the index of the job's step
    // that reads it (-1: none told). loop: the reading loop whose reading
    // it is (a background read), which keeps histories of its own: the
    // sample goes to its history here (get_loop_history) if it keeps one,
    // and to no other history of the register or its fields.
    bool add_pending_read(quint64 job, quint32 touched = 0, ERead kind = ERead::plain,
                          const QSet<const void *> &cleared = {}, int step = -1, const void *loop = nullptr);
    // The chip answered a read of the job numbered job with v (the step's
    // register_record): v is committed, and the page takes it except where
    // the engineer changed it since the read was asked for; there it keeps
    // what it shows, shown as changed where that differs from v. A read
    // whose job recorded nothing here is taken whole. step, sending: as
    // take_written_value's; the answer of a read step heard before is a
    // repeat (take_repeat), whatever the first answer kept.
    void take_read_value(quint32 v, quint64 job, int step = -1, quint32 sending = 0);
    // The job is gone; times_sent: how many times the queue sent each of
    // its steps, by index (CQvStepsSent). What it read and the chip did not
    // answer changes nothing, and a value of a step it never sent never
    // reached the chip. A value whose step went out (a Reset's defaults:
    // once any step went out) and whose last sending was not answered (its
    // answer lost, or judged bad, through every resend; or a step answered
    // before and sent again with the steps after a pointer step) may have
    // reached the chip or not: the bits where it differs from the committed
    // value the page cannot tell (set_value_unknown, with a warning line),
    // whether or not the engineer changed them on the page and has not
    // written them; so every bit for a pass-through frame. A failure took
    // back its answers before (the end's handler): the histories of the
    // register and its fields let go of what its answers pushed out.
    void forget_sent_values(quint64 job, const QVector<quint32> &times_sent = {});
    // The chip took a write at the register's address that the page cannot
    // tell the result of (words of another width or byte order than the
    // register's, a pass-through frame; the page said so): from here on the
    // page does not know what the register holds, and a write built on its
    // value (a field's, or the page's value of the whole register) fails,
    // until the answer of a read or of a whole-register write of this
    // register commits a value again. What the engineer set on the page and
    // the chip has not taken (get_page_changes), before that write or
    // since, stays the engineer's. bits: those the page cannot tell (a
    // write without an answer whose word differs from the committed value
    // in those bits); every bit by default.
    void set_value_unknown(quint32 bits = 0xFFFFFFFFu) { unknown_bits |= fit_value(bits); }
    bool is_value_unknown() const { return unknown_bits != 0; }
    // The bits of the committed value the page cannot tell.
    quint32 get_unknown_bits() const { return unknown_bits; }
    // True, with an error line naming what, when a write built on the
    // register's value may not be built now (is_value_unknown). page_value:
    // the write sends the page's value of the whole register, which is
    // built on nothing the chip held where the engineer set the bit and the
    // chip has not taken it yet (get_page_changes, whether set before the
    // write the page cannot tell or since): it is refused only where a bit
    // it builds on, outside those, is unknown. own_bits: the bits any other
    // write (a field's) sets itself, with those the steps before it in its
    // job set on the word it builds on; it builds on the others, of a value
    // from before.
    bool refuses_built_write(const QString &what, bool page_value = false, quint32 own_bits = 0) const;

    // Something on its way may change the register: a write not answered,
    // a write answered whose job may still send it again (the queue
    // restarting from a pointer step before it) until the job is freed, or
    // a read (other than the reading loop's) not answered.
    bool is_changing() const { return !sent_values.isEmpty() || changing_reads > 0 || open_writes > 0; }
    // A job that reads or writes the register may be built and sent now: no
    // job waits for its turn on it, and, for a write built on what the
    // register holds (built_on_value), nothing on its way may change it.
    // A job of the operation that holds a place here (turn: hold_turn)
    // waits only for what waits before that place.
    bool may_send_now(bool built_on_value, const QObject *turn = nullptr) const
    {
        const bool first = waiting_jobs.isEmpty() || (turn != nullptr && waiting_jobs.first().job == turn);
        return first && (!built_on_value || !is_changing());
    }
    // A job waits for its turn (CQvHeldJob), after the jobs waiting before
    // it; built_on_value as for may_send_now. wake: called when it is the
    // oldest waiting and may go, until it is taken off. A job of the
    // operation turn waits in the operation's place when it holds one
    // here: before every job that came after the place was taken.
    void add_waiting_job(const QObject *job, bool built_on_value, std::function<void()> wake,
                         const QObject *turn = nullptr);
    // An operation of several jobs (CQvRegisterTurn) takes its place in the
    // order, unless it holds one here already: where it stands by when it
    // was taken (taken: its next_place_number then), after the jobs waiting
    // that came before it, before those that came after it. Every job that
    // comes later waits behind it, but the operation's own
    // (add_waiting_job's turn), until the place is let go
    // (take_waiting_job(turn)).
    void hold_turn(const QObject *turn, quint64 taken);
    // The bits the engineer changed here since the operation turn took its
    // place (hold_turn; 0 where it holds none), recorded as each change was
    // made: the operation's jobs built since come before those changes in
    // the order, and their answers leave them the engineer's.
    quint32 touched_in_turn(const QObject *turn) const;
    // Numbers the jobs and operations that take places in the registers'
    // order as they come: a later one has a higher number.
    static quint64 next_place_number();
    // The job is the oldest waiting and may go.
    bool may_go(const QObject *job) const;
    // What happened to the register while a job waited for its turn.
    struct SWaited
    {
        quint32 touched = 0;  // bits the engineer changed
        // The histories emptied (a Clear): a loop's own (get_loop_history),
        // null for the one every other reader takes.
        QSet<const void *> histories_cleared;
    };
    // Takes the job off the list: what happened while it waited. The next
    // one is woken when it may go.
    SWaited take_waiting_job(const QObject *job);

    // The len bits of value from bit start. Lengths of 32 and more take all
    // bits, starts of 32 and more give 0. A segment that runs past bits
    // (start + len > bits) gets an error line and only its bits below
    // bits: the rest is not there.
    quint32 get_segment(quint32 value, quint8 bits, quint8 start, quint8 len) const;
    // value with those bits cleared. A start of 32 or more clears nothing.
    // A segment that runs past bits gets an error line, and only its bits
    // below bits are cleared: the others belong to nobody in the register.
    quint32 clear_segment(quint32 value, quint8 bits, quint8 start, quint8 len) const;

    // Distributes value into the listed fields (update_last: the fields
    // commit it as their last value), each field refreshing its display.
    // job: the number of the job whose answer the value is (0: none known),
    // which the histories keep with what they take.
    // sample: the fields' histories may take the value (not a write's
    // answer).
    void update_fields(bool update_last, quint64 job = 0, bool sample = true);
    // After a read: commit (update_last), history, displays and fields. A
    // commit shows the chip's value: the page holds no change of its own
    // from here on, also for the writes still on their way.
    void refresh_fields(bool update_last, quint64 job = 0);
    // Displays and fields show the value, and the fields commit their share
    // of the last committed value; nothing else is committed: what the page
    // holds becomes the chip's only by the answer of a write that carried
    // it. For a register whose displays stood still (the reading loop).
    void show_values() { show_on_page(true); }
    void set_fields_refreshable(bool flag);
    // Turns the value signals of every listed field's control on or off.
    void set_fields_emit_flag(bool flag);
    // Colours the value boxes: light grey while value equals last_value,
    // yellow otherwise; set_boxes also shows the value in the title's box.
    void update_value_display(bool set_boxes);

    // Builds the register's box with the icon files of the two buttons
    // (Windows-form paths are opened as local ones). False, building
    // nothing, for a register without fields, and when no field row could
    // be built.
    bool create_layout(const QString &read_icon, const QString &write_icon, bool show_base_addr);
    void set_expanded(bool expanded);

    // Pages that are filled when they are first shown: check_layout says
    // whether create_layout would build the box, without building it, and
    // logs the warnings of the fields whose rows could not be built.
    bool check_layout();
    // The two value boxes alone, showing the current value and colour: the
    // plain box is made when missing, the title's box when it is first
    // asked for (get_value_box) or placed. False, making nothing, for a
    // register without fields, which never gets a box. create_layout keeps
    // a plain box that a page already holds.
    bool create_value_boxes();
    // A page that is not filled yet will give the register its value boxes.
    void set_value_boxes_due(bool due) { value_boxes_due = due; }
    // The plain value box exists, or a page will make it.
    bool has_value_edit() const { return !plain_value_box.isNull() || value_boxes_due; }
    // Value and colour in the boxes, without the editable box reporting
    // the value back.
    void show_current_value();

    // The title text: name and "(address)" for addresses of at most 16 bits.
    QString title_text() const;

public slots:
    void fold_on_clicked(bool checked);
    void read_on_clicked(bool checked);
    void write_on_clicked(bool checked);
    // A value typed into the register's own value box or into one of its
    // fields' controls and not committed yet is committed, as Return
    // commits it: every write of what the page holds takes what it shows.
    void commit_typed() const;

    // The editable value box reported a value.
    void refresh_field(SQvControlSignal *signal);

signals:
    void m_read_clicked(bool checked);
    void m_write_clicked(bool checked);

private:
    // Stores v as set_value does, without noting a change of the page (an
    // answer of the chip).
    void store_value(quint32 v, bool log);
    void log(const QString &message, qint32 type) const;
    void log_modification(quint32 from, quint32 to) const;
    QString addr_text() const;
    QString data_text(quint32 v) const;
    bool build_field_rows();
    // keep_placed_plain: a plain value box that a page holds stays there.
    void release_widgets(bool keep_placed_plain = false);
    void make_value_box();
    void make_plain_value_box();
    // Light grey while value equals last_value, yellow otherwise.
    QColor value_colour() const;
    // The title's value box is brought up to date when it is placed or
    // handed out; while it is neither, nobody sees it and a change only
    // notes what it would show.
    bool value_box_unseen() const;
    void show_pending_value_box() const;
    // What a committed answer adds to the histories. The histories hold
    // samples of readings, one per reading in every history the reading
    // reaches, so that the curves drawn together stay in step: a write's
    // answer adds nothing, and whether a reading's answer is kept here is
    // decided when the reading is asked for (a loop let go of the register
    // while the reading was on its way still gets its sample), or by a
    // Clear since (none).
    struct SSample
    {
        bool fields = false;    // the fields' histories may take it
        bool register_ = false; // the register's history takes it
        // The loop whose own history that is (null: the one every other
        // reader takes).
        const void *loop = nullptr;
    };
    // The sample of an answer no job recorded: as the flags stand now.
    SSample unrecorded_sample() const { return {true, shared_takes_samples()}; }
    // The history every other reader takes keeps samples: storable, for
    // others than loops that keep histories of their own.
    bool shared_takes_samples() const { return storable && !kept_apart; }
    // refresh_fields with the sample the answer gives.
    void commit_fields(bool update_last, quint64 job, SSample sample);
    // Displays and fields after value (and, with committed, last_value)
    // changed; the fields commit their share of last_value. Only a commit
    // adds to the histories (the chip's answer, of the job numbered job),
    // what sample says.
    void show_new_value(bool committed, quint64 job, SSample sample);
    // Displays and fields alone.
    void show_on_page(bool committed, quint64 job = 0, bool sample = true);
    // The chip holds taken; the page keeps the bits of kept and shows taken
    // in the others, and only kept remains a change of the engineer's; the
    // answer is the job's.
    void commit_answer(quint32 taken, quint32 kept, quint64 job, SSample sample);

    QString name;
    QString fold_icon;
    QString unfold_icon;
    QString group;
    bool enable = true;
    bool readable = true;
    bool writable = true;
    bool continuable = true;
    bool prefix_showable = true;
    bool storable = false;
    // Storable only for the loops holding the register that keep histories
    // of their own.
    bool kept_apart = false;
    bool refreshable = true;
    // The loops holding the register: keep history, fields follow.
    QMap<const void *, QPair<bool, bool>> loop_holds;
    // Flags as every loop holding the register needs them.
    void take_loop_needs();
    bool scanable = false;
    bool collapsed = false;
    bool debug = false;
    bool wrap = false;
    bool value_editable = false;
    bool default_given = false;
    bool auto_created = false;
    bool order_only = false;
    bool debug_mode = false;
    bool show_base_addr = false;
    bool value_boxes_due = false;
    // create_value_boxes ran: the title's box is made when first asked for.
    bool value_box_wanted = false;
    qint32 history_capacity = k_history_capacity;
    quint32 default_value = 0;
    quint32 last_value = 0;
    quint64 last_value_job = 0;
    quint32 value = 0;
    quint32 base_addr = 0;
    quint32 addr = 0;
    quint8 addr_bits = 8;
    quint8 data_bits = 8;
    QPointer<QGroupBox> group_box;
    QPointer<QGridLayout> group_grid;
    QPointer<QGridLayout> title_grid;
    QPointer<QFormLayout> field_form;
    QPointer<QWidget> field_area;
    QPointer<QFrame> separator;
    QPointer<CQvLineEdit> value_box;
    // What the unseen title's value box was last asked to show.
    struct SPendingLook
    {
        bool due = false;
        bool text_due = false;
        quint32 value = 0;
        bool changed = false;  // yellow, else light grey
    };
    mutable SPendingLook value_box_pending;
    mutable bool value_box_handed_out = false;
    bool value_box_reports = false;
    QPointer<CQvLineEdit> plain_value_box;
    QPointer<QToolButton> fold_button;
    QPointer<QToolButton> read_button;
    QPointer<QToolButton> write_button;
    QList<CQvChipRegField *> fields;
    CQvValueHistory value_history;
    // The histories loops keep apart, by loop (nodes stay put: the charts
    // point at them).
    std::map<const void *, CQvValueHistory> loop_histories;
    // The history of the loop's own (null: value_history); null where the
    // register keeps none for it.
    CQvValueHistory *history_of(const void *loop);
    struct SSentValue
    {
        quint64 job = 0;
        quint32 value = 0;
        quint32 bits = 0;     // the bits the job means to change
        quint32 touched = 0;  // bits the engineer changed since the job was built
        quint32 pending = 0;  // other bits where the page held a change of its own
        quint32 blind = 0;    // non-zero: its result the page cannot tell (add_blind_write)
        quint32 from_page = 0;  // non-zero: built on the page's value (add_sent_value)
        qint32 step = -1;       // the job's step that sends it (-1: none)
    };
    // The chip took the value sent: commit it, keeping what the page holds
    // as the engineer's (take_written_value).
    void commit_sent(const SSentValue &sent, quint32 v, quint64 job, quint32 sending);
    QVector<SSentValue> sent_values;
    // The steps of the jobs not yet freed (forget_sent_values) whose
    // answers the register heard: an answer of one of them again is a
    // repeat (take_repeat), and a sending after the last one answered may
    // have left the step's word on the chip.
    struct SAnsweredStep
    {
        quint64 job = 0;
        qint32 step = -1;
        quint32 sending = 0;  // the latest sending answered (0: not counted)
        bool read = false;
        // A write's: the register took the word as what the chip holds
        // (word), and whether it was a write of the whole register.
        bool taken = false;
        bool whole = false;
        quint32 word = 0;
        quint32 bits = 0;  // the bits a write meant to change
    };
    QVector<SAnsweredStep> answered_steps;
    // The writes among them.
    int open_writes = 0;
    // The record of the job's step answered before (null: none).
    SAnsweredStep *answered_before(quint64 job, int step, bool read);
    // Notes the answer of the step (a first one, or a repeat).
    void note_answered(const SAnsweredStep &answered);
    // The answer of a step heard before, again: the chip holds v (a read's,
    // or a write's the register took the first time), or what the page
    // cannot tell; every change of the engineer's the chip has not taken
    // stands.
    void take_repeat(SAnsweredStep *answered, quint32 v, quint32 sending);
    // See set_value_unknown.
    quint32 unknown_bits = 0;
    // Settles the job's oldest value here that is a blind write or not, as
    // blind says (taken), and every value sent before it; the blind writes
    // among them lose the value. False where the job sent no such value
    // here. step (>= 0): the answered step; a value of a later step of the
    // job is not its.
    bool settle_sent_values(quint64 job, bool blind, SSentValue *taken, int step = -1);
    // Reads on their way, oldest first.
    struct SPendingRead
    {
        quint64 job = 0;
        quint32 touched = 0;  // bits the engineer changed since the read was asked for
        ERead kind = ERead::plain;
        bool kept = false;  // a reading's, whose answer the history takes
        qint32 step = -1;   // the job's step that reads it (-1: none told)
        // The loop whose reading it is, whose own history alone may take
        // its sample (null: value_history).
        const void *loop = nullptr;
    };
    QVector<SPendingRead> pending_reads;
    // Reads on their way that hold the writes built on the register: all
    // but the reading loop's (background).
    int changing_reads = 0;
    void count_changing_reads();
    struct SWaitingJob
    {
        // The job; or the operation whose place it is (hold_turn), which is
        // never woken.
        const QObject *job = nullptr;
        // When it took its place (next_place_number): the operation's, for
        // its place and for its jobs waiting in it. The list stays in this
        // order.
        quint64 taken = 0;
        bool built_on_value = false;
        std::function<void()> wake;
        SWaited waited;
    };
    QVector<SWaitingJob> waiting_jobs;
    // Wakes the oldest waiting job when it may go.
    void notify_waiting() const;
    // Bits the engineer changed on the page that the chip has not taken.
    quint32 page_changes = 0;
    // The other register objects at this one's chip address.
    QVector<QPointer<CQvChipRegister>> same_address;
    // reg is one a visit of at reaches from here.
    bool takes(const CQvChipRegister *reg, EAt at) const
    {
        switch (at) {
        case EAt::read_answer:
            return reg->readable;
        case EAt::write_answer:
            return reg->writable;
        case EAt::page:
            return reg->readable == readable && reg->writable == writable && reg->order_only == order_only;
        case EAt::every:
            break;
        }
        return true;
    }
    // Default, value, last committed value and unwritten changes of
    // earliest, which shares this one's page value (share_address).
    void take_page_of(const CQvChipRegister *earliest);
    // note_page_change on this object alone.
    void mark_page_change(quint32 bits);
    CQvGlobalFunction *global_function = nullptr;
    QPointer<CQvLabel> name_label;
};

#endif
