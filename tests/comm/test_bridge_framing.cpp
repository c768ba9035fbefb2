// Bridge request framing and answer unpacking: payloads and frames byte by
// byte, answers from the link into the adapter's answer record, and whole
// exchanges with the simulated bridge board (registers, login, SoC, the
// boot loader and its re-enumeration, failures passed on).

#include <QtTest>

#include <QElapsedTimer>

#include <cstring>
#include <memory>
#include <thread>

#include "comm/boot_codec.h"
#include "comm/bridge_framing.h"
#include "comm/global_codec.h"
#include "comm/protocol_library.h"
#include "comm/usb_comm.h"
#include "support/comm/bridge_requests.h"
#include "support/comm/bridge_rig.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

using Words = QList<quint32>;
Q_DECLARE_METATYPE(Words)

namespace {

// A time-out whose wait for an owed answer (twice as long) cannot pass
// unseen on a loaded machine: a request answered at once that ends within
// this time went out without that wait.
constexpr quint16 k_long_timeout = 15000;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The bytes of a send record, which is deleted.
QByteArray take_frame(SQvUsbHidTxParam *tx)
{
    if (tx == nullptr)
        return QByteArray();
    const QByteArray bytes(reinterpret_cast<const char *>(tx->data), tx->length);
    delete tx;
    return bytes;
}

// A frame in the stand-in library's format.
QByteArray library_frame(quint8 command, quint8 sub_command, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x51));
    frame.append(static_cast<char>(command));
    frame.append(static_cast<char>(sub_command));
    frame.append(static_cast<char>(payload.size() & 0xFF));
    frame.append(static_cast<char>(payload.size() >> 8));
    frame.append(payload);
    unsigned sum = 0;
    for (int i = 1; i < frame.size(); ++i)
        sum += static_cast<quint8>(frame.at(i));
    frame.append(static_cast<char>(sum & 0xFF));
    return frame;
}

// A built-in reply frame (replies pass the codec's pair list too).
QByteArray builtin_frame(quint8 command, quint8 sub_command, const QByteArray &payload)
{
    SQvGlobalFrame frame;
    frame.command = command;
    frame.sub_command = sub_command;
    frame.length = static_cast<quint16>(payload.size());
    std::memcpy(frame.data, payload.constData(), static_cast<size_t>(payload.size()));
    CQvGlobalCodec codec;
    if (!codec.pack(&frame))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(frame.data), frame.length);
}

// The link's answer after an exchange that brought these bytes.
SQvUsbHidRxParam link_answer(const QByteArray &bytes, quint8 word_mode = 1)
{
    SQvUsbHidRxParam rx;
    rx.ok = 1;
    rx.word_mode = word_mode;
    rx.length = static_cast<quint16>(qMin(256, (bytes.size() + 63) / 64 * 64));
    std::memcpy(rx.data, bytes.constData(), static_cast<size_t>(qMin(bytes.size(), 256)));
    rx.message = QStringLiteral("Usb received OK");
    return rx;
}

Words answer_words(const SQvCommRxParam &answer)
{
    Words words;
    for (int i = 0; i < answer.len; ++i)
        words << answer.data[i];
    return words;
}

Words filled(int count)
{
    Words words;
    for (int i = 0; i < count; ++i)
        words << 1;
    return words;
}

Words byte_words(const QByteArray &bytes)
{
    Words words;
    for (char c : bytes)
        words << static_cast<quint8>(c);
    return words;
}

SQvBridgeAdapterState state_of(quint8 ui_protocol, quint8 kind, quint8 data_bytes = 0, quint8 data_endian = 0)
{
    SQvBridgeAdapterState state;
    state.ui_protocol = ui_protocol;
    state.operate_kind = kind;
    state.data_bytes = data_bytes;
    state.data_endian = data_endian;
    return state;
}

}  // namespace

class CQvBridgeFramingTest : public CQvBridgeRig
{
    Q_OBJECT

private:
    void use_library(bool loaded)
    {
        QVERIFY(
            library->set_library_path(loaded ? qv_test_frames_library() : QStringLiteral("./no_such_frame_library.so"))
            == loaded);
    }

    // A link that has found the board, which runs ids (release 0x2001
    // speaks the library's format).
    std::unique_ptr<CQvUsbComm> board_link(quint16 release = 0x1000, quint16 max_payload = 256)
    {
        board->set_application_ids(0x5D17, release == 0x2001 ? 0x1002 : 0x1001, release);
        auto usb = std::make_unique<CQvUsbComm>(nullptr, log->global(), max_payload, 20);
        usb->detect_plug(true);
        return usb;
    }

private slots:
    void initTestCase() { qv_register_comm_meta_types(); }

    void init() { QVERIFY(set_up_bridge()); }
    void cleanup() { tear_down_bridge(); }

    void register_requests_data()
    {
        QTest::addColumn<int>("ui_protocol");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("word_mode");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<Words>("data");
        QTest::addColumn<int>("addr_endian");
        QTest::addColumn<int>("data_endian");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("frame");  // empty: built from the payload

        QTest::newRow("built-in read") << 3 << 0 << true << 2 << 2 << 4 << 0x1234u << Words() << 1 << 0
                                       << hex("01340202040012340000")
                                       << hex("5a5a04011400000000 00db6610010a0001340202040012340000");
        QTest::newRow("built-in write of one byte")
            << 3 << 1 << true << 1 << 1 << 1 << 0x10u << Words{0x5A} << 0 << 0 << hex("0134010101001000 00005a")
            << hex("5a5a0401150000000000c32410110b000134010101001000 00005a");
        QTest::newRow("words, big endian") << 3 << 1 << true << 2 << 2 << 2 << 0x0102u << Words{0x1122, 0x3344} << 1
                                           << 1 << hex("0134020202000102 0000 11223344") << QByteArray();
        QTest::newRow("words, little endian") << 3 << 1 << true << 2 << 2 << 2 << 0x0102u << Words{0x1122, 0x3344} << 0
                                              << 0 << hex("0134020202000201 0000 22114433") << QByteArray();
        QTest::newRow("raw bytes") << 3 << 1 << false << 1 << 2 << 2 << 0x20u << Words{0x101, 2, 3, 4} << 0 << 1
                                   << hex("0134010202002000 0000 01020304") << QByteArray();
        QTest::newRow("words beyond the count stay behind")
            << 3 << 1 << true << 1 << 1 << 1 << 0x20u << Words{0xAA, 0xBB} << 0 << 0 << hex("0134010101002000 0000 aa")
            << QByteArray();
        QTest::newRow("missing words go out as zero") << 3 << 1 << true << 1 << 1 << 3 << 0x20u << Words{0xAA} << 0 << 0
                                                      << hex("0134010103002000 0000 aa0000") << QByteArray();
        QTest::newRow("four address bytes, big endian") << 3 << 0 << true << 4 << 1 << 1 << 0x11223344u << Words() << 1
                                                        << 0 << hex("0134040101001122 3344") << QByteArray();
        QTest::newRow("three address bytes, little endian") << 3 << 0 << true << 3 << 1 << 1 << 0x112233u << Words()
                                                            << 0 << 0 << hex("0134030101003322 1100") << QByteArray();
        QTest::newRow("library read") << 4 << 0 << true << 2 << 2 << 4 << 0x1234u << Words() << 1 << 0
                                      << hex("0102020034000100 0000 0400 12340000") << QByteArray();
        QTest::newRow("library write") << 4 << 1 << true << 1 << 1 << 1 << 0x10u << Words{0x5A} << 0 << 0
                                       << hex("0101010034000100 0000 0100 10000000 5a") << QByteArray();
    }

    void register_requests()
    {
        QFETCH(int, ui_protocol);
        QFETCH(int, kind);
        QFETCH(bool, word_mode);
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(int, count);
        QFETCH(quint32, address);
        QFETCH(Words, data);
        QFETCH(int, addr_endian);
        QFETCH(int, data_endian);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, frame);

