#include "datafit/fit/data_file_reader.h"

#include "datafit/fit/import_limits.h"
#include "datafit/fit/number_text.h"
#include "datafit/fit/sheet_reader.h"
#include "core/regular_file.h"

#include <QFile>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// Reading one record line "X:Y0 Y1 ...", byte by byte. It accepts exactly
// the lines of the pattern
//   ^-?\d+(\.\d+)?:\s*Y(\s+Y)*\s*$  with  Y = [-+]?(\d+(\.\d*)?|\.\d+)
// (ASCII digits and white space: blank, tab, LF, VT, FF, CR): X, a colon,
// then Y values, numbers separated by white space; a Y value may be written
// without a digit before or after its point (".11019", "-.5", "1."). Each
// single white-space character separates two values, so a blank right
// after the colon, two in a row or one at the end stand for a value 0.

// Bytes of a text gone through between two looks at the stop flag, inside
// a line and inside a number too.
constexpr qint64 k_bytes_per_look = 4 * 1024 * 1024;

// The looks of one read at its stop flag (qv_import_stopped), one every
// k_bytes_per_look bytes gone through; once given up, the read stays so.
class CStopLook
{
public:
    explicit CStopLook(const QFutureInterfaceBase *stop) : m_stop(stop) {}

    // Counts `bytes` more gone through; true when the read is given up.
    bool passed(qint64 bytes)
    {
        m_since += bytes;
        if (m_since >= k_bytes_per_look)
            return look();
        return m_given_up;
    }
    // Looks at the flag now.
    bool look()
    {
        m_since = 0;
        m_given_up = m_given_up || qv_import_stopped(m_stop);
        return m_given_up;
    }
    bool given_up() const { return m_given_up; }

private:
    const QFutureInterfaceBase *m_stop;
    qint64 m_since = 0;
    bool m_given_up = false;
};

// The first place from p on whose byte `keep` refuses, or end: gone
// through in pieces, with a look at the stop flag after each. Null when the
// read is given up.
template <typename Keep>
const char *skip_while(const char *p, const char *end, CStopLook &look, Keep keep)
{
    for (;;) {
        const char *piece_end = end - p > k_bytes_per_look ? p + k_bytes_per_look : end;
        const char *q = p;
        while (q < piece_end && keep(*q))
            ++q;
        if (look.passed(q - p))
            return nullptr;
        if (q != piece_end || q == end)
            return q;
        p = q;
    }
}

