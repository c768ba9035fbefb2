#include "comm/protocol_library.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include "support/test_paths.h"

// The frame library is stood in for by a test library with a frame format
// of our own (0x51, command, sub-command, n, payload, sum; see
// frame_library/test_frame_library.cpp), loaded by its path.
class CTestProtocolLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missing_library_is_silent();
    void default_library_lives_in_the_working_folder();
    void three_functions_are_not_enough();
    void pack_and_unpack_round_trip();
    void library_refusals_data();
    void library_refusals();
    void reported_lengths_data();
    void reported_lengths();
    void init_and_uninit_pair_up();
    void reload_keeps_the_path();

private:
    using FForce = void (*)(int);
    using FCounts = void (*)(int *, int *);

    // Keeps the stand-in loaded and reaches its test functions.
    QLibrary m_probe{qv_test_frames_library()};
    FForce m_force = nullptr;
    FCounts m_counts = nullptr;
};

namespace {

// fromHex skips characters that are not hex digits, so the spaces in the literals only group the
// bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The whole buffer is first set to 0xEE, so a test can tell bytes the binding wrote from bytes it
// left alone. The copy has no bound of its own: bytes must fit into frame.data. The message is not
// touched.
void fill(SQvLibraryFrame &frame, int command, int sub_command, const QByteArray &bytes)
{
    frame.command = static_cast<quint8>(command);
    frame.sub_command = static_cast<quint8>(sub_command);
    std::memset(frame.data, 0xEE, sizeof(frame.data));
    std::memcpy(frame.data, bytes.constData(), static_cast<size_t>(bytes.size()));
    frame.length = static_cast<quint16>(bytes.size());
}

// The count comes from the caller and not from frame.length, so tests can also look at the bytes
// behind the reported end.
QByteArray bytes_of(const SQvLibraryFrame &frame, int count)
{
    return QByteArray(reinterpret_cast<const char *>(frame.data), count);
}

// The file is mapped into this process.
bool is_mapped(const QString &file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // The maps list resolved paths, so a symbolic link or a relative path has to be made canonical
    // before the search.
    return maps.readAll().contains(QFileInfo(file).canonicalFilePath().toUtf8());
}

// What pack and unpack leave in the record's message while no library is loaded.
const QString k_not_initialized = QStringLiteral("Protocol not initialized");

}  // namespace

void CTestProtocolLibrary::init()
{
    // Loading an already loaded QLibrary just succeeds, so this can run before each test and each
    // data row.
    QVERIFY2(m_probe.load(), qPrintable(m_probe.errorString()));
    m_force = reinterpret_cast<FForce>(m_probe.resolve("qv_test_frames_force_length"));
    m_counts = reinterpret_cast<FCounts>(m_probe.resolve("qv_test_frames_counts"));
    QVERIFY(m_force && m_counts);
    m_force(0);
}

void CTestProtocolLibrary::cleanup()
{
    // The pointer is still null if init() stopped before resolving it. The reset also covers a
    // test that returned early with a length forced.
    if (m_force)
        m_force(0);
}

void CTestProtocolLibrary::missing_library_is_silent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CQvProtocolLibrary binding;
    // Setting the path tries to load at once, and its result is that of the load; the separate
    // load() below has to fail the same way.
    QVERIFY(!binding.set_library_path(dir.filePath(QStringLiteral("libmissing.so"))));
    QVERIFY(!binding.is_loaded());
    QVERIFY(!binding.load());

    SQvLibraryFrame frame;
    fill(frame, 0x10, 0x22, hex("0102"));
    QVERIFY(!binding.pack(&frame));
    QCOMPARE(frame.message, k_not_initialized);
    QCOMPARE(bytes_of(frame, 2), hex("0102"));
    QVERIFY(!binding.unpack(&frame));
    QCOMPARE(frame.message, k_not_initialized);
    QCOMPARE(int(frame.length), 2);
    // A null record is refused with false, since there is nowhere to put a message.
    QVERIFY(!binding.pack(nullptr));
    QVERIFY(!binding.unpack(nullptr));
}

