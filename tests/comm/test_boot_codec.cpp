/*
 * Checks the boot codec on records in memory, with no board or link. A pack test fills a record's
 * fields and payload, lets the codec turn them into a request frame in the same buffer, and
 * compares bytes, length and status. An unpack test goes the other way: raw reply bytes and a
 * received count go in, and a verdict, a message and the data part come out. Qt Test runs each
 * _data slot before its namesake, which then runs once per row with a fresh codec, so no status
 * carries over between rows.
 */
#include "comm/boot_codec.h"

#include <QtTest>

#include <cstring>

class CTestBootCodec : public QObject
{
    Q_OBJECT

private slots:
    void pack_data();
    void pack();
    void unpack_data();
    void unpack();
    void check_jump_reply_data();
    void check_jump_reply();
    void null_records_and_commands();
};

namespace {

// fromHex skips characters that are no hex digits, so the spaces in the rows only group the
// fields: "E1000000 34120000" gives 8 bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Counting bytes make a shifted or dropped byte show up in a comparison. The mask wraps the value
// after 0xFF; pattern(32, 0x80) runs from 0x80 to 0x9F.
QByteArray pattern(int count, int start = 0)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(static_cast<char>((start + i) & 0xFF));
    return bytes;
}

// Clears the whole buffer first, so bytes beyond the given ones are known zeros, and cuts longer
// input to QV_BOOT_FRAME_BYTES.
void fill(SQvBootFrame &frame, const QByteArray &bytes)
{
    std::memset(frame.data, 0, sizeof(frame.data));
    std::memcpy(frame.data, bytes.constData(), static_cast<size_t>(qMin(bytes.size(), QV_BOOT_FRAME_BYTES)));
}

// Copies the bytes out, so the result stays valid when the record changes. The count is not
// checked here: it must not exceed the size of data.
QByteArray bytes_of(const SQvBootFrame &frame, int count)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data), count);
}

}  // namespace

void CTestBootCodec::pack_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint32>("address");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("handshake") << 0xE0 << 0u << 0u << 0u << QByteArray() << true << hex("E0");
    // Multi-byte fields go out low byte first after the command and three zero bytes: length
    // 0x1234 becomes 34 12 00 00.
    QTest::newRow("erase") << 0xE1 << 0x1234u << 0u << 0u << QByteArray() << true << hex("E1000000 34120000");
    // The frame carries the address but not the length: 4 + 4 + 32 bytes, 40 in all.
    QTest::newRow("write") << 0xE2 << 32u << 0x4000u << 0u << pattern(32, 0x80) << true
                           << hex("E2000000 00400000") + pattern(32, 0x80);
    // The request record is zero-filled, so a short last chunk is padded.
    QTest::newRow("short last chunk") << 0xE2 << 3u << 0x12345678u << 0u << hex("AABBCC") << true
                                      << hex("E2000000 78563412 AABBCC") + QByteArray(29, '\0');
    QTest::newRow("check app") << 0xE4 << 0x10000u << 0u << 0xDEADBEEFu << QByteArray() << true
                               << hex("E4000000 00000100 EFBEADDE");
    QTest::newRow("jump") << 0xE5 << 0u << 0u << 0u << QByteArray() << true << hex("E5");
    QTest::newRow("write reply is no request") << 0xE3 << 0u << 0u << 0u << QByteArray() << false << QByteArray();
    QTest::newRow("no boot command") << 0x10 << 0u << 0u << 0u << QByteArray() << false << QByteArray();
}

// The chunk goes in at the start of data, where the frame is built too, so for a write pack has to
// move it behind the 8 header bytes.
void CTestBootCodec::pack()
{
    QFETCH(int, command);
    QFETCH(quint32, length);
    QFETCH(quint32, address);
    QFETCH(quint32, word);
    QFETCH(QByteArray, chunk);
    QFETCH(bool, ok);
    QFETCH(QByteArray, frame);

    CQvBootCodec codec;
    SQvBootFrame record;
    record.command = static_cast<quint8>(command);
    record.length = length;
    record.address = address;
    record.word = word;
    fill(record, chunk);

    QCOMPARE(codec.pack(&record), ok);
    if (ok) {
        // On success length changes its meaning from the field's value to the frame's size: the
        // erase row goes in with 0x1234 and comes out with 8.
        QCOMPARE(int(record.length), frame.size());
        QCOMPARE(bytes_of(record, frame.size()).toHex(' '), frame.toHex(' '));
        // A successful pack keeps the code, which has no text yet.
        QCOMPARE(codec.status(), 255);
        QVERIFY(record.message.isEmpty());
    } else {
        QCOMPARE(codec.status(), 1);
        QCOMPARE(record.message, QStringLiteral("Invalid protocol command"));
        // A refused command leaves the caller's length as it was.
        QCOMPARE(record.length, length);
    }
}