bool is_separator(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The end of a number starting at p, or null when none starts there (or
// the read is given up on the way). An X is "-?\d+(\.\d+)?"; a Y value
// (`loose`) may also begin with "+" and leave out the digits on one side
// of its point: "[-+]?(\d+(\.\d*)?|\.\d+)".
const char *scan_number(const char *p, const char *end, bool loose, CStopLook &look)
{
    if (p < end && (*p == '-' || (loose && *p == '+')))
        ++p;
    const char *digits = p;
    p = skip_while(p, end, look, is_digit);
    if (p == nullptr)
        return nullptr;
    const bool whole = p != digits;
    if (!whole && !loose)
        return nullptr;
    if (p < end && *p == '.') {
        const char *fraction = ++p;
        p = skip_while(p, end, look, is_digit);
        if (p == nullptr)
            return nullptr;
        if (p == fraction && (!loose || !whole))
            return nullptr;
    } else if (!whole) {
        return nullptr;
    }
    return p;
}

// The value of a number text; false when it is not a finite double (a
// 400-digit number). Reads as QString::toDouble does.
bool text_value(const char *first, const char *last, double *value)
{
    if (*first == '+')
        ++first;
    const std::from_chars_result read = std::from_chars(first, last, *value);
    if (read.ec == std::errc() && read.ptr == last && std::isfinite(*value))
        return true;
    // Out of range: let the general reading decide (it reads a number too
    // small to tell from 0 as 0, and refuses one too large).
    bool ok = false;
    *value = finite_number(QString::fromLatin1(first, int(last - first)), &ok);
    return ok;
}

// Significant digits that tell every two doubles apart, with room to
// spare: a value halfway between two neighbours has at most 767.
constexpr int k_kept_digits = 800;
// A scanned number longer than this is read from its short text.
constexpr qint64 k_long_number = 1024;

bool is_zero_digit(char c)
{
    return c == '0';
}

// A scanned number of any length (a number of the pattern, no exponent)
// as a short text of the same value: its first k_kept_digits significant
// digits, a 1 after them when a digit left out is not 0 (all that the
// digits left out tell is whether the value lies above the kept ones), and
// the power of ten. "0." with a million zeros and a 5 gives "5e-1000001".
// Empty when the read is given up on the way.
QByteArray short_number_text(const char *first, const char *last, CStopLook &look)
{
    QByteArray text;
    if (*first == '-' || *first == '+') {
        if (*first == '-')
            text += '-';
        ++first;
    }
    const char *point = skip_while(first, last, look, is_digit);
    if (point == nullptr)
        return QByteArray();
    const char *fraction = point < last ? point + 1 : last;
    // The first digit that is not 0, and its power of ten.
    const char *lead = skip_while(first, point, look, is_zero_digit);
    if (lead == nullptr)
        return QByteArray();
    qint64 power = point - lead - 1;
    if (lead == point) {
        lead = skip_while(fraction, last, look, is_zero_digit);
        if (lead == nullptr)
            return QByteArray();
        if (lead == last)
            return text + '0';
        power = -(lead - fraction) - 1;
    }
    QByteArray digits;
    const char *q = lead;
    for (; q < last && digits.size() < k_kept_digits; ++q) {
        if (*q != '.')
            digits += *q;
    }
    const char *rest = skip_while(q, last, look, [](char c) { return c == '0' || c == '.'; });
    if (rest == nullptr)
        return QByteArray();
    if (rest != last)
        digits += '1';
    text += digits.at(0);
    if (digits.size() > 1)
        text += '.' + digits.mid(1);
    return text + 'e' + QByteArray::number(power);
}

// The value of a scanned number; false when it is not a finite double, or
// the read is given up. A long one (millions of digits) is read from its
// short text, which keeps the work on it to one pass over its digits.
bool number_value(const char *first, const char *last, CStopLook &look, double *value)
{
    if (last - first <= k_long_number)
        return text_value(first, last, value);
    const QByteArray text = short_number_text(first, last, look);
    if (text.isEmpty())
        return false;
    return text_value(text.constData(), text.constData() + text.size(), value);
}

enum class ERecordCheck { Good, Malformed, NotFinite, TooMany, GivenUp };

// X and the Y values of a record line [p, end) into `numbers` (X first,
// an empty piece as 0). Malformed when the pattern refuses the line;
// NotFinite when it is accepted but a number is not a finite double;
// TooMany when it holds more values than an import takes; GivenUp when
// the read is given up on the way.
ERecordCheck read_record(const char *p, const char *end, CStopLook &look, std::vector<double> *numbers)
{
    const char *x_end = scan_number(p, end, false, look);
    if (look.given_up())
        return ERecordCheck::GivenUp;
    if (x_end == nullptr || x_end == end || *x_end != ':')
        return ERecordCheck::Malformed;
    bool finite = true;
    double value = 0;
    finite = number_value(p, x_end, look, &value) && finite;
    if (look.given_up())
        return ERecordCheck::GivenUp;
    numbers->push_back(value);

    // The Y part: pieces between single separators, at least one number.
    const char *q = x_end + 1;
    bool any_number = false;
    for (;;) {
        if (static_cast<qint64>(numbers->size()) > SQvImportLimits::max_cells)
            return ERecordCheck::TooMany;
        if (q == end || is_separator(*q)) {
            numbers->push_back(0);  // an empty piece
        } else {
            const char *number_end = scan_number(q, end, true, look);
            if (look.given_up())
                return ERecordCheck::GivenUp;
            if (number_end == nullptr || (number_end != end && !is_separator(*number_end)))
                return ERecordCheck::Malformed;
            finite = number_value(q, number_end, look, &value) && finite;
            if (look.given_up())
                return ERecordCheck::GivenUp;
            numbers->push_back(value);
            any_number = true;
            q = number_end;
        }
        if (q == end)
            break;
        ++q;  // the separator
    }
    if (!any_number)
        return ERecordCheck::Malformed;
    return finite ? ERecordCheck::Good : ERecordCheck::NotFinite;
}

const QRegularExpression &cell_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(-?\\d+)(\\.\\d+)?$"));
    return pattern;
}

SQvImportOutcome failure(const QString &message)
{
    SQvImportOutcome outcome;
    outcome.message = message;
    outcome.level = 2;
    return outcome;
}

// A table of more values than an import takes, and a file of more bytes
// than it reads: the engineer learns the bound, not that the file could
// not be opened. A text table says how many of its lines fit.
SQvImportOutcome too_many_values(int per_line = 0)
{
    const QString bound = QStringLiteral("The data table is too large: an import takes at most %1 values")
                              .arg(SQvImportLimits::max_cells);
    if (per_line <= 0)
        return failure(bound + QLatin1Char('.'));
    return failure(
        bound + QStringLiteral(" (%1 lines of %2).").arg(SQvImportLimits::max_cells / per_line).arg(per_line));
}

// The start of the line after the one that ends at `line_end` (an LF or a
// CR). A line ends at LF, at CR LF, and at a run of CRs right before an LF
// (what a stream that writes its own CR before each LF makes of CR LF);
// a CR before anything else ends a line of its own.
const char *next_line(const char *line_end, const char *end)
{
    const char *q = line_end;
    while (q < end && *q == '\r')
        ++q;
    return q < end && *q == '\n' ? q + 1 : line_end + 1;
}

bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}

