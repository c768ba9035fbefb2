// The USB bridge link with the simulated bridge board in both frame
// formats when answers come past their wait: a board that left more
// requests unanswered than the link keeps records of is heard again once
// it answers, also when the wait of a question let go is not over by
// then; a probe's answer that comes past its wait answers no read.

#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeSlowProbesTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // The board leaves more requests unanswered in a row than the link
    // keeps records of, the first a question of the probe's group whose
    // record is let go with the others; that question had a longer
    // time-out than the requests after it, and (in some rows) the board
    // already counted as silent when it was asked, so that nothing waited for its answer: the
    // wait its answer would have had is not over when the board answers
    // again. The board answers every request from then on; within ten of
    // them each has its own answer again.
    void a_board_is_heard_after_many_lost_answers_the_first_a_slow_question_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("first_timeout");
        QTest::addColumn<bool>("silent_before");  // a read lost first: the board counted as silent
        for (const bool silent_before : {false, true}) {
            const char *before = silent_before ? ", after a lost read" : "";
            QTest::newRow(qPrintable(QStringLiteral("built-in, 01/20 first, 3 s%1").arg(before)))
                << quint16(0x1000) << QString("global 01/20") << 3000 << silent_before;
            QTest::newRow(qPrintable(QStringLiteral("library, 01/20 first, 3 s%1").arg(before)))
                << quint16(0x2001) << QString("global 01/20") << 3000 << silent_before;
            QTest::newRow(qPrintable(QStringLiteral("built-in, 01/01 first, 3 s%1").arg(before)))
                << quint16(0x1000) << QString("global 01/01") << 3000 << silent_before;
        }
    }

    void a_board_is_heard_after_many_lost_answers_the_first_a_slow_question()
    {
        QFETCH(quint16, release);
        QFETCH(QString, first);
        QFETCH(int, first_timeout);
        QFETCH(bool, silent_before);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        const int lost = 300;
        board->drop_answers(lost);
        int sent = 0;
        if (silent_before) {
            QCOMPARE(outcome(usb.get(), ui, "read 34/41", 10), QStringLiteral("failed"));
            ++sent;
        }
        QCOMPARE(outcome(usb.get(), ui, first, quint16(first_timeout)), QStringLiteral("failed"));
        for (int i = ++sent; i < lost; ++i)
            QCOMPARE(outcome(usb.get(), ui, i % 2 == 0 ? "read 34/40" : "read 34/41", 10), QStringLiteral("failed"));
        QCOMPARE(usb->owed_answers(), lost);
        QVERIFY(back_in_step(usb.get(), ui));
    }

    // The board has been heard and loses a read's answer; the next read's
    // probe is answered only long after its wait, the read's own answer
    // behind it. The board is heard during the probe's wait (a link that
    // probes again before the read after them would have the first
    // probe's answer come during the second one's wait), and the second
    // read's own answer comes only after that read has gone out. Neither
    // is taken for that read's (the library's read replies name no
    // register): it has its own value or fails, and then each request has
    // its own again.
    void a_slow_probes_answer_taken_by_the_next_probe_answers_no_read_data() { add_both_formats(); }

    void a_slow_probes_answer_taken_by_the_next_probe_answers_no_read()
    {
        QFETCH(quint16, release);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = launcher_link(release);
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 2);
        board->fault_next_answer_to(0x10, in_library ? 0x22 : 0x01, EQvSimAnswerFault::Lost);
        QCOMPARE(outcome(usb.get(), ui, "read 34/40", 200), QStringLiteral("failed"));
        // From here on (ms): the wait for the lost answer ends at 400 and
        // the probe goes; heard at 480; the read goes out near 680; the
        // next read waits for the lost answer until near 1280 and probes
        // again; the first probe's answer at 1380, the read's at 1480.
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 480);
        board->delay_next_answer(980);
        board->set_latency(800);
        QCOMPARE(outcome(usb.get(), ui, "read 34/41", 200), QStringLiteral("failed"));
        board->set_latency(0);
        const QString read = outcome(usb.get(), ui, "read 34/40", 200);
        QVERIFY2(read == "failed" || read == "ok 1111", qPrintable(read));
        QVERIFY(back_in_step(usb.get(), ui));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeSlowProbesTest)
#include "test_bridge_slow_probes.moc"
