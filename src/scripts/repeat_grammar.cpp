/*
 * Parses and runs a repeat block, leaving the pass counting and the statement list to m_loop. Body
 * lines arrive one at a time through set_params and become statements in parse_body_line; execute
 * then starts the loop. Each statement's end comes back through grammar_on_executed, and the end
 * of the loop leaves as m_execute_finished. m_context is shared with the loop while it runs.
 */
#include "scripts/repeat_grammar.h"

#include "scripts/block_line.h"
#include "scripts/grammar_factory.h"
#include "scripts/script_language.h"

CQvRepeatGrammar::CQvRepeatGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                   qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view),
      m_loop(
          this, [this](SQvContextParam *context) { grammar_on_executed(context); },
          [this](int type) {
              // Only the type is set here; the ok flag keeps whatever value m_context already
              // holds.
              m_context.type = static_cast<EQvContextType>(type);
              emit m_execute_finished(&m_context);
          })
{
}

// The callbacks in m_loop capture this, so the body is cleared before the destruction of the
// members begins.
CQvRepeatGrammar::~CQvRepeatGrammar()
{
    m_loop.clear();
}

bool CQvRepeatGrammar::check_params()
{
    return m_loop.count_fits();
}

bool CQvRepeatGrammar::set_params(QMap<QString, QString> *params)
{
    return m_loop.take_params(params, 0xFFFFFFFFu, [this](const QString &line) { return parse_body_line(line); });
}

bool CQvRepeatGrammar::parse_body_line(const QString &text)
{
    QStringList groups;
    const int kind = qv_match_statement(text, &groups);
    // Tested before qv_block_line, which gets a pointer to m_body_key, so a refused loop line
    // leaves that key untouched.
    if (kind == QV_LINE_REPEAT)  // no loop inside a loop
        return false;
    // The last statement is passed along because a line may belong to it, as a branch line does to
    // its if. Only NewStatement goes on to create one; otherwise the result tells whether the line
    // was accepted.
    const EQvBlockLine use = qv_block_line(kind, groups, &m_body_key, m_loop.last());
    if (use != EQvBlockLine::NewStatement)
        return use == EQvBlockLine::Accepted;
    CQvGrammar *statement = CQvGrammarFactory::create(kind, groups, setup());
    if (statement == nullptr)
        return false;
    m_loop.append(statement);
    CQvGrammarFactory::relay_read_results(statement, this, &CQvRepeatGrammar::m_emit_read_grammar_signal);
    return true;
}

bool CQvRepeatGrammar::execute()
{
    // The mark is set on every statement before start, since start may already run the first one.
    for (CQvGrammar *statement : m_loop.statements())
        statement->set_in_loop(true);
    return m_loop.start(&m_context);
}

void CQvRepeatGrammar::grammar_on_executed(SQvContextParam *context)
{
    // A null context is ignored and does not move the loop on.
    if (context != nullptr)
        m_loop.on_child_end(context);
}

void CQvRepeatGrammar::run_next(SQvContextParam *context)
{
    m_loop.run_next(context);
}

// m_body_key is left as it is; reset_params is what empties it.
void CQvRepeatGrammar::clear_body()
{
    m_loop.clear();
}

void CQvRepeatGrammar::reset_params()
{
    m_body_key.clear();
    m_loop.reset_counters();
}

bool CQvRepeatGrammar::waits_in_order() const
{
    return m_loop.waits_in_order();
}
