/*
 * Checks the codec for the bridge's command frames in both directions, using byte sequences
 * written out here or built by a helper. Requests pass through pack, which puts a command head, a
 * check head and a frame head before the payload. Replies pass through unpack, which checks the
 * frame first and then reduces the record to the data worth keeping. Both work in place on one
 * record and leave a status code in the codec. That code outlives the call and supplies the
 * record's message, so tests that expect a certain message start with a new codec.
 */
#include "comm/global_codec.h"

#include "core/convert.h"

#include <QtTest>

#include <cstring>

// QtTest runs the private slots as tests in the order declared. A slot whose name ends in _data
// fills the rows for the slot without that ending, which then runs once per row.
class CTestGlobalCodec : public QObject
{
    Q_OBJECT

private slots:
    void crc16_data();
    void crc16();
    void pack_data();
    void pack();
    void pack_keeps_the_last_code_in_its_message();
    void pack_steps_one_by_one();
    void unpack_data();
    void unpack();
    void null_records_are_refused();
    void command_pairs_and_texts();
};

namespace {

// fromHex skips characters that are not hex digits, so the blanks in the literals only mark field
// borders.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Counts up from start and wraps after 255. With the default start each byte equals its position
// plus one, so a kept tail shows directly how many leading bytes were dropped.
QByteArray pattern(int count, int start = 1)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((start + i) & 0xFF));
    return bytes;
}

// Overwrites two bytes in place, low byte first: 24 becomes 18 00. Both positions must exist
// already, so callers lay out the array beforehand.
void le16(QByteArray &bytes, int at, int value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A reply frame as the bridge board sends it, with the core's CRC.
QByteArray reply(int command, int sub_command, const QByteArray &payload)
{
    // The body is the command, the sub-command, a two-byte payload length and the payload. The CRC
    // covers exactly this part.
    QByteArray body;
    body.append(static_cast<char>(command));
    body.append(static_cast<char>(sub_command));
    body.append(2, '\0');
    le16(body, 2, payload.size());
    body.append(payload);
    QByteArray frame = hex("5A5A0401 0000 00000000 0000");
    // The length field counts everything after itself: four zero bytes, the CRC word and the body.
    // For a payload of n bytes that is n + 10, and the whole frame has n + 16.
    le16(frame, 4, body.size() + 6);
    le16(frame, 10, calc_crc16(body));
    return frame + body;
}

// Loads the bytes into a record. A length of -1 means the real size; any other value is stored as
// given, so a test can claim more or fewer bytes than it supplies. The copy itself is limited to
// the record's buffer.
void fill(SQvGlobalFrame &frame, const QByteArray &bytes, int length = -1)
{
    // The filler makes a stray write behind the loaded bytes visible when the whole buffer is
    // compared.
    std::memset(frame.data, 0xEE, sizeof(frame.data));
    std::memcpy(frame.data, bytes.constData(), static_cast<size_t>(qMin(bytes.size(), QV_GLOBAL_FRAME_BYTES)));
    frame.length = static_cast<quint16>(length < 0 ? bytes.size() : length);
}

// Copies the first count bytes out of the record, so the result stays valid when the record
// changes. The count is not checked against the buffer.
QByteArray bytes_of(const SQvGlobalFrame &frame, int count)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data), count);
}

// This is the text for code 44, which a new codec holds until some call sets another one.
const QString k_not_initialized = QStringLiteral("Protocol not initialized");

}  // namespace

void CTestGlobalCodec::crc16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::newRow("none") << QByteArray() << 0;
    // 0xBB3D is the published check value of CRC-16/ARC for these nine digits; that variant starts
    // from 0, which fits the 0 for no bytes.
    QTest::newRow("check value") << QByteArray("123456789") << 0xBB3D;
    QTest::newRow("empty read request") << hex("10010000") << 0x0055;
    QTest::newRow("login") << hex("01200000") << 0x3600;
    QTest::newRow("register read") << hex("10010A00 01340202 04001234 0000") << 0x66DB;
}

