// The USB bridge link with the simulated bridge board in both frame
// formats when a board leaves more requests unanswered in a row than the
// link keeps records of (questions of the probe's group among them) and
// then answers again: its probe's answer ends what was owed, and each
// request has its own answer again.

#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeManyLostAnswersTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // The board leaves more requests unanswered in a row than the link
    // keeps records of (and, as a guard, fewer), then answers again: its
    // probe's answer ends what was owed, and each request has its own
    // answer again.
    void a_board_that_answers_again_after_many_lost_answers_is_heard_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("lost");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            for (const int lost : {100, 300})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2 lost").arg(release == 0x2001 ? "library" : "built-in").arg(lost)))
                    << release << lost;
        }
    }

    void a_board_that_answers_again_after_many_lost_answers_is_heard()
    {
        QFETCH(quint16, release);
        QFETCH(int, lost);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        QVERIFY(lose_read_answers(usb.get(), ui, lost));
        QVERIFY(back_in_step(usb.get(), ui));
    }

    // As above, but the first request left unanswered asks the identity
    // (the probe's question) or another question of its group: its record
    // is let go with the others, and the board that answers again is
    // still heard.
    void a_board_is_heard_after_many_lost_answers_the_first_a_question_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("lost");
        QTest::newRow("built-in, 01/20 first, 257 lost") << quint16(0x1000) << QString("global 01/20") << 257;
        QTest::newRow("library, 01/20 first, 300 lost") << quint16(0x2001) << QString("global 01/20") << 300;
        QTest::newRow("built-in, 01/01 first, 300 lost") << quint16(0x1000) << QString("global 01/01") << 300;
    }

    void a_board_is_heard_after_many_lost_answers_the_first_a_question()
    {
        QFETCH(quint16, release);
        QFETCH(QString, first);
        QFETCH(int, lost);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        QVERIFY(lose_read_answers(usb.get(), ui, lost, first));
        QVERIFY(back_in_step(usb.get(), ui));
    }

    // Many requests left unanswered in a row (more than the link keeps
    // records of, and, as a guard, fewer), with questions of the probe's
    // group among them, not only first: some let go with the oldest
    // records, some still recorded, one or several, with the requests' own
    // or a longer time-out. The board that answers again is heard: within
    // ten requests each has its own answer.
    void a_board_is_heard_after_many_lost_answers_with_questions_among_them_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("question_timeout");
        QTest::addColumn<QList<int>>("places");
        QTest::addColumn<int>("lost");
        const quint16 builtin = 0x1000;
        const quint16 in_library = 0x2001;
        QTest::newRow("built-in, 01/20 at 43 of 300") << builtin << QString("global 01/20") << 10 << QList<int>{43} << 300;
        QTest::newRow("built-in, 01/20 at 44 of 300") << builtin << QString("global 01/20") << 10 << QList<int>{44} << 300;
        QTest::newRow("built-in, 01/20 at 150 of 300") << builtin << QString("global 01/20") << 10 << QList<int>{150} << 300;
        QTest::newRow("built-in, 01/20 at 50 of 100") << builtin << QString("global 01/20") << 10 << QList<int>{50} << 100;
        QTest::newRow("built-in, 01/20 last of 300") << builtin << QString("global 01/20") << 10 << QList<int>{299} << 300;
        QTest::newRow("library, 01/20 at 0 and 150 of 300")
            << in_library << QString("global 01/20") << 10 << QList<int>{0, 150} << 300;
        QTest::newRow("built-in, 01/01 every 60th of 600")
            << builtin << QString("global 01/01") << 10 << QList<int>{0, 60, 120, 180, 240, 300, 360, 420, 480, 540}
            << 600;
        QTest::newRow("built-in, 01/20 3 s at 20 and 40 of 300")
            << builtin << QString("global 01/20") << 3000 << QList<int>{20, 40} << 300;
        QTest::newRow("library, 01/01 3 s at 150 of 300")
            << in_library << QString("global 01/01") << 3000 << QList<int>{150} << 300;
    }

    void a_board_is_heard_after_many_lost_answers_with_questions_among_them()
    {
        QFETCH(quint16, release);
        QFETCH(QString, question);
        QFETCH(int, question_timeout);
        QFETCH(QList<int>, places);
        QFETCH(int, lost);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->drop_answers(lost);
        for (int i = 0; i < lost; ++i) {
            const bool asks = places.contains(i);
            const QString name = asks ? question : (i % 2 == 0 ? QStringLiteral("read 34/40") : QStringLiteral("read 34/41"));
            QCOMPARE(outcome(usb.get(), ui, name, quint16(asks ? question_timeout : 10)), QStringLiteral("failed"));
        }
        QVERIFY(back_in_step(usb.get(), ui));
    }
    // The board leaves more requests unanswered than the link keeps
    // records of, every second one a question of the probe's group (the
    // identity, or the protocol information), then answers again: it is
    // heard, and within ten requests each has its own answer.
    void a_board_is_heard_after_many_lost_answers_every_second_a_question_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("question");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            for (const char *question : {"global 01/20", "global 01/01"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(format, question))) << release << QString(question);
        }
    }

    void a_board_is_heard_after_many_lost_answers_every_second_a_question()
    {
        QFETCH(quint16, release);
        QFETCH(QString, question);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        const int lost = 300;
        board->drop_answers(lost);
        for (int i = 0; i < lost; ++i)
            QCOMPARE(outcome(usb.get(), ui, i % 2 == 0 ? QStringLiteral("read 34/40") : question, 10),
                     QStringLiteral("failed"));
        QCOMPARE(usb->owed_answers(), lost);
        QVERIFY(back_in_step(usb.get(), ui));
    }

    // An identity question's answer is lost after the board was heard; the
    // next read's probe is answered and placed past it (that answer may
    // still come). It never does, and the link goes on with reads answered
    // in turn. Later the board loses the answers of some reads, is heard
    // again (a report nobody asked for), and answers again: the probe that
    // follows is answered, and within ten reads each has its own answer,
    // whether or not the engineer disconnected and connected in between.
    void a_lost_question_answer_long_ago_leaves_the_next_probe_heard_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("lost");  // reads whose answers are lost later on
        QTest::addColumn<bool>("reconnect");  // Disconnect and Connect before the reads
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            for (const int lost : {5, 40})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 reads lost").arg(format).arg(lost)))
                    << release << lost << false;
            QTest::newRow(qPrintable(format + ", Disconnect, Connect, 40 reads lost")) << release << 40 << true;
        }
    }

    void a_lost_question_answer_long_ago_leaves_the_next_probe_heard()
    {
        QFETCH(quint16, release);
        QFETCH(int, lost);
        QFETCH(bool, reconnect);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 15);
        board->fault_next_answer_to(0x01, 0x20, EQvSimAnswerFault::Lost);
        QCOMPARE(outcome(usb.get(), ui, "global 01/20", 60), QStringLiteral("failed"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(outcome(usb.get(), ui, "read 34/40", 60), QStringLiteral("ok 1111"));
        if (reconnect) {
            usb->log_out();
            usb->log_in();
            QCOMPARE(outcome(usb.get(), ui, "read 34/40", 60), QStringLiteral("ok 1111"));
        }
        board->drop_answers(lost);
        for (int i = 0; i < lost; ++i)
            QCOMPARE(outcome(usb.get(), ui, "read 34/40", 10), QStringLiteral("failed"));
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 0);
        QVERIFY(back_in_step(usb.get(), ui));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeManyLostAnswersTest)
#include "test_bridge_many_lost_answers.moc"
