#include "comm/adb_output.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A value the node printed: "0x", its digits (letters too, so that a
// value with a stray letter is one value) and the comma after it. A
// register's byte is two hexadecimal digits and the comma.
const QRegularExpression &value_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("0x([A-Za-z0-9]*)(,?)"));
    return pattern;
}

const QRegularExpression &byte_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Fa-f0-9]{2}\\z"));
    return pattern;
}

// A word of the node's answer (what stands between blanks and line ends):
// one or more values, each "0x", two hexadecimal digits and a comma.
const QRegularExpression &answer_word_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A(?:0x[A-Fa-f0-9]{2},)+\\z"));
    return pattern;
}

const QRegularExpression &blank_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

// Values that lost their "0x": hexadecimal digits ended by commas, with
// a decimal digit among them (so that a word of text before its comma,
// "failed," or "be,", is not taken for one).
const QRegularExpression &bare_values_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A(?=.*[0-9])(?:[A-Fa-f0-9]*,)+\\z"));
    return pattern;
}

// A word that holds something of a value: "0x" in either case, or values
// without it.
bool looks_like_values(const QString &word)
{
    return word.contains(QLatin1String("0x"), Qt::CaseInsensitive) || bare_values_pattern().match(word).hasMatch();
}

const QRegularExpression &device_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^([\\w\\.:]+)[\\t|\\s]*device\\s*$"));
    return pattern;
}

const QRegularExpression &wireless_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}:\\d{1,4}$"));
    return pattern;
}

const QRegularExpression &phone_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("inet addr:\\d+\\.\\d+\\.\\d+\\.\\d+"));
    return pattern;
}

const QRegularExpression &folder_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d+-[\\d|a-f|A-F]+)\\s*"));
    return pattern;
}

const QRegularExpression &safe_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9._+/-]+\\z"));
    return pattern;
}

// An end-marker line: the marker, the exit status after a blank, then the
// line end. What a command prints without a final line end stands in
// front of the marker on its line.
const QRegularExpression &end_marker_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("(qv_cmd_end_\\d+)(?: (\\d{1,3}))?(?=\\r?\\n)"));
    return pattern;
}

// The first word of adb's own complaints ("error: ...", "adb: error: ...").
const QRegularExpression &adb_error_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*(adb: )?error\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Characters of "inet addr:" in front of the phone's address.
constexpr int k_inet_prefix = 10;

QString network_of(const QString &address)
{
    return address.left(address.lastIndexOf(QLatin1Char('.')));
}

}  // namespace

QStringList CQvAdbOutput::lines(const QString &output)
{
    QStringList result = output.split(QLatin1Char('\n'));
    for (QString &line : result) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return result;
}

QByteArray CQvAdbOutput::read_items(const QString &output, bool *whole)
{
    QByteArray bytes;
    bool all_bytes = true;
    QRegularExpressionMatchIterator it = value_pattern().globalMatch(output);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString digits = match.captured(1);
        if (match.capturedLength(2) == 0 || !byte_pattern().match(digits).hasMatch()) {
            all_bytes = false;
            continue;
        }
        bytes.append(static_cast<char>(digits.toUInt(nullptr, 16)));
    }
    // An answer with values holds nothing but values in the node's form: an
    // item cut or garbled ("03,", "x02,", "0X02,") is one the pattern above
    // does not see, and skipping it would move the values after it. Text
    // without any value is no answer at all.
    const QStringList words = output.split(blank_pattern(), Qt::SkipEmptyParts);
    const bool values = std::any_of(words.cbegin(), words.cend(), looks_like_values);
    for (const QString &word : words) {
        if (values && !answer_word_pattern().match(word).hasMatch())
            all_bytes = false;
    }
    if (whole != nullptr)
        *whole = all_bytes;
    return bytes;
}