void CTestGlobalCodec::crc16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    QCOMPARE(int(CQvGlobalCodec::crc16_calc(reinterpret_cast<const quint8 *>(bytes.constData()),
                                            static_cast<quint16>(bytes.size()))),
             crc);
    // A null pointer yields 0 even with a count above 0, the same result as for no bytes.
    QCOMPARE(int(CQvGlobalCodec::crc16_calc(nullptr, 4)), 0);
}

void CTestGlobalCodec::pack_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("sub_command");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("frame");  // empty: only length and CRC are checked
    QTest::addColumn<QString>("message");

    // In the frame, 0A00 is the length 10 with no payload, 5500 is the CRC 0x0055 low byte first,
    // and the last 0000 is the payload length.
    QTest::newRow("empty read request") << 0x10 << 0x01 << QByteArray() << true
                                        << hex("5A5A0401 0A00 00000000 5500 1001 0000") << k_not_initialized;
    QTest::newRow("login request") << 0x01 << 0x20 << QByteArray() << true
                                   << hex("5A5A0401 0A00 00000000 0036 0120 0000") << k_not_initialized;
    QTest::newRow("enter boot") << 0x30 << 0x01 << QByteArray() << true << hex("5A5A0401 0A00 00000000 5EC0 3001 0000")
                                << k_not_initialized;
    // Ten payload bytes raise the length field to 20, written 1400, and the inner payload length
    // to 0A00. The CRC 0x66DB appears as DB66.
    QTest::newRow("register read") << 0x10 << 0x01 << hex("01340202 04001234 0000") << true
                                   << hex("5A5A0401 1400 00000000 DB66 1001 0A00 01340202 04001234 0000")
                                   << k_not_initialized;
    // The pair list serves replies as well.
    QTest::newRow("reply pair") << 0x10 << 0x02 << QByteArray() << true << QByteArray() << k_not_initialized;
    QTest::newRow("unknown pair") << 0x10 << 0x06 << QByteArray() << false << QByteArray()
                                  << QStringLiteral("Invalid protocol command");
    QTest::newRow("unknown command") << 0x55 << 0x01 << pattern(4) << false << QByteArray()
                                     << QStringLiteral("Invalid protocol command");
    // 240 payload bytes and 16 bytes of heads make a frame of 256, the largest accepted; one byte
    // more is refused in the next row.
    QTest::newRow("largest payload") << 0x10 << 0x11 << pattern(240) << true << QByteArray() << k_not_initialized;
    QTest::newRow("payload too long") << 0x10 << 0x11 << pattern(241) << false << QByteArray()
                                      << QStringLiteral("Invalid args");
}

void CTestGlobalCodec::pack()
{
    QFETCH(int, command);
    QFETCH(int, sub_command);
    QFETCH(QByteArray, payload);
    QFETCH(bool, ok);
    QFETCH(QByteArray, frame);
    QFETCH(QString, message);

    // Each row gets its own codec, so a successful pack reports the starting code and not one left
    // by an earlier row.
    CQvGlobalCodec codec;
    SQvGlobalFrame record;
    record.command = static_cast<quint8>(command);
    record.sub_command = static_cast<quint8>(sub_command);
    fill(record, payload);
    // The copy spans the whole buffer, filler included, so a refused request is also checked for
    // writes behind its payload.
    const QByteArray before = bytes_of(record, QV_GLOBAL_FRAME_BYTES);

    QCOMPARE(codec.pack(&record), ok);
    QCOMPARE(record.message, message);
    if (!ok) {
        // A refused request leaves the record's bytes as they were.
        QCOMPARE(int(record.length), payload.size());
        QCOMPARE(bytes_of(record, QV_GLOBAL_FRAME_BYTES), before);
        return;
    }
    QCOMPARE(int(record.length), payload.size() + 16);
    const QByteArray packed = bytes_of(record, record.length);
    // Rows without an expected frame rely on the field checks below, which hold for each accepted
    // request.
    if (!frame.isEmpty())
        QCOMPARE(packed.toHex(' '), frame.toHex(' '));
    QCOMPARE(packed.left(4), hex("5A5A0401"));
    // The shift binds tighter than the bitwise or, so byte 5 becomes the high half of the length.
    QCOMPARE(int(quint8(packed[4]) | quint8(packed[5]) << 8), payload.size() + 10);
    QCOMPARE(int(quint8(packed[10]) | quint8(packed[11]) << 8), int(calc_crc16(packed.mid(12))));
    QCOMPARE(packed.mid(16), payload);

    // The packed frame reads back as a frame of its own pair.
    SQvGlobalFrame back;
    fill(back, packed);
    QVERIFY(codec.check_frame_header(back.data, back.length));
    // The CRC check starts behind the length field, at byte 6, and takes the n + 10 bytes that
    // field counts. The stored CRC is therefore part of the range passed in.
    QVERIFY(codec.check_crc(back.data + 6, static_cast<quint16>(payload.size() + 10)));
}

