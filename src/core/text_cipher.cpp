/*
 * Turns text into Base64 cipher text and back, deriving the key from the current passphrase at
 * each call, so both directions need the same setting.
 */
#include "core/text_cipher.h"

#include <QByteArray>
#include <QCryptographicHash>

#include "core/aes_cipher.h"

const QString g_xml_default_passphrase = QStringLiteral("zorblemtakvifunpresh");

QString xml_passphrase()
{
    const QString value = qEnvironmentVariable("QV_XML_PASSPHRASE");
    return value.isEmpty() ? g_xml_default_passphrase : value;
}

void cipher_text(bool encipher, const QString &text, QString &result)
{
    // The digest is 16 bytes for a passphrase of any length.
    const QByteArray key = QCryptographicHash::hash(xml_passphrase().toUtf8(), QCryptographicHash::Md5);
    const CQvAesCipher aes;

    if (encipher) {
        const QByteArray cipher = aes.encode(text.toUtf8(), key);
        result = QString::fromLatin1(cipher.toBase64());
        return;
    }

    const QByteArray cipher = QByteArray::fromBase64(text.toLatin1());
    QByteArray plain = aes.decode(cipher, key);
    const int zero = plain.indexOf('\0');
    // Without a zero byte indexOf gives -1, and the plain bytes are kept whole.
    if (zero >= 0)
        plain.truncate(zero);
    result = QString::fromUtf8(plain);
}
