#include "scripts/script_codec.h"

#include "scripts/line_match.h"

#include <QHash>
#include <QStringList>
#include <QTextCodec>

#include <vector>

QTextCodec *qv_script_codec()
{
    static QTextCodec *const codec = [] {
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        return gbk != nullptr ? gbk : QTextCodec::codecForLocale();
    }();
    return codec;
}

namespace {

const QByteArray k_utf8_mark("\xEF\xBB\xBF");

// Characters that end a line of the editor besides CR and LF (the line and
// paragraph separators, which the editor takes as its line break, and the
// marks of its frames): in a UTF-8 file they end a line like a line end
// (and are kept as one).
const QByteArray k_utf8_breaks[] = {QByteArray("\xE2\x80\xA8"), QByteArray("\xE2\x80\xA9"), QByteArray("\xEF\xB7\x90"),
                                     QByteArray("\xEF\xB7\x91")};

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

bool breaks_a_line(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
           || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// The text of one line. A line feed after the bytes makes the codec show a
// sequence cut at the end of the line (the first byte of a pair at the end
// of the file) as a replacement character instead of leaving it out. A
// character that would end the editor's line shows as one too.
QString decode_line(QTextCodec *codec, const QByteArray &bytes)
{
    if (!has_non_ascii(bytes))
        return QString::fromLatin1(bytes);  // the same in either encoding
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray ended = bytes + '\n';
    QString text = codec->toUnicode(ended.constData(), ended.size(), &state);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    else
        text.append(QChar::ReplacementCharacter);
    for (QChar &c : text) {
        if (breaks_a_line(c))
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// The length of the line end at the position, 0 when there is none there.
int line_end_at(const QByteArray &bytes, int at, bool utf8)
{
    const char byte = bytes.at(at);
    if (byte == '\n')
        return 1;
    if (byte == '\r')
        return at + 1 < bytes.size() && bytes.at(at + 1) == '\n' ? 2 : 1;
    if (utf8 && (byte == '\xE2' || byte == '\xEF')) {
        for (const QByteArray &mark : k_utf8_breaks) {
            if (bytes.mid(at, mark.size()) == mark)
                return mark.size();
        }
    }
    return 0;
}

// The line end the file uses most (CR LF, LF or CR), the first of those
// used as often; LF when it has none.
QString main_line_end(const QList<SQvScriptLine> &lines)
{
    QList<QByteArray> order;
    QHash<QByteArray, int> counts;
    for (const SQvScriptLine &line : lines) {
        if (line.end != "\r\n" && line.end != "\n" && line.end != "\r")
            continue;
        if (!counts.contains(line.end))
            order.append(line.end);
        ++counts[line.end];
    }
    QByteArray chosen("\n");
    int most = 0;
    for (const QByteArray &end : qAsConst(order)) {
        if (counts.value(end) > most) {
            most = counts.value(end);
            chosen = end;
        }
    }
    return QString::fromLatin1(chosen);
}

// The line in the codec, false when the codec cannot hold every character
// (a character it lacks goes out as a stand-in, which reads back as another
// text; not every codec counts such characters).
bool encode_line(QTextCodec *codec, const QString &text, QByteArray *bytes)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *bytes = codec->fromUnicode(text.constData(), text.size(), &state);
    QTextCodec::ConverterState back(QTextCodec::IgnoreHeader);
    return codec->toUnicode(bytes->constData(), bytes->size(), &back) == text;
}

}  // namespace

QString qv_script_decode_file(const QByteArray &bytes, SQvScriptFormat *format)
{
    SQvScriptFormat found;
    QString text;
    const bool marked = bytes.startsWith(k_utf8_mark);
    const QByteArray body = marked ? bytes.mid(k_utf8_mark.size()) : bytes;
    if ((marked || has_non_ascii(body)) && decode_utf8(body, &text)) {
        found.utf8 = true;
        found.byte_order_mark = marked;
    }
    // Without the mark, a file that is not UTF-8 is read whole in the script
    // encoding, as before.
    const QByteArray &content = found.utf8 ? body : bytes;
    QTextCodec *codec = found.utf8 ? utf8_codec() : qv_script_codec();

    int from = 0;
    int at = 0;
    for (;;) {
        const bool last = at >= content.size();
        const int end = last ? 0 : line_end_at(content, at, found.utf8);
        if (!last && end == 0) {
            ++at;
            continue;
        }
        SQvScriptLine line;
        line.bytes = content.mid(from, at - from);
        line.end = content.mid(at, end);
        line.text = decode_line(codec, line.bytes);
        found.lines.append(line);
        if (last)
            break;
        at += end;
        from = at;
    }
    found.line_end = main_line_end(found.lines);

    QStringList texts;
    for (const SQvScriptLine &line : qAsConst(found.lines))
        texts.append(line.text);
    if (format != nullptr)
        *format = found;
    return texts.join(QLatin1Char('\n'));
}

QString qv_script_decode(const QByteArray &bytes)
{
    const bool marked = bytes.startsWith(k_utf8_mark);
    QTextCodec *codec = marked ? utf8_codec() : qv_script_codec();
    // The decoder keeps a sequence cut at the end back for bytes that never
    // come: a line feed behind it makes it show as a replacement character
    // instead of vanishing.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QByteArray ended = (marked ? bytes.mid(k_utf8_mark.size()) : bytes) + '\n';
    QString text = codec->toUnicode(ended.constData(), ended.size(), &state);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    else
        text.append(QChar::ReplacementCharacter);
    return text;
}

namespace {

// Where a line was written: the sizes of its bytes and of its end.
struct SWrittenLine
{
    int bytes = 0;
    int end = 0;
};

// The lines in one encoding (UTF-8 or the script encoding), with or
// without the UTF-8 byte-order mark: a line that is still as it was keeps
// its bytes (when the encoding is the file's) and its end, an edited line
// keeps its end, a new line takes the format's line end. written, when
// given, gets where each line was written.
EQvScriptEncoding encode_lines(const QStringList &texts, const QVector<int> &match, const SQvScriptFormat &format,
                               bool utf8, bool mark, QByteArray *bytes, std::vector<SWrittenLine> *written = nullptr)
{
    QTextCodec *codec = utf8 ? utf8_codec() : qv_script_codec();
    const bool same_encoding = utf8 == format.utf8;
    QByteArray out;
    if (mark)
        out.append(k_utf8_mark);
    QByteArray before_last;  // the end of the line before
    if (written != nullptr)
        written->assign(size_t(texts.size()), SWrittenLine());
    for (int i = 0; i < texts.size(); ++i) {
        const SQvScriptLine *old = match.at(i) >= 0 ? &format.lines.at(match.at(i)) : nullptr;
        const QString &text = texts.at(i);
        QByteArray line;
        if (same_encoding && old != nullptr && old->text == text) {
            line = old->bytes;
        } else if (!same_encoding && text.contains(QChar::ReplacementCharacter) && !format.lines.isEmpty()) {
            // Bytes of the file that its encoding could not read have no
            // place in another one.
            return EQvScriptEncoding::Unencodable;
        } else if (!encode_line(codec, text, &line)) {
            return EQvScriptEncoding::Unencodable;
        }
        QByteArray end;
        if (i + 1 < texts.size())
            end = old != nullptr && !old->end.isEmpty() ? old->end : format.line_end.toLatin1();
        // A lone CR and an empty line ending in LF after it would read back
        // as one CR LF, the empty line gone: the line before ends in CR LF.
        if (line.isEmpty() && end.startsWith('\n') && before_last == "\r") {
            out.append('\n');
            if (written != nullptr)
                ++(*written)[size_t(i - 1)].end;
        }
        out.append(line);
        out.append(end);
        if (written != nullptr)
            (*written)[size_t(i)] = {int(line.size()), int(end.size())};
        before_last = end;
    }
    *bytes = out;
    return EQvScriptEncoding::Encoded;
}

// True when every line reads back from the place it was written to, with
// the end written after it: the lines that kept their bytes then read back
// with those bytes and their ends (the read lines are slices of the bytes
// written), as do all others.
bool reads_back_in_place(const SQvScriptFormat &back, const std::vector<SWrittenLine> &written)
{
    if (size_t(back.lines.size()) != written.size())
        return false;
    for (size_t i = 0; i < written.size(); ++i) {
        const SQvScriptLine &read = back.lines.at(int(i));
        if (read.bytes.size() != written[i].bytes || read.end.size() != written[i].end)
            return false;
    }
    return true;
}

// True when every line of the file is ASCII: such a file shows no
// encoding of its own yet.
bool all_ascii(const SQvScriptFormat &format)
{
    if (format.utf8)
        return false;
    for (const SQvScriptLine &line : format.lines) {
        if (has_non_ascii(line.bytes))
            return false;
    }
    return true;
}

}  // namespace

EQvScriptEncoding qv_script_encode_file(const QString &text, const SQvScriptFormat &format, QByteArray *bytes,
                                        SQvScriptFormat *written)
{
    const QStringList texts = text.split(QLatin1Char('\n'));
    QStringList earlier;
    earlier.reserve(format.lines.size());
    for (const SQvScriptLine &line : format.lines)
        earlier.append(line.text);
    const QVector<int> match = qv_match_lines(earlier, texts);

    // The bytes must read back as the text: with the file's own encoding
    // and mark when they do; else (GBK bytes that are valid UTF-8, or a
    // byte-order mark typed at the start) as UTF-8 with the mark, which
    // reads back as written. A file that holds GBK text stays GBK: a
    // character GBK lacks is refused there, not written in UTF-8.
    const bool marked_utf8 = format.utf8 && format.byte_order_mark;
    const bool may_change = !marked_utf8;
    EQvScriptEncoding result = EQvScriptEncoding::Encoded;
    for (const bool own : {true, false}) {
        if (!own && !may_change)
            break;
        const bool utf8 = own ? format.utf8 : true;
        const bool mark = own ? format.byte_order_mark : true;
        QByteArray out;
        std::vector<SWrittenLine> lines;
        const EQvScriptEncoding encoded = encode_lines(texts, match, format, utf8, mark, &out, &lines);
        if (encoded == EQvScriptEncoding::Encoded) {
            SQvScriptFormat back;
            if (qv_script_decode_file(out, &back) == text) {
                if (!reads_back_in_place(back, lines)) {
                    // Lines of the file would come back with other bytes
                    // or ends: nothing is written.
                    bytes->clear();
                    return EQvScriptEncoding::NotReadBack;
                }
                *bytes = out;
                if (written != nullptr)
                    *written = back;
                return EQvScriptEncoding::Encoded;
            }
        }
        if (own) {
            result = encoded == EQvScriptEncoding::Encoded ? EQvScriptEncoding::NotReadBack : encoded;
            if (result == EQvScriptEncoding::Unencodable && !format.utf8 && !all_ascii(format))
                break;
        }
    }
    bytes->clear();
    return result;
}
