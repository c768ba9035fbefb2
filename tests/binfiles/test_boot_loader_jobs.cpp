// The bootloader page's jobs against the simulated board's flash controller
// through the real queue, adapter and link: a file write end to end, the
// status poll and its time-out, the operations of the buttons, the direct
// write, and how a failure, a refused job or a lost answer stops an
// operation without a hang and without a chip marked valid.
#include "boot_page_fixture.h"

#include "core/convert.h"
#include "support/wait_until.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

namespace {

QList<quint32> image_words(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<quint32> words;
    for (int i = 0; i < count; ++i)
        words << random.generate();
    return words;
}

// Controls of the page that reach a 64-word image at 0 (sector 0 and the
// word given), and a one-word boot image picked for Update, which the page
// would write at 0. False when the file could not be made or picked.
bool aim_at_the_image(CTestBootPage *page, const QTemporaryDir &dir, quint32 word)
{
    page->m_edits.value("txt_erase_addr")->set_value(0);
    page->m_spin_boxes.value("spin_erase_num")->set_value(1);
    page->m_edits.value("txt_single_operation_addr")->set_value(word);
    page->m_edits.value("txt_block_operation_addr")->set_value(word);
    page->m_spin_boxes.value("spin_block_operation_num")->set_value(2);
    QFile hex(dir.filePath("boot.hex"));
    if (!hex.open(QIODevice::WriteOnly))
        return false;
    hex.write(":0400000001020304F2\n:00000001FF\n");
    hex.close();
    page->m_boot_check = CQvBootLoaderMoudle::calc_check_value({0x04030201}, k_check_base);
    return page->select_file("cmb_configuraion_files", "btn_update_configuraion_file", hex.fileName());
}

// Starts the write of a 64-word image at 0 and holds it between two of its
// jobs, after the fifth word: the queue has ended one and the page has not
// yet heard of it. False when it did not get there in time.
bool hold_a_file_write(SBootBench &bench, CTestBootPage *page, const QList<quint32> &words)
{
    // Answers slow enough that the write does not end between two looks.
    bench.board.set_latency(5);
    return page->write_file(0x0, words)
           && wait_for([&bench]() { return board_writes(bench.board, k_fcmd).count(2) >= 5; })
           && qv_wait_without_events([&bench]() { return bench.comm->is_idle(); }, k_wait_ms);
}

// The write of hold_a_file_write went on alone: 32 sector erases and 64
// programs, the key opened once and closed once, the image whole under its
// check code.
void check_the_write_ran_alone(const SBootBench &bench, const QList<quint32> &words)
{
    QList<quint32> commands = QVector<quint32>(32, 3).toList();
    commands << QVector<quint32>(64, 2).toList();
    QCOMPARE(board_writes(bench.board, k_fcmd), commands);
    QCOMPARE(board_writes(bench.board, k_fkey), (QList<quint32>{0x5A5A, 0}));
    QCOMPARE(bench.board.flash_words(0x0, 64), words);
    QCOMPARE(bench.board.register_value(k_flash_device, k_fchk),
             CQvBootLoaderMoudle::calc_check_value(words, k_check_base));
}

// One "System busy!" box was asked for.
void check_one_busy_box(const SQvSeamScript &seam)
{
    QCOMPARE(seam.asked.size(), 1);
    QCOMPARE(seam.asked.first().kind, CQvDialogSeam::EKind::Critical);
    QCOMPARE(seam.asked.first().title, QString("Error"));
    QCOMPARE(seam.asked.first().text, QString("System busy!"));
}

}  // namespace

class TestBootLoaderJobs : public QObject
{
    Q_OBJECT

private slots:
    void file_write_end_to_end();
    void failure_stops_the_file_write_data();
    void failure_stops_the_file_write();
    void file_write_refusals_data();
    void file_write_refusals();
    void status_poll_times_out();
    void erase_sector_button_data();
    void erase_sector_button();
    void erase_chip_button();
    void full_log_after_a_job_end_data();
    void full_log_after_a_job_end();
    void single_and_block_reads();
    void block_read_while_the_queue_is_busy();
    void a_job_takes_the_count_its_box_shows_data();
    void a_job_takes_the_count_its_box_shows();
    void single_writes_data();
    void single_writes();
    void direct_write_steps_data();
    void direct_write_steps();
    void direct_write_within_the_address_data();
    void direct_write_within_the_address();
    void direct_write_reports_its_end_data();
    void direct_write_reports_its_end();
    void progress_lines_replace_each_other();
    void jobs_that_cannot_run_data();
    void jobs_that_cannot_run();
    void watchdog_counts_the_job_s_own_steps();
    void register_pairs();
    void pairs_through_a_pointer_register_data();
    void pairs_through_a_pointer_register();
    void a_direct_write_from_the_data_register_stays_on_it_data();
    void a_direct_write_from_the_data_register_stays_on_it();
    void soc_commands_leave_the_map_alone();
    void second_operation_while_one_runs_data();
    void second_operation_while_one_runs();
    void words_outside_the_memory_data();
    void words_outside_the_memory();
    void a_second_page_is_refused_data();
    void a_second_page_is_refused();
    void the_board_is_free_after_every_end_data();
    void the_board_is_free_after_every_end();
    void words_come_from_the_arguments_data();
    void words_come_from_the_arguments();
    void every_check_gets_its_full_count_data();
    void every_check_gets_its_full_count();
    void one_answer_lost_or_late_in_a_file_write_data();
    void one_answer_lost_or_late_in_a_file_write();
    void a_flaky_board_never_gets_a_wrong_image_marked_valid_data();
    void a_flaky_board_never_gets_a_wrong_image_marked_valid();
};

void TestBootLoaderJobs::file_write_end_to_end()
{
    SBootBench bench;
    // The board answers at once; a time-out of its own keeps a starved test
    // process from missing four answers in a row and stopping the write.
    bench.params["timeout"] = 2000;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    const QList<quint32> words = image_words(1024, 33);
    QVERIFY(page->write_file(0x0, words));

    // The closing job is the last one: the key goes back to 0. About 3,000
    // exchanges with the board: a loaded machine under the sanitizers needs
    // well over a minute for them.
    BOOT_WAIT_COMPARE(board_writes(bench.board, k_fkey), (QList<quint32>{0x5A5A, 0}), 2 * k_wait_ms);
    QCOMPARE(bench.board.flash_words(0x0, 1024), words);
    const quint32 code = CQvBootLoaderMoudle::calc_check_value(words, k_check_base);
    QCOMPARE(bench.board.register_value(k_flash_device, k_fchk), code);
    QCOMPARE(bench.board.register_value(k_flash_device, k_fchken), 1u);
    // Sectors erased first, then one program per word.
    QList<quint32> commands = board_writes(bench.board, k_fcmd);
    QCOMPARE(commands.size(), 32 + 1024);
    QCOMPARE(commands.mid(0, 32), QList<quint32>(QVector<quint32>(32, 3).toList()));
    QCOMPARE(commands.mid(32), QList<quint32>(QVector<quint32>(1024, 2).toList()));

    BOOT_WAIT_COMPARE(page->pane_count("[Write]: Check code addr"), 1, k_wait_ms);
    const QStringList lines = page->pane_lines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QString("[Erase steps]: start addr = 0x00000000, progress(32/32)."));
    QCOMPARE(lines.at(1), QString("[Write steps]: start addr = 0x00000000, progress(1024/1024)."));
    QCOMPARE(lines.at(2), QString("[Write]: Check code enable addr = 0x40020010, Data = 0x00000001."));
    QCOMPARE(lines.at(3),
             QString("[Write]: Check code addr = 0x40020014, Data = %1.").arg(value_to_hex_text(32, code, true)));
}

