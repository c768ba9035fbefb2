// The USB bridge link with the simulated bridge board in both frame
// formats under storms of faults with fixed seeds: answers lost, late
// (once, or always later than the wait), probe answers lost or late, and
// unasked replies that look like answers, among reads of registers whose
// replies look alike, global commands and the probe's own question. No
// request may have another's answer as its own, and once the board is
// sound again each request has its own answer within ten.

#include <QtTest>

#include <random>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeProbeStormTest : public CQvBridgeRig
{
    Q_OBJECT

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    void no_request_has_anothers_answer_in_a_fault_storm_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("seed");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            for (int seed = 1; seed <= 6; ++seed)
                QTest::addRow("%s seed %d", release == 0x2001 ? "library" : "built-in", seed) << release << seed;
        }
    }

    void no_request_has_anothers_answer_in_a_fault_storm()
    {
        QFETCH(quint16, release);
        QFETCH(int, seed);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        const QStringList names = {"read 34/40", "read 34/41", "read 34/1", "read 34/2", "read 36/40",
                                   "global 20/01", "global 20/02", "global 01/20", "read 34/10*4"};
        // Each request's own outcome on a sound board.
        QStringList own;
        for (const QString &name : names)
            own << outcome(usb.get(), ui, name, 200);
        for (const QString &o : own)
            QVERIFY2(o.startsWith("ok"), qPrintable(o));
        std::mt19937 random{quint32(seed)};
        int wrong = 0, oks = 0;
        QStringList wrong_list;
        const int requests = 250;
        for (int i = 0; i < requests; ++i) {
            const int pick = int(random() % unsigned(names.size()));
            const quint16 timeout = quint16(10 + random() % 40);
            const int fault = int(random() % 21);
            switch (fault) {
            case 0: case 1: case 2: board->drop_answers(1); break;
            case 3: case 4: board->delay_next_answer(int(random() % (4 * timeout))); break;
            case 5: board->fault_next_answer_to(0x01, 0x20, EQvSimAnswerFault::Lost); break;
            case 6: board->set_latency(int(timeout + random() % (3 * timeout))); break;  // slow from now on
            case 7: board->set_latency(0); break;
            // A frame of a command nobody asks (the board heard, no answer).
            case 8: board->send_unasked_frame(0x7E, 0x11, QByteArray("\xAB\xCD", 2), int(random() % 60)); break;
            case 9: board->fault_next_answer_to(0x01, 0x20, EQvSimAnswerFault::Lost);
                    board->fault_next_answer_to(0x01, 0x20, EQvSimAnswerFault::Lost); break;
            case 10: board->unplug(); usb->log_out(); board->plug(); usb->log_in(); break;  // replugged, probes maybe owed
            default: break;
            }
            const QString got = outcome(usb.get(), ui, names[pick], timeout);
            if (got == "failed")
                continue;
            ++oks;
            if (got != own[pick]) {
                ++wrong;
                if (wrong_list.size() < 8)
                    wrong_list << QStringLiteral("#%1 %2: %3 (own %4)").arg(i).arg(names[pick], got, own[pick]);
            }
        }
        board->set_latency(0);
        qInfo("seed %d: %d requests, %d ok, %d wrong", seed, requests, oks, wrong);
        QVERIFY2(wrong == 0, qPrintable(wrong_list.join("; ")));
        QVERIFY(back_in_step(usb.get(), ui));
    }
    // A board that always answers later than the wait, its probe answers
    // too, with reads of look-alike registers between the probes: no read
    // has another's value, and once it is quick again each has its own.
    void a_board_always_slower_than_the_wait_gives_no_wrong_value_data() { add_both_formats(); }

    void a_board_always_slower_than_the_wait_gives_no_wrong_value()
    {
        QFETCH(quint16, release);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->send_unasked_frame(0x7E, 0x11, QByteArray("\xAB\xCD", 2), 2);
        QStringList wrong;
        int oks = 0;
        for (const int latency : {25, 45, 90}) {
            board->set_latency(latency);
            for (int i = 0; i < 30; ++i) {
                const quint32 address = 0x40 + quint32(i % 2);
                const QString got = outcome(usb.get(), ui, QStringLiteral("read 34/%1").arg(address, 0, 16), 20);
                if (got == "failed")
                    continue;
                ++oks;
                if (got != QStringLiteral("ok %1").arg(board->register_value(0x34, address), 0, 16))
                    wrong << QStringLiteral("latency %1 #%2: %3").arg(latency).arg(i).arg(got);
            }
        }
        board->set_latency(0);
        qInfo("%d ok of 90, %d wrong", oks, int(wrong.size()));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
        QVERIFY(back_in_step(usb.get(), ui));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeProbeStormTest)
#include "test_bridge_probe_storm.moc"
