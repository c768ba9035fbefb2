/*
 * Qt Test cases for CQvChipRegister: bit segments, log lines, attribute loading, the widgets built
 * for a register, and the way read and written words reach its value, histories and fields. Each
 * test makes its own rig, with the registers, fields and log recorder it needs, and most compare
 * the recorded log with the exact lines expected. Three values recur: the current value, the last
 * value (the word committed from the chip) and the bits changed on the page. set_value changes the
 * current value alone, and refresh_fields(true) or an answer such as take_read_value commits. The
 * later tests send jobs through the ordering and write records and then feed the answers in by
 * hand, so no device is needed.
 */
#include "comm/job_owner.h"
#include "register_rig.h"
#include "registers/ordered_job.h"
#include "registers/register_writes.h"
#include "support/program_style.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"

#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The colour is read from the palette, so it tells what the register asked for and not what a
// style sheet paints. The style sheet test uses qv_painted_background for that.
QColor base_colour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Base);
}

// The expected log line in the form the rig's recorder returns it. The three texts go in through
// one arg() call, so a percent sign inside a name would not be taken for a placeholder.
QString modified(const QString &name_addr, const QString &from, const QString &to)
{
    return QStringLiteral("0|1|Modified register \"%1\" from \"%2\" to \"%3\".").arg(name_addr, from, to);
}

// The widgets of row 0 of a grid, named by role.
QString title_row_text(CQvChipRegister *reg)
{
    // Stays null until an item of the group's grid turns out to be a grid layout itself. Widget
    // items have no layout, so the cast gives null and the search goes on; the first nested grid
    // is taken as the title row.
    QGridLayout *title = nullptr;
    QGridLayout *grid = reg->get_group_grid();
    for (int i = 0; i < grid->count() && title == nullptr; ++i) {
        title = qobject_cast<QGridLayout *>(grid->itemAt(i)->layout());
    }
    if (title == nullptr) {
        return QStringLiteral("no title row");
    }
    // Used for lookups by pointer alone, so the map's order does not matter. The columns of the
    // title grid decide the order of the names.
    const QMap<QWidget *, QString> names{{reg->get_fold_button(), QStringLiteral("fold")},
                                         {reg->get_name_label(), QStringLiteral("name")},
                                         {reg->get_value_box(), QStringLiteral("value")},
                                         {reg->get_read_button(), QStringLiteral("read")},
                                         {reg->get_write_button(), QStringLiteral("write")}};
    QStringList row;
    // An empty cell becomes "-" and an unknown widget "?", so a gap or a stray widget changes the
    // text and fails the comparison instead of passing unnoticed.
    for (int column = 0; column < title->columnCount(); ++column) {
        QLayoutItem *item = title->itemAtPosition(0, column);
        row << (item != nullptr ? names.value(item->widget(), QStringLiteral("?")) : QStringLiteral("-"));
    }
    return row.join(QLatin1Char(' '));
}

// Registers A (0x10) and B (0x11) and the reading loop's reading of A, or
// of A and B, sent in its turn: at once, or waiting behind another job on
// A until let_go.
struct SReadingOfAB
{
    // Must stay the first member: the initialisers of a and b call it, and members are initialised
    // in the order they are declared. Being first, it is also destroyed last, after the job and
    // the two owner objects.
    CQvRegisterRig rig;
    CQvChipRegister *a = rig.make_register(QStringLiteral("A"), 0x10);
    CQvChipRegister *b = rig.make_register(QStringLiteral("B"), 0x11);
    // Stands for the other job on A. It is just an identity to queue and remove; nothing is ever
    // sent for it.
    QObject blocker;
    QObject owner;
    // Null until the ordering hands the job over, which is how the tests tell a waiting reading
    // from one already sent. From then on it owns the job.
    std::unique_ptr<SQvCommQueueParam> sent;

    // loop: the loop whose reading it is.
    void send(bool reads_b, bool waits, const void *loop = nullptr)
    {
        // Local copies let the lookup capture the two registers by value, so it does not depend on
        // this object.
        CQvChipRegister *ra = a;
        CQvChipRegister *rb = b;
        const CQvRegisterWrites::SReach lookup{[ra, rb](quint32 address) {
            return address == 0x10 ? ra : address == 0x11 ? rb : nullptr;
        }};
        SQvCommStep step;
        step.kind = QV_STEP_READ_REGS;
        step.address = 0x10;
        // A range read of consecutive addresses: a count of 2 from 0x10 reaches 0x10 and 0x11, a
        // count of 1 reaches A alone.
        step.count = reads_b ? 2 : 1;
        if (waits) {
            // Has to be queued before the reading is sent. Placed afterwards, the blocker would
            // stand behind the reading and hold nothing up.
            a->add_waiting_job(&blocker, false, {});
        }
        auto *job = new SQvCommQueueParam;
        job->steps = {step};
        // The callback runs at once when nothing stands before the job, otherwise when let_go
        // clears the way. It stores through this object, which must therefore stay where it is as
        // long as the job waits.
        CQvOrderedJob::send_steps(
            job, CQvJobOwner::create(&owner), &owner, 1, lookup, CQvChipRegister::ERead::background, false,
            [this](SQvCommQueueParam *ready) { sent.reset(ready); }, loop);
    }
    // The job before it on A is done: it goes out.
    void let_go()
    {
        // Removing the blocker clears the way, and the posted events are then delivered by hand
        // because the test runs no event loop. Callers look at sent straight after this returns.
        a->take_waiting_job(&blocker);
        QCoreApplication::sendPostedEvents();
    }
    // The number under which the answers must be passed to take_read_value. It dereferences sent,
    // so a waiting reading has to be let go first.
    quint64 number() const { return CQvRegisterWrites::number_of(*sent); }
};

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once for each row.
class CQvChipRegisterTest : public QObject
{
    Q_OBJECT

private slots:
    // A segment is len bits from start, cut to the width in bits and to the 32 bits a value has.
    // For 0xABCD with start 4 and len 8, got is 0xBC and cleared is 0xA00D, the same word with
    // those bits zero. fits tells whether start + len stays within bits; when it does not, a
    // message is expected.
    void segments_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("len");
        QTest::addColumn<quint32>("got");
        QTest::addColumn<quint32>("cleared");
        QTest::addColumn<bool>("fits");

