#ifndef QV_SCRIPTS_GRAMMAR_FACTORY_H
#define QV_SCRIPTS_GRAMMAR_FACTORY_H

#include "scripts/grammar.h"
#include "scripts/if_grammar.h"
#include "scripts/read_grammar.h"
#include "scripts/repeat_grammar.h"

#include <QObject>
#include <QStringList>

// Creates the statements of the full script language for the interpreter
// and the block statements.
class CQvGrammarFactory
{
public:
    // A new statement of the kind (delay to if, QV_LINE_DELAY to QV_LINE_IF)
    // with no parent and the setup's values, its captured groups handed to
    // set_params under their parameter names (delay, print, read, write,
    // repeat and if) and checked. Null when the check fails (the statement
    // is destroyed) or for another kind.
    static CQvGrammar *create(int kind, const QStringList &groups, const SQvGrammarSetup &setup);

    // Connects the result messages of a read statement, or those a loop or
    // an if relays, to the receiver's signal.
    template <class Receiver>
    static void relay_read_results(CQvGrammar *statement, Receiver *receiver,
                                   void (Receiver::*signal)(SQvReadGrammarMsg *))
    {
        if (auto *read = qobject_cast<CQvReadGrammar *>(statement))
            QObject::connect(read, &CQvReadGrammar::m_emit_read_grammar_comm, receiver, signal);
        else if (auto *loop = qobject_cast<CQvRepeatGrammar *>(statement))
            QObject::connect(loop, &CQvRepeatGrammar::m_emit_read_grammar_signal, receiver, signal);
        else if (auto *branch = qobject_cast<CQvIfGrammar *>(statement))
            QObject::connect(branch, &CQvIfGrammar::m_emit_read_grammar_signal, receiver, signal);
    }
};

#endif
