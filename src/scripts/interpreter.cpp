/*
 * Passes each script line through the matcher, the block rules and the factory to build the
 * top-level statements, which the script runner base then runs. Widths and interval are read when
 * a statement is created, so a later change does not reach statements already built.
 */
#include "scripts/interpreter.h"

#include "scripts/block_line.h"
#include "scripts/grammar_factory.h"
#include "scripts/script_language.h"

CQvInterpreter::CQvInterpreter(QObject *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                               qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : QObject(parent),
      CQvScriptRunner(this, comm, log_view, [this](SQvContextParam *context) { grammar_on_executed(context); }),
      m_addr_bytes(addr_bytes),
      m_data_bytes(data_bytes),
      m_addr_interval(addr_interval),
      m_adapter_params(adapter_params)
{
}

CQvInterpreter::~CQvInterpreter() = default;

bool CQvInterpreter::parse_script(const QString &text, QString *error)
{
    return parse_lines(text, error, [this](const QString &line) { return parse_line(line); });
}

bool CQvInterpreter::parse_line(const QString &text)
{
    QStringList groups;
    const int kind = qv_match_statement(text, &groups);
    // Must come before the append, as a body line goes to the last statement so far. After a
    // repeat line the key is "repeat", and the next TAB line is handed to that loop.
    const EQvBlockLine use = qv_block_line(kind, groups, &block_key(), last_statement());
    if (use != EQvBlockLine::NewStatement)
        return use == EQvBlockLine::Accepted;
    SQvGrammarSetup setup;
    setup.comm = comm();
    setup.addr_bytes = m_addr_bytes;
    setup.data_bytes = m_data_bytes;
    setup.addr_interval = m_addr_interval;
    setup.adapter_params = m_adapter_params;
    setup.log_view = log_view();
    setup.refusal = refusal_slot();
    CQvGrammar *statement = CQvGrammarFactory::create(kind, groups, setup);
    if (statement == nullptr)
        return false;
    append(statement);
    // Loops and ifs relay the reads inside them, so one connection per top-level statement is
    // enough.
    CQvGrammarFactory::relay_read_results(statement, this, &CQvInterpreter::m_emit_read_grammer_signal);
    return true;
}

void CQvInterpreter::grammar_on_executed(SQvContextParam *context)
{
    statement_ended(context, QV_CONTEXT_STOP);
}