void TestBootLoaderJobs::failure_stops_the_file_write_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("no answer") << int(EQvSimFlashFault::NoAnswer);
    QTest::newRow("corrupted answers") << int(EQvSimFlashFault::CorruptAnswer);
    QTest::newRow("unplugged") << int(EQvSimFlashFault::Unplug);
}

void TestBootLoaderJobs::failure_stops_the_file_write()
{
    QFETCH(int, fault);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    // The fifth program command (the word at 0x10) fails.
    bench.board.set_flash_fault(EQvSimFlashFault(fault), 5);
    const QList<quint32> words = image_words(64, 7);
    QVERIFY(page->write_file(0x0, words));

    BOOT_WAIT_COMPARE(page->pane_count("[Error]: Write file stopped at addr = 0x00000010."), 1, k_wait_ms);
    const int requests = bench.board.requests().size();
    QVERIFY(bench.drain());
    // Nothing more of it was sent: no further word, no check code, no
    // closing job; one red line.
    QCOMPARE(bench.board.requests().size(), requests);
    QCOMPARE(page->pane_count("[Error]"), 1);
    QCOMPARE(bench.board.flash_words(0x0, 4), words.mid(0, 4));
    QCOMPARE(bench.board.flash_word(0x14), 0xFFFFFFFFu);
    QVERIFY(board_writes(bench.board, k_fchk).isEmpty());
    QVERIFY(board_writes(bench.board, k_fchken).isEmpty());
    QCOMPARE(board_writes(bench.board, k_fkey), QList<quint32>{0x5A5A});
}

void TestBootLoaderJobs::file_write_refusals_data()
{
    QTest::addColumn<quint8>("data_bytes");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("firmware_area");

    const QString unsuitable = "The start address is not suitable for the updated file, please check the address.";
    QTest::newRow("2-byte data") << quint8(2) << 0u << 16 << "The data width 2 does not fit 4-byte flash words."
                                 << true;
    QTest::newRow("no kind for the size") << quint8(4) << 0x1000u << 0x7C01 << unsuitable << true;
    QTest::newRow("no words") << quint8(4) << 0x0u << 0 << unsuitable << true;
    QTest::newRow("start outside the kind's range") << quint8(4) << 0x1000u << 16 << unsuitable << true;
    // The Boot range ends at 0xFFC; the Firmware area erases one sector.
    QTest::newRow("boot image running into the firmware") << quint8(4) << 0xF80u << 64 << unsuitable << true;
    QTest::newRow("two words from the last boot word") << quint8(4) << 0xFFCu << 2 << unsuitable << true;
    QTest::newRow("firmware beyond its erased sector") << quint8(4) << 0x1000u << 0x401 << unsuitable << true;
    QTest::newRow("firmware without an image area") << quint8(4) << 0x1000u << 0x401 << unsuitable << false;
    // The controller would align every word down by 2 bytes.
    QTest::newRow("start between two words") << quint8(4) << 0x2u << 16 << unsuitable << true;
}

void TestBootLoaderJobs::file_write_refusals()
{
    QFETCH(quint8, data_bytes);
    QFETCH(quint32, start);
    QFETCH(int, words);
    QFETCH(QString, line);
    QFETCH(bool, firmware_area);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page(true, data_bytes);
    if (!firmware_area)
        page->m_image_areas.removeLast();
    QVERIFY(!page->write_file(start, image_words(words, 1)));
    BOOT_WAIT_COMPARE(page->pane_lines(), QStringList{line}, k_wait_ms);
    QVERIFY(bench.drain());
    QVERIFY(bench.board.requests().isEmpty());
}

void TestBootLoaderJobs::status_poll_times_out()
{
    SBootBench bench;
    QVERIFY(bench.link(100));
    CTestBootPage *page = bench.make_page();
    // 100 busy answers in a row: the action's own status read and 99 polls.
    page->findChild<QPushButton *>("btn_erase_chip")->click();
    BOOT_WAIT_COMPARE(page->pane_count("[Error]: Erase chip stopped at addr = 0x00000000."), 1, k_wait_ms);
    QCOMPARE(page->pane_count("[Error]: check time out."), 1);
    QCOMPARE(board_reads(bench.board, k_fstat), 100);

    // The counter started again from 0: 99 busy answers pass, also for the
    // erase-chip check that does not reset it itself.
    SQvSimFlashController controller;
    controller.dev_addr = k_flash_device;
    controller.busy_polls = 99;
    bench.board.set_flash_controller(controller);
    bench.board.clear_history();
    page->findChild<QPushButton *>("btn_erase_chip")->click();
    // Action read, 98 busy polls, the ready poll and the final read.
    BOOT_WAIT_COMPARE(board_reads(bench.board, k_fstat), 101, k_wait_ms);
    QVERIFY(bench.drain());
    QCOMPARE(board_reads(bench.board, k_fstat), 101);
    QCOMPARE(page->pane_count("[Error]"), 2);
    QCOMPARE(page->pane_count("*Erase Chip*"), 2);
}

void TestBootLoaderJobs::erase_sector_button_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QStringList>("notes");

    QTest::newRow("three sectors, one job each")
        << 3 << QList<quint32>{0x1000, 0x1080, 0x1100}
        << QStringList{"1[Erase]: Addr = 0x00001000.", "2[Erase]: Addr = 0x00001080.", "3[Erase]: Addr = 0x00001100."};
    QTest::newRow("one sector from the controls")
        << 1 << QList<quint32>{0x1000} << QStringList{"1[Erase]: Addr = 0x00001000."};
    QTest::newRow("no count: one sector, record of 0")
        << 0 << QList<quint32>{0x1000} << QStringList{"0[Erase]: Addr = 0x00001000."};
}

void TestBootLoaderJobs::erase_sector_button()
{
    QFETCH(int, count);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QStringList, notes);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    for (quint32 address = 0x1000; address < 0x1200; address += 4)
        bench.board.set_flash_word(address, 0);
    page->m_edits.value("txt_erase_addr")->set_value(0x1000);
    page->m_spin_boxes.value("spin_erase_num")->set_value(quint32(count));
    page->findChild<QPushButton *>("btn_erase_sector")->click();

    QStringList expected{"**********************Erase Sector**********************"};
    expected << notes;
    BOOT_WAIT_COMPARE(page->pane_lines(), expected, k_wait_ms);
    QCOMPARE(board_writes(bench.board, 0x40020000), addresses);
    QCOMPARE(board_writes(bench.board, k_fcmd), QList<quint32>(QVector<quint32>(addresses.size(), 3).toList()));
    for (quint32 sector : addresses)
        QCOMPARE(bench.board.flash_words(sector, 32), QList<quint32>(QVector<quint32>(32, 0xFFFFFFFF).toList()));
    QCOMPARE(bench.board.flash_word(0x1000 + 128 * quint32(addresses.size())), 0u);
}

void TestBootLoaderJobs::erase_chip_button()
{
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    bench.board.set_flash_word(0x40, 0);
    // Without a status check the end handler says so.
    page->m_templates[12].on_end = &CQvBootLoaderMoudle::erase_chip_on_finished;
    page->findChild<QPushButton *>("btn_erase_chip")->click();
    BOOT_WAIT_COMPARE(
        page->pane_lines(),
        (QStringList{"**********************Erase Chip**********************", "[Erase]:  Erase chip success!"}),
        k_wait_ms);
    QCOMPARE(bench.board.flash_word(0x40), 0xFFFFFFFFu);
    QCOMPARE(board_writes(bench.board, k_fcmd), QList<quint32>{4});
}

void TestBootLoaderJobs::full_log_after_a_job_end_data()
{
    QTest::addColumn<bool>("close");

    // The question runs the event loop: the window may close meanwhile,
    // taking the page with it, or the engineer answers after the job's
    // time; the job's end is over before the question comes.
    QTest::newRow("the window closes") << true;
    QTest::newRow("answered after a while") << false;
}