// The lines from p on, as the reader takes them (next_line), and text after
// the last line end is one more line; -1 when the read is given up on the
// way.
qint64 count_lines(const char *p, const char *end, CStopLook &look)
{
    qint64 lines = 0;
    const char *q = p;
    while (q < end) {
        q = skip_while(q, end, look, [](char c) { return !is_line_end(c); });
        if (q == nullptr)
            return -1;
        if (q == end)
            break;
        if (*q == '\n') {
            ++lines;
            ++q;
        } else {
            // CRs in a row, each looked at once: one line end before an LF,
            // else as many.
            const char *run_end = skip_while(q, end, look, [](char c) { return c == '\r'; });
            if (run_end == nullptr)
                return -1;
            if (run_end < end && *run_end == '\n') {
                ++lines;
                q = run_end + 1;
            } else {
                lines += run_end - q;
                q = run_end;
            }
        }
    }
    const bool last_ended = q == p || q[-1] == '\n' || q[-1] == '\r';
    return lines + (last_ended ? 0 : 1);
}

// The text of a file in UTF-16 or UTF-32 (its byte order mark of `mark`
// bytes first), one byte a character of `unit` bytes, the mark left out:
// the characters of a record as they are, every other character as a byte
// that no record holds (0x80), and so is a part of a character left over
// at the end. Empty when the read is given up on the way.
QByteArray narrow_units(const QByteArray &content, int mark, int unit, bool little, CStopLook &look)
{
    const int size = content.size();
    QByteArray text;
    text.reserve((size - mark) / unit + 1);
    for (int i = mark; i < size; i += unit) {
        if ((i - mark) % k_bytes_per_look == 0 && look.look())
            return QByteArray();
        if (size - i < unit) {
            text.append('\x80');
            break;
        }
        quint32 value = 0;
        for (int k = 0; k < unit; ++k) {
            const quint32 byte = static_cast<unsigned char>(content.at(i + (little ? unit - 1 - k : k)));
            value = (value << 8U) | byte;
        }
        text.append(value < 0x80 ? static_cast<char>(value) : '\x80');
    }
    return text;
}

// One bound of bytes for every kind of file, so one message names it.
static_assert(SQvImportLimits::max_text_bytes == SQvImportLimits::max_xls_bytes
                  && SQvImportLimits::max_text_bytes == SQvImportLimits::max_part_bytes,
              "the message of a file too large names one bound");

// Lines of a text file read between two looks at the stop flag (and
// k_bytes_per_look), and the bytes of a file read in one piece.
constexpr qint32 k_lines_per_look = 4096;
constexpr int k_read_piece = 8 * 1024 * 1024;

SQvImportOutcome too_many_bytes(const QString &path)
{
    return failure(QStringLiteral("The data file %1 is too large: an import reads at most %2 MB of its table.")
                       .arg(path)
                       .arg(SQvImportLimits::max_text_bytes / (1024 * 1024)));
}

// A data file that was not read: a read given up ends without a message,
// a file beyond the bound names it, and one that could not be opened or
// was not read whole says so.
SQvImportOutcome file_failure(const QString &path, const SQvFileReadFailure &read, const QString &cannot_open)
{
    switch (read.result) {
    case EQvFileRead::Stopped: return SQvImportOutcome();
    case EQvFileRead::TooLarge: return too_many_bytes(path);
    default: return failure(qv_file_read_text(path, read, cannot_open));
    }
}

}  // namespace

bool CQvDataFileReader::is_record_line(const QString &line)
{
    for (const QChar c : line) {
        if (c.unicode() > 0x7f)
            return false;
    }
    const QByteArray bytes = line.toLatin1();
    std::vector<double> numbers;
    CStopLook never(nullptr);
    const ERecordCheck check = read_record(bytes.constData(), bytes.constData() + bytes.size(), never, &numbers);
    return check == ERecordCheck::Good || check == ERecordCheck::NotFinite;
}

