#ifndef QV_SCRIPTS_SCRIPT_CODEC_H
#define QV_SCRIPTS_SCRIPT_CODEC_H

#include "scripts/script_format.h"

#include <QByteArray>
#include <QString>

class QTextCodec;

// The one encoding of script text files and of the text terminal's files
// (its answers are in the system's local encoding): GBK, so that what the
// editor loads it writes back byte for byte, Chinese comments included.
// Falls back to the locale's encoding where the Qt build has no GBK.
QTextCodec *qv_script_codec();
// A file of the text terminal as text: UTF-8 when it starts with the UTF-8
// byte-order mark (the mark left out), else the script encoding. Bytes
// that cannot be read (the first byte of a pair at the very end) decode to
// a replacement character.
QString qv_script_decode(const QByteArray &bytes);

// A script file of the editor: its text with line feeds for line ends, and
// the format that writes it back byte for byte. Bytes that are valid UTF-8
// and hold more than ASCII (or start with the UTF-8 byte-order mark) are
// UTF-8, the mark kept apart; all others are read with the script encoding
// as above, so a file of ASCII only is written in it as before.
// Every CR LF, lone LF and lone CR ends a line (in UTF-8 also the
// characters that end a line of the editor: U+2028, U+2029, U+FDD0,
// U+FDD1), and each line keeps its own end, so a file with mixed line ends
// is shown as any editor shows it and no CR is lost. Bytes the encoding
// cannot read (the first byte of a pair at the end of a line or of the
// file) show as a replacement character; the line keeps its bytes.
QString qv_script_decode_file(const QByteArray &bytes, SQvScriptFormat *format);

// What writing a script's text as a file came to.
enum class EQvScriptEncoding {
    Encoded,      // the bytes read back as the text
    Unencodable,  // the file's encoding lacks a character (or bytes it could not read are edited)
    NotReadBack,  // no form of the file reads back as the text, kept lines as they were
};

// The text (line feeds for line ends) as the bytes of a file of the format,
// proven to read back (through qv_script_decode_file) as the same text,
// every line that kept its bytes with those bytes and its end.
// A line that is still as it was read or last written keeps its bytes and
// its end; an edited line keeps its end and is encoded anew; a new line
// ends with the format's line end (the file's most used one); the last
// line ends as the text does (see qv_match_lines for which line is which).
// The file keeps its encoding and mark while its bytes read back as the
// text. When they would not (GBK bytes that are valid UTF-8 read back as
// UTF-8; a byte-order mark typed at the start of a UTF-8 file would be
// taken as the file's), the file is written as UTF-8 with the byte-order
// mark; so is a text that GBK cannot hold in a script never saved or of
// ASCII only. A file that holds GBK text refuses a character GBK lacks
// instead. Nothing is put in bytes unless Encoded; then written holds the
// format that a load of the bytes gives, to be the tab's once the bytes are
// in the file.
EQvScriptEncoding qv_script_encode_file(const QString &text, const SQvScriptFormat &format, QByteArray *bytes,
                                        SQvScriptFormat *written = nullptr);

#endif
