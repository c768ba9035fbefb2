/*
 * Runs a register read in two halves: execute builds one job and posts it, and on_comm_result
 * later turns the answer into log lines, a result message and the outcome. The halves share
 * m_params and m_word_interval, so the parameters must stay unchanged until the answer is in.
 * check_params has to come before execute, because it fills the compare values from their text.
 */
#include "scripts/read_grammar.h"

#include "scripts/register_lines.h"
#include "scripts/script_comm.h"

#include <algorithm>

CQvReadGrammar::CQvReadGrammar(QWidget *parent, QObject *comm, quint8 addr_bytes, quint8 data_bytes,
                               qint32 addr_interval, QvAdapterParams *adapter_params, QTextEdit *log_view)
    : CQvGrammar(parent, comm, addr_bytes, data_bytes, addr_interval, adapter_params, log_view)
{
}

// The 0 for the value width leaves the compare values out of the width test, since a read sends
// none.
bool CQvReadGrammar::check_params()
{
    // The request carries the address at the register's address width.
    return m_params.check() && fits(m_params.width_refusal(m_addr_bytes, 0, m_addr_interval));
}

bool CQvReadGrammar::set_params(QMap<QString, QString> *params)
{
    return m_params.take(params, QStringLiteral("reg_compare"));
}

bool CQvReadGrammar::execute()
{
    // Nothing is posted on this path and m_execute_finished is not emitted, so the return value is
    // the caller's only notice.
    if (m_comm == nullptr || m_adapter_params == nullptr)
        return false;
    SQvCommStep step;
    step.delay = take_pending_delay(QV_CONTEXT_DELAY);
    step.addr_bytes = m_addr_bytes;
    step.data_bytes = m_data_bytes;
    step.count = m_params.count;
    step.address = qv_width_value(m_params.address, m_addr_bytes);
    step.kind = QV_STEP_READ_REGS;
    // The lines name the registers the words came from: a burst from a data
    // register reads each word through it.
    m_word_interval = qv_script_word_interval(m_comm, step, *m_adapter_params, m_addr_interval);
    post_job(make_job(QV_PARENT_SCRIPT, step));
    return true;
}

void CQvReadGrammar::on_comm_result(bool ok, SQvCommRxParam *answer)
{
    SQvReadGrammarMsg message;
    // The address the request carried.
    message.address = qv_width_value(m_params.address, m_addr_bytes);
    message.addr_bytes = m_addr_bytes;
    message.data_bytes = m_data_bytes;
    if (ok) {
        // A missing answer counts as zero words, and a longer length is cut to QV_RX_DATA_WORDS,
        // so the loop stays within that many entries of data.
        const int words = answer != nullptr ? std::min<int>(answer->len, QV_RX_DATA_WORDS) : 0;
        for (int i = 0; i < words; ++i)
            message.values.append(answer->data[i]);
        message.count = static_cast<quint32>(words);
        bool equal = true;
        const QStringList lines =
            qv_script_read_lines(message.address, static_cast<quint32>(m_word_interval), m_addr_bytes, m_data_bytes,
                                 message.values, m_params.values, &equal);
        for (const QString &line : lines)
            log_line(line, EQvLogType::Info);
        m_context.type = QV_CONTEXT_CONTINUE;
        m_context.ok = equal ? 1 : 0;
    } else {
        log_line(QStringLiteral("Error: ") + (answer != nullptr ? answer->message : QString()), EQvLogType::Error);
        m_context.type = QV_CONTEXT_STOP;
        m_context.ok = 0;
    }
    // The message is a local object, so a receiver may use the pointer only until this emit
    // returns. It goes out after a failure too, then without values, and before the finish signal.
    emit m_emit_read_grammar_comm(&message);
    emit m_execute_finished(&m_context);
}

void CQvReadGrammar::reset_params()
{
    m_params.reset();
}
