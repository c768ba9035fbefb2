/*
 * Joins the shared statement core to a Qt widget, which supplies the signals and slots that the
 * template cannot declare itself.
 */
#include "scripts/grammar.h"

CQvGrammar::CQvGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes, qint32 addr_interval,
                       QvAdapterParams *adapter_params, QTextEdit *log_view)
    : QWidget(parent),
      CQvStatementCore(comm, addr_bytes, data_bytes, adapter_params, log_view),
      m_addr_interval(addr_interval)
{
    connect_poster();
}

CQvGrammar::~CQvGrammar() = default;

SQvGrammarSetup CQvGrammar::setup() const
{
    // Pointers are copied, not their targets, so parent and children share one communication
    // object, parameter map and log, which must outlive them.
    SQvGrammarSetup values;
    values.comm = m_comm;
    values.addr_bytes = m_addr_bytes;
    values.data_bytes = m_data_bytes;
    values.addr_interval = m_addr_interval;
    values.adapter_params = m_adapter_params;
    values.log_view = m_log_view;
    values.refusal = m_refusal;
    return values;
}

void CQvGrammar::comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user)
{
    Q_UNUSED(user);
    take_answer(ok, requester, answer, QV_PARENT_SCRIPT);
}

void CQvGrammar::grammar_on_executed(SQvContextParam *context)
{
    // The base runs no children and ignores the report; the if statement overrides this.
    Q_UNUSED(context);
}
