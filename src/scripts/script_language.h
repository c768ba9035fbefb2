#ifndef QV_SCRIPTS_SCRIPT_LANGUAGE_H
#define QV_SCRIPTS_SCRIPT_LANGUAGE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The text form of register scripts, free of widgets and of the chip: how a
// script is cut into lines, how a line is prepared, which statement form a
// prepared line has and what its parts say. The line patterns are those of
// g_grammar_patterns, compiled once per thread and tried in the table's key
// order; a form counts only when its pattern matches the whole text.

// What a script may hold: lines (comments and blank lines included),
// characters of one line, and statement lines. Each statement is an object
// of its own (about 1.5 KB), so these keep a parse within a few hundred
// megabytes.
constexpr int g_script_max_lines = 200000;
constexpr int g_script_max_line_length = 4096;
constexpr int g_script_max_statements = 100000;

// The lines of a script: the text cut at every line feed, empty parts kept
// (a carriage return stays part of its line).
QStringList qv_script_lines(const QString &text);

// Prepares one line. False for a line to skip (empty, or a comment line
// starting with "//"); otherwise the statement text is the line before its
// first "//", without trailing blanks (the space character only).
bool qv_prepare_script_line(const QString &line, QString *statement);

// The statement kind (QV_LINE_*) whose pattern matches the whole text, or
// -1 for none. groups, when given, receives the captured groups, group 1
// first.
int qv_match_statement(const QString &text, QStringList *groups);

// True when some statement form matches the whole text.
bool is_statement_line(const QString &text);

// Reads a number form of addresses, counts and values (g_script_number_
// syntax: ASCII decimal digits, "0x" and hexadecimal digits of either case,
// "0b" and binary digits) whose value fits 32 bits; leading zeros are fine.
// False, with value left as it was, for any other text: a digit of another
// script, or a number beyond 32 bits, which would otherwise turn into 0 or
// lose its high bits.
bool qv_script_number(const QString &text, quint32 *value);

// The value of a number text that a line form has already matched, and
// whether it fits 32 bits (*fits becomes false when it does not).
quint32 qv_script_number_or_flag(const QString &text, bool *fits);

// Reads a comma-separated value list. False, with values left as they
// were, when the list is empty or a piece is empty, not a number form or
// beyond 32 bits; otherwise values holds one value per piece, in text
// order.
bool qv_parse_value_list(const QString &text, QList<quint32> *values);

// A register count as the scripts keep it: the low 8 bits of the value,
// then 0 becomes 1 and anything above 5 becomes 5.
quint8 qv_clamp_reg_count(quint32 value);

#endif
