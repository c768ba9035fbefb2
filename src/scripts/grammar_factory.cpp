/*
 * Turns a matched line kind into a concrete statement, fills its parameters by name and checks
 * them before handing it over. The interpreter and the if statement both create through here, so a
 * line is read alike at either level. The caller owns the result and still has to connect its
 * signals.
 */
#include "scripts/grammar_factory.h"

#include "scripts/break_grammar.h"
#include "scripts/delay_grammar.h"
#include "scripts/finish_grammar.h"
#include "scripts/print_grammar.h"
#include "scripts/write_grammar.h"

#include <memory>

namespace {

template <class Statement>
Statement *make(const SQvGrammarSetup &setup)
{
    auto *statement = new Statement(nullptr, setup.comm, setup.addr_bytes, setup.data_bytes, setup.addr_interval,
                                    setup.adapter_params, setup.log_view);
    // Set before set_params and check_params run, so the slot is already in place while the
    // statement is being checked.
    statement->set_refusal_slot(setup.refusal);
    return statement;
}

QString group(const QStringList &groups, int index)
{
    // A missing group becomes a null string, so the parameter key is still present for set_params.
    return index < groups.size() ? groups.at(index) : QString();
}

}  // namespace

CQvGrammar *CQvGrammarFactory::create(int kind, const QStringList &groups, const SQvGrammarSetup &setup)
{
    // Owns the parentless statement until the check has passed; the early return after a failed
    // check destroys it.
    std::unique_ptr<CQvGrammar> statement;
    QMap<QString, QString> params;
    switch (kind) {
    case QV_LINE_DELAY:
        statement.reset(make<CQvDelayGrammar>(setup));
        params.insert(QStringLiteral("delay_time"), group(groups, 0));
        break;
    case QV_LINE_PRINT:
        statement.reset(make<CQvPrintGrammar>(setup));
        params.insert(QStringLiteral("log_str"), group(groups, 0));
        break;
    case QV_LINE_READ:
        statement.reset(make<CQvReadGrammar>(setup));
        params.insert(QStringLiteral("reg_addr"), group(groups, 0));
        params.insert(QStringLiteral("reg_num"), group(groups, 1));
        params.insert(QStringLiteral("reg_compare"), group(groups, 2));
        break;
    case QV_LINE_WRITE:
        statement.reset(make<CQvWriteGrammar>(setup));
        params.insert(QStringLiteral("reg_addr"), group(groups, 0));
        params.insert(QStringLiteral("reg_num"), group(groups, 1));
        params.insert(QStringLiteral("reg_data"), group(groups, 2));
        break;
    case QV_LINE_RETURN: statement.reset(make<CQvFinishGrammar>(setup)); break;
    case QV_LINE_BREAK: statement.reset(make<CQvBreakGrammar>(setup)); break;
    case QV_LINE_REPEAT:
        statement.reset(make<CQvRepeatGrammar>(setup));
        params.insert(QStringLiteral("count"), group(groups, 0));
        break;
    case QV_LINE_IF:
        statement.reset(make<CQvIfGrammar>(setup));
        params.insert(QStringLiteral("condition"), group(groups, 0));
        break;
    default: return nullptr;
    }
    // return and break leave the map empty and skip this call. The result is not used, so whatever
    // must refuse a line has to show in check_params.
    if (!params.isEmpty())
        statement->set_params(&params);
    if (!statement->check_params())
        return nullptr;
    return statement.release();
}