void TestBootLoaderJobs::full_log_after_a_job_end()
{
    QFETCH(bool, close);
    QTemporaryDir folder;
    const QString path = folder.filePath("log.txt");
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    page->m_templates[12].on_end = &CQvBootLoaderMoudle::erase_chip_on_finished;
    SQvSeamScript seam;
    seam.answer = [&](const CQvDialogSeam::SRequest &request) -> QVariant {
        if (request.kind == CQvDialogSeam::EKind::SaveFile)
            return path;
        if (close) {
            bench.page.reset();
            return int(QMessageBox::No);
        }
        // As the box's own event loop would, until the operation is over.
        wait_for([&bench]() { return !bench.page->is_busy(); });
        return int(QMessageBox::Yes);
    };
    seam.install();

    // The erase's banner fills the pane; the end's line asks.
    const QStringList lines = numbered_lines(65534);
    page->m_log_pane->setPlainText(lines.join('\n'));
    page->findChild<QPushButton *>("btn_erase_chip")->click();
    BOOT_WAIT_VERIFY(!seam.asked.isEmpty() && bench.comm->is_idle() && (!bench.page || !bench.page->is_busy()),
                     k_wait_ms);
    QVERIFY(bench.drain());

    QCOMPARE(log_questions(seam.asked), 1);
    if (close) {
        QVERIFY(!bench.page);
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).split('\n'),
             lines + QStringList{"**********************Erase Chip**********************"});
    QCOMPARE(page->pane_lines(), QStringList{"[Erase]:  Erase chip success!"});
    QCOMPARE(bench.board.flash_word(0x40), 0xFFFFFFFFu);
}

void TestBootLoaderJobs::single_and_block_reads()
{
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    SQvSeamScript seam;
    seam.install();
    bench.board.set_flash_word(0x100, 0x11223344);
    bench.board.set_flash_word(0x200, 0xA0);
    bench.board.set_flash_word(0x204, 0xA1);
    bench.board.set_flash_word(0x208, 0xA2);

    page->m_edits.value("txt_single_operation_addr")->set_value(0x100);
    page->findChild<QPushButton *>("btn_single_read")->click();
    BOOT_WAIT_COMPARE(page->pane_count("1[Read]: Addr = 0x00000100, Data = 0x11223344."), 1, k_wait_ms);
    BOOT_WAIT_COMPARE(page->m_edits.value("txt_single_operation_data")->value(), 0x11223344u, k_wait_ms);
    BOOT_WAIT_VERIFY(bench.comm->is_idle() && !page->is_busy(), k_wait_ms);

    page->m_edits.value("txt_block_operation_addr")->set_value(0x200);
    page->m_spin_boxes.value("spin_block_operation_num")->set_value(3);
    page->findChild<QPushButton *>("btn_block_read")->click();
    BOOT_WAIT_COMPARE(
        page->pane_lines().mid(2),
        (QStringList{"**********************Block Read**********************",
                     "1[Read]: Addr = 0x00000200, Data = 0x000000A0.", "2[Read]: Addr = 0x00000204, Data = 0x000000A1.",
                     "3[Read]: Addr = 0x00000208, Data = 0x000000A2."}),
        k_wait_ms);
    QCOMPARE(page->pane_lines().first(), QString("**********************Single Read**********************"));

    // A block of one word is filled from the controls.
    bench.board.clear_history();
    page->m_spin_boxes.value("spin_block_operation_num")->set_value(1);
    BOOT_WAIT_VERIFY(bench.comm->is_idle() && !page->is_busy(), k_wait_ms);
    page->findChild<QPushButton *>("btn_block_read")->click();
    BOOT_WAIT_COMPARE(page->pane_lines().last(), QString("1[Read]: Addr = 0x00000200, Data = 0x000000A0."), k_wait_ms);
    QCOMPARE(board_writes(bench.board, 0x40020000), QList<quint32>{0x200});
}

void TestBootLoaderJobs::a_job_takes_the_count_its_box_shows_data()
{
    QTest::addColumn<QString>("box");
    // The count box's settings in the layout.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("typed");

    const QByteArray from_0 = R"(min="0" max="8192" start="0")";
    const QByteArray from_1 = R"(min="1" max="8192" start="0")";
    const QByteArray from_1_at_raw_2 = R"(min="1" max="8192" start="2")";
    QTest::newRow("words from 0, 3 typed") << "spin_block_operation_num" << from_0 << "3";
    QTest::newRow("words from 1, 3 typed") << "spin_block_operation_num" << from_1 << "3";
    QTest::newRow("words from 1 at raw 2, 3 typed") << "spin_block_operation_num" << from_1_at_raw_2 << "3";
    const QByteArray sectors_from_0 = R"(min="0" max="1024" start="0")";
    QTest::newRow("sectors from 0, 3 typed") << "spin_erase_num" << sectors_from_0 << "3";
    QTest::newRow("sectors from 1, 3 typed")
        << "spin_erase_num" << QByteArray(sectors_from_0).replace("min=\"0\"", "min=\"1\"") << "3";
    QTest::newRow("sectors from 1 at raw 2, 3 typed")
        << "spin_erase_num" << QByteArray(R"(min="1" max="1024" start="2")") << "3";
}

// A count typed into the box of Block Read (words) or Erase Sector
// (sectors), committed with Return, then the button: as many words are read
// or sectors erased as the box shows.
void TestBootLoaderJobs::a_job_takes_the_count_its_box_shows()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, settings);
    QFETCH(QString, typed);
    const bool erase = box == QLatin1String("spin_erase_num");
    QTemporaryDir folder;
    const QByteArray shipped = erase ? R"(min="0" max="1024" start="0")" : R"(min="0" max="8192" start="0")";
    const QString layout = boot_layout_with(folder, shipped, settings);
    QVERIFY(!layout.isEmpty());
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page(true, 4, 42, layout);
    SQvSeamScript seam;
    seam.install();
    for (quint32 address = 0x1000; address < 0x1200; address += 4)
        bench.board.set_flash_word(address, 0);
    page->m_edits.value(erase ? "txt_erase_addr" : "txt_block_operation_addr")->set_value(0x1000);
    CQvIntSpinBox *count = page->m_spin_boxes.value(box);
    QVERIFY(count != nullptr);
    QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(count, typed);
    QTest::keyClick(count, Qt::Key_Return);
    QCOMPARE(count->text(), typed);
    bench.board.clear_history();
    page->findChild<QPushButton *>(erase ? "btn_erase_sector" : "btn_block_read")->click();
    BOOT_WAIT_VERIFY(bench.comm->is_idle() && !page->is_busy(), k_wait_ms);
    const int done = erase ? board_writes(bench.board, k_fcmd).count(3)
                           : page->pane_lines().filter("[Read]: Addr = ").size();
    QVERIFY2(done == typed.toInt(), qPrintable(QStringLiteral("the box shows %1, %2 %3:\n%4")
                                                   .arg(count->text())
                                                   .arg(done)
                                                   .arg(erase ? "sectors erased" : "words read")
                                                   .arg(page->pane_lines().join("\n"))));
}

void TestBootLoaderJobs::block_read_while_the_queue_is_busy()
{
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    SQvSeamScript seam;
    seam.install();
    bench.board.set_latency(100);
    post_job(bench.comm, blocker_job(5));
    BOOT_WAIT_VERIFY(!bench.comm->is_idle(), k_wait_ms);
    page->findChild<QPushButton *>("btn_block_read")->click();
    QCOMPARE(seam.asked.size(), 1);
    QCOMPARE(seam.asked.first().kind, CQvDialogSeam::EKind::Critical);
    QCOMPARE(seam.asked.first().title, QString("Error"));
    QCOMPARE(seam.asked.first().text, QString("System busy!"));
    QCOMPARE(seam.asked.first().buttons, int(QMessageBox::Ok));
    QVERIFY(page->pane_lines().isEmpty());
    bench.board.set_latency(0);
    BOOT_WAIT_VERIFY(bench.comm->is_idle(), k_wait_ms);
}

