/*
 * Turns script text into statements and numbers for the interpreters. A line is cut out, stripped
 * of its comment and matched against the compiled forms, whose captured groups the number readers
 * then convert. The compiled forms are the only state kept between calls, one set per thread, so
 * no lock is needed.
 */
#include "scripts/script_language.h"

#include "core/convert.h"
#include "core/global_names.h"
#include "core/number_syntax.h"
#include "scripts/script_types.h"

#include <QRegExp>
#include <QVector>

namespace {

struct SQvCompiledForm
{
    QRegExp expression;
    int kind = -1;
};

// The statement forms compiled once. A QRegExp keeps the captures of its
// last match inside itself, so every thread has its own copies.
QVector<SQvCompiledForm> &compiled_forms()
{
    thread_local QVector<SQvCompiledForm> forms = [] {
        QVector<SQvCompiledForm> built;
        for (auto it = g_grammar_patterns.cbegin(); it != g_grammar_patterns.cend(); ++it)
            built.append({QRegExp(it.key(), Qt::CaseSensitive, QRegExp::RegExp), it.value()});
        return built;
    }();
    return forms;
}

}  // namespace

QStringList qv_script_lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
}

bool qv_prepare_script_line(const QString &line, QString *statement)
{
    if (line.isEmpty() || line.startsWith(QLatin1String("//")))
        return false;
    // With "abc  // note" the comment is found at 5, the loop steps back to 3 and the statement is
    // "abc". A TAB stops the loop and stays in the text.
    int end = line.indexOf(QLatin1String("//"));
    if (end < 0)
        end = line.size();
    while (end > 0 && line.at(end - 1) == QLatin1Char(' '))
        --end;
    if (statement != nullptr)
        *statement = line.left(end);
    return true;
}

int qv_match_statement(const QString &text, QStringList *groups)
{
    // A whole-text match is what a validator over the pattern accepts.
    for (SQvCompiledForm &form : compiled_forms()) {
        // The first form that matches wins, so the table's key order decides between forms that
        // overlap.
        if (form.expression.exactMatch(text)) {
            // Entry 0 of the captures is the whole match; mid(1) drops it.
            if (groups != nullptr)
                *groups = form.expression.capturedTexts().mid(1);
            return form.kind;
        }
    }
    if (groups != nullptr)
        groups->clear();
    return -1;
}

bool is_statement_line(const QString &text)
{
    return qv_match_statement(text, nullptr) >= 0;
}

bool qv_script_number(const QString &text, quint32 *value)
{
    return g_script_number_syntax.read(text, value);
}

quint32 qv_script_number_or_flag(const QString &text, bool *fits)
{
    quint32 value = 0;
    if (!qv_script_number(text, &value)) {
        // Only ever set to false, so a caller can start with true and pass one flag through
        // several numbers.
        if (fits != nullptr)
            *fits = false;
        return text_to_value(text);
    }
    return value;
}

bool qv_parse_value_list(const QString &text, QList<quint32> *values)
{
    // Collected apart from the caller's list, so a bad piece late in the text leaves that list
    // untouched. "1,0x10,0b11" gives 1, 16 and 3; an empty text splits into one empty piece and
    // fails.
    QList<quint32> read;
    const QStringList pieces = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &piece : pieces) {
        quint32 value = 0;
        if (piece.isEmpty() || !qv_script_number(piece, &value))
            return false;
        read.append(value);
    }
    if (values != nullptr)
        *values = read;
    return true;
}

quint8 qv_clamp_reg_count(quint32 value)
{
    // The cut to 8 bits comes before the limits: 256 becomes 0 and then 1, 260 becomes 4, and 511
    // becomes 255 and then 5.
    const quint8 count = static_cast<quint8>(value & 0xFF);
    if (count == 0)
        return 1;
    return count > 5 ? 5 : count;
}
