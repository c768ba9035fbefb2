/*
 * Checks the register bar's widgets, the steps it builds and the jobs it posts, with no device
 * behind it. Each test adds registers to a CQvBarRig under module names, lets make() build a bar
 * over them, and then looks at the bar's widgets, steps or signals, or at the jobs that reached
 * the rig's catcher. Register settings that decide which rows exist are made before make() is
 * called. Tests share no state: each builds its own rig, so job counts start at zero.
 */
#include "layout_rig.h"
#include "register_rig.h"
#include "registers/lazy_page.h"
#include "registers/register_bar.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// 16 pixels more per value box on a screen of at most 343 mm diagonal.
int expected_extra_width()
{
    // physicalSize() is in millimetres, and fractions are cut off before squaring. A 300 x 160
    // screen gives 90000 + 25600 = 115600, within 117649 (343 squared), so 16; 310 x 170 gives
    // 125000, so 0. The result depends on the machine the tests run on, which is why expected
    // widths add it instead of using one fixed number.
    const QSizeF size = QGuiApplication::primaryScreen()->physicalSize();
    const qint64 w = qint64(size.width());
    const qint64 h = qint64(size.height());
    return w * w + h * h <= 117649 ? 16 : 0;
}

// Modules of registers for a bar, each register with one field so that it
// gets value boxes.
class CQvBarRig
{
public:
    // Member order matters here: C++ destroys members in reverse, so bar goes before lists,
    // modules, adapter_params and regs, which it was built from by pointer. Declaring bar above
    // them would leave it with dangling pointers during its own destruction.
    CQvRegisterRig regs;
    QMap<QString, quint16> adapter_params{{QStringLiteral("ui_protocol"), 3}};
    QMap<QString, QList<CQvChipRegister *> *> modules;
    // Owns the lists that modules refers to by raw pointer. Each list has its own heap allocation,
    // so its address stays the same when this container grows, and the pointers stored in modules
    // remain good.
    QList<std::shared_ptr<QList<CQvChipRegister *>>> lists;
    std::unique_ptr<CQvRegisterBar> bar;
    CQvJobCatcher catcher;

    // Makes a register with one linked field and files it under its module. The register is
    // returned so that a test can change it further, for example with set_debug(true), before
    // make() builds the bar.
    CQvChipRegister *add(const QString &module, const QString &name, quint32 addr, quint8 addr_bits = 8,
                         quint32 base = 0)
    {
        CQvChipRegister *reg = regs.make_register(name, addr);
        reg->set_addr_bits(addr_bits);
        reg->set_base_addr(base);
        CQvChipRegField *field = regs.make_field(QStringLiteral("F_") + name, QStringLiteral("Spin"), 8);
        CQvRegisterRig::link(field, reg, 0, 0, 8);
        reg->set_value_boxes_due(true);
        // The first register of a module creates that module's list and later ones join it, so
        // registers keep the order of the add() calls within a module. The modules themselves are
        // ordered by name, because QMap sorts its keys.
        if (!modules.contains(module)) {
            lists.append(std::make_shared<QList<CQvChipRegister *>>());
            modules.insert(module, lists.last().get());
        }
        modules.value(module)->append(reg);
        return reg;
    }

    // Builds the bar over the registers added so far and connects the catcher, which has to happen
    // before a click for the job to be recorded. The rig keeps ownership; a second call would
    // destroy the earlier bar and leave its pointer dangling.
    CQvRegisterBar *make(quint16 columns = 2, bool checkable = false, bool debug = false,
                         QList<SQvRegBlock *> *prefix = nullptr)
    {
        bar = std::make_unique<CQvRegisterBar>(nullptr, regs.log.global(), QString(), checkable, nullptr,
                                               &adapter_params, &modules, columns, 42, 10, 1, debug, prefix, nullptr,
                                               true, QStringLiteral("Read"), QStringLiteral("Write"), QString());
        catcher.listen(bar.get());
        return bar.get();
    }

    // Gives the start address of each step, not of each register. A burst over 0x10 and 0x11
    // therefore appears as the single entry 0x10.
    QList<quint32> addresses(const QList<SQvCommStep> &steps) const
    {
        QList<quint32> list;
        for (const SQvCommStep &step : steps) {
            list << step.address;
        }
        return list;
    }
};

}  // namespace