bool CQvDataFileReader::is_number_cell(const QString &text)
{
    return cell_pattern().match(text).hasMatch();
}

SQvImportOutcome CQvDataFileReader::read_txt_file(const QString &path, const QFutureInterfaceBase *stop)
{
    // Only a regular file, opened without waiting: a name that became a
    // pipe would hold this thread in its open, and a device gives bytes
    // without end.
    QFile file(path);
    const QString cannot_open = QStringLiteral("Open the file %0 error").arg(path);
    SQvFileReadFailure read_failure;
    const std::function<bool()> stopped = [stop] { return qv_import_stopped(stop); };
    if (!qv_open_regular_file(file, &read_failure, stopped))
        return file_failure(path, read_failure, cannot_open);
    // Whole, in pieces, so that a stop need not wait for the whole file.
    QByteArray content;
    qv_read_open_file_in_pieces(file, SQvImportLimits::max_text_bytes, k_read_piece, stopped, &content, &read_failure);
    if (read_failure.result != EQvFileRead::Read)
        return file_failure(path, read_failure, cannot_open);
    return read_txt_data(content, path, stop);
}

SQvImportOutcome CQvDataFileReader::read_txt_data(const QByteArray &content, const QString &path,
                                                  const QFutureInterfaceBase *stop)
{
    if (content.size() > SQvImportLimits::max_text_bytes)
        return too_many_bytes(path);
    // Text in UTF-8, with or without its byte order mark, or in UTF-16 or
    // UTF-32 with its mark, as a text stream that detects the encoding
    // reads it: the marks of UTF-32 first, as FF FE 00 00 also begins with
    // that of UTF-16.
    int mark = 0;
    int unit = 1;
    bool little = false;
    if (content.startsWith(QByteArray("\xFF\xFE\0\0", 4)) || content.startsWith(QByteArray("\0\0\xFE\xFF", 4))) {
        mark = unit = 4;
        little = content.at(0) != 0;
    } else if (content.startsWith("\xFF\xFE") || content.startsWith("\xFE\xFF")) {
        mark = unit = 2;
        little = static_cast<unsigned char>(content.at(0)) == 0xFF;
    } else if (content.startsWith("\xEF\xBB\xBF")) {
        mark = 3;
    }
    CStopLook look(stop);
    const QByteArray wide_text = unit > 1 ? narrow_units(content, mark, unit, little, look) : QByteArray();
    if (look.given_up())
        return SQvImportOutcome();
    const QByteArray &text = unit > 1 ? wide_text : content;
    const char *p = text.constData();
    const char *const end = p + text.size();
    if (unit == 1)
        p += mark;

    SQvImportResult result;
    int y_count = -1;
    qint32 accepted = 0;
    std::vector<double> numbers;
    // A line ends at LF, CR or CR LF (next_line); text after the last line
    // end is one more line when it is not empty.
    while (p < end) {
        if (accepted % k_lines_per_look == 0 && look.look())
            return SQvImportOutcome();
        const char *line_end = skip_while(p, end, look, [](char c) { return !is_line_end(c); });
        if (line_end == nullptr)
            return SQvImportOutcome();
        numbers.clear();
        const ERecordCheck check = read_record(p, line_end, look, &numbers);
        if (check == ERecordCheck::GivenUp)
            return SQvImportOutcome();
        p = line_end < end ? next_line(line_end, end) : end;

        const auto format_error = [accepted]() {
            return failure(QStringLiteral("The data format is abnormal. LINE:%0").arg(accepted));
        };
        if (check == ERecordCheck::Malformed)
            return format_error();
        const int pieces = static_cast<int>(numbers.size()) - 1;
        if (check == ERecordCheck::TooMany)
            return too_many_values();
        if ((static_cast<qint64>(accepted) + 1) * (pieces + 1) > SQvImportLimits::max_cells)
            return too_many_values(pieces + 1);
        if (y_count < 0) {
            // The first line fixes the values of a line: a file of more
            // lines than the bound takes of them is refused before they are
            // read.
            const qint64 lines = count_lines(std::min(p, end), end, look);
            if (lines < 0)
                return SQvImportOutcome();
            if ((1 + lines) * (pieces + 1) > SQvImportLimits::max_cells)
                return too_many_values(pieces + 1);
            y_count = pieces;
            for (int j = 0; j < y_count; ++j)
                result.lines.append(QList<QPointF>());
        } else if (pieces != y_count) {
            return failure(QStringLiteral("The data length of 'Y' does not match. LINE:%0").arg(accepted));
        }
        if (check == ERecordCheck::NotFinite)
            return format_error();
        const double x = numbers.front();
        for (int j = 0; j < y_count; ++j)
            result.lines[j].append(QPointF(x, numbers[size_t(j) + 1]));
        ++accepted;
    }
    if (accepted == 0)
        return SQvImportOutcome();  // an empty file: nothing to say

    SQvImportOutcome outcome;
    outcome.ok = true;
    outcome.message = QStringLiteral("Open file successfly: %0").arg(path);
    result.row_count = accepted;
    result.column_count = y_count + 1;
    outcome.result = std::move(result);  // cell texts come from the numbers
    return outcome;
}

