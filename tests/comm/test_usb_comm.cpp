// The USB HID bridge link against the simulated bridge board installed as
// the process's HID devices: board recognition, plug and loss, reports out
// and in, and the failures the link passes on.

#include <QtTest>

#include <QElapsedTimer>

#include <cstring>
#include <memory>
#include <thread>

#include "comm/boot_codec.h"
#include "comm/bridge_framing.h"
#include "comm/global_codec.h"
#include "comm/hidapi_devices.h"
#include "comm/protocol_library.h"
#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/log_recorder.h"
#include "support/comm/sim_bridge_board.h"
#include "support/wait_until.h"
#include "support/test_paths.h"

namespace {

QByteArray pattern(int count, int start = 1)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((start + i) & 0xFF));
    return bytes;
}

SQvUsbHidTxParam *tx_record(const QByteArray &frame, quint16 timeout, quint8 word_mode = 1)
{
    auto *tx = new SQvUsbHidTxParam;
    tx->word_mode = word_mode;
    tx->timeout = timeout;
    tx->length = static_cast<quint16>(frame.size());
    std::memcpy(tx->data, frame.constData(), static_cast<size_t>(qMin(frame.size(), QV_USB_FRAME_BYTES)));
    return tx;
}

// The built-in frame asking the board for its protocol information; the
// board answers with a 16-byte frame in one report.
QByteArray protocol_info_request()
{
    SQvGlobalFrame frame;
    frame.command = 0x01;
    frame.sub_command = 0x01;
    CQvGlobalCodec codec;
    codec.pack(&frame);
    return QByteArray(reinterpret_cast<const char *>(frame.data), frame.length);
}

// A built-in frame reading count 2-byte registers of device 0x34 from
// address (both little endian, as the board's devices are by default).
QByteArray read_request(quint32 address, int count)
{
    SQvGlobalFrame frame;
    frame.command = 0x10;
    frame.sub_command = 0x01;
    const quint8 payload[10] = {0, 0x34, 2, 2, quint8(count), quint8(count >> 8), quint8(address), quint8(address >> 8),
                                0, 0};
    std::memcpy(frame.data, payload, sizeof(payload));
    frame.length = sizeof(payload);
    CQvGlobalCodec codec;
    codec.pack(&frame);
    return QByteArray(reinterpret_cast<const char *>(frame.data), frame.length);
}

// The address a read reply echoes, and its register number index.
quint32 echoed_address(const SQvUsbHidRxParam *rx)
{
    return rx->data[22] | (quint32(rx->data[23]) << 8);
}

quint32 reply_register(const SQvUsbHidRxParam *rx, int index)
{
    return rx->data[26 + 2 * index] | (quint32(rx->data[27 + 2 * index]) << 8);
}

QByteArray rx_bytes(const SQvUsbHidRxParam *rx, int count)
{
    return QByteArray(reinterpret_cast<const char *>(rx->data), count);
}

QString matched_line(quint16 vid, quint16 pid, quint16 release)
{
    return QStringLiteral("0|0|Matched to usb device: vid-%1 pid-%2 version-%3.").arg(vid).arg(pid).arg(release);
}

}  // namespace

class CQvUsbCommTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvSimBridgeBoard> board;
    std::unique_ptr<CQvLogRecorder> log;

    std::unique_ptr<CQvUsbComm> link(quint16 max_payload = 64, quint16 next_timeout = 1)
    {
        return std::make_unique<CQvUsbComm>(nullptr, log->global(), max_payload, next_timeout);
    }

    // A link that has found the board.
    std::unique_ptr<CQvUsbComm> plugged_link(quint16 max_payload = 64)
    {
        auto usb = link(max_payload);
        usb->detect_plug(true);
        return usb;
    }

    CQvGlobalCodec global_codec;
    CQvProtocolLibrary frame_library;
    CQvBootCodec boot_codec;
    std::unique_ptr<CQvBridgeFraming> framing;

    // A link as the launchers set it up to the stocked board (see
    // qv_stock_bridge_board), which speaks the frame library's format for
    // release 0x2001 and the built-in one else, or runs its boot loader;
    // with the bridge framing in front of it (framing). Null when the
    // board was not found.
    std::unique_ptr<CQvUsbComm> framed_link(quint16 release, bool boot_loader = false)
    {
        qv_stock_bridge_board(board.get());
        board->set_application_ids(0x5D17, release == 0x2001 ? 0x1002 : 0x1001, release == 0x2001 ? 0x2001 : 0x1000);
        if (boot_loader)
            board->enter_boot_loader();
        frame_library.set_library_path(qv_test_frames_library());
        framing = std::make_unique<CQvBridgeFraming>(log->global(), &global_codec, &frame_library, &boot_codec);
        auto usb = plugged_link();
        return usb->is_device_open() ? std::move(usb) : nullptr;
    }

    // Each named request's outcome (see qv_bridge_outcome) from the board
    // keeping up.
    QMap<QString, QString> own_outcomes(CQvUsbComm *usb, quint8 ui, const QStringList &names)
    {
        QMap<QString, QString> own;
        for (const QString &name : names)
            own.insert(name, qv_bridge_outcome(framing.get(), usb, ui, name, 3000));
        return own;
    }

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init()
    {
        board = std::make_unique<CQvSimBridgeBoard>();
        board->install();
        log = std::make_unique<CQvLogRecorder>();
    }

    void cleanup()
    {
        framing.reset();
        log.reset();
        board.reset();
    }

    void device_table_data()
    {
        QTest::addColumn<quint16>("vid");
        QTest::addColumn<quint16>("pid");
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("kind");  // -1: not recognised

        for (int i = 0; i < usb_bridge_table.size(); ++i) {
            const SQvUsbBridgeEntry &e = usb_bridge_table.at(i);
            QTest::addRow("entry %d", i + 1) << e.vendor_id << e.product_id << e.release << e.kind;
        }
        QTest::newRow("known IDs, release 0x3001") << quint16(0x5D17) << quint16(0x1001) << quint16(0x3001) << -1;
        QTest::newRow("unknown vendor") << quint16(0x1234) << quint16(0x1001) << quint16(0x1000) << -1;
    }

    void device_table()
    {
        QFETCH(quint16, vid);
        QFETCH(quint16, pid);
        QFETCH(quint16, release);
        QFETCH(int, kind);
        board->set_application_ids(vid, pid, release);
        auto usb = link();
        QSignalSpy answers(usb.get(), &CQvUsbComm::sig_comm_changed);
        usb->detect_plug(true);

        if (kind < 0) {
            QCOMPARE(answers.count(), 0);
            QVERIFY(!usb->is_device_open());
            QCOMPARE(board->open_handles(), 0);
            QCOMPARE(log->take(), QStringList());
            QCOMPARE(usb->rx_param()->kind, 3);
            return;
        }
        QCOMPARE(answers.count(), 1);
        const SQvUsbHidRxParam *rx = answers.at(0).at(0).value<SQvUsbHidRxParam *>();
        QCOMPARE(rx, usb->rx_param());
        QCOMPARE(int(rx->plug), 1);
        QCOMPARE(int(rx->ok), 1);
        QCOMPARE(rx->kind, kind);
        QCOMPARE(rx->vendor_id, vid);
        QCOMPARE(rx->product_id, pid);
        QCOMPARE(rx->release, quint32(release));
        QCOMPARE(rx->length, quint16(0));
        QCOMPARE(rx->message, QStringLiteral("Usb device found"));
        QCOMPARE(usb->result(), 0);
        QVERIFY(usb->is_device_open());
        QCOMPARE(log->take(), QStringList{matched_line(vid, pid, release)});
    }

    // The search goes on past a recognised device that does not open.
    void search_passes_boards_that_do_not_open()
    {
        board->add_other_device(0x0483, 0x5750, 0x1000);
        board->add_other_device(0x046D, 0xC077, 0x7200);  // a mouse
        board->set_application_ids(0x5D17, 0x1002, 0x2001);
        auto usb = link();
        QSignalSpy answers(usb.get(), &CQvUsbComm::sig_comm_changed);
        usb->detect_plug(true);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(usb->rx_param()->product_id, quint16(0x1002));
        QCOMPARE(usb->rx_param()->release, quint32(0x2001));
        QCOMPARE(log->take(),
                 (QStringList{matched_line(0x0483, 0x5750, 0x1000), matched_line(0x5D17, 0x1002, 0x2001)}));

        // A board that never opens is not reported.
        usb->reset();
        board->refuse_open(true);
        usb->detect_plug(true);
        QCOMPARE(answers.count(), 1);
        QVERIFY(!usb->is_device_open());
    }

    void plug_events_with_a_board_open_data()
    {
        QTest::addColumn<bool>("mode_change");
        QTest::addColumn<bool>("restarted");  // the board came back as its boot loader meanwhile
        QTest::addColumn<int>("answers");
        QTest::addColumn<int>("kind");

        QTest::newRow("plain plug event") << false << false << 0 << 0;
        // The board held is gone (its removal unheard): lost, and the one
        // there found.
        QTest::newRow("plain plug event, board restarted") << false << true << 2 << 1;
        QTest::newRow("mode change, board still there") << true << false << 1 << 0;
        QTest::newRow("mode change, board restarted") << true << true << 1 << 1;
    }

    void plug_events_with_a_board_open()
    {
        QFETCH(bool, mode_change);
        QFETCH(bool, restarted);
        QFETCH(int, answers);
        QFETCH(int, kind);
        auto usb = plugged_link();
        if (restarted)
            board->enter_boot_loader();
        QSignalSpy spy(usb.get(), &CQvUsbComm::sig_comm_changed);
        QVERIFY(usb->log_in(mode_change));
        QCOMPARE(spy.count(), answers);
        QCOMPARE(usb->rx_param()->kind, kind);
        if (answers > 0) {
            QCOMPARE(usb->rx_param()->message, QStringLiteral("Usb device found"));
            QCOMPARE(int(usb->rx_param()->plug), 1);
            QCOMPARE(int(usb->rx_param()->ok), 1);
        }
        QCOMPARE(board->open_handles(), 1);
    }

    void losing_the_board()
    {
        auto usb = plugged_link();
        log->take();
        QSignalSpy answers(usb.get(), &CQvUsbComm::sig_comm_changed);

        // A removal while the board still answers is another device's.
        QVERIFY(usb->log_out());
        QCOMPARE(answers.count(), 0);
        QVERIFY(usb->is_device_open());

        board->unplug();
        QVERIFY(usb->log_out());
        QCOMPARE(answers.count(), 1);
        const SQvUsbHidRxParam *rx = usb->rx_param();
        QCOMPARE(int(rx->plug), 1);
        QCOMPARE(int(rx->ok), 0);
        QCOMPARE(rx->kind, 3);
        QCOMPARE(rx->message, QStringLiteral("Usb device lost"));
        QCOMPARE(usb->result(), 1);
        QVERIFY(!usb->is_device_open());
        QCOMPARE(board->open_handles(), 0);
        QCOMPARE(log->take(), QStringList{QStringLiteral("0|0|Lost usb device.")});

        // Nothing open: a further removal says nothing, a request fails as lost.
        QVERIFY(usb->log_out());
        QCOMPARE(answers.count(), 1);
        rx = usb->send_and_receive(tx_record(protocol_info_request(), 100));
        QCOMPARE(int(rx->ok), 0);
        QCOMPARE(int(rx->plug), 1);
        QCOMPARE(rx->message, QStringLiteral("Usb device lost"));
        QCOMPARE(board->written_reports().size(), 0);

        // Plugged in again, it is found again.
        board->plug();
        QVERIFY(usb->log_in());
        QCOMPARE(answers.count(), 2);
        QCOMPARE(usb->rx_param()->message, QStringLiteral("Usb device found"));
    }

    void frames_go_out_in_reports_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("reports");

        QTest::newRow("empty frame") << 0 << 1;
        QTest::newRow("one byte") << 1 << 1;
        QTest::newRow("one whole report") << 64 << 1;
        QTest::newRow("one byte more") << 65 << 2;
        QTest::newRow("100 bytes") << 100 << 2;
        QTest::newRow("four whole reports") << 256 << 4;
    }

    void frames_go_out_in_reports()
    {
        QFETCH(int, length);
        QFETCH(int, reports);
        auto usb = plugged_link();
        // A longer frame first: nothing of it may show after the next one.
        usb->send_and_receive(tx_record(QByteArray(256, '\xFF'), 0));
        board->clear_history();

        const QByteArray frame = pattern(length);
        usb->send_and_receive(tx_record(frame, 0));
        const QList<QByteArray> written = board->written_reports();
        QCOMPARE(written.size(), reports);
        QByteArray expected_data = frame;
        expected_data.append(QByteArray(reports * 64 - length, '\0'));
        for (int r = 0; r < reports; ++r) {
            QCOMPARE(written.at(r).size(), 65);
            QCOMPARE(written.at(r).at(0), '\0');
            QCOMPARE(written.at(r).mid(1), expected_data.mid(r * 64, 64));
        }
    }

    void answers_are_read_in_reports_data()
    {
        QTest::addColumn<int>("max_payload");
        QTest::addColumn<int>("extra_reports");
        QTest::addColumn<int>("length");

        QTest::newRow("one report expected") << 64 << 0 << 64;
        QTest::newRow("one report expected, three sent") << 64 << 2 << 64;
        QTest::newRow("128 expected, one sent") << 128 << 0 << 64;
        QTest::newRow("128 expected, three sent") << 128 << 2 << 192;
        QTest::newRow("128 expected, four sent") << 128 << 3 << 256;
        QTest::newRow("128 expected, five sent") << 128 << 4 << 256;
    }

    void answers_are_read_in_reports()
    {
        QFETCH(int, max_payload);
        QFETCH(int, extra_reports);
        QFETCH(int, length);
        auto usb = plugged_link(static_cast<quint16>(max_payload));
        board->add_extra_reports(extra_reports);
        const SQvUsbHidRxParam *rx = usb->send_and_receive(tx_record(protocol_info_request(), 500, 0));
        QCOMPARE(int(rx->ok), 1);
        QCOMPARE(int(rx->plug), 0);
        QCOMPARE(int(rx->word_mode), 0);
        QCOMPARE(rx->length, quint16(length));
        QCOMPARE(rx->message, QStringLiteral("Usb received OK"));
        QCOMPARE(usb->result(), 4);
        QCOMPARE(usb->timeout(), quint16(500));
        // The board's answer: a built-in 01/02 frame, then its filler reports.
        QCOMPARE(rx_bytes(rx, 16).toHex(' '), QByteArray("5a 5a 04 01 0a 00 00 00 00 00 a0 3c 01 02 00 00"));
        if (length > 64)
            QCOMPARE(rx_bytes(rx, length).mid(64), QByteArray(length - 64, '\xEE'));
    }

    void exchange_failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("frame_length");
        QTest::addColumn<int>("result");

        QTest::newRow("answer dropped") << "drop" << 0 << 5;
        QTest::newRow("answer later than the time-out") << "late" << 0 << 5;
        QTest::newRow("answer in time") << "slow" << 0 << 4;
        QTest::newRow("write fails") << "write" << 0 << 3;
        QTest::newRow("unplugged when the request arrived") << "unplug request" << 0 << 5;
        QTest::newRow("unplugged after the first report") << "unplug report" << 100 << 3;
    }

    void exchange_failures()
    {
        QFETCH(QString, fault);
        QFETCH(int, frame_length);
        QFETCH(int, result);
        auto usb = plugged_link();
        quint16 timeout = 100;
        if (fault == "drop") {
            board->drop_answers(1);
        } else if (fault == "late") {
            board->set_latency(400);
            timeout = 20;
        } else if (fault == "slow") {
            board->set_latency(20);
            timeout = 5000;
        } else if (fault == "write") {
            board->fail_writes(1);
        } else if (fault == "unplug request") {
            board->unplug_on_next_request();
        } else if (fault == "unplug report") {
            board->unplug_after_reports(1);
        }
        QByteArray frame = protocol_info_request();
        if (frame_length > frame.size())
            frame.append(QByteArray(frame_length - frame.size(), '\0'));
        const SQvUsbHidRxParam *rx = usb->send_and_receive(tx_record(frame, timeout));
        QCOMPARE(usb->result(), result);
        QCOMPARE(int(rx->ok), result == 4 ? 1 : 0);
        QCOMPARE(int(rx->plug), 0);
        QCOMPARE(rx->message, usb_result_map.value(result));
        if (result != 4)
            QCOMPARE(rx->length, quint16(0));
    }

    // Input reports waiting when an exchange begins belong to no request of
    // it: they are dropped before the frame goes out.
    void waiting_reports_are_not_the_next_answer_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("filler reports after an answer") << "filler";
        QTest::newRow("an answer that came after its time-out") << "late";
        QTest::newRow("the rest of a reply longer than one report") << "long";
    }

    void waiting_reports_are_not_the_next_answer()
    {
        QFETCH(QString, left);
        board->set_register_value(0x34, 0x40, 0x11);
        board->set_register_value(0x34, 0x41, 0x22);
        auto usb = plugged_link();
        if (left == "filler")
            board->add_extra_reports(2);
        else if (left == "late")
            board->set_latency(150);
        const int count = left == "long" ? 24 : 1;
        const SQvUsbHidRxParam *rx =
            usb->send_and_receive(tx_record(read_request(0x40, count), left == "late" ? 20 : 1000));
        QCOMPARE(int(rx->ok), left == "late" ? 0 : 1);
        board->set_latency(0);
        QVERIFY(qv_wait_until([this] { return board->ready_reports() > 0; }, 10000));

        rx = usb->send_and_receive(tx_record(read_request(0x41, 1), 1000));
        QCOMPARE(int(rx->ok), 1);
        QCOMPARE(rx->data[13], quint8(0x02));
        QCOMPARE(echoed_address(rx), 0x41u);
        QCOMPARE(reply_register(rx, 0), 0x22u);
        QCOMPARE(board->ready_reports(), 0);
    }

    // An exchange that got no answer leaves it owed: the next exchange
    // waits for it (up to twice the longer of the two time-outs) and drops
    // it before its frame goes out, so that it reads its own answer. An
    // answer that never comes leaves the board silent after that wait: the
    // answer the next exchange then hears may be the owed one, come late,
    // and is not taken (nothing in it tells, for the link). The board has
    // spoken since that exchange went out, so the exchange after it asks
    // the board its protocol information first (the probe): its answer
    // ends what is owed, and the exchange has its own.
    void an_owed_answer_is_dropped_before_the_next_exchange_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("count");  // registers of the first read
        QTest::addColumn<bool>("by_signal");
        QTest::newRow("a late answer") << "late" << 1 << false;
        QTest::newRow("an answer later than the next exchange's time-out") << "later" << 1 << false;
        QTest::newRow("a late answer of two reports") << "late" << 24 << false;
        QTest::newRow("a late answer, the next exchange by signal") << "late" << 1 << true;
        QTest::newRow("an answer that never comes") << "drop" << 1 << false;
        QTest::newRow("unplugged while owed") << "unplug" << 1 << false;
    }

    void an_owed_answer_is_dropped_before_the_next_exchange()
    {
        QFETCH(QString, fault);
        QFETCH(int, count);
        QFETCH(bool, by_signal);
        board->set_register_value(0x34, 0x40, 0x11);
        board->set_register_value(0x34, 0x41, 0x22);
        auto usb = plugged_link();
        if (fault == "drop") {
            board->drop_answers(1);
            usb->set_probe_maker([]() {
                SQvUsbProbe probe;
                probe.judge = [](const quint8 *bytes, int length) {
                    return length > 13 && bytes[12] == 0x01 && bytes[13] == 0x02;
                };
                probe.tx = tx_record(protocol_info_request(), 0);
                return probe;
            });
        } else {
            board->set_latency(150);
        }
        const SQvUsbHidRxParam *rx = usb->send_and_receive(tx_record(read_request(0x40, count), 20));
        QCOMPARE(rx->message, QStringLiteral("Usb receiving timeout"));
        QVERIFY(usb->answer_owed());
        board->set_latency(0);
        if (fault == "unplug") {
            board->unplug();
            rx = usb->send_and_receive(tx_record(read_request(0x41, 1), 1000));
            QCOMPARE(int(rx->ok), 0);
            QCOMPARE(rx->message, QStringLiteral("Usb sending timeout"));
            QVERIFY(!usb->answer_owed());
            return;
        }
        QSignalSpy answers(usb.get(), &CQvUsbComm::sig_comm_changed);
        if (by_signal) {
            usb->send_data(tx_record(read_request(0x41, 1), 1000));
            QCOMPARE(answers.count(), 1);
        } else {
            // "later": the answer comes 150 ms after the first frame, some
            // 130 ms into the wait.
            const quint16 timeout = fault == "drop" ? 200 : fault == "later" ? 100 : 1000;
            rx = usb->send_and_receive(tx_record(read_request(0x41, 1), timeout));
            if (fault == "drop") {
                QCOMPARE(int(rx->ok), 0);
                QVERIFY(usb->board_silent() || usb->answer_owed());
                rx = usb->send_and_receive(tx_record(read_request(0x41, 1), timeout));
            }
        }
        QCOMPARE(int(rx->ok), 1);
        QCOMPARE(echoed_address(rx), 0x41u);
        QCOMPARE(reply_register(rx, 0), 0x22u);
        QVERIFY(!usb->answer_owed());
        QCOMPARE(board->ready_reports(), 0);
        QCOMPARE(board->requests().size(), fault == "drop" ? 4 : 2);
    }

    // A reply longer than the reports read so far is read on, one report
    // at a time, with the exchange's time-out.
    void the_rest_of_a_long_reply_is_read_on()
    {
        for (quint32 i = 0; i < 24; ++i)
            board->set_register_value(0x34, 0x100 + i, 0x1000 + i);
        auto usb = plugged_link();
        const SQvUsbHidRxParam *rx = usb->send_and_receive(tx_record(read_request(0x100, 24), 50));
        QCOMPARE(rx->length, quint16(64));
        QVERIFY(usb->receive_more());
        // 16 + 10 + 48 bytes: the last register in bytes 72 and 73.
        QCOMPARE(rx->length, quint16(128));
        QCOMPARE(reply_register(rx, 0), 0x1000u);
        QCOMPARE(reply_register(rx, 23), 0x1017u);
        QCOMPARE(usb->result(), 4);
        QVERIFY(!usb->receive_more());
        QCOMPARE(rx->length, quint16(128));
    }

    // The board is gone mid-exchange: the exchange fails, the removal then
    // reports the loss, and the next request fails as lost.
    void unplugged_mid_exchange_then_lost()
    {
        auto usb = plugged_link();
        board->unplug_on_next_request();
        QCOMPARE(usb->send_and_receive(tx_record(protocol_info_request(), 100))->message,
                 QStringLiteral("Usb receiving timeout"));
        QSignalSpy answers(usb.get(), &CQvUsbComm::sig_comm_changed);
        usb->log_out();
        QCOMPARE(answers.count(), 1);
        QCOMPARE(usb->rx_param()->message, QStringLiteral("Usb device lost"));
        const SQvUsbHidRxParam *rx = usb->send_and_receive(tx_record(protocol_info_request(), 100));
        QCOMPARE(int(rx->ok), 0);
        QCOMPARE(int(rx->plug), 1);
        QCOMPARE(rx->message, QStringLiteral("Usb device lost"));
    }

    // The link waits for an answer in another thread while the board is
    // pulled out from this one.
    void unplugged_while_waiting_in_another_thread()
    {
        auto usb = plugged_link();
        board->set_latency(3000);
        const SQvUsbHidRxParam *rx = nullptr;
        std::thread exchange([&] { rx = usb->send_and_receive(tx_record(protocol_info_request(), 10000)); });
        QTRY_COMPARE_WITH_TIMEOUT(board->requests().size(), 1, 5000);
        board->unplug();
        exchange.join();
        QCOMPARE(rx->message, QStringLiteral("Usb receiving timeout"));
        QCOMPARE(int(rx->ok), 0);
    }

    // A board slower than the link's wait, every time: each answer comes
    // long after its request gave up, during the wait before a later
    // request, during a later request's own exchange or long after, as the
    // latency makes it. Requests alternate between two of one kind whose
    // answers differ, through the bridge framing in both frame formats:
    // register reads (the library's reply names no register address),
    // global commands 20/01 and 20/02 (a global reply names no
    // sub-command), SoC reads of two addresses, built-in writes to a device
    // that answers and one that does not, and the boot loader's E0 and E1.
    // Each request fails or has its own answer, never the other's, and
    // costs a bounded wait: twice the time-out for each answer owed when it
    // starts, one time-out for the link's probe and its own. Once the board
    // keeps up again, the requests have their own answers. The first rows
    // are the board as it was met in use.
    void a_board_slower_than_the_wait_gives_no_request_another_s_answer_data()
    {
        QTest::addColumn<quint16>("release");  // 0x0100: the board runs its boot loader
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("timeout");
        const QList<quint16> formats = {0x1000, 0x2001};
        auto row = [](quint16 release, const QString &name, int latency, int timeout) -> QTestData & {
            const QString format = release == 0x2001 ? "library" : release == 0x0100 ? "boot loader" : "built-in";
            return QTest::newRow(
                       qPrintable(QStringLiteral("%1, %2, %3 ms at %4 ms").arg(format, name).arg(latency).arg(timeout)))
                   << release;
        };
        for (const quint16 release : formats) {
            row(release, "registers 0x40 and 0x41", 1050, 300) << "read 34/40"
                                                               << "read 34/41" << 1050 << 300;
            row(release, "global 20/01 and 20/02", 1050, 300) << "global 20/01"
                                                              << "global 20/02" << 1050 << 300;
        }
        // At 100 ms: the answer comes within the wait before the next
        // request, during the next request's exchange, during the one
        // after, or long after the board seems silent.
        for (const quint16 release : formats) {
            for (const int latency : {150, 350, 550, 1200})
                row(release, "registers 0x40 and 0x41", latency, 100) << "read 34/40"
                                                                      << "read 34/41" << latency << 100;
            for (const int latency : {350, 1200}) {
                row(release, "global 20/01 and 20/02", latency, 100) << "global 20/01"
                                                                     << "global 20/02" << latency << 100;
                row(release, "SoC reads of two addresses", latency, 100) << "soc 20000000"
                                                                         << "soc 20001000" << latency << 100;
            }
        }
        for (const int latency : {350, 1200}) {
            row(0x1000, "writes to a device that answers and one that does not", latency, 100)
                << "write 34/41"
                << "write 38/41" << latency << 100;
            row(0x0100, "E0 and E1", latency, 100) << "boot E0/0"
                                                   << "boot E1/0" << latency << 100;
        }
    }

    void a_board_slower_than_the_wait_gives_no_request_another_s_answer()
    {
        QFETCH(quint16, release);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, latency);
        QFETCH(int, timeout);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        board->set_device_absent(0x38, true);
        auto usb = framed_link(release, release == 0x0100);
        QVERIFY(usb);
        const QMap<QString, QString> own = own_outcomes(usb.get(), ui, {first, second});
        QVERIFY(own.value(first).startsWith("ok"));
        QVERIFY(own.value(first) != own.value(second));
        QString message;

        QStringList outcomes;
        auto last_outcomes = [&outcomes]() { return outcomes.mid(qMax(0, outcomes.size() - 8)).join("; "); };
        // One request: never another's answer, within its bound; as_own
        // when it has its own answer.
        auto check = [&](int i, bool *as_own) {
            const QString name = i % 2 == 0 ? first : second;
            const int owed = usb->owed_answers();
            QElapsedTimer clock;
            clock.start();
            const QString outcome = qv_bridge_outcome(framing.get(), usb.get(), ui, name, quint16(timeout), &message);
            const qint64 elapsed = clock.elapsed();
            outcomes << QStringLiteral("%1 %2: %3 (%4; %5 ms, %6 owed)")
                            .arg(i)
                            .arg(name, outcome, message)
                            .arg(elapsed)
                            .arg(owed);
            *as_own = outcome == own.value(name);
            if (outcome != "failed" && !*as_own)
                return false;
            // Scheduling on a loaded machine aside.
            return elapsed <= qint64(2 * owed + 3) * timeout + 1000;
        };
        bool as_own = false;
        board->set_latency(latency);
        for (int i = 0; i < 6; ++i)
            QVERIFY2(check(i, &as_own), qPrintable(last_outcomes()));
        // The board keeps up again: once the late answers have come, each
        // request has its own.
        board->set_latency(0);
        int own_in_a_row = 0;
        for (int i = 6; i < 100 && own_in_a_row < 4; ++i) {
            QVERIFY2(check(i, &as_own), qPrintable(last_outcomes()));
            own_in_a_row = as_own ? own_in_a_row + 1 : 0;
        }
        QVERIFY2(own_in_a_row == 4, qPrintable(last_outcomes()));
    }

    // Answers lost for good where nothing in the next answers tells whose
    // they are (the library's read replies of one device, global replies):
    // a request's, and then that of the link's probe too. The probe's
    // record stays owed until its answer or a later request's own answer
    // comes; a second probe meanwhile could not be told from it. Each
    // request fails or has its own answer, and within a few requests the
    // link is back in step.
    void a_lost_answer_of_the_probe_keeps_the_link_out_of_step_no_longer_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            if (release == 0x2001)
                QTest::newRow(qPrintable(format + ", registers 0x40 and 0x41")) << release << "read 34/40"
                                                                                << "read 34/41";
            QTest::newRow(qPrintable(format + ", global 20/01 and 20/02")) << release << "global 20/01"
                                                                           << "global 20/02";
        }
    }

    void a_lost_answer_of_the_probe_keeps_the_link_out_of_step_no_longer()
    {
        QFETCH(quint16, release);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = framed_link(release);
        QVERIFY(usb);
        const QMap<QString, QString> own = own_outcomes(usb.get(), ui, {first, second});
        QVERIFY(own.value(first) != own.value(second));
        QString message;

        QStringList outcomes;
        auto run = [&](int i) {
            const QString name = i % 2 == 0 ? first : second;
            const QString outcome = qv_bridge_outcome(framing.get(), usb.get(), ui, name, 100, &message);
            outcomes << QStringLiteral("%1 %2: %3 (%4; %5 owed)")
                            .arg(i)
                            .arg(name, outcome, message)
                            .arg(usb->owed_answers());
            return outcome;
        };
        // The first request's answer is lost: the board is silent after
        // the wait for it, and the second request hears an answer that may
        // be the lost one's. The third's wait for the second's answer ends
        // without it, the board having answered since: the link asks its
        // probe, whose answer is lost too.
        board->drop_answers(1);
        for (int i = 0; i < 3; ++i) {
            if (i == 2)
                board->drop_answers(1);
            const QString outcome = run(i);
            QVERIFY2(outcome == "failed" || outcome == own.value(i % 2 == 0 ? first : second),
                     qPrintable(outcomes.join("; ")));
        }
        int own_in_a_row = 0;
        for (int i = 3; i < 12 && own_in_a_row < 4; ++i) {
            const QString outcome = run(i);
            QVERIFY2(outcome == "failed" || outcome == own.value(i % 2 == 0 ? first : second),
                     qPrintable(outcomes.join("; ")));
            own_in_a_row = outcome == own.value(i % 2 == 0 ? first : second) ? own_in_a_row + 1 : 0;
        }
        QVERIFY2(own_in_a_row == 4, qPrintable(outcomes.join("; ")));
    }

    // The question the link's probe asks is the board's fixed information:
    // its identity (01/20), or in its boot loader its information (E0). An
    // answer to it is lost, comes with the byte that names it flipped, or
    // garbled: the answer of the probe asked before one read or block
    // write whose answer is lost, after one whose answer came garbled; of
    // the probe asked during the question's own first try, after such a
    // garbled answer; or the question's own first try's. Sent as the
    // queue sends a failed step (the log-in, the boot loader's
    // information), the question has its answer within its four tries,
    // no request has another's, and then each has its own again.
    void a_question_the_probe_asks_is_answered_within_its_tries_data()
    {
        QTest::addColumn<quint16>("release");  // 0x0100: the board runs its boot loader
        QTest::addColumn<QString>("whose");    // whose answer goes wrong
        QTest::addColumn<int>("fault");        // EQvSimAnswerFault
        const QList<QPair<const char *, EQvSimAnswerFault>> faults = {
            {"lost", EQvSimAnswerFault::Lost},
            {"a flipped byte", EQvSimAnswerFault::FlippedByte},
            {"garbled", EQvSimAnswerFault::Garbled}};
        for (const quint16 release : {quint16(0x1000), quint16(0x2001), quint16(0x0100)}) {
            const QString format = release == 0x2001 ? "library" : release == 0x0100 ? "boot loader" : "built-in";
            for (const auto &fault : faults) {
                for (const char *whose : {"the probe before", "the probe during", "its own first try"})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(format, whose, fault.first)))
                        << release << QString(whose) << int(fault.second);
            }
        }
    }

    void a_question_the_probe_asks_is_answered_within_its_tries()
    {
        QFETCH(quint16, release);
        QFETCH(QString, whose);
        QFETCH(int, fault);
        const bool boot = release == 0x0100;
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = framed_link(release, boot);
        QVERIFY(usb);
        // The question; the two requests whose answers go wrong before it
        // and the key of their answers' faults; two requests whose answers
        // stay the same when asked again.
        const QString question = boot ? "boot E0/0" : "global 01/20";
        const QStringList before =
            boot ? QStringList{"boot E2/0", "boot E2/20"} : QStringList{"read 34/40", "read 34/41"};
        const quint8 before_command = boot ? 0xE2 : 0x10;
        const quint8 before_sub = boot ? 0 : in_library ? 0x22 : 0x01;
        const QStringList after = boot ? QStringList{"boot E1/0", question} : QStringList{"read 34/40", "read 34/41"};
        const quint8 question_command = boot ? 0xE0 : 0x01;
        const quint8 question_sub = boot ? 0 : 0x20;
        const QMap<QString, QString> own = own_outcomes(usb.get(), ui, QStringList(after) << question);
        QVERIFY(own.value(question).startsWith("ok "));
        QVERIFY(own.value(after.at(0)) != own.value(after.at(1)));
        const auto fault_of_question = static_cast<EQvSimAnswerFault>(fault);

        QStringList outcomes;
        auto run = [&](const QString &name) {
            QString message;
            const QString outcome = qv_bridge_outcome(framing.get(), usb.get(), ui, name, 200, &message);
            outcomes << QStringLiteral("%1: %2 (%3; %4 owed)").arg(name, outcome, message).arg(usb->owed_answers());
            return outcome;
        };
        if (whose != "its own first try") {
            board->fault_next_answer_to(before_command, before_sub, EQvSimAnswerFault::Garbled);
            QCOMPARE(run(before.at(0)), QStringLiteral("failed"));
        }
        board->fault_next_answer_to(question_command, question_sub, fault_of_question);
        if (whose == "the probe before") {
            // The probe goes out before the second request, whose answer
            // is lost too.
            board->fault_next_answer_to(before_command, before_sub, EQvSimAnswerFault::Lost);
            const int asked = board->request_count();
            QCOMPARE(run(before.at(1)), QStringLiteral("failed"));
            QVERIFY2(board->request_count() == asked + 2, qPrintable(outcomes.join("; ")));
            QCOMPARE(board->requests().at(asked).command, question_command);
        }
        int tries = 0;
        QString outcome;
        while (tries < 4 && outcome != own.value(question)) {
            ++tries;
            outcome = run(question);
            QVERIFY2(outcome == "failed" || outcome == own.value(question), qPrintable(outcomes.join("; ")));
        }
        // A frame with a flipped byte shows nothing of its length (its
        // check word does not fit): the reports behind it are its rest as
        // far as a frame can reach, so the tries whose answers it
        // swallowed fail.
        if (!(!boot && fault_of_question == EQvSimAnswerFault::FlippedByte && whose == "its own first try"))
            QVERIFY2(outcome == own.value(question), qPrintable(outcomes.join("; ")));

        // Back in step.
        int own_in_a_row = 0;
        for (int i = 0; i < 12 && own_in_a_row < 4; ++i) {
            const QString name = after.at(i % 2);
            outcome = run(name);
            QVERIFY2(outcome == "failed" || outcome == own.value(name), qPrintable(outcomes.join("; ")));
            own_in_a_row = outcome == own.value(name) ? own_in_a_row + 1 : 0;
        }
        QVERIFY2(own_in_a_row == 4, qPrintable(outcomes.join("; ")));
    }

    // A frame that shows nothing of whose it is (a command the codec does
    // not know, a broken check word) comes while a request waits for its
    // answer, or while an earlier one's is owed; the answers of the
    // requests come behind it. It proves no request's answer come: the
    // request it reaches fails, and the answer owed stays owed, so that
    // the next request of the same command (a global reply names no
    // sub-command) does not take it for its own.
    void a_frame_that_shows_nothing_ends_no_owed_answer_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<bool>("broken");  // a broken check word, else an unknown command
        QTest::addColumn<int>("at");       // when it comes, ms after the first request
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("timeout");
        const struct
        {
            const char *name;
            quint16 release;
            bool broken;
        } kinds[] = {{"built-in, unknown command", 0x1000, false},
                     {"built-in, broken check word", 0x1000, true},
                     {"library, broken check word", 0x2001, true}};
        for (const auto &kind : kinds) {
            // At 10 ms the first request still waits for its answer (at
            // 60 ms); at 70 ms it has given up (at 40 ms), its answer
            // coming at 100 ms.
            QTest::newRow(qPrintable(QStringLiteral("%1, during the first request").arg(kind.name)))
                << kind.release << kind.broken << 10 << 60 << 100;
            QTest::newRow(qPrintable(QStringLiteral("%1, while the first is owed").arg(kind.name)))
                << kind.release << kind.broken << 70 << 100 << 40;
        }
    }

    void a_frame_that_shows_nothing_ends_no_owed_answer()
    {
        QFETCH(quint16, release);
        QFETCH(bool, broken);
        QFETCH(int, at);
        QFETCH(int, latency);
        QFETCH(int, timeout);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = framed_link(release);
        QVERIFY(usb);
        const QStringList names{"global 20/02", "global 20/01"};
        const QMap<QString, QString> own = own_outcomes(usb.get(), ui, names);
        QVERIFY(own.value(names.at(0)) != own.value(names.at(1)));
        QStringList outcomes;
        auto run = [&](int i) {
            const QString name = names.at(i % 2);
            QString message;
            const QString outcome = qv_bridge_outcome(framing.get(), usb.get(), ui, name, quint16(timeout), &message);
            outcomes << QStringLiteral("%1 %2: %3 (%4)").arg(i).arg(name, outcome, message);
            return outcome == "failed" || outcome == own.value(name);
        };
        // The board's answers all come behind the frame.
        if (broken) {
            board->corrupt_next_answer(ui == 4 ? 5 : 14);
            board->send_unasked_frame(0x20, 0x01, QByteArray::fromHex("aabb"), at);
        } else {
            board->send_unasked_frame(0x55, 0x01, QByteArray::fromHex("aabb"), at);
        }
        board->set_latency(latency);
        QVERIFY2(run(0), qPrintable(outcomes.join("; ")));
        QVERIFY2(run(1), qPrintable(outcomes.join("; ")));
        board->set_latency(0);
        int own_in_a_row = 0;
        for (int i = 2; i < 12 && own_in_a_row < 4; ++i) {
            QVERIFY2(run(i), qPrintable(outcomes.join("; ")));
            own_in_a_row = outcomes.last().contains(": ok") ? own_in_a_row + 1 : 0;
        }
        QVERIFY2(own_in_a_row == 4, qPrintable(outcomes.join("; ")));
    }

    void refused_records_data()
    {
        QTest::addColumn<bool>("null");
        QTest::addColumn<int>("length");

        QTest::newRow("no record") << true << 0;
        QTest::newRow("frame longer than four reports") << false << 257;
        QTest::newRow("largest length") << false << 0xFFFF;
    }

    void refused_records()
    {
        QFETCH(bool, null);
        QFETCH(int, length);
        auto usb = plugged_link();
        SQvUsbHidTxParam *tx = nullptr;
        if (!null) {
            tx = tx_record(QByteArray(), 100);
            tx->length = static_cast<quint16>(length);
        }
        const SQvUsbHidRxParam *rx = usb->send_and_receive(tx);
        QCOMPARE(usb->result(), 6);
        QCOMPARE(int(rx->ok), 0);
        QCOMPARE(int(rx->plug), 0);
        QCOMPARE(rx->message, QStringLiteral("Usb invalid args"));
        QCOMPARE(board->written_reports().size(), 0);

        // The signalling form reports the same.
        QSignalSpy answers(usb.get(), &CQvUsbComm::sig_comm_changed);
        SQvUsbHidTxParam *again = nullptr;
        if (!null) {
            again = tx_record(QByteArray(), 100);
            again->length = static_cast<quint16>(length);
        }
        usb->send_data(again);
        QCOMPARE(answers.count(), 1);
        QCOMPARE(usb->rx_param()->message, QStringLiteral("Usb invalid args"));
    }

    void send_data_reports_by_signal()
    {
        auto usb = plugged_link();
        QSignalSpy answers(usb.get(), &CQvUsbComm::sig_comm_changed);
        usb->send_data(tx_record(protocol_info_request(), 500, 0));
        QCOMPARE(answers.count(), 1);
        const SQvUsbHidRxParam *rx = usb->rx_param();
        QCOMPARE(int(rx->ok), 1);
        QCOMPARE(int(rx->plug), 0);
        QCOMPARE(rx->length, quint16(64));
        // The word-mode byte is not taken from the record.
        QCOMPARE(int(rx->word_mode), 1);
        QCOMPARE(rx->message, QStringLiteral("Usb received OK"));

        board->fail_writes(1);
        usb->send_data(tx_record(protocol_info_request(), 500));
        QCOMPARE(answers.count(), 2);
        QCOMPARE(rx->message, QStringLiteral("Usb sending timeout"));
        QCOMPARE(int(rx->ok), 0);

        board->unplug();
        usb->log_out();
        answers.clear();
        usb->send_data(tx_record(protocol_info_request(), 500));
        QCOMPARE(answers.count(), 1);
        QCOMPARE(int(rx->ok), 0);
        QCOMPARE(int(rx->plug), 0);
        QCOMPARE(rx->message, QStringLiteral("Usb device lost"));
    }

    void parameters_and_reset()
    {
        auto usb = plugged_link();
        QVERIFY(!usb->set_comm_param(nullptr));
        QMap<QString, QString> none;
        QVERIFY(usb->set_comm_param(&none));
        QCOMPARE(usb->max_payload(), quint16(64));
        QMap<QString, QString> param{{QStringLiteral("max_payload"), QStringLiteral("0x80")}};
        QVERIFY(usb->set_comm_param(&param));
        QCOMPARE(usb->max_payload(), quint16(128));

        usb->send_and_receive(tx_record(protocol_info_request(), 300));
        QVERIFY(usb->rx_param()->length > 0);
        usb->set_timeout(77);
        QCOMPARE(usb->timeout(), quint16(77));
        QCOMPARE(usb->rx_param()->length, quint16(0));

        usb->reset();
        QVERIFY(!usb->is_device_open());
        QCOMPARE(board->open_handles(), 0);
        QCOMPARE(usb->result(), 1);
        QCOMPARE(usb->max_payload(), quint16(64));
        QCOMPARE(usb->timeout(), quint16(0));
        const SQvUsbHidRxParam *rx = usb->rx_param();
        QCOMPARE(int(rx->word_mode), 1);
        QCOMPARE(rx->kind, 3);
        QCOMPARE(rx->vendor_id, quint16(0));
        QVERIFY(rx->message.isEmpty());

        // Destroying the link closes the board it holds.
        usb->detect_plug(true);
        QCOMPARE(board->open_handles(), 1);
        usb.reset();
        QCOMPARE(board->open_handles(), 0);
    }

    // The udev rule shipped for Linux gives access to every board the link
    // recognises.
    void udev_rule_covers_the_table()
    {
        QFile file(qv_source_dir() + QStringLiteral("/resources/linux/70-qelvan-bridge.rules"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QSet<QString> ruled;
        const QRegularExpression line(QStringLiteral("^SUBSYSTEM==\"hidraw\", ATTRS\\{idVendor\\}==\"([0-9a-f]{4})\", "
                                                     "ATTRS\\{idProduct\\}==\"([0-9a-f]{4})\", TAG\\+=\"uaccess\"$"));
        for (const QString &text : QString::fromUtf8(file.readAll()).split('\n')) {
            if (text.isEmpty() || text.startsWith('#'))
                continue;
            const QRegularExpressionMatch match = line.match(text);
            QVERIFY2(match.hasMatch(), qPrintable(text));
            ruled.insert(match.captured(1) + ':' + match.captured(2));
        }
        QSet<QString> table;
        for (const SQvUsbBridgeEntry &entry : usb_bridge_table)
            table.insert(QStringLiteral("%1:%2")
                             .arg(entry.vendor_id, 4, 16, QLatin1Char('0'))
                             .arg(entry.product_id, 4, 16, QLatin1Char('0')));
        QCOMPARE(ruled, table);
    }

    void device_seam()
    {
        QCOMPARE(CQvHidDeviceInterface::current(), static_cast<CQvHidDeviceInterface *>(board.get()));
        board->uninstall();
        CQvHidDeviceInterface *system = CQvHidDeviceInterface::current();
        QVERIFY(dynamic_cast<CQvHidapiDevices *>(system) != nullptr);
        QCOMPARE(CQvHidDeviceInterface::install(board.get()), nullptr);
        QCOMPARE(CQvHidDeviceInterface::install(nullptr), static_cast<CQvHidDeviceInterface *>(board.get()));
        QCOMPARE(CQvHidDeviceInterface::current(), system);

        // The system's devices: no board with these IDs is there to open.
        system->enumerate(0, 0);
        QCOMPARE(system->open(0xFFFF, 0xFFFE, QString()), nullptr);
        QCOMPARE(system->write(nullptr, nullptr, 0), -1);
        QCOMPARE(system->manufacturer_string(nullptr, nullptr, 100), -1);
    }
};

QTEST_GUILESS_MAIN(CQvUsbCommTest)
#include "test_usb_comm.moc"
