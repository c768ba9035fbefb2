#ifndef QV_SCRIPTS_BLOCK_LINE_H
#define QV_SCRIPTS_BLOCK_LINE_H

#include "scripts/script_types.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What a line does to the block structure of the level being parsed (the
// top level of a script, or the body of a loop).
enum class EQvBlockLine {
    Accepted,     // an else or body line the open block took
    Refused,      // a syntax error
    NewStatement  // a statement line: create the statement of its kind
};

// Applies a line of the kind to the level's block key ("", "repeat", "if" or
// "else"). An else line is taken while an if is open and turns its key to
// "else"; a body line goes, without its first TAB, to the last statement
// under the key; a repeat or an if line opens its block; every other
// statement line closes the open block.
template <class Statement>
EQvBlockLine qv_block_line(int kind, const QStringList &groups, QString *key, Statement *last)
{
    switch (kind) {
    case QV_LINE_ELSE:
        if (*key != QLatin1String("if"))
            return EQvBlockLine::Refused;
        *key = QStringLiteral("else");
        return EQvBlockLine::Accepted;
    case QV_LINE_BODY: {
        if (key->isEmpty() || last == nullptr)
            return EQvBlockLine::Refused;
        QMap<QString, QString> line{{*key, groups.value(0)}};
        return last->set_params(&line) ? EQvBlockLine::Accepted : EQvBlockLine::Refused;
    }
    case QV_LINE_REPEAT: *key = QStringLiteral("repeat"); return EQvBlockLine::NewStatement;
    case QV_LINE_IF: *key = QStringLiteral("if"); return EQvBlockLine::NewStatement;
    case QV_LINE_DELAY:
    case QV_LINE_PRINT:
    case QV_LINE_READ:
    case QV_LINE_WRITE:
    case QV_LINE_RETURN:
    case QV_LINE_BREAK: key->clear(); return EQvBlockLine::NewStatement;
    default: return EQvBlockLine::Refused;
    }
}

#endif
