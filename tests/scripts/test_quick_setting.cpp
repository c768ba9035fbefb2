// The quick-setting page on its own: controls and state after construction,
// the selectors and their signals, the lock and mode boxes, and the pure
// parts of its register access (block split, result lines).
#include "scripts/interpreter.h"
#include "scripts/interpreter_help.h"
#include "scripts/quick_access.h"
#include "scripts/quick_setting.h"
#include "widgets/combo_box.h"
#include "widgets/line_edit.h"
#include "widgets/tab.h"
#include "widgets/text_edit.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Exercises one quick-setting page that has no communication queue, so what is checked is the
// page's own state, the signals it emits and the steps and jobs it builds. Before each test row
// init makes a new page and cleanup destroys it, so expected values start from the state that
// fresh_page pins. A change goes in through a setter, a list or a field and is then looked for in
// the parameter map, the page's getters, its interpreter and the counts of SQvSpies. The
// result-line tests call qv_append_access_lines directly, with steps and answers built by hand.
// Functions ending in _data only supply rows to the test named like them.
const QStringList k_combo_keys = {
    QStringLiteral("usb_protocol"),   QStringLiteral("chip_protocol"),   QStringLiteral("device_addr"),
    QStringLiteral("iic_speend"),     QStringLiteral("reg_addr_bytes"),  QStringLiteral("reg_addr_endian"),
    QStringLiteral("reg_data_bytes"), QStringLiteral("reg_data_endian"),
};

// Signals of the page that report a setting.
const QList<const char *> k_setting_signals = {
    SIGNAL(m_sig_device_addr_changed(SQvControlSignal *)),
    SIGNAL(m_sig_reg_bytes_changed(SQvControlSignal *)),
    SIGNAL(m_sig_data_bytes_changed(SQvControlSignal *)),
    SIGNAL(m_sig_addr_interval_changed(SQvControlSignal *)),
};

// Counts emissions from the moment it is built, so a test creates it after its set-up and just
// before the action it checks.
struct SQvSpies
{
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into a
    // vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // The signals are given as SIGNAL strings, which are matched only at run time: a signature
    // that differs from the page's would leave a spy that stays at 0.
    explicit SQvSpies(CQvQuickSetting *page)
    {
        for (const char *signal : k_setting_signals)
            spies.push_back(std::make_unique<QSignalSpy>(page, signal));
    }
    // Emissions of each setting signal, in the order of k_setting_signals.
    QList<int> counts() const
    {
        // The position in this list is the only link between a count and its signal. A signal
        // added to or moved in k_setting_signals therefore changes the meaning of lists such as
        // {0, 0, 1, 0}, where the 1 stands for the data width.
        QList<int> list;
        for (const auto &spy : spies)
            list << spy->count();
        return list;
    }
};

// Fills only the fields the tests share; rows that compare or write set expected or data
// afterwards. The two widths come last and have the same type, so swapping them compiles and shows
// up only in the digits of the lines.
SQvCommStep step_of(quint32 kind, quint32 address, quint32 count, quint8 addr_bytes, quint8 data_bytes)
{
    SQvCommStep step;
    step.kind = kind;
    step.address = address;
    step.count = count;
    step.addr_bytes = addr_bytes;
    step.data_bytes = data_bytes;
    return step;
}

}  // namespace

// Lets a step travel as a column of a test table, since addColumn and QFETCH pass values through
// QVariant. It has to stand outside the anonymous namespace, because the macro specialises a
// template of Qt's at global scope.
Q_DECLARE_METATYPE(SQvCommStep)

class CQvQuickSettingTest : public QObject
{
    Q_OBJECT

private:
    // Built anew for each row, so a test may leave it in whatever state it likes.
    std::unique_ptr<CQvQuickSetting> page;

private slots:
    // The page gets no parent and no queue, then a frame of 42 bytes with 10 bytes of overhead.
    // That leaves 32 bytes of register data, the number from which the expected block splits
    // follow.
    void init() { page = std::make_unique<CQvQuickSetting>(nullptr, nullptr, 42, 10); }
    void cleanup() { page.reset(); }

