// The USB bridge link with the simulated bridge board in both frame
// formats when a board leaves many requests unanswered in a row and then
// answers again, but the answers of its first probes are lost as well,
// one or several in a row: the link is heard again all the same, and no
// request has another's answer; a Disconnect and Connect keeps what is
// owed.

#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeLostProbeAnswersTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // The board leaves many requests unanswered in a row (more than the
    // link keeps records of, and, as a guard, fewer; the first a read or
    // the probe's own question), then answers again, but the answers of
    // its first probes are lost as well, one or several in a row (in some
    // rows the engineer disconnects and connects, or every answer comes
    // late, within the wait): the board is heard all the same, within ten
    // reads each has its own answer again, and nothing is owed any more.
    void a_board_is_heard_after_many_lost_answers_and_lost_probe_answers_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("probes_lost");
        QTest::addColumn<bool>("reconnect");  // Disconnect and Connect after the lost answers
        QTest::addColumn<int>("latency");     // of every answer after the lost ones (ms)
        const QString read = QStringLiteral("read 34/40");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            for (const int lost : {100, 300}) {
                for (const int probes_lost : {1, 2, 3})
                    QTest::addRow("%s, %d lost, %d probes lost", qPrintable(format), lost, probes_lost)
                        << release << read << lost << probes_lost << false << 0;
            }
            QTest::addRow("%s, 300 lost, 2 probes lost, Disconnect, Connect", qPrintable(format))
                << release << read << 300 << 2 << true << 0;
            QTest::addRow("%s, 300 lost, 2 probes lost, answers 120 ms late", qPrintable(format))
                << release << read << 300 << 2 << false << 120;
            QTest::addRow("%s, 01/20 first, 300 lost, 2 probes lost", qPrintable(format))
                << release << QString("global 01/20") << 300 << 2 << false << 0;
        }
    }

    void a_board_is_heard_after_many_lost_answers_and_lost_probe_answers()
    {
        QFETCH(quint16, release);
        QFETCH(QString, first);
        QFETCH(int, lost);
        QFETCH(int, probes_lost);
        QFETCH(bool, reconnect);
        QFETCH(int, latency);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        QVERIFY(lose_read_answers(usb.get(), ui, lost, first));
        for (int i = 0; i < probes_lost; ++i)
            board->fault_next_answer_to(0x01, 0x20, EQvSimAnswerFault::Lost);
        if (reconnect) {
            usb->log_out();
            usb->log_in();
        }
        board->set_latency(latency);
        QVERIFY(back_in_step(usb.get(), ui));
        QCOMPARE(usb->owed_answers(), 0);
    }

    // The engineer disconnects and connects while a read's answer is on
    // its way (the board stays plugged): what is owed is kept, as the late
    // answer still comes on the same link, and the next read of a
    // register whose reply looks alike has its own value, not the late
    // one.
    void a_late_answer_after_disconnect_and_connect_answers_no_later_read_data() { add_both_formats(); }

    void a_late_answer_after_disconnect_and_connect_answers_no_later_read()
    {
        QFETCH(quint16, release);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->delay_next_answer(150);
        QCOMPARE(outcome(usb.get(), ui, "read 34/40", 20), QStringLiteral("failed"));
        usb->log_out();
        usb->log_in();
        QVERIFY(usb->is_device_open());
        QCOMPARE(outcome(usb.get(), ui, "read 34/41", 300), QStringLiteral("ok 2222"));
        QCOMPARE(usb->owed_answers(), 0);
    }
};

QTEST_GUILESS_MAIN(CQvBridgeLostProbeAnswersTest)
#include "test_bridge_lost_probe_answers.moc"
