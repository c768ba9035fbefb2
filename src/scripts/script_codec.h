#ifndef QV_SCRIPTS_SCRIPT_CODEC_H
#define QV_SCRIPTS_SCRIPT_CODEC_H

#include "scripts/script_format.h"

#include <QByteArray>
#include <QString>

class QTextCodec;

// The one encoding of script text files and of the text terminal's files
// (its answers are in the system's local encoding): GBK, so that what the editor loads it writes back byte for
// byte, Chinese comments included. Falls back to the locale's encoding
// where the Qt build has no GBK.
QTextCodec *qv_script_codec();
QString qv_script_decode(const QByteArray &bytes);
QByteArray qv_script_encode(const QString &text);

// A script file of the editor: its text with line feeds for line ends, and
// the format that writes it back byte for byte. Bytes that are valid UTF-8
// and hold more than ASCII (or start with the UTF-8 byte-order mark) are
// UTF-8, the mark kept apart; all others are read with the script encoding
// as above, so a file of ASCII only is written in it as before. The line end
// is the file's first one (CR LF, CR or LF; LF when it has none).
QString qv_script_decode_file(const QByteArray &bytes, SQvScriptFormat *format);
// The text (line feeds for line ends) as the bytes of a file of the format.
// False, with nothing in bytes, when the format's encoding cannot hold
// every character of the text.
bool qv_script_encode_file(const QString &text, const SQvScriptFormat &format, QByteArray *bytes);

#endif
