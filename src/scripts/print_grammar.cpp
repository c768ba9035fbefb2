/*
 * Logs its stored text and finishes inside execute: the end signal goes out before the call
 * returns, and no job is posted.
 */
#include "scripts/print_grammar.h"

CQvPrintGrammar::CQvPrintGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                 qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view)
{
}

bool CQvPrintGrammar::set_params(QMap<QString, QString> *params)
{
    if (params == nullptr)
        return false;
    const auto it = params->constFind(QStringLiteral("log_str"));
    // Without a log_str entry the earlier text stays and the call still succeeds.
    if (it != params->constEnd())
        m_text = it.value();
    return true;
}

bool CQvPrintGrammar::execute()
{
    log_line(m_text, EQvLogType::Info);
    m_context.ok = 1;
    // A pending delay of 500 stays in the context untouched; for other types the delay becomes 0.
    if (m_context.type != QV_CONTEXT_DELAY) {
        m_context.type = QV_CONTEXT_CONTINUE;
        m_context.delay = 0;
    }
    emit m_execute_finished(&m_context);
    return true;
}

void CQvPrintGrammar::reset_params()
{
    m_text.clear();
}
