#ifndef QV_CORE_XML_TEXT_H
#define QV_CORE_XML_TEXT_H

#include <QByteArray>
#include <QString>

// What the readers of XML files share: how bytes become text, the form an
// enciphered file takes, and the deepest nesting they accept.

// Deeper element nesting than any configuration file needs; readers refuse
// more (a recursive DOM parser would run out of stack).
constexpr int k_qv_max_xml_depth = 256;

// The text of an XML file as the parsers read it: a byte order mark, or else
// the encoding of the XML declaration, chooses the codec (UTF-8 when there is
// neither); bytes that the codec cannot read become replacement characters.
QString qv_decode_xml_bytes(const QByteArray &bytes);

// The text that the bytes of a file enciphered as a whole decipher to (see
// text_cipher.h): the bytes up to the first zero byte, read as UTF-8, then
// deciphered. Meaningless text for bytes that are not such a file.
QString qv_decipher_xml_bytes(const QByteArray &bytes);

#endif