void TestBootLoaderJobs::single_writes_data()
{
    QTest::addColumn<quint32>("address");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint32>>("commands");

    QTest::newRow("flash: the sector is erased first") << 0x104u << true << QList<quint32>{3, 2};
    QTest::newRow("RAM: no erase") << 0x20000010u << true << QList<quint32>{2};
    QTest::newRow("erase would pass the end of flash: nothing") << 0x1FFC0u << false << QList<quint32>();
}

void TestBootLoaderJobs::single_writes()
{
    QFETCH(quint32, address);
    QFETCH(bool, ok);
    QFETCH(QList<quint32>, commands);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    bench.board.set_flash_word(address, 0);
    // The registers come from the controls, the note from the arguments.
    page->m_edits.value("txt_single_operation_addr")->set_value(address);
    page->m_edits.value("txt_single_operation_data")->set_value(0xCAFE0001);
    QCOMPARE(page->m_edits.value("txt_single_operation_addr")->value(), address);
    QCOMPARE(page->write_step(address, 0xCAFE0001), ok);
    if (!ok) {
        QVERIFY(bench.drain());
        QVERIFY(bench.board.requests().isEmpty());
        QVERIFY(page->pane_lines().isEmpty());
        return;
    }
    const QString note = QString("1[Write]: Addr = %1, Data = 0xCAFE0001.").arg(value_to_hex_text(32, address, true));
    BOOT_WAIT_COMPARE(page->pane_count(note), 1, k_wait_ms);
    QCOMPARE(board_writes(bench.board, k_fcmd), commands);
    QCOMPARE(bench.board.register_value(k_flash_device, k_fdata), 0xCAFE0001u);
    if (address < 0x20000)
        QCOMPARE(bench.board.flash_word(address), 0xCAFE0001u);
}

void TestBootLoaderJobs::direct_write_steps_data()
{
    QTest::addColumn<quint16>("limit");
    QTest::addColumn<quint8>("data_bytes");
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QList<quint32>>("counts");

    QTest::newRow("limit 42: 8, 8 and 4 words")
        << quint16(42) << quint8(4) << QList<quint32>{0x300, 0x320, 0x340} << QList<quint32>{8, 8, 4};
    QTest::newRow("limit 800: one step") << quint16(800) << quint8(4) << QList<quint32>{0x300} << QList<quint32>{20};
    QTest::newRow("2-byte data: 16 and 4 words")
        << quint16(42) << quint8(2) << QList<quint32>{0x300, 0x320} << QList<quint32>{16, 4};
    QTest::newRow("limit below one word: nothing") << quint16(13) << quint8(4) << QList<quint32>() << QList<quint32>();
    QTest::newRow("no data width: nothing") << quint16(42) << quint8(0) << QList<quint32>() << QList<quint32>();
}

void TestBootLoaderJobs::direct_write_steps()
{
    QFETCH(quint16, limit);
    QFETCH(quint8, data_bytes);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QList<quint32>, counts);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page(true, data_bytes == 0 ? 4 : data_bytes, limit);
    page->m_data_bytes = data_bytes;
    page->m_direct_write = true;
    const QList<quint32> words = image_words(20, 3);
    const bool ok = page->write_file(0x300, words);
    QCOMPARE(ok, !addresses.isEmpty());
    if (!ok) {
        BOOT_WAIT_COMPARE(
            page->pane_lines(),
            QStringList{QString("The frame limit %1 leaves no room for words of %2 bytes.").arg(limit).arg(data_bytes)},
            k_wait_ms);
        QVERIFY(bench.drain());
        QVERIFY(bench.board.requests().isEmpty());
        return;
    }
    BOOT_WAIT_COMPARE(board_accesses(bench.board).size(), addresses.size(), k_wait_ms);
    const QList<SBoardAccess> accesses = board_accesses(bench.board);
    const quint32 mask = data_bytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
    int offset = 0;
    for (int i = 0; i < accesses.size(); ++i) {
        QVERIFY(accesses.at(i).write);
        QCOMPARE(accesses.at(i).address, addresses.at(i));
        QCOMPARE(accesses.at(i).count, counts.at(i));
        QCOMPARE(accesses.at(i).value, words.at(offset) & mask);
        offset += int(counts.at(i));
    }
}

void TestBootLoaderJobs::direct_write_within_the_address_data()
{
    QTest::addColumn<quint8>("addr_bytes");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<QString>("refusal");
    // 20 words of 4 bytes: the last one 76 bytes after the first.
    QTest::newRow("2 bytes, last word at 0xFFFC") << quint8(2) << 0xFFB0u << QString();
    QTest::newRow("2 bytes, past 0xFFFF")
        << quint8(2) << 0xFFF0u << "The 20 words from 0xFFF0 pass the last address 0xFFFF, please check the address.";
    QTest::newRow("4 bytes, past 32 bits")
        << quint8(4) << 0xFFFFFFF0u
        << "The 20 words from 0xFFFFFFF0 pass the last address 0xFFFFFFFF, please check the address.";
}

// A direct write carries each block's first address in the address bytes,
// and the chip steps on from there: a run past the last address would go
// on at 0. It is refused whole, before anything is sent.
void TestBootLoaderJobs::direct_write_within_the_address()
{
    QFETCH(quint8, addr_bytes);
    QFETCH(quint32, start);
    QFETCH(QString, refusal);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page(true, 4, 800);
    page->m_addr_bytes = addr_bytes;
    page->m_direct_write = true;
    const QList<quint32> words = image_words(20, 3);
    QCOMPARE(page->write_file(start, words), refusal.isEmpty());
    if (refusal.isEmpty()) {
        BOOT_WAIT_COMPARE(board_accesses(bench.board).size(), 1, k_wait_ms);
        QCOMPARE(board_accesses(bench.board).first().address, start);
        QCOMPARE(board_accesses(bench.board).first().count, 20u);
        return;
    }
    BOOT_WAIT_COMPARE(page->pane_lines(), QStringList{refusal}, k_wait_ms);
    QVERIFY(bench.drain());
    QVERIFY(bench.board.requests().isEmpty());
}

void TestBootLoaderJobs::direct_write_reports_its_end_data()
{
    QTest::addColumn<int>("dropped");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("written") << 0 << QStringList{"Update hex file sucessfully"};
    QTest::newRow("no answer") << 4
                               << QStringList{"Failed to update hex file",
                                              "[Error]: Direct write stopped at addr = 0x00000320."};
}

void TestBootLoaderJobs::direct_write_reports_its_end()
{
    QFETCH(int, dropped);
    QFETCH(QStringList, lines);
    SBootBench bench;
    QVERIFY(bench.link());
    // Answers late enough to drop the ones of the second block in time.
    bench.params["timeout"] = 300;
    bench.board.set_latency(100);
    CTestBootPage *page = bench.make_page();
    page->m_direct_write = true;
    CQvPushButton *button = page->m_buttons.value("btn_update_configuraion_file");
    QVERIFY(button != nullptr);
    page->m_file_records.append({nullptr, button, "/tmp/firmware.v2.hex", {"/tmp/firmware.v2.hex"}});
    QVERIFY(page->write_file(0x300, image_words(20, 5)));
    // The answers to the second block go missing: all four sendings.
    BOOT_WAIT_COMPARE(board_accesses(bench.board).size(), 1, k_wait_ms);
    bench.board.drop_answers(dropped);
    bench.board.set_latency(0);
    BOOT_WAIT_COMPARE(page->pane_lines(), lines, k_wait_ms);
}

