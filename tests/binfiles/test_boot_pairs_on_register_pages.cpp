// The bootloader page's register writes and reads (a register-pair file,
// a direct write, a job of the layout's kind; the page as the sensor
// launcher hosts it: the launcher's queue and adapter parameters, the
// chip's device) against the register pages of the same
// chip, through the real queue, adapter and USB link, with the simulated
// bridge board.
#include "boot_page_fixture.h"

#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "scripts/interpreter.h"
#include "support/comm/sim_bridge_board.h"
#include "support/comm/thread_hold.h"
#include "support/registers/chip_pages_rig.h"
#include "widgets/value_control.h"

#include <QTextEdit>

#include <memory>

namespace {

constexpr quint16 k_dev = CQvChipPagesRig::k_dev_addr;
using QvPairs = QList<QPair<quint32, quint32>>;
constexpr int k_wait = 10000;

// The register requests the board took that reach the one-byte register
// at address: "R" for a read, "W" and the value written (upper-case hex).
QStringList requests_at(const CQvSimBridgeBoard &board, quint32 address)
{
    QStringList found;
    for (const SBoardAccess &access : board_accesses(board)) {
        if (access.address != address)
            continue;
        found << (access.write ? QStringLiteral("W") + QString::number(access.value, 16).toUpper()
                               : QStringLiteral("R"));
    }
    return found;
}

// A script run beside a register-pair file: its output view and the
// interpreter writing there.
struct SScriptBesideFile
{
    QTextEdit view;
    std::unique_ptr<CQvInterpreter> script;
    QString error;
};

}  // namespace