void CTestGlobalCodec::pack_keeps_the_last_code_in_its_message()
{
    CQvGlobalCodec codec;
    QCOMPARE(codec.status(), 44);
    SQvGlobalFrame record;
    record.command = 0x10;
    record.sub_command = 0x06;
    QVERIFY(!codec.pack(&record));
    // The refused pair leaves code 1 behind, and the next successful pack does not clear it.
    QCOMPARE(codec.status(), 1);
    // A successful pack reports whatever code the codec holds.
    record.sub_command = 0x01;
    QVERIFY(codec.pack(&record));
    QCOMPARE(record.message, QStringLiteral("Invalid protocol command"));

    SQvGlobalFrame answer;
    fill(answer, reply(0x10, 0x12, QByteArray()));
    // A good write reply moves the codec to code 8, whose text the following pack must then
    // report.
    QVERIFY(codec.unpack(&answer));
    // The pack before this grew the length by its heads. Without the reset the finished frame
    // would be packed again as a payload.
    record.length = 0;
    QVERIFY(codec.pack(&record));
    QCOMPARE(record.message, QStringLiteral("Write regs OK"));
}

void CTestGlobalCodec::pack_steps_one_by_one()
{
    const QByteArray payload = hex("01340202 04001234 0000");
    CQvGlobalCodec codec;
    SQvGlobalFrame whole;
    whole.command = 0x10;
    whole.sub_command = 0x01;
    fill(whole, payload);
    QVERIFY(codec.pack(&whole));

    // The second record goes through the three steps by hand and must end up byte for byte like
    // the packed one. The order is fixed: each step puts its head in front, and the CRC in the
    // check head has to cover the command head.
    SQvGlobalFrame steps;
    steps.command = 0x10;
    steps.sub_command = 0x01;
    fill(steps, payload);
    QVERIFY(codec.add_command_head(&steps));
    // Ten payload bytes and a 4-byte command head.
    QCOMPARE(int(steps.length), 14);
    QVERIFY(codec.add_check_head(&steps));
    // The check head adds four zero bytes and the CRC word. The frame head then adds six more, the
    // four fixed bytes and the length.
    QCOMPARE(int(steps.length), 20);
    QVERIFY(codec.add_frame_head(&steps));
    QCOMPARE(bytes_of(steps, steps.length), bytes_of(whole, whole.length));

    // A step that would overflow the record refuses and changes nothing.
    SQvGlobalFrame full;
    // 253 bytes and a 4-byte head would need 257, one more than the largest frame.
    fill(full, pattern(253));
    QVERIFY(!codec.add_command_head(&full));
    QCOMPARE(codec.status(), 32);
    QCOMPARE(int(full.length), 253);
    QCOMPARE(bytes_of(full, 253), pattern(253));
}