// Qt Test runs each private slot as a test. A slot with the suffix _data fills a table first, and
// the test of the same name then runs once per row, reading the columns with QFETCH; the column
// names and types in both must agree.
class CQvRegisterBarTest : public QObject
{
    Q_OBJECT

private slots:
    void address_boxes_data()
    {
        QTest::addColumn<int>("addr_bits");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::newRow("one byte") << 8 << 70 << QStringLiteral("0x1A");
        QTest::newRow("two bytes") << 16 << 70 << QStringLiteral("0x001A");
        QTest::newRow("four bytes") << 32 << 110 << QStringLiteral("0x0000001A");
    }

    void address_boxes()
    {
        QFETCH(int, addr_bits);
        QFETCH(int, width);
        QFETCH(QString, text);
        CQvBarRig rig;
        // The base address of 0x100 must not show in the box: the expected text is 0x1A, padded to
        // two hex digits per address byte, so 16 bits give 0x001A.
        rig.add(QStringLiteral("M"), QStringLiteral("A"), 0x1A, quint8(addr_bits), 0x100);
        rig.add(QStringLiteral("M"), QStringLiteral("B"), 0x1B, quint8(addr_bits), 0x100);
        CQvRegisterBar *bar = rig.make();
        const QList<CQvLabel *> boxes = bar->get_address_boxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.first()->width(), width);
        QCOMPARE(boxes.first()->text(), text);
        QCOMPARE(boxes.first()->toolTip(), QStringLiteral("A"));
        const QList<QWidget *> values = bar->get_value_boxes();
        QCOMPARE(values.first()->width(), width + expected_extra_width());
        // Two columns, each with an address box and a value box, plus 90 pixels. With 70 pixel
        // boxes that is 2 * 140 + 90 = 370, or 402 with the extra 16 per value box; with 110 pixel
        // boxes it is 530 or 562.
        QCOMPARE(bar->width(), 2 * (2 * width + expected_extra_width()) + 90);
        QCOMPARE(bar->get_fixed_width(), quint16(bar->width()));
    }

    void fixed_width_and_rows_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("rows_per_column");
        QTest::newRow("two columns") << 2 << QList<int>{2, 1};
        QTest::newRow("one column") << 1 << QList<int>{3};
        QTest::newRow("zero columns count as one") << 0 << QList<int>{3};
    }

    void fixed_width_and_rows()
    {
        QFETCH(int, columns);
        QFETCH(QList<int>, rows_per_column);
        CQvBarRig rig;
        rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        rig.add(QStringLiteral("M"), QStringLiteral("B"), 2);
        rig.add(QStringLiteral("M"), QStringLiteral("C"), 3);
        CQvRegisterBar *bar = rig.make(quint16(columns));
        // Mirrors the rule that zero columns count as one, so the row with 0 expects the same
        // width as the row with 1: 140 + 90 = 230, or 246 with the extra width.
        const int used = qMax(columns, 1);
        QCOMPARE(bar->width(), used * (140 + expected_extra_width()) + 90);
        if (used == 2) {
            QCOMPARE(bar->width(), expected_extra_width() == 16 ? 402 : 370);
        }
        // The result is dropped on purpose. The bar is not shown in this test, and asking for the
        // value boxes gets the page its content, which the lines below take apart.
        bar->get_value_boxes();
        auto *page = qobject_cast<CQvLazyPage *>(bar->get_scroll_area()->widget());
        QVERIFY(page != nullptr);
        auto *grid = qobject_cast<QGridLayout *>(page->get_content()->layout());
        QList<int> rows;
        // The page's grid holds one form layout per column, and each form row is one register.
        // Three registers over two columns must come out as 2 and 1, so the earlier column takes
        // the odd one.
        for (int i = 0; i < grid->count(); ++i) {
            rows << qobject_cast<QFormLayout *>(grid->itemAt(i)->layout())->rowCount();
        }
        QCOMPARE(rows, rows_per_column);
    }

    void buttons_data()
    {
        QTest::addColumn<int>("modules");
        QTest::addColumn<int>("columns");
        QTest::newRow("one module, two columns") << 1 << 2;
        QTest::newRow("one module, one column") << 1 << 1;
        QTest::newRow("two modules, two columns") << 2 << 2;
        QTest::newRow("two modules, one column") << 2 << 1;
    }

    void buttons()
    {
        QFETCH(int, modules);
        QFETCH(int, columns);
        CQvBarRig rig;
        rig.add(QStringLiteral("ONE"), QStringLiteral("A"), 1);
        if (modules == 2) {
            rig.add(QStringLiteral("TWO"), QStringLiteral("B"), 2);
        }
        CQvRegisterBar *bar = rig.make(quint16(columns));
        // The buttons for all modules exist only when there is more than one module; with a single
        // module their getters return null, so the checks on their text and position below are
        // made for two modules only.
        QCOMPARE(bar->get_read_all_button() != nullptr, modules == 2);
        QCOMPARE(bar->get_write_all_button() != nullptr, modules == 2);
        QCOMPARE(bar->get_read_button()->toolTip(), QStringLiteral("Read current module"));
        QCOMPARE(bar->get_read_button()->height(), 28);
        auto *grid = qobject_cast<QGridLayout *>(bar->get_read_button()->parentWidget()->layout());
        // Returns the cell as x = column, y = row, the reverse of the row and column order that
        // QGridLayout uses. QPoint(1, 0) is thus the second column of the first row.
        auto position = [grid](QWidget *button) {
            int row = 0, column = 0, rows = 0, columns_span = 0;
            grid->getItemPosition(grid->indexOf(button), &row, &column, &rows, &columns_span);
            return QPoint(column, row);
        };
        QCOMPARE(position(bar->get_read_button()), QPoint(0, 0));
        // With one column the buttons are stacked as Read, Write, Read All, Write All in rows 0 to
        // 3. With two columns each read button has its write button to the right, and the pair for
        // all modules is in row 1.
        QCOMPARE(position(bar->get_write_button()), columns == 1 ? QPoint(0, 1) : QPoint(1, 0));
        if (modules == 2) {
            QCOMPARE(bar->get_read_all_button()->text(), QStringLiteral("Read All"));
            QCOMPARE(position(bar->get_read_all_button()), columns == 1 ? QPoint(0, 2) : QPoint(0, 1));
            QCOMPARE(position(bar->get_write_all_button()), columns == 1 ? QPoint(0, 3) : QPoint(1, 1));
        }
    }

    void first_module_by_name()
    {
        CQvBarRig rig;
        // ZED is added first so that insertion order and name order differ; only name order makes
        // ALPHA current.
        rig.add(QStringLiteral("ZED"), QStringLiteral("Z"), 1);
        rig.add(QStringLiteral("ALPHA"), QStringLiteral("A"), 2);
        CQvRegisterBar *bar = rig.make();
        QCOMPARE(bar->get_current_module(), QStringLiteral("ALPHA"));
        QCOMPARE(bar->get_module_regs().first()->get_name(), QStringLiteral("A"));
        // An unknown name is refused with false. The next switch then has to succeed, and the read
        // steps must follow it to ZED's register at address 1.
        QVERIFY(!bar->set_current_module(QStringLiteral("NONE")));
        QVERIFY(bar->set_current_module(QStringLiteral("ZED")));
        QCOMPARE(rig.addresses(bar->get_read_steps()), QList<quint32>{1});
    }

    void rows_shown_data()
    {
        QTest::addColumn<bool>("show_debug");
        QTest::addColumn<int>("rows");
        QTest::newRow("debug registers hidden") << false << 2;
        QTest::newRow("debug registers shown") << true << 3;
    }

    void rows_shown()
    {
        QFETCH(bool, show_debug);
        QFETCH(int, rows);
        CQvBarRig rig;
        rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        rig.add(QStringLiteral("M"), QStringLiteral("DBG"), 2)->set_debug(true);
        // A register that can be neither read nor written gets no row, and neither does NOBOX,
        // whose value boxes are not due. That leaves A and Z, plus DBG when debug registers are
        // shown, hence 2 or 3.
        CQvChipRegister *closed = rig.add(QStringLiteral("M"), QStringLiteral("CLOSED"), 3);
        closed->set_readable(false);
        closed->set_writable(false);
        rig.add(QStringLiteral("M"), QStringLiteral("NOBOX"), 4)->set_value_boxes_due(false);
        rig.add(QStringLiteral("M"), QStringLiteral("Z"), 5);
        CQvRegisterBar *bar = rig.make(2, false, show_debug);
        const QList<CQvLabel *> boxes = bar->get_address_boxes();
        QCOMPARE(boxes.size(), rows);
        // Z comes after all the registers that may be left out, so finding it last shows that
        // skipping one does not end the page early.
        QCOMPARE(boxes.last()->toolTip(), QStringLiteral("Z"));
    }

    void pages_made_when_shown()
    {
        CQvBarRig rig;
        CQvChipRegister *a = rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        CQvRegisterBar *bar = rig.make();
        // Making the bar must not create the edits yet; they appear once the bar is shown. The
        // value is set in between, so the edit has to pick it up from the register when it is
        // made, with the yellow background that marks it as uncommitted.
        QVERIFY(a->get_value_edit() == nullptr);
        a->set_value(0x5A, false);  // not yet committed
        bar->show();
        // show() may return before the window system has put the window on screen, so the
        // visibility checks wait for exposure.
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        QVERIFY(a->get_value_edit() != nullptr);
        QVERIFY(a->get_value_edit()->isVisible());
        QCOMPARE(a->get_value_edit()->text(), QStringLiteral("5A"));
        QCOMPARE(a->get_value_edit()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::yellow));
    }

    void widths_of_two_modules_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<quint16>("addr_bytes");
        QTest::addColumn<quint16>("data_bytes");
        // Before any switch the first module in name order is current.
        QTest::newRow("first module") << QString() << quint16(2) << quint16(4);
        QTest::newRow("switch to narrow") << QStringLiteral("B_NARROW") << quint16(1) << quint16(1);
        QTest::newRow("switch back to wide") << QStringLiteral("A_WIDE") << quint16(2) << quint16(4);
    }

    void widths_of_two_modules()
    {
        // The current module's first register gives the bar's widths (the
        // address boxes' and those a launcher saves with); every request
        // carries its registers' own. Each page's address boxes keep their
        // own.
        QFETCH(QString, current);
        QFETCH(quint16, addr_bytes);
        QFETCH(quint16, data_bytes);
        CQvBarRig rig;
        rig.add(QStringLiteral("A_WIDE"), QStringLiteral("W"), 0x1234, 16)->set_data_bits(32);
        rig.add(QStringLiteral("B_NARROW"), QStringLiteral("N"), 0x12, 8);
        CQvRegisterBar *bar = rig.make();
        // A_WIDE is current from the start, so switching to it straight away would change nothing.
        // Going to B_NARROW first makes the second switch a real one that has to restore the wide
        // widths.
        if (current == QStringLiteral("A_WIDE")) {
            QVERIFY(bar->set_current_module(QStringLiteral("B_NARROW")));
        }
        if (!current.isEmpty()) {
            QVERIFY(bar->set_current_module(current));
        }
        // Widths in bits become whole bytes: 16 address bits and 32 data bits give 2 and 4 for
        // A_WIDE, and 8 address bits give 1 for B_NARROW.
        QCOMPARE(bar->get_addr_bytes(), addr_bytes);
        QCOMPARE(bar->get_data_bytes(), data_bytes);
        QCOMPARE(bar->get_read_steps().first().addr_bytes, quint8(addr_bytes));
        QCOMPARE(bar->get_read_steps().first().data_bytes, quint8(data_bytes));
        QCOMPARE(bar->get_write_steps().first().addr_bytes, quint8(addr_bytes));
        // Steps of all modules carry each module's own widths, whichever is
        // current: N (0x12) first, then W (0x1234).
        const QList<SQvCommStep> all = bar->build_read_steps(bar->get_all_regs());
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).addr_bytes, quint8(1));
        QCOMPARE(all.at(0).data_bytes, quint8(1));
        QCOMPARE(all.at(1).addr_bytes, quint8(2));
        QCOMPARE(all.at(1).data_bytes, quint8(4));
        const QList<CQvLabel *> boxes = bar->get_address_boxes();
        // Boxes follow module name order, not address order, so W at 0x1234 comes before N at 0x12
        // here, the opposite of the steps above.
        QCOMPARE(boxes.at(0)->text(), QStringLiteral("0x1234"));
        QCOMPARE(boxes.at(1)->text(), QStringLiteral("0x12"));
    }

    void read_job()
    {
        CQvBarRig rig;
        // Added in descending address order, so the single burst expected below, from address 1
        // with a count of 2, can only come from sorting.
        rig.add(QStringLiteral("M"), QStringLiteral("B"), 2);
        rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        CQvRegisterBar *bar = rig.make();
        bar->click_read();
        QCOMPARE(rig.catcher.jobs.size(), 1);
        const SQvCommQueueParam &job = rig.catcher.jobs.first();
        QCOMPARE(job.owner, static_cast<void *>(bar));
        QVERIFY(job.quiet);
        QCOMPARE(job.parent, QV_PARENT_REGISTER_BAR);
        QVERIFY(!job.mute_field_signals);
        QVERIFY(job.sync_regs);
        QCOMPARE(job.by_signal, 0);
        QVERIFY(job.user == nullptr);
        QVERIFY(!job.run_without_link && !job.run_without_chip && !job.no_progress && !job.no_status);
        QCOMPARE(job.adapter_params, rig.adapter_params);
        // The job carries plain function pointers together with the bar as owner; the handlers
        // test calls the same two functions with the bar as their first argument.
        QVERIFY(job.end_handler == &CQvRegisterBar::bar_end_handler);
        QVERIFY(job.error_handler == &CQvRegisterBar::bar_error_handler);
        // Sorted by bus address: one burst of both.
        QCOMPARE(job.steps.size(), 1);
        QCOMPARE(job.steps.first().address, 1u);
        QCOMPARE(job.steps.first().count, 2u);
        QCOMPARE(job.steps.first().kind, QV_STEP_READ_REGS);
        QCOMPARE(rig.catcher.starts, QList<bool>{true});
        QVERIFY(rig.regs.log.take().contains(QStringLiteral("0|1|Clicked the Register Bar \"Read\" button.")));
    }

    void handlers()
    {
        CQvBarRig rig;
        rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        CQvRegisterBar *bar = rig.make();
        QSignalSpy done(bar, &CQvRegisterBar::m_value_changed);
        SQvCommRxParam answer;
        // The handlers are called directly, without running a job. Success emits m_value_changed
        // with true and an error emits it with false, even when the error brings no answer. A null
        // owner returns false and emits nothing, so the spy counts 2 signals after four calls.
        QVERIFY(CQvRegisterBar::bar_end_handler(bar, &answer));
        QVERIFY(CQvRegisterBar::bar_error_handler(bar, nullptr));
        QVERIFY(!CQvRegisterBar::bar_end_handler(nullptr, &answer));
        QVERIFY(!CQvRegisterBar::bar_error_handler(nullptr, &answer));
        QCOMPARE(done.size(), 2);
        QCOMPARE(done.at(0).first().toBool(), true);
        QCOMPARE(done.at(1).first().toBool(), false);
    }

    void write_sends_values_of_the_click()
    {
        CQvBarRig rig;
        CQvChipRegister *a = rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        CQvChipRegister *b = rig.add(QStringLiteral("M"), QStringLiteral("B"), 2);
        CQvRegisterBar *bar = rig.make();
        a->set_value(0x11, false);
        b->set_value(0x22, false);
        bar->click_write();
        // Changed after the click, so the job must still hold 0x11: the step carries its own copy
        // of the values, and later edits do not reach a write that has already been posted.
        a->set_value(0x99, false);
        QCOMPARE(rig.catcher.jobs.size(), 1);
        const SQvCommStep step = rig.catcher.jobs.first().steps.first();
        QCOMPARE(step.kind, QV_STEP_WRITE_REGS);
        QCOMPARE(step.data, (QList<quint32>{0x11, 0x22}));
        QCOMPARE(step.registers, (QList<CQvChipRegister *>{a, b}));
    }

    void nothing_posted_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("unchecked bar") << QStringLiteral("unchecked");
        QTest::newRow("buttons disabled") << QStringLiteral("disabled");
        QTest::newRow("no eligible register") << QStringLiteral("closed");
        QTest::newRow("no receiver") << QStringLiteral("receiver");
    }

    void nothing_posted()
    {
        QFETCH(QString, case_name);
        CQvBarRig rig;
        CQvChipRegister *a = rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        const bool checkable = case_name == QStringLiteral("unchecked");
        // Access is taken away before make(), so the bar is built over a register it can neither
        // read nor write. The disabled and receiver cases need the finished bar and are set up
        // after it.
        if (case_name == QStringLiteral("closed")) {
            a->set_readable(false);
            a->set_writable(false);
        }
        CQvRegisterBar *bar = rig.make(2, checkable);
        if (case_name == QStringLiteral("disabled")) {
            bar->set_buttons_enabled(false);
        }
        if (case_name == QStringLiteral("receiver")) {
            // Null for signal, receiver and method cuts all connections from the bar's signals,
            // the catcher's included, so a request finds nobody to take it.
            QObject::disconnect(bar, nullptr, nullptr, nullptr);
        }
        bar->click_read();
        bar->click_write();
        // False asks for the current module and true for all modules, as all_modules shows. These
        // direct requests must be held back under the same conditions as the clicks.
        bar->read_request(false);
        bar->write_request(false);
        QVERIFY(rig.catcher.jobs.isEmpty());
        if (checkable) {
            // Checking the same bar lets the read through, which shows that the unchecked state
            // was what stopped the calls above, not the rig.
            bar->setChecked(true);
            bar->click_read();
            QCOMPARE(rig.catcher.jobs.size(), 1);
        }
    }

    void all_modules()
    {
        CQvBarRig rig;
        rig.add(QStringLiteral("ONE"), QStringLiteral("A"), 0x10);
        rig.add(QStringLiteral("ONE"), QStringLiteral("A2"), 0x11);
        rig.add(QStringLiteral("TWO"), QStringLiteral("B"), 0x05);
        CQvRegisterBar *bar = rig.make();
        QCOMPARE(bar->get_current_module(), QStringLiteral("ONE"));
        bar->get_read_all_button()->click();
        QCOMPARE(rig.catcher.jobs.size(), 1);
        // Steps for all modules are sorted by address across modules: TWO's 0x05 comes before
        // ONE's burst of 0x10 and 0x11, although ONE is current. They also replace what
        // get_read_steps() returns until the module's own steps are restored.
        QCOMPARE(rig.addresses(rig.catcher.jobs.first().steps), (QList<quint32>{0x05, 0x10}));
        QCOMPARE(rig.addresses(bar->get_read_steps()), (QList<quint32>{0x05, 0x10}));
        // The saved module steps come back without a rebuild.
        bar->restore_module_requests();
        QCOMPARE(rig.addresses(bar->get_read_steps()), QList<quint32>{0x10});
        // The read is gone: it no longer holds back the writes after it.
        QCoreApplication::sendPostedEvents();

        bar->get_write_all_button()->click();
        QCOMPARE(rig.addresses(bar->get_write_steps()), (QList<quint32>{0x05, 0x10}));
        // The job is gone: what it sent no longer holds back the writes
        // after it.
        QCoreApplication::sendPostedEvents();
        // Write builds the current module's steps again.
        bar->click_write();
        QCOMPARE(rig.addresses(rig.catcher.jobs.last().steps), QList<quint32>{0x10});
        QCoreApplication::sendPostedEvents();

        // This list applies to reading all modules only. The read below leaves out 0x05, while the
        // write after it still sends both addresses.
        bar->set_read_all_skip_list({0x05});
        bar->read_request(true);
        QCOMPARE(rig.addresses(rig.catcher.jobs.last().steps), QList<quint32>{0x10});
        QCoreApplication::sendPostedEvents();
        bar->write_request(true);
        QCOMPARE(rig.catcher.jobs.last().steps.first().kind, QV_STEP_WRITE_REGS);
        QCOMPARE(rig.addresses(rig.catcher.jobs.last().steps), (QList<quint32>{0x05, 0x10}));
        // One job each for Read All, Write All, Write, read_request(true) and write_request(true);
        // restoring the module's steps posts nothing.
        QCOMPARE(rig.catcher.jobs.size(), 5);
    }

    void skip_lists_and_settings()
    {
        CQvBarRig rig;
        rig.add(QStringLiteral("M"), QStringLiteral("A"), 1);
        rig.add(QStringLiteral("M"), QStringLiteral("B"), 2);
        rig.add(QStringLiteral("M"), QStringLiteral("C"), 3);
        CQvRegisterBar *bar = rig.make();
        // Leaving out address 2 breaks the run 1 to 3, so the read needs two steps. The write list
        // below is separate: it drops address 1, and 2 and 3 remain as one run that starts at 2.
        bar->set_read_skip_list({2});
        bar->click_read();
        QCOMPARE(rig.addresses(rig.catcher.jobs.last().steps), (QList<quint32>{1, 3}));
        QCoreApplication::sendPostedEvents();
        bar->set_write_skip_list({1});
        bar->click_write();
        QCOMPARE(rig.addresses(rig.catcher.jobs.last().steps), QList<quint32>{2});

        // The overhead leaves room for one register per burst: rebuilt now.
        QCOMPARE(bar->get_read_steps().size(), 2);
        // With nothing skipped, 1 to 3 are adjacent and could share a burst, so the 3 steps
        // expected next come from the larger overhead, not from a gap in the addresses.
        bar->set_read_skip_list({});
        QVERIFY(bar->set_overhead_bytes(41));
        QCOMPARE(bar->get_read_steps().size(), 3);
        QVERIFY(bar->set_max_burst_bytes(800));
        QCOMPARE(bar->get_max_burst_bytes(), quint16(800));
        QCOMPARE(bar->get_read_steps().size(), 3);  // built requests keep their steps

        SQvRegBlock prefix;
        prefix.reg_count = 1;
        prefix.start_addr = 0x80;
        QList<SQvRegBlock *> blocks{&prefix};
        // A null list is refused with false. An accepted one puts its blocks ahead of the register
        // steps, so the next read starts at 0x80 instead of 1.
        QVERIFY(!bar->set_prefix_steps(nullptr));
        QVERIFY(bar->set_prefix_steps(&blocks));
        bar->click_read();
        QCOMPARE(rig.catcher.jobs.last().steps.first().address, 0x80u);
    }

    void build_read_and_write_steps()
    {
        CQvBarRig rig;
        CQvChipRegister *a = rig.add(QStringLiteral("M"), QStringLiteral("A"), 3);
        CQvChipRegister *b = rig.add(QStringLiteral("M"), QStringLiteral("B"), 1);
        CQvChipRegister *c = rig.add(QStringLiteral("M"), QStringLiteral("C"), 2);
        CQvChipRegister *twin = rig.add(QStringLiteral("M"), QStringLiteral("TWIN"), 2);
        CQvRegisterBar *bar = rig.make();
        // An empty list gives no steps and also leaves the remembered read steps empty. A later
        // build replaces them, as the size check after the next call shows.
        QVERIFY(bar->build_read_steps({}).isEmpty());
        QVERIFY(bar->get_last_read_steps().isEmpty());
        const QList<SQvCommStep> reads = bar->build_read_steps({a, twin, b, c});
        QCOMPARE(bar->get_last_read_steps().size(), reads.size());
        // Sorted by bus address, registers at one address in the given
        // order: TWIN before C. The chip register at 2 is read once, for
        // TWIN (its answer reaches C too), and the burst goes on to A.
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().registers, (QList<CQvChipRegister *>{b, twin, a}));
        // Write steps are remembered apart from read steps. C gets its own write step here,
        // although in the read above it was covered by TWIN at the same address.
        const QList<SQvCommStep> writes = bar->build_write_steps({c});
        QCOMPARE(writes.first().kind, QV_STEP_WRITE_REGS);
        QCOMPARE(bar->get_last_write_steps().size(), 1);
    }
};

// Supplies main() with the application object that the widgets and the primary screen query need.
// The moc output is included after it because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code compiled in the same file, below the class.
QTEST_MAIN(CQvRegisterBarTest)
#include "test_register_bar.moc"
