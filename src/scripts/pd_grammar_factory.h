#ifndef QV_SCRIPTS_PD_GRAMMAR_FACTORY_H
#define QV_SCRIPTS_PD_GRAMMAR_FACTORY_H

#include "scripts/pd_grammar.h"

#include <QStringList>

// Creates the statements of the reduced script language for the reduced
// interpreter and its repeat statement.
class CQvPDGrammarFactory
{
public:
    // A new delay, read, write or repeat statement with no parent and the
    // setup's values, its captured groups handed to set_params under their
    // parameter names, the target byte set (read, write and repeat) and
    // checked. Null when the check fails (the statement is destroyed) or for
    // a kind the reduced language does not have.
    static CQvPDGrammar *create(int kind, const QStringList &groups, const SQvPDGrammarSetup &setup);
};

#endif
