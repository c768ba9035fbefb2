/*
 * Turns the raw bytes of an XML file into text, either through a detected codec or by deciphering.
 */
#include "core/xml_text.h"

#include "core/text_cipher.h"

#include <QRegularExpression>
#include <QTextCodec>

QString qv_decode_xml_bytes(const QByteArray &bytes)
{
    // Null without a byte order mark, which leads to the declaration.
    QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (codec == nullptr) {
        static const QRegularExpression declaration(
            QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
        // Latin-1 maps every byte to one character, so the search works before the encoding is
        // known.
        const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(256)));
        if (match.hasMatch())
            codec = QTextCodec::codecForName(match.captured(1).toLatin1());
    }
    // An encoding name unknown to Qt also ends here.
    if (codec == nullptr)
        codec = QTextCodec::codecForName("UTF-8");
    return codec->toUnicode(bytes);
}

QString qv_decipher_xml_bytes(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    QString plain;
    cipher_text(false, QString::fromUtf8(zero >= 0 ? bytes.left(zero) : bytes), plain);
    return plain;
}
