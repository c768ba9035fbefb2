// The USB bridge link with the simulated bridge board in both frame
// formats when more answers are owed than the link keeps records of, all
// of them late rather than lost, and a reply nobody asked for comes in
// front of them.

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeUnrecordedShiftTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // The board is busy: a reply nobody asked for (of a command nobody
    // asks, or a global command's) is queued first, and the
    // answers of the reads that follow (34/40 and 34/41 in turn, 10 ms
    // each, more than the link keeps records of) come behind it, all
    // late; the answer of the last read but one (34/40) comes later still.
    // Register 34/40 then changes to 0x3333 and the engineer reads it
    // (long time-out) once the other answers have come. That read fails or
    // has its own value 0x3333: never the 0x1111 of the read before.
    void a_reply_nobody_asked_for_before_unrecorded_late_answers_gives_no_read_anothers_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("unasked");  // the command of the reply nobody asked for
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const char *format = release == 0x2001 ? "library" : "built-in";
            for (const int unasked : {0x7E, 0x20}) {
                for (const int reads : {258, 300})
                    QTest::addRow("%s, %02X/11 unasked, %d reads", format, unasked, reads) << release << reads << unasked;
            }
        }
    }

    void a_reply_nobody_asked_for_before_unrecorded_late_answers_gives_no_read_anothers()
    {
        QFETCH(quint16, release);
        QFETCH(int, reads);
        QFETCH(int, unasked);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        QElapsedTimer clock;
        clock.start();
        const int burst_ms = 6000;
        board->send_unasked_frame(quint8(unasked), 0x11, QByteArray("\xAB\xCD", 2), burst_ms);
        for (int i = 0; i < reads; ++i) {
            if (i == reads - 2)
                board->delay_next_answer(burst_ms + 3000);  // and the last one behind it
            const QString name = i % 2 == 0 ? QStringLiteral("read 34/40") : QStringLiteral("read 34/41");
            QCOMPARE(outcome(usb.get(), ui, name, 10), QStringLiteral("failed"));
        }
        QVERIFY2(clock.elapsed() < burst_ms - 500, "the reads took too long for this machine");
        QCOMPARE(usb->owed_answers(), reads);
        board->set_register_value(0x34, 0x40, 0x3333);
        while (clock.elapsed() < burst_ms + 300)
            QThread::msleep(20);
        const QString got = outcome(usb.get(), ui, "read 34/40", 8000);
        QVERIFY2(got == QStringLiteral("failed") || got == QStringLiteral("ok 3333"), qPrintable(got));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeUnrecordedShiftTest)
#include "test_bridge_unrecorded_shift.moc"
