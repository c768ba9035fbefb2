#include "scripts/pd_write_grammar.h"

#include "scripts/pd_frame.h"
#include "scripts/register_lines.h"

CQvPDWriteGrammar::CQvPDWriteGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                     QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvPDGrammar(parent, comm, addr_bytes, data_bytes, adapter_params, log_view)
{
}

bool CQvPDWriteGrammar::check_params()
{
    // The frame carries the address in as many bytes as the data width and
    // one byte of each value.
    return m_params.check() && fits(m_params.width_refusal(m_data_bytes, 1, m_data_bytes));
}

bool CQvPDWriteGrammar::set_params(QMap<QString, QString> *params)
{
    return m_params.take(params, QStringLiteral("reg_data"));
}

bool CQvPDWriteGrammar::execute()
{
    if (m_adapter_params == nullptr)
        return false;
    const QList<quint32> values = m_params.values.mid(0, m_params.count);
    const QList<quint32> frame = qv_pd_write_frame(m_target_byte, m_params.address, m_data_bytes, values);
    // What the frame carries: the low byte of each value and the address in
    // as many bytes as the data width. The lines show what the chip got.
    m_sent.clear();
    for (quint32 value : values)
        m_sent.append(value & 0xFFu);
    m_sent_address = qv_width_value(m_params.address, m_data_bytes);
    const quint16 delay = take_pending_delay(QV_PD_CONTEXT_DELAY);
    // The step names the registers the frame reaches, as a read's does.
    post_job(make_job(QV_PARENT_PD_SCRIPT, frame_step(frame, quint32(values.size()), m_params.address, delay)));
    return true;
}

void CQvPDWriteGrammar::on_comm_result(bool ok, SQvCommRxParam *answer)
{
    if (ok) {
        const QStringList lines =
            qv_script_write_lines(m_sent_address, m_data_bytes, m_addr_bytes, m_data_bytes, m_sent);
        for (const QString &line : lines)
            log_line(line, EQvLogType::Info);
        m_context.type = QV_PD_CONTEXT_CONTINUE;
    } else {
        log_line(QStringLiteral("Error: ") + (answer != nullptr ? answer->message : QString()), EQvLogType::Error);
        m_context.type = QV_PD_CONTEXT_STOP;
    }
    m_context.ok = answer != nullptr ? (answer->ok ? 1 : 0) : (ok ? 1 : 0);
    emit m_execute_finished(&m_context);
}

void CQvPDWriteGrammar::reset_params()
{
    m_params.reset();
    m_target_byte = 0;
}
