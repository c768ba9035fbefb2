/*
 * Reports the stop type as soon as it is run, without posting a job; an if around it passes the
 * stop on instead of starting its next line.
 */
#include "scripts/finish_grammar.h"

CQvFinishGrammar::CQvFinishGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                   qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view)
{
}

bool CQvFinishGrammar::set_params(QMap<QString, QString> *params)
{
    return params != nullptr;
}

bool CQvFinishGrammar::execute()
{
    m_context.type = QV_CONTEXT_STOP;
    emit m_execute_finished(&m_context);
    return true;
}
