// The bootloader page's jobs while they wait in the communication queue and
// once the queue takes them up: each kind of job behind another requester's
// job, with the link reset, the board unplugged or silent, the page closed,
// or a second operation clicked. Every operation ends once, and the page is
// never left busy.
#include "boot_page_fixture.h"

#include "support/comm/thread_hold.h"
#include "support/wait_until.h"

#include <QPushButton>

namespace {

// Starts one operation of the kind named; false when the page refused it.
bool start_operation(CTestBootPage *page, const QString &kind)
{
    if (kind == "single read")
        return page->read_step(0x100);
    if (kind == "single write")
        return page->write_step(0x100, 0x12345678);
    if (kind == "block read")
        return page->read_words(0x100, 3);
    if (kind == "erase sector")
        return page->erase_sectors(0x1000, 1);
    if (kind == "pair file") {
        page->write_pairs({{0x40030010, 0x77}, {0x40030014, 0x78}});
        return page->is_busy();
    }
    if (kind == "direct write")
        return page->write_words_direct(0x40030010, {0x11, 0x22});
    if (kind == "soc command" || kind == "two soc commands") {
        SQvBootSocCommand command;
        command.module = 2;
        command.event = 0x11;
        command.address = 0x20000000;
        command.count = 1;
        command.data = {0x1234};
        QList<SQvBootSocCommand> commands{command};
        if (kind == "two soc commands") {
            command.address = 0x20000004;
            commands << command;
        }
        page->send_soc_commands(commands, {});
        return page->is_busy();
    }
    if (kind == "direct write of many words") {
        QList<quint32> words;
        for (quint32 i = 0; i < 40; ++i)
            words << i;
        return page->write_words_direct(0x40030100, words);
    }
    return false;
}

void add_kind_rows(const QStringList &ways,
                   const QStringList &kinds = {"single read", "single write", "block read", "erase sector", "pair file",
                                               "direct write", "soc command"})
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    for (const QString &kind : kinds) {
        for (const QString &how : ways)
            QTest::newRow(qPrintable(QString("%1, %2").arg(kind, how))) << kind << how;
    }
}

int stopped_lines(const CTestBootPage *page)
{
    return page->pane_lines().filter("stopped").size();
}

// Links the bench, its jobs' watchdog set from timeout_ms, and opens its
// page; nullptr when the link did not come up.
CTestBootPage *linked_page(SBootBench &bench, int timeout_ms = 100)
{
    bench.params["timeout"] = timeout_ms;
    if (!bench.link())
        return nullptr;
    return bench.make_page();
}

// Another requester's job of `reads` reads, each answered latency_ms late,
// takes the queue; true once the queue is busy with it.
bool hold_queue_with_reads(SBootBench &bench, int latency_ms, int reads)
{
    bench.board.set_latency(latency_ms);
    post_job(bench.comm, blocker_job(reads));
    return wait_for([&]() { return !bench.comm->is_idle(); }, k_wait_ms);
}

// Links the bench, holds the queue as hold_queue_with_reads() does and has
// the page start an operation of `kind` behind that job; the page, or
// nullptr when any of it failed.
CTestBootPage *page_with_job_behind_reads(SBootBench &bench, const QString &kind, int latency_ms, int reads)
{
    CTestBootPage *page = linked_page(bench);
    if (!page || !hold_queue_with_reads(bench, latency_ms, reads) || !start_operation(page, kind))
        return nullptr;
    return page;
}

}  // namespace

class TestBootJobsInTheQueue : public QObject
{
    Q_OBJECT

private slots:
    // Another requester holds the queue (its reads answered 80 ms late);
    // the page's operation waits behind it in the queue. The link is reset,
    // or the board unplugged. The operation ends, says so once, and lets the
    // board go; the page takes the next operation.
    void a_job_waiting_in_the_queue_ends_with_the_link_data()
    {
        add_kind_rows({"reset", "unplugged"});
    }

