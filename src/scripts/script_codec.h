#ifndef QV_SCRIPTS_SCRIPT_CODEC_H
#define QV_SCRIPTS_SCRIPT_CODEC_H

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

#endif
