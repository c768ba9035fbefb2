// Feeds arbitrary bytes to the script editor's file codec and line matcher.
// What must hold:
// - the bytes read as a script file are written back as they were, and the
//   format written is the one they were read with;
// - edits (a line put before them, the first and the last line replaced, an
//   empty line put in the middle) and the text as a script never saved are
//   written, when they are, as bytes that read back as the text, and a
//   second save of them writes the same bytes again;
// - the line matcher pairs equal lines in order, as many as the longest
//   common run has (the bounded search: a common run), and the pairing of
//   every line keeps those pairs, in order.
#include "../tests/scripts/common_run.h"
#include "scripts/line_match.h"
#include "scripts/script_codec.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "script file invariant broken: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

bool same_lines(const SQvScriptFormat &a, const SQvScriptFormat &b)
{
    if (a.utf8 != b.utf8 || a.byte_order_mark != b.byte_order_mark || a.line_end != b.line_end
        || a.lines.size() != b.lines.size())
        return false;
    for (int i = 0; i < a.lines.size(); ++i) {
        const SQvScriptLine &x = a.lines.at(i);
        const SQvScriptLine &y = b.lines.at(i);
        if (x.text != y.text || x.bytes != y.bytes || x.end != y.end)
            return false;
    }
    return true;
}

// Writes the text over the format; when written, the bytes read back as the
// text, and written again they stay the same.
void check_save(const QString &text, const SQvScriptFormat &format)
{
    QByteArray out;
    SQvScriptFormat written;
    if (qv_script_encode_file(text, format, &out, &written) != EQvScriptEncoding::Encoded) {
        check(out.isEmpty(), "a refused save has bytes");
        return;
    }
    SQvScriptFormat back;
    check(qv_script_decode_file(out, &back) == text, "a saved text reads back as another");
    check(same_lines(back, written), "the format written is not the one the bytes read back with");
    QByteArray again;
    check(qv_script_encode_file(text, written, &again) == EQvScriptEncoding::Encoded, "a second save is refused");
    check(again == out, "a second save writes other bytes");
}

void check_file(const QByteArray &bytes)
{
    SQvScriptFormat format;
    const QString text = qv_script_decode_file(bytes, &format);
    QByteArray out;
    SQvScriptFormat written;
    check(qv_script_encode_file(text, format, &out, &written) == EQvScriptEncoding::Encoded,
          "a file as read cannot be written");
    check(out == bytes, "a file as read is written with other bytes");
    check(same_lines(written, format), "a file as read is written with another format");

    // A line longer than any of the file's: new, with the file's line end.
    const QString added = QStringLiteral("print_") + QString(9000, QLatin1Char('x'));
    check(qv_script_encode_file(added + QLatin1Char('\n') + text, format, &out) == EQvScriptEncoding::Encoded,
          "a line put before is refused");
    const QByteArray mark = format.byte_order_mark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    // (A CR before an empty line ending in LF becomes CR LF.)
    const QByteArray content = bytes.mid(mark.size());
    const QByteArray end = format.line_end == QLatin1String("\r") && content.startsWith('\n')
                               ? QByteArray("\r\n")
                               : format.line_end.toLatin1();
    check(out == mark + added.toLatin1() + end + content, "a line put before changes the file's bytes");

    // The first and the last line replaced and an empty line put in the
    // middle: however the lines are paired, what is written reads back.
    QStringList changed = text.split(QLatin1Char('\n'));
    changed.first() = added;
    changed.last() = added + QLatin1Char('y');
    changed.insert(changed.size() / 2, QString());
    check_save(changed.join(QLatin1Char('\n')), format);

    // The same text as a script never saved.
    check_save(text, SQvScriptFormat());
}

// The bytes before the first zero byte and those after it, as the lines of
// two texts (the bytes of a line are its text).
void check_matcher(const QByteArray &bytes)
{
    const int split = bytes.indexOf('\0');
    if (split < 0)
        return;
    const QStringList earlier = QString::fromLatin1(bytes.left(split)).split(QLatin1Char('\n'));
    const QStringList later = QString::fromLatin1(bytes.mid(split + 1)).split(QLatin1Char('\n'));
    const QVector<QPair<int, int>> pairs = qv_common_lines(earlier, later);
    check(qv_is_common_run(earlier, later, pairs), "the pairs are no common run");
    if (earlier.size() * later.size() <= 1 << 20)
        check(pairs.size() <= qv_longest_common_length(earlier, later), "the common run is longer than the longest");
    check(qv_is_common_run(earlier, later, qv_common_lines(earlier, later, 1)),
          "the pairs of the bounded search are no common run");

    const QVector<int> match = qv_match_lines(earlier, later);
    check(match.size() == later.size(), "not one pairing per line");
    std::vector<char> used(size_t(earlier.size()), 0);
    int equal = 0;
    for (int j = 0; j < match.size(); ++j) {
        const int i = match.at(j);
        if (i < 0)
            continue;
        check(i < earlier.size() && used[size_t(i)] == 0, "a line continued twice");
        used[size_t(i)] = 1;
        equal += earlier.at(i) == later.at(j) ? 1 : 0;
    }
    check(equal >= pairs.size(), "fewer equal lines paired than the common run has");
    QHash<QString, int> left_over;
    for (int i = 0; i < earlier.size(); ++i) {
        if (used[size_t(i)] == 0)
            ++left_over[earlier.at(i)];
    }
    for (int j = 0; j < match.size(); ++j) {
        if (match.at(j) < 0 || earlier.at(match.at(j)) != later.at(j))
            check(left_over.value(later.at(j)) == 0, "a moved line left new while its line is left over");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    check_file(bytes);
    check_matcher(bytes);
    return 0;
}