    void fresh_page()
    {
        // The whole map is compared, so a parameter added to the page fails here until it is
        // listed. Two of the values show again in controls below: 3 in the usb_protocol list and
        // 500 in the time_out field.
        const QvAdapterParams expected = {
            {QStringLiteral("ui_protocol"), 3}, {QStringLiteral("dev_protocol"), 0}, {QStringLiteral("dev_comm"), 1},
            {QStringLiteral("dev_addr"), 1},    {QStringLiteral("addr_endian"), 0},  {QStringLiteral("data_endian"), 0},
            {QStringLiteral("timeout"), 500},
        };
        QCOMPARE(page->params(), expected);
        QCOMPARE(page->address_width(), quint8(1));
        QCOMPARE(page->data_width(), quint8(1));
        QCOMPARE(page->address_interval(), 1);
        // The interpreter keeps widths and an interval of its own, which have to agree with the
        // page's from the start.
        QCOMPARE(page->interpreter()->addr_bytes(), quint8(1));
        QCOMPARE(page->interpreter()->data_bytes(), quint8(1));
        QCOMPARE(page->interpreter()->addr_interval(), 1);
        // frame_size is a plain member that can be changed later, as the test of frames without
        // room for a register does.
        QCOMPARE(page->frame_size, quint16(42));

        // Locked: every list of the connection settings, until unlocked.
        for (const QString &key : k_combo_keys) {
            // Looked up first on its own: a failed QVERIFY2 leaves the test, so a key the page
            // doesn't know is reported by name instead of being dereferenced in the next check.
            QVERIFY2(page->combo_box(key) != nullptr, qPrintable(key));
            QVERIFY2(!page->combo_box(key)->isEnabled(), qPrintable(key));
        }
        for (const QString &key : {QStringLiteral("lock_protocol"), QStringLiteral("lock_device"),
                                   QStringLiteral("lock_reg_addr"), QStringLiteral("lock_reg_data")})
            QVERIFY2(page->check_box(key)->isChecked(), qPrintable(key));
        // Each lock frees only its own lists: clearing lock_device enables the address and speed
        // lists, while usb_protocol stays locked.
        page->check_box(QStringLiteral("lock_device"))->setChecked(false);
        QVERIFY(page->combo_box(QStringLiteral("device_addr"))->isEnabled());
        QVERIFY(page->combo_box(QStringLiteral("iic_speend"))->isEnabled());
        QVERIFY(!page->combo_box(QStringLiteral("usb_protocol"))->isEnabled());

        CQvComboBox *device = page->combo_box(QStringLiteral("device_addr"));
        // Entry i stands for address i + 1: index 0 shows 0x01 and index 126 shows 0x7F, which
        // makes 127 entries without address 0.
        QCOMPARE(device->count(), 127);
        QCOMPARE(device->itemText(0), QStringLiteral("0x01"));
        QCOMPARE(device->itemText(126), QStringLiteral("0x7F"));
        QCOMPARE(device->value(), 1u);
        QCOMPARE(device->toolTip(), QStringLiteral("IIC device address [0x01, 0x7F]"));
        QCOMPARE(page->combo_box(QStringLiteral("usb_protocol"))->value(), 3u);
        QCOMPARE(page->line_edit(QStringLiteral("time_out"))->value(), 500u);
        QCOMPARE(page->line_edit(QStringLiteral("repeat"))->value(), 1u);

        QCOMPARE(page->label(QStringLiteral("line_num"))->text(), QStringLiteral("Line:"));
        QCOMPARE(page->label(QStringLiteral("col_num"))->text(), QStringLiteral("Column:"));
        QVERIFY(page->log_view()->isReadOnly());
        QCOMPARE(page->script_tabs()->count(), 0);
        QVERIFY(page->editor_layout() != nullptr);
    }

    // The selector number picks a setter in the switch of selectors(), and emitted follows the
    // order of k_setting_signals. The values differ from those of a fresh page, as an equal value
    // would rightly emit nothing.
    void selectors_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("emitted");

