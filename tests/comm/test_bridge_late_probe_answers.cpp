// The USB bridge link with the simulated bridge board in both frame
// formats when the answer to an identity question the engineer asked
// comes very late, after a read and the link's probe went out: the read's
// own answer, which comes after it, is no later read's answer.

#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeLateProbeAnswersTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // The engineer asks the identity (01/20, 50 ms), whose answer comes
    // 800 or 900 ms late; then reads 34/40 (50 ms), whose answer comes
    // late too. The board is heard while that read waits: a reply nobody
    // asked for arrives, or the late answer of a read asked before the
    // identity (the board was busy a while). The chip's register then
    // changes to 0x3333 and the engineer reads 34/40 again (300 ms). The
    // link probes before that read, and the identity's answer comes in the
    // probe's wait; the first read's answer (0x1111) follows it. The second
    // read either fails or has its own answer, 0x3333: never 0x1111. The
    // same with writes, where the device is gone before the second: that
    // write fails, never ok on the first write's acknowledgement.
    void a_late_identity_answer_on_the_probe_gives_no_read_the_answer_of_another_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<bool>("unasked");  // heard by a reply nobody asked for, else by an earlier read's
        QTest::addColumn<bool>("writes");   // writes of 34/40 in place of the reads; the device is then gone
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const char *format = release == 0x2001 ? "library" : "built-in";
            QTest::addRow("%s, a reply nobody asked for", format) << release << true << false;
            QTest::addRow("%s, an earlier read's late answer", format) << release << false << false;
            if (release == 0x1000)
                QTest::addRow("%s, writes, an earlier read's late answer", format) << release << false << true;
        }
    }

    void a_late_identity_answer_on_the_probe_gives_no_read_the_answer_of_another()
    {
        QFETCH(quint16, release);
        QFETCH(bool, unasked);
        QFETCH(bool, writes);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        if (unasked) {
            // Queued in front of every answer: it arrives while the first
            // read of 34/40 waits for its own.
            board->send_unasked_frame(0x20, 0x11, QByteArray("\xEE\xEE", 2), 170);
            board->delay_next_answer(900);
        } else {
            // Its answer arrives while the first read of 34/40 waits.
            board->delay_next_answer(220);
            QCOMPARE(outcome(usb.get(), ui, "read 34/41", 50), QStringLiteral("failed"));
            board->delay_next_answer(800);
        }
        QCOMPARE(outcome(usb.get(), ui, "global 01/20", 50), QStringLiteral("failed"));
        board->delay_next_answer(900);
        QCOMPARE(outcome(usb.get(), ui, writes ? "write 34/40" : "read 34/40", 50), QStringLiteral("failed"));
        if (writes) {
            // The second write cannot reach the device: it fails.
            board->set_device_absent(0x34, true);
            QCOMPARE(outcome(usb.get(), ui, "write 34/40", 300), QStringLiteral("failed"));
            return;
        }
        board->set_register_value(0x34, 0x40, 0x3333);
        const QString second = outcome(usb.get(), ui, "read 34/40", 300);
        QVERIFY2(second == QStringLiteral("failed") || second == QStringLiteral("ok 3333"), qPrintable(second));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeLateProbeAnswersTest)
#include "test_bridge_late_probe_answers.moc"
