/*
 * Runs a body of child statements repeatedly by way of m_loop, which holds the children and the
 * pass counter. Body lines given to set_params come back through parse_body_line, which creates
 * and appends a child. After execute starts the loop, each child's end arrives in
 * grammar_on_executed, and the loop reports its own end through the second constructor callback.
 */
#include "scripts/pd_repeat_grammar.h"

#include "scripts/pd_grammar_factory.h"
#include "scripts/script_language.h"
#include "scripts/script_types.h"

CQvPDRepeatGrammar::CQvPDRepeatGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                       QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvPDGrammar(parent, comm, addr_bytes, data_bytes, adapter_params, log_view),
      m_loop(
          this, [this](SQvPDContextParam *context) { grammar_on_executed(context); },
          [this](int type) {
              // The loop hands over its end type as a plain int, so it is cast back to this
              // language's enum.
              m_context.type = static_cast<EQvPDContextType>(type);
              emit m_execute_finished(&m_context);
          })
{
}

CQvPDRepeatGrammar::~CQvPDRepeatGrammar()
{
    // Runs while the members and the QWidget base are still intact; their destructors follow this
    // body.
    m_loop.clear();
}

bool CQvPDRepeatGrammar::check_params()
{
    return m_loop.count_fits();
}

bool CQvPDRepeatGrammar::set_params(QMap<QString, QString> *params)
{
    // The 0xFFFF limit keeps the passes within 16 bits, which lets remaining_passes return a
    // quint16.
    return m_loop.take_params(params, 0xFFFFu, [this](const QString &line) { return parse_body_line(line); });
}

bool CQvPDRepeatGrammar::parse_body_line(const QString &text)
{
    QStringList groups;
    const int kind = qv_match_statement(text, &groups);
    // A repeat is refused here although the factory could create one, so reduced loops do not
    // nest.
    if (kind != QV_LINE_DELAY && kind != QV_LINE_READ && kind != QV_LINE_WRITE)
        return false;
    SQvPDGrammarSetup values;
    values.comm = m_comm;
    values.addr_bytes = m_addr_bytes;
    values.data_bytes = m_data_bytes;
    values.adapter_params = m_adapter_params;
    values.log_view = m_log_view;
    // Each child gets the byte held now; a later set_target_byte does not reach children already
    // created.
    values.target_byte = m_target_byte;
    values.refusal = m_refusal;
    CQvPDGrammar *statement = CQvPDGrammarFactory::create(kind, groups, values);
    if (statement == nullptr)
        return false;
    m_loop.append(statement);
    return true;
}

bool CQvPDRepeatGrammar::execute()
{
    return m_loop.start(&m_context);
}

void CQvPDRepeatGrammar::grammar_on_executed(SQvPDContextParam *context)
{
    if (context != nullptr)
        m_loop.on_child_end(context);
}

void CQvPDRepeatGrammar::run_next(SQvPDContextParam *context)
{
    m_loop.run_next(context);
}

void CQvPDRepeatGrammar::clear_body()
{
    m_loop.clear();
}

void CQvPDRepeatGrammar::reset_params()
{
    m_block_key.clear();
    m_loop.reset_counters();
    m_target_byte = 0;
}

bool CQvPDRepeatGrammar::waits_in_order() const
{
    return m_loop.waits_in_order();
}