bool CQvAdbOutput::written_data_matches(const QString &output, const QByteArray &written)
{
    QString expected;
    for (char byte : written)
        expected += QStringLiteral("0x%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0'));
    QString printed = output;
    printed.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char(','));
    if (expected.isEmpty() || printed.isEmpty())
        return false;
    return expected.toUpper() == printed.toUpper();
}

QStringList CQvAdbOutput::devices(const QString &output)
{
    QStringList serials;
    for (const QString &line : lines(output)) {
        const QRegularExpressionMatch match = device_pattern().match(line);
        if (match.hasMatch())
            serials.append(match.captured(1));
    }
    return serials;
}

bool CQvAdbOutput::is_wireless_serial(const QString &serial)
{
    return wireless_pattern().match(serial).hasMatch();
}

QStringList CQvAdbOutput::phone_addresses(const QString &output)
{
    QStringList addresses;
    for (const QString &line : lines(output)) {
        const QRegularExpressionMatch match = phone_pattern().match(line);
        if (match.hasMatch() && match.capturedStart() > 0)
            addresses.append(match.captured().mid(k_inet_prefix));
    }
    return addresses;
}

QString CQvAdbOutput::shared_network_address(const QStringList &phone, const QStringList &pc)
{
    QString chosen;
    for (const QString &address : phone) {
        const QString network = network_of(address);
        for (const QString &own : pc) {
            if (network_of(own) == network) {
                chosen = address;
                break;
            }
        }
    }
    return chosen;
}

QStringList CQvAdbOutput::device_folders(const QString &output)
{
    QStringList folders;
    QRegularExpressionMatchIterator it = folder_pattern().globalMatch(output);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (is_safe_name(name))
            folders.append(name);
    }
    return folders;
}

bool CQvAdbOutput::is_safe_name(const QString &name)
{
    return safe_pattern().match(name).hasMatch() && !name.contains(QLatin1String(".."))
           && !name.startsWith(QLatin1Char('-'));
}

QByteArray CQvAdbOutput::end_marker(quint64 n)
{
    return QByteArrayLiteral("qv_cmd_end_") + QByteArray::number(n);
}

QByteArray CQvAdbOutput::command_output(const QByteArray &printed, const QByteArray &marker,
                                        const QList<QByteArray> &owed, bool *ended, int *status,
                                        QList<QByteArray> *owed_seen)
{
    *ended = false;
    if (status != nullptr)
        *status = -1;
    // Markers are plain ASCII: Latin-1 keeps every byte at its place.
    const QString text = QString::fromLatin1(printed);
    QList<QByteArray> seen;
    int start = 0;
    int end = printed.size();
    QRegularExpressionMatchIterator it = end_marker_pattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QByteArray found = match.captured(1).toLatin1();
        if (found == marker) {
            *ended = true;
            if (status != nullptr && match.capturedLength(2) > 0)
                *status = match.capturedRef(2).toInt();
            end = match.capturedStart(0);
            break;
        }
        // A line like the marker of no command still waited for (one that
        // ended, or one not yet written) is output like any other; so is a
        // second line of the same owed marker.
        if (!owed.contains(found) || seen.contains(found))
            continue;
        seen.append(found);
        // Everything up to an owed command's marker line is that command's.
        const int line_end = printed.indexOf('\n', match.capturedEnd(0));
        start = line_end + 1;
    }
    if (owed_seen != nullptr)
        *owed_seen = seen;
    return printed.mid(start, end - start);
}

bool CQvAdbOutput::tcpip_accepted(const QString &output)
{
    for (const QString &line : lines(output)) {
        if (adb_error_pattern().match(line).hasMatch())
            return false;
    }
    return true;
}

bool CQvAdbOutput::connected(const QString &output, const QString &serial)
{
    if (serial.isEmpty())
        return false;
    for (const QString &line : lines(output)) {
        const QString text = line.trimmed();
        if (text == QStringLiteral("connected to ") + serial
            || text == QStringLiteral("already connected to ") + serial)
            return true;
    }
    return false;
}
