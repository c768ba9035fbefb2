/*
 * Checks the AES-128 block cipher on its own and then the text cipher, which turns a text into
 * base64 and back under a passphrase from the environment. Fixed answers hold the stored format
 * still: a published AES vector and a text enciphered outside the program. The remaining tests go
 * round through encipher and decipher, or hand decipher a text that was broken on purpose. The
 * outcome hangs on QV_XML_PASSPHRASE, a state of the whole process, so a scope object takes it
 * away before a test and puts it back afterwards.
 */
#include <QtTest>

#include "core/aes_cipher.h"
#include "core/text_cipher.h"

// Sets QV_XML_PASSPHRASE for one scope and puts the old state back.
class PassphraseScope
{
public:
    explicit PassphraseScope(const QByteArray &value)
        : had_value(qEnvironmentVariableIsSet("QV_XML_PASSPHRASE")), old_value(qgetenv("QV_XML_PASSPHRASE"))
    {
        // A null array takes the variable away, while an empty one sets it to nothing; the
        // passphrase test needs the two kept apart.
        if (value.isNull())
            qunsetenv("QV_XML_PASSPHRASE");
        else
            qputenv("QV_XML_PASSPHRASE", value);
    }
    ~PassphraseScope()
    {
        if (had_value)
            qputenv("QV_XML_PASSPHRASE", old_value);
        else
            qunsetenv("QV_XML_PASSPHRASE");
    }

private:
    // Kept beside the value, so that a variable that was set but empty is put back as empty and
    // not removed.
    bool had_value;
    QByteArray old_value;
};

// The result starts empty on each call, so no text of an earlier call can pass for this one's.
static QString encipher(const QString &text)
{
    QString out;
    cipher_text(true, text, out);
    return out;
}

static QString decipher(const QString &text)
{
    QString out;
    cipher_text(false, text, out);
    return out;
}

class TestTextCipher : public QObject
{
    Q_OBJECT

private slots:
    void init() { scope.reset(new PassphraseScope(QByteArray())); }
    // Has to run before the next init: reset builds the new scope before it deletes the old one,
    // whose destructor would then put the outer value back over the new setting.
    void cleanup() { scope.reset(); }

    void aes_known_answer();
    void aes_padding_and_blocks_data();
    void aes_padding_and_blocks();
    void aes_rejects_wrong_key_length();

    void round_trip_data();
    void round_trip();
    void zero_characters_are_lost_data();
    void zero_characters_are_lost();
    void default_passphrase_vector();
    void line_breaks_in_base64_are_skipped();
    void broken_cipher_text_fails_cleanly_data();
    void broken_cipher_text_fails_cleanly();
    void partial_block_is_ignored();
    void passphrase_setting_from_environment();

private:
    QScopedPointer<PassphraseScope> scope;
};

void TestTextCipher::aes_known_answer()
{
    // AES-128 example vector of FIPS-197 (appendix C.1).
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray cipher = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    CQvAesCipher aes;
    QCOMPARE(aes.encode(plain, key).toHex(), cipher.toHex());
    QCOMPARE(aes.decode(cipher, key).toHex(), plain.toHex());
    // ECB: two equal blocks give two equal cipher blocks.
    QCOMPARE(aes.encode(plain + plain, key).toHex(), (cipher + cipher).toHex());
}

void TestTextCipher::aes_padding_and_blocks_data()
{
    QTest::addColumn<int>("plain_size");
    QTest::addColumn<int>("cipher_size");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one byte") << 1 << 16;
    // A full block gets no padding block, unlike PKCS#7, so 16 bytes stay 16.
    QTest::newRow("one block") << 16 << 16;
    QTest::newRow("block and a byte") << 17 << 32;
    QTest::newRow("two blocks") << 32 << 32;
}

void TestTextCipher::aes_padding_and_blocks()
{
    QFETCH(int, plain_size);
    QFETCH(int, cipher_size);
    const QByteArray key(16, '\x5a');
    QByteArray plain;
    for (int i = 0; i < plain_size; ++i)
        plain.append(static_cast<char>('a' + i % 26));

    CQvAesCipher aes;
    const QByteArray cipher = aes.encode(plain, key);
    QCOMPARE(cipher.size(), cipher_size);
    // decode keeps the zero padding.
    QByteArray expected = plain;
    // For 17 bytes of text this adds 32 - 17 = 15 zeros; for whole blocks it adds none.
    expected.append(cipher_size - plain_size, '\0');
    QCOMPARE(aes.decode(cipher, key), expected);
}

void TestTextCipher::aes_rejects_wrong_key_length()
{
    CQvAesCipher aes;
    // The keys are one byte short here and one byte long below. The data given to decode is a
    // whole block, so the empty result is owed to the key.
    QVERIFY(aes.encode("text", QByteArray(15, 'k')).isEmpty());
    QVERIFY(aes.decode(QByteArray(16, 'c'), QByteArray(17, 'k')).isEmpty());
}

void TestTextCipher::round_trip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base64_size");
    QTest::newRow("empty") << QString() << 0;
    // 16 bytes make 24 base64 characters; 17 bytes are padded to 32 and make 44.
    QTest::newRow("16 bytes") << QStringLiteral("0123456789abcdef") << 24;
    QTest::newRow("17 bytes") << QStringLiteral("0123456789abcdefg") << 44;
    // 14 UTF-8 bytes: two-byte and three-byte characters.
    QTest::newRow("non-ASCII") << QStringLiteral("Gr\u00fc\u00dfe \u6e29\u5ea6") << 24;
    QTest::newRow("xml") << QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\r\n\t<a b=\"1\"/>\n</Root>\n")
                         << 108;  // 67 bytes, 80 enciphered
}

