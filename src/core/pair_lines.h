#ifndef QV_CORE_PAIR_LINES_H
#define QV_CORE_PAIR_LINES_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// Text files of register pairs: one address and one value per line, such as
// "0x10,0x20" or "16 32 // comment". Chip configuration files, the converter
// from text to bin containers and the bootloader's pair files share this
// reader; the options say which lines each of them skips and how the line
// number in a message is counted.

// Everything a data line may consist of, and one number of a data line. The
// "/." alternative accepts a slash and any one character between digits; such
// a token never converts and ends the read as a malformed line.
extern const QString g_pair_line_symbol_pattern;
extern const QString g_pair_line_number_pattern;

struct SQvPairLineOptions
{
    // Case-sensitive regular expressions; an empty text takes the default.
    QString symbol_pattern;
    QString number_pattern;
    // When set, a line (without its line end) that is contained in
    // skip_container is skipped before anything else. An empty line is
    // contained in every text, so this skips empty lines as well.
    bool skip_contained_lines = false;
    QString skip_container;
    // Skip a line that, once its comment is cut off, contains "}" and no
    // number (the close of a block-mode file). A line with a number is
    // read (or refused) like any other.
    bool skip_brace_lines = false;
    // Skip a line that holds nothing but blanks and tabs once its comment
    // ("//" to the end) is cut off.
    bool skip_blank_lines = false;
    // Line numbers in messages: the physical line (1-based) when set,
    // otherwise the number of pairs accepted so far plus one.
    bool count_physical_lines = false;
    // A text that gives no pair at all fails (with an empty message).
    bool require_pairs = false;
};

// Reads the pairs of text (UTF-8; a byte-order mark at the start is passed
// over). Lines end at "\n", "\r\n" or a lone "\r", so a file reads the
// same whichever line ends its editor wrote. A number beginning
// with "-" is a negative decimal number of at least -2^31 and becomes its
// 32-bit two's complement; any other number is "0x"/"0X" hexadecimal,
// "0b"/"0B"/"b"/"B" binary or decimal and must fit into 32 bits exactly.
// Fails on the first bad line with
//   "The valid data segment contains invaild symbol.  LINE:%0, INFO:%1"
//   (a character outside the symbol pattern; INFO is the line after the
//   comment cut), or
//   "The data format is abnormal.  LINE:%0"
//   (not exactly two numbers, or a number that does not convert exactly).
// pairs keeps the pairs accepted before a failure.
bool parse_pair_lines(const QByteArray &text, const SQvPairLineOptions &options, QList<QPair<quint32, quint32>> *pairs,
                      QString *message);

// Converts one number token as parse_pair_lines does; *ok false when the
// token does not stand for exactly one 32-bit value.
quint32 pair_line_number(const QString &token, bool *ok);

#endif