void CTestGlobalCodec::unpack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");  // -1: all of bytes
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("parsed");      // false: the record stays as received
    QTest::addColumn<QByteArray>("kept");  // data part after a parse

    // The length field 0x18 is 24, so the frame has 30 bytes. Its payload of 14 starts with 10
    // bytes describing the read, and only the four after them are kept as register data.
    const QByteArray read_reply = hex("5A5A0401 1800 00000000 7922 1002 0E00 01340202 02001234 0000 11223344");
    QTest::newRow("read reply") << read_reply << -1 << true << 4 << true << hex("11223344");
    // The length field decides where the frame ends, so bytes received behind it are ignored.
    QTest::newRow("bytes after the frame") << read_reply + hex("FFFF") << -1 << true << 4 << true << hex("11223344");

    // Checks before parsing.
    QTest::newRow("wrong magic") << hex("5AA5") + read_reply.mid(2) << -1 << false << 0 << false << QByteArray();
    // Two bytes are enough to judge the magic, so this fails with code 0. A single byte is not,
    // and counts as too short with code 33.
    QTest::newRow("only the magic") << hex("5AA5") << -1 << false << 0 << false << QByteArray();
    QTest::newRow("one byte") << hex("5A") << -1 << false << 33 << false << QByteArray();
    QTest::newRow("nothing") << QByteArray() << -1 << false << 33 << false << QByteArray();
    QTest::newRow("shorter than the head") << read_reply.left(15) << -1 << false << 33 << false << QByteArray();
    {
        QByteArray frame = read_reply.left(20);
        // A length field of 20 calls for 26 bytes in all, six more than are present.
        le16(frame, 4, 20);
        QTest::newRow("20 bytes of a 26-byte frame") << frame << -1 << false << 33 << false << QByteArray();
    }
    // All 30 bytes are in the buffer, but the count says 29. The count is what the codec has to go
    // by.
    QTest::newRow("count below L + 6") << read_reply << 29 << false << 33 << false << QByteArray();
    {
        QByteArray frame = read_reply;
        // Even an empty payload needs a length of 10, so 8 cannot describe a frame.
        le16(frame, 4, 8);
        QTest::newRow("L below 10") << frame << -1 << false << 33 << false << QByteArray();
    }
    {
        QByteArray frame = read_reply;
        // Byte 20 lies in the payload, which starts at byte 16, so one changed bit has to fail the
        // CRC.
        frame[20] = static_cast<char>(frame[20] ^ 0x04);
        QTest::newRow("flipped payload bit") << frame << -1 << false << 34 << false << QByteArray();
    }
    {
        QByteArray frame = read_reply;
        // Byte 11 is the high half of the stored CRC, changed here from 0x22 to 0x23.
        frame[11] = 0x23;
        QTest::newRow("wrong check word") << frame << -1 << false << 34 << false << QByteArray();
    }
    // The CRC of this frame is right, so the refusal comes from the command pair alone.
    QTest::newRow("pair not allowed") << reply(0x10, 0x06, pattern(2)) << -1 << false << 1 << false << QByteArray();
    {
        // n larger than the frame holds: the CRC covers the frame, so only
        // the length check can catch it.
        QByteArray frame = reply(0x20, 0x11, pattern(4));
        le16(frame, 14, 40);
        le16(frame, 10, calc_crc16(frame.mid(12)));
        QTest::newRow("payload longer than the frame") << frame << -1 << false << 33 << false << QByteArray();
    }
    // Nine bytes do not even fill the ten that come before the register data.
    QTest::newRow("read reply without register data")
        << reply(0x10, 0x02, pattern(9)) << -1 << false << 33 << false << QByteArray();
    // A scan reply starts with one byte that is not kept, so an empty payload is too short for it.
    QTest::newRow("empty scan reply") << reply(0x10, 0x51, QByteArray()) << -1 << false << 33 << false << QByteArray();
    QTest::newRow("largest frame") << reply(0x71, 0x60, pattern(240)) << -1 << true << 39 << true << pattern(240);
    // A count larger than the record counts as the record's bytes.
    QTest::newRow("count above the record")
        << reply(0x20, 0x11, pattern(3)) << 1000 << true << 15 << true << pattern(3);

    // The reply table: every row at least once (44: the code stays).
    const QByteArray p = pattern(12);
    // One expected outcome per command pair. A row whose status says the bridge reported a failure
    // has ok set to false, although its frame is intact and gets parsed.
    struct Row
    {
        int command, sub_command, status;
        bool ok;
        QByteArray kept;
    };
    // Each reply carries the same 12 bytes, so kept shows what the parser drops: nothing for p,
    // the first ten for p.right(2), the first one for p.right(11), and everything for an empty
    // array.
    const Row rows[] = {
        {0x01, 0x02, 2, true, {}},
        {0x01, 0x21, 3, true, p},
        {0x01, 0x08, 0, false, {}},
        {0x10, 0x02, 4, true, p.right(2)},
        {0x10, 0x04, 6, true, {}},
        {0x10, 0x05, 7, false, {}},
        {0x10, 0x12, 8, true, {}},
        {0x10, 0x14, 10, true, {}},
        {0x10, 0x15, 9, false, {}},
        {0x10, 0x40, 9, false, {}},
        {0x10, 0x21, 12, true, {}},
        {0x10, 0x30, 5, false, {}},
        {0x10, 0x41, 13, false, {}},
        {0x10, 0x51, 14, true, p.right(11)},
        {0x10, 0x71, 44, true, p},
        {0x10, 0x73, 44, true, {}},
        {0x10, 0x75, 44, true, {}},
        {0x10, 0x77, 35, true, {}},
        {0x10, 0xA9, 35, true, {}},
        {0x10, 0x79, 38, true, {}},
        {0x20, 0x11, 15, true, p},
        {0x20, 0x12, 17, true, {}},
        {0x20, 0x13, 17, true, {}},
        {0x20, 0x31, 42, true, p},
        {0x20, 0x33, 43, true, p},
        {0x20, 0x91, 17, true, p},
        {0x20, 0x95, 41, true, {}},
        {0x30, 0x02, 30, true, {}},
        {0x40, 0x02, 21, true, p},
        {0x40, 0x11, 21, true, {}},
        {0x40, 0x21, 21, true, {}},
        {0x40, 0x23, 21, true, {}},
        {0x40, 0x03, 22, false, {}},
        {0x40, 0x1F, 22, false, {}},
        {0x40, 0x22, 22, false, {}},
        {0x40, 0x04, 23, false, {}},
        {0x71, 0x00, 39, true, p},
        {0x71, 0x60, 39, true, p},
        {0x71, 0x61, 39, true, p},
        {0x71, 0x91, 39, true, p},
        {0x71, 0x92, 39, true, p},
        {0x71, 0x93, 39, true, p},
        {0x71, 0x94, 39, true, p},
        {0x80, 0x02, 36, true, {}},
        {0x80, 0x03, 37, false, {}},
        // Allowed pairs without a parser keep nothing and fail.
        {0x01, 0x01, 44, false, {}},
        {0x10, 0x01, 44, false, {}},
        {0x20, 0x81, 44, false, {}},
        {0x30, 0x01, 44, false, {}},
        {0x40, 0x10, 44, false, {}},
        {0x80, 0x01, 44, false, {}},
    };
    for (const Row &row : rows) {
        // The row name is the pair in hex without leading zeros, such as 10/2, so a failure points
        // at its table row.
        const QByteArray name = QByteArray::number(row.command, 16) + "/" + QByteArray::number(row.sub_command, 16);
        // The record counts as parsed in each of these rows, so even a failed reply must leave it
        // with its length set to 0 or to the kept data.
        QTest::newRow(name.constData()) << reply(row.command, row.sub_command, p) << -1 << row.ok << row.status << true
                                        << row.kept;
    }
}

