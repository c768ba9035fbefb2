/*
 * Gives the reduced statements their shared link to the communication object. The constructor
 * connects the posting side, frame_step wraps a frame in a global command step, and
 * comm_on_finished passes answers to the statement core under the reduced script's requester kind.
 */
#include "scripts/pd_grammar.h"

#include "scripts/pd_frame.h"

CQvPDGrammar::CQvPDGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                           QvAdapterParams *adapter_params, QTextEdit *log_view)
    : QWidget(parent), CQvStatementCore(comm, addr_bytes, data_bytes, adapter_params, log_view)
{
    connect_poster();
}

CQvPDGrammar::~CQvPDGrammar() = default;

void CQvPDGrammar::comm_on_finished(bool ok, EQvParentType requester, SQvCommRxParam *answer, void *user)
{
    Q_UNUSED(user);
    take_answer(ok, requester, answer, QV_PARENT_PD_SCRIPT);
}

// Does nothing by default; the repeat statement overrides it to learn that a child has ended.
void CQvPDGrammar::grammar_on_executed(SQvPDContextParam *context)
{
    Q_UNUSED(context);
}

SQvCommStep CQvPDGrammar::frame_step(const QList<quint32> &frame, quint32 count, quint32 address, quint16 delay) const
{
    SQvCommStep step;
    step.word_mode = true;
    step.addr_bytes = m_addr_bytes;
    step.data_bytes = m_data_bytes;
    step.count = count;
    step.address = address;
    step.kind = QV_STEP_CONTROL_GLOBAL;
    step.pass_through = true;
    step.data = frame;
    step.delay = delay;
    step.global_param.ui_protocol = 3;
    step.global_param.module = QV_PD_MODULE;
    // The event repeats frame byte 0. For an empty frame, value(0) gives 0 instead of reading out
    // of range.
    step.global_param.event = static_cast<quint16>(frame.value(0));
    step.global_param.ack = 0;
    step.global_param.timeout = QV_PD_TIMEOUT;
    return step;
}