class TestBootPairsOnRegisterPages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvChipPagesRig> rig;
    std::unique_ptr<CTestBootPage> page;

    // C holds 0x80 and was read; the board answers 150 ms late. The
    // bootloader page loads the register-pair file 0x106 = 0x11 (on no page:
    // its register is made when this pair's answer comes), C = 0x77,
    // 0x106 = 0x22; once the register at 0x106 was made, a script runs
    // `text`. False, with the reason in run.error, when a step failed.
    bool run_script_during_the_file(SScriptBesideFile &run, const QString &text)
    {
        QString &error = run.error;
        if (!set_up(0x80)) {
            error = QStringLiteral("no pages set up");
            return false;
        }
        rig->board()->set_latency(150);
        run.script = std::make_unique<CQvInterpreter>(nullptr, rig->comm(), 2, 1, 1, &rig->adapter_params, &run.view);
        CQvInterpreter &script = *run.script;
        if (!script.parse_script(text, &error))
            return false;
        page->write_pairs({{0x106, 0x11}, {0x105, 0x77}, {0x106, 0x22}});
        if (!page->is_busy()) {
            error = QStringLiteral("the page took no file");
            return false;
        }
        if (!wait_for([&]() { return rig->reg_at(0x106) != nullptr; }, k_wait)) {
            error = QStringLiteral("no register made at 0x106");
            return false;
        }
        script.set_stop_flag(false);
        if (!script.run_script()) {
            error = QStringLiteral("the script did not start");
            return false;
        }
        return true;
    }

    // C (0x105) holds value on the chip and as the register page last
    // heard it.
    void check_c_holds(quint32 value) const
    {
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), value);
        QCOMPARE(rig->reg(QStringLiteral("C"))->get_last_value(), value);
    }

    // The requests the chip saw at C, in order ("W50 W53": writes of 0x50,
    // then 0x53; "R": a read), and C then holding value.
    void check_c_requests(const QString &requests, quint32 value) const
    {
        QCOMPARE(requests_at(*rig->board(), 0x105).join(' '), requests);
        check_c_holds(value);
    }

    // Module DSP at base 0x100: register C (0x105, one byte) with fields LOW
    // (bits 0..3), HIGH (4..6) and GAIN (7); the pages built, the chip at
    // value there and C read from it; a bootloader page on the same queue
    // and adapter parameters, with the chip's widths (two address bytes, one
    // data byte).
    bool set_up(quint32 value)
    {
        const QString maps = qv_source_dir() + QStringLiteral("/tests/registers/data/pair_dsp.xml");
        if (!rig->link_and_load({maps}))
            return false;
        rig->build_pages();
        rig->board()->set_register_value(k_dev, 0x105, value);
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        if (c == nullptr || !rig->single_read(c) || c->get_last_value() != value)
            return false;
        page = std::make_unique<CTestBootPage>(nullptr, false, true, 2, 1, 42, "User", "0.1.0", "QVM32",
                                               boot_layout_path(), QString(), rig->log()->global(), rig->comm(),
                                               &rig->adapter_params, boot_image_areas());
        rig->board()->clear_history();
        return true;
    }

    // Writes the pairs from the bootloader page and waits until the page
    // logged each and is idle.
    bool pairs_written(const QList<QPair<quint32, quint32>> &pairs)
    {
        page->write_pairs(pairs);
        return wait_for([&]() { return page->pane_count("[Write]") == pairs.size() && !page->is_busy(); }, k_wait);
    }

    // A job of the layout's kind with one step of kind on address (a write
    // sends value), ending through the page's handlers.
    static SQvBootJobTemplate layout_job(quint32 kind, quint32 address, quint32 value)
    {
        SQvBootOperation operation;
        operation.enabled = true;
        operation.kind = kind;
        operation.address = address;
        if (kind == QV_STEP_WRITE_REGS)
            operation.data = {value};
        operation.on_answer = kind == QV_STEP_WRITE_REGS ? &CQvBootLoaderMoudle::note_single_write
                                                         : &CQvBootLoaderMoudle::note_single_read;
        SQvBootJobTemplate job;
        job.on_end = &CQvBootLoaderMoudle::step_on_finished;
        job.on_error = kind == QV_STEP_WRITE_REGS ? &CQvBootLoaderMoudle::write_step_on_error
                                                  : &CQvBootLoaderMoudle::read_step_on_error;
        job.operations = {operation};
        return job;
    }

    // Waits until the page's operation and the queue are done.
    bool page_done() const
    {
        return wait_for([&]() { return !page->is_busy(); }, k_wait) && qv_drain_comm(rig->comm(), k_wait);
    }

    // The bootloader page writes value to address: a register-pair file,
    // its direct write of one word, or a job of the layout's kind; waits
    // until the queue is idle.
    bool boot_page_writes(const QString &how, quint32 address, quint32 value)
    {
        if (how == QLatin1String("pair file"))
            return pairs_written({{address, value}});
        if (how == QLatin1String("layout job"))
            page->send_template_job(layout_job(QV_STEP_WRITE_REGS, address, value), {address, value});
        else if (!page->write_words_direct(address, {value}))
            return false;
        return page_done();
    }

    // The engineer sets LOW to value on the register page and writes the
    // field (the write may wait for its turn).
    bool low_clicked(quint32 value)
    {
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        low->get_value_control()->set_value(value);
        return rig->layout()->write_fields({low}, true);
    }

    // C holds 0x80 and was read; the board answers latency_ms late; the
    // engineer writes LOW = 1, then LOW = 2 (the second waits for the
    // first's answer, as it builds on it). False when a step failed.
    bool set_up_with_two_low_writes(int latency_ms)
    {
        if (!set_up(0x80))
            return false;
        rig->board()->set_latency(latency_ms);
        return low_clicked(1) && low_clicked(2);
    }

    // low_clicked, then waits until the queue is idle.
    bool low_written(quint32 value) { return low_clicked(value) && qv_drain_comm(rig->comm(), k_wait); }

    static void add_ways_rows()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"pair file", "direct write", "layout job"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