void TestBootLoaderJobs::progress_lines_replace_each_other()
{
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page(false);
    page->m_size_classes = {{"Firmware", 0, 0x1F000}};
    QVERIFY(page->write_file(0x1000, image_words(9, 9)));
    BOOT_WAIT_COMPARE(board_writes(bench.board, k_fkey), (QList<quint32>{0x5A5A, 0}), k_wait_ms);
    BOOT_WAIT_COMPARE(page->pane_lines(),
                      (QStringList{"[Erase steps]: start addr = 0x00001000, progress(1/1).",
                                   "[Write steps]: start addr = 0x00001000, progress(9/9)."}),
                      k_wait_ms);
    // A line of another kind goes below.
    BOOT_WAIT_VERIFY(!page->is_busy(), k_wait_ms);
    QVERIFY(page->erase_sectors(0x1000, 2));
    BOOT_WAIT_COMPARE(page->pane_lines(),
                      (QStringList{"[Erase steps]: start addr = 0x00001000, progress(1/1).",
                                   "[Write steps]: start addr = 0x00001000, progress(9/9).",
                                   "[Erase steps]: start addr = 0x00001000, progress(2/2)."}),
                      k_wait_ms);
}

void TestBootLoaderJobs::jobs_that_cannot_run_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("empty template") << "empty";
    QTest::newRow("no chip connection") << "chip";
    QTest::newRow("no link") << "link";
    QTest::newRow("no communication object") << "none";
}

void TestBootLoaderJobs::jobs_that_cannot_run()
{
    QFETCH(QString, why);
    SBootBench bench;
    QVERIFY(bench.link());
    if (why == "none")
        bench.close_comm();
    CTestBootPage *page = bench.make_page();
    if (why == "empty")
        page->m_templates[0] = SQvBootJobTemplate();
    else if (why == "chip")
        bench.comm->set_chip_connected(false);
    else if (why == "link")
        bench.comm->reset(false);
    BOOT_WAIT_VERIFY(why != "chip" || !bench.comm->is_chip_connected(), k_wait_ms);
    BOOT_WAIT_VERIFY(why != "link" || !bench.comm->is_link_established(), k_wait_ms);
    QVERIFY(page->read_step(0x100));
    if (why == "none") {
        QVERIFY(bench.drain());
        QVERIFY(page->pane_lines().isEmpty());
    } else {
        BOOT_WAIT_COMPARE(page->pane_lines(), QStringList{"[Error]: Single read stopped at addr = 0x00000100."},
                          k_wait_ms);
    }
    QVERIFY(bench.drain());
    QVERIFY(bench.board.requests().isEmpty());
    if (why == "empty")
        BOOT_WAIT_VERIFY(!bench.log.records().filter("invalid communication").isEmpty(), k_wait_ms);
}

void TestBootLoaderJobs::watchdog_counts_the_job_s_own_steps()
{
    SBootBench bench;
    // The read's watchdog: 3 steps x 4 sendings x 100 ms + 1 s.
    bench.params["timeout"] = 100;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    page->m_edits.value("txt_single_operation_addr")->set_value(0x100);
    bench.board.set_flash_word(0x100, 0x5);
    // Another requester holds the queue for about three seconds, longer than
    // the read's watchdog: that wait is not the read's, whose own steps are
    // answered in time.
    bench.board.set_latency(80);
    post_job(bench.comm, blocker_job(40));
    BOOT_WAIT_VERIFY(!bench.comm->is_idle(), k_wait_ms);
    QVERIFY(page->read_step(0x100));
    BOOT_WAIT_VERIFY(bench.comm->is_idle(), k_wait_ms);
    QVERIFY(bench.drain());
    QCOMPARE(page->pane_lines(), QStringList{"1[Read]: Addr = 0x00000100, Data = 0x00000005."});
}

void TestBootLoaderJobs::register_pairs()
{
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    QVERIFY(!page->write_pairs({{0x40030000, 0x11}, {0x40030004, 0x22}}));
    BOOT_WAIT_COMPARE(page->pane_lines(),
                      (QStringList{"1[Write]: Addr = 0x40030000, Data = 0x00000011.",
                                   "2[Write]: Addr = 0x40030004, Data = 0x00000022."}),
                      k_wait_ms);
    QCOMPARE(bench.board.register_value(k_flash_device, 0x40030000), 0x11u);
    QCOMPARE(bench.board.register_value(k_flash_device, 0x40030004), 0x22u);
}

void TestBootLoaderJobs::pairs_through_a_pointer_register_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<int>("delay_ms");
    QTest::addColumn<QList<quint32>>("memory");
    QTest::addColumn<QStringList>("pane");
    const QStringList stopped{"1[Write]: Addr = 0x00000070, Data = 0x00008100.",
                              "[Error]: Write pairs stopped at addr = 0x00000072."};
    // Late: against the link's time-out of 200 ms.
    for (const int delay_ms : {-1, 1000}) {
        const char *how = delay_ms < 0 ? "lost" : "late";
        QTest::addRow("pair file, %s", how) << false << delay_ms << QList<quint32>{0x1111, 0, 0, 0} << stopped;
        QTest::addRow("direct write, %s", how)
            << true << delay_ms << QList<quint32>{0x1111, 0x2222, 0x3333, 0} << QStringList{"[Error]: Direct write stopped at addr = 0x00000072."};
    }
}

