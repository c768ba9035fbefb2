// The USB bridge link with the simulated bridge board in both frame
// formats: how long one exchange may take once a board that lost many
// answers, identity questions among them, answers again but slowly.

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeExchangeCostTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // The board loses the answers of lost requests, every second one the
    // engineer's identity question (01/20), is heard again (a reply nobody
    // asked for) and then answers every request 40 ms late. The next read
    // (50 ms time-out) may fail, but it must not hold the link for much
    // more than a few of its time-outs: 3 s at most, whatever the number
    // of answers lost before; and once the board is quick again, within
    // ten reads each has its own answer.
    void one_exchange_after_many_lost_question_answers_takes_bounded_time_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("lost");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const char *format = release == 0x2001 ? "library" : "built-in";
            for (const int lost : {40, 200, 600, 1200})
                QTest::addRow("%s, %d lost", format, lost) << release << lost;
        }
    }

    void one_exchange_after_many_lost_question_answers_takes_bounded_time()
    {
        QFETCH(quint16, release);
        QFETCH(int, lost);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->drop_answers(lost);
        for (int i = 0; i < lost; ++i)
            QCOMPARE(outcome(usb.get(), ui, i % 2 == 0 ? QStringLiteral("read 34/40") : QStringLiteral("global 01/20"), 10),
                     QStringLiteral("failed"));
        QCOMPARE(usb->owed_answers(), lost);
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 0);
        board->set_latency(40);
        const int before = board->request_count();
        QElapsedTimer clock;
        clock.start();
        const QString first = outcome(usb.get(), ui, "read 34/40", 50);
        const qint64 took = clock.elapsed();
        const int frames = board->request_count() - before;
        qInfo("first read after %d lost: %s in %lld ms, %d frames", lost, qPrintable(first), took, frames);
        QVERIFY2(first == QStringLiteral("failed") || first == QStringLiteral("ok 1111"), qPrintable(first));
        clock.restart();
        const QString second = outcome(usb.get(), ui, "read 34/40", 50);
        qInfo("second read: %s in %lld ms", qPrintable(second), clock.elapsed());
        board->set_latency(0);
        QVERIFY(back_in_step(usb.get(), ui));
        QVERIFY2(took < 3000, qPrintable(QStringLiteral("one 50 ms read took %1 ms, %2 frames").arg(took).arg(frames)));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeExchangeCostTest)
#include "test_bridge_exchange_cost.moc"