        QTest::newRow("byte of a word") << 0xABCDu << 16 << 4 << 8 << 0xBCu << 0xA00Du << true;
        // Bits 2..4 carry the mask 0x1C: 0xFF shifted down by 2 and cut to three bits is 0x7, and
        // 0xFF without 0x1C is 0xE3.
        QTest::newRow("three bits") << 0xFFu << 8 << 2 << 3 << 0x7u << 0xE3u << true;
        // Only the bits below the width: 4..7.
        QTest::newRow("past the width") << 0x1234u << 8 << 4 << 8 << 0x3u << 0x1204u << false;
        // Start 9 lies above the 8 bits, so nothing is extracted and nothing cleared, but 9 + 2 =
        // 11 is above 8 and is still reported.
        QTest::newRow("starting past the width") << 0x1234u << 8 << 9 << 2 << 0u << 0x1234u << false;
        // An empty segment is legal: 3 + 0 stays within 8, so there is no message and the word
        // comes back whole.
        QTest::newRow("no bits") << 0xFFu << 8 << 3 << 0 << 0u << 0xFFu << true;
        // The highest bit there is, with 31 + 1 = 32 just fitting. 0x80000001 gives 1, and
        // clearing bit 31 leaves 1.
        QTest::newRow("top bit") << 0x80000001u << 32 << 31 << 1 << 1u << 1u << true;
        // A length of 32 needs a full mask. Shifting a 32-bit one by 32 is undefined in C++, so
        // the mask cannot come from the plain shift used for shorter lengths.
        QTest::newRow("whole word") << 0xDEADBEEFu << 32 << 0 << 32 << 0xDEADBEEFu << 0u << true;
        // The declared width may exceed the 32 bits of a value. Here 0 + 40 fits in 64, so nothing
        // is reported and the length acts as 32.
        QTest::newRow("length above 32") << 0xDEADBEEFu << 64 << 0 << 40 << 0xDEADBEEFu << 0u << true;
        // 16 + 40 = 56 fits in 64. From bit 16 the value has just 16 bits left, so got is 0xDEAD
        // and 0xBEEF remains after clearing.
        QTest::newRow("upper half of a length above 32") << 0xDEADBEEFu << 64 << 16 << 40 << 0xDEADu << 0xBEEFu << true;
        // The first start with no bit behind it: a shift by 32 must not be carried out, and the
        // expected result is 0 with the word unchanged. 32 + 8 = 40 fits in 64, so the log stays
        // empty.
        QTest::newRow("start 32") << 0xDEADBEEFu << 64 << 32 << 8 << 0u << 0xDEADBEEFu << true;
        // 255 is the largest width a quint8 holds. 40 + 20 = 60 fits, yet the value has no bits up
        // there.
        QTest::newRow("start beyond 32") << 0x1u << 255 << 40 << 20 << 0u << 0x1u << true;
    }

    void segments()
    {
        QFETCH(quint32, value);
        QFETCH(int, bits);
        QFETCH(int, start);
        QFETCH(int, len);
        QFETCH(quint32, got);
        QFETCH(quint32, cleared);
        QFETCH(bool, fits);

        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("R"), 0x10);
        // The widths, starts and lengths are quint8 in the interface; the table uses int because
        // that is easier to write and print, and its numbers stay within 0..255.
        QCOMPARE(reg->get_segment(value, quint8(bits), quint8(start), quint8(len)), got);
        QCOMPARE(reg->clear_segment(value, quint8(bits), quint8(start), quint8(len)), cleared);
        QStringList expected;
        // Both calls check the same sum and report it separately, the extraction first as it is
        // called first. The row "past the width" gives "start(4) + len(8) > bits(8)." twice.
        if (!fits) {
            const QString detail = QStringLiteral("start(%1) + len(%2) > bits(%3).").arg(start).arg(len).arg(bits);
            expected << QStringLiteral("2|1|Failed to get segment of register \"R\": ") + detail
                     << QStringLiteral("2|1|Failed to clear segment of register \"R\": ") + detail;
        }
        // The whole log is compared, so for a segment that fits any message at all is a failure.
        QCOMPARE(rig.log.take(), expected);
    }

    // A change is logged when the caller asks for it, the register has a field, logging is
    // switched on, and the register is not a debug register outside debug mode. Each of the rows
    // without a line breaks one of these conditions; an empty text stands for no line.
    void modification_line_data()
    {
        QTest::addColumn<bool>("log");
        QTest::addColumn<bool>("with_field");
        QTest::addColumn<bool>("debug_register");
        QTest::addColumn<bool>("debug_mode");
        QTest::addColumn<bool>("logging_on");
        QTest::addColumn<quint32>("base");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("line");

        // The register starts at 0x0F, which is why the line names that as the old value in each
        // logged case.
        const QString line = modified(QStringLiteral("CTRL(0x10)"), QStringLiteral("0x0F"), QStringLiteral("0xAF"));
        QTest::newRow("logged") << true << true << false << false << true << 0u << 0xAFu << line;
        QTest::newRow("equal value still logged")
            << true << true << false << false << true << 0u << 0x0Fu
            << modified(QStringLiteral("CTRL(0x10)"), QStringLiteral("0x0F"), QStringLiteral("0x0F"));
        // The line names the address on the bus: base 0x20 together with the register's 0x10 gives
        // 0x30.
        QTest::newRow("bus address") << true << true << false << false << true << 0x20u << 0xAFu
                                     << modified(QStringLiteral("CTRL(0x30)"), QStringLiteral("0x0F"),
                                                 QStringLiteral("0xAF"));
        QTest::newRow("log flag clear") << false << true << false << false << true << 0u << 0xAFu << QString();
        QTest::newRow("no fields") << true << false << false << false << true << 0u << 0xAFu << QString();
        QTest::newRow("debug register outside debug mode")
            << true << true << true << false << true << 0u << 0xAFu << QString();
        QTest::newRow("debug register in debug mode") << true << true << true << true << true << 0u << 0xAFu << line;
        QTest::newRow("logging switched off") << true << true << false << false << false << 0u << 0xAFu << QString();
    }

    void modification_line()
    {
        QFETCH(bool, log);
        QFETCH(bool, with_field);
        QFETCH(bool, debug_register);
        QFETCH(bool, debug_mode);
        QFETCH(bool, logging_on);
        QFETCH(quint32, base);
        QFETCH(quint32, value);
        QFETCH(QString, line);

        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10, 8, debug_mode);
        reg->set_base_addr(base);
        reg->set_debug(debug_register);
        // The starting value goes in with log false and before the field is linked, so it leaves
        // no line of its own in the log.
        reg->set_value(0x0F, false);
        if (with_field) {
            CQvRegisterRig::link(rig.make_field(QStringLiteral("F"), QStringLiteral("Flag"), 1), reg, 0, 0, 1);
        }
        // The switch lives in the global log. It is turned on again before the comparisons that
        // follow, because a failing QCOMPARE returns from the test on the spot.
        rig.log.global()->log_enabled = logging_on;
        QVERIFY(reg->set_value(value, log));
        rig.log.global()->log_enabled = true;
        QCOMPARE(reg->get_value(), value);
        // No line must mean an empty list; a list holding one empty text would be something else.
        QCOMPARE(rig.log.take(), line.isEmpty() ? QStringList() : QStringList{line});
        // The value alone changes.
        QCOMPARE(reg->get_last_value(), 0u);
        QVERIFY(reg->get_value_history()->isEmpty());
    }

    void loads_the_attributes_present()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("OLD"), 0x22, 16);
        // A missing map is refused with false and leaves the register as it was, as the name
        // shows.
        QVERIFY(!reg->load_attributes(nullptr));
        QCOMPARE(reg->get_name(), QStringLiteral("OLD"));

        // For the flags, "true" in any mix of cases counts as true and the other spellings used
        // here, "1" and "no" among them, as false. Numbers may be decimal or carry a 0x or 0b
        // prefix. Each flag is therefore checked against its spelling and not against what it
        // might suggest.
        const QMap<QString, QString> flags{{"name", "CTRL"},        {"group", "Amp"},        {"enable", "false"},
                                           {"readable", "False"},   {"writable", "TRUE"},    {"continuable", "no"},
                                           {"storable", "true"},    {"refreshable", "1"},    {"scanable", "tRuE"},
                                           {"debug", "TRUE"},       {"wrap", "true"},        {"prefix_showable", "0"},
                                           {"default", "0x1F"},     {"last_value", "0b101"}, {"value", "12"},
                                           {"base_addr", "0x1000"}, {"addr_bits", "0x110"},  {"data_bits", "16"}};
        QVERIFY(reg->load_attributes(&flags));
        QCOMPARE(reg->get_name(), QStringLiteral("CTRL"));
        QCOMPARE(reg->get_group(), QStringLiteral("Amp"));
        QVERIFY(!reg->is_enable());
        QVERIFY(!reg->is_readable());
        QVERIFY(reg->is_writable());
        QVERIFY(!reg->is_continuable());
        QVERIFY(reg->is_storable());
        // Loaded from "1", which is not the word "true" and so reads as false.
        QVERIFY(!reg->is_refreshable());
        QVERIFY(reg->is_scanable());
        QVERIFY(reg->is_debug());
        QVERIFY(reg->is_wrap());
        QVERIFY(!reg->is_prefix_showable());
        QCOMPARE(reg->get_default(), 0x1Fu);
        // From "0b101", the binary prefix.
        QCOMPARE(reg->get_last_value(), 5u);
        QCOMPARE(reg->get_value(), 12u);
        QCOMPARE(reg->get_base_addr(), 0x1000u);
        QCOMPARE(reg->get_addr_bits(), quint8(0x10));  // cut to 8 bits
        QCOMPARE(reg->get_data_bits(), quint8(16));
        // Absent attributes leave the members alone.
        QCOMPARE(reg->get_addr(), 0x22u);
        // Neither of these two flags is named in the map, so they keep the values they had.
        QVERIFY(!reg->is_auto_created());
        QVERIFY(!reg->is_value_editable());
    }

    // The title carries the address in as many hex digits as the address width needs, up to 16
    // bits. The tooltip shows the register's own address, without the base, in each row.
    void title_data()
    {
        QTest::addColumn<int>("addr_bits");
        QTest::addColumn<quint32>("base");
        QTest::addColumn<bool>("show_base");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tooltip");

        QTest::newRow("16 bits") << 16 << 0u << false << "CTRL(0010)"
                                 << "Address: 0x0010\nDefault: 0x3C";
        QTest::newRow("8 bits") << 8 << 0u << false << "CTRL(10)"
                                << "Address: 0x10\nDefault: 0x3C";
        // 24 bits would take six digits, and the title then leaves the address out altogether. The
        // tooltip still has it as 0x000010.
        QTest::newRow("24 bits") << 24 << 0u << false << "CTRL"
                                 << "Address: 0x000010\nDefault: 0x3C";
        // 0x100 and 0x10 give 0110 in the title, while the tooltip stays at 0x0010.
        QTest::newRow("base shown") << 16 << 0x100u << true << "CTRL(0110)"
                                    << "Address: 0x0010\nDefault: 0x3C";
        QTest::newRow("base not shown") << 16 << 0x100u << false << "CTRL(0010)"
                                        << "Address: 0x0010\nDefault: 0x3C";
    }

    void title()
    {
        QFETCH(int, addr_bits);
        QFETCH(quint32, base);
        QFETCH(bool, show_base);
        QFETCH(QString, title);
        QFETCH(QString, tooltip);

        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        reg->set_addr_bits(quint8(addr_bits));
        reg->set_base_addr(base);
        // As the loader leaves a register: value and last value at the default.
        reg->set_default(0x3C);
        reg->set_value(0x3C, false);
        reg->set_last_value(0x3C);
        // The register needs at least one field that yields a row; without it create_layout
        // returns false and makes no group box.
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1), reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), show_base));
        // Text and tooltip come from different parts: the shown base changes the first and not the
        // second.
        QCOMPARE(reg->get_name_label()->text(), title);
        QCOMPARE(reg->get_name_label()->toolTip(), tooltip);
        QCOMPARE(reg->get_name_label()->font().pointSize(), 10);
        QCOMPARE(reg->get_name_label()->font().weight(), int(QFont::Bold));
        // The boxes show the register's value.
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x3C"));
        // The title's box writes the 0x prefix, the bar's box does not. Both show the same value.
        QCOMPARE(reg->get_value_edit()->text(), QStringLiteral("3C"));
    }

    // The expected rows use the names that title_row_text gives. A part that is left out takes no
    // column, so the rest move up and no "-" appears.
    void title_row_data()
    {
        QTest::addColumn<bool>("icons");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("row");

        QTest::newRow("everything") << true << true << true << "fold name value read write";
        QTest::newRow("no fold icons") << false << true << true << "name value read write";
        QTest::newRow("not readable") << true << false << true << "fold name value write";
        QTest::newRow("not writable") << true << true << false << "fold name value read";
    }

    void title_row()
    {
        QFETCH(bool, icons);
        QFETCH(bool, readable);
        QFETCH(bool, writable);
        QFETCH(QString, row);

        CQvRegisterRig rig;
        // Here it matters just whether icon paths are given; folding() checks the pictures
        // themselves.
        CQvChipRegister *reg =
            rig.make_register(QStringLiteral("CTRL"), 0x10, 16, false, icons ? QStringLiteral("fold.png") : QString(),
                              icons ? QStringLiteral("unfold.png") : QString());
        reg->set_readable(readable);
        reg->set_writable(writable);
        CQvChipRegField *field = rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1);
        CQvRegisterRig::link(field, reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        QCOMPARE(title_row_text(reg), row);
        // Giving the icons is what makes the fold button; without them the getter returns null.
        QCOMPARE(reg->get_fold_button() != nullptr, icons);
        // Both buttons exist even when not placed.
        QVERIFY(reg->get_read_button() != nullptr);
        QVERIFY(reg->get_write_button() != nullptr);
        QCOMPARE(reg->get_read_button()->toolTip(), QStringLiteral("Single Read"));
        QCOMPARE(reg->get_write_button()->toolTip(), QStringLiteral("Single Write"));
        // A register that cannot be written disables its fields' controls one by one. The group
        // box around them stays enabled, so the read button in the title still works.
        QCOMPARE(field->get_control()->isEnabled(), writable);
        QCOMPARE(reg->get_group_box()->isEnabled(), true);
        QCOMPARE(reg->get_value_box()->minimumWidth(), 40);
        // Writable or not, both boxes are closed here, because value editing was not turned on for
        // this register.
        QVERIFY(reg->get_value_box()->isReadOnly());
        QVERIFY(reg->get_value_edit()->isReadOnly());
    }

    void value_box_is_editable_in_debug_mode_only_when_writable_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("writable");
        QTest::newRow("editable and writable") << true << true;
        QTest::newRow("editable, not writable") << true << false;
        QTest::newRow("not editable") << false << true;
    }

    // The box opens when set_value_editable(true) and set_writable(true) come together, and both
    // must be set before create_layout builds the box. A closed box is recognised by its bold
    // font.
    void value_box_is_editable_in_debug_mode_only_when_writable()
    {
        QFETCH(bool, editable);
        QFETCH(bool, writable);

        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        reg->set_value_editable(editable);
        reg->set_writable(writable);
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1), reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        const bool open = editable && writable;
        QCOMPARE(reg->get_value_box()->isReadOnly(), !open);
        QCOMPARE(reg->get_value_box()->font().weight(), int(open ? QFont::Normal : QFont::Bold));
        // A typed value reaches the register only through an open box.
        rig.log.take();
        // Setting the box's value stands in for typing. With the box open the register follows to
        // 0x01, with it closed the register stays at 0.
        reg->get_value_box()->set_value(0x01);
        QCOMPARE(reg->get_value(), open ? 0x01u : 0u);
    }

    // Covers which fields get a row, where it is placed, and what a failing or controlless field
    // does to its neighbours. The fields are laid out in the order they were linked, three to a
    // row.
    void field_rows()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvChipRegister *other = rig.make_register(QStringLiteral("HIGH"), 0x11);
        CQvChipRegField *flag = rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1);
        CQvChipRegField *spin = rig.make_field(QStringLiteral("GAIN"), QStringLiteral("Spin"), 3);
        CQvChipRegField *knob = rig.make_field(QStringLiteral("KNOB"), QStringLiteral("Knob"), 1);
        CQvChipRegField *edit = rig.make_field(QStringLiteral("MODE"), QStringLiteral("Edit"), 2);
        CQvChipRegField *elsewhere = rig.make_field(QStringLiteral("WIDE_B"), QStringLiteral("Edit"), 4);
        CQvChipRegField *here = rig.make_field(QStringLiteral("WIDE_A"), QStringLiteral("Edit"), 4);
        CQvChipRegField *memory = rig.make_field(QStringLiteral("MEM"), QStringLiteral("Memory"), 1);
        // The numbers after the register are the first bit in the register, the first bit in the
        // field and the length. EN is thus bit 0 and GAIN bits 1..3 of CTRL.
        CQvRegisterRig::link(flag, reg, 0, 0, 1);
        CQvRegisterRig::link(spin, reg, 1, 0, 3);
        CQvRegisterRig::link(knob, reg, 4, 0, 1);
        // WIDE_B has its bits 0..1 in HIGH and its bits 2..3 in bits 6..7 of CTRL. Its row belongs
        // to the register with its low bits, which is also the one linked first, so CTRL must not
        // build it.
        CQvRegisterRig::link(elsewhere, other, 0, 0, 2);
        CQvRegisterRig::link(elsewhere, reg, 6, 2, 2);
        CQvRegisterRig::link(edit, reg, 4, 0, 2);
        // The opposite split: the low bits of WIDE_A lie in CTRL, so it gets its row here although
        // its upper half is in HIGH.
        CQvRegisterRig::link(here, reg, 6, 0, 2);
        CQvRegisterRig::link(here, other, 2, 2, 2);
        CQvRegisterRig::link(memory, reg, 7, 0, 1);

        // One failing field does not fail the register. KNOB is logged and skipped, and the call
        // still returns true because other rows were made.
        QVERIFY(reg->create_layout(QString(), QString(), false));
        QCOMPARE(rig.log.take(), QStringList{QStringLiteral(
                                     "1|1|Failed to create layout of field \"KNOB\": illegal control type(11).")});
        // EN, GAIN, MODE in the first row; WIDE_A and the empty MEM row in
        // the second; KNOB failed and WIDE_B belongs under HIGH.
        QFormLayout *form = reg->get_field_form();
        // Five fields are placed: three fill the first row and two start the second. A failed or
        // foreign field leaves no empty cell, otherwise there would be seven cells and three rows.
        QCOMPARE(form->rowCount(), 2);
        // Each form row spans both columns of the form and holds one grid, which carries up to
        // three field rows side by side.
        auto *first = qobject_cast<QGridLayout *>(form->itemAt(0, QFormLayout::SpanningRole)->layout());
        auto *second = qobject_cast<QGridLayout *>(form->itemAt(1, QFormLayout::SpanningRole)->layout());
        QVERIFY(first != nullptr && second != nullptr);
        QCOMPARE(first->itemAtPosition(0, 0)->layout(), flag->get_row_layout());
        QCOMPARE(first->itemAtPosition(0, 1)->layout(), spin->get_row_layout());
        // MODE was linked last but two, after KNOB and WIDE_B, and still lands in column 2
        // directly after GAIN.
        QCOMPARE(first->itemAtPosition(0, 2)->layout(), edit->get_row_layout());
        QCOMPARE(second->itemAtPosition(0, 0)->layout(), here->get_row_layout());
        QCOMPARE(second->itemAtPosition(0, 1)->layout(), memory->get_row_layout());
        QCOMPARE(first->columnStretch(2), 1);
        // Neither field got a row layout: WIDE_B because it is not this register's to build, KNOB
        // because its type was refused.
        QVERIFY(elsewhere->get_row_layout() == nullptr);
        QVERIFY(knob->get_row_layout() == nullptr);
        QCOMPARE(flag->get_parent_form(), form);
        QCOMPARE(memory->get_parent_form(), form);
        // A "Memory" field has a row layout and a parent form like the others, but no control.
        // Code that walks the fields of a built register must expect null here.
        QVERIFY(memory->get_control() == nullptr);
        QCOMPARE(reg->get_field_area()->layout(), form);
    }

    void no_box_without_rows()
    {
        CQvRegisterRig rig;
        CQvChipRegister *empty = rig.make_register(QStringLiteral("EMPTY"), 0x10);
        // Without fields the build gives up before it makes anything, so even the value boxes are
        // missing.
        QVERIFY(!empty->create_layout(QString(), QString(), false));
        QVERIFY(empty->get_group_box() == nullptr);
        QVERIFY(empty->get_value_edit() == nullptr);

        CQvChipRegister *broken = rig.make_register(QStringLiteral("BROKEN"), 0x11);
        CQvRegisterRig::link(rig.make_field(QStringLiteral("A"), QString(), 1), broken, 0, 0, 1);
        CQvChipRegField *unusable = rig.make_field(QStringLiteral("B"), QStringLiteral("Spin"), 1);
        // Replaces the type that "Spin" had set, so both fields of this register are refused, each
        // with the number of its own type in the message.
        unusable->set_type(3);
        CQvRegisterRig::link(unusable, broken, 1, 0, 1);
        QVERIFY(!broken->create_layout(QString(), QString(), false));
        QCOMPARE(rig.log.take(),
                 (QStringList{QStringLiteral("1|1|Failed to create layout of field \"A\": illegal control type(11)."),
                              QStringLiteral("1|1|Failed to create layout of field \"B\": illegal control type(3).")}));
        // With no row to hold, no field area is left behind. This differs from the empty register
        // above: the value boxes were already made by then.
        QVERIFY(broken->get_field_area() == nullptr);
        // The register keeps and later frees what it made.
        QVERIFY(broken->get_value_edit() != nullptr);
    }

    void folding()
    {
        // The directory and the two pictures in it are removed when the test ends.
        QTemporaryDir icons;
        // Plain colours make it possible to tell the icons apart by one pixel: red for the fold
        // picture, blue for the unfold picture.
        QImage fold(8, 8, QImage::Format_RGB32);
        fold.fill(Qt::red);
        QImage unfold(8, 8, QImage::Format_RGB32);
        unfold.fill(Qt::blue);
        QVERIFY(fold.save(icons.filePath(QStringLiteral("fold.png"))));
        QVERIFY(unfold.save(icons.filePath(QStringLiteral("unfold.png"))));
        // Windows-form icon paths.
        const QString folder = QDir::toNativeSeparators(icons.path()).replace(QLatin1Char('/'), QLatin1Char('\\'));

        CQvRegisterRig rig;
        // The paths go in with backslashes whatever the platform. The red pixel checked below
        // proves that the picture was found and loaded.
        CQvChipRegister *reg =
            rig.make_register(QStringLiteral("CTRL"), 0x10, 8, false, folder + QStringLiteral("\\fold.png"),
                              folder + QStringLiteral("\\unfold.png"));
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1), reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        // Takes the icon afresh at each call and looks at a pixel near the middle of the 8 by 8
        // picture, away from its edges.
        auto icon_colour = [reg]() { return reg->get_fold_button()->icon().pixmap(8, 8).toImage().pixelColor(4, 4); };
        QCOMPARE(icon_colour(), QColor(Qt::red));
        // isHidden() tells whether the area was hidden explicitly. isVisible() would not do, as
        // the box is never shown here and it would be false in either state.
        QVERIFY(!reg->get_field_area()->isHidden());

        // The button shows what a click will do: the fold picture while the fields are visible,
        // the unfold picture once they are hidden.
        reg->get_fold_button()->click();
        QVERIFY(reg->is_collapsed());
        QVERIFY(reg->get_field_area()->isHidden());
        QCOMPARE(icon_colour(), QColor(Qt::blue));
        // The slot turns the register's own state round; the argument false does not mean
        // "collapse" or "expand".
        reg->fold_on_clicked(false);
        QVERIFY(!reg->is_collapsed());
        QVERIFY(!reg->get_field_area()->isHidden());
        QCOMPARE(icon_colour(), QColor(Qt::red));

        // Unlike the slot, this sets the state that is asked for. Button icon, flag and area must
        // change together.
        reg->set_expanded(false);
        QVERIFY(reg->is_collapsed());
        QVERIFY(reg->get_field_area()->isHidden());
        QCOMPARE(icon_colour(), QColor(Qt::blue));
        reg->set_expanded(true);
        QVERIFY(!reg->get_field_area()->isHidden());
        QVERIFY(rig.log.take().isEmpty());

        // Without a fold button the area still follows; the flag does not.
        CQvChipRegister *plain = rig.make_register(QStringLiteral("PLAIN"), 0x11);
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1), plain, 0, 0, 1);
        QVERIFY(plain->create_layout(QString(), QString(), false));
        plain->set_expanded(false);
        QVERIFY(plain->get_field_area()->isHidden());
        QVERIFY(!plain->is_collapsed());
    }

    void read_and_write_buttons()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        reg->set_addr_bits(16);
        reg->set_base_addr(0x1000);
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1), reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        // The signals are watched on the register, since whoever listens there has to carry out
        // the read or write. The test sends nothing to a chip.
        QSignalSpy reads(reg, &CQvChipRegister::m_read_clicked);
        QSignalSpy writes(reg, &CQvChipRegister::m_write_clicked);
        reg->get_read_button()->click();
        // Calling the slot with false still emits the signal with true, so listeners cannot rely
        // on the button's checked state. The address in both log lines is base 0x1000 plus 0x10.
        reg->write_on_clicked(false);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().first().toBool(), true);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().first().toBool(), true);
        QCOMPARE(rig.log.take(),
                 (QStringList{QStringLiteral("0|1|Clicked the register(addr-0x1010) \"Single Read\" button."),
                              QStringLiteral("0|1|Clicked the register(addr-0x1010) \"Single Write\" button.")}));
    }

    void history_keeps_the_last_200_reads_data()
    {
        QTest::addColumn<bool>("storable");
        QTest::newRow("storable") << true;
        QTest::newRow("not storable") << false;
    }

    void history_keeps_the_last_200_reads()
    {
        QFETCH(bool, storable);
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        reg->set_storable(storable);
        // Each turn stores a word and commits it like a read. The 201st read pushes out the oldest
        // sample, so the list runs from 2 to 201.
        for (quint32 v = 1; v <= 201; ++v) {
            reg->set_value(v, false);
            reg->refresh_fields(true);
        }
        if (!storable) {
            // A register that is not storable commits as usual but keeps no samples.
            QVERIFY(reg->get_value_history()->isEmpty());
            return;
        }
        QCOMPARE(reg->get_value_history()->size(), 200);
        QCOMPARE(reg->get_value_history()->first(), 2u);
        QCOMPARE(reg->get_value_history()->last(), 201u);
    }

    // Boxes and controls made after a read and an edit (a page shown for the
    // first time later) show the register and its fields as they are now,
    // not their defaults.
    void boxes_and_controls_made_later_show_the_current_values()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        // Default, value and last value agree, as after loading. Boxes that were wrongly filled
        // from the default would show 0x3C below.
        reg->set_default(0x3C);
        reg->set_value(0x3C, false);
        reg->set_last_value(0x3C);
        CQvChipRegField *level = rig.make_field(QStringLiteral("LEVEL"), QStringLiteral("Spin"), 4);
        level->set_default(0xC);
        CQvRegisterRig::link(level, reg, 0, 0, 4);
        // Read 0x5A, then the edit 0x5B, before anything was built.
        reg->set_value(0x5A, false);
        reg->refresh_fields(true);
        // An edit passes the whole register word, not a field's part. Through refresh_field the
        // fields take it over without a commit, so the last value stays 0x5A.
        SQvControlSignal edit{0x5B, QString()};
        reg->refresh_field(&edit);
        // LEVEL covers bits 0..3, and the low four bits of 0x5B are 0xB.
        QCOMPARE(level->get_value(), 0xBu);

        QVERIFY(reg->create_layout(QString(), QString(), false));
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x5B"));
        QCOMPARE(reg->get_value_edit()->text(), QStringLiteral("5B"));
        // Yellow already at the first showing, because 0x5B differs from the committed 0x5A.
        QCOMPARE(base_colour(reg->get_value_box()), QColor(Qt::yellow));
        QCOMPARE(base_colour(reg->get_value_edit()), QColor(Qt::yellow));
        QCOMPARE(level->get_value_control()->value(), 0xBu);
        // Filling the new boxes and controls must not write back: the register holds the edit
        // exactly as before the build.
        QCOMPARE(reg->get_value(), 0x5Bu);
    }

    void colours_follow_the_committed_value()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1), reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        // A new register has value and last value both 0. They agree, so the box starts out grey.
        QCOMPARE(base_colour(reg->get_value_box()), QColor(Qt::lightGray));

        reg->set_value(0x12, false);
        // Stores nothing and commits nothing. It shows the value and colours both boxes yellow
        // while the value differs from the last value, here 0x12 against 0.
        reg->update_value_display(true);
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x12"));
        QCOMPARE(reg->get_value_edit()->text(), QStringLiteral("12"));
        QCOMPARE(base_colour(reg->get_value_box()), QColor(Qt::yellow));
        QCOMPARE(base_colour(reg->get_value_edit()), QColor(Qt::yellow));
        QVERIFY(reg->get_value_box()->autoFillBackground());

        // Without set_boxes the title's box keeps its text.
        reg->set_value(0x13, false);
        reg->update_value_display(false);
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x12"));
        QCOMPARE(reg->get_value_edit()->text(), QStringLiteral("13"));

        // The commit makes 0x13 the last value as well, so the title's box catches up with the
        // text and both boxes turn grey.
        reg->refresh_fields(true);
        QCOMPARE(reg->get_last_value(), 0x13u);
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x13"));
        QCOMPARE(base_colour(reg->get_value_box()), QColor(Qt::lightGray));
        QCOMPARE(base_colour(reg->get_value_edit()), QColor(Qt::lightGray));
        // A read writes nothing back into the register.
        QVERIFY(rig.log.take().isEmpty());
    }

    void colours_show_under_the_program_style_sheet()
    {
        // The style sheet gives every line edit a white background; a box
        // that differs from the chip must still show yellow on screen, and
        // grey once it matches again.
        CQvProgramStyle style;
        // If the style sheet could not be loaded, the colour checks below would prove nothing.
        QVERIFY(style.loaded());
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1), reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        // Declared after the rig and so destroyed before it, taking both boxes along. The register
        // has to accept that its widgets go first.
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        column->addWidget(reg->get_value_box());
        column->addWidget(reg->get_value_edit());
        page.show();
        const QList<QWidget *> boxes{reg->get_value_box(), reg->get_value_edit()};
        for (QWidget *box : boxes) {
            // Looks at the painted result instead of the palette, since a style sheet can cover a
            // palette colour that was set correctly.
            QCOMPARE(qv_painted_background(box), QColor(Qt::lightGray));
        }

        reg->set_value(0x12, false);
        reg->update_value_display(true);
        for (QWidget *box : boxes) {
            QCOMPARE(qv_painted_background(box), QColor(Qt::yellow));
        }

        reg->refresh_fields(true);
        for (QWidget *box : boxes) {
            QCOMPARE(qv_painted_background(box), QColor(Qt::lightGray));
        }
    }

    // Titles and bar texts are listed separately because some steps change just one of them. The
    // colour is yellow whenever the value at the last update differed from the committed word.
    void boxes_made_for_the_bar_show_what_they_were_given_data()
    {
        // Steps: "set v" stores v, "show" and "recolour" update the boxes
        // with and without their text, "refresh" and "commit" are reads.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("title_text");
        QTest::addColumn<QString>("bar_text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("nothing") << QStringList() << "0x00"
                                 << "00" << QColor(Qt::lightGray);
        // "refresh" loads without committing: the last value stays 0, so 0x12 is shown in yellow.
        QTest::newRow("loaded") << QStringList{"set 12", "refresh"} << "0x12"
                                << "12" << QColor(Qt::yellow);
        QTest::newRow("loaded twice") << QStringList{"set 12", "refresh", "set 34", "refresh"} << "0x34"
                                      << "34" << QColor(Qt::yellow);
        // The second read commits the same 0x12. The texts stay and the colour goes back to grey.
        QTest::newRow("committed") << QStringList{"set 12", "refresh", "commit"} << "0x12"
                                   << "12" << QColor(Qt::lightGray);
        // The last "set 34" has no update after it. Storing alone must not reach the boxes,
        // neither the texts nor the colour.
        QTest::newRow("stored, not shown") << QStringList{"set 12", "show", "set 34"} << "0x12"
                                           << "12" << QColor(Qt::yellow);
        // "recolour" leaves the title's text at 0x12 but moves the bar's text to 00. The value 0
        // equals the committed 0, so both boxes turn grey.
        QTest::newRow("recoloured only") << QStringList{"set 12", "show", "set 0", "recolour"} << "0x12"
                                         << "00" << QColor(Qt::lightGray);
    }

    void boxes_made_for_the_bar_show_what_they_were_given()
    {
        // A register whose boxes were made for the register bar alone, and
        // one whose title box a caller holds from the start: after the same
        // steps both show the same texts and colours.
        QFETCH(QStringList, steps);
        QFETCH(QString, title_text);
        QFETCH(QString, bar_text);
        QFETCH(QColor, colour);
        CQvRegisterRig rig;
        CQvChipRegister *bar_only = rig.make_register(QStringLiteral("A"), 0x10);
        CQvChipRegister *held = rig.make_register(QStringLiteral("B"), 0x11);
        for (CQvChipRegister *reg : {bar_only, held}) {
            // Each register gets a field of its own across all 8 bits, named F_A and F_B.
            CQvRegisterRig::link(rig.make_field(QStringLiteral("F_") + reg->get_name(), QStringLiteral("Spin"), 8), reg,
                                 0, 0, 8);
            QVERIFY(reg->create_value_boxes());
        }
        // Asking for the title box is what makes a register a held one. The box of bar_only must
        // not be asked for before the steps are done, or both registers would take the same path
        // and the comparison would be worth nothing.
        QPointer<CQvLineEdit> held_box = held->get_value_box();
        for (const QString &step : steps) {
            for (CQvChipRegister *reg : {bar_only, held}) {
                if (step.startsWith(QLatin1String("set "))) {
                    // The digits after "set " are hexadecimal: "set 12" stores 0x12. Logging is
                    // off for the store, which the empty log at the end relies on.
                    reg->set_value(step.mid(4).toUInt(nullptr, 16), false);
                } else if (step == QLatin1String("show") || step == QLatin1String("recolour")) {
                    reg->update_value_display(step == QLatin1String("show"));
                } else {
                    reg->refresh_fields(step == QLatin1String("commit"));
                }
            }
        }
        QCOMPARE(held_box->text(), title_text);
        QCOMPARE(base_colour(held_box), colour);
        // The first request for this box, after all steps. It has to arrive in the state it would
        // have had if it had existed from the start.
        QCOMPARE(bar_only->get_value_box()->text(), title_text);
        QCOMPARE(base_colour(bar_only->get_value_box()), colour);
        for (CQvChipRegister *reg : {bar_only, held}) {
            QCOMPARE(reg->get_value_edit()->text(), bar_text);
            QCOMPARE(base_colour(reg->get_value_edit()), colour);
        }
        // Once handed out the title box follows every change at once.
        bar_only->set_value(0x5A, false);
        // From the request above on, a plain refresh reaches the box directly.
        bar_only->refresh_fields(false);
        QCOMPARE(bar_only->get_value_box()->text(), QStringLiteral("0x5A"));
        QVERIFY(rig.log.take().isEmpty());
    }

    void an_open_title_box_made_for_the_bar_still_reports()
    {
        // In debug mode the title box of a writable register takes typed
        // values; made for the bar alone it still reports each read.
        CQvRegisterRig rig;
        // The test never asks for the title box. Doing so would hand it out and no longer show
        // that a box made for the bar alone reports.
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        reg->set_value_editable(true);
        CQvRegisterRig::link(rig.make_field(QStringLiteral("EN"), QStringLiteral("Spin"), 8), reg, 0, 0, 8);
        QVERIFY(reg->create_value_boxes());
        // Drops whatever making the boxes logged, so that just the read is compared.
        rig.log.take();
        reg->set_value(0x12, false);
        reg->refresh_fields(false);
        // The box hands the shown value back to the register, which holds 0x12 already. Old and
        // new value in the line are therefore the same.
        QCOMPARE(rig.log.take(),
                 QStringList{modified(QStringLiteral("CTRL(0x10)"), QStringLiteral("0x12"), QStringLiteral("0x12"))});
    }

    void a_register_that_is_not_refreshable_only_commits()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        // Switches off the display side of a read. The word is still committed and still goes into
        // the history, but neither the boxes nor the fields take it over.
        reg->set_refreshable(false);
        reg->set_storable(true);
        CQvChipRegField *field = rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1);
        CQvRegisterRig::link(field, reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        reg->set_value(0x01, false);
        reg->refresh_fields(true);
        QCOMPARE(reg->get_last_value(), 0x01u);
        QCOMPARE(*reg->get_value_history(), QList<quint32>{0x01});
        // The register holds 0x01 by now; the box still shows what it was built with, and EN stays
        // at 0 below.
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x00"));
        QCOMPARE(field->get_value(), 0u);
    }

    void without_row_display_a_read_leaves_the_value_boxes()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        QVERIFY(reg->row_display);
        reg->set_storable(true);
        CQvChipRegField *field = rig.make_field(QStringLiteral("EN"), QStringLiteral("Flag"), 1);
        CQvRegisterRig::link(field, reg, 0, 0, 1);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        // Stops updates of the two value boxes alone. The read still commits, stores its sample
        // and feeds the field.
        reg->row_display = false;
        reg->set_value(0x01, false);
        reg->refresh_fields(true);
        // History and fields follow; the boxes keep their text and colour.
        QCOMPARE(*reg->get_value_history(), QList<quint32>{0x01});
        QCOMPARE(field->get_value(), 1u);
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x00"));
        QCOMPARE(reg->get_value_edit()->text(), QStringLiteral("00"));
        reg->row_display = true;
        // The value is unchanged since the last read, but with the display on again the boxes
        // catch up.
        reg->refresh_fields(true);
        QCOMPARE(reg->get_value_box()->text(), QStringLiteral("0x01"));
    }

    void without_control_display_a_read_leaves_the_field_control()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        CQvChipRegField *field = rig.make_field(QStringLiteral("LOW"), QStringLiteral("Edit"), 4);
        CQvRegisterRig::link(field, reg, 0, 0, 4);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        QVERIFY(field->get_value_control() != nullptr);
        QVERIFY(field->control_display);
        // This is the field's own history, which is separate from the register's and needs its own
        // switch.
        field->set_storable(true);
        // Affects the control and nothing else: the field's value and history take the 5 while the
        // control stays at 0 until a read comes with the display on again.
        field->control_display = false;
        reg->set_value(0x05, false);
        reg->refresh_fields(true);
        // Value and history follow; the control keeps what it showed.
        QCOMPARE(field->get_value(), 5u);
        QCOMPARE(*field->get_value_history(), QList<quint32>{5});
        QCOMPARE(field->get_value_control()->value(), 0u);
        field->control_display = true;
        reg->refresh_fields(true);
        QCOMPARE(field->get_value_control()->value(), 5u);
    }

    void a_read_in_debug_mode_is_reported_back_once()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10, 8, true);
        reg->set_value_editable(true);
        CQvChipRegField *field = rig.make_field(QStringLiteral("LOW"), QStringLiteral("Edit"), 4);
        CQvRegisterRig::link(field, reg, 0, 0, 4);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        rig.log.take();

        // Logged because log is true, from 0x00 to 0x5A. The refresh then sets the open box, which
        // reports back once, from 0x5A to 0x5A; a second report would add a third line.
        reg->set_value(0x5A, true);
        reg->refresh_fields(true);
        QCOMPARE(rig.log.take(),
                 (QStringList{modified(QStringLiteral("CTRL(0x10)"), QStringLiteral("0x00"), QStringLiteral("0x5A")),
                              modified(QStringLiteral("CTRL(0x10)"), QStringLiteral("0x5A"), QStringLiteral("0x5A"))}));
        QCOMPARE(reg->get_value(), 0x5Au);
        // LOW is bits 0..3, so it takes 0xA from 0x5A.
        QCOMPARE(field->get_value(), 0xAu);

        // A value typed into the box goes into the fields without a commit.
        reg->get_value_box()->set_value(0x63);
        QCOMPARE(reg->get_value(), 0x63u);
        QCOMPARE(field->get_value(), 0x3u);
        // Typing moves the current values, 0x63 and its low part 0x3, while the committed 0xA and
        // 0x5A stay. This difference is what colours the box yellow.
        QCOMPARE(field->get_last_value(), 0xAu);
        QCOMPARE(reg->get_last_value(), 0x5Au);
        QCOMPARE(base_colour(reg->get_value_box()), QColor(Qt::yellow));
    }

    void destruction_frees_fields_once()
    {
        CQvRegisterRig rig;
        CQvChipRegister *low = rig.make_register(QStringLiteral("LOW"), 0x10);
        CQvChipRegister *high = rig.make_register(QStringLiteral("HIGH"), 0x11);
        // The guarded pointers turn null when a field is deleted, so the test can ask after
        // deleted objects. WIDE spans both registers, OWN lies in LOW and OTHER in HIGH.
        QPointer<CQvChipRegField> wide = rig.make_field(QStringLiteral("WIDE"), QStringLiteral("Flag"), 16);
        QPointer<CQvChipRegField> own = rig.make_field(QStringLiteral("OWN"), QStringLiteral("Flag"), 1);
        QPointer<CQvChipRegField> other = rig.make_field(QStringLiteral("OTHER"), QStringLiteral("Flag"), 1);
        CQvRegisterRig::link(wide, low, 0, 0, 8);
        CQvRegisterRig::link(wide, low, 0, 0, 8);  // listed twice
        CQvRegisterRig::link(wide, high, 0, 8, 8);
        CQvRegisterRig::link(own, low, 0, 0, 1);
        CQvRegisterRig::link(other, high, 1, 0, 1);
        QVERIFY(low->create_layout(QString(), QString(), false));

        // A page that holds the box.
        QWidget page;
        auto *page_layout = new QVBoxLayout(&page);
        page_layout->addWidget(low->get_group_box());
        // A child widget inside the group box; it tells whether the box was really taken down with
        // its register.
        QPointer<QWidget> control = own->get_control();

        // A register frees the fields it lists, each a single time even when listed twice. The
        // shared WIDE goes too and must also vanish from HIGH, which would otherwise keep a
        // dangling pointer.
        delete low;
        QVERIFY(wide.isNull());
        QVERIFY(own.isNull());
        QVERIFY(control.isNull());
        // The box has left the page's layout, so the page is not left with an item for a deleted
        // widget.
        QCOMPARE(page_layout->count(), 0);
        QCOMPARE(high->get_fields(), QList<CQvChipRegField *>{other});

        // A field that goes by itself leaves its register's list.
        delete other;
        QVERIFY(high->get_fields().isEmpty());
    }

    // The reading loop reads A (0x10, committed 0x11, edited to 0x5A on the
    // page and not written) and B (0x11) by a range read or by a list read:
    // either takes its turn behind a job waiting on A, and its answer (A
    // 0x00 on the chip) commits the chip's value while the page keeps the
    // edit.
    void every_read_kind_takes_its_turn_and_keeps_unwritten_edits_data()
    {
        // The two kinds name their registers in different ways, by first address and count or by a
        // list of entries, but must give the same result.
        QTest::addColumn<quint32>("kind");
        QTest::newRow("range read") << QV_STEP_READ_REGS;
        QTest::newRow("list read") << QV_STEP_READ_LIST;
    }

    void every_read_kind_takes_its_turn_and_keeps_unwritten_edits()
    {
        QFETCH(quint32, kind);
        CQvRegisterRig rig;
        CQvChipRegister *a = rig.make_register(QStringLiteral("A"), 0x10);
        CQvChipRegister *b = rig.make_register(QStringLiteral("B"), 0x11);
        // Commits 0x11 first; the 0x5A then stands as an unwritten edit, which note_page_change
        // marks as made on the page.
        a->set_value(0x11, false);
        a->refresh_fields(true);
        a->set_value(0x5A, false);
        a->note_page_change();
        const CQvRegisterWrites::SReach lookup{[a, b](quint32 address) {
            return address == 0x10 ? a : address == 0x11 ? b : nullptr;
        }};
        SQvCommStep step;
        step.kind = kind;
        if (kind == QV_STEP_READ_LIST) {
            step.entry_count = 2;
            step.entries = {{1, 0x10}, {1, 0x11}};
        } else {
            step.address = 0x10;
            step.count = 2;
        }

        QObject waiting;
        // Queued before the order is set up, so the reading finds a job ahead of it on A,
        // whichever kind it is.
        a->add_waiting_job(&waiting, false, {});
        CQvOrderedJob order;
        order.add_steps({step}, 1, lookup, false);
        QVERIFY(order.must_wait());
        a->take_waiting_job(&waiting);
        // must_wait looks at the places as they are now, so the same order may go as soon as the
        // job before it is gone.
        QVERIFY(!order.must_wait());

        SQvCommQueueParam job;
        job.steps = {step};
        CQvRegisterWrites writes;
        writes.add_steps(job.steps, 1, lookup, CQvChipRegister::ERead::background);
        QObject owner;
        // Puts the record's number into the steps of the job. An answer carrying this number can
        // then be matched to this reading.
        writes.attach(&job, CQvJobOwner::create(&owner));
        QCOMPARE(job.steps.first().register_record, writes.job());
        // The chip's 0x00 becomes the last value. The page's bits are left out of the current
        // value, which stays at 0x5A.
        a->take_read_value(0x00, writes.job());
        QCOMPARE(a->get_last_value(), 0x00u);
        QCOMPARE(a->get_value(), 0x5Au);
        // All eight bits count as changed on the page, and not just those in which 0x5A differs
        // from the chip's word.
        QCOMPARE(a->get_page_changes(), 0xFFu);
    }

    // An operation of several jobs holds its place on A; a job that came
    // after it waits on A and B, one that came before it waits on B. The
    // operation reaches B only now (it held no place there): its place
    // stands where it was taken, behind the earlier job, ahead of the later
    // one, which would otherwise go first on B and wait behind it on A,
    // while the operation waits behind it on B.
    void a_place_taken_late_stands_where_the_operation_took_it()
    {
        CQvRegisterRig rig;
        CQvChipRegister *a = rig.make_register(QStringLiteral("A"), 0x10);
        CQvChipRegister *b = rig.make_register(QStringLiteral("B"), 0x11);
        QObject before;
        QObject turn;
        QObject after;
        b->add_waiting_job(&before, false, {});
        // Places are ranked by number and not by the moment they are entered in a register.
        // Drawing the number here, after "before" and ahead of "after", fixes the operation's rank
        // for places it takes later.
        const quint64 taken = CQvChipRegister::next_place_number();
        a->hold_turn(&turn, taken);
        a->add_waiting_job(&after, false, {});
        b->add_waiting_job(&after, false, {});
        // Entered last on B but with the earlier number, so it stands between the two waiting
        // jobs. Appended at the end, it would wait behind "after" on B while "after" waits behind
        // it on A, and neither could go on.
        b->hold_turn(&turn, taken);

        QVERIFY(b->may_go(&before));
        // The number does not let the operation overtake: the job that was on B before it was
        // drawn still goes first.
        QVERIFY(!b->may_send_now(false, &turn));
        b->take_waiting_job(&before);
        QVERIFY(b->may_send_now(false, &turn));
        QVERIFY(!b->may_go(&after));
        // The places are kept per register, so the operation has to give up both before the later
        // job may go on either.
        a->take_waiting_job(&turn);
        b->take_waiting_job(&turn);
        QVERIFY(a->may_go(&after));
        QVERIFY(b->may_go(&after));
    }

    // The reading loop reads A (0x10), or A and B (0x11), both keeping
    // histories, while a Clear empties A and B together: a reading asked
    // for before the Clear, on its way or waiting for its turn behind
    // another job on A, lands afterwards in both histories or in neither,
    // so that their curves stay in step.
    void a_reading_asked_before_a_clear_lands_in_all_or_none_data()
    {
        QTest::addColumn<bool>("reads_b");
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("a_answered");  // before the Clear
        QTest::addColumn<int>("samples");      // in each history afterwards
        // Both answers arrive after the Clear, so each history gets one sample and the curves
        // start again together.
        QTest::newRow("on its way, reads both") << true << false << false << 1;
        // B will get no sample from this reading. Letting it into A would leave A one ahead, so it
        // is dropped there.
        QTest::newRow("on its way, reads only A") << false << false << false << 0;
        // A's sample fell to the Clear, so B's answer, arriving later, must be dropped too: both
        // end with 0.
        QTest::newRow("on its way, A answered already") << true << false << true << 0;
        QTest::newRow("waiting, reads both") << true << true << false << 1;
        QTest::newRow("waiting, reads only A") << false << true << false << 0;
    }

    void a_reading_asked_before_a_clear_lands_in_all_or_none()
    {
        QFETCH(bool, reads_b);
        QFETCH(bool, waits);
        QFETCH(bool, a_answered);
        QFETCH(int, samples);
        SReadingOfAB reading;
        CQvChipRegister *a = reading.a;
        CQvChipRegister *b = reading.b;
        a->set_storable(true);
        b->set_storable(true);
        reading.send(reads_b, waits);
        // A reading that waits has not been handed over yet; the other one went out within the
        // send call.
        QCOMPARE(reading.sent == nullptr, waits);
        if (a_answered) {
            a->take_read_value(0x1, reading.number());
            QCOMPARE(a->get_value_history()->size(), 1);
        }
        // Empties the two as one group. It also has to settle what becomes of the reading still
        // under way, whose answers follow below.
        CQvChipRegister::clear_value_histories({a, b});
        if (waits) {
            reading.let_go();
            QVERIFY(reading.sent != nullptr);
        }
        // Read after let_go, as a waiting reading has no job to take the number from before that.
        const quint64 number = reading.number();
        if (!a_answered) {
            a->take_read_value(0x1, number);
        }
        if (reads_b) {
            b->take_read_value(0x2, number);
        }
        QCOMPARE(a->get_value_history()->size(), samples);
        // When the reading never reached B there is nothing to count there, whatever the row says
        // about A.
        QCOMPARE(b->get_value_history()->size(), reads_b ? samples : 0);
    }

    // Two reading loops hold A (0x10) and B (0x11), one keeping histories
    // of its own there, the other the ones every other reader takes. One
    // loop's reading of A (and B), on its way (A answered already) or
    // waiting for its turn behind another job on A, and a Clear of A and B
    // that empties one loop's histories: the Clear of its own histories
    // lands it in all of them or in none, as any Clear does; the other
    // loop's Clear leaves it to land whole in its own.
    void a_clear_of_one_loop_s_histories_leaves_the_other_s_reading_data()
    {
        // The two sample columns stand for A. B must show the same counts if the reading covers
        // it, and none otherwise.
        QTest::addColumn<bool>("own_reading");  // the reading is the loop's with histories of its own
        QTest::addColumn<bool>("own_cleared");  // the Clear empties that loop's histories
        QTest::addColumn<bool>("waits");
        QTest::addColumn<bool>("reads_b");
        QTest::addColumn<int>("own_samples");     // in A's history of the loop's own
        QTest::addColumn<int>("shared_samples");  // in A's other history
        // A's sample arrives before the Clear of the other histories and stays, and B's follows
        // into the same loop's history. The shared histories get nothing from a loop with its own.
        QTest::newRow("own reading on its way, the other Clear") << true << false << false << true << 1 << 0;
        QTest::newRow("own reading waiting, the other Clear") << true << false << true << false << 1 << 0;
        // The Clear removes A's sample, so B's later answer is dropped as well, and 0 remains in
        // both.
        QTest::newRow("own reading on its way, its Clear") << true << true << false << true << 0 << 0;
        QTest::newRow("own reading waiting, its Clear") << true << true << true << false << 0 << 0;
        // The mirrored case: the reading belongs to the histories everyone shares, so emptying the
        // loop's own does not touch it.
        QTest::newRow("other reading on its way, the own Clear") << false << true << false << true << 0 << 1;
        QTest::newRow("other reading waiting, the own Clear") << false << true << true << false << 0 << 1;
    }

    void a_clear_of_one_loop_s_histories_leaves_the_other_s_reading()
    {
        QFETCH(bool, own_reading);
        QFETCH(bool, own_cleared);
        QFETCH(bool, waits);
        QFETCH(bool, reads_b);
        QFETCH(int, own_samples);
        QFETCH(int, shared_samples);
        SReadingOfAB reading;
        CQvChipRegister *a = reading.a;
        CQvChipRegister *b = reading.b;
        // The two loops, by address.
        int own_loop = 0;
        // The values of these two are never used; their addresses serve as keys for the loops.
        int other_loop = 0;
        for (CQvChipRegister *reg : {a, b}) {
            // Asking for the history makes it one of this loop's own, and comes before the loop
            // takes hold. It is not done for the other loop, whose samples therefore go to the
            // shared history.
            reg->get_loop_history(&own_loop);
            reg->hold_for_loop(&own_loop, true, true);
            reg->hold_for_loop(&other_loop, true, true);
        }
        reading.send(reads_b, waits, own_reading ? &own_loop : nullptr);
        if (!waits) {
            // A reading on its way has A answered before the Clear, and B after it. This leaves
            // the Clear in the middle of the reading, where the histories could get out of step.
            a->take_read_value(0x1, reading.number());
        }
        // A loop given here means its own histories are emptied; null means the shared ones.
        CQvChipRegister::clear_value_histories({a, b}, own_cleared ? &own_loop : nullptr);
        if (waits) {
            reading.let_go();
            QVERIFY(reading.sent != nullptr);
            a->take_read_value(0x1, reading.number());
        }
        if (reads_b) {
            b->take_read_value(0x2, reading.number());
        }
        QCOMPARE(a->get_loop_history(&own_loop)->size(), own_samples);
        QCOMPARE(a->get_value_history()->size(), shared_samples);
        // Both kinds of history are checked on both registers, so a sample that lands in the wrong
        // one shows up too.
        QCOMPARE(b->get_loop_history(&own_loop)->size(), reads_b ? own_samples : 0);
        QCOMPARE(b->get_value_history()->size(), reads_b ? shared_samples : 0);
    }

    // A (0x10) and B, a second register object at A's address, each held
    // by a reading loop that keeps its samples where every other reader
    // takes them; the loop of a page that keeps histories of its own holds
    // A alone and keeps one there. Its reading of the address answers both
    // objects: the histories the other loop draws take only that loop's
    // readings (A's field HIGH's and B's field LOW's histories too),
    // whichever object at the address the reading names.
    void a_loop_s_own_reading_stays_out_of_a_register_at_its_address_data()
    {
        QTest::addColumn<bool>("own_reading");  // the reading is the loop's with histories of its own
        QTest::addColumn<int>("own_samples");     // in A's history of that loop's own
        QTest::addColumn<int>("shared_samples");  // in A's, B's, HIGH's and LOW's other histories
        QTest::newRow("the other loop's reading") << false << 0 << 1;
        QTest::newRow("the own loop's reading") << true << 1 << 0;
    }

    void a_loop_s_own_reading_stays_out_of_a_register_at_its_address()
    {
        QFETCH(bool, own_reading);
        QFETCH(int, own_samples);
        QFETCH(int, shared_samples);
        SReadingOfAB reading;
        CQvChipRegister *a = reading.a;
        CQvChipRegister *b = reading.rig.make_register(QStringLiteral("B_AT_A"), 0x10);
        // Ties the two objects at 0x10 together. reading.b at 0x11 plays no part in this test.
        a->share_address(b);
        // No control type is needed, since no layout is built. LOW is bits 0..3 of the second
        // object and HIGH bits 4..7 of A, so that field histories are checked on both.
        CQvChipRegField *low = reading.rig.make_field(QStringLiteral("LOW"), QString(), 4);
        CQvRegisterRig::link(low, b, 0, 0, 4);
        low->set_storable(true);
        CQvChipRegField *high = reading.rig.make_field(QStringLiteral("HIGH"), QString(), 4);
        CQvRegisterRig::link(high, a, 4, 0, 4);
        high->set_storable(true);
        int own_loop = 0;
        int other_loop = 0;
        // A alone gets a history of the loop's own. The second object is held just by the other
        // loop, so the own loop's samples have no place there and must be left out.
        a->get_loop_history(&own_loop);
        a->hold_for_loop(&own_loop, true, true);
        a->hold_for_loop(&other_loop, true, true);
        b->hold_for_loop(&other_loop, true, true);
        // The lookup knows 0x10 as A, so the reading names A while the second object answers
        // through the shared address.
        reading.send(false, false, own_reading ? &own_loop : nullptr);
        QVERIFY(reading.sent != nullptr);
        a->take_read_value(0x1, reading.number());
        // The same word and number as for A: one reading of the address answers both objects.
        b->take_read_value(0x1, reading.number());
        QCOMPARE(a->get_loop_history(&own_loop)->size(), own_samples);
        QCOMPARE(a->get_value_history()->size(), shared_samples);
        QCOMPARE(b->get_value_history()->size(), shared_samples);
        QCOMPARE(high->get_value_history()->size(), shared_samples);
        QCOMPARE(low->get_value_history()->size(), shared_samples);
    }

    // A job writes A (0x10, committed 0x00) twice: step 0 sends 0x05, step
    // 1 sends 0xA5. The queue may send both again (restarting from a pointer
    // step before them); each answer names its step and which sending of it
    // it answers. An answer heard again is a repeat: A commits its word, and
    // the engineer's change made since (TRIM, bits 4..7, set to 0xC) stands.
    // Once the job is freed, a step whose last sending has no answer may
    // have left its word on the chip: the bits where it differs from the
    // committed value are unknown.
    void a_step_sent_again_answers_as_a_repeat_data()
    {
        // A flat list of pairs: {0, 1, 1, 1} is the answer to step 0, first sending, then to step
        // 1, first sending. times_sent holds one count per step.
        QTest::addColumn<QList<int>>("answers");  // step, sending, ...
        QTest::addColumn<QVector<quint32>>("times_sent");
        QTest::addColumn<quint32>("committed");
        QTest::addColumn<quint32>("unknown");
        // Both words were answered, so 0xA5 stands and nothing is in doubt.
        QTest::newRow("each sent once, answered") << QList<int>{0, 1, 1, 1} << QVector<quint32>{1, 1} << 0xA5u << 0u;
        // Step 0 went out twice and its second sending has no answer, so 0x05 may have come after
        // 0xA5. The two differ in 0xA5 xor 0x05 = 0xA0, and these bits are unknown.
        QTest::newRow("first sent again, no answer")
            << QList<int>{0, 1, 1, 1} << QVector<quint32>{2, 1} << 0xA5u << 0xA0u;
        QTest::newRow("both sent again, answered")
            << QList<int>{0, 1, 1, 1, 0, 2, 1, 2} << QVector<quint32>{2, 2} << 0xA5u << 0u;
        // The last answer heard is the repeat of step 0, which commits 0x05. The second 0xA5 is
        // unanswered, so the bits 0xA0 are in doubt again.
        QTest::newRow("both sent again, the second without an answer")
            << QList<int>{0, 1, 1, 1, 0, 2} << QVector<quint32>{2, 2} << 0x05u << 0xA0u;
    }

    void a_step_sent_again_answers_as_a_repeat()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QVector<quint32>, times_sent);
        QFETCH(quint32, committed);
        QFETCH(quint32, unknown);
        CQvRegisterRig rig;
        CQvChipRegister *a = rig.make_register(QStringLiteral("A"), 0x10);
        a->set_value(0x00, false);
        a->refresh_fields(true);
        SQvCommStep step;
        step.kind = QV_STEP_WRITE_REGS;
        step.address = 0x10;
        step.count = 1;
        // Two equal steps at one address that differ in their data alone, so an answer can be told
        // apart only by step index and sending.
        QList<SQvCommStep> steps{step, step};
        steps[0].data = {0x05};
        steps[1].data = {0xA5};
        CQvRegisterWrites writes;
        writes.add_steps(steps, 1, {[a](quint32 address) { return address == 0x10 ? a : nullptr; }});
        const quint64 job = writes.job();
        // Takes the list two at a time; the bound i + 1 makes sure that a pair is complete.
        for (int i = 0; i + 1 < answers.size(); i += 2) {
            const int index = answers.at(i);
            const quint32 sending = quint32(answers.at(i + 1));
            // Index 4 is the third pair, the first answer of the second pass. By then the value is
            // 0xA5, so the change turns it into 0xC5 and marks bits 4..7 as changed on the page.
            if (i == 4) {
                // The engineer's change after the first pass.
                a->set_page_bits(0xC0 | (a->get_value() & 0x0F), 0xF0);
            }
            // The index picks the word and also goes along with the answer, together with the
            // sending, so the register can tell a repeat from a first answer.
            a->take_written_value(steps.at(index).data.first(), job, index, sending);
        }
        // The job counts as under way even when all its sendings have been answered; it ends when
        // the sent values are forgotten.
        QVERIFY(a->is_changing());
        // The final counts arrive here. Comparing them with the answers heard shows which last
        // sendings stayed open and so which bits are unknown.
        a->forget_sent_values(job, times_sent);
        QVERIFY(!a->is_changing());
        QCOMPARE(a->get_last_value(), committed);
        QCOMPARE(a->get_unknown_bits(), unknown);
        // Rows with more than two answers had the change made in between. The repeats may commit
        // 0xA5 or 0x05, but the value is 0xC5 in both cases: 0xC from the page and 5 from the
        // chip.
        if (answers.size() > 4) {
            QCOMPARE(a->get_value(), 0xC0u | (committed & 0x0Fu));
            QCOMPARE(a->get_page_changes(), 0xF0u);
        }
    }

    void a_page_may_go_first()
    {
        CQvRegisterRig rig;
        CQvChipRegister *reg = rig.make_register(QStringLiteral("CTRL"), 0x10);
        // Guarded so that a field deleted along with the page's widgets would show as null. The
        // field has to outlive its control.
        QPointer<CQvChipRegField> field = rig.make_field(QStringLiteral("EN"), QStringLiteral("Spin"), 4);
        CQvRegisterRig::link(field, reg, 0, 0, 4);
        QVERIFY(reg->create_layout(QString(), QString(), false));
        {
            // The page lives in this block. Leaving it deletes the group box, which became its
            // child through the layout, with the controls inside.
            QWidget page;
            auto *layout = new QVBoxLayout(&page);
            layout->addWidget(reg->get_group_box());
        }
        // The register and the field must notice that their widgets were deleted from outside and
        // return null instead of a stale pointer.
        QVERIFY(reg->get_group_box() == nullptr);
        QVERIFY(field->get_control() == nullptr);
        // Reads go on without widgets.
        reg->set_value(0x7, false);
        reg->refresh_fields(true);
        QCOMPARE(field->get_value(), 0x7u);
        // A second build makes new widgets.
        QVERIFY(reg->create_layout(QString(), QString(), false));
        QVERIFY(field->get_control() != nullptr);
    }
};

// Supplies main() with a QApplication, which the widgets need. The class is declared in a source
// file, so its moc output has to be included here, after the class.
QTEST_MAIN(CQvChipRegisterTest)
#include "test_chip_register.moc"
