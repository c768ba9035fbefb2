// Answers the USB bridge link places while other answers are owed, with
// the simulated bridge board in both frame formats: register data that
// look like answers (copied from the board's own) inside a late reply,
// whole or broken, answer no request, nor does a probe's look-alike end
// what is owed; an answer that comes past its wait is placed on no later
// request.

#include <QtTest>

#include <memory>

#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"

class CQvBridgeAnswerPlacesTest : public CQvBridgeRig
{
    Q_OBJECT

private:
    // The answer the board makes to the named request now (the request is
    // answered), as register data may copy it.
    QByteArray answer_bytes(CQvUsbComm *usb, quint8 ui, const QString &name)
    {
        const bool ok = outcome(usb, ui, name, 1000) != "failed";
        return ok || name.startsWith("write 38") ? board->last_answer() : QByteArray();
    }

    // Registers 0x100 to 0x163 of device 0x36 hold 200 bytes of data whose
    // read reply (four reports) carries these frames at the start of its
    // second and third reports (none when empty).
    void store_look_alikes(bool in_library, const QByteArray &second, const QByteArray &third)
    {
        // The frame byte of the first register data byte.
        const int first_data = in_library ? 13 : 26;
        QByteArray data;
        for (int i = 0; i < 200; ++i)
            data.append(static_cast<char>(0x80 + i));
        data.replace(64 - first_data, second.size(), second);
        data.replace(128 - first_data, third.size(), third);
        for (int i = 0; i < 100; ++i)
            board->set_register_value(0x36, 0x100 + quint32(i),
                                      quint8(data.at(2 * i)) | (quint32(quint8(data.at(2 * i + 1))) << 8));
    }

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    // One request's answer is lost, and the reply of a long read that
    // follows it comes late, whole, with a flipped byte or with a length
    // that claims half of it, while a third request waits. The read's
    // register data hold frames by themselves, copied from the board's
    // own answers: at the start of its second
    // report the lost request's answer, of its third the waiting request's
    // (a write acknowledged where the waiting write's device is absent, a
    // read reply of 0xBEEF where the register holds 0x2222, a SoC reply of
    // other words). They are the read's data: the waiting request has its
    // own answer or fails, and then each request has its own again.
    void data_inside_a_late_reply_answer_no_request_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("fault");  // of the late reply
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            for (const char *waiting : {"write 38/40", "read 34/41", "soc 20000000"}) {
                QStringList faults{"whole", "flipped"};
                // The built-in frame's length claims two reports of four.
                if (release == 0x1000)
                    faults << "length cut";
                for (const QString &fault : faults)
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1, %2, %3").arg(release == 0x2001 ? "library" : "built-in", waiting, fault)))
                        << release << QString(waiting) << fault;
            }
        }
    }

    void data_inside_a_late_reply_answer_no_request()
    {
        QFETCH(quint16, release);
        QFETCH(QString, waiting);
        QFETCH(QString, fault);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        const quint8 read_sub = in_library ? 0x22 : 0x01;
        auto usb = launcher_link(release);
        const QByteArray lost_look_alike = answer_bytes(usb.get(), ui, "read 34/40");
        QByteArray waiting_look_alike;
        if (waiting.startsWith("write")) {
            waiting_look_alike = answer_bytes(usb.get(), ui, waiting);
            board->set_device_absent(0x38, true);
        } else if (waiting.startsWith("read")) {
            board->set_register_value(0x34, 0x41, 0xBEEF);
            waiting_look_alike = answer_bytes(usb.get(), ui, waiting);
            board->set_register_value(0x34, 0x41, 0x2222);
        } else {
            board->set_soc_word(0x20000000, 0xBEEF);
            board->set_soc_word(0x20000004, 0xBEF0);
            waiting_look_alike = answer_bytes(usb.get(), ui, waiting);
            board->set_soc_word(0x20000000, 0xA0);
            board->set_soc_word(0x20000004, 0xA1);
        }
        QVERIFY(!lost_look_alike.isEmpty() && !waiting_look_alike.isEmpty());
        store_look_alikes(in_library, lost_look_alike, waiting_look_alike);
        // The waiting request's own outcome.
        const QString own = waiting.startsWith("write") ? QString("failed") : outcome(usb.get(), ui, waiting, 1000);
        QVERIFY(own != "failed" || waiting.startsWith("write"));

        board->fault_next_answer_to(0x10, read_sub, EQvSimAnswerFault::Lost);
        QCOMPARE(outcome(usb.get(), ui, "read 34/40", 50), QStringLiteral("failed"));
        // Long after the read's 50 ms and the waiting request's frame,
        // within the waiting request's 2 s.
        board->delay_next_answer(600);
        if (fault == "flipped")
            board->fault_next_answer_to(0x10, read_sub, EQvSimAnswerFault::FlippedByte);
        else if (fault == "length cut")
            board->corrupt_next_answer(4, 0x80);  // 220 after the length field: 92
        QCOMPARE(outcome(usb.get(), ui, "read 36/100*100", 50), QStringLiteral("failed"));
        // Its own answer, or none.
        const QString waited = outcome(usb.get(), ui, waiting, 2000);
        QVERIFY2(waited == "failed" || waited == own, qPrintable(waited));
        QVERIFY(back_in_step(usb.get(), ui));
    }

    // A long read's reply comes late with a flipped byte; the board has
    // been heard since the read (the reply's first report), so the link
    // asked its probe; a write owed between the read and the probe, and a
    // write to an absent device waits. The read's data hold the probe's
    // answer at the start of the second report, and a write's
    // acknowledgement at the start of the third, or nothing: they end no
    // owed answer, and neither they nor the owed write's real
    // acknowledgement that follows answer the waiting write.
    void a_probe_look_alike_inside_a_broken_late_frame_ends_nothing_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<bool>("acknowledgement");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            QTest::newRow(qPrintable(format + ", a write acknowledgement in the data")) << release << true;
            QTest::newRow(qPrintable(format + ", the owed write's own acknowledgement")) << release << false;
        }
    }

    void a_probe_look_alike_inside_a_broken_late_frame_ends_nothing()
    {
        QFETCH(quint16, release);
        QFETCH(bool, acknowledgement);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = launcher_link(release);
        const QByteArray probe_look_alike = answer_bytes(usb.get(), ui, "global 01/20");
        const QByteArray write_look_alike = acknowledgement ? answer_bytes(usb.get(), ui, "write 38/40") : QByteArray();
        QVERIFY(!probe_look_alike.isEmpty());
        board->set_device_absent(0x38, true);
        store_look_alikes(in_library, probe_look_alike, write_look_alike);

        // The read's first report comes while the write waits for its own
        // answer (after its 1 s wait for the read's), the rest while the
        // waiting write waits for its own (after its 2 s wait for the
        // read's and the probe's 1 s).
        board->delay_next_answer(1300);
        board->delay_rest_of_next_answer(3700);
        board->fault_next_answer_to(0x10, in_library ? 0x22 : 0x01, EQvSimAnswerFault::FlippedByte);
        QCOMPARE(outcome(usb.get(), ui, "read 36/100*100", 50), QStringLiteral("failed"));
        QCOMPARE(outcome(usb.get(), ui, "write 36/40", 500), QStringLiteral("failed"));
        const int asked = board->request_count();
        QCOMPARE(outcome(usb.get(), ui, "write 38/40", 1000), QStringLiteral("failed"));
        // The probe went out before the waiting write.
        QCOMPARE(board->request_count(), asked + 2);
        QCOMPARE(board->requests().at(asked).command, quint8(0x01));
        QVERIFY(back_in_step(usb.get(), ui));
    }

    // A late reply whose length cannot be trusted (a flipped byte fails a
    // built-in frame's check word; a length byte hit claims more than the
    // frame) is held as long as a frame can be and swallows the first
    // reports of the long read's reply behind it. The reports of that reply
    // it did not swallow are no start of anybody's answer: their register
    // data, which hold the waiting request's look-alike, answer no request.
    void the_tail_of_a_swallowed_reply_answers_no_request_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<int>("length_byte");  // hit in the late reply, -1: a flipped byte instead
        for (const char *waiting : {"write 38/40", "read 34/41"}) {
            QTest::newRow(qPrintable(QStringLiteral("built-in, flipped, %1").arg(waiting)))
                << quint16(0x1000) << QString(waiting) << -1;
            QTest::newRow(qPrintable(QStringLiteral("built-in, length, %1").arg(waiting)))
                << quint16(0x1000) << QString(waiting) << 5;
            QTest::newRow(qPrintable(QStringLiteral("library, length, %1").arg(waiting)))
                << quint16(0x2001) << QString(waiting) << 3;
        }
    }

    void the_tail_of_a_swallowed_reply_answers_no_request()
    {
        QFETCH(quint16, release);
        QFETCH(QString, waiting);
        QFETCH(int, length_byte);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = launcher_link(release);
        QByteArray look_alike;
        if (waiting.startsWith("write")) {
            look_alike = answer_bytes(usb.get(), ui, waiting);
            board->set_device_absent(0x38, true);
        } else {
            board->set_register_value(0x34, 0x41, 0xBEEF);
            look_alike = answer_bytes(usb.get(), ui, waiting);
            board->set_register_value(0x34, 0x41, 0x2222);
        }
        QVERIFY(!look_alike.isEmpty());
        // The look-alike at the start of the third and the fourth report.
        const int first_data = in_library ? 13 : 26;
        QByteArray data;
        for (int i = 0; i < 200; ++i)
            data.append(static_cast<char>(0x80 + i));
        data.replace(128 - first_data, look_alike.size(), look_alike);
        data.replace(192 - first_data, look_alike.size(), look_alike);
        for (int i = 0; i < 100; ++i)
            board->set_register_value(0x36, 0x100 + quint32(i),
                                      quint8(data.at(2 * i)) | (quint32(quint8(data.at(2 * i + 1))) << 8));

        board->delay_next_answer(600);
        if (length_byte < 0)
            board->fault_next_answer_to(0x10, 0x01, EQvSimAnswerFault::FlippedByte);
        else
            board->corrupt_next_answer(length_byte, 0x80);
        QCOMPARE(outcome(usb.get(), ui, "read 34/40", 50), QStringLiteral("failed"));
        QCOMPARE(outcome(usb.get(), ui, "read 36/100*100", 50), QStringLiteral("failed"));
        const QString waited = outcome(usb.get(), ui, waiting, 2000);
        QVERIFY2(waited == "failed" || waited == "ok 2222", qPrintable(waited));
        QVERIFY(back_in_step(usb.get(), ui));
    }

    // A question of the probe's group (the protocol information) is
    // answered long after its wait (the board was heard meanwhile, so it
    // may have lost the answer rather than be slow), while the link probes
    // the board before a question of the board's identity (as a log-in
    // asks); the board answers in order: the late answer, the probe's, the
    // identity question's. Each request has its own answer or none: the
    // protocol information asked next is never answered with the identity.
    void a_late_answer_taken_for_the_probes_answers_no_later_request_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("late_ms");  // the question's answer, after it was asked
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            // As a guard: within the identity question's wait, before any probe.
            QTest::newRow(qPrintable(format + ", before the probe")) << release << 600;
            QTest::newRow(qPrintable(format + ", within the probe's wait")) << release << 1000;
        }
    }

    void a_late_answer_taken_for_the_probes_answers_no_later_request()
    {
        QFETCH(quint16, release);
        QFETCH(int, late_ms);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        const QString own = outcome(usb.get(), ui, "global 01/01", 500);
        const QString identity = outcome(usb.get(), ui, "global 01/20", 500);
        QVERIFY(own != "failed" && identity != "failed" && own != identity);
        // A report nobody asked for comes while the question waits; its
        // answer comes late_ms after it was asked (the identity question
        // waits 0.8 s for it, then the probe 0.4 s); every later answer
        // comes 0.3 s after its request.
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 2);
        board->delay_next_answer(late_ms);
        QCOMPARE(outcome(usb.get(), ui, "global 01/01", 10), QStringLiteral("failed"));
        board->set_latency(300);
        const QString asked = outcome(usb.get(), ui, "global 01/20", 400);
        QVERIFY2(asked == "failed" || asked == identity, qPrintable(asked));
        const QString next = outcome(usb.get(), ui, "global 01/01", 400);
        QVERIFY2(next == "failed" || next == own, qPrintable(next));
    }

    // An identity question's answer comes later than the wait it had, so
    // that the link's probe (asked meanwhile) is taken to be answered by
    // it; the answer of a read asked after the probe is slow too. An
    // identity question is then answered by the probe's answer (the same
    // words), and a read of another register of the same device follows,
    // while the slow read's answer is still on its way: the read has its
    // own value or fails, never the slow read's.
    void a_question_answered_after_its_wait_passes_no_read_on_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("read");  // the read that follows, and its own outcome
        QTest::addColumn<QString>("own");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            QTest::newRow(qPrintable(format + ", another register")) << release << QString("read 36/40") << QString("ok 2222");
            QTest::newRow(qPrintable(format + ", the data register again"))
                << release << QString("read 36/61") << QString("ok 1234");
        }
    }

    void a_question_answered_after_its_wait_passes_no_read_on()
    {
        QFETCH(quint16, release);
        QFETCH(QString, read);
        QFETCH(QString, own);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        // The data register reads the word at its pointer, which moves on.
        board->set_dsp_port(0x36, 0x60, 0x61);
        board->set_dsp_word(0, 0xBEEF);
        board->set_dsp_word(1, 0x1234);
        // Heard while the question waits; the question's answer comes
        // 1.2 s after it was asked (long after its wait and the probe's).
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 15);
        board->delay_next_answer(1220);
        QCOMPARE(outcome(usb.get(), ui, "global 01/20", 60), QStringLiteral("failed"));
        // The probe goes out before this read; the read's answer comes 1.5 s
        // after it.
        board->fault_dsp_data_answer(1, 1500);
        QCOMPARE(outcome(usb.get(), ui, "read 36/61", 20), QStringLiteral("failed"));
        outcome(usb.get(), ui, "global 01/20", 400);
        const QString got = outcome(usb.get(), ui, read, 1000);
        QVERIFY2(got == "failed" || got == own, qPrintable(got));
    }

    // The board has been heard (a report nobody asked for) and loses the
    // answer to an identity question; the next request's wait ends and the
    // link asks its probe. An identity reply comes at once (the lost
    // answer, late, or the probe's own: nothing tells), and then the board
    // turns slow: the probe's own answer comes after the probe's whole
    // wait, and behind it the answers of a read and a write. An identity question
    // asked then, and a read of the first register (changed since its
    // earlier read) after it: the read has its own value or fails, never
    // the earlier read's.
    void a_probes_answer_after_its_wait_ends_no_owed_read_data() { add_both_formats(); }

    void a_probes_answer_after_its_wait_ends_no_owed_read()
    {
        QFETCH(quint16, release);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->send_unasked_frame(0x20, 0x11, QByteArray("\xAB\xCD", 2), 2);
        board->fault_next_answer_to(0x01, 0x20, EQvSimAnswerFault::Lost);
        QCOMPARE(outcome(usb.get(), ui, "global 01/20", 10), QStringLiteral("failed"));
        // The probe goes out before the read: an identity reply at once,
        // its own answer and the next requests' 0.4 s after each.
        board->set_latency(400);
        board->answer_first_once(0x01, 0x21, QByteArray("\x02\x01\x00\x00QVM32\0V1.0.0\0", 17));
        board->set_register_value(0x34, 0x40, 0x1001);
        QCOMPARE(outcome(usb.get(), ui, "read 34/40", 50), QStringLiteral("failed"));
        QCOMPARE(outcome(usb.get(), ui, "write 36/40", 50), QStringLiteral("failed"));
        board->set_latency(0);
        outcome(usb.get(), ui, "global 01/20", 1000);
        board->set_register_value(0x34, 0x40, 0x1003);
        const QString read = outcome(usb.get(), ui, "read 34/40", 1000);
        QVERIFY2(read == "failed" || read == "ok 1003", qPrintable(read));
        QVERIFY(back_in_step(usb.get(), ui));
    }
};

QTEST_GUILESS_MAIN(CQvBridgeAnswerPlacesTest)
#include "test_bridge_answer_places.moc"