        QTest::newRow("device address") << 0 << 0x34 << QList<int>{1, 0, 0, 0};
        QTest::newRow("address width") << 1 << 2 << QList<int>{0, 1, 0, 0};
        QTest::newRow("data width") << 2 << 2 << QList<int>{0, 0, 1, 0};
        QTest::newRow("address byte order") << 3 << 1 << QList<int>{0, 0, 0, 0};
        QTest::newRow("data byte order") << 4 << 1 << QList<int>{0, 0, 0, 0};
    }

    // A selector reports a new value once, an equal value not at all; the
    // byte orders only reach the parameter map.
    void selectors()
    {
        QFETCH(int, selector);
        QFETCH(int, value);
        QFETCH(QList<int>, emitted);

        QList<quint32> reported;
        // The signal carries a pointer, so the value is copied out while the signal is being
        // delivered instead of being read from a spy's stored arguments later.
        connect(page.get(), &CQvQuickSetting::m_sig_device_addr_changed, this,
                [&reported](SQvControlSignal *signal) { reported << signal->value; });
        SQvSpies spies(page.get());
        const auto select = [&](int v) {
            switch (selector) {
            case 0: page->set_device_addr(quint8(v)); break;
            case 1: page->set_reg_addr_bytes(quint8(v)); break;
            case 2: page->set_reg_data_bytes(quint8(v)); break;
            case 3: page->set_reg_addr_endian(quint16(v)); break;
            default: page->set_reg_data_endian(quint16(v)); break;
            }
        };
        select(value);
        QCOMPARE(spies.counts(), emitted);
        // The counts add up over both calls, so finding the same list again proves that the
        // repeated value emitted nothing.
        select(value);
        QCOMPARE(spies.counts(), emitted);

        // Every setting is checked in every row, not only the chosen one. In the row "data width"
        // the page and interpreter must show a data width of 2, while the device address and
        // address width stay 1 and both byte orders 0.
        const QvAdapterParams &params = page->params();
        QCOMPARE(params.value(QStringLiteral("dev_addr")), quint16(selector == 0 ? value : 1));
        QCOMPARE(params.value(QStringLiteral("addr_endian")), quint16(selector == 3 ? value : 0));
        QCOMPARE(params.value(QStringLiteral("data_endian")), quint16(selector == 4 ? value : 0));
        QCOMPARE(page->address_width(), quint8(selector == 1 ? value : 1));
        QCOMPARE(page->interpreter()->addr_bytes(), quint8(selector == 1 ? value : 1));
        QCOMPARE(page->data_width(), quint8(selector == 2 ? value : 1));
        QCOMPARE(page->interpreter()->data_bytes(), quint8(selector == 2 ? value : 1));
        if (selector == 0)
            QCOMPARE(reported, QList<quint32>{quint32(value)});
        // The interval stays what it was: it follows the data width only at
        // construction.
        QCOMPARE(page->address_interval(), 1);
    }

    // The setter and the field act differently. set_addr_interval reaches the page and its
    // interpreter but neither the field nor the signal; a value set in the field reaches both and
    // also emits once.
    void interval_is_set_silently()
    {
        SQvSpies spies(page.get());
        page->set_addr_interval(4);
        QCOMPARE(page->address_interval(), 4);
        QCOMPARE(page->interpreter()->addr_interval(), 4);
        // The field still shows 1 although the interval in use is 4, so its text is no source for
        // the current interval after a call of the setter.
        QCOMPARE(page->line_edit(QStringLiteral("addr_interval"))->value(), 1u);
        QCOMPARE(page->line_edit(QStringLiteral("addr_interval"))->text(), QStringLiteral("1"));
        QCOMPARE(spies.counts(), (QList<int>{0, 0, 0, 0}));

        // The field itself reports.
        page->line_edit(QStringLiteral("addr_interval"))->set_value(3);
        QCOMPARE(page->address_interval(), 3);
        QCOMPARE(page->interpreter()->addr_interval(), 3);
        QCOMPARE(spies.counts(), (QList<int>{0, 0, 0, 1}));
    }

    void bus_speed_changes_nothing()
    {
        // A copy taken before the change, to be compared as a whole: the speed list may hold a new
        // value without any parameter moving with it.
        const QvAdapterParams before = page->params();
        SQvSpies spies(page.get());
        page->combo_box(QStringLiteral("iic_speend"))->set_value(2);
        QCOMPARE(page->combo_box(QStringLiteral("iic_speend"))->value(), 2u);
        QCOMPARE(page->params(), before);
        QCOMPARE(spies.counts(), (QList<int>{0, 0, 0, 0}));
    }

    // Each value differs from the fresh page's (usb_protocol goes from 3 to 0, the others from 0
    // to 1), so a list that isn't connected to the map can't pass by chance.
    void lists_feed_the_map_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("param");

        QTest::newRow("usb protocol") << QStringLiteral("usb_protocol") << 0u << QStringLiteral("ui_protocol");
        QTest::newRow("chip protocol") << QStringLiteral("chip_protocol") << 1u << QStringLiteral("dev_protocol");
        QTest::newRow("address order") << QStringLiteral("reg_addr_endian") << 1u << QStringLiteral("addr_endian");
        QTest::newRow("data order") << QStringLiteral("reg_data_endian") << 1u << QStringLiteral("data_endian");
    }

    void lists_feed_the_map()
    {
        QFETCH(QString, key);
        QFETCH(quint32, value);
        QFETCH(QString, param);
        // The list is still locked here: being disabled stops the user, not set_value, and the new
        // value reaches the map all the same.
        page->combo_box(key)->set_value(value);
        QCOMPARE(page->params().value(param), quint16(value));
        // dev_comm belongs to none of these lists and has to keep its 1 whichever of them changes.
        QCOMPARE(page->params().value(QStringLiteral("dev_comm")), quint16(1));
    }

    // Checking either box disables the other, and clearing it gives the other back. Both
    // directions are tried, so the two can't be checked together by hand and neither stays
    // disabled for good.
    void continue_and_compare_exclude_each_other()
    {
        QCheckBox *block = page->check_box(QStringLiteral("active_coutinue"));
        QCheckBox *compare = page->check_box(QStringLiteral("active_compare"));
        QVERIFY(block->isEnabled() && compare->isEnabled());
        block->setChecked(true);
        QVERIFY(!compare->isEnabled());
        block->setChecked(false);
        QVERIFY(compare->isEnabled());
        compare->setChecked(true);
        QVERIFY(!block->isEnabled());
        compare->setChecked(false);
        QVERIFY(block->isEnabled());
    }

    void time_out_field()
    {
        CQvLineEdit *edit = page->line_edit(QStringLiteral("time_out"));
        // Selecting everything first makes the typed digits replace the 500 in the field instead
        // of joining it; Return then commits the entry.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("65535"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(page->params().value(QStringLiteral("timeout")), quint16(65535));

        // Moves the value away from 65535 first, so the last check can't pass on what the first
        // entry left behind.
        edit->set_value(700);
        QCOMPARE(page->params().value(QStringLiteral("timeout")), quint16(700));
        edit->selectAll();
        // One more than a quint16 holds. Cut to 16 bits it would be a time-out of 0; the field and
        // the map must both end at 65535.
        QTest::keyClicks(edit, QStringLiteral("65536"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Nothing above 65535 is taken.
        QCOMPARE(edit->value(), 65535u);
        QCOMPARE(page->params().value(QStringLiteral("timeout")), quint16(65535));
    }

    // A frame carries as many whole registers as fit into 32 bytes, and the next step starts at
    // the address after them, counted in intervals. With width 3 that is 10 registers, with 2
    // bytes left over, so 32 registers become 10, 10, 10 and 2.
    void split_block_access_data()
    {
        QTest::addColumn<int>("data_width");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<quint32>>("counts");
        QTest::addColumn<QList<quint32>>("addresses");

        QTest::newRow("width 3, 32 registers")
            << 3 << 1 << 32 << QList<quint32>{10, 10, 10, 2} << QList<quint32>{0x100, 0x10A, 0x114, 0x11E};
        QList<quint32> counts;
        QList<quint32> addresses;
        // With width 4 a frame holds 8 registers: 12 full steps make 96 and a last one carries 4.
        // Starts lie 8 * 4 = 0x20 apart, so the thirteenth step begins at 0x100 + 12 * 0x20 =
        // 0x280.
        for (int i = 0; i < 13; ++i) {
            counts << (i < 12 ? 8u : 4u);
            addresses << quint32(0x100 + 8 * i * 4);
        }
        QTest::newRow("width 4, 100 registers, interval 4") << 4 << 4 << 100 << counts << addresses;
        QTest::newRow("width 1, 20 registers") << 1 << 1 << 20 << QList<quint32>{20} << QList<quint32>{0x100};
        QTest::newRow("width 1, 32 registers fill one frame")
            << 1 << 1 << 32 << QList<quint32>{32} << QList<quint32>{0x100};
        // One register too many for a frame. The second step starts 32 registers of interval 2
        // further on, at 0x100 + 0x40 = 0x140.
        QTest::newRow("width 1, 33 registers") << 1 << 2 << 33 << QList<quint32>{32, 1} << QList<quint32>{0x100, 0x140};
        QTest::newRow("one register") << 4 << 1 << 1 << QList<quint32>{1} << QList<quint32>{0x100};
    }

    void split_block_access()
    {
        QFETCH(int, data_width);
        QFETCH(int, interval);
        QFETCH(int, count);
        QFETCH(QList<quint32>, counts);
        QFETCH(QList<quint32>, addresses);

        // The split is given only the count and takes widths, interval and first address from the
        // page, so all of them are set before it is called.
        page->set_reg_addr_bytes(2);
        page->set_reg_data_bytes(quint8(data_width));
        page->set_addr_interval(interval);
        page->line_edit(QStringLiteral("reg_addr"))->set_value(0x100);
        const QList<SQvCommStep> steps = page->split_block_access(quint16(count));
        QList<quint32> got_counts;
        QList<quint32> got_addresses;
        for (const SQvCommStep &step : steps) {
            got_counts << step.count;
            got_addresses << step.address;
            QCOMPARE(step.kind, QV_STEP_READ_REGS);
            QCOMPARE(step.addr_bytes, quint8(2));
            QCOMPARE(step.data_bytes, quint8(data_width));
            QCOMPARE(step.delay, quint16(0));
            QVERIFY(step.word_mode);
            // Compares the function's address: each step has to carry the page's own answer check.
            QVERIFY(step.check_answer == &quick_setting_check_answer);
        }
        QCOMPARE(got_counts, counts);
        QCOMPARE(got_addresses, addresses);
    }

    // Rows on both sides of the limit. A frame of 13 leaves 3 bytes, too few for one register of
    // width 4, and 14 leaves exactly enough. For 800 it is 790 / 4, rounded down to 197. A frame
    // of 6 is shorter than its overhead, so an unsigned subtraction without a check would wrap to
    // a huge payload.
    void frames_that_carry_no_register_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("width");
        QTest::addColumn<quint32>("per_frame");

        QTest::newRow("42, width 1") << 42 << 1 << 32u;
        QTest::newRow("800, width 4") << 800 << 4 << 197u;
        QTest::newRow("payload of 3, width 4") << 13 << 4 << 0u;
        QTest::newRow("payload of 4, width 4") << 14 << 4 << 1u;
        QTest::newRow("frame equal to the overhead") << 10 << 1 << 0u;
        QTest::newRow("frame below the overhead") << 6 << 1 << 0u;
        QTest::newRow("width 0") << 42 << 0 << 0u;
    }

    // The split never divides by zero: a frame that carries no register
    // gives no steps.
    void frames_that_carry_no_register()
    {
        QFETCH(int, frame);
        QFETCH(int, width);
        QFETCH(quint32, per_frame);
        // The calculation is checked alone first, then through the page, whose split and job must
        // both come out empty exactly when it gives 0.
        QCOMPARE(qv_registers_per_frame(quint16(frame), 10, quint8(width)), per_frame);
        page->frame_size = quint16(frame);
        page->set_reg_data_bytes(quint8(width));
        QCOMPARE(page->split_block_access(20).isEmpty(), per_frame == 0);
        // The test owns the job that is returned; a null pointer means that there was nothing to
        // send.
        std::unique_ptr<SQvCommQueueParam> job(page->build_access_job(true));
        QCOMPARE(job == nullptr, per_frame == 0);
        // The line state hangs on the job as an untyped pointer, so it is deleted here through its
        // real type, before the job itself goes at the end of the scope.
        if (job != nullptr)
            delete static_cast<CQvQuickSetting::SAccessLines *>(job->user);
    }

    // Addresses and values are padded to two hex digits per byte of their width: width 1 gives
    // 0x5A, width 3 gives 0x000123. Each further register of a step adds the interval to the
    // address.
    void access_lines_data()
    {
        QTest::addColumn<SQvCommStep>("step");
        QTest::addColumn<QList<quint32>>("words");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("lines");

        SQvCommStep read = step_of(QV_STEP_READ_REGS, 0x10, 1, 1, 1);
        QTest::newRow("one read") << read << QList<quint32>{0x5A} << 1 << QStringLiteral("1 Read: 0x10=0x5A\n");

        SQvCommStep wide = step_of(QV_STEP_READ_REGS, 0x1234, 3, 2, 4);
        QTest::newRow("three wide reads, interval 4")
            << wide << QList<quint32>{1, 0xDEADBEEF, 0} << 4
            << QStringLiteral("1 Read: 0x1234=0x00000001\n2 Read: 0x1238=0xDEADBEEF\n3 Read: 0x123C=0x00000000\n");

        SQvCommStep three = step_of(QV_STEP_READ_REGS, 0xABCDEF, 1, 3, 3);
        QTest::newRow("widths of 3") << three << QList<quint32>{0x123} << 1
                                     << QStringLiteral("1 Read: 0xABCDEF=0x000123\n");

        // The width sets the least number of digits, not the most: 0x1FF with a width of 1 is
        // shown whole and not cut to 0xFF.
        SQvCommStep narrow = step_of(QV_STEP_READ_REGS, 0x1FF, 1, 1, 1);
        QTest::newRow("values wider than their width keep every digit")
            << narrow << QList<quint32>{0x1234} << 1 << QStringLiteral("1 Read: 0x1FF=0x1234\n");

        // Only a step with expected words gets a verdict after the value, and a mismatch also
        // names the word that was expected.
        SQvCommStep equal = step_of(QV_STEP_READ_REGS, 0x10, 1, 1, 1);
        equal.expected = {0x5A};
        QTest::newRow("compared, equal") << equal << QList<quint32>{0x5A} << 1
                                         << QStringLiteral("1 Read: 0x10=0x5A (Equal)\n");
        SQvCommStep unequal = equal;
        unequal.expected = {0x3C};
        QTest::newRow("compared, not equal")
            << unequal << QList<quint32>{0x5A} << 1 << QStringLiteral("1 Read: 0x10=0x5A (Not equal to 0x3C)\n");

        // A write shows the step's own data, which is why this row has no answer words.
        SQvCommStep write = step_of(QV_STEP_WRITE_REGS, 0x20, 1, 1, 2);
        write.data = {7};
        QTest::newRow("write") << write << QList<quint32>{} << 1 << QStringLiteral("1 Write: 0x20=0x0007\n");

        // The interval is signed: the second register lies at 0x10 - 1 = 0x0F.
        SQvCommStep backwards = step_of(QV_STEP_READ_REGS, 0x10, 2, 1, 1);
        QTest::newRow("negative interval")
            << backwards << QList<quint32>{1, 2} << -1 << QStringLiteral("1 Read: 0x10=0x01\n2 Read: 0x0F=0x02\n");
    }

    void access_lines()
    {
        QFETCH(SQvCommStep, step);
        QFETCH(QList<quint32>, words);
        QFETCH(int, interval);
        QFETCH(QString, lines);

        SQvCommRxParam answer;
        answer.ok = true;
        // len tells how many words of the fixed data array count; the rows hold at most three, far
        // below its size.
        answer.len = quint16(words.size());
        for (int i = 0; i < words.size(); ++i)
            answer.data[i] = words.at(i);
        QString text;
        const quint32 counter = qv_append_access_lines(&text, 0, 0, step, answer, interval);
        QCOMPARE(text, lines);
        // With a counter starting at 0 and nothing skipped, the counter returned equals the number
        // of lines written.
        QCOMPARE(counter, quint32(lines.count(QLatin1Char('\n'))));
    }

    // Lines below the skip count are counted and not written; numbering
    // goes on across steps.
    void skipped_lines_are_counted_only()
    {
        SQvCommStep step = step_of(QV_STEP_READ_REGS, 0x10, 4, 1, 1);
        SQvCommRxParam answer;
        answer.ok = true;
        answer.len = 4;
        for (int i = 0; i < 4; ++i)
            answer.data[i] = quint32(i);
        QString text;
        quint32 counter = qv_append_access_lines(&text, 0, 7, step, answer, 1);
        QCOMPARE(counter, 4u);
        QVERIFY(text.isEmpty());
        counter = qv_append_access_lines(&text, counter, 7, step, answer, 1);
        QCOMPARE(counter, 8u);
        QCOMPARE(text, QStringLiteral("7 Read: 0x12=0x02\n8 Read: 0x13=0x03\n"));

        SQvCommStep write = step_of(QV_STEP_WRITE_REGS, 0x20, 1, 1, 1);
        write.data = {1};
        counter = qv_append_access_lines(&text, counter, 10, write, answer, 1);
        QCOMPARE(counter, 9u);
        QCOMPARE(text.count(QLatin1Char('\n')), 2);
    }

    // A step reading more registers than an answer carries stops at the
    // answer's last word.
    void lines_never_read_past_the_answer()
    {
        // Asks for 300 registers where an answer has room for 256 words. Numbering starts at 1 and
        // addresses at 0, so the last line is number 256 at address 0x00FF.
        SQvCommStep step = step_of(QV_STEP_READ_REGS, 0, 300, 2, 1);
        SQvCommRxParam answer;
        QString text;
        QCOMPARE(qv_append_access_lines(&text, 0, 0, step, answer, 1), quint32(QV_RX_DATA_WORDS));
        QVERIFY(text.endsWith(QStringLiteral("256 Read: 0x00FF=0x00\n")));
    }

    // A new tab of the script editor starts with this text, so each line has to be a comment for
    // the script to run as it stands. The lines are picked by index: inserting one shifts the
    // numbers used here.
    void help_text()
    {
        const QStringList lines = interpreter_help_text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 14);
        // A line feed at the end would add an empty fifteenth line to the split, which doesn't
        // start with "//".
        QVERIFY(!interpreter_help_text.endsWith(QLatin1Char('\n')));
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("//")), qPrintable(line));
        QCOMPARE(lines.at(0), QStringLiteral("// ********************Interpreter syntax********************"));
        QCOMPARE(lines.at(3), QStringLiteral("// 3. Read:\t\tread_regs_xxx(address)_xxx(number)_xxx,...(compare)"));
        QCOMPARE(lines.at(8), QStringLiteral("//\t\t\t\t\t(\\t)..."));
        QCOMPARE(lines.at(10), QStringLiteral("//        \t\t\t(\\t)..."));
        QCOMPARE(lines.at(11), QStringLiteral("//    \t\t\telse:"));
        QCOMPARE(lines.at(13), QStringLiteral("// 9. Comment:\t// ...(comment)"));
        // A script that is nothing but the help parses, and runs nothing.
        QString error;
        QVERIFY(page->interpreter()->parse_script(interpreter_help_text, &error));
        QCOMPARE(page->interpreter()->statement_count(), 0);
    }

    void connection_settings_can_be_hidden()
    {
        // The page has to be shown first, since isVisible is false for any child of a hidden
        // window.
        page->show();
        // The box around the connection lists is reached as the parent of one of them. The
        // register address field lies outside it and must stay visible when the box is hidden.
        QWidget *group = page->combo_box(QStringLiteral("usb_protocol"))->parentWidget();
        QVERIFY(group->isVisible());
        page->set_comm_setting_visible(false);
        QVERIFY(!group->isVisible());
        QVERIFY(page->line_edit(QStringLiteral("reg_addr"))->isVisible());
        page->set_comm_setting_visible(true);
        QVERIFY(group->isVisible());
    }
};

// Creates the application object that widgets need and runs the slots. The moc file is included
// after it because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(CQvQuickSettingTest)
#include "test_quick_setting.moc"
