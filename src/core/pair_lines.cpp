/*
 * Turns the text of a pair file into numbers, putting each line through two patterns: the first
 * strips everything a line may hold, so that a leftover reveals a foreign character, and the
 * second picks out the number tokens. The tokens then go through a strict conversion, which
 * refuses those that look like numbers but do not fit 32 bits. The first bad line ends the loop,
 * and the pairs and the message reach the caller only after it.
 */
#include "core/pair_lines.h"

#include "core/number_syntax.h"

#include <QRegularExpression>
#include <QStringList>

const QString g_pair_line_symbol_pattern =
    QStringLiteral("0x[0-9a-fA-F]+|0b[0-1]+|-?[0-9]+/.[0-9]+|-?[0-9]+|,| |\n|\t");
const QString g_pair_line_number_pattern = QStringLiteral("(0x[0-9a-fA-F]+)|(0b[0-1]+)|(-?[0-9]+(/.[0-9]+)?)");

namespace {

bool only_blanks(const QString &text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

}  // namespace

quint32 pair_line_number(const QString &token, bool *ok)
{
    // -2^31 is the lowest value a 32-bit two's complement holds.
    static constexpr SQvNumberSyntax numbers{
        SQvNumberSyntax::Decimal | SQvNumberSyntax::HexPrefix | SQvNumberSyntax::HexUpperPrefix
            | SQvNumberSyntax::BinPrefix | SQvNumberSyntax::BinUpperPrefix | SQvNumberSyntax::BinLetter
            | SQvNumberSyntax::Negative,
        0xFFFFFFFFu, 0x80000000u};
    // A failed read leaves value alone, so a refused token returns 0, and only *ok tells it from a
    // real 0. "-1" gives 0xFFFFFFFF; "-2147483649" is refused.
    quint32 value = 0;
    *ok = numbers.read(token, &value);
    return value;
}

bool parse_pair_lines(const QByteArray &text, const SQvPairLineOptions &options, QList<QPair<quint32, quint32>> *pairs,
                      QString *message)
{
    const QRegularExpression symbols(options.symbol_pattern.isEmpty() ? g_pair_line_symbol_pattern
                                                                      : options.symbol_pattern);
    const QRegularExpression numbers(options.number_pattern.isEmpty() ? g_pair_line_number_pattern
                                                                      : options.number_pattern);
    QString fail;
    QList<QPair<quint32, quint32>> found;
    // A pattern that does not compile fails the read before any line is looked at.
    bool ok = symbols.isValid() && numbers.isValid();
    if (!ok)
        fail = QStringLiteral("The data format is abnormal.  LINE:%0").arg(1);

    // fromUtf8 passes over a UTF-8 byte-order mark at the start.
    QString all = QString::fromUtf8(text);
    // Every line end ends a line: "\r\n", "\n" and a lone "\r" alike.
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Must follow the replacement of "\r\n", which would otherwise become two line ends and put an
    // empty line after each line.
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = all.split(QLatin1Char('\n'));
    // A final line end closes the last line; it does not open another one.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();

    int physical = 0;
    for (const QString &raw : qAsConst(lines)) {
        if (!ok)
            break;
        ++physical;
        // Compares the line as it stands, comment included. It is already counted, so physical
        // numbers stay true across skipped lines.
        if (options.skip_contained_lines && options.skip_container.contains(raw))
            continue;
        QString line = raw;
        const int comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0)
            line.truncate(comment);
        // Only a brace line that holds no number is the close of a block: a
        // "}" in a comment, or around a pair, does not hide the pair.
        if (options.skip_brace_lines && line.contains(QLatin1Char('}')) && !numbers.match(line).hasMatch())
            continue;
        if (options.skip_blank_lines && only_blanks(line))
            continue;

        // With one skipped line and two pairs before it, a bad fourth line is reported as 4 when
        // physical lines count, otherwise as 3.
        const int number = options.count_physical_lines ? physical : found.size() + 1;
        QString rest = line;
        // With the default pattern "0x10,0x20" leaves nothing, while "0x10;0x20" leaves ";" and
        // fails.
        rest.remove(symbols);
        if (!rest.isEmpty()) {
            fail = QStringLiteral("The valid data segment contains invaild symbol.  LINE:%0, INFO:%1")
                       .arg(number)
                       .arg(line);
            ok = false;
            break;
        }
        QStringList tokens;
        QRegularExpressionMatchIterator it = numbers.globalMatch(line);
        // A third token is enough to show that the line is not a pair.
        while (it.hasNext() && tokens.size() < 3)
            tokens << it.next().captured(0);
        bool first_ok = false;
        bool second_ok = false;
        quint32 addr = 0;
        quint32 value = 0;
        if (tokens.size() == 2) {
            addr = pair_line_number(tokens.at(0), &first_ok);
            value = pair_line_number(tokens.at(1), &second_ok);
        }
        if (!first_ok || !second_ok) {
            fail = QStringLiteral("The data format is abnormal.  LINE:%0").arg(number);
            ok = false;
            break;
        }
        found.append(qMakePair(addr, value));
    }
    if (ok && options.require_pairs && found.isEmpty())
        ok = false;

    // Adds to what the caller's list already holds, after a failure too.
    if (pairs)
        *pairs += found;
    if (message && !fail.isEmpty())
        *message = fail;
    return ok;
}