void TestTextCipher::round_trip()
{
    QFETCH(QString, text);
    QFETCH(int, base64_size);
    const QString cipher = encipher(text);
    QCOMPARE(cipher.size(), base64_size);
    // The 108 characters of the xml row are long enough to show a break put in after 64 or 76.
    QVERIFY(!cipher.contains(QLatin1Char('\n')));
    QCOMPARE(decipher(cipher), text);
}

void TestTextCipher::zero_characters_are_lost_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // A zero character is a single zero byte in UTF-8, the same as padding, so the deciphered text
    // ends at the first one.
    QTest::newRow("trailing zeros") << QStringLiteral("abc") + QString(2, QChar(0)) << QStringLiteral("abc");
    QTest::newRow("zero in the middle") << QStringLiteral("abc") + QChar(0) + QStringLiteral("def")
                                        << QStringLiteral("abc");
    QTest::newRow("zero first") << QString(QChar(0)) + QStringLiteral("abc") << QString();
}

void TestTextCipher::zero_characters_are_lost()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(decipher(encipher(text)), expected);
}

void TestTextCipher::default_passphrase_vector()
{
    // Made outside the program, so that a change of key derivation, padding
    // or default passphrase shows here and not in shipped files:
    //   printf '<Root a="1">Hello, world</Root>' plus one zero byte of
    //   padding | openssl enc -aes-128-ecb -nopad
    //     -K $(printf zorblemtakvifunpresh | md5sum) | base64
    const QString plain = QStringLiteral("<Root a=\"1\">Hello, world</Root>");
    const QString cipher = QStringLiteral("EVksnsX+MXLEKRPU0F4KR5TCAqgAabfPC4iIZBbNywU=");
    // Holds because init took the variable away; checked first, so that a wrong passphrase is told
    // apart from a wrong cipher.
    QCOMPARE(xml_passphrase(), g_xml_default_passphrase);
    QCOMPARE(encipher(plain), cipher);
    QCOMPARE(decipher(cipher), plain);
}

void TestTextCipher::line_breaks_in_base64_are_skipped()
{
    const QString plain = QStringLiteral("<Layout><Bar name=\"main\"/><Bar name=\"tools\"/></Layout>");
    const QString cipher = encipher(plain);
    QString broken;
    for (int i = 0; i < cipher.size(); ++i) {
        broken += cipher.at(i);
        // Breaks come after 10 characters as a line feed, after 20 as CR LF, and so on in turn.
        // The one after 10 splits a base64 group of four, so decoding line by line would fail.
        if (i % 10 == 9)
            broken += (i % 20 == 19) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    broken += QLatin1Char('\n');
    QCOMPARE(decipher(broken), plain);
}

void TestTextCipher::broken_cipher_text_fails_cleanly_data()
{
    QTest::addColumn<QString>("text");
    // The 25 letters between the spaces are valid base64 and enough for one whole block; the rows
    // below cannot fill one.
    QTest::newRow("plain words") << QStringLiteral("this is not an enciphered file");
    QTest::newRow("no base64 at all") << QStringLiteral("<<<>>>!!!***");
    QTest::newRow("non-Latin-1") << QStringLiteral("\u6e29\u5ea6\u8ba1");
    QTest::newRow("one character") << QStringLiteral("A");
    QTest::newRow("fill only") << QStringLiteral("====");
}

void TestTextCipher::broken_cipher_text_fails_cleanly()
{
    QFETCH(QString, text);
    // A marker that must be gone afterwards: it shows that the output is replaced even when
    // nothing can be deciphered. The decipher helper would hide this, as its output starts empty.
    QString out = QStringLiteral("previous");
    cipher_text(false, text, out);
    // Meaningless text, but never the input and never a crash.
    QVERIFY(out != text);
    QVERIFY(out != QStringLiteral("previous"));
}

void TestTextCipher::partial_block_is_ignored()
{
    const QString plain = QStringLiteral("0123456789abcdefGHIJKLMNOPQRSTUVwxyz");  // 36 bytes
    QByteArray cipher = QByteArray::fromBase64(encipher(plain).toLatin1());
    QCOMPARE(cipher.size(), 48);
    cipher.chop(5);  // two whole blocks and 11 bytes of the third
    QCOMPARE(decipher(QString::fromLatin1(cipher.toBase64())), plain.left(32));
}

void TestTextCipher::passphrase_setting_from_environment()
{
    const QString plain = QStringLiteral("<Root>value</Root>");
    const QString with_default = encipher(plain);

    // Scopes nest: they end in reverse order, so each puts back what the one before it had set.
    PassphraseScope other("another passphrase");
    QCOMPARE(xml_passphrase(), QStringLiteral("another passphrase"));
    const QString with_other = encipher(plain);
    QVERIFY(with_other != with_default);
    QCOMPARE(decipher(with_other), plain);
    // A wrong passphrase shows only as a different text, so that is what is compared.
    QVERIFY(decipher(with_default) != plain);

    // Set but empty counts as not set: the default passphrase is used. Equal cipher texts can be
    // expected because the same text and key give the same result, with no random part.
    PassphraseScope empty("");
    QCOMPARE(xml_passphrase(), g_xml_default_passphrase);
    QCOMPARE(encipher(plain), with_default);
}

QTEST_GUILESS_MAIN(TestTextCipher)
#include "test_text_cipher.moc"