    void a_job_waiting_in_the_queue_ends_with_the_link()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        SBootBench bench;
        CTestBootPage *page = page_with_job_behind_reads(bench, kind, 80, 20);
        QVERIFY(page);
        QVERIFY(page->is_busy());
        if (how == "reset")
            bench.comm->reset(false);
        else
            bench.board.unplug();
        QVERIFY2(wait_for([&]() { return !page->is_busy(); }, 30000), "the operation never ended");
        QVERIFY(bench.drain());
        QVERIFY(!page->is_board_busy());
        QCOMPARE(stopped_lines(page), 1);
    }

    // The page's operation waits behind another requester's reads; once the
    // queue takes it up the board stops answering (every answer lost). Its
    // watchdog or the queue's resends end it: one "stopped" line, the board
    // free, nothing reported done.
    void a_job_that_hangs_once_taken_up_is_stopped_once_data() { add_kind_rows({"silent"}); }

    void a_job_that_hangs_once_taken_up_is_stopped_once()
    {
        QFETCH(QString, kind);
        SBootBench bench;
        CTestBootPage *page = page_with_job_behind_reads(bench, kind, 50, 10);
        QVERIFY(page);
        // The blocker's reads are answered; nothing after them.
        QVERIFY(wait_for([&]() { return board_reads(bench.board, 0x40030000) >= 10; }, k_wait_ms));
        bench.board.drop_answers(100000);
        QVERIFY2(wait_for([&]() { return !page->is_busy(); }, 60000), "the operation never ended");
        QVERIFY(bench.drain());
        QVERIFY(!page->is_board_busy());
        QCOMPARE(stopped_lines(page), 1);
        QVERIFY2(page->pane_lines().filter("[Error]").size() == 1, qPrintable(page->pane_lines().join(" / ")));
    }

    // The page's operation waits behind another requester's job; the page
    // is closed. The queue later takes the job up: nothing of it reaches the
    // board, nothing crashes, the queue goes idle and serves the next job.
    void a_page_closed_while_its_job_waits_sends_nothing_data() { add_kind_rows({"closed"}); }

    void a_page_closed_while_its_job_waits_sends_nothing()
    {
        QFETCH(QString, kind);
        SBootBench bench;
        CTestBootPage *page = page_with_job_behind_reads(bench, kind, 30, 10);
        QVERIFY(page);
        bench.page.reset();
        QVERIFY(bench.drain());
        bench.board.set_latency(0);
        const QList<SBoardAccess> accesses = board_accesses(bench.board);
        QCOMPARE(accesses.size(), 10);
        for (const SBoardAccess &access : accesses)
            QCOMPARE(access.address, 0x40030000u);
        QCOMPARE(bench.board.soc_word(0x20000000), 0u);
        // The queue serves the next requester.
        post_job(bench.comm, blocker_job(1));
        QVERIFY(bench.drain());
        QCOMPARE(board_accesses(bench.board).size(), 11);
    }

    // The page's operation waits behind another requester's long job; a
    // second click of any operation is refused with one "System busy!" box
    // while it waits; the first then runs to its end alone and the page
    // takes the next one.
    void a_second_click_while_the_first_waits_is_refused_data() { add_kind_rows({"second click"}); }

    void a_second_click_while_the_first_waits_is_refused()
    {
        QFETCH(QString, kind);
        SBootBench bench;
        CTestBootPage *page = linked_page(bench);
        QVERIFY(page);
        SQvSeamScript seam;
        seam.install();
        bench.board.set_flash_word(0x100, 0x5);
        QVERIFY(hold_queue_with_reads(bench, 30, 30));
        QVERIFY(start_operation(page, kind));
        page->findChild<QPushButton *>("btn_single_read")->click();
        QCOMPARE(seam.asked.size(), 1);
        QVERIFY2(wait_for([&]() { return !page->is_busy(); }, 60000), "the operation never ended");
        QVERIFY(bench.drain());
        QCOMPARE(stopped_lines(page), 0);
        bench.board.set_latency(0);
        page->m_edits.value("txt_single_operation_addr")->set_value(0x100);
        page->findChild<QPushButton *>("btn_single_read")->click();
        BOOT_WAIT_VERIFY(page->pane_lines().filter("[Read]: Addr = 0x00000100").size() >= 1, k_wait_ms);
        QCOMPARE(seam.asked.size(), 1);
    }

    // The link drops (Disconnect, or the board found gone) just as the
    // page hands its job to the queue: the page saw the link up, the queue
    // takes the job after the reset and refuses it. The operation ends and
    // says so once; the page (and the board, for the other pages over the
    // queue) takes the next operation.
    void a_job_the_queue_refuses_as_it_arrives_ends_the_operation_data()
    {
        add_kind_rows({"link reset", "chip connection lost"});
    }

    void a_job_the_queue_refuses_as_it_arrives_ends_the_operation()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        SBootBench bench;
        CTestBootPage *page = linked_page(bench);
        QVERIFY(page);
        SQvSeamScript seam;
        seam.install();
        CQvThreadHold held(k_wait_ms);
        QVERIFY(held.hold(bench.comm));
        // Queued on the communication thread before the page's job.
        CQvCommOperate *comm = bench.comm;
        if (how == "link reset")
            comm->reset(false);
        else
            QMetaObject::invokeMethod(comm, [comm]() { comm->set_chip_connected(false); }, Qt::QueuedConnection);
        QVERIFY(comm->is_link_established() && comm->is_chip_connected());
        QVERIFY(start_operation(page, kind));
        held.release();
        // Its watchdog would have ended it within 3 steps x 4 x 100 ms + 1 s.
        QVERIFY2(wait_for([&]() { return !page->is_busy(); }, 8000), "the operation never ended: the page stays busy");
        QVERIFY(bench.drain());
        QVERIFY(!page->is_board_busy());
        QCOMPARE(stopped_lines(page), 1);
        QVERIFY(bench.board.requests().isEmpty());
    }


    // The queue takes the page's job up and its first request goes out
    // (answered 200 ms late); then the communication thread hangs (a link
    // stuck in a request) for longer than the job's watchdog (at most 3
    // steps x 4 x 300 ms + 1 s). The watchdog ends the operation while the
    // queue hangs and says so once; when the queue goes on, the job's late
    // end adds nothing.
    // (Jobs of several steps: the queue sends a one-step job's request on
    // its own thread and would hang only after the job's end.)
    void a_job_stuck_in_the_queue_is_stopped_by_its_watchdog_once_data()
    {
        add_kind_rows({"stuck"}, {"single read", "single write", "block read", "erase sector", "two soc commands",
                                  "direct write of many words"});
    }

    void a_job_stuck_in_the_queue_is_stopped_by_its_watchdog_once()
    {
        QFETCH(QString, kind);
        SBootBench bench;
        CTestBootPage *page = linked_page(bench, 300);
        QVERIFY(page);
        bench.board.set_latency(200);
        bench.board.clear_history();
        QVERIFY(start_operation(page, kind));
        QVERIFY(wait_for([&]() { return bench.board.request_count() > 0; }, k_wait_ms));
        CQvThreadHold held(11000);
        QVERIFY(held.hold(bench.comm));
        QVERIFY2(wait_for([&]() { return !page->is_busy(); }, 10000), "the watchdog never ended the operation");
        QCOMPARE(stopped_lines(page), 1);
        held.release();
        QVERIFY(bench.drain());
        QCOMPARE(stopped_lines(page), 1);
        QCOMPARE(page->pane_lines().filter("[Error]").size(), 1);
        QVERIFY(!page->is_board_busy());
    }

    // Another requester's read is on its way (answered 300 ms late); the
    // engineer clicks Disconnect and at once an operation of the page,
    // before the queue's thread has done the reset: the page still sees the
    // link up and hands its job over; the queue, reset by then, refuses it
    // ("Failed to add communication to the queue(0): communication link not
    // established."). The operation ends and says so once; the page is free.
    void an_operation_clicked_right_after_disconnect_ends_data()
    {
        add_kind_rows({"disconnect"}, {"single read", "pair file", "soc command"});
    }

    void an_operation_clicked_right_after_disconnect_ends()
    {
        QFETCH(QString, kind);
        SBootBench bench;
        CTestBootPage *page = linked_page(bench, 500);
        QVERIFY(page);
        bench.board.set_latency(300);
        bench.board.clear_history();
        SQvCommQueueParam *read = blocker_job(1);
        read->by_signal = 0;
        post_job(bench.comm, read);
        QVERIFY(wait_for([&]() { return bench.board.request_count() > 0; }, k_wait_ms));
        bench.comm->reset(false);
        QVERIFY(start_operation(page, kind));
        QVERIFY2(wait_for([&]() { return !page->is_busy(); }, 8000), "the operation never ended: the page stays busy");
        QVERIFY(bench.drain());
        QCOMPARE(stopped_lines(page), 1);
        QVERIFY(!page->is_board_busy());
    }
};

QTEST_MAIN(TestBootJobsInTheQueue)
#include "test_boot_jobs_in_the_queue.moc"