void CTestBootCodec::unpack_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("kept");  // data part at the start of data; its size is the length

    // 27 bytes: the command, 24 data bytes and two trailing ones that must not be kept.
    const QByteArray handshake = hex("E0") + pattern(24, 0x40) + hex("FFFF");
    QTest::newRow("handshake") << handshake << quint32(handshake.size()) << true << QStringLiteral("Boot handshake OK")
                               << pattern(24, 0x40);
    // With 10 bytes received, the 9 behind the command are kept; a short handshake still counts as
    // a success.
    QTest::newRow("short handshake") << handshake.left(10) << 10u << true << QStringLiteral("Boot handshake OK")
                                     << pattern(9, 0x40);
    QTest::newRow("erase ok") << hex("E101") << 2u << true << QStringLiteral("Boot erase OK") << hex("E101");
    QTest::newRow("erase error") << hex("E100") << 2u << false << QStringLiteral("Boot erase error") << hex("E100");
    QTest::newRow("erase without status")
        << hex("E1") << 1u << false << QStringLiteral("Boot erase error") << hex("E1");

    // From index 1 on, each byte equals its own index, so the expected mid(28, 12) is 0x1C to
    // 0x27. It lands behind 20 zeros, giving 32 bytes.
    const QByteArray written = hex("E3") + pattern(63, 1);
    QTest::newRow("write ok") << written << 64u << true << QStringLiteral("Boot write OK")
                              << QByteArray(20, '\0') + written.mid(28, 12);
    // Bytes the reply lacks count as 0; nothing past the count is read.
    QTest::newRow("short write reply") << written << 30u << true << QStringLiteral("Boot write OK")
                                       << QByteArray(20, '\0') + written.mid(28, 2) + QByteArray(10, '\0');
    // The count exceeds the buffer itself, so it must not be used as a read limit unchecked.
    QTest::newRow("write reply with a huge count")
        << written << 100000u << true << QStringLiteral("Boot write OK") << QByteArray(20, '\0') + written.mid(28, 12);
    QTest::newRow("app valid") << hex("E401") << 2u << true << QStringLiteral("Boot check app valid") << hex("E401");
    QTest::newRow("app invalid") << hex("E400") << 2u << false << QStringLiteral("Boot check app invalid")
                                 << hex("E400");
    QTest::newRow("jumped") << hex("E5") << 1u << true << QStringLiteral("Boot jump app OK") << hex("E5");
    QTest::newRow("write echo") << hex("E2000000") << 4u << false << QStringLiteral("Invalid protocol command")
                                << hex("E2000000");
    QTest::newRow("foreign reply") << hex("5A5A") << 2u << false << QStringLiteral("Invalid protocol command")
                                   << hex("5A5A");
    // The buffer does hold a valid jump reply, but a count of 0 means none of it was received.
    QTest::newRow("nothing received") << hex("E5") << 0u << false << QStringLiteral("Invalid protocol command")
                                      << QByteArray();
}

void CTestBootCodec::unpack()
{
    QFETCH(QByteArray, reply);
    QFETCH(quint32, count);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(QByteArray, kept);

    CQvBootCodec codec;
    SQvBootFrame record;
    fill(record, reply);
    record.length = count;
    QCOMPARE(codec.unpack(&record), ok);
    QCOMPARE(record.message, message);
    // Only handshake and write replies are rewritten in place with a new length, such as 27 to 24;
    // the others keep their bytes and count, even when refused.
    const bool trimmed = reply.startsWith(char(0xE0)) || reply.startsWith(char(0xE3));
    QCOMPARE(record.length, trimmed && count > 0 ? quint32(kept.size()) : count);
    QCOMPARE(bytes_of(record, kept.size()).toHex(' '), kept.toHex(' '));
}

// Three outcomes: the jump reply gives 10, another boot command 11, and a byte outside the boot
// range 1. 0xE6 lies just past that range.
void CTestBootCodec::check_jump_reply_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::newRow("jumped") << 0xE5 << true << 10;
    QTest::newRow("handshake") << 0xE0 << false << 11;
    QTest::newRow("check app") << 0xE4 << false << 11;
    QTest::newRow("other") << 0xE6 << false << 1;
    QTest::newRow("zero") << 0x00 << false << 1;
}

void CTestBootCodec::check_jump_reply()
{
    QFETCH(int, first);
    QFETCH(bool, ok);
    QFETCH(int, status);
    CQvBootCodec codec;
    const quint8 reply[2] = {static_cast<quint8>(first), 0};
    QCOMPARE(codec.check_jump_reply(reply), ok);
    QCOMPARE(codec.status(), status);
}

void CTestBootCodec::null_records_and_commands()
{
    CQvBootCodec codec;
    QCOMPARE(codec.status(), 255);
    QVERIFY(codec.status_text().isEmpty());
    QVERIFY(!codec.pack(nullptr));
    QCOMPARE(codec.status_text(), QStringLiteral("Invalid args"));
    // A new codec for each null call, so that the 0 checked comes from this call and not from the
    // one before.
    CQvBootCodec second;
    QVERIFY(!second.unpack(nullptr));
    QCOMPARE(second.status(), 0);
    CQvBootCodec third;
    QVERIFY(!third.check_jump_reply(nullptr));
    QCOMPARE(third.status(), 0);

    // The counter is an int because a quint8 would wrap at 255 and the loop would never end. The
    // range includes 0xE3, which pack refuses, since it is a reply.
    for (int command = 0; command < 256; ++command)
        QCOMPARE(CQvBootCodec::is_boot_command(static_cast<quint8>(command)), command >= 0xE0 && command <= 0xE5);
    QCOMPARE(CQvBootCodec::boot_result_map.size(), 12);
    QCOMPARE(CQvBootCodec::boot_result_map.value(3), QStringLiteral("Boot handshake error"));
}

// Runs with a QCoreApplication, so no display is needed. The moc include has to stay below the
// class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_GUILESS_MAIN(CTestBootCodec)
#include "test_boot_codec.moc"