void CTestGlobalCodec::unpack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(bool, parsed);
    QFETCH(QByteArray, kept);

    // A new codec holds 44, so a row expecting 44 shows that the call set no code of its own.
    CQvGlobalCodec codec;
    SQvGlobalFrame record;
    fill(record, bytes, count);
    // Only length and data are compared with this copy later, because the message is rewritten
    // even when the reply is refused.
    const SQvGlobalFrame before = record;

    QCOMPARE(codec.unpack(&record), ok);
    QCOMPARE(codec.status(), status);
    QCOMPARE(record.message, CQvGlobalCodec::global_codec_result_map.value(status));
    if (parsed) {
        QCOMPARE(int(record.length), kept.size());
        // The kept data is moved to the start of the buffer, over the heads. Comparing as hex text
        // makes a mismatch readable in the test log.
        QCOMPARE(bytes_of(record, record.length).toHex(' '), kept.toHex(' '));
    } else {
        // A refused reply is left as it was received.
        QCOMPARE(record.length, before.length);
        // The whole buffer is compared, so a refused reply must not disturb the filler either.
        QVERIFY(std::memcmp(record.data, before.data, sizeof(record.data)) == 0);
    }
}

void CTestGlobalCodec::null_records_are_refused()
{
    CQvGlobalCodec codec;
    QVERIFY(!codec.pack(nullptr));
    QCOMPARE(codec.status(), 32);
    QCOMPARE(codec.status_text(), QStringLiteral("Invalid args"));

    for (int step = 0; step < 8; ++step) {
        // A separate codec for each call ensures that code 32 was set by that call and not by the
        // one before.
        CQvGlobalCodec fresh;
        // Starting from true means that only the called method can make the check below succeed.
        bool result = true;
        switch (step) {
        case 0: result = fresh.unpack(nullptr); break;
        case 1: result = fresh.add_command_head(nullptr); break;
        case 2: result = fresh.add_check_head(nullptr); break;
        case 3: result = fresh.add_frame_head(nullptr); break;
        case 4: result = fresh.parse_reply(nullptr); break;
        // The count of 16 would suit a real frame, so the null pointer is the only ground for
        // refusing.
        case 5: result = fresh.check_frame_header(nullptr, 16); break;
        case 6: result = fresh.check_crc(nullptr, 16); break;
        default: result = fresh.pack(nullptr); break;
        }
        QVERIFY(!result);
        QCOMPARE(fresh.status(), 32);
    }
}

