/*
 * Turns a delay line into a wait for a later statement: set_params stores the value and whether it
 * fits, check_params reports that flag, and execute passes the wait on in the context without
 * posting a job.
 */
#include "scripts/pd_delay_grammar.h"

CQvPDDelayGrammar::CQvPDDelayGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                     QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvPDGrammar(parent, comm, addr_bytes, data_bytes, adapter_params, log_view)
{
}

bool CQvPDDelayGrammar::set_params(QMap<QString, QString> *params)
{
    return take_delay_param(params, &m_delay, &m_delay_fits);
}

bool CQvPDDelayGrammar::check_params()
{
    return m_delay_fits;
}

bool CQvPDDelayGrammar::execute()
{
    end_with_delay(m_delay, QV_PD_CONTEXT_DELAY);
    return true;
}

void CQvPDDelayGrammar::reset_params()
{
    m_delay = 0;
    m_delay_fits = true;
}
