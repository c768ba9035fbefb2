#include "scripts/pd_read_grammar.h"

#include "scripts/pd_frame.h"
#include "scripts/register_lines.h"

#include <algorithm>

namespace {

// Answer words before the register values.
constexpr int answer_head_words = 4;

}  // namespace

CQvPDReadGrammar::CQvPDReadGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                                   QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvPDGrammar(parent, comm, addr_bytes, data_bytes, adapter_params, log_view)
{
}

bool CQvPDReadGrammar::check_params()
{
    // The frame carries the address in as many bytes as the data width.
    return m_params.check() && fits(m_params.width_refusal(m_data_bytes, 0, m_data_bytes));
}

bool CQvPDReadGrammar::set_params(QMap<QString, QString> *params)
{
    return m_params.take(params, QStringLiteral("reg_compare"));
}

bool CQvPDReadGrammar::execute()
{
    if (m_comm == nullptr || m_adapter_params == nullptr)
        return false;
    const QList<quint32> frame = qv_pd_read_frame(m_target_byte, m_params.count, m_params.address, m_data_bytes);
    const quint16 delay = take_pending_delay(QV_PD_CONTEXT_DELAY);
    SQvCommQueueParam *job = make_job(QV_PARENT_PD_SCRIPT, frame_step(frame, m_params.count, m_params.address, delay));
    // The pass-through command reaches the chip before a chip connection is
    // reported; the flag goes with this job only.
    job->run_without_chip = true;
    post_job(job);
    return true;
}

void CQvPDReadGrammar::on_comm_result(bool ok, SQvCommRxParam *answer)
{
    const int words = answer != nullptr ? std::min<int>(answer->len, QV_RX_DATA_WORDS) : 0;
    if (ok && words < answer_head_words + m_params.count) {
        log_line(QStringLiteral("Error: answer too short"), EQvLogType::Error);
        m_context.type = QV_PD_CONTEXT_STOP;
        m_context.ok = 0;
    } else if (ok) {
        QList<quint32> values;
        for (int i = 0; i < m_params.count; ++i)
            values.append(answer->data[answer_head_words + i] & 0xFF);
        bool equal = true;
        // The frame carried the address in as many bytes as the data width.
        const QStringList lines = qv_script_read_lines(qv_width_value(m_params.address, m_data_bytes), m_data_bytes,
                                                       m_addr_bytes, m_data_bytes, values, m_params.values, &equal);
        for (const QString &line : lines)
            log_line(line, EQvLogType::Info);
        m_context.type = QV_PD_CONTEXT_CONTINUE;
        m_context.ok = equal ? 1 : 0;
    } else {
        log_line(QStringLiteral("Error: ") + (answer != nullptr ? answer->message : QString()), EQvLogType::Error);
        m_context.type = QV_PD_CONTEXT_STOP;
        m_context.ok = 0;
    }
    emit m_execute_finished(&m_context);
}

void CQvPDReadGrammar::reset_params()
{
    m_params.reset();
    m_target_byte = 0;
}