// The chip's DSP port on the page's device (address register 0x70, data
// register 0x72, as the chip's settings name them to the queue). A pair
// file: each pair is a job of its own, so a data write whose answer is lost
// or late has no address write before it in its job. A direct write of
// three words from 0x72: one step without an address write (the pointer at
// 0x8100). Neither is sent again alone (the words would land twice and every
// later word one address on): the update stops there and says so.
void TestBootLoaderJobs::pairs_through_a_pointer_register()
{
    QFETCH(bool, direct);
    QFETCH(int, delay_ms);
    QFETCH(QList<quint32>, memory);
    QFETCH(QStringList, pane);
    SBootBench bench;
    bench.params["timeout"] = 200;
    QVERIFY(bench.link());
    bench.board.set_dsp_port(k_flash_device, 0x70, 0x72);
    bench.comm->add_pointer_register(k_flash_device, 0x72, 0x70);
    CTestBootPage *page = bench.make_page();
    if (direct) {
        QVERIFY(!page->write_pairs({{0x70, 0x8100}}));
        BOOT_WAIT_VERIFY(bench.board.dsp_pointer() == 0x8100 && !page->is_busy(), k_wait_ms);
        QVERIFY(bench.drain());
        page->m_log_pane->clear();
    }
    bench.board.fault_dsp_data_answer(1, delay_ms);
    if (direct)
        QVERIFY(page->write_words_direct(0x72, {0x1111, 0x2222, 0x3333}));
    else
        QVERIFY(!page->write_pairs({{0x70, 0x8100}, {0x72, 0x1111}, {0x72, 0x2222}, {0x72, 0x3333}}));
    BOOT_WAIT_VERIFY(page->pane_lines().size() == pane.size() && !page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    QCOMPARE(page->pane_lines(), pane);
    QList<quint32> words;
    for (quint32 address = 0x8100; address < 0x8104; ++address)
        words << bench.board.dsp_word(address);
    QCOMPARE(words, memory);
    QVERIFY(bench.log.records().contains(
        "2|1|Communication failed: step 1 of 1 may not be sent again without the step it depends on, which its job "
        "does not hold."));
}

// The chip's DSP port on the page's device (address register 0x70, data
// register 0x72, as the chip's settings name them to the queue), the
// DSP's pointer at 0x8100 and every other register 0. A direct write of
// several words from 0x72, more than one frame carries: every word of a
// write from the data register goes through it (the chip takes a burst
// from it as DSP words), so each part of the write starts at the data
// register again, or the write is refused with nothing sent. No register
// after the data register takes a DSP word.
void TestBootLoaderJobs::a_direct_write_from_the_data_register_stays_on_it_data()
{
    QTest::addColumn<quint16>("frame_limit");
    QTest::addColumn<int>("count");
    // 10 bytes of overhead and words of 4 bytes: 2 and 8 words a frame.
    QTest::newRow("3 words, 2 a frame") << quint16(18) << 3;
    QTest::newRow("9 words, 8 a frame") << quint16(42) << 9;
    QTest::newRow("2 words, 2 a frame") << quint16(18) << 2;
}

void TestBootLoaderJobs::a_direct_write_from_the_data_register_stays_on_it()
{
    QFETCH(quint16, frame_limit);
    QFETCH(int, count);
    SBootBench bench;
    QVERIFY(bench.link());
    bench.board.set_dsp_port(k_flash_device, 0x70, 0x72);
    bench.comm->add_pointer_register(k_flash_device, 0x72, 0x70);
    CTestBootPage *page = bench.make_page(true, 4, frame_limit);
    QVERIFY(!page->write_pairs({{0x70, 0x8100}}));
    BOOT_WAIT_VERIFY(bench.board.dsp_pointer() == 0x8100 && !page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    QList<quint32> words;
    for (int i = 0; i < count; ++i)
        words << 0x1111u * quint32(i + 1);
    page->write_words_direct(0x72, words);
    BOOT_WAIT_VERIFY(!page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    QStringList astray;
    for (quint32 address = 0x73; address < 0x100; ++address) {
        if (bench.board.register_value(k_flash_device, address) != 0)
            astray << QStringLiteral("0x%1=0x%2").arg(address, 0, 16).arg(bench.board.register_value(k_flash_device, address), 0, 16);
    }
    QList<quint32> memory;
    for (quint32 address = 0x8100; address < 0x8100 + quint32(count); ++address)
        memory << bench.board.dsp_word(address);
    const bool refused = bench.board.dsp_pointer() == 0x8100;
    QVERIFY2(astray.isEmpty() && (refused || memory == words),
             qPrintable(QStringLiteral("registers: %1; DSP from 0x8100: %2")
                            .arg(astray.join(' '))
                            .arg([&memory]() {
                                QStringList list;
                                for (quint32 w : memory)
                                    list << QString::number(w, 16);
                                return list.join(' ');
                            }())));
}

void TestBootLoaderJobs::soc_commands_leave_the_map_alone()
{
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    const QMap<QString, quint16> before = bench.params;
    SQvBootSocCommand command;
    command.module = 2;
    command.event = 0x11;
    command.address = 0x20000000;
    command.count = 1;
    command.data = {0x1234};
    QVERIFY(!page->send_soc_commands({command}, {}));
    QCOMPARE(bench.params, before);
    BOOT_WAIT_VERIFY(!bench.board.requests().isEmpty(), k_wait_ms);
    const SQvSimBridgeRequest request = bench.board.requests().first();
    QCOMPARE(request.command, quint8(0x40));
    // The header names the device from the map; the keys it lacks went out as 0.
    QCOMPARE(quint8(request.payload.at(13)), quint8(k_flash_device));
    QCOMPARE(quint8(request.payload.at(12)), quint8(0));
    BOOT_WAIT_COMPARE(bench.board.soc_word(0x20000000), 0x1234u, k_wait_ms);
}

void TestBootLoaderJobs::second_operation_while_one_runs_data()
{
    QTest::addColumn<QString>("action");
    for (const char *button : {"btn_erase_chip", "btn_erase_sector", "btn_single_read", "btn_single_write",
                               "btn_block_read", "btn_update_configuraion_file"})
        QTest::newRow(button) << QString(button);
    QTest::newRow("write_file called") << "write_file";
}

void TestBootLoaderJobs::second_operation_while_one_runs()
{
    QFETCH(QString, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    SQvSeamScript seam;
    seam.install();
    // Controls that would reach the image (word 0x10), and a boot image
    // that Update would write at 0.
    QVERIFY(aim_at_the_image(page, dir, 0x10));

    const QList<quint32> words = image_words(64, 21);
    QVERIFY(hold_a_file_write(bench, page, words));
    QVERIFY(page->is_busy());
    if (action == "write_file")
        QVERIFY(!page->write_file(0x0, image_words(16, 2)));
    else
        page->findChild<QPushButton *>(action)->click();
    check_one_busy_box(seam);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page->pane_count("**********"), 0);

    bench.board.set_latency(0);
    BOOT_WAIT_VERIFY(!page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    check_the_write_ran_alone(bench, words);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(page->pane_count("[Error]"), 0);

    // Once it has ended the page takes the next one.
    page->findChild<QPushButton *>("btn_single_read")->click();
    BOOT_WAIT_COMPARE(page->pane_count("1[Read]: Addr = 0x00000010"), 1, k_wait_ms);
    QCOMPARE(seam.asked.size(), 1);
}

void TestBootLoaderJobs::words_outside_the_memory_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<QString>("line");

    const QString read = "The read address %1 is not suitable, please check the address.";
    const QString write = "The write address %1 is not suitable, please check the address.";
    const QString erase = "The erase address %1 is not suitable, please check the address.";
    // Flash ends with the word at 0x1FFFC; RAM is 0x20000000 to 0x20003FFC.
    QTest::newRow("block read past the end of flash") << "read_words" << 0x1FFF8u << 3u << read.arg("0x0001FFF8");
    QTest::newRow("block read behind the flash") << "read_words" << 0x20000u << 2u << read.arg("0x00020000");
    QTest::newRow("block read past the end of RAM") << "read_words" << 0x20003FF8u << 4u << read.arg("0x20003FF8");
    QTest::newRow("one word behind the flash") << "read_words" << 0x20000u << 1u << read.arg("0x00020000");
    QTest::newRow("block read between two words") << "read_words" << 0x102u << 2u << read.arg("0x00000102");
    QTest::newRow("single read behind the flash") << "read_step" << 0x20000u << 1u << read.arg("0x00020000");
    QTest::newRow("single write behind the flash") << "write_step" << 0x20000u << 1u << write.arg("0x00020000");
    QTest::newRow("single write between two words") << "write_step" << 0x106u << 1u << write.arg("0x00000106");
    QTest::newRow("erase past the end of flash") << "btn_erase_sector" << 0x1FF80u << 2u << erase.arg("0x0001FF80");
    QTest::newRow("erase in RAM") << "btn_erase_sector" << 0x20000000u << 1u << erase.arg("0x20000000");
    QTest::newRow("erase behind the flash") << "btn_erase_sector" << 0x20000u << 1u << erase.arg("0x00020000");
}

void TestBootLoaderJobs::words_outside_the_memory()
{
    QFETCH(QString, operation);
    QFETCH(quint32, address);
    QFETCH(quint32, count);
    QFETCH(QString, line);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    QStringList expected{line};
    if (operation == "read_words") {
        QVERIFY(!page->read_words(address, count));
    } else if (operation == "read_step") {
        QVERIFY(!page->read_step(address));
    } else if (operation == "write_step") {
        QVERIFY(!page->write_step(address, 0x12345678));
    } else {
        // A layout whose erase address reaches past the flash.
        CQvLineEdit *edit = page->m_edits.value("txt_erase_addr");
        edit->set_maximum(0x7FFFFFFF);
        edit->set_value(address);
        QCOMPARE(edit->value(), address);
        page->m_spin_boxes.value("spin_erase_num")->set_value(count);
        QCOMPARE(page->m_spin_boxes.value("spin_erase_num")->value(), count);
        page->findChild<QPushButton *>(operation)->click();
        expected.prepend("**********************Erase Sector**********************");
    }
    QCOMPARE(page->pane_lines(), expected);
    QTextCursor cursor(page->m_log_pane->document()->lastBlock());
    cursor.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(cursor.charFormat().foreground().color(), QColor("red"));
    QVERIFY(!page->is_busy());
    QVERIFY(bench.drain());
    QVERIFY(bench.board.requests().isEmpty());
}

void TestBootLoaderJobs::a_second_page_is_refused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("action");

    // A read is three jobs: address and command, status polls, the data.
    QTest::newRow("read, then a read") << QString("read") << QString("read_step");
    QTest::newRow("read, then Single Read") << QString("read") << QString("btn_single_read");
    for (const char *action :
         {"btn_erase_chip", "btn_erase_sector", "btn_single_read", "btn_single_write", "btn_block_read",
          "btn_update_configuraion_file", "write_file", "write_step", "read_words"})
        QTest::newRow(qPrintable(QString("file write, then %1").arg(action))) << "file write" << QString(action);
}

void TestBootLoaderJobs::a_second_page_is_refused()
{
    QFETCH(QString, first);
    QFETCH(QString, action);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    std::unique_ptr<CTestBootPage> other = bench.new_page();
    SQvSeamScript seam;
    seam.install();
    bench.board.set_flash_word(0x100, 0x11111111);
    bench.board.set_flash_word(0x200, 0x22222222);
    // The other page's controls reach the first one's words.
    QVERIFY(aim_at_the_image(other.get(), dir, 0x200));

    const QList<quint32> words = image_words(64, 21);
    if (first == "read") {
        // The read's later jobs wait for this thread: the other page asks
        // before the read's data is read.
        page->m_edits.value("txt_single_operation_addr")->set_value(0x100);
        page->findChild<QPushButton *>("btn_single_read")->click();
    } else {
        QVERIFY(hold_a_file_write(bench, page, words));
    }
    QVERIFY(page->is_busy());
    if (action == "read_step")
        QVERIFY(!other->read_step(0x200));
    else if (action == "write_step")
        QVERIFY(!other->write_step(0x10, 0));
    else if (action == "read_words")
        QVERIFY(!other->read_words(0x200, 2));
    else if (action == "write_file")
        QVERIFY(!other->write_file(0x0, image_words(16, 2)));
    else
        other->findChild<QPushButton *>(action)->click();
    check_one_busy_box(seam);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!other->is_busy());

    bench.board.set_latency(0);
    BOOT_WAIT_VERIFY(!page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    // Nothing of the other page went out: the first operation ran alone.
    QVERIFY(other->pane_lines().isEmpty());
    QCOMPARE(page->pane_count("[Error]"), 0);
    if (first == "read") {
        QCOMPARE(page->pane_lines(), (QStringList{"**********************Single Read**********************",
                                                  "1[Read]: Addr = 0x00000100, Data = 0x11111111."}));
        QCOMPARE(board_writes(bench.board, 0x40020000), QList<quint32>{0x100});
    } else {
        check_the_write_ran_alone(bench, words);
        if (QTest::currentTestFailed())
            return;
    }

    // Once it has ended the other page takes its turn.
    const QString word = value_to_hex_text(32, bench.board.flash_word(0x200), true);
    other->findChild<QPushButton *>("btn_single_read")->click();
    BOOT_WAIT_COMPARE(other->pane_count(QString("1[Read]: Addr = 0x00000200, Data = %1.").arg(word)), 1, k_wait_ms);
    QCOMPARE(seam.asked.size(), 1);
}

void TestBootLoaderJobs::the_board_is_free_after_every_end_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("written") << "written";
    QTest::newRow("no answer") << "no answer";
    QTest::newRow("reset") << "reset";
    QTest::newRow("unplugged") << "unplugged";
    QTest::newRow("page closed") << "page closed";
}

void TestBootLoaderJobs::the_board_is_free_after_every_end()
{
    QFETCH(QString, end);
    SBootBench bench;
    QVERIFY(bench.link());
    std::unique_ptr<CTestBootPage> other = bench.new_page();
    CTestBootPage *page = bench.make_page();
    SQvSeamScript seam;
    seam.install();
    if (end == "no answer")
        bench.board.set_flash_fault(EQvSimFlashFault::NoAnswer, 5);
    else if (end != "written")
        bench.board.set_latency(5);
    QVERIFY(page->write_file(0x0, image_words(64, 4)));
    if (end == "reset" || end == "unplugged" || end == "page closed") {
        BOOT_WAIT_VERIFY(board_writes(bench.board, k_fcmd).count(2) >= 5, k_wait_ms);
        if (end == "reset") {
            bench.comm->reset(false);
        } else if (end == "unplugged") {
            bench.board.unplug();
            bench.comm->device_on_changed(false);
        } else {
            bench.page.reset();
        }
    }
    BOOT_WAIT_VERIFY(bench.page == nullptr || !page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    if (bench.page != nullptr)
        QCOMPARE(page->pane_count("Write file stopped at"), end == "written" ? 0 : 1);
    bench.board.set_latency(0);
    bench.board.set_flash_fault(EQvSimFlashFault::None, 0);
    if (end == "reset") {
        // The link stays open after a reset: it comes back with the board.
        bench.board.unplug();
        bench.comm->device_on_changed(false);
        QVERIFY(bench.drain());
    }
    if (end == "reset" || end == "unplugged") {
        bench.board.plug();
        QVERIFY(bench.rig.link());
    }

    bench.board.set_flash_word(0x200, 0x22222222);
    other->m_edits.value("txt_single_operation_addr")->set_value(0x200);
    other->findChild<QPushButton *>("btn_single_read")->click();
    BOOT_WAIT_COMPARE(other->pane_count("1[Read]: Addr = 0x00000200, Data = 0x22222222."), 1, k_wait_ms);
    QVERIFY(seam.asked.isEmpty());
}

void TestBootLoaderJobs::words_come_from_the_arguments_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<quint32>>("addresses");

    const QStringList read{"1[Read]: Addr = 0x00000100, Data = 0x11111111."};
    QTest::newRow("read_step") << "read_step" << read << QList<quint32>{0x100};
    QTest::newRow("read_words of one word") << "read_words" << read << QList<quint32>{0x100};
    // The erase of its sector, then the word.
    QTest::newRow("write_step") << "write_step"
                                << QStringList{"[Erase steps]: start addr = 0x00000104, progress(1/1).",
                                               "1[Write]: Addr = 0x00000104, Data = 0xCAFE0001."}
                                << QList<quint32>{0x104, 0x104};
    // RAM lies beyond what the address control can hold; nothing is erased.
    QTest::newRow("write_step in RAM") << "write_step" << QStringList{"1[Write]: Addr = 0x20000010, Data = 0xCAFE0001."}
                                       << QList<quint32>{0x20000010};
}

void TestBootLoaderJobs::words_come_from_the_arguments()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, lines);
    QFETCH(QList<quint32>, addresses);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    bench.board.set_flash_word(0x0, 0x0F0F0F0F);
    bench.board.set_flash_word(0x100, 0x11111111);
    bench.board.set_flash_word(0x104, 0);
    // The controls name another word and another value.
    page->m_edits.value("txt_single_operation_addr")->set_value(0);
    page->m_edits.value("txt_single_operation_data")->set_value(0x5555);
    page->m_edits.value("txt_block_operation_addr")->set_value(0);
    if (operation == "read_step")
        QVERIFY(page->read_step(0x100));
    else if (operation == "read_words")
        QVERIFY(page->read_words(0x100, 1));
    else
        QVERIFY(page->write_step(addresses.last(), 0xCAFE0001));
    BOOT_WAIT_VERIFY(!page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    QCOMPARE(page->pane_lines(), lines);
    QCOMPARE(board_writes(bench.board, 0x40020000), addresses);
    QCOMPARE(bench.board.flash_word(0x0), 0x0F0F0F0Fu);
    if (operation == "write_step") {
        QCOMPARE(board_writes(bench.board, k_fdata), QList<quint32>{0xCAFE0001});
        if (addresses.last() == 0x104)
            QCOMPARE(bench.board.flash_word(0x104), 0xCAFE0001u);
    } else if (operation == "read_step") {
        QCOMPARE(page->m_edits.value("txt_single_operation_data")->value(), 0x11111111u);
    }
}

