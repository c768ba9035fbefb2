/*
 * Parses reduced script lines into statements for the shared runner and tells the runner when one
 * has ended. parse_line filters the kind, lets the block rules claim the line, and only then
 * creates and appends a statement. The target byte and widths are copied at that moment, so they
 * must be set before parsing.
 */
#include "scripts/pd_interpreter.h"

#include "scripts/block_line.h"
#include "scripts/pd_grammar_factory.h"
#include "scripts/script_language.h"

CQvPDInterpreter::CQvPDInterpreter(QObject *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                   QvAdapterParams *adapter_params, QTextEdit *log_view)
    : QObject(parent),
      CQvScriptRunner(this, comm, log_view, [this](SQvPDContextParam *context) { grammar_on_executed(context); }),
      m_addr_bytes(addr_bytes),
      m_data_bytes(data_bytes),
      m_adapter_params(adapter_params)
{
}

CQvPDInterpreter::~CQvPDInterpreter() = default;

bool CQvPDInterpreter::parse_script(const QString &text, QString *error)
{
    return parse_lines(text, error, [this](const QString &line) { return parse_line(line); });
}

bool CQvPDInterpreter::parse_line(const QString &text)
{
    QStringList groups;
    const int kind = qv_match_statement(text, &groups);
    // The reduced language has no print, return, break, if and else.
    if (kind != QV_LINE_DELAY && kind != QV_LINE_READ && kind != QV_LINE_WRITE && kind != QV_LINE_REPEAT
        && kind != QV_LINE_BODY)
        return false;
    // The open block and the last statement decide where the line belongs. Accepted means it needs
    // no statement of its own here; a result other than Accepted or NewStatement refuses the line.
    const EQvBlockLine use = qv_block_line(kind, groups, &block_key(), last_statement());
    if (use != EQvBlockLine::NewStatement)
        return use == EQvBlockLine::Accepted;
    SQvPDGrammarSetup setup;
    setup.comm = comm();
    setup.addr_bytes = m_addr_bytes;
    setup.data_bytes = m_data_bytes;
    setup.adapter_params = m_adapter_params;
    setup.log_view = log_view();
    setup.refusal = refusal_slot();
    setup.target_byte = m_target_byte;
    CQvPDGrammar *statement = CQvPDGrammarFactory::create(kind, groups, setup);
    if (statement == nullptr)
        return false;
    // Reached only with a checked statement, so a line the factory refuses adds nothing to the
    // list.
    append(statement);
    return true;
}

void CQvPDInterpreter::grammar_on_executed(SQvPDContextParam *context)
{
    // The runner is a template over the context type, so the reduced language passes in its own
    // stop value.
    statement_ended(context, QV_PD_CONTEXT_STOP);
}
