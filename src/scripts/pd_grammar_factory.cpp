/*
 * Builds one statement from a line kind and its captured groups. Each case constructs the
 * statement, hands it the groups as named parameters and lets check_params decide whether the
 * caller gets it. A unique_ptr holds the statement until that decision, and from then on the
 * caller owns the returned pointer.
 */
#include "scripts/pd_grammar_factory.h"

#include "scripts/pd_delay_grammar.h"
#include "scripts/pd_read_grammar.h"
#include "scripts/pd_repeat_grammar.h"
#include "scripts/pd_write_grammar.h"
#include "scripts/script_types.h"

#include <memory>

namespace {

template <class Statement>
std::unique_ptr<Statement> make(const SQvPDGrammarSetup &setup)
{
    auto statement = std::make_unique<Statement>(nullptr, setup.comm, setup.addr_bytes, setup.data_bytes,
                                                 setup.adapter_params, setup.log_view);
    // Set before the parameters are taken and checked, so that both steps run with the slot in
    // place.
    statement->set_refusal_slot(setup.refusal);
    return statement;
}

template <class Statement>
CQvPDGrammar *checked(std::unique_ptr<Statement> statement)
{
    // On success release gives up ownership without deleting; on failure the parameter still owns
    // the statement and destroys it when the call ends.
    return statement->check_params() ? statement.release() : nullptr;
}

}  // namespace

CQvPDGrammar *CQvPDGrammarFactory::create(int kind, const QStringList &groups, const SQvPDGrammarSetup &setup)
{
    switch (kind) {
    case QV_LINE_DELAY: {
        auto statement = make<CQvPDDelayGrammar>(setup);
        // QStringList::value gives an empty string for a group that is not there, so a short list
        // does not read out of range.
        QMap<QString, QString> params{{QStringLiteral("delay_time"), groups.value(0)}};
        statement->set_params(&params);
        return checked(std::move(statement));
    }
    case QV_LINE_READ: {
        auto statement = make<CQvPDReadGrammar>(setup);
        // The third group holds the values that the read later compares with the answer.
        QMap<QString, QString> params{{QStringLiteral("reg_addr"), groups.value(0)},
                                      {QStringLiteral("reg_num"), groups.value(1)},
                                      {QStringLiteral("reg_compare"), groups.value(2)}};
        statement->set_params(&params);
        statement->set_target_byte(setup.target_byte);
        return checked(std::move(statement));
    }
    case QV_LINE_WRITE: {
        auto statement = make<CQvPDWriteGrammar>(setup);
        QMap<QString, QString> params{{QStringLiteral("reg_addr"), groups.value(0)},
                                      {QStringLiteral("reg_num"), groups.value(1)},
                                      {QStringLiteral("reg_data"), groups.value(2)}};
        statement->set_params(&params);
        statement->set_target_byte(setup.target_byte);
        return checked(std::move(statement));
    }
    case QV_LINE_REPEAT: {
        auto statement = make<CQvPDRepeatGrammar>(setup);
        QMap<QString, QString> params{{QStringLiteral("count"), groups.value(0)}};
        statement->set_params(&params);
        // Only the count has been taken so far. The target byte has to be in place before body
        // lines follow, because the repeat copies it into each child it creates.
        statement->set_target_byte(setup.target_byte);
        return checked(std::move(statement));
    }
    default: return nullptr;
    }
}
