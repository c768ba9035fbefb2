/*
 * Ends as soon as it is run: execute emits the break outcome before it returns, and the owner that
 * adopted the statement decides what is left.
 */
#include "scripts/break_grammar.h"

CQvBreakGrammar::CQvBreakGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                 qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view)
{
}

bool CQvBreakGrammar::set_params(QMap<QString, QString> *params)
{
    return params != nullptr;
}

bool CQvBreakGrammar::execute()
{
    m_context.type = QV_CONTEXT_BREAK;
    emit m_execute_finished(&m_context);
    return true;
}