void CTestGlobalCodec::command_pairs_and_texts()
{
    // Trying all 65536 pairs catches a pair added to the list by mistake as well as one that was
    // lost, since each accepted pair adds one.
    int pairs = 0;
    for (int command = 0; command < 256; ++command) {
        for (int sub_command = 0; sub_command < 256; ++sub_command)
            pairs += CQvGlobalCodec::is_valid_command(static_cast<quint8>(command), static_cast<quint8>(sub_command));
    }
    QCOMPARE(pairs, 72);
    QVERIFY(CQvGlobalCodec::is_valid_command(0x40, 0x1F));
    QVERIFY(CQvGlobalCodec::is_valid_command(0x71, 0x00));
    // The order within a pair matters: 71/00 is allowed, but the same two bytes swapped are not.
    QVERIFY(!CQvGlobalCodec::is_valid_command(0x00, 0x71));

    QCOMPARE(CQvGlobalCodec::global_codec_result_map.size(), 45);
    QCOMPARE(CQvGlobalCodec::global_codec_result_map.value(27), QStringLiteral("Init MIPO error"));
    QCOMPARE(CQvGlobalCodec::global_codec_result_map.value(44), k_not_initialized);
    // value() returns an empty string for a key the map does not hold, so a code above 44 has no
    // text.
    QVERIFY(CQvGlobalCodec::global_codec_result_map.value(45).isEmpty());
}

// Provides main() with a core application only, so the tests run without a display.
QTEST_GUILESS_MAIN(CTestGlobalCodec)
#include "test_global_codec.moc"