void TestBootLoaderJobs::every_check_gets_its_full_count_data()
{
    QTest::addColumn<QString>("first");
    QTest::newRow("single read, then erase chip") << "btn_single_read";
    QTest::newRow("block read, then erase chip") << "btn_block_read";
    QTest::newRow("erase chip, then erase chip") << "btn_erase_chip";
}

void TestBootLoaderJobs::every_check_gets_its_full_count()
{
    QFETCH(QString, first);
    SBootBench bench;
    // 60 busy answers after every command: each check takes 60 of its 100.
    QVERIFY(bench.link(60));
    CTestBootPage *page = bench.make_page();
    page->findChild<QPushButton *>(first)->click();
    BOOT_WAIT_VERIFY(!page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    bench.board.clear_history();
    page->findChild<QPushButton *>("btn_erase_chip")->click();
    BOOT_WAIT_VERIFY(!page->is_busy(), k_wait_ms);
    QVERIFY(bench.drain());
    QCOMPARE(page->pane_count("[Error]"), 0);
    // The action's status read, 59 busy polls, the ready poll and the final
    // read.
    QCOMPARE(board_reads(bench.board, k_fstat), 62);
}

void TestBootLoaderJobs::one_answer_lost_or_late_in_a_file_write_data()
{
    // fault: -1 late by delay_ms, else an EQvSimAnswerFault; on the next
    // answer to a register write (true) or read, once `programs` words are
    // programmed.
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("delay_ms");
    QTest::addColumn<int>("programs");
    const struct
    {
        const char *name;
        int fault;
    } faults[] = {{"lost", int(EQvSimAnswerFault::Lost)},
                  {"flipped", int(EQvSimAnswerFault::FlippedByte)},
                  {"garbled", int(EQvSimAnswerFault::Garbled)}};
    for (int programs : {3, 17, 40}) {
        for (bool write : {true, false}) {
            const char *kind = write ? "write" : "read";
            for (const auto &fault : faults)
                QTest::addRow("%s %s after %d", fault.name, kind, programs) << fault.fault << write << 0 << programs;
            for (int delay : {30, 80, 130, 400})
                QTest::addRow("late %d ms, %s after %d", delay, kind, programs) << -1 << write << delay << programs;
        }
    }
}

// A flaky board during a file write: the write either ends with the whole
// image under its check code, or says that it stopped, and then no check
// code marks a wrong image valid.
void TestBootLoaderJobs::one_answer_lost_or_late_in_a_file_write()
{
    QFETCH(int, fault);
    QFETCH(bool, write);
    QFETCH(int, delay_ms);
    QFETCH(int, programs);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    bench.board.set_latency(2);
    const QList<quint32> words = image_words(64, 99);
    QVERIFY(page->write_file(0x0, words));
    QVERIFY(wait_for([&]() { return bench.board.flash_programs() >= programs; }));
    if (fault < 0)
        bench.board.delay_next_answer(delay_ms);
    else
        bench.board.fault_next_answer_to(0x10, write ? 0x11 : 0x01, EQvSimAnswerFault(fault));
    const auto ended = [&]() {
        return page->pane_count("[Error]") > 0 || board_writes(bench.board, k_fkey) == QList<quint32>{0x5A5A, 0};
    };
    BOOT_WAIT_VERIFY(ended(), k_wait_ms);
    QVERIFY(bench.drain());
    const quint32 code = CQvBootLoaderMoudle::calc_check_value(words, k_check_base);
    const bool coded = board_writes(bench.board, k_fchk).contains(code);
    const QString lines = page->pane_lines().join(QLatin1Char('\n'));
    if (page->pane_count("[Error]") == 0) {
        QVERIFY2(coded, qPrintable(lines));
        QCOMPARE(bench.board.flash_words(0x0, 64), words);
    } else if (coded) {
        QCOMPARE(bench.board.flash_words(0x0, 64), words);
    }
}

void TestBootLoaderJobs::a_flaky_board_never_gets_a_wrong_image_marked_valid_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 24; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Several faults in one write, at random places: lost, broken and late
// answers to writes and reads, late ones behind them too. The write ends
// with the image whole under its check code, or says that it stopped with
// no check code over a wrong image; a second write afterwards on a quiet
// board puts the whole image there.
void TestBootLoaderJobs::a_flaky_board_never_gets_a_wrong_image_marked_valid()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    SBootBench bench;
    QVERIFY(bench.link());
    CTestBootPage *page = bench.make_page();
    bench.board.set_latency(1);
    const QList<quint32> words = image_words(96, seed);
    const quint32 code = CQvBootLoaderMoudle::calc_check_value(words, k_check_base);
    QVERIFY(page->write_file(0x0, words));
    const auto ended = [&]() {
        return page->pane_count("[Error]") > 0 || board_writes(bench.board, k_fkey) == QList<quint32>{0x5A5A, 0};
    };
    int at = 0;
    for (int fault = 0; fault < 6 && !ended(); ++fault) {
        at += 1 + int(random.bounded(16u));
        if (!wait_for([&]() { return bench.board.flash_programs() >= at || ended(); }))
            QFAIL("the write did not go on");
        const quint32 kind = random.bounded(5u);
        const bool write = random.bounded(2u) == 0;
        if (kind < 3)
            bench.board.fault_next_answer_to(0x10, write ? 0x11 : 0x01, EQvSimAnswerFault(kind));
        else if (kind == 3)
            bench.board.delay_next_answer(20 + int(random.bounded(400u)));
        else
            bench.board.drop_answers(1 + int(random.bounded(3u)));
    }
    BOOT_WAIT_VERIFY(ended(), k_wait_ms);
    QVERIFY(bench.drain());
    const QString lines = page->pane_lines().join(QLatin1Char('\n'));
    const bool coded = board_writes(bench.board, k_fchk).contains(code);
    if (page->pane_count("[Error]") == 0)
        QVERIFY2(coded, qPrintable(lines));
    if (coded)
        QCOMPARE(bench.board.flash_words(0x0, 96), words);

    // The same write again (faults not yet met may still come): it ends
    // the same sound way, and the page is free for it.
    bench.board.drop_answers(0);
    bench.board.clear_history();
    const int errors = page->pane_count("[Error]");
    QVERIFY(page->write_file(0x0, words));
    const auto ended_again = [&]() {
        const QList<quint32> keys = board_writes(bench.board, k_fkey);
        return page->pane_count("[Error]") > errors || (!keys.isEmpty() && keys.last() == 0);
    };
    BOOT_WAIT_VERIFY(ended_again(), k_wait_ms);
    QVERIFY(bench.drain());
    const bool coded_again = board_writes(bench.board, k_fchk).contains(code);
    if (page->pane_count("[Error]") == errors)
        QVERIFY2(coded_again, qPrintable(page->pane_lines().join(QLatin1Char('\n'))));
    if (coded_again)
        QCOMPARE(bench.board.flash_words(0x0, 96), words);
}

QTEST_MAIN(TestBootLoaderJobs)
#include "test_boot_loader_jobs.moc"