void CTestProtocolLibrary::default_library_lives_in_the_working_folder()
{
    QCOMPARE(CQvProtocolLibrary::default_library_path(), QStringLiteral("./libqelvan_ui_protocol_v2_1_32-bit.so"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = QDir::currentPath();
    // The default path is relative, so changing the process's working folder decides which file it
    // means. The empty folder comes first, then the same folder with the copy in it.
    QVERIFY(QDir::setCurrent(dir.path()));
    {
        CQvProtocolLibrary missing;
        QCOMPARE(missing.library_path(), CQvProtocolLibrary::default_library_path());
        QVERIFY(!missing.is_loaded());
    }
    // A copy of the stand-in under the library's file name is found there.
    QVERIFY(
        QFile::copy(qv_test_frames_library(), dir.filePath(QStringLiteral("libqelvan_ui_protocol_v2_1_32-bit.so"))));
    {
        CQvProtocolLibrary found;
        // No load call is made here: the constructor has already tried the default path.
        QVERIFY(found.is_loaded());
        SQvLibraryFrame frame;
        fill(frame, 0x10, 0x22, QByteArray());
        QVERIFY(found.pack(&frame));
        QCOMPARE(frame.message, QStringLiteral("Operation OK"));
    }
    // The working folder belongs to the whole process, and later tests also construct bindings
    // that look for the default path.
    QVERIFY(QDir::setCurrent(home));
}

void CTestProtocolLibrary::three_functions_are_not_enough()
{
    const QString file = qv_test_frames_three_library();
    CQvProtocolLibrary binding;
    QVERIFY(!binding.set_library_path(file));
    QVERIFY(!binding.is_loaded());
    QCOMPARE(binding.library_path(), file);
    // A library that lacks a needed function must be unloaded again, not just reported as not
    // loaded. The path stays set even so.
    QVERIFY(!is_mapped(file));

    SQvLibraryFrame frame;
    fill(frame, 0x10, 0x22, hex("01"));
    QVERIFY(!binding.pack(&frame));
    QCOMPARE(frame.message, k_not_initialized);
    QVERIFY(!binding.unpack(&frame));
    QCOMPARE(frame.message, k_not_initialized);
}

void CTestProtocolLibrary::pack_and_unpack_round_trip()
{
    CQvProtocolLibrary binding;
    QVERIFY(binding.set_library_path(qv_test_frames_library()));
    QVERIFY(binding.is_loaded());

    // 16 bytes, which the frame below carries as the length 10 00, low byte first.
    const QByteArray payload = hex("01 02 02 00 3400 0100 0000 0400 1234 0000");
    SQvLibraryFrame frame;
    fill(frame, 0x10, 0x22, payload);
    QVERIFY(binding.pack(&frame));
    QCOMPARE(frame.message, QStringLiteral("Operation OK"));
    // The sum covers everything after the leading 51, modulo 256: 10+22+10+00 is 42 hex, the
    // payload adds 84, giving C6. The frame is 5 + 16 + 1 = 22 bytes long, so 18 of the 40 bytes
    // compared below must still be 0xEE.
    const QByteArray sent = hex("51 10 22 1000") + payload + hex("C6");
    QCOMPARE(int(frame.length), sent.size());
    QCOMPARE(bytes_of(frame, sent.size()).toHex(' '), sent.toHex(' '));
    // Exactly the reported length is copied back; the rest stays.
    QCOMPARE(bytes_of(frame, 40).mid(sent.size()), QByteArray(40 - sent.size(), char(0xEE)));

    // The reply of a register read: 8 bytes ahead of the register data.
    const QByteArray answer = hex("0000000000000000 1122 3344");
    QByteArray received = hex("51 10 22 0C00") + answer;
    quint8 sum = 0;
    // Starts at 1 because the leading 0x51 is not summed. Here the header gives 3E and the data
    // AA, so E8 is appended.
    for (int i = 1; i < received.size(); ++i)
        sum = static_cast<quint8>(sum + quint8(received[i]));
    received.append(static_cast<char>(sum));
    SQvLibraryFrame reply;
    // Command and sub-command start as 0, so the values checked below can only come from unpack.
    fill(reply, 0, 0, received);
    QVERIFY(binding.unpack(&reply));
    QCOMPARE(reply.message, QStringLiteral("Read regs OK"));
    // The reply's command and sub-command as the library names them.
    QCOMPARE(int(reply.command), 0x10);
    QCOMPARE(int(reply.sub_command), 0x22);
    QCOMPARE(bytes_of(reply, reply.length), answer);
}

void CTestProtocolLibrary::library_refusals_data()
{
    QTest::addColumn<bool>("packing");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");  // -1: the size of bytes
    QTest::addColumn<QString>("message");

    QTest::newRow("foreign reply") << false << hex("5A5A0401") << -1 << QStringLiteral("Protocol not match");
    // The header announces 4 payload bytes, which makes a frame of 10 bytes with the sum, but only
    // 7 are there.
    QTest::newRow("cut reply") << false << hex("51102204000102") << -1
                               << QStringLiteral("Incomplete data or transmission error");
    // With 5 bytes ahead and the sum behind, 251 bytes would make a frame of 257, one more than
    // the 256 accepted in reported_lengths.
    QTest::newRow("payload too long for a frame")
        << true << QByteArray(251, 'x') << -1 << QStringLiteral("Invalid args");
    // A record that claims more bytes than it holds never reaches the library.
    QTest::newRow("pack above the record") << true << QByteArray(4, 'x') << 1025 << QStringLiteral("Invalid args");
    QTest::newRow("unpack above the record") << false << QByteArray(4, 'x') << 1025 << QStringLiteral("Invalid args");
}

void CTestProtocolLibrary::library_refusals()
{
    QFETCH(bool, packing);
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(QString, message);

    CQvProtocolLibrary binding;
    QVERIFY(binding.set_library_path(qv_test_frames_library()));
    SQvLibraryFrame frame;
    fill(frame, 0x10, 0x23, bytes);
    // Only the claimed length changes; the buffer still holds just the bytes filled in.
    if (length >= 0)
        frame.length = static_cast<quint16>(length);
    // Taken after the override, so a refusal has to keep the claimed length too, 1025 for example.
    const quint16 before = frame.length;
    QVERIFY(!(packing ? binding.pack(&frame) : binding.unpack(&frame)));
    QCOMPARE(frame.message, message);
    QCOMPARE(frame.length, before);
    QCOMPARE(bytes_of(frame, bytes.size()), bytes);
}

void CTestProtocolLibrary::reported_lengths_data()
{
    QTest::addColumn<bool>("packing");
    QTest::addColumn<int>("reported");
    QTest::addColumn<bool>("ok");
    // Pairs on either side of each limit: a packed frame may be 256 bytes long, an unpacked
    // payload 1024. 65535 is the largest value the 16-bit length can hold.
    QTest::newRow("frame of 256") << true << 256 << true;
    QTest::newRow("frame of 257") << true << 257 << false;
    QTest::newRow("frame of 65535") << true << 65535 << false;
    QTest::newRow("payload of 1024") << false << 1024 << true;
    QTest::newRow("payload of 1025") << false << 1025 << false;
}

void CTestProtocolLibrary::reported_lengths()
{
    QFETCH(bool, packing);
    QFETCH(int, reported);
    QFETCH(bool, ok);

    CQvProtocolLibrary binding;
    QVERIFY(binding.set_library_path(qv_test_frames_library()));
    // Both inputs are valid, so only the forced length decides. The frame has no payload, and its
    // sum is 10 + 23 = 33 hex.
    const QByteArray bytes = packing ? hex("0102") : hex("51 10 23 0000 33");
    SQvLibraryFrame frame;
    fill(frame, 0x10, 0x23, bytes);
    m_force(reported);
    QCOMPARE(packing ? binding.pack(&frame) : binding.unpack(&frame), ok);
    if (ok) {
        QCOMPARE(int(frame.length), reported);
        return;
    }
    // Refused: the record keeps its length and bytes.
    QCOMPARE(frame.message, QStringLiteral("Invalid args"));
    QCOMPARE(int(frame.length), bytes.size());
    QCOMPARE(bytes_of(frame, bytes.size()), bytes);
    // Nothing may have been copied behind the input either, although the library reported a longer
    // result.
    QCOMPARE(bytes_of(frame, 64).mid(bytes.size()), QByteArray(64 - bytes.size(), char(0xEE)));
}

void CTestProtocolLibrary::init_and_uninit_pair_up()
{
    int inits = 0;
    int uninits = 0;
    // The counts run on through all tests, because the probe keeps the library loaded, so only the
    // change from here on means anything.
    m_counts(&inits, &uninits);
    const int inits_before = inits;
    const int uninits_before = uninits;
    {
        CQvProtocolLibrary binding;
        QVERIFY(binding.set_library_path(qv_test_frames_library()));
        m_counts(&inits, &uninits);
        QCOMPARE(inits, inits_before + 1);
        QCOMPARE(uninits, uninits_before);
        // Loading again releases the first load before the second one.
        QVERIFY(binding.reload(qv_test_frames_library()));
        m_counts(&inits, &uninits);
        QCOMPARE(inits, inits_before + 2);
        QCOMPARE(uninits, uninits_before + 1);
    }
    // Leaving the block destroyed the binding, which must release its second load: two inits and
    // two uninits in all.
    m_counts(&inits, &uninits);
    QCOMPARE(uninits, uninits_before + 2);
}

void CTestProtocolLibrary::reload_keeps_the_path()
{
    CQvProtocolLibrary binding;
    const QString path = binding.library_path();
    // reload() loads the file it is given without storing it as the binding's path.
    QVERIFY(binding.reload(qv_test_frames_library()));
    QCOMPARE(binding.library_path(), path);
    QVERIFY(binding.is_loaded());
    // A failed reload leaves no library behind.
    QVERIFY(!binding.reload(qv_test_frames_three_library()));
    // The library loaded before is released as well, so the binding does not fall back to it.
    QVERIFY(!binding.is_loaded());
    SQvLibraryFrame frame;
    QVERIFY(!binding.pack(&frame));
    QCOMPARE(frame.message, k_not_initialized);

    QCOMPARE(CQvProtocolLibrary::protocol_library_result_map.size(), 42);
    // A code without a text gives an empty string.
    QVERIFY(CQvProtocolLibrary::status_text(42).isEmpty());
    QCOMPARE(CQvProtocolLibrary::status_text(31), QStringLiteral("Init MIPO error"));
}

QTEST_GUILESS_MAIN(CTestProtocolLibrary)
#include "test_protocol_library.moc"