        SQvRegBaseParam request;
        request.kind = static_cast<quint8>(kind);
        request.word_mode = word_mode;
        request.addr_bytes = static_cast<quint8>(addr_bytes);
        request.data_bytes = static_cast<quint8>(data_bytes);
        request.count = static_cast<quint32>(count);
        request.address = address;
        request.data = data;
        SQvRegAdapterParam param;
        param.ui_protocol = static_cast<quint16>(ui_protocol);
        param.dev_comm = 1;
        param.dev_addr = 0x34;
        param.addr_endian = static_cast<quint16>(addr_endian);
        param.data_endian = static_cast<quint16>(data_endian);
        param.timeout = 1234;
        SQvCommRxParam answer;
        SQvUsbHidTxParam *tx = framing->pack_register_request(request, param, &answer);
        QVERIFY(tx != nullptr);
        QCOMPARE(int(tx->word_mode), word_mode ? 1 : 0);
        QCOMPARE(tx->timeout, quint16(1234));
        const quint8 sub = kind == 0 ? (ui_protocol == 3 ? 0x01 : 0x22) : (ui_protocol == 3 ? 0x11 : 0x23);
        if (frame.isEmpty())
            frame = ui_protocol == 3 ? builtin_frame(0x10, sub, payload) : library_frame(0x10, sub, payload);
        QCOMPARE(take_frame(tx).toHex(' '), frame.toHex(' '));
        QCOMPARE(log->take(), QStringList());
    }

    // The pointer-register rule takes two device numbers for one device
    // when they agree in register_device_bits: exactly when their register
    // frames are the same.
    void the_device_bits_are_what_the_frame_carries()
    {
        QFETCH(int, ui_protocol);
        SQvRegBaseParam request;
        request.kind = 0;
        request.addr_bytes = 1;
        request.data_bytes = 2;
        request.count = 1;
        request.address = 0x72;
        SQvRegAdapterParam param;
        param.ui_protocol = static_cast<quint16>(ui_protocol);
        const auto frame_of = [&](quint16 device) {
            param.dev_addr = device;
            SQvCommRxParam answer;
            return take_frame(framing->pack_register_request(request, param, &answer));
        };
        const quint16 bits = CQvBridgeFraming::register_device_bits(param);
        QVERIFY(bits != 0);
        const QByteArray frame = frame_of(0x34);
        QVERIFY(!frame.isEmpty());
        for (const quint16 other : {quint16(0x35), quint16(0x134), quint16(0x7F34), quint16(0x8034)}) {
            const bool same_frame = frame_of(other) == frame;
            QVERIFY2(same_frame == ((other & bits) == (0x34 & bits)), qPrintable(QString::number(other, 16)));
        }
    }

    void the_device_bits_are_what_the_frame_carries_data()
    {
        QTest::addColumn<int>("ui_protocol");
        QTest::newRow("built-in") << 3;
        QTest::newRow("frame library") << 4;
    }

    void refused_requests_data()
    {
        QTest::addColumn<int>("ui_protocol");
        QTest::addColumn<bool>("library_loaded");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");  // null: no packer, nothing logged

        QTest::newRow("address wider than four bytes") << 3 << true << 0 << 5 << 1 << "Invalid args";
        QTest::newRow("count beyond the count field") << 3 << true << 0 << 2 << 0x10000 << "Invalid args";
        QTest::newRow("payload beyond the built-in frame") << 3 << true << 1 << 2 << 231 << "Invalid args";
        QTest::newRow("payload beyond every frame") << 3 << true << 1 << 2 << 5000 << "Invalid args";
        QTest::newRow("frame library missing") << 4 << false << 0 << 2 << 1 << "Protocol not initialized";
        QTest::newRow("library frame beyond four reports") << 4 << true << 1 << 2 << 300 << "Invalid args";
        QTest::newRow("no packer for ui_protocol 2") << 2 << true << 0 << 2 << 1 << QString();
        QTest::newRow("boot ui_protocol") << 1 << true << 0 << 2 << 1 << QString();
        QTest::newRow("list read") << 3 << true << 5 << 2 << 1 << QString();
    }

    void refused_requests()
    {
        QFETCH(int, ui_protocol);
        QFETCH(bool, library_loaded);
        QFETCH(int, kind);
        QFETCH(int, addr_bytes);
        QFETCH(int, count);
        QFETCH(QString, message);
        use_library(library_loaded);
        SQvRegBaseParam request;
        request.kind = static_cast<quint8>(kind);
        request.addr_bytes = static_cast<quint8>(addr_bytes);
        request.data_bytes = 1;
        request.count = static_cast<quint32>(count);
        SQvRegAdapterParam param;
        param.ui_protocol = static_cast<quint16>(ui_protocol);
        SQvCommRxParam answer;
        answer.ok = true;
        answer.message = QStringLiteral("before");
        QCOMPARE(framing->pack_register_request(request, param, &answer), nullptr);
        if (message.isNull()) {
            QCOMPARE(answer.message, QStringLiteral("before"));
            QCOMPARE(log->take(), QStringList());
            return;
        }
        QCOMPARE(answer.message, message);
        QVERIFY(!answer.ok);
        QVERIFY(!answer.plug);
        QCOMPARE(log->take(), QStringList{"2|0|Failed to package data: " + message + "."});
    }

    void global_commands()
    {
        SQvGlobalAdapterParam param;
        param.module = 0x101;
        param.event = 0x220;
        param.timeout = 2000;
        SQvCommRxParam answer;
        SQvUsbHidTxParam *tx = framing->pack_global_command(Words{0x101, 0x02}, param, &answer);
        QVERIFY(tx != nullptr);
        QCOMPARE(int(tx->word_mode), 1);
        QCOMPARE(tx->timeout, quint16(2000));
        QCOMPARE(take_frame(tx), builtin_frame(0x01, 0x20, hex("0102")));

        param.ui_protocol = 4;
        QCOMPARE(take_frame(framing->pack_global_command(Words{7}, param, &answer)),
                 library_frame(0x01, 0x20, hex("07")));
        QCOMPARE(log->take(), QStringList());

        param.ui_protocol = 3;
        param.module = 0x99;
        QCOMPARE(framing->pack_global_command(Words(), param, &answer), nullptr);
        QCOMPARE(answer.message, QStringLiteral("Invalid protocol command"));
        param.module = 0x01;
        QCOMPARE(framing->pack_global_command(filled(300), param, &answer), nullptr);
        QCOMPARE(answer.message, QStringLiteral("Invalid args"));
        QCOMPARE(log->take(), (QStringList{"2|0|Failed to package data: Invalid protocol command.",
                                           "2|0|Failed to package data: Invalid args."}));

        param.ui_protocol = 0;
        answer.message = QStringLiteral("before");
        QCOMPARE(framing->pack_global_command(Words(), param, &answer), nullptr);
        QCOMPARE(answer.message, QStringLiteral("before"));
    }

    void soc_headers_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<Words>("data");
        QTest::addColumn<QByteArray>("header");

        // word 0x1234, address 0x20000000, dev_comm 2, dev_addr 0x5C,
        // module 0x0102, event 0x0311
        QTest::newRow("read of two words")
            << 2u << Words() << hex("3412 0000 0000 0800 00000020 02 5c 0801 02 11 000000");
        QTest::newRow("write of three words")
            << 3u << Words{1, 2, 3} << hex("3412 0c00 0000 0000 00000020 02 5c 0801 02 11 000000");
        QTest::newRow("data without a count")
            << 0u << Words{1} << hex("3412 0000 0000 0000 00000020 02 5c 0801 02 11 000000");
        QTest::newRow("neither") << 0u << Words() << hex("3412 0000 0000 0000 00000020 02 5c 0801 02 11 000000");
    }

    void soc_headers()
    {
        QFETCH(quint32, count);
        QFETCH(Words, data);
        QFETCH(QByteArray, header);
        SQvSocBaseParam request;
        request.address = 0x20000000;
        request.count = count;
        request.data = data;
        SQvSocAdapterParam param;
        param.word = 0x1234;
        param.dev_comm = 2;
        param.dev_addr = 0x5C;
        param.module = 0x0102;
        param.event = 0x0311;
        param.timeout = 700;
        const SQvSocHeader made = CQvBridgeFraming::soc_header(request, param);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(made.bytes), SQvSocHeader::size).toHex(' '),
                 header.toHex(' '));

        QByteArray payload = header;
        for (quint32 w : data)
            payload.append(reinterpret_cast<const char *>(&w), 4);
        SQvCommRxParam answer;
        SQvUsbHidTxParam *tx = framing->pack_soc_command(request, param, 3, &answer);
        QVERIFY(tx != nullptr);
        QCOMPARE(tx->timeout, quint16(700));
        QCOMPARE(take_frame(tx).toHex(' '), builtin_frame(0x40, 0x01, payload).toHex(' '));
        QCOMPARE(take_frame(framing->pack_soc_command(request, param, 4, &answer)), library_frame(0x40, 0x01, payload));
    }

    void soc_refusals()
    {
        SQvSocBaseParam request;
        request.count = 1;
        SQvSocAdapterParam param;
        SQvCommRxParam answer;
        answer.message = QStringLiteral("before");
        // After a boot command the last ui_protocol is 1: no SoC framing.
        QCOMPARE(framing->pack_soc_command(request, param, 1, &answer), nullptr);
        QCOMPARE(answer.message, QStringLiteral("before"));
        QCOMPARE(log->take(), QStringList());

        request.data = filled(60);  // 21 + 240 bytes
        QCOMPARE(framing->pack_soc_command(request, param, 3, &answer), nullptr);
        use_library(false);
        request.data.clear();
        QCOMPARE(framing->pack_soc_command(request, param, 4, &answer), nullptr);
        QCOMPARE(answer.message, QStringLiteral("Protocol not initialized"));
        // SoC refusals may show in the log view.
        QCOMPARE(log->take(), (QStringList{"2|1|Failed to package data: Invalid args.",
                                           "2|1|Failed to package data: Protocol not initialized."}));
        quint8 out[30];
        request.data = Words{1, 2};
        QCOMPARE(CQvBridgeFraming::soc_payload(request, param, out, 28), -1);
        QCOMPARE(CQvBridgeFraming::soc_payload(request, param, out, 29), 29);
    }

    void boot_commands()
    {
        SQvBootAdapterParam param;
        param.timeout = 3000;
        SQvCommRxParam answer;
        SQvBootBaseParam erase;
        erase.command = 0xE1;
        erase.length = 0x1234;
        SQvUsbHidTxParam *tx = framing->pack_boot_command(erase, param, &answer);
        QVERIFY(tx != nullptr);
        QCOMPARE(tx->timeout, quint16(3000));
        QCOMPARE(int(tx->word_mode), 1);
        QCOMPARE(take_frame(tx), hex("e1000000 34120000"));

        SQvBootBaseParam write;
        write.command = 0xE2;
        write.address = 0x4000;
        for (int i = 0; i < 32; ++i)
            write.data[i] = static_cast<quint8>(i + 1);
        QCOMPARE(take_frame(framing->pack_boot_command(write, param, &answer)),
                 hex("e2000000 00400000") + QByteArray(reinterpret_cast<const char *>(write.data), 32));

        SQvBootBaseParam reply_only;
        reply_only.command = 0xE3;
        QCOMPARE(framing->pack_boot_command(reply_only, param, &answer), nullptr);
        QCOMPARE(answer.message, QStringLiteral("Invalid protocol command"));
        QCOMPARE(log->take(), QStringList{"2|0|Failed to package data: Invalid protocol command."});
    }

    void register_answers_data()
    {
        QTest::addColumn<int>("ui_protocol");
        QTest::addColumn<bool>("word_mode");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<int>("data_endian");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Words>("words");

        const QByteArray four = hex("11223344");
        QTest::newRow("2 bytes, little endian") << 3 << true << 2 << 0 << four << true << Words{0x2211, 0x4433};
        QTest::newRow("2 bytes, big endian") << 3 << true << 2 << 1 << four << true << Words{0x1122, 0x3344};
        QTest::newRow("raw") << 3 << false << 2 << 0 << four << true << Words{0x11, 0x22, 0x33, 0x44};
        QTest::newRow("4 bytes") << 3 << true << 4 << 0 << hex("1122334455667788") << true
                                 << Words{0x44332211, 0x88776655};
        QTest::newRow("3 bytes, rest dropped") << 3 << true << 3 << 1 << four << true << Words{0x112233};
        QTest::newRow("no data width") << 3 << true << 0 << 0 << four << false << Words();
        QTest::newRow("library, 8 bytes skipped in word mode")
            << 4 << true << 2 << 0 << hex("0102020034000400") + four << true << Words{0x2211, 0x4433};
        QTest::newRow("library, raw keeps them") << 4 << false << 2 << 0 << hex("0102020034000400") + four << true
                                                 << byte_words(hex("0102020034000400") + four);
        QTest::newRow("library, shorter than the 8 bytes") << 4 << true << 1 << 0 << hex("0102") << true << Words();
    }

    void register_answers()
    {
        QFETCH(int, ui_protocol);
        QFETCH(bool, word_mode);
        QFETCH(int, data_bytes);
        QFETCH(int, data_endian);
        QFETCH(QByteArray, data);
        QFETCH(bool, ok);
        QFETCH(Words, words);
        const QByteArray reply = ui_protocol == 3 ? builtin_frame(0x10, 0x02, hex("01340202040012340000") + data)
                                                  : library_frame(0x10, 0x22, data);
        const SQvUsbHidRxParam rx = link_answer(reply, word_mode ? 1 : 0);
        SQvCommRxParam answer;
        answer.len = 99;
        framing->unpack_usb_answer(&rx,
                                   state_of(static_cast<quint8>(ui_protocol), 0, static_cast<quint8>(data_bytes),
                                            static_cast<quint8>(data_endian)),
                                   &answer);
        QCOMPARE(answer.ok, ok);
        QVERIFY(!answer.plug);
        QCOMPARE(answer_words(answer), words);
        QCOMPARE(answer.message, QStringLiteral("Read regs OK"));
    }

    void answers_by_kind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Words>("words");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("logged");

        QTest::newRow("write") << 1 << builtin_frame(0x10, 0x12, QByteArray()) << true << Words() << "Write regs OK"
                               << false;
        QTest::newRow("global") << 4 << builtin_frame(0x01, 0x21, hex("abcd")) << true << Words{0xAB, 0xCD}
                                << "Get device info OK" << false;
        QTest::newRow("boot kind over built-in frames")
            << 3 << builtin_frame(0x30, 0x02, QByteArray()) << true << Words{7} << "Control FLASH OK" << false;
        QTest::newRow("list read") << 5 << builtin_frame(0x10, 0x02, hex("01340202040012340000aa")) << false << Words{7}
                                   << "Read regs OK" << false;
        QTest::newRow("read timeout") << 0 << builtin_frame(0x10, 0x30, QByteArray()) << false << Words{7}
                                      << "Read regs timeout" << true;
    }

    void answers_by_kind()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(Words, words);
        QFETCH(QString, message);
        QFETCH(bool, logged);
        const SQvUsbHidRxParam rx = link_answer(reply);
        SQvCommRxParam answer;
        answer.len = 1;
        answer.data[0] = 7;
        framing->unpack_usb_answer(&rx, state_of(3, static_cast<quint8>(kind), 2), &answer);
        QCOMPARE(answer.ok, ok);
        QCOMPARE(answer_words(answer), words);
        QCOMPARE(answer.message, message);
        QCOMPARE(log->take(), logged ? QStringList{"2|0|Parsed data abnormal: " + message + "."} : QStringList());
    }

    void soc_answers_data()
    {
        QTest::addColumn<int>("ui_protocol");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("words");
        QTest::addColumn<QString>("message");

        QTest::newRow("done") << 3 << 0 << true << 7 << "Soc operation OK";
        QTest::newRow("handshake error") << 3 << 0x10 << false << 1 << "Handshake error";
        QTest::newRow("code without text") << 3 << 0x99 << false << 1 << "before";
        QTest::newRow("library, done") << 4 << 0 << true << 7 << "Soc operation OK";
        QTest::newRow("library, handshake error") << 4 << 0x10 << false << 1 << "Handshake error";
    }

    void soc_answers()
    {
        QFETCH(int, ui_protocol);
        QFETCH(int, code);
        QFETCH(bool, ok);
        QFETCH(int, words);
        QFETCH(QString, message);
        QByteArray payload = hex("0100 0000 0000 0800 00000020 01 00 0801 02 11 000000");
        payload[18] = static_cast<char>(code);
        payload += hex("1111111122222222");
        const QByteArray reply =
            ui_protocol == 3 ? builtin_frame(0x40, 0x02, payload) : library_frame(0x40, 0x02, payload);
        const SQvUsbHidRxParam rx = link_answer(reply);
        SQvCommRxParam answer;
        answer.len = 1;
        answer.message = QStringLiteral("before");
        framing->unpack_usb_answer(&rx, state_of(static_cast<quint8>(ui_protocol), 2), &answer);
        QCOMPARE(answer.ok, ok);
        QCOMPARE(answer.message, message);
        QCOMPARE(int(answer.len), words);
        if (ok) {
            // The header stays in the words: 29 bytes make 7 whole words.
            QCOMPARE(answer.data[0], 0x00000001u);
            QCOMPARE(answer.data[4], 0x00001102u);
            QCOMPARE(answer.data[5], 0x11111100u);
        }
    }

    void unpacking_refusals()
    {
        QByteArray reply = builtin_frame(0x10, 0x02, hex("01340202040012340000aabb"));
        reply[20] = static_cast<char>(reply.at(20) ^ 0x01);
        SQvUsbHidRxParam rx = link_answer(reply);
        SQvCommRxParam answer;
        framing->unpack_usb_answer(&rx, state_of(3, 0, 2), &answer);
        QVERIFY(!answer.ok);
        QVERIFY(!answer.plug);
        QCOMPARE(answer.message, QStringLiteral("Data verification error"));

        QByteArray lib = library_frame(0x10, 0x22, hex("0102020034000100aabb"));
        lib[7] = static_cast<char>(lib.at(7) ^ 0x01);
        rx = link_answer(lib);
        framing->unpack_usb_answer(&rx, state_of(4, 0, 2), &answer);
        QVERIFY(!answer.ok);
        QCOMPARE(answer.message, QStringLiteral("Incomplete data or transmission error"));
        QCOMPARE(log->take(), (QStringList{"2|0|Parsed data abnormal: Data verification error.",
                                           "2|0|Parsed data abnormal: Incomplete data or transmission error."}));

        // A refused SoC answer: the built-in frame still shows its result
        // code at byte 34; a library frame has no payload to take it from.
        QByteArray soc = hex("0100 0000 0000 0800 00000020 01 00 0801 02 11 000000");
        soc[18] = 0x10;
        QByteArray broken = builtin_frame(0x40, 0x02, soc);
        broken[10] = static_cast<char>(broken.at(10) ^ 0x01);
        rx = link_answer(broken);
        framing->unpack_usb_answer(&rx, state_of(3, 2), &answer);
        QVERIFY(!answer.ok);
        QCOMPARE(answer.message, QStringLiteral("Handshake error"));
        broken = library_frame(0x40, 0x02, soc);
        broken[5] = static_cast<char>(broken.at(5) ^ 0x01);
        rx = link_answer(broken);
        framing->unpack_usb_answer(&rx, state_of(4, 2), &answer);
        QVERIFY(!answer.ok);
        QCOMPARE(answer.message, QStringLiteral("Incomplete data or transmission error"));
    }

    void plug_and_failed_answers_data()
    {
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("kind");
        QTest::addColumn<quint32>("release");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("extra");

        QTest::newRow("application, built-in frames") << 1 << 0 << 0x1000u << "Usb device found" << 3;
        QTest::newRow("application, frame library") << 1 << 0 << 0x2001u << "Usb device found" << 4;
        QTest::newRow("boot loader") << 1 << 1 << 0x0100u << "Usb device found" << 3;
        QTest::newRow("lost") << 0 << 3 << 0u << "Usb device lost" << 3;
    }

    void plug_and_failed_answers()
    {
        QFETCH(int, ok);
        QFETCH(int, kind);
        QFETCH(quint32, release);
        QFETCH(QString, message);
        QFETCH(int, extra);
        SQvUsbHidRxParam rx;
        rx.plug = 1;
        rx.ok = static_cast<quint8>(ok);
        rx.kind = kind;
        rx.release = release;
        rx.message = message;
        SQvCommRxParam answer;
        answer.len = 5;
        framing->unpack_usb_answer(&rx, state_of(3, 0, 2), &answer);
        QVERIFY(answer.plug);
        QCOMPARE(int(answer.ok), ok);
        QCOMPARE(answer.len, quint16(0));
        QCOMPARE(int(answer.state), kind);
        QCOMPARE(int(answer.extra), extra);
        QCOMPARE(answer.message, message);
    }

    void failed_and_unframed_exchanges()
    {
        SQvUsbHidRxParam rx;
        rx.ok = 0;
        rx.length = 64;
        rx.message = QStringLiteral("Usb receiving timeout");
        SQvCommRxParam answer;
        answer.ok = true;
        framing->unpack_usb_answer(&rx, state_of(3, 0, 2), &answer);
        QVERIFY(!answer.ok);
        QVERIFY(!answer.plug);
        QCOMPARE(answer.len, quint16(64));
        QCOMPARE(answer.message, QStringLiteral("Usb receiving timeout"));

        // No unpacker for ui_protocol 0: a good exchange, nothing taken.
        const SQvUsbHidRxParam good = link_answer(hex("0102"));
        answer.len = 3;
        answer.message = QStringLiteral("before");
        framing->unpack_usb_answer(&good, state_of(0, 0, 2), &answer);
        QVERIFY(answer.ok);
        QVERIFY(!answer.plug);
        QCOMPARE(answer.len, quint16(3));
        QCOMPARE(answer.message, QStringLiteral("before"));
    }

    void boot_answers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("received");  // bytes the link reports
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("len");
        QTest::addColumn<QString>("message");

        QByteArray handshake = hex("e0");
        for (int i = 1; i <= 24; ++i)
            handshake.append(static_cast<char>(i));
        QTest::newRow("handshake") << handshake << 64 << true << 24 << "Boot handshake OK";
        QTest::newRow("erase failed") << hex("e100") << 64 << false << 64 << "Boot erase error";
        QTest::newRow("answer of two reports") << hex("e101") << 128 << true << 128 << "Boot erase OK";
        QTest::newRow("write reply") << hex("e3") << 64 << true << 32 << "Boot write OK";
        QTest::newRow("write request as reply") << hex("e2") << 64 << false << 64 << "Invalid protocol command";
    }

    void boot_answers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, received);
        QFETCH(bool, ok);
        QFETCH(int, len);
        QFETCH(QString, message);
        SQvUsbHidRxParam rx = link_answer(reply);
        rx.length = static_cast<quint16>(received);
        SQvCommRxParam answer;
        framing->unpack_usb_answer(&rx, state_of(1, 3), &answer);
        QCOMPARE(answer.ok, ok);
        QCOMPARE(int(answer.len), len);
        QCOMPARE(answer.message, message);
        if (message == "Boot handshake OK")
            QCOMPARE(answer_words(answer), byte_words(reply.mid(1, 24)));
        else if (len == received)
            QCOMPARE(answer_words(answer), byte_words(QByteArray(reinterpret_cast<const char *>(rx.data), received)));
        QCOMPARE(log->take(), ok ? QStringList() : QStringList{"2|0|Parsed data abnormal: " + message + "."});
    }

    // ------------------------------------------------------------ against the board

    void register_round_trips_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("data_bytes");
        QTest::addColumn<bool>("big_endian");  // the device's and the request's byte orders

        QTest::newRow("built-in, little endian device") << quint16(0x1000) << 2 << 2 << false;
        QTest::newRow("built-in, big endian device") << quint16(0x1000) << 2 << 2 << true;
        QTest::newRow("built-in, one-byte registers") << quint16(0x1000) << 1 << 1 << false;
        QTest::newRow("built-in, three-byte registers") << quint16(0x1000) << 3 << 3 << true;
        QTest::newRow("library, four-byte registers") << quint16(0x2001) << 4 << 4 << true;
        QTest::newRow("library, little endian device") << quint16(0x2001) << 2 << 1 << false;
    }

    void register_round_trips()
    {
        QFETCH(quint16, release);
        QFETCH(int, addr_bytes);
        QFETCH(int, data_bytes);
        QFETCH(bool, big_endian);
        auto usb = board_link(release);
        QVERIFY(usb->is_device_open());
        const quint16 dev_addr = 0x34;
        board->set_device(dev_addr, big_endian, big_endian);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        const quint32 address = addr_bytes == 1 ? 0x40 : 0x4010;
        const quint32 mask = data_bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * data_bytes)) - 1;
        const Words values{0x89ABCDEFu & mask, 0x01020304u & mask, 0x00000055u & mask};

        SQvRegAdapterParam param;
        param.ui_protocol = ui;
        param.dev_addr = dev_addr;
        param.addr_endian = big_endian ? 1 : 0;
        param.data_endian = big_endian ? 1 : 0;
        param.timeout = 1000;
        SQvRegBaseParam write;
        write.kind = 1;
        write.addr_bytes = static_cast<quint8>(addr_bytes);
        write.data_bytes = static_cast<quint8>(data_bytes);
        write.count = 3;
        write.address = address;
        write.data = values;
        SQvCommRxParam answer;
        SQvUsbHidTxParam *tx = framing->pack_register_request(write, param, &answer);
        QVERIFY(tx != nullptr);
        QVERIFY(framing->exchange(usb.get(), tx, state_of(ui, 1, static_cast<quint8>(data_bytes), param.data_endian),
                                  &answer));
        QCOMPARE(answer.len, quint16(0));
        QCOMPARE(answer.message, QStringLiteral("Write regs OK"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(board->register_value(dev_addr, address + i), values.at(i));

        SQvRegBaseParam read = write;
        read.kind = 0;
        read.data.clear();
        tx = framing->pack_register_request(read, param, &answer);
        QVERIFY(framing->exchange(usb.get(), tx, state_of(ui, 0, static_cast<quint8>(data_bytes), param.data_endian),
                                  &answer));
        QCOMPARE(answer_words(answer), values);
        QCOMPARE(answer.message, QStringLiteral("Read regs OK"));
        QCOMPARE(board->bad_frames(), 0);
        QCOMPARE(log->take().filter("Failed|Parsed"), QStringList());
    }

    void login_and_device_faults()
    {
        auto usb = board_link();
        board->set_identity(hex("02010000"), QByteArray("QVM32\0V1.0.0\0", 13));
        SQvGlobalAdapterParam login;
        login.module = 0x01;
        login.event = 0x20;
        login.timeout = 2000;
        SQvCommRxParam answer;
        QVERIFY(framing->exchange(usb.get(), framing->pack_global_command(Words(), login, &answer), state_of(3, 4),
                                  &answer));
        QCOMPARE(answer_words(answer), byte_words(hex("02010000") + QByteArray("QVM32\0V1.0.0\0", 13)));
        QCOMPARE(answer.message, QStringLiteral("Get device info OK"));

        // A command the test gives an answer of its own.
        board->set_reply(0x20, 0x01, 0x11, hex("01"));
        SQvGlobalAdapterParam gpio;
        gpio.module = 0x20;
        gpio.event = 0x01;
        QVERIFY(framing->exchange(usb.get(), framing->pack_global_command(Words{3, 1}, gpio, &answer), state_of(3, 4),
                                  &answer));
        QCOMPARE(answer.message, QStringLiteral("Control GPIO OK"));
        QCOMPARE(answer_words(answer), Words{1});
        QCOMPARE(board->requests().last().payload, hex("0301"));

        // A device that does not answer on the bus.
        board->set_device_absent(0x50, true);
        SQvRegBaseParam read;
        read.addr_bytes = 1;
        read.data_bytes = 1;
        read.count = 1;
        SQvRegAdapterParam param;
        param.dev_addr = 0x50;
        QVERIFY(!framing->exchange(usb.get(), framing->pack_register_request(read, param, &answer), state_of(3, 0, 1),
                                   &answer));
        QCOMPARE(answer.message, QStringLiteral("Read regs timeout"));

        // A corrupted answer byte.
        param.dev_addr = 0x34;
        board->corrupt_next_answer(20);
        QVERIFY(!framing->exchange(usb.get(), framing->pack_register_request(read, param, &answer), state_of(3, 0, 1),
                                   &answer));
        QCOMPARE(answer.message, QStringLiteral("Data verification error"));
        QCOMPARE(log->take().filter("Parsed"), (QStringList{"2|0|Parsed data abnormal: Read regs timeout.",
                                                            "2|0|Parsed data abnormal: Data verification error."}));
    }

    // A row per frame format: the board's release number.
    static void format_rows()
    {
        QTest::addColumn<quint16>("release");
        QTest::newRow("built-in frames") << quint16(0x1000);
        QTest::newRow("frame library") << quint16(0x2001);
    }

    void soc_commands_on_the_board_data() { format_rows(); }

    void soc_commands_on_the_board()
    {
        QFETCH(quint16, release);
        auto usb = board_link(release);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        SQvSocAdapterParam param;
        param.word = 1;
        param.module = 2;
        param.event = 0x11;
        param.timeout = 1000;
        SQvSocBaseParam write;
        write.address = 0x20000000;
        write.count = 2;
        write.data = Words{0xCAFEF00D, 0x12345678};
        SQvCommRxParam answer;
        QVERIFY(framing->exchange(usb.get(), framing->pack_soc_command(write, param, ui, &answer), state_of(ui, 2),
                                  &answer));
        QCOMPARE(answer.message, QStringLiteral("Soc operation OK"));
        QCOMPARE(board->soc_word(0x20000004), 0x12345678u);

        SQvSocBaseParam read;
        read.address = 0x20000000;
        read.count = 2;
        QVERIFY(framing->exchange(usb.get(), framing->pack_soc_command(read, param, ui, &answer), state_of(ui, 2),
                                  &answer));
        // The 21-byte header, then the two words: 29 bytes, 7 whole words.
        QCOMPARE(int(answer.len), 7);
        QCOMPARE(answer.data[5], 0xFEF00D00u);
        QCOMPARE(answer.data[6], 0x345678CAu);
        board->set_soc_result(0x10);
        QVERIFY(!framing->exchange(usb.get(), framing->pack_soc_command(read, param, ui, &answer), state_of(ui, 2),
                                   &answer));
        QCOMPARE(answer.message, QStringLiteral("Handshake error"));
    }

    void boot_loader_on_the_board()
    {
        auto usb = board_link();
        QSignalSpy plug_events(board.get(), &CQvSimBridgeBoard::m_device_plug);
        SQvCommRxParam answer;

        // Enter the boot loader: the board answers, then restarts as its boot loader.
        SQvGlobalAdapterParam enter;
        enter.module = 0x30;
        enter.event = 0x01;
        QVERIFY(framing->exchange(usb.get(), framing->pack_global_command(Words(), enter, &answer), state_of(3, 4),
                                  &answer));
        QCOMPARE(answer.message, QStringLiteral("Control FLASH OK"));
        QVERIFY(board->in_boot_loader());
        QCOMPARE(plug_events.count(), 2);
        QSignalSpy link_answers(usb.get(), &CQvUsbComm::sig_comm_changed);
        usb->log_out();
        usb->log_in();
        QCOMPARE(link_answers.count(), 2);
        framing->unpack_usb_answer(usb->rx_param(), state_of(3, 4), &answer);
        QVERIFY(answer.plug);
        QVERIFY(answer.ok);
        QCOMPARE(int(answer.state), 1);

        SQvBootAdapterParam param;
        param.ui_protocol = 1;
        param.timeout = 3000;
        const SQvBridgeAdapterState boot = state_of(1, 3);
        auto command = [&](quint16 code, quint32 length, quint32 address, quint32 word, const QByteArray &data) {
            SQvBootBaseParam request;
            request.command = code;
            request.length = length;
            request.address = address;
            request.word = word;
            std::memcpy(request.data, data.constData(), static_cast<size_t>(qMin(32, data.size())));
            return framing->exchange(usb.get(), framing->pack_boot_command(request, param, &answer), boot, &answer);
        };
        board->set_boot_text("QVM32");
        QVERIFY(command(0xE0, 0, 0, 0, QByteArray()));
        QCOMPARE(answer.message, QStringLiteral("Boot handshake OK"));
        QCOMPARE(answer_words(answer).mid(7, 6), byte_words(QByteArray("QVM32\xFF")));

        QByteArray image;
        for (int i = 0; i < 70; ++i)
            image.append(static_cast<char>(i * 7 + 3));
        QVERIFY(command(0xE1, static_cast<quint32>(image.size()), 0, 0, QByteArray()));
        QCOMPARE(answer.message, QStringLiteral("Boot erase OK"));
        for (int offset = 0; offset < image.size(); offset += 32) {
            QVERIFY(command(0xE2, 0, static_cast<quint32>(offset), 0, image.mid(offset, 32)));
            QCOMPARE(answer.message, QStringLiteral("Boot write OK"));
            QCOMPARE(int(answer.len), 32);
        }
        QCOMPARE(board->flash().left(image.size()), image);
        const quint32 checksum = CQvSimBridgeBoard::image_checksum(image);
        QVERIFY(!command(0xE4, static_cast<quint32>(image.size()), 0, checksum + 1, QByteArray()));
        QCOMPARE(answer.message, QStringLiteral("Boot check app invalid"));
        QVERIFY(command(0xE4, static_cast<quint32>(image.size()), 0, checksum, QByteArray()));
        QCOMPARE(answer.message, QStringLiteral("Boot check app valid"));

        // Jump: the answer, then the application comes back.
        QVERIFY(command(0xE5, 0, 0, 0, QByteArray()));
        QCOMPARE(answer.message, QStringLiteral("Boot jump app OK"));
        QVERIFY(!board->in_boot_loader());
        QCOMPARE(plug_events.count(), 4);
        usb->log_out();
        usb->log_in();
        QCOMPARE(usb->rx_param()->kind, 0);
        QCOMPARE(board->bad_frames(), 0);
    }

    // A register read of count 2-byte registers of device 0x34 at address.
    SQvCommRxParam read_registers(CQvUsbComm *usb, quint8 ui, quint32 address, quint32 count, bool *ok,
                                  quint16 timeout = 1000)
    {
        SQvRegAdapterParam param;
        param.ui_protocol = ui;
        param.dev_addr = 0x34;
        param.timeout = timeout;
        SQvRegBaseParam read;
        read.addr_bytes = 2;
        read.data_bytes = 2;
        read.count = count;
        read.address = address;
        SQvCommRxParam answer;
        // What an earlier answer left in the record must not pass for this one's.
        for (quint32 &word : answer.data)
            word = 0xDEAD;
        *ok = framing->exchange(usb, framing->pack_register_request(read, param, &answer), state_of(ui, 0, 2), &answer);
        return answer;
    }

    void replies_of_another_request_fail_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("fault");
        QTest::newRow("2 of 4 registers") << quint16(0x1000) << "short";
        QTest::newRow("5 data bytes for 2-byte registers") << quint16(0x1000) << "odd";
        QTest::newRow("more registers than asked for") << quint16(0x1000) << "long";
        QTest::newRow("a write acknowledgement in place of a read reply") << quint16(0x1000) << "write ack";
        QTest::newRow("library: 2 of 4 registers") << quint16(0x2001) << "short";
        QTest::newRow("library: a write acknowledgement in place of a read reply") << quint16(0x2001) << "write ack";
    }

    void replies_of_another_request_fail()
    {
        QFETCH(quint16, release);
        QFETCH(QString, fault);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = board_link(release);
        for (quint32 i = 0; i < 4; ++i)
            board->set_register_value(0x34, 0x20 + i, 0x1100 * (i + 1));
        if (ui == 3 && fault != "write ack")
            board->set_next_read_bytes(fault == "short" ? 4 : fault == "odd" ? 5 : 10);
        else if (ui == 3)
            board->reply_once(0x10, 0x01, 0x12, QByteArray());
        else if (fault == "short")
            board->reply_once(0x10, 0x22, 0x22, hex("0002020034000400 00110022"));
        else
            board->reply_once(0x10, 0x22, 0x23, QByteArray());

        // Dropped, and no answer of its own follows it within the time-out.
        bool ok = true;
        SQvCommRxParam answer = read_registers(usb.get(), ui, 0x20, 4, &ok, 200);
        QVERIFY(!ok);
        QVERIFY(!answer.ok);
        QCOMPARE(answer.message, QStringLiteral("Reply does not match the request"));
        QCOMPARE(log->take().filter("Parsed"),
                 QStringList{"2|0|Parsed data abnormal: Reply does not match the request."});
        // The next request has its own answer (after a wait for the one the
        // board may still owe the first).
        answer = read_registers(usb.get(), ui, 0x20, 4, &ok, 200);
        QVERIFY(ok);
        QCOMPARE(answer_words(answer), (Words{0x1100, 0x2200, 0x3300, 0x4400}));
    }

    void a_write_acknowledged_by_a_read_reply_fails()
    {
        auto usb = board_link();
        board->reply_once(0x10, 0x11, 0x02, hex("0034020201004000 0000 1111"));
        SQvRegAdapterParam param;
        param.dev_addr = 0x34;
        SQvRegBaseParam write;
        write.kind = 1;
        write.addr_bytes = 2;
        write.data_bytes = 2;
        write.count = 1;
        write.address = 0x40;
        write.data = Words{0x5A5A};
        SQvCommRxParam answer;
        QVERIFY(!framing->exchange(usb.get(), framing->pack_register_request(write, param, &answer), state_of(3, 1, 2),
                                   &answer));
        QCOMPARE(answer.message, QStringLiteral("Reply does not match the request"));
    }

    // One request by name (see qv_bridge_request).
    bool request(CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout, SQvCommRxParam *answer)
    {
        return qv_bridge_request(framing.get(), usb, ui, name, timeout, answer);
    }

    // What the requests above find on the board (see qv_stock_bridge_board).
    void stock_board() { qv_stock_bridge_board(board.get()); }

    // The link as the launchers set it up (one report read at a time, and
    // 1 ms for each further report of an answer) to a stocked board.
    std::unique_ptr<CQvUsbComm> launcher_link(quint16 release)
    {
        stock_board();
        board->set_application_ids(0x5D17, release == 0x2001 ? 0x1002 : 0x1001, release);
        auto usb = std::make_unique<CQvUsbComm>(nullptr, log->global(), 64, 1);
        usb->detect_plug(true);
        return usb;
    }

    // The board falls silent: three reads of this time-out go unanswered,
    // the second after a wait for the first's answer that finds nothing.
    // True when each failed with the receiving time-out.
    bool falls_silent(CQvUsbComm *usb, quint8 ui, quint16 timeout)
    {
        board->drop_answers(3);
        SQvCommRxParam answer;
        for (int i = 0; i < 3; ++i) {
            if (request(usb, ui, "read 34/40", timeout, &answer) || answer.message != "Usb receiving timeout")
                return false;
        }
        return true;
    }

    // Runs the request in another thread: true when its frame reached the
    // board within 10 s (far within the wait for an owed answer that a
    // k_long_timeout request would make first). The board is unplugged
    // then, which ends the request.
    bool goes_out_at_once(CQvUsbComm *usb, quint8 ui, const QString &name, quint16 timeout)
    {
        const int before = board->request_count();
        SQvCommRxParam answer;
        std::thread exchange([&] { request(usb, ui, name, timeout, &answer); });
        const bool out = qv_wait_until([&] { return board->request_count() > before; }, 10000);
        board->unplug();
        exchange.join();
        return out;
    }

    // The reply of a read of count 2-byte registers of a device from an
    // address, in the board's format, each register holding 0x7700 plus
    // its number.
    static QByteArray read_reply(bool in_library, quint8 dev_addr, quint16 address, int count)
    {
        QByteArray reply;
        if (in_library) {
            reply = hex("01020200") + QByteArray(1, char(dev_addr)) + hex("00");
            reply.append(char(count & 0xFF)).append(char(count >> 8));
        } else {
            reply = hex("01") + QByteArray(1, char(dev_addr)) + hex("0202");
            reply.append(char(count & 0xFF)).append(char(count >> 8));
            reply.append(char(address & 0xFF)).append(char(address >> 8)).append(hex("0000"));
        }
        for (int i = 0; i < count; ++i)
            reply.append(char(i & 0xFF)).append(char(0x77));
        return reply;
    }

    static SQvSocAdapterParam soc_param(quint16 timeout) { return qv_bridge_soc_param(timeout); }

    // The words of a SoC read reply of two words at address: the header as
    // the board echoes it, then the words; whole words only.
    static Words soc_answer(quint32 address, quint32 word0, quint32 word1)
    {
        SQvSocBaseParam read;
        read.address = address;
        read.count = 2;
        const SQvSocHeader header = CQvBridgeFraming::soc_header(read, soc_param(0));
        QByteArray bytes(reinterpret_cast<const char *>(header.bytes), SQvSocHeader::size);
        for (quint32 word : {word0, word1}) {
            for (int i = 0; i < 4; ++i)
                bytes.append(static_cast<char>((word >> (8 * i)) & 0xFF));
        }
        Words words;
        for (int i = 0; i + 4 <= bytes.size(); i += 4)
            words << (quint8(bytes[i]) | quint32(quint8(bytes[i + 1])) << 8 | quint32(quint8(bytes[i + 2])) << 16
                      | quint32(quint8(bytes[i + 3])) << 24);
        return words;
    }

    // The board answers later than a request waits: the request fails, and
    // its answer, arriving during the next request, is not taken for that
    // one's, whatever the kind, and even when the next request is the same
    // (a resend, a page's poll).
    void a_late_answer_is_not_the_next_requests_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("changed");  // register 0x40 of device 0x34 becomes 0x3333 in between
        QTest::addColumn<Words>("words");   // the second's answer

        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(format + ", " + name)) << release;
            };
            row("read, then another register") << "read 34/40"
                                               << "read 34/41" << false << Words{0x2222};
            row("read, then another device") << "read 34/40"
                                             << "read 36/40" << false << Words{0x2222};
            row("the same read again") << "read 34/40"
                                       << "read 34/40" << true << Words{0x3333};
            row("write, then a read") << "write 34/41"
                                      << "read 34/40" << false << Words{0x1111};
            row("SoC read, then another address") << "soc 20000000"
                                                  << "soc 20001000" << false << soc_answer(0x20001000, 0xB0, 0xB1);
            row("the same SoC read again") << "soc 20000000"
                                           << "soc 20000000" << false << soc_answer(0x20000000, 0xA0, 0xA1);
            row("global command, then another") << "global 20/01"
                                                << "global 20/02" << false << Words{0xCC, 0xDD};
        }
    }

    void a_late_answer_is_not_the_next_requests()
    {
        QFETCH(quint16, release);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, changed);
        QFETCH(Words, words);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = board_link(release, 64);
        stock_board();
        // The first answer comes far beyond the first request's 50 ms, so
        // that a link thread held up on a loaded machine still finds none
        // when it looks; the second's comes after the usual 200 ms.
        board->set_latency(200);
        board->delay_next_answer(1000);

        SQvCommRxParam answer;
        QVERIFY(!request(usb.get(), ui, first, 50, &answer));
        QCOMPARE(answer.message, QStringLiteral("Usb receiving timeout"));
        if (changed)
            board->set_register_value(0x34, 0x40, 0x3333);
        QVERIFY2(request(usb.get(), ui, second, 3000, &answer), qPrintable(answer.message));
        QCOMPARE(answer_words(answer), words);
        QVERIFY(!usb->answer_owed());
        QCOMPARE(board->ready_reports(), 0);
        QCOMPARE(board->requests().size(), 2);
    }

    // The answer of a request that gave up comes later than the next
    // request's own time-out (or never): the next request waits for it
    // before its frame goes out and drops it, even where nothing in the
    // answer tells the two requests apart (a library read reply names no
    // register address, a write acknowledgement no register at all). A
    // request may fail, never with another's answer. A lost answer leaves
    // the board silent after that wait, and the next answer may be the
    // lost one, come late: it is taken only where it shows it is the
    // request's (a built-in read reply names its register), else the
    // request fails too; the request after it has its own answer.
    void an_answer_later_than_the_next_time_out_is_not_taken_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("late");  // ms after the first request went out; -1: never
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("changed");  // register 0x40 of device 0x34 becomes 0x3333 in between
        QTest::addColumn<QString>("message");
        QTest::addColumn<Words>("words");  // the second's; empty when it fails

        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const bool in_library = release == 0x2001;
            const QString format = in_library ? "library" : "built-in";
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(format + ", " + name)) << release;
            };
            row("read, then another register") << 550 << "read 34/40"
                                               << "read 34/41" << false << "Read regs OK" << Words{0x2222};
            row("4 registers, then 4 from another address")
                << 550 << "read 34/0*4"
                << "read 34/10*4" << false << "Read regs OK" << Words{0x110, 0x111, 0x112, 0x113};
            row("the same read, the register changed in between")
                << 550 << "read 34/40"
                << "read 34/40" << true << "Read regs OK" << Words{0x3333};
            row("write, then a write the board refuses")
                << 550 << "write 34/41"
                << "write 38/41" << false << (in_library ? "Usb receiving timeout" : "Write regs timeout") << Words();
            row("global command, then another")
                << 550 << "global 20/01"
                << "global 20/02" << false << (in_library ? "Operation OK" : "Control GPIO OK") << Words{0xCC, 0xDD};
            if (in_library)
                row("a lost read, then another register")
                    << -1 << "read 34/40"
                    << "read 34/41" << false << "Usb receiving timeout" << Words();
            else
                row("a lost read, then another register") << -1 << "read 34/40"
                                                          << "read 34/41" << false << "Read regs OK" << Words{0x2222};
        }
    }

    void an_answer_later_than_the_next_time_out_is_not_taken()
    {
        QFETCH(quint16, release);
        QFETCH(int, late);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, changed);
        QFETCH(QString, message);
        QFETCH(Words, words);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->set_device_absent(0x38, true);
        if (late < 0)
            board->drop_answers(1);
        else
            board->delay_next_answer(late);

        SQvCommRxParam answer;
        QVERIFY(!request(usb.get(), ui, first, 50, &answer));
        QCOMPARE(answer.message, QStringLiteral("Usb receiving timeout"));
        if (changed)
            board->set_register_value(0x34, 0x40, 0x3333);
        const bool ok = request(usb.get(), ui, second, 300, &answer);
        QCOMPARE(answer.message, message);
        QCOMPARE(ok, !words.isEmpty());
        if (ok)
            QCOMPARE(answer_words(answer), words);
        QCOMPARE(board->requests().size(), 2);
        // Only the first request after a time-out waits: the next one has
        // its own answer at once.
        QVERIFY(request(usb.get(), ui, "read 36/40", 300, &answer));
        QCOMPARE(answer_words(answer), Words{0x2222});
    }

    // A request drops a reply that is not its own and runs out of time
    // before its own answer comes: that answer is still owed, and the next
    // request waits for it and drops it rather than take the stale value.
    // The late answer of another request, which the wait for it missed
    // (the board counted as silent), is dropped as that request's; a reply
    // nobody asked for is dropped as not the request's.
    void a_request_that_dropped_a_foreign_reply_still_owes_its_answer_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<bool>("unasked");  // the foreign reply: sent unasked, or a late answer of another device
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            QTest::newRow(qPrintable(format + ", the late answer of another device")) << release << false;
            QTest::newRow(qPrintable(format + ", a reply nobody asked for")) << release << true;
        }
    }

    void a_request_that_dropped_a_foreign_reply_still_owes_its_answer()
    {
        QFETCH(quint16, release);
        QFETCH(bool, unasked);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = launcher_link(release);
        // Every answer comes 800 ms after its request: the late answer of
        // another device after the next request's wait for it, and each
        // request's own answer long after its 300 ms.
        board->set_latency(800);
        SQvCommRxParam answer;
        if (unasked)
            board->answer_first_once(0x10, in_library ? 0x22 : 0x02, read_reply(in_library, 0x36, 0x40, 1));
        else
            QVERIFY(!request(usb.get(), ui, "read 36/40", 50, &answer));
        QVERIFY(!request(usb.get(), ui, "read 34/41", 300, &answer));
        QCOMPARE(answer.message, unasked ? QStringLiteral("Reply does not match the request")
                                         : QStringLiteral("Usb receiving timeout"));
        board->set_register_value(0x34, 0x41, 0x3333);
        QVERIFY2(request(usb.get(), ui, "read 34/41", 3000, &answer), qPrintable(answer.message));
        QCOMPARE(answer_words(answer), Words{0x3333});
    }

    // Input reports that start no frame: the rest of an owed answer of two
    // reports that comes apart, and a filler report behind an answer. The
    // owed answer is dropped whole before the next frame goes out; a report
    // that starts no frame and reaches a request is dropped as foreign, and
    // the request takes its own answer behind it.
    void reports_that_start_no_frame_are_not_an_answer_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<QString>("stray");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            QTest::newRow(qPrintable(format + ", an owed answer of two reports")) << release << "owed";
            QTest::newRow(qPrintable(format + ", a filler report behind an answer")) << release << "filler";
        }
    }

    void reports_that_start_no_frame_are_not_an_answer()
    {
        QFETCH(quint16, release);
        QFETCH(QString, stray);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        SQvCommRxParam answer;
        if (stray == "owed") {
            // 40 registers: 106 (built-in) or 94 bytes, two reports 30 ms
            // apart, long after the request's 50 ms.
            board->delay_next_answer(600);
            board->split_next_answer(30);
            QVERIFY(!request(usb.get(), ui, "read 34/100*40", 50, &answer));
        } else {
            board->add_extra_reports(1);
            board->split_next_answer(500);
            QVERIFY(request(usb.get(), ui, "read 34/40", 1000, &answer));
            QCOMPARE(answer_words(answer), Words{0x1111});
        }
        QVERIFY2(request(usb.get(), ui, "read 34/41", 1000, &answer), qPrintable(answer.message));
        QCOMPARE(answer_words(answer), Words{0x2222});
        QCOMPARE(board->queued_reports(), 0);
    }

    // A reply whose reports come far apart keeps a request no longer than
    // its own time-out: the foreign reply's last report, which comes after
    // it, is left to the next request, which drops it with the answer the
    // request still owes.
    void a_request_ends_at_its_own_deadline_data() { format_rows(); }

    void a_request_ends_at_its_own_deadline()
    {
        QFETCH(quint16, release);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = launcher_link(release);
        // 60 registers of another device: three reports, at 5, 1255 and
        // 2505 ms, the last after the request's 2000 ms.
        board->split_next_answer(1250);
        board->send_unasked_frame(0x10, in_library ? 0x22 : 0x02, read_reply(in_library, 0x36, 0x200, 60), 5);
        SQvCommRxParam answer;
        QVERIFY(!request(usb.get(), ui, "read 34/41", 2000, &answer));
        // Unread: the foreign reply's last report and the request's own answer.
        QCOMPARE(board->queued_reports(), 2);
        QVERIFY2(request(usb.get(), ui, "read 34/41", 3000, &answer), qPrintable(answer.message));
        QCOMPARE(answer_words(answer), Words{0x2222});
        QCOMPARE(board->queued_reports(), 0);
    }

    // A board that stays plugged and answers nothing. The first request
    // after a time-out waits for the answer owed and finds nothing at all:
    // the board is silent, not slow, and while it stays silent the requests
    // after it go out at once, whatever their time-out.
    void a_silent_board_costs_one_wait_for_an_owed_answer_data() { format_rows(); }

    void a_silent_board_costs_one_wait_for_an_owed_answer()
    {
        QFETCH(quint16, release);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        QVERIFY(falls_silent(usb.get(), ui, 50));
        board->drop_answers(1);
        QVERIFY(goes_out_at_once(usb.get(), ui, "read 34/41", k_long_timeout));
    }

    // A board that falls silent, then answers again: at once, or later than
    // the requests wait (150 ms at a 100 ms time-out). The requests sent
    // while it was silent were not waited for: the first answer it sends
    // may be one of theirs, and is not taken for the request that hears
    // it. After that every late answer is waited for again, and no request
    // takes another's (the library's read reply names no register
    // address); a board that answers at once costs one try.
    void a_board_that_answers_again_after_a_silence_gives_no_request_another_s_answer_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<int>("latency");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            QTest::newRow(qPrintable(format + ", at once")) << release << 0;
            QTest::newRow(qPrintable(format + ", late")) << release << 150;
        }
    }

    void a_board_that_answers_again_after_a_silence_gives_no_request_another_s_answer()
    {
        QFETCH(quint16, release);
        QFETCH(int, latency);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        QVERIFY(falls_silent(usb.get(), ui, 100));
        board->set_latency(latency);
        SQvCommRxParam answer;
        QStringList failed;
        for (int i = 0; i < 6; ++i) {
            const bool other = i % 2 == 1;
            if (request(usb.get(), ui, other ? "read 34/41" : "read 34/40", 100, &answer))
                QCOMPARE(answer_words(answer), Words{other ? 0x2222u : 0x1111u});
            else
                failed << answer.message;
        }
        if (latency == 0)
            QVERIFY2(failed.size() <= 1, qPrintable(failed.join(", ")));
    }

    // A board that falls silent and answers again: its
    // first answer comes later than the requests wait, later even than the
    // wait for it that finds the board silent, every answer behind it waits
    // for it, and then the board keeps up again. Ten requests alternate
    // between two of one kind whose answers differ, in both frame formats:
    // register reads (the library's reply names no register address),
    // built-in writes to a device that answers and one that does not (an
    // acknowledgement names no register), global commands 20/01 and 20/02
    // (a global reply names no sub-command), SoC reads of two addresses and
    // the boot loader's E0 and E1. Each request has its own answer (as the
    // board gave it before the fault) or none, and once the board keeps up
    // every request has its own. The row at 1 s is a board as it was met in
    // use (latency 800 ms, the first answer 4.5 s late, 1 s time-outs);
    // the others keep its proportions (the first answer 4.5 time-outs late,
    // the others more than half a time-out after their request) at 300 ms.
    // Further faults meanwhile, with reads of two runs of 40 registers (two
    // reports each): the late answer comes in pieces 150 ms apart; a reply
    // nobody asked for (another device's) comes while answers are owed; the
    // board is pulled out while answers are owed and plugged in again.
    void a_board_that_answers_again_gives_each_request_its_own_answer_or_none_data()
    {
        QTest::addColumn<quint16>("release");  // 0x0100: the board runs its boot loader
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("latency");
        QTest::addColumn<int>("late");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("fault");  // while the board answers again
        for (const quint16 release : {quint16(0x2001), quint16(0x1000)}) {
            const QString format = release == 0x2001 ? "library" : "built-in";
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(format + ", " + name)) << release;
            };
            for (const char *fault : {"pieces", "foreign", "unplug"})
                row(qPrintable(QStringLiteral("40 registers, ") + fault))
                    << "read 34/100*40"
                    << "read 34/200*40" << 180 << 1350 << 300 << QString(fault);
            if (release == 0x2001)
                row("registers 0x40 and 0x41, 1 s") << "read 34/40"
                                                    << "read 34/41" << 800 << 4500 << 1000 << QString();
            row("global 20/01 and 20/02") << "global 20/01"
                                          << "global 20/02" << 180 << 1350 << 300 << QString();
            row("registers 0x40 and 0x41") << "read 34/40"
                                           << "read 34/41" << 180 << 1350 << 300 << QString();
            // The library's board does not answer a device that is not
            // there at all (a_board_that_never_answers_some_requests...).
            if (release == 0x1000)
                row("writes to a device that answers and one that does not")
                    << "write 34/41"
                    << "write 38/41" << 180 << 1350 << 300 << QString();
            row("SoC reads of two addresses") << "soc 20000000"
                                              << "soc 20001000" << 180 << 1350 << 300 << QString();
        }
        QTest::newRow("boot loader, E0 and E1") << quint16(0x0100) << "boot E0/0"
                                                << "boot E1/0" << 180 << 1350 << 300 << QString();
    }

    void a_board_that_answers_again_gives_each_request_its_own_answer_or_none()
    {
        QFETCH(quint16, release);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, latency);
        QFETCH(int, late);
        QFETCH(int, timeout);
        QFETCH(QString, fault);
        const bool boot = release == 0x0100;
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        if (boot)
            board->enter_boot_loader();
        auto usb = launcher_link(boot ? 0x1000 : release);
        board->set_device_absent(0x38, true);
        for (quint32 i = 0; i < 40; ++i) {
            board->set_register_value(0x34, 0x100 + i, 0x1000 + i);
            board->set_register_value(0x34, 0x200 + i, 0x2000 + i);
        }
        QVERIFY(usb->is_device_open());

        // Each request's own answer, from the board keeping up.
        QMap<QString, QString> own;
        QString message;
        for (const QString &name : {first, second})
            own.insert(name, qv_bridge_outcome(framing.get(), usb.get(), ui, name, 3000, &message));
        QVERIFY2(own.value(first).startsWith("ok"), qPrintable(message));
        QVERIFY(own.value(first) != own.value(second));

        board->set_latency(latency);
        board->delay_next_answer(late);
        if (fault == "pieces")
            board->split_next_answer(150);
        QStringList outcomes;
        QList<bool> as_own;
        for (int i = 0; i < 10; ++i) {
            if (fault == "foreign" && i == 2)
                board->send_unasked_frame(0x10, in_library ? 0x22 : 0x02, read_reply(in_library, 0x36, 0x40, 1), 0);
            if (fault == "unplug" && i == 2) {
                QVERIFY(usb->answer_owed());
                board->unplug();
                usb->detect_plug(false);
                QVERIFY(!usb->is_device_open());
                board->plug();
                usb->detect_plug(true);
                QVERIFY(usb->is_device_open());
                // What the board owed went with it.
                QVERIFY(!usb->answer_owed());
            }
            const QString name = i % 2 == 0 ? first : second;
            const QString outcome = qv_bridge_outcome(framing.get(), usb.get(), ui, name, quint16(timeout), &message);
            outcomes << QStringLiteral("%1: %2 (%3)").arg(name, outcome, message);
            // Never another request's answer.
            QVERIFY2(outcome == "failed" || outcome == own.value(name), qPrintable(outcomes.join("; ")));
            as_own << (outcome == own.value(name));
        }
        // The board keeps up again: the last four have their own answers.
        QVERIFY2(!as_own.mid(6).contains(false), qPrintable(outcomes.join("; ")));
        QVERIFY(qv_wait_until([this] { return board->queued_reports() == 0; }, 5000) || !usb->answer_owed());
    }

    // A board that never answers some requests: the library's board does
    // not answer a device that is not there. Each such request leaves its
    // answer owed and, after the wait for it, the board silent; the first
    // answer after that may be the owed one, come late, and in the
    // library's format nothing tells (a write acknowledgement names no
    // device): the request it comes to fails and, sent again as the queue
    // sends a failed step, has its own answer. The link never fails from
    // then on.
    void a_board_that_never_answers_some_requests_costs_a_resend_data() { format_rows(); }

    void a_board_that_never_answers_some_requests_costs_a_resend()
    {
        QFETCH(quint16, release);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->set_device_absent(0x38, true);
        SQvCommRxParam answer;
        for (int round = 0; round < 3; ++round) {
            QVERIFY(!request(usb.get(), ui, "write 38/41", 100, &answer));
            int sendings = 0;
            bool ok = false;
            while (!ok && sendings < 4) {
                ok = request(usb.get(), ui, "write 34/41", 100, &answer);
                ++sendings;
            }
            QVERIFY2(ok, qPrintable(answer.message));
            QVERIFY2(sendings <= (release == 0x2001 ? 2 : 1), qPrintable(QString::number(sendings)));
            QVERIFY(request(usb.get(), ui, "read 34/40", 300, &answer));
            QCOMPARE(answer_words(answer), Words{0x1111});
        }
    }

    // The rest of a reply cut by its request's time-out (40 registers, the
    // second report 1 s after the first, 200 ms time-out) comes during the
    // next request's wait for the answer owed. The link holds the reply's
    // first report: the rest completes the answer owed, and the request
    // goes out then, not at the end of the wait.
    void the_rest_of_a_cut_reply_ends_the_wait_for_it_data() { format_rows(); }

    void the_rest_of_a_cut_reply_ends_the_wait_for_it()
    {
        QFETCH(quint16, release);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = launcher_link(release);
        board->split_next_answer(1000);
        SQvCommRxParam answer;
        QVERIFY(!request(usb.get(), ui, "read 34/100*40", 200, &answer));
        QCOMPARE(board->queued_reports(), 1);
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(request(usb.get(), ui, "read 34/41", k_long_timeout, &answer), qPrintable(answer.message));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(answer_words(answer), Words{0x2222});
        QVERIFY2(elapsed < k_long_timeout, qPrintable(QString::number(elapsed)));
        QCOMPARE(board->queued_reports(), 0);
        QCOMPARE(board->requests().size(), 2);
    }

    // A reply of another request arrives during a request, before its own
    // answer: it is dropped, and the request has its own answer.
    void a_foreign_reply_before_the_own_answer_is_dropped_data()
    {
        QTest::addColumn<quint16>("release");  // 0x0100: the board runs its boot loader
        QTest::addColumn<QByteArray>("foreign");
        QTest::addColumn<int>("command");  // of the foreign frame, with its
        QTest::addColumn<int>("sub_command");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Words>("words");

        SQvSocBaseParam other_read;
        other_read.address = 0x20000000;
        other_read.count = 2;
        const SQvSocHeader other_header = CQvBridgeFraming::soc_header(other_read, soc_param(0));
        const QByteArray other_soc = QByteArray(reinterpret_cast<const char *>(other_header.bytes), SQvSocHeader::size)
                                     + hex("0100000002000000");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const bool in_library = release == 0x2001;
            const QString format = in_library ? "library" : "built-in";
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(format + ", " + name)) << release;
            };
            const QByteArray read_34_40 =
                in_library ? hex("0102020034000100 1111") : hex("01340202 0100 4000 0000 1111");
            const QByteArray read_36_41 =
                in_library ? hex("0102020036000100 7777") : hex("01360202 0100 4100 0000 7777");
            const int read_sub = in_library ? 0x22 : 0x02;
            // The library's read reply names no register address: only the
            // drain of an owed answer tells two registers of a device apart.
            if (!in_library)
                row("read, the reply of another register") << read_34_40 << 0x10 << read_sub << "read 34/41"
                                                           << "Read regs OK" << Words{0x2222};
            row("read, the reply of another device") << read_36_41 << 0x10 << read_sub << "read 34/41"
                                                     << "Read regs OK" << Words{0x2222};
            row("write, a read reply") << read_34_40 << 0x10 << read_sub << "write 34/41"
                                       << "Write regs OK" << Words();
            row("SoC read, the reply of another address") << other_soc << 0x40 << 0x02 << "soc 20001000"
                                                          << "Soc operation OK" << soc_answer(0x20001000, 0xB0, 0xB1);
            row("SoC read, a reply cut short before its header ends")
                << other_soc.left(12) << 0x40 << 0x02 << "soc 20001000"
                << "Soc operation OK" << soc_answer(0x20001000, 0xB0, 0xB1);
            row("global command, the reply of another command")
                << hex("0201") << 0x01 << 0x21 << "global 20/02" << (in_library ? "Operation OK" : "Control GPIO OK")
                << Words{0xCC, 0xDD};
            // The bridge's own group: the identity's reply names itself.
            const QByteArray identity = QByteArray("\x02\x01\x00\x00QVM32\0V1.0.0\0", 17);
            Words identity_words;
            for (const char byte : identity)
                identity_words << quint8(byte);
            row("protocol information, the identity's reply")
                << identity << 0x01 << 0x21 << "global 01/01" << (in_library ? "Operation OK" : "Get protocol info OK")
                << Words();
            row("identity, the protocol information's reply")
                << QByteArray() << 0x01 << 0x02 << "global 01/20" << (in_library ? "Operation OK" : "Get device info OK")
                << identity_words;
        }
        auto boot = [](const char *name) -> QTestData & { return QTest::newRow(name) << quint16(0x0100); };
        const QByteArray block_20 = hex("e3000000 20000000") + QByteArray(20, '\0') + hex("20000000 20000000 00000000");
        boot("boot block write, the reply of another block") << block_20 << 0 << 0 << "boot E2/40"
                                                             << "Boot write OK" << Words();
        boot("boot image check, a block write reply") << block_20 << 0 << 0 << "boot E4"
                                                      << "Boot check app invalid" << Words();
        boot("boot erase, an image check reply") << hex("e401") << 0 << 0 << "boot E1"
                                                 << "Boot erase OK" << Words();
    }

    void a_foreign_reply_before_the_own_answer_is_dropped()
    {
        QFETCH(quint16, release);
        QFETCH(QByteArray, foreign);
        QFETCH(int, command);
        QFETCH(int, sub_command);
        QFETCH(QString, own);
        QFETCH(QString, message);
        QFETCH(Words, words);
        const bool boot = release == 0x0100;
        if (boot)
            board->enter_boot_loader();
        auto usb = board_link(boot ? 0x1000 : release, 64);
        QVERIFY(usb->is_device_open());
        const quint8 ui = release == 0x2001 ? 4 : 3;
        board->set_register_value(0x34, 0x41, 0x2222);
        board->set_soc_word(0x20001000, 0xB0);
        board->set_soc_word(0x20001004, 0xB1);
        board->set_reply(0x20, 0x02, 0x11, hex("ccdd"));
        // Ready once the request went out: not a report left waiting.
        if (boot)
            board->send_unasked_boot(foreign, 50);
        else
            board->send_unasked_frame(static_cast<quint8>(command), static_cast<quint8>(sub_command), foreign, 50);

        SQvCommRxParam answer;
        const bool ok = request(usb.get(), ui, own, 3000, &answer);
        QCOMPARE(answer.message, message);
        QCOMPARE(ok, message != "Boot check app invalid");
        if (!boot)
            QCOMPARE(answer_words(answer), words);
        QCOMPARE(board->requests().size(), 1);
        QCOMPARE(board->ready_reports(), 0);
        QCOMPARE(log->take().filter("Parsed"),
                 ok ? QStringList() : QStringList{"2|0|Parsed data abnormal: Boot check app invalid."});
    }

    // A frame whose length or check word was hit (the built-in frame claims
    // more bytes than it has; the library reads a frame whose check fails
    // as incomplete) comes before an answer: during a request, before its
    // own answer, or before the late answer of an earlier request, while
    // that one is owed. The reports behind it are its rest as far as it
    // claims: the answer among them is no answer, and the request fails
    // rather than take a report of another's frame; then each request has
    // its own answer again.
    void a_broken_frame_hides_no_answer_behind_it_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<bool>("owed");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            const QString format = release == 0x2001 ? "library, check word" : "built-in, length";
            QTest::newRow(qPrintable(format + ", during the request")) << release << false;
            QTest::newRow(qPrintable(format + ", while an answer is owed")) << release << true;
        }
    }

    void a_broken_frame_hides_no_answer_behind_it()
    {
        QFETCH(quint16, release);
        QFETCH(bool, owed);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = launcher_link(release);
        // The low byte of the built-in frame's length (12 becomes 76), or
        // the library frame's first payload byte.
        board->corrupt_next_answer(in_library ? 5 : 4, 0x40);
        SQvCommRxParam answer;
        if (owed) {
            // The first request's answer comes 400 ms after it, long after
            // its 50 ms; the broken frame 100 ms before.
            board->send_unasked_frame(0x20, 0x01, hex("aabb"), 300);
            board->delay_next_answer(400);
            QVERIFY(!request(usb.get(), ui, "read 34/40", 50, &answer));
        } else {
            // Ready once the request went out: not a report left waiting.
            board->send_unasked_frame(0x20, 0x01, hex("aabb"), 50);
        }
        if (request(usb.get(), ui, "read 34/41", 1000, &answer))
            QCOMPARE(answer_words(answer), Words{0x2222});
        QStringList outcomes;
        QVERIFY2(qv_bridge_back_in_step(framing.get(), usb.get(), board.get(), ui, &outcomes),
                 qPrintable(outcomes.join("; ")));
    }

    // Thirty or sixty registers read at once: the reply takes two or three
    // reports, and the second starts with register data (byte 51 of it in the library's
    // format, byte 38 in the built-in one). There the data hold bytes that
    // make a whole frame by themselves: in the library's format a register
    // 0x5100 before zeros (51 00 00 00 00 00); in the built-in one a write
    // acknowledgement stored in the chip's memory. They are register data:
    // the read has its data, whether it is read as its own answer or comes
    // late while a write to an absent device waits for its own answer,
    // which then fails (the board refuses it, or in the library's format
    // does not answer it) rather than take the read's data for its answer.
    // So too when the late answer comes with a byte flipped (its check word
    // no longer fits): a frame nobody can read is nobody's answer, and the
    // data inside it are no answer either.
    void register_data_that_looks_like_a_frame_is_kept_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<bool>("late");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("flipped");
        for (const quint16 release : {quint16(0x1000), quint16(0x2001)}) {
            for (const int count : {30, 60}) {
                const QString format =
                    QStringLiteral("%1, %2 registers").arg(release == 0x2001 ? "library" : "built-in").arg(count);
                QTest::newRow(qPrintable(format + ", the read's own answer")) << release << false << count << false;
                QTest::newRow(qPrintable(format + ", the read's late answer while a write waits"))
                    << release << true << count << false;
                QTest::newRow(qPrintable(format + ", the read's late answer flipped while a write waits"))
                    << release << true << count << true;
            }
        }
    }

    void register_data_that_looks_like_a_frame_is_kept()
    {
        QFETCH(quint16, release);
        QFETCH(bool, late);
        QFETCH(int, count);
        QFETCH(bool, flipped);
        const bool in_library = release == 0x2001;
        const quint8 ui = in_library ? 4 : 3;
        auto usb = launcher_link(release);
        const QString read = QStringLiteral("read 34/10*%1").arg(count);
        // From the second report's first byte (in the library's format
        // from the low byte of the register before).
        const int at = in_library ? 50 : 38;
        const QByteArray look_alike =
            in_library ? hex("00") + library_frame(0x00, 0x00, QByteArray()) : builtin_frame(0x10, 0x12, QByteArray());
        QByteArray data;
        for (int i = 0; i < 2 * count; ++i)
            data.append(static_cast<char>(0x80 + i));
        data.replace(at, look_alike.size(), look_alike);
        Words words;
        for (int i = 0; i < count; ++i) {
            const quint32 value = static_cast<quint8>(data.at(2 * i)) | (static_cast<quint8>(data.at(2 * i + 1)) << 8);
            board->set_register_value(0x34, 0x10 + quint32(i), value);
            words << value;
        }
        SQvCommRxParam answer;
        if (!late) {
            QVERIFY2(request(usb.get(), ui, read, 3000, &answer), qPrintable(answer.message));
            QCOMPARE(answer_words(answer), words);
            return;
        }
        // The read's answer comes 2.5 s after it: after the write's wait
        // for it (twice the write's 1 s), within the write's own second.
        board->set_device_absent(0x38, true);
        board->delay_next_answer(2500);
        if (flipped)
            board->fault_next_answer_to(0x10, in_library ? 0x22 : 0x01, EQvSimAnswerFault::FlippedByte);
        QVERIFY(!request(usb.get(), ui, read, 50, &answer));
        const bool written = request(usb.get(), ui, "write 38/40", 1000, &answer);
        QVERIFY2(!written,
                 qPrintable(QStringLiteral("the write to an absent device succeeded: %1").arg(answer.message)));
        // Then each request has its own answer again (the library reads
        // the flipped frame as incomplete: the reports behind it are its
        // rest, and the reads whose answers it swallowed fail).
        QStringList outcomes;
        QVERIFY2(qv_bridge_back_in_step(framing.get(), usb.get(), board.get(), ui, &outcomes),
                 qPrintable(outcomes.join("; ")));
    }

    // The same flipped late read reply while a write to a present device
    // is owed behind it too (its answer delayed with the read's), and a
    // write to an absent device waits: the data that look like a write's
    // answer are no answer of the owed write, so the owed write's real
    // answer, which follows, is not the waiting write's either.
    void a_broken_late_frame_shifts_no_answer_onto_a_later_write()
    {
        auto usb = launcher_link(0x1000);
        QByteArray data;
        for (int i = 0; i < 120; ++i)
            data.append(static_cast<char>(0x80 + i));
        const QByteArray look_alike = builtin_frame(0x10, 0x12, QByteArray());
        data.replace(38, look_alike.size(), look_alike);
        for (int i = 0; i < 60; ++i)
            board->set_register_value(0x34, 0x10 + quint32(i),
                                      quint8(data.at(2 * i)) | (quint32(quint8(data.at(2 * i + 1))) << 8));
        board->set_device_absent(0x38, true);
        board->delay_next_answer(2500);
        board->fault_next_answer_to(0x10, 0x01, EQvSimAnswerFault::FlippedByte);
        SQvCommRxParam answer;
        QVERIFY(!request(usb.get(), 3, "read 34/10*60", 50, &answer));
        QVERIFY(!request(usb.get(), 3, "write 34/41", 50, &answer));
        const bool written = request(usb.get(), 3, "write 38/40", 4000, &answer);
        QVERIFY2(!written,
                 qPrintable(QStringLiteral("the write to an absent device succeeded: %1").arg(answer.message)));
    }

    // A bridge firmware download against a boot loader whose every answer
    // comes after the time-out, each step tried as often as the queue tries
    // it: no step passes on another step's late answer, so the download
    // stops at its first step; with answers on time it runs to the image
    // check, which fails.
    void a_download_with_late_answers_passes_nothing_on()
    {
        board->enter_boot_loader();
        auto usb = board_link(0x1000, 64);
        QVERIFY(usb->is_device_open());
        // Later than the 300 ms time-out by far more than a loaded
        // machine's scheduling, and within the next request's wait for it.
        board->set_latency(700);
        QStringList outcomes;
        auto download = [&]() {
            outcomes.clear();
            for (const char *step : {"boot E1", "boot E2/0", "boot E2/20", "boot E4", "boot E5"}) {
                bool ok = false;
                SQvCommRxParam answer;
                // The first try and the queue's three resends.
                for (int attempt = 0; attempt < 4 && !ok; ++attempt) {
                    ok = request(usb.get(), 1, step, 300, &answer);
                    outcomes << QString(step).mid(5, 2) + " " + answer.message;
                }
                if (!ok)
                    return;
            }
        };
        download();
        QCOMPARE(outcomes, (QStringList{"E1 Usb receiving timeout", "E1 Usb receiving timeout",
                                        "E1 Usb receiving timeout", "E1 Usb receiving timeout"}));
        QVERIFY(board->flash().isEmpty());

        board->set_latency(0);
        download();
        QCOMPARE(outcomes,
                 (QStringList{"E1 Boot erase OK", "E2 Boot write OK", "E2 Boot write OK", "E4 Boot check app invalid",
                              "E4 Boot check app invalid", "E4 Boot check app invalid", "E4 Boot check app invalid"}));
        QVERIFY(board->in_boot_loader());
    }

    // With the launchers' largest payload of 64 bytes one report is read at
    // a time: a longer reply is read on until its frame is complete, and
    // the exchanges after it have their own answers.
    void a_reply_longer_than_one_report_is_read_whole_data()
    {
        QTest::addColumn<quint16>("release");
        QTest::addColumn<quint32>("count");
        QTest::newRow("built-in, 24 registers: 74 bytes") << quint16(0x1000) << 24u;
        QTest::newRow("built-in, 115 registers: 256 bytes") << quint16(0x1000) << 115u;
        QTest::newRow("library, 30 registers: 74 bytes") << quint16(0x2001) << 30u;
    }

    void a_reply_longer_than_one_report_is_read_whole()
    {
        QFETCH(quint16, release);
        QFETCH(quint32, count);
        const quint8 ui = release == 0x2001 ? 4 : 3;
        auto usb = board_link(release, 64);
        Words values;
        for (quint32 i = 0; i < count; ++i) {
            board->set_register_value(0x34, 0x400 + i, 0x4000 + i);
            values << 0x4000 + i;
        }
        board->set_register_value(0x34, 0x500, 0x5555);
        board->set_register_value(0x34, 0x600, 0x6666);
        bool ok = false;
        SQvCommRxParam answer = read_registers(usb.get(), ui, 0x400, count, &ok);
        QVERIFY(ok);
        QCOMPARE(answer_words(answer), values);
        answer = read_registers(usb.get(), ui, 0x500, 1, &ok);
        QVERIFY(ok);
        QCOMPARE(answer_words(answer), Words{0x5555});
        answer = read_registers(usb.get(), ui, 0x600, 1, &ok);
        QVERIFY(ok);
        QCOMPARE(answer_words(answer), Words{0x6666});
    }

    void link_failures_are_passed_on()
    {
        auto usb = board_link();
        SQvRegAdapterParam param;
        SQvRegBaseParam read;
        read.addr_bytes = 1;
        read.data_bytes = 1;
        read.count = 1;
        param.timeout = 50;
        SQvCommRxParam answer;
        const SQvBridgeAdapterState state = state_of(3, 0, 1);

        board->drop_answers(1);
        QVERIFY(!framing->exchange(usb.get(), framing->pack_register_request(read, param, &answer), state, &answer));
        QCOMPARE(answer.message, QStringLiteral("Usb receiving timeout"));
        QVERIFY(!answer.plug);
        QCOMPARE(answer.len, quint16(0));

        board->fail_writes(1);
        QVERIFY(!framing->exchange(usb.get(), framing->pack_register_request(read, param, &answer), state, &answer));
        QCOMPARE(answer.message, QStringLiteral("Usb sending timeout"));

        board->unplug();
        usb->log_out();
        QVERIFY(!framing->exchange(usb.get(), framing->pack_register_request(read, param, &answer), state, &answer));
        QCOMPARE(answer.message, QStringLiteral("Usb device lost"));
        QVERIFY(answer.plug);
        QCOMPARE(int(answer.state), 3);
    }
};

QTEST_GUILESS_MAIN(CQvBridgeFramingTest)
#include "test_bridge_framing.moc"
