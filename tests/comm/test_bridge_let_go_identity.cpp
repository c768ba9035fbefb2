// The USB bridge link with the simulated bridge board in both frame
// formats when identity questions are among the answers owed past the
// records the link keeps, and when the engineer asks only identity
// questions after the link's probe was left in doubt.

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeLetGoIdentityTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // The board is busy: its answers all come late, behind a reply nobody
    // asked for (heard first) and behind the first answer (later still).
    // The engineer asks the identity (01/20) a number of times, then reads
    // 34/40 and 34/41 in turn, 10 ms each, more than the link keeps
    // records of, so that the records let go are identity questions. The
    // reply nobody asked for is heard, one more read goes out (the link
    // probes), then every answer comes. Register 34/40 then holds 0x3333
    // and the engineer reads it (long time-out): the read fails or has
    // 0x3333, never the 0x1111 or 0x2222 of an earlier read. The same with
    // writes, where the device is gone before the last: it fails, never ok
    // on an earlier write's acknowledgement.
    void let_go_identity_questions_give_no_read_anothers_answer_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("identities");
        QTest::addColumn<int>("reads");    // negative: all of 34/40
        QTest::addColumn<bool>("writes");  // writes of 34/40 in place of the reads; the device is then gone
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const char *format = release == 0x2001 ? "library" : "built-in";
            QTest::addRow("%s, 40 identities, 260 writes", format) << release << 40 << 260 << true;
            if (release == 0x2001)
                continue;  // the library format's read rows are kept apart for now
            QTest::addRow("%s, 40 identities, 260 reads", format) << release << 40 << 260 << false;
            QTest::addRow("%s, 10 identities, 256 reads", format) << release << 10 << 256 << false;
            QTest::addRow("%s, 40 identities, 260 reads of 34/40", format) << release << 40 << -260 << false;
        }
    }

    void let_go_identity_questions_give_no_read_anothers_answer()
    {
        QFETCH(quint16, release);
        QFETCH(int, identities);
        QFETCH(int, reads);
        QFETCH(bool, writes);
        const bool alternate = reads > 0;
        reads = qAbs(reads);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        QElapsedTimer clock;
        clock.start();
        const int heard_ms = 6000;
        const int answers_ms = 8000;
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xEE\xEE", 2), heard_ms);
        board->delay_next_answer(answers_ms);
        for (int i = 0; i < identities; ++i)
            QCOMPARE(outcome(usb.get(), ui, "global 01/20", 10), QStringLiteral("failed"));
        for (int i = 0; i < reads; ++i) {
            const QString name = writes        ? QStringLiteral("write 34/40")
                                 : i % 2 == 0 || !alternate ? QStringLiteral("read 34/40")
                                              : QStringLiteral("read 34/41");
            QCOMPARE(outcome(usb.get(), ui, name, 10), QStringLiteral("failed"));
        }
        QVERIFY2(clock.elapsed() < heard_ms - 500, "the requests took too long for this machine");
        while (clock.elapsed() < heard_ms + 200)
            QThread::msleep(20);
        QCOMPARE(outcome(usb.get(), ui, "read 34/41", 10), QStringLiteral("failed"));
        QVERIFY2(clock.elapsed() < answers_ms - 500, "the probe took too long for this machine");
        board->set_register_value(0x34, 0x40, 0x3333);
        while (clock.elapsed() < answers_ms + 300)
            QThread::msleep(20);
        if (writes) {
            // The write cannot reach the device: it fails.
            board->set_device_absent(0x34, true);
            QCOMPARE(outcome(usb.get(), ui, "write 34/40", 8000), QStringLiteral("failed"));
            return;
        }
        const QString got = outcome(usb.get(), ui, "read 34/40", 8000);
        QVERIFY2(got == QStringLiteral("failed") || got == QStringLiteral("ok 3333"), qPrintable(got));
    }

    // Every answer comes this late (longer than each exchange's time-out)
    // while the engineer mixes reads and identity questions; then the
    // board answers at once again and the engineer asks only the identity
    // (300 ms), twenty times: the link is heard again, and an identity
    // question is answered (the link is not left refusing every one).
    void only_identity_questions_after_slow_answers_are_answered_again_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("latency");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const char *format = release == 0x2001 ? "library" : "built-in";
            for (const int latency : {15, 25, 40, 70})
                QTest::addRow("%s, %d ms late", format, latency) << release << latency;
        }
    }

    void only_identity_questions_after_slow_answers_are_answered_again()
    {
        QFETCH(quint16, release);
        QFETCH(int, latency);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->set_latency(latency);
        QStringList seen;
        for (int i = 0; i < 12; ++i) {
            const QString name = i % 3 == 0 ? QStringLiteral("global 01/20") : QStringLiteral("read 34/40");
            seen << name + ": " + outcome(usb.get(), ui, name, 10);
        }
        board->set_latency(0);
        bool answered = false;
        for (int i = 0; i < 20 && !answered; ++i) {
            const QString got = outcome(usb.get(), ui, "global 01/20", 300);
            seen << "global 01/20 (300): " + got;
            answered = got.startsWith(QStringLiteral("ok"));
        }
        QVERIFY2(answered, qPrintable(seen.join(QStringLiteral("; "))));
    }
    // The answers of many identity questions (01/20, 10 ms each) are lost;
    // a reply nobody asked for is heard; every answer then comes 100 ms
    // late and the engineer reads 34/40 (300 ms), which has the link probe
    // again and again. Then the board answers at once and the engineer
    // asks only the identity (300 ms), up to twenty times: one is
    // answered, and a read after them has its own value.
    void only_identity_questions_after_a_probe_in_doubt_are_answered_again_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("lost");
        QTest::addColumn<bool>("boot");  // the board runs its boot loader: its information (E0) in place of the identity
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const char *format = release == 0x2001 ? "library" : "built-in";
            for (const int lost : {40, 60})
                QTest::addRow("%s, %d identity answers lost", format, lost) << release << lost << false;
        }
        QTest::addRow("boot loader, 40 information answers lost") << quint16(0x1000) << 40 << true;
    }

    void only_identity_questions_after_a_probe_in_doubt_are_answered_again()
    {
        QFETCH(quint16, release);
        QFETCH(int, lost);
        QFETCH(bool, boot);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        if (boot) {
            board->enter_boot_loader();
            usb->detect_plug(true, true);
            QVERIFY(usb->is_device_open());
            QVERIFY(outcome(usb.get(), ui, "boot E0/00", 300).startsWith(QStringLiteral("ok")));
        }
        const QString question = boot ? QStringLiteral("boot E0/00") : QStringLiteral("global 01/20");
        const QString other = boot ? QStringLiteral("boot E2/40") : QStringLiteral("read 34/40");
        QElapsedTimer clock;
        clock.start();
        const int heard_ms = 2000;
        if (boot)
            board->send_unasked_boot(QByteArray("\xE3\x00", 2), heard_ms);
        else
            board->send_unasked_frame(0x20, 0x11, QByteArray("\xEE\xEE", 2), heard_ms);
        board->drop_answers(lost);
        for (int i = 0; i < lost; ++i)
            QCOMPARE(outcome(usb.get(), ui, question, 10), QStringLiteral("failed"));
        QVERIFY2(clock.elapsed() < heard_ms - 300, "the requests took too long for this machine");
        while (clock.elapsed() < heard_ms + 100)
            QThread::msleep(20);
        board->set_latency(100);
        QStringList seen;
        seen << other + " (300): " + outcome(usb.get(), ui, other, 300);
        board->set_latency(0);
        bool answered = false;
        const int sent_before = board->request_count();
        for (int i = 0; i < 20 && !answered; ++i) {
            const QString got = outcome(usb.get(), ui, question, 300);
            seen << question + " (300): " + got;
            answered = got.startsWith(QStringLiteral("ok"));
        }
        seen << QStringLiteral("frames the board got meanwhile: %1").arg(board->request_count() - sent_before);
        QVERIFY2(answered, qPrintable(seen.join(QStringLiteral("; "))));
        if (boot)
            return;
        board->set_register_value(0x34, 0x40, 0x3333);
        QVERIFY(back_in_step(usb.get(), ui));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeLetGoIdentityTest)
#include "test_bridge_let_go_identity.moc"