private slots:
    void init() { rig = std::make_unique<CQvChipPagesRig>(); }

    void cleanup()
    {
        page.reset();
        rig.reset();
    }

    // C holds 0x00 and was read. The engineer loads a register-pair file on
    // the bootloader page (or writes one word there directly, or a job of the
    // layout's kind does) that puts 0x50 into C (HIGH = 5); then sets LOW to
    // 3 on the register page and writes the field. The field's write is
    // built on what the chip holds: 0x53. (A field write built on the value
    // the page read before the file sends 0x03 and undoes the file's HIGH.)
    void a_field_write_after_a_pair_file_builds_on_the_file_s_value_data() { add_ways_rows(); }

    void a_field_write_after_a_pair_file_builds_on_the_file_s_value()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(0x00));
        QVERIFY(boot_page_writes(how, 0x105, 0x50));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x50u);
        QVERIFY(low_written(3));
        check_c_requests(QStringLiteral("W50 W53"), 0x53u);
    }

    // C holds 0x80 and was read; the board answers 20 ms late. The engineer
    // writes LOW = 1, then LOW = 2 (the second waits for the first's
    // answer, as it builds on it), then loads a register-pair file (or
    // writes directly, or a job of the layout's kind writes) that puts 0x77
    // into C. The chip takes the actions in the order they were made and
    // ends at the file's 0x77; the page shows what the chip holds.
    void a_pair_file_loaded_after_field_writes_goes_out_after_them_data() { add_ways_rows(); }

    void a_pair_file_loaded_after_field_writes_goes_out_after_them()
    {
        QFETCH(QString, how);
        QVERIFY(set_up_with_two_low_writes(20));
        QVERIFY(boot_page_writes(how, 0x105, 0x77));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        check_c_requests(QStringLiteral("W81 W82 W77"), 0x77u);
    }

    // C was read as 0x00; the chip then holds 0x50 (the page has not heard
    // of it). A read of C by a job of the layout's kind on the bootloader
    // page tells the register page what the chip holds, and the field write
    // after it builds on that: 0x53.
    void a_read_on_the_bootloader_page_tells_the_register_page()
    {
        QVERIFY(set_up(0x00));
        rig->board()->set_register_value(k_dev, 0x105, 0x50);
        page->send_template_job(layout_job(QV_STEP_READ_REGS, 0x105, 0), {0, 0x105});
        QVERIFY(page_done());
        QCOMPARE(rig->reg(QStringLiteral("C"))->get_last_value(), 0x50u);
        QVERIFY(low_written(3));
        QCOMPARE(requests_at(*rig->board(), 0x105).join(' '), QStringLiteral("R W53"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x53u);
    }

    // C holds 0x80 and was read; the board answers 300 ms late. The
    // engineer writes LOW = 1 and LOW = 2 (the second waits for the first's
    // answer), then loads a register-pair file on the bootloader page that
    // puts 0x77 into C: its job waits its turn behind both. While it waits,
    // the board is unplugged, or the bootloader page is closed. The page's
    // operation ends and lets the board go (a stopped file says so); 0x77
    // never reaches the chip, and the register page shows what the chip
    // holds.
    void a_boot_job_waiting_its_turn_ends_with_the_link_or_the_page_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"unplugged", "page closed"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void a_boot_job_waiting_its_turn_ends_with_the_link_or_the_page()
    {
        QFETCH(QString, how);
        QVERIFY(set_up_with_two_low_writes(300));
        page->write_pairs({{0x105, 0x77}});
        QVERIFY(page->is_busy());
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        if (how == QLatin1String("unplugged")) {
            rig->board()->unplug();
            QVERIFY2(wait_for([&]() { return !page->is_busy(); }, k_wait), "the page's operation never ended");
            QVERIFY(qv_drain_comm(rig->comm(), k_wait));
            QVERIFY(!page->is_board_busy());
            QCOMPARE(page->pane_count(QStringLiteral("Write pairs stopped at addr = 0x0105")), 1);
            QVERIFY(rig->board()->register_value(k_dev, 0x105) != 0x77u);
            return;
        }
        page.reset();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        rig->board()->set_latency(0);
        QCOMPARE(requests_at(*rig->board(), 0x105).join(' '), QStringLiteral("W81 W82"));
        QCOMPARE(c->get_last_value(), 0x82u);
        QVERIFY(low_written(5));
        check_c_holds(0x85u);
    }

    // C holds 0x80 and was read; the board answers 200 ms late. The
    // engineer loads a register-pair file whose first pair reaches a
    // register no page shows (0x200) and whose second puts 0x77 into C;
    // while the first pair is on its way, the engineer sets LOW to 3 and
    // writes the field. The chip takes the actions in the order they were
    // made: the file's 0x77, then the field on it (0x73); the engineer's
    // later write is not undone by the earlier file.
    void a_field_write_made_while_a_pair_file_runs_goes_after_the_file_s_pair()
    {
        QVERIFY(set_up(0x80));
        rig->board()->set_latency(200);
        page->write_pairs({{0x200, 0x11}, {0x105, 0x77}});
        QVERIFY(page->is_busy());
        QVERIFY(low_clicked(3));
        QVERIFY(wait_for([&]() { return !page->is_busy(); }, k_wait));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        check_c_requests(QStringLiteral("W77 W73"), 0x73u);
    }

    // C holds 0x80 and was read; the board answers 200 ms late. The
    // engineer loads a register-pair file that writes C twice (0x50, then
    // 0x60), straight after each other or with a pair on a register no page
    // shows between them; once the file's job of pair `clicked` went out,
    // the engineer sets LOW to 3 and writes the field. The file runs in one
    // turn on C: the field write goes after its last pair and builds on it
    // (0x63), on the chip and the page. (Taken between the file's jobs, it
    // would be undone by the file's later pair.)
    void a_field_write_while_a_pair_file_runs_builds_on_its_last_pair_data()
    {
        QTest::addColumn<QvPairs>("pairs");
        QTest::addColumn<int>("clicked");
        const QPair<quint32, quint32> first(0x105, 0x50);
        const QPair<quint32, quint32> other(0x200, 0x11);
        const QPair<quint32, quint32> last(0x105, 0x60);
        QTest::newRow("during the first pair") << QvPairs{first, last} << 0;
        QTest::newRow("during a pair between") << QvPairs{first, other, last} << 1;
    }

    void a_field_write_while_a_pair_file_runs_builds_on_its_last_pair()
    {
        QFETCH(QvPairs, pairs);
        QFETCH(int, clicked);
        QVERIFY(set_up(0x80));
        rig->board()->set_latency(200);
        page->write_pairs(pairs);
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > clicked; }, k_wait));
        QVERIFY(low_clicked(3));
        QVERIFY(wait_for([&]() { return !page->is_busy(); }, k_wait));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(requests_at(*rig->board(), 0x105).join(' '), QStringLiteral("W50 W60 W63"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x63u);
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        QCOMPARE(c->get_last_value(), 0x63u);
        QCOMPARE(c->get_value(), 0x63u);
    }

    // C holds 0x80 and was read; the board answers 200 ms late. The
    // engineer loads a register-pair file whose first pair reaches a
    // register no page shows (0x200) and whose second puts 0x77 into C;
    // once the first pair went out, the engineer sets LOW to 3 and writes
    // the field, which waits behind the file's turn on C. The file ends
    // before its pair on C: the first pair fails (its answers go missing
    // until the queue gives up), the board is unplugged, or the bootloader page is
    // closed. The file's turn ends with it: the field write is free to go
    // (it reaches the chip, built on what C holds: 0x83, while the board
    // is there), and 0x77 never reaches the chip.
    void a_pair_file_that_ends_early_lets_its_turn_go_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"pair fails", "unplugged", "page closed"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void a_pair_file_that_ends_early_lets_its_turn_go()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(0x80));
        rig->board()->set_latency(200);
        if (how == QLatin1String("pair fails"))
            rig->board()->drop_answers(4);
        page->write_pairs({{0x200, 0x11}, {0x105, 0x77}});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        QVERIFY(low_clicked(3));
        QVERIFY2(!c->may_send_now(false), "the field write did not wait for the file");
        if (how == QLatin1String("unplugged"))
            rig->board()->unplug();
        else if (how == QLatin1String("page closed"))
            page.reset();
        QVERIFY(wait_for([&]() { return page == nullptr || !page->is_busy(); }, k_wait));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QVERIFY2(wait_for([&]() { return c->may_send_now(true); }, k_wait), "C's order stays held");
        QVERIFY(!requests_at(*rig->board(), 0x105).contains(QStringLiteral("W77")));
        if (how == QLatin1String("unplugged"))
            return;
        check_c_holds(0x83u);
    }

    // C holds 0x80 and was read; the board answers 50 ms late. A job of the
    // layout's kind writes 0x01 into C and reads C back as a status; its
    // status check polls C until it reads 0, then writes 0x40 into C. Once
    // the job went out, the engineer sets LOW to 3 and writes the field;
    // after a few polls the chip clears C. The polls and the check's write
    // go out in the job's turn, ahead of the field write that waits behind
    // it (which holds none of them up), and the field write builds on the
    // check's write: 0x43.
    void a_status_check_goes_on_in_its_job_s_turn()
    {
        QVERIFY(set_up(0x80));
        rig->board()->set_latency(50);
        const SQvBootOperation status = layout_job(QV_STEP_READ_REGS, 0x105, 0).operations.first();
        SQvBootJobTemplate action = layout_job(QV_STEP_WRITE_REGS, 0x105, 0x01);
        action.operations.append(status);
        action.on_end = &CQvBootLoaderMoudle::check_1;
        SQvBootJobTemplate check;
        check.operations = {status, layout_job(QV_STEP_WRITE_REGS, 0x105, 0x40).operations.first()};
        page->m_templates[1] = check;
        page->send_template_job(action, {0x105, 0x01});
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        QVERIFY(low_clicked(3));
        QVERIFY(wait_for([&]() { return requests_at(*rig->board(), 0x105).count(QStringLiteral("R")) >= 3; }, k_wait));
        rig->board()->set_register_value(k_dev, 0x105, 0x00);
        QVERIFY(page_done());
        QCOMPARE(page->pane_count(QStringLiteral("[Error]")), 0);
        const QStringList writes = requests_at(*rig->board(), 0x105).filter(QRegularExpression(QStringLiteral("^W")));
        QCOMPARE(writes.join(' '), QStringLiteral("W1 W40 W43"));
        check_c_holds(0x43u);
    }

    // The board answers 150 ms late; the engineer writes LOW twenty times
    // (each write waits for the one before it), then the bootloader page
    // writes 0x77 into C from a register-pair file (or directly, or a job of
    // the layout's kind): its job waits its turn far longer than its own
    // watchdog (4 sendings x 500 ms + 1 s). Waiting is no failure: the job
    // goes out after the writes, nothing is reported stopped, and the chip
    // and the page end at 0x77.
    void a_long_wait_for_its_turn_does_not_stop_the_boot_job_data() { add_ways_rows(); }

    void a_long_wait_for_its_turn_does_not_stop_the_boot_job()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(0x80));
        rig->board()->set_latency(150);
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        for (quint32 value = 1; value <= 20; ++value) {
            low->get_value_control()->set_value(value & 0xF);
            QVERIFY(rig->layout()->write_fields({low}, true));
        }
        QVERIFY(boot_page_writes(how, 0x105, 0x77));
        QVERIFY(qv_drain_comm(rig->comm(), 60000));
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        check_c_holds(0x77u);
    }

    // C holds 0x80 and was read; the board answers 150 ms late. The
    // engineer clicks Read on C twenty-five times (reads wait for nothing:
    // they are all on the queue at once), then loads a register-pair file
    // that puts 0x77 into C. Its job waits behind the reads longer than its
    // watchdog (4 sendings x 500 ms + 1 s) though each of them is answered
    // in time; it then goes out and the chip takes 0x77. The file is not
    // reported stopped while the chip and the page take its write.
    void a_boot_job_behind_queued_reads_is_not_reported_stopped()
    {
        QVERIFY(set_up(0x80));
        rig->board()->set_latency(150);
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        for (int i = 0; i < 25; ++i)
            c->read_on_clicked(false);
        page->write_pairs({{0x105, 0x77}});
        QVERIFY(wait_for([&]() { return !page->is_busy(); }, 30000));
        QVERIFY(qv_drain_comm(rig->comm(), 30000));
        check_c_holds(0x77u);
        QCOMPARE(page->pane_lines().filter(QStringLiteral("stopped")).join(' '), QString());
        QCOMPARE(page->pane_count(QStringLiteral("[Write]")), 1);
    }

    // C holds 0x80 and was read; the board answers 300 ms late. The
    // bootloader page writes 0x77 into C (a register-pair file, directly, or
    // a job of the layout's kind) and is closed while the write is on its
    // way; the chip takes 0x77. The engineer then sets LOW to 5 and writes
    // the field: a write built on 0x80 (0x85) would undo the bits the file
    // set. The field write builds on what the chip holds (0x75), or sends
    // nothing until C is read again.
    void a_boot_write_whose_page_closed_on_its_way_is_no_base_for_a_field_write_data() { add_ways_rows(); }

    void a_boot_write_whose_page_closed_on_its_way_is_no_base_for_a_field_write()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(0x80));
        rig->board()->set_latency(300);
        if (how == QLatin1String("pair file"))
            page->write_pairs({{0x105, 0x77}});
        else if (how == QLatin1String("layout job"))
            page->send_template_job(layout_job(QV_STEP_WRITE_REGS, 0x105, 0x77), {0x105, 0x77});
        else
            QVERIFY(page->write_words_direct(0x105, {0x77}));
        QVERIFY(wait_for([&]() { return rig->board()->request_count() > 0; }, k_wait));
        page.reset();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x77u);
        rig->board()->set_latency(0);
        CQvChipRegField *low = rig->field(QStringLiteral("LOW"));
        low->get_value_control()->set_value(5);
        rig->layout()->write_fields({low}, true);
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        const quint32 chip = rig->board()->register_value(k_dev, 0x105);
        QVERIFY2(chip == 0x75u || chip == 0x77u, qPrintable(QString::number(chip, 16)));
        CQvChipRegister *c = rig->reg(QStringLiteral("C"));
        if (chip == 0x75u)
            QCOMPARE(c->get_last_value(), 0x75u);
    }

    // C holds 0x80 and was read; the board answers 20 ms late. The engineer
    // writes LOW = 1, then LOW = 2; then the bootloader page writes the two
    // words 0x11 0x77 directly from 0x104, the second of them into C. The
    // direct write waits for the field writes and the page shows what the
    // chip holds.
    void a_direct_write_of_several_words_takes_its_turn_on_each()
    {
        QVERIFY(set_up_with_two_low_writes(20));
        QVERIFY(page->write_words_direct(0x104, {0x11, 0x77}));
        QVERIFY(page_done());
        check_c_holds(0x77u);
    }

    // C holds 0x80 and was read. The bootloader page writes 0x77 into C (a
    // register-pair file, directly, or a job of the layout's kind) just as
    // the link drops: the page saw the link up and handed its job over,
    // the queue takes it after the reset and refuses it. The operation ends
    // (a stopped write says so) and lets the board go; the chip keeps 0x80.
    void a_boot_write_the_queue_refuses_as_it_arrives_ends_data() { add_ways_rows(); }

    void a_boot_write_the_queue_refuses_as_it_arrives_ends()
    {
        QFETCH(QString, how);
        QVERIFY(set_up(0x80));
        CQvCommOperate *comm = rig->comm();
        CQvThreadHold held(k_wait);
        QVERIFY(held.hold(comm));
        comm->reset(false);
        if (how == QLatin1String("pair file"))
            page->write_pairs({{0x105, 0x77}});
        else if (how == QLatin1String("layout job"))
            page->send_template_job(layout_job(QV_STEP_WRITE_REGS, 0x105, 0x77), {0x105, 0x77});
        else
            QVERIFY(page->write_words_direct(0x105, {0x77}));
        held.release();
        QVERIFY2(wait_for([&]() { return !page->is_busy(); }, 8000), "the operation never ended: the page stays busy");
        QVERIFY(qv_drain_comm(comm, k_wait));
        QVERIFY(!page->is_board_busy());
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 1);
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x80u);
    }

    // C holds 0x80 and was read; the board answers 150 ms late; registers
    // missing from the pages are made when an answer reaches them, as in the
    // launchers. The engineer loads a register-pair file: 0x106 = 0x11 (on
    // no page: its register is made when this pair's answer comes), C =
    // 0x77, 0x106 = 0x22. Once the first pair was answered, the engineer
    // runs a script that reads the two words from C
    // (read_regs_0x105_2_0x77,0x22): it waits behind the file on C. The
    // file's last pair reaches 0x106, where the script's read waits already
    // (the file held no place there at its start: the register was not
    // there). The file ends, the read runs after it and the chip holds 0x77,
    // 0x22; neither waits for the other for ever.
    void a_script_read_over_a_register_the_file_made_hangs_neither()
    {
        SScriptBesideFile run;
        QVERIFY2(run_script_during_the_file(run, QStringLiteral("read_regs_0x105_2_0x77,0x22")), qPrintable(run.error));
        CQvInterpreter &script = *run.script;
        QTextEdit &view = run.view;
        const bool ended = wait_for([&]() { return !page->is_busy() && !script.is_running(); }, k_wait);
        const QString chip = QStringLiteral("page busy %1, script running %2, chip 0x105=%3 0x106=%4")
                                 .arg(page->is_busy())
                                 .arg(script.is_running())
                                 .arg(rig->board()->register_value(k_dev, 0x105), 0, 16)
                                 .arg(rig->board()->register_value(k_dev, 0x106), 0, 16);
        QVERIFY2(ended, qPrintable(QStringLiteral("the file and the script wait for each other: ") + chip));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QCOMPARE(rig->board()->register_value(k_dev, 0x105), 0x77u);
        QCOMPARE(rig->board()->register_value(k_dev, 0x106), 0x22u);
        QVERIFY2(view.toPlainText().contains(QStringLiteral("0x0106=0x22")), qPrintable(view.toPlainText()));
    }

    // C holds 0x80 and was read; the board answers 150 ms late; registers
    // missing from the pages are made when an answer reaches them, as in the
    // launchers. The engineer loads a register-pair file: 0x106 = 0x11 (on
    // no page: its register is made when this pair's answer comes), C =
    // 0x77, 0x106 = 0x22. Once the first pair was answered, the engineer
    // runs a script that writes 0x33 to 0x106 (write_regs_0x106_1_0x33).
    // The engineer's write, made while the file runs, goes to the chip after
    // the file's last pair there: the chip ends at 0x33, as the script says.
    void a_script_write_on_a_register_the_file_made_is_not_undone_by_it()
    {
        SScriptBesideFile run;
        QVERIFY2(run_script_during_the_file(run, QStringLiteral("write_regs_0x106_1_0x33")), qPrintable(run.error));
        CQvInterpreter &script = *run.script;
        QTextEdit &view = run.view;
        QVERIFY(wait_for([&]() { return !page->is_busy() && !script.is_running(); }, k_wait));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait));
        QCOMPARE(page->pane_count(QStringLiteral("stopped")), 0);
        QVERIFY2(view.toPlainText().contains(QStringLiteral("Write: 0x0106=0x33")), qPrintable(view.toPlainText()));
        QCOMPARE(requests_at(*rig->board(), 0x106).join(' '), QStringLiteral("W11 W22 W33"));
        QCOMPARE(rig->board()->register_value(k_dev, 0x106), 0x33u);
        QCOMPARE(rig->reg_at(0x106)->get_last_value(), 0x33u);
    }
};

QTEST_MAIN(TestBootPairsOnRegisterPages)
#include "test_boot_pairs_on_register_pages.moc"
