#ifndef QV_CORE_TEXT_CIPHER_H
#define QV_CORE_TEXT_CIPHER_H

#include <QString>

// The text cipher of enciphered XML configuration files: Base64 text of
// AES-128-ECB with zero padding over the UTF-8 text, the key being the MD5
// digest of the passphrase setting.
//
// This only obfuscates shipped configuration files; the passphrase is known
// to every copy of the program. Never put a secret through it.

// The passphrase used when QV_XML_PASSPHRASE is not set (or empty). Shipped
// enciphered files were made with it.
extern const QString g_xml_default_passphrase;

// The passphrase setting, read at each call: the environment variable
// QV_XML_PASSPHRASE when it is set and not empty, else the default.
QString xml_passphrase();

// encipher true: result becomes the Base64 text of the enciphered UTF-8
// bytes of text. encipher false: text is read as Latin-1 and decoded from
// Base64 (characters outside the alphabet, line breaks among them, are
// skipped), deciphered, and result becomes the plain bytes read as UTF-8 up
// to the first zero byte (so the zero padding is dropped). A text that is
// not an enciphered file deciphers to a meaningless text; nothing is
// reported. Thread-safe.
void cipher_text(bool encipher, const QString &text, QString &result);

#endif