namespace {

// The used range row by row, left to right, every cell a plain number.
SQvImportOutcome sheet_outcome(const CQvSheetReader::SSheet &sheet, const QString &path,
                               const QFutureInterfaceBase *stop)
{
    // The cells list is sorted like the walk, so a missing cell is an
    // empty one.
    QList<QStringList> rows;
    int next = 0;
    const auto &cells = sheet.cells;
    for (qint32 r = 0; r < sheet.row_count; ++r) {
        if (qv_import_stopped(stop))
            return SQvImportOutcome();
        const qint32 row = sheet.first_row + r;
        while (next < cells.size() && cells.at(next).row < row)
            ++next;
        QStringList texts;
        for (qint32 c = 0; c < sheet.column_count; ++c) {
            const qint32 column = sheet.first_column + c;
            QString text;
            if (next < cells.size() && cells.at(next).row == row && cells.at(next).column == column)
                text = cells.at(next++).text;
            bool finite = false;
            finite_number(text, &finite);
            if (!finite || !CQvDataFileReader::is_number_cell(text))
                return failure(QStringLiteral("The data format is abnormal. LINE:%0, COLUMN:%1").arg(r).arg(c));
            texts.append(text);
        }
        rows.append(texts);
    }

    SQvImportOutcome outcome;
    outcome.ok = true;
    outcome.message = QStringLiteral("Open file successfly: %0").arg(path);
    if (sheet.column_count == 0)
        return outcome;  // nothing to hand over
    SQvImportResult &result = outcome.result;
    result.row_count = sheet.row_count;
    result.column_count = sheet.column_count;
    for (int j = 1; j < sheet.column_count; ++j)
        result.lines.append(QList<QPointF>());
    for (const QStringList &texts : qAsConst(rows)) {
        const double x = finite_number(texts.first());
        for (int j = 1; j < texts.size(); ++j)
            result.lines[j - 1].append(QPointF(x, finite_number(texts.at(j))));
    }
    result.cells = rows;
    return outcome;
}

}  // namespace

namespace {

// The message of a spreadsheet that could not be read, by where it stopped
// (a file not read whole says so in the reader's reason).
SQvImportOutcome sheet_failure(CQvSheetReader::EFailure stage, const QString &path, const QString &reason)
{
    switch (stage) {
    case CQvSheetReader::EFailure::NotWhole: return failure(reason);
    case CQvSheetReader::EFailure::FirstSheet: return failure(QStringLiteral("Failed to get the first worksheet"));
    case CQvSheetReader::EFailure::Content:
        return failure(QStringLiteral("Failed to obtain the content of the entire worksheet"));
    case CQvSheetReader::EFailure::TooManyValues: return too_many_values();
    case CQvSheetReader::EFailure::TooManyBytes: return too_many_bytes(path);
    case CQvSheetReader::EFailure::Stopped: return SQvImportOutcome();
    case CQvSheetReader::EFailure::Workbook: break;
    }
    return failure(QStringLiteral("Failed to get active workbook"));
}

}  // namespace

SQvImportOutcome CQvDataFileReader::read_sheet_file(const QString &path, const QFutureInterfaceBase *stop)
{
    CQvSheetReader::SSheet sheet;
    QString reason;
    CQvSheetReader::EFailure stage = CQvSheetReader::EFailure::Workbook;
    if (!CQvSheetReader::read_first_sheet(path, &sheet, &reason, &stage, stop))
        return sheet_failure(stage, path, reason);
    return sheet_outcome(sheet, path, stop);
}

SQvImportOutcome CQvDataFileReader::read_sheet_data(const QByteArray &content, const QString &path,
                                                    const QFutureInterfaceBase *stop)
{
    CQvSheetReader::SSheet sheet;
    QString reason;
    CQvSheetReader::EFailure stage = CQvSheetReader::EFailure::Workbook;
    if (!CQvSheetReader::read_first_sheet_bytes(content, &sheet, &reason, &stage, stop))
        return sheet_failure(stage, path, reason);
    return sheet_outcome(sheet, path, stop);
}
