#include "scripts/script_codec.h"

#include <QTextCodec>

QTextCodec *qv_script_codec()
{
    static QTextCodec *const codec = [] {
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        return gbk != nullptr ? gbk : QTextCodec::codecForLocale();
    }();
    return codec;
}

QString qv_script_decode(const QByteArray &bytes)
{
    return qv_script_codec()->toUnicode(bytes);
}

QByteArray qv_script_encode(const QString &text)
{
    return qv_script_codec()->fromUnicode(text);
}

namespace {

const QByteArray k_utf8_mark("\xEF\xBB\xBF");

QTextCodec *utf8_codec()
{
    static QTextCodec *const codec = QTextCodec::codecForName("UTF-8");
    return codec;
}

bool has_non_ascii(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return true;
    }
    return false;
}

// The bytes as UTF-8, a byte-order mark in them kept as a character; false
// when they are not valid UTF-8 (an invalid or cut sequence).
bool decode_utf8(const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *text = utf8_codec()->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

QString first_line_end(const QByteArray &bytes)
{
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n')
            return QStringLiteral("\n");
        if (bytes.at(i) == '\r')
            return i + 1 < bytes.size() && bytes.at(i + 1) == '\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

}  // namespace

QString qv_script_decode_file(const QByteArray &bytes, SQvScriptFormat *format)
{
    SQvScriptFormat found;
    found.line_end = first_line_end(bytes);
    QString text;
    const bool marked = bytes.startsWith(k_utf8_mark);
    const QByteArray body = marked ? bytes.mid(k_utf8_mark.size()) : bytes;
    if ((marked || has_non_ascii(body)) && decode_utf8(body, &text)) {
        found.utf8 = true;
        found.byte_order_mark = marked;
    } else {
        text = qv_script_decode(bytes);
    }
    if (found.line_end != QLatin1String("\n"))
        text.replace(found.line_end, QStringLiteral("\n"));
    if (format != nullptr)
        *format = found;
    return text;
}

bool qv_script_encode_file(const QString &text, const SQvScriptFormat &format, QByteArray *bytes)
{
    QString lines = text;
    if (format.line_end != QLatin1String("\n"))
        lines.replace(QLatin1Char('\n'), format.line_end);
    QTextCodec *codec = format.utf8 ? utf8_codec() : qv_script_codec();
    // No mark of the codec's own: the format says whether there is one.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QByteArray encoded = codec->fromUnicode(lines.constData(), lines.size(), &state);
    // A character the encoding lacks goes out as a stand-in, which reads
    // back as another text (not every codec counts such characters).
    QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
    if (codec->toUnicode(encoded.constData(), encoded.size(), &back) != lines) {
        bytes->clear();
        return false;
    }
    if (format.utf8 && format.byte_order_mark)
        encoded.prepend(k_utf8_mark);
    *bytes = encoded;
    return true;
}
