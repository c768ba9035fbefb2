/*
 * Keeps the wait read from the script and passes it on in the statement's outcome instead of
 * sleeping.
 */
#include "scripts/delay_grammar.h"

CQvDelayGrammar::CQvDelayGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                 qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view)
{
}

bool CQvDelayGrammar::set_params(QMap<QString, QString> *params)
{
    return take_delay_param(params, &m_delay, &m_delay_fits);
}

bool CQvDelayGrammar::check_params()
{
    // set_params only records whether the number fits, so a caller has to ask here before it runs
    // the statement.
    return m_delay_fits;
}

bool CQvDelayGrammar::execute()
{
    end_with_delay(m_delay, QV_CONTEXT_DELAY);
    return true;
}

void CQvDelayGrammar::reset_params()
{
    m_delay = 0;
    m_delay_fits = true;
}
