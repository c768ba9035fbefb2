#include "scripts/write_grammar.h"

#include "scripts/register_lines.h"
#include "scripts/script_comm.h"

CQvWriteGrammar::CQvWriteGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                 qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view)
{
}

bool CQvWriteGrammar::check_params()
{
    // The request carries the address and each value at the register's
    // widths: one that does not fit would reach another register or value,
    // and a last register beyond the address width is none of the chip's.
    return m_params.check() && fits(m_params.width_refusal(m_addr_bytes, m_data_bytes, m_addr_interval));
}

bool CQvWriteGrammar::set_params(QMap<QString, QString> *params)
{
    return m_params.take(params, QStringLiteral("reg_data"));
}

bool CQvWriteGrammar::execute()
{
    if (m_adapter_params == nullptr)
        return false;
    // What the request carries at the register's widths: the lines show
    // what the chip got.
    m_sent.clear();
    for (quint32 value : m_params.values.mid(0, m_params.count))
        m_sent.append(qv_width_value(value, m_data_bytes));
    m_sent_address = qv_width_value(m_params.address, m_addr_bytes);
    SQvCommStep step;
    step.delay = take_pending_delay(QV_CONTEXT_DELAY);
    step.addr_bytes = m_addr_bytes;
    step.data_bytes = m_data_bytes;
    step.count = static_cast<quint32>(m_sent.size());
    step.address = m_sent_address;
    step.kind = QV_STEP_WRITE_REGS;
    step.data = m_sent;
    // The lines name the registers that took the words: a burst to a data
    // register writes each word through it.
    m_word_interval = qv_script_word_interval(m_comm, step, *m_adapter_params, m_addr_interval);
    post_job(make_job(QV_PARENT_SCRIPT, step));
    return true;
}

void CQvWriteGrammar::on_comm_result(bool ok, SQvCommRxParam *answer)
{
    if (ok) {
        const QStringList lines = qv_script_write_lines(m_sent_address, static_cast<quint32>(m_word_interval),
                                                        m_addr_bytes, m_data_bytes, m_sent);
        for (const QString &line : lines)
            log_line(line, EQvLogType::Info);
        m_context.type = QV_CONTEXT_CONTINUE;
    } else {
        log_line(QStringLiteral("Error: ") + (answer != nullptr ? answer->message : QString()), EQvLogType::Error);
        m_context.type = QV_CONTEXT_STOP;
    }
    m_context.ok = answer != nullptr ? (answer->ok ? 1 : 0) : (ok ? 1 : 0);
    emit m_execute_finished(&m_context);
}

void CQvWriteGrammar::reset_params()
{
    m_params.reset();
}
